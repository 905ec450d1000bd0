# Helpers shared by the plug-in, test and benchmark targets.

# Strict warnings, as errors, on the project's own source files only: the
# framework's module sources compiled into the same targets keep their own flags.
set(MORV_STRICT_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wdouble-promotion
    -Wnon-virtual-dtor -Woverloaded-virtual -Wzero-as-null-pointer-constant -Werror)
function(morv_strict_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${MORV_STRICT_WARNINGS}")
endfunction()

# Lets a library use the headers of some JUCE modules without compiling the
# modules into it; whatever links the library supplies the compiled modules.
# This keeps one copy of the framework in every executable.
function(morv_use_juce_headers target)
    get_target_property(type ${target} TYPE)
    set(scope PUBLIC)
    if(type STREQUAL "INTERFACE_LIBRARY")
        set(scope INTERFACE)
    endif()
    target_include_directories(${target} SYSTEM ${scope} ${JUCE_MODULES_DIR})
    target_compile_definitions(${target} ${scope}
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)
    foreach(module IN LISTS ARGN)
        target_compile_definitions(${target} ${scope}
            $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
endfunction()

# The framework's headers are included as system headers, so that the strict
# warnings above judge only the project's own code. The list holds the modules
# of JUCE 7 and JUCE 8, and JUCE 8's targets of the SDKs its modules include.
foreach(module IN ITEMS juce_core juce_audio_basics juce_audio_processors juce_audio_processors_headless
        juce_audio_plugin_client juce_dsp juce_events juce_graphics juce_gui_basics juce_gui_extra
        juce_data_structures juce_audio_devices juce_audio_formats juce_audio_utils
        juce_vst3_headers juce_lilv_headers juce_ara_headers)
    if(TARGET ${module})
        get_target_property(dirs ${module} INTERFACE_INCLUDE_DIRECTORIES)
        if(NOT dirs)
            set(dirs "")
        endif()
        set_property(TARGET ${module} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${JUCE_MODULES_DIR} ${dirs})
    endif()
endforeach()
