#include "settings/RegularAudioFile.h"

#include "settings/RegularFile.h"

namespace quirkstave
{

std::unique_ptr<juce::AudioFormatReader> createRegularFileReader (juce::AudioFormatManager& formats,
                                                                  const juce::File& file)
{
    for (auto* format : formats)
        if (format->canHandleFile (file))
            if (auto in = openRegularFile (file))
                if (auto* reader = format->createReaderFor (in.release (), true))
                    return std::unique_ptr<juce::AudioFormatReader> (reader);
    return {};
}

} // namespace quirkstave
