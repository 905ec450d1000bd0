#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

namespace vx
{

// Biquad coefficients already divided by a0. a1 and a2 keep the sign of the
// textbook denominator and are subtracted by the filter.
struct BiquadCoefs
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
};

// A damped spring that follows the level of one channel; the editor reads
// `position` on the message thread while the audio thread writes it.
struct NeedleBallistics
{
    float dt = 2.2675737e-05f;
    float stiffness = 0.0f;
    float damping = 0.0f;
    std::atomic<float> position{0.0f};
    float velocity = 0.0f;

    void update (float level) noexcept
    {
        float pos = position.load (std::memory_order_relaxed);
        step (level, pos, velocity);
        position.store (pos, std::memory_order_relaxed);
    }

    // One step of the spring from the given position and velocity, for a
    // caller that keeps them at hand between steps.
    void step (float level, float& pos, float& vel) const noexcept
    {
        vel = ((level - pos) * stiffness - damping * vel) * dt + vel;
        pos = dt * vel + pos;
        if (pos < 0.0f)
        {
            pos = 0.0f;
            if (vel < 0.0f)
                vel = 0.0f;
        }
    }
};

// A pure float function's result at the argument it was last called with. The
// result is reused only for the very same argument, bit for bit, so it is what
// calling the function again would return: the cache never goes stale.
template <float (*function) (float) noexcept>
class LastResult
{
public:
    float operator() (float x) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        if (bits != argumentBits)
        {
            argumentBits = bits;
            result = function (x);
        }
        return result;
    }

private:
    uint32_t argumentBits = 0; // the bits of +0.0f
    float result = function (0.0f);
};

// The 2x-oversampled character chain. A plain class with public fields: the
// processor writes the parameter copies once per block and the editor reads
// the two needle positions.
class MorvEngine
{
public:
    MorvEngine() = default;

    void prepare (double newSampleRate);
    void reset() noexcept;
    void updateParams() noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    //==============================================================================
    // Shared per-sample helpers.
    static inline float clampedTanh (float x) noexcept
    {
        if (x > 15.0f)
            return 1.0f;
        if (x < -15.0f)
            return -1.0f;
        const float e = std::exp (x + x);
        return (e - 1.0f) / (e + 1.0f);
    }

    static inline float logCosh (float z) noexcept
    {
        if (std::fabs (z) > 20.0f)
            return std::fabs (z) - 0.6931472f;
        return std::log (std::cosh (z));
    }

    // First-order antiderivative anti-aliased form of tanh (v + b) - tanh (b),
    // b the smoothed bias.
    inline float adaaTanh (float u, int channel, float biasOffset) noexcept
    {
        return adaaTanh (u, channel, biasSmoothed, biasOffset);
    }

    // The same for a given bias b. While the bias holds still, the
    // antiderivative at p + b is the one taken at u + b a sample earlier (p is
    // that u), so each channel keeps its last.
    inline float adaaTanh (float u, int channel, float b, float biasOffset) noexcept
    {
        const float p = adaaPrev[channel];
        const float d = u - p;
        if (std::fabs (d) > 1e-4f)
        {
            auto& logCoshAt = shaperLogCosh[channel];
            const float previous = logCoshAt (p + b);
            const float current = logCoshAt (u + b);
            return ((current - biasOffset * u) - (previous - biasOffset * p)) / d;
        }
        return clampedTanh ((p + u) * 0.5f + b) - biasOffset;
    }

    static inline float lcgNext (uint32_t& state) noexcept
    {
        state = state * 1664525u + 1013904223u;
        // state x 2^-31 - 1, rounded once to float. In double precision every
        // step of that is exact, so it equals (state - 2^31) x 2^-31 rounded
        // once; the offset state fits an int, and scaling by a power of two
        // commutes with the rounding. Same float, without the double trip.
        return static_cast<float> (static_cast<int32_t> (state ^ 0x80000000u)) * 0x1p-31f;
    }

    static inline float readFractional (const float* line, int size, int writeIndex, float delay) noexcept
    {
        float r = static_cast<float> (writeIndex) - delay;
        if (r < 0.0f)
            r = r + static_cast<float> (size);
        // floor (r), exactly, without the library call: truncation, one less
        // for a negative non-integer.
        int i = static_cast<int> (r);
        if (static_cast<float> (i) > r)
            --i;
        const float f = r - static_cast<float> (i);
        const int j = i >= size ? i - size : i;
        const int k = j + 1 >= size ? j + 1 - size : j + 1;
        return (1.0f - f) * line[j] + f * line[k];
    }

    //==============================================================================
    // Rate and parameter copies.
    double sampleRate = 44100.0;
    float powerEpsilon = 1e-18f;
    bool bypassed = false;
    float inputDb = 0.0f;
    float outputDb = 0.0f;
    float grit = 50.0f;
    float warp = 35.0f;
    float dust = 0.0f;
    float color = 50.0f;
    float veil = 30.0f;

    // Block settings, written by updateParams only.
    float inputGain = 1.0f;
    float outputGain = 1.0f;
    float driveTarget = 1.0f;
    float biasTarget = 0.0f;
    float emphasisTarget = 0.0f;
    float highpassPole = 0.0f;
    BiquadCoefs lowpassCoefs;
    BiquadCoefs shelfCoefs;
    float wowDepth = 0.0f;
    float flutterDepth = 0.0f;
    float driftDepth = 0.0f;
    float hissLevel = 0.0f;
    float crackleLevel = 0.0f;
    float crackleThreshold = 1.0f;
    float veilAmount = 0.0f;
    float tapAWeight = 0.0f;
    float tapBWeight = 0.0f;
    float dropoutDepth = 0.0f;
    float veilDryWeight = 1.0f;

    // Smoothing, level envelope and dust gate.
    float driveSmoothed = 1.0f;
    float biasSmoothed = 0.0f;
    float emphasisSmoothed = 0.0f;
    float paramSmoothCoef = 0.0f;
    float envAttack = 0.0f;
    float envRelease = 0.0f;
    float levelEnvelope = 0.0f;
    float gateThreshold = 0.0003f;
    float gateAttack = 0.0f;
    float gateRelease = 0.0f;
    float gateLevel = 0.0f;
    float emphasisPole = 0.0f;
    float hissPole = 0.0f;
    float powerSmoothCoef = 0.0f;
    float inputPower = 0.0f;
    float outputPower = 0.0f;

    // Modulators of the warp stage.
    float rateWobble = 0.5f;
    float wowNoiseK = 0.0f;
    float wowNoiseGain = 6.0f;
    float wowRate[2] = {1.2f, 1.9f};
    float flutterRate = 10.0f;
    float flutterNoiseK = 0.0f;
    float flutterNoiseGain = 5.0f;
    float driftNoiseK[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float driftWeight[4] = {1.0f, 0.55f, 0.3f, 0.16f};
    float driftGain = 9.0f;
    float wowPhase[2] = {0.0f, 0.0f};
    float wowNoise[2] = {0.0f, 0.0f};
    float flutterPhase = 0.0f;
    float flutterNoise = 0.0f;
    float driftNoise[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    // Delays, veil taps and dropouts.
    float warpBaseDelay = 0.0f;
    int dryDelaySamples = 0;
    float tapADelay[2] = {0.0f, 0.0f};
    float tapASweep = 0.0f;
    float veilLfoIncrement = 0.0f;
    float tapAPole = 0.0f;
    float veilLfoPhase = 0.0f;
    float tapBDelay[2] = {0.0f, 0.0f};
    float tapBDriftDepth = 0.0f;
    float tapBWowDepth = 0.0f;
    float tapBPole = 0.0f;
    float dropoutNoiseK = 0.0f;
    float dropoutGainCoef = 0.0f;
    float dropoutNoiseGain = 20.0f;
    float dropoutThreshold = 0.5f;
    float dropoutNoise = 0.0f;
    float dropoutGain = 1.0f;

    // Crackle resonator and output clip.
    float resonatorRadius = 0.94f;
    float resonatorOmega = 0.0f;
    float resonatorA1 = 0.0f;
    float resonatorA2 = 0.0f;
    float clipThreshold = 0.85f;
    float clipKnee = 0.15f;

    // Delay lines (left, right), indices and crossfade.
    int warpSize = 0;
    int veilASize = 0;
    int veilBSize = 0;
    std::vector<float> warpLine[2];
    std::vector<float> veilLineA[2];
    std::vector<float> veilLineB[2];
    int warpIndex = 0;
    int veilAIndex = 0;
    int veilBIndex = 0;
    float mixCoef = 0.0f;
    float mix = 1.0f;
    int drySize = 0;
    int dryIndex = 0;
    std::vector<float> dryDelayLine[2];

    // Filter states, one per channel; the biquad states hold s1 (left, right) then s2.
    float emphasisState[2] = {0.0f, 0.0f};
    float adaaPrev[2] = {0.0f, 0.0f};
    float hissState[2] = {0.0f, 0.0f};
    float resonatorY1[2] = {0.0f, 0.0f};
    float resonatorY2[2] = {0.0f, 0.0f};
    float highpassState[2] = {0.0f, 0.0f};
    float shelfState[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    float lowpassState[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    float tapAState[2] = {0.0f, 0.0f};
    float tapBState[2] = {0.0f, 0.0f};

    // Noise generators, seeded by prepare and left alone by reset.
    uint32_t hissRng[2] = {0, 0};
    uint32_t driftRng[4] = {0, 0, 0, 0};
    uint32_t wowRng[2] = {0, 0};
    uint32_t flutterRng = 0;
    uint32_t dropoutRng = 0;
    uint32_t crackleRng[2] = {0, 0};

    NeedleBallistics needleL;
    NeedleBallistics needleR;

private:
    struct Chunk;

    void seedGenerators() noexcept;
    int processChunk (float* left, float* right, int count) noexcept;
    void planChunk (Chunk& chunk, int count) noexcept;
    void readInputs (Chunk& chunk, const float* left, const float* right, int count) noexcept;
    void shapeChunk (Chunk& chunk, int count) noexcept;
    void warpChunk (Chunk& chunk, int count) noexcept;
    void colorChunk (Chunk& chunk, int count) noexcept;
    void veilChunk (Chunk& chunk, int count) noexcept;
    int finishChunk (const Chunk& chunk, float* left, float* right, int count) noexcept;

    // The running state that planChunk advances, put back when a chunk stops short.
    auto plannedState() noexcept
    {
        return std::tie (driveSmoothed, biasSmoothed, emphasisSmoothed, wowRng[0], wowRng[1], wowNoise[0],
                         wowNoise[1], wowPhase[0], wowPhase[1], flutterRng, flutterNoise, flutterPhase,
                         driftRng[0], driftRng[1], driftRng[2], driftRng[3], driftNoise[0], driftNoise[1],
                         driftNoise[2], driftNoise[3], veilLfoPhase, dropoutRng, dropoutNoise, dropoutGain,
                         hissRng[0], hissRng[1], crackleRng[0], crackleRng[1], hissState[0], hissState[1],
                         resonatorY1[0], resonatorY1[1], resonatorY2[0], resonatorY2[1]);
    }

    // Library maths that the chain would otherwise repeat with the same
    // argument: the bias offset, constant while the bias holds still, and the
    // shaper's antiderivative of each channel.
    LastResult<&MorvEngine::clampedTanh> biasTanh;
    LastResult<&MorvEngine::logCosh> shaperLogCosh[2];

    JUCE_DECLARE_NON_COPYABLE (MorvEngine)
};

} // namespace vx
