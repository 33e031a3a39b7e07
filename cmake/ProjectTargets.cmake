# Warning flags for our own code only: on JUCE itself they produce a hundred warnings of JUCE's.
add_library (quirkstave_warnings INTERFACE)
target_compile_options (quirkstave_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wreorder
    -Wsign-compare -Wunused -Wno-missing-field-initializers)
# A warning in our own code fails the build. OFF only for trying another compiler.
option (QUIRKSTAVE_WARNINGS_AS_ERRORS "Warnings in the project's own code are errors" ON)
if (QUIRKSTAVE_WARNINGS_AS_ERRORS)
    target_compile_options (quirkstave_warnings INTERFACE -Werror)
endif()

# quirkstave_library (NAME SOURCES ... [DEPS ...]): one static library of the project, linked to
# the shared JUCE library and the project's warning flags; DEPS are other project libraries.
function (quirkstave_library name)
    cmake_parse_arguments (ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library (${name} STATIC ${ARG_SOURCES})
    target_include_directories (${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries (${name}
        PUBLIC quirkstave_juce quirkstave_base ${ARG_DEPS}
        PRIVATE quirkstave_warnings)
    set_target_properties (${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    quirkstave_precompile (${name} LIBRARY)
endfunction()
