# Runs the launchers' include whitelist as the configure does. Over gui/tools/launch/ it must pass;
# over a folder that includes the roll or the editor, it must refuse.
include ("${SOURCE_DIR}/cmake/IncludeWhitelist.cmake")
include ("${SOURCE_DIR}/gui/tools/launch/IncludeRules.cmake")
if (CHECK_FOLDER)
    quirkstave_include_whitelist (FOLDER "${CHECK_FOLDER}"
        ALLOW ${QUIRKSTAVE_TOOL_LAUNCH_ALLOWED_INCLUDES}
        MESSAGE "${QUIRKSTAVE_TOOL_LAUNCH_INCLUDE_MESSAGE}")
    return ()
endif()

function (check folder result error)
    execute_process (COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${SOURCE_DIR}" "-DCHECK_FOLDER=${folder}"
                             -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
                     RESULT_VARIABLE code ERROR_VARIABLE text OUTPUT_QUIET)
    set (${result} ${code} PARENT_SCOPE)
    set (${error} "${text}" PARENT_SCOPE)
endfunction()

check ("${SOURCE_DIR}/gui/tools/launch" code text)
if (NOT code EQUAL 0)
    message (FATAL_ERROR "gui/tools/launch/ breaks its own include whitelist:\n${text}")
endif()

foreach (header "gui/roll/PianoRollEditor.h" "gui/roll/RollControllers.h" "gui/roll/pointer/RollPointerContext.h"
                "gui/editor/QuirkstaveAudioProcessorEditor.h" "processor/QuirkstaveAudioProcessor.h")
    file (REMOVE_RECURSE "${WORK_DIR}")
    file (WRITE "${WORK_DIR}/Probe.cpp" "#include \"gui/tools/launch/RollLaunchers.h\"\n#include \"${header}\"\n")
    check ("${WORK_DIR}" code text)
    string (REGEX REPLACE "[ \t\r\n]+" " " text "${text}") # the message comes wrapped
    if (code EQUAL 0 OR NOT text MATCHES "includes ${header}")
        message (FATAL_ERROR "the whitelist let ${header} through (${code}):\n${text}")
    endif()
endforeach()
file (REMOVE_RECURSE "${WORK_DIR}")
message (STATUS "gui/tools/launch/ keeps to its includes, and the whitelist refuses the roll and the editor")
