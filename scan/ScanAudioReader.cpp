/*
 * Decodes a whole file or one section of it into a single float channel, holding just one block of
 * all the channels in its own buffer at a time. The range is settled first and then cut to
 * maxScanSamples, and out.samples is sized up front and filled in place. The cancel flag is looked
 * at before each block. Use out only when the result is ok: after a cancel or a failure it may
 * hold a half-filled buffer.
 */
#include "scan/ScanAudioReader.h"
#include "settings/RegularAudioFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace quirkstave::scan
{

MonoRead readMonoAudio (const juce::File& file, int channel, double sectionStart, double sectionEnd,
                        const std::atomic<bool>& cancel, MonoAudio& out)
{
    out = {};
    juce::AudioFormatManager formats;
    formats.registerBasicFormats ();
    const auto reader = createRegularFileReader (formats, file);
    if (reader == nullptr)
        return MonoRead::unreadable;
    const double rate = reader->sampleRate;
    const int channels = (int) reader->numChannels;
    const auto length = reader->lengthInSamples;
    // Written as ! (rate > 0.0) so that a NaN rate is refused too; the code below divides by both
    // rate and channels.
    if (length < 1 || ! (rate > 0.0) || rate > maxScanSampleRate || channels < 1 || channels > maxScanChannels)
        return MonoRead::unreadable;

    std::int64_t from = 0, to = length;
    if (sectionStart >= 0.0 && sectionStart < sectionEnd)
    {
        const auto a = std::clamp<std::int64_t> (std::llround (sectionStart * rate), 0, length);
        const auto b = std::clamp<std::int64_t> (std::llround (sectionEnd * rate), 0, length);
        // A section that clamping leaves shorter than 50 ms is ignored and the whole file stays
        // selected: at 48000 Hz that means under 2400 samples.
        if ((double) (b - a) >= 0.05 * rate)
            from = a, to = b;
    }
    out.sampleRate = rate;
    out.startSample = from;
    out.rangeSeconds = (double) (to - from) / rate;
    auto wanted = std::min (to - from, maxScanSamples);
    out.samples.assign ((size_t) wanted, 0.0f);

    constexpr int block = 16384;
    juce::AudioBuffer<float> buffer (channels, block);
    const int pick = channel == 1 ? 0 : channel == 2 ? (channels >= 2 ? 1 : 0) : -1;
    for (std::int64_t done = 0; done < wanted; done += block)
    {
        if (cancel.load (std::memory_order_relaxed))
            return MonoRead::cancelled;
        int n = (int) std::min<std::int64_t> (block, wanted - done);
        if (! reader->read (&buffer, 0, n, from + done, true, true))
        {
            // The audio ends where the data does, whatever the header claimed (an MP3's length is
            // only an estimate): the block is read again in frame-sized pieces up to the end.
            constexpr int piece = 1152;
            int good = 0;
            while (good < n && reader->read (&buffer, good, std::min (piece, n - good), from + done + good, true, true))
                good += std::min (piece, n - good);
            if (done + good == 0)
                return MonoRead::unreadable; // a file that gives nothing is not audio
            // Drops the zeros beyond the last decoded sample. With wanted lowered to the same
            // point, the loop ends once this part is mixed.
            out.samples.resize ((size_t) (done + good));
            out.rangeSeconds = (double) (done + good) / rate;
            n = good;
            wanted = done + good;
        }
        float* dest = out.samples.data () + done;
        if (pick >= 0)
            std::copy (buffer.getReadPointer (pick), buffer.getReadPointer (pick) + n, dest);
        else
        {
            // The samples start as zeros, so channels can simply be added up; in stereo each
            // counts for 0.5.
            const float scale = 1.0f / (float) channels;
            for (int c = 0; c < channels; ++c)
            {
                const float* src = buffer.getReadPointer (c);
                for (int i = 0; i < n; ++i)
                    dest[i] += src[i] * scale;
            }
        }
    }
    return MonoRead::ok;
}

} // namespace quirkstave::scan
