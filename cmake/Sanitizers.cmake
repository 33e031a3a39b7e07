# -DQUIRKSTAVE_SANITIZE=address or =thread instruments every target, JUCE included,
# so that the publication and ring tests can run under ASan or TSan.
if (QUIRKSTAVE_SANITIZE STREQUAL "address")
    add_compile_options (-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options (-fsanitize=address,undefined)
elseif (QUIRKSTAVE_SANITIZE STREQUAL "thread")
    add_compile_options (-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options (-fsanitize=thread)
elseif (QUIRKSTAVE_SANITIZE)
    message (FATAL_ERROR "QUIRKSTAVE_SANITIZE must be address or thread")
endif()
