#pragma once

// The independent programs the voice tests measure against (sox, aubio, praat, espeak-ng): running
// them, reading what they write, and comparing a pitch track with theirs.

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace quirkstave::test
{

inline bool haveTools (std::initializer_list<const char*> names)
{
    for (const auto* name : names)
        if (! juce::File ("/usr/bin").getChildFile (name).existsAsFile ())
            return false;
    return true;
}

/** Runs a program to its end (60 s at most); true when it exited with 0. */
inline bool runTool (const juce::StringArray& args, juce::String* output = nullptr)
{
    juce::ChildProcess p;
    if (! p.start (args))
        return false;
    const auto text = p.readAllProcessOutput ();
    if (output != nullptr)
        *output = text;
    return p.waitForProcessToFinish (60000) && p.getExitCode () == 0;
}

struct DecodedWav
{
    std::vector<float> samples;
    double rate = 0.0;
};

/** The first channel of a WAV file. */
inline DecodedWav readWav (const juce::File& file)
{
    DecodedWav d;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream ().release (), true));
    if (reader == nullptr)
        return d;
    const int n = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> buffer (1, n);
    reader->read (&buffer, 0, n, 0, true, false);
    d.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    d.rate = reader->sampleRate;
    return d;
}

/** espeak-ng says text in voice at words per minute, resampled by sox to rate (24-bit, peak at
    -3 dB) into file. */
inline bool speak (const juce::File& file, const juce::String& voice, int wordsPerMinute, const juce::String& text,
                   int rate)
{
    const auto raw = file.getSiblingFile (file.getFileNameWithoutExtension () + "-espeak.wav");
    const bool ok =
        runTool ({"espeak-ng", "-v", voice, "-s", juce::String (wordsPerMinute), "-w", raw.getFullPathName (), text})
        && runTool ({"sox", raw.getFullPathName (), "-r", juce::String (rate), "-b", "24", file.getFullPathName (),
                     "norm", "-3"});
    raw.deleteFile ();
    return ok;
}

/** aubio's onsets in samples. */
inline std::vector<std::int64_t> aubioOnsets (const juce::File& file, const juce::StringArray& options = {})
{
    juce::StringArray args{"aubioonset", "-i", file.getFullPathName (), "-T", "samples"};
    args.addArray (options);
    juce::String text;
    std::vector<std::int64_t> onsets;
    if (! runTool (args, &text))
        return onsets;
    juce::StringArray lines;
    lines.addLines (text);
    for (const auto& line : lines)
        if (line.trim ().isNotEmpty ())
            onsets.push_back (line.trim ().getLargeIntValue ());
    return onsets;
}

/** One analysis frame of praat: its time, pitch (To Pitch, ac) and the first two formants (To
    Formant (burg)); 0 where praat finds none. */
struct PraatFrame
{
    double seconds = 0.0, f0 = 0.0, f1 = 0.0, f2 = 0.0;
};

/** praat run headless over file: pitch 75..600 Hz, five formants up to ceilingHz. */
inline std::vector<PraatFrame> praatAnalysis (const juce::File& file, double ceilingHz)
{
    const auto script = file.getSiblingFile ("measure.praat");
    script.replaceWithText ("form Measure\n"
                            "  sentence file\n"
                            "  real ceiling\n"
                            "endform\n"
                            "sound = Read from file: file$\n"
                            "pitch = To Pitch: 0, 75, 600\n"
                            "selectObject: sound\n"
                            "formant = To Formant (burg): 0, 5, ceiling, 0.025, 50\n"
                            "n = Get number of frames\n"
                            "for i to n\n"
                            "  t = Get time from frame number: i\n"
                            "  f1 = Get value at time: 1, t, \"hertz\", \"linear\"\n"
                            "  f2 = Get value at time: 2, t, \"hertz\", \"linear\"\n"
                            "  selectObject: pitch\n"
                            "  f0 = Get value at time: t, \"hertz\", \"linear\"\n"
                            "  selectObject: formant\n"
                            "  appendInfoLine: fixed$(t, 5), \" \", f0, \" \", f1, \" \", f2\n"
                            "endfor\n");
    juce::String text;
    std::vector<PraatFrame> frames;
    if (! runTool ({"praat", "--run", script.getFullPathName (), file.getFullPathName (), juce::String (ceilingHz)},
                   &text))
        return frames;
    juce::StringArray lines;
    lines.addLines (text);
    const auto value = [] (const juce::String& s)
    { return s.containsOnly ("0123456789.") ? s.getDoubleValue () : 0.0; };
    for (const auto& line : lines)
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", "");
        if (fields.size () == 4)
            frames.push_back ({fields[0].getDoubleValue (), value (fields[1]), value (fields[2]), value (fields[3])});
    }
    return frames;
}

inline double hzToMidi (double hz)
{
    return 69.0 + 12.0 * std::log2 (hz / 440.0);
}

struct Agreement
{
    double medianCents = 1e9, p95Cents = 1e9, grossShare = 1.0;
    std::int64_t shift = 0;
    size_t compared = 0;
};

/** Compares a track (sample → note) with a reference's, at the time shift between the two that
    agrees best: each program stamps its frames at a different point of its window. A reference
    frame without one of ours within maxDistance samples is left out. */
inline Agreement compareTracks (const std::map<std::int64_t, double>& ours,
                                const std::map<std::int64_t, double>& reference, std::int64_t maxDistance = 256)
{
    Agreement best;
    for (std::int64_t shift = -4096; shift <= 4096; shift += 128)
    {
        std::vector<double> cents;
        int gross = 0;
        for (const auto& [sample, note] : reference)
        {
            const std::int64_t at = sample + shift;
            auto it = ours.lower_bound (at);
            if (it != ours.begin () && (it == ours.end () || at - std::prev (it)->first < it->first - at))
                --it;
            if (it == ours.end () || std::abs (it->first - at) > maxDistance)
                continue;
            const double c = std::abs (it->second - note) * 100.0;
            gross += c > 100.0 ? 1 : 0;
            cents.push_back (c);
        }
        if (cents.size () < reference.size () / 2)
            continue;
        std::sort (cents.begin (), cents.end ());
        Agreement a;
        a.medianCents = cents[cents.size () / 2];
        a.p95Cents = cents[(size_t) (cents.size () * 95 / 100)];
        a.grossShare = (double) gross / (double) cents.size ();
        a.shift = shift;
        a.compared = cents.size ();
        if (a.medianCents < best.medianCents)
            best = a;
    }
    return best;
}

} // namespace quirkstave::test
