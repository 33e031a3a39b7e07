# One precompiled header of the standard library and the JUCE modules per kind of target, built once
# and reused by every target of that kind: each file of ours otherwise parses 100k lines and more of
# JUCE before its own. GCC refuses a header built with other position-independence flags (-fPIC for
# libraries, -fPIE for programs), and a declaration keeps the visibility it was parsed with, so the
# hidden-visibility libraries and the programs each get their own (the tests' with GoogleTest). A header that cannot be used is
# an error under -Werror (CMake adds -Winvalid-pch), never a silent fallback.
option (QUIRKSTAVE_PCH "Precompile the JUCE modules once for every project target" ON)

set (QUIRKSTAVE_PCH_HEADERS
    <algorithm> <array> <atomic> <cmath> <cstdint> <functional> <map> <memory> <mutex> <optional>
    <set> <string> <thread> <unordered_map> <utility> <vector>
    <juce_core/juce_core.h>
    <juce_events/juce_events.h>
    <juce_data_structures/juce_data_structures.h>
    <juce_cryptography/juce_cryptography.h>
    <juce_graphics/juce_graphics.h>
    <juce_gui_basics/juce_gui_basics.h>
    <juce_gui_extra/juce_gui_extra.h>
    <juce_audio_basics/juce_audio_basics.h>
    <juce_audio_devices/juce_audio_devices.h>
    <juce_audio_formats/juce_audio_formats.h>
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_utils/juce_audio_utils.h>)
set (QUIRKSTAVE_PCH_CORE_HEADERS
    <algorithm> <array> <atomic> <cmath> <cstdint> <functional> <map> <memory> <mutex> <optional>
    <set> <string> <thread> <unordered_map> <utility> <vector>
    <juce_core/juce_core.h>
    <juce_events/juce_events.h>
    <juce_data_structures/juce_data_structures.h>
    <juce_cryptography/juce_cryptography.h>)
# The libraries of the console extraction tool take the header of the modules without graphics:
# juce_graphics defines its colour constants in every file that includes it, and their initialisers
# would link the graphics and the event loop into a tool that has no interface.
set (QUIRKSTAVE_PCH_CORE_LIBRARIES quirkstave_model quirkstave_sketch quirkstave_settings quirkstave_extract)

# Not juce_dsp: its SIMD overloads of jmin and jmax break a call such as jmin<juce::int64> (a, b) in
# every file, and few files include it.

# quirkstave_compile_as_program (TARGET): the files of an object library are compiled as a program's
# own (position-independent executable code), so that they can share the programs' header.
function (quirkstave_compile_as_program target)
    set_target_properties (${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options (${target} PRIVATE -fPIE)
endfunction()

if (QUIRKSTAVE_PCH)
    find_package (GTest REQUIRED)
    set (source "${PROJECT_BINARY_DIR}/pch/host.cpp")
    file (GENERATE OUTPUT "${source}" CONTENT "// The precompiled headers' own translation unit.\n")

    add_library (quirkstave_pch_LIBRARY STATIC "${source}")
    target_link_libraries (quirkstave_pch_LIBRARY PRIVATE quirkstave_juce quirkstave_warnings)
    target_precompile_headers (quirkstave_pch_LIBRARY PRIVATE ${QUIRKSTAVE_PCH_HEADERS})
    set_target_properties (quirkstave_pch_LIBRARY PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)

    add_library (quirkstave_pch_CORE STATIC "${source}")
    target_link_libraries (quirkstave_pch_CORE PRIVATE quirkstave_juce quirkstave_warnings)
    target_precompile_headers (quirkstave_pch_CORE PRIVATE ${QUIRKSTAVE_PCH_CORE_HEADERS})
    set_target_properties (quirkstave_pch_CORE PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)

    # Objects, not programs: the programs' files wait for these headers, not for a link. The tests'
    # has GoogleTest too, with the definitions its library gives every test.
    add_library (quirkstave_pch_PROGRAM OBJECT "${source}")
    target_link_libraries (quirkstave_pch_PROGRAM PRIVATE quirkstave_juce quirkstave_warnings)
    target_precompile_headers (quirkstave_pch_PROGRAM PRIVATE ${QUIRKSTAVE_PCH_HEADERS})
    quirkstave_compile_as_program (quirkstave_pch_PROGRAM)

    add_library (quirkstave_pch_TEST OBJECT "${source}")
    target_link_libraries (quirkstave_pch_TEST PRIVATE quirkstave_juce quirkstave_warnings GTest::gtest)
    target_precompile_headers (quirkstave_pch_TEST PRIVATE ${QUIRKSTAVE_PCH_HEADERS} <gtest/gtest.h>)
    quirkstave_compile_as_program (quirkstave_pch_TEST)
endif()

# quirkstave_precompile (TARGET KIND): TARGET reuses the header of KIND: LIBRARY (a library or
# module of ours with hidden visibility), PROGRAM (a benchmark or program) or TEST (a test program,
# or objects of one, linked to GoogleTest). TARGET must link quirkstave_juce.
function (quirkstave_precompile target kind)
    if (NOT QUIRKSTAVE_PCH)
        return()
    endif()
    if (NOT kind MATCHES "^(LIBRARY|PROGRAM|TEST)$")
        message (FATAL_ERROR "quirkstave_precompile: KIND must be LIBRARY, PROGRAM or TEST, not ${kind}")
    endif()
    if (kind STREQUAL "LIBRARY" AND target IN_LIST QUIRKSTAVE_PCH_CORE_LIBRARIES)
        set (kind CORE)
    endif()
    target_precompile_headers (${target} REUSE_FROM quirkstave_pch_${kind})
endfunction()

# quirkstave_no_precompile (TARGET): TARGET parses its headers itself, as a target whose flags change
# what the system headers declare must (SDL's -D_REENTRANT, for one).
function (quirkstave_no_precompile target)
    get_target_property (sources ${target} SOURCES)
    set_source_files_properties (${sources} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
