/*
 * Drives the kit panel without opening a menu or file chooser: the fixture paints the panel into
 * an image, calls its mouse and file-drop handlers directly, and keeps each menu and chooser the
 * panel asks for together with its callback. Calling such a callback stands for the user's choice.
 * Tests then check the kit's pads, the panel's hint, its click regions or single pixels. Click
 * regions come from the last paint, so gestures and region lookups depend on painting first. Audio
 * moves only when a test renders a block, and MIDI learn and delayed releases also need a panel
 * tick.
 */
#include "gui/instruments/BuiltInKitPanel.h"
#include "gui/kit/ConfirmDialog.h"
#include "instruments/BuiltInKit.h"
#include "instruments/KitFiles.h"
#include "tests/instruments/sampler/SamplerTestSupport.h"
#include "tests/support/Snapshots.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quirkstave
{
namespace
{
// Takes canvas coordinates and maps them with the panel's present size, so the image must come
// from the latest paint. After a resize, an older image would be read at the wrong place.
juce::Colour pixel (const juce::Image& image, BuiltInKitPanel& panel, float x, float y)
{
    const auto p = panel.toLocal ({x, y});
    return image.getPixelAt ((int) p.x, (int) p.y);
}

/** Every item of a menu, submenus flattened, with its text. */
struct Item
{
    int id;
    juce::String text;
    bool enabled, ticked;
};
// The iterator descends into submenus and gives a submenu's own entry before its contents. That
// entry is kept with id 0 and no tick, so a test can look for its title, while separators are
// dropped.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next ();)
    {
        const auto& i = it.getItem ();
        if (! i.isSeparator && i.subMenu == nullptr)
            items.push_back ({i.itemID, i.text, i.isEnabled, i.isTicked});
        else if (i.subMenu != nullptr)
            items.push_back ({0, i.text, i.isEnabled, false});
    }
    return items;
}

// The first match wins, and null means that no item has this text, which tests use to prove an
// item absent. The pointer leads into the given vector and dies with it.
const Item* findItem (const std::vector<Item>& items, const juce::String& text)
{
    for (const auto& i : items)
        if (i.text == text)
            return &i;
    return nullptr;
}

// Member order matters: the panel holds a pointer to the kit, and members are destroyed in
// reverse, so the panel goes before the kit, and the folder with the sound files goes last.
struct KitFixture
{
    test::ScratchFolder scratch;
    BuiltInKit kit;
    BuiltInKitPanel panel;
    // One entry for each menu shown, oldest first. Calling the second part with an item id does
    // what picking that item would do.
    std::vector<std::pair<juce::PopupMenu, std::function<void (int)>>> menus;
    // The chooser's title and its callback; the integer flags are not kept. The list only grows,
    // so its size tells whether another chooser was asked for.
    std::vector<std::pair<juce::String, std::function<void (const juce::File&)>>> choosers;

    KitFixture ()
    {
        // The kit is prepared for blocks of up to 512 frames, and render () stays within that with
        // 256.
        kit.prepareToPlay (48000.0, 512);
        panel.bindKit (&kit);
        panel.menuShownOverride = [this] (const juce::PopupMenu& m, std::function<void (int)> r) {
            menus.push_back ({m, std::move (r)});
        };
        panel.chooserShownOverride = [this] (const juce::String& title, int, std::function<void (const juce::File&)> r)
        {
            choosers.push_back ({title, std::move (r)});
        };
        // A first paint gives the panel its size and its click regions, so a test may look up
        // regions at once.
        paint ();
    }

    // Makes a 440 Hz sine in the scratch folder at the kit's own 48000 Hz, so the default 0.2 s is
    // 9600 frames.
    juce::File wav (const juce::String& name, double seconds = 0.2)
    {
        return test::soxSound (scratch.path (), name, 48000.0, 1, {juce::String (seconds), "sine", "440"});
    }

    // Calls paint () on the panel directly, so no window is needed. The default size also puts a
    // panel that a test had enlarged back to 960 × 600, which happens in release () and centreOf
    // () too.
    juce::Image paint (int w = 960, int h = 600)
    {
        if (panel.getWidth () != w || panel.getHeight () != h)
            panel.setSize (w, h);
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        panel.paint (g);
        return image;
    }

    // The mouse-down position is the event's own point and the dragged flag is false, even for a
    // drag. Each event therefore shows no distance from its start, and the panel must work from
    // the press it received earlier.
    juce::MouseEvent event (juce::Point<float> canvas, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                            int clicks = 1)
    {
        const auto at = panel.toLocal (canvas);
        const auto now = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &panel, &panel, now, at, now, clicks, false);
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
    {
        panel.mouseDown (event (at, mods, clicks));
    }
    // Sent with no modifiers. The paint afterwards renews the click regions, which the gesture may
    // have moved, added or removed.
    void release (juce::Point<float> at)
    {
        panel.mouseUp (event (at, {}));
        paint ();
    }
    // With clicks at 2 this is one press that reports a count of two; no single click comes before
    // it as it would with a real mouse.
    void click (juce::Point<float> at, int clicks = 1)
    {
        press (at, juce::ModifierKeys::leftButtonModifier, clicks);
        release (at);
    }
    void rightClick (juce::Point<float> at)
    {
        press (at, juce::ModifierKeys::rightButtonModifier);
        release (at);
    }
    // The whole movement is one drag event at the end point, so the panel sees a single jump.
    // Extra modifiers are held during the press and the drag but not at the release.
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys extra = {})
    {
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra.getRawFlags ());
        press (from, mods);
        panel.mouseDrag (event (to, mods));
        release (to);
    }

    // Gives canvas coordinates, as press () and drag () expect. An empty region records a failure
    // but the test goes on with the centre of the empty rectangle, so later failures may stem from
    // this one.
    juce::Point<float> centreOf (int kind, int index = 0)
    {
        paint ();
        const auto r = panel.regionBounds (kind, index);
        EXPECT_FALSE (r.isEmpty ()) << "region " << kind << "/" << index;
        return r.getCentre ();
    }

    KitPad& pad (int i) { return kit.pad (i); }

    // A failed ASSERT leaves only this helper, and the calling test carries on. Each pad gets its
    // own file, padN.wav, and KitFileActions relies on those names when it moves the files.
    void loadSound (int p, double seconds = 0.2)
    {
        ASSERT_TRUE (kit.loadPadSound (p, wav ("pad" + juce::String (p) + ".wav", seconds).getFullPathName ()));
        paint ();
    }

    // One call is 256 frames, about 5.3 ms at 48000 Hz. Queued pad triggers and the given MIDI
    // take effect here, so voice counts are worth reading only after it.
    void render (const juce::MidiBuffer& midi = {})
    {
        juce::AudioBuffer<float> block (2, 256);
        kit.renderBlock (block, midi);
    }
};

TEST (KitPanel, CanvasScalesCentresAndAlignsToTheTop)
{
    KitFixture f;
    // The tighter direction sets the scale: 1920 / 960 is 2 but 600 / 600 is 1, so the scale is 1.
    // The spare 960 pixels of width are split in two, which gives the offset of 480.
    f.paint (1920, 600);
    EXPECT_FLOAT_EQ (f.panel.getViewScale (), 1.0f);
    EXPECT_FLOAT_EQ (f.panel.getViewOffsetX (), 480.0f);
    // Here the width is the limit and the spare 600 pixels of height all go below the canvas, so
    // the canvas origin stays at the panel's top left.
    f.paint (960, 1200);
    EXPECT_FLOAT_EQ (f.panel.getViewScale (), 1.0f);
    EXPECT_FLOAT_EQ (f.panel.getViewOffsetX (), 0.0f);
    EXPECT_EQ (f.panel.toLocal ({0.0f, 0.0f}), juce::Point<float> (0.0f, 0.0f));
    // Narrower than 100 pixels: nothing drawn, nothing to click.
    f.paint (99, 600);
    EXPECT_TRUE (f.panel.getHitRegions ().empty ());
}

TEST (KitPanel, PadCellEdges)
{
    KitFixture f;
    // Pad 0 spans 12..97.5 × 80..150.
    EXPECT_EQ (f.panel.padAt ({12.0f, 80.0f}), 0);
    // Left and top edges belong to the cell, right and bottom edges do not, so 97.5 and 150 are
    // already in the gap between pads.
    EXPECT_EQ (f.panel.padAt ({97.5f, 100.0f}), -1);
    EXPECT_EQ (f.panel.padAt ({50.0f, 150.0f}), -1);
    // Cells repeat every 91.5 across and 76 down, four to a row. Pad 5 is column 1, row 1, so its
    // corner is 12 + 91.5 = 103.5 and 80 + 76 = 156.
    EXPECT_EQ (f.panel.padAt ({103.5f, 156.0f}), 5);
    const auto* r = f.panel.findHitRegion ({12.0f, 80.0f});
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->kind, 100);
    EXPECT_EQ (r->index, 0);
    f.click (f.centreOf (4));
    EXPECT_TRUE (f.panel.isMixerView ());
    // The mixer shows one row for each pad, 29 high, so row 15 starts at 80 + 435 = 515.
    EXPECT_EQ (f.panel.padAt ({12.0f, 80.0f + 29.0f * 15.0f}), 15);
    // 372 is where the last grid column ends (12 + 3 × 91.5 + 85.5), and it lies outside the mixer
    // rows as well.
    EXPECT_EQ (f.panel.padAt ({372.0f, 90.0f}), -1);
}

TEST (KitPanel, StatusCountsLoadedAndMissingPads)
{
    KitFixture f;
    for (int i = 0; i < 13; ++i)
        f.loadSound (i, 0.05);
    for (int i = 13; i < 16; ++i)
    {
        // Only the path is set and no file is ever looked for: a pad counts as missing through
        // missingSoundPath alone.
        const juce::ScopedLock sl (f.kit.lockPads ());
        f.pad (i).missingSoundPath = "/gone/sound" + juce::String (i) + ".wav";
    }
    // The probe for pad 13 lies in row 3, column 1, since 13 = 3 × 4 + 1: x is 12 + 91.5 + 40 =
    // 143.5 and y is 80 + 228 + 45 = 353.
    auto image = f.paint ();
    EXPECT_EQ (f.kit.countLoadedSounds (), 13);
    EXPECT_EQ (f.kit.countMissingSounds (), 3);
    EXPECT_FALSE (f.panel.regionBounds (806).isEmpty ());
    // A missing pad's cell is dark red, a loaded one's the usual grey-blue.
    EXPECT_EQ (pixel (image, f.panel, 12.0f + 91.5f * 1 + 40.0f, 80.0f + 76.0f * 3 + 45.0f), juce::Colour (0xff2a1a19));
    EXPECT_EQ (pixel (image, f.panel, 12.0f + 91.5f * 2 + 40.0f, 80.0f + 45.0f), juce::Colour (0xff161b26));
    test::writePng (image, "kit-panel-missing");

    // Clearing a pad also forgets its missing path. With the last one gone, region 806 is no
    // longer offered.
    f.kit.clearPadSound (13);
    f.kit.clearPadSound (14);
    f.kit.clearPadSound (15);
    f.paint ();
    EXPECT_TRUE (f.panel.regionBounds (806).isEmpty ());
}

TEST (KitPanel, DropsFillPadsFromTheDropPoint)
{
    KitFixture f;
    // The upper-case extension is deliberate input: sound files must be recognised whatever the
    // case of their ending.
    juce::StringArray five;
    for (int i = 0; i < 5; ++i)
        five.add (f.wav ("drop" + juce::String (i) + ".WAV", 0.05).getFullPathName ());
    ASSERT_TRUE (f.panel.isInterestedInFileDrag (five));
    EXPECT_FALSE (f.panel.isInterestedInFileDrag ({"/tmp/notes.mid"}));

    // Pad 14 is column 2, row 3, so this is canvas point 235, 338.
    const auto pad14 = f.panel.toLocal ({12.0f + 91.5f * 2 + 40.0f, 80.0f + 76.0f * 3 + 30.0f});
    f.panel.fileDragEnter (five, (int) pad14.x, (int) pad14.y);
    f.panel.filesDropped (five, (int) pad14.x, (int) pad14.y);
    // Filling runs upwards from the pad under the pointer and does not wrap round: five files
    // dropped on pad 14 fill 14 and 15, and the other three are left out. The last pad filled
    // becomes the current one.
    EXPECT_TRUE (f.pad (14).hasSound ());
    EXPECT_TRUE (f.pad (15).hasSound ());
    EXPECT_EQ (f.kit.countLoadedSounds (), 2);
    EXPECT_EQ (f.panel.getCurrentPad (), 15);
    EXPECT_EQ (f.panel.getHint (), "2 sounds loaded onto pads");

    // One sound outside every pad: onto the current pad, no hint.
    KitFixture g;
    g.panel.setCurrentPad (3);
    const auto one = g.wav ("one.wav", 0.05).getFullPathName ();
    // 700 is well right of the pad grid, which ends at 372. The y needs no mapping because the
    // panel is 960 × 600, where the scale is 1.
    g.panel.filesDropped ({one}, (int) g.panel.toLocal ({700.0f, 300.0f}).x, 300);
    EXPECT_TRUE (g.pad (3).hasSound ());
    EXPECT_EQ (g.panel.getCurrentPad (), 3);
    EXPECT_EQ (g.panel.getHint (), "");

    // A file that does not decode leaves its pad for the next one; a folder is skipped.
    KitFixture h;
    const auto bad = h.scratch.file ("bad.wav");
    bad.replaceWithText ("not audio");
    const auto good = h.wav ("good.wav", 0.05).getFullPathName ();
    h.panel.filesDropped ({bad.getFullPathName (), h.scratch.path ().getFullPathName () + ".wav", good}, 20, 90);
    // The point 20, 90 is in pad 0. The text file fails to decode without using up the pad, so the
    // good sound lands on pad 0 and pad 1 stays empty.
    EXPECT_TRUE (h.pad (0).hasSound ());
    EXPECT_FALSE (h.pad (1).hasSound ());
}

// A sound left out because the kit has no room for it is not one the user can LOCATE or
// re-read: opened in a kit, chosen for a pad or dropped, the panel names it and the reason.
TEST (KitPanel, ASoundTheKitHasNoRoomForSaysWhy)
{
    KitFixture f;
    // The three files are equal in size. Two must fit in 512 MB and three must not, so each has to
    // count for more than a third of the limit, about 171 MB, and for no more than half, 256 MB.
    // Copies are charged separately even though their content is the same.
    const auto first = test::longSilence (f.scratch.file ("first.flac"));
    const auto second = f.scratch.file ("second.flac"), third = f.scratch.file ("third.flac");
    ASSERT_TRUE (first.copyFileTo (second) && first.copyFileTo (third));
    const juce::String why = "\"third.flac\" was not loaded: a kit's sounds may take at most 512 MB.";

    const auto kitFile = f.scratch.file ("Big.qvkit");
    juce::XmlElement xml ("QVKit");
    for (const auto& sound : {first, second, third})
    {
        auto* pad = xml.createNewChildElement ("Pad");
        // The new element is already among the children when this runs, so the count less one
        // gives 0, 1, 2.
        pad->setAttribute ("i", xml.getNumChildElements () - 1);
        pad->setAttribute ("file", sound.getFullPathName ());
    }
    ASSERT_TRUE (xml.writeTo (kitFile));
    f.click (f.centreOf (1));
    ASSERT_EQ (f.choosers.size (), 1u);
    // Stands for picking the kit file in the chooser. Pads load in order, so the third sound is
    // the one that goes over the limit.
    f.choosers.back ().second (kitFile);
    EXPECT_TRUE (f.pad (0).hasSound () && f.pad (1).hasSound ());
    EXPECT_FALSE (f.pad (2).hasSound ());
    EXPECT_EQ (f.panel.getHint (), why);

    // The refused sound stays missing on its pad: locating it says the same.
    f.panel.showHint ("");
    f.panel.setCurrentPad (2);
    f.click (f.centreOf (805));
    ASSERT_EQ (f.choosers.size (), 2u);
    // The chooser's title is built from the file name of the missing path, which shows that the
    // refused load left that path on pad 2.
    EXPECT_EQ (f.choosers.back ().first, "Locate third.flac");
    f.choosers.back ().second (third);
    EXPECT_EQ (f.panel.getHint (), why);

    // Emptying the hint matters because each way in gives the same text; a hint left from the step
    // before would let the next check pass with nothing done.
    f.panel.showHint ("");
    f.panel.setCurrentPad (3);
    f.click (f.centreOf (803));
    ASSERT_EQ (f.choosers.size (), 3u);
    f.choosers.back ().second (third);
    EXPECT_EQ (f.panel.getHint (), why);

    f.panel.showHint ("");
    const auto pad3 = f.panel.toLocal ({12.0f + 91.5f * 3 + 40.0f, 80.0f + 30.0f});
    f.panel.filesDropped ({third.getFullPathName ()}, (int) pad3.x, (int) pad3.y);
    EXPECT_FALSE (f.pad (3).hasSound ());
    EXPECT_EQ (f.panel.getHint (), why);
}

TEST (KitPanel, ADroppedPackageWinsOverSounds)
{
    KitFixture f;
    f.loadSound (0, 0.05);
    f.kit.setKitName ("Dropped Kit");
    const auto package = f.scratch.file ("Dropped.qvkitz");
    ASSERT_TRUE (exportKitWithSounds (f.kit, package).startsWith ("Exported"));
    // The kit is emptied first, so that the name and the sound checked below can only have come
    // out of the package.
    f.kit.clearToNewKit ();
    const auto sound = f.wav ("extra.wav", 0.05).getFullPathName ();
    // The loose sound comes first in the list and still loses. A count of 1 shows that it was not
    // loaded on top of the kit either.
    f.panel.filesDropped ({sound, package.getFullPathName ()}, 200, 300);
    EXPECT_EQ (f.kit.getKitName (), "Dropped Kit");
    EXPECT_EQ (f.kit.countLoadedSounds (), 1);
    EXPECT_EQ (f.panel.getHint (), "Loaded Dropped Kit");
    EXPECT_TRUE (f.pad (0).soundFile.isNotEmpty ());
    EXPECT_FALSE (f.pad (0).soundFile.contains ("extra"));
}

TEST (KitPanel, ValueTexts)
{
    struct Case
    {
        int knob;
        std::function<void (KitPad&)> set;
        const char* text;
    };
    // Some texts round or cut off: pan 0.004 is under half a percent and reads C, and level -59
    // already reads -inf although the range goes down to -60. Cutoff turns to k from the
    // thousands, and times turn from ms to s.
    const std::vector<Case> cases{
        {1, [] (KitPad& p) { p.pan = -0.25f; }, "L25"},          {1, [] (KitPad& p) { p.pan = 0.004f; }, "C"},
        {2, [] (KitPad& p) { p.tune = 7.0f; }, "+7 st"},         {2, [] (KitPad& p) { p.tune = 0.0f; }, "0 st"},
        {2, [] (KitPad& p) { p.tune = -12.0f; }, "-12 st"},      {10, [] (KitPad& p) { p.cutoff = 440.0f; }, "440"},
        {10, [] (KitPad& p) { p.cutoff = 2500.0f; }, "2.5k"},    {10, [] (KitPad& p) { p.cutoff = 20000.0f; }, "20.0k"},
        {5, [] (KitPad& p) { p.attack = 0.25f; }, "250 ms"},     {7, [] (KitPad& p) { p.decay = 2.0f; }, "2.00 s"},
        {0, [] (KitPad& p) { p.level = -59.0f; }, "-inf"},       {0, [] (KitPad& p) { p.level = -6.0f; }, "-6.0 dB"},
        {4, [] (KitPad& p) { p.velocityAmount = 0.5f; }, "50%"},
    };
    for (const auto& c : cases)
    {
        // A new fixture for each case keeps one case's pad value from reaching the next.
        KitFixture f;
        c.set (f.pad (0));
        EXPECT_EQ (f.panel.knobValueText (c.knob), c.text) << c.text;
    }
    KitFixture f;
    f.pad (0).decay = 2.0f;
    // The decay knob follows a cube law with 10 s at the top: position is the cube root of seconds
    // / 10, so 2 s sits at cbrt (0.2), about 0.585.
    EXPECT_NEAR (f.panel.getKnobValue (7), std::cbrt (0.2), 1.0e-6);
    EXPECT_EQ (f.panel.knobValueText (13), "");
    // These numbers are modulation targets, not knobs. The two agree for level and pan, but cutoff
    // is target 3 and knob 10, while knob 3 is FINE.
    EXPECT_EQ (BuiltInKitPanel::formatKitTargetValue (1, 1.0f), "R100");
    EXPECT_EQ (BuiltInKitPanel::formatKitTargetValue (3, 1200.0f), "1.20 kHz");
    EXPECT_EQ (BuiltInKitPanel::formatKitTargetValue (0, -60.0f), "-inf dB");
    // The octave is note / 12 - 2: 36 gives 1 and 60 gives 3. MIDI notes end at 127, so 128 has no
    // name.
    EXPECT_EQ (BuiltInKitPanel::kitNoteName (36), "C1");
    EXPECT_EQ (BuiltInKitPanel::kitNoteName (60), "C3");
    EXPECT_EQ (BuiltInKitPanel::kitNoteName (128), "");
}

TEST (KitPanel, KnobGestures)
{
    struct Case
    {
        const char* name;
        int knob;
        std::function<void (KitFixture&, juce::Point<float>)> act;
        std::function<double (KitFixture&)> read;
        double expected;
    };
    // The y axis points down, so moving up subtracts units. A plain drag covers a knob's range in
    // 200 units and a Shift drag in 1000, hence 500 units with Shift give 0.5.
    const auto dragUp = [] (float units, bool shift)
    {
        return [units, shift] (KitFixture& f, juce::Point<float> c)
        {
            const auto mods = shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys ();
            f.drag (c, c.translated (0.0f, -units), mods);
        };
    };
    const auto twice = [] (KitFixture& f, juce::Point<float> c) { f.click (c, 2); };
    const std::vector<Case> cases{
        {"200 units up from 0 reach 1", 11, dragUp (200.0f, false), [] (KitFixture& f) { return f.pad (0).resonance; },
         1.0},
        {"Shift: 1000 units for the range", 11, dragUp (500.0f, true),
         [] (KitFixture& f) { return f.pad (0).resonance; }, 0.5},
        {"LEVEL double-click 0 dB", 0, twice, [] (KitFixture& f) { return f.pad (0).level; }, 0.0},
        {"DEC double-click 2 s", 7, twice, [] (KitFixture& f) { return f.pad (0).decay; }, 2.0},
        {"REL double-click 0.08 s", 9, twice, [] (KitFixture& f) { return f.pad (0).release; }, 0.08},
        {"CUTOFF double-click 20 kHz", 10, twice, [] (KitFixture& f) { return f.pad (0).cutoff; }, 20000.0},
        {"ATK double-click 0", 5, twice, [] (KitFixture& f) { return f.pad (0).attack; }, 0.0},
        {"HOLD double-click 0", 6, twice, [] (KitFixture& f) { return f.pad (0).hold; }, 0.0},
    };
    for (const auto& c : cases)
    {
        KitFixture f;
        {
            // Each value starts away from what its case expects, so a gesture that does nothing
            // cannot pass.
            f.pad (0).resonance = 0.0f;
            f.pad (0).level = -20.0f;
            f.pad (0).decay = 0.3f;
            f.pad (0).release = 1.0f;
            f.pad (0).cutoff = 500.0f;
            f.pad (0).attack = 0.5f;
            f.pad (0).hold = 0.5f;
        }
        c.act (f, f.centreOf (600, c.knob));
        // The tolerance grows with the value: 0.001 for results up to 1, but 20 Hz for the 20000
        // Hz cutoff.
        EXPECT_NEAR (c.read (f), c.expected, 1.0e-3 * std::max (1.0, c.expected)) << c.name;
    }
    // The master level: the header bar spans -60..+12, a double-click gives 0 dB.
    KitFixture f;
    f.drag ({222.0f, 59.0f}, {330.0f, 59.0f});
    EXPECT_FLOAT_EQ (f.kit.getMasterLevel (), 12.0f);
    // A fresh image is needed, since the paint made by the release was thrown away. At +12 dB the
    // fill reaches x 324; at -60 dB even x 225 shows bare background.
    auto image = f.paint ();
    EXPECT_NE (pixel (image, f.panel, 324.0f, 56.0f), juce::Colour (0xff0a0f1a));
    f.drag ({300.0f, 59.0f}, {200.0f, 59.0f});
    EXPECT_FLOAT_EQ (f.kit.getMasterLevel (), -60.0f);
    image = f.paint ();
    EXPECT_EQ (pixel (image, f.panel, 225.0f, 59.0f), juce::Colour (0xff0a0f1a));
    EXPECT_EQ (BuiltInKitPanel::formatDecibels (-60.0f), "-inf");
    f.click ({260.0f, 59.0f}, 2);
    EXPECT_FLOAT_EQ (f.kit.getMasterLevel (), 0.0f);
}

TEST (KitPanel, MixerBarsAndButtons)
{
    KitFixture f;
    f.click (f.centreOf (4));
    // Row 3 begins at 80 + 87 = 167, and 13 more gives y 180, inside the 29-high row.
    const float y3 = 80.0f + 29.0f * 3.0f + 13.0f;
    // Pan within 2 % of the bar's width from its centre stores exactly 0.
    f.drag ({300.0f, y3}, {306.0f + 0.9f, y3});
    // Compared with plain equality because the snap must store zero itself. The drag ends 0.9
    // right of the centre at 306; full left is reached 24 units from the centre, so the bar is at
    // most 48 wide and 2 % of it is at most 0.96.
    EXPECT_EQ (f.pad (3).pan, 0.0f);
    // Working a bar also makes its pad the current one.
    EXPECT_EQ (f.panel.getCurrentPad (), 3);
    f.drag ({300.0f, y3}, {282.0f, y3});
    EXPECT_FLOAT_EQ (f.pad (3).pan, -1.0f);
    f.drag ({200.0f, y3}, {156.0f, y3});
    EXPECT_FLOAT_EQ (f.pad (3).level, -60.0f);
    f.click ({200.0f, y3}, 2);
    EXPECT_FLOAT_EQ (f.pad (3).level, 0.0f);
    // Regions 400 and 500 are indexed by pad and hold the mute and solo buttons.
    f.click (f.centreOf (400, 3));
    EXPECT_TRUE (f.pad (3).mute);
    f.click (f.centreOf (500, 3));
    EXPECT_TRUE (f.pad (3).solo);
    auto image = f.paint ();
    test::writePng (image, "kit-panel-mixer");
}

TEST (KitPanel, SoundAreaMarkersAndHandles)
{
    KitFixture f;
    f.loadSound (0, 1.0); // 48000 frames
    const int L = f.pad (0).sound->numSamples;
    ASSERT_EQ (L, 48000);
    // Turns a frame into a canvas x over the sound area, which starts at 388 and is 560 wide.
    // Frame 24000 is at 668 and the end at 948; one unit is about 86 frames.
    const auto xOf = [L] (double frame) { return 388.0f + (float) (frame / L) * 560.0f; };
    {
        // Attack, decay and sustain are set so that the envelope handles stand well apart and each
        // can be grabbed alone.
        const juce::ScopedLock sl (f.kit.lockPads ());
        f.pad (0).attack = 0.3f;
        f.pad (0).decay = 0.3f;
        f.pad (0).sustain = 0.5f;
    }
    f.paint ();
    // Start marker: never past 64 before the end.
    f.drag ({xOf (0) + 1.0f, 150.0f}, {950.0f, 150.0f});
    // The pointer ends past the area, but the marker stops at 48000 - 64 = 47936, so the region
    // keeps at least 64 frames.
    EXPECT_EQ (f.pad (0).regionStart, L - 64);
    // The start marker now stands at about 947.3 and the end marker at 948, yet this press still
    // takes the start.
    f.drag ({xOf (L - 64), 150.0f}, {300.0f, 150.0f});
    EXPECT_EQ (f.pad (0).regionStart, 0);
    // End marker: within a sample of the end stores 0 (play to the end).
    f.drag ({xOf (L) - 1.0f, 150.0f}, {xOf (24000), 150.0f});
    // The margin of 100 frames is a little over one canvas unit.
    EXPECT_NEAR (f.pad (0).regionEnd, 24000, 100);
    // 947.99 maps to frame 47999.1, less than one sample short of 48000, so the stored end becomes
    // 0 rather than a frame number.
    f.drag ({xOf (f.pad (0).regionEnd), 150.0f}, {947.99f, 150.0f});
    EXPECT_EQ (f.pad (0).regionEnd, 0);
    // DEC never under 5 ms.
    f.paint ();
    // The points depend on the pad's envelope, so they are worked out again after each change.
    // Index 0 is the ATK handle and index 2 is DEC.
    const auto handles =
        BuiltInKitPanel::padEnvelopeHandlePoints ({388.0f, 80.0f, 560.0f, 138.0f}, f.pad (0), *f.pad (0).sound);
    f.drag (handles[2], {388.0f, 100.0f});
    EXPECT_FLOAT_EQ (f.pad (0).decay, 0.005f);
    // The same drag sets sustain by height: 0 lies at y 212 and 1 at y 88, so y 100 gives 112 /
    // 124, about 0.90.
    EXPECT_NEAR (f.pad (0).sustain, (212.0f - 100.0f) / 124.0f, 1.0e-5);
    // ATK within 0..2 s.
    f.paint ();
    const auto h2 =
        BuiltInKitPanel::padEnvelopeHandlePoints ({388.0f, 80.0f, 560.0f, 138.0f}, f.pad (0), *f.pad (0).sound);
    // Frame 4800 is 0.1 s and lies at x 388 + 56 = 444.
    f.drag (h2[0], {xOf (0.1 * 48000), 90.0f});
    EXPECT_NEAR (f.pad (0).attack, 0.1f, 0.002f);
    auto image = f.paint ();
    test::writePng (image, "kit-panel-sound");
}

TEST (KitPanel, HandlePriorityAndHiddenHold)
{
    KitFixture f;
    f.loadSound (0, 1.0);
    {
        // 0.01 s is 480 frames, or 5.6 units, so ATK stands near x 393.6 and DEC near 399.2. The
        // press at 395.6 is closer to ATK, which shows that the choice goes by priority and not by
        // distance.
        const juce::ScopedLock sl (f.kit.lockPads ());
        f.pad (0).attack = 0.01f;
        f.pad (0).hold = 0.0f;
        f.pad (0).decay = 0.01f;
        f.pad (0).sustain = 1.0f;
    }
    f.paint ();
    const auto h =
        BuiltInKitPanel::padEnvelopeHandlePoints ({388.0f, 80.0f, 560.0f, 138.0f}, f.pad (0), *f.pad (0).sound);
    // Both ATK and DEC lie within 10 units: DEC is taken.
    f.drag (h[0].translated (2.0f, 0.0f), {700.0f, 150.0f});
    EXPECT_GT (f.pad (0).decay, 0.2f);
    EXPECT_NEAR (f.pad (0).attack, 0.01f, 1.0e-6);
    // With hold at 0 its handle would share the ATK point; the value staying 0 shows that the
    // press did not grab it.
    EXPECT_FLOAT_EQ (f.pad (0).hold, 0.0f);
}

TEST (KitPanel, FilterDisplay)
{
    KitFixture f;
    {
        f.pad (0).cutoff = 800.0f;
        f.pad (0).resonance = 0.4f;
        f.pad (0).filterOn = false;
    }
    const auto c = f.centreOf (811);
    // A double-click puts cutoff and resonance back to open and flat but leaves the filter's
    // switch as it was. Only a drag turns the filter on.
    f.click (c, 2);
    EXPECT_FLOAT_EQ (f.pad (0).cutoff, 20000.0f);
    EXPECT_FLOAT_EQ (f.pad (0).resonance, 0.0f);
    EXPECT_FALSE (f.pad (0).filterOn);
    // A drag to the left edge and top switches it on with 20 Hz and full resonance.
    f.drag (c, {684.0f + 2.0f, 358.0f + 2.0f});
    EXPECT_TRUE (f.pad (0).filterOn);
    // The pointer stops 2 units inside the corner at 684, 358 and still reaches the limits. Cutoff
    // runs from left to right and resonance from bottom to top.
    EXPECT_NEAR (f.pad (0).cutoff, 20.0f, 0.01f);
    EXPECT_NEAR (f.pad (0).resonance, 1.0f, 1.0e-5);
    f.drag (c, {684.0f + 80.0f, 358.0f + 76.0f});
    EXPECT_FLOAT_EQ (f.pad (0).resonance, 0.0f);
    auto image = f.paint ();
    test::writePng (image, "kit-panel-filter");
}

TEST (KitPanel, PadMenuByPadState)
{
    KitFixture f;
    // Three pads cover the three states: pad 0 is empty, pad 1 has a sound and pad 2 has only a
    // missing path.
    f.loadSound (1, 0.05);
    {
        const juce::ScopedLock sl (f.kit.lockPads ());
        f.pad (2).missingSoundPath = "/somewhere/snare.wav";
    }
    f.rightClick (f.centreOf (100, 0));
    ASSERT_EQ (f.menus.size (), 1u);
    EXPECT_EQ (f.panel.getCurrentPad (), 0);
    auto items = itemsOf (f.menus.back ().first);
    ASSERT_NE (findItem (items, juce::String::fromUTF8 ("Load sound\xe2\x80\xa6")), nullptr);
    EXPECT_EQ (findItem (items, juce::String::fromUTF8 ("Locate sound\xe2\x80\xa6")), nullptr);
    EXPECT_FALSE (findItem (items, "Clear sound")->enabled);
    EXPECT_NE (findItem (items, juce::String::fromUTF8 ("Note\xe2\x80\xa6  (C1)")), nullptr);

    items = itemsOf (f.panel.buildPadMenu (1));
    EXPECT_NE (findItem (items, juce::String::fromUTF8 ("Replace sound\xe2\x80\xa6")), nullptr);
    EXPECT_TRUE (findItem (items, "Clear sound")->enabled);
    items = itemsOf (f.panel.buildPadMenu (2));
    EXPECT_NE (findItem (items, juce::String::fromUTF8 ("Locate sound\xe2\x80\xa6")), nullptr);
    EXPECT_TRUE (findItem (items, "Clear sound")->enabled);

    // "Colour" opens the colour menu; Teal is stored and then ticked.
    f.menus.back ().second (7);
    // Picking 7 sets nothing by itself; it makes the panel show a second menu, whose callback is
    // now the last in the list.
    ASSERT_EQ (f.menus.size (), 2u);
    f.menus.back ().second (10);
    EXPECT_EQ (f.pad (0).colour, 0xff3faf8au);
    items = itemsOf (f.panel.buildColourMenu (0));
    EXPECT_TRUE (findItem (items, "Teal")->ticked);
    // Reset pad gives back the default pad.
    f.menus.front ().second (5);
    // The first entry is still the pad menu, whose callback can be used again, so 5 acts on pad 0
    // without another right-click.
    EXPECT_NE (f.pad (0).colour, 0xff3faf8au);

    // Note menu: the submenu titled 4 holds C3..B3; a choice sets the note.
    items = itemsOf (f.panel.buildNoteMenu (0));
    EXPECT_NE (findItem (items, "Octave 4"), nullptr);
    EXPECT_TRUE (findItem (items, "C1")->ticked);
    // Note items carry 100 + the note number: C3 is 60 and so 160, C-1 is 12 and so 112. The
    // choice of 162 below stores note 62.
    EXPECT_EQ (findItem (items, "C3")->id, 160);
    EXPECT_EQ (findItem (items, "C-1")->id, 112);
    BuiltInKitPanel::onNoteMenuResult (&f.panel, 0, 162);
    EXPECT_EQ (f.pad (0).note, 62);

    // Filter type menu: switches the filter on.
    f.panel.setCurrentPad (0);
    f.click (f.centreOf (810));
    items = itemsOf (f.menus.back ().first);
    EXPECT_TRUE (findItem (items, "LP 12")->ticked);
    // Item ids are the filter type plus one, as JUCE gives 0 for a menu closed without a choice.
    // Id 8 therefore stores type 7.
    f.menus.back ().second (8);
    EXPECT_EQ (f.pad (0).filterType, 7);
    EXPECT_TRUE (f.pad (0).filterOn);
}

// A panel's poll is a private base of it; a C-style cast reaches it.
template <typename Panel>
bool polls (Panel& panel)
{
    return ((juce::Timer&) panel).isTimerRunning ();
}

TEST (KitPanel, AuditionHoldsUntilReleaseEvenWithAFullQueue)
{
    KitFixture f;
    // The length matters at the end of the test: 200 blocks are 51200 frames, about 1.07 s, so a 2
    // s sound would still be playing if its release were lost.
    f.loadSound (4, 2.0);
    {
        const juce::ScopedLock sl (f.kit.lockPads ());
        f.pad (4).playMode = KitPad::gate;
    }
    // The play mode was written straight into the pad, so the change is published before anything
    // is rendered.
    f.kit.publishPads ();
    // An empty pad makes no sound.
    f.click (f.centreOf (100, 0));
    f.render ();
    EXPECT_EQ (f.kit.countActiveVoices (), 0);

    // The poll stops itself from a timer callback, which needs the message loop to run.
    test::pumpUntil ([&] { return ! polls (f.panel); });
    EXPECT_FALSE (polls (f.panel)) << "a hidden panel with nothing waiting rests";
    const auto c = f.centreOf (100, 4);
    f.press (c);
    f.render ();
    EXPECT_EQ (f.kit.countActiveVoices (), 1);
    EXPECT_EQ (f.panel.getCurrentPad (), 4);
    // The queue fills before the release arrives: the note-off waits instead of being lost.
    for (int i = 0; i < BuiltInKit::triggerQueueSize; ++i)
        f.kit.queuePadTrigger (9, false);
    f.release (c);
    // The queue is full of releases for pad 9, which is silent, so they start nothing. The panel
    // remembers pad 4 and tries again later.
    EXPECT_EQ (f.panel.getPendingRelease (), 4);
    EXPECT_TRUE (polls (f.panel)) << "the waiting release wakes the hidden panel's poll";
    // Order matters: rendering empties the queue, and only then can the tick hand over the waiting
    // note-off. The voice itself ends in the renders further down.
    f.render ();
    f.panel.tick ();
    EXPECT_EQ (f.panel.getPendingRelease (), -1);
    test::pumpUntil ([&] { return ! polls (f.panel); });
    EXPECT_FALSE (polls (f.panel)) << "and it rests again once the release went out";
    for (int i = 0; i < 200; ++i)
        f.render ();
    EXPECT_EQ (f.kit.countActiveVoices (), 0);
}

TEST (KitPanel, KeyLearnTakesTheFirstSoundingNoteOn)
{
    KitFixture f;
    {
        const juce::ScopedLock sl (f.kit.lockPads ());
        f.pad (0).name = "Kick";
    }
    f.panel.setSize (960, 600);
    // Without a window manager (Xvfb) some window properties fail with BadAtom, which Xlib's
    // default handler turns into an exit.
    test::makeXErrorsLenient ();
    f.panel.addToDesktop (0);
    f.panel.setVisible (true);
    f.click (f.centreOf (802));
    ASSERT_EQ (f.menus.size (), 1u);
    f.menus.back ().second (1);
    EXPECT_EQ (f.panel.getLearnPad (), 0);
    f.paint ();
    juce::MidiBuffer zero;
    // In MIDI a note-on with velocity 0 means note-off, so learning must go on past it.
    zero.addEvent (juce::MidiMessage::noteOn (5, 40, (juce::uint8) 0), 0);
    f.render (zero);
    f.panel.tick ();
    EXPECT_EQ (f.panel.getLearnPad (), 0);
    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (7, 38, (juce::uint8) 90), 0);
    f.render (on);
    // Rendering only notes the key; the tick is what moves it to the pad and ends the learning.
    f.panel.tick ();
    EXPECT_EQ (f.panel.getLearnPad (), -1);
    // 38 is D1 because 38 / 12 is 3 with 2 left over, and 3 - 2 = 1.
    EXPECT_EQ (f.pad (0).note, 38);
    EXPECT_EQ (f.panel.getHint (), "Kick is now on D1");
    f.panel.removeFromDesktop ();
}

TEST (KitPanel, RenameKeepsFortyCharactersAndRefusesBlanks)
{
    KitFixture f;
    f.click (f.centreOf (100, 2), 2);
    auto* dialog = dynamic_cast<ConfirmDialog*> (f.panel.getRenameDialog ());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle (), "Rename pad");
    dialog->getTextField ()->setText (juce::String::repeatedString ("x", 50));
    // Stands for the confirm button. The panel lets go of the dialog in this call, so the local
    // pointer must not be used afterwards and the next step fetches the new dialog.
    dialog->onResult (true);
    EXPECT_EQ (f.pad (2).name, juce::String::repeatedString ("x", 40));
    EXPECT_EQ (f.panel.getRenameDialog (), nullptr);
    f.panel.showRenameDialog (2);
    dynamic_cast<ConfirmDialog*> (f.panel.getRenameDialog ())->getTextField ()->setText ("   ");
    dynamic_cast<ConfirmDialog*> (f.panel.getRenameDialog ())->onResult (true);
    // A text of spaces only is turned down, so the forty characters from the first rename remain.
    EXPECT_EQ (f.pad (2).name, juce::String::repeatedString ("x", 40));
}

TEST (KitPanel, ChipDropsMakeRoutes)
{
    struct Case
    {
        const char* name;
        int source, knob;
        // The target equals the knob number in these three cases, but that is not a general rule:
        // the cutoff knob is 10 and its target is 3.
        int target;
        bool bipolar;
    };
    // A new route is bipolar when either end swings both ways: bend as a source or pan as a
    // target. Press to decay has neither.
    const std::vector<Case> cases{
        {"BEND on LEVEL is bipolar", 3, 0, 0, true},
        {"VEL on PAN is bipolar", 0, 1, 1, true},
        {"PRESS on DEC is unipolar", 1, 7, 7, false},
    };
    for (const auto& c : cases)
    {
        KitFixture f;
        f.drag (f.centreOf (900, c.source), f.centreOf (600, c.knob));
        // Gives the route's index in the pad, or a negative number if the pad has no route for
        // this source and target.
        const int r = f.kit.findRoute (0, c.source, c.target);
        ASSERT_GE (r, 0) << c.name;
        EXPECT_FLOAT_EQ (f.pad (0).routes[(size_t) r].depth, 0.5f) << c.name;
        EXPECT_EQ (f.pad (0).routes[(size_t) r].bipolar, c.bipolar) << c.name;
    }
    // A filter that is off goes on, and a cutoff above 19 kHz comes down to 1200 Hz.
    KitFixture f;
    f.drag (f.centreOf (900, 0), f.centreOf (600, 10));
    EXPECT_TRUE (f.pad (0).filterOn);
    EXPECT_FLOAT_EQ (f.pad (0).cutoff, 1200.0f);
    EXPECT_EQ (f.panel.getHint (), juce::String::fromUTF8 ("Velocity \xe2\x86\x92 cutoff"));
    // FINE cannot be modulated.
    f.drag (f.centreOf (900, 1), f.centreOf (600, 3));
    EXPECT_EQ (f.panel.getHint (), "That knob can't be modulated");
    // Eight routes: a ninth is refused, an existing one still changes.
    const int targets[] = {0, 1, 2, 5, 6, 7, 8};
    for (int t : targets)
        f.kit.setRoute (0, 1, t, 0.2f, false);
    // Velocity to cutoff from above is the first route and the loop adds seven, which makes eight.
    ASSERT_EQ (f.pad (0).routes.size (), 8u);
    f.drag (f.centreOf (900, 2), f.centreOf (600, 9));
    EXPECT_EQ (f.panel.getHint (), "This pad has 8 routes already");
    // A source and target that already have a route reuse it, so the limit does not apply; its
    // depth goes from 0.2 to the 0.5 of a fresh drop.
    f.drag (f.centreOf (900, 1), f.centreOf (600, 0));
    EXPECT_FLOAT_EQ (f.pad (0).routes[(size_t) f.kit.findRoute (0, 1, 0)].depth, 0.5f);
}

TEST (KitPanel, RouteRingsDotsAndMenus)
{
    KitFixture f;
    {
        const juce::ScopedLock sl (f.kit.lockPads ());
        // Level spans 72 dB from -60, so this is -2.4 dB and puts the knob at 0.8.
        f.pad (0).level = 72.0f * 0.8f - 60.0f;
    }
    f.kit.setRoute (0, 0, 0, 0.3f, false);
    f.paint ();
    ASSERT_EQ (f.panel.getRouteDots ().size (), 1u);
    auto dot = f.panel.getRouteDots ()[0];
    // The handle sits at the end of the travel (1.0: 135° right of straight up).
    const float angle = std::atan2 (dot.position.x - dot.knobCentre.x, dot.knobCentre.y - dot.position.y);
    // The angle is measured clockwise from straight up. 0.8 + 0.3 would be 1.1, which is held at
    // 1.0, the end of the knob's travel.
    EXPECT_NEAR (angle, 0.75f * juce::MathConstants<float>::pi, 1.0e-3);
    EXPECT_NEAR (dot.knobValue, 0.8f, 1.0e-5);

    // A click on the dot toggles bipolar; a drag sets the depth to the pointer's place.
    f.click (dot.position);
    EXPECT_TRUE (f.pad (0).routes[0].bipolar);
    f.click (dot.position);
    EXPECT_FALSE (f.pad (0).routes[0].bipolar);
    const auto c = dot.knobCentre;
    f.drag (dot.position, {c.x, c.y - 30.0f}); // straight up: 0.5
    // Depth is the pointer's knob position less the knob's own: 0.5 - 0.8 = -0.3.
    EXPECT_NEAR (f.pad (0).routes[0].depth, -0.3f, 1.0e-4);

    // Three routes drawn at most.
    f.kit.setRoute (0, 1, 0, 0.1f, false);
    f.kit.setRoute (0, 2, 0, 0.1f, false);
    f.kit.setRoute (0, 3, 0, 0.1f, true);
    f.paint ();
    // Sources 0 to 3 now all drive the level, so there are four routes and one of them gets no
    // dot.
    EXPECT_EQ (f.panel.getRouteDots ().size (), 3u);

    // The route menu: "Modulate by" disabled for sources in use; Invert, 100% keep the sign rules.
    f.rightClick (f.centreOf (600, 0));
    ASSERT_FALSE (f.menus.empty ());
    auto items = itemsOf (f.menus.back ().first);
    EXPECT_FALSE (findItem (items, "Velocity")->enabled);
    EXPECT_NE (findItem (items, "Velocity  -30%"), nullptr);
    // The depth is set to a known value first, so that the inverted result must be -0.5.
    f.kit.setRoute (0, 0, 0, 0.5f, false);
    f.menus.back ().second (104);
    EXPECT_FLOAT_EQ (f.pad (0).routes[0].depth, -0.5f);
    f.kit.setRoute (0, 0, 0, -0.25f, false);
    BuiltInKitPanel::onRouteMenuResult (&f.panel, 0, 0, 0, 103);
    // Full depth keeps the sign: -0.25 becomes -1, not +1.
    EXPECT_FLOAT_EQ (f.pad (0).routes[0].depth, -1.0f);
    BuiltInKitPanel::onRouteMenuResult (&f.panel, 0, 0, 0, 106);
    EXPECT_LT (f.kit.findRoute (0, 0, 0), 0);
    // FINE, VEL and MASTER have no route menu.
    const auto before = f.menus.size ();
    f.rightClick (f.centreOf (600, 3));
    f.rightClick (f.centreOf (600, 4));
    EXPECT_EQ (f.menus.size (), before);
    auto image = f.paint (1920, 1200);
    test::writePng (image, "kit-panel-routes-scale2");
}

TEST (KitPanel, KitFileActions)
{
    KitFixture f;
    auto items = itemsOf (f.panel.buildKitMenu ());
    // Save kit needs a file to write to, and a new kit has none until it is saved under a name.
    EXPECT_FALSE (findItem (items, "Save kit")->enabled);
    f.kit.setKitName ("Odd: name?");
    EXPECT_EQ (f.panel.defaultKitFile (".qvkit").getFileName (),
               juce::File::createLegalFileName ("Odd: name?") + ".qvkit");
    EXPECT_FALSE (f.panel.defaultKitFile (".qvkit").getFileName ().containsAnyOf (":?"));
    f.kit.setKitName ("");
    // A kit with no name still gets a usable file name, Kit.
    EXPECT_EQ (f.panel.defaultKitFile (".qvkitz").getFileName (), "Kit.qvkitz");

    // Save as without an extension writes a .qvkit and names the kit after it.
    for (int i = 0; i < 3; ++i)
        f.loadSound (i, 0.05);
    BuiltInKitPanel::onSaveKitAsChosen (&f.panel, f.scratch.file ("Grooves"));
    EXPECT_TRUE (f.scratch.file ("Grooves.qvkit").existsAsFile ());
    EXPECT_EQ (f.kit.getKitName (), "Grooves");
    EXPECT_EQ (f.panel.getHint (), "Saved Grooves.qvkit");
    // The item list is a temporary that lives to the end of the full expression, so the found item
    // may be read here but not kept.
    EXPECT_TRUE (findItem (itemsOf (f.panel.buildKitMenu ()), "Save kit")->enabled);

    // The three sounds move: loading reports them, locating one finds its siblings.
    const auto moved = f.scratch.file ("moved");
    moved.createDirectory ();
    // The saved kit refers to the sounds by their old paths, so moving the files makes all three
    // missing on the next load.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (f.scratch.file ("pad" + juce::String (i) + ".wav")
                         .moveFileTo (moved.getChildFile ("pad" + juce::String (i) + ".wav")));
    f.click (f.centreOf (1));
    ASSERT_EQ (f.choosers.size (), 1u);
    EXPECT_EQ (f.choosers.back ().first, "Load kit");
    f.choosers.back ().second (f.scratch.file ("Grooves.qvkit"));
    EXPECT_EQ (f.panel.getHint (), "3 sounds missing - LOCATE one to find the rest");
    f.paint ();
    f.panel.setCurrentPad (1);
    f.click (f.centreOf (805));
    EXPECT_EQ (f.choosers.back ().first, "Locate pad1.wav");
    f.choosers.back ().second (moved.getChildFile ("pad1.wav"));
    // The count includes the sound that was picked: its two siblings are found in the same folder
    // by their file names.
    EXPECT_EQ (f.panel.getHint (), "Found 3 sounds");
    EXPECT_EQ (f.kit.countMissingSounds (), 0);

    // New empty kit.
    BuiltInKitPanel::onKitMenuResult (&f.panel, 4);
    EXPECT_EQ (f.kit.countLoadedSounds (), 0);
    EXPECT_EQ (f.panel.getHint (), "New empty kit");
    // A sound that cannot be read.
    const auto bad = f.scratch.file ("bad.wav");
    bad.replaceWithText ("nope");
    BuiltInKitPanel::onSoundChosen (&f.panel, 0, bad);
    EXPECT_EQ (f.panel.getHint (), "Couldn't read that sound");
}

TEST (KitPanel, HeaderPillsTabsSelectorsAndPadButtons)
{
    KitFixture f;
    std::vector<int> chosen;
    f.panel.onSelectInstrument = [&chosen] (int i) { chosen.push_back (i); };
    // Region 5 has one entry for each instrument, and the callback receives the same index.
    for (int i = 0; i < 3; ++i)
        f.click (f.centreOf (5, i));
    EXPECT_EQ (chosen, (std::vector<int>{0, 1, 2}));
    f.click (f.centreOf (4));
    EXPECT_TRUE (f.panel.isMixerView ());
    f.click (f.centreOf (3));
    EXPECT_FALSE (f.panel.isMixerView ());

    // Each selector segment stores its option on the current pad.
    f.panel.setCurrentPad (5);
    struct Case
    {
        int index;
        std::function<int (const KitPad&)> read;
        int expected;
    };
    // All selectors share region 700, with 16 index places apart for each: play mode from 0, choke
    // group from 16, key mode from 32. Index 19 is thus choke group 3 and index 33 key mode 1.
    const std::vector<Case> segments{{2, [] (const KitPad& p) { return p.playMode; }, 2},
                                     {16 + 3, [] (const KitPad& p) { return p.chokeGroup; }, 3},
                                     {32 + 1, [] (const KitPad& p) { return p.keyMode; }, 1}};
    for (const auto& c : segments)
    {
        f.click (f.centreOf (700, c.index));
        EXPECT_EQ (c.read (f.pad (5)), c.expected) << "segment " << c.index;
    }

    // The filter switch, LOAD on an empty pad, then CLEAR.
    const bool filterOn = f.pad (5).filterOn;
    f.click (f.centreOf (808));
    EXPECT_NE (f.pad (5).filterOn, filterOn);
    f.click (f.centreOf (803));
    ASSERT_EQ (f.choosers.size (), 1u);
    // The title uses the pad's name, whereas a missing sound is asked for by its file name.
    EXPECT_EQ (f.choosers.back ().first, "Load a sound for " + f.pad (5).name);
    f.choosers.back ().second (f.wav ("chosen.wav"));
    EXPECT_TRUE (f.pad (5).hasSound ());
    f.click (f.centreOf (804));
    EXPECT_FALSE (f.pad (5).hasSound ());
}

TEST (KitPanel, FindMissingAndExportFromTheHeader)
{
    KitFixture f;
    const auto folder = f.scratch.file ("found");
    // Creates found as well as sub. The sound lies one level down, so the search has to go into
    // subfolders.
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory ());
    ASSERT_TRUE (f.wav ("kick.wav").moveFileTo (folder.getChildFile ("sub").getChildFile ("kick.wav")));
    {
        const juce::ScopedLock sl (f.kit.lockPads ());
        // A path with backslashes must be matched by its last part, kick.wav, even where the
        // separator is a slash.
        f.pad (0).missingSoundPath = "C:\\old\\kick.wav";
        f.pad (1).missingSoundPath = "/old/snare.wav";
    }
    f.click (f.centreOf (806));
    ASSERT_EQ (f.choosers.size (), 1u);
    EXPECT_EQ (f.choosers.back ().first, "Choose the folder your kit's sounds are in");
    f.choosers.back ().second (folder);
    EXPECT_TRUE (f.pad (0).hasSound ());
    // No snare.wav exists in the folder, so pad 1 stays missing and the hint counts it.
    EXPECT_EQ (f.panel.getHint (), juce::String::fromUTF8 ("Found 1 sound  \xc2\xb7  1 still missing"));

    // SAVE ▾ > "Export kit with sounds…" writes a package of the one sound there is.
    f.kit.setKitName ("Found Kit");
    f.click (f.centreOf (2));
    ASSERT_FALSE (f.menus.empty ());
    f.menus.back ().second (3);
    ASSERT_EQ (f.choosers.size (), 2u);
    EXPECT_EQ (f.choosers.back ().first, "Export kit with sounds");
    f.choosers.back ().second (f.scratch.file ("Found Kit"));
    // The chosen name had no extension; the export adds .qvkitz.
    EXPECT_TRUE (f.scratch.file ("Found Kit.qvkitz").existsAsFile ());
    EXPECT_EQ (f.panel.getHint (), "Exported Found Kit.qvkitz with 1 sounds");
}

TEST (KitPanel, PeakCacheFollowsTheSoundAndTheWidth)
{
    KitFixture f;
    f.loadSound (0, 0.5);
    f.paint ();
    // The number of rebuilds after the first paint is the baseline; equal counts later mean that
    // the peaks were reused.
    const int first = f.panel.getPeakRebuilds ();
    f.paint ();
    f.drag (f.centreOf (600, 0), f.centreOf (600, 0).translated (0.0f, -20.0f)); // republishes the pad
    EXPECT_EQ (f.panel.getPeakRebuilds (), first);
    f.paint (1920, 1200);
    EXPECT_EQ (f.panel.getPeakRebuilds (), first); // same canvas width in columns
    // A one-sample sound still draws.
    KitFixture g;
    const auto tiny = g.scratch.file ("tiny.wav");
    // The s suffix makes sox count samples, so the file holds a single frame.
    ASSERT_EQ (
        test::runTool ({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", tiny.getFullPathName (), "trim", "0", "1s"}),
        0);
    ASSERT_TRUE (g.kit.loadPadSound (0, tiny.getFullPathName ()));
    g.paint ();
    EXPECT_FALSE (g.panel.regionBounds (807).isEmpty ());
}

TEST (KitPanel, SnapshotsAtScaleOneAndTwo)
{
    KitFixture f;
    for (int i = 0; i < 6; ++i)
        f.loadSound (i, 0.3);
    f.kit.setRoute (0, 0, 3, 0.4f, false);
    f.kit.setRoute (0, 3, 2, 0.2f, true);
    {
        const juce::ScopedLock sl (f.kit.lockPads ());
        f.pad (0).filterOn = true;
        f.pad (0).cutoff = 1500.0f;
        f.pad (0).resonance = 0.6f;
    }
    auto one = f.paint (960, 600);
    test::writePng (one, "kit-panel-scale1");
    // The sound area's fill, and the current pad's outline in the accent colour.
    EXPECT_EQ (pixel (one, f.panel, 395.0f, 85.0f), juce::Colour (0xff0a0f1a));
    // Read before the next paint, because pixel () maps by the panel's present size. The y of 80.2
    // falls on the top edge of pad 0, where the outline runs.
    const auto outline = pixel (one, f.panel, 50.0f, 80.2f);
    auto two = f.paint (1920, 1200);
    test::writePng (two, "kit-panel-scale2");
    EXPECT_FLOAT_EQ (f.panel.getViewScale (), 2.0f);
    // At scale 2 the canvas point 395, 85 is pixel 790, 170 and must show the same fill.
    EXPECT_EQ (pixel (two, f.panel, 395.0f, 85.0f), juce::Colour (0xff0a0f1a));
    EXPECT_GT (outline.getGreen (), outline.getRed ());
}

// The real pointer under the X server, moved and pressed by xdotool: a press on a pad with a sound
// plays it, and it sounds until the button comes up.
TEST (KitPanelWindow, XdotoolPressOnAPadAuditionsItUntilRelease)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    KitFixture f;
    // Three seconds outlast the 200 blocks rendered at the end, about 1.07 s, so silence there can
    // only come from the release.
    f.loadSound (5, 3.0);
    {
        const juce::ScopedLock sl (f.kit.lockPads ());
        f.pad (5).playMode = KitPad::gate;
    }
    f.kit.publishPads ();
    const auto shown = screen.show (f.panel, {40, 40, 960, 600});
    f.paint ();
    screen.setPace (100, 200);
    // The region's centre is in canvas units and has to be mapped to the panel's own before the
    // pointer is sent there. The button stays down until the separate release below.
    ASSERT_TRUE (
        screen.at (f.panel, f.panel.toLocal (f.panel.regionBounds (100, 5).getCentre ()), test::Steps ().press (1)));
    // Nothing plays by itself here: the press only queues the trigger, and this block starts the
    // voice.
    f.render ();
    EXPECT_EQ (f.panel.getCurrentPad (), 5);
    EXPECT_EQ (f.kit.countActiveVoices (), 1);
    ASSERT_TRUE (screen.run (test::Steps ().release (1)));
    for (int i = 0; i < 200; ++i)
        f.render ();
    EXPECT_EQ (f.kit.countActiveVoices (), 0);
}

} // namespace
} // namespace quirkstave
