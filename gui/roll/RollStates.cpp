/*
 * Logs the roll's notes as states, switches between them, and renames or deletes them from a
 * floating panel. paintPanel rebuilds the hit areas and chips that handleClick and
 * beginStateRename read, so a click is tested against the last painted layout. A switch happens at
 * once or waits for the loop; pollStateSwitch commits a waiting one in the model. Both routes end
 * in reloadAfterStateSwitch, which brings the view and its selection in line with the new notes.
 * The operations run on the message thread, and deferred menu and focus callbacks test the alive
 * flag before they touch the object.
 */
#include "gui/roll/RollStates.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/CurveMath.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quirkstave
{

namespace
{
constexpr juce::uint32 amber = 0xFFF59E0B, slate = 0xFF94A3B8, dimText = 0xFF64748B, chipFill = 0xFF0D1320,
                       chipEdge = 0xFF243044;

bool hasBends (const NoteData& n) noexcept
{
    return ! n.PP.empty () || ! n.LFO.empty ();
}

// The pitch offset at t, a fraction of the note's length from 0 to 1. The first LFO entry whose
// range holds t wins, both ends included, so where two entries meet the earlier one in the list
// decides. Entries with no length or no GP are passed over; without a match PP is evaluated, and
// with that empty too the offset is 0.
double offsetAt (const NoteData& n, double t) noexcept
{
    for (const auto& l : n.LFO)
        if (l.t1 > l.t0 && t >= l.t0 && t <= l.t1 && ! l.GP.empty ())
            return evaluatePitchCurve (l.GP, t);
    return n.PP.empty () ? 0.0 : evaluatePitchCurve (n.PP, t);
}

float brightness (juce::Colour c) noexcept
{
    return c.getPerceivedBrightness ();
}

// A tab: top-left and bottom-right rounded, the other two corners cut.
juce::Path tabShape (juce::Rectangle<float> r, float radius, float cut)
{
    // The outline runs clockwise from the end of the top-left curve and returns to that same
    // point, so closing it adds no visible edge.
    juce::Path p;
    p.startNewSubPath (r.getX () + radius, r.getY ());
    p.lineTo (r.getRight () - cut, r.getY ());
    p.lineTo (r.getRight (), r.getY () + cut);
    p.lineTo (r.getRight (), r.getBottom () - radius);
    p.quadraticTo (r.getRight (), r.getBottom (), r.getRight () - radius, r.getBottom ());
    p.lineTo (r.getX () + cut, r.getBottom ());
    p.lineTo (r.getX (), r.getBottom () - cut);
    p.lineTo (r.getX (), r.getY () + radius);
    p.quadraticTo (r.getX (), r.getY (), r.getX () + radius, r.getY ());
    p.closeSubPath ();
    return p;
}

void drawClock (juce::Graphics& g, juce::Point<float> c, float radius, float stroke, juce::Colour colour)
{
    g.setColour (colour);
    g.drawEllipse (c.x - radius, c.y - radius, radius * 2.0f, radius * 2.0f, stroke);
    // One stroke draws both hands: from above the centre down to it, then out to the lower right.
    // The round joint covers the corner where they meet.
    juce::Path hands;
    hands.startNewSubPath (c.x, c.y - radius * 0.6f);
    hands.lineTo (c);
    hands.lineTo (c.x + radius * 0.45f, c.y + radius * 0.3f);
    g.strokePath (hands, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Cuts a row off the top of the area and shrinks the area by it. The height is held to what is
// left: asking for 18 with 10 left gives a row of 10, and later rows come back with zero height
// instead of running past the panel.
juce::Rectangle<float> takeTop (juce::Rectangle<float>& area, float h)
{
    return area.removeFromTop (juce::jmin (h, juce::jmax (0.0f, area.getHeight ())));
}
} // namespace

// The latest end among the notes, 0 when there are none. The last note need not be the one that
// ends last: a note at 0 with length 4 and one at 2 with length 1 give 4.
double notesEndBeat (const std::vector<NoteData>& notes) noexcept
{
    double end = 0.0;
    for (const auto& n : notes)
        end = std::max (end, n.start + n.len);
    return end;
}

// Draws the notes into an existing image without clearing it, so the caller passes a fresh
// transparent one. Pitch is fitted to the range the notes use and time to endBeat, with a 2 pixel
// margin on every side.
void renderStateThumbnail (juce::Image& image, const std::vector<NoteData>& notes, double endBeat, juce::Colour colour)
{
    const int W = image.getWidth (), H = image.getHeight ();
    juce::Graphics g (image);
    double lo = 60.0, hi = 60.0;
    if (! notes.empty ())
    {
        // The bounds start crossed over so that the first note sets both; the 60 above holds only
        // for an empty list.
        lo = 127.0, hi = 0.0;
        for (const auto& n : notes)
        {
            lo = std::min (lo, (double) n.nn), hi = std::max (hi, (double) n.nn);
            if (hasBends (n))
                for (int i = 0; i <= 48; ++i)
                {
                    // 49 samples from t = 0 to t = 1 widen the range, so a curve that bends away
                    // from its note's own pitch is counted when the picture is scaled.
                    const double p = n.nn + offsetAt (n, i / 48.0);
                    lo = std::min (lo, p), hi = std::max (hi, p);
                }
        }
    }
    // At least 4 semitones are shown, so a single pitch does not fill the whole height. The added
    // 1 gives the highest pitch a full row of its own.
    const double range = std::max (hi - lo + 1.0, 4.0);
    const float h = (float) H - 4.0f, w = (float) W - 4.0f;
    const float b = juce::jlimit (1.5f, 4.0f, (float) (h / range));
    // Keeps the division below defined when endBeat is 0.
    const double span = std::max (endBeat, 0.25);
    // Maps a pitch to the middle of its row, higher pitches further up. In a 24 pixel high image
    // with pitches 60 to 67, h is 20 and range 8: 60 lands at 22 - 1.25 = 20.75 and 67 at 22 -
    // 18.75 = 3.25.
    const auto y = [&] (double p) { return h + 2.0f - (float) ((p - lo + 0.5) / range) * h; };
    const auto bars = colour.withAlpha (0.9f), curves = colour.withAlpha (0.95f);
    for (const auto& n : notes)
    {
        const float x = (float) (n.start / span) * w + 2.0f;
        // Very short notes keep a width of 1.5 pixels so that they stay visible in a long pattern.
        const float width = std::max ((float) (n.len / span) * w, 1.5f);
        if (! hasBends (n))
        {
            g.setColour (bars);
            g.fillRect (x, y (n.nn) - b / 2.0f, width, b);
            continue;
        }
        // The number of line segments follows the width drawn: a 20 pixel note gets 10, or 30 when
        // it has LFO entries, whose curves need finer steps. Results below 5 become 4, which also
        // keeps the division by m away from zero.
        int m = (int) (width * (n.LFO.empty () ? 0.5f : 1.5f));
        if (m < 5)
            m = 4;
        juce::Path path;
        for (int k = 0; k <= m; ++k)
        {
            const double t = (double) k / m;
            const juce::Point<float> pt (x + (float) t * width, y (n.nn + offsetAt (n, t)));
            if (k == 0)
                path.startNewSubPath (pt);
            else
                path.lineTo (pt);
        }
        g.setColour (curves);
        g.strokePath (path, juce::PathStrokeType (b, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

RollStates::RollStates (RollPainter& p, const RollPointerContext& c, RollViewCalls& vc)
    : painter (p), ctx (c), viewCalls (vc)
{
    // The panel and its corner button are separate passes, so the painter can draw them at
    // different stages of a frame.
    painter.registerPass (RollPainter::OwnerSlot::statesPanel, panelPass);
    painter.registerPass (RollPainter::OwnerSlot::statesButton, buttonPass);
}

// Menu results and the rename editor's focus message can arrive after this object is gone. They
// hold a weak pointer to the flag and do nothing once it is cleared or released.
RollStates::~RollStates ()
{
    *alive = false;
}

//============================================================================== operations
int RollStates::logState (const juce::String& name)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (const auto reason = viewCalls.modalBlockReason (); reason.isNotEmpty ())
    {
        ctx.edits.showNotice ("States are paused", reason, 0.0f);
        return 0;
    }
    auto& seq = ctx.edits.sequence ();
    const int id = seq.logCurrentAsState (name);
    if (id == 0)
    {
        ctx.edits.showNotice ("States are full",
                              juce::String (NoteSequence::maxStates) + " per pattern - delete one first.", 0.0f);
        return 0;
    }
    // The name is read back from the model by id, because the one passed in may be empty, as it is
    // when the LOG tab is clicked.
    juce::String logged;
    for (const auto& s : *seq.getStates ())
        if (s.id == id)
            logged = s.name;
    ctx.edits.showToast ("Logged state " + logged + "  -  keep editing, click a chip to A/B", 2500);
    ctx.surface.repaint ();
    return id;
}

// Returns true when the state is already current, has been switched to, or has been accepted to
// land at the loop; in the last case the current state has not changed yet. False means that
// nothing was switched.
bool RollStates::switchToState (int id, bool waitForLoop)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& seq = ctx.edits.sequence ();
    // Being current is not enough for this shortcut: while another state is pending, choosing the
    // current one must still go through. It comes before the modal test, so asking for the state
    // already in use shows no notice.
    if (id == seq.getCurrentStateId () && seq.getPlayingStateId () == 0)
        return true;
    if (const auto reason = viewCalls.modalBlockReason (); reason.isNotEmpty ())
    {
        ctx.edits.showNotice ("States are paused", reason, 0.0f);
        return false;
    }
    auto* host = ctx.host ();
    // Waiting needs a running loop of the roll itself. When playback is stopped, or the host is
    // playing a song or a note preview, the switch is made at once even if waitForLoop is set.
    if (waitForLoop && ctx.view.isPlaying.load () && host != nullptr && ! host->isSongPlaying ()
        && ! host->isNotePreviewPlaying ())
    {
        // The landing point is set before the notes are handed over, so it is in place by the time
        // they become pending. The view is not reloaded here: it keeps the old notes until
        // pollStateSwitch commits the switch.
        host->aimStateSwitchAtLoop ();
        if (! seq.playStateNotes (id))
            return false;
        ctx.surface.repaint ();
        return true;
    }
    // The model changes first, then the view is reloaded from it, and last the toast tells where
    // unsaved notes went.
    if (seq.switchToState (id))
    {
        reloadAfterStateSwitch ();
        showKeptToast ();
        return true;
    }
    const auto states = seq.getStates ();
    // The notice below fits one failure: the notes being edited belong to no state (current id 0)
    // and the list has no room to keep them. Other failures return quietly.
    if (seq.getCurrentStateId () != 0 || states == nullptr || (int) states->size () < NoteSequence::maxStates)
        return false;
    ctx.edits.showNotice ("States are full", "Your current notes would have nowhere to go - delete a state first.",
                          0.0f);
    return false;
}

// Returns false, leaving the key to others, unless the panel is open, there are states, and no
// note, point or segment is selected or focused.
bool RollStates::stepStateByArrow (bool up)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& view = ctx.view;
    const auto states = ctx.edits.sequence ().getStates ();
    if (! ctx.panels.statesPanelOpen || states == nullptr || states->empty () || ! view.selectedNoteIds.empty ()
        || view.focusedNoteId >= 0 || ! view.selectedPoints.empty () || ! view.selectedSegments.empty ())
        return false;
    const int count = (int) states->size ();
    const int current = ctx.edits.sequence ().getCurrentStateId ();
    // The starting index lies just outside the list, for when no state is current. With three
    // states, up then goes from -1 to 0 and down from 3 to 2.
    int index = up ? -1 : count;
    for (int i = 0; i < count; ++i)
        if ((*states)[(size_t) i].id == current)
            index = i;
    // With three states and the second one current, up goes to index 2 and down to index 0. At
    // either end the clamp keeps the index, and switchToState then has nothing to do unless a
    // switch is pending.
    index = juce::jlimit (0, count - 1, index + (up ? 1 : -1));
    // The result is not passed on: the key counts as taken even when the switch is refused.
    switchToState ((*states)[(size_t) index].id, true);
    ctx.surface.repaint ();
    return true;
}

void RollStates::showKeptToast ()
{
    auto& seq = ctx.edits.sequence ();
    // 0 means that the switch put no notes aside, so there is nothing to report.
    const int kept = seq.getKeptStateId ();
    if (kept == 0)
        return;
    for (const auto& s : *seq.getStates ())
        if (s.id == kept)
            ctx.edits.showToast ("Your notes were kept as state " + s.name + " before switching", 3000);
}

// Meant to be called repeatedly: it keeps the automation dot up to date and finishes switches that
// were left pending. Without a host it does nothing.
void RollStates::pollStateSwitch ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    RollSketchHost* host = ctx.host ();
    if (host == nullptr)
        return;
    // The value is compared with the one last painted, and the tolerance ignores rounding noise.
    // The panel's own area is repainted, with 4 pixels around it, rather than the whole roll.
    if (ctx.panels.statesPanelOpen && std::abs (host->stateParameterValue () - drawnParameterValue) > 0.0001f)
        ctx.surface.repaint (panelRect.expanded (4.0f).getSmallestIntegerContainer ());
    auto& seq = ctx.edits.sequence ();
    // The host reports that playback has reached the new notes. Until the commit below succeeds,
    // the view goes on showing the old state.
    if (host->takeStateSwitchLanded ())
    {
        if (seq.commitPlayingState ())
        {
            reloadAfterStateSwitch ();
            showKeptToast ();
        }
    }
    else if (seq.getPlayingStateId () != 0 && ! ctx.view.isPlaying.load () && seq.commitPlayingState ())
    {
        // Reached when a switch is pending but playback has stopped: there is no loop end left to
        // wait for, so it is committed straight away.
        reloadAfterStateSwitch ();
    }
}

// Call this after the model's current notes have been replaced. It refreshes the groove and the
// notes, then drops selection and focus that refer to notes which no longer exist.
void RollStates::reloadAfterStateSwitch ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    viewCalls.syncGrooveFromModel ();
    ctx.edits.syncFromModel ();
    // Collected after the sync, so the selection is checked against the notes the view holds now.
    // A note whose id also exists in the new state stays selected.
    std::set<int> ids;
    for (const auto& n : ctx.view.notes)
        ids.insert (n.id);
    auto& view = ctx.view;
    // erase returns the following iterator, so the loops advance in one branch only; stepping an
    // erased iterator would be invalid.
    for (auto it = view.selectedNoteIds.begin (); it != view.selectedNoteIds.end ();)
        it = ids.count (*it) > 0 ? std::next (it) : view.selectedNoteIds.erase (it);
    // Points and segments are stored as pairs led by their note's id, and that id alone decides
    // whether they stay.
    for (auto* set : {&view.selectedPoints, &view.selectedSegments})
        for (auto it = set->begin (); it != set->end ();)
            it = ids.count (it->first) > 0 ? std::next (it) : set->erase (it);
    if (view.focusedNoteId >= 0 && ids.count (view.focusedNoteId) == 0)
        view.focusedNoteId = -1;
    ctx.surface.repaint ();
}

// Closes the rename editor, storing its text when apply is true. Without an open editor it returns
// at once, so it may be called more than once for the same rename.
void RollStates::commitStateRename (bool apply)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (renameEditor == nullptr)
        return;
    // Moving the editor into a local leaves renameEditor null before the component is removed. A
    // further call caused by the lost focus then ends at the test above, and the editor is
    // destroyed when this function returns.
    auto editor = std::move (renameEditor);
    const auto text = editor->getText ().trim ();
    ctx.surface.removeChildComponent (editor.get ());
    const int id = std::exchange (renameId, -1);
    // A name that is blank after trimming is dropped and the state keeps its old one.
    if (apply && id > 0 && text.isNotEmpty ())
        ctx.edits.sequence ().renameState (id, text);
    ctx.surface.repaint ();
}

// The numbers are the item ids of chipMenu and must change together with it. A menu dismissed
// without a choice gives 0, which falls to the default case.
void RollStates::handleStateChipMenuResult (int result, int id)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& seq = ctx.edits.sequence ();
    switch (result)
    {
        case 1:
            // The menu's switch does not wait for the loop, unlike a click on the chip.
            switchToState (id, false);
            break;
        case 2:
            beginStateRename (id);
            break;
        case 3:
            // Keeping one state or deleting one can change which notes are current, so the view is
            // reloaded whenever the model reports success.
            if (seq.keepOnlyState (id))
                reloadAfterStateSwitch ();
            break;
        case 4:
            if (seq.deleteState (id))
                reloadAfterStateSwitch ();
            break;
        default:
            break;
    }
}

juce::PopupMenu RollStates::chipMenu ()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Switch now");
    menu.addItem (2, "Rename...");
    menu.addItem (3, "Keep this one (drop the others)");
    menu.addSeparator ();
    menu.addItem (4, "Delete");
    return menu;
}

void RollStates::showStateChipMenu (int id)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The menu is asynchronous and may outlive this object, so the callback tests the flag before
    // it uses this. The state travels as an id, since the chips are rebuilt by every paint while
    // the menu is open.
    std::weak_ptr<bool> living = alive;
    auto done = [this, living, id] (int result)
    {
        if (const auto a = living.lock (); a != nullptr && *a)
            handleStateChipMenuResult (result, id);
    };
    // When a launcher is set it receives the menu and the callback in place of the popup at the
    // mouse.
    if (menuLauncher)
    {
        menuLauncher (chipMenu (), std::move (done));
        return;
    }
    chipMenu ().showMenuAsync (juce::PopupMenu::Options ().withMousePosition (), std::move (done));
}

void RollStates::beginStateRename (int id)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // An editor still open on another chip is dropped without saving, so there is one rename at a
    // time.
    commitStateRename (false);
    // Chips exist only after the panel has been painted, and a row squeezed out of the panel has
    // no height. In both cases there is nowhere to put the editor and the call ends before
    // renameId is set.
    const auto chip = std::find_if (chips.begin (), chips.end (), [id] (const auto& c) { return c.id == id; });
    if (chip == chips.end () || chip->box.getWidth () <= 0.0f || chip->box.getHeight () <= 0.0f)
        return;
    juce::String name;
    for (const auto& s : *ctx.edits.sequence ().getStates ())
        if (s.id == id)
            name = s.name;
    renameId = id;
    const float s = ctx.view.geometry.uiScale;
    auto editor = std::make_unique<juce::TextEditor> ("stateRename");
    editor->setMultiLine (false);
    editor->setInputRestrictions (24);
    editor->setFont (appBoldFont (11.0f));
    editor->setIndents (4, 1);
    const auto accent = Theme::get ().accent ();
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0D1117));
    editor->setColour (juce::TextEditor::textColourId, juce::Colour (0xFFF1F5F9));
    editor->setColour (juce::TextEditor::outlineColourId, accent);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, accent);
    editor->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    editor->setText (name, false);
    editor->selectAll ();
    editor->onReturnKey = [this] { commitStateRename (true); };
    editor->onEscapeKey = [this] { commitStateRename (false); };
    // Losing focus applies the name, but through a posted message, because the commit destroys the
    // editor that is sending this callback. If Return or Escape has closed the editor in the
    // meantime, the late commit finds none and does nothing.
    editor->onFocusLost = [this]
    {
        juce::MessageManager::callAsync (
            [this, living = std::weak_ptr<bool> (alive)]
            {
                if (const auto a = living.lock (); a != nullptr && *a)
                    commitStateRename (true);
            });
    };
    const auto box = chip->box;
    // The editor covers the name and leaves the note count free. At scale 1 a chip is 264 wide, so
    // the editor is 264 - 70 - 50 = 144 wide; the 50 is the count's 44 plus the chip's inset of 6.
    const float x = box.getX () + 70.0f * s;
    editor->setBounds (juce::roundToInt (x), juce::roundToInt (box.getY () + 2.0f),
                       juce::roundToInt (juce::jmax (0.0f, box.getRight () - x - 50.0f)),
                       juce::roundToInt (juce::jmax (0.0f, box.getHeight () - 4.0f)));
    // The editor has to be on the surface and visible before it can take the keyboard focus below.
    ctx.surface.addAndMakeVisible (*editor);
    renameEditor = std::move (editor);
    renameEditor->grabKeyboardFocus ();
}

// Returns true when the click belongs to the panel. panelRect is empty until the panel has been
// painted, and then the click is passed on.
bool RollStates::handleClick (juce::Point<float> p, const juce::ModifierKeys& mods, int clickCount)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! ctx.panels.statesPanelOpen || panelRect.isEmpty () || ! panelRect.contains (p))
        return false;
    // A click elsewhere in the panel applies a running rename before it does its own work.
    if (renameEditor != nullptr)
        commitStateRename (true);
    if (closeRect.contains (p))
    {
        ctx.panels.statesPanelOpen = false;
        ctx.surface.repaint ();
        return true;
    }
    if (helpRect.contains (p))
    {
        helpOpen = ! helpOpen;
        ctx.surface.repaint ();
        return true;
    }
    // Without a host there is nothing to set, so a click on a timing chip falls through to the
    // last return and is merely taken.
    if (RollSketchHost* host = ctx.host ())
        for (int i = 0; i < 3; ++i)
            if (timingRects[(size_t) i].contains (p))
            {
                host->setStateAutoTiming (i);
                static const char* const toasts[] = {"DAW switches land instantly (notes in progress are picked up)",
                                                     "DAW switches land on the next bar line",
                                                     "DAW switches land at the next loop"};
                ctx.edits.showToast (toasts[i], 2200);
                ctx.surface.repaint ();
                return true;
            }
    if (logRect.contains (p))
    {
        // A right click on the tab is taken but logs nothing. A full list is not tested here:
        // logState answers it with a notice.
        if (! mods.isRightButtonDown ())
            logState ({});
        return true;
    }
    for (const auto& chip : chips)
        if (chip.box.contains (p))
        {
            const int id = chip.id;
            // The popup test comes first, so a repeated right click still opens the menu and does
            // not start a rename.
            if (mods.isPopupMenu ())
                showStateChipMenu (id);
            else if (clickCount >= 2)
                beginStateRename (id);
            else
                switchToState (id, true);
            return true;
        }
    // Clicks on gaps, labels and the footer are taken as well; otherwise they would reach the roll
    // under the panel.
    return true;
}

//============================================================================== painting
const juce::Image& RollStates::thumbnailFor (const std::vector<NoteData>& notes, const void* key, int width, int height)
{
    width = std::max (width, 1), height = std::max (height, 1);
    const auto version = ctx.edits.sequence ().getVersion ();
    auto& cached = key == nullptr ? currentThumb : storedThumbs[key];
    // The edited notes change in place, so their picture also depends on the sequence version. A
    // stored state's picture is renewed only for a new size, which relies on its notes staying the
    // same under one address. An entry just created has a null image and so counts as stale.
    const bool stale = cached.image.isNull () || cached.width != width || cached.height != height
                       || (key == nullptr && (! currentThumbDrawn || version != currentThumbVersion));
    if (stale)
    {
        cached.image = juce::Image (juce::Image::ARGB, width, height, true);
        cached.width = width, cached.height = height;
        renderStateThumbnail (cached.image, notes, notesEndBeat (notes), Theme::get ().accent ());
        ++thumbnailRenders;
        if (key == nullptr)
            currentThumbVersion = version, currentThumbDrawn = true;
    }
    return cached.image;
}

void RollStates::drawStatesButton (juce::Graphics& g)
{
    const auto r = ctx.painted.statesButtonRect;
    if (r.isEmpty ())
        return;
    drawCornerButtonBase (g, r);
    const auto& theme = Theme::get ();
    const auto iconBase = theme.buttonColour (juce::Colour (theme.isLight () ? 0xFFE2E8F0u : 0xFF0A0E18u), false);
    // An open panel shows in the play colour; otherwise the icon is dark on a light button and
    // light on a dark one.
    const auto icon = ctx.panels.statesPanelOpen
                          ? theme.playColour ()
                          : juce::Colour (brightness (iconBase) > 0.5f ? 0xFF1E293Bu : 0xFFB0BEC5u);
    const float s = ctx.view.geometry.uiScale;
    drawClock (g, r.getCentre (), 6.5f * s, 1.6f * s, icon);
}

void RollStates::drawBackdrop (juce::Graphics& g, juce::Rectangle<float> panel)
{
    // The gradient body and its shadow cost more than the rest of the panel: they are drawn once
    // into a picture at the device's pixel size and copied while the panel keeps its size.
    const float scale = juce::jlimit (1.0f, 4.0f, g.getInternalContext ().getPhysicalPixelScaleFactor ());
    // The picture starts on a whole pixel, with room for the shadow at the left and top. A panel
    // at x = 100.4 gives left = 98 and dx = 2.4, so the fraction stays inside the picture and the
    // copy is not blurred by it.
    const int left = (int) std::floor (panel.getX () - 2.0f), top = (int) std::floor (panel.getY () - 1.0f);
    const float dx = panel.getX () - (float) left, dy = panel.getY () - (float) top;
    const float W = panel.getWidth (), H = panel.getHeight ();
    const float s = ctx.view.geometry.uiScale;
    auto& b = backdrop;
    // dx and dy are part of the key because the fraction is drawn into the picture; moving the
    // panel by whole pixels can reuse it.
    if (b.image.isNull () || b.width != W || b.height != H || b.dx != dx || b.dy != dy || b.scale != scale
        || b.uiScale != s)
    {
        // The extra 2 and 4 hold the shadow, which reaches 1.5 beyond the body on the right and
        // 3.5 below it.
        const int w = (int) std::ceil ((dx + W + 2.0f) * scale), h = (int) std::ceil ((dy + H + 4.0f) * scale);
        b = {juce::Image (juce::Image::ARGB, std::max (w, 1), std::max (h, 1), true, juce::SoftwareImageType ()),
             W,
             H,
             dx,
             dy,
             scale,
             s};
        juce::Graphics p (b.image);
        p.addTransform (juce::AffineTransform::scale (scale));
        const juce::Rectangle<float> body (dx, dy, W, H);
        p.setColour (juce::Colours::black.withAlpha (0.25f));
        p.fillRoundedRectangle (dx - 1.5f, dy + 0.5f, W + 3.0f, H + 3.0f, 7.0f * s);
        p.setGradientFill (
            juce::ColourGradient::vertical (juce::Colour (0xF80E1220), dy, juce::Colour (0xF8060A12), dy + H));
        p.fillRoundedRectangle (body, 6.0f * s);
        p.setColour (juce::Colour (0xFF334155));
        p.drawRoundedRectangle (body.reduced (0.5f), 6.0f * s, 1.0f);
    }
    // Scaling by 1 / scale undoes the enlargement, so a picture pixel meets a device pixel at the
    // scales the clamp above allows.
    g.drawImageTransformed (b.image,
                            juce::AffineTransform::scale (1.0f / scale).translated ((float) left, (float) top));
}

// Lays out and draws the panel from top to bottom, taking rows off one shrinking area, and records
// the hit areas on the way. A new row therefore needs its height added to H as well.
void RollStates::paintPanel (juce::Graphics& g)
{
    // Cleared before the test for a hidden panel, so that no hit area of an earlier paint is left
    // behind.
    chips.clear ();
    panelRect = closeRect = logRect = helpRect = automationRowRect = {};
    timingRects = {};
    if (! ctx.view.statesPanelShown)
        return;
    auto& seq = ctx.edits.sequence ();
    const auto states = seq.getStates ();
    const int n = states != nullptr ? (int) states->size () : 0;
    const int currentId = seq.getCurrentStateId (), pendingId = seq.getPlayingStateId ();
    const RollSketchHost* host = ctx.host ();
    const float value = host != nullptr ? host->stateParameterValue () : 0.0f;
    // The parameter's 0 to 1 is split into nine positions: 0 is off and 1 to 8 are rows. 0.05
    // gives 0.4 and rounds to 0, while 0.25 gives row 2. The result can exceed the number of
    // states, so it is checked against n before a row is marked.
    const int P = juce::jlimit (0, 8, (int) std::round (value * 8.0f));
    const int timing = host != nullptr ? host->stateAutoTiming () : 0;
    const auto& theme = Theme::get ();
    const auto accent = theme.accent (), play = theme.playColour ();
    const auto& geometry = ctx.view.geometry;
    const float s = geometry.uiScale;

    const float W = 300.0f * s;
    // An empty list still takes one row for its hint. The 102 covers the margins (20), the rows
    // above the chips (64), the gap before the footer (6) and the footer (12); the help box adds
    // 72 and its gap of 6. Three states with help open need 84 + 102 + 78 = 264.
    const float H = ((float) std::max (n, 1) * 28.0f + 102.0f + (helpOpen ? 78.0f : 0.0f)) * s;
    const float x = (float) geometry.floatingPanelArea ().getRight () - W - 8.0f * s;
    // The panel sits 10 above the corner buttons. When it is too tall for that, its top stays 8
    // below the note area's top and it grows down over the buttons instead.
    const float y = std::max (painter.cornerButtonsTop () - H - 10.0f * s, geometry.noteArea ().getY () + 8.0f * s);
    panelRect = {x, y, W, H};
    ctx.panels.statesPanelHitRects[0] = panelRect;

    drawBackdrop (g, panelRect);

    auto area = panelRect.withTrimmedLeft (12.0f * s).withTrimmedRight (12.0f * s).reduced (0.0f, 10.0f * s);
    const float contentLeft = area.getX (), contentWidth = area.getWidth ();

    // Header.
    auto header = takeTop (area, 18.0f * s);
    // The header is cut from both ends: close, gap and LOG tab from the right, clock and gap from
    // the left. The title gets what remains and is shortened if it does not fit.
    closeRect = header.removeFromRight (18.0f * s);
    g.setFont (appBoldFont (13.0f));
    g.setColour (juce::Colour (slate));
    g.drawText ("x", closeRect, juce::Justification::centred, false);
    header.removeFromRight (6.0f * s);
    logRect = header.removeFromRight (64.0f * s);
    const auto tab = tabShape (logRect.reduced (0.5f), 4.0f, 6.0f);
    // A full list greys the tab but leaves its hit area, so a click can still explain why nothing
    // is logged.
    const bool full = n >= NoteSequence::maxStates;
    if (! full)
    {
        const auto scaled = [] (juce::Colour c, float k)
        {
            return juce::Colour::fromFloatRGBA (c.getFloatRed () * k, c.getFloatGreen () * k, c.getFloatBlue () * k,
                                                c.getFloatAlpha ());
        };
        g.setGradientFill (
            juce::ColourGradient::vertical (play, logRect.getY (), scaled (play, 0.78125f), logRect.getBottom ()));
        g.fillPath (tab);
        g.setColour (scaled (play, 0.6896551f));
        g.strokePath (tab, juce::PathStrokeType (0.8f));
        g.setColour (brightness (play) > 0.55f ? juce::Colour (0xFF0A0E1A) : juce::Colours::white);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xE0101820), logRect.getY (),
                                                           juce::Colour (0xF0040810), logRect.getBottom ()));
        g.fillPath (tab);
        g.setColour (juce::Colour (0xFF2A3444));
        g.strokePath (tab, juce::PathStrokeType (0.8f));
        g.setColour (juce::Colour (0xFF475569));
    }
    g.setFont (makeUiFont (9.5f));
    g.drawText ("+ LOG", logRect, juce::Justification::centred, false);
    const auto clockSlot = header.removeFromLeft (16.0f * s);
    drawClock (g, clockSlot.getCentre (), 6.0f * s, 1.5f * s, accent);
    header.removeFromLeft (5.0f * s);
    g.setFont (makeUiFont (12.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("STATES", header, juce::Justification::centredLeft, true);

    // Status line.
    takeTop (area, 4.0f * s);
    const auto status = takeTop (area, 14.0f * s);
    juce::String statusText = "Click a state to switch";
    if (P >= 1)
        statusText = "DAW automation: State " + juce::String (P) + " (the numbers below)";
    // A pending switch replaces the automation text and the hint, but only if its state is still
    // in the list; the amber colour follows the same condition.
    bool pendingListed = false;
    if (pendingId != 0 && states != nullptr)
        for (const auto& st : *states)
            if (st.id == pendingId)
            {
                pendingListed = true;
                juce::String suffix;
                if (! ctx.view.isPlaying.load ())
                    suffix = " when playback starts";
                else
                {
                    // The chosen DAW timing is named while automation points at a row. With
                    // automation off the text says next loop, since a clicked state waits for the
                    // loop.
                    const int t = P >= 1 ? timing : 2;
                    suffix = t == 0 ? " now" : t == 1 ? " at the next bar" : " at the next loop";
                }
                statusText = "Switching to " + st.name + suffix;
            }
    g.setFont (appFont (10.5f));
    g.setColour (juce::Colour (pendingListed ? amber : slate));
    g.drawText (statusText, status, juce::Justification::centredLeft, true);

    // DAW switch row.
    takeTop (area, 6.0f * s);
    auto row = takeTop (area, 16.0f * s);
    // Copied before the label and the help mark are cut off, so it spans the whole row.
    automationRowRect = row;
    takeTop (area, 6.0f * s);
    const auto label = row.removeFromLeft (70.0f * s);
    g.setFont (appFont (10.0f));
    g.setColour (juce::Colour (slate));
    g.drawText ("DAW switch", label, juce::Justification::centredLeft, true);
    const auto helpSlot = row.removeFromRight (16.0f * s);
    helpRect = helpSlot.withSizeKeepingCentre (14.0f * s, 14.0f * s);
    // The pointer is read while painting, so the highlight changes with a repaint and not by
    // itself.
    const bool helpHot = helpOpen || helpRect.contains (ctx.surface.getMouseXYRelative ().toFloat ());
    g.setColour (helpHot ? accent : juce::Colour (0xFF475569));
    g.drawEllipse (helpRect.reduced (0.5f), 1.2f * s);
    g.setFont (appBoldFont (9.5f));
    g.drawText ("?", helpRect, juce::Justification::centred, false);
    // At scale 1, 190 of the row's 276 are left after the label and the help mark: slot is (190 -
    // 4) / 3 = 62 and each chip 60 wide.
    const float slot = (row.getWidth () - 4.0f * s) / 3.0f;
    static const char* const timingLabels[] = {"Instant", "Next bar", "Next loop"};
    for (int i = 0; i < 3; ++i)
    {
        const juce::Rectangle<float> r (label.getRight () + 1.0f * s + (float) i * slot, row.getY (), slot - 2.0f * s,
                                        row.getHeight ());
        timingRects[(size_t) i] = r;
        const bool chosen = i == timing;
        g.setColour (chosen ? accent.withAlpha (0.22f) : juce::Colour (chipFill));
        g.fillRoundedRectangle (r, 3.0f * s);
        g.setColour (chosen ? accent.withAlpha (0.9f) : juce::Colour (chipEdge));
        g.drawRoundedRectangle (r, 3.0f * s, 1.0f);
        g.setFont (chosen ? appBoldFont (9.5f) : appFont (9.5f));
        g.setColour (chosen ? juce::Colours::white : juce::Colour (slate));
        g.drawText (timingLabels[i], r, juce::Justification::centred, true);
    }

    if (helpOpen)
    {
        // These 72 and 6 are the 78 that H adds while the help is open; change them together.
        const auto box = takeTop (area, 72.0f * s);
        takeTop (area, 6.0f * s);
        g.setColour (juce::Colour (chipFill));
        g.fillRoundedRectangle (box, 4.0f * s);
        g.setColour (juce::Colour (chipEdge));
        g.drawRoundedRectangle (box, 4.0f * s, 1.0f);
        g.setFont (appFont (10.0f));
        g.setColour (juce::Colour (0xFFCBD5E1));
        // Up to 7 lines are allowed, and a minimum scale of 1 keeps the letters from being
        // squeezed.
        g.drawFittedText ("Switch states from your DAW: automate Quirkstave's \"State\" parameter. Its value picks a "
                          "row - Off, then 1, 2, 3... (the numbers on the left). The dot on the rail shows where the "
                          "automation is; the ticks are where it switches. DAW switch sets when a change lands. "
                          "Clicking a state yourself waits for the loop.",
                          box.reduced (8.0f * s, 6.0f * s).toNearestInt (), juce::Justification::topLeft, 7, 1.0f);
    }

    // Chips.
    const float rowH = 28.0f * s;
    if (n == 0)
    {
        const auto r = takeTop (area, rowH);
        const auto box = r.reduced (0.0f, 2.0f * s);
        g.setColour (juce::Colour (chipFill));
        g.fillRoundedRectangle (box, 4.0f * s);
        g.setFont (appFont (10.5f));
        g.setColour (juce::Colour (dimText));
        g.drawText ("No states yet  -  + LOG saves this sketch as A", box.reduced (8.0f * s, 0.0f),
                    juce::Justification::centredLeft, true);
    }
    else
    {
        const float rowsTop = area.getY ();
        const float rowsBottom = rowsTop + (float) n * rowH;
        const float railX = contentLeft + 5.0f * s;
        g.setColour (juce::Colour (chipEdge));
        g.fillRect (railX, rowsTop, 1.5f * s, rowsBottom - rowsTop);
        g.setColour (juce::Colour (0xFF475569));
        // n rows have n + 1 edges, so the loop includes n and closes the rail with a last tick.
        for (int i = 0; i <= n; ++i)
            g.fillRect (railX - 3.0f * s + 0.75f * s, rowsTop + (float) i * rowH, 7.0f * s, 1.0f);
        if (host != nullptr)
        {
            // Remembered so that pollStateSwitch can tell when the dot has moved.
            drawnParameterValue = value;
            // Puts the dot in the middle of the row the value selects and on a tick where the
            // selection changes: 0.125 gives 0.5 rows (middle of the first), 0.1875 gives 1.0, the
            // tick where rounding moves on to row 2. At 0 it would sit half a row above the list;
            // the clamp holds it within 5 of the rail's ends.
            const float cy =
                juce::jlimit (rowsTop - 5.0f * s, rowsBottom + 5.0f * s, rowsTop + (8.0f * value - 0.5f) * rowH);
            const float d = 7.0f * s, cx = railX + 0.75f * s;
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.fillEllipse (cx - d / 2.0f - 1.0f, cy - d / 2.0f - 1.0f, d + 2.0f, d + 2.0f);
            // The dot is dim when the value is off or points past the last state.
            g.setColour (P >= 1 && P <= n ? accent : juce::Colour (dimText));
            g.fillEllipse (cx - d / 2.0f, cy - d / 2.0f, d, d);
        }
        std::set<const void*> used;
        for (int i = 0; i < n; ++i)
        {
            const auto& st = (*states)[(size_t) i];
            const auto r = takeTop (area, rowH).withTrimmedLeft (12.0f * s);
            const auto box = r.reduced (0.0f, 2.0f * s);
            const bool current = st.id == currentId, pending = st.id == pendingId;
            g.setColour (current ? accent.withAlpha (0.18f) : juce::Colour (chipFill));
            g.fillRoundedRectangle (box, 4.0f * s);
            // Pending comes before current, so a state that is both gets the amber edge.
            if (pending)
                g.setColour (juce::Colour (amber));
            else
                g.setColour (current ? accent.withAlpha (0.85f) : juce::Colour (chipEdge));
            g.drawRoundedRectangle (box.reduced (0.5f), 4.0f * s, pending ? 1.5f : 1.0f);

            auto inner = box.reduced (6.0f * s, 3.0f * s);
            const auto number = inner.removeFromLeft (12.0f * s);
            g.setFont (makeUiFont (9.5f));
            g.setColour (P == i + 1 ? accent : juce::Colour (dimText));
            g.drawText (juce::String (i + 1), number, juce::Justification::centredLeft, false);
            inner.removeFromLeft (2.0f * s);
            const auto thumbArea = inner.removeFromLeft (56.0f * s);
            g.setColour (juce::Colour (0xFF0D1117));
            g.fillRoundedRectangle (thumbArea, 2.0f * s);
            const int tw = (int) thumbArea.getWidth (), th = (int) thumbArea.getHeight ();
            // The current state is drawn from the view's live notes rather than its stored copy,
            // so edits show up in the picture; the count below follows the same choice.
            if (current)
                g.drawImageAt (thumbnailFor (ctx.view.notes, nullptr, tw, th), juce::roundToInt (thumbArea.getX ()),
                               juce::roundToInt (thumbArea.getY ()));
            else if (st.notes != nullptr)
            {
                // Marks the stored picture as still needed for the clean-up after the loop. The
                // current state is not marked, as it uses the picture under the null key.
                used.insert (st.notes.get ());
                g.drawImageAt (thumbnailFor (*st.notes, st.notes.get (), tw, th), juce::roundToInt (thumbArea.getX ()),
                               juce::roundToInt (thumbArea.getY ()));
            }
            inner.removeFromLeft (8.0f * s);
            const auto count = inner.removeFromRight (44.0f * s);
            const int noteCount = current               ? (int) ctx.view.notes.size ()
                                  : st.notes != nullptr ? (int) st.notes->size ()
                                                        : 0;
            g.setFont (appFont (9.5f));
            g.setColour (juce::Colour (dimText));
            g.drawText (juce::String (noteCount) + " n", count, juce::Justification::centredRight, true);
            if (current)
            {
                g.setFont (appBoldFont (11.0f));
                g.setColour (juce::Colours::white);
                g.drawText (st.name + "  (editing)", inner, juce::Justification::centredLeft, true);
            }
            else
            {
                g.setFont (appFont (11.0f));
                g.setColour (juce::Colour (pending ? amber : 0xFFCBD5E1u));
                g.drawText (st.name, inner, juce::Justification::centredLeft, true);
            }
            // The order matches the rows on screen, and the id lets a click find the state without
            // relying on its position.
            chips.push_back ({st.id, box});
        }
        // Pictures not drawn in this pass are dropped. This keeps the cache from growing, and
        // keeps an old picture from turning up if new notes are later placed at the same address.
        for (auto it = storedThumbs.begin (); it != storedThumbs.end ();)
            it = used.count (it->first) > 0 ? std::next (it) : storedThumbs.erase (it);
    }

    // Footer.
    takeTop (area, 6.0f * s);
    g.setFont (appFont (9.5f));
    g.setColour (juce::Colour (dimText));
    // The footer takes all the height left in the area, 12 at scale 1.
    g.drawText ("Double-click renames  " + juce::String::charToString ((juce::juce_wchar) 0x00B7)
                    + "  right-click: keep / delete",
                area.withX (contentLeft).withWidth (contentWidth), juce::Justification::centredLeft, true);
}

} // namespace quirkstave
