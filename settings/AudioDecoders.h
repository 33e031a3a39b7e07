#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace quirkstave
{

/** FLAC and Ogg Vorbis readers straight over libFLAC and vorbisfile. JUCE's own readers fill
    with silence whatever the data cannot give and still report success, so a header that claims
    millions of frames more than the file holds reads as silence; these report the read as
    failed instead. Each takes ownership of the stream, even when it returns null (no stream
    the format reads). Any thread, one reader on one thread at a time. */
std::unique_ptr<juce::AudioFormatReader> createFlacReader (juce::InputStream* in);
std::unique_ptr<juce::AudioFormatReader> createOggReader (juce::InputStream* in);

/** Wraps a reader so that its length is no more than `fileBytes` can hold, a read it could not
    make fails, and a non-finite sample reads as 0. Null for a rate outside 1 Hz .. 1.536 MHz,
    or a compressed file whose last frame does not decode. Takes ownership of the source. */
std::unique_ptr<juce::AudioFormatReader> checkAudioReader (std::unique_ptr<juce::AudioFormatReader> source,
                                                           juce::int64 fileBytes);

} // namespace quirkstave
