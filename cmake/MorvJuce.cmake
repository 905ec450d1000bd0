# Finds the JUCE framework the plug-in builds on.
#
# An installed JUCE is used when CMake finds one (Debian's juce-modules-source,
# or any JUCE package reached through JUCE_DIR or CMAKE_PREFIX_PATH). Otherwise,
# or when MORV_FETCH_JUCE is on, the JUCE release below is fetched with
# FetchContent and built with the project. FETCHCONTENT_SOURCE_DIR_JUCE names a
# local copy of that release to use instead of downloading it.
option(MORV_FETCH_JUCE "Build on the fetched JUCE release even when an installed JUCE is found" OFF)
set(MORV_FETCHED_JUCE_TAG 8.0.12)

if(NOT MORV_FETCH_JUCE)
    find_package(JUCE CONFIG QUIET)
endif()

if(JUCE_FOUND)
    set(morv_juce_origin "installed, ${JUCE_DIR}")
else()
    include(FetchContent)
    FetchContent_Declare(JUCE
        GIT_REPOSITORY https://github.com/juce-framework/JUCE.git
        GIT_TAG ${MORV_FETCHED_JUCE_TAG}
        GIT_SHALLOW TRUE
        GIT_PROGRESS TRUE)
    FetchContent_MakeAvailable(JUCE)
    if(FETCHCONTENT_SOURCE_DIR_JUCE)
        set(morv_juce_origin "local copy, ${FETCHCONTENT_SOURCE_DIR_JUCE}")
    else()
        set(morv_juce_origin "fetched tag ${MORV_FETCHED_JUCE_TAG}")
    endif()
endif()

# The version as the modules state it, whichever way JUCE came.
file(STRINGS ${JUCE_MODULES_DIR}/juce_core/juce_core.h morv_juce_version_line REGEX "^ *version: ")
string(REGEX REPLACE "^ *version: *" "" MORV_JUCE_VERSION "${morv_juce_version_line}")
message(STATUS "VX Morv builds on JUCE ${MORV_JUCE_VERSION} (${morv_juce_origin})")

# The VST3 SDK that the framework's wrapper and host are built with.
foreach(module IN ITEMS juce_audio_processors_headless juce_audio_processors)
    if(EXISTS ${JUCE_MODULES_DIR}/${module}/format_types/VST3_SDK)
        set(MORV_VST3_SDK_DIR ${JUCE_MODULES_DIR}/${module}/format_types/VST3_SDK)
        break()
    endif()
endforeach()
