# Runs a folder's include whitelist as the configure does: over FOLDER it must pass; a probe file
# that includes PROBE and then each of REFUSED ("|" between them) must be refused. RULES is the
# folder's IncludeRules.cmake; ALLOW and MESSAGE name its two variables.
include ("${SOURCE_DIR}/cmake/IncludeWhitelist.cmake")
include ("${SOURCE_DIR}/${RULES}")
if (CHECK_FOLDER)
    quirkstave_include_whitelist (FOLDER "${CHECK_FOLDER}"
        ALLOW ${${ALLOW}}
        MESSAGE "${${MESSAGE}}")
    return ()
endif()

function (check folder result error)
    execute_process (COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${SOURCE_DIR}" "-DRULES=${RULES}" "-DALLOW=${ALLOW}"
                             "-DMESSAGE=${MESSAGE}" "-DCHECK_FOLDER=${folder}" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
                     RESULT_VARIABLE code ERROR_VARIABLE text OUTPUT_QUIET)
    set (${result} ${code} PARENT_SCOPE)
    set (${error} "${text}" PARENT_SCOPE)
endfunction()

check ("${SOURCE_DIR}/${FOLDER}" code text)
if (NOT code EQUAL 0)
    message (FATAL_ERROR "${FOLDER}/ breaks its own include whitelist:\n${text}")
endif()

string (REPLACE "|" ";" refused "${REFUSED}")
foreach (header ${refused})
    file (REMOVE_RECURSE "${WORK_DIR}")
    file (WRITE "${WORK_DIR}/Probe.cpp" "#include \"${PROBE}\"\n#include \"${header}\"\n")
    check ("${WORK_DIR}" code text)
    string (REGEX REPLACE "[ \t\r\n]+" " " text "${text}") # the message comes wrapped
    if (code EQUAL 0 OR NOT text MATCHES "includes ${header}")
        message (FATAL_ERROR "the whitelist let ${header} through (${code}):\n${text}")
    endif()
endforeach()
file (REMOVE_RECURSE "${WORK_DIR}")
message (STATUS "${FOLDER}/ keeps to its includes, and the whitelist refuses ${REFUSED}")
