# -DQUIRKSTAVE_SANITIZE=address or =thread instruments every target, JUCE included,
# so that the publication and ring tests can run under ASan or TSan. Empty: no sanitizer.
set (QUIRKSTAVE_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")
set_property (CACHE QUIRKSTAVE_SANITIZE PROPERTY STRINGS "" address thread)
# A build folder made when this was an option() keeps a BOOL entry; it is a string now.
set_property (CACHE QUIRKSTAVE_SANITIZE PROPERTY TYPE STRING)
if (QUIRKSTAVE_SANITIZE STREQUAL "address")
    add_compile_options (-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options (-fsanitize=address,undefined)
elseif (QUIRKSTAVE_SANITIZE STREQUAL "thread")
    # GCC warns that ThreadSanitizer cannot follow a fence; the recorder's view is a sequence lock
    # built on fences by design. The warning stays in the log but does not fail the build.
    add_compile_options (-fsanitize=thread -fno-omit-frame-pointer -Wno-error=tsan)
    add_link_options (-fsanitize=thread)
elseif (QUIRKSTAVE_SANITIZE)
    message (FATAL_ERROR "QUIRKSTAVE_SANITIZE must be empty, address or thread, not ${QUIRKSTAVE_SANITIZE}")
endif()
