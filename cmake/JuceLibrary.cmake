# The JUCE modules are compiled once into quirkstave_juce; every library, app, plug-in and test
# links it instead of juce::juce_* so that no target compiles a second copy.
pkg_check_modules (CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
# JUCE's FFT runs on the system's single-precision FFTW.
pkg_check_modules (FFTW REQUIRED IMPORTED_TARGET fftw3f)

add_library (quirkstave_juce STATIC)

target_link_libraries (quirkstave_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_cryptography
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        PkgConfig::CODECS
        PkgConfig::FFTW
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

set (QUIRKSTAVE_JUCE_DEFINITIONS
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_JACK_CLIENT_NAME="Quirkstave"
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_compile_definitions (quirkstave_juce
    PRIVATE ${QUIRKSTAVE_JUCE_DEFINITIONS}
    INTERFACE
        $<TARGET_GENEX_EVAL:quirkstave_juce,$<TARGET_PROPERTY:quirkstave_juce,COMPILE_DEFINITIONS>>)

# The online services need https, which JUCE gets from libcurl. Only juce_core's network code
# reads JUCE_USE_CURL, so only that file is built with it on: the shared definitions, and with
# them every other file's command line, stay as they are. libcurl is opened when a request first
# needs it, so nothing links it: the console tool and the plug-ins load without it.
set_source_files_properties ("${JUCE_MODULES_DIR}/juce_core/juce_core.cpp"
    TARGET_DIRECTORY quirkstave_juce
    PROPERTIES COMPILE_OPTIONS "-UJUCE_USE_CURL;-DJUCE_USE_CURL=1;-DJUCE_LOAD_CURL_SYMBOLS_LAZILY=1")

target_include_directories (quirkstave_juce
    INTERFACE $<TARGET_PROPERTY:quirkstave_juce,INCLUDE_DIRECTORIES>)

# Hidden visibility keeps a plug-in's JUCE symbols from binding to a JUCE host's copy.
set_target_properties (quirkstave_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
include (${CMAKE_CURRENT_LIST_DIR}/JucePatches.cmake)

# FFTW is linked in rather than looked up by name when a transform is made: the lookup wants the
# unversioned libfftw3f.so, which only the -dev package installs, and without it falls back to
# JUCE's own transform, several times slower, without a word. Only the DSP module's FFT reads the
# switch, so only that file gets it and every other command line stays as it was.
set_source_files_properties ("${_patched}/juce_dsp.cpp" PROPERTIES COMPILE_DEFINITIONS JUCE_DSP_USE_STATIC_FFTW=1)

# The fuzz programs reach JUCE only through the parsers and readers of the core, data, graphics and
# audio basics and formats modules. The window, plug-in, device and DSP modules keep their
# sanitizers in the ASan build; in the fuzz build their instrumentation only held the build up: the
# GUI module alone was 169 s of its 172 s.
if (QUIRKSTAVE_SANITIZE STREQUAL "fuzzer")
    set (_unfuzzed "${_patched}/juce_gui_basics.cpp" "${_patched}/juce_dsp.cpp")
    foreach (module juce_gui_extra juce_audio_devices juce_audio_processors juce_audio_utils)
        list (APPEND _unfuzzed "${JUCE_MODULES_DIR}/${module}/${module}.cpp")
    endforeach ()
    set_source_files_properties (${_unfuzzed} TARGET_DIRECTORY quirkstave_juce
        PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all;-fsanitize-coverage=0")
endif ()
