/*
 * Opens an audio file with the first registered format that accepts the file and yields a reader,
 * then passes that reader through checkAudioReader.
 */
#include "settings/RegularAudioFile.h"

#include "settings/AudioDecoders.h"
#include "settings/RegularFile.h"

namespace quirkstave
{

std::unique_ptr<juce::AudioFormatReader> createRegularFileReader (juce::AudioFormatManager& formats,
                                                                  const juce::File& file)
{
    // Each attempt opens the file afresh, since the previous stream was given away.
    for (auto* format : formats)
        if (format->canHandleFile (file))
            if (auto in = openRegularFile (file))
            {
                // Read now, because release() below empties in.
                const auto bytes = in->getTotalLength ();
                std::unique_ptr<juce::AudioFormatReader> reader;
                if (dynamic_cast<juce::FlacAudioFormat*> (format) != nullptr)
                    reader = createFlacReader (in.release ());
                else if (dynamic_cast<juce::OggVorbisAudioFormat*> (format) != nullptr)
                    reader = createOggReader (in.release ());
                else
                    reader.reset (format->createReaderFor (in.release (), true));
                // The first reader decides: if checkAudioReader returns null, no later format is
                // tried.
                if (reader != nullptr)
                    return checkAudioReader (std::move (reader), bytes);
            }
    return {};
}

} // namespace quirkstave
