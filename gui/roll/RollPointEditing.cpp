/*
 * Builds the pop-up menu for a pitch point and runs the Set Pitch panel painted over the roll.
 * Menu choices run later through Host, which forwards them to the roll's model, view and dialogs.
 * The panel opens with its targets, and each draw lays out the fields and hit rectangles that
 * later presses are tested against. Applying edits the note sequence, syncs the view from it and
 * closes last, because closing clears the targets. The open state is a flag in the shared menus
 * object.
 */
#include "gui/roll/RollPointEditing.h"

#include "appearance/Theme.h"
#include "gui/kit/IconPaths.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/RollQueries.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollAdjustTiming.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/RollTuningSnap.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "model/CurveMath.h"
#include "model/NoteSequence.h"
#include "settings/AppSettings.h"
#include "tools/expression/SetPitch.h"

#include <cmath>

namespace quirkstave
{

/** What the menu's actions reach of the roll. Held by the actions it hands out, so it outlives
    nothing: the actions check the roll is alive first. */
struct RollPointEditing::Host : PitchPointMenuHost
{
    // A plain reference that keeps nothing alive, although the actions share ownership of the Host
    // itself.
    RollPointEditing& owner;

    explicit Host (RollPointEditing& o) : owner (o) {}

    NoteSequence& pattern () override { return owner.ctx.edits.sequence (); }
    const std::vector<NoteData>& cachedNotes () const override { return owner.ctx.view.notes; }
    void syncFromModel () override { owner.ctx.edits.syncFromModel (); }
    void refreshNoteAfterEdit (int noteId) override { owner.pitchOps.refreshNoteAfterEdit (noteId); }
    void smoothPointHandles (const std::vector<std::pair<int, int>>& points, bool sharp) override
    {
        owner.pitchOps.smoothPointHandles (points, sharp);
    }
    void repaintRoll () override { owner.ctx.surface.repaint (); }
    PointSet& selectedPoints () override { return owner.ctx.view.selectedPoints; }
    // The gesture points are the view's selectedSegments, the same set from which
    // buildPitchPointMenu takes the LFO range.
    PointSet& gesturePoints () override { return owner.ctx.view.selectedSegments; }
    // Handed out by reference, so a pitch stored through it is what the next menu tests when it
    // enables Paste Pitch.
    double& pitchClipboard () override { return owner.pitchClipboard; }
    // The empty note set makes the points the panel's only targets.
    void showSetPitchPanel (const PointSet& points) override { owner.showSetPitchPanel (points, {}); }
    void showTuneDialogForPoints () override
    {
        // Counted before the launcher is called, so the number records requests, whatever the
        // launcher then does with them.
        ++owner.tuneRequests;
        owner.launchers.showTuneDialogForPoints ();
    }
    void showLfoDialog (int noteId, int first, int end) override { owner.lfoWindow.showLfoDialog (noteId, first, end); }
    void showAdjustTimingForPoints () override
    {
        ++owner.adjustTimingRequests;
        owner.adjustTiming.showAdjustTimingPanel (AdjustTimingTarget::pitchPoints);
    }
};

// The Host is given *this while construction is still under way, which works because it only
// stores the reference and calls nothing on it.
RollPointEditing::RollPointEditing (const RollPointerContext& c, RollMenus& m, RollPitchOps& p, RollLaunchers& l,
                                    RollLfoWindow& w, RollAdjustTiming& a, RollTuningSnap& t)
    : ctx (c), menus (m), pitchOps (p), launchers (l), lfoWindow (w), adjustTiming (a), tuningSnap (t),
      host (std::make_shared<Host> (*this))
{
}

RollPointEditing::~RollPointEditing () = default;

//============================================================================== the point menu
juce::PopupMenu RollPointEditing::buildPitchPointMenu (int noteId, int pointIndex, PitchPointMenuAction& action) const
{
    const auto& view = ctx.view;
    const auto& selected = view.selectedPoints;
    const int count = (int) selected.size ();
    const bool clickedSelected = selected.count ({noteId, pointIndex}) > 0;
    // Delete covers the whole selection only when the clicked point belongs to it and either the
    // points were selected as a group or tool 1 is active with no selected segments. With three
    // points selected, that gives "Delete 3 Points".
    const bool whole =
        count >= 2 && clickedSelected
        && (view.gestures.pointGroupSelected || (view.currentTool == 1 && view.selectedSegments.empty ()));
    // In the remaining case of a clicked point in a larger selection, the user gets both choices:
    // "Delete Point" for the clicked one and, say, "Delete the 3 selected points" as a second
    // item.
    const bool deleteSelected = count >= 2 && clickedSelected && ! whole;

    // Finds the one note that owns every selected point: -1 means none seen yet, -2 means more
    // than one. Points of notes 4, 4 and 7 take it from -1 to 4, leave it at 4, then set it to -2,
    // where it stays, so no LFO item is offered.
    int lfoNote = -1;
    for (const auto& [id, index] : selected)
    {
        juce::ignoreUnused (index);
        lfoNote = lfoNote == -1 || lfoNote == id ? id : -2;
    }
    const bool lfo = count >= 2 && lfoNote >= 0;

    // The action shares ownership of the host and takes the selection as it is now, because the
    // choice arrives after this method has returned and the selection may have changed by then.
    action.host = host;
    action.alive = &ctx.surface;
    action.points = selected;
    action.noteId = noteId;
    action.pointIndex = pointIndex;
    action.useSelection = whole;
    // The two flags tell the action which optional items exist. This has to come before the
    // addItem calls, which read the ids, and the flags must match the conditions under which those
    // items are added below.
    action.numberItems (deleteSelected, lfo);
    if (lfo)
    {
        action.lfoNoteId = lfoNote;
        // Only the first run of selected segments on the note sets the LFO range; further runs are
        // left out.
        if (const auto runs = quirkstave::selectedPointRuns (ctx.view.selectedSegments, lfoNote); ! runs.empty ())
        {
            action.lfoFirst = runs.front ().first;
            action.lfoEnd = runs.front ().second;
        }
        else
        {
            // Without a run, the range spans the selection from its first to its last point, and
            // lfoEnd is the index of that last point itself. Selected indices 2 and 5 give 2 to 5,
            // including the unselected points between them.
            action.lfoFirst = selected.begin ()->second;
            action.lfoEnd = selected.rbegin ()->second;
        }
    }

    // The clicked point alone decides between "Smooth" and "Remove Smoothing", even when the
    // action will cover the whole selection. The label below and the action's flag come from this
    // one value, so they agree.
    const bool smoothed = pitchOps.pointHasHandles (noteId, pointIndex);
    action.removeSmoothing = smoothed;

    juce::PopupMenu menu;
    menu.addItem (action.deleteId,
                  whole ? "Delete " + juce::String (count) + " Points" : juce::String ("Delete Point"));
    if (deleteSelected)
        menu.addItem (action.deleteSelectedId, "Delete the " + juce::String (count) + " selected points");
    menu.addSeparator ();
    menu.addItem (action.setPitchId, "Set Pitch...");
    // The system type is tested with a mask because JUCE's values for particular macOS releases
    // contain the MacOSX bit along with a version. The shortcut here is only label text; nothing
    // in this menu binds the key.
    menu.addItem (
        action.adjustTimingId,
        juce::String ("Adjust Timing...  (")
            + ((juce::SystemStats::getOperatingSystemType () & juce::SystemStats::MacOSX) != 0 ? "Cmd" : "Ctrl")
            + "+Shift+T)");
    menu.addItem (action.copyId, "Copy Pitch");
    // The item stays visible but greyed out while the clipboard is negative, its empty mark. A
    // stored pitch of 0.0 counts as filled.
    menu.addItem (action.pasteId, "Paste Pitch", pitchClipboard >= 0.0);
    menu.addItem (action.tuneId, "Tune Points...");
    menu.addItem (action.smoothId, smoothed ? "Remove Smoothing" : "Smooth");
    if (lfo)
        menu.addItem (action.lfoId, "Add LFO...");
    return menu;
}

void RollPointEditing::showPitchPointMenu (int noteId, int pointIndex, juce::Rectangle<int> targetScreenArea)
{
    // A roll that is not on screen has nowhere to show a menu (tests show it through the override).
    if (! menus.menuShownOverride && ! ctx.surface.isShowing ())
        return;
    PitchPointMenuAction action;
    const auto menu = buildPitchPointMenu (noteId, pointIndex, action);
    // The lambda captures the action by value, since the local one is gone once this method
    // returns.
    menus.showMenu (
        menu, RollMenus::Kind::pitchPoint, [action] (int result) { action (result); }, targetScreenArea);
}

//============================================================================== Set Pitch
PitchNameGrid pitchNameGridOf (const RollNaming& naming)
{
    // The division is fixed at this moment, while the two functions ask the naming again at each
    // call. That captured reference is why the naming must outlive the grid.
    PitchNameGrid grid;
    grid.division = naming.grid.pitchDivision;
    grid.edoNoteName = [&naming] (double p) { return naming.edoNoteName (p); };
    grid.snapPitchToDivision = [&naming] (double p) { return naming.grid.snapPitchToDivision (p); };
    return grid;
}

PitchNameGrid RollPointEditing::nameGrid () const
{
    // Built afresh for each call, so names are read and written in the division the roll has at
    // that moment.
    return pitchNameGridOf (ctx.view.naming);
}

bool RollPointEditing::isSetPitchOpen () const noexcept
{
    return menus.overlays.setPitch;
}

// Makes one field as a child of the roll's surface. The surface does not own it: the returned
// pointer does, and resetting that pointer also takes the field off the surface. It has no bounds
// until the panel is drawn.
std::unique_ptr<juce::TextEditor> RollPointEditing::makeSetPitchField (const juce::String& text)
{
    auto field = std::make_unique<juce::TextEditor> ();
    // Font and text colour come before setText because a TextEditor applies them to text inserted
    // afterwards.
    field->setFont (appFont (14.0f));
    field->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0F172Au));
    field->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    field->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF334155u));
    field->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF00E5FFu));
    field->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x4C00E5FFu));
    field->setJustification (juce::Justification::centredLeft);
    field->setText (text, juce::dontSendNotification);
    field->setEscapeAndReturnKeysConsumed (true);
    ctx.surface.addAndMakeVisible (*field);
    return field;
}

juce::String RollPointEditing::formatHz (double hz) const
{
    // Two decimals below 1000 Hz and one from there up: 261.6256 reads "261.63" and 1046.502 reads
    // "1046.5".
    return juce::String (hz, hz >= 1000.0 ? 1 : 2);
}

// Opens the panel for the given points or, when there are none, the given notes. Neither argument
// may be the panel's own target set, because the close at the start empties those sets before they
// are copied.
void RollPointEditing::showSetPitchPanel (const PointSet& points, const std::set<int>& notes)
{
    closeSetPitchPanel ();
    setPitchPoints = points;
    setPitchNotes = notes;
    // Taken from Tuning Snap at each opening, so a reference typed into a cancelled panel does not
    // carry over.
    setPitchReference = tuningSnap.settings ().getTuneSnap ().hz;
    setPitchMode = 0;

    bool found = false;
    auto cached = [this] (int id) -> const NoteData*
    {
        for (const auto& n : ctx.view.notes)
            if (n.id == id)
                return &n;
        return nullptr;
    };
    if (! points.empty ())
    {
        // The first target alone supplies the pitch shown as current, however many will be set.
        // The index is checked against the note's points, so a selection that no longer fits the
        // note falls through to the default.
        const auto [id, index] = *points.begin ();
        if (const auto* n = cached (id); n != nullptr && index >= 0 && index < (int) n->PP.size ())
        {
            setPitchCurrent = n->exactPitch () + n->PP[(size_t) index].p;
            found = true;
        }
    }
    else if (! notes.empty ())
        if (const auto* n = cached (*notes.begin ()))
        {
            // A note's own pitch plus its first point's offset; a note without points counts as
            // offset 0.
            setPitchCurrent = n->exactPitch () + (n->PP.empty () ? 0.0 : n->PP.front ().p);
            found = true;
        }
    if (! found)
        setPitchCurrent = 60.0;

    pitchField = makeSetPitchField (found ? pitchEntryText (nameGrid (), setPitchCurrent) : juce::String ("C5"));
    // Pitch 69 is the reference and 12 units make an octave. With a reference of 440, pitch 60
    // gives 440 * 2^(-9/12), shown as "261.63".
    frequencyField =
        makeSetPitchField (juce::String (setPitchReference * std::pow (2.0, (setPitchCurrent - 69.0) / 12.0), 2));
    referenceField = makeSetPitchField (juce::String (setPitchReference, 1));
    pitchField->onReturnKey = [this] { applySetPitch (); };
    frequencyField->onReturnKey = [this] { applySetPitch (); };
    menus.overlays.setPitch = true;
    // Emptied so that the frame of an earlier opening cannot be hit before the new panel has been
    // drawn.
    menus.frames.setPitch = {};
    ctx.surface.repaint ();

    // This lives as long as the roll it belongs to.
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    // Focus waits because the fields get their bounds only when the panel is drawn. After the 50
    // ms the panel may be closed, reopened or in the other mode, so the callback looks up the
    // state and the field afresh instead of holding a pointer to a field. A component must be
    // showing before it can take keyboard focus.
    juce::Timer::callAfterDelay (50,
                                 [safe, this]
                                 {
                                     if (safe == nullptr || ! isSetPitchOpen ())
                                         return;
                                     auto& editing = *this;
                                     auto* field = editing.setPitchMode == 0 ? editing.pitchField.get ()
                                                                             : editing.frequencyField.get ();
                                     if (field != nullptr && field->isShowing ())
                                         field->grabKeyboardFocus ();
                                 });
}

// Drops the fields and targets without applying anything. It also works with nothing open, as
// showSetPitchPanel relies on when it starts. The mode, reference and current pitch keep their
// values until the next opening sets them.
void RollPointEditing::closeSetPitchPanel ()
{
    menus.overlays.setPitch = false;
    pitchField.reset ();
    frequencyField.reset ();
    referenceField.reset ();
    setPitchPoints.clear ();
    setPitchNotes.clear ();
    ctx.surface.repaint ();
}

void RollPointEditing::applySetPitch ()
{
    if (! isSetPitchOpen () || pitchField == nullptr)
        return;
    // A field's number ("261.63 Hz" is 261.63) counts when it is finite: "inf" or "1e400" would
    // move points and A4 to infinity.
    if (const auto reference = readFieldNumber (referenceField->getText ()); reference && *reference > 0.0)
        setPitchReference = *reference;

    // Stays at -1 when the entry cannot be read. The reference was read first because the
    // frequency conversion below depends on it.
    double e = -1.0;
    if (setPitchMode == 1)
    {
        if (const auto hz = readFieldNumber (frequencyField->getText ()); hz && *hz > 0.0)
            e = frequencyToPitch (*hz, setPitchReference);
    }
    else if (setPitchMode == 0)
    {
        const auto text = pitchField->getText ().trim ();
        // Names of the roll's own pitch grid take precedence. Only when that parser returns a
        // negative value is the text tried as an ordinary note name.
        e = parseEdoPitchName (nameGrid (), text);
        if (e < 0.0)
            if (const auto parsed = RollMenus::parseNoteName (text))
                e = *parsed;
    }
    // An entry outside the target range ends here: the panel closes, no note changes, and a newly
    // typed reference is not passed on to Tuning Snap.
    if (! std::isfinite (e) || e < lowestTargetPitch || e > highestTargetPitch)
    {
        closeSetPitchPanel ();
        return;
    }

    // The model is edited first and the view synced from it afterwards. The target sets are still
    // needed here, so the panel must not be closed any earlier.
    setTargetsToPitch (ctx.edits.sequence (), setPitchPoints, setPitchNotes, e);
    ctx.edits.syncFromModel ();
    // The roll's A4 is Tuning Snap's: the reference it tunes and saves with the sketch.
    if (std::abs (setPitchReference - tuningSnap.settings ().getTuneSnap ().hz) > 1e-9)
        tuningSnap.setReferencePitch (setPitchReference);
    ctx.surface.repaint ();
    closeSetPitchPanel ();
}

// Tests the press against the rectangles of the last draw. A press inside the frame that hits no
// control does nothing and leaves the panel open.
void RollPointEditing::pressSetPitchPanel (juce::Point<float> p)
{
    // The frame the last paint left is the panel (nothing painted yet: every press closes it).
    if (! menus.frames.setPitch.contains (p) || rects.close.contains (p) || rects.cancel.contains (p))
        closeSetPitchPanel ();
    else if (rects.apply.contains (p))
        applySetPitch ();
    else if (rects.noteToggle.contains (p) || rects.frequencyToggle.contains (p))
    {
        // Switching converts no text: each field keeps what it holds, and applySetPitch reads only
        // the field of the chosen mode.
        setPitchMode = rects.noteToggle.contains (p) ? 0 : 1;
        auto* field = setPitchMode == 0 ? pitchField.get () : frequencyField.get ();
        ctx.surface.repaint ();
        if (field != nullptr)
        {
            // Shown at once instead of at the next draw, because a hidden field could not take the
            // focus. That draw then hides the other field.
            field->setVisible (true);
            if (field->isShowing ())
                field->grabKeyboardFocus ();
        }
    }
}

bool RollPointEditing::key (const juce::KeyPress& key)
{
    // With the panel shut, Escape is left for others to handle.
    if (! isSetPitchOpen () || key != juce::KeyPress::escapeKey)
        return false;
    closeSetPitchPanel ();
    return true;
}

// Paints the panel and is also its layout pass: it sets the hit rectangles, the frame in the menus
// object, and the bounds and visibility of the fields. Anything moved here moves its press target
// too, as long as both use the same rectangle.
void RollPointEditing::drawSetPitchPanel (juce::Graphics& g)
{
    // The three fields are created and reset together, so testing one stands for all of them in
    // the code below.
    if (! isSetPitchOpen () || pitchField == nullptr)
        return;
    const float s = currentUiScale ();
    const auto bounds = ctx.surface.getLocalBounds ().toFloat ();
    // Hover is judged from the mouse position at paint time, so a highlight changes only when the
    // surface is repainted.
    const auto mouse = ctx.surface.getMouseXYRelative ().toFloat ();
    const auto accent = Theme::get ().accent ();
    const juce::Colour grey (0xFF94A3B8u);

    g.setColour (juce::Colour (0x80000000u));
    g.fillRect (bounds);
    // The panel is a square centred on the surface. At scale 1 on a surface of 1000 by 600, X is
    // 330 and Y is 130, and the content starts at 350 and is 300 wide.
    const float P = 340.0f * s;
    const float X = bounds.getCentreX () - P * 0.5f, Y = bounds.getCentreY () - P * 0.5f;
    const float L = X + 20.0f * s, W = P - 40.0f * s;
    rects.panel = {X, Y, P, P};
    // pressSetPitchPanel uses this frame to tell presses inside the panel from those that close
    // it.
    menus.frames.setPitch = rects.panel;

    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xF20E1220u), X, Y, juce::Colour (0xF2060A12u), X, Y + P, false));
    g.fillRoundedRectangle (rects.panel, 10.0f * s);
    g.setColour (juce::Colour (0xFF39465Eu));
    g.drawRoundedRectangle (rects.panel, 10.0f * s, 1.0f);

    auto text = [&g] (const juce::String& t, juce::Rectangle<float> r, juce::Font f, juce::Colour c,
                      juce::Justification j = juce::Justification::centredLeft)
    {
        g.setFont (f);
        g.setColour (c);
        g.drawFittedText (t, r.toNearestInt (), j, 1);
    };
    text ("Set Pitch", {L, Y + 16 * s, W - 30 * s, 22 * s}, appBoldFont (17.0f), juce::Colours::white);
    rects.close = {X + P - 42 * s, Y + 14 * s, 26 * s, 26 * s};
    drawCloseGlyph (g, rects.close, rects.close.contains (mouse));

    text ("CURRENT PITCH", {L, Y + 50 * s, W, 14 * s}, appFont (10.0f), grey);
    g.setColour (juce::Colour (0xFF1E293Bu));
    g.fillRoundedRectangle ({L, Y + 66 * s, W, 44 * s}, 6.0f * s);
    // The pitch name and its frequency share this box, one aligned left and the other right.
    const juce::Rectangle<float> inner{L + 10 * s, Y + 68 * s, W - 20 * s, 40 * s};
    text (pitchEntryText (nameGrid (), setPitchCurrent), inner, appBoldFont (15.0f), juce::Colours::white);
    text (formatHz (setPitchReference * std::pow (2.0, (setPitchCurrent - 69.0) / 12.0)) + " Hz", inner,
          appFont (12.0f), juce::Colour (0xFF64748Bu), juce::Justification::centredRight);

    text ("INPUT MODE", {L, Y + 118 * s, W, 14 * s}, appFont (10.0f), grey);
    // The two toggles leave a gap of 8 between them: at scale 1 a content width of 300 gives each
    // 146.
    rects.noteToggle = {L, Y + 136 * s, W / 2 - 4 * s, 28 * s};
    rects.frequencyToggle = {L + W / 2 + 4 * s, Y + 136 * s, W / 2 - 4 * s, 28 * s};
    auto toggle = [&] (juce::Rectangle<float> r, const char* label, bool selected)
    {
        const bool hover = r.contains (mouse);
        g.setColour (selected ? accent.withAlpha (hover ? 0.28f : 0.18f)
                              : juce::Colour (hover ? 0xFF2A3548u : 0xFF1E293Bu));
        g.fillRoundedRectangle (r, 6.0f * s);
        g.setColour (selected ? accent : juce::Colour (0xFF475569u));
        g.drawRoundedRectangle (r, 6.0f * s, 1.0f);
        text (label, r, appBoldFont (11.0f), selected ? juce::Colours::white : grey, juce::Justification::centred);
    };
    toggle (rects.noteToggle, "Note + Cents", setPitchMode == 0);
    toggle (rects.frequencyToggle, "Frequency", setPitchMode == 1);

    text (setPitchMode == 1 ? "TARGET FREQUENCY" : "TARGET PITCH", {L, Y + 172 * s, W, 14 * s}, appFont (10.0f), grey);
    const juce::Rectangle<int> fieldArea = juce::Rectangle<float>{L, Y + 188 * s, W, 28 * s}.toNearestInt ();
    // Both fields occupy the same area and the mode decides which one is visible, so they must not
    // be shown together.
    pitchField->setBounds (fieldArea);
    frequencyField->setBounds (fieldArea);
    pitchField->setVisible (setPitchMode == 0);
    frequencyField->setVisible (setPitchMode == 1);

    juce::String hint;
    // Outside twelve-tone tuning the examples are built from the grid itself, so that the hint
    // shows names belonging to the current division: one step below the snapped 64, and the
    // snapped 62 with cents added.
    const auto grid = nameGrid ();
    if (setPitchMode == 1)
        hint = "e.g. 440.0, 261.63";
    else if (grid.isTwelveTone ())
        hint = "e.g. G#5, C4 +40, Eb3 -20";
    else
        hint = "e.g. " + pitchEntryText (grid, grid.snapPitchToDivision (64.0) - grid.step ()) + ", "
               + pitchEntryText (grid, grid.snapPitchToDivision (62.0)) + " +10  (" + juce::String (grid.division)
               + "-EDO names; C4 +40 works too)";
    text (hint, {L, Y + 218 * s, W, 12 * s}, appFont (9.0f), juce::Colour (0xFF475569u));

    text ("REFERENCE PITCH (A4)", {L, Y + 238 * s, W, 14 * s}, appFont (10.0f), grey);
    referenceField->setBounds (juce::Rectangle<float>{L, Y + 254 * s, 80 * s, 24 * s}.toNearestInt ());
    text ("Hz", {L + 86 * s, Y + 254 * s, 30 * s, 24 * s}, appFont (12.0f), juce::Colour (0xFF64748Bu));

    // Two equal buttons with a gap of 10: at scale 1, (300 - 10) / 2 is 145 each. Their row starts
    // 48 above the panel's lower edge and is 32 high, leaving 16 below it.
    const float B = (W - 10 * s) / 2;
    rects.cancel = {L, Y + P - 48 * s, B, 32 * s};
    rects.apply = {L + B + 10 * s, Y + P - 48 * s, B, 32 * s};
    {
        const bool hover = rects.cancel.contains (mouse);
        g.setColour (juce::Colour (hover ? 0xFF2A3548u : 0xFF1E293Bu));
        g.fillRoundedRectangle (rects.cancel, 6.0f * s);
        g.setColour (juce::Colour (hover ? 0xFF64748Bu : 0xFF475569u));
        g.drawRoundedRectangle (rects.cancel, 6.0f * s, 1.0f);
        text ("Cancel", rects.cancel, appBoldFont (12.0f), hover ? juce::Colours::white : grey,
              juce::Justification::centred);
    }
    {
        const bool hover = rects.apply.contains (mouse);
        // Divides the accent's red, green and blue and keeps its alpha, so a divisor above 1
        // darkens: a channel of 0.7 divided by 1.4 becomes 0.5. Hovering uses the smaller divisors
        // and so looks brighter.
        auto scaled = [&accent] (float divisor)
        {
            return juce::Colour::fromFloatRGBA (accent.getFloatRed () / divisor, accent.getFloatGreen () / divisor,
                                                accent.getFloatBlue () / divisor, accent.getFloatAlpha ());
        };
        g.setGradientFill (juce::ColourGradient (scaled (hover ? 1.0f : 1.05f), 0.0f, rects.apply.getY (),
                                                 scaled (hover ? 1.3f : 1.4f), 0.0f, rects.apply.getBottom (), false));
        g.fillRoundedRectangle (rects.apply, 6.0f * s);
        // Written as a reciprocal, this multiplies the accent's channels by 0.645, which makes the
        // outline darker than either end of the fill.
        g.setColour (scaled (1.0f / 0.645f));
        g.drawRoundedRectangle (rects.apply, 6.0f * s, 1.0f);
        text ("Apply", rects.apply, appBoldFont (12.0f), juce::Colours::white, juce::Justification::centred);
    }
}

} // namespace quirkstave
