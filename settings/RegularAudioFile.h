#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace quirkstave
{

/** As juce::AudioFormatManager::createReaderFor (File) chooses the format (by the file's
    extension), but over openRegularFile: a named pipe would block the open until someone writes
    to it. The reader's length is bounded by what the file can hold, a read the data cannot give
    fails (false) instead of reading as silence, and a sample that is not a finite number reads
    as 0. Null when the file is not a regular file, no format reads it, its rate is outside
    1 Hz .. 1.536 MHz, or a compressed file's last frame does not decode. Any thread. */
std::unique_ptr<juce::AudioFormatReader> createRegularFileReader (juce::AudioFormatManager& formats,
                                                                  const juce::File& file);

} // namespace quirkstave
