/*
 * Keeps pictures of unselected notes and draws notes through them, so that a scroll moves pictures
 * and does not shape the notes again. The key gathers the view, look and state that the pictures
 * depend on; when it changes, useSprites drops them all. paintNoteThroughSprite first asks whether
 * the note is eligible, then calls useSprites, then looks the note up, takes a picture if there is
 * none, and places it. The eligibility and placing questions answer ahead of the draw what that
 * path will do, so their tests must stay in step with it.
 */
#include "gui/paint/NoteSprites.h"

#include "appearance/Theme.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/ScanNoteDimming.h"

#include <cmath>
#include <limits>
#include <utility>

namespace quirkstave
{

NotesLayerKey NoteSprites::notesLayerKey (float pixelScale) const
{
    NotesLayerKey k;
    k.sequence = view.sequence;
    k.version = syncedVersion;
    k.width = getWidth ();
    k.height = getHeight ();
    k.pixelScale = pixelScale;
    // The order matters: spriteKeyForPaint clears slots 0 and 1, which must stay the two scroll
    // values.
    k.view = {geometry.scrollX,
              geometry.scrollY,
              geometry.zoomX,
              geometry.zoomY,
              (float) geometry.timelineBeats,
              (float) geometry.keysWidth,
              (float) geometry.headerHeight,
              geometry.expressionPanelReveal,
              geometry.uiScale};
    // One is added so that a folded roll whose hash is 0 still differs from an unfolded one, which
    // gives 0.
    k.foldHash = geometry.rowsFolded ? view.foldedRowsHash + 1 : 0;
    // An id or index of -1 adds nothing here, as each is raised by one before it is multiplied.
    k.selectionHash =
        (std::uint64_t) (focusedNoteId + 1) * 31u + (std::uint64_t) (view.hoveredSegmentNoteId + 1) * 131071u
        + (std::uint64_t) (view.hoveredSegmentIndex + 1) + (std::uint64_t) (view.hoveredPointNoteId + 1) * 2147483647u
        + (std::uint64_t) (view.hoveredPointIndex + 1) * 8191u
        + (std::uint64_t) (view.gestures.endHandleHotNoteId + 1) * 524287u;
    for (int id : selectedNoteIds)
        k.selectionHash = k.selectionHash * 1000003u + (std::uint64_t) id;
    for (const auto& [id, index] : selectedPoints)
        k.selectionHash = k.selectionHash * 998244353u + ((std::uint64_t) id << 20) + (std::uint64_t) index;
    // Each state has a bit of its own: clean mode while playing gives 1 + 4 = 5. A new state needs
    // the next free power of two, or two states would share a key.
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
    k.linkTint = view.linkEditTint;
    k.pitchColour = {view.pitchColourGlobal ? 1.0 : 0.0, view.pitchColourMin, view.pitchColourMax};
    return k;
}

// Changes nothing, unlike placesNoteSprite, which may rebuild the paint's key, so painting threads
// can ask it at once. factsSpriteKeyKept stands in for the key comparison and must be set
// beforehand.
bool NoteSprites::placesSpriteWhenEligible (const NoteData& n) const
{
    // What placesNoteSprite finds, by this paint's key.
    return ! (revealMode && isPlaying.load ()) && factsSpriteKeyKept
           && (noteSpriteKeyPaint != profile.paintCount || noteSprites.count ({n.id, n.start}) > 0);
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
    // The points are ordered by note id, then index, so the lowest possible index lands on this
    // note's first selected point, or on a later note's if it has none.
    const auto firstPoint = selectedPoints.lower_bound ({note.id, std::numeric_limits<int>::min ()});
    const bool pointsSelected = firstPoint != selectedPoints.end () && firstPoint->first == note.id;
    return ! (! noteSpritesEnabled || pointsSelected || ng.x - 48.0f < area.getX ()
              || ng.x + ng.w + 48.0f > area.getRight () || ng.w > 4000.0f);
}

const NotesLayerKey& NoteSprites::spriteKeyForPaint (float scale)
{
    // The scale is tested too, since one paint may ask at two scales. What changes after the first
    // call of a paint is seen on the next paint only.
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
    // The same limits as in paintNoteThroughSprite: another scale would give another key, and the
    // answer would not match the draw.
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
        // The pixel count is the sum over the pictures in the map, so both are emptied together.
        noteSprites.clear ();
        noteSpritePixels = 0;
        noteSpriteKey = key;
        noteSpriteKeyPaint = profile.paintCount;
    }
    // Counts notes that go through here, not paints; the eviction in paintNoteThroughSprite relies
    // on that.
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

    // Comes before the lookup because it may empty the map, which would leave a found picture
    // dangling.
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
        // The range starts at 0, so it takes in the note's own row, and widens with 65 samples of
        // the bend.
        double lo = 0.0, hi = 0.0;
        if (! note.PP.empty () || ! note.LFO.empty ())
            for (int i = 0; i <= 64; ++i)
            {
                const double v = note.pitchOffsetAtBeat (note.start + note.len * i / 64.0);
                lo = juce::jmin (lo, v), hi = juce::jmax (hi, v);
            }
        // A peak between two samples would be cut off by the picture's edge, so the LFOs' own
        // points widen the range as well.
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
        // Measured from the floored corner, not from left: at scale 2, left 10.3 gives boxLeft
        // 10.0, and right 50.2 gives 80.4, so 81 pixels.
        const int iw = (int) std::ceil ((right - boxLeft) * scale), ih = (int) std::ceil ((bottom - boxTop) * scale);
        const std::int64_t pixels = (std::int64_t) iw * ih;
        // No picture may take more than an eighth of the budget, 3145728 pixels: 4000 by 700 fits,
        // 4000 by 800 is drawn afresh.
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
                    // Must take off just what was added when the picture was taken. With 300
                    // pictures at use 5000, one last used at 4600 goes (400 > 300) and one at 4800
                    // stays; the limit falls as pictures are erased.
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
            // Moves the box's corner to 0, then scales: with boxLeft 10 and scale 2, x 13.5 lands
            // on pixel 7.
            sg.addTransform (juce::AffineTransform::translation (-boxLeft, -boxTop).scaled (scale));
            juce::Image::BitmapData bits (fresh.image, juce::Image::BitmapData::readWrite);
            RibbonCanvas canvas;
            canvas.bits = &bits;
            canvas.scale = scale;
            canvas.originX = boxLeft;
            canvas.originY = boxTop;
            canvas.clip = fresh.image.getBounds ();
            canvas.oneColumnAtATime = oneColumnFills;
            // Ribbon fills go straight to the canvas's pixels, so it must be this picture's during
            // the call. It is put back before the local canvas goes out of scope.
            const auto* layerCanvas = std::exchange (ribbonCanvas, &canvas);
            paintNote (sg, note, false);
            ribbonCanvas = layerCanvas;
        }
        // Tops are kept relative to the row, so they hold after a scroll. Later paints skip
        // paintNote and record them again from here.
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
            recordBandTop (note.id, k, ng.pitchY + top);
    // Marks the picture as used now, whether just taken or found, so that eviction spares it
    // longest.
    const_cast<NoteSprites::NoteSprite*> (sprite)->lastUse = sprites.noteSpriteUse;
    g.setOpacity (1.0f); // an image is drawn at the context's opacity, which the last colour set
    // Snapped to whole device pixels, or the picture would be resampled and blur: at scale 2, 96.9
    // becomes 193.8, then 194, then 97.0.
    const float x = std::round ((ng.x - sprite->offsetX) * scale) / scale;
    const float y = std::round ((ng.pitchY - sprite->offsetY) * scale) / scale;
    // The picture is in device pixels, so it is shrunk by the scale to come back to user units.
    g.drawImageTransformed (sprite->image, juce::AffineTransform::scale (1.0f / scale).translated (x, y));
}

} // namespace quirkstave
