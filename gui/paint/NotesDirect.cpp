#include "gui/paint/RollPainter.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace quirkstave
{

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
        }
        const bool overlays = notesOverlays.draws ();
        if (overlays)
        {
            drawingOverNotes ();
            notesOverlays.drawEquationPreview (g);
        }
        if (solo)
        {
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
        if (overlays)
            notesOverlays.drawPointHoldRing (g);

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
        if (overlays)
        {
            notesOverlays.drawOriginGhosts (g);
            notesOverlays.drawLiveTakes (g);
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
