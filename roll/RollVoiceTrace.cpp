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

    // Consecutive pairs that share a sample join into one path: a few fills for the whole trace
    // instead of one per pair.
    const auto joins = [&pairs] (size_t i) { return i > 0 && pairs[i - 1].b == pairs[i].a; };
    const auto polyline = [&] (auto&& drawn, auto&& yAt)
    {
        juce::Path path;
        bool open = false;
        for (size_t i = 0; i < pairs.size (); ++i)
        {
            const auto& p = pairs[i];
            if (! drawn (p))
            {
                open = false;
                continue;
            }
            if (! open || ! joins (i))
                path.startNewSubPath (p.x0, yAt (*p.a));
            path.lineTo (p.x1, yAt (*p.b));
            open = true;
        }
        return path;
    };
    const auto voiced = [] (const Pair& p) { return p.a->output > 0.0f && p.b->output > 0.0f; };

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (columns.toNearestInt ());
        const juce::PathStrokeType thin (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
            thick (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
        g.setColour (juce::Colour (0x6694a3b8));
        g.strokePath (polyline ([&] (const Pair& p)
                                { return voiced (p) && p.a->tracked > 0.0f && p.b->tracked > 0.0f; },
                                [&] (const Sample& x) { return yOf (x.tracked); }),
                      thin);
        g.setColour (juce::Colour (0xcc22c55e));
        g.strokePath (polyline (voiced, [&] (const Sample& x) { return yOf (x.output); }), thick);

        struct Band
        {
            float Sample::*value;
            juce::uint32 colour;
            float factor;
        };
        std::vector<juce::Point<float>> lower;
        for (const auto& band : {Band{&Sample::pressure, 0x4df97316, 0.95f}, Band{&Sample::slide, 0x5538bdf8, 0.62f},
                                 Band{&Sample::pan, 0x66a78bfa, 0.32f}})
        {
            // Each run is one ribbon: its upper edge forwards, its lower edge back.
            juce::Path ribbon;
            const auto close = [&]
            {
                for (auto it = lower.rbegin (); it != lower.rend (); ++it)
                    ribbon.lineTo (*it);
                if (! lower.empty ())
                    ribbon.closeSubPath ();
                lower.clear ();
            };
            for (size_t i = 0; i < pairs.size (); ++i)
            {
                const auto& p = pairs[i];
                const float v0 = p.a->*band.value, v1 = p.b->*band.value;
                if (! voiced (p) || v0 < 0.0f || v1 < 0.0f)
                {
                    close ();
                    continue;
                }
                const float y0 = yOf (p.a->output), y1 = yOf (p.b->output);
                const float h0 = v0 * rowH * band.factor / 2.0f, h1 = v1 * rowH * band.factor / 2.0f;
                if (lower.empty () || ! joins (i))
                {
                    close ();
                    ribbon.startNewSubPath (p.x0, y0 - h0);
                    lower.push_back ({p.x0, y0 + h0});
                }
                ribbon.lineTo (p.x1, y1 - h1);
                lower.push_back ({p.x1, y1 + h1});
            }
            close ();
            g.setColour (juce::Colour (band.colour));
            g.fillPath (ribbon);
        }
    }

    // The level graph of the bottom panel's lane.
    const auto plot = roll.lanePanel.state ().layout.viewport;
    if (! roll.isExpressionPanelOpen () || shownLane < 0 || plot.getHeight () < 8.0f)
        return;
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (plot.toNearestInt ());
    g.setColour (juce::Colour (0xaa38bdf8));
    g.strokePath (polyline ([] (const Pair& p) { return p.a->lane >= 0.0f && p.b->lane >= 0.0f; },
                            [&plot] (const Sample& x)
                            { return plot.getBottom () - plot.getHeight () * juce::jlimit (0.0f, 1.0f, x.lane); }),
                  juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace quirkstave
