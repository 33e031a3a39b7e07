/*
 * Draws the trigger window and turns input into edits of the cues and modulation routes. paint
 * rebuilds paintedAreas, in pixels, and presses, hover, wheel and tooltips are tested against it,
 * so what can be hit is what was last painted. Menus and prompts answer later with the row they
 * were opened for, and the handlers here apply the choice and call changed, which notifies
 * onChange and repaints. A timer collects keys and modulation sources learned by the processor and
 * keeps the live marks moving. Whatever alters the number of rows or routes must also call
 * updateSize.
 */
#include "gui/tools/triggers/MidiTriggerDialog.h"
#include "settings/UiScale.h"

#include "appearance/Theme.h"
#include "gui/kit/IconPaths.h"
#include "gui/kit/UiFonts.h"
#include "gui/kit/VoiceStyle.h"
#include "gui/paint/NoteNaming.h"
#include "model/ThreadContract.h"

#include <cmath>
#include <utility>

namespace quirkstave
{

using namespace triggersetup;

namespace
{
using Rect = juce::Rectangle<float>;

const juce::Colour textColour (0xffcbd5e1), mutedColour (0xff555568), red (0xffef4444), green (0xff22c55e);

// Asked for at each use instead of being stored, so a new accent would show at the next paint.
juce::Colour accent ()
{
    return Theme::get ().accent ();
}

juce::Colour cueColour (const TriggerCueRecord& cue)
{
    return juce::Colour (triggerCueColour (cue.colorIndex));
}

// Leaves its colour and font set on g, so callers must set a colour again before drawing shapes.
// Text too long for r is cut with an ellipsis.
void text (juce::Graphics& g, const juce::String& t, Rect r, juce::Font f, juce::Colour c,
           juce::Justification j = juce::Justification::centred)
{
    g.setColour (c);
    g.setFont (f);
    g.drawText (t, r, j, true);
}

// One line per entry; an empty string makes a blank line between paragraphs.
juce::String helpText (std::initializer_list<const char*> lines)
{
    juce::StringArray a;
    for (auto* l : lines)
        a.add (l);
    return a.joinIntoString ("\n");
}

// The pitch class of a key, spelled as the note name is but without the octave.
juce::String pitchClassName (const KeySpelling& spelling, int note)
{
    // Digits and minus signs are taken off the end only: "C#-1" loses the 1, then the minus, and
    // leaves "C#". The test for an empty name ends the loop if nothing else is left.
    auto name = spellNoteName (spelling, note, 0);
    while (name.isNotEmpty ()
           && (juce::CharacterFunctions::isDigit (name.getLastCharacter ()) || name.getLastCharacter () == '-'))
        name = name.dropLastCharacters (1);
    return name;
}

// Sync choices use menu ids from 400 to 400 + syncCount - 1, that is 400 to 407.
constexpr int syncCount = 8;

// The signs the window draws, each set in the text's own faces.
juce::String sign (juce::juce_wchar c)
{
    return juce::String::charToString (c);
}
constexpr juce::juce_wchar checkSign = 0x2713, crossSign = 0x2715, openSign = 0x25BC, closedSign = 0x25B6,
                           menuSign = 0x25BE, arrowSign = 0x2192;
} // namespace

// Both icons share the open box and the diagonal between 21,3 and 12,12. Here the arrow head is at
// the outer end, pointing out of the box.
const char* const MidiTriggerDialog::popOutIcon =
    "M21 13v6a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h6 M21 3 12 12 M15 3h6v6";
// The same strokes with the arrow head at 12,12, pointing into the box.
const char* const MidiTriggerDialog::dockIcon =
    "M21 13v6a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h6 M21 3 12 12 M12 6v6h6";

void drawIconButton (juce::Graphics& g, const juce::String& iconPath, Rect bounds, bool hovered)
{
    if (hovered)
    {
        g.setColour (juce::Colour (0x18ffffff));
        g.fillRoundedRectangle (bounds, 4.0f);
    }
    // The inset is taken from the width for both axes: a 24 by 24 button gets 5.28 on each side
    // and an icon 13.44 across.
    const float inset = bounds.getWidth () * 0.22f;
    auto box = bounds.reduced (inset);
    box.setSize (juce::jmax (0.0f, box.getWidth ()), juce::jmax (0.0f, box.getHeight ()));
    drawIconPath (g, iconPath, box, hovered ? juce::Colours::white : juce::Colour (0xff7c8aa0), 2.0f);
}

//==============================================================================
MidiTriggerDialog::MidiTriggerDialog ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The scale is kept in a member so that painting and hit tests agree with each other;
    // updateSize is where it is read again.
    uiScale = currentUiScale ();
    setSize ((int) (492.0f * uiScale), (int) (374.0f * uiScale));
    tipLook = std::make_unique<VoiceStyle::TipLnF> ();
    tips = std::make_unique<juce::TooltipWindow> (this, 600);
    tips->setLookAndFeel (tipLook.get ());
    setWantsKeyboardFocus (true);
    // Drives the pulse of a listening row in paintRow. Being a plain function member, it can be
    // replaced by another time source; when it is empty the pulse stands still.
    clock = [] { return juce::Time::getMillisecondCounterHiRes (); };
    // About 15 ticks a second, which sets both how soon a learned key appears and how smoothly the
    // pulse and live dots move.
    startTimer (66);
}

MidiTriggerDialog::~MidiTriggerDialog ()
{
    // The curve editor may be a child of our parent and its callbacks capture this, so it is
    // detached before the members go.
    closeCurveEditor ();
    // The tooltip window is unhooked and destroyed while tipLook still exists, because it only
    // borrows the look.
    if (tips != nullptr)
        tips->setLookAndFeel (nullptr);
    tips.reset ();
}

// The height follows the number of cues and routes and whether the matrix is open, so call this
// after changing any of them and before the next paint. It also picks up a changed UI scale.
void MidiTriggerDialog::updateSize ()
{
    uiScale = currentUiScale ();
    const int h = windowHeight ((int) cues.size (), (int) routes.size (), isMatrixOpen ());
    setSize ((int) (492.0f * uiScale), (int) ((float) h * uiScale));
}

Meter MidiTriggerDialog::meter () const
{
    // Without a processor the default Meter stands in, so labels and menus can still be built.
    if (processor == nullptr)
        return {};
    const auto sig = processor->timeSignature ();
    return Meter::fromSignature (sig.first, sig.second);
}

juce::String MidiTriggerDialog::formatBarBeat (double beat) const
{
    // barOffsetBeats is refreshed by timerTick, so a moved loop start shows in the labels from the
    // next tick.
    return triggersetup::formatBarBeat (beat, barOffsetBeats, meter ());
}

juce::String MidiTriggerDialog::keyName (const TriggerCueRecord& cue) const
{
    const auto spelling = processor != nullptr ? processor->keySpelling () : makeKeySpelling ({});
    // The note is clamped before it is spelled, so an out-of-range value still gets a name. With
    // all octaves on, the octave number is dropped, since it would no longer tell which keys fire.
    const int note = juce::jlimit (0, 127, cue.note);
    return cue.allOctaves ? pitchClassName (spelling, note) : spellNoteName (spelling, note, 0);
}

// The common end of an edit. onChange runs at once, so the cues and routes must already be
// consistent, and the size updated, when this is called.
void MidiTriggerDialog::changed ()
{
    if (onChange)
        onChange ();
    repaint ();
}

//============================================================================== operations
void MidiTriggerDialog::setLearnSlot (int row)
{
    // Both sides must move together. timerTick reads a local slot of 0 or more with a processor
    // slot below 0 as a finished learn, so setting only the local one would end the learn at the
    // next tick.
    state.learnSlot = row;
    if (processor != nullptr)
        processor->setTriggerLearnSlot (row);
}

// Ids carry the choice to applyKeyChoice: 1 to 128 for notes, 200 for any key, 300 for learn. A
// row that does not exist gives an empty menu.
juce::PopupMenu MidiTriggerDialog::buildKeyMenu (int row) const
{
    juce::PopupMenu menu;
    if (row < 0 || row >= (int) cues.size ())
        return menu;
    const auto& cue = cues[(size_t) row];
    const bool listening = state.learnSlot == row;
    menu.addItem (300, listening ? "Stop Learning" : "LEARN (play a key)", true, listening);
    menu.addSeparator ();
    menu.addItem (200, "ALL KEYS (any note)", true, cue.anyKey);
    menu.addSeparator ();
    const auto spelling = processor != nullptr ? processor->keySpelling () : makeKeySpelling ({});
    // Eleven submenus are needed for 128 notes, and the last holds only 120 to 127. Ids are the
    // note plus one because a dismissed menu reports 0: note 60 is item 61 under "Octave 5".
    for (int k = 0; k <= 10; ++k)
    {
        juce::PopupMenu octave;
        for (int note = 12 * k; note <= juce::jmin (127, 12 * k + 11); ++note)
            octave.addItem (note + 1, spellNoteName (spelling, note, 0), true, ! cue.anyKey && note == cue.note);
        menu.addSubMenu ("Octave " + juce::String (k), octave);
    }
    return menu;
}

void MidiTriggerDialog::showKeyMenu (int row)
{
    showMenu (buildKeyMenu (row), [this, row] (int id) { applyKeyChoice (row, id); });
}

void MidiTriggerDialog::applyKeyChoice (int row, int id)
{
    int slot = -1;
    const int before = state.learnSlot;
    if (! triggersetup::applyKeyChoice (state, row, id, slot))
        return;
    // The processor is told in all cases but one: a learn choice that left the slot where it was.
    // Picking a note thus sends the slot even if it did not change.
    if (slot != before || id != 300)
        setLearnSlot (slot);
    changed ();
}

juce::PopupMenu MidiTriggerDialog::buildEndMenu (int row) const
{
    juce::PopupMenu menu;
    if (row < 0 || row >= (int) cues.size ())
        return menu;
    const auto& cue = cues[(size_t) row];
    const auto m = meter ();
    // A negative endBeat is the mark for following the global loop end.
    menu.addItem (100, "Loop End (global)", true, cue.endBeat < 0.0);
    menu.addSeparator ();
    const char* const names[] = {"+1 Bar", "+2 Bars", "+4 Bars", "+8 Bars", "+16 Bars"};
    for (int id = 1; id <= 5; ++id)
    {
        const double v = endChoiceValue (cue, id, m);
        // Compared within 0.01 beat, because beats are doubles and the prompt shows them with two
        // decimals.
        menu.addItem (id, names[id - 1], true, cue.endBeat > 0.0 && std::abs (cue.endBeat - v) < 0.01);
    }
    menu.addSeparator ();
    menu.addItem (200, "Custom (beat)...");
    return menu;
}

void MidiTriggerDialog::applyEndChoice (int row, int id)
{
    if (row < 0 || row >= (int) cues.size ())
        return;
    auto& cue = cues[(size_t) row];
    // The custom item changes nothing by itself. It opens the prompt, and applyEndEntry finishes
    // the edit if OK is pressed. A cue without an end of its own is offered "16".
    if (id == 200)
    {
        askNumber ("Set End Beat", "Enter the end beat position:", "beat",
                   cue.endBeat > 0.0 ? juce::String (cue.endBeat, 2) : juce::String ("16"),
                   &MidiTriggerDialog::applyEndEntry, row);
        return;
    }
    // The helper's answer decides whether listeners are told, so a refused choice causes no change
    // notice.
    if (triggersetup::applyEndChoice (cue, id, meter ()))
        changed ();
}

// Returns -1 for a row that does not exist. Otherwise the end is worked out by the shared helper,
// with the notes when a processor is there and without them when not.
double MidiTriggerDialog::effectiveLoopEnd (int row) const
{
    if (row < 0 || row >= (int) cues.size ())
        return -1.0;
    if (processor == nullptr)
        return triggersetup::effectiveLoopEnd (cues[(size_t) row], meter (), nullptr);
    // A local copy, so the pointer handed on stays valid for the whole call.
    const auto notes = processor->notesCopy ();
    return triggersetup::effectiveLoopEnd (cues[(size_t) row], meter (), &notes);
}

juce::PopupMenu MidiTriggerDialog::buildLoopBackMenu (int row) const
{
    juce::PopupMenu menu;
    if (row < 0 || row >= (int) cues.size ())
        return menu;
    const auto& cue = cues[(size_t) row];
    const auto m = meter ();
    const double M = effectiveLoopEnd (row), s = cue.beat, k = cue.loopBack;
    menu.addItem (100, "Auto (start)", true, k < 0.0);
    menu.addSeparator ();
    // Choices measured from the end are listed only if the cue starts before that end.
    if (s < M)
    {
        const char* const names[] = {"1 Beat from End", "1 Bar from End", "2 Bars from End"};
        for (int id = 50; id <= 52; ++id)
        {
            const double v = loopBackChoiceValue (cue, id, m, M);
            // A loop back point must lie after the start. With a start at beat 4, a choice that
            // works out at 4 is greyed and one at 8 can be picked.
            const bool enabled = v > s;
            // The test for k >= 0 keeps Auto, stored as a negative value, from ticking an item,
            // and a greyed item is not ticked either.
            menu.addItem (id, names[id - 50], enabled, k >= 0.0 && enabled && std::abs (k - v) < 0.01);
        }
        menu.addSeparator ();
    }
    const char* const bars[] = {"Bar 2", "Bar 3", "Bar 5", "Bar 9"};
    for (int id = 1; id <= 4; ++id)
    {
        // These bars are fixed positions and stay enabled whatever the cue's start is.
        const double v = loopBackChoiceValue (cue, id, m, M);
        menu.addItem (id, bars[id - 1], true, k >= 0.0 && std::abs (k - v) < 0.01);
    }
    menu.addSeparator ();
    menu.addItem (200, "Custom (beat)...");
    return menu;
}

void MidiTriggerDialog::applyLoopBackChoice (int row, int id)
{
    if (row < 0 || row >= (int) cues.size ())
        return;
    auto& cue = cues[(size_t) row];
    if (id == 200)
    {
        const auto m = meter ();
        // Offers the present value, or one bar after the start when the cue is on Auto: a start at
        // beat 4 with 4 beats per bar suggests "8.00".
        askNumber ("Set Loop Back Beat", "Enter the beat position to loop back to:", "beat",
                   juce::String (cue.loopBack >= 0.0 ? cue.loopBack : cue.beat + m.beatsPerBar, 2),
                   &MidiTriggerDialog::applyLoopBackEntry, row);
        return;
    }
    // The loop end is worked out again here instead of being carried over from the menu, since the
    // cue or notes may have changed while it was open.
    if (triggersetup::applyLoopBackChoice (cue, id, meter (), effectiveLoopEnd (row)))
        changed ();
}

juce::PopupMenu MidiTriggerDialog::buildSyncMenu (int row) const
{
    juce::PopupMenu menu;
    if (row < 0 || row >= (int) cues.size ())
        return menu;
    // Clamped so that an item is ticked even for a stored value out of range: 9 ticks the last
    // one.
    const int current = juce::jlimit (0, 7, cues[(size_t) row].sync);
    for (int i = 0; i < syncCount; ++i)
        menu.addItem (400 + i, syncMenuText (i), true, i == current);
    return menu;
}

void MidiTriggerDialog::applySyncChoice (int row, int id)
{
    // Checks the id as well as the row, so the subtraction below can only store 0 to 7.
    if (row < 0 || row >= (int) cues.size () || id < 400 || id >= 400 + syncCount)
        return;
    cues[(size_t) row].sync = id - 400;
    changed ();
}

void MidiTriggerDialog::applyStartEntry (int row, int result, const juce::String& t)
{
    // Result 1 is the OK button of askNumber. The row is checked again because cues can be deleted
    // while the prompt is open. The tests run left to right, so the cue is touched only after both
    // have passed.
    if (result == 1 && row >= 0 && row < (int) cues.size () && applyStartValue (cues[(size_t) row], leadingNumber (t)))
        changed ();
}

void MidiTriggerDialog::applyEndEntry (int row, int result, const juce::String& t)
{
    if (result == 1 && row >= 0 && row < (int) cues.size () && applyEndValue (cues[(size_t) row], leadingNumber (t)))
        changed ();
}

void MidiTriggerDialog::applyLoopBackEntry (int row, int result, const juce::String& t)
{
    if (result == 1 && row >= 0 && row < (int) cues.size ()
        && applyLoopBackValue (cues[(size_t) row], leadingNumber (t)))
        changed ();
}

void MidiTriggerDialog::applyRenameEntry (int row, int result, const juce::String& t)
{
    // An empty name is ignored, so confirming a cleared field keeps the old one.
    if (result != 1 || row < 0 || row >= (int) cues.size () || t.isEmpty ())
        return;
    cues[(size_t) row].name = t;
    changed ();
}

void MidiTriggerDialog::showMenu (juce::PopupMenu menu, std::function<void (int)> apply)
{
    // The menu answers after this method has returned, and the window may be gone by then. The
    // weak reference turns null in that case; id 0 means the menu was dismissed.
    juce::WeakReference<MidiTriggerDialog> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options ().withMousePosition (),
                        [self, apply = std::move (apply)] (int id)
                        {
                            if (self != nullptr && id != 0)
                                apply (id);
                        });
}

// Shared by the number prompts and by renaming. It returns at once, and the chosen member function
// gets the row, the result and the text later.
void MidiTriggerDialog::askNumber (const juce::String& title, const juce::String& message, const juce::String& field,
                                   const juce::String& value,
                                   void (MidiTriggerDialog::*apply) (int, int, const juce::String&), int row)
{
    auto* alert = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, this);
    alert->addTextEditor (field, value);
    // The numbers given to the buttons are the results the entry methods see: 1 to accept, 0 to
    // leave things as they are.
    alert->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::WeakReference<MidiTriggerDialog> self (this);
    // The last argument makes the modal manager delete the alert when it is dismissed. The
    // callback runs before that, so it may still read the text field. It runs for Cancel too,
    // which is why the entry methods test the result.
    alert->enterModalState (true,
                            juce::ModalCallbackFunction::create (
                                [self, alert, field, apply, row] (int result)
                                {
                                    if (self != nullptr)
                                        (self.get ()->*apply) (row, result, alert->getTextEditorContents (field));
                                }),
                            true);
}

//============================================================================== timer
void MidiTriggerDialog::timerTick ()
{
    if (processor == nullptr)
        return;
    // loopStartBar counts from 1, so bar 3 with 4 beats per bar gives an offset of 8 beats.
    barOffsetBeats = (processor->loopStartBar () - 1.0) * meter ().beatsPerBar;
    const int r = state.learnSlot;
    // The processor clears its slot when a key has arrived, while ours still names the row. That
    // difference is the only signal that the learn has ended.
    if (r >= 0 && processor->triggerLearnSlot () < 0)
    {
        // Only the local slot is cleared, as the processor's is already below 0. learnedRow makes
        // paintRow show "Learned" on that row.
        state.learnSlot = -1;
        state.learnedRow = r;
        const auto processorCues = processor->triggerCues ();
        if (r < (int) cues.size () && r < (int) processorCues.size ())
        {
            // Only the two fields a learn can set are copied, so other edits made here to the cue
            // are not overwritten. The test above covers both lists, which may differ in length.
            cues[(size_t) r].note = processorCues[(size_t) r].note;
            cues[(size_t) r].anyKey = processorCues[(size_t) r].anyKey;
        }
        if (onChange)
            onChange ();
    }
    int source = 0, cc = 1;
    if (processor->takeLearnedModSource (source, cc))
    {
        // Reading and clearing go together, so one request is answered by one source.
        // sourceLearnWaiting says that a source was asked for, sourceLearnRoute which route asked;
        // the second can be -1 while the first is still true, after that route was deleted.
        const int waiting = std::exchange (sourceLearnRoute, -1);
        // A source that lands just after a cancel is no answer to anything this window asked.
        bool apply = std::exchange (sourceLearnWaiting, false);
        if (apply && waiting >= 0 && waiting < (int) routes.size ())
        {
            routes[(size_t) waiting].source = source;
            // Only source 5 is a numbered controller. Other sources leave the stored controller
            // number as it was.
            if (source == 5)
                routes[(size_t) waiting].sourceCC = cc;
        }
        else if (apply && (int) routes.size () < triggerroutes::maxRoutes)
        {
            // The route waiting for it went meanwhile: the source starts a route of its own.
            auto route = triggerroutes::newRoute ();
            route.source = source;
            route.sourceCC = source == 5 ? cc : 1;
            routes.push_back (route);
            // A route was added, so the window must grow before onChange and the repaint below.
            updateSize ();
        }
        else
        {
            // Nobody was waiting, or the routes are at their maximum: the source is dropped and
            // listeners are not told.
            apply = false;
        }
        if (apply && onChange)
            onChange ();
    }
    // Runs on each tick, changed or not, because the pulse, the playing marks and the live dots
    // have no other trigger.
    repaint ();
}

//============================================================================== presses
bool MidiTriggerDialog::rowVisible (int row) const
{
    if (row < 0 || row >= (int) paintedAreas.rows.size ())
        return false;
    // A row scrolled wholly out of the list keeps its rectangle, so it must be ruled out here
    // before it can be hit.
    return paintedAreas.list.intersects (paintedAreas.rows[(size_t) row].row);
}

// Finds the row whose chosen area, picked by member pointer, contains p. grow widens small targets
// in logical units: 4 at scale 1.5 is 6 pixels on each side. If widened areas overlap, the upper
// row wins.
int MidiTriggerDialog::rowAt (juce::Point<float> p, Rect RowAreas::*area, float grow) const
{
    // Tested first because a half-scrolled row has areas reaching beyond the clipped list, over
    // the switches or the matrix.
    if (! paintedAreas.list.contains (p))
        return -1;
    for (int i = 0; i < (int) paintedAreas.rows.size (); ++i)
        if (rowVisible (i) && (paintedAreas.rows[(size_t) i].*area).expanded (grow * uiScale).contains (p))
            return i;
    return -1;
}

// Works through the areas from the last paint and stops at the first hit, so the order of the
// tests decides what wins. It takes a plain point and flags, not a mouse event.
void MidiTriggerDialog::pressAt (juce::Point<float> p, bool right, bool docked)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& a = paintedAreas;
    const float s = uiScale;
    if (a.close.contains (p))
    {
        if (onClose)
            onClose ();
        return;
    }
    if (a.popOut.contains (p))
    {
        if (onPopOut)
            onPopOut ();
        return;
    }
    // The close and pop-out buttons lie inside this strip, so they have to be tested before it.
    if (docked && p.y < 38.0f * s)
        return; // the drag zone
    if (a.loopWhileHeld.contains (p))
    {
        state.loopWhileHeld = ! state.loopWhileHeld;
        return changed ();
    }
    if (a.tieAtLoop.contains (p))
    {
        state.tieAtLoop = ! state.tieAtLoop;
        return changed ();
    }
    if (a.monoPoly.contains (p))
    {
        // The left half means 0, mono, and the right half 1, poly. The mode belongs to the
        // processor, so without one the press alters nothing.
        if (processor != nullptr)
            processor->setTriggerPolyMode (p.x < a.monoPoly.getCentreX () ? 0 : 1);
        return changed ();
    }
    if (a.matrixHeader.contains (p))
    {
        if (processor != nullptr)
        {
            // The open flag also lives in the processor. updateSize comes after the flip because
            // it reads the new state to find the height.
            processor->setModMatrixExpanded (! processor->modMatrixExpanded ());
            updateSize ();
        }
        return repaint ();
    }
    // Route controls and the add button count only while the matrix is open.
    if (isMatrixOpen ())
    {
        if (a.addRoute.contains (p))
        {
            // At the limit the button is still painted, greyed, so the press is swallowed here.
            if ((int) routes.size () >= triggerroutes::maxRoutes)
                return;
            routes.push_back (triggerroutes::newRoute ());
            updateSize ();
            return changed ();
        }
        if (int r = routeAt (p, &RouteAreas::del); r >= 0)
        {
            // Erasing moves later routes down by one, so a stored index has to be corrected at
            // once: with a learn waiting on route 3, deleting route 1 makes it 2.
            routes.erase (routes.begin () + r);
            // A learn waiting on a later route follows it up; one on this route now makes a route of its own.
            if (sourceLearnRoute == r)
                sourceLearnRoute = -1;
            else if (sourceLearnRoute > r)
                --sourceLearnRoute;
            updateSize ();
            return changed ();
        }
        if (int r = routeAt (p, &RouteAreas::source); r >= 0)
            return showSourceMenu (r);
        if (int r = routeAt (p, &RouteAreas::target); r >= 0)
            return showTargetMenu (r);
        if (int r = routeAt (p, &RouteAreas::curve); r >= 0)
            return openCurveEditor (r);
        if (int r = routeAt (p, &RouteAreas::mode); r >= 0)
        {
            // Left half Ovr, right half Add, split at the centre just as paintRoute draws them.
            routes[(size_t) r].override = p.x < a.routes[(size_t) r].mode.getCentreX ();
            return changed ();
        }
        if (int r = routeAt (p, &RouteAreas::anchor); r >= 0)
        {
            // The press already sets the value; mouseDrag goes on with the same route until
            // mouseUp clears it. Shift is read from the current modifiers, as no event is passed
            // in.
            anchorDragRoute = r;
            setAnchorFrom (r, p, juce::ModifierKeys::currentModifiers.isShiftDown ());
            return;
        }
    }
    // The button scrolls with the rows, so it must be both painted and inside the visible list. At
    // maxCues paint leaves its area empty.
    if ((int) cues.size () < maxCues && ! a.addTrigger.isEmpty () && a.addTrigger.contains (p) && a.list.contains (p))
    {
        // A pair of -1 is passed when there is no range provider. The window is resized only if a
        // trigger was really added.
        if (addTrigger (state, rangeProvider ? rangeProvider () : std::pair<double, double> (-1.0, -1.0)))
        {
            updateSize ();
            changed ();
        }
        return;
    }
    // The marks and boxes are tested before the row itself, whose area covers the whole card. The
    // dot gets 4 extra units on each side, making the 16-unit circle a 24-unit target.
    if (int r = rowAt (p, &RowAreas::dot, 4.0f); r >= 0)
    {
        cues[(size_t) r].enabled = ! cues[(size_t) r].enabled;
        return changed ();
    }
    if (int r = rowAt (p, &RowAreas::key, 0.0f); r >= 0)
    {
        if (right)
        {
            // A right click on the row that is already listening stops the learn; on another row
            // it moves the learn there.
            setLearnSlot (state.learnSlot == r ? -1 : r);
            return changed ();
        }
        return showKeyMenu (r);
    }
    if (int r = rowAt (p, &RowAreas::start, 0.0f); r >= 0)
        return askNumber ("Set Start Beat", "Enter the beat position for this trigger:", "beat",
                          juce::String (cues[(size_t) r].beat, 2), &MidiTriggerDialog::applyStartEntry, r);
    if (int r = rowAt (p, &RowAreas::end, 0.0f); r >= 0)
        return showMenu (buildEndMenu (r), [this, r] (int id) { applyEndChoice (r, id); });
    if (int r = rowAt (p, &RowAreas::loopBack, 0.0f); r >= 0)
        return showMenu (buildLoopBackMenu (r), [this, r] (int id) { applyLoopBackChoice (r, id); });
    if (int r = rowAt (p, &RowAreas::sync, 0.0f); r >= 0)
    {
        if (right)
            return showMenu (buildSyncMenu (r), [this, r] (int id) { applySyncChoice (r, id); });
        cues[(size_t) r].sync = nextSync (cues[(size_t) r].sync);
        return changed ();
    }
    // With any key set there is no octave box, so the press goes on to the tests below.
    if (int r = rowAt (p, &RowAreas::oct, 4.0f); r >= 0 && ! cues[(size_t) r].anyKey)
    {
        cues[(size_t) r].allOctaves = ! cues[(size_t) r].allOctaves;
        return changed ();
    }
    if (int r = rowAt (p, &RowAreas::status, 0.0f); r >= 0)
        return showKeyMenu (r);
    if (int r = rowAt (p, &RowAreas::del, 4.0f); r >= 0)
    {
        bool learnStopped = false;
        deleteTrigger (state, r, learnStopped);
        // deleteTrigger may alter state.learnSlot. The processor is told if the learn ended, and
        // also if one is still running, because its row number can change with the deletion.
        if (learnStopped || state.learnSlot >= 0)
            setLearnSlot (state.learnSlot);
        updateSize ();
        return changed ();
    }
    // Must stay last among the row tests: tried earlier, it would swallow presses on the boxes
    // inside the card. A second press on the selected row clears the selection.
    if (int r = rowAt (p, &RowAreas::row, 3.0f); r >= 0)
    {
        state.selectedRow = state.selectedRow == r ? -1 : r;
        return changed ();
    }
    repaint ();
}

void MidiTriggerDialog::mouseDown (const juce::MouseEvent& e)
{
    const bool docked = ! isPoppedOut;
    dragging = false;
    const auto& a = paintedAreas;
    // Docked, the top 38 units move the panel, apart from the two buttons in them. Popped out, the
    // strip is an ordinary area and the press goes to pressAt.
    if (docked && e.position.y < 38.0f * uiScale && ! a.close.contains (e.position) && ! a.popOut.contains (e.position))
    {
        dragging = true;
        dragger.startDraggingComponent (this, e);
        return;
    }
    pressAt (e.position, e.mods.isPopupMenu (), docked);
}

int MidiTriggerDialog::routeAt (juce::Point<float> p, Rect RouteAreas::*area) const
{
    if (! paintedAreas.routeList.contains (p))
        return -1;
    // Bounded by both lists, because a route may have been erased since the last paint and its old
    // rectangle would then name a route that is gone.
    for (int i = 0; i < (int) paintedAreas.routes.size () && i < (int) routes.size (); ++i)
        if ((paintedAreas.routes[(size_t) i].*area).contains (p))
            return i;
    return -1;
}

void MidiTriggerDialog::setAnchorFrom (int r, juce::Point<float> p, bool snap)
{
    if (r < 0 || r >= (int) routes.size () || r >= (int) paintedAreas.routes.size ())
        return;
    const double v = triggerroutes::anchorAt (p.x, paintedAreas.routes[(size_t) r].anchor, snap);
    // A negative result means there is no usable value at this point, and the anchor stays as it
    // is.
    if (v < 0.0)
        return;
    routes[(size_t) r].anchor = v;
    changed ();
}

void MidiTriggerDialog::showSourceMenu (int r)
{
    if (r < 0 || r >= (int) routes.size ())
        return;
    const bool armed = processor != nullptr && processor->modSourceLearnArmed ();
    // The cues and the armed state are read when the menu opens, so the learn item matches the
    // processor at that moment.
    showMenu (triggerroutes::sourceMenu (routes[(size_t) r], cues, armed, processor != nullptr),
              [this, r] (int id) { applySourceChoice (r, id); });
}

void MidiTriggerDialog::showTargetMenu (int r)
{
    if (r < 0 || r >= (int) routes.size ())
        return;
    showMenu (triggerroutes::targetMenu (routes[(size_t) r]), [this, r] (int id) { applyTargetChoice (r, id); });
}

void MidiTriggerDialog::applySourceChoice (int r, int id)
{
    if (r < 0 || r >= (int) routes.size ())
        return;
    if (id == 1)
    {
        if (processor != nullptr)
        {
            // Id 1 switches the learn on or off. Switching it off clears both local marks, so a
            // source arriving just afterwards is taken by timerTick but not applied.
            const bool arm = ! processor->modSourceLearnArmed ();
            processor->setModSourceLearnArmed (arm);
            sourceLearnRoute = arm ? r : -1;
            sourceLearnWaiting = arm;
        }
        return repaint ();
    }
    if (triggerroutes::applySourceChoice (routes[(size_t) r], id))
        changed ();
}

// Gives the route's present input as 0 to 1, for the dot on the small curve and for the curve
// editor. Without a processor, for a source outside 1 to 6 or when the processor reports a
// negative value, it is 0.
double MidiTriggerDialog::liveInputValue (int r) const
{
    if (processor == nullptr || r < 0 || r >= (int) routes.size ())
        return 0.0;
    const auto& route = routes[(size_t) r];
    if (route.source < 1 || route.source > 6)
        return 0.0;
    const int raw = processor->liveModInput (route.source, juce::jlimit (0, 127, route.sourceCC));
    if (raw < 0)
        return 0.0;
    // Sources 1 and 4 are 14-bit bends, the others 7-bit. A centred bend of 8192 gives 8192 /
    // 16383, about 0.5, and a controller at 64 gives 64 / 127, about 0.504.
    const bool bend = route.source == 1 || route.source == 4;
    return juce::jlimit (0.0, 1.0, (double) raw / (bend ? 16383.0 : 127.0));
}

void MidiTriggerDialog::openCurveEditor (int r)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (r < 0 || r >= (int) routes.size ())
        return;
    // At most one editor is open. Closing the old one also resets curveRoute before it is set for
    // the new route.
    closeCurveEditor ();
    auto& route = routes[(size_t) r];
    // Has to come before setRoute and the backup below, so that both see a usable curve.
    triggerroutes::ensureCurve (route);
    curveEditor = std::make_unique<ModCurveEditor> ();
    auto& e = *curveEditor;
    e.setRoute (route, route.target);
    // Indexed by source. The empty entry is 5, whose caption is built from its controller number
    // instead; a source out of range falls back to "Input".
    static const char* const inputs[] = {"Input", "MPE Note Bend", "Pressure", "Slide (CC74)", "Pitch Wheel",
                                         "",      "Velocity"};
    e.inputCaption = route.source == 5
                         ? "CC " + juce::String (route.sourceCC)
                         : juce::String (inputs[route.source >= 0 && route.source <= 6 ? route.source : 0]);
    static const char* const outputs[] = {"Output", "Pitch (st)", "Pressure", "Slide", "Output", "Velocity"};
    e.outputCaption = outputs[route.target >= 0 && route.target <= 5 ? route.target : 0];
    e.anchorInput = route.anchor;
    e.overrideOutput = route.override;
    e.liveInput = [this, r] { return liveInputValue (r); };
    curveRoute = r;
    // Edits reach the route while the editor is open, so the old curve and range are copied here
    // for Cancel to put back.
    keptCurve = route.curve;
    keptMin = route.outMin;
    keptMax = route.outMax;
    e.onCurveChange = [this]
    {
        // The route is looked up by index on each call and not held by reference, because adding
        // or erasing routes can move them in memory.
        if (curveEditor == nullptr || curveRoute < 0 || curveRoute >= (int) routes.size ())
            return;
        auto& target = routes[(size_t) curveRoute];
        target.curve = curveEditor->canvas.points;
        target.outMin = curveEditor->rangeMin;
        target.outMax = curveEditor->rangeMax;
        changed ();
    };
    e.onApply = [this]
    {
        // Nothing to copy: onCurveChange has already written each edit into the route.
        closeCurveEditor ();
        repaint ();
    };
    e.onCancel = [this]
    {
        // The old values go back before closeCurveEditor, which resets curveRoute and with it the
        // knowledge of which route to restore.
        if (curveRoute >= 0 && curveRoute < (int) routes.size ())
        {
            auto& target = routes[(size_t) curveRoute];
            target.curve = keptCurve;
            target.outMin = keptMin;
            target.outMax = keptMax;
        }
        closeCurveEditor ();
        changed ();
    };
    // Placed in the parent when there is one, since the editor is 410 units high and this window
    // starts at 374, so as our child it could be cut off.
    auto* parent = getParentComponent () != nullptr ? getParentComponent () : static_cast<juce::Component*> (this);
    const float s = currentUiScale ();
    e.setSize ((int) (370.0f * s), (int) (410.0f * s));
    e.setCentrePosition (parent->getLocalBounds ().getCentre ());
    parent->addAndMakeVisible (e);
    e.toFront (false);
}

void MidiTriggerDialog::closeCurveEditor ()
{
    if (curveEditor == nullptr)
        return;
    // Reset first, so a curve change reported while the editor is being taken down finds no route
    // to write to.
    curveRoute = -1;
    if (auto* parent = curveEditor->getParentComponent ())
        parent->removeChildComponent (curveEditor.get ());
    curveEditor->setVisible (false);
    // The editor's own button may be the caller: it goes on the message loop, and nothing calls
    // it meanwhile (it is out of every parent).
    std::shared_ptr<ModCurveEditor> later (curveEditor.release ());
    // The lambda has an empty body; its captured pointer is the last owner, and the editor is
    // deleted when the message has run. It is a shared pointer because the function object must be
    // copyable.
    juce::MessageManager::callAsync ([later] {});
}

void MidiTriggerDialog::applyTargetChoice (int r, int id)
{
    if (r >= 0 && r < (int) routes.size () && triggerroutes::applyTargetChoice (routes[(size_t) r], id))
        changed ();
}

void MidiTriggerDialog::mouseDrag (const juce::MouseEvent& e)
{
    // An anchor drag takes precedence over moving the window. Shift is read afresh on each move,
    // so snapping can be switched in the middle of a drag.
    if (anchorDragRoute >= 0)
        return setAnchorFrom (anchorDragRoute, e.position, e.mods.isShiftDown ());
    if (dragging && ! isPoppedOut)
        dragger.dragComponent (this, e, nullptr);
}

void MidiTriggerDialog::mouseUp (const juce::MouseEvent& e)
{
    // Ends both kinds of drag, whichever was running.
    dragging = false;
    anchorDragRoute = -1;
    updateHoverCursor (e.position);
}

void MidiTriggerDialog::mouseMove (const juce::MouseEvent& e)
{
    updateHoverCursor (e.position);
}

void MidiTriggerDialog::mouseExit (const juce::MouseEvent&)
{
    // A point outside the window, so no area counts as hovered at the next paint.
    hoverPoint = {-1.0f, -1.0f};
    repaint ();
}

void MidiTriggerDialog::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The two presses of the double click have already reached pressAt, where they toggled the
    // row's selection and toggled it back. The prompt therefore opens with the selection as it
    // was.
    if (int r = rowAt (e.position, &RowAreas::name, 0.0f); r >= 0)
    {
        askNumber ("Rename Trigger", "Enter a name for this trigger:", "name", rowName (cues[(size_t) r], r),
                   &MidiTriggerDialog::applyRenameEntry, r);
        return;
    }
    // A double click away from a name clears the selection.
    if (state.selectedRow >= 0)
    {
        state.selectedRow = -1;
        changed ();
    }
}

void MidiTriggerDialog::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    if (paintedAreas.list.contains (e.position))
    {
        // Only the upper end is limited here. The lower end depends on the content height, which
        // paint works out before it clamps listScroll again.
        listScroll = juce::jmax (0.0f, listScroll - w.deltaY * 80.0f);
        repaint ();
    }
    else if (isMatrixOpen () && e.position.y > paintedAreas.matrixHeader.getBottom ())
    {
        // Each route takes 34 units and 130 are visible: five routes overflow by 170 - 130 = 40,
        // while three fit and the wheel does nothing.
        const float overflow = (float) routes.size () * 34.0f - 130.0f;
        if (overflow > 0.0f)
        {
            routeScroll = juce::jlimit (0.0f, overflow, routeScroll - w.deltaY * 60.0f);
            repaint ();
        }
    }
}

bool MidiTriggerDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();
    // Only plain Escape closes the window. Other keys are reported as unused, so they can be
    // handled elsewhere.
    if (key.getKeyCode () == juce::KeyPress::escapeKey && ! mods.isShiftDown () && ! mods.isCtrlDown ()
        && ! mods.isAltDown ())
    {
        if (onClose)
            onClose ();
        return true;
    }
    return false;
}

void MidiTriggerDialog::updateHoverCursor (juce::Point<float> p)
{
    const auto& a = paintedAreas;
    bool hand = a.close.contains (p) || a.loopWhileHeld.contains (p) || a.tieAtLoop.contains (p)
                || a.monoPoly.contains (p) || (! a.addTrigger.isEmpty () && a.addTrigger.contains (p));
    // The hand shows over the whole card, because a press anywhere on it does something, if only
    // selecting the row.
    hand = hand || rowAt (p, &RowAreas::row, 0.0f) >= 0;
    setMouseCursor (hand ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // Repaints only when the pointer really moved, as mouseUp also comes through here.
    if (hoverPoint != p)
    {
        hoverPoint = p;
        repaint ();
    }
}

//============================================================================== help texts
juce::String MidiTriggerDialog::getTooltip ()
{
    return tooltipAt (getMouseXYRelative ().toFloat ());
}

// Answers from the last painted areas, row controls first, and returns an empty string where
// nothing matches.
juce::String MidiTriggerDialog::tooltipAt (juce::Point<float> p) const
{
    const auto& a = paintedAreas;
    if (rowAt (p, &RowAreas::key, 0.0f) >= 0)
        return helpText ({"Which MIDI note fires this trigger.",
                          "Click to pick a note.  Right-click: LEARN - play a key and it assigns itself.",
                          "TIP: ANY KEY fires from every note - right for a single one-shot cue."});
    // With any key set there is no octave box to explain, so the search goes on.
    if (int r = rowAt (p, &RowAreas::oct, 0.0f); r >= 0 && ! cues[(size_t) r].anyKey)
        return helpText ({"Fire from this note in EVERY octave.", "Off, only the exact note fires."});
    if (rowAt (p, &RowAreas::start, 0.0f) >= 0)
        return helpText (
            {"Where this cue starts playing.", "Click to type a bar:beat, or drag its marker in the ruler."});
    if (rowAt (p, &RowAreas::end, 0.0f) >= 0)
        return helpText ({"Where this cue stops.", "Loop End follows the pattern's own loop marker."});
    if (rowAt (p, &RowAreas::loopBack, 0.0f) >= 0)
        return helpText ({"Where a held loop jumps back to - which need not be the start.", "Auto returns to Start.",
                          "TIP: put it after the attack to loop a sustain without re-striking it."});
    if (rowAt (p, &RowAreas::sync, 0.0f) >= 0)
        return helpText ({"Keep this phrase locked to the song's bars.", "",
                          "Off:  every trigger starts the phrase from its top.",
                          "Synced:  the phrase runs with the bar grid and the key GATES it - trigger mid-bar and "
                          "you drop in mid-phrase, always in time.",
                          "",
                          "TIP: match the sync length to the phrase length (4-bar phrase - 4 bars). Click "
                          "cycles, right-click lists."});
    if (rowAt (p, &RowAreas::dot, 0.0f) >= 0)
        return "Mute or unmute this trigger.";
    if (rowAt (p, &RowAreas::status, 0.0f) >= 0)
        return "Listen for the next note you play and assign it.";
    if (rowAt (p, &RowAreas::del, 0.0f) >= 0)
        return "Delete this trigger.";
    if (a.loopWhileHeld.contains (p))
        return "Hold the key and the cue repeats until you release it.";
    if (a.monoPoly.contains (p))
        return helpText (
            {"MONO: one cue at a time - a new one replaces it.", "POLY: cues overlap, each with its own playhead."});
    if ((int) cues.size () < maxCues && a.addTrigger.contains (p))
        return helpText ({"Add a trigger.", "TIP: it takes its range from the red ruler selection if there is one, "
                                            "otherwise from the selected notes."});
    // While the matrix is closed paint leaves the route list empty, so routeAt finds nothing and
    // none of these tips can appear.
    if (routeAt (p, &RouteAreas::source) >= 0)
        return helpText ({"What drives this route.",
                          "Velocity is the trigger key's strike; MPE and controllers are streams you move while "
                          "the phrase plays.",
                          "TIP: Learn listens for the next control you touch."});
    if (routeAt (p, &RouteAreas::target) >= 0)
        return "What the source moves - pitch, pressure, slide, a CC, or velocity - across every voice the route "
               "covers.";
    if (routeAt (p, &RouteAreas::curve) >= 0)
        return helpText ({"The transfer curve from input to output.", "Click to shape it.",
                          "The green dot rides the LIVE input, so you can see exactly where you are on the curve "
                          "while playing."});
    if (routeAt (p, &RouteAreas::mode) >= 0)
        return helpText ({"Ovr REPLACES what the notes drew with the incoming value.",
                          "Add BENDS around the drawn value from the anchor point, so the sketch stays and your "
                          "hand leans on it."});
    if (routeAt (p, &RouteAreas::anchor) >= 0)
        return helpText ({"Add mode's rest point.", "Lowest: input only ever pushes up.",
                          "Highest: input only ever pulls down.", "Middle: bends both ways around the sketch."});
    if (routeAt (p, &RouteAreas::del) >= 0)
        return "Remove this route.";
    if (isMatrixOpen () && a.addRoute.contains (p))
        return helpText ({"Add a modulation route.", "A source you play drives a playback parameter through a "
                                                     "shapeable curve, live, while phrases run."});
    if (a.matrixHeader.contains (p))
        return helpText ({"Live modulation while triggering.",
                          "Route wheels, pressure, slide or the trigger key's velocity onto pitch, pressure, slide "
                          "or any CC - on top of what the sketch already plays."});
    return {};
}

//============================================================================== painting
void MidiTriggerDialog::paint (juce::Graphics& g)
{
    const float s = uiScale;
    const float W = (float) getWidth (), H = (float) getHeight ();
    // Takes logical units and returns pixels. Code below that starts from W, H or T is already in
    // pixels and scales its other numbers by hand.
    const auto R = [s] (float x, float y, float w, float h) { return Rect (x * s, y * s, w * s, h * s); };
    const auto hovered = [this] (Rect r) { return r.contains (hoverPoint); };
    const auto acc = accent ();
    auto& a = paintedAreas;
    // Clears the areas of the last paint. Anything not drawn this time keeps an empty rectangle
    // and cannot be hit, which is what removes the controls of a closed matrix or of deleted rows.
    a = {};

    // Frame.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff11161f), 0.0f, juce::Colour (0xff0a0d15), H));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 2.0f * s);
    g.setColour (juce::Colour (0xff2a3548));
    g.drawRoundedRectangle (Rect (0.0f, 0.0f, W, H).reduced (0.5f * s), 2.0f * s, 1.0f * s);
    g.setColour (juce::Colour (0x10ffffff));
    g.fillRect (R (2.0f, 0.0f, W / s - 4.0f, 1.0f));

    // Header.
    text (g, "MIDI Trigger Setup", Rect (14.0f * s, 10.0f * s, W - 56.0f * s, 24.0f * s), appBoldFont (16.0f),
          juce::Colours::white, juce::Justification::centredLeft);
    // The six grip dots mark the drag strip, which works only while docked.
    if (! isPoppedOut)
    {
        g.setColour (juce::Colour (0x28ffffff));
        for (int i = -1; i <= 1; ++i)
            for (float y : {12.0f, 17.0f})
                g.fillEllipse (W / 2.0f + (7.0f * (float) i - 1.0f) * s, y * s, 2.5f * s, 2.5f * s);
    }
    a.close = Rect (W - 38.0f * s, 10.0f * s, 24.0f * s, 24.0f * s);
    drawCloseGlyph (g, a.close, hovered (a.close));
    a.popOut = Rect (W - 66.0f * s, 10.0f * s, 24.0f * s, 24.0f * s);
    drawIconButton (g, isPoppedOut ? dockIcon : popOutIcon, a.popOut, hovered (a.popOut));

    // Switch row.
    const auto pill = [&] (Rect r, const juce::String& label, bool on)
    {
        const auto b = r.reduced (0.5f * s);
        if (on)
        {
            g.setColour (acc.withAlpha ((juce::uint8) 0x29));
            g.fillRoundedRectangle (b, 4.0f * s);
            g.setColour (acc.withAlpha ((juce::uint8) 0xa6));
            g.drawRoundedRectangle (b, 4.0f * s, 1.1f * s);
        }
        else
        {
            const bool h = hovered (r);
            g.setColour (juce::Colour (h ? 0xff19202e : 0xff141a26));
            g.fillRoundedRectangle (b, 4.0f * s);
            g.setColour (juce::Colour (h ? 0xff33405a : 0xff243040));
            g.drawRoundedRectangle (b, 4.0f * s, 0.8f * s);
        }
        text (g, label, r, appBoldFont (9.5f), on ? juce::Colours::white : mutedColour);
    };
    text (g, "Loop While Held", R (14, 36, 130, 22), appFont (11.0f), juce::Colour (0xff94a3b8),
          juce::Justification::centredLeft);
    a.loopWhileHeld = R (144, 37, 46, 20);
    pill (a.loopWhileHeld, state.loopWhileHeld ? "ON" : "OFF", state.loopWhileHeld);
    text (g, "Tie At Loop", R (204, 36, 80, 22), appFont (11.0f), juce::Colour (0xff94a3b8),
          juce::Justification::centredLeft);
    a.tieAtLoop = R (284, 37, 46, 20);
    pill (a.tieAtLoop, state.tieAtLoop ? "ON" : "OFF", state.tieAtLoop);
    a.monoPoly = Rect (W - 114.0f * s, 37.0f * s, 100.0f * s, 20.0f * s);
    const bool poly = processor != nullptr && processor->triggerPolyMode () == 1;
    // Two pills fill the halves of one area; pressAt tells them apart by the centre line.
    pill (a.monoPoly.withWidth (a.monoPoly.getWidth () / 2.0f), "MONO", ! poly);
    pill (a.monoPoly.withTrimmedLeft (a.monoPoly.getWidth () / 2.0f), "POLY", poly);

    // Trigger list.
    const bool open = isMatrixOpen ();
    // Height of the matrix section: 34 per route up to 130, plus 54 for its header and add button,
    // or 36 when closed. Two routes give 68 + 54 = 122.
    const float M = open ? (float) juce::jmin (130, (int) routes.size () * 34) + 24.0f + 30.0f : 36.0f;
    // Top of that section in pixels, measured from the bottom edge, with 24 units allowed below
    // it. paintMatrix receives it as it is.
    const float T = H - (M + 24.0f) * s;
    VoiceStyle::drawHeading (g, R (14, 60, W / s - 28, 12).toNearestInt (), "TRIGGERS", 1.0f);
    // The list gets what is left between y = 74 and the matrix section. At 374 units with the
    // matrix closed it is 374 - 36 - 24 - 74 = 240. It never goes below zero.
    const float L = juce::jmax (0.0f, H / s - M - 24.0f - 74.0f);
    a.list = R (14, 74, W / s - 28, L);
    const int rows = (int) cues.size ();
    // A row takes 62 units, 60 for the card and 2 between cards, and 32 are kept for the add
    // button. Five rows need 342, so a list of 240 can scroll by 102.
    const float content = (float) rows * 62.0f + 32.0f;
    // The final limit on scrolling. Applied at each paint, it also pulls the list back after rows
    // were deleted or the window changed size.
    listScroll = juce::jlimit (0.0f, juce::jmax (0.0f, content - L), listScroll);
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (a.list.toNearestInt ());
        // paintRow writes into the entry of its own row, so the entries must exist before the
        // loop.
        a.rows.resize ((size_t) rows);
        for (int r = 0; r < rows; ++r)
            paintRow (g, r, 74.0f + 62.0f * (float) r - listScroll);
        if (rows < maxCues)
        {
            // Centred below the last row: at a width of 492, x is 14 + (464 - 112) / 2 = 190. It
            // scrolls along with the rows.
            a.addTrigger = R (14 + (W / s - 28 - 112) / 2, 74 + 62.0f * (float) rows + 4 - listScroll, 112, 24);
            const bool h = hovered (a.addTrigger);
            g.setGradientFill (juce::ColourGradient::vertical (acc.withAlpha (h ? 0.2f : 0.12f), a.addTrigger.getY (),
                                                               acc.withAlpha (h ? 0.1f : 0.06f),
                                                               a.addTrigger.getY () + 28.0f * s));
            g.fillRoundedRectangle (a.addTrigger, 4.0f * s);
            g.setColour (acc.withAlpha (h ? 0.8f : 0.5f));
            g.drawRoundedRectangle (a.addTrigger, 4.0f * s, (h ? 1.1f : 0.8f) * s);
            text (g, "+ Add Trigger", a.addTrigger, appBoldFont (11.0f), acc);
        }
        // The fade at the lower edge shows that more follows. It disappears within one unit of the
        // end, so rounding cannot leave it behind.
        if (listScroll < juce::jmax (0.0f, content - L) - 1.0f)
        {
            const auto fade = a.list.withTop (a.list.getBottom () - 16.0f * s);
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x000a0e18), fade.getY (),
                                                               juce::Colour (0xff0a0e18), fade.getBottom ()));
            g.fillRect (fade);
        }
    }

    // The modulation section's panel and header.
    {
        const auto panel = Rect (1.0f * s, T, W - 2.0f * s, H - T - 1.0f * s);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xf5080c16), panel.getY (),
                                                           juce::Colour (0xf5050910), panel.getBottom ()));
        juce::Path p;
        // Only the two lower corners are rounded, where the panel meets the window's edge.
        p.addRoundedRectangle (panel.getX (), panel.getY (), panel.getWidth (), panel.getHeight (), 5.0f * s, 5.0f * s,
                               false, false, true, true);
        g.fillPath (p);
        g.setColour (juce::Colour (0xff1e293b));
        g.drawHorizontalLine ((int) (T + 4.0f * s), 14.0f * s, W - 14.0f * s);
        a.matrixHeader = Rect (14.0f * s, T + 6.0f * s, W - 28.0f * s, 18.0f * s);
        text (g, sign (open ? openSign : closedSign) + "  MOD MATRIX", a.matrixHeader, appBoldFont (10.0f),
              juce::Colour (hovered (a.matrixHeader) ? 0xffcbd5e1 : 0xff94a3b8), juce::Justification::centredLeft);
        if (open)
            paintMatrix (g, T);
        text (g, "All Triggers", Rect (W - 94.0f * s, T + 6.0f * s, 80.0f * s, 18.0f * s), appFont (9.0f),
              juce::Colour (0xff475569), juce::Justification::centredRight);
    }

    // Footer.
    text (g, "Note-On = Start  |  Note-Off = Stop  |  Drag markers to set range",
          Rect (14.0f * s, H - 18.0f * s, W - 28.0f * s, 14.0f * s), appFont (9.0f), juce::Colour (0xff64748b));
}

void MidiTriggerDialog::paintRow (juce::Graphics& g, int r, float y0)
{
    // y0 is in logical units with the scroll already taken off, so it can be negative for rows
    // above the view. The areas are stored in pixels.
    const float s = uiScale;
    const float W = (float) getWidth () / s;
    const auto R = [s] (float x, float y, float w, float h) { return Rect (x * s, y * s, w * s, h * s); };
    const auto& cue = cues[(size_t) r];
    auto& ra = paintedAreas.rows[(size_t) r];
    const auto acc = accent ();
    const auto colour = cueColour (cue);
    const bool listening = state.learnSlot == r, selected = state.selectedRow == r;
    const bool playing = processor != nullptr && processor->isCuePlaying (r);
    ra.row = R (14, y0, W - 28, 60);
    // The pointer must be in the list as well, or the clipped part of a scrolled row would light
    // up from outside it.
    const bool hov = ra.row.contains (hoverPoint) && paintedAreas.list.contains (hoverPoint);
    const bool lit = selected || listening || playing;

    // Card.
    const auto card = ra.row.reduced (0.5f * s);
    g.setGradientFill (
        juce::ColourGradient::vertical (juce::Colour ((hov || lit) ? 0xff19202e : 0xff141a26), card.getY (),
                                        juce::Colour ((hov || lit) ? 0xff121722 : 0xff0f141d), card.getBottom ()));
    g.fillRoundedRectangle (card, 5.0f * s);
    juce::Colour border (hov ? 0xff33405a : 0xff243040);
    // Only one state can own the border: listening comes before playing, and playing before
    // selected.
    if (listening)
        border = red.withAlpha (0.55f);
    else if (playing)
        border = colour.withAlpha (0.55f);
    else if (selected)
        border = acc.withAlpha (0.45f);
    g.setColour (border);
    g.drawRoundedRectangle (card, 5.0f * s, (lit ? 1.2f : 1.0f) * s);

    // Dot, name, status, delete mark.
    ra.dot = R (24, y0 + 7, 16, 16);
    g.setColour (cue.enabled ? colour : juce::Colour (0xff475569));
    g.fillEllipse (ra.dot);
    if (cue.enabled)
        text (g, sign (checkSign), ra.dot, appBoldFont (10.0f), juce::Colours::white);
    ra.name = R (46, y0 + 3, 180, 24);
    text (g, rowName (cue, r), ra.name, appBoldFont (12.0f),
          playing ? colour : (cue.enabled ? juce::Colours::white : juce::Colour (0xff94a3b8)),
          juce::Justification::centredLeft);
    // The status area is set even when nothing is written in it, so a press there still opens the
    // key menu.
    ra.status = R (W - 134, y0 + 4, 60, 22);
    if (listening)
    {
        g.setColour (red.withAlpha (0.15f));
        g.fillRoundedRectangle (ra.status, 3.0f * s);
        g.setColour (red.withAlpha (0.5f));
        g.drawRoundedRectangle (ra.status, 3.0f * s, 0.8f * s);
        text (g, "WAITING", ra.status, appBoldFont (10.0f), red);
    }
    else if (state.learnedRow == r)
        text (g, "Learned", ra.status, appBoldFont (9.0f), green);
    // Further left than the right edge would allow, and separate from the row area, so pressAt can
    // test it first.
    ra.del = R (W - 56, y0 + 5, 22, 20);
    text (g, sign (crossSign), ra.del, appBoldFont (14.0f), red.withAlpha (0.5f));

    // Second line: captions above boxes.
    const auto caption = [&] (const juce::String& t, float x, float w, juce::Font f, juce::Colour c,
                              juce::Justification j = juce::Justification::centredLeft)
    { text (g, t, R (x, y0 + 27, w, 10), f, c, j); };
    caption ("KEY", 22, 74, appBoldFont (8.5f), mutedColour);
    ra.key = R (22, y0 + 38, 74, 20);
    if (listening)
    {
        const double ms = clock ? clock () : 0.0;
        // f swings between 0 and 1 about once in 1.05 seconds (2 pi / 0.006 ms). The fill then
        // moves between 0.1 and 0.2 opacity and the outline between 0.5 and 0.9.
        const float f = 0.5f + 0.5f * (float) std::sin (0.006 * ms);
        g.setColour (red.withAlpha (0.1f + 0.1f * f));
        g.fillRoundedRectangle (ra.key, 4.0f * s);
        g.setColour (red.withAlpha (0.5f + 0.4f * f));
        g.drawRoundedRectangle (ra.key, 4.0f * s, 1.2f * s);
        text (g, "LISTENING...", ra.key, appBoldFont (9.5f), red);
    }
    else if (cue.anyKey)
    {
        g.setColour (colour.withAlpha (0.12f));
        g.fillRoundedRectangle (ra.key, 4.0f * s);
        g.setColour (colour.withAlpha (0.5f));
        g.drawRoundedRectangle (ra.key, 4.0f * s, 0.8f * s);
        text (g, "ANY KEY", ra.key, appBoldFont (11.0f), colour);
    }
    else
    {
        VoiceStyle::drawInset (g, ra.key, juce::Colours::transparentBlack);
        if (cue.enabled)
        {
            g.setColour (colour.withAlpha (0.45f));
            g.drawRoundedRectangle (ra.key.reduced (0.5f * s), 2.0f * s, 0.8f * s);
        }
        text (g, keyName (cue), ra.key, appBoldFont (12.0f),
              cue.enabled ? juce::Colours::white : juce::Colour (0xff94a3b8));
    }
    // Left edge of the START box. With the octave box the boxes begin at 132, without it at 102.
    // Each 66-unit box is followed by a gap of 6, so from 132 the next ones start at 204, 276 and
    // 348.
    float x = 132.0f;
    if (! cue.anyKey)
    {
        text (g, "OCT", R (102, y0 + 27, 24, 10), appFont (10.0f), juce::Colour (0xff64748b));
        // Set only in this branch, so a cue that fires from any key has no octave area to press.
        ra.oct = R (107, y0 + 41, 18, 18);
        VoiceStyle::drawCard (g, ra.oct, cue.allOctaves, ra.oct.contains (hoverPoint), juce::Colours::transparentBlack);
        if (cue.allOctaves)
            text (g, sign (checkSign), ra.oct, appBoldFont (12.0f), juce::Colours::white);
    }
    else
        x = 102.0f;
    const auto box = [&] (Rect b, bool set)
    {
        VoiceStyle::drawInset (g, b, juce::Colours::transparentBlack);
        if (set)
        {
            g.setColour (acc.withAlpha (0.35f));
            g.drawRoundedRectangle (b.reduced (0.5f * s), 2.0f * s, 0.8f * s);
        }
    };
    caption ("START", x, 66, appBoldFont (8.5f), mutedColour);
    ra.start = R (x, y0 + 38, 66, 20);
    box (ra.start, false);
    text (g, formatBarBeat (cue.beat), ra.start, appFont (11.0f), textColour);
    x += 72.0f;
    caption ("END", x, 66, appBoldFont (8.5f), mutedColour);
    ra.end = R (x, y0 + 38, 66, 20);
    box (ra.end, false);
    // Negative values are marks and not positions: a negative endBeat reads "Loop End", and a
    // negative loopBack further down reads "Auto".
    text (g, cue.endBeat < 0.0 ? juce::String ("Loop End") : formatBarBeat (cue.endBeat), ra.end, appFont (11.0f),
          textColour);
    x += 72.0f;
    const bool loopSet = cue.loopBack >= 0.0;
    caption ("LOOP BACK", x, 66, appFont (10.0f), loopSet ? acc : juce::Colour (0xff475569));
    ra.loopBack = R (x, y0 + 38, 66, 20);
    box (ra.loopBack, loopSet);
    if (loopSet)
        text (g, formatBarBeat (cue.loopBack), ra.loopBack, appFont (11.0f), juce::Colours::white.withAlpha (0.85f));
    else
        text (g, "Auto", ra.loopBack, appFont (11.0f), juce::Colour (0xff64748b));
    x += 72.0f;
    // Clamped as in buildSyncMenu, so the chip and the menu's tick agree for a stored value out of
    // range.
    const int sync = juce::jlimit (0, 7, cue.sync);
    caption ("SYNC", x, 50, appFont (10.0f), sync > 0 ? acc : juce::Colour (0xff475569));
    ra.sync = R (x, y0 + 38, 50, 20);
    box (ra.sync, sync > 0);
    text (g, syncChipText (sync), ra.sync, appFont (11.0f), sync > 0 ? textColour : juce::Colour (0xff94a3b8));
}

// T is the top of the section in pixels. Fills addRoute, routeList and the areas of the routes in
// view, and paint calls it only when the matrix is open.
void MidiTriggerDialog::paintMatrix (juce::Graphics& g, float T)
{
    const float s = uiScale;
    const float W = (float) getWidth ();
    auto& a = paintedAreas;
    const auto acc = accent ();
    // At the limit the button is greyed and no longer lights up, but its area is still set;
    // pressAt refuses the press.
    const bool full = (int) routes.size () >= triggerroutes::maxRoutes;
    a.addRoute = Rect (14.0f * s, T + 26.0f * s, 80.0f * s, 18.0f * s);
    const bool h = ! full && a.addRoute.contains (hoverPoint);
    g.setColour (juce::Colour (full ? 0xff0a0d14 : (h ? 0xff1a2334 : 0xff141a26)));
    g.fillRoundedRectangle (a.addRoute, 4.0f * s);
    g.setColour (full ? juce::Colour (0xff1e293b) : (h ? acc.withAlpha (0.55f) : juce::Colour (0xff33405a)));
    g.drawRoundedRectangle (a.addRoute, 4.0f * s, (h ? 1.0f : 0.7f) * s);
    text (g, "+ Add Route", a.addRoute, appBoldFont (9.0f),
          full ? juce::Colour (0xff334155) : (h ? acc : juce::Colour (0xff94a3b8)));

    const int n = (int) routes.size ();
    const float V = (float) juce::jmin (130, n * 34);
    const float overflow = (float) n * 34.0f - 130.0f;
    // Set back to 0 once all routes fit, so deleting routes cannot leave the list scrolled away.
    routeScroll = overflow > 0.0f ? juce::jlimit (0.0f, overflow, routeScroll) : 0.0f;
    const float top = T + 48.0f * s;
    a.routeList = Rect (0.0f, top, W, V * s);
    // One entry per route, in the same order, so that an index found by routeAt can be used
    // directly on routes.
    a.routes.assign ((size_t) n, {});
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (a.routeList.toNearestInt ());
        for (int r = 0; r < n; ++r)
        {
            // routeScroll is in logical units and top in pixels, so only the part in brackets is
            // scaled.
            const float y = top + ((float) r * 34.0f - routeScroll) * s;
            if (y + 34.0f * s <= top || y >= top + V * s)
                continue; // outside the list: empty areas, nothing hits them
            paintRoute (g, r, y);
        }
    }
    if (overflow > 0.0f)
    {
        // The thumb's share of the track equals the visible share of the content. With five routes
        // it is 130 * 130 / 170, about 99.4. At the full scroll of 40 its top is at 30.6, so its
        // lower end meets 130.
        const float thumb = V * V / ((float) n * 34.0f);
        const float thumbTop = routeScroll / ((float) n * 34.0f - V) * (V - thumb);
        g.setColour (juce::Colour (0xff475569).withAlpha (0.5f));
        g.fillRoundedRectangle (Rect (W - 17.0f * s, top + thumbTop * s, 3.0f * s, thumb * s), 1.5f * s);
    }
}

void MidiTriggerDialog::paintRoute (juce::Graphics& g, int r, float y)
{
    const float s = uiScale;
    const float W = (float) getWidth () / s;
    auto& route = routes[(size_t) r];
    // Makes sure that there is a curve before it is sampled below, for routes whose editor was
    // never opened.
    triggerroutes::ensureCurve (route);
    auto& ra = paintedAreas.routes[(size_t) r];
    const auto acc = accent ();
    // Unlike the lambda of the same name in paint, this one takes yy in pixels and scales only the
    // other values. That is why the offsets added to y below carry their own scale.
    const auto R = [s] (float x, float yy, float w, float h) { return Rect (x * s, yy, w * s, h * s); };
    const auto hovered = [this] (Rect b) { return b.contains (hoverPoint); };
    const auto button = [&] (Rect b)
    {
        const bool h = hovered (b);
        g.setColour (juce::Colour (h ? 0xff1e293b : 0xff141a26));
        g.fillRoundedRectangle (b, 4.0f * s);
        g.setColour (h ? acc.withAlpha (0.45f) : juce::Colour (0xff33405a));
        g.drawRoundedRectangle (b, 4.0f * s, (h ? 1.0f : 0.7f) * s);
    };
    const auto ink = route.enabled ? juce::Colours::white : juce::Colour (0xff64748b);
    ra.source = R (14, y + 3.0f * s, 168, 28);
    button (ra.source);
    text (g, triggerroutes::sourceLabel (route) + "  " + sign (menuSign), ra.source.reduced (8.0f * s, 0.0f),
          appFont (11.0f), ink, juce::Justification::centredLeft);
    text (g, sign (arrowSign), R (182, y, 20, 34), appFont (13.0f), juce::Colour (0xff475569));
    ra.target = R (202, y + 3.0f * s, 90, 28);
    button (ra.target);
    text (g, triggerroutes::targetName (route) + " " + sign (menuSign), ra.target.reduced (6.0f * s, 0.0f),
          appFont (11.0f), ink);

    ra.curve = R (298, y + 4.0f * s, 38, 26);
    g.setColour (juce::Colour (hovered (ra.curve) ? 0xff1a2030 : 0xff0a0e16));
    g.fillRoundedRectangle (ra.curve, 3.0f * s);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (ra.curve, 3.0f * s, 0.6f * s);
    // A curve needs two points to be drawn as a line.
    if (route.curve.size () > 1)
    {
        const int samples = (int) (38.0f * s);
        juce::Path line;
        for (int i = 0; i < samples; ++i)
        {
            // One sample per pixel of width. Dividing by samples - 1 lets the last one reach an
            // input of exactly 1: at scale 1, sample 37 of 38 is 37 / 37.
            const double v = juce::jlimit (0.0, 1.0, triggerroutes::curveValue (route, i / (double) (samples - 1)));
            // An output of 0 sits 2 units above the lower edge and 1 sits 24 above, which leaves 2
            // free at the top of the 26-unit box.
            const float px = ra.curve.getX () + (float) i, py = ra.curve.getBottom () - (2.0f + 22.0f * (float) v) * s;
            if (i == 0)
                line.startNewSubPath (px, py);
            else
                line.lineTo (px, py);
        }
        g.setColour (route.enabled ? acc : juce::Colour (0xff64748b));
        g.strokePath (line, juce::PathStrokeType (1.4f * s));
        if (processor != nullptr && route.enabled)
        {
            const double in = liveInputValue (r);
            const double v = juce::jlimit (0.0, 1.0, triggerroutes::curveValue (route, in));
            // Uses the same mapping as the line, so the dot rides on the curve. With no live input
            // it rests at the left end.
            const float px = ra.curve.getX () + (float) in * (float) (samples - 1);
            const float py = ra.curve.getBottom () - (2.0f + 22.0f * (float) v) * s;
            g.setColour (green);
            g.fillEllipse (Rect (6.0f * s, 6.0f * s).withCentre ({px, py}));
        }
    }

    // Ovr / Add, then the anchor slider (Add only) in the room before the delete mark.
    ra.mode = R (342, y + 5.0f * s, 84, 24);
    // Draws one half of the switch, rounding only its outer corners so that the two halves read as
    // one button.
    const auto half = [&] (Rect b, const juce::String& label, bool on, juce::Colour c, bool left)
    {
        juce::Path p;
        p.addRoundedRectangle (b.getX (), b.getY (), b.getWidth (), b.getHeight (), 4.0f * s, 4.0f * s, left, ! left,
                               left, ! left);
        g.setColour (on ? c.withAlpha (0.25f) : juce::Colour (0xff0e1220));
        g.fillPath (p);
        g.setColour (on ? c.withAlpha (0.5f) : juce::Colour (0xff334155));
        g.strokePath (p, juce::PathStrokeType (0.6f * s));
        text (g, label, b, appBoldFont (9.0f), on ? c : juce::Colour (0xff64748b));
    };
    half (ra.mode.withWidth (ra.mode.getWidth () / 2.0f), "Ovr", route.override, acc, true);
    half (ra.mode.withTrimmedLeft (ra.mode.getWidth () / 2.0f), "Add", ! route.override, green, false);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.drawVerticalLine ((int) ra.mode.getCentreX (), ra.mode.getY (), ra.mode.getBottom ());
    if (! route.override)
    {
        // Set only in Add mode, so an overriding route has no slider to grab. At a width of 492 it
        // runs from 430 to 456, 26 units, and stops 2 short of the delete mark at 458.
        ra.anchor = Rect (ra.mode.getRight () + 4.0f * s, ra.mode.getY (), (W - 34.0f - 2.0f - 430.0f) * s,
                          ra.mode.getHeight ());
        const auto track = ra.anchor.withSizeKeepingCentre (ra.anchor.getWidth (), 5.0f * s);
        g.setColour (juce::Colour (0xff1a2030));
        g.fillRoundedRectangle (track, 2.5f * s);
        // Only the drawn position is clamped. An anchor of 0.5 puts the marker at 430 + 13 = 443.
        const float ax = track.getX () + track.getWidth () * (float) juce::jlimit (0.0, 1.0, route.anchor);
        g.setColour (green.withAlpha (0.3f));
        g.fillRoundedRectangle (track.withRight (ax), 2.5f * s);
        g.setColour (juce::Colour (0xff334155));
        // Ticks at the ends and the middle of the range.
        for (float f : {0.0f, 0.5f, 1.0f})
        {
            const float tx = track.getX () + track.getWidth () * f;
            g.drawLine (tx, track.getY () - 1.0f * s, tx, track.getBottom () + 1.0f * s);
        }
        g.setColour (green);
        g.fillRect (Rect (ax - 3.0f * s, track.getCentreY () - 4.5f * s, 6.0f * s, 9.0f * s));
    }
    ra.del = R (W - 34, y + 4.0f * s, 20, 26);
    text (g, sign (crossSign), ra.del, appBoldFont (12.0f), hovered (ra.del) ? red : juce::Colour (0xff475569));
}

//==============================================================================
TriggerPopoutWindow::TriggerPopoutWindow ()
    : juce::DocumentWindow ("MIDI Triggers - Quirkstave", juce::Colour (0xff0a0e1a), juce::DocumentWindow::closeButton)
{
}

TriggerPopoutWindow::~TriggerPopoutWindow ()
{
    // Releases the callback and whatever it captured before the window base is torn down.
    onCloseButton = nullptr;
}

// Closing is left to the owner: the window neither hides nor deletes itself, and with no callback
// set the button does nothing.
void TriggerPopoutWindow::closeButtonPressed ()
{
    if (onCloseButton)
        onCloseButton ();
}

} // namespace quirkstave
