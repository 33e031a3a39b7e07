#include "gui/paint/RollPainter.h"
#include "gui/paint/TextRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace quirkstave
{

namespace
{
// What notesLayerBlendsUnchanged holds from a scroll's move of the layer until its blend.
constexpr int movedByScroll = std::numeric_limits<int>::min ();

} // namespace

void RollPainter::drawNotes (juce::Graphics& g)
{
    PaintStageTimer timer (&profile.groupMs[PaintProfile::notes], profile.active);
    settleLayerWork (); // nothing is ever left over from an earlier paint; kept safe all the same
    baseComposite.startFrame ();
    const auto area = geometry.noteArea ();
    const int clipTop = (int) juce::jmin ((float) getHeight (), area.getY ());
    const juce::Rectangle<int> layerClip ((int) area.getX (), clipTop, (int) area.getWidth (), getHeight () - clipTop);
    const float pixelScale = juce::jlimit (1.0f, 4.0f, g.getInternalContext ().getPhysicalPixelScaleFactor ());

    // Repaints that leave the notes as they were (the playhead, chips, panels) reuse the layer
    // drawn last time. Reveal mode changes with the playhead, and the marks drawn among the
    // notes' own (a hold's ring, live takes, the equation's preview) move on their own, so those
    // always draw afresh.
    const bool cacheable = ! (revealMode && isPlaying.load ()) && ! layerClip.isEmpty () && notesLayerCacheEnabled
                           && view.lfoPreviewLfos.empty () && ! notesOverlays.draws ();
    if (! cacheable)
    {
        notesLayerCache = {};
        frame.settleBackground ();
        drawNotesDirect (g);
        return;
    }
    const auto key = sprites.notesLayerKey (pixelScale);
    const int iw = (int) std::ceil ((float) layerClip.getWidth () * pixelScale),
              ih = (int) std::ceil ((float) layerClip.getHeight () * pixelScale);
    const bool sameSize =
        notesLayerCache.isValid () && notesLayerCache.getWidth () == iw && notesLayerCache.getHeight () == ih;
    auto scrolledOnly = [&]
    {
        auto a = key;
        a.view[0] = notesLayerCacheKey.view[0];
        a.view[1] = notesLayerCacheKey.view[1];
        return a == notesLayerCacheKey;
    };
    if (sameSize && scrolledOnly ())
    {
        // The layer shows the notes at the scroll it was drawn for, moved by whole device pixels
        // since: it is moved again by the whole pixels nearest the new scroll, and only what that
        // uncovers is drawn. The notes stay within half a device pixel of where a fresh layer
        // would put them, and the error never adds up.
        const double ppb = geometry.pixelsPerBeat (), rowH = geometry.pixelsPerRow ();
        const double dx = ((double) notesLayerCacheKey.view[0] - (double) key.view[0]) * ppb * pixelScale;
        const double dy = ((double) notesLayerCacheKey.view[1] - (double) key.view[1]) * rowH * pixelScale;
        const bool finite = std::isfinite (dx) && std::isfinite (dy);
        const int di = finite && std::abs (dx) < (double) iw ? (int) std::lround (dx) : iw;
        const int dj = finite && std::abs (dy) < (double) ih ? (int) std::lround (dy) : ih;
        if (std::abs (di) < iw / 2 && std::abs (dj) < ih / 2)
        {
            if (di != 0 || dj != 0)
                scrollNotesLayer (layerClip, pixelScale, di, dj);
            blendNotesLayer (g, layerClip, pixelScale);
            return;
        }
    }
    if (! (sameSize && key == notesLayerCacheKey))
    {
        // A kept layer is cleared with the rows it is drawn in, by the threads that draw them.
        if (! sameSize)
            notesLayerCache = juce::Image (juce::Image::ARGB, iw, ih, true, juce::SoftwareImageType ());
        juce::Graphics cg (notesLayerCache);
        cg.addTransform (layerTransform (layerClip, pixelScale));
        drawNotesIntoLayer (cg, layerClip, pixelScale, notesLayerCache.getBounds (), sameSize, true);
        notesLayerCacheKey = key;
        notesLayerBlendsUnchanged = 0;
    }
    blendNotesLayer (g, layerClip, pixelScale);
}

void RollPainter::blendNotesLayer (juce::Graphics& g, juce::Rectangle<int> layerClip, float pixelScale)
{
    g.setOpacity (1.0f); // an image is drawn at the context's opacity, which the last colour set
    const auto placement = juce::AffineTransform::scale (1.0f / pixelScale)
                               .translated ((float) layerClip.getX (), (float) layerClip.getY ());
    // A large layer is blended by the painting threads, each pixel as the renderer blends it.
    const bool large = (std::int64_t) notesLayerCache.getWidth () * notesLayerCache.getHeight () >= 200000;
    if (notesLayerWrites != notesLayerWritesBlended)
    {
        notesLayerWritesBlended = notesLayerWrites;
        // A layer a scroll moved is looked at on its second unchanged blend: a scroll under a
        // pixel a frame leaves it unmoved now and then, and moves it again on the next frame.
        notesLayerBlendsUnchanged = notesLayerBlendsUnchanged == movedByScroll ? -1 : 0;
        notesLayerRows.clear ();
    }
    else if (large && paintStripCount != 1 && ++notesLayerBlendsUnchanged == 1)
        notesLayerRows.find (notesLayerCache); // the view holds still: its later frames skip and copy
    if (large && paintStripCount != 1 && layerBlend.prepare (g, notesLayerCache, placement))
    {
        layerBlend.readRowsThrough (notesLayerRows);
        // The held background and lines of the rows the layer lands on are written by the
        // blend's tasks, each row just before its blend.
        backgroundsWrittenWithBlend += heldFrame.held () ? 1 : 0;
        // The strips still to write cover the whole layer: each blends its rows once written,
        // while they are warm, in the same hand-out, which also writes the held rows outside.
        if (layerWorkHeld && stripDeviceClip.getY () <= 0
            && stripDeviceClip.getBottom () >= notesLayerCache.getHeight ())
        {
            outsideRowsWithStrips = heldFrame.rowsOutside (layerBlend.top (), layerBlend.bottom ());
            writeLayerStrips (true);
            outsideRowsWithStrips = {};
        }
        else
        {
            frame.settleBackgroundOutside (layerBlend.top (), layerBlend.bottom ());
            settleLayerWork ();
            baseComposite.prepare (
                heldFrame, layerBlend,
                {notesLayerWrites, (std::uint64_t) grid.gridCacheRebuilds, leftEdgeShadow.pictures ()},
                profile.probe.active);
            frame.writeRowsInStrips (layerBlend.top (), layerBlend.bottom (), this,
                                     [] (const void* roll, int top, int bottom)
                                     {
                                         const auto& r = *static_cast<const RollPainter*> (roll);
                                         r.baseComposite.writeRows (r.heldFrame, r.layerBlend, top, bottom);
                                     });
        }
        heldFrame.release ();
        layerBlend.release ();
        return;
    }
    frame.settleBackground ();
    settleLayerWork ();
    g.drawImageTransformed (notesLayerCache, placement);
}

void RollPainter::blendLayerSourceRows (int top, int bottom) const noexcept
{
    // The rows of the frame outside the blend's were written before; the rest are the blend's.
    const int shift = layerBlend.sourceRowShift ();
    heldFrame.writeRows (juce::jmax (top + shift, layerBlend.top ()),
                         juce::jmin (bottom + shift, layerBlend.bottom ()));
    layerBlend.blendSourceRows (top, bottom);
}

juce::AffineTransform RollPainter::layerTransform (juce::Rectangle<int> layerClip, float scale)
{
    return juce::AffineTransform::translation ((float) -layerClip.getX (), (float) -layerClip.getY ()).scaled (scale);
}

void RollPainter::drawNotesIntoLayer (juce::Graphics& g, juce::Rectangle<int> layerClip, float pixelScale,
                                      juce::Rectangle<int> deviceClip, bool clear, bool blendNext)
{
    settleLayerWork ();
    ++notesLayerWrites;
    if (textRaster != nullptr)
        textRaster->trim (); // nothing recorded is waiting to be written
    // Kept past the return while the last strips wait for the blend.
    layerBits.emplace (notesLayerCache, juce::Image::BitmapData::readWrite);
    RibbonCanvas canvas;
    canvas.bits = &*layerBits;
    canvas.scale = pixelScale;
    canvas.originX = (float) layerClip.getX ();
    canvas.originY = (float) layerClip.getY ();
    canvas.clip = deviceClip.getIntersection (notesLayerCache.getBounds ());
    canvas.oneColumnAtATime = oneColumnFills;
    ribbonCanvas = &canvas;
    // A large part of the layer is written by strips of rows at once, one a thread (a thread
    // done early takes rows off another's rest: a fill reaching rows cut apart is worked out
    // twice, so the fewer cuts the better); a thin scrolled strip is not worth handing out.
    if (paintWorkers == nullptr)
        paintWorkers = std::make_unique<PaintWorkers> ();
    const int strips = paintStripCount > 0 ? paintStripCount : juce::jmax (2, paintWorkers->threadCount ());
    stripsWanted =
        strips > 1
        && (paintStripCount > 0 || (std::int64_t) canvas.clip.getWidth () * canvas.clip.getHeight () >= 200000);
    if (stripsWanted)
    {
        stripDeviceClip = canvas.clip;
        stripBounds.reserve ((size_t) strips + 1);
        stripCount = strips;
    }
    // The rows are cleared and the baselines written by the strips' first hand-out (whatever
    // draws into the layer otherwise has them written first), and the last hand-out is left
    // for the blend when nothing is drawn over the notes.
    layerRowsMayWait = stripsWanted;
    holdLastStrips = noChopMarks = blendNext && stripsWanted && ! drawsOverNotesLayer ();
    prepareLayerRows (g, canvas, layerClip, pixelScale, clear);
    drawNotesDirect (g);
    layerWorkHeld = holdLastStrips && (layerRowsPending || ! fillQueue.empty ());
    if (! layerWorkHeld)
        flushFills ();
    holdLastStrips = layerRowsMayWait = noChopMarks = false;
    if (paintWorkers != nullptr)
        paintWorkers->finishRun (); // nothing the painting threads read may change after this
    stripsWanted = false;
    layerLines.baselinesWritten = false;
    visibleNoteParts = 0;
    ribbonCanvas = nullptr;
    if (! layerWorkHeld)
        layerBits.reset ();
}

bool RollPainter::drawsOverNotesLayer ()
{
    // What drawNotesDirect draws after its notes: the stacked marks, the solo notes, the point
    // markers and end handles of selected notes, and the chop marks.
    if (soloInForce ())
        return true;
    findStackedDuplicates ();
    if (! hiddenDuplicateIds.empty () || ! duplicateKeeperIds.empty ())
        return true;
    // Points are marked on every note unless they fade out with small rows (a selected note, a
    // selected or hovered point or the Point tool keeps them); end handles need a focused note.
    const bool selection = focusedNoteId >= 0;
    const bool faintShows = 0.6f * notePaintGeometry (geometry).labelFade > 0.02f || currentTool == 1;
    const bool pointsMarked = ! pitchPointsHidden
                              && (faintShows || focusedNoteId >= 0 || ! selectedNoteIds.empty ()
                                  || ! selectedPoints.empty () || view.hoveredPointNoteId >= 0);
    for (const auto& n : notes)
    {
        if (n.hasChop && ! n.PP.empty ())
            return true;
        if (pointsMarked && ! n.ghosted && ! n.PP.empty ())
            return true;
        if (selection && isNoteSelected (n.id))
            return true;
    }
    return false;
}

void RollPainter::drawingOverNotes ()
{
    if (! holdLastStrips)
        return;
    holdLastStrips = false;
    flushFills ();
}

void RollPainter::settleLayerWork ()
{
    if (! layerWorkHeld)
        return;
    writeLayerStrips (false);
}

void RollPainter::prepareLayerRows (juce::Graphics& g, const RibbonCanvas& canvas, juce::Rectangle<int> layerClip,
                                    float scale, bool clear)
{
    auto& job = layerLines.layerRowsJob;
    job.bits = canvas.bits;
    job.clip = canvas.clip;
    job.clear = clear;
    job.mapping.emplace (layerTransform (layerClip, scale));
    layerLines.layerBaselines.clear ();
    layerLines.baselineParts = 0;
    layerLines.baselinesWritten = false;
    visibleNoteParts = 0;
    bool baselines = false;
    {
        // The clip the notes are drawn with, as drawNotesDirect sets it.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (layerClip);
        const bool revealing = clipToRevealedBeats (g);
        visiblePassClip = g.getClipBounds ();
        if (! cleanMode && job.mapping->keepsRectangles () && ! revealing)
        {
            job.userClip = visiblePassClip.toFloat ();
            job.baselineClip = canvas.clip.getIntersection (job.mapping->map (layerClip));
            layerLines.baselinesWritten = baselines = true;
        }
    }
    if (stripsWanted)
    {
        // The baselines and the visible notes are gathered by the painting threads while this
        // one goes on (reading the notes, the view, the selection and the job, which stay as they
        // are); the first strips come in a later hand-out, so after them. Until then the message
        // thread must not change the notes, the geometry, the naming, the selection, the pictures
        // or layerRowsJob.
        const int parts = 2 * paintWorkers->threadCount ();
        layerLines.baselineParts = baselines ? parts : 0;
        visibleNoteParts = parts;
        visiblePassNotes = notes.data ();
        visiblePassCount = notes.size ();
        if (layerLines.baselinePartLines.size () < (size_t) parts)
            layerLines.baselinePartLines.resize ((size_t) parts);
        if (visiblePartNotes.size () < (size_t) parts)
            visiblePartNotes.resize ((size_t) parts);
        visiblePartsUnordered.resize ((size_t) parts);
        // The facts the frame's loops ask of each visible note come with it. As gatherEntryFacts
        // asks it; nothing changes the pictures while the threads look.
        visibleNoteFacts.resize (notes.size ());
        sprites.factsSpriteKeyKept = sprites.spriteKeyForPaint (juce::jlimit (
                                         1.0f, 4.0f, g.getInternalContext ().getPhysicalPixelScaleFactor ()))
                                     == sprites.noteSpriteKey;
        paintWorkers->startRun (
            parts,
            [] (void* roll, int part)
            {
                auto& r = *static_cast<RollPainter*> (roll);
                const auto n = r.notes.size (), count = (size_t) r.visibleNoteParts;
                const size_t from = n * (size_t) part / count, to = n * (size_t) (part + 1) / count;
                if (r.layerLines.baselineParts > 0)
                    r.layerLines.collectBaselines (r.layerLines.layerRowsJob.userClip,
                                                   &*r.layerLines.layerRowsJob.mapping,
                                                   r.layerLines.baselinePartLines[(size_t) part], from, to);
                auto& visible = r.visiblePartNotes[(size_t) part];
                r.visibleNotes.collectVisibleNotes (r.visiblePassClip, visible, from, to);
                for (const auto& v : visible)
                    r.gatherNoteFacts (*v.note, v.selected);
                // A time that is not a number orders nothing: such parts are left to a stable sort.
                const bool ordered =
                    std::all_of (visible.begin (), visible.end (),
                                 [] (const VisibleNote& v) { return ! std::isnan (v.start) && ! std::isnan (v.len); });
                r.visiblePartsUnordered[(size_t) part] = ordered ? 0 : 1;
                if (ordered)
                    std::sort (visible.begin (), visible.end (), VisibleNotes::drawingOrder);
            },
            this);
    }
    else if (baselines)
        layerLines.collectBaselines (job.userClip, &*job.mapping, layerLines.layerBaselines);
    if (! clear && layerLines.layerBaselines.empty () && layerLines.baselineParts == 0)
        return;
    // Cleared and written in the same pass, so each strip's rows are touched once while warm.
    job.strips = stripsWanted ? stripCount : 1;
    if (job.strips > 1 && layerRowsMayWait && (layerLines.baselinesWritten || cleanMode))
    {
        layerRowsPending = true; // written with the first strips of fills
        return;
    }
    if (job.strips > 1)
        paintWorkers->run (
            job.strips, [] (void* lines, int index) { static_cast<LayerBaselines*> (lines)->writeLayerRows (index); },
            &layerLines);
    else
        layerLines.writeLayerRows (0);
}

bool RollPainter::takeVisibleNotes (juce::Rectangle<int> clip)
{
    visibleFactsTaken = false;
    const int parts = visibleNoteParts;
    if (parts == 0 || paintWorkers == nullptr)
        return false;
    paintWorkers->finishRun (); // before anything the threads read changes
    visibleNoteParts = 0;
    if (clip != visiblePassClip || notes.data () != visiblePassNotes || notes.size () != visiblePassCount)
        return false;
    ++visibleNotesFromThreads;
    visibleFactsTaken = true;
    if (parts <= 64
        && std::none_of (visiblePartsUnordered.begin (), visiblePartsUnordered.begin () + parts,
                         [] (char c) { return c != 0; }))
    {
        // Each part came sorted: merged pairwise, the whole is sorted as one sort leaves it.
        visibleSorted.clear ();
        std::array<size_t, 65> bounds{};
        int runs = 0;
        for (int part = 0; part < parts && runs < 64; ++part)
        {
            const auto& v = visiblePartNotes[(size_t) part];
            visibleSorted.insert (visibleSorted.end (), v.begin (), v.end ());
            bounds[(size_t) ++runs] = visibleSorted.size ();
        }
        visibleMerged.resize (visibleSorted.size ());
        while (runs > 1)
        {
            int merged = 0;
            for (int r = 0; r < runs; r += 2)
            {
                const auto from = bounds[(size_t) r], middle = bounds[(size_t) juce::jmin (r + 1, runs)],
                           to = bounds[(size_t) juce::jmin (r + 2, runs)];
                std::merge (
                    visibleSorted.begin () + (std::ptrdiff_t) from, visibleSorted.begin () + (std::ptrdiff_t) middle,
                    visibleSorted.begin () + (std::ptrdiff_t) middle, visibleSorted.begin () + (std::ptrdiff_t) to,
                    visibleMerged.begin () + (std::ptrdiff_t) from, VisibleNotes::drawingOrder);
                bounds[(size_t) ++merged] = to;
            }
            runs = merged;
            std::swap (visibleSorted, visibleMerged);
        }
        visibleUnselected.clear ();
        visibleSelected.clear ();
        for (const auto& v : visibleSorted)
            (v.selected ? visibleSelected : visibleUnselected).push_back (v.note);
        return true;
    }
    // Sorted as the pointers would be, by the same comparisons in the same order: the copies
    // sort in the cache, the notes are far apart.
    auto order = [] (const VisibleNote& a, const VisibleNote& b)
    {
        if (a.start != b.start)
            return a.start < b.start;
        if (a.nn != b.nn)
            return a.nn < b.nn;
        return a.len > b.len;
    };
    for (auto* list : {&visibleUnselected, &visibleSelected})
    {
        const bool selected = list == &visibleSelected;
        visibleSorted.clear ();
        for (int part = 0; part < parts; ++part)
            for (const auto& v : visiblePartNotes[(size_t) part])
                if (v.selected == selected)
                    visibleSorted.push_back (v);
        std::stable_sort (visibleSorted.begin (), visibleSorted.end (), order);
        list->clear ();
        for (const auto& v : visibleSorted)
            list->push_back (v.note);
    }
    return true;
}

void RollPainter::flushFills ()
{
    if (fillQueue.empty () && ! layerRowsPending)
        return;
    writeLayerStrips (false);
}

void RollPainter::writeLayerStrips (bool blend)
{
    const bool fills = ! fillQueue.empty ();
    auto& balance = stripBalances[(layerRowsPending ? 2 : 0) + (blend ? 1 : 0)];
    if (! fills)
    {
        // Only the rows to clear and the baselines: even strips.
        const auto top = (std::int64_t) stripDeviceClip.getY (), h = (std::int64_t) stripDeviceClip.getHeight ();
        stripBounds.clear ();
        for (int i = 0; i <= stripCount; ++i)
            stripBounds.push_back ((int) (top + h * i / stripCount));
    }
    else
    {
        // The recorded costs leave out the rows' clear and blend, and weigh the shades alike:
        // the bounds are moved by what the strips of the frames before took.
        fillQueue.splitRows (stripDeviceClip.getY (), stripDeviceClip.getBottom (), stripCount, stripBounds);
        balance.balance (stripBounds);
    }
    // The rows are cleared before any fill reaches them, and blended once every fill has.
    stripSteps.clear ();
    stripRuns.clear ();
    if (layerRowsPending)
        stripSteps.push_back ({StripStepKind::rows, 0, 0});
    size_t inStep = 0;
    fillQueue.forEachRun (
        [this, &inStep] (const FillQueue& queue, size_t from, size_t to)
        {
            for (size_t at = from; at < to;)
            {
                if (inStep == 0)
                    stripSteps.push_back ({StripStepKind::fills, stripRuns.size (), stripRuns.size ()});
                const size_t end = std::min (to, at + (fillsPerStep - inStep));
                stripRuns.push_back ({&queue, at, end});
                stripSteps.back ().endRun = stripRuns.size ();
                inStep = (inStep + (end - at)) % fillsPerStep;
                at = end;
            }
        });
    if (blend)
        stripSteps.push_back ({StripStepKind::blend, 0, 0});
    layerBlendsInStrips += blend ? 1 : 0;
    stripPieces.prepare (
        stripBounds, (int) stripSteps.size (),
        [] (void* roll, int step, int top, int bottom)
        { static_cast<RollPainter*> (roll)->writeStripStep (step, top, bottom); },
        this, 1.0f / 1024.0f);
    paintWorkers->run (
        stripCount,
        [] (void* roll, int index)
        {
            auto& r = *static_cast<RollPainter*> (roll);
            // A few rows: the thread that writes them is caught up with by those that finish first.
            if (index == 0)
                for (const auto& [from, to] : r.outsideRowsWithStrips)
                    if (to > from)
                        r.heldFrame.writeRows (from, to);
            r.stripPieces.writeStrip (index);
        },
        this);
    if (fills)
        balance.learn (stripBounds, stripPieces.stripMs ());
    fillQueue.clear ();
    layerRowsPending = false;
    if (layerWorkHeld)
    {
        layerWorkHeld = false;
        layerBits.reset ();
    }
}

void RollPainter::writeStripStep (int index, int top, int bottom)
{
    const auto& step = stripSteps[(size_t) index];
    switch (step.kind)
    {
        case StripStepKind::rows:
            layerLines.writeLayerRowsBetween (top, bottom);
            break;
        case StripStepKind::fills:
            for (size_t r = step.firstRun; r < step.endRun; ++r)
                stripRuns[r].queue->writeRange (top, bottom, stripRuns[r].from, stripRuns[r].to);
            break;
        case StripStepKind::blend:
            // The layer's rows are its own device rows; the blend's are the frame's, shifted by
            // where the layer lands.
            blendLayerSourceRows (top, bottom);
            break;
    }
}

void RollPainter::gatherEntryFacts (int unselectedCount, float spriteScale)
{
    const int entries = unselectedCount + (int) visibleSelected.size ();
    entryLabelBoxes.resize ((size_t) entries);
    entryWidthActive.resize ((size_t) entries);
    entryPlacesSprite.resize ((size_t) unselectedCount);
    entrySpriteEligible.resize ((size_t) unselectedCount);
    prebuildUnselected = unselectedCount;
    // As placesNoteSprite asks it; nothing changes the pictures while the threads look.
    sprites.factsSpriteKeyKept = sprites.spriteKeyForPaint (spriteScale) == sprites.noteSpriteKey;
    // They read the notes' own arrays, which are cold by now: the threads share the misses.
    auto gather = [] (void* context, int chunk)
    {
        auto& roll = *static_cast<RollPainter*> (context);
        const auto count = roll.entryLabelBoxes.size (), parts = (size_t) roll.paintWorkers->threadCount () * 4;
        for (size_t i = count * (size_t) chunk / parts; i < count * (size_t) (chunk + 1) / parts; ++i)
        {
            const bool selected = (int) i >= roll.prebuildUnselected;
            const auto& n =
                selected ? *roll.visibleSelected[i - (size_t) roll.prebuildUnselected] : *roll.visibleUnselected[i];
            roll.entryLabelBoxes[i] = roll.cleanMode ? juce::Rectangle<int> () : roll.shapes.noteLabelBox (n, 0.0f);
            roll.entryWidthActive[i] = NoteWidthSampler (n, roll.lanes).isActive () ? 1 : 0;
            if (! selected)
            {
                const bool still = roll.sprites.noteSpriteEligibleWhenStill (n);
                const bool places = still && roll.sprites.placesSpriteWhenEligible (n);
                roll.entrySpriteEligible[i] = still ? 1 : 0;
                roll.entryPlacesSprite[i] = places ? 1 : 0;
            }
        }
    };
    paintWorkers->run (paintWorkers->threadCount () * 4, gather, this);
}

void RollPainter::gatherNoteFacts (const NoteData& n, bool selected)
{
    // As gatherEntryFacts and the classing and prebuild loops ask them.
    auto& f = visibleNoteFacts[(size_t) (&n - notes.data ())];
    f.labelBox = cleanMode ? juce::Rectangle<int> () : shapes.noteLabelBox (n, 0.0f);
    f.widthActive = NoteWidthSampler (n, lanes).isActive () ? 1 : 0;
    const bool still = ! selected && sprites.noteSpriteEligibleWhenStill (n);
    const bool places = still && sprites.placesSpriteWhenEligible (n);
    f.spriteEligible = still ? 1 : 0;
    f.placesSprite = places ? 1 : 0;
    f.deferred = drawsOnlyIntoCanvas (n, selected, f.labelBox, f.widthActive != 0, places);
    f.prebuildable = mayBeBuiltAhead (n, selected, places) ? 1 : 0;
    f.ghosted = n.ghosted ? 1 : 0;
}

void RollPainter::takeEntryFacts (int unselectedCount)
{
    const int entries = unselectedCount + (int) visibleSelected.size ();
    entryLabelBoxes.resize ((size_t) entries);
    entryWidthActive.resize ((size_t) entries);
    entryPlacesSprite.resize ((size_t) unselectedCount);
    entrySpriteEligible.resize ((size_t) unselectedCount);
    entryDeferredFact.resize ((size_t) entries);
    entryPrebuildableFact.resize ((size_t) entries);
    prebuildUnselected = unselectedCount;
    for (int i = 0; i < entries; ++i)
    {
        const bool selected = i >= unselectedCount;
        const auto* n = selected ? visibleSelected[(size_t) (i - unselectedCount)] : visibleUnselected[(size_t) i];
        const auto& f = visibleNoteFacts[(size_t) (n - notes.data ())];
        entryLabelBoxes[(size_t) i] = f.labelBox;
        entryWidthActive[(size_t) i] = f.widthActive;
        if (! selected)
        {
            entrySpriteEligible[(size_t) i] = f.spriteEligible;
            entryPlacesSprite[(size_t) i] = f.placesSprite;
        }
        entryDeferredFact[(size_t) i] = f.deferred;
        // 1: may be built ahead; 2: a ghost that may unless ghosts are hidden.
        entryPrebuildableFact[(size_t) i] = f.prebuildable == 0 ? 0 : f.ghosted != 0 ? 2 : 1;
    }
}

std::uint8_t RollPainter::drawsOnlyIntoCanvas (const NoteData& note, bool selected, juce::Rectangle<int> labelBox,
                                               bool widthActive, bool placesSprite) const
{
    if (selected || note.hasChop || note.exprCol != 0)
        return 0;
    const auto firstPoint = selectedPoints.lower_bound ({note.id, std::numeric_limits<int>::min ()});
    if (firstPoint != selectedPoints.end () && firstPoint->first == note.id)
        return 0; // its point handles
    if (widthActive)
        return 0; // drawn as paths
    if (placesSprite)
        return 0;
    // A label is laid out by this thread (JUCE's text takes a lock for every glyph of every
    // thread) and its glyphs recorded with the fills.
    return ! cleanMode && ! labelBox.isEmpty () ? 2 : 1;
}

void RollPainter::scrollNotesLayer (juce::Rectangle<int> layerClip, float pixelScale, int di, int dj)
{
    const int iw = notesLayerCache.getWidth (), ih = notesLayerCache.getHeight ();
    ++notesLayerWrites;
    {
        juce::Image::BitmapData bits (notesLayerCache, juce::Image::BitmapData::readWrite);
        const int rowBytes = (iw - std::abs (di)) * bits.pixelStride;
        const int srcX = di >= 0 ? 0 : -di, dstX = di >= 0 ? di : 0;
        auto moveRow = [&] (int y)
        { std::memmove (bits.getPixelPointer (dstX, y), bits.getPixelPointer (srcX, y - dj), (size_t) rowBytes); };
        if (dj == 0 && paintWorkers != nullptr && paintStripCount != 1 && (std::int64_t) iw * ih >= 200000)
        {
            // A sideways move keeps every row to itself: the painting threads share the rows.
            struct Move
            {
                decltype (moveRow)& row;
                int rows, parts;
            } move{moveRow, ih, 2 * paintWorkers->threadCount ()};
            paintWorkers->run (
                move.parts,
                [] (void* context, int part)
                {
                    auto& m = *static_cast<Move*> (context);
                    for (int y = m.rows * part / m.parts, end = m.rows * (part + 1) / m.parts; y < end; ++y)
                        m.row (y);
                },
                &move);
        }
        else if (dj > 0)
            for (int y = ih - 1; y >= dj; --y)
                moveRow (y);
        else
            for (int y = 0; y < ih + dj; ++y)
                moveRow (y);
    }

    // The layer now shows the notes as they were at this scroll (in whole device pixels), which is
    // what the uncovered parts must be drawn at to join up.
    const double ppb = geometry.pixelsPerBeat (), rowH = geometry.pixelsPerRow ();
    const float layerScrollX = (float) ((double) notesLayerCacheKey.view[0] - di / (ppb * pixelScale));
    const float layerScrollY = (float) ((double) notesLayerCacheKey.view[1] - dj / (rowH * pixelScale));

    // What the move uncovered, in device pixels of the layer.
    juce::Rectangle<int> left, right, top, bottom;
    if (di > 0)
        left = {0, 0, di, ih};
    else if (di < 0)
        right = {iw + di, 0, -di, ih};
    if (dj > 0)
        top = {0, 0, iw, dj};
    else if (dj < 0)
        bottom = {0, ih + dj, iw, -dj};

    // The band tops of the notes that are not drawn again moved with the layer.
    if (dj != 0)
        for (auto& entry : lfoBandTops)
            entry.second += (float) dj / pixelScale;

    const float oldScrollX = geometry.scrollX, oldScrollY = geometry.scrollY;
    geometry.scrollX = layerScrollX;
    geometry.scrollY = layerScrollY;

    // Labels pinned to the keys edge stay put while their notes move: the rows of the labels
    // pinned before or after this move are drawn again too.
    const auto area = geometry.noteArea ();
    const float moved = (float) di / pixelScale; // how far the notes moved right
    juce::Rectangle<float> pinned;
    auto addPinned = [&] (const NoteData& n)
    {
        const auto ng = noteGeometry (n);
        const float pinX = (float) geometry.keysWidth + 2.0f;
        if (ng.x + 8.0f >= pinX && ng.x - moved + 8.0f >= pinX)
            return;
        const auto now = shapes.noteLabelBox (n, 0.0f),
                   before = shapes.noteLabelBox (n, -moved).translated (juce::roundToInt (moved), 0);
        if (now.isEmpty () && before.isEmpty ())
            return;
        const auto box = (now.isEmpty () ? before : before.isEmpty () ? now : now.getUnion (before)).toFloat ();
        const float text = shapes.noteLabelWidth (n) + std::abs (moved) + 4.0f;
        const juce::Rectangle<float> r (box.getX () - 2.0f, box.getY () - 1.0f,
                                        juce::jmin (box.getWidth (), text) + 4.0f, box.getHeight () + 2.0f);
        pinned = pinned.isEmpty () ? r : pinned.getUnion (r);
    };
    if (! cleanMode)
        for (const auto& n : notes)
        {
            if (n.hasChop)
            {
                const auto& set = shapes.chopSlicesFor (n);
                if (set.hasSlices)
                {
                    for (const auto& slice : set.slices)
                        addPinned (slice);
                    continue;
                }
            }
            addPinned (n);
        }
    if (! pinned.isEmpty ())
    {
        const auto r = (pinned.translated ((float) -layerClip.getX (), (float) -layerClip.getY ()) * pixelScale)
                           .getSmallestIntegerContainer ()
                           .getIntersection ({0, 0, iw, ih});
        left = left.isEmpty () ? r : left.getUnion (r);
    }

    // One pass per band, each culled by its own clip.
    for (auto r : {left, right, top, bottom})
    {
        if (r.isEmpty ())
            continue;
        juce::Graphics cg (notesLayerCache);
        cg.reduceClipRegion (r);
        cg.addTransform (layerTransform (layerClip, pixelScale));
        drawNotesIntoLayer (cg, layerClip, pixelScale, r, true);
    }

    geometry.scrollX = oldScrollX;
    geometry.scrollY = oldScrollY;
    notesLayerCacheKey.view[0] = layerScrollX;
    notesLayerCacheKey.view[1] = layerScrollY;
    notesLayerBlendsUnchanged = movedByScroll;
}

} // namespace quirkstave
