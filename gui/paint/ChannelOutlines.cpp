/*
 * Outlines notes that have an output channel above 0 in that channel's colour and, where there is
 * room, adds a badge with the channel number. A note with neither PP nor LFO gets a rounded box;
 * any other gets two strokes that follow its pitch curve. Both branches leave the height of the
 * note's start in labelY, which then places the badge.
 */
#include "gui/paint/OverlayPasses.h"
#include "model/CurveMath.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

// Steps of 7 round a wheel of 15 hues keep neighbouring channels apart: channel 1 gives step 0, 2
// gives 7, 3 gives 14, 4 gives 6, and 16 is back at 0. The second modulo lifts a negative
// remainder, so channel 0 gives 8.
juce::Colour outputChannelColour (int channel) noexcept
{
    const int step = ((channel * 7 - 7) % 15 + 15) % 15;
    return juce::Colour::fromHSV ((float) step / 15.0f, 0.7f, 1.0f, 1.0f);
}

void ChannelOutlinesPass::drawChannelOutlines (juce::Graphics& g)
{
    if (std::none_of (notes.begin (), notes.end (), [] (const NoteData& n) { return n.och > 0; }))
        return;

    const auto area = view.noteAreaToBottom ();
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer ());
    const float rowH = geometry.pixelsPerRow ();
    juce::Path upper, lower;

    for (const auto& n : notes)
    {
        if (n.och <= 0)
            continue;
        const float x0 = geometry.beatToX (n.start), x1 = geometry.beatToX (n.start + n.len);
        const float w = x1 - x0;
        if (x1 < area.getX () || x0 > area.getRight () || w < 2.0f)
            continue;
        const auto colour = outputChannelColour (n.och);
        g.setColour (colour);
        float labelY = geometry.pitchToY (n.nn);
        if (n.PP.empty () && n.LFO.empty ())
            g.drawRoundedRectangle (x0 + 1.0f, labelY + 1.0f, juce::jmax (w - 2.0f, 2.0f), rowH - 2.0f, 3.0f, 1.6f);
        else
        {
            // About one segment per 3 pixels, held between 8 and 256: a width of 15 gives 8, 300
            // gives 100 and 3000 gives 256.
            int steps = (int) (w / 3.0f);
            steps = steps <= 7 ? 8 : juce::jmin (steps, 256);
            upper.clear ();
            lower.clear ();
            for (int i = 0; i <= steps; ++i)
            {
                const double t = (double) i / steps;
                // The first LFO span that covers t and has points replaces PP, so overlapping
                // spans resolve by their order in the list.
                const PitchCurve* curve = &n.PP;
                for (const auto& lfo : n.LFO)
                    if (t >= lfo.t0 && t <= lfo.t1 && ! lfo.GP.empty ())
                    {
                        curve = &lfo.GP;
                        break;
                    }
                const float yt = geometry.pitchToY (n.nn + n.mp + evaluatePitchCurve (*curve, t));
                const float x = x0 + w * (float) t;
                if (i == 0)
                {
                    labelY = yt;
                    upper.startNewSubPath (x, yt + 1.0f);
                    lower.startNewSubPath (x, yt + rowH - 1.0f);
                }
                else
                {
                    upper.lineTo (x, yt + 1.0f);
                    lower.lineTo (x, yt + rowH - 1.0f);
                }
            }
            const juce::PathStrokeType stroke (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
            g.strokePath (upper, stroke);
            g.strokePath (lower, stroke);
        }
        // The channel colour set above still fills the badge; only the digits change colour.
        if (w > 24.0f && rowH >= 9.0f)
        {
            const juce::Rectangle<float> badge (x0 + 3.0f, labelY + 2.0f, 13.0f, rowH - 4.0f);
            g.fillRoundedRectangle (badge, 2.0f);
            g.setColour (juce::Colour (0xFF0A0E1Au));
            g.setFont (fonts.get (RollFonts::appBold, juce::jmin (rowH - 5.0f, 9.0f)).withExtraKerningFactor (0.01f));
            g.drawText (juce::String (n.och), badge.toNearestInt (), juce::Justification::centred, false);
        }
    }
}

} // namespace quirkstave
