/*
 * Keeps two child components on the roll's surface, a chord and pattern palette and a layer of
 * ghosts under the pointer, in step with the current tool. sync is the hub: it builds the children
 * on first use, copies settings and saved choices into them, shows or hides them and picks up or
 * lets go of a held pattern. Both children have alpha 0 and are drawn by passes registered with
 * the roll's painter, so they take their turn among its stages. Pointer moves go through
 * moveGhosts, which stores the position that the ghost layer, the sound and the held pattern
 * share. Choices made in the palette come back through its callbacks to takeChord and takePattern,
 * while keys are tested here against the palette's state before they act.
 */
#include "gui/roll/RollStampPalette.h"
#include "settings/FolderLookup.h"

#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollAudition.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollToolState.h"
#include "gui/roll/StampPaletteCalls.h"
#include "gui/roll/StampSound.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/SaveAsPatternPanel.h"
#include "gui/roll/pointer/WheelRules.h"
#include "gui/tools/harmony/CustomChordEditor.h"
#include "gui/tools/harmony/StampPalette.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"
#include "settings/SettingsLocation.h"
#include "settings/ShortcutRegistry.h"
#include "tools/harmony/Stamps.h"

#include <cmath>
#include <limits>

namespace quirkstave
{

namespace
{
// Compared with the view's currentTool in sync, holdsPattern and shown, so it has to stay equal to
// the number the roll uses for this tool.
constexpr int stampTool = 5;

/** Covers the note area and paints the Stamp's ghosts in roll coordinates; clicks go through. */
class GhostLayer : public juce::Component
{
public:
    GhostLayer (const RollStampPalette& o, const StampSound& s, StampPaletteCalls& c) : owner (o), sound (s), calls (c)
    {
        // The second false covers child components too, so presses reach the surface beneath even
        // though this layer spans the whole note area.
        setInterceptsMouseClicks (false, false);
        setName ("stampGhosts");
    }

    void paint (juce::Graphics& g) override
    {
        auto* palette = owner.get ();
        const juce::Point<float> pointer (sound.chordMouseX, sound.chordMouseY);

        // A negative coordinate stands for no pointer over the roll, and the palette is null until
        // the first sync with the tool chosen. Either way there is nothing to draw.
        if (palette == nullptr || pointer.x < 0.0f || pointer.y < 0.0f)
            return;

        // JUCE puts the origin at the layer's own corner, while the ghosts are drawn in roll
        // coordinates. With the layer at (60, 40), roll point (100, 90) has to land on local point
        // (40, 50), hence the negative offset.
        g.addTransform (juce::AffineTransform::translation ((float) -getX (), (float) -getY ()));
        calls.paintStampGhosts (*palette, g, pointer);
    }

private:
    const RollStampPalette& owner;
    const StampSound& sound;
    StampPaletteCalls& calls;
};

juce::KeyPress defaultAuditionKey ()
{
    return juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0);
}
} // namespace

RollStampPalette::RollStampPalette (RollPointerContext& context, RollPainter& rollPainter, Parts p,
                                    StampPaletteCalls& c) noexcept
    : ctx (context), parts (p), calls (c), painter (rollPainter)
{
    // The destructor hands back the same two slots with the same pass objects. A slot added here
    // needs its counterpart there, or the painter would keep a pass whose owner is gone.
    painter.registerPass (RollPainter::OwnerSlot::stampGhosts, ghostsPass);
    painter.registerPass (RollPainter::OwnerSlot::stampPanel, panelPass);
}

RollStampPalette::~RollStampPalette ()
{
    painter.unregisterPass (RollPainter::OwnerSlot::stampGhosts, ghostsPass);
    painter.unregisterPass (RollPainter::OwnerSlot::stampPanel, panelPass);
}

namespace
{
// A child the roll paints among its stages: its own turn after the roll's paint draws nothing
// (alpha 0), so nothing it shows lies over what the later stages draw.
void paintChildInPlace (juce::Component* child, juce::Graphics& g)
{
    if (child == nullptr || ! child->isVisible () || ! g.clipRegionIntersects (child->getBounds ()))
        return;
    // The saved state brings back the caller's origin and clip, which the next lines change for
    // this child alone.
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (child->getPosition ());
    // The true argument makes JUCE ignore the child's alpha. Without it the alpha of 0 that sync
    // sets would make this call draw nothing as well.
    if (g.reduceClipRegion (child->getLocalBounds ()))
        child->paintEntireComponent (g, true);
}
} // namespace

void RollStampPalette::paintGhosts (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    paintChildInPlace (ghosts.get (), g);
}

void RollStampPalette::paintPanel (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    paintChildInPlace (palette.get (), g);
}

// An empty setting means the default, Shift+Space, and so does text that gives no valid key.
// Callers therefore get a usable key whatever is stored.
juce::KeyPress RollStampPalette::stampAuditionKeyPress ()
{
    const auto text = AppSettings::instance ().stampAuditionKey;

    if (text.isEmpty ())
        return defaultAuditionKey ();

    const auto key = juce::KeyPress::createFromDescription (text);
    return key.isValid () ? key : defaultAuditionKey ();
}

// Builds the text shown to the user, with Alt before Shift before the key, so the default reads
// Shift+Space. Ctrl has no part here because captureAuditionKey refuses it.
juce::String RollStampPalette::stampAuditionKeyText (const juce::KeyPress& key)
{
    juce::String text;
    const auto mods = key.getModifiers ();

    if (mods.isAltDown ())
        text << "Alt+";
    if (mods.isShiftDown ())
        text << "Shift+";

    const int code = key.getKeyCode ();

    if (code == juce::KeyPress::spaceKey)
        return text + "Space";

    // Relies on JUCE's function key codes being consecutive: F5 is found at f = 5 as F1Key + 4.
    for (int f = 1; f <= 12; ++f)
        if (code == juce::KeyPress::F1Key + f - 1)
            return text + "F" + juce::String (f);

    // The printable ASCII range without space, which is handled above. Code 103, a small g, is
    // shown as G.
    if (code >= 33 && code <= 126)
        return text + juce::String::charToString ((juce::juce_wchar) code).toUpperCase ();

    // A KeyPress made from the code alone has no modifiers, so Alt or Shift already in the text is
    // not written twice.
    return text + juce::KeyPress (code).getTextDescription ();
}

// Meant to be called again and again: it creates only what is missing and otherwise brings the
// children up to date. When another tool is current, the palette and ghosts are hidden but kept,
// the chord editor is destroyed, and the held pattern is let go.
void RollStampPalette::sync ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const bool wanted = ctx.view.currentTool == stampTool;

    if (! wanted)
    {
        if (palette != nullptr && palette->isVisible ())
        {
            palette->setVisible (false);
            palette->capturingKey = false;
        }
        if (ghosts != nullptr)
            ghosts->setVisible (false);
        // Forgotten on leaving the tool, so that choosing it again opens the palette even if the
        // STATES panel had displaced it.
        if (palette != nullptr)
            palette->closedForStates = false;
        closeEditor ();
        letHeldPatternGo ();
        return;
    }

    if (palette == nullptr)
    {
        palette = std::make_unique<StampPalette> (parts.chords);
        palette->library = &stampLibrary ();
        palette->onChordChange = [this] { takeChord (); };
        palette->onPatternChange = [this] { takePattern (); };
        palette->onEditCustomChord = [this] (int index) { openCustomChordEditor (index); };
        palette->onDeleteCustomChord = [this] (int index) { deleteCustomChord (index); };
        palette->askText = [this] (const juce::String& title, const juce::String& message, const juce::String& button,
                                   const juce::String& label, const juce::String& initial,
                                   std::function<void (const juce::String&)> done)
        { parts.toolWindows.showConfirmDialog (title, message, button, initial, label, std::move (done)); };
        palette->onPreviewSwitch = [this] { previewSwitched (); };
        palette->onKeyChip = [this]
        {
            // The key to be captured arrives through the roll's surface, so the surface needs the
            // focus. JUCE expects a component to be showing when it grabs focus, hence the test.
            if (ctx.surface.isShowing ())
                ctx.surface.grabKeyboardFocus ();
        };
        palette->onResetKey = [this] { resetKey (); };
        palette->onChordWheel = [this] (const juce::ModifierKeys& mods, const juce::MouseWheelDetails& wheel)
        { chordWheel (mods, wheel); };
        palette->onHint = [this] (const juce::String& hint)
        {
            parts.gestures.hoverHint = hint;
            ctx.surface.repaint ();
        };
        // Save as Pattern is modal over the roll: a press on the palette is the panel's.
        palette->passesPointer = [this] { return parts.saveAsPattern.isOpen (); };
        // Alpha 0 stops the component's normal paint but not its mouse events. paintPanel does the
        // visible drawing.
        palette->setAlpha (0.0f);
        // addChildComponent leaves the palette invisible. The visibility branch further down then
        // treats the first opening like any later one, closing the STATES panel and taking the
        // chord.
        ctx.surface.addChildComponent (*palette);
    }

    palette->custom = customChordTypes (parts.toolState.customChords);
    // resetKey and captureAuditionKey store the setting and then call sync; this is where their
    // change reaches the key chip.
    palette->auditionKeyText = stampAuditionKeyText (stampAuditionKeyPress ());
    palette->auditionKeyCustom = AppSettings::instance ().stampAuditionKey.isNotEmpty ();

    // The capture ends by itself when the key chip is not shown.
    if (palette->capturingKey && (palette->stampPaletteTab != 0 || StampPalette::collapsed ()))
        palette->capturingKey = false;

    auto& saved = parts.saveAsPattern;

    // A pattern saved with the Stamp tool shows selected on the Patterns tab.
    if (saved.patternsViewShown
        && (palette->stampPaletteTab != 1 || palette->selectedPatternIndex != saved.selectedPatternIndex))
    {
        // takePattern copies the same two values the other way, from palette to saved state. A
        // choice made in the palette has to pass through it, or the next sync would put the saved
        // tab and index back.
        palette->stampPaletteTab = 1;
        palette->selectedPatternIndex = saved.selectedPatternIndex;
    }

    const auto area = ctx.view.geometry.floatingPanelArea ();
    palette->place (ctx.surface.getWidth (), ctx.surface.getHeight (), (float) area.getY (), (float) area.getRight ());

    if (ghosts == nullptr)
    {
        ghosts = std::make_unique<GhostLayer> (*this, parts.sound, calls);
        ghosts->setAlpha (0.0f);
        // Under the palette: the ghosts never cover it.
        ctx.surface.addChildComponent (*ghosts, ctx.surface.getIndexOfChildComponent (palette.get ()));
    }

    // Rounded outward so that a fractional edge of the note area stays covered, then cut at the
    // bottom of the surface.
    auto noteArea = ctx.view.geometry.noteArea ().getSmallestIntegerContainer ();
    noteArea.setBottom (std::min (noteArea.getBottom (), ctx.surface.getHeight ()));
    ghosts->setBounds (noteArea);
    ghosts->setVisible (true);

    if (chordEditor != nullptr)
    {
        chordEditor->setBounds (ctx.surface.getLocalBounds ());
        chordEditor->areaTop = (float) area.getY ();
        chordEditor->areaRight = (float) area.getRight ();
    }

    // The palette and the STATES panel share the corner: one gives way to the other.
    if (palette->closedForStates && ! ctx.panels.statesPanelOpen)
        palette->closedForStates = false;

    // While closedForStates is set and the STATES panel is open, the palette stays hidden. Once
    // that panel closes, the flag falls just above and this same pass shows the palette again.
    if (palette->closedForStates)
        palette->setVisible (false);
    else if (! palette->isVisible ())
    {
        if (ctx.panels.statesPanelOpen)
        {
            ctx.panels.statesPanelOpen = false;
            ctx.surface.repaint ();
        }
        palette->setVisible (true);
        // Comes after setVisible because takeChord sounds nothing for a hidden palette.
        takeChord ();
    }

    // Has to follow the visibility changes above, since holdsPattern is true only for a visible
    // palette.
    if (holdsPattern ())
        holdPickedPattern ();
    else
        letHeldPatternGo ();
    calls.updateChordBuildTarget ();
}

void RollStampPalette::chordWheel (const juce::ModifierKeys& mods, const juce::MouseWheelDetails& wheel)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A trackpad's momentum would step on through the chords after the fingers have left.
    if (wheel.isInertial)
    {
        ctx.surface.repaint ();
        return;
    }
    const float dx = wheel.deltaX, dy = wheel.deltaY;
    // Some systems turn a Shift scroll sideways, so with Shift the larger axis counts. Shift with
    // dx 0.3 and dy 0 gives 0.3; the same movement without Shift gives 0 and is dropped below.
    const float d = mods.isShiftDown () && std::abs (dx) > std::abs (dy) ? dx : dy;
    if (std::abs (d) <= 0.001f)
        return;
    if (const int step = chordWheelStep (parts.gestures.chordWheelTotal, d, wheel.isSmooth); step != 0)
        if (palette != nullptr
            && stepChordChoiceByWheel (parts.chords, palette->custom, mods.isShiftDown (), mods.isCommandDown (), step))
        {
            // A play-along chord sounding takes the new chord at once and holds it, not briefly.
            if (parts.sound.playAlongChordSounds ())
            {
                // false keeps takeChord from auditioning, yet it still stores the new intervals.
                // That has to happen before the sounding chord is revoiced.
                takeChord (false);
                parts.sound.revoicePlayAlong ();
            }
            else if (palette->onChordChange)
                palette->onChordChange ();
            palette->repaint ();
        }
    ctx.surface.repaint ();
}

// heldIndex is -1 when nothing is held. The early return matters because sync calls this on many
// passes: the preview is released once per held pattern, not each time.
void RollStampPalette::letHeldPatternGo ()
{
    if (heldIndex < 0)
        return;
    heldIndex = -1;
    patternShift = 0;
    parts.audition.releaseHeldPreview ();
}

// Returns false when the position has not changed, so callers do not follow the row again. A
// negative position is stored too, which blanks the ghosts, but it leaves the held pattern's beat
// and shift as they were.
bool RollStampPalette::moveGhosts (juce::Point<float> position)
{
    auto& sound = parts.sound;

    if (sound.chordMouseX == position.x && sound.chordMouseY == position.y)
        return false;

    sound.chordMouseX = position.x;
    sound.chordMouseY = position.y;

    if (ghosts != nullptr && ghosts->isVisible ())
        ghosts->repaint ();
    if (position.x >= 0.0f && position.y >= 0.0f)
        moveHeldPatternGhost (position.x, position.y);
    return true;
}

void RollStampPalette::pointerMoved (juce::Point<float> position)
{
    // A drag or a press up into the header leaves the chord on its row.
    if (moveGhosts (position) && position.y >= ctx.view.geometry.noteArea ().getY ())
        parts.sound.followPointerRow (position.y);
}

// Unlike pointerMoved, passes on any changed position, including one above the note area or a
// negative one.
void RollStampPalette::hoverMoved (juce::Point<float> position)
{
    if (moveGhosts (position))
        parts.sound.followPointerRow (position.y);
}

void RollStampPalette::moveHeldPatternGhost (float x, float y)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& geo = ctx.view.geometry;
    if (! holdsPattern () || ! geo.noteArea ().contains (x, y))
        return;
    // Makes sure the picked pattern is the one held before its beat and shift are set and handed
    // to the audition.
    holdPickedPattern ();
    ghostBeat = ctx.edits.snapBeatToGridNonNegative (geo.xToBeat (x), false);
    // Whole octaves between the row under the pointer and the pattern's lowest note: the keyboard
    // steps last until the pointer moves again.
    const int row = geo.yToNoteNumber (y);
    patternShift = octavesFromRow (row);
    syncHeldAudition ();
    if (ghosts != nullptr && ghosts->isVisible ())
        ghosts->repaint ();
}

void RollStampPalette::followPress (juce::Point<float> p)
{
    const auto& geo = ctx.view.geometry;
    const auto& sound = parts.sound;
    // A press on the row and grid step the ghost stands on keeps the keyboard steps.
    if (sound.chordMouseX >= 0.0f && sound.chordMouseY >= 0.0f
        && geo.yToNoteNumber (p.y) == geo.yToNoteNumber (sound.chordMouseY)
        && ctx.edits.snapBeatToGridNonNegative (geo.xToBeat (p.x), false) == ghostBeat)
        return;
    pointerMoved (p);
}

// Gives 0 when no valid pattern is selected, so the anchor can be worked out without a check by
// the caller.
int RollStampPalette::heldPatternLowestOffset () const
{
    const auto& library = stampLibrary ();
    const int index = parts.saveAsPattern.selectedPatternIndex;
    return index >= 0 && index < library.size () ? lowestPitchOffset (library.stamps[(size_t) index]) : 0;
}

// The integer divisions compare octaves, not rows, so the result is a multiple of 12. If the base
// note were 60, row 71 would give 0, row 72 would give 12 and row 59 would give -12.
int RollStampPalette::octavesFromRow (int row)
{
    return (row / 12 - heldPatternBaseNote / 12) * 12;
}

// Finds the note on which a pattern offset of 0 lands, such that the lowest note sits on the base
// note plus whole octaves. With a base of 60, a lowest offset of -5 and row 74, this is 60 + 5 +
// 12 = 77, and the lowest note falls on 72.
int RollStampPalette::anchorAtRow (int row, int lowestOffset)
{
    return heldPatternBaseNote - lowestOffset + octavesFromRow (row);
}

// Uses the same transposition that syncHeldAudition hands to the audition, so the place of the
// pattern and its sound agree.
int RollStampPalette::heldPatternAnchor () const
{
    return heldPatternBaseNote - heldPatternLowestOffset () + heldPatternTransposition ();
}

void RollStampPalette::holdPickedPattern ()
{
    auto& audition = parts.audition;
    const auto& library = stampLibrary ();
    const int index = parts.saveAsPattern.selectedPatternIndex;
    if (! holdsPattern ())
        return;
    const auto& stamp = library.stamps[(size_t) index];
    // Pointer moves and syncs call this often, so a pattern already held is not built again. The
    // name is compared as well as the index because a changed library can have another pattern at
    // the same index.
    if (audition.heldPreview != nullptr && heldIndex == index && audition.heldPreview->caption == stamp.name)
        return;
    // A saved pattern keeps no pitch of its own: it is held with its lowest note on the base note,
    // and the transposition moves it from there.
    const int lowest = heldPatternLowestOffset ();
    auto held = std::make_shared<HeldPreviewPattern> ();
    held->caption = stamp.name;
    held->length = stamp.totalBeats;
    for (const auto& n : stamp.notes)
    {
        // Written as a negated comparison so that a NaN length is skipped too, along with zero and
        // negative lengths.
        if (! (n.lengthBeats > 0.0) || ! std::isfinite (n.beatOffset))
            continue;
        NoteData note;
        // Subtracting the lowest offset puts the lowest note on the base. With a base of 60,
        // offsets -5, 0 and 7 become notes 60, 65 and 72.
        note.nn = heldPatternBaseNote + (int) n.pitchOffset - lowest;
        note.mp = std::isfinite (n.microPitch) ? n.microPitch : 0.0;
        note.start = std::max (0.0, n.beatOffset);
        note.len = n.lengthBeats;
        // Starts at 1 because a MIDI note-on with velocity 0 means note off.
        note.vel = juce::jlimit (1, 127, (int) n.velocity);
        note.PP = n.pitchPoints;
        held->notes.push_back (std::move (note));
    }
    audition.heldPreview = std::move (held);
    audition.heldPreviewCaption = stamp.name;
    audition.heldReleaseTime = 0.0; // a pattern picked again is not cleared by the last release
    heldIndex = index;
}

// Copies the ghost's beat and shift to the audition. Call it before restartAudition, or the
// restart would use the earlier place.
void RollStampPalette::syncHeldAudition ()
{
    auto& audition = parts.audition;
    audition.heldPreviewBeat = ghostBeat;
    audition.heldPreviewShift = patternShift;
    audition.heldPreviewSemitones = heldPatternTransposition ();
}

// Resolves the palette's choice into intervals for the sound, and plays it when audition is true
// and the rules below allow. palette->custom must be current beforehand, as custom chords are
// looked up in it.
void RollStampPalette::takeChord (bool audition)
{
    if (palette == nullptr)
        return;

    auto& sound = parts.sound;
    const auto& chords = parts.chords;
    const auto intervals = chords.currentChordIntervals (palette->custom);
    sound.chordIntervals.assign (intervals.begin (), intervals.end ());

    // The chord sounds again only when its notes changed (not for an arpeggio setting).
    juce::String chord;
    for (const int i : sound.chordIntervals)
        chord << i << ",";
    // The text identifies what is heard. Intervals 0, 4, 7 in first inversion with a bass below
    // the root give 0,4,7,/1/1. The commas keep 1,2 apart from 12.
    chord << "/" << chords.chordInversion << "/" << (chords.bassBelowRoot () ? 1 : chords.rootIsBass () ? 2 : 0);

    if (chord != soundedChord)
    {
        // An empty soundedChord means no chord has been taken yet, so opening the palette for the
        // first time is silent.
        const bool first = soundedChord.isEmpty ();
        // Stored even when nothing is played, so a later call with the same chord does not count
        // as a change.
        soundedChord = chord;
        // With a build target the chord built on it decides (and takes the palette's request).
        if (audition && ! first && palette->isVisible () && ! sound.updateChordGhost ())
            sound.reauditionChord ();
    }
    else if (audition && chords.chordPaletteChanged && palette->isVisible ())
        sound.updateChordGhost (); // the chosen chord picked again plays on its target now, not at the next tick

    if (ghosts != nullptr)
        ghosts->repaint ();
    ctx.surface.repaint ();
}

void RollStampPalette::takePattern ()
{
    if (palette == nullptr)
        return;

    auto& saved = parts.saveAsPattern;
    saved.patternsViewShown = palette->stampPaletteTab == 1;
    saved.selectedPatternIndex = palette->selectedPatternIndex;
    ctx.surface.repaint ();
}

void RollStampPalette::openCustomChordEditor (int index)
{
    const auto& chords = parts.toolState.customChords;

    // Index -1 opens a new, empty chord; other indices must exist. The cast to int is needed:
    // compared with the unsigned size, -1 would become a huge number and be refused.
    if (index >= (int) chords.size () || index < -1)
        return;

    CustomChord chord;
    chord.name = {};

    if (index >= 0)
        chord = chords[(size_t) index];

    if (chordEditor == nullptr)
    {
        chordEditor = std::make_unique<CustomChordEditor> ();
        chordEditor->onSave = [this] (const CustomChord& c, int i) { saveChord (c, i); };
        chordEditor->askName = [this] (const juce::String& current, std::function<void (const juce::String&)> done)
        {
            parts.toolWindows.showConfirmDialog ("Chord Name", "A name for your custom chord.", "OK", current, "Name",
                                                 std::move (done));
        };
        chordEditor->onClose = [this]
        {
            // Deleted on the next turn: the editor's own click handler is still running.
            juce::MessageManager::callAsync (
                [this, safe = juce::Component::SafePointer<juce::Component> (&ctx.surface)]
                {
                    // The palette lives as long as the roll.
                    if (safe != nullptr)
                        closeEditor ();
                });
        };
        ctx.surface.addAndMakeVisible (*chordEditor);
    }

    chordEditor->open (index, chord);
    const auto area = ctx.view.geometry.floatingPanelArea ();
    chordEditor->areaTop = (float) area.getY ();
    chordEditor->areaRight = (float) area.getRight ();
    chordEditor->setBounds (ctx.surface.getLocalBounds ());
    chordEditor->toFront (false);
}

// Does nothing when no editor is open, so the delayed close is harmless if Escape or a change of
// tool got there first.
void RollStampPalette::closeEditor ()
{
    if (chordEditor == nullptr)
        return;

    ctx.surface.removeChildComponent (chordEditor.get ());
    chordEditor.reset ();
    ctx.surface.repaint ();
}

// An index outside the list adds the chord instead of replacing one. With three chords stored,
// index -1 makes a fourth and selects index 3. The saved chord then becomes the palette's current
// choice.
void RollStampPalette::saveChord (const CustomChord& chord, int index)
{
    auto& chords = parts.toolState.customChords;
    int selected = index;

    if (index >= 0 && index < (int) chords.size ())
        chords[(size_t) index] = chord;
    else
    {
        chords.push_back (chord);
        selected = (int) chords.size () - 1;
    }

    calls.saveCustomChords ();

    if (palette != nullptr)
    {
        palette->custom = customChordTypes (chords);
        auto& state = parts.chords;
        state.chordFamilyIndex = customChordFamily;
        state.chordTypeIndex = selected;
        state.chordInversion = 0;
        // Makes takeChord call updateChordGhost even if the saved chord has the same notes as the
        // last one.
        state.chordPaletteChanged = true;
        takeChord ();
    }

    if (chordEditor != nullptr)
        chordEditor->onClose ();
}

void RollStampPalette::deleteCustomChord (int index)
{
    auto& chords = parts.toolState.customChords;

    if (index < 0 || index >= (int) chords.size ())
        return;

    chords.erase (chords.begin () + index);
    calls.saveCustomChords ();

    if (palette != nullptr)
    {
        palette->custom = customChordTypes (chords);
        auto& choice = parts.chords;

        // Keeps the chosen index within the shorter list. With three chords and index 2 chosen,
        // deleting the last leaves two and the choice moves to 1; an emptied list gives 0.
        if (choice.chordFamilyIndex == customChordFamily)
            choice.chordTypeIndex = choice.chordTypeIndex < 0 ? 0
                                                              : std::min ((int) choice.chordTypeIndex,
                                                                          std::max ((int) chords.size () - 1, 0));

        takeChord ();
        sync ();
    }

    ctx.surface.repaint ();
}

// Runs after the switch has changed, so chordPreviewOn already holds the new state. Switching off
// ends notes that are still sounding.
void RollStampPalette::previewSwitched ()
{
    if (palette == nullptr)
        return;

    auto& sound = parts.sound;

    if (! parts.chords.chordPreviewOn)
    {
        sound.releaseAuditionNotes ();
        sound.stopChordPreview ();
    }

    ctx.edits.showToast (parts.chords.chordPreviewOn ? "Chord preview on" : "Chord preview off (the song still plays)",
                         1600);
    ctx.surface.repaint ();
}

void RollStampPalette::resetKey ()
{
    // The empty string stands for the default, and it must be stored before the notice reads the
    // key back.
    AppSettings::instance ().set (&AppSettings::stampAuditionKey, juce::String ());
    ctx.edits.showNotice ("Audition key: " + stampAuditionKeyText (stampAuditionKeyPress ()), "Back to the default.",
                          0.0f);
    sync ();
}

// Returns true on every path, so no key pressed during a capture does anything else. Escape ends
// the capture with the setting untouched; a refused key leaves it running for another try. The
// palette must exist, which captureKey checks through shown.
bool RollStampPalette::captureAuditionKey (const juce::KeyPress& key)
{
    const int code = key.getKeyCode ();
    const auto mods = key.getModifiers ();

    if (code == juce::KeyPress::escapeKey)
    {
        palette->capturingKey = false;
        palette->repaint ();
        return true;
    }

    juce::String reason;

    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::backspaceKey || code == juce::KeyPress::tabKey
        || code == juce::KeyPress::deleteKey)
        reason = "That key edits the roll everywhere.";
    else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey
             || code == juce::KeyPress::downKey)
        reason = "The arrows move notes (and a chord build's note).";
    else if (code == juce::KeyPress::spaceKey && ! mods.isAnyModifierKeyDown ())
        reason = "Space on its own is play / stop.";
    else if (mods.isCtrlDown () || mods.isCommandDown ())
        reason = "Ctrl shortcuts (undo, copy...) stay as they are.";

    if (reason.isNotEmpty ())
    {
        ctx.edits.showNotice ("Pick another key",
                              reason + " Esc keeps " + stampAuditionKeyText (stampAuditionKeyPress ()) + ".", 0.0f);
        return true;
    }

    // Shift+Space is stored as an empty setting, so sync does not mark the key as custom.
    const bool isDefault = code == juce::KeyPress::spaceKey && mods.isShiftDown () && ! mods.isAltDown ()
                           && ! mods.isCtrlDown () && ! mods.isCommandDown ();
    AppSettings::instance ().set (&AppSettings::stampAuditionKey,
                                  isDefault ? juce::String () : key.getTextDescription ());
    palette->capturingKey = false;

    // What the key did before: in Stamp it now auditions instead.
    juce::StringArray clashes;
    const auto& shortcuts = ShortcutRegistry::instance ();
    auto character = key.getTextCharacter ();
    // A key press can arrive without a text character; the key code then serves for printable
    // keys. The result is lowercased before it is compared with the shortcut bindings.
    if (character == 0 && code > 32 && code < 127)
        character = (juce::juce_wchar) code;
    character = juce::CharacterFunctions::toLowerCase (character);
    if (character != 0)
        for (int action = 0; action <= ShortcutAction::expressionTool; ++action)
        {
            const auto& binding = shortcuts.binding (action);
            if (binding.key == (int) character || binding.altKey == (int) character)
                clashes.add (shortcuts.actionName (action));
        }
    if (calls.keyboardMidiNoteForKey (code) >= 0)
        clashes.add ("a Keyboard MIDI note");

    ctx.edits.showNotice ("Audition key: " + stampAuditionKeyText (stampAuditionKeyPress ()),
                          clashes.isEmpty () ? juce::String ("Hold it with the Stamp tool to hear the chord.")
                                             : "In Stamp it now auditions instead of " + clashes.joinIntoString (", ")
                                                   + " (the rest of the time it works as before).",
                          0.0f);
    sync ();
    palette->repaint ();
    return true;
}

// When this is true the selected index lies inside the library, so holdPickedPattern can use it
// without a further range check.
bool RollStampPalette::holdsPattern () const
{
    const auto& saved = parts.saveAsPattern;
    return ctx.view.currentTool == stampTool && palette != nullptr && palette->isVisible ()
           && palette->stampPaletteTab == 1 && saved.patternsViewShown && saved.selectedPatternIndex >= 0
           && saved.selectedPatternIndex < stampLibrary ().size ();
}

bool RollStampPalette::handleHeldPatternKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();
    const int code = key.getKeyCode ();
    if ((code != juce::KeyPress::upKey && code != juce::KeyPress::downKey) || ! mods.isCtrlDown ()
        || ! mods.isShiftDown () || mods.isAltDown () || ! holdsPattern ())
        return false;
    // Selected notes or points keep the keys: they transpose what is selected.
    const auto& view = ctx.view;
    if (! view.selectedNoteIds.empty () || view.focusedNoteId >= 0 || ! view.selectedPoints.empty ()
        || ! view.selectedSegments.empty ())
        return false;
    calls.transposeHeldPattern (code == juce::KeyPress::upKey ? 1 : -1);
    return true;
}

void RollStampPalette::transposeHeldPattern (int step)
{
    if (! holdsPattern ())
        return;
    holdPickedPattern ();
    // Limited to four octaves each way: at 48 another step up stays at 48, though the audition
    // still restarts.
    patternShift = juce::jlimit (-48, 48, patternShift + step);
    syncHeldAudition ();
    parts.audition.restartAudition ();
    if (ghosts != nullptr)
        ghosts->repaint ();
    ctx.surface.repaint ();
}

void RollStampPalette::restartHeldAudition ()
{
    if (! holdsPattern ())
        return;
    holdPickedPattern ();
    syncHeldAudition ();
    parts.audition.restartAudition ();
}

bool RollStampPalette::shown () const
{
    return ctx.view.currentTool == stampTool && palette != nullptr && palette->isVisible ();
}

bool RollStampPalette::captureKey (const juce::KeyPress& key)
{
    return shown () && palette->capturingKey && captureAuditionKey (key);
}

// An open chord editor consumes every key, so none reaches the held pattern behind it.
bool RollStampPalette::handleKey (const juce::KeyPress& key)
{
    if (! shown ())
        return false;

    if (chordEditor != nullptr)
    {
        // The editor holds the keyboard: Escape closes it, the rest waits.
        if (key.getKeyCode () == juce::KeyPress::escapeKey)
            closeEditor ();
        return true;
    }

    return calls.handleHeldPatternKey (key);
}

// A false result lets the caller pass the key on, as when there is no chord to write or no target
// to drop.
bool RollStampPalette::chordTargetKey (const juce::KeyPress& key)
{
    // Enter writes the chord built on the target; Escape drops the target.
    if (! shown () || key.getModifiers ().isAnyModifierKeyDown ())
        return false;
    if (key.getKeyCode () == juce::KeyPress::returnKey)
        return calls.turnSelectedNoteIntoChord ();
    return key.getKeyCode () == juce::KeyPress::escapeKey && calls.dismissChordBuildTarget ();
}

bool RollStampPalette::isStampAuditionKey (const juce::KeyPress& key)
{
    const auto audition = stampAuditionKeyPress ();
    // Letters match in either case, as key presses compare.
    return juce::KeyPress (key.getKeyCode (), key.getModifiers ().withoutMouseButtons (), 0)
           == juce::KeyPress (audition.getKeyCode (), audition.getModifiers ().withoutMouseButtons (), 0);
}

bool RollStampPalette::auditionKey (const juce::KeyPress& key)
{
    if (! shown () || ctx.host () == nullptr || ! isStampAuditionKey (key))
        return false;

    auto& sound = parts.sound;

    // A repeat while the key is held is consumed without starting the chord again.
    if (! sound.auditionByKey)
    {
        sound.auditionKeyCode = key.getKeyCode ();
        // The held chord takes over from the play-along, whose next tick would end its notes.
        sound.auditionArmed = sound.spaceAuditionArmed = false;
        // The old notes are released before the held chord starts, so the release cannot cut it
        // short.
        sound.releaseAuditionNotes ();
        sound.auditionCurrentChord (true);
    }

    return true;
}

} // namespace quirkstave
