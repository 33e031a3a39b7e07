# Runs the kit's include whitelist as the configure does. Over gui/kit/ it must pass; over a folder that
# includes any library above the kit, or a JUCE module past juce_gui_basics, it must refuse.
include ("${SOURCE_DIR}/cmake/IncludeWhitelist.cmake")
include ("${SOURCE_DIR}/gui/kit/IncludeRules.cmake")
if (CHECK_FOLDER)
    quirkstave_include_whitelist (FOLDER "${CHECK_FOLDER}"
        ALLOW ${QUIRKSTAVE_UI_ALLOWED_INCLUDES}
        MESSAGE "${QUIRKSTAVE_UI_INCLUDE_MESSAGE}")
    return ()
endif()

function (check folder result error)
    execute_process (COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${SOURCE_DIR}" "-DCHECK_FOLDER=${folder}"
                             -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
                     RESULT_VARIABLE code ERROR_VARIABLE text OUTPUT_QUIET)
    set (${result} ${code} PARENT_SCOPE)
    set (${error} "${text}" PARENT_SCOPE)
endfunction()

check ("${SOURCE_DIR}/gui/kit" code text)
if (NOT code EQUAL 0)
    message (FATAL_ERROR "gui/kit/ breaks its own include whitelist:\n${text}")
endif()

foreach (header "gui/editor/QuirkstaveAudioProcessorEditor.h" "gui/roll/PianoRollEditor.h"
                "processor/QuirkstaveAudioProcessor.h" "tools/ChordNaming.h" "settings/Folders.h"
                "juce_audio_processors/juce_audio_processors.h")
    file (REMOVE_RECURSE "${WORK_DIR}")
    file (WRITE "${WORK_DIR}/Probe.cpp" "#include \"gui/kit/UiFonts.h\"\n#include \"${header}\"\n")
    check ("${WORK_DIR}" code text)
    string (REGEX REPLACE "[ \t\r\n]+" " " text "${text}") # the message comes wrapped
    if (code EQUAL 0 OR NOT text MATCHES "includes ${header}")
        message (FATAL_ERROR "the whitelist let ${header} through (${code}):\n${text}")
    endif()
endforeach()
file (REMOVE_RECURSE "${WORK_DIR}")
message (STATUS "gui/kit/ keeps to its includes, and the whitelist refuses the libraries above it")
