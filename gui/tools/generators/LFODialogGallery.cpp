/*
 * Builds, draws and operates the preset gallery that opens over the LFO window's canvases. Opening
 * it reads the preset files into cards, each with a summary and a small rendered wave, and shows a
 * layer above the other children. The layer keeps no state of its own: it passes painting, presses
 * and wheel moves to the dialog, which holds the cards, the scroll offset and the open flag.
 * Painting and hit testing share one grid of three columns, so their geometry has to change
 * together. Picking a card selects its id in the hidden chooser, loads the preset and closes the
 * gallery.
 */
#include "gui/tools/generators/LFODialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/tools/generators/LFODialogShared.h"
#include "model/CurveMath.h"
#include "model/LfoRendering.h"
#include "settings/SafeJson.h"
#include "tools/generators/CurveJson.h"
#include "tools/generators/CurveShapes.h"

#include <cmath>

namespace quirkstave
{

using lfodialog::dark0;
using lfodialog::dark1;
using lfodialog::idleOutline;
using lfodialog::maxPresetBytes;
using lfodialog::presetNumber;

// Works from the document alone and touches no window state. Missing settings take the same
// defaults as in loadPreset, so an empty object gives "4.0 cyc | 2.0 st" and a sine. The depth in
// semitones appears only in the text and does not scale the wave.
LFODialog::PresetCard LFODialog::presetCardFor (const juce::var& preset)
{
    PresetCard card;
    const double cycles = presetNumber (preset, "cycles", 4.0, 0.1, 1000.0);
    const double depth = presetNumber (preset, "depth", 2.0, 0.0, 48.0);
    const double beats = presetNumber (preset, "noteBeats", 0.0, 0.0, 1.0e9);
    const int anchor = (int) presetNumber (preset, "speedAnchor", 0.0, 0.0, 2.0);
    card.summary = juce::String (cycles, 1) + " cyc | " + juce::String (depth, 1) + " st";
    // A preset without a beat count reads as 0 here and leaves that part of the summary out.
    if (beats > 0.0)
        card.summary << "  |  " << juce::String (beats, 1) << " beats";

    // The curves as the preset loads them (a waveform imported on a tab keeps values past its
    // canvas's range, or a single point): nothing clamped, sorted or dropped but what is not finite.
    const auto curve = [&preset] (const char* key, std::vector<AutomationPoint> fallback)
    {
        auto points = finiteCurvePoints (curvePointsFromJson (preset.getProperty (key, {})));
        for (auto& point : points)
            point.broken = false;
        return points.empty () ? fallback : points;
    };
    const auto shape = curve ("shape", sineShapePoints ());
    const auto depthEnv = curve ("depthEnv", unityShapePoints ());
    const auto speedEnv = curve ("speedEnv", unityShapePoints ());

    // Steps the phase through the span instead of computing it directly, because the speed curve
    // changes the rate along the way. With baseCycles at 4 and a speed of 1, each step adds 4/96
    // of a cycle, so one cycle takes 24 samples.
    constexpr int steps = 96;
    const auto timing = computeLfoTiming (cycles, anchor, speedEnv);
    double phase = timing.phaseOffset;
    card.thumbnail.reserve (steps + 1);
    for (int i = 0; i <= steps; ++i)
    {
        const double t = (double) i / steps;
        // Subtracting the floor wraps the phase into one cycle for negative values too: -0.25
        // becomes 0.75.
        const double wave = evaluateCurve (shape, phase - std::floor (phase)) * evaluateCurve (depthEnv, t);
        card.thumbnail.push_back ((float) juce::jlimit (-1.0, 1.0, wave));
        // Speed is taken at the middle of the step, which stands for the whole interval better
        // than either end. The lower limit of 0.01 keeps a zero or negative speed from stopping or
        // reversing the wave.
        const double speed = juce::jlimit (0.01, 4.0, evaluateCurve (speedEnv, (i + 0.5) / steps));
        phase += timing.baseCycles * speed / steps;
    }
    return card;
}

// Lists and numbers the files as refreshPresetList does. A card's id is looked up in the chooser
// when it is clicked, so the two agree only while both have listed the same files in the same
// order.
void LFODialog::rebuildPresetCards ()
{
    presetCards.clear ();
    int id = 100;
    for (const auto& file : presetsFolder ().findChildFiles (juce::File::findFiles, false, "*.qvlfop"))
    {
        // Taken before the name check so that a skipped file still uses up its number, as it does
        // in the chooser.
        const int cardId = id++;
        const auto name = file.getFileNameWithoutExtension ();
        if (name.isEmpty ())
            continue; // the chooser lists no such file either
        juce::var root;
        if (readJsonFile (file, root, maxPresetBytes).failed () || ! root.isObject ())
            root = juce::var (new juce::DynamicObject ());
        auto card = presetCardFor (root);
        card.id = cardId;
        card.name = name;
        presetCards.push_back (std::move (card));
    }
    // The old offset may lie beyond the end of a shorter list.
    presetScroll = 0;
}

juce::Rectangle<int> LFODialog::presetPanelRect () const
{
    const int top = tabRects[0].getY ();
    return {shapeCanvas.getX (), top, shapeCanvas.getWidth (), std::max (0, shapeCanvas.getBottom () - top)};
}

// Cards are 56 pixels high on a pitch of 60, inside a margin of 8. In a panel 424 wide, w is 130
// and the column pitch 136, so card 4 starts 144 pixels from the panel's left edge and 68 from its
// top when unscrolled.
juce::Rectangle<int> LFODialog::presetCardRect (int index) const
{
    const auto panel = presetPanelRect ();
    const int w = (panel.getWidth () - 16) / 3 - 6;
    return {panel.getX () + 8 + (index % 3) * (w + 6), panel.getY () + 8 + (index / 3) * 60 - presetScroll, w, 56};
}

int LFODialog::maxPresetScroll () const
{
    // Rounds up to whole rows: 7 cards make 3 rows. In a panel 150 high the limit is then 180 -
    // 150 + 12 = 42, which leaves the last row 8 pixels above the panel's bottom.
    const int rows = ((int) presetCards.size () + 2) / 3;
    return std::max (0, rows * 60 - presetPanelRect ().getHeight () + 12);
}

void LFODialog::drawPresetButton (juce::Graphics& g) const
{
    if (presetButtonRect.isEmpty ())
        return;
    const auto& theme = Theme::get ();
    const auto r = presetButtonRect.toFloat ();
    juce::Path box;
    box.addRoundedRectangle (r.reduced (0.5f), 3.0f);
    g.setGradientFill (juce::ColourGradient (dark0, 0.0f, r.getY (), dark1, 0.0f, r.getBottom (), false));
    g.fillPath (box);
    g.setColour (presetPanelOpen ? theme.accent () : idleOutline);
    g.strokePath (box, juce::PathStrokeType (0.8f));

    const int index = presetChooser.getSelectedItemIndex ();
    const auto selected = index >= 0 ? presetChooser.getItemText (index) : juce::String ();
    g.setFont (appFont (13.0f));
    g.setColour (juce::Colour (0xFFCBD5E1));
    // The 24 pixels kept free on the right hold the chevron, so a long name is cut short with an
    // ellipsis before it reaches it.
    g.drawText (selected.isEmpty () ? juce::String ("Presets...") : selected,
                r.withTrimmedLeft (10.0f).withTrimmedRight (24.0f), juce::Justification::centredLeft, true);

    const float cx = r.getRight () - 12.0f, cy = r.getCentreY ();
    juce::Path chevron;
    chevron.startNewSubPath (cx - 4.0f, cy - 2.0f);
    chevron.lineTo (cx, cy + 2.5f);
    chevron.lineTo (cx + 4.0f, cy - 2.0f);
    g.setColour (theme.accent ());
    g.strokePath (chevron, juce::PathStrokeType (1.6f));
}

void LFODialog::drawPresetGallery (juce::Graphics& g) const
{
    const auto panel = presetPanelRect ();
    if (panel.isEmpty ())
        return;
    const auto accent = Theme::get ().accent ();
    g.setColour (juce::Colour (0xF6060A12));
    g.fillRoundedRectangle (panel.toFloat (), 4.0f);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (panel.toFloat ().reduced (0.5f), 4.0f, 1.0f);

    if (presetCards.empty ())
    {
        g.setFont (appFont (12.0f));
        g.setColour (juce::Colour (0xFF7A8699));
        g.drawText ("No presets yet - shape an LFO and hit Save to start your library", panel,
                    juce::Justification::centred, true);
        return;
    }

    juce::Graphics::ScopedSaveState clip (g);
    // Cards scrolled partly out of the panel are cut one pixel inside its edge, so they do not
    // paint over the border.
    g.reduceClipRegion (panel.reduced (1));
    const int selectedId = presetChooser.getSelectedId ();
    for (size_t i = 0; i < presetCards.size (); ++i)
    {
        const auto& card = presetCards[i];
        const auto box = presetCardRect ((int) i);
        if (! box.intersects (panel))
            continue;
        const auto r = box.toFloat ();
        const bool selected = card.id == selectedId;
        g.setColour (selected ? accent.withAlpha (0.12f) : juce::Colour (0xE0080C14));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (selected ? accent : juce::Colour (0xFF313D4F));
        g.drawRoundedRectangle (r.reduced (0.5f), 3.0f, selected ? 1.2f : 0.7f);

        const auto thumb = r.reduced (6.0f, 5.0f).withHeight (22.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRect (thumb.getX (), thumb.getCentreY (), thumb.getWidth (), 1.0f);
        // At least two samples are needed, since the step divides by the size less one.
        if (card.thumbnail.size () > 1)
        {
            juce::Path wave;
            const float step = thumb.getWidth () / (float) (card.thumbnail.size () - 1);
            for (size_t k = 0; k < card.thumbnail.size (); ++k)
            {
                const float x = thumb.getX () + step * (float) k;
                // Screen y grows downwards, so the sample is subtracted: 1 lands on the top of the
                // 22 pixel band and -1 on its bottom.
                const float y = thumb.getCentreY () - card.thumbnail[k] * thumb.getHeight () / 2.0f;
                if (k == 0)
                    wave.startNewSubPath (x, y);
                else
                    wave.lineTo (x, y);
            }
            g.setColour (accent);
            g.strokePath (wave, juce::PathStrokeType (1.4f));
        }

        g.setFont (appBoldFont (10.0f));
        g.setColour (juce::Colours::white);
        g.drawText (card.name,
                    juce::Rectangle<float> (r.getX () + 6.0f, r.getY () + 29.0f, r.getWidth () - 12.0f, 12.0f),
                    juce::Justification::centredLeft, true);
        g.setFont (appFont (9.0f));
        g.setColour (juce::Colour (0xFF7A8699));
        g.drawText (card.summary,
                    juce::Rectangle<float> (r.getX () + 6.0f, r.getY () + 41.0f, r.getWidth () - 12.0f, 11.0f),
                    juce::Justification::centredLeft, true);
    }
}

// The button is tested first because it works whether the gallery is open or closed. While the
// gallery is open every press is reported as used, including one in a gap or outside the panel, so
// that it does not also act on what lies beneath.
bool LFODialog::presetGalleryMouseDown (juce::Point<int> p)
{
    if (presetButtonRect.contains (p))
    {
        setPresetPanelOpen (! presetPanelOpen);
        return true;
    }
    if (! presetPanelOpen)
        return false;

    const auto panel = presetPanelRect ();
    if (! panel.contains (p))
    {
        setPresetPanelOpen (false);
        return true;
    }
    const int w = (panel.getWidth () - 16) / 3 - 6;
    // Undoes presetCardRect: the margin comes off and the scroll is added back, giving a position
    // in the unscrolled grid.
    const int dx = p.x - panel.getX () - 8, dy = p.y - panel.getY () - 8 + presetScroll;
    // Integer division rounds towards zero, so a press 3 pixels into the left margin, at dx = -5,
    // would otherwise count as column 0. A panel too narrow for cards is stopped here as well,
    // before the division by the pitch.
    if (w <= 0 || dx < 0 || dy < 0)
        return true;
    const int column = dx / (w + 6), row = dy / 60;
    const int index = row * 3 + column;
    // With w at 130, dx = 140 is column 1 with remainder 4, a hit, while dy = 58 falls in the gap
    // between rows. The right margin can give column 3, whose index would be the first card of the
    // next row.
    if (column > 2 || dx % (w + 6) >= w || dy % 60 >= 56 || index >= (int) presetCards.size ())
        return true;

    const int id = presetCards[(size_t) index].id;
    // Selected without notification, because the next line does the loading itself.
    presetChooser.setSelectedId (id, juce::dontSendNotification);
    applyQuickPreset (id);
    setPresetPanelOpen (false);
    return true;
}

void LFODialog::setPresetPanelOpen (bool open)
{
    presetPanelOpen = open;
    // The folder is read again on each opening, before the layer shows, so presets saved since the
    // last time appear.
    if (open)
        rebuildPresetCards ();
    presetGalleryLayer.setVisible (open);
    // Passing false raises the layer without taking the keyboard focus.
    if (open)
        presetGalleryLayer.toFront (false);
    repaint ();
}

void LFODialog::PresetGalleryLayer::paint (juce::Graphics& g)
{
    // The gallery is drawn in window coordinates with the layer's own graphics, so the layer's top
    // left corner has to coincide with the window's.
    dialog.drawPresetGallery (g);
}

void LFODialog::PresetGalleryLayer::mouseDown (const juce::MouseEvent& e)
{
    dialog.presetGalleryMouseDown (e.getEventRelativeTo (&dialog).getPosition ());
}

void LFODialog::PresetGalleryLayer::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Converted to window coordinates, since the handler compares the position with the panel's
    // rectangle there.
    dialog.mouseWheelMove (e.getEventRelativeTo (&dialog), wheel);
}

void LFODialog::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! presetPanelOpen || ! presetPanelRect ().contains (e.getPosition ()))
        return;
    // Wheel up is positive and moves towards the first row: a deltaY of 0.25 takes 30 pixels off
    // the offset. At either end the clamped value stays the same and nothing is repainted.
    const int scrolled = juce::jlimit (0, maxPresetScroll (), presetScroll - (int) std::lround (wheel.deltaY * 120.0f));
    if (scrolled != presetScroll)
    {
        presetScroll = scrolled;
        repaint ();
        presetGalleryLayer.repaint ();
    }
}

} // namespace quirkstave
