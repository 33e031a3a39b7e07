# quirkstave_include_rules (FILES ... PROJECT regex SYSTEM regex WHAT text): every #include of the
# files must name a project header ("...") that PROJECT matches, or a JUCE module (<juce_...>) that
# SYSTEM matches; anything else is a configure error that says WHAT the files may use. The standard
# library and the system's headers (<vector>, <immintrin.h>, <linux/futex.h>) always pass.
function (quirkstave_include_rules)
    cmake_parse_arguments (ARG "" "PROJECT;SYSTEM;WHAT" "FILES" ${ARGN})
    foreach (file ${ARG_FILES})
        file (STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach (line ${includes})
            string (REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*" "\\1" delimiter "${line}")
            string (REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
            if (delimiter STREQUAL "<")
                if (NOT header MATCHES "^juce_" OR header MATCHES "${ARG_SYSTEM}")
                    continue()
                endif()
            elseif (header MATCHES "${ARG_PROJECT}")
                continue()
            endif()
            file (RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${file}")
            message (FATAL_ERROR "${shown} includes ${header}: ${ARG_WHAT}")
        endforeach()
    endforeach()
endfunction()
