/*
 * Turns clicks, knob drags and keys on the quantize panel into edits of one QuantizeSettings
 * value. layOut places everything in logical units; paint draws from those rectangles, and presses
 * and tooltips test the same ones after dividing pixels by the UI scale. An edit of a pill or knob
 * ends in settingsChanged, which marks the history, hands the settings to onChange and repaints.
 * Undo and redo come back through history.restore, which notifies and repaints in the same way but
 * marks nothing.
 */
#include "gui/tools/timing/QuantizeDialog.h"
#include "settings/UiScale.h"

#include "appearance/Theme.h"
#include "gui/tools/timing/PanelPaint.h"

#include <cmath>

namespace quirkstave
{

// The position carries the meaning: index 0 is Auto and index n stands for gridDivisions[n - 1],
// so the two lists must change together.
const juce::StringArray QuantizeDialog::gridLabels{"Auto", "1/4", "1/8", "1/16", "1/32"};
// The index of a label is stored as it is in settings.tupletMode.
const juce::StringArray QuantizeDialog::tupletLabels{"Str", "Trip", "Auto"};
const juce::StringArray QuantizeDialog::anchorLabels{"None", "Middle", "End"};

namespace
{
// Parts per quarter note. Pill 3, labelled 1/16, stores gridDivisions[2] = 4.
constexpr int gridDivisions[4] = {1, 2, 4, 8};

// The inverse of gridDivisions, in pill numbers: 4 gives pill 3. A division outside the table,
// such as 3, ends up on the last pill.
int divisionPill (int division) noexcept
{
    return division == 1 ? 1 : division == 2 ? 2 : division == 4 ? 3 : 4;
}
} // namespace

QuantizeDialog::QuantizeDialog () : ToolDialog ("Quantize")
{
    tooltipWindow.setLookAndFeel (&tipLook);
    history.capture = [this] { return settings; };
    // Tells onChange about the restored settings but does not call settingsChanged, which would
    // mark the undo itself as a new edit.
    history.restore = [this] (const QuantizeSettings& restored)
    {
        settings = restored;
        if (onChange)
            onChange (settings);
        repaint ();
    };
}

QuantizeDialog::~QuantizeDialog ()
{
    // The tooltip window holds a bare pointer to tipLook, so the link is cut before the members
    // are destroyed.
    tooltipWindow.setLookAndFeel (nullptr);
}

int QuantizeDialog::selectedGridPill (bool infer, int division) noexcept
{
    // Under Auto the stored division is ignored, not erased.
    return infer ? 0 : divisionPill (division);
}

int QuantizeDialog::ringedGridPill (bool infer, int picked) noexcept
{
    return infer ? divisionPill (picked) : -1;
}

int QuantizeDialog::selectedAnchorPill () const noexcept
{
    // Middle wins if both flags are set; the anchor row in mouseDown sets one at most.
    return settings.anchorMiddle ? 1 : settings.anchorEnd ? 2 : 0;
}

// Runs for each mouse event of a knob drag as well as for single clicks, so onChange can fire many
// times in one gesture.
void QuantizeDialog::settingsChanged ()
{
    history.markChanged ();

    if (onChange)
        onChange (settings);

    repaint ();
}

juce::Point<float> QuantizeDialog::logical (juce::Point<int> pixels) const
{
    // At scale 1.5, pixel 159 becomes 106, the left edge of the grid pills.
    return pixels.toFloat () / currentUiScale ();
}

void QuantizeDialog::layOut ()
{
    const float s = currentUiScale ();
    const float w = (float) getWidth () / s, h = (float) getHeight () / s;
    const float G = panelpaint::measurePillWidth (gridLabels), T = panelpaint::measurePillWidth (tupletLabels);
    const float A = panelpaint::measurePillWidth (anchorLabels);
    // Keeps three tuplet pills 16 from the right edge, but stops them from sliding over the grid
    // row, which starts at 106. With w = 600 and both pill widths 40, it is max (464, 382) = 464.
    tupletX = std::max (w - 16.0f - 3.0f * T, 5.0f * G + 182.0f);
    closeRect = {w - 38.0f, 10.0f, 22.0f, 22.0f};
    startPills = panelpaint::pillRects (106.0f, 64.0f, G, 24.0f, 5);
    endPills = panelpaint::pillRects (106.0f, 98.0f, G, 24.0f, 5);
    tupletPills = panelpaint::pillRects (tupletX, 64.0f, T, 24.0f, 3);
    anchorPills = panelpaint::pillRects (106.0f, 219.0f, A, 24.0f, 3);
    startKnob = {106.0f, 142.0f, 54.0f, 54.0f};
    endKnob = {238.0f, 142.0f, 54.0f, 54.0f};
    cancelRect = {w - 178.0f, h - 38.0f, 76.0f, 22.0f};
    applyRect = {w - 94.0f, h - 38.0f, 78.0f, 22.0f};
}

void QuantizeDialog::resized ()
{
    layOut ();
}

bool QuantizeDialog::stepHistory (bool redo)
{
    ToolDialog::stepHistory (redo);
    // The answer comes from this dialog's own history; the result of the base call is not used.
    return redo ? history.redo () : history.undo ();
}

// Takes a logical point and returns the first match, or an empty string where there is nothing to
// explain.
juce::String QuantizeDialog::tooltipAt (juce::Point<float> at) const
{
    if (closeRect.contains (at) || cancelRect.contains (at))
        return "Close and restore everything (Esc)";

    if (applyRect.contains (at))
        return "Commit as one undo step (Enter)";

    const auto gridTip = [] (int pill, const juce::String& what) -> juce::String
    {
        if (pill == 0)
            return "One division inferred for all " + what
                   + " - the coarsest that explains them. The ringed pill shows what it picked.";
        return "Pull note " + what + " to " + gridLabels[pill] + " gridlines";
    };

    if (const int pill = panelpaint::indexAt (startPills, at); pill >= 0)
        return gridTip (pill, "starts");

    if (const int pill = panelpaint::indexAt (endPills, at); pill >= 0)
        return gridTip (pill, "ends");

    if (const int pill = panelpaint::indexAt (tupletPills, at); pill >= 0)
    {
        static const char* const tips[3] = {
            "Straight subdivisions only", "Triplet subdivisions only",
            "Each note picks straight or triplet. Straight is favoured - triplets only win when clearly closer."};
        return tips[pill];
    }

    if (startKnob.expanded (8.0f).contains (at))
        return "Moves the whole note toward the grid by its start. A note that scoops into its pitch anchors on the "
               "arrival. 100% lands exactly on the line.";

    if (endKnob.expanded (8.0f).contains (at))
        return "Additionally pulls the note's END to the END GRID above, stretching the note. Ends usually want a "
               "finer grid than starts. Start 0 + End up = only the tails move.";

    if (const int pill = panelpaint::indexAt (anchorPills, at); pill >= 0)
    {
        static const char* const tips[3] = {
            "Anchor nothing: the whole note slides to the grid, keeping the length it was played with.",
            "Anchor each note's midpoint where it sits. Pull the start and the first half stretches to fit while the "
            "second half stays exactly as played - and the mirror for the end.",
            "Anchor the end wherever the END knob put it. The start still moves and the note stretches, but the end "
            "no longer rides along with it."};
        return tips[pill];
    }

    return {};
}

juce::String QuantizeDialog::getTooltip ()
{
    return tooltipAt (logical (getMouseXYRelative ()));
}

void QuantizeDialog::mouseMove (const juce::MouseEvent& e)
{
    // Kept in logical units, because paint compares it with the layout rectangles to find what is
    // hovered.
    pointer = logical (e.getPosition ());
    repaint ();
}

void QuantizeDialog::mouseDown (const juce::MouseEvent& e)
{
    draggedKnob = 0;
    movingWindow = false;
    // Lays out again so that the hit test uses the current scale even if no resize followed a
    // scale change.
    layOut ();
    const auto at = logical (e.getPosition ());

    if (closeRect.contains (at) || cancelRect.contains (at))
    {
        cancel ();
        return;
    }

    if (applyRect.contains (at))
    {
        apply ();
        return;
    }

    if (const int pill = panelpaint::indexAt (startPills, at); pill >= 0)
    {
        // Auto only raises the flag; startDivision keeps the last explicit choice. The end grid
        // below works the same way.
        settings.inferStartDivision = pill == 0;
        if (pill > 0)
            settings.startDivision = gridDivisions[pill - 1];
        settingsChanged ();
        return;
    }

    if (const int pill = panelpaint::indexAt (endPills, at); pill >= 0)
    {
        settings.inferEndDivision = pill == 0;
        if (pill > 0)
            settings.endDivision = gridDivisions[pill - 1];
        settingsChanged ();
        return;
    }

    if (const int pill = panelpaint::indexAt (tupletPills, at); pill >= 0)
    {
        settings.tupletMode = pill;
        settingsChanged ();
        return;
    }

    if (const int pill = panelpaint::indexAt (anchorPills, at); pill >= 0)
    {
        // Both flags are written on each press, so choosing one anchor clears the other and "None"
        // clears both.
        settings.anchorMiddle = pill == 1;
        settings.anchorEnd = pill == 2;
        settingsChanged ();
        return;
    }

    for (const int knob : {1, 2})
    {
        // Grown by 8 on each side, the 54-unit knob takes presses over 70 units, the same area its
        // tooltip uses.
        if ((knob == 1 ? startKnob : endKnob).expanded (8.0f).contains (at))
        {
            draggedKnob = knob;
            dragStartY = (float) e.position.y;
            // The drag works from the value and height at the press, so rounding and clamping do
            // not build up from move to move.
            dragStartValue = knob == 1 ? settings.startStrength : settings.endStrength;
            return;
        }
    }

    // A press that hits no control moves the panel. The limits keep at least 40 logical units of
    // it on screen vertically and 60 horizontally.
    movingWindow = true;
    const float s = currentUiScale ();
    constrainer.setMinimumOnscreenAmounts ((int) (40 * s), (int) (60 * s), (int) (40 * s), (int) (60 * s));
    dragger.startDraggingComponent (this, e);
}

void QuantizeDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (movingWindow)
    {
        dragger.dragComponent (this, e, &constrainer);
        return;
    }

    if (draggedKnob == 0)
        return;

    // Upward raises the value, and 125 logical units cover the full range. From 0.5, moving up 50
    // pixels at scale 2 is 25 units, or 0.2, giving 0.7.
    const float v =
        juce::jlimit (0.0f, 1.0f, dragStartValue + (dragStartY - (float) e.position.y) / currentUiScale () * 0.008f);
    (draggedKnob == 1 ? settings.startStrength : settings.endStrength) = v;
    settingsChanged ();
}

void QuantizeDialog::mouseUp (const juce::MouseEvent&)
{
    draggedKnob = 0;
    movingWindow = false;
}

bool QuantizeDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();

    // Chords are refused before the key is looked at, so Shift+Return, for one, does not apply.
    if (mods.isShiftDown () || mods.isCtrlDown () || mods.isAltDown ())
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

void QuantizeDialog::paint (juce::Graphics& g)
{
    using namespace panelpaint;
    layOut ();
    const float s = currentUiScale ();
    const float w = (float) getWidth () / s, h = (float) getHeight () / s;
    const auto accent = Theme::get ().accent ();
    // From here on all drawing is in logical units, matching the rectangles and the pointer.
    g.addTransform (juce::AffineTransform::scale (s));

    drawPanel (g, w, h, 5.0f);
    drawGrip (g, w);
    g.setFont (bold (20.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("Quantize", juce::Rectangle<float> (16.0f, 10.0f, 200.0f, 24.0f), juce::Justification::centredLeft,
                false);
    drawCloseGlyph (g, closeRect, 13.0f, closeRect.contains (pointer));
    g.setFont (regular (11.0f));
    g.setColour (accent);
    g.drawText ("Live preview on selection  |  Shift+Q opens this  |  Q repeats it",
                juce::Rectangle<float> (16.0f, 36.0f, w - 32.0f, 14.0f), juce::Justification::centredLeft, true);
    drawRule (g, 58.0f, w, 16.0f, true, accent);
    drawRule (g, 132.0f, w, 16.0f, true, accent);

    g.setFont (regular (13.0f));
    g.setColour (accent);
    g.drawText ("START GRID", juce::Rectangle<float> (16.0f, 64.0f, 160.0f, 24.0f), juce::Justification::centredLeft);
    g.drawText ("END GRID", juce::Rectangle<float> (16.0f, 98.0f, 160.0f, 24.0f), juce::Justification::centredLeft);
    g.drawText ("TUPLET", juce::Rectangle<float> (tupletX - 60.0f, 64.0f, 48.0f, 24.0f),
                juce::Justification::centredLeft);
    g.drawText ("ANCHOR", juce::Rectangle<float> (16.0f, 219.0f, 160.0f, 24.0f), juce::Justification::centredLeft);

    const float G = startPills.front ().getWidth ();
    // Origin and height repeat the numbers in layOut. If only one place changed, presses would
    // miss the drawn pills.
    drawPillRow (g, 106.0f, 64.0f, G, 24.0f, gridLabels,
                 selectedGridPill (settings.inferStartDivision, settings.startDivision),
                 ringedGridPill (settings.inferStartDivision, shownStartDivision), pointer, accent);
    drawPillRow (g, 106.0f, 98.0f, G, 24.0f, gridLabels,
                 selectedGridPill (settings.inferEndDivision, settings.endDivision),
                 ringedGridPill (settings.inferEndDivision, shownEndDivision), pointer, accent);
    // tupletMode is clamped here so that an out-of-range stored value still lights a pill.
    drawPillRow (g, tupletX, 64.0f, tupletPills.front ().getWidth (), 24.0f, tupletLabels,
                 juce::jlimit (0, 2, (int) settings.tupletMode), -1, pointer, accent);
    drawPillRow (g, 106.0f, 219.0f, anchorPills.front ().getWidth (), 24.0f, anchorLabels, selectedAnchorPill (), -1,
                 pointer, accent);

    const std::pair<juce::Rectangle<float>, float> knobs[2] = {{startKnob, settings.startStrength},
                                                               {endKnob, settings.endStrength}};
    const char* const captions[2] = {"START", "END"};

    for (int i = 0; i < 2; ++i)
    {
        const auto [r, v] = knobs[i];
        drawKnob (g, r, v, 0.0f, accent);
        g.setFont (bold (12.0f));
        g.setColour (juce::Colours::white);
        // Rounded for display only: a strength of 0.333 reads 33% and stays 0.333.
        g.drawText (juce::String (juce::roundToInt (v * 100.0f)) + "%",
                    juce::Rectangle<float> (r.getX (), 162.0f, 54.0f, 14.0f), juce::Justification::centred, false);
        g.setFont (regular (11.5f));
        g.setColour (accent);
        g.drawText (captions[i], juce::Rectangle<float> (r.getX () - 12.0f, 199.0f, 78.0f, 14.0f),
                    juce::Justification::centred, false);
    }

    drawButton (g, cancelRect, "Cancel", false, cancelRect.contains (pointer), true, accent);
    drawButton (g, applyRect, "Apply", true, applyRect.contains (pointer), true, accent);
}

} // namespace quirkstave
