#include "gui/kit/ConfirmDialog.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/tools/dialogs/KeyboardMidiDialog.h"
#include "gui/tools/generators/ChopDialog.h"
#include "gui/tools/generators/LFODialog.h"
#include "gui/tools/generators/RampDialog.h"
#include "gui/tools/generators/StrumDialog.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/tuning/TuneDialog.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct ProtocolFixture : test::RollFixture
{
    template <typename Dialog>
    Dialog* open (std::unique_ptr<Dialog>& slot)
    {
        auto dialog = std::make_unique<Dialog> ();
        auto* shown = dialog.get ();
        roll.addAndMakeVisible (shown);
        slot = std::move (dialog);
        return shown;
    }

    void settle () { juce::MessageManager::getInstance ()->runDispatchLoopUntil (30); }

    RollToolWindows& windows = roll.toolWindows;
};
} // namespace

TEST_F (ProtocolFixture, GuardsNameTheFirstOpenWindow)
{
    EXPECT_FALSE (windows.blockIfToolWindowOpen ("Join"));

    // A hidden window on its way out does not count.
    open<RampDialog> (windows.rampDialog)->setVisible (false);
    EXPECT_FALSE (windows.blockIfToolWindowOpen ("Join"));

    open<ChopDialog> (windows.chopDialog);
    open<LFODialog> (windows.lfoDialog);
    EXPECT_TRUE (windows.blockIfToolWindowOpen ("Join"));
    EXPECT_EQ (roll.notices.title (), "Join waits while LFO is open");
    EXPECT_EQ (roll.notices.detail (), "Apply or Cancel first.");

    // Only the Expression panel refuses these launchers.
    EXPECT_FALSE (windows.blockIfExpressionOpen ("Ramp"));
    ExpressionToolDialog panel;
    roll.addAndMakeVisible (panel);
    windows.expressionPanel = &panel;
    EXPECT_TRUE (windows.blockIfExpressionOpen ("Ramp"));
    EXPECT_EQ (roll.notices.title (), "Ramp waits while Expression is open");
    windows.expressionPanel = nullptr;
    roll.removeChildComponent (&panel);
}

TEST_F (ProtocolFixture, AdjustTimingRefusesSlice)
{
    roll.rollView.adjustTimingOpen = true;
    EXPECT_TRUE (windows.blockIfToolWindowOpen ("Slice"));
    EXPECT_EQ (roll.notices.title (), "Slice waits while Adjust Timing is open");
    roll.rollView.adjustTimingOpen = false;
}

TEST_F (ProtocolFixture, UndoReachesTheOpenWindowFirst)
{
    sequence.addNoteAt (60, 0, 1);
    sequence.pushUndoSnapshot ();
    sequence.addNoteAt (62, 1, 1);

    EXPECT_FALSE (windows.undoRedo (false)); // nothing open: the model's undo runs

    auto* chop = open<ChopDialog> (windows.chopDialog);
    auto* ramp = open<RampDialog> (windows.rampDialog);
    EXPECT_TRUE (windows.undoRedo (false));
    EXPECT_EQ (ramp->getHistoryRequests (), 1); // the rule order puts Ramp before Chop
    EXPECT_EQ (chop->getHistoryRequests (), 0);
    EXPECT_EQ (sequence.getNoteCount (), 2); // an empty window history swallows the request

    windows.closeToolDialog (windows.rampDialog);
    EXPECT_TRUE (windows.undoRedo (true));
    EXPECT_EQ (chop->getHistoryRequests (), 1);
    windows.closeToolDialog (windows.chopDialog);

    open<TuneDialog> (windows.tuneDialog);
    EXPECT_TRUE (windows.undoRedo (false));
    EXPECT_EQ (roll.notices.toastText (), "Undo is paused while this window is open - Cancel to revert");
    EXPECT_EQ (sequence.getNoteCount (), 2);
    windows.closeToolDialog (windows.tuneDialog);
}

TEST_F (ProtocolFixture, ExpressionPanelReachesOnlyItsOwnSteps)
{
    const int first = sequence.addNoteAt (60, 0, 1);
    sequence.pushUndoSnapshot ();
    sequence.addNoteAt (62, 1, 1);
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {first};
    roll.expression.showExpressionPanel ();
    ASSERT_TRUE (roll.expression.isVisible ());

    EXPECT_TRUE (windows.undoRedo (false)); // no tags: the older model step stays
    EXPECT_EQ (sequence.getNoteCount (), 2);

    sequence.pushUndoSnapshot (); // a model edit made while the panel is open
    sequence.addNoteAt (64, 2, 1);
    EXPECT_TRUE (windows.undoRedo (false));
    EXPECT_EQ (sequence.getNoteCount (), 2);
    EXPECT_TRUE (windows.undoRedo (true));
    EXPECT_EQ (sequence.getNoteCount (), 3);
    EXPECT_EQ (roll.expression.exprUndoTags, std::vector<char> ({'R'}));
    EXPECT_TRUE (roll.expression.exprRedoTags.empty ());

    // The grid's swing set while the panel is open goes back with Ctrl+Z, in the roll as well as
    // in the model, so the next groove edit does not write the undone swing back.
    sequence.pushUndoSnapshot ();
    auto swung = roll.grooveSettings ();
    swung.on = true;
    swung.swing = 0.4f;
    roll.setGrooveSettings (swung);
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (sequence.getGroove ().grooveActive);
    EXPECT_FALSE (roll.grooveSettings ().on);
    EXPECT_EQ (roll.grooveSettings ().swing, 0.0f);
    EXPECT_TRUE (roll.keyPressed (
        juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (roll.grooveSettings ().on);
    EXPECT_EQ (roll.grooveSettings ().swing, 0.4f);

    roll.expression.cancelExpressionPanel ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20); // the posted delete of the panel
}

TEST_F (ProtocolFixture, PromptsAnswerOnce)
{
    juce::StringArray answers;
    windows.showConfirmDialog ("Rename Pattern", "The name shown in the pattern browser.", "Rename", "Verse", "Name",
                               [&] (const juce::String& text) { answers.add ("first:" + text); });
    auto* first = dynamic_cast<ConfirmDialog*> (windows.confirmDialog.get ());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getBounds (), roll.getLocalBounds ());
    EXPECT_EQ (first->getText (), "Verse");

    // A second prompt closes the first without calling either.
    windows.showConfirmDialog ("Chord Name", "A name for your custom chord.", "OK", "", "Name",
                               [&] (const juce::String& text) { answers.add ("second:" + text); });
    settle ();
    EXPECT_TRUE (answers.isEmpty ());

    auto* second = dynamic_cast<ConfirmDialog*> (windows.confirmDialog.get ());
    ASSERT_NE (second, nullptr);
    second->onResult (true); // confirming an empty field still answers
    settle ();
    EXPECT_EQ (answers, juce::StringArray ("second:"));
    EXPECT_EQ (windows.confirmDialog, nullptr);

    windows.showConfirmDialog ("T", "M", "OK", "x", "Name", [&] (const juce::String&) { answers.add ("third"); });
    dynamic_cast<ConfirmDialog*> (windows.confirmDialog.get ())->onResult (false);
    settle ();
    EXPECT_EQ (answers.size (), 1);
}

TEST_F (ProtocolFixture, TheLastScopeClearsTheCapture)
{
    std::vector<bool> flags;
    windows.setScopeCapture = [&] (bool on) { flags.push_back (on); };

    for (int i = 0; i < 2; ++i)
    {
        windows.oscilloscopes.push_back (std::make_unique<Oscilloscope> ());
        roll.addAndMakeVisible (*windows.oscilloscopes.back ());
    }

    auto* first = windows.oscilloscopes[0].get ();
    auto* second = windows.oscilloscopes[1].get ();
    windows.closeOscilloscopeAsync (first);
    settle ();
    EXPECT_TRUE (flags.empty ());
    EXPECT_EQ (windows.oscilloscopes.size (), 1u);

    windows.closeOscilloscopeAsync (second); // the last: the capture is cleared
    settle ();
    EXPECT_EQ (flags, std::vector<bool> ({false}));
}

TEST_F (ProtocolFixture, PostedClosesAndReleaseLater)
{
    open<ChopDialog> (windows.chopDialog);
    windows.chopOriginals.push_back (NoteData{});
    windows.chopAffectedIds.insert (4);
    windows.closeChopDialogAsync ();
    EXPECT_NE (windows.chopDialog, nullptr); // not inside the dialog's own callback
    settle ();
    EXPECT_EQ (windows.chopDialog, nullptr);
    EXPECT_TRUE (windows.chopOriginals.empty ());
    EXPECT_TRUE (windows.chopAffectedIds.empty ());

    juce::Component::SafePointer<juce::Component> ramp (open<RampDialog> (windows.rampDialog));
    windows.releaseLater (windows.rampDialog);
    EXPECT_EQ (windows.rampDialog, nullptr);
    EXPECT_NE (ramp.getComponent (), nullptr);
    EXPECT_FALSE (ramp->isVisible ());
    settle ();
    EXPECT_EQ (ramp.getComponent (), nullptr);
}

namespace
{
// A roll that can go in the middle of a test, as an editor closing in a host takes its roll.
struct GoingRollFixture : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    std::unique_ptr<PianoRollEditor> roll = std::make_unique<PianoRollEditor> (sequence);
    int id = 0;

    GoingRollFixture ()
    {
        roll->setBounds (0, 0, 1200, 700);
        roll->menus.menuShownOverride = [] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)>) {};
        NoteData n;
        n.nn = 60;
        n.len = 2.0;
        for (int i = 0; i < 3; ++i)
        {
            PitchPoint p;
            p.t = i / 2.0;
            p.p = i == 1 ? 1.0 : 0.0;
            n.PP.push_back (p);
        }
        id = sequence.addNote (n);
        roll->syncFromModel ();
        roll->rollView.selectedNoteIds = {id};
    }

    static void settle () { juce::MessageManager::getInstance ()->runDispatchLoopUntil (30); }
};

// Windows the roll lets go of from inside their own callbacks: how the user opens one, the slider
// whose change is still on its way, and how the user closes it.
struct ReleasedWindowCase
{
    const char* name;
    std::function<ToolDialog*(PianoRollEditor&, int note)> open;
    std::function<juce::Slider*(ToolDialog&)> slider;
    std::function<void (ToolDialog&)> close;
};

const ReleasedWindowCase releasedWindowCases[] = {
    {"LFO",
     [] (PianoRollEditor& r, int note) -> ToolDialog*
     {
         r.lfoWindow.showLfoDialog (note, 0, 2);
         return r.toolWindows.lfoDialog.get ();
     },
     [] (ToolDialog& d) { return &dynamic_cast<LFODialog&> (d).depthSlider; }, [] (ToolDialog& d) { d.cancel (); }},
    {"LFO applied",
     [] (PianoRollEditor& r, int note) -> ToolDialog*
     {
         r.lfoWindow.showLfoDialog (note, 0, 2);
         return r.toolWindows.lfoDialog.get ();
     },
     [] (ToolDialog& d) { return &dynamic_cast<LFODialog&> (d).cyclesSlider; }, [] (ToolDialog& d) { d.apply (); }},
    {"Ramp",
     [] (PianoRollEditor& r, int) -> ToolDialog*
     {
         r.launchers.showRampDialog ();
         return r.toolWindows.rampDialog.get ();
     },
     [] (ToolDialog& d) { return &dynamic_cast<RampDialog&> (d).depthSlider; }, [] (ToolDialog& d) { d.cancel (); }},
    {"Strum",
     [] (PianoRollEditor& r, int) -> ToolDialog*
     {
         r.launchers.showStrumDialog ();
         return r.toolWindows.strumDialog.get ();
     },
     [] (ToolDialog& d) { return &dynamic_cast<StrumDialog&> (d).amountSlider; }, [] (ToolDialog& d) { d.cancel (); }},
    {"Keyboard MIDI",
     [] (PianoRollEditor& r, int) -> ToolDialog*
     {
         r.launchers.showKeyboardMidiDialog ();
         return r.toolWindows.keyboardMidiDialog.get ();
     },
     [] (ToolDialog&) -> juce::Slider* { return nullptr; },
     [] (ToolDialog& d) { dynamic_cast<KeyboardMidiDialog&> (d).onClose (); }},
};
} // namespace

// The editor closing takes the roll with it: a note the roll sounds gets its note-off first.
TEST_F (GoingRollFixture, ARollThatGoesStopsTheNotesItSounds)
{
    test::FakeRollHost host;
    roll->setHost (&host);
    auto& keys = roll->keyboardNotes;
    keys.keyHeld = [] (int) { return true; };
    keys.computerKeyboardMidiOn = true;
    keys.computerKeyboardOctave = 5;
    ASSERT_TRUE (keys.playComputerKeyboardNote (juce::KeyPress ('z')));
    const int held = keys.heldKeyboardNotes.begin ()->second;
    const auto noteOffs = [&host, held]
    {
        int n = 0;
        for (const auto* list : {&host.guiMidi, &host.injectedMidi})
            for (const auto& m : *list)
                n += m.isNoteOff () && m.getNoteNumber () == held ? 1 : 0;
        return n;
    };
    ASSERT_EQ (noteOffs (), 0);
    roll.reset ();
    EXPECT_EQ (noteOffs (), 1);
}

// Closed from inside its own callbacks, a window is deleted on a posted call. Should the roll go
// before that call comes (the editor closing right after the window did), the window goes with
// the roll: a slider change still on its way would otherwise preview into the gone roll.
TEST_F (GoingRollFixture, AWindowClosedJustBeforeTheRollGoesGoesWithIt)
{
    for (const auto& c : releasedWindowCases)
    {
        SCOPED_TRACE (c.name);
        if (roll == nullptr)
        {
            roll = std::make_unique<PianoRollEditor> (sequence);
            roll->setBounds (0, 0, 1200, 700);
            roll->menus.menuShownOverride = [] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)>) {};
            roll->rollView.selectedNoteIds = {id};
        }
        auto* opened = c.open (*roll, id);
        ASSERT_NE (opened, nullptr);
        juce::Component::SafePointer<juce::Component> window (opened);
        if (auto* slider = c.slider (*opened))
            slider->setValue (slider->getValue () + 1.0, juce::sendNotificationAsync);
        c.close (*opened);
        ASSERT_NE (window.getComponent (), nullptr) << "deleted later, not inside its own callback";
        EXPECT_FALSE (window->isShowing ());
        EXPECT_EQ (window->getParentComponent (), nullptr);
        EXPECT_EQ (roll->toolWindows.releasedWindowCount (), 1u);

        roll.reset ();
        EXPECT_EQ (window.getComponent (), nullptr);
        settle (); // the posted change and the posted delete find nothing
    }
}

// While the roll stays, the posted call still deletes the window, and what the window had pending
// reaches no one: the notes stay as the close left them.
TEST_F (GoingRollFixture, AReleasedWindowsPendingChangeNoLongerReachesTheRoll)
{
    for (const auto& c : releasedWindowCases)
    {
        SCOPED_TRACE (c.name);
        auto* opened = c.open (*roll, id);
        ASSERT_NE (opened, nullptr);
        juce::Component::SafePointer<juce::Component> window (opened);
        settle (); // the window's own opening changes are in
        if (auto* slider = c.slider (*opened))
            slider->setValue (slider->getValue () + 3.0, juce::sendNotificationAsync);
        c.close (*opened);
        NoteData closed;
        ASSERT_TRUE (sequence.getNote (id, closed));
        const auto notesAtClose = closed.PP.size ();
        const auto lfosAtClose = closed.LFO.size ();

        settle ();
        EXPECT_EQ (window.getComponent (), nullptr);
        EXPECT_EQ (roll->toolWindows.releasedWindowCount (), 0u);
        NoteData after;
        ASSERT_TRUE (sequence.getNote (id, after));
        EXPECT_EQ (after.PP.size (), notesAtClose);
        EXPECT_EQ (after.LFO.size (), lfosAtClose);
        EXPECT_EQ (after.start, closed.start);
        EXPECT_EQ (after.len, closed.len);
        roll->rollView.selectedNoteIds = {id};
    }
}

// Strum does nothing while another tool window is open: only one tool window shows at a time.
TEST_F (GoingRollFixture, StrumWaitsWhileAnotherToolWindowIsOpen)
{
    roll->launchers.showRampDialog ();
    ASSERT_NE (roll->toolWindows.rampDialog, nullptr);
    roll->launchers.showStrumDialog ();
    EXPECT_EQ (roll->toolWindows.strumDialog, nullptr) << "a second tool window opened beside the Ramp window";
    EXPECT_EQ (roll->notices.title (), "Strum waits while Ramp is open");
    roll->toolWindows.rampDialog->cancel ();
    settle ();
}

// Chop does not open beside another open tool window either: only one tool window shows at a time.
TEST_F (GoingRollFixture, ChopWaitsWhileAnotherToolWindowIsOpen)
{
    roll->launchers.showStrumDialog ();
    ASSERT_NE (roll->toolWindows.strumDialog, nullptr);
    roll->launchers.showChopDialog (-1, -1);
    EXPECT_EQ (roll->toolWindows.chopDialog, nullptr) << "a second tool window opened beside the Strum window";
    if (roll->toolWindows.chopDialog != nullptr)
        roll->toolWindows.chopDialog->cancel ();
    settle ();
    roll->toolWindows.strumDialog->cancel ();
    settle ();
}

// Unison waits while another tool window is open, and takes nothing out of the pattern meanwhile;
// with its own window open the launcher brings that one forward, as it always did.
TEST_F (GoingRollFixture, UnisonWaitsWhileAnotherToolWindowIsOpen)
{
    auto& windows = roll->toolWindows;
    roll->launchers.showRampDialog ();
    ASSERT_NE (windows.rampDialog, nullptr);
    const auto undos = sequence.getUndoPushCount ();
    roll->launchers.showUnisonDialog ();
    EXPECT_EQ (windows.unisonDialog, nullptr) << "a second tool window opened beside the Ramp window";
    EXPECT_EQ (roll->notices.title (), "Unison waits while Ramp is open");
    NoteData kept;
    EXPECT_TRUE (sequence.getNote (id, kept)) << "the note stays in the pattern";
    EXPECT_EQ (sequence.getUndoPushCount (), undos) << "and no undo step was taken";
    windows.rampDialog->cancel ();
    settle ();

    roll->notices.show ("before", {}, 0.0f);
    roll->launchers.showUnisonDialog ();
    auto* unison = windows.unisonDialog.get ();
    ASSERT_NE (unison, nullptr) << "with the Ramp window gone Unison opens";
    roll->launchers.showUnisonDialog ();
    EXPECT_EQ (windows.unisonDialog.get (), unison) << "its own window is the one brought forward";
    EXPECT_EQ (roll->notices.title (), "before") << "its own window is no reason to wait";
    unison->cancel ();
    settle ();
}

// The Chop window opens 20 pixels from the roll's right edge and 70 from its bottom, at the
// height it gives itself.
TEST_F (GoingRollFixture, ChopOpensAtTheLowerRightOfTheRoll)
{
    roll->launchers.showChopDialog (-1, -1);
    auto* chop = roll->toolWindows.chopDialog.get ();
    ASSERT_NE (chop, nullptr);
    EXPECT_EQ (chop->getRight (), roll->getWidth () - 20);
    EXPECT_EQ (chop->getBottom (), roll->getHeight () - 70)
        << "the window's top is at y " << chop->getY () << ", its height " << chop->getHeight ();
    chop->cancel ();
    settle ();
}
