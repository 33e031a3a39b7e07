/*
 * Compares the frequency-to-pitch conversion with Python's math.log2, then checks how a pitch is
 * written as text and read back, and how one command sends notes and curve points to an absolute
 * pitch. Pitches are semitones with 69 at the reference frequency, and -1.0 marks input that gives
 * no pitch. The text checks use a default twelve-tone grid and a 24-division grid built in the
 * test. The last test works on a NoteSequence and compares its version and undo counters before
 * and after the command.
 */
#include "tools/expression/SetPitch.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

TEST (SetPitch, FrequenciesAgainstPython)
{
    const std::pair<double, double> cases[] = {{880, 440}, {432, 432}, {261.63, 440}, {1046.5, 440}, {30, 415}};
    // The script reads its arguments in pairs, frequency then reference, and prints one pitch per
    // line, so line i of the output belongs to case i.
    juce::StringArray args{"/usr/bin/python3", "-c",
                           "import math,sys\n"
                           "a=sys.argv[1:]\n"
                           "for f,r in zip(a[::2],a[1::2]): print('%.12f' % (69+12*math.log2(float(f)/float(r))))"};
    // Six decimals write these values exactly, as none has more than two, so both sides compute
    // from the same numbers.
    for (const auto& [f, r] : cases)
        args.add (juce::String (f, 6)), args.add (juce::String (r, 6));
    juce::ChildProcess python;
    ASSERT_TRUE (python.start (args));
    // Reading until the output ends comes before the wait, so the script cannot block on a full
    // pipe.
    const auto lines = juce::StringArray::fromLines (python.readAllProcessOutput ().trim ());
    python.waitForProcessToFinish (20000);
    ASSERT_EQ (lines.size (), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (frequencyToPitch (cases[i].first, cases[i].second), lines[i].getDoubleValue (), 1e-9) << i;
    // Twice the reference is one octave up: 69 + 12 = 81.
    EXPECT_DOUBLE_EQ (frequencyToPitch (880, 440), 81.0);
    EXPECT_DOUBLE_EQ (frequencyToPitch (432, 432), 69.0);
    EXPECT_EQ (frequencyToPitch (0, 440), -1.0);
    EXPECT_EQ (frequencyToPitch (440, -1), -1.0);
    EXPECT_EQ (frequencyToPitch (std::numeric_limits<double>::infinity (), 440), -1.0);
}

TEST (SetPitch, TextsAndNumbers)
{
    const PitchNameGrid tet;
    // 60.4 is nearest to 60, which is C5 because 60 / 12 = 5, and the 0.4 left over is written as
    // 40 cents.
    EXPECT_EQ (pitchEntryText (tet, 60.4), juce::String (juce::CharPointer_UTF8 ("C5 +40\xc2\xa2")));
    // The remainder of -0.4 cent rounds to zero, and a zero remainder is left out of the text.
    EXPECT_EQ (pitchEntryText (tet, 59.996), "C5");
    EXPECT_EQ (pitchEntryText (tet, 69.0), "A5");
    EXPECT_EQ (pitchEntryText (tet, 61.8), juce::String (juce::CharPointer_UTF8 ("D5 -20\xc2\xa2")));
    EXPECT_EQ (parseEdoPitchName (tet, "C4"), -1.0) << "twelve-tone names are not read here";

    // A toy 24-division grid: quarter tones named by a "^" on the semitone below.
    PitchNameGrid quarter;
    quarter.division = 24;
    quarter.snapPitchToDivision = [] (double p) { return std::round (p * 2.0) / 2.0; };
    quarter.edoNoteName = [] (double p)
    {
        static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        const double q = std::round (p * 2.0) / 2.0;
        const int semitone = (int) std::floor (q);
        // The second modulo keeps the index within 0 to 11 for negative semitones: -1 gives 11,
        // where a plain % would give -1 and read outside the names.
        const int pc = ((semitone % 12) + 12) % 12;
        return juce::String (q > semitone ? "^" : "") + names[pc] + juce::String ((semitone - pc) / 12);
    };
    EXPECT_DOUBLE_EQ (parseEdoPitchName (quarter, "^C5"), 60.5);
    EXPECT_DOUBLE_EQ (parseEdoPitchName (quarter, "  C5 +10"), 60.1);
    // "^F#4" is 54.5, and 20 cents less is 54.3.
    EXPECT_DOUBLE_EQ (parseEdoPitchName (quarter, "^F#4 -20"), 54.3);
    EXPECT_EQ (parseEdoPitchName (quarter, "C"), -1.0) << "no octave";
    EXPECT_EQ (parseEdoPitchName (quarter, "H5"), -1.0);
    // 60.6 snaps to 60.5, which leaves 10 cents. On this grid the number has no cent sign after
    // it.
    EXPECT_EQ (pitchEntryText (quarter, 60.6), "^C5 +10");

    // A field's number is the one its text starts with, a unit after it or not.
    for (const char* bad : {"inf", "1e400", "-1e400", "nan", "", "Hz 440", ".", "-"})
        EXPECT_FALSE (readFieldNumber (bad).has_value ()) << bad;
    // An exponent without digits is not part of the number, so "440e" reads as 440. The fallback
    // of -999 below equals none of the expected values, so a failed read cannot pass.
    const std::pair<const char*, double> read[] = {
        {" 440.5 ", 440.5}, {"261.63 Hz", 261.63}, {"432Hz", 432.0}, {"12abc", 12.0},
        {"-3.5", -3.5},     {"1e2 Hz", 100.0},     {"440e", 440.0},  {".5", 0.5}};
    for (const auto& [text, value] : read)
        EXPECT_EQ (readFieldNumber (text).value_or (-999.0), value) << text;
}

TEST (SetPitch, TargetsMoveToOneAbsolutePitchInOneStep)
{
    NoteSequence seq;
    auto noteWithPoints = [&seq] (int nn, double mp)
    {
        NoteData n;
        n.nn = nn;
        n.mp = mp;
        n.PP.resize (3);
        for (int i = 0; i < 3; ++i)
            n.PP[(size_t) i].t = i / 2.0, n.PP[(size_t) i].p = i * 0.5;
        return seq.addNote (n);
    };
    const int a = noteWithPoints (60, 0.0), b = noteWithPoints (64, 0.25), c = noteWithPoints (55, 0.0);
    NoteData bare;
    bare.nn = 50;
    bare.start = 2.0;
    const int d = seq.addNote (bare), e = seq.addNote (bare);
    // Both counters are taken after the notes are added, so the differences below come from the
    // command alone.
    const auto version = seq.getVersion ();
    const auto undo = seq.getUndoPushCount ();

    // The first list pairs a note id with a point index, the second names whole notes.
    setTargetsToPitch (seq, {{a, 1}, {b, 2}, {c, 0}}, {d}, 61.7);
    EXPECT_EQ (seq.getVersion (), version + 1) << "one publication";
    EXPECT_EQ (seq.getUndoPushCount (), undo + 1) << "one undo step";
    NoteData n;
    for (const auto& [id, index] : {std::pair{a, 1}, std::pair{b, 2}, std::pair{c, 0}})
    {
        seq.getNote (id, n);
        EXPECT_NEAR (n.exactPitch () + n.PP[(size_t) index].p, 61.7, 1e-12) << id;
    }
    seq.getNote (d, n);
    // 61.7 rounds to 62, and mp takes the remaining -0.3.
    EXPECT_EQ (n.nn, 62);
    EXPECT_NEAR (n.mp, -0.3, 1e-12);

    setTargetsToPitch (seq, {}, {e, a}, 61.4);
    seq.getNote (e, n);
    EXPECT_EQ (n.nn, 61);
    EXPECT_NEAR (n.mp, 0.4, 1e-12);
    seq.getNote (a, n);
    for (const auto& p : n.PP)
        EXPECT_NEAR (n.exactPitch () + p.p, 61.4, 1e-12) << "a note with points is flattened at the target";
}
