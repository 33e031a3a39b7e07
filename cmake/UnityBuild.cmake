# Batches of files compiled as one unit, for the targets whose files each parse the same large
# headers again: a roll test spends about 6 s of its 3-25 s in gui/roll/PianoRollEditor.h and what
# it includes, a batch of them parses that once. A batch recompiles whole when one of its files
# changes.
# Eight files a batch: it keeps seven eighths of what one unit for the whole program would save,
# compiles in 10-50 s with a peak of 1.3 GB at most (three at once, beside other builds, stay far
# below 3 GB each), and the rebuild after touching one test file stays about half a minute.
# The sanitizer builds keep one file a unit: their batches would need more memory, and a sanitizer
# report names the file either way.
option (QUIRKSTAVE_UNITY "Compile the files of the heaviest targets in batches" ON)

# quirkstave_unity (TARGET SIZE N [INCLUDING HEADER]): TARGET's files go in batches of N, in the order
# they are listed; with INCLUDING, only the files that include HEADER themselves, and the others stay
# alone. Files with flags of their own (COMPILE_OPTIONS, COMPILE_DEFINITIONS) stay alone, as CMake
# keeps them.
function (quirkstave_unity target)
    cmake_parse_arguments (ARG "" "SIZE;INCLUDING" "" ${ARGN})
    if (NOT QUIRKSTAVE_UNITY OR QUIRKSTAVE_SANITIZE)
        return()
    endif()
    set_target_properties (${target} PROPERTIES UNITY_BUILD ON)
    if (ARG_INCLUDING)
        set_target_properties (${target} PROPERTIES UNITY_BUILD_MODE GROUP)
    else()
        set_target_properties (${target} PROPERTIES UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${ARG_SIZE})
    endif()
    # GCC takes a file included by the batch for a header, and a test fixture in an anonymous
    # namespace, whose test derives from it outside, for a type shared by several units. Each file is
    # still in one unit only.
    target_compile_options (${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    get_target_property (sources ${target} SOURCES)
    get_target_property (folder ${target} SOURCE_DIR)
    set (grouped 0)
    foreach (source ${sources})
        if (source MATCHES "^\\$<" OR NOT source MATCHES "[.]cpp$")
            continue()
        endif()
        get_filename_component (path "${source}" ABSOLUTE BASE_DIR "${folder}")
        quirkstave_included_headers ("${path}" headers)
        # Xlib's macros (KeyPress, None, Bool) would rename what the files after it in a batch declare.
        set (x11 ${headers})
        list (FILTER x11 INCLUDE REGEX "^X11/")
        file (STRINGS "${path}" xheaders REGEX "^#define JUCE_GUI_BASICS_INCLUDE_XHEADERS")
        if (x11 OR xheaders)
            quirkstave_unity_alone (${target} "${path}")
        elseif (ARG_INCLUDING)
            if ("${ARG_INCLUDING}" IN_LIST headers)
                math (EXPR batch "${grouped} / ${ARG_SIZE}")
                math (EXPR grouped "${grouped} + 1")
                set_source_files_properties ("${path}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "batch_${batch}")
            endif()
        endif()
    endforeach()
endfunction()

# quirkstave_unity_alone (TARGET FILES ...): these files of TARGET are compiled on their own.
function (quirkstave_unity_alone target)
    set_source_files_properties (${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
