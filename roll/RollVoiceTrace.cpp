#include "roll/RollVoiceTrace.h"

#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"

namespace quirkstave
{

RollVoiceTrace::RollVoiceTrace (PianoRollEditor& r) : roll (r)
{
    r.painter.voiceTracePainter = [this] (juce::Graphics& g) { paint (g); };
}

void RollVoiceTrace::reset ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    trace.clear ();
    trace.reserve ((size_t) capacity);
    roll.painter.voiceTraceShown = false;
}

void RollVoiceTrace::append (const Sample& sample, int laneCode)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (laneCode != shownLane)
    {
        shownLane = laneCode;
        for (auto& s : trace)
            s.lane = -1.0f;
    }
    if ((int) trace.size () >= capacity)
        return;
    if (trace.capacity () < (size_t) capacity)
        trace.reserve ((size_t) capacity);
    trace.push_back (sample);
    roll.painter.voiceTraceShown = trace.size () >= 2;
    const int x = juce::roundToInt (roll.getGeometry ().beatToX (sample.beat));
    roll.repaint (x - 24, 0, 48, roll.getHeight ());
}

void RollVoiceTrace::paint (juce::Graphics& g)
{
    if (trace.size () < 2)
        return;
    const auto& geometry = roll.getGeometry ();
    const auto area = geometry.noteArea ();
    const float rowH = geometry.pixelsPerRow ();
    const auto clip = g.getClipBounds ().toFloat ();
    const auto yOf = [&] (float pitch) { return geometry.pitchToY (pitch) + rowH / 2.0f; };
    const float gridBottom = area.getBottom ();
    const juce::Rectangle<float> columns (area.getX (), area.getY (), area.getWidth (),
                                          (float) roll.getHeight () - area.getY ());

    struct Pair
    {
        const Sample *a, *b;
        float x0, x1;
    };
    std::vector<Pair> pairs;
    pairs.reserve (trace.size ());
    for (size_t i = 1; i < trace.size (); ++i)
    {
        const auto& a = trace[i - 1];
        const auto& b = trace[i];
        const float x0 = geometry.beatToX (a.beat), x1 = geometry.beatToX (b.beat);
        if (x1 < clip.getX () - 2.0f || x0 > clip.getRight () + 2.0f)
            continue;
        if (a.output > 0.0f && b.output > 0.0f)
        {
            const float y0 = yOf (a.output), y1 = yOf (b.output);
            if ((y0 < area.getY () - 64.0f && y1 < area.getY () - 64.0f)
                || (y0 > gridBottom + 64.0f && y1 > gridBottom + 64.0f))
                continue;
        }
        pairs.push_back ({&a, &b, x0, x1});
    }

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (columns.toNearestInt ());
        for (const auto& p : pairs)
        {
            if (p.a->output <= 0.0f || p.b->output <= 0.0f)
                continue;
            if (p.a->tracked > 0.0f && p.b->tracked > 0.0f)
            {
                g.setColour (juce::Colour (0x6694a3b8));
                g.drawLine (p.x0, yOf (p.a->tracked), p.x1, yOf (p.b->tracked), 1.0f);
            }
            g.setColour (juce::Colour (0xcc22c55e));
            g.drawLine (p.x0, yOf (p.a->output), p.x1, yOf (p.b->output), 1.6f);
        }
        struct Band
        {
            float Sample::*value;
            juce::uint32 colour;
            float factor;
        };
        for (const auto& band : {Band{&Sample::pressure, 0x4df97316, 0.95f}, Band{&Sample::slide, 0x5538bdf8, 0.62f},
                                 Band{&Sample::pan, 0x66a78bfa, 0.32f}})
        {
            g.setColour (juce::Colour (band.colour));
            for (const auto& p : pairs)
            {
                const float v0 = p.a->*band.value, v1 = p.b->*band.value;
                if (p.a->output <= 0.0f || p.b->output <= 0.0f || v0 < 0.0f || v1 < 0.0f)
                    continue;
                const float y0 = yOf (p.a->output), y1 = yOf (p.b->output);
                const float h0 = v0 * rowH * band.factor / 2.0f, h1 = v1 * rowH * band.factor / 2.0f;
                juce::Path quad;
                quad.startNewSubPath (p.x0, y0 - h0);
                quad.lineTo (p.x1, y1 - h1);
                quad.lineTo (p.x1, y1 + h1);
                quad.lineTo (p.x0, y0 + h0);
                quad.closeSubPath ();
                g.fillPath (quad);
            }
        }
    }

    // The level graph of the bottom panel's lane.
    const auto plot = roll.lanePanel.state ().layout.viewport;
    if (! roll.isExpressionPanelOpen () || shownLane < 0 || plot.getHeight () < 8.0f)
        return;
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (plot.toNearestInt ());
    g.setColour (juce::Colour (0xaa38bdf8));
    for (const auto& p : pairs)
    {
        if (p.a->lane < 0.0f || p.b->lane < 0.0f)
            continue;
        const auto y = [&plot] (float v)
        { return plot.getBottom () - plot.getHeight () * juce::jlimit (0.0f, 1.0f, v); };
        g.drawLine (p.x0, y (p.a->lane), p.x1, y (p.b->lane), 1.4f);
    }
}

} // namespace quirkstave
