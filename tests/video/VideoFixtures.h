#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave::test
{

/** A video made once per build by ffmpeg from lavfi sources (name is the file name, arguments go
    between "ffmpeg -y" and the output); made under a temporary name and renamed, so parallel tests
    share it. An invalid file when ffmpeg fails. */
juce::File videoFixture (const juce::String& name, const juce::StringArray& arguments);

/** Runs a program and returns its standard output (empty on failure). */
juce::String runForOutput (const juce::StringArray& command, int timeoutMs = 60000);

/** Frames of luminance 5 x n (n = 0..49), 64 x 48 at 25 fps, B-frames, a key frame every 10. */
juce::File numberedFrames ();

} // namespace quirkstave::test
