// The built standalone program, a sketch made in its window saved and opened again as a user
// does it: with the pointer and the keys, judged by the file written and the pixels shown.
#include "processor/QuirkstaveAudioProcessor.h"
#include "sketch/SketchContainer.h"
#include "tests/plugin/StandaloneDesk.h"
#include "tools/tuning/TuningPreset.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using namespace quirkstave::test;

/** The root of a sketch file, or null. */
std::unique_ptr<juce::XmlElement> sketchRoot (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return nullptr;
    return quirkstave::readSketchContainer (bytes.getData (), bytes.getSize ());
}

int builtInTuning (const juce::String& name)
{
    const auto list = quirkstave::builtInTuningPresets ();
    for (int i = 0; i < (int) list.size (); ++i)
        if (list[(size_t) i].name == name)
            return i;
    return -1;
}

/** The horizontal extent of the green of the one note's bar in a band of rows around y, inside
    the columns given (the roll's notes, the keys and the tool strip left out). */
juce::Range<int> noteBarIn (const juce::Image& shot, int y, juce::Range<int> columns)
{
    juce::Range<int> bar;
    for (int row = y - 4; row <= y + 4; ++row)
        for (int x = columns.getStart (); x < columns.getEnd (); ++x)
        {
            const auto c = shot.getPixelAt (x, row);
            if (c.getGreen () > 140 && c.getGreen () > c.getRed () + 40 && c.getGreen () > c.getBlue () + 30)
                bar = bar.isEmpty () ? juce::Range<int> (x, x + 1) : bar.getUnionWith ({x, x + 1});
        }
    return bar;
}
} // namespace

// "5-Limit Major" chosen in the Tuning Snap panel and the view scrolled away and back, the sketch
// saved with Ctrl+S under a typed name: the file holds the tuning, and the window it opens in at
// the next start (and the one after) shows the tuning's pill and the note at the very pixels it
// had, and saves the same view again.
TEST (StandaloneSketchWindow, TheTuningAndTheViewComeBackWithTheSavedSketch)
{
    if (! standaloneToolsPresent ())
        GTEST_SKIP () << "needs Xvfb, openbox, xdotool, xwininfo, xprop, ImageMagick and tesseract";
    const juce::ScopedJuceInitialiser_GUI gui;
    StandaloneDesk desk ("sketch-window-tuning");
    ASSERT_TRUE (desk.ready ()) << desk.missing ();
    desk.seedReturningUser (freshProcessorState ());
    ASSERT_TRUE (desk.start ());
    auto w = desk.inside ();
    juce::Thread::sleep (2500); // the window's first paints

    // A note, placed with one click in the roll.
    const juce::Point<int> at (w.getX () + w.getWidth () * 3 / 10, w.getY () + w.getHeight () / 2);
    ASSERT_TRUE (desk.screen ().click (at));
    ASSERT_TRUE (desk.moveAway ());

    // The Tuning Snap panel, from the pitch grid's pill at the roll's foot.
    const auto foot = w.withTrimmedTop (w.getHeight () - 56).withTrimmedLeft (w.getWidth () * 2 / 3);
    const auto pills = desk.waitForWords (
        foot, "foot", 15000, [] (const auto& words) { return findWordHolding (words, "-TET").has_value (); });
    ASSERT_TRUE (pills.has_value ()) << "the pitch grid's pill reads 12-TET: "
                                     << wordsAsText (desk.wordsIn (foot, "foot")) << " in " << foot.toString ();
    ASSERT_TRUE (desk.screen ().click (findWordHolding (*pills, "-TET")->getCentre ()));
    ASSERT_TRUE (desk.moveAway ());
    const auto panel = w.reduced (w.getWidth () / 4, 40);
    const auto listed =
        desk.waitForWords (panel, "tuning-panel", 15000,
                           [] (const auto& words) { return findText (words, "5-Limit", "Major").has_value (); });
    ASSERT_TRUE (listed.has_value ()) << "the panel lists 5-Limit Major";
    ASSERT_TRUE (desk.screen ().click (findText (*listed, "5-Limit", "Major")->getCentre ()));
    const auto chosen = desk.wordsIn (panel, "tuning-chosen");
    const auto close = findText (chosen, "CLOSE");
    ASSERT_TRUE (close.has_value ()) << wordsAsText (chosen);
    ASSERT_TRUE (desk.screen ().click (close->getCentre ()));

    // Scrolled far to the right and back: the timeline grows on the way and stays grown.
    const juce::Point<int> inRoll (w.getCentreX (), w.getY () + w.getHeight () / 3);
    ASSERT_TRUE (desk.wheel (inRoll, 3, "ctrl")); // zoomed out a little
    ASSERT_TRUE (desk.wheel (inRoll, 40, "shift"));
    ASSERT_TRUE (desk.wheel (inRoll, -60, "shift"));
    ASSERT_TRUE (desk.moveAway ());
    juce::Thread::sleep (500);
    const auto made = desk.image ("made");
    const juce::Range<int> columns (w.getX () + 90, w.getRight () - 60);
    const auto bar = noteBarIn (made, at.y, columns);
    ASSERT_FALSE (bar.isEmpty ()) << "the note is seen at " << at.toString ();

    // Ctrl+S asks for a name; typed into the name field, Enter saves.
    ASSERT_TRUE (desk.screen ().moveTo (inRoll));
    ASSERT_TRUE (desk.screen ().key ("ctrl+s"));
    // The chooser is a window of its own, wherever the window manager puts it.
    std::optional<ScreenWindow> chooser;
    for (int waited = 0; waited < 15000 && ! chooser; waited += 200)
        if (! (chooser = desk.screen ().findWindow ("^Save Sketch$")))
            juce::Thread::sleep (200);
    ASSERT_TRUE (chooser.has_value ()) << "Ctrl+S shows the Save Sketch dialog";
    const auto dialog = desk.waitForWords (
        chooser->inside, "save-dialog", 15000,
        [] (const auto& words) { return findWordHolding (words, "file:").has_value (); }, 2);
    ASSERT_TRUE (dialog.has_value ()) << "the dialog has its name field";
    const auto label = *findWordHolding (*dialog, "file:");
    ASSERT_TRUE (desk.screen ().click ({label.getRight () + 60, label.getCentreY ()}));
    ASSERT_TRUE (desk.screen ().type ("tuned"));
    ASSERT_TRUE (desk.screen ().key ("Return"));
    juce::File sketch;
    for (int waited = 0; waited < 15000 && ! sketch.existsAsFile (); waited += 200)
    {
        const auto found = desk.homeFolder ().findChildFiles (juce::File::findFiles, true, "tuned.qv");
        sketch = found.isEmpty () ? juce::File () : found[0];
        juce::Thread::sleep (200);
    }
    ASSERT_TRUE (sketch.existsAsFile ()) << "the sketch is written under the typed name";
    juce::Thread::sleep (500);
    const auto first = sketchRoot (sketch);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getIntAttribute ("tuneSnapOn", -1), 1) << "the tuning snap is saved on";
    EXPECT_EQ (first->getIntAttribute ("tuneSnapIdx", -1), builtInTuning ("5-Limit Major"));
    EXPECT_EQ (first->getIntAttribute ("noteCount"), 1);
    ASSERT_EQ (desk.closeWithTheButton (), std::optional<int> (0));

    for (const juce::String start : {"reopened", "reopened-again"})
    {
        SCOPED_TRACE (start);
        ASSERT_TRUE (desk.start ({sketch.getFullPathName ()}));
        w = desk.inside ();
        const auto asked =
            desk.waitForWords (w, start + "-asked", 30000,
                               [] (const auto& words) { return findText (words, "Open", "Sketch").has_value (); });
        ASSERT_TRUE (asked.has_value ()) << "the window asks what to open";
        ASSERT_TRUE (desk.screen ().key ("Return"));
        ASSERT_TRUE (desk.waitForWords (w, start + "-opened", 15000,
                                        [] (const auto& words)
                                        { return ! findText (words, "Open", "Sketch").has_value (); })
                         .has_value ());
        ASSERT_TRUE (desk.moveAway ());
        // The pill's small amber "5" reads as an "S" as often as not.
        const auto tuned = desk.waitForWords (foot, start + "-foot", 15000,
                                              [] (const auto& words) {
                                                  return findWordHolding (words, "-Limit").has_value ()
                                                         && findText (words, "Major").has_value ();
                                              });
        EXPECT_TRUE (tuned.has_value ()) << "the roll shows the tuning it was saved with";
        juce::Thread::sleep (1000);
        const auto shown = desk.image (start);
        const auto shownBar = noteBarIn (shown, at.y, columns);
        // A note just placed is drawn selected, a pixel wider on each side.
        EXPECT_EQ (shownBar.getStart () + shownBar.getEnd (), bar.getStart () + bar.getEnd ())
            << "the note is drawn where it was: the same beats are shown; " << shownBar.getStart () << ".."
            << shownBar.getEnd () << " after " << bar.getStart () << ".." << bar.getEnd ();
        EXPECT_NEAR (shownBar.getLength (), bar.getLength (), 2)
            << "at its width; " << shownBar.getStart () << ".." << shownBar.getEnd () << " after " << bar.getStart ()
            << ".." << bar.getEnd ();

        ASSERT_TRUE (desk.screen ().moveTo (inRoll));
        ASSERT_TRUE (desk.screen ().key ("ctrl+s"));
        juce::Thread::sleep (1500);
        const auto again = sketchRoot (sketch);
        ASSERT_NE (again, nullptr);
        for (const char* name : {"tuneSnapOn", "tuneSnapIdx", "viewZoomX", "viewScrollX", "viewZoomY", "viewScrollY"})
            EXPECT_EQ (again->getStringAttribute (name), first->getStringAttribute (name)) << name;
        ASSERT_EQ (desk.closeWithTheButton (), std::optional<int> (0));
    }
}
