# -DQUIRKSTAVE_SANITIZE=address or =thread instruments every target, JUCE included,
# so that the publication and ring tests can run under ASan or TSan; =fuzzer builds the fuzz
# programs of fuzz/ (make fuzz). Empty: no sanitizer.
set (QUIRKSTAVE_SANITIZE "" CACHE STRING "Sanitizer build: empty, address, fuzzer or thread")
set_property (CACHE QUIRKSTAVE_SANITIZE PROPERTY STRINGS "" address fuzzer thread)
# A build folder made when this was an option() keeps a BOOL entry; it is a string now.
set_property (CACHE QUIRKSTAVE_SANITIZE PROPERTY TYPE STRING)
# The sanitizer builds need line tables for their reports, not full debug information: with -g a
# sanitizer build folder grew to many times the release one and a CI machine ran out of disk.
if (QUIRKSTAVE_SANITIZE)
    add_compile_options (-g1)
endif()
if (QUIRKSTAVE_SANITIZE STREQUAL "address")
    # -O1 (after the build type's -O2, so it wins): the instrumented code is as fully checked and its
    # reports keep every frame, and it compiles in half the time (JUCE's GUI module: 405 s at -O2,
    # 202 s at -O1), which is most of the ASan stage of CI. GCC's maybe-uninitialized analysis misfires
    # on instrumented -O1 code (inside libstdc++'s <regex>, for one); the release build keeps it fatal.
    add_compile_options (-O1 -fsanitize=address,undefined -fno-omit-frame-pointer -Wno-error=maybe-uninitialized)
    add_link_options (-fsanitize=address,undefined)
elseif (QUIRKSTAVE_SANITIZE STREQUAL "fuzzer")
    # clang only: every target gets libFuzzer's coverage hooks, and any undefined behaviour stops
    # the run like a crash; the fuzz programs link the fuzzer's own main.
    add_compile_options (-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                         -fno-omit-frame-pointer "-fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/fuzz-ignore.txt")
    add_link_options (-fsanitize=address,undefined)
elseif (QUIRKSTAVE_SANITIZE STREQUAL "thread")
    # GCC warns that ThreadSanitizer cannot follow a fence; the recorder's view is a sequence lock
    # built on fences by design. The warning stays in the log but does not fail the build.
    add_compile_options (-fsanitize=thread -fno-omit-frame-pointer -Wno-error=tsan)
    add_link_options (-fsanitize=thread)
elseif (QUIRKSTAVE_SANITIZE)
    message (FATAL_ERROR "QUIRKSTAVE_SANITIZE must be empty, address, fuzzer or thread, not ${QUIRKSTAVE_SANITIZE}")
endif()
