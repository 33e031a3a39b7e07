/*
 * Draws a small jaw-by-tongue chart from the voice engine's atomics and lets three captions at the
 * bottom switch its layers. A timer asks for repaints, and paint does the rest: it samples the
 * tuned position into a ring buffer, draws the layers back to front, and lays out the toggle
 * boxes. Clicks are tested against the boxes the last paint left behind, and a hit flips a flag
 * held in the engine, which the next paint reads back. Every position goes through one mapping
 * from the 0 to 1 range to pixels.
 */
#include "gui/voice/VowelMap.h"

#include "gui/kit/UiFonts.h"
#include "gui/kit/VoiceStyle.h"
#include "voice/VoiceProfile.h"

#include <algorithm>

namespace quirkstave
{

VowelMap::VowelMap (VoicePanelHost& h) : host (h)
{
    // Slots not yet sampled sit at the centre of the chart, so the first paints draw a defined
    // trail.
    trail.fill ({0.5f, 0.5f});
    startTimer (50);
}

// Maps 0 to 1 on both axes into the plot, with y flipped so that 1 is at the top. At 212 by 125
// pixels B is 200 and E is 100, so (0.25, 0.75) lands at (56, 31). The extra 13 taken from the
// height keeps the plot above the toggle row. paint works out the same B and E for its grid, so a
// change here must be made there too.
juce::Point<float> VowelMap::pixelOf (float x, float y) const noexcept
{
    const float B = std::max ((float) getWidth () - 12.0f, 0.0f);
    const float E = std::max (std::max ((float) getHeight () - 12.0f, 0.0f) - 13.0f, 0.0f);
    return {6.0f + B * x, 6.0f + E - E * y};
}

// Toggle 0 is OUT, 1 is MEAS and anything else is TMPL, the order in which paint lays out the
// boxes.
std::atomic<bool>& VowelMap::flag (int toggle) noexcept
{
    auto& e = host.voiceEngine ();
    return toggle == 0 ? e.mapShowOut : toggle == 1 ? e.mapShowMeas : e.mapShowTmpl;
}

void VowelMap::timerCallback ()
{
    if (isShowing ())
        repaint ();
}

void VowelMap::mouseDown (const juce::MouseEvent& e)
{
    // The boxes are empty until the first paint, and an empty rectangle contains no point, so an
    // early click does nothing.
    for (int k = 0; k < 3; ++k)
        if (toggleBoxes[(size_t) k].contains (e.getPosition ()))
        {
            flag (k).store (! flag (k).load ());
            repaint ();
            return;
        }
}

void VowelMap::paint (juce::Graphics& g)
{
    auto& engine = host.voiceEngine ();
    const float w = (float) getWidth (), h = (float) getHeight ();
    const float B = std::max (w - 12.0f, 0.0f), E = std::max (std::max (h - 12.0f, 0.0f) - 13.0f, 0.0f);
    VoiceStyle::drawInset (g, getLocalBounds ().toFloat (), juce::Colour ());
    g.setColour (juce::Colour (0x22334155));
    for (int k = 1; k <= 3; ++k)
    {
        // The cast to int puts each one-pixel line on a whole pixel, which keeps it from being
        // smeared over two.
        g.fillRect ((float) (int) (6.0f + B * (float) k / 4.0f), 6.0f, 1.0f, E);
        g.fillRect (6.0f, (float) (int) (6.0f + E * (float) k / 4.0f), B, 1.0f);
    }
    g.setFont (appBoldFont (8.0f));
    const bool jawOn = engine.routes[(size_t) VoiceEngine::jawRoute].on.load ();
    const bool tongueOn = engine.routes[(size_t) VoiceEngine::tongueRoute].on.load ();
    g.setColour (juce::Colour (jawOn ? 0xfff97316 : 0x73555568));
    g.drawText ("JAW >", juce::Rectangle<float> (8.0f, (float) (int) (6.0f + E) - 10.0f, 40.0f, 10.0f),
                juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (tongueOn ? 0xffa78bfa : 0x73555568));
    g.drawText ("TNG ^", juce::Rectangle<float> ((float) (int) (6.0f + B) - 42.0f, 6.0f, 40.0f, 10.0f),
                juce::Justification::centredRight, true);
    static const char* const names[] = {"oo", "ee", "eh", "ah", "oh"};
    g.setFont (appBoldFont (9.0f));
    for (size_t v = 0; v < 5; ++v)
    {
        // A vowel the current profile measured shows where it was measured; the others at their target.
        const bool measured = engine.shownVowels[v][0].load () >= 0.0f;
        const auto& at = measured ? engine.shownVowels[v] : engine.vowelTargets[v];
        const auto p = pixelOf (juce::jlimit (0.0f, 1.0f, at[0].load ()), juce::jlimit (0.0f, 1.0f, at[1].load ()));
        g.setColour (juce::Colour (0x8894a3b8));
        g.fillEllipse (p.x - 1.5f, p.y - 1.5f, 3.0f, 3.0f);
        g.setColour (juce::Colour (0x9ce2e8f0));
        // The label goes above its dot unless that would pass the top edge: at p.y 30 its top is
        // 16, but at p.y 20 it would be 6, so it moves below the dot to 24.
        const float top = p.y - 14.0f < 8.0f ? (float) (int) p.y + 4.0f : (float) (int) p.y - 14.0f;
        g.drawText (names[v], juce::Rectangle<float> ((float) (int) p.x - 10.0f, top, 20.0f, 10.0f),
                    juce::Justification::centred, true);
    }
    const juce::Point<float> tuned (juce::jlimit (0.0f, 1.0f, engine.displayTunedJaw.load ()),
                                    juce::jlimit (0.0f, 1.0f, engine.displayTunedTongue.load ()));
    // One sample is stored per paint, even with MEAS off, so the trail is current when the layer
    // is switched on. At one paint every 50 ms the 24 slots span about 1.2 seconds.
    trail[(size_t) (trailCount % 24)] = tuned;
    ++trailCount;
    const bool showMeas = engine.mapShowMeas.load ();
    if (showMeas)
        for (int i = 1; i < 24; ++i)
        {
            // Steps back i samples from the newest, which is left for the larger dot below. The
            // added 24 keeps the index from going negative early on: with trailCount 1 and i 1, -1
            // becomes 23.
            const auto& t = trail[(size_t) (((trailCount - 1 - i) % 24 + 24) % 24)];
            const auto p = pixelOf (t.x, t.y);
            g.setColour (juce::Colour (0xff06b6d4).withAlpha ((1.0f - (float) i / 24.0f) * 0.45f));
            g.fillEllipse (p.x - 1.5f, p.y - 1.5f, 3.0f, 3.0f);
        }
    if (showMeas && engine.vowelTune.load () > 0.001f)
    {
        const juce::Point<float> raw (
            juce::jlimit (0.0f, 1.0f, engine.routeDisplayIn[(size_t) VoiceEngine::jawRoute].load ()),
            juce::jlimit (0.0f, 1.0f, engine.routeDisplayIn[(size_t) VoiceEngine::tongueRoute].load ()));
        // Shows how far tuning moved the raw position, and leaves out shifts of 0.01 or less on
        // both axes.
        if (std::abs (raw.x - tuned.x) > 0.01f || std::abs (raw.y - tuned.y) > 0.01f)
        {
            const auto from = pixelOf (raw.x, raw.y), to = pixelOf (tuned.x, tuned.y);
            g.setColour (juce::Colour (0x8038bdf8));
            g.drawLine ({from, to}, 1.0f);
            g.fillEllipse (from.x - 2.5f, from.y - 2.5f, 5.0f, 5.0f);
        }
    }
    const int matched = engine.displayVowelClass.load ();
    if (matched >= 0 && engine.mapShowTmpl.load ())
    {
        // The match is a calibrated vowel (calibration order), placed where its template sits.
        const auto p = pixelOf (juce::jlimit (0.0f, 1.0f, engine.displayVowelJaw.load ()),
                                juce::jlimit (0.0f, 1.0f, engine.displayVowelTongue.load ()));
        const auto colour =
            juce::Colour (0xfff59e0b)
                .withAlpha (0.35f + 0.55f * juce::jlimit (0.0f, 1.0f, engine.displayVowelMargin.load ()));
        g.setColour (colour);
        g.drawEllipse (p.x - 5.0f, p.y - 5.0f, 10.0f, 10.0f, 1.4f);
        g.setFont (appBoldFont (8.5f));
        g.drawText (vowelName (std::min (matched, 4)),
                    juce::Rectangle<float> ((float) (int) p.x - 14.0f, (float) (int) p.y + 6.0f, 28.0f, 10.0f),
                    juce::Justification::centred, false);
    }
    const auto now = pixelOf (tuned.x, tuned.y);
    if (showMeas)
    {
        g.setColour (juce::Colour (0x7306b6d4));
        g.fillEllipse (now.x - 3.0f, now.y - 3.0f, 6.0f, 6.0f);
    }
    if (engine.mapShowOut.load ())
    {
        const auto out = pixelOf (juce::jlimit (0.0f, 1.0f, engine.routeDisplayOut[VoiceEngine::jawRoute].load ()),
                                  juce::jlimit (0.0f, 1.0f, engine.routeDisplayOut[VoiceEngine::tongueRoute].load ()));
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
        g.fillEllipse (out.x - 6.0f, out.y - 6.0f, 12.0f, 12.0f);
        g.setColour (juce::Colours::white);
        g.fillEllipse (out.x - 4.5f, out.y - 4.5f, 9.0f, 9.0f);
        g.setColour (juce::Colour (0xff22c55e));
        g.fillEllipse (out.x - 3.0f, out.y - 3.0f, 6.0f, 6.0f);
    }
    const float R = std::min (h, 14.0f), T = h - R, Q = std::max (w - 6.0f, 0.0f) / 3.0f;
    static const juce::uint32 colours[] = {0xff22c55e, 0xff06b6d4, 0xfff59e0b};
    g.setFont (appBoldFont (8.0f));
    for (int k = 0; k < 3; ++k)
    {
        const float left = 3.0f + (float) k * Q;
        // Kept for mouseDown, so the clickable area is the one just drawn.
        toggleBoxes[(size_t) k] = juce::Rectangle<float> (left, T, Q, R).toNearestInt ();
        // Without a match TMPL is dimmed whatever its flag says, but a click still flips the flag.
        const bool on = const_cast<VowelMap*> (this)->flag (k).load () && (k != 2 || matched >= 0);
        g.setColour (juce::Colour (colours[k]).withAlpha (on ? 1.0f : 0.25f));
        g.fillEllipse (left, T + R / 2.0f - 2.5f, 5.0f, 5.0f);
        g.setColour (juce::Colours::white.withAlpha (on ? 0.8f : 0.28f));
        const char* caption = k == 0 ? "OUT" : k == 1 ? "MEAS" : matched >= 0 ? "TMPL" : "no cal";
        // A narrow card squeezes the caption into its own toggle rather than over the next one.
        g.drawFittedText (caption,
                          juce::Rectangle<float> (left + 8.0f, T, std::max (Q - 9.0f, 0.0f), R).toNearestInt (),
                          juce::Justification::centredLeft, 1, 0.5f);
    }
    // Drawn last and under no toggle, so the current position stays visible with all layers off.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    g.drawEllipse (now.x - 3.5f, now.y - 3.5f, 7.0f, 7.0f, 1.0f);
}

} // namespace quirkstave
