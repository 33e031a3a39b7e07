// Both pitch trackers against aubio's YIN on sox-made tones: an independent program decides what the
// pitch of each stimulus is, frame by frame.

#include "tests/voice/ReferenceTools.h"
#include "voice/PitchTracker.h"
#include "voice/YinPitch.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <map>
#include <vector>

using namespace quirkstave;

namespace
{
using test::DecodedWav;

/** aubio's pitch per hop as (sample, MIDI note); its first B/H frames are still filling the window. */
std::map<std::int64_t, double> aubioPitch (const juce::File& file)
{
    std::map<std::int64_t, double> track;
    juce::String text;
    // A failed run gives an empty track, which the caller's check on the number of reference
    // frames then catches.
    if (! test::runTool ({"aubiopitch", "-i", file.getFullPathName (), "-p", "yin", "-B", "2048", "-H", "256", "-u",
                          "midi", "-T", "samples"},
                         &text))
        return track;
    juce::StringArray lines;
    lines.addLines (text);
    for (int i = 2048 / 256; i < lines.size (); ++i)
    {
        const auto fields = juce::StringArray::fromTokens (lines[i], " ", "");
        // Lines without exactly two fields, or with a note of 0 or less, leave no entry, so the
        // map has holes where aubio gives no pitch.
        if (fields.size () == 2 && fields[1].getDoubleValue () > 0.0)
            track[fields[0].getLargeIntValue ()] = fields[1].getDoubleValue ();
    }
    return track;
}

std::map<std::int64_t, double> offlineTrack (const DecodedWav& d)
{
    std::map<std::int64_t, double> track;
    const auto e = extract::yinTrackPitch (d.samples.data (), (std::int64_t) d.samples.size (), d.rate,
                                           extract::YinConfig (), nullptr);
    // Keys count hops from 0 and ignore where a window really starts; compareTracks searches for
    // the time shift, so a constant offset does no harm. The first candidate is converted from Hz
    // to a MIDI note: 220 Hz gives 69 - 12 = 57.
    for (size_t k = 0; k < e.frames.size (); ++k)
        if (e.frames[k].count > 0 && e.frames[k].confidence > 0.5f)
            track[(std::int64_t) k * e.hop] = 69.0 + 12.0 * std::log2 ((double) e.frames[k].candidates[0].hz / 440.0);
    return track;
}

std::map<std::int64_t, double> liveTrack (const DecodedWav& d)
{
    std::map<std::int64_t, double> track;
    PitchTracker t;
    // The tracker's longest lag is 512 samples, which at 96 kHz reaches down to 187.5 Hz only.
    // Halving the rate brings that to 93.75 Hz, low enough for the 110 Hz square.
    t.pitchDecimation = d.rate > 64000.0 ? 2 : 1;
    t.prepare (d.rate, 128);
    std::vector<PitchTracker::Frame> frames;
    t.processSamples (d.samples.data (), (int) d.samples.size (), frames);
    // A pitchNote of 0 means no pitch was found; the clarity limit also drops frames that are
    // pitched but doubtful.
    for (const auto& f : frames)
        if (f.pitchNote > 0.0f && f.clarity > 0.8f)
            track[f.startSample] = f.pitchNote;
    return track;
}
} // namespace

TEST (PitchReference, BothTrackersAgreeWithAubioOnSoxTones)
{
    if (! test::haveTools ({"sox", "aubiopitch"}))
        GTEST_SKIP () << "sox or aubiopitch missing (scripts/install-deps.sh installs them)";
    struct Case
    {
        const char* name;
        juce::StringArray synth; // sox's synth effect and what follows it; empty: the staircase
        int rate;
        double steadyNote; // > 0: the tone's own note, which aubio must find too
    };
    const Case cases[] = {
        {"sine 440 Hz", {"synth", "2", "sine", "440", "gain", "-6"}, 48000, 69.0},
        {"sawtooth glide 220 to 440 Hz", {"synth", "3", "sawtooth", "220:440", "gain", "-9"}, 48000, 0.0},
        {"square 110 Hz at 96 kHz", {"synth", "2", "square", "110", "gain", "-12"}, 96000, 45.0},
        {"triangle staircase C4 D4 E4 F4", {}, 48000, 0.0},
    };
    const auto dir = juce::File::createTempFile ("pitch-reference");
    ASSERT_TRUE (dir.createDirectory ());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = dir.getChildFile ("stimulus.wav");
        // With -n sox reads no input, so the synth effect appended after the output file makes the
        // signal.
        juce::StringArray args{"sox", "-n", "-r", juce::String (c.rate), "-b", "24", file.getFullPathName ()};
        if (c.synth.isEmpty ())
        {
            // Four half-second steps joined by sox itself.
            juce::StringArray parts;
            const double hz[] = {261.63, 293.66, 329.63, 349.23};
            for (int i = 0; i < 4; ++i)
            {
                const auto part = dir.getChildFile ("step" + juce::String (i) + ".wav");
                ASSERT_TRUE (test::runTool ({"sox", "-n", "-r", "48000", "-b", "24", part.getFullPathName (), "synth",
                                             "0.5", "triangle", juce::String (hz[i]), "gain", "-6"}));
                parts.add (part.getFullPathName ());
            }
            // Given several input files, sox writes them one after another into the last file
            // named, which makes one two-second staircase.
            args = {"sox"};
            args.addArray (parts);
            args.add (file.getFullPathName ());
        }
        else
            args.addArray (c.synth);
        ASSERT_TRUE (test::runTool (args)) << args.joinIntoString (" ");
        const auto reference = aubioPitch (file);
        // Guards the comparisons below against an empty or tiny reference. Two seconds at 48 kHz
        // hold about 375 hops of 256 samples, so 100 leaves ample room.
        ASSERT_GT (reference.size (), 100u);
        const auto decoded = test::readWav (file);
        // readWav leaves the rate at 0 when it cannot open the file, so this also catches a failed
        // read.
        ASSERT_EQ (decoded.rate, (double) c.rate);

        if (c.steadyNote > 0.0)
        {
            std::vector<double> notes;
            for (const auto& [sample, note] : reference)
                notes.push_back (note);
            std::sort (notes.begin (), notes.end ());
            // The median ignores a few stray frames, such as octave slips at the edges. The limit
            // of 0.03 notes is 3 cents.
            EXPECT_NEAR (notes[notes.size () / 2], c.steadyNote, 0.03) << "aubio's own reading of the tone";
        }

        const struct
        {
            const char* tracker;
            std::map<std::int64_t, double> track;
        } trackers[] = {{"offline YIN", offlineTrack (decoded)}, {"live tracker", liveTrack (decoded)}};
        for (const auto& t : trackers)
        {
            const auto a = test::compareTracks (t.track, reference);
            // Errors are measured only on frames that found a partner, so a tracker could look
            // accurate by reporting few. With 400 reference frames, more than 300 must be matched.
            EXPECT_GT (a.compared, reference.size () * 3 / 4) << t.tracker;
            EXPECT_LT (a.medianCents, 5.0) << t.tracker;
            EXPECT_LT (a.p95Cents, 15.0) << t.tracker;
            // A gross error is one of more than 100 cents, a whole semitone; fewer than 2 % of the
            // matched frames may have one.
            EXPECT_LT (a.grossShare, 0.02) << t.tracker;
            // Only a glide fixes the time shift between the two (steady stretches agree at any).
            if (juce::String (c.name).contains ("glide"))
            {
                // The search spans 4096 samples either way, so this limit, one aubio window, can
                // really fail.
                EXPECT_LE (std::abs (a.shift), 2048) << t.tracker;
            }
            std::cout << c.name << ", " << t.tracker << ": median " << a.medianCents << " cents, p95 " << a.p95Cents
                      << ", gross " << a.grossShare * 100.0 << " %, shift " << a.shift << ", " << a.compared
                      << " frames\n";
        }
    }
    dir.deleteRecursively ();
}
