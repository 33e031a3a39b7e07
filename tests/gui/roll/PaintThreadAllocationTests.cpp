#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/gui/roll/RollPattern.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using namespace quirkstave;

namespace
{
// Bent notes over each other, with vibratos, and some in colours of their own with stops (a
// note's own stops once were copied for every note on every frame), beside plain bars.
std::vector<NoteData> warmPattern ()
{
    std::vector<NoteData> notes;
    for (int i = 0; i < 400; ++i)
    {
        auto b = test::noteOf (58 + i % 14, (double) (i % 60) * 0.25, 1.0 + (double) (i % 3) * 0.5).withId (i + 1);
        if (i % 5 != 0)
        {
            PitchCurve pitch;
            for (int p = 0; p < 20; ++p)
                pitch.push_back ({p / 19.0, 0.8 * std::sin (p * 0.37 + i), 0, 0, 0, 0, false, false});
            b.withPitch (std::move (pitch)).withLfo (rollpattern::vibrato (0.3, 1.0, 4.0, 0.3));
        }
        auto note = b.build ();
        if (i % 7 == 0)
        {
            note.hasCustomColours = true;
            note.colA = 0xFFE11D48u;
            note.colB = 0xFF7C3AEDu;
            note.colStops = {{0.3f, 0xFF22C55Eu}, {0.7f, 0xFFFACC15u}};
        }
        notes.push_back (note);
    }
    return notes;
}
} // namespace

TEST (PaintThreads, AFreshNotesLayerAllocatesNothingOnThemOnceWarm)
{
    if (! test::countsMallocFamily ())
        GTEST_SKIP () << "the sanitizer owns the malloc family";
    juce::ScopedJuceInitialiser_GUI juce;
    Theme::get ().setSkinIndex (0);
    auto& settings = AppSettings::instance ();
    const auto saved = std::make_tuple (settings.bentGradient, settings.bentNoteShading);
    struct Case
    {
        const char* name;
        float scale;
        int gradient, shading;
    };
    // The banded look (the default); the gradient looks still build a JUCE gradient per note.
    for (const auto& c :
         {Case{"bands", 1.0f, 0, 0}, Case{"bands shaded, scale 2", 2.0f, 0, 2}, Case{"bands shaded", 1.0f, 0, 1}})
    {
        settings.bentGradient = c.gradient;
        settings.bentNoteShading = c.shading;
        NoteSequence sequence;
        sequence.setNotes (warmPattern ());
        PianoRollEditor roll (sequence);
        roll.setBounds (0, 0, 1200, 700);
        roll.painter.paintStripCount = 7;
        // Each zoom draws every note afresh; the first round of each grows what the roll keeps.
        // What grows must follow the notes, not which thread happened to take which, so a few
        // rounds warm it whatever the threads did.
        auto zoomed = [&] (int k) { roll.setView (0.0f, 52.0f, k % 2 == 0 ? 2.0f : 2.05f, 5.12f); };
        for (int k = 0; k < 4; ++k)
        {
            zoomed (k);
            test::paintRoll (roll, c.scale);
        }
        zoomed (0);
        juce::Image image (juce::Image::ARGB, (int) (1200 * c.scale), (int) (700 * c.scale), true,
                           juce::SoftwareImageType ());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (c.scale));
        test::OtherThreadsAllocationScope scope;
        roll.paint (g);
        EXPECT_EQ (scope.count (), 0u) << c.name;
    }
    std::tie (settings.bentGradient, settings.bentNoteShading) = saved;
}

TEST (PaintThreads, AViewOfManyLfosForgetsTheirPlacesPastFourThousandAndNinetySix)
{
    // 5,000 LFO bands in view, painted by several strips: the places are held up to 4,096 and
    // forgotten past that on every frame, with the bands painted since still placed.
    juce::ScopedJuceInitialiser_GUI juce;
    Theme::get ().setSkinIndex (0);
    std::vector<NoteData> notes;
    for (int i = 0; i < 2500; ++i)
    {
        PitchCurve pitch;
        for (int p = 0; p < 8; ++p)
            pitch.push_back ({p / 7.0, 0.5 * std::sin (p * 0.6 + i), 0, 0, 0, 0, false, false});
        notes.push_back (test::noteOf (58 + i % 14, (double) (i % 60) * 0.25, 1.5)
                             .withId (i + 1)
                             .withPitch (std::move (pitch))
                             .withLfo (rollpattern::vibrato (0.1, 0.5, 3.0, 0.3))
                             .withLfo (rollpattern::vibrato (0.5, 1.0, 4.0, 0.2))
                             .build ());
    }
    NoteSequence sequence;
    sequence.setNotes (notes);
    PianoRollEditor roll (sequence);
    roll.setBounds (0, 0, 1200, 700);
    roll.painter.paintStripCount = 7;
    for (int k = 0; k < 3; ++k)
    {
        roll.setView (0.0f, 52.0f, k % 2 == 0 ? 2.0f : 2.05f, 5.12f);
        test::paintRoll (roll, 1.0f);
        EXPECT_LE (roll.painter.lfoBandTops.size (), 4096u) << "frame " << k;
        EXPECT_FALSE (roll.painter.lfoBandTops.empty ()) << "frame " << k;
    }
}
