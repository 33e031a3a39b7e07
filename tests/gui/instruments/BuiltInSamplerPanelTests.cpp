/*
 * Drives the sampler panel with hand-made mouse, wheel and file-drop calls, then reads the outcome
 * from the sampler, the recorded menus or the painted pixels. The fixture owns a sampler and a
 * panel bound to it; its gesture helpers call the panel's handlers directly and repaint
 * afterwards, so no window is needed until the last test. Loop points set straight on the sampler
 * are followed by a repaint before a handle is looked up. At the default 960 x 600 one design unit
 * is one pixel, so design positions serve as mouse positions.
 */
#include "gui/instruments/BuiltInSamplerPanel.h"
#include "instruments/BuiltInSampler.h"
#include "tests/instruments/sampler/SamplerTestSupport.h"
#include "tests/support/Snapshots.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
/** A WAV made by sox, as a user would drop one. */
juce::File soxWav (const juce::String& name, const juce::String& seconds)
{
    // The length in frames is seconds times 48000, so "0.5" gives 24000. The checks are EXPECT
    // because ASSERT can only be used in a function returning void, so a failed sox run is
    // reported and the test still goes on with the returned file.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    juce::ChildProcess sox;
    EXPECT_TRUE (sox.start (juce::StringArray{"sox", "-n", "-r", "48000", "-c", "1", "-b", "16",
                                              file.getFullPathName (), "synth", seconds, "sine", "440"}));
    sox.waitForProcessToFinish (20000);
    EXPECT_TRUE (file.existsAsFile ());
    return file;
}

struct SamplerFixture
{
    // Declared before the panel, so it is destroyed after it: the panel is handed a plain pointer
    // to this sampler.
    BuiltInSampler sampler;
    BuiltInSamplerPanel panel;
    // Each menu the panel would have shown, with the number it passed for which menu it is; the
    // newest is last.
    std::vector<std::pair<juce::PopupMenu, int>> menus;

    SamplerFixture ()
    {
        sampler.prepareToPlay (48000.0, 512);
        panel.setSampler (&sampler);
        // Records the menu instead of opening it, so a test calls the result handler itself with
        // the item it wants chosen.
        panel.menuShownOverride = [this] (const juce::PopupMenu& m, int which) { menus.push_back ({m, which}); };
        paint ();
    }

    juce::Image paint (int w = 960, int h = 600)
    {
        // Calls paint directly on an image, which needs no window or message loop but draws the
        // panel alone, not child components.
        if (panel.getWidth () != w || panel.getHeight () != h)
            panel.setSize (w, h);
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        panel.paint (g);
        return image;
    }

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // The press position is given as the event's own position, so the event's distance from
        // the drag start reads zero even in a drag. A handler tested here has to keep its own
        // record of where the drag began.
        const auto now = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &panel, &panel, now, at, now, 1, false);
    }

    void click (juce::Point<float> at)
    {
        // The release carries no button modifier. The repaint lets the next lookup of an area see
        // what the click changed.
        panel.mouseDown (event (at));
        panel.mouseUp (event (at, {}));
        paint ();
    }

    /** A vertical drag in equal steps of `step` design units (up when positive). */
    void dragUp (juce::Point<float> from, float total, float step)
    {
        // Screen y grows downwards, so moving up subtracts. The 0.001 keeps the last step when
        // summed floats land just past the total: 70 in steps of 7 sends ten drags, the last at
        // 70.
        panel.mouseDown (event (from));
        for (float moved = step; moved <= total + 0.001f; moved += step)
            panel.mouseDrag (event (from.translated (0.0f, -moved)));
        panel.mouseUp (event (from, {}));
        paint ();
    }

    void dragTo (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys extra = {})
    {
        // The whole distance is covered by a single drag event, unlike the small steps of dragUp.
        // Extra modifiers such as shift are held for the press and the drag.
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra.getRawFlags ());
        panel.mouseDown (event (from, mods));
        panel.mouseDrag (event (to, mods));
        panel.mouseUp (event (to, {}));
        paint ();
    }

    void load (const juce::File& file)
    {
        // Goes the way of a real drop: the panel is first asked whether it wants the file. A
        // failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE (panel.isInterestedInFileDrag (juce::StringArray (file.getFullPathName ())));
        panel.filesDropped (juce::StringArray (file.getFullPathName ()), 10, 10);
        ASSERT_TRUE (sampler.hasSample ());
        paint ();
    }

    /** The design x of a frame in the unzoomed waveform. */
    float xOfFrame (int frame) const
    {
        // Needs a loaded sample, since its length is read without a check. With 24000 frames,
        // frame 12000 lies at 10 + 0.5 * 940 = 480. Once the view is zoomed or panned the result
        // no longer matches the drawing.
        const auto* s = sampler.displaySample ();
        return 10.0f + (float) frame / (float) s->numSamples * 940.0f;
    }
};

TEST (SamplerPanel, ScalesAndCentresItsDesign)
{
    // Twice the design size gives scale 2 with no margin. At 960 x 300 the height limits the scale
    // to 0.5, so the design is 480 wide and the spare 480 is split into 240 on each side: x runs
    // from 240 to 720.
    SamplerFixture f;
    f.paint (1920, 1200);
    EXPECT_EQ (f.panel.toLocal ({960.0f, 600.0f}), juce::Point<float> (1920.0f, 1200.0f));
    f.paint (960, 300);
    EXPECT_EQ (f.panel.toLocal ({0.0f, 0.0f}), juce::Point<float> (240.0f, 0.0f));
    EXPECT_EQ (f.panel.toLocal ({960.0f, 600.0f}), juce::Point<float> (720.0f, 300.0f));
}

TEST (SamplerPanel, KnobDragSteps)
{
    // One knob gesture: the control's id, the drag's length and step size, and the sound value it
    // should leave behind.
    struct Case
    {
        const char* name;
        int id;
        float total, step;
        std::function<double (const BuiltInSampler::Sound&)> read;
        double expected;
    };
    // The first case moves 70 units in all yet changes nothing, so moves below the threshold are
    // dropped and not added up. Level makes ten steps of 0.3 dB, which is 3 dB. Cutoff multiplies
    // by 1.01 on each of 50 steps, ending near 1644.6.
    const std::vector<Case> cases{
        {"OCT ignores steps under 8 units", 3, 70.0f, 7.0f, [] (const auto& s) { return (double) s.octave; }, 0.0},
        {"OCT takes a step of 8", 3, 16.0f, 8.0f, [] (const auto& s) { return (double) s.octave; }, 2.0},
        {"SEMI needs 4 units", 4, 12.0f, 4.0f, [] (const auto& s) { return (double) s.semitone; }, 3.0},
        {"LEVEL moves 0.3 dB per 2 units", 5, 20.0f, 2.0f, [] (const auto& s) { return s.levelDb; }, 3.0},
        {"CUTOFF up 100 in 2-unit steps", 22, 100.0f, 2.0f, [] (const auto& s) { return s.filterCutoff; },
         1000.0 * std::pow (1.01, 50)},
    };
    for (const auto& c : cases)
    {
        // A new fixture per case, so no knob starts from a value an earlier case left. The cutoff
        // is set first because its expected result is a multiple of the starting value.
        SamplerFixture f;
        f.sampler.setFilterCutoff (1000.0);
        f.paint ();
        const auto area = f.panel.getControlArea (c.id);
        // An empty area still has a centre, so without this check the drag would go to a
        // meaningless point.
        ASSERT_FALSE (area.isEmpty ()) << c.name;
        f.dragUp (area.getCentre (), c.total, c.step);
        // The tolerance is relative for expected values above 1 and a fixed 1.0e-6 below that, so
        // an expected 0 can still be compared.
        EXPECT_NEAR (c.read (f.sampler.getSound ()), c.expected, 1.0e-6 * std::max (1.0, c.expected)) << c.name;
    }
}

TEST (SamplerPanel, BoxesMenusAndTexts)
{
    SamplerFixture f;
    // LOOP without a sample stays 1-Shot; INTERP, POWER and TYPE step.
    f.click (f.panel.getControlArea (2).getCentre ());
    EXPECT_EQ (f.sampler.getLoopMode (), 0);
    const int interp = f.sampler.getSound ().interpolation;
    f.click (f.panel.getControlArea (6).getCentre ());
    EXPECT_NE (f.sampler.getSound ().interpolation, interp);
    const bool on = f.sampler.getSound ().filterEnabled;
    f.click (f.panel.getControlArea (20).getCentre ());
    EXPECT_NE (f.sampler.getSound ().filterEnabled, on);
    // Starts from type 9 to show the wrap: the next click gives 0, not 10.
    f.sampler.setFilterType (9);
    f.paint ();
    f.click (f.panel.getControlArea (21).getCentre ());
    EXPECT_EQ (f.sampler.getSound ().filterType, 0);

    // The gear menu initialises the sound, the ROOT menu lists eleven octaves, the last C10..G10.
    f.sampler.setAttack (2.0);
    f.click (f.panel.getGearButton ().getCentre ());
    ASSERT_EQ (f.menus.size (), 1u);
    // A SafePointer turns null when its component is deleted, so a menu result that arrives late
    // can be told from one for a living panel.
    juce::Component::SafePointer<BuiltInSamplerPanel> safe (&f.panel);
    BuiltInSamplerPanel::onGearMenuResult (safe, 1);
    EXPECT_DOUBLE_EQ (f.sampler.getSound ().attack, 0.005);
    const auto root = f.panel.buildRootMenu ();
    juce::StringArray lastOctave;
    int submenus = 0;
    // This iterator stays on the top level, where an octave is an item with a submenu. The list is
    // cleared for each octave, so after the loop it holds the last one only.
    for (juce::PopupMenu::MenuItemIterator it (root); it.next ();)
        if (it.getItem ().subMenu != nullptr)
        {
            ++submenus;
            lastOctave.clear ();
            for (juce::PopupMenu::MenuItemIterator inner (*it.getItem ().subMenu); inner.next ();)
                lastOctave.add (inner.getItem ().text);
        }
    // The 128 MIDI notes make ten full octaves and eight notes over: 10 * 12 + 8. Note 120 is C10
    // and 127 is G10.
    EXPECT_EQ (submenus, 11);
    EXPECT_EQ (lastOctave.joinIntoString (" "), "C10 C#10 D10 D#10 E10 F10 F#10 G10");

    // Note names count octaves from note 0 as C0, so 60 / 12 = 5 gives C5.
    struct Text
    {
        juce::String got, want;
    } texts[] = {{BuiltInSamplerPanel::formatSamplerTime (0.005), "5ms"},
                 {BuiltInSamplerPanel::formatSamplerTime (1.5), "1.50s"},
                 {BuiltInSamplerPanel::samplerNoteName (60), "C5"},
                 {BuiltInSamplerPanel::samplerNoteName (69), "A5"}};
    for (const auto& t : texts)
        EXPECT_EQ (t.got, t.want);
}

TEST (SamplerPanel, DropsAcceptSoundFilesInAnyCase)
{
    SamplerFixture f;
    // One sound file among the dropped names is enough, whatever its case and its place in the
    // list; the second list has none.
    EXPECT_TRUE (f.panel.isInterestedInFileDrag ({"/x/a.txt", "/x/B.WAV"}));
    EXPECT_FALSE (f.panel.isInterestedInFileDrag ({"/x/folder", "/x/notes.mid"}));
    f.panel.fileDragEnter ({"/x/B.WAV"}, 0, 0);
    EXPECT_TRUE (f.panel.isDropHighlighted ());
    f.panel.fileDragExit ({});
    EXPECT_FALSE (f.panel.isDropHighlighted ());

    const auto wav = soxWav ("quirkstave-panel-drop.WAV", "0.5");
    // The MIDI file comes first, so the panel must look past it to find the sound.
    f.panel.filesDropped ({"/x/notes.mid", wav.getFullPathName ()}, 0, 0);
    EXPECT_TRUE (f.sampler.hasSample ());
    test::writePng (f.paint (), "sampler-panel-loaded");
    wav.deleteFile ();
}

// A dropped sound too large to hold is refused, and the panel says so over the waveform in amber
// until the next load; the sample that played stays.
TEST (SamplerPanel, ASoundTooLargeToHoldIsToldOverTheWaveform)
{
    SamplerFixture f;
    test::ScratchFolder scratch;
    // Counts pixels in the amber range: strong red, middling green, little blue. Each comparison
    // adds 0 or 1 to the count.
    const auto amberIn = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY (); y < area.getBottom (); ++y)
            for (int x = area.getX (); x < area.getRight (); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += c.getRed () > 180 && c.getGreen () > 110 && c.getGreen () < 190 && c.getBlue () < 60;
            }
        return count;
    };
    // In image pixels, which match design units only at the default paint size used here. The zero
    // counted before the refused drop shows that nothing else in this strip is amber.
    const juce::Rectangle<int> plate (16, 49, 928, 20);
    f.load (soxWav ("quirkstave-panel-kept.wav", "0.5"));
    EXPECT_EQ (amberIn (f.paint (), plate), 0);

    const auto huge = test::flacOfFourBillionFrames (scratch.file ("huge.flac"));
    f.panel.filesDropped ({huge.getFullPathName ()}, 10, 10);
    const auto told = f.paint ();
    test::writePng (told, "sampler-panel-too-large");
    EXPECT_GT (amberIn (told, plate), 40) << "the notice shows";
    EXPECT_TRUE (f.sampler.getLoadNotice ().contains ("huge.flac"));
    EXPECT_EQ (f.sampler.getSampleName (), "quirkstave-panel-kept");

    f.load (soxWav ("quirkstave-panel-next.wav", "0.5"));
    EXPECT_EQ (amberIn (f.paint (), plate), 0) << "gone after the next load";
}

TEST (SamplerPanel, MarkersLoopAndCrossfade)
{
    SamplerFixture f;
    const auto wav = soxWav ("quirkstave-panel-markers.wav", "0.5"); // 24000 frames
    f.load (wav);
    f.sampler.setLoopMode (1);
    f.paint ();
    // Right after loading the play start lies on the loop start and is grabbed first.
    const float y = 90.0f;
    // Both markers sit at frame 0. The first drag takes the play start away, so the second, from
    // the same point, finds the loop start alone.
    f.dragTo ({f.xOfFrame (0), y}, {f.xOfFrame (2000), y});
    // One pixel spans about 25.5 frames here (24000 / 940), so 30 allows for an error of one
    // pixel.
    EXPECT_NEAR (f.sampler.getPlayStart (), 2000, 30);
    EXPECT_EQ (f.sampler.getLoopStart (), 0);
    f.dragTo ({f.xOfFrame (0), y}, {f.xOfFrame (6000), y});
    EXPECT_NEAR (f.sampler.getLoopStart (), 6000, 30);

    // A loop of 100..1100 with the requested 512 frames crossfades 100.
    f.sampler.setLoopPoints (100, 1100);
    f.paint ();
    EXPECT_EQ (f.sampler.displaySample ()->crossfadeAudio.getNumSamples (), 100);
    test::writePng (f.paint (), "sampler-panel-loop");

    // The crossfade square dragged 300 frames left of the loop end of a 1000-frame loop asks for 300.
    f.sampler.setLoopPoints (10000, 11000);
    f.paint ();
    const auto square = f.panel.getHandleArea (5);
    ASSERT_FALSE (square.isEmpty ());
    // The loop ends at 11000, so dropping the square at 10700 asks for 300 frames. The next drag
    // ends right of the loop end, at 11500, where the length stops at 0 and does not go negative.
    // The square is looked up again for it, having moved.
    f.dragTo (square.getCentre (), {f.xOfFrame (10700), square.getCentreY ()});
    EXPECT_NEAR (f.sampler.getCrossfade (), 300, 30);
    f.dragTo (f.panel.getHandleArea (5).getCentre (), {f.xOfFrame (11500), square.getCentreY ()});
    EXPECT_EQ (f.sampler.getCrossfade (), 0);

    // Shift snaps the loop end to a sign change of the left channel.
    f.paint ();
    f.dragTo (f.panel.getHandleArea (4).getCentre (), {f.xOfFrame (15001), y}, juce::ModifierKeys::shiftModifier);
    const auto* s = f.sampler.displaySample ();
    const int end = f.sampler.getLoopEnd ();
    // Keeps the index end - 1 below from reaching before the first sample.
    ASSERT_GT (end, 0);
    // A 440 Hz sine at 48000 Hz changes sign about every 54.5 frames, so a crossing is never far
    // from 15001. The second condition accepts an end that the sampler itself names as its nearest
    // crossing.
    EXPECT_TRUE ((s->left[end - 1] <= 0.0f) != (s->left[end] <= 0.0f) || end == f.sampler.nearestZeroCrossing (end));
    wav.deleteFile ();
}

TEST (SamplerPanel, WheelZoomsAroundThePointerAndPanStaysInside)
{
    SamplerFixture f;
    const auto wav = soxWav ("quirkstave-panel-zoom.wav", "2.0833333"); // 100000 frames
    f.load (wav);
    ASSERT_EQ (f.sampler.displaySample ()->numSamples, 100000);
    juce::MouseWheelDetails up{};
    up.deltaY = 1.0f;
    // The pointer is at the middle, over frame 50000. One wheel unit shrinks the view to 80000
    // frames, and 10000..90000 keeps that frame under the pointer.
    f.panel.mouseWheelMove (f.event ({10.0f + 470.0f, 90.0f}, {}), up);
    EXPECT_EQ (f.panel.getViewStart (), 10000);
    EXPECT_EQ (f.panel.getViewEnd (), 90000);

    // A pan drag to the right shows earlier frames, never before the first.
    f.paint ();
    // The drag covers 600 of 940 units, about 51000 frames of this view, but only 10000 lie to the
    // left. The start stops at 0 and the view keeps its 80000 frames.
    f.dragTo ({300.0f, 120.0f}, {900.0f, 120.0f});
    EXPECT_EQ (f.panel.getViewStart (), 0);
    EXPECT_EQ (f.panel.getViewEnd (), 80000);

    juce::MouseWheelDetails down{};
    down.deltaY = -1.0f;
    for (int i = 0; i < 4; ++i)
        f.panel.mouseWheelMove (f.event ({480.0f, 90.0f}, {}), down);
    EXPECT_EQ (f.panel.getViewStart (), 0);
    // A view end of 0 stands for the whole sample, so it must not be read as an empty view.
    EXPECT_EQ (f.panel.getViewEnd (), 0); // the whole sample again
    wav.deleteFile ();
}

TEST (SamplerPanel, LoadRootFilterBoxAndKnobWheel)
{
    SamplerFixture f;
    int dialogs = 0;
    // Stands in for the file dialog; the results a dialog could give are passed to onSampleChosen
    // by hand below.
    f.panel.loadOverride = [&dialogs] { ++dialogs; };
    f.click (f.panel.getLoadButton ().getCentre ());
    EXPECT_EQ (dialogs, 1);

    // What the dialog hands back: a folder or nothing loads nothing, a sound file loads.
    juce::Component::SafePointer<BuiltInSamplerPanel> safe (&f.panel);
    const auto wav = soxWav ("quirkstave-panel-chosen.wav", "0.2");
    BuiltInSamplerPanel::onSampleChosen (safe, wav.getParentDirectory ());
    BuiltInSamplerPanel::onSampleChosen (safe, juce::File ());
    EXPECT_FALSE (f.sampler.hasSample ());
    BuiltInSamplerPanel::onSampleChosen (safe, wav);
    ASSERT_TRUE (f.sampler.hasSample ());
    EXPECT_EQ (f.sampler.getSampleName (), "quirkstave-panel-chosen");
    f.paint ();

    // ROOT opens the note menu with the current root ticked; a chosen note becomes the root.
    f.click (f.panel.getRootBox ().getCentre ());
    ASSERT_FALSE (f.menus.empty ());
    EXPECT_EQ (f.menus.back ().second, 1);
    int ticked = -1;
    // The true makes the iterator enter submenus, where the notes are.
    for (juce::PopupMenu::MenuItemIterator it (f.menus.back ().first, true); it.next ();)
        if (it.getItem ().isTicked)
            ticked = it.getItem ().itemID;
    // Item ids are the note plus one, because a menu returns 0 when it is closed without a choice.
    // So 70 sets note 69, and 0 leaves the root alone.
    EXPECT_EQ (ticked, f.sampler.getRootNote () + 1);
    BuiltInSamplerPanel::onRootMenuResult (safe, 70);
    EXPECT_EQ (f.sampler.getRootNote (), 69);
    BuiltInSamplerPanel::onRootMenuResult (safe, 0);
    EXPECT_EQ (f.sampler.getRootNote (), 69);

    // The FILTER title's box switches the filter.
    const bool on = f.sampler.getSound ().filterEnabled;
    f.click (f.panel.getFilterToggle ().getCentre ());
    EXPECT_NE (f.sampler.getSound ().filterEnabled, on);

    // The wheel over a knob turns it 40 drag units per wheel unit.
    struct Case
    {
        int id;
        float wheel;
        std::function<double (const BuiltInSampler::Sound&)> read;
        double expected;
    };
    // A wheel of 0.25 is 10 drag units, applied as one step: 1000 * 1.05 = 1050. Five compounded
    // steps of 1.01 would give about 1051 and fail. A wheel of -0.5 is 20 units down, taking the
    // attack from 0.1 to 0.06.
    f.sampler.setFilterCutoff (1000.0);
    f.sampler.setAttack (0.1);
    const std::vector<Case> cases{{22, 0.25f, [] (const auto& s) { return s.filterCutoff; }, 1050.0},
                                  {10, -0.5f, [] (const auto& s) { return s.attack; }, 0.06}};
    f.paint ();
    for (const auto& c : cases)
    {
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = c.wheel;
        f.panel.mouseWheelMove (f.event (f.panel.getControlArea (c.id).getCentre (), {}), wheel);
        EXPECT_NEAR (c.read (f.sampler.getSound ()), c.expected, 1.0e-6 * c.expected) << c.id;
    }
    wav.deleteFile ();
}

// A panel's poll is a private base of it; a C-style cast reaches it.
template <typename Panel>
bool polls (Panel& panel)
{
    // The cast ignores access but still finds the base correctly, provided the panel's full class
    // definition is visible.
    return ((juce::Timer&) panel).isTimerRunning ();
}

TEST (SamplerPanelIdle, AHiddenPanelStopsItsPollAndItsNextPaintStartsIt)
{
    SamplerFixture f; // painted once, never on screen
    ASSERT_TRUE (polls (f.panel));
    // The state is checked again after the wait, so the test does not rely on how the wait ended.
    test::pumpUntil ([&] { return ! polls (f.panel); });
    EXPECT_FALSE (polls (f.panel)) << "nothing shown, nothing polled";
    f.paint ();
    EXPECT_TRUE (polls (f.panel)) << "a paint means it shows again";
}

// On the screen with a sampler bound, the panel repaints every 50 ms by itself, whether or not
// anything it shows has changed since the last tick.
TEST (SamplerPanelWindow, AShownPanelRepaintsOnEveryTickOfItsTimer)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    // Counts its paints and passes them on, so the panel behaves as usual while being watched.
    struct CountingPanel : BuiltInSamplerPanel
    {
        int paints = 0;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            BuiltInSamplerPanel::paint (g);
        }
    };
    BuiltInSampler sampler;
    sampler.prepareToPlay (48000.0, 512);
    CountingPanel panel;
    panel.setSampler (&sampler);
    const auto shown = screen.show (panel, {40, 40, 960, 600});
    test::pumpUntil ([&] { return panel.paints > 0; });
    test::pumpMessagesFor (300); // the first paints of a new window settle
    const int before = panel.paints;
    test::pumpMessagesFor (1000);
    // Ticks 50 ms apart make about 20 paints in a second; asking for 10 leaves room for a slow
    // machine.
    EXPECT_GE (panel.paints - before, 10) << "a second on the screen, untouched";
}
} // namespace
} // namespace quirkstave
