/*
 * Decodes FLAC through libFLAC and Ogg Vorbis through libvorbisfile as JUCE audio readers, and
 * wraps a reader so that its claimed length and its samples can be relied on by a caller. Both
 * libraries pull bytes through static callbacks that reach the reader's JUCE input stream. FLAC
 * pushes whole frames into a reservoir from which reads are served, while Vorbis hands over float
 * blocks that are copied straight out. A create function gives null when the header could not be
 * used. checkAudioReader takes ownership of a reader, limits its length by the file's size where
 * the format allows that, and for FLAC and Ogg tests the last frame.
 */
#include "settings/AudioDecoders.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace quirkstave
{
namespace
{
// Zeroes the part of a read that could not be filled. Zero bits are both the integer 0 and the
// float 0.0f, so integer and float readers share it. A null channel pointer is skipped, and a
// count of zero or less does nothing.
void clearFrom (int* const* dest, int numDest, int offset, int count)
{
    for (int c = 0; c < numDest; ++c)
        if (dest[c] != nullptr && count > 0)
            std::memset (dest[c] + offset, 0, sizeof (int) * (size_t) count);
}

/** The decoded frame of a reader: channel planes of `capacity` samples each. */
struct Reservoir
{
    std::vector<int> samples;
    // capacity is the distance between channel planes and length the valid frames in each, so a
    // short frame leaves the end of every plane unused. Channel 1 begins at samples[capacity], not
    // at samples[length].
    int capacity = 0, length = 0;
    juce::int64 start = 0;

    // Grows but does not shrink. Growing discards the old samples and moves the planes, so the
    // caller must refill them and set start and length afterwards. The channel count is not
    // compared, so it has to stay the same from call to call.
    void reserve (int channels, int frames)
    {
        if (frames > capacity)
        {
            samples.assign ((size_t) channels * (size_t) frames, 0);
            capacity = frames;
        }
    }
    bool holds (juce::int64 at) const noexcept { return at >= start && at < start + length; }
    /** Copies from `at` into dest; returns how many frames were copied. */
    int copy (int* const* dest, int numDest, int offset, juce::int64 at, int wanted) const
    {
        // The caller must have checked holds (at), or from lies outside the planes. With start
        // 4096, length 4096, at 5000 and wanted 10000, from is 904 and count 3192; the caller
        // decodes again for the rest.
        const int from = (int) (at - start), count = std::min (wanted, length - from);
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                std::memcpy (dest[c] + offset, samples.data () + (size_t) c * (size_t) capacity + (size_t) from,
                             sizeof (int) * (size_t) count);
        return count;
    }
};

// Turns libFLAC's push model into random access reads: decodeAt runs the decoder until takeFrame
// has filled the reservoir, and readSamples copies from there. Samples are integers moved up to
// the top of 32 bits.
class FlacReader final : public juce::AudioFormatReader
{
public:
    explicit FlacReader (juce::InputStream* in) : AudioFormatReader (in, "FLAC file")
    {
        decoder = FLAC__stream_decoder_new ();
        // The callbacks get this as their data and use the base class's input, which is set before
        // this body runs. Any early return leaves usable false, and the destructor still frees the
        // decoder.
        if (decoder == nullptr
            || FLAC__stream_decoder_init_stream (decoder, readBytes, seekTo, tellWhere, totalLength, atEnd, takeFrame,
                                                 takeInfo, noteError, this)
                   != FLAC__STREAM_DECODER_INIT_STATUS_OK
            || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder) || ! gotInfo)
            return;
        if (lengthInSamples == 0)
        {
            // No length in the header: the frames are counted, as a decode to the end finds them.
            counting = true;
            FLAC__stream_decoder_process_until_end_of_stream (decoder);
            counting = false;
            lengthInSamples = counted;
            if (! FLAC__stream_decoder_reset (decoder)
                || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder))
                return;
        }
        usable = true;
    }

    // Runs before the base class deletes the input stream, so the decoder goes while the stream
    // its callbacks read from still exists.
    ~FlacReader () override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    bool isUsable () const noexcept { return usable; }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int n) override
    {
        // Each turn copies at least one frame, decodes the frame that holds start, or stops. A
        // request may therefore span several FLAC frames, and one frame may serve several small
        // requests.
        while (n > 0 && usable)
        {
            if (reservoir.holds (start))
            {
                const int done = reservoir.copy (dest, numDest, offset, start, n);
                offset += done;
                start += done;
                n -= done;
            }
            else if (! decodeAt (start))
                break;
        }
        clearFrom (dest, numDest, offset, n);
        // n is what is still missing: a read that stopped early returns false, with the missing
        // part already zeroed.
        return n <= 0;
    }

private:
    bool decodeAt (juce::int64 start)
    {
        delivered = false;
        // takeFrame labels the frame it receives with this position and does not read one from the
        // frame header, so it must be set before the decoder runs.
        nextStart = start;
        // A request that begins where the reservoir ends needs no seek. This also covers a first
        // read at 0: the empty reservoir ends at 0 and the decoder stands just after the metadata.
        if (start == reservoir.start + reservoir.length && ! lostPlace)
        {
            while (! delivered)
                if (! FLAC__stream_decoder_process_single (decoder)
                    || FLAC__stream_decoder_get_state (decoder) >= FLAC__STREAM_DECODER_END_OF_STREAM)
                    break;
        }
        else
        {
            // libFLAC decodes nothing more after a failed seek until it is flushed. lostPlace
            // sends the next request here again, since the decoder's position is then unknown.
            if (FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
                FLAC__stream_decoder_flush (decoder);
            // The seek decodes the frame that holds the sample and hands it over from there.
            lostPlace = ! FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) start);
        }
        if (! delivered)
            reservoir.length = 0;
        return delivered && reservoir.holds (start);
    }

    static FlacReader& self (void* data) { return *static_cast<FlacReader*> (data); }

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                    void* data)
    {
        // The stream's read takes an int, so a larger request is cut to INT_MAX; libFLAC accepts
        // fewer bytes than it asked for. Zero bytes mean the end and a negative count aborts the
        // decode.
        const int got = self (data).input->read (buffer, (int) std::min<size_t> (*bytes, INT_MAX));
        *bytes = (size_t) std::max (got, 0);
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE
                       : (got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                                   : FLAC__STREAM_DECODER_READ_STATUS_ABORT);
    }

    static FLAC__StreamDecoderSeekStatus seekTo (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
    {
        return self (data).input->setPosition ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                     : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellWhere (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
    {
        *offset = (FLAC__uint64) std::max<juce::int64> (0, self (data).input->getPosition ());
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus totalLength (const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
    {
        const auto total = self (data).input->getTotalLength ();
        *length = (FLAC__uint64) std::max<juce::int64> (0, total);
        // JUCE gives a negative length for a stream that does not know its own, which is reported
        // as unsupported instead of as zero bytes.
        return total >= 0 ? FLAC__STREAM_DECODER_LENGTH_STATUS_OK : FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
    }

    static FLAC__bool atEnd (const FLAC__StreamDecoder*, void* data) { return self (data).input->isExhausted (); }

    static void takeInfo (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* data)
    {
        auto& r = self (data);
        if (m->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        const auto& info = m->data.stream_info;
        // Returning here leaves gotInfo false, so the constructor gives up. The limits on the bit
        // depth also keep the shift in takeFrame between 0 and 28.
        if (info.sample_rate == 0 || info.channels < 1 || info.bits_per_sample < 4 || info.bits_per_sample > 32)
            return;
        r.sampleRate = info.sample_rate;
        r.numChannels = info.channels;
        r.bitsPerSample = info.bits_per_sample;
        r.lengthInSamples = (juce::int64) info.total_samples;
        r.gotInfo = true;
    }

    static FLAC__StreamDecoderWriteStatus takeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const buffer[], void* data)
    {
        auto& r = self (data);
        const int frames = (int) frame->header.blocksize;
        // While counting, block sizes are added up and no sample is stored: three frames of 4096
        // and one of 1000 give 13288.
        if (r.counting)
        {
            r.counted += frames;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        // A frame that changes the stream's shape is not part of the stream the header describes.
        if (frame->header.channels != r.numChannels || frame->header.bits_per_sample != r.bitsPerSample)
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        r.reservoir.reserve ((int) r.numChannels, frames);
        // JUCE expects integer samples at the top of 32 bits. A 16-bit sample is shifted by 16, so
        // 1 becomes 65536 and -1 becomes -65536; the cast to unsigned keeps the shift of a
        // negative value well defined.
        const int shift = 32 - (int) r.bitsPerSample;
        for (unsigned c = 0; c < r.numChannels; ++c)
        {
            int* out = r.reservoir.samples.data () + (size_t) c * (size_t) r.reservoir.capacity;
            for (int i = 0; i < frames; ++i)
                out[i] = (int) ((uint32_t) buffer[c][i] << shift);
        }
        r.reservoir.start = r.nextStart;
        r.reservoir.length = frames;
        r.nextStart += frames;
        r.delivered = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // libFLAC refuses to initialise without an error callback, so an empty one is given.
    static void noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    FLAC__StreamDecoder* decoder = nullptr;
    Reservoir reservoir;
    juce::int64 nextStart = 0, counted = 0;
    bool gotInfo = false, usable = false, counting = false, delivered = false, lostPlace = false;
};

// Reads through libvorbisfile, which keeps its own decode buffer, so no reservoir is needed. The
// int channel pointers carry float bits here, as usesFloatingPointData tells JUCE.
class OggReader final : public juce::AudioFormatReader
{
public:
    explicit OggReader (juce::InputStream* in) : AudioFormatReader (in, "Ogg-Vorbis file")
    {
        // The third entry is the close callback. It is null because the base class owns the
        // stream, and ov_clear must not close it.
        ov_callbacks callbacks{readBytes, seekTo, nullptr, tellWhere};
        if (ov_open_callbacks (input, &file, nullptr, 0, callbacks) != 0)
            return;
        // Kept apart from usable: a file that opened but has an unsuitable header must still be
        // cleared.
        opened = true;
        const auto* info = ov_info (&file, -1);
        const auto total = ov_pcm_total (&file, -1);
        if (info == nullptr || info->channels < 1 || info->rate <= 0 || total < 0)
            return;
        sampleRate = (double) info->rate;
        numChannels = (unsigned int) info->channels;
        // Vorbis has no bit depth of its own; readSamples delivers floats whatever this says.
        bitsPerSample = 16;
        usesFloatingPointData = true;
        lengthInSamples = total;
        usable = true;
    }

    ~OggReader () override
    {
        if (opened)
            ov_clear (&file);
    }

    bool isUsable () const noexcept { return usable; }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int n) override
    {
        // position is the frame the decoder will give next, so consecutive reads do not seek. It
        // becomes -1 before the seek, and if the seek fails the loop is skipped and the request is
        // zeroed.
        if (usable && start != position)
        {
            position = -1;
            if (ov_pcm_seek (&file, start) == 0)
                position = start;
        }
        while (n > 0 && usable && position == start)
        {
            float** pcm = nullptr;
            int section = 0;
            // May give fewer than n frames, hence the loop. pcm points into the library's own
            // buffers, so the samples are copied before the next call.
            const long got = ov_read_float (&file, &pcm, n, &section);
            // A chained file can change its format between sections. pcm has one plane per channel
            // of the current section, so its count must match before the planes are copied.
            const auto* info = ov_info (&file, section);
            // A hole, an error or the end before the header's length: the data is not there.
            if (got <= 0 || info == nullptr || info->channels != (int) numChannels)
            {
                position = -1;
                break;
            }
            for (int c = 0; c < numDest; ++c)
                if (dest[c] != nullptr)
                    std::memcpy (dest[c] + offset, pcm[c], sizeof (float) * (size_t) got);
            offset += (int) got;
            n -= (int) got;
            start += got;
            position = start;
        }
        clearFrom (dest, numDest, offset, n);
        return n <= 0;
    }

private:
    static size_t readBytes (void* to, size_t size, size_t count, void* data)
    {
        if (size == 0)
            return 0;
        const int got =
            static_cast<juce::InputStream*> (data)->read (to, (int) std::min<size_t> (size * count, INT_MAX));
        // Counts whole items, as fread does: 10 bytes read as items of 4 give 2.
        return (size_t) std::max (got, 0) / size;
    }

    static int seekTo (void* data, ogg_int64_t offset, int whence)
    {
        auto* in = static_cast<juce::InputStream*> (data);
        if (whence == SEEK_CUR)
            offset += in->getPosition ();
        else if (whence == SEEK_END)
            offset += in->getTotalLength ();
        return in->setPosition (offset) ? 0 : -1;
    }

    static long tellWhere (void* data) { return (long) static_cast<juce::InputStream*> (data)->getPosition (); }

    OggVorbis_File file{};
    juce::int64 position = 0;
    bool opened = false, usable = false;
};

/** Bounds a source's length, fails the reads it could not make and zeroes what is not a number. */
class CheckedReader final : public juce::AudioFormatReader
{
public:
    // The wrapped reader keeps its stream, so the base gets null and does not delete it a second
    // time. The base is built first, so the format name is read before s is moved from. holdable
    // must not be negative, or the clamp's bounds would cross.
    CheckedReader (std::unique_ptr<juce::AudioFormatReader> s, juce::int64 holdable)
        : AudioFormatReader (nullptr, s->getFormatName ()), source (std::move (s))
    {
        sampleRate = source->sampleRate;
        bitsPerSample = source->bitsPerSample;
        numChannels = source->numChannels;
        usesFloatingPointData = source->usesFloatingPointData;
        metadataValues = source->metadataValues;
        lengthInSamples = std::clamp<juce::int64> (source->lengthInSamples, 0, holdable);
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int n) override
    {
        // Past the end is silence, as every reader gives it; only the frames the file holds are read.
        const int within = (int) std::clamp<juce::int64> (lengthInSamples - start, 0, n);
        const bool ok = within <= 0 || source->readSamples (dest, numDest, offset, start, within);
        clearFrom (dest, numDest, offset + within, n - within);
        if (usesFloatingPointData)
            for (int c = 0; c < numDest; ++c)
                if (dest[c] != nullptr)
                {
                    // One NaN in a mix bus spoils everything after it.
                    auto* x = reinterpret_cast<float*> (dest[c]) + offset;
                    // Infinities are zeroed too. The frames after within were cleared above and
                    // need no check.
                    for (int i = 0; i < within; ++i)
                        if (! std::isfinite (x[i]))
                            x[i] = 0.0f;
                }
        return ok;
    }

private:
    std::unique_ptr<juce::AudioFormatReader> source;
};
} // namespace

// The reader owns the stream from here on, so the stream is deleted with it even when null is
// returned.
std::unique_ptr<juce::AudioFormatReader> createFlacReader (juce::InputStream* in)
{
    auto reader = std::make_unique<FlacReader> (in);
    return reader->isUsable () ? std::move (reader) : nullptr;
}

std::unique_ptr<juce::AudioFormatReader> createOggReader (juce::InputStream* in)
{
    auto reader = std::make_unique<OggReader> (in);
    return reader->isUsable () ? std::move (reader) : nullptr;
}

// Consumes the source, also when it gives null. The rate tests are written as negated comparisons
// because a NaN fails every comparison and is thus refused.
std::unique_ptr<juce::AudioFormatReader> checkAudioReader (std::unique_ptr<juce::AudioFormatReader> source,
                                                           juce::int64 fileBytes)
{
    // Slower than a frame a second (an AIFF header holds any float, 1e-300 too) or past
    // 1.536 MHz is no sound anything here can play or measure.
    if (source == nullptr || source->numChannels < 1 || ! (source->sampleRate >= 1.0)
        || ! (source->sampleRate <= 1536000.0))
        return nullptr;
    // The name and the channel count are taken now because source is moved into the wrapper below
    // and is null after that.
    const auto format = source->getFormatName ();
    const auto channels = (juce::int64) source->numChannels;
    // Formats without a rule below keep this value, which leaves their length unbounded by the
    // file's size.
    auto holdable = std::numeric_limits<juce::int64>::max ();
    if (format.startsWithIgnoreCase ("WAV") || format.startsWithIgnoreCase ("AIFF"))
    {
        // Uncompressed: every frame takes its bytes.
        constexpr juce::int64 smallestHeader = 44;
        // Bits are rounded up to whole bytes: 24-bit stereo takes 6 bytes a frame, so a file of
        // 644 bytes holds at most 100 frames. The minimum of 1 prevents a division by zero when
        // the bit depth is 0.
        const auto bytesPerFrame = std::max<juce::int64> (1, channels * ((source->bitsPerSample + 7) / 8));
        holdable = std::max<juce::int64> (0, fileBytes - smallestHeader) / bytesPerFrame;
    }
    else if (format.startsWithIgnoreCase ("MP3"))
    {
        // No MPEG frame holds more than 1152 samples, nor takes fewer than 24 bytes (8 kbit/s at 24 kHz).
        holdable = std::max<juce::int64> (0, fileBytes) / 24 * 1152;
    }
    auto checked = std::make_unique<CheckedReader> (std::move (source), holdable);
    if (format.startsWithIgnoreCase ("FLAC") || format.startsWithIgnoreCase ("Ogg"))
    {
        // A compressed header's length is only a claim: its last frame must decode.
        if (checked->lengthInSamples > 0)
        {
            int last[64] = {};
            // The channels share one buffer because the values are thrown away; what counts is
            // whether the read succeeds. More than 64 channels are refused before the read, and a
            // length of zero skips the test, having no last frame.
            std::vector<int*> dest ((size_t) std::min<juce::int64> (channels, 64), last);
            if (channels > 64
                || ! checked->read (dest.data (), (int) dest.size (), checked->lengthInSamples - 1, 1, false))
                return nullptr;
        }
    }
    return checked;
}

} // namespace quirkstave
