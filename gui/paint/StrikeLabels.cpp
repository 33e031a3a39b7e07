/*
 * Works out where a strike label sits and how opaque it is at a given moment, and draws the labels
 * that can be seen. The position comes from the label's times and pitches and the roll geometry
 * alone, with no state kept between frames. The pass asks for it once per label at the frame's
 * time, drops labels that have faded out or lie too far to the side, and writes the note name and
 * the cents off it, each with a shadow.
 */
#include "gui/paint/StrikeLabels.h"

#include "appearance/Theme.h"
#include "gui/paint/OverlayPasses.h"

#include <cmath>

namespace quirkstave
{

juce::Rectangle<float> strikeLabelBounds (const StrikeLabel& label, double now, const RollGeometry& geometry,
                                          float& opacity) noexcept
{
    const double s = geometry.uiScale;
    // A frame time before the birth counts as age 0, so the label starts at rest.
    const double age = juce::jmax (now - label.birthMs, 0.0);
    // An ease-out over 220 ms: at 110 ms the rise is 1 - 0.5^3 = 0.875, or 19.25 of the 22 units,
    // and from 220 ms on it stays at 1.
    const double rise = 1.0 - std::pow (1.0 - juce::jlimit (0.0, 1.0, age / 220.0), 3.0);
    double drift = age / 1000.0 * 9.0 * s;
    opacity = 1.0f;
    if (label.fadeStartMs > 0.0)
    {
        // Halfway through the fade, at 275 ms, f is 0.5 and the opacity 0.75. The drift gains 6.05
        // units by then, on top of the steady 9 per second.
        const double f = juce::jlimit (0.0, 1.0, (now - label.fadeStartMs) / 550.0);
        opacity = (float) (1.0 - f * f);
        drift += (now - label.fadeStartMs) / 1000.0 * 22.0 * s;
    }
    // The row comes from the pitch at the strike, so a bend changes the label's text but not its
    // height.
    const int row = juce::jlimit (0, 127, (int) std::lround (label.strikePitch));
    const double x = geometry.beatToX (label.startBeat) + 2.0 * s;
    const double y = geometry.noteNumberToY (row) - 3.0 * s - rise * 22.0 * s - drift - 15.0 * s;
    return {(float) x, (float) y, (float) (64.0 * s), (float) (15.0 * s)};
}

void StrikeLabelsPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& labels = view.strikeLabels;
    if (labels.empty ())
        return;
    const auto area = geometry.noteArea ();
    bool settled = false;
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (
        juce::Rectangle<float> (area.getX (), area.getY (), area.getWidth (), (float) getHeight () - area.getY ())
            .toNearestInt ());
    const float s = geometry.uiScale;
    const auto accent = Theme::get ().accent ();
    const auto nameFont = fonts.get (RollFonts::appBold, 12.0f), centsFont = fonts.get (RollFonts::app, 8.5f);
    const auto& spelling = view.naming.noteNaming ();
    for (const auto& label : labels)
    {
        float a = 0.0f;
        const auto r = strikeLabelBounds (label, view.frameMs, geometry, a);
        if (a <= 0.0f || r.getX () < area.getX () - 80.0f || r.getX () > area.getRight () + 40.0f)
            continue;
        // The exchange lets the background be settled once, before the first label that shows, and
        // not at all when every label is skipped.
        if (! std::exchange (settled, true))
            settleBackground ();
        const int n = juce::jlimit (0, 127, (int) std::lround (label.currentPitch));
        // Taken from the nearest semitone: 59.6 gives n = 60 and -40 cents. Past the ends of the
        // note range n is clamped, so the cents can exceed 50.
        const int cents = (int) std::lround ((label.currentPitch - n) * 100.0);
        const auto name = spellNoteName (spelling, n, 0);
        const float nameWidth = nameFont.getStringWidthFloat (name) + 2.0f;
        auto text = [&] (const juce::String& t, const juce::Font& font, juce::Rectangle<float> box, float alpha)
        {
            g.setFont (font);
            g.setColour (juce::Colours::black.withAlpha (0.6f * a));
            g.drawText (t, box.translated (1.0f, 1.0f), juce::Justification::centredLeft, false);
            g.setColour (accent.withAlpha (alpha * a));
            g.drawText (t, box, juce::Justification::centredLeft, false);
        };
        text (name, nameFont, r.withWidth (nameWidth), 1.0f);
        // A note within half a cent of its semitone shows its name alone. The minus sign comes
        // with the number, so just the plus is added.
        if (cents != 0)
            text ((cents > 0 ? "+" : "") + juce::String (cents) + juce::String (juce::CharPointer_UTF8 ("\xc2\xa2")),
                  centsFont, {r.getX () + nameWidth + 2.0f + 2.0f * s, r.getY () + s, 34.0f * s, r.getHeight ()},
                  0.85f);
    }
}

} // namespace quirkstave
