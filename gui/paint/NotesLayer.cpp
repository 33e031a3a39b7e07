#include "appearance/Theme.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/ScanNoteDimming.h"
#include "gui/paint/TextRaster.h"
#include "model/CurveMath.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>

namespace quirkstave
{

namespace
{
juce::Colour baselineColour ()
{
    return juce::Colour (0xFF334155).withAlpha (0.65f);
}
} // namespace

void LayerBaselines::collectBaselines (juce::Rectangle<float> clipBounds, const DeviceMapping* mapping,
                                       std::vector<DashedLine>& lines, size_t from, size_t to) const
{
    lines.clear ();
    const auto area = geometry.noteArea ().getIntersection (clipBounds.expanded (1.0f));
    if (area.isEmpty ())
        return;
    to = juce::jmin (to, notes.size ());
    for (size_t i = from; i < to; ++i)
    {
        const auto& n = notes[i];
        if (n.ghosted || n.PP.empty ())
            continue;
        const auto ng = noteGeometry (n);
        if (area.getX () > ng.x + ng.w || ng.x > area.getRight () || ! (std::abs (ng.centreY) < 1.0e9f))
            continue;
        const float y = (float) (int) ng.centreY;
        if (y + 1.0f < area.getY () || y > area.getBottom ())
            continue;
        DashedLine line;
        const float first = (float) n.PP.front ().t;
        line.start = ng.x + ng.w * first;
        line.length = ng.w - ng.w * first;
        line.stop = juce::jmin (area.getRight () - line.start, line.length);
        line.firstOffset = juce::jmax (0.0f, 8.0f * std::floor ((area.getX () - line.start) / 8.0f));
        line.y = y;
        if (mapping != nullptr)
            RectangleWriter::rowsOf (mapping->map (juce::Rectangle<float> (0.0f, y, 1.0f, 1.0f)), line.rowTop,
                                     line.rowBottom);
        lines.push_back (line);
    }
}

void LayerBaselines::drawBaselines (juce::Graphics& g)
{
    if (baselinesWritten)
        return; // the layer has them already
    collectBaselines (g.getClipBounds ().toFloat (), nullptr, layerBaselines);
    g.setColour (baselineColour ());
    for (const auto& line : layerBaselines)
        line.forEachDash ([&g] (float x, float y, float w, float h) { g.fillRect (x, y, w, h); });
}

void NoteMarks::drawEndHandle (juce::Graphics& g, const NoteData& note)
{
    const auto ng = noteGeometry (note);
    double endOffset = 0.0;
    if (! note.PP.empty ())
    {
        const double L = note.len;
        const double t = L < 0.0001 ? 0.0 : juce::jlimit (0.0, 1.0, (note.start + L - note.curveOrigin ()) / L);
        endOffset = noteCurveOffsetAt (note, t);
    }
    const bool hot = view.gestures.endHandleHotNoteId == note.id;
    const float base = juce::jmin (ng.rowH + 2.0f, 24.0f), e = hot ? 1.1f * base : base;
    const float x0 = ng.x + ng.w + 12.0f - (e - base) / 2.0f;
    const float y0 = offsetY (ng, endOffset) - base / 2.0f - (e - base) / 2.0f;
    const float h = hot ? 1.0f : 0.45f;
    auto c = note.hasPointColour ? juce::Colour (note.ptCol) : shapes.noteColourAt (note, 0.5);
    if (hot)
    {
        const auto lift = [] (juce::uint8 v)
        { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - v) * 0.7142857f); };
        c = juce::Colour (lift (c.getRed ()), lift (c.getGreen ()), lift (c.getBlue ()), c.getAlpha ());
    }
    const auto d = juce::Colour ((juce::uint8) (c.getRed () * 2 / 3), (juce::uint8) (c.getGreen () * 2 / 3),
                                 (juce::uint8) (c.getBlue () * 2 / 3), c.getAlpha ());
    const float unit = e / 32.0f;
    juce::Path p;
    p.startNewSubPath (x0 + 11 * unit, y0 + 5 * unit);
    p.lineTo (x0 + 21 * unit, y0 + 15 * unit);
    p.lineTo (x0 + 11 * unit, y0 + 26 * unit);
    p.lineTo (x0 + 16 * unit, y0 + 15 * unit);
    p.closeSubPath ();
    g.setColour (juce::Colours::black.withAlpha (0.35f * h));
    g.fillPath (p, juce::AffineTransform::translation (1.0f, 1.5f));
    g.setColour (c.withAlpha (h));
    g.fillPath (p);
    g.setColour (d.withAlpha (h));
    g.strokePath (p, juce::PathStrokeType (1.0f));
    g.setColour (juce::Colours::white.withAlpha (0.25f * h));
    g.fillPath (p, juce::AffineTransform::translation (-0.5f, -0.8f));
    g.setColour (c.withAlpha (h));
    g.fillPath (p);
    g.setColour (d.withAlpha (0.7f * h));
    g.strokePath (p, juce::PathStrokeType (0.8f));
}

void NoteMarks::drawChopRangeMarks (juce::Graphics& g, const NoteData& note)
{
    const auto ng = noteGeometry (note);
    const double rs = note.Chop.rs, re = note.Chop.re;
    const int n = juce::jlimit (16, 4096, (int) (ng.w * (float) (re - rs) * 0.25f));
    juce::Path line;
    for (int i = 0; i <= n; ++i)
    {
        const double pos = rs + (re - rs) * i / n;
        const juce::Point<float> pt (ng.x + ng.w * (float) pos, offsetY (ng, evaluatePitchCurve (note.PP, pos)));
        i == 0 ? line.startNewSubPath (pt) : line.lineTo (pt);
    }
    const float dashes[] = {4.0f, 3.0f};
    juce::Path dashed;
    juce::PathStrokeType (1.0f).createDashedStroke (
        dashed, pathForDashing (line, g.getClipBounds ().toFloat ().expanded (8.0f)), dashes, 2);
    g.setColour (juce::Colour (0xFFFBBF24).withAlpha ((juce::uint8) 0x40));
    g.fillPath (dashed);
}

NotesLayerKey NoteSprites::notesLayerKey (float pixelScale) const
{
    NotesLayerKey k;
    k.sequence = view.sequence;
    k.version = syncedVersion;
    k.width = getWidth ();
    k.height = getHeight ();
    k.pixelScale = pixelScale;
    k.view = {geometry.scrollX,
              geometry.scrollY,
              geometry.zoomX,
              geometry.zoomY,
              (float) geometry.timelineBeats,
              (float) geometry.keysWidth,
              (float) geometry.headerHeight,
              geometry.expressionPanelReveal,
              geometry.uiScale};
    k.foldHash = geometry.rowsFolded ? view.foldedRowsHash + 1 : 0;
    k.selectionHash =
        (std::uint64_t) (focusedNoteId + 1) * 31u + (std::uint64_t) (view.hoveredSegmentNoteId + 1) * 131071u
        + (std::uint64_t) (view.hoveredSegmentIndex + 1) + (std::uint64_t) (view.hoveredPointNoteId + 1) * 2147483647u
        + (std::uint64_t) (view.hoveredPointIndex + 1) * 8191u
        + (std::uint64_t) (view.gestures.endHandleHotNoteId + 1) * 524287u;
    for (int id : selectedNoteIds)
        k.selectionHash = k.selectionHash * 1000003u + (std::uint64_t) id;
    for (const auto& [id, index] : selectedPoints)
        k.selectionHash = k.selectionHash * 998244353u + ((std::uint64_t) id << 20) + (std::uint64_t) index;
    k.flags = (cleanMode ? 1 : 0) | (pitchPointsHidden ? 2 : 0) | (isPlaying.load () ? 4 : 0)
              | (editingTriggerPattern ? 8 : 0) | (soloInForce () ? 16 : 0) | (monoBendOutput () ? 32 : 0)
              | (settings.hideGhostsDuringPlayback ? 64 : 0) | (settings.scanGhostNotes ? 128 : 0)
              | (scanLayerDimsNotes (view) ? 256 : 0);
    k.look = {(float) settings.bentGradient,
              (float) settings.bentNoteShading,
              settings.noteShadingDepth,
              curveThickness,
              (float) currentTool,
              (float) naming.grid.pitchDivision,
              (float) naming.spellingKey (),
              (float) naming.rowInfo.size (),
              (float) settings.noteShading,
              view.pointSize,
              settings.showPitchPoints ? 1.0f : 0.0f};
    k.theme = Theme::get ().identity ();
    k.linkTint = view.linkTint;
    k.pitchColour = {view.pitchColourGlobal ? 1.0 : 0.0, view.pitchColourMin, view.pitchColourMax};
    return k;
}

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
    // drawn last time. Reveal mode changes with the playhead, so it always draws afresh.
    const bool cacheable = ! (revealMode && isPlaying.load ()) && ! layerClip.isEmpty () && notesLayerCacheEnabled
                           && view.lfoPreviewLfos.empty ();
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

void VisibleNotes::collectVisibleNotes (juce::Rectangle<int> clip, std::vector<VisibleNote>& into, size_t from,
                                        size_t to) const
{
    // Culled against the clip widened by 24 px, so glows and handles that stick out of a note
    // still draw.
    into.clear ();
    const auto area = geometry.noteArea ();
    const auto wide = clip.toFloat ().expanded (24.0f);
    const float rowH = geometry.pixelsPerRow ();
    to = juce::jmin (to, notes.size ());
    for (size_t i = from; i < to; ++i)
    {
        const auto& n = notes[i];
        const auto ng = noteGeometry (n);
        if (area.getX () > ng.x + ng.w || ng.x > area.getRight () || wide.getX () > ng.x + ng.w
            || ng.x > wide.getRight ())
            continue;
        float top = wide.getY (), height = wide.getHeight ();
        if (n.PP.empty () && n.LFO.empty ())
        {
            if (wide.getY () > ng.pitchY + 8.0f * rowH || ng.pitchY - 8.0f * rowH > wide.getBottom ())
                continue;
            top = ng.pitchY - 8.0f * rowH - 24.0f;
            height = 17.0f * rowH + 48.0f;
        }
        const auto extent =
            juce::Rectangle<float> (ng.x - 24.0f, top, ng.w + 48.0f, height).getSmallestIntegerContainer ();
        if (! extent.intersects (clip))
            continue;
        into.push_back ({n.start, n.nn, n.len, &n, isNoteSelected (n.id)});
    }
}

bool VisibleNotes::drawingOrder (const VisibleNote& a, const VisibleNote& b) noexcept
{
    if (a.selected != b.selected)
        return b.selected;
    if (a.start != b.start)
        return a.start < b.start;
    if (a.nn != b.nn)
        return a.nn < b.nn;
    if (a.len != b.len)
        return a.len > b.len;
    return std::less<const NoteData*> () (a.note, b.note);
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

void LayerBaselines::writeLayerRows (int index)
{
    const auto& job = layerRowsJob;
    const auto h = (std::int64_t) job.clip.getHeight ();
    writeLayerRowsBetween (job.clip.getY () + (int) (h * index / job.strips),
                           job.clip.getY () + (int) (h * (index + 1) / job.strips));
}

void LayerBaselines::writeLayerRowsBetween (int top, int bottom)
{
    const auto& job = layerRowsJob;
    top = juce::jmax (top, job.clip.getY ());
    bottom = juce::jmin (bottom, job.clip.getBottom ());
    if (bottom <= top)
        return;
    if (job.clear)
        clearRows (*job.bits, job.clip, top, bottom);
    RectangleWriter writer;
    writer.bits = job.bits;
    writer.clip = job.baselineClip;
    writer.colour = baselineColour ().getPixelARGB ();
    writer.rowTop = top;
    writer.rowBottom = bottom;
    // The parts in the notes' order: the same dashes in the same order as one list.
    writer.fillDashes (*job.mapping, layerBaselines.data (), layerBaselines.size ());
    for (int part = 0; part < baselineParts; ++part)
        writer.fillDashes (*job.mapping, baselinePartLines[(size_t) part].data (),
                           baselinePartLines[(size_t) part].size ());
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

bool NoteSprites::placesSpriteWhenEligible (const NoteData& n) const
{
    // What placesNoteSprite finds, by this paint's key.
    return ! (revealMode && isPlaying.load ()) && factsSpriteKeyKept
           && (noteSpriteKeyPaint != profile.paintCount || noteSprites.count ({n.id, n.start}) > 0);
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

bool NoteSprites::noteSpriteEligible (juce::Graphics& g, const NoteData& note) const
{
    juce::ignoreUnused (g);
    return noteSpriteEligibleWhenStill (note) && ! (revealMode && isPlaying.load ());
}

bool NoteSprites::noteSpriteEligibleWhenStill (const NoteData& note) const
{
    // Notes near the area's edges (labels pinned to the keys, ribbons cut to the view) and notes
    // with selected points are always drawn afresh.
    const auto area = geometry.noteArea ();
    const auto ng = noteGeometry (note);
    const auto firstPoint = selectedPoints.lower_bound ({note.id, std::numeric_limits<int>::min ()});
    const bool pointsSelected = firstPoint != selectedPoints.end () && firstPoint->first == note.id;
    return ! (! noteSpritesEnabled || pointsSelected || ng.x - 48.0f < area.getX ()
              || ng.x + ng.w + 48.0f > area.getRight () || ng.w > 4000.0f);
}

const NotesLayerKey& NoteSprites::spriteKeyForPaint (float scale)
{
    if (spriteKeyOfPaintCount != profile.paintCount || spriteKeyOfPaintScale != scale)
    {
        spriteKeyOfPaint = notesLayerKey (scale);
        spriteKeyOfPaint.view[0] = spriteKeyOfPaint.view[1] = 0.0f; // scrolling keeps the pictures
        spriteKeyOfPaint.selectionHash = 0;
        spriteKeyOfPaintCount = profile.paintCount;
        spriteKeyOfPaintScale = scale;
    }
    return spriteKeyOfPaint;
}

bool NoteSprites::placesNoteSprite (juce::Graphics& g, const NoteData& note, bool eligible)
{
    if (! eligible)
        return false;
    const float scale = juce::jlimit (1.0f, 4.0f, g.getInternalContext ().getPhysicalPixelScaleFactor ());
    if (! (spriteKeyForPaint (scale) == noteSpriteKey))
        return false; // the pictures are thrown away and none is taken on this paint
    return noteSpriteKeyPaint != profile.paintCount || noteSprites.count ({note.id, note.start}) > 0;
}

void NoteSprites::useSprites (float scale)
{
    const auto& key = spriteKeyForPaint (scale);
    if (! (key == noteSpriteKey))
    {
        noteSprites.clear ();
        noteSpritePixels = 0;
        noteSpriteKey = key;
        noteSpriteKeyPaint = profile.paintCount;
    }
    ++noteSpriteUse;
}

void RollPainter::paintNoteThroughSprite (juce::Graphics& g, const NoteData& note)
{
    // A note that is not selected looks the same wherever the view scrolls, so it is drawn once
    // into a picture at the current zoom and look, and the picture is placed on later paints.
    const auto ng = noteGeometry (note);
    const float scale = juce::jlimit (1.0f, 4.0f, g.getInternalContext ().getPhysicalPixelScaleFactor ());
    if (! sprites.noteSpriteEligible (g, note))
    {
        paintNote (g, note, false);
        return;
    }

    sprites.useSprites (scale);
    const auto found = sprites.noteSprites.find ({note.id, note.start});
    const NoteSprites::NoteSprite* sprite = found != sprites.noteSprites.end () ? &found->second : nullptr;
    // While the zoom or the look keeps changing (a zoom gesture), pictures would be thrown away
    // at once: they are taken from the first paint that keeps them.
    if (sprite == nullptr && sprites.noteSpriteKeyPaint == profile.paintCount)
    {
        paintNote (g, note, false);
        return;
    }
    if (sprite == nullptr)
    {
        double lo = 0.0, hi = 0.0;
        if (! note.PP.empty () || ! note.LFO.empty ())
            for (int i = 0; i <= 64; ++i)
            {
                const double v = note.pitchOffsetAtBeat (note.start + note.len * i / 64.0);
                lo = juce::jmin (lo, v), hi = juce::jmax (hi, v);
            }
        for (const auto& lfo : note.LFO)
            for (const auto& p : lfo.GP)
                lo = juce::jmin (lo, p.p), hi = juce::jmax (hi, p.p);
        const float yHi = offsetY (ng, hi), yLo = offsetY (ng, lo);
        const float margin = ng.T / 2.0f + 6.0f; // the thickest line, its shadow and its edge
        const float left = ng.x - 8.0f, right = ng.x + ng.w + 10.0f;
        const float top = juce::jmin (ng.pitchY, yHi, yLo) - margin,
                    bottom = juce::jmax (ng.pitchY + ng.rowH, yHi, yLo) + margin;
        // Whole device pixels, so a picture lands on the same pixels it was drawn for.
        const float boxLeft = std::floor (left * scale) / scale, boxTop = std::floor (top * scale) / scale;
        const int iw = (int) std::ceil ((right - boxLeft) * scale), ih = (int) std::ceil ((bottom - boxTop) * scale);
        const std::int64_t pixels = (std::int64_t) iw * ih;
        if (iw <= 0 || ih <= 0 || pixels > sprites.noteSpriteBudget / 8)
        {
            paintNote (g, note, false);
            return;
        }
        if (sprites.noteSpritePixels + pixels > sprites.noteSpriteBudget)
        {
            // Forget the pictures that the last paints did not use; draw afresh if that is not enough.
            for (auto it = sprites.noteSprites.begin (); it != sprites.noteSprites.end ();)
                if (sprites.noteSpriteUse - it->second.lastUse > (std::uint64_t) sprites.noteSprites.size ())
                {
                    sprites.noteSpritePixels -=
                        (std::int64_t) it->second.image.getWidth () * it->second.image.getHeight ();
                    it = sprites.noteSprites.erase (it);
                }
                else
                    ++it;
            if (sprites.noteSpritePixels + pixels > sprites.noteSpriteBudget)
            {
                paintNote (g, note, false);
                return;
            }
        }
        NoteSprites::NoteSprite fresh;
        fresh.image = juce::Image (juce::Image::ARGB, iw, ih, true, juce::SoftwareImageType ());
        fresh.offsetX = ng.x - boxLeft;
        fresh.offsetY = ng.pitchY - boxTop;
        {
            juce::Graphics sg (fresh.image);
            sg.addTransform (juce::AffineTransform::translation (-boxLeft, -boxTop).scaled (scale));
            juce::Image::BitmapData bits (fresh.image, juce::Image::BitmapData::readWrite);
            RibbonCanvas canvas;
            canvas.bits = &bits;
            canvas.scale = scale;
            canvas.originX = boxLeft;
            canvas.originY = boxTop;
            canvas.clip = fresh.image.getBounds ();
            canvas.oneColumnAtATime = oneColumnFills;
            const auto* layerCanvas = std::exchange (ribbonCanvas, &canvas);
            paintNote (sg, note, false);
            ribbonCanvas = layerCanvas;
        }
        for (int k = 0; k < (int) note.LFO.size (); ++k)
        {
            const auto bandTop = lfoBandTops.find ({note.id, k});
            if (bandTop != lfoBandTops.end ())
                fresh.bandTops.push_back ({k, bandTop->second - ng.pitchY});
        }
        sprites.noteSpritePixels += pixels;
        sprite = &sprites.noteSprites.emplace (std::make_pair (note.id, note.start), std::move (fresh)).first->second;
    }
    else
        for (const auto& [k, top] : sprite->bandTops)
            lfoBandTops[{note.id, k}] = ng.pitchY + top;
    const_cast<NoteSprites::NoteSprite*> (sprite)->lastUse = sprites.noteSpriteUse;
    g.setOpacity (1.0f); // an image is drawn at the context's opacity, which the last colour set
    const float x = std::round ((ng.x - sprite->offsetX) * scale) / scale;
    const float y = std::round ((ng.pitchY - sprite->offsetY) * scale) / scale;
    g.drawImageTransformed (sprite->image, juce::AffineTransform::scale (1.0f / scale).translated (x, y));
}

void RollPainter::surveyReach (juce::Rectangle<float> userArea)
{
    if (ribbonCanvas != nullptr)
        occlusion.addReach (ribbonCanvas->toDevice (userArea));
}

void RollPainter::settleBands ()
{
    if (! bandsMeanwhile)
        return;
    bandsMeanwhile = false;
    paintWorkers->finishRun ();
    occlusion.finishBands ();
    writePendingBandTops ();
    for (const int entry : hiddenLater)
    {
        const auto& e = prebuiltEnvelopes[(size_t) entry];
        e.recordQueue->setHidden (e.recordFrom, e.recordTo, occlusion.hiddenFor (entry));
    }
    hiddenLater.clear ();
}

void RollPainter::drawNotesDirect (juce::Graphics& g)
{
    const auto area = geometry.noteArea ();
    const int clipTop = (int) juce::jmin ((float) getHeight (), area.getY ());
    const juce::Rectangle<int> layerClip ((int) area.getX (), clipTop, (int) area.getWidth (), getHeight () - clipTop);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (layerClip);
        clipToRevealedBeats (g);

        if (! cleanMode)
            layerLines.drawBaselines (g);

        if (monoBendOutput ())
        {
            flushFills (); // the layer's rows, before anything is drawn into them
            const bool anyBent = std::any_of (notes.begin (), notes.end (),
                                              [] (const NoteData& n) { return ! n.ghosted && ! n.PP.empty (); });
            if (anyBent)
                for (const auto& n : notes)
                    if (! n.ghosted)
                        noteMarks.drawMonoBendConflict (g, n);
        }

        // Visible lists, in drawing order: gathered by the painting threads when they could be.
        visibleSolo.clear ();
        const auto clip = g.getClipBounds ();
        if (! takeVisibleNotes (clip))
        {
            visibleSorted.clear ();
            visibleNotes.collectVisibleNotes (clip, visibleSorted, 0, notes.size ());
            visibleUnselected.clear ();
            visibleSelected.clear ();
            for (const auto& v : visibleSorted)
                (v.selected ? visibleSelected : visibleUnselected).push_back (v.note);
            auto order = [] (const NoteData* a, const NoteData* b)
            {
                if (a->start != b->start)
                    return a->start < b->start;
                if (a->nn != b->nn)
                    return a->nn < b->nn;
                return a->len > b->len;
            };
            std::stable_sort (visibleUnselected.begin (), visibleUnselected.end (), order);
            std::stable_sort (visibleSelected.begin (), visibleSelected.end (), order);
        }

        const bool solo = soloInForce ();
        if (solo)
        {
            for (auto* list : {&visibleUnselected, &visibleSelected})
            {
                for (auto* n : *list)
                    if (n->solo)
                        visibleSolo.push_back (n);
                list->erase (std::remove_if (list->begin (), list->end (), [] (const NoteData* n) { return n->solo; }),
                             list->end ());
            }
            g.beginTransparencyLayer (0.28f);
            soloCanvas = std::exchange (ribbonCanvas, nullptr);
        }

        // Survey the notes topmost first for what each hides of those under it, then draw them
        // bottom up, each leaving out what later ones cover.
        // Plain bars are written as blocks about as fast as they are surveyed: only the ribbons'
        // fills pay for the survey.
        auto ribbon = [] (const NoteData* n) { return ! n->PP.empty (); };
        const bool cull = ribbonCanvas != nullptr && occlusionCullingEnabled && ! solo && view.lfoPreviewLfos.empty ()
                          && (std::any_of (visibleUnselected.begin (), visibleUnselected.end (), ribbon)
                              || std::any_of (visibleSelected.begin (), visibleSelected.end (), ribbon));
        // The notes' fills and labels are recorded and written by strips at once; a note that
        // draws through the context has what came before it written first, and draws itself.
        FillQueue* queue = stripsWanted && ! solo && view.lfoPreviewLfos.empty () ? &fillQueue : nullptr;
        deferredEntries.clear ();
        entryLabelBoxes.clear ();
        // Whether each unselected note places its picture, asked once for the loops below.
        entryPlacesSprite.clear ();
        entrySpriteEligible.clear ();
        if (visibleFactsTaken)
            takeEntryFacts ((int) visibleUnselected.size ());
        else if (stripsWanted && paintWorkers != nullptr)
            gatherEntryFacts ((int) visibleUnselected.size (),
                              juce::jlimit (1.0f, 4.0f, g.getInternalContext ().getPhysicalPixelScaleFactor ()));
        else
            for (auto* n : visibleUnselected)
            {
                const bool still = sprites.noteSpriteEligibleWhenStill (*n);
                entrySpriteEligible.push_back (still ? 1 : 0);
                entryPlacesSprite.push_back (
                    sprites.placesNoteSprite (g, *n, still && ! (revealMode && isPlaying.load ())) ? 1 : 0);
            }
        if (queue != nullptr)
        {
            // Each note that draws through the context waits for the strips before it; with many
            // such turns the strips are not worth it.
            int turns = 0;
            bool recording = false;
            for (auto* list : {&visibleUnselected, &visibleSelected})
                for (auto* n : *list)
                {
                    const size_t i = deferredEntries.size ();
                    const bool selected = list == &visibleSelected;
                    const bool sprite = ! selected && entryPlacesSprite[i] != 0;
                    const std::uint8_t deferred =
                        visibleFactsTaken ? entryDeferredFact[i]
                        : i < entryLabelBoxes.size ()
                            ? drawsOnlyIntoCanvas (*n, selected, entryLabelBoxes[i], entryWidthActive[i] != 0, sprite)
                            : drawsOnlyIntoCanvas (*n, selected,
                                                   cleanMode ? juce::Rectangle<int> () : shapes.noteLabelBox (*n, 0.0f),
                                                   NoteWidthSampler (*n, lanes).isActive (), sprite);
                    turns += recording && deferred == 0;
                    recording = deferred != 0;
                    deferredEntries.push_back (deferred);
                }
            if (turns > 32 && paintStripCount == 0)
                queue = nullptr;
        }
        if (queue == nullptr)
            flushFills (); // the layer's rows, before anything is written into them straight
        const RibbonCanvas* plainCanvas = ribbonCanvas;
        RibbonCanvas drawCanvas;
        HiddenRows hiddenRows;
        recordAhead = false;
        if (cull)
        {
            const int unselectedCount = (int) visibleUnselected.size ();
            const int entries = unselectedCount + (int) visibleSelected.size ();
            occlusion.reset (ribbonCanvas->clip, entries);
            surveyedEnvelopes.clear ();
            surveyedEnvelopeData.clear ();
            entryEnvelopes.assign ((size_t) entries, {});
            // The ribbons' envelopes are built by the painting threads first, when they are at hand.
            prebuiltEntries.clear ();
            if (stripsWanted)
            {
                // Ghosts hidden while playing are not painted, so not surveyed either.
                const bool ghostsHidden = isPlaying.load () && settings.hideGhostsDuringPlayback;
                for (int i = 0; i < entries; ++i)
                {
                    const bool selected = i >= unselectedCount;
                    const auto& n =
                        selected ? *visibleSelected[(size_t) (i - unselectedCount)] : *visibleUnselected[(size_t) i];
                    if (visibleFactsTaken)
                    {
                        const auto fact = entryPrebuildableFact[(size_t) i];
                        if (fact == 1 || (fact == 2 && ! ghostsHidden))
                            prebuiltEntries.push_back (i);
                        continue;
                    }
                    if (mayBeBuiltAhead (n, selected, ! selected && entryPlacesSprite[(size_t) i] != 0)
                        && ! (n.ghosted && ghostsHidden))
                        prebuiltEntries.push_back (i);
                }
                // The plain notes' fills are recorded by the same threads, to be spliced in
                // their places as the notes are drawn.
                recordAhead = queue != nullptr;
                prebuildEnvelopes (g.getClipBounds ().toFloat (), unselectedCount);
            }
            surveyingCover = true;
            bandTopsPending.clear ();
            for (int i = entries; --i >= 0;)
            {
                const bool selected = i >= unselectedCount;
                const auto& n =
                    selected ? *visibleSelected[(size_t) (i - unselectedCount)] : *visibleUnselected[(size_t) i];
                const size_t first = surveyedEnvelopes.size ();
                if ((selected || entryPlacesSprite[(size_t) i] == 0) && ! (stripsWanted && surveyPrebuilt (i, n)))
                {
                    if (! bandTopsPending.empty ())
                        writePendingBandTops ();
                    paintNote (g, n, selected);
                }
                entryEnvelopes[(size_t) i] = {first, surveyedEnvelopes.size ()};
                occlusion.closeEntry (i);
            }
            surveyingCover = false;
            // Each band of columns walks the entries in the same order, so the bands may be
            // worked out at once.
            if (stripsWanted && paintWorkers != nullptr)
            {
                const int bands = occlusion.prepareBands (4 * paintWorkers->threadCount ());
                PaintWorkers::Task task = [] (void* map, int band)
                { static_cast<OcclusionMap*> (map)->resolveBand (band); };
                void* context = &occlusion;
                int tasks = bands;
                if (! bandTopsPending.empty ())
                {
                    // The band tops are written first, by one thread, beside the bands.
                    task = [] (void* roll, int index)
                    {
                        auto& r = *static_cast<RollPainter*> (roll);
                        if (index == 0)
                            r.writePendingBandTops ();
                        else
                            r.occlusion.resolveBand (index - 1);
                    };
                    context = this;
                    tasks = bands + 1;
                }
                // Fills recorded ahead take their places in the queue while the bands are worked
                // out, and learn what is hidden of them once they are (see settleBands).
                bandsMeanwhile = bands > 0 && recordAhead && queue != nullptr;
                if (bandsMeanwhile)
                {
                    hiddenLater.clear ();
                    hiddenLater.reserve ((size_t) entries);
                    paintWorkers->startRun (tasks, task, context);
                }
                else
                {
                    paintWorkers->run (tasks, task, context);
                    occlusion.finishBands ();
                }
            }
            else
                occlusion.resolve ();
            if (! bandsMeanwhile)
                writePendingBandTops ();
        }
        if (ribbonCanvas != nullptr)
        {
            drawCanvas = *ribbonCanvas;
            drawCanvas.hidden = cull ? &hiddenRows : nullptr;
            drawCanvas.queue = queue;
            ribbonCanvas = &drawCanvas;
        }
        size_t drawn = 0;
        auto draw = [&] (auto&& paint)
        {
            if (queue == nullptr || deferredEntries[drawn++] != 0)
                return paint ();
            flushFills ();
            drawCanvas.queue = nullptr;
            paint ();
            drawCanvas.queue = queue;
        };
        int entry = 0;
        auto enter = [&]
        {
            if (! cull)
                return;
            hiddenRows = bandsMeanwhile ? HiddenRows{} : occlusion.hiddenFor (entry);
            std::tie (envelopeCursor, envelopeEnd) = entryEnvelopes[(size_t) entry];
            drawEntry = stripsWanted ? entry : -1;
            ++entry;
        };
        // The fills the painting threads recorded for an entry, if they match the note.
        auto recordedFor = [&] (int i, const NoteData& n) -> const PrebuiltEnvelope*
        {
            if (! recordAhead || queue == nullptr || (size_t) i >= prebuiltEnvelopes.size ()
                || deferredEntries[(size_t) i] != 1)
                return nullptr;
            const auto& e = prebuiltEnvelopes[(size_t) i];
            // Fills recorded for another playing state (playback began or stopped since) are
            // left for the note to draw afresh, as the survey and the rest of the draw see it.
            if (isPlaying.load () != prebuildPlaying)
                return nullptr;
            return e.recorded && e.id == n.id && e.start == n.start && e.len == n.len ? &e : nullptr;
        };
        for (auto* n : visibleUnselected)
        {
            const int index = entry;
            const auto* ahead = recordedFor (index, *n);
            if (ahead == nullptr)
                settleBands (); // it is drawn here, with what is hidden of it
            enter ();
            draw (
                [&]
                {
                    if (ahead != nullptr)
                    {
                        // Only the pictures' bookkeeping is left to do (what going through its
                        // picture does for a note that places none); the fills take their place in
                        // the queue with the rows later notes hide.
                        if (entrySpriteEligible[(size_t) index] != 0 && ! (revealMode && isPlaying.load ()))
                            sprites.useSprites (
                                juce::jlimit (1.0f, 4.0f, g.getInternalContext ().getPhysicalPixelScaleFactor ()));
                        if (bandsMeanwhile)
                            hiddenLater.push_back (index);
                        else
                            ahead->recordQueue->setHidden (ahead->recordFrom, ahead->recordTo, hiddenRows);
                        queue->splice (*ahead->recordQueue, ahead->recordFrom, ahead->recordTo);
                    }
                    else if (! paintLfoPreview (g, *n, false))
                        paintNoteThroughSprite (g, *n);
                });
        }
        settleBands ();
        for (auto* n : visibleSelected)
        {
            enter ();
            draw (
                [&]
                {
                    if (! paintLfoPreview (g, *n, true))
                        paintNote (g, *n, true);
                });
        }
        envelopeCursor = envelopeEnd = 0;
        drawEntry = -1;
        if (! holdLastStrips)
            flushFills ();
        recordAhead = false;
        ribbonCanvas = plainCanvas;
        drawStackedNotes (g);

        if (solo)
        {
            drawingOverNotes ();
            g.endTransparencyLayer ();
            ribbonCanvas = std::exchange (soloCanvas, nullptr);
            for (auto* n : visibleSolo)
            {
                const auto ng = noteGeometry (*n);
                for (int k = 4; k >= 1; --k)
                {
                    const float r = 3.0f * (float) k;
                    g.setColour (juce::Colour (0xFFFACC15).withAlpha (0.08f + 0.04f * (float) (4 - k)));
                    g.fillRoundedRectangle (ng.x - r, ng.pitchY - r, ng.w + 2.0f * r, ng.rowH + 2.0f * r, r + 4.0f);
                }
                paintNote (g, *n, isNoteSelected (n->id));
                g.setColour (juce::Colour (0xFFFACC15).withAlpha (0.9f));
                g.drawRoundedRectangle (ng.x - 1.0f, ng.pitchY - 1.0f, ng.w + 2.0f, ng.rowH + 2.0f, 4.0f, 1.5f);
            }
        }

        // Every note's points, not only the visible lists' (a point may stick out of its note).
        if (! pitchPointsHidden)
        {
            const auto metrics = notePaintGeometry (geometry);
            bool reached = false;
            if (! pitchPointMarks.gatherPitchPoints (metrics, solo, reached))
                for (const auto& n : notes)
                    paintPitchPoints (g, n, metrics, solo);
            else if (reached)
                drawingOverNotes ();
            pitchPointMarks.writePointStamps ();
        }

        if (focusedNoteId >= 0)
            for (const auto& n : notes)
                if (isNoteSelected (n.id)
                    && (! n.PP.empty ()
                        || std::any_of (n.LFO.begin (), n.LFO.end (),
                                        [] (const PitchLfo& l) { return ! l.GP.empty (); })))
                {
                    drawingOverNotes ();
                    noteMarks.drawEndHandle (g, n);
                }
    }

    if (noChopMarks)
        return; // no need to walk the notes again
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (layerClip);
    clipToRevealedBeats (g);
    for (const auto& n : notes)
        if (n.hasChop && ! n.PP.empty ())
        {
            drawingOverNotes ();
            noteMarks.drawChopRangeMarks (g, n);
        }
}

} // namespace quirkstave
