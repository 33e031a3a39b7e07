// Every screen a user opens, in the standalone's window on the X server: both themes, 100 % and
// 200 % scale, the default window and the smallest one the window allows at that scale. Each
// screen is opened through the call its menu item, button or key makes, kept as a picture in
// build/test-snapshots/tour/ for a person to look at, and checked for what any screen must give:
// it opened, it stays on the display, and the way out closes it.
#include "gui/editor/EditorHeader.h"
#include "gui/editor/EditorMenus.h"
#include "gui/editor/EditorMidiSettings.h"
#include "gui/editor/HeaderWidgets.h"
#include "gui/editor/ModeOnboardingDialog.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/StatusBar.h"
#include "gui/kit/HouseModal.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/TuningSnapModal.h"
#include "gui/visualizer/Oscilloscope.h"
#include "model/NoteSequence.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace quirkstave;

namespace
{
// The test's parameter. configs() makes one for each mix of the three fields, and the whole tour
// runs once for each.
struct Config
{
    int skin;      // 0 dark, 1 light
    int percent;   // the interface scale
    bool smallest; // the smallest window allowed (1024 x 700 where it may), else the default
    // Starts each picture's file name and, with its dashes changed, names the test case. {1, 200,
    // true} gives "light-200-small". Two configs with the same name would overwrite each other's
    // pictures.
    juce::String name () const
    {
        return juce::String (skin == 0 ? "dark" : "light") + "-" + juce::String (percent) + "-"
               + (smallest ? "small" : "default");
    }
};

// googletest finds this by its name and argument type, and prints a failing parameter as its name
// instead of as raw bytes.
void PrintTo (const Config& c, std::ostream* out)
{
    *out << c.name ();
}

/** The standalone's editor in a window of its own, the first-run offers answered. */
struct Tour
{
    // A member only for its place in the order: members are built from the top down, so its
    // constructor sets the wrapper type before the processor below it is built and reads that
    // type.
    struct Standalone
    {
        Standalone () { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone); }
    } standalone;
    // Declared before the editor so that it is destroyed after it, as the editor works on this
    // processor to its end.
    QuirkstaveAudioProcessor processor;
    std::unique_ptr<QuirkstaveAudioProcessorEditor> editor;

    explicit Tour (const Config& config)
    {
        // The processor has taken its type by now. The setting is put back so that the next
        // processor made on this thread does not become a standalone too.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        // Set before the editor is made, so that the editor finds the output mode already chosen
        // when it opens.
        processor.getParts ().getEditorHandOver ().outputModeChosen = true;
        auto& live = processor.getParts ().getMainSequence ();
        // Six notes on pitches 60, 62 and so on to 70, one beat apart. The last starts at beat 5.5
        // and ends at 6.25, and the note-menu screen right-clicks it at beat 5.8, so a change here
        // must keep that point on a note.
        for (int i = 0; i < 6; ++i)
            live.addNoteAt (60 + 2 * i, 0.5 + i * 1.0, 0.75);
        editor = std::make_unique<QuirkstaveAudioProcessorEditor> (processor);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        test::pumpMessagesFor (150);
        if (config.smallest)
        {
            // The window's own limits win where they are larger: a minimum width of 1300 gives
            // 1300, one of 800 gives 1024. Without a constrainer the size is 1024 x 700.
            const auto* limits = editor->getConstrainer ();
            const int w = juce::jmax (1024, limits != nullptr ? limits->getMinimumWidth () : 0);
            const int h = juce::jmax (700, limits != nullptr ? limits->getMinimumHeight () : 0);
            editor->setBounds (0, 0, w, h);
        }
        else
            editor->setTopLeftPosition (0, 0);
        editor->toFront (true);
        test::pumpMessagesFor (250);
        // A pop-up menu goes again at once while the program is not in front.
        test::pumpUntil ([] { return juce::Process::isForegroundProcess (); }, 2000);
    }

    PianoRollEditor& roll () { return editor->getPianoRoll (); }
};

/** Paints every shown window now, so the picture and the areas the roll's last frame left are this
    screen's. */
void paintNow ()
{
    auto& desktop = juce::Desktop::getInstance ();
    // Painting can change the list of windows. The count is read afresh on each turn and an index
    // past the end gives null, so a window that goes meanwhile is passed over.
    for (int i = 0; i < desktop.getNumComponents (); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing ())
            if (auto* peer = c->getPeer ())
                peer->performAnyPendingRepaintsNow ();
}

/** How long a screen gets to open before its picture: enough for its first frames. A person who
    looks at the pictures may give fades their whole time with QUIRKSTAVE_TOUR_SETTLE_MS. */
int settleMs ()
{
    // An unset variable, or one that is not a number, reads as 0 and gives the 40 ms. The time is
    // spent on every screen in every look, so a large value makes the whole run much longer.
    const auto asked = juce::SystemStats::getEnvironmentVariable ("QUIRKSTAVE_TOUR_SETTLE_MS", {}).getIntValue ();
    return asked > 0 ? asked : 40;
}

/** One screen: how a user opens it, whether it shows, and the way out. */
struct Screen
{
    // Also the end of the picture's file name and the trace shown with a failure, so it must be
    // unique in the list and fit for a file name.
    const char* name;
    std::function<void (Tour&)> open;
    // May be empty. Then the screen counts as open while there is a shown part that was not there
    // before open() ran.
    std::function<bool (Tour&)> shows;
    // May be empty. Then the tour closes each new part itself, by its close button or Escape. When
    // it is set, the tour still does this for new parts that remain showing.
    std::function<void (Tour&)> close;
    /** A window whose height at a large scale another change mends; the tour keeps its picture. */
    bool mayLeaveTheDisplay = false;
};

bool rollKey (Tour& t, const juce::KeyPress& key)
{
    // Goes straight to the roll's handler, so it works whichever component or window holds the
    // keyboard focus.
    return t.roll ().keyPressed (key);
}
const juce::KeyPress escape (juce::KeyPress::escapeKey);

/** The desktop's shown windows other than the editor and its tips. */
std::vector<juce::Component*> otherWindows (Tour& t)
{
    // These are plain pointers, good only until messages run again, since a window may be deleted
    // then. The tour wraps the ones it keeps in safe pointers.
    std::vector<juce::Component*> found;
    auto& desktop = juce::Desktop::getInstance ();
    for (int i = 0; i < desktop.getNumComponents (); ++i)
        if (auto* c = desktop.getComponent (i);
            c != t.editor.get () && c->isShowing () && dynamic_cast<juce::TooltipWindow*> (c) == nullptr)
            found.push_back (c);
    return found;
}

/** What shows: the other windows, and the editor's and the roll's shown children but their tips. */
std::set<juce::Component*> shownParts (Tour& t)
{
    std::set<juce::Component*> parts;
    for (auto* w : otherWindows (t))
        parts.insert (w);
    // Only direct children are listed. A panel the roll paints itself is no component and never
    // appears here, which is why such screens need their own shows() that reads a flag.
    for (auto* parent : {(juce::Component*) t.editor.get (), (juce::Component*) &t.roll ()})
        for (auto* child : parent->getChildren ())
            // The hint line and the view switch's bubble come and go by themselves.
            if (child->isVisible () && dynamic_cast<juce::TooltipWindow*> (child) == nullptr
                && dynamic_cast<StatusBar*> (child) == nullptr && dynamic_cast<ViewSwitchTip*> (child) == nullptr)
                parts.insert (child);
    return parts;
}

std::vector<juce::Component*> newParts (Tour& t, const std::set<juce::Component*>& before)
{
    // The earlier set is only compared by address and never followed, so parts deleted since it
    // was taken do no harm.
    std::vector<juce::Component*> found;
    for (auto* c : shownParts (t))
        if (before.count (c) == 0)
            found.push_back (c);
    return found;
}

/** The button inside c a user closes it with, if it has one. */
juce::Button* closeControl (juce::Component& c)
{
    // A window with a title bar button is closed by that. getCloseButton() is null when the window
    // has none of its own, and the search among its children follows.
    if (auto* window = dynamic_cast<juce::DocumentWindow*> (&c);
        window != nullptr && window->getCloseButton () != nullptr)
        return window->getCloseButton ();
    static const juce::StringArray words{
        "close",   "done",  "cancel", "ok",     "x",      juce::String::fromUTF8 ("\xc3\x97"),
        "not now", "later", "skip",   "got it", "dismiss"};
    // Held in a std::function so that it can call itself. It goes depth first in child order and
    // gives the first visible button whose text or name is one of the words, ignoring case and
    // outer spaces. The name counts too, for buttons that draw a picture and have no text.
    std::function<juce::Button*(juce::Component&)> find = [&] (juce::Component& parent) -> juce::Button*
    {
        for (auto* child : parent.getChildren ())
        {
            if (auto* b = dynamic_cast<juce::Button*> (child);
                b != nullptr && b->isVisible ()
                && (words.contains (b->getButtonText ().trim (), true) || words.contains (b->getName ().trim (), true)))
                return b;
            if (auto* found = find (*child))
                return found;
        }
        return nullptr;
    };
    return find (c);
}

/** A component's own pointer handlers, pressed and released at a point. */
void clickOn (juce::Component& roll, juce::Point<float> p, bool right = false)
{
    // The point is in the component's own coordinates. The handlers are called directly, with no
    // search for what lies under the pointer, so a child or window covering the point does not
    // catch the press. Callers must check for themselves that a user could reach it.
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto now = juce::Time::getCurrentTime ();
    const juce::ModifierKeys mods (right ? juce::ModifierKeys::rightButtonModifier
                                         : juce::ModifierKeys::leftButtonModifier);
    const juce::MouseEvent down (source, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, now, p, now, 1, false);
    roll.mouseDown (down);
    const juce::MouseEvent up (source, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, now, p, now, 1, false);
    roll.mouseUp (up);
}

void clickRoll (Tour& t, juce::Point<float> p, bool right = false)
{
    clickOn (t.roll (), p, right);
}

/** One turn of the wheel down with Shift held, through the roll's own handler. */
void shiftWheelRoll (Tour& t, juce::Point<float> p)
{
    auto& roll = t.roll ();
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto now = juce::Time::getCurrentTime ();
    // A wheel event holds no mouse button and counts no clicks, so the modifiers carry Shift
    // alone.
    const juce::MouseEvent e (source, p, juce::ModifierKeys (juce::ModifierKeys::shiftModifier), 0.0f, 0.0f, 0.0f, 0.0f,
                              0.0f, &roll, &roll, now, p, now, 0, false);
    juce::MouseWheelDetails wheel{0.0f, -0.5f, false, false, false};
    roll.mouseWheelMove (e, wheel);
}

/** Closes a panel drawn in the roll by a press on its close control, which must lie in the roll. */
std::function<void (Tour&)> pressClose (std::function<juce::Rectangle<float> (Tour&)> control)
{
    // The area is asked for when the screen is closed, not when the list is built: these
    // rectangles are filled in by layout and painting, so they mean nothing before the panel has
    // been opened and painted.
    return [control] (Tour& t)
    {
        const auto r = control (t);
        // A notice the screen's opening left over its close control goes first, as a user would.
        if (const auto notice = t.roll ().painter.painted.noticeClose; ! notice.isEmpty ())
        {
            clickRoll (t, notice.getCentre ());
            paintNow ();
        }
        // An empty area means that the panel was not laid out or painted. The check does not stop
        // the test, so the tour goes on to the next screens.
        EXPECT_FALSE (r.isEmpty ()) << "a close control is drawn";
        // The press below would reach the roll's handler even at a point outside it. Only this
        // check finds a cross that a user could not get at, for example in the smallest window at
        // 200 %.
        EXPECT_TRUE (t.roll ().getLocalBounds ().toFloat ().contains (r))
            << "the close control at " << r.toString () << " lies in the roll "
            << t.roll ().getLocalBounds ().toString ();
        clickRoll (t, r.getCentre ());
    };
}

void selectAll (Tour& t)
{
    rollKey (t, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 'a'));
}

std::vector<Screen> screens ()
{
    // Built afresh on each call. The functions take what they need by value, because the helpers
    // and tables here are gone when the list is used, and the tour they act on is handed to them.
    std::vector<Screen> list;
    // True for any window besides the editor, not just a new one, so it relies on the screens
    // before it having closed theirs.
    const auto popupShows = [] (Tour& t) { return ! otherWindows (t).empty (); };
    const auto dismissMenus = [] (Tour&) { juce::PopupMenu::dismissAllActiveMenus (); };
    const auto escapeRoll = [] (Tour& t) { rollKey (t, escape); };
    const auto fileItem = [] (int id) { return [id] (Tour& t) { t.editor->getMenus ().handleFileMenuResult (id); }; };
    const auto optionsItem = [] (int id)
    { return [id] (Tour& t) { t.editor->getMenus ().handleOptionsMenuResult (id); }; };
    // Takes a pointer to one of the roll's panel flags and gives a function that reads that flag
    // at each call, so it follows the panel as it opens and closes.
    const auto flag = [] (bool RollPanels::*member) { return [member] (Tour& t) { return t.roll ().panels.*member; }; };

    list.push_back ({"roll", [] (Tour&) {}, [] (Tour& t) { return t.roll ().isShowing (); }, nullptr});
    // The header's menus and buttons.
    list.push_back ({"file-menu", [] (Tour& t) { t.editor->showFileMenu (); }, popupShows, dismissMenus});
    list.push_back ({"options-menu", [] (Tour& t) { t.editor->showOptionsMenu (); }, popupShows, dismissMenus});
    list.push_back ({"record-menu", [] (Tour& t) { t.editor->getHeader ().recordButton.onRightClick (); }, popupShows,
                     dismissMenus});
    // With neither a check nor a way out of its own, this screen is judged by the new part it
    // brings up and closed by the tour's general way.
    list.push_back ({"metronome-popup", [] (Tour& t) { t.editor->getHeader ().metronomeButton.onRightClick (); },
                     nullptr, nullptr});
    // The same button opens and closes the mixer, so this must start with it closed. The flag lies
    // in the shared settings, which outlive the editor: left open, it would turn the next look's
    // first press into a close.
    list.push_back ({"mixer", [] (Tour& t) { t.editor->getHeader ().mixerNavButton.onClick (); },
                     [] (Tour&) { return AppSettings::instance ().mixerPanelOpen; },
                     [] (Tour& t) { t.editor->getHeader ().mixerNavButton.onClick (); }});
    list.push_back ({"playlist", [] (Tour& t) { t.editor->getHeader ().playlistNavButton.onClick (); },
                     [] (Tour& t) { return t.editor->isPlaylistOpen (); },
                     [] (Tour& t) { t.editor->getHeader ().playlistNavButton.onClick (); }});
    // The last value lets this window leave the display without a failure. It is the one screen in
    // the list that sets it.
    list.push_back ({"voice-settings", [] (Tour& t) { t.editor->getHeader ().micButton.onRightClick (); },
                     [] (Tour& t) { return t.editor->getVoiceSettingsWindow () != nullptr; },
                     [] (Tour& t) { t.editor->closeVoiceSettingsDialog (); }, true});
    list.push_back (
        {"output-mode-pill", [] (Tour& t) { t.editor->getHeader ().outputModePill.onClick (); }, nullptr, nullptr});
    list.push_back ({"stretch-panel", [] (Tour& t) { t.editor->getHeader ().bpmDisplay.onStretchMidi (); }, nullptr,
                     pressClose ([] (Tour& t) { return t.roll ().settingsModals.stretch.closeBox; })});
    list.push_back ({"tuning-snap", [] (Tour& t) { t.editor->openTuningSnap (); },
                     flag (&RollPanels::tuningSnapModalOpen),
                     pressClose ([] (Tour& t) { return t.roll ().tuningSnap.modal ().close; })});
    // The Options menu.
    list.push_back ({"preferences", optionsItem (3), flag (&RollPanels::preferencesOpen),
                     pressClose ([] (Tour& t) { return t.roll ().preferences.layout.closeBox; })});
    list.push_back ({"midi-settings", optionsItem (6), nullptr});
    list.push_back ({"recording-settings", optionsItem (4), flag (&RollPanels::mpeRecordModalOpen),
                     [] (Tour& t)
                     {
                         // Wider than the roll, Shift and the wheel bring its cross in first.
                         const auto& record = t.roll ().settingsModals.record;
                         // The record layout is held by reference, so each turn sees the boxes as
                         // the paint before it left them. The loop ends when the cross is inside
                         // the right edge or after 20 turns, and then pressClose reports a cross
                         // still outside.
                         for (int turn = 0;
                              turn < 20 && record.closeBoxes[0].getRight () > (float) t.roll ().getWidth (); ++turn)
                         {
                             // The pointer is put at x = 200, since the middle of a frame wider
                             // than the roll may itself lie outside the roll. The height stays
                             // that of the frame's centre.
                             shiftWheelRoll (t, record.frame.getCentre ().withX (200.0f));
                             test::pumpMessagesFor (5);
                             paintNow ();
                         }
                         pressClose ([] (Tour& u) { return u.roll ().settingsModals.record.closeBoxes[0]; }) (t);
                     }});
    list.push_back ({"design-panel", optionsItem (2), [] (Tour& t) { return t.roll ().designPanel.open; },
                     pressClose ([] (Tour& t) { return t.roll ().designPanel.areas.close; })});
    list.push_back ({"shortcuts-customize", optionsItem (1), flag (&RollPanels::shortcutsOverlayOpen),
                     [] (Tour& t)
                     {
                         // Escape is sent twice, and the overlay's flag must be down after the
                         // second.
                         rollKey (t, escape);
                         rollKey (t, escape);
                     }});
    list.push_back ({"camera-settings", optionsItem (5), flag (&RollPanels::cameraSettingsOpen),
                     pressClose ([] (Tour& t) { return t.roll ().settingsModals.camera.closeBox; })});
    // The File menu.
    list.push_back ({"new-workspace-confirm", fileItem (16), nullptr, nullptr});
    list.push_back ({"scan-audio", fileItem (7), nullptr, nullptr});
    list.push_back ({"export", fileItem (23), flag (&RollPanels::exportModalOpen),
                     pressClose ([] (Tour& t) { return t.roll ().exportOverlay.layout ().closeBox; })});
    list.push_back ({"visualizer", fileItem (17), nullptr,
                     [] (Tour& t)
                     {
                         // Goes over every slot, as it does not matter which one the menu item
                         // filled. Empty slots and scopes without a close call are passed over.
                         for (auto& scope : t.roll ().toolWindows.oscilloscopes)
                             if (scope != nullptr && scope->onClose)
                                 scope->onClose ();
                     }});
    list.push_back ({"equation", fileItem (45), nullptr, escapeRoll});
    list.push_back ({"quick-start-help", fileItem (14), flag (&RollPanels::helpBarOpen),
                     pressClose ([] (Tour& t) { return t.roll ().painter.painted.helpBar.close; })});
    list.push_back ({"whats-new", fileItem (28), nullptr, nullptr});
    // The roll's corner buttons, tools and tool windows, on the selected notes.
    list.push_back ({"states-panel",
                     [] (Tour& t) { clickRoll (t, t.roll ().painter.painted.statesButtonRect.getCentre ()); },
                     flag (&RollPanels::statesPanelOpen),
                     [] (Tour& t) { clickRoll (t, t.roll ().painter.painted.statesButtonRect.getCentre ()); }});
    // Starts at 1, because tool 0 is the one that each tool's way out returns to. The empty first
    // name only keeps the names in step with the tool numbers.
    for (int tool = 1; tool < 7; ++tool)
    {
        static const char* const names[] = {"",           "tool-point", "tool-select", "tool-cut",
                                            "tool-brush", "tool-stamp", "tool-perform"};
        list.push_back ({names[tool],
                         [tool] (Tour& t) { clickRoll (t, t.roll ().toolIconLayout ().button (tool).getCentre ()); },
                         [tool] (Tour& t) { return t.roll ().getTool () == tool; },
                         [] (Tour& t)
                         {
                             // Escape goes first, to end what the tool has under way, then button
                             // 0 is clicked. The screen counts as closed only once another tool is
                             // chosen, so Escape is not relied on for that.
                             rollKey (t, escape);
                             clickRoll (t, t.roll ().toolIconLayout ().button (0).getCentre ());
                         }});
    }
    list.push_back ({"note-menu",
                     [] (Tour& t)
                     {
                         // Beat 5.8 on pitch 70 is inside the last of the notes the tour put in.
                         // Half a row is added to the pitch's y so that the click lands in the
                         // middle of the row and not on its edge.
                         const auto& g = t.roll ().getGeometry ();
                         clickRoll (t, {g.beatToX (5.8), g.pitchToY (70.0) + 0.5f * g.pixelsPerRow ()}, true);
                     },
                     popupShows, dismissMenus});
    // What differs between the tool windows; the loop below adds the selection and the shared way
    // out. open is a plain function pointer, so an entry's function can capture nothing.
    struct Tool
    {
        const char* name;
        void (*open) (Tour&);
        std::function<bool (Tour&)> shows;
    };
    const Tool tools[] = {
        {"ramp", [] (Tour& t) { t.roll ().launchers.showRampDialog (); }, nullptr},
        {"strum", [] (Tour& t) { t.roll ().launchers.showStrumDialog (); }, nullptr},
        {"join", [] (Tour& t) { t.roll ().launchers.showJoinSettingsDialog (); }, nullptr},
        {"chop", [] (Tour& t) { t.roll ().launchers.showChopDialog (-1, -1); }, nullptr},
        {"unison", [] (Tour& t) { t.roll ().launchers.showUnisonDialog (); }, nullptr},
        {"arp", [] (Tour& t) { t.roll ().launchers.showArpDialog (); }, nullptr},
        {"quantize", [] (Tour& t) { t.roll ().launchers.showQuantizeDialog (); }, nullptr},
        {"groove", [] (Tour& t) { t.roll ().launchers.showGrooveDialog (); }, nullptr},
        {"rhythm", [] (Tour& t) { t.roll ().launchers.showRhythmDialog (); }, nullptr},
        {"scale-highlight", [] (Tour& t) { t.roll ().launchers.showScaleHighlightDialog (); }, nullptr},
        {"keyboard-midi", [] (Tour& t) { t.roll ().launchers.showKeyboardMidiDialog (); }, nullptr},
        {"tune", [] (Tour& t) { t.roll ().launchers.showTuneDialog (); }, nullptr},
        {"time-stretch", [] (Tour& t) { t.roll ().launchers.showTimeStretchDialog (); }, nullptr},
        {"lfo", [] (Tour& t) { t.roll ().quickBar.runQuickAction (1); }, nullptr},
        {"expression", [] (Tour& t) { t.roll ().showExpressionPanel (); }, nullptr},
        {"extensions-menu", [] (Tour& t) { t.roll ().quickBar.runQuickAction (9); }, nullptr},
    };
    // open is copied into the new function because the table ends with this call. The name can be
    // kept as a pointer, since string literals last as long as the program.
    for (const auto& tool : tools)
        list.push_back ({tool.name,
                         [open = tool.open] (Tour& t)
                         {
                             // Selects all the notes first, as a screen before this one may have
                             // left none selected.
                             selectAll (t);
                             open (t);
                         },
                         tool.shows,
                         [] (Tour& t)
                         {
                             // One way out serves every tool, whether it opened a menu, a panel in
                             // the roll or a floating window. Steps that find nothing of theirs
                             // open are expected here.
                             juce::PopupMenu::dismissAllActiveMenus ();
                             rollKey (t, escape);
                             // As the roll closes its tools: each preview gives its notes back first
                             // (the Arp window holds the chord it took until its first change).
                             t.roll ().launchers.cancelAllPreviews ();
                             t.roll ().toolWindows.closeFloatingTools ();
                         }});
    // The synth view and each built-in instrument's page.
    static const char* const pages[] = {"synth-page", "sampler-page", "soundfont-page", "kit-page"};
    for (int page = 0; page < 4; ++page)
        list.push_back ({pages[page],
                         [page] (Tour& t)
                         {
                             // Chosen first: the synth view shows the page asked for.
                             t.editor->selectBuiltInInstrument (page, false);
                             t.editor->setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
                         },
                         [] (Tour& t)
                         { return t.editor->getActiveTab () == QuirkstaveAudioProcessorEditor::synthView; },
                         [] (Tour& t)
                         {
                             // Back to the first instrument and to the roll. The four pages share
                             // one check, the synth view being active, so the view must be left
                             // before the next page can be seen to open.
                             t.editor->selectBuiltInInstrument (0, false);
                             t.editor->setActiveTab (QuirkstaveAudioProcessorEditor::pianoRoll);
                         }});
    list.push_back ({"mpe-guide", [] (Tour& t) { t.editor->showMpeGuide (); }, nullptr, nullptr});
    list.push_back ({"output-mode-chooser",
                     [] (Tour& t)
                     {
                         // Lowered just for the call and raised right after, so that the screens
                         // that follow find the mode chosen, as it was when the editor was made.
                         t.processor.getParts ().getEditorHandOver ().outputModeChosen = false;
                         t.editor->showOutputModeChooser ();
                         t.processor.getParts ().getEditorHandOver ().outputModeChosen = true;
                     },
                     nullptr,
                     [] (Tour& t)
                     {
                         // Here the way out is to choose a card, not to dismiss the dialog. The
                         // card's area is in the chooser's own coordinates, which is what clickOn
                         // expects. If no chooser is found nothing is pressed, and the tour's
                         // general way remains.
                         for (auto* child : t.editor->getChildren ())
                             if (auto* chooser = dynamic_cast<ModeOnboardingDialog*> (child))
                             {
                                 EXPECT_TRUE (chooser->getLocalBounds ().toFloat ().contains (chooser->mpeCardArea));
                                 clickOn (*chooser, chooser->mpeCardArea.getCentre ());
                             }
                     }});
    return list;
}

class ScreenTour : public ::testing::TestWithParam<Config>
{
};

TEST_P (ScreenTour, EveryScreenOpensOnTheDisplayAndCloses)
{
    // Comes before any setting is changed, so the test can stop at the next line without having
    // anything to put back.
    test::XScreen xScreen (test::XScreen::lookOnly);
    ASSERT_TRUE (xScreen.ready ()) << xScreen.missing ();
    const auto config = GetParam ();
    test::ScopedSkin skin (config.skin);
    auto& settings = AppSettings::instance ();
    // The settings are one object for the whole program, so what is changed here would reach the
    // tests that run after this one. These three are put back at the end.
    const auto savedScale = settings.uiScale;
    const auto savedChosen = settings.uiScaleChosen;
    const auto savedContext = settings.pluginContext;
    settings.pluginContext = false;
    // The scale and the start-up flags are set before the Tour below makes its editor, so that the
    // editor opens with them from its first layout.
    settings.uiScale = config.percent;
    settings.uiScaleChosen = true;
    settings.showQuickStartOnOpen = false;
    settings.showWhatsNewOnStartup = false;
    {
        // Lives in a block of its own, so that the editor and processor are gone before the
        // settings are put back and never see the old scale while they are open.
        Tour tour (config);
        const auto folder = test::buildFolder ().getChildFile ("test-snapshots/tour");
        folder.createDirectory ();
        const auto display = juce::Desktop::getInstance ().getDisplays ().getPrimaryDisplay ()->userArea;
        juce::ThreadPool pictures (2);
        int opened = 0;
        for (const auto& screen : screens ())
        {
            SCOPED_TRACE (screen.name);
            // Taken before the screen opens. What is new against this set decides whether it
            // opened, which parts must be within reach and, later, whether it has closed.
            const auto before = shownParts (tour);
            screen.open (tour);
            test::pumpMessagesFor (settleMs ());
            const auto showing = [&]
            { return screen.shows ? screen.shows (tour) : ! newParts (tour, before).empty (); };
            test::pumpUntil (showing, 1000); // a menu shows a message later
            if (! showing ())
            {
                // Under Xvfb the window's first pop-up menu is now and then closed as it opens (the
                // focus moving to the new window): asked again, as a user would click again.
                screen.open (tour);
                test::pumpUntil (showing, 1000);
            }
            // The ways out read rectangles that the last paint stored, so this must come before
            // them as well as before the picture.
            paintNow ();
            // Safe pointers turn null when their component is deleted. Closing one part may delete
            // others in this list, and each is checked again before it is used.
            std::vector<juce::Component::SafePointer<juce::Component>> fresh;
            for (auto* c : newParts (tour, before))
                fresh.emplace_back (c);
            const bool shows = showing ();
            // A screen that fails to open does not stop the tour: its picture is still taken, and
            // the rest are still visited.
            EXPECT_TRUE (shows) << screen.name << " opened";
            opened += shows ? 1 : 0;
            const auto window = tour.editor->getScreenBounds ();
            // Starts as the editor's window and grows to take in each other window. An editor of
            // 1024 x 700 at 0, 0 and a 300 x 400 menu at 900, 600 give 1200 x 1000, and a display
            // 900 high then cuts that to 1200 x 900.
            auto shot = window;
            for (auto* w : otherWindows (tour))
            {
                EXPECT_TRUE (screen.mayLeaveTheDisplay || display.contains (w->getScreenBounds ()))
                    << screen.name << ": a window at " << w->getScreenBounds ().toString () << " leaves the display "
                    << display.toString ();
                shot = shot.getUnion (w->getScreenBounds ());
            }
            for (auto& c : fresh)
            {
                // Parts inside the editor must lie within its window, where anything outside would
                // be cut off. Parts with a window of their own were held against the display
                // above.
                if (c != nullptr && ! c->isOnDesktop ())
                {
                    EXPECT_TRUE (window.contains (c->getScreenBounds ()))
                        << screen.name << ": " << c->getName () << " at " << c->getScreenBounds ().toString ()
                        << " leaves the window " << window.toString ();
                }
            }
            // The pictures are written beside the tour, by two helper threads.
            pictures.addJob (
                [file = folder.getChildFile (config.name () + "-" + screen.name + ".png"),
                 picture = xScreen.grab (shot.getIntersection (display))]
                {
                    // A file stream adds to the end of a file that exists, so the picture of an
                    // earlier run must go first.
                    file.deleteFile ();
                    juce::FileOutputStream out (file);
                    juce::PNGImageFormat ().writeImageToStream (picture, out);
                });
            // The roll is what the other screens open over, so it stays. Made a std::string
            // because comparing two char pointers would compare addresses, not text.
            if (std::string (screen.name) == "roll")
                continue;
            // The screen's own way out goes first, and the loop below sees to what still shows
            // after it.
            if (screen.close)
            {
                screen.close (tour);
                test::pumpMessagesFor (10);
            }
            for (auto& safe : fresh)
            {
                if (safe == nullptr || ! safe->isShowing ())
                    continue;
                auto* c = safe.getComponent ();
                // Tried in this order: a close button found by its word, the close area that a
                // house modal reports, then Escape. The first one that applies is used.
                if (auto* button = closeControl (*c))
                {
                    const auto area = button->getScreenBounds ();
                    // Every button must lie on the display. One inside the editor must also lie
                    // within the editor's window, while a part with its own window may stand
                    // beside it.
                    EXPECT_TRUE (display.contains (area) && (c->isOnDesktop () || window.contains (area)))
                        << screen.name << ": its " << button->getButtonText () << " at " << area.toString ()
                        << " is out of reach";
                    // triggerClick only posts a message, so nothing has closed yet when it
                    // returns. The pumping below lets the click happen.
                    button->triggerClick ();
                }
                else if (auto* modal = dynamic_cast<HouseModal*> (c))
                {
                    // The area is in the modal's own coordinates: turned into screen coordinates
                    // to compare with the window, but used as it is for the click.
                    const auto area = modal->closeButtonBounds ();
                    EXPECT_TRUE (window.contains (modal->localAreaToGlobal (area.toNearestInt ())))
                        << screen.name << ": its close button at " << area.toString () << " is out of reach";
                    clickOn (*modal, area.getCentre ());
                }
                else if (auto* peer = c->getPeer ())
                {
                    // The peer hands a key to the component with the focus, so the part takes the
                    // focus first or Escape could go elsewhere. It must be showing to take it.
                    if (c->isShowing ())
                        c->grabKeyboardFocus ();
                    peer->handleKeyPress (escape);
                }
                test::pumpMessagesFor (10);
                // The last resort for a part that ignored its close button or Escape. It has an
                // effect on pop-up menus only.
                if (safe != nullptr && safe->isShowing ())
                    juce::PopupMenu::dismissAllActiveMenus ();
            }
            const auto open = [&] { return screen.shows ? screen.shows (tour) : ! newParts (tour, before).empty (); };
            test::pumpUntil ([&] { return ! open (); }, 1000); // a window may go a message later
            const bool still = open ();
            // Not fatal either. A screen left open stays behind the next ones, so the first
            // failure of this kind is the one to look at when several follow.
            EXPECT_FALSE (still) << screen.name << " closed";
            if (still)
            {
                ADD_FAILURE () << screen.name << " left open: " <<
                    [&]
                {
                    // Many components have no name, so the class is given as well; typeid on the
                    // object gives its real class, not juce::Component. The list can be empty when
                    // only a screen's flag stayed up.
                    juce::StringArray names;
                    for (auto* c : newParts (tour, before))
                        names.add (c->getName () + " " + typeid (*c).name ());
                    return names.joinIntoString (", ");
                }();
            }
        }
        EXPECT_EQ (opened, (int) screens ().size ());
        // The pool drops jobs that are still waiting when it is destroyed, so the test waits here
        // for the last pictures to be written.
        EXPECT_TRUE (test::waitUntil ([&] { return pictures.getNumJobs () == 0; }));
    }
    settings.uiScale = savedScale;
    settings.uiScaleChosen = savedChosen;
    settings.pluginContext = savedContext;
}

std::vector<Config> configs ()
{
    // Two skins, two scales and two sizes make eight looks, from "dark-100-default" to
    // "light-200-small".
    std::vector<Config> all;
    for (int skin : {0, 1})
        for (int percent : {100, 200})
            for (bool smallest : {false, true})
                all.push_back ({skin, percent, smallest});
    return all;
}

// googletest takes only letters, digits and underscores in a case's name, so "dark-100-small"
// becomes "dark_100_small". The names must also differ from one another, which the three fields
// see to.
INSTANTIATE_TEST_SUITE_P (EveryLook, ScreenTour, ::testing::ValuesIn (configs ()),
                          [] (const ::testing::TestParamInfo<Config>& look)
                          { return look.param.name ().replace ("-", "_").toStdString (); });
} // namespace
