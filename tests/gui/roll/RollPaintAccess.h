#pragma once

#include "gui/paint/RibbonRaster.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/CurveCursor.h"

#include <array>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

namespace quirkstave
{
// The tests' view of what the roll keeps while it paints: its notes' pictures, the fills it
// recorded ahead, its LFO base lines.
struct RollPaintAccess
{
    // Whether the roll holds its display-refresh attachment for the delete pops.
    static bool deletePopRefreshAttached (const PianoRollEditor& roll)
    {
        return roll.frameState.deletePopVBlank != nullptr;
    }

    // The grid pass alone, through its cache, as the roll's paint runs it.
    static void drawGrid (PianoRollEditor& roll, juce::Graphics& g)
    {
        roll.painter.grid.paint (g, roll.painter.view, roll.painter.frame);
    }

    static auto pictures (const PianoRollEditor& roll)
    {
        std::vector<std::pair<int, double>> keys;
        for (const auto& [key, sprite] : roll.painter.sprites.noteSprites)
            keys.push_back (key);
        return std::make_tuple (keys, roll.painter.sprites.noteSpritePixels, roll.painter.sprites.noteSpriteUse,
                                roll.painter.sprites.noteSpriteKeyPaint);
    }
    // Of the frame's entries, when their facts came with the visible notes: how many, and how
    // many differ from what the roll finds asking afresh (the label box, the width profile,
    // whether a picture may be had, whether the note draws only into the canvas and whether it
    // may be built ahead).
    static std::array<int, 2> entryFactsAskedAfresh (const PianoRollEditor& roll)
    {
        std::array<int, 2> counts{};
        if (! roll.painter.visibleFactsTaken)
            return counts;
        const int unselected = (int) roll.painter.visibleUnselected.size ();
        const int entries = unselected + (int) roll.painter.visibleSelected.size ();
        for (int i = 0; i < entries; ++i)
        {
            const bool selected = i >= unselected;
            const auto& n = selected ? *roll.painter.visibleSelected[(size_t) (i - unselected)]
                                     : *roll.painter.visibleUnselected[(size_t) i];
            const auto box =
                roll.rollView.cleanMode ? juce::Rectangle<int> () : roll.painter.shapes.noteLabelBox (n, 0.0f);
            const bool width = NoteWidthSampler (n, roll.getLanes ()).isActive ();
            const bool places = ! selected && roll.painter.entryPlacesSprite[(size_t) i] != 0;
            const bool prebuildable = RollPainter::mayBeBuiltAhead (n, selected, places);
            const auto fact = roll.painter.entryPrebuildableFact[(size_t) i];
            bool same = roll.painter.entryLabelBoxes[(size_t) i] == box
                        && (roll.painter.entryWidthActive[(size_t) i] != 0) == width
                        && roll.painter.entryDeferredFact[(size_t) i]
                               == roll.painter.drawsOnlyIntoCanvas (n, selected, box, width, places)
                        && fact == (prebuildable ? (n.ghosted ? 2 : 1) : 0);
            if (! selected)
                same = same
                       && (roll.painter.entrySpriteEligible[(size_t) i] != 0)
                              == roll.painter.sprites.noteSpriteEligibleWhenStill (n);
            ++counts[0];
            counts[1] += same ? 0 : 1;
        }
        return counts;
    }
    // Of the entries whose fills the painting threads recorded ahead: how many, how many with
    // rows hidden, and how many whose fills were told other rows than the map hides of them.
    static std::array<int, 3> recordedFillsToldWhatIsHidden (const PianoRollEditor& roll)
    {
        std::array<int, 3> counts{};
        for (size_t i = 0; i < roll.painter.prebuiltEnvelopes.size (); ++i)
        {
            const auto& e = roll.painter.prebuiltEnvelopes[i];
            if (! e.recorded || e.recordQueue == nullptr || e.recordTo <= e.recordFrom)
                continue;
            const auto hidden = roll.painter.occlusion.hiddenFor ((int) i);
            ++counts[0];
            counts[1] += hidden.count > 0 ? 1 : 0;
            bool same = true;
            for (size_t k = e.recordFrom; k < e.recordTo; ++k)
            {
                const auto& told = e.recordQueue->hiddenOf (k);
                same = same && told.first == hidden.first && told.count == hidden.count && told.spans == hidden.spans;
            }
            counts[2] += same ? 0 : 1;
        }
        return counts;
    }
    static bool lfoBaseShape (const PianoRollEditor& roll, const NoteData& note, size_t k, juce::Rectangle<float> clip,
                              std::vector<float>& xs, std::vector<float>& tops, std::vector<float>& bottoms)
    {
        return roll.painter.shapes.lfoBaseShape (note, roll.painter.noteGeometry (note), k, clip, xs, tops, bottoms);
    }
    // LFO k's base line worked out point by point, as the plain formulas give it.
    static bool lfoBaseShapeByFormula (const PianoRollEditor& roll, const NoteData& note, size_t k,
                                       juce::Rectangle<float> clip, std::vector<float>& xs, std::vector<float>& tops,
                                       std::vector<float>& bottoms)
    {
        const auto ng = roll.painter.noteGeometry (note);
        const auto& lfo = note.LFO[k];
        const float x0 = ng.x + ng.w * (float) lfo.t0, x1 = ng.x + ng.w * (float) lfo.t1;
        if (x1 < -50.0f || x0 > (float) roll.getWidth () + 50.0f)
            return false;
        const int n = rowTo ((x1 - x0) * 0.5f, 2, 1 << 24);
        const float perPoint = (x1 - x0) / (float) n;
        int first = 0, last = n;
        if (perPoint > 0.0f)
        {
            first = rowTo ((clip.getX () - 4.0f - x0) / perPoint, 0, n);
            last = rowFrom ((clip.getRight () + 4.0f - x0) / perPoint, 0, n);
        }
        if (last <= first)
            return false;
        std::vector<double> at;
        std::vector<float> ys;
        xs.clear ();
        for (int i = first; i <= last; ++i)
        {
            at.push_back (lfo.t0 + (lfo.t1 - lfo.t0) * i / n);
            xs.push_back (x0 + (x1 - x0) * (float) i / (float) n);
        }
        PitchCurveCursor base (note.PP);
        for (auto& t : at)
            t = base.valueAt (t);
        for (const double offset : at)
            ys.push_back (ng.centreY + (float) (-offset * (double) ng.rowH));
        const size_t count = xs.size ();
        tops.assign (count, 0.0f);
        bottoms.assign (count, 0.0f);
        for (size_t i = 0; i < count; ++i)
        {
            const size_t a = i > 0 ? i - 1 : i, b = i + 1 < count ? i + 1 : i;
            const float run = xs[b] - xs[a];
            const float slope = run > 0.0f ? (ys[b] - ys[a]) / run : 0.0f;
            const float reach = 0.75f * std::sqrt (1.0f + slope * slope);
            tops[i] = ys[i] - reach;
            bottoms[i] = ys[i] + reach;
        }
        return true;
    }
};
} // namespace quirkstave
