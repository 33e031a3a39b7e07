# The CLAP headers (plain C) come from Debian's dpf-source package. One cache variable names their
# folder; the configure fails here, not in a compile, when they are missing or of another major
# version. Targets reach them through quirkstave_clap_headers.
set (QUIRKSTAVE_CLAP_INCLUDE_DIR "/usr/share/dpf/distrho/src" CACHE PATH
     "Folder holding clap/events.h and clap/version.h (CLAP 1.1 or a later 1.x), from Debian's dpf-source")
set (clap_version_header "${QUIRKSTAVE_CLAP_INCLUDE_DIR}/clap/version.h")
if (NOT EXISTS "${QUIRKSTAVE_CLAP_INCLUDE_DIR}/clap/events.h" OR NOT EXISTS "${clap_version_header}")
    message (FATAL_ERROR "No CLAP headers in QUIRKSTAVE_CLAP_INCLUDE_DIR (${QUIRKSTAVE_CLAP_INCLUDE_DIR}): "
                         "run scripts/install-deps.sh (package dpf-source) or set the variable")
endif()
file (STRINGS "${clap_version_header}" clap_version_lines REGEX "#define CLAP_VERSION_(MAJOR|MINOR|REVISION) ")
set (clap_version "")
foreach (part MAJOR MINOR REVISION)
    # "((uint32_t)1)" in 1.1, a plain number in some later releases.
    string (REGEX MATCH "CLAP_VERSION_${part} +(\\(\\(uint32_t\\))?([0-9]+)" found "${clap_version_lines}")
    list (APPEND clap_version "${CMAKE_MATCH_2}")
endforeach()
list (JOIN clap_version "." clap_version)
if (NOT clap_version MATCHES "^1\\.([1-9]|[1-9][0-9]+)\\.[0-9]+$")
    message (FATAL_ERROR "The CLAP headers in ${QUIRKSTAVE_CLAP_INCLUDE_DIR} are version ${clap_version}; "
                         "the plug-ins and the engine are written against CLAP 1.1")
endif()

add_library (quirkstave_clap_headers INTERFACE)
target_include_directories (quirkstave_clap_headers INTERFACE "${QUIRKSTAVE_CLAP_INCLUDE_DIR}")
