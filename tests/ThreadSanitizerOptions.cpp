// Built into the tests of the ThreadSanitizer build. The software renderer
// allocates large buffers for every path it fills; by default the runtime
// clears the shadow of each one by mapping it anew, which makes painting the
// editor many times slower than clearing it in place. An option given in
// TSAN_OPTIONS still wins.
extern "C" const char* __tsan_default_options();

extern "C" const char* __tsan_default_options()
{
    return "clear_shadow_mmap_threshold=67108864";
}
