/*
 * Exercises the MIDI settings dialog mostly without a window: a rig paints it into an image,
 * clicks the areas that painting recorded, and notes which callbacks fire. Those hit areas are
 * only as fresh as the last paint, so a test that sets a field directly must paint before it
 * clicks, and an empty area means that the control is not on the page. The tests cover values and
 * their limits, text entry, port lists, scrolling and pixel positions. One last test opens a real
 * window and clicks it through the X server.
 */
#include "gui/app/RoutingDialog.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
/** A dialog laid out by one paint, recording what it calls back. */
struct Rig
{
    RoutingDialog dialog;
    int applies = 0, closes = 0;
    std::vector<int> offsets;
    std::vector<std::pair<juce::String, bool>> toggles;
    juce::StringArray menuItems;
    // Keeps the open menu's answer function, so that a test can choose an item later, even after
    // the dialog has changed or gone.
    std::function<void (int)> menuResult;
    juce::StringArray chosenOutputs;

    explicit Rig (int width = 700, int height = 900)
    {
        dialog.setBounds (0, 0, width, height);
        dialog.onApply = [this] { ++applies; };
        dialog.onClose = [this] { ++closes; };
        dialog.onPlaybackOffsetChanged = [this] (int ms) { offsets.push_back (ms); };
        dialog.onInputToggled = [this] (const juce::String& n, bool on) { toggles.emplace_back (n, on); };
        dialog.onOutputChosen = [this] (const juce::String& n) { chosenOutputs.add (n); };
        // Stands in for the real popup: it copies the item texts, adding " *" to a ticked one, and
        // returns without an answer. Nothing is chosen until the test calls menuResult.
        dialog.showMenu = [this] (const juce::PopupMenu& menu, juce::Rectangle<int>, std::function<void (int)> done)
        {
            menuItems.clear ();
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
                menuItems.add (it.getItem ().text + (it.getItem ().isTicked ? " *" : ""));
            menuResult = std::move (done);
        };
        // Without this first paint the hit areas would still be empty and every click would fail
        // its assertion.
        paint ();
    }
    juce::Image paint (float scale = 1.0f)
    {
        // The image starts fully transparent, so its alpha shows exactly what the dialog itself
        // has painted.
        juce::Image image (juce::Image::ARGB, juce::roundToInt (dialog.getWidth () * scale),
                           juce::roundToInt (dialog.getHeight () * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        dialog.paint (g);
        return image;
    }
    void click (juce::Rectangle<float> r)
    {
        // This assertion only leaves the helper, not the calling test, so a click on a hidden
        // control is reported and the test then runs on.
        ASSERT_FALSE (r.isEmpty ());
        dialog.mouseDown (test::leftClickAt (dialog, r.getCentre ()));
        // A click may change the page, open the entry or move controls, so the areas are refreshed
        // before the next step uses them.
        paint ();
    }
    void shiftClick (juce::Rectangle<float> r)
    {
        const auto at = r.getCentre ();
        auto source = juce::Desktop::getInstance ().getMainMouseSource ();
        const auto now = juce::Time::getCurrentTime ();
        // Built by hand so that the event carries the shift key along with the left button.
        const juce::MouseEvent e (
            source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier),
            1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &dialog, &dialog, now, at, now, 1, false);
        dialog.mouseDown (e);
        paint ();
    }
    void type (const juce::String& keys)
    {
        for (auto c : keys)
            dialog.keyPressed (juce::KeyPress (c, {}, c));
        paint ();
    }
    void key (int code)
    {
        dialog.keyPressed (juce::KeyPress (code));
        paint ();
    }
    const RoutingDialog::Hits& hits () const { return dialog.getHits (); }
    // Goes through the tab itself, so the dialog's own page change runs.
    // EveryPagePaintsAtBothScales sets currentPage directly instead.
    void page (int p)
    {
        click (hits ().tabs[(size_t) p]);
        ASSERT_EQ (dialog.currentPage, p);
    }
};
} // namespace

TEST (MidiSettingsStatus, EachInputReadsWhatItLastDelivered)
{
    RoutingDialog d;
    d.inputNames = {"Keys"};
    const struct
    {
        bool open, failed;
        // Ages are in milliseconds, and a negative one means that nothing has arrived. A note
        // younger than 1200 reads as receiving, and later the whole seconds are shown: 5400 gives
        // 5. Without a note, any message younger than 3000 makes the port idle rather than silent.
        // A failed port reads as in use even when it is also listed as open.
        int channelAge, anyAge;
        const char* text;
    } table[] = {
        {true, false, 1199, 1199, "receiving"},
        {true, false, 1200, 100, "1s since last note"},
        {true, false, 5400, 10, "5s since last note"}, // a note once, then only clock
        {true, false, -1, 2999, "connected, idle"},
        {true, false, -1, 3000, "on - nothing yet"},
        {false, false, 10, 10, "off"},
        {false, true, -1, -1, "in use elsewhere"},
        {true, true, 100, 100, "in use elsewhere"},
    };
    for (const auto& row : table)
    {
        d.enabledInputs = row.open ? juce::StringArray{"Keys"} : juce::StringArray{};
        d.failedInputs = row.failed ? juce::StringArray{"Keys"} : juce::StringArray{};
        // The ages are matched to inputNames by position, so the single port needs one entry in
        // each list.
        d.channelMessageAgeMs = {row.channelAge};
        d.anyMessageAgeMs = {row.anyAge};
        EXPECT_EQ (d.statusOfInput (0).text, row.text) << row.channelAge << " " << row.anyAge;
    }
    d.channelMessageAgeMs.clear ();
    d.anyMessageAgeMs.clear ();
    d.enabledInputs = {"Keys"};
    d.failedInputs.clear ();
    EXPECT_EQ (d.statusOfInput (0).text, "on - nothing yet") << "ports past the stamped ones show no activity";
}

TEST (MidiSettingsDialog, ModeCardsChipsAndTheCustomEntryChangeTheBendRanges)
{
    Rig rig;
    auto& d = rig.dialog;
    rig.click (rig.hits ().modeCards[1]);
    EXPECT_EQ (d.midiOutputMode, 1);
    EXPECT_EQ (rig.applies, 1);
    // The first index selects the bend range: 0 for the single-channel one, 1 for MPE, 2 for the
    // global wheel. The second is the chip in that row, where 4 opens the custom entry.
    rig.click (rig.hits ().chips[0][2]);
    EXPECT_EQ (d.monoBendRange, 24);
    EXPECT_TRUE (rig.hits ().chips[1][0].isEmpty ()) << "the MPE chips are not on a Pitch Wheel page";

    rig.click (rig.hits ().chips[0][4]);
    // editingField names what the entry will change, here by the chip row's number; -1 means that
    // no entry is open.
    ASSERT_EQ (d.editingField, 0);
    EXPECT_EQ (d.editText, "24");
    // The entry opens holding the current range, so its two digits must be removed before a new
    // number is typed.
    rig.key (juce::KeyPress::backspaceKey);
    rig.key (juce::KeyPress::backspaceKey);
    rig.type ("997"); // a third digit is ignored
    EXPECT_EQ (d.editText, "99");
    rig.click (rig.hits ().entryApply);
    // The field accepts 99, but applying it limits the range to 96.
    EXPECT_EQ (d.monoBendRange, 96);
    EXPECT_EQ (d.editingField, -1);

    rig.click (rig.hits ().chips[0][4]);
    rig.key (juce::KeyPress::backspaceKey);
    rig.key (juce::KeyPress::backspaceKey);
    // Too large a number is limited, but 0 is dropped altogether: the entry closes and the earlier
    // 96 stays.
    rig.type ("0");
    rig.key (juce::KeyPress::returnKey);
    EXPECT_EQ (d.monoBendRange, 96) << "a range of 0 is not stored";

    rig.click (rig.hits ().modeCards[0]);
    d.mpeWheelEnabled = false;
    // The field was changed behind the dialog's back, so only a new paint takes the global chips
    // out of the hit areas.
    rig.paint ();
    EXPECT_TRUE (rig.hits ().chips[2][0].isEmpty ()) << "the global chips wait for the wheel";
    rig.click (rig.hits ().wheelSwitch);
    EXPECT_TRUE (d.mpeWheelEnabled);
    d.mpeManagerBendRange = 24;
    rig.paint ();
    rig.click (rig.hits ().chips[2][4]);
    EXPECT_EQ (d.editingField, 2);
    EXPECT_EQ (d.editText, "24");
    // The first Escape is used up by the open entry, and only the next one reaches the dialog.
    rig.key (juce::KeyPress::escapeKey);
    EXPECT_EQ (d.editingField, -1);
    EXPECT_EQ (rig.closes, 0) << "Escape closes only the entry";
    rig.key (juce::KeyPress::escapeKey);
    EXPECT_EQ (rig.closes, 1);
}

// The range hint's line starts 38 below the entry field's top (over the field's lower edge) and
// the buttons 54 below it.
TEST (MidiSettingsDialog, TheEntrysHintAndButtonsSitAtTheirPlacesUnderTheFieldsTop)
{
    test::ScopedSkin skin (0); // a green accent: only the hint is amber
    for (const int percent : {100, 200})
    {
        SCOPED_TRACE (percent);
        test::ScopedUiScale scale (percent);
        const float s = (float) percent / 100.0f;
        // The window grows with the scale, so the panel has the same room at 200 percent as at
        // 100.
        Rig rig (700 * percent / 100, 900 * percent / 100);
        rig.click (rig.hits ().modeCards[1]);
        rig.click (rig.hits ().chips[0][4]);
        rig.key (juce::KeyPress::backspaceKey);
        rig.key (juce::KeyPress::backspaceKey);
        // A number above the limit of 96 is needed here, as it makes the range hint appear.
        rig.type ("99");
        const auto image = rig.paint ();
        test::writePng (image, "midi-entry-hint-" + juce::String (percent));
        const auto box = rig.hits ().entryBox;
        // At 100 percent the field covers 60 to 104 below the box's top. The hint's line starts at
        // 60 + 38 = 98, still over the field, and the buttons start at 114, clear of it.
        const float fieldTop = box.getY () + 60.0f * s, fieldBottom = fieldTop + 44.0f * s;
        EXPECT_FLOAT_EQ (rig.hits ().entryApply.getY (), fieldTop + 54.0f * s);
        EXPECT_FLOAT_EQ (rig.hits ().entryCancel.getY (), fieldTop + 54.0f * s);
        EXPECT_FLOAT_EQ (rig.hits ().entryApply.getHeight (), 28.0f * s);
        // Starts as an impossible range, so amberBottom stays at -1 if no amber pixel is found and
        // the assertion below catches it.
        int amberTop = image.getHeight (), amberBottom = -1;
        for (int y = (int) box.getY (); y < (int) box.getBottom (); ++y)
            for (int x = (int) box.getX (); x < (int) box.getRight (); ++x)
                if (const auto c = image.getPixelAt (x, y);
                    c.getRed () > 0xc0 && c.getGreen () > 0x90 && c.getBlue () < 0x60)
                {
                    amberTop = std::min (amberTop, y);
                    amberBottom = std::max (amberBottom, y);
                }
        ASSERT_GE (amberBottom, 0) << "the hint shows";
        EXPECT_GE (amberTop, (int) (fieldTop + 38.0f * s)) << "in its line";
        EXPECT_LT (amberBottom, (int) std::ceil (fieldTop + 50.0f * s)) << "in its line";
        EXPECT_LT (amberTop, (int) fieldBottom) << "its glyphs start over the field";
    }
}

TEST (MidiSettingsDialog, TheChannelSteppersKeepTheRangeInOrder)
{
    Rig rig;
    auto& d = rig.dialog;
    rig.click (rig.hits ().multiSwitch);
    ASSERT_TRUE (d.multiChannelOut);
    const struct
    {
        // Steppers 0 and 1 lower and raise the first channel, and 2 and 3 do the same for the
        // last. The rows test each limit beside a step that is allowed: the first channel stops at
        // 1, the last at 15, and neither may pass the other, so 5..5 stays as it is under steppers
        // 1 and 2.
        int lo, hi, stepper, wantLo, wantHi;
    } table[] = {{1, 8, 0, 1, 8}, {3, 8, 0, 2, 8}, {5, 5, 1, 5, 5},   {4, 5, 1, 5, 5},
                 {5, 5, 2, 5, 5}, {5, 9, 2, 5, 8}, {2, 15, 3, 2, 15}, {2, 14, 3, 2, 15}};
    for (const auto& row : table)
    {
        d.multiChLo = row.lo, d.multiChHi = row.hi;
        // The steppers have to be painted with the row's values before the click, because the test
        // wrote those values directly.
        rig.paint ();
        rig.click (rig.hits ().steppers[(size_t) row.stepper]);
        EXPECT_EQ (d.multiChLo, row.wantLo) << row.lo << ".." << row.hi << " stepper " << row.stepper;
        EXPECT_EQ (d.multiChHi, row.wantHi) << row.lo << ".." << row.hi << " stepper " << row.stepper;
    }
}

TEST (MidiSettingsDialog, TheOffsetStepsTypesAndStaysWithinAQuarterSecond)
{
    Rig rig;
    auto& d = rig.dialog;
    rig.page (2);
    d.playOffsetMs = 245;
    // Shift takes a larger step than the plain click. From 245 it is cut off at the upper limit of
    // 250, while the plain click afterwards moves by exactly 1.
    rig.shiftClick (rig.hits ().offsetPlus);
    EXPECT_EQ (d.playOffsetMs, 250);
    rig.click (rig.hits ().offsetMinus);
    EXPECT_EQ (d.playOffsetMs, 249);

    d.playOffsetMs = 0;
    rig.paint ();
    rig.click (rig.hits ().offsetValue);
    ASSERT_EQ (d.editingField, 3);
    EXPECT_TRUE (d.editText.isEmpty ()) << "an offset of 0 opens an empty field";
    rig.type ("-12");
    EXPECT_EQ (d.editText, "-12");
    // The sign keys act on the whole number wherever they are typed: "+" removes the minus from
    // "-12", and "-" puts it back.
    rig.type ("+");
    EXPECT_EQ (d.editText, "12");
    rig.type ("-");
    rig.click (rig.hits ().entryApply);
    EXPECT_EQ (d.playOffsetMs, -12);

    rig.click (rig.hits ().offsetValue);
    // Three key presses clear the field, because "-12" has three characters.
    rig.key (juce::KeyPress::backspaceKey);
    rig.key (juce::KeyPress::backspaceKey);
    rig.key (juce::KeyPress::backspaceKey);
    // The field stops at three digits, and the limit of 250 is applied only when the entry is
    // confirmed.
    rig.type ("9999");
    EXPECT_EQ (d.editText, "999");
    rig.key (juce::KeyPress::returnKey);
    EXPECT_EQ (d.playOffsetMs, 250);
    // Each confirmed change is reported once with its limited value. The test's own writes to
    // playOffsetMs and the text typed along the way do not appear.
    EXPECT_EQ (rig.offsets, (std::vector<int>{250, 249, -12, 250}));

    rig.click (rig.hits ().offsetValue);
    // withSize keeps the top-left corner, so the click lands two pixels inside the panel's corner.
    // That is outside the entry box but still on the panel, so the dialog itself must stay open.
    rig.click (rig.hits ().panel.withSize (4.0f, 4.0f)); // outside the entry box: closes it, nothing else
    EXPECT_EQ (d.editingField, -1);
    EXPECT_EQ (rig.closes, 0);
}

TEST (MidiSettingsDialog, InputRowsToggleTheirPortAndTheListScrollsPastFour)
{
    Rig rig;
    auto& d = rig.dialog;
    d.inputNames = {"A", "B", "C", "D", "E", "F"};
    d.enabledInputs = {"B"};
    rig.page (1);
    EXPECT_EQ (d.visibleRows, 4);
    // B is enabled, so its click asks for off; A is not, so its click asks for on.
    rig.click (rig.hits ().inputRows[1]);
    rig.click (rig.hits ().inputRows[0]);
    ASSERT_EQ (rig.toggles.size (), 2u);
    EXPECT_EQ (rig.toggles[0], std::make_pair (juce::String ("B"), false));
    EXPECT_EQ (rig.toggles[1], std::make_pair (juce::String ("A"), true));

    const auto over = test::leftClickAt (d, rig.hits ().inputList.getCentre ());
    juce::MouseWheelDetails down{};
    down.deltaY = -0.5f;
    // Five turns are more than the list can follow. With six ports and four visible rows it has to
    // stop at 6 - 4 = 2.
    for (int i = 0; i < 5; ++i)
        d.mouseWheelMove (over, down);
    rig.paint ();
    EXPECT_EQ (d.firstVisibleRow, 2) << "at most count - 4";
    // Rows are numbered by their place on screen, so after scrolling by two the first row stands
    // for the third port, C.
    rig.click (rig.hits ().inputRows[0]);
    EXPECT_EQ (rig.toggles.back ().first, "C");
    EXPECT_TRUE (rig.hits ().switchRows[2].isEmpty ()) << "no HOST section in the standalone";
    d.isPlugin = true;
    rig.paint ();
    EXPECT_FALSE (rig.hits ().switchRows[2].isEmpty ());
}

// A port counts as new against the last list that had any ports: after every port was gone, the
// one not seen before is outlined and scrolled into view; the first list marks none.
TEST (MidiSettingsDialog, TheNewPortIsMeasuredAgainstTheLastListThatHadPorts)
{
    Rig rig;
    auto& d = rig.dialog;
    struct Step
    {
        juce::StringArray names;
        int newPort, firstRow;
    };
    // The empty list neither marks a port nor replaces the remembered one, so {A, C} is compared
    // with {A, B} and C at index 1 is new. In the fifth step B to G are all new and the first of
    // them, index 1, is marked. H at index 7 lies below the four visible rows, so the list moves
    // to 7 - 3 = 4.
    const Step steps[] = {{{"A", "B"}, -1, 0},
                          {{}, -1, 0},
                          {{"A", "C"}, 1, 0},
                          {{"A"}, 1, 0},
                          {{"A", "B", "C", "D", "E", "F", "G"}, 1, 0},
                          {{"A", "B", "C", "D", "E", "F", "G", "H"}, 7, 4}};
    juce::uint32 now = 1000;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.names.joinIntoString (","));
        now += 100;
        d.takeInputNames (step.names, now);
        EXPECT_EQ (d.inputNames, step.names);
        EXPECT_EQ (d.newPortIndex, step.newPort);
        EXPECT_EQ (d.firstVisibleRow, step.firstRow);
    }
    // The last step brought a new port, so its mark carries that step's time, 1600.
    EXPECT_EQ (d.newPortTime, now);
}

TEST (MidiSettingsDialog, TheOutputMenuOffersNoneAndEveryPortAndAnswersOnlyALiveDialog)
{
    // Held by pointer so that the dialog can be destroyed while a menu is still waiting for its
    // answer.
    auto rig = std::make_unique<Rig> ();
    auto& d = rig->dialog;
    d.outputNames = {"Synth", "Drums"};
    d.selectedOutput = "Drums";
    rig->page (2);
    rig->click (rig->hits ().outputRow);
    EXPECT_EQ (rig->menuItems, (juce::StringArray{"None - host only", "Synth", "Drums *"}));
    d.outputNames = {"Other"}; // refilled while the menu is open
    // Answer 1 is the "None" entry and answer 2 the first port. Although the list was replaced, 2
    // still gives "Synth": the choice is resolved against the names the menu showed. "None" is
    // reported as an empty name.
    rig->menuResult (2);
    rig->menuResult (1);
    EXPECT_EQ (rig->chosenOutputs, (juce::StringArray{"Synth", ""}));

    rig->click (rig->hits ().outputRow);
    // The answer function is copied out because menuResult belongs to the rig and goes with it.
    // The copy is then called after the dialog's end and must not touch it.
    auto late = rig->menuResult;
    rig.reset ();
    late (2); // the dialog has gone: nothing happens
}

TEST (MidiSettingsDialog, TheEditionsShowOnlyTheirSections)
{
    Rig rig;
    auto& d = rig.dialog;
    rig.page (2);
    EXPECT_FALSE (rig.hits ().switchRows[0].isEmpty ());
    EXPECT_TRUE (rig.hits ().switchRows[4].isEmpty ()) << "no BITWIG section outside Bitwig";
    // Rows are identified by fixed numbers, not by position, so a section that is hidden leaves
    // its entries empty and the others keep their index.
    rig.click (rig.hits ().switchRows[0]);
    EXPECT_FALSE (d.midiOutputEnabled);
    d.hideWhereNotesGo = true;
    d.showBitwigSection = true;
    rig.paint ();
    EXPECT_TRUE (rig.hits ().switchRows[0].isEmpty ()) << "the MIDI-effect edition has no WHERE NOTES GO";
    EXPECT_FALSE (rig.hits ().switchRows[4].isEmpty ());
}

TEST (MidiSettingsDialog, AShortWindowScrollsThePanelAndClicksOutsideClose)
{
    Rig rig (700, 300);
    auto& d = rig.dialog;
    rig.paint ();
    ASSERT_TRUE (d.scrollable);
    EXPECT_FLOAT_EQ (rig.hits ().panel.getY (), 10.0f);
    const auto over = test::leftClickAt (d, rig.hits ().panel.getCentre ());
    juce::MouseWheelDetails down{};
    // Far more than the panel can scroll, so the result shows the limit and not the wheel's speed.
    down.deltaY = -100.0f;
    d.mouseWheelMove (over, down);
    rig.paint ();
    EXPECT_FLOAT_EQ (rig.hits ().panel.getBottom (), 300.0f - 10.0f) << "scrolled until its bottom is 10 px up";

    // Remembered to compare across pages: a taller page may enlarge the panel, but a shorter one
    // must not make it jump.
    const float heightBefore = d.contentHeight;
    rig.page (1);
    rig.paint ();
    EXPECT_GE (d.contentHeight, heightBefore) << "the panel never shrinks";

    // A spot near the window's corner, beside the panel. With no entry open, such a click closes
    // the dialog.
    rig.click ({1.0f, 1.0f, 2.0f, 2.0f});
    EXPECT_EQ (rig.closes, 1);
}

TEST (MidiSettingsDialog, EveryPagePaintsAtBothScales)
{
    for (int percent : {100, 200})
    {
        test::ScopedUiScale scale (percent);
        // Large enough for the 200 percent panel, which is 5 * 200 = 1000 pixels wide.
        Rig rig (1400, 1800);
        auto& d = rig.dialog;
        d.inputNames = {"Keys", "Pads"};
        d.enabledInputs = {"Keys"};
        // One port with recent activity and one that never sent anything, so the input page paints
        // two different states.
        d.channelMessageAgeMs = {10, -1};
        d.anyMessageAgeMs = {10, -1};
        d.playOffsetMs = -11;
        for (int page = 0; page < 3; ++page)
        {
            d.currentPage = page;
            rig.paint ();
            const auto image = rig.paint ();
            test::writePng (image, "midi-settings-page" + juce::String (page) + "-" + juce::String (percent));
            const auto panel = rig.hits ().panel;
            EXPECT_FLOAT_EQ (panel.getWidth (), 5.0f * (float) percent);
            // The backdrop dims the editor; the panel is darker still and opaque.
            EXPECT_EQ (image.getPixelAt (2, 2).getAlpha (), 0xcc);
            // Sampled three pixels above the panel's bottom edge, where the panel alone has to
            // make the image nearly opaque.
            EXPECT_GT (image.getPixelAt ((int) panel.getCentreX (), (int) panel.getBottom () - 3).getAlpha (), 0xf0);
        }
    }
}

TEST (MidiSettingsDialog, TheSmallSwitchesSitTwoPixelsBelowTheirLine)
{
    for (int percent : {100, 150})
    {
        test::ScopedUiScale scale (percent);
        const float s = (float) percent / 100.0f;
        Rig rig (1400, 1800);
        auto& d = rig.dialog;
        d.midiOutputMode = 0;
        d.mpeWheelEnabled = true;
        d.multiChannelOut = true;
        rig.paint ();
        const auto& h = rig.hits ();
        // The global wheel's chips start 3 above its line, the channel steppers 1 below theirs.
        const float wheelLine = h.chips[2][0].getY () + 3.0f * s;
        // Works back from the painted stepper to the line it belongs to, so the switch is compared
        // with its neighbour and not with a fixed position in the window.
        const float multiLine = h.steppers[0].getY () + 2.0f - 1.0f * s;
        // The switch's clickable area reaches 4 beyond its drawing above and below, so 4 is added
        // to find the drawn top. The height check confirms it: 15 drawn plus 8 makes 23 at 100
        // percent.
        EXPECT_NEAR (h.wheelSwitch.getY () + 4.0f * s, wheelLine + 2.0f * s, 0.01f) << percent;
        EXPECT_NEAR (h.multiSwitch.getY () + 4.0f * s, multiLine + 2.0f * s, 0.01f) << percent;
        EXPECT_NEAR (h.wheelSwitch.getHeight (), 15.0f * s + 8.0f * s, 0.01f);
    }
}

// A real window with the MIDI Settings shown, its tabs clicked in turn by xdotool: the panel has one
// size and place on every page, so each click lands on its tab and changes nothing else.
TEST (MidiSettingsWindow, TabClicksInTurnLandOnTheTabsAndChangeNothingElse)
{
    test::XScreen screen;
    // The test needs an X screen and its tools, so it is skipped with the reason where they are
    // missing instead of failing.
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    Rig rig (900, 900);
    auto& d = rig.dialog;
    // Six ports fill all the input rows, so a click that misses its tab has something to toggle
    // and would be noticed.
    d.inputNames = {"Keys", "Pads", "Wind", "Pedals", "Strip", "Breath"};
    d.enabledInputs = {"Keys"};
    d.channelMessageAgeMs = {10, -1, -1, -1, -1, -1};
    d.anyMessageAgeMs = {10, -1, -1, -1, -1, -1};
    const auto shown = screen.show (d, juce::Point<int> (40, 40));
    ASSERT_TRUE (test::pumpUntil ([&] { return ! rig.hits ().tabs[2].isEmpty (); }));
    // Copied before any click, since the dialog renews its hit areas with each paint. All later
    // clicks use these first positions.
    const auto tabs = rig.hits ().tabs;
    const auto panel = rig.hits ().panel;
    // Starting from page 0, this order goes through all six changes from one page to another: 0 to
    // 1, 1 to 2, 2 to 0, 0 to 2, 2 to 1 and 1 to 0.
    for (const int t : {1, 2, 0, 2, 1, 0})
    {
        ASSERT_TRUE (screen.click (d, tabs[(size_t) t].getCentre ()));
        // The click travels through the X server and arrives later, so the page is waited for. A
        // wait that runs out is reported by the check that follows.
        test::pumpUntil ([&] { return d.currentPage == t; });
        EXPECT_EQ (d.currentPage, t) << "the click reached tab " << t;
        EXPECT_EQ (rig.hits ().tabs, tabs) << "page " << t << " keeps the tabs in place";
        EXPECT_EQ (rig.hits ().panel, panel) << "and the panel";
    }
    EXPECT_TRUE (rig.toggles.empty ()) << "no input row was toggled";
    EXPECT_EQ (rig.closes + rig.applies, 0) << "nothing closed or applied";
    EXPECT_TRUE (rig.offsets.empty ());
}
