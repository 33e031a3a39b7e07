/*
 * Tests how the trigger page is laid out and painted, along with its output menus and its take and
 * pad cells. A test builds a panel on a fake host, puts it into a state by writing pad fields or
 * pressing cells, then reads rectangles from getLayout () or pixels from an image the panel paints
 * into. Fields written directly do not move anything by themselves, so resized () has to run
 * before the layout is read. Several tests repeat at scale 1 and 2 with lengths rounded the same
 * way, and some save a snapshot for looking at by eye.
 */
#include "FakeVoiceSetupHost.h"
#include "appearance/Theme.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
// Makes a single, undragged click event whose position and press position are the same. The point
// must be in the coordinates of the component passed in. It also serves for mouseMove (), which is
// called with empty modifiers.
juce::MouseEvent pressAt (juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto p = at.toFloat ();
    return juce::MouseEvent (source, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime (), p,
                             juce::Time::getCurrentTime (), 1, false);
}

const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

// Paints the component off screen into a cleared image, one pixel per unit, so that layout
// coordinates can be used as pixel coordinates. The drawing context ends with the function, before
// the caller reads the pixels.
juce::Image paintPanel (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth (), c.getHeight (), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

struct TrigPage
{
    // Declared before the panel, which is built on it and so has to be destroyed first.
    test::SetupHost host;
    std::unique_ptr<VoiceSettingsComponent> panel;
    TrigPage ()
    {
        panel = std::make_unique<VoiceSettingsComponent> (host);
        panel->setSize (480, 850);
        panel->setTab (VoiceSettingsComponent::trigTab);
        panel->trigKit.triggersActive.setToggleState (true, juce::sendNotificationSync);
    }
    VoiceSettingsComponent* operator->() { return panel.get (); }
};

// Turns a menu into strings such as "1 Notes ticked", so that ids, texts, order and ticks are
// compared in one go.
juce::StringArray menuItems (const juce::PopupMenu& menu)
{
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
        items.add (juce::String (it.getItem ().itemID) + " " + it.getItem ().text
                   + (it.getItem ().isTicked ? " ticked" : ""));
    return items;
}
} // namespace

TEST (VoiceTrigPage, TheOutputRowMenusTickAndToggleTheirRowsFlags)
{
    TrigPage p;
    auto& o = p.host.options;
    // The two rows start with different flags, so a menu that read the wrong row would show the
    // wrong ticks.
    o.monNotes = true, o.monExpr = false, o.monTrigs = true;
    p.host.capture = {false, true, true, false};
    // Row 1 is the monitor and reads the host's options; row 0 is the capture and reads the first
    // three entries of its array.
    EXPECT_EQ (menuItems (p->trigKit.buildTriggerOutputMenu (1)),
               juce::StringArray ({"1 Notes ticked", "2 Expression", "3 Trigger hits ticked"}));
    EXPECT_EQ (menuItems (p->trigKit.buildTriggerOutputMenu (0)),
               juce::StringArray ({"1 Notes", "2 Expression ticked", "3 Trigger hits ticked"}));

    p.host.monitor = true;
    // The arguments are the row and then the item id. Each call flips one flag: the monitor's
    // notes go from on to off, so the engine's mute goes on, the inverse of the flag.
    p->applyOutputMenuChoice (1, 1);
    EXPECT_FALSE (o.monNotes);
    EXPECT_TRUE (p.host.engine.notesMuted.load ()) << "the monitor row reaches the engine's mutes";
    p->applyOutputMenuChoice (1, 2);
    EXPECT_TRUE (o.monExpr);
    EXPECT_FALSE (p.host.engine.expressionMuted.load ());
    p->applyOutputMenuChoice (0, 1);
    EXPECT_TRUE (p.host.capture[0]);
    // Id 4 would reach the array's fourth entry and id 0, which a dismissed menu returns, would
    // reach before its start. Both have to be ignored, so the last entry stays false.
    p->applyOutputMenuChoice (0, 4);
    p->applyOutputMenuChoice (0, 0);
    EXPECT_EQ (p.host.capture, (std::array<bool, 4>{true, true, true, false})) << "ids outside 1..3 change nothing";

    // A right click on MONITOR opens its menu instead of switching monitoring.
    test::makeXErrorsLenient ();
    const int before = juce::Desktop::getInstance ().getNumComponents ();
    // The event goes to the panel and not to a button, since MONITOR is an area that the panel
    // finds from its layout.
    p->mouseDown (pressAt (*p.panel, p->getLayout ().monitorSegment.getCentre (), rightButton));
    // Counted before the message loop runs: a menu that loses the focus to another program's
    // window on a shared display closes itself.
    EXPECT_TRUE (p.host.monitor);
    EXPECT_GT (juce::Desktop::getInstance ().getNumComponents (), before);
    // The menu is closed and its messages are handled before the fixture destroys the panel that
    // it belongs to.
    juce::PopupMenu::dismissAllActiveMenus ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
}

TEST (VoiceTrigPage, ARightClickOnATakeSlotAuditionsItsAudio)
{
    TrigPage p;
    auto& pad = p->trigKit.pads[0];
    pad.takeCount = 2;
    // Only the second take gets sound, one channel of 480 samples. The first keeps its empty
    // buffer for the check at the end.
    pad.takeAudio[1].setSize (1, 480);
    p->resized ();
    const auto slot = p->getLayout ().trigTakeSlots;
    p->mouseDown (pressAt (*p.panel, slot[1].getCentre (), rightButton));
    // The count and the length together show that the pressed slot's own audio was handed to the
    // host, and just once.
    EXPECT_EQ (p.host.auditions, 1);
    EXPECT_EQ (p.host.auditionLength, 480);
    // A left click on the same slot would arm a redo, and -1 means that none is chosen. The right
    // click must not fall through to that.
    EXPECT_EQ (p->trigKit.teachState.replaceTake, -1) << "auditioning arms no redo";
    EXPECT_FALSE (p->captureArmed);
    p->mouseDown (pressAt (*p.panel, slot[0].getCentre (), rightButton));
    EXPECT_EQ (p.host.auditions, 1) << "a take without audio plays nothing";
}

// The pad cells and the cell that adds a pad take a click: the pointer says so over them.
TEST (VoiceTrigPage, ThePointerIsAHandOverThePadCells)
{
    TrigPage p;
    auto& panel = *p.panel;
    const auto& l = panel.getLayout ();
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor), arrow (juce::MouseCursor::NormalCursor);
    ASSERT_FALSE (l.trigPadCells[0].isEmpty ());
    ASSERT_FALSE (l.trigNewPadCell.isEmpty ());
    // The third point lies 3 pixels below the first cell, inside the 6 pixel gap before the status
    // line, so it is close to a cell but over none.
    const struct
    {
        const char* what;
        juce::Point<int> at;
        bool hand;
    } cases[] = {
        {"the pad", l.trigPadCells[0].getCentre (), true},
        {"the new-pad cell", l.trigNewPadCell.getCentre (), true},
        {"beside the cells", {l.trigPadCells[0].getX () + 2, l.trigPadCells[0].getBottom () + 3}, false},
    };
    for (const auto& c : cases)
    {
        // The cursor is chosen in mouseMove () from the position, so the handler has to run for
        // each point before the cursor is read.
        panel.mouseMove (pressAt (panel, c.at, {}));
        EXPECT_EQ (panel.getMouseCursor () == hand, c.hand) << c.what;
        if (! c.hand)
        {
            // Checked against the arrow as well, because "not a hand" would also be true of some
            // other wrong cursor.
            EXPECT_EQ (panel.getMouseCursor (), arrow) << c.what;
        }
    }
}

TEST (VoiceTrigPage, PadCellsShowTheirSampleAndTheCaptureButtonPulses)
{
    TrigPage p;
    auto& panel = *p.panel;
    const auto cell = panel.getLayout ().trigPadCells[0];
    ASSERT_FALSE (cell.isEmpty ());
    // A point near the foot of the cell, 9 pixels in and 11 up, where the sample's wave is drawn.
    // The same point is read before and after.
    const juce::Point<int> band (cell.getX () + 9, cell.getBottom () - 11);
    const auto without = paintPanel (panel).getPixelAt (band.x, band.y);
    panel.trigKit.pads[0].hasSample = true;
    // A wave at full level makes the bars as tall as they get, so that the point is sure to be
    // covered.
    panel.trigKit.pads[0].sampleWave.fill (1.0f);
    const auto with = paintPanel (panel).getPixelAt (band.x, band.y);
    EXPECT_NE (with.getARGB (), without.getARGB ()) << "the sample's bars";

    // The untaught pad invites arming: a green ring around the capture button that breathes.
    const auto button = panel.trigKit.captureButton.getBounds ();
    const juce::Point<int> ring (button.getX () - 2, button.getCentreY ());
    // The glow follows the sine of this angle: a quarter turn is its brightest point and minus a
    // quarter turn its dimmest. Setting the angle makes the paint repeatable without waiting for
    // ticks.
    panel.trigKit.trigPulseAngle = juce::MathConstants<float>::halfPi;
    const auto bright = paintPanel (panel).getPixelAt (ring.x, ring.y);
    panel.trigKit.trigPulseAngle = -juce::MathConstants<float>::halfPi;
    const auto dim = paintPanel (panel).getPixelAt (ring.x, ring.y);
    EXPECT_GT (bright.getGreen (), dim.getGreen () + 30)
        << bright.toDisplayString (true) << " " << dim.toDisplayString (true);
    // Brightness alone would also pass for a white ring; the lead of green over red fixes the
    // colour.
    EXPECT_GT (bright.getGreen (), bright.getRed () + 40);
    const float angle = panel.trigKit.trigPulseAngle;
    panel.tick ();
    // One tick moves the angle on by 0.21 radians. The remainder takes out whole turns, so the
    // check holds even if the angle is wrapped back into its range.
    EXPECT_NEAR (std::remainder (panel.trigKit.trigPulseAngle - angle, juce::MathConstants<float>::twoPi), 0.21f,
                 1e-4f);

    // Armed: a red glow instead.
    panel.trigKit.toggleTriggerCapture ();
    ASSERT_TRUE (panel.captureArmed);
    // The tick above moved the angle, so it is put back to the brightest point to compare the
    // armed glow at its strongest.
    panel.trigKit.trigPulseAngle = juce::MathConstants<float>::halfPi;
    const auto armed = paintPanel (panel).getPixelAt (button.getX () - 2, button.getCentreY ());
    EXPECT_GT (armed.getRed (), armed.getGreen () + 20) << armed.toDisplayString (true);
    panel.trigKit.toggleTriggerCapture ();
}

} // namespace quirkstave

namespace quirkstave
{
namespace
{
// Rounds one length at a time. Expected sizes are therefore sums of rounded parts and not a
// rounded sum, which could differ by a pixel at a fractional scale.
int scaled (int v, float s)
{
    return juce::roundToInt ((float) v * s);
}

// The old file is deleted first, because an output stream opened on an existing file writes at its
// end. The result of writing is not checked, so a failed snapshot fails no test.
void writeSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots");
    folder.createDirectory ();
    const auto file = folder.getChildFile (name);
    file.deleteFile ();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat ().writeImageToStream (image, out);
}

/** Pixels of a rectangle within a tolerance of a colour. */
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    // Clipped to the image, so an area that reaches past the edge counts just its visible part.
    area = area.getIntersection (image.getBounds ());
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // The three channels are compared one by one and the limit itself still counts; alpha
            // is ignored. The tolerance leaves room for the softened edges of text.
            if (std::abs (c.getRed () - colour.getRed ()) <= tolerance
                && std::abs (c.getGreen () - colour.getGreen ()) <= tolerance
                && std::abs (c.getBlue () - colour.getBlue ()) <= tolerance)
                ++count;
        }
    return count;
}

// Gives a take a direction of length 1 in the first two values and zero elsewhere. The cosine
// likeness of two takes is then the cosine of the difference of their angles: 0.0 and 0.1 give
// about 0.995, 0.0 and 1.0 about 0.540.
void setTake (TriggerPad& pad, int take, double angle)
{
    pad.templates[(size_t) take].fill (0.0f);
    pad.templates[(size_t) take][0] = (float) std::cos (angle);
    pad.templates[(size_t) take][1] = (float) std::sin (angle);
    // The count grows to cover the index but does not shrink, so writing an earlier take again
    // leaves the later ones counted.
    pad.takeCount = std::max (pad.takeCount, take + 1);
}

struct ScaledTrig
{
    test::SetupHost host;
    std::unique_ptr<VoiceSettingsComponent> panel;
    explicit ScaledTrig (float scale)
    {
        // Set before the panel is built, so the panel meets the right scale from its first layout
        // on.
        host.scale = scale;
        panel = std::make_unique<VoiceSettingsComponent> (host);
        panel->setSize (scaled (480, scale), scaled (1000, scale));
        panel->setTab (VoiceSettingsComponent::trigTab);
        panel->trigKit.triggersActive.setToggleState (true, juce::sendNotificationSync);
        // Lays the page out once more after the switch is on, so a test can read the layout
        // straight from a new fixture.
        panel->resized ();
    }
};
} // namespace

TEST (VoiceTrigPage, TheGridTheBoxesAndTheKitRowAreLaidOutAtEveryScale)
{
    for (const float s : {1.0f, 2.0f})
    {
        ScaledTrig t (s);
        auto& panel = *t.panel;
        const auto px = [s] (int v) { return scaled (v, s); };
        const auto& l = panel.getLayout ();
        const auto content = l.content;
        SCOPED_TRACE (s);

        // One pad: the pad, "+" and "+ REJECT" in a grid of one row of four cells.
        const int cellWidth = (content.getWidth () - 3 * px (6)) / 4;
        // The row is laid out in full although the last cell stays unused. Cells are placed from
        // the left with 6 unit gaps, and the division by 4 may leave a few pixels over at the
        // right.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (l.trigPadCells[(size_t) i],
                       juce::Rectangle<int> (content.getX () + i * (cellWidth + px (6)), l.trigPadCells[0].getY (),
                                             cellWidth, px (52)));
        EXPECT_EQ (l.trigPadCells[0].getY (), content.getY () + px (22) + px (8));
        EXPECT_TRUE (l.trigPadCells[4].isEmpty ());
        // The cell that adds a pad takes the place after the last pad and the reject cell the one
        // after that, so with one pad these are indices 1 and 2.
        EXPECT_EQ (l.trigNewPadCell, l.trigPadCells[1]);
        EXPECT_EQ (l.trigRejectCell, l.trigPadCells[2]);
        EXPECT_TRUE (panel.trigKit.addTriggerButton.getBounds ().isEmpty ()) << "the + cell replaces it";

        // Status line, name row with DELETE at its right.
        EXPECT_EQ (l.trigPadStatus, content.withTop (l.trigPadCells[0].getBottom () + px (6)).withHeight (px (26)));
        const auto del = panel.trigKit.deleteTriggerButton.getBounds ();
        EXPECT_EQ (del, juce::Rectangle<int> (content.getRight () - px (58), l.trigPadStatus.getBottom () + px (6),
                                              px (58), px (26)));
        EXPECT_EQ (panel.trigKit.trigName.getBounds (), del.withX (content.getX ()).withRight (del.getX () - px (6)));

        // INPUT box: caption, capture, take strip, CLEAR and GUARD, then the type chooser.
        const auto in = l.trigInputBox;
        // At scale 1 the box is 30 + 26 + 18 + 6 + 4 = 84 high: the button row, the type row, the
        // caption with its gap, the padding and the gap between the rows.
        EXPECT_EQ (
            in, content.withTop (del.getBottom () + px (6)).withHeight (px (30) + px (26) + px (18) + px (6) + px (4)));
        EXPECT_EQ (
            panel.trigKit.trigInputCaption.getBounds (),
            juce::Rectangle<int> (in.getX () + px (6), in.getY () + px (2), in.getWidth () - 2 * px (6), px (14)));
        const int rowTop = in.getY () + px (2) + px (14) + px (2);
        EXPECT_EQ (panel.trigKit.captureButton.getBounds (),
                   juce::Rectangle<int> (in.getX () + px (6), rowTop, px (34), px (30)));
        // The knob starts 2 units above the row and is taller than it, reaching down beside the
        // type chooser.
        EXPECT_EQ (panel.trigKit.guardKnob.getBounds (),
                   juce::Rectangle<int> (in.getRight () - px (6) - px (52), rowTop - px (2), px (52), px (50)));
        const auto clear = panel.trigKit.clearTriggerButton.getBounds ();
        EXPECT_EQ (clear, juce::Rectangle<int> (panel.trigKit.guardKnob.getX () - px (10) - px (52), rowTop, px (52),
                                                px (30)));
        // The strip takes what is left between the capture button and CLEAR, with a gap of 8 on
        // both sides, so it gives way when either neighbour grows.
        EXPECT_EQ (l.trigTakeStrip,
                   juce::Rectangle<int> (panel.trigKit.captureButton.getRight () + px (8), rowTop,
                                         clear.getX () - px (8) - panel.trigKit.captureButton.getRight () - px (8),
                                         px (30)));
        const auto type = panel.trigKit.typeBox.getBounds ();
        EXPECT_EQ (type.getX (), in.getX () + px (6));
        EXPECT_EQ (type.getHeight (), px (22));
        // The chooser is 22 high but centred in a row of 26, which is why the middle is checked
        // here and not the top.
        EXPECT_EQ (type.getCentreY (), rowTop + px (30) + px (4) + px (26) / 2);
        EXPECT_GE (type.getWidth (), px (96));

        // The twelve slots: 8 pixels high at every scale, after the count.
        const float pitch = (float) (l.trigTakeStrip.getWidth () - px (52)) / 12.0f;
        // The first and last slots are enough to catch a wrong start or a pitch that drifts along
        // the strip.
        for (int i : {0, 11})
        {
            const auto slot = l.trigTakeSlots[(size_t) i];
            // The first 52 units hold the count and the rest is split into twelve, with 2 units
            // free on either side of a slot. A strip 196 wide at scale 1 would give a pitch of 12
            // and a first slot from 54 to 62. Fractions are rounded outwards.
            const float start = (float) (l.trigTakeStrip.getX () + px (52)) + (float) i * pitch + (float) px (2);
            EXPECT_EQ (slot.getX (), (int) std::floor (start)) << i;
            EXPECT_EQ (slot.getRight (), (int) std::ceil (start + pitch - (float) px (4))) << i;
            EXPECT_EQ (slot.getHeight (), 8);
            EXPECT_NEAR (slot.getCentreY (), l.trigTakeStrip.getCentreY (), 1);
        }

        // OUTPUT box: caption, note and SMP, the two toggles; then the kit row.
        const auto out = l.trigOutputBox;
        // Built like the input box: 24 + 20 + 18 + 6 + 4 = 72 at scale 1.
        EXPECT_EQ (
            out, content.withTop (in.getBottom () + px (6)).withHeight (px (24) + px (20) + px (18) + px (6) + px (4)));
        EXPECT_EQ (panel.trigKit.trigOutputCaption.getY (), out.getY () + px (2));
        const auto note = panel.trigKit.noteBox.getBounds ();
        EXPECT_EQ (note.getY (), out.getY () + px (18));
        EXPECT_EQ (note.getHeight (), px (24));
        EXPECT_GE (note.getWidth (), px (120));
        // The button fills the row from the note box to the padding on the right, so its width
        // follows from that of the note box.
        EXPECT_EQ (panel.trigKit.sampleButton.getBounds (),
                   note.withX (note.getRight () + px (4)).withRight (out.getRight () - px (6)));
        EXPECT_EQ (panel.trigKit.velFromHit.getBounds (),
                   juce::Rectangle<int> (out.getX () + px (6), note.getBottom () + px (4), px (126), px (20)));
        EXPECT_EQ (panel.trigKit.cutSelfToggle.getBounds (), panel.trigKit.velFromHit.getBounds ()
                                                                 .withX (panel.trigKit.velFromHit.getRight () + px (4))
                                                                 .withWidth (px (84)));
        const auto save = panel.trigKit.saveKitButton.getBounds ();
        EXPECT_EQ (save, juce::Rectangle<int> (content.getX (), out.getBottom () + px (8), px (74), px (22)));
        EXPECT_EQ (panel.trigKit.loadKitButton.getBounds (), save.withX (save.getRight () + px (4)));
        EXPECT_EQ (panel.trigKit.kitLabel.getX (), panel.trigKit.loadKitButton.getRight () + px (8));

        // The total that the page asks for is 360 at scale 1 and 720 at scale 2. It is added up
        // term by term so that the rounding matches that of the layout.
        EXPECT_EQ (l.contentHeight, px (30) + px (26) + px (26) + px (26) + px (24) + px (22) + px (20) + px (18)
                                        + px (18) + px (10) + px (8) + 5 * px (6) + px (4) + px (4) + px (52) + px (12)
                                        + px (22) + px (8));
    }
}

TEST (VoiceTrigPage, TheGridGrowsToTwoRowsAndStopsAtEightCells)
{
    // The grid holds the pads, then "+", then the reject cell if no Reject pad exists, and stops
    // at eight. Three pads need 3 + 2 = 5 cells and so two rows, but with a Reject among them 4
    // cells and one row. With seven and no Reject, "+" gets the last cell and the reject cell is
    // dropped.
    struct Case
    {
        int pads;
        bool reject;
        int rows;
        int newCell, rejectCell; // -1: not shown
    } cases[] = {
        {1, false, 1, 1, 2}, {2, false, 1, 2, 3},  {3, false, 2, 3, 4}, {3, true, 1, 3, -1},
        {6, false, 2, 6, 7}, {7, false, 2, 7, -1}, {7, true, 2, 7, -1}, {8, false, 2, -1, -1},
    };
    for (const auto& c : cases)
    {
        ScaledTrig t (1.0f);
        auto& panel = *t.panel;
        // Changes the pads behind the panel's back, without the limits or the relayout that adding
        // them by a press would bring; resized () below makes up for the layout.
        panel.trigKit.pads.resize ((size_t) c.pads);
        if (c.reject)
            panel.trigKit.pads.back ().type = 5;
        panel.resized ();
        const auto& l = panel.getLayout ();
        SCOPED_TRACE (juce::String (c.pads) + (c.reject ? " with Reject" : ""));
        // Rows are given out whole: cells exist up to 4 times the row count, even where nothing is
        // drawn in them.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (l.trigPadCells[(size_t) i].isEmpty (), i >= 4 * c.rows) << i;
        if (c.rows == 2)
        {
            EXPECT_EQ (l.trigPadCells[4].getY (), l.trigPadCells[0].getBottom () + 6);
        }
        EXPECT_EQ (l.trigNewPadCell, c.newCell < 0 ? juce::Rectangle<int> () : l.trigPadCells[(size_t) c.newCell]);
        EXPECT_EQ (l.trigRejectCell,
                   c.rejectCell < 0 ? juce::Rectangle<int> () : l.trigPadCells[(size_t) c.rejectCell]);
        // The status line moves down with the grid: 52 + 6 = 58 below its top for one row, and 2 *
        // 52 + 6 + 6 = 116 for two.
        EXPECT_EQ (l.trigPadStatus.getY (), l.trigPadCells[0].getY () + c.rows * 52 + (c.rows - 1) * 6 + 6);
    }

    // A press on "+" adds a pad and selects it.
    ScaledTrig t (1.0f);
    auto& panel = *t.panel;
    EXPECT_TRUE (panel.trigKit.handleTrigPress (panel.getLayout ().trigNewPadCell.getCentre ()));
    ASSERT_EQ (panel.trigKit.pads.size (), 2u);
    EXPECT_EQ (panel.trigKit.trigName.getText (), "Trigger 2");
    // The new pad takes the cell where "+" was, and "+" moves on by one.
    EXPECT_EQ (panel.getLayout ().trigNewPadCell, panel.getLayout ().trigPadCells[2]);
}

TEST (VoiceTrigPage, CellsBoxesAndTheirPulsePaintAsLaidOutAtEveryScale)
{
    for (const float s : {1.0f, 2.0f})
    {
        ScaledTrig t (s);
        auto& panel = *t.panel;
        const auto px = [s] (int v) { return scaled (v, s); };
        SCOPED_TRACE (s);
        panel.trigKit.pads[0].takeCount = 6;
        // Angles just 0.01 apart make six takes that agree closely, so nothing in the picture
        // comes from an odd take.
        for (int k = 0; k < 6; ++k)
            setTake (panel.trigKit.pads[0], k, 0.01 * k);
        panel.resized ();
        // Painted at the brightest point of the pulse. If the taught pad's box did pulse, it would
        // show here.
        panel.trigKit.trigPulseAngle = juce::MathConstants<float>::halfPi;
        const auto image = paintPanel (panel);
        writeSnapshot (image, "voice-panel-TRIG-layout@" + juce::String ((int) s) + "x.png");
        const auto& l = panel.getLayout ();

        // "+": its dark fill, the grey cross at the centre.
        const auto plus = l.trigNewPadCell;
        // Read near the lower left corner, clear of the cross, so the exact fill can be compared.
        EXPECT_EQ (image.getPixelAt (plus.getX () + px (8), plus.getBottom () - px (8)).getARGB (), 0xff10141bu);
        EXPECT_GT (pixelsNear (image, plus.withSizeKeepingCentre (px (12), px (12)), juce::Colour (0xff64748b), 24), 0);
        // "+ REJECT": its red-dark fill and red text in the name row.
        const auto reject = l.trigRejectCell;
        EXPECT_EQ (image.getPixelAt (reject.getRight () - px (8), reject.getBottom () - px (4)).getARGB (),
                   0xff1a0e10u);
        EXPECT_GT (
            pixelsNear (image, reject.withHeight (px (21)).reduced (px (7), px (5)), juce::Colour (0xffef4444), 40), 2);
        // The pad's progress line: half of the inner width for six takes of twelve.
        const auto cell = l.trigPadCells[0];
        const auto inner = cell.reduced (px (7), px (5));
        const int lineY = inner.getBottom () - px (2);
        // Six of twelve takes end the line at half of the width, so a quarter of the way lies on
        // the filled part and three quarters beyond it.
        const auto taught = image.getPixelAt (inner.getX () + inner.getWidth () / 4, lineY);
        const auto beyond = image.getPixelAt (inner.getX () + inner.getWidth () * 3 / 4, lineY);
        EXPECT_NE (taught.getARGB (), beyond.getARGB ());
        EXPECT_GT (taught.getGreen () + taught.getRed () + taught.getBlue (),
                   beyond.getGreen () + beyond.getRed () + beyond.getBlue ());

        // The boxes: a faint fill inside, nothing of it outside.
        const auto box = l.trigInputBox;
        // The two points lie 3 units on either side of the lower edge. The outer one falls into
        // the gap of 6 before the next box.
        const auto insideBox = image.getPixelAt (box.getRight () - px (3), box.getBottom () - px (3));
        const auto belowBox = image.getPixelAt (box.getRight () - px (3), box.getBottom () + px (3));
        EXPECT_GT (insideBox.getBrightness (), belowBox.getBrightness ());
        // The taught pad's first card does not pulse; an untaught one breathes green.
        const juce::Point<int> edge (box.getX (), box.getCentreY () + px (4));
        // Kept from the image painted with six takes, as the measure for the two paints without
        // takes below.
        const auto still = image.getPixelAt (edge.x, edge.y);
        // Taking the count to 0 is enough to make the pad untaught for painting. The box does not
        // move, so the same edge point can be read again without a new layout.
        panel.trigKit.pads[0].takeCount = 0;
        const auto bright = paintPanel (panel).getPixelAt (edge.x, edge.y);
        panel.trigKit.trigPulseAngle = -juce::MathConstants<float>::halfPi;
        const auto dim = paintPanel (panel).getPixelAt (edge.x, edge.y);
        EXPECT_GT (bright.getGreen (), dim.getGreen () + 20)
            << bright.toDisplayString (true) << " " << dim.toDisplayString (true);
        // At the same angle the untaught box is greener than the taught one, so the pulse depends
        // on the takes and not on the angle alone.
        EXPECT_GT (bright.getGreen (), still.getGreen () + 20);
        EXPECT_GT (bright.getGreen (), bright.getRed () + 40);
    }
}

TEST (VoiceTrigPage, TheTakeStripShowsEachTakesConsistencyAndConfusion)
{
    for (const float s : {1.0f, 2.0f})
    {
        ScaledTrig t (s);
        auto& panel = *t.panel;
        SCOPED_TRACE (s);
        auto& pad = panel.trigKit.pads[0];
        setTake (pad, 0, 0.0);
        setTake (pad, 1, 0.1);
        setTake (pad, 2, 1.0); // the odd one
        setTake (pad, 3, 0.05);
        // Adding a pad may move the pads in memory, so the reference taken above must not be used
        // from here on; the code below goes through the index.
        panel.trigKit.pads.push_back ({});
        panel.trigKit.pads[1].name = "Snare";
        // The same angle as take 2 of the first pad, so the two have a likeness of 1, while the
        // other takes stay well below it.
        setTake (panel.trigKit.pads[1], 0, 1.0); // take 2 sounds just like it
        // The strip shows the takes of the selected pad, so the first one is selected before
        // painting.
        panel.trigKit.selectPad (0);
        panel.resized ();
        const auto image = paintPanel (panel);
        writeSnapshot (image, "voice-panel-TRIG-takes@" + juce::String ((int) s) + "x.png");
        const auto& slots = panel.getLayout ().trigTakeSlots;
        const auto accent = Theme::get ().accent ();
        // The centre of a slot shows how well a take agrees with the rest, and its left edge shows
        // the outline. They are read apart because take 2 is marked in both ways.
        const auto centre = [&] (int i)
        { return image.getPixelAt (slots[(size_t) i].getCentreX (), slots[(size_t) i].getCentreY ()); };
        const auto edge = [&] (int i)
        { return image.getPixelAt (slots[(size_t) i].getX (), slots[(size_t) i].getCentreY ()); };
        // The takes most like the rest show in the accent, the odd one in amber.
        const auto alike = centre (0);
        // The fill is expected at about nine tenths of the accent colour, with 30 steps of leeway
        // a channel.
        EXPECT_LE (std::abs (alike.getRed () - accent.getRed () * 0.9f), 30.0f) << alike.toDisplayString (true);
        EXPECT_LE (std::abs (alike.getGreen () - accent.getGreen () * 0.9f), 30.0f) << alike.toDisplayString (true);
        const auto odd = centre (2);
        EXPECT_GT (odd.getRed (), odd.getBlue () + 25) << odd.toDisplayString (true);
        EXPECT_NE (odd.getARGB (), alike.getARGB ());
        // The confusable take is outlined red; an empty slot in its dark outline only.
        const auto confused = edge (2);
        EXPECT_GT (confused.getRed (), confused.getGreen () + 80) << confused.toDisplayString (true);
        EXPECT_LE (edge (0).getRed (), edge (0).getGreen () + 40) << edge (0).toDisplayString (true);
        // Slot 7 has no take, as there are only four, so its edge must be exactly the plain
        // outline colour.
        EXPECT_EQ (edge (7).getARGB (), juce::Colour (0xff141922).getARGB ());
        // Armed to replace the confusable take: white wins over red.
        panel.trigKit.teachState.replaceTake = 2;
        // Arming keeps the take chosen just before, so the strip paints slot 2 as the one to be
        // replaced.
        panel.trigKit.toggleTriggerCapture ();
        ASSERT_TRUE (panel.captureArmed);
        const auto replacing = paintPanel (panel).getPixelAt (slots[2].getX (), slots[2].getCentreY ());
        // Even the weakest channel has to be above 180, which a red or amber outline would fail.
        // That makes it white and not merely bright.
        EXPECT_GT (std::min ({replacing.getRed (), replacing.getGreen (), replacing.getBlue ()}), 180)
            << replacing.toDisplayString (true);
        panel.trigKit.toggleTriggerCapture ();
    }
}

TEST (VoiceTrigPage, TheHeaderTeachesWhileArmedAndElseShowsTheLastDecision)
{
    ScaledTrig t (1.0f);
    auto& panel = *t.panel;
    const auto& l = panel.getLayout ();
    const auto upper = l.trigPadStatus.withHeight (l.trigPadStatus.getHeight () / 2);
    const auto lower = l.trigPadStatus.withTrimmedTop (l.trigPadStatus.getHeight () / 2);
    // Painted before any readout is set. Comparing with it leaves just the pixels that the text
    // adds.
    const auto blank = paintPanel (panel);
    // The text's brightest pixel tells its colour; a half without text has none.
    const auto brightest = [&blank] (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Starts as transparent black, which is also what comes back when nothing in the area has
        // changed. The check for missing advice relies on that.
        juce::Colour best;
        for (int y = area.getY (); y < area.getBottom (); ++y)
            for (int x = area.getX (); x < area.getRight (); ++x)
                if (const auto c = image.getPixelAt (x, y);
                    c != blank.getPixelAt (x, y) && c.getPerceivedBrightness () > best.getPerceivedBrightness ())
                    best = c;
        return best;
    };
    const auto accent = Theme::get ().accent ();
    // Compares hue and not the exact colour, because softened text rarely reaches the full value.
    // The saturation limit keeps greys out, whose hue means nothing.
    const auto accentText = [accent] (juce::Colour c)
    { return std::abs (c.getHue () - accent.getHue ()) < 0.04f && c.getSaturation () > 0.4f; };
    // Slate is a grey that leans to blue, so it is recognised by the order of its channels
    // together with a minimum brightness.
    const auto slateText = [] (juce::Colour c)
    { return c.getPerceivedBrightness () > 0.3f && c.getBlue () >= c.getGreen () && c.getGreen () > c.getRed (); };

    panel.trigKit.lastHitReadout = "FIRED Kick";
    auto image = paintPanel (panel);
    EXPECT_TRUE (accentText (brightest (image, upper))) << "a fired pad reads in the accent";
    EXPECT_EQ (brightest (image, lower), juce::Colour ()) << "no advice";
    panel.trigKit.lastHitReadout = "too quiet";
    // Advice fills the lower half, which the previous paint showed empty, so the two halves are
    // tested on their own.
    panel.trigKit.lastHitAdvice = "Too quiet for Kick";
    image = paintPanel (panel);
    EXPECT_TRUE (slateText (brightest (image, upper))) << brightest (image, upper).toDisplayString (true);
    EXPECT_TRUE (slateText (brightest (image, lower))) << brightest (image, lower).toDisplayString (true);

    panel.trigKit.toggleTriggerCapture ();
    ASSERT_TRUE (panel.captureArmed);
    // The last readout is still stored. An accent colour in the upper half therefore shows that
    // the teaching text takes its place while capture is armed.
    image = paintPanel (panel);
    writeSnapshot (image, "voice-panel-TRIG-teaching.png");
    EXPECT_TRUE (accentText (brightest (image, upper))) << "TEACHING in the accent";
    EXPECT_TRUE (slateText (brightest (image, lower))) << "the hint";
    panel.trigKit.toggleTriggerCapture ();
}

TEST (VoiceTrigPage, ARejectPadIsRedAndSaysItSilencesNoises)
{
    ScaledTrig t (1.0f);
    auto& panel = *t.panel;
    ASSERT_TRUE (panel.trigKit.handleTrigPress (panel.getLayout ().trigRejectCell.getCentre ()));
    ASSERT_EQ (panel.trigKit.pads.size (), 2u);
    const auto& l = panel.getLayout ();
    const auto image = paintPanel (panel);
    // The foot lines: the selected Reject pad's "silences noises" in red, the Kick's note in slate.
    const auto foot = [&l] (int i)
    {
        // The same inset that the cell's contents use, cut down to the lowest 11 pixels and the
        // first 60 across, where the foot text starts.
        const auto inner = l.trigPadCells[(size_t) i].reduced (7, 5);
        return inner.withTop (inner.getBottom () - 11).withRight (inner.getX () + 60);
    };
    // A few pixels near the red are enough, since small text is mostly made of blended edges. The
    // Kick's foot must have none at all.
    EXPECT_GT (pixelsNear (image, foot (1), juce::Colour (0xffef4444), 60), 5);
    EXPECT_EQ (pixelsNear (image, foot (0), juce::Colour (0xffef4444), 60), 0);
    // The note's name has no fixed colour to count, so its brightest pixel is looked up and judged
    // by its brightness and its lean to blue.
    juce::Colour kickFoot;
    for (int y = foot (0).getY (); y < foot (0).getBottom (); ++y)
        for (int x = foot (0).getX (); x < foot (0).getRight (); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness () > kickFoot.getPerceivedBrightness ())
                kickFoot = image.getPixelAt (x, y);
    EXPECT_GT (kickFoot.getPerceivedBrightness (), 0.2f) << "the note's name";
    EXPECT_GT (kickFoot.getBlue (), kickFoot.getRed ()) << kickFoot.toDisplayString (true);
    // Its card carries the red wash; the Kick's does not.
    const auto wash = [&image, &l] (int i)
    { return image.getPixelAt (l.trigPadCells[(size_t) i].getRight () - 4, l.trigPadCells[(size_t) i].getCentreY ()); };
    // Read 4 pixels inside the right edge at half height, away from the foot text. Red must lead
    // blue clearly on the Reject pad, while a lead of up to 4 is accepted on the Kick.
    EXPECT_GT (wash (1).getRed (), wash (1).getBlue () + 20) << wash (1).toDisplayString (true);
    EXPECT_LE (wash (0).getRed (), wash (0).getBlue () + 4) << wash (0).toDisplayString (true);
    EXPECT_TRUE (l.trigRejectCell.isEmpty ()) << "one Reject pad at most";
    EXPECT_EQ (l.trigNewPadCell, l.trigPadCells[2]);
}

TEST (VoiceTrigPage, SwitchedOffThePageSaysSoAndDrawsNothingElse)
{
    ScaledTrig t (1.0f);
    auto& panel = *t.panel;
    panel.trigKit.triggersActive.setToggleState (false, juce::sendNotificationSync);
    panel.resized ();
    const auto& l = panel.getLayout ();
    ASSERT_FALSE (l.trigInactive.isEmpty ());
    // The rectangles themselves must be empty, not just undrawn, because presses are matched
    // against them and a leftover cell could still be hit.
    for (const auto& cell : l.trigPadCells)
        EXPECT_TRUE (cell.isEmpty ());
    EXPECT_TRUE (l.trigInputBox.isEmpty ());
    EXPECT_TRUE (panel.trigKit.captureButton.getBounds ().isEmpty ());
    const auto image = paintPanel (panel);
    writeSnapshot (image, "voice-panel-TRIG-off.png");
    // The message is inset by 18 and 10. Its first 18 pixels hold the light heading, and from 24
    // down comes the explanation in darker slate, so each is counted in its own colour.
    const auto text = l.trigInactive.reduced (18, 10);
    EXPECT_GT (pixelsNear (image, text.withHeight (18), juce::Colour (0xffcbd5e1), 30), 10) << "Triggers are off.";
    EXPECT_GT (pixelsNear (image, text.withTrimmedTop (24), juce::Colour (0xff64748b), 30), 10);
}

} // namespace quirkstave
