/*
 * Renders notes to a stereo WAV or FLAC file faster or slower than real time, block by block: a
 * private MIDI engine produces each block's events, an optional hook may alter them, the callback
 * turns them into audio, and the writer stores it. The peak gathered on the way decides the gain
 * of an optional second pass that rewrites the finished file. Cancelling is polled around each
 * callback. Helpers choose the per-user folders and file names for such renders.
 */
#include "scan/OfflineRender.h"
#include "base/BendRange.h"
#include "base/UsableHome.h"

#include "engine/MidiEngine.h"
#include "settings/RegularAudioFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

namespace quirkstave::scan
{

std::unique_ptr<juce::AudioFormat> makeFlacAudioFormat ()
{
    return std::make_unique<juce::FlacAudioFormat> ();
}

std::unique_ptr<juce::AudioFormat> makeWavAudioFormat ()
{
    return std::make_unique<juce::WavAudioFormat> ();
}

juce::File audioExportTempFolder ()
{
    const auto render = scanRenderFolder ();
    if (render == juce::File ())
        return {};
    auto folder = render.getChildFile ("Quirkstave_AudioExport");
    folder.createDirectory ();
    return folder;
}

// The mode is set on each call, so a folder that already existed with wider permissions is
// narrowed as well. The export folder lies inside this one and is reached through it.
juce::File scanRenderFolder ()
{
    // Per user, not the shared temporary folder: other users cannot guess or plant the names.
    const auto home = usableHomePath ();
    if (home.empty ())
        return {};
    auto folder = juce::File (home).getChildFile (".cache/Quirkstave");
    folder.createDirectory ();
    ::chmod (folder.getFullPathName ().toRawUTF8 (), 0700);
    return folder;
}

// Makes up a name and creates no file. The random digits keep two renders started within the same
// second apart.
juce::File makeScanRenderFile ()
{
    const auto render = scanRenderFolder ();
    if (render == juce::File ())
        return {};
    const auto stamp = juce::Time::getCurrentTime ().formatted ("%Y%m%d-%H%M%S-");
    return render.getChildFile ("scan-render-" + stamp + juce::Uuid ().toString ().substring (0, 8) + ".wav");
}

namespace
{
// Any depth other than 16 or 32 becomes 24, and FLAC is capped at 24: 32 gives 32 for WAV but 24
// for FLAC.
int bitsFor (const RenderOptions& o)
{
    const int bits = o.bitDepth == 16 ? 16 : o.bitDepth == 32 ? 32 : 24;
    return o.flac ? std::min (bits, 24) : bits;
}

std::unique_ptr<juce::AudioFormatWriter> openWriter (juce::AudioFormat& format, const juce::File& file, double rate,
                                                     int bits)
{
    // A JUCE file stream opens an existing file at its end, so without this the new audio would be
    // appended to the old.
    file.deleteFile ();
    auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
    if (! stream->openedOk ())
        return {};
    // JUCE's FLAC writer sets a compression level only above index 0: index 1 is its fastest.
    const int quality = dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr ? 1 : 0;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get (), rate, 2, bits, {}, quality));
    // A writer that was created owns the stream from then on, so the unique pointer must let go or
    // it would be deleted twice. When none was created, the stream is still ours and closes here.
    if (writer != nullptr)
        stream.release ();
    return writer;
}

// What the file will hold of a sample: the writer clamps to full scale for integer formats.
float writtenMagnitude (const juce::AudioBuffer<float>& b, int n, bool integer)
{
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        const float m = b.getMagnitude (c, 0, n);
        peak = std::max (peak, integer ? std::min (m, 1.0f) : m);
    }
    return peak;
}

// Copies the file through a gain into a sibling such as "take_norm.wav" and renames that over it.
// A failure on the way removes the sibling and leaves the render at its original level. The caller
// must have closed its writer first and pass a peak above zero.
void normaliseFile (const juce::File& file, const RenderOptions& o, float peak)
{
    // The target is -1 dBFS, about 0.891 of full scale. A peak of 0.5 gives a gain of about 1.78;
    // a gain within 0.1 percent of 1 isn't worth a second pass.
    const double g = std::pow (10.0, -0.05) / peak;
    if (std::abs (g - 1.0) < 0.001)
        return;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats ();
    auto reader = createRegularFileReader (formats, file);
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return;
    const auto temp = file.getSiblingFile (file.getFileNameWithoutExtension () + "_norm" + file.getFileExtension ());
    auto format = o.flac ? makeFlacAudioFormat () : makeWavAudioFormat ();
    auto writer = openWriter (*format, temp, reader->sampleRate, bitsFor (o));
    if (writer == nullptr)
    {
        temp.deleteFile ();
        return;
    }
    juce::AudioBuffer<float> chunk (2, 8192);
    for (juce::int64 done = 0; done < reader->lengthInSamples; done += 8192)
    {
        const int n = (int) std::min<juce::int64> (8192, reader->lengthInSamples - done);
        reader->read (&chunk, 0, n, done, true, true);
        chunk.applyGain (0, n, (float) g);
        if (! writer->writeFromAudioSampleBuffer (chunk, 0, n))
        {
            writer.reset ();
            temp.deleteFile ();
            return;
        }
    }
    // Destroying the writer flushes it and completes the header, so it has to happen before the
    // rename puts the file in place.
    writer.reset ();
    reader.reset ();
    // Renamed over the render in one step, so a failed rename leaves the render as it was.
    if (std::rename (temp.getFullPathName ().toRawUTF8 (), file.getFullPathName ().toRawUTF8 ()) != 0)
        temp.deleteFile ();
}
} // namespace

bool renderSketchToAudioFile (const juce::File& output, RenderCallback callback, const std::vector<NoteData>& notes,
                              const RenderOptions& o, const std::atomic<bool>* cancel)
{
    auto cancelled = [cancel] { return cancel != nullptr && cancel->load (); };
    std::vector<NoteData> working;
    working.reserve (notes.size ());
    for (const auto& n : notes)
        if (n.start < o.endBeat - 1e-9)
            working.push_back (n);

    auto engine = std::make_unique<MidiEngine> ();
    engine->prepare (o.sampleRate, o.blockSize);
    engine->setOutputMode (o.midiOutputMode);
    // The ranges arrive as doubles and lose their fraction before the clamp, so 48.7 is treated as
    // 48.
    auto range = [] (double v) { return clampBendRange ((int) v); };
    engine->setMpeBendRange (range (o.mpePitchBendRange));
    engine->setMonoBendRange (range (o.monoBendRange));
    engine->setMasterBendRange (range (o.mpeManagerBendRange));
    engine->setMasterRangeEnabled (o.mpeWheelEnabled);

    auto format = o.flac ? makeFlacAudioFormat () : makeWavAudioFormat ();
    const int bits = bitsFor (o);
    auto writer = openWriter (*format, output, o.sampleRate, bits);
    // The writer is closed before its file is deleted, and clearing the callback frees whatever it
    // captured. After this the callback can't be called again.
    auto fail = [&]
    {
        writer.reset ();
        callback = nullptr;
        output.deleteFile ();
        return false;
    };
    // The comparisons are negated so that a rate or tempo that is not a number fails too.
    if (writer == nullptr || ! (o.sampleRate > 0.0) || ! (o.tempoBpm > 0.0) || o.blockSize < 1)
        return fail ();

    // With the defaults: 16 beats at 120 BPM are 8 seconds, plus a tail of 2, times 48000 gives
    // 480000 samples. That is 937 blocks of 512 and a last one of 256.
    const auto total = (juce::int64) ((o.tailSeconds + (o.endBeat - o.startBeat) * 60.0 / o.tempoBpm) * o.sampleRate);
    juce::AudioBuffer<float> audio (2, o.blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    double t = o.startBeat;
    juce::int64 done = 0;
    int events = 0;
    float peak = 0.0f;
    // Sends note-offs through the callback so the instrument isn't left with sounding notes. The
    // resulting block isn't written, and an exception is swallowed because the outcome is already
    // settled.
    auto release = [&]
    {
        midi.clear ();
        engine->allNotesOff (midi);
        audio.clear ();
        try
        {
            callback (audio, midi);
        }
        catch (...)
        {
        }
    };
    while (done < total)
    {
        if (cancelled ())
        {
            // Must precede fail, which clears the callback this needs.
            release ();
            return fail ();
        }
        const int n = (int) std::min<juce::int64> (o.blockSize, total - done);
        const double beats = n / o.sampleRate * o.tempoBpm / 60.0;
        audio.clear ();
        midi.clear ();
        // Decided once per block: one that starts before the end counts as playing throughout.
        // Later blocks run on with the flag off, which is how the tail gets recorded.
        const bool playing = t < o.endBeat;
        engine->renderBlock (midi, NoteView (working), t, t + beats, n, playing);
        if (o.midiHook)
            o.midiHook (t, beats, n, playing, midi);
        // Counted after the hook, so events it adds or removes are reflected; the closing
        // note-offs are not.
        events += midi.getNumEvents ();
        // Refers to the first n samples of the same memory without copying, so a shorter last
        // block reaches the callback at its true length.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers (), 2, n);
        try
        {
            callback (view, midi);
        }
        catch (...)
        {
            return fail ();
        }
        // Asked again because the callback may take long; a block rendered during a cancel isn't
        // written.
        if (cancelled ())
        {
            release ();
            return fail ();
        }
        peak = std::max (peak, writtenMagnitude (view, n, bits != 32));
        if (! writer->writeFromAudioSampleBuffer (view, 0, n))
            return fail ();
        done += n;
        t += beats;
        if (o.progress != nullptr && total > 0)
            o.progress->store ((float) ((double) done / (double) total));
    }
    release ();
    // Closes the file, which the normalising pass below reopens for reading.
    writer.reset ();
    callback = nullptr;
    if (o.eventCount != nullptr)
        *o.eventCount = events;
    if (o.peak != nullptr)
        *o.peak = peak;
    // Near silence is left alone: the gain would only lift noise, and a peak of zero would mean a
    // division by zero.
    if (o.normalise && peak >= 1e-5f)
        normaliseFile (output, o, peak);
    return true;
}

} // namespace quirkstave::scan
