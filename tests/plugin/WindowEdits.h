#pragma once

// Edits a user makes in our editor on the screen, as the plug-in window tests of each wrapper
// make them: with the X pointer, the screen turning the host's loop while it waits.
#include "tests/plugin/SavedOutputMode.h"
#include "tests/support/ScreenText.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <optional>

namespace quirkstave::test
{

/** Turns the host's loop until the host has heard more than `from` notices (a generous limit),
    then for as long again as the instance takes for a second look, so that a second notice for
    the same edit would have come; returns the count. */
template <typename Count, typename Pump>
int noticesAfterEdit (int from, Count count, Pump pump)
{
    for (int i = 0; i < 150 && count () <= from; ++i)
        pump (100);
    pump (1500);
    return count ();
}

/** In an open project's editor at `editor` on the screen, a note placed with the pencil in the
    roll: the host hears of it once, and the project it saves holds it. notices () counts the
    host's state notices, saved () reads the project the host saves, pump (ms) turns the host's
    loop. */
template <typename Count, typename Saved, typename Pump>
void placeANote (XScreen& screen, juce::Rectangle<int> editor, Count notices, Saved saved, Pump pump)
{
    const std::optional<SavedSketch> before = saved ();
    ASSERT_TRUE (before.has_value ());
    const int count = notices ();
    ASSERT_TRUE (screen.click (editor.getCentre ()));
    EXPECT_EQ (noticesAfterEdit (count, notices, pump), count + 1) << "the host heard of the placed note, once";
    const auto placed = saved ();
    ASSERT_TRUE (placed.has_value ());
    EXPECT_EQ (placed->notes, before->notes + 1) << "the saved project holds the note";
}

/** In an open project's editor at `editor` on the screen, showing the roll: the synth view opened
    with the view switch's hint, the program's own synth chosen at the head of its plug-in browser,
    and its page's LEVEL knob turned down with the pointer. The host hears of the turned knob once,
    and the project it saves holds the new level. The screen's pictures are named from `pictures`;
    the rest as for placeANote. */
template <typename Count, typename Saved, typename Pump>
void turnTheSynthLevel (XScreen& screen, juce::Rectangle<int> editor, const juce::String& pictures, Count notices,
                        Saved saved, Pump pump)
{
    const auto shot = [&] (const char* name) { return screen.screenshot (pictures + "-" + name).file; };
    // The hint hangs under the header, whose height differs from host to host: a band around
    // each place it takes (a band much taller than the text, the reading misses it). Its small
    // text reads differently with what the band holds beside it ("betwaes", "DeTweer"): its one
    // word that reads most surely is enough.
    const auto roll = shot ("roll");
    std::optional<juce::Rectangle<int>> hint;
    for (const int top : {40, 46, 55, 58})
        if (! hint.has_value ())
            hint = findWord (
                readAreaWords (roll, editor.withTrimmedTop (top).withHeight (30), 3, [&pump] { pump (5); }), "switch");
    ASSERT_TRUE (hint.has_value ()) << "the view switch's hint is on screen";
    ASSERT_TRUE (screen.click (hint->getCentre ()));

    // A fresh window offers the plug-in browser even while the built-in synth plays: its first
    // entry, in the left column under the view's buttons, is the synth's page. The program's name
    // in its face reads as anything ("Quiresteve"); "Synth" is the band's only such word.
    const auto browserBand = editor.withTrimmedTop (60).withHeight (180).withWidth (editor.getWidth () / 2);
    std::optional<juce::Rectangle<int>> ownSynth;
    for (int look = 0; look < 20 && ! ownSynth.has_value (); ++look)
    {
        ownSynth = findWord (readAreaWords (shot ("browser"), browserBand, 3, [&pump] { pump (5); }), "Synth");
        if (! ownSynth.has_value ())
            pump (500);
    }
    ASSERT_TRUE (ownSynth.has_value ()) << "the synth view's browser offers the program's own synth";
    ASSERT_TRUE (screen.click (ownSynth->getCentre ()));

    // The oscillator's captions: small light text that only an enlarged reading sees.
    const auto captionBand = editor.withTrimmedTop (150).withHeight (350);
    std::optional<juce::Rectangle<int>> level, semi;
    for (int look = 0; look < 20 && ! level.has_value (); ++look)
    {
        const auto words = readAreaWords (shot ("synth"), captionBand, 3, [&pump] { pump (5); });
        level = findWord (words, "LEVEL");
        semi = findWord (words, "SEMI");
        if (! level.has_value ())
            pump (500);
    }
    ASSERT_TRUE (level.has_value ()) << "the synth page shows its LEVEL knob";
    // The knobs sit in a row a knob's width apart, each over its caption.
    const int pitch = semi.has_value () ? level->getCentreX () - semi->getCentreX () : 69;
    ASSERT_GT (pitch, 20);
    const juce::Point<int> knob (level->getCentreX (), level->getCentreY () - pitch / 2);

    const std::optional<SavedSketch> before = saved ();
    ASSERT_TRUE (before.has_value ());
    pump (1500); // what opening the page told the host has been told
    const int count = notices ();
    ASSERT_TRUE (screen.drag (knob, knob.translated (0, 40)));
    EXPECT_EQ (noticesAfterEdit (count, notices, pump), count + 1) << "the host heard of the turned knob, once";
    const auto turned = saved ();
    ASSERT_TRUE (turned.has_value ());
    EXPECT_LT (turned->synthLevelDb, before->synthLevelDb - 3.0f) << "the saved project holds the lower level";
}

} // namespace quirkstave::test
