# -DQUIRKSTAVE_SANITIZE=address or =thread instruments every target, JUCE included,
# so that the publication and ring tests can run under ASan or TSan; =fuzzer builds the fuzz
# programs of fuzz/ (make fuzz).
if (QUIRKSTAVE_SANITIZE STREQUAL "address")
    add_compile_options (-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options (-fsanitize=address,undefined)
elseif (QUIRKSTAVE_SANITIZE STREQUAL "fuzzer")
    # clang only: every target gets libFuzzer's coverage hooks, and any undefined behaviour stops
    # the run like a crash; the fuzz programs link the fuzzer's own main.
    add_compile_options (-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                         -fno-omit-frame-pointer)
    add_link_options (-fsanitize=address,undefined)
elseif (QUIRKSTAVE_SANITIZE STREQUAL "thread")
    add_compile_options (-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options (-fsanitize=thread)
elseif (QUIRKSTAVE_SANITIZE)
    message (FATAL_ERROR "QUIRKSTAVE_SANITIZE must be address, fuzzer or thread")
endif()
