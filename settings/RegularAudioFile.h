#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace quirkstave
{

/** As juce::AudioFormatManager::createReaderFor (File) chooses the format (by the file's
    extension), but over openRegularFile: a named pipe would block the open until someone writes
    to it. Null when the file is not a regular file or no format reads it. Any thread. */
std::unique_ptr<juce::AudioFormatReader> createRegularFileReader (juce::AudioFormatManager& formats,
                                                                  const juce::File& file);

} // namespace quirkstave
