/*
 * Draws and runs a small groove settings panel: four knobs, a pair-length switch, a scope switch
 * and the buttons that end the edit. Layout and hit testing use logical units; mouse pixels are
 * divided by the UI scale on the way in and painting is scaled by it on the way out. An edit
 * writes settings first and then goes through settingsChanged, which informs the history, the
 * onChange listener and the screen. Undo and redo come back through the restore callback instead,
 * which does not mark a new change. A press decides what the following drag does: turn one knob,
 * move the window, or nothing.
 */
#include "gui/tools/timing/GrooveDialog.h"
#include "settings/UiScale.h"

#include "appearance/Theme.h"
#include "gui/tools/timing/PanelPaint.h"

#include <cmath>

namespace quirkstave
{

juce::String composeGrooveTooltip (const juce::String& title, const juce::String& lowest, const juce::String& highest,
                                   const juce::String& extra)
{
    return title + "\n\nLowest:  " + lowest + "\nHighest:  " + highest + "\n\n" + extra;
}

namespace
{
// Left edges of the 58-unit dials, 112 units apart. This array, knobNames and knobTips are all
// indexed by the Knob enum values 0 to 3, so their order must stay in step with it.
constexpr float knobX[4] = {34.0f, 146.0f, 258.0f, 370.0f};
const char* const knobNames[4] = {"SWING", "TIGHTEN", "ACCENT", "TAIL"};

struct KnobTip
{
    const char *title, *lowest, *highest, *extra;
};

const KnobTip knobTips[4] = {
    {"How far the groove's offbeats move against the downbeats, which never move at all. This is the swing itself.",
     "-100% - offbeats land EARLY, the rushed or reverse feel (MPC 33)",
     "+150% - a hard shuffle well past the triplet (MPC 75)",
     "0 is straight and has a detent. +100% is the exact triplet, MPC 66 - the classic swing everything else is "
     "measured against. Double-click to reset."},
    {"What happens to notes that are NOT sitting exactly on the groove's grid - how strongly each one belongs to its "
     "nearest step.",
     "0% - the push is shared smoothly, so an off-grid note keeps a proportional amount of it (a true timeline warp)",
     "100% - a note anywhere inside a step takes that step's FULL push, which is how groove templates behave",
     "Only does anything on material that is already off the grid - on a perfectly quantized part the two ends look "
     "identical."},
    {"Velocity, the other half of groove: how hard the offbeats are played. Downbeats are never touched.",
     "-100% - offbeats duck away and the downbeats dominate",
     "+100% - offbeats are leant on, the pushed and syncopated feel",
     "Swing moves the offbeats, accent hits them harder. Together they are what most people actually mean by "
     "groove."},
    {"How much of a note's END travels with its start when the groove moves it.",
     "-100% - the end is pulled back a further step, finishing EARLIER than you played it: the shortest, most "
     "clipped reading of the note",
     "+100% - the end follows and the note keeps its length (the whole note simply slides)",
     "0 is the centre and has a detent: the end holds exactly where you played it, so a note pushed late is trimmed "
     "instead of overhanging the next one. Go negative on legato lines that still bleed at 0. Double-click to "
     "reset."},
};
} // namespace

// Connects the history to settings. Both lambdas capture this, so they are valid only as long as
// the dialog lives.
GrooveDialog::GrooveDialog () : ToolDialog ("Groove")
{
    tooltipWindow.setLookAndFeel (&tipLook);
    history.capture = [this] { return settings; };
    history.restore = [this] (const GrooveSettings& restored)
    {
        settings = restored;
        // A restored step is forced on whatever flag it was captured with, so stepping through the
        // history leaves the groove enabled. The listener is called directly because
        // settingsChanged would mark the restore as a new change.
        settings.on = true;
        if (onChange)
            onChange (settings);
        repaint ();
    };
}

GrooveDialog::~GrooveDialog ()
{
    // Detaches the look while both members still exist, since a JUCE look-and-feel must not be
    // destroyed while a component refers to it.
    tooltipWindow.setLookAndFeel (nullptr);
}

void GrooveDialog::settingsChanged ()
{
    // Callers have already written settings, so a capture made from here on reads the new value,
    // as does the listener below. During a knob drag this runs once per drag event, not once per
    // gesture.
    history.markChanged ();

    if (onChange)
        onChange (settings);

    repaint ();
}

float GrooveDialog::knobValue (int knob) const noexcept
{
    switch (knob)
    {
        case swingKnob:
            return settings.swing;
        case tightenKnob:
            return settings.tighten;
        case accentKnob:
            return settings.accent;
        case tailKnob:
            return settings.tail;
        default:
            return 0.0f;
    }
}

// Stores the value as given, without clamping: callers pass either a draggedValue result or the
// reset value 0. An index outside the four knobs changes nothing. It does not notify, so
// settingsChanged must follow.
void GrooveDialog::setKnobValue (int knob, float value) noexcept
{
    switch (knob)
    {
        case swingKnob:
            settings.swing = value;
            break;
        case tightenKnob:
            settings.tighten = value;
            break;
        case accentKnob:
            settings.accent = value;
            break;
        case tailKnob:
            settings.tail = value;
            break;
        default:
            break;
    }
}

// Maps a value linearly onto the dial. Swing spans -1 to 1.5, a width of 2.5, so 0.25 gives 1.25 /
// 2.5 = 0.5; TIGHTEN is already 0 to 1; the other two span -1 to 1, so -0.5 gives 0.25.
float GrooveDialog::knobPosition (int knob, float value) noexcept
{
    if (knob == swingKnob)
        return juce::jlimit (0.0f, 1.0f, (value + 1.0f) / 2.5f);
    if (knob == tightenKnob)
        return juce::jlimit (0.0f, 1.0f, value);
    return juce::jlimit (0.0f, 1.0f, value * 0.5f + 0.5f);
}

float GrooveDialog::knobReference (int knob) noexcept
{
    // These are the positions knobPosition gives for value 0: swing (0 + 1) / 2.5 = 0.4, TIGHTEN
    // 0, the others 0.5. A changed range there needs a matching change here.
    return knob == swingKnob ? 0.4f : knob == tightenKnob ? 0.0f : 0.5f;
}

float GrooveDialog::draggedValue (int knob, float startValue, float d) noexcept
{
    if (knob == swingKnob)
    {
        // The sum starts from the value at the press, not from the last result, so the detent
        // cannot trap the knob: from 0, d = 1 gives 0.02 and snaps to 0, while d = 2 gives 0.04
        // and gets out.
        const float v = juce::jlimit (-1.0f, 1.5f, startValue + 0.02f * d);
        return std::abs (v) < 0.025f ? 0.0f : v;
    }

    // TIGHTEN has no detent, because its zero is the end of the range and the clamp already stops
    // there.
    if (knob == tightenKnob)
        return juce::jlimit (0.0f, 1.0f, startValue + 0.008f * d);

    const float v = juce::jlimit (-1.0f, 1.0f, startValue + 0.016f * d);
    return std::abs (v) < 0.03f ? 0.0f : v;
}

juce::String GrooveDialog::valueText (int knob, float value)
{
    const auto digits = juce::String (juce::roundToInt (value * 100.0f)) + "%";
    // Only the plus sign is added here; a minus comes from the number itself. For example 0.25 on
    // swing reads "+25%", but on TIGHTEN "25%".
    return knob != tightenKnob && value > 0.0005f ? "+" + digits : digits;
}

juce::String GrooveDialog::mpcText (float swing)
{
    if (std::abs (swing) <= 0.001f)
        return "straight";

    // A linear scale in which 0 would be 50 and each full unit of swing adds 16.67: 1.0 gives
    // 66.7, 1.5 gives 75.0 and -1.0 gives 33.3. The sign in front is built from its code point, so
    // it does not depend on the encoding of the source file.
    return juce::String::charToString ((juce::juce_wchar) 0x2248) + " MPC "
           + juce::String ((double) swing * 100.0 / 6.0 + 50.0, 1);
}

juce::Point<float> GrooveDialog::logical (juce::Point<int> pixels) const
{
    // At a scale of 1.5 the pixel (180, 120) becomes (120, 80), the top left corner of pairsPill.
    // Every point tested against the layout rectangles has to pass through here first.
    return pixels.toFloat () / currentUiScale ();
}

// Recomputes all rectangles from the current size and scale. Besides resized, painting and presses
// call it too, because the scale is read afresh each time and a change of it need not come with a
// resize. The right-hand items hang off W and end 14 units from the edge; the button row hangs off
// H.
void GrooveDialog::layOut ()
{
    const float s = currentUiScale ();
    const float W = (float) getWidth () / s, H = (float) getHeight () / s;
    closeRect = {W - 36.0f, 10.0f, 22.0f, 22.0f};
    scopePill = {120.0f, 34.0f, W - 134.0f, 24.0f};
    pairsPill = {120.0f, 80.0f, W - 134.0f, 24.0f};

    for (int k = 0; k < 4; ++k)
        knobRects[k] = {knobX[k], 126.0f, 58.0f, 58.0f};

    cancelRect = {W - 250.0f, H - 32.0f, 70.0f, 22.0f};
    bakeRect = {W - 172.0f, H - 32.0f, 70.0f, 22.0f};
    primaryRect = {W - 94.0f, H - 32.0f, 80.0f, 22.0f};
}

void GrooveDialog::resized ()
{
    layOut ();
}

int GrooveDialog::knobAt (juce::Point<float> at) const noexcept
{
    // The 8-unit margin makes each target 74 units wide. With dials 112 apart, 38 units stay free
    // between neighbours, so at most one knob can match.
    for (int k = 0; k < 4; ++k)
        if (knobRects[k].expanded (8.0f).contains (at))
            return k;

    return none;
}

bool GrooveDialog::stepHistory (bool redo)
{
    // The base class step runs first and its result is not used; the caller gets the answer of the
    // settings history.
    ToolDialog::stepHistory (redo);
    return redo ? history.redo () : history.undo ();
}

// Tests the same rectangles as mouseDown, so a tip describes what a press at that point would hit.
// Bake's tip depends on bakeShown, as its drawing does, and has a second text for a roll without
// notes.
juce::String GrooveDialog::tooltipAt (juce::Point<float> at) const
{
    if (closeRect.contains (at) || cancelRect.contains (at))
        return "Close and put everything back (Esc)";

    if (primaryRect.contains (at))
        return "Keep the groove running: the grid stays swung, notes sit in the pocket, and new notes are born in it. "
               "Re-open any time to change or remove it.";

    if (bakeShown () && bakeRect.contains (at))
        return hasNotes ? "Bake: the notes stay exactly where they are and the groove is forgotten, so the grid "
                          "springs back to straight and the notes carry the feel themselves."
                        : "Nothing to bake yet - there are no notes on the roll. The groove still runs on the grid, "
                          "and anything you draw is born in it.";

    if (pairsPill.contains (at))
        return at.x < pairsPill.getCentreX ()
                   ? "Swing the 8th offbeats - the jazz and shuffle feel. Applying 8th swing to a 16th part is the "
                     "classic mistake: it sounds like someone tripping over."
                   : "Swing the 16ths - what MPC, Maschine and FL swing by default, and where modern bounce lives";

    if (const int k = knobAt (at); k != none)
        return composeGrooveTooltip (knobTips[k].title, knobTips[k].lowest, knobTips[k].highest, knobTips[k].extra);

    return {};
}

juce::String GrooveDialog::getTooltip ()
{
    // JUCE passes no position to a tooltip client, so the mouse is read here. The whole dialog is
    // one client, and its tip changes as the pointer goes from one control to another.
    return tooltipAt (logical (getMouseXYRelative ()));
}

void GrooveDialog::mouseMove (const juce::MouseEvent& e)
{
    // Kept for paint, which derives the hover highlights from it; hence the repaint on every move.
    // It starts at (-1, -1), outside all the controls.
    pointer = logical (e.getPosition ());
    repaint ();
}

void GrooveDialog::mouseDown (const juce::MouseEvent& e)
{
    // Cleared before any early return, so that a press on a button or pill leaves mouseDrag with
    // nothing to do.
    draggedKnob = none;
    movingWindow = false;
    layOut ();
    const auto at = logical (e.getPosition ());

    if (closeRect.contains (at) || cancelRect.contains (at))
    {
        cancel ();
        return;
    }

    // With no notes, or while Bake is hidden, this rectangle is not claimed and the press falls
    // through to the window move at the end.
    if (bakeShown () && hasNotes && bakeRect.contains (at))
    {
        if (onBake)
            onBake ();
        return;
    }

    if (primaryRect.contains (at))
    {
        // Ignored only when the scope is the selection and there are no notes, the same condition
        // under which paint draws the button disabled. The press is consumed either way and does
        // not start a window move.
        if (! (hasSelection && applyToSelection) || hasNotes)
            apply ();
        return;
    }

    if (hasSelection && scopePill.contains (at))
    {
        // The pill row is drawn as two equal halves, so its centre separates the choices; a press
        // exactly on the centre counts as the right one.
        const bool toSelection = at.x >= scopePill.getCentreX ();

        if (toSelection != applyToSelection)
        {
            applyToSelection = toSelection;
            if (onScopeChange)
                onScopeChange (toSelection);
            repaint ();
        }
        return;
    }

    if (pairsPill.contains (at))
    {
        // Left half stores 2, right half 4. paint shows any value other than 2 as the right-hand
        // choice.
        settings.division = at.x < pairsPill.getCentreX () ? 2 : 4;
        settingsChanged ();
        return;
    }

    if (const int k = knobAt (at); k != none)
    {
        draggedKnob = k;
        // Held in component pixels; mouseDrag divides the difference by the scale. Together with
        // the start value it stays fixed until the next press on a knob.
        dragStartY = (float) e.position.y;
        dragStartValue = knobValue (k);
        return;
    }

    // Whatever no control has claimed acts as a handle for the window. The on-screen minimums, 40
    // units at top and bottom and 60 at the sides, are set on every press so that they follow the
    // current scale.
    movingWindow = true;
    const float s = currentUiScale ();
    constrainer.setMinimumOnscreenAmounts ((int) (40 * s), (int) (60 * s), (int) (40 * s), (int) (60 * s));
    dragger.startDraggingComponent (this, e);
}

void GrooveDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (movingWindow)
    {
        dragger.dragComponent (this, e, &constrainer);
        return;
    }

    if (draggedKnob == none)
        return;

    // Upward movement is positive because y grows downwards. Dividing by the scale keeps the feel
    // equal at every size: 50 pixels up at scale 2 is d = 25, which takes swing from 0 to 0.5.
    const float d = (dragStartY - (float) e.position.y) / currentUiScale ();
    setKnobValue (draggedKnob, draggedValue (draggedKnob, dragStartValue, d));
    settingsChanged ();
}

void GrooveDialog::mouseUp (const juce::MouseEvent&)
{
    draggedKnob = none;
    movingWindow = false;
}

void GrooveDialog::mouseDoubleClick (const juce::MouseEvent& e)
{
    layOut ();

    if (const int k = knobAt (logical (e.getPosition ())); k != none)
    {
        // Zero is the neutral value of the three signed knobs and the minimum of TIGHTEN.
        setKnobValue (k, 0.0f);
        settingsChanged ();
    }
}

bool GrooveDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();

    // Combinations with a modifier are reported as unhandled, so JUCE can offer them to parent
    // components; Escape and Return act only when pressed alone.
    if (mods.isShiftDown () || mods.isCtrlDown () || mods.isAltDown () || mods.isCommandDown ())
        return false;

    if (key.getKeyCode () == juce::KeyPress::escapeKey)
    {
        cancel ();
        return true;
    }

    if (key.getKeyCode () == juce::KeyPress::returnKey)
    {
        apply ();
        return true;
    }

    return false;
}

void GrooveDialog::paint (juce::Graphics& g)
{
    using namespace panelpaint;
    layOut ();
    const float s = currentUiScale ();
    const float W = (float) getWidth () / s, H = (float) getHeight () / s;
    const auto accent = Theme::get ().accent ();
    // From here on all coordinates are logical, the same units as the rectangles from layOut and
    // the stored pointer.
    g.addTransform (juce::AffineTransform::scale (s));

    drawPanel (g, W, H, 5.0f);
    g.setFont (bold (20.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("Groove", juce::Rectangle<float> (14.0f, 10.0f, 200.0f, 24.0f), juce::Justification::centredLeft,
                false);
    drawGrip (g, W);
    drawCloseGlyph (g, closeRect, 13.0f, closeRect.contains (pointer));

    if (hasSelection)
    {
        g.setFont (regular (13.0f));
        g.setColour (accent);
        g.drawText ("APPLY TO", juce::Rectangle<float> (14.0f, 40.0f, 160.0f, 15.0f), juce::Justification::centredLeft,
                    false);
        // Each pill is half the row wide, matching the centre test in mouseDown. This row exists
        // only with a selection; otherwise a line of text takes its place and the area is not
        // clickable as a pill.
        drawPillRow (g, scopePill.getX (), scopePill.getY (), scopePill.getWidth () / 2.0f, 24.0f,
                     {"Whole track", selectionLabel}, applyToSelection ? 1 : 0, -1, pointer, accent);
    }
    else
    {
        g.setFont (regular (11.0f));
        g.setColour (accent);
        g.drawText ("Applies to every note on this track  |  Bake writes it in",
                    juce::Rectangle<float> (14.0f, 40.0f, W - 28.0f, 15.0f), juce::Justification::centredLeft, true);
    }

    drawRule (g, 74.0f, W, 14.0f, false, accent);
    g.setFont (regular (13.0f));
    g.setColour (accent);
    g.drawText ("SWING", juce::Rectangle<float> (14.0f, 82.0f, 100.0f, 20.0f), juce::Justification::centredLeft, false);
    drawPillRow (g, pairsPill.getX (), pairsPill.getY (), pairsPill.getWidth () / 2.0f, 24.0f,
                 {"1/8 pairs", "1/16 pairs"}, settings.division == 2 ? 0 : 1, -1, pointer, accent);
    drawRule (g, 118.0f, W, 14.0f, false, accent);

    for (int k = 0; k < 4; ++k)
    {
        const auto r = knobRects[k];
        const float v = knobValue (k);
        drawKnob (g, r, knobPosition (k, v), knobReference (k), accent);
        g.setFont (bold (12.0f));
        g.setColour (juce::Colours::white);
        // The 14-unit text box is centred on the dial: 126 is the dial's top, 29 its radius and 7
        // half the text height.
        g.drawText (valueText (k, v), juce::Rectangle<float> (r.getX (), 126.0f + 29.0f - 7.0f, 58.0f, 14.0f),
                    juce::Justification::centred, false);
        g.setFont (regular (11.5f));
        g.setColour (accent);
        // Reaches 12 units past the dial on both sides (58 + 24 = 82), so the name stays centred
        // below it.
        g.drawText (knobNames[k], juce::Rectangle<float> (r.getX () - 12.0f, 188.0f, 82.0f, 14.0f),
                    juce::Justification::centred, false);
    }

    g.setFont (regular (10.0f));
    g.setColour (juce::Colour (0xFF64748B));
    g.drawText (mpcText (settings.swing), juce::Rectangle<float> (knobX[0] - 20.0f, 203.0f, 98.0f, 13.0f),
                juce::Justification::centred, false);

    if (hasChops)
    {
        g.setFont (regular (10.0f));
        g.setColour (juce::Colour (0xBFF59E0B));
        // The width ends the text at W - 254, 4 units before the Cancel button; a longer text is
        // shortened with an ellipsis.
        g.drawText ("Chops keep their own slice timing", juce::Rectangle<float> (14.0f, H - 30.0f, W - 268.0f, 18.0f),
                    juce::Justification::centredLeft, true);
    }

    drawButton (g, cancelRect, "Cancel", false, cancelRect.contains (pointer), true, accent);

    if (bakeShown ())
        drawButton (g, bakeRect, "Bake", false, bakeRect.contains (pointer), hasNotes, accent);

    // The selection scope counts only while there is a selection, so a leftover applyToSelection
    // flag alone neither renames this button nor hides Bake.
    const bool selectionApply = hasSelection && applyToSelection;
    drawButton (g, primaryRect, selectionApply ? "Apply" : "Keep live", true, primaryRect.contains (pointer),
                ! selectionApply || hasNotes, accent);
}

} // namespace quirkstave
