/*
 * Scripts a mouse sweep over the roll and finds areas of the screen that were not repainted when
 * they should have been. runScriptedHover queues labelled steps; when run, they send made-up mouse
 * events straight to the surface. writeBenchSnapshot paints the whole surface afresh, compares it
 * tile by tile with a kept reference and records tiles that keep differing. The current step label
 * and the last synthetic mouse position go into each record, which ties a stale area to the action
 * before it.
 */
#include "gui/roll/RollBench.h"
#include "settings/FolderLookup.h"

#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollBenchCalls.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/ThreadContract.h"
#include "settings/SettingsLocation.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// A tile is 16 pixels square and needs 6 differing pixels to count as different, and 3 different
// checks in a row to be reported. The slack is per colour channel, and the band is the distance
// kept on either side of a playhead mark.
constexpr int tile = 16, maxShots = 16, differingPixels = 6, staleChecks = 3, channelSlack = 32, playheadBand = 28;

/** A note's drawn span and row centre, as the bench steps place presses. */
struct NoteSpot
{
    float startX, endX, centreY;
};

NoteSpot spotOf (const RollGeometry& g, const NoteData& n)
{
    // Pixels per beat from the visible share of the timeline: width 1060, keys 60, 64 beats and
    // zoom 4 give 1000 / 16 = 62.5. timelineBeats must not be 0 here, which is why
    // runScriptedHover fills it in first.
    const double ppb = (double) (g.width - g.keysWidth) / ((double) g.timelineBeats / (double) g.zoomX);
    return {(float) (g.keysWidth + (n.start - g.scrollX) * ppb),
            (float) (g.keysWidth + (n.start + n.len - g.scrollX) * ppb),
            g.pitchToY (n.nn + n.mp) + g.pixelsPerRow () * 0.5f};
}

bool differs (const juce::Image::BitmapData& a, const juce::Image::BitmapData& b, int x, int y)
{
    const auto p = a.getPixelColour (x, y), q = b.getPixelColour (x, y);
    // A channel may differ by 32 and still match: 100 against 132 is equal, against 133 is not.
    // Alpha is not compared.
    return std::abs (p.getRed () - q.getRed ()) > channelSlack
           || std::abs (p.getGreen () - q.getGreen ()) > channelSlack
           || std::abs (p.getBlue () - q.getBlue ()) > channelSlack;
}
} // namespace

juce::File RollBench::snapshotFolder () const
{
    // An override wins over the settings folder. The folder is not created here but when a picture
    // is written.
    if (snapshotFolderOverride != juce::File ())
        return snapshotFolderOverride;
    return checkedChild (settingsFolder (), "AgentPreviews/snapshots");
}

void RollBench::addHoverStep (const juce::String& label, juce::Point<float> p)
{
    // The point is copied into the step, which runs later; the bench itself must outlive its
    // queued steps.
    sweepSteps.push_back ({label, [this, p] { sendSyntheticMouse (p, 0); }});
}

// Kind 0 moves, 1 presses and 2 releases; another value only stores the position.
void RollBench::sendSyntheticMouse (juce::Point<float> p, int kind)
{
    syntheticMousePos = p;
    // benchPoint is borrowed while the event is built and put back before it is sent, so the
    // handlers see the bench's own point. Each event's press position is thus its own position,
    // with no drag distance.
    const auto saved = benchPoint;
    benchPoint = p; // the event's mouse-down position
    auto e = makeBenchMouseEvent (p, false, kind == 1);
    benchPoint = saved;
    if (kind == 0)
        ctx.surface.mouseMove (e);
    else if (kind == 1)
        ctx.surface.mouseDown (e);
    else if (kind == 2)
        ctx.surface.mouseUp (e);
}

// Only queues steps, after those already there: at most 6 notes with an LFO at 14 steps, 8 others
// at 4 steps and 9 fixed places, 125 in all.
void RollBench::runScriptedHover ()
{
    auto& g = ctx.view.geometry;
    if (g.timelineBeats < 1)
        g.timelineBeats = calls.timelineViewBeats ();
    const auto r = g.noteArea ();
    sweepInfo = "grid " + r.toString () + ": ";
    const float left = r.getX () + 10.0f, top = r.getY () + 10.0f;
    const float innerW = std::max (r.getWidth () - 20.0f, 0.0f), innerH = std::max (r.getHeight () - 20.0f, 0.0f);
    int lfoNotes = 0, hoverNotes = 0;
    for (const auto& n : ctx.view.notes)
    {
        if (n.ghosted)
            continue;
        const juce::String prefix = "note " + juce::String (n.id);
        // Notes with an LFO beyond the sixth are not skipped; they go on to the plain hover test
        // below.
        if (! n.LFO.empty () && lfoNotes < 6)
        {
            ++lfoNotes;
            // The numbers are the codes of runLfoSweepAction. The order matters: the view is
            // centred before anything is pointed at, each press is followed by its release, and
            // the armed hover comes after the handle was pressed.
            static const std::pair<const char*, int> lfoScript[] = {{"centre view", 0},
                                                                    {"click note (select)", 1},
                                                                    {"release", 2},
                                                                    {"hover amber rail", 3},
                                                                    {"off rail (above)", 4},
                                                                    {"off rail (empty grid)", 5},
                                                                    {"hover rail again", 3},
                                                                    {"off rail (above) again", 4},
                                                                    {"hover depth handle", 6},
                                                                    {"press handle (arm)", 7},
                                                                    {"release handle", 8},
                                                                    {"hover rail (armed)", 3},
                                                                    {"hover rail left end", 9},
                                                                    {"off rail (empty grid) again", 5}};
            // The id is captured instead of the note, so the step looks the note up again when it
            // runs and does nothing if it has gone.
            for (const auto& [text, code] : lfoScript)
                sweepSteps.push_back (
                    {prefix + " lfo: " + text, [this, id = n.id, c = code] { runLfoSweepAction (id, c); }});
            continue;
        }
        if (hoverNotes >= 8)
            continue;
        const auto spot = spotOf (g, n);
        const float w = spot.endX - spot.startX;
        // Aims 30 percent into the note but no more than 12 pixels: a note 20 wide is hit at 6,
        // one 100 wide at 12.
        const float x = spot.startX + std::min (w * 0.3f, 12.0f), y = spot.centreY;
        // The note is used only if the point is well inside the grid, the note is at least 8
        // pixels wide, and the hit test finds this very note there and not another one.
        if (x >= left && y >= top && x < left + innerW && y < top + innerH && w >= 8.0f
            && calls.noteAt (x, y, false, false) == n.id)
        {
            ++hoverNotes;
            addHoverStep (prefix + ": hover body", {x, y});
            addHoverStep (prefix + ": hover right edge", {spot.endX - 2.0f, y});
            addHoverStep (prefix + ": hover left edge", {spot.startX + 2.0f, y});
            addHoverStep (prefix + ": hover empty above", {x, y - 2.5f * g.pixelsPerRow ()});
        }
    }
    // Six points down a diagonal, from 10 percent across and 15 percent down to 90 percent across
    // and 80 percent down.
    for (int i = 0; i < 6; ++i)
        addHoverStep ("grid point " + juce::String (i),
                      {left + (0.1f + 0.16f * (float) i) * innerW, top + (0.15f + 0.13f * (float) i) * innerH});
    addHoverStep ("piano keys", {(float) g.keysWidth * 0.5f, top + innerH * 0.5f});
    addHoverStep ("ruler", {left + innerW * 0.5f, (float) g.headerHeight - 6.0f});
    addHoverStep ("grid centre", {left + innerW * 0.5f, top + innerH * 0.5f});
}

void RollBench::runLfoSweepAction (int noteId, int code)
{
    const NoteData* note = nullptr;
    for (const auto& n : ctx.view.notes)
        if (n.id == noteId)
            note = &n;
    if (note == nullptr || note->LFO.empty ())
        return;
    const auto lfo = painter.lfoGeometry ();
    float hx = 0.0f, hy = 0.0f;
    double ht = 0.0;
    // Without geometry for the first LFO segment there is nothing to aim at, so the step ends
    // without an event.
    if (! lfo.lfoSegmentGeometry (*note, 0, hx, hy, ht))
        return;
    auto& g = ctx.view.geometry;
    const auto r = g.noteArea ();
    if (code == 0)
    {
        if (g.timelineBeats < 1)
            g.timelineBeats = calls.timelineViewBeats ();
        // Turns the handle's pixel distance from the middle into beats: a handle at 700, a middle
        // of 500 and 50 pixels per beat scroll by 4. The lower bound of 1 prevents a division by
        // zero.
        g.scrollX = std::max (
            0.0f, g.scrollX + (hx - (r.getX () + r.getWidth () * 0.5f)) / std::max (g.pixelsPerBeat (), 1.0f));
        // Aims to put the handle 80 pixels above the middle.
        g.scrollY = g.clampScrollY (
            g.scrollY + (hy + 80.0f - (r.getY () + r.getHeight () * 0.5f)) / std::max (g.pixelsPerRow (), 1.0f));
        ctx.edits.syncFromModel ();
        calls.repaintViewArea ();
        // The handle position worked out above no longer fits after scrolling, so this step ends
        // here; the next one computes it anew.
        return;
    }
    const auto spot = spotOf (g, *note);
    juce::Point<float> body (hx, hy);
    bool found = false;
    // The note's body need not lie on its row centre, so up to 23 columns and 81 heights within 80
    // pixels are tried until the hit test returns this note. If none does, the handle's position
    // is used.
    for (int i = 1; i <= 23 && ! found; ++i)
        for (int dy = -80; dy <= 80 && ! found; dy += 2)
        {
            const float x = spot.startX + (spot.endX - spot.startX) * (float) i / 24.0f, y = spot.centreY + (float) dy;
            if (calls.noteAt (x, y, false, false) == noteId)
            {
                body = {x, y};
                found = true;
            }
        }
    float x0 = 0.0f, x1 = 0.0f, railY = 0.0f;
    lfo.lfoSegmentSpan (*note, 0, x0, x1, railY);
    const float mid = (x0 + x1) * 0.5f;
    switch (code)
    {
        case 1:
            sendSyntheticMouse (body, 1);
            break;
        case 2:
            sendSyntheticMouse (body, 2);
            break;
        case 3:
            sendSyntheticMouse ({mid, railY}, 0);
            break;
        case 4:
            sendSyntheticMouse ({mid, railY - 40.0f}, 0);
            break;
        case 5:
            sendSyntheticMouse ({r.getX () + r.getWidth () * 0.5f, r.getY () + r.getHeight () * 0.5f + 150.0f}, 0);
            break;
        case 6:
            sendSyntheticMouse ({hx, hy}, 0);
            break;
        case 7:
            sendSyntheticMouse ({hx, hy}, 1);
            break;
        case 8:
            sendSyntheticMouse ({hx, hy}, 2);
            break;
        case 9:
            sendSyntheticMouse ({x0 + 4.0f, railY}, 0);
            break;
        default:
            break;
    }
}

void RollBench::writeBenchSnapshot ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const int W = ctx.surface.getWidth (), H = ctx.surface.getHeight ();
    if (W <= 0 || H <= 0)
        return;
    juce::Image fresh (juce::Image::ARGB, W, H, true, juce::SoftwareImageType ());
    {
        juce::Graphics g (fresh);
        // The flag is set only for this paint, so painting code can tell it from a normal one. The
        // block also ends the Graphics before the pixels are read.
        const juce::ScopedValueSetter<bool> checking (benchSnapshot.renderingStaleCheck, true);
        ctx.surface.paint (g);
    }
    auto& reference = benchSnapshot.staleReference;
    // The first call, or one after a change of size, only stores the reference and clears the
    // counts; comparing starts with the next call.
    if (! reference.isValid () || reference.getWidth () != W || reference.getHeight () != H)
    {
        reference = fresh;
        // Rounded up so the edge is covered: 1000 pixels give 63 columns, the last one 8 wide.
        staleTileColumns = (W + tile - 1) / tile;
        staleTileRows = (H + tile - 1) / tile;
        staleTileCounts.assign ((size_t) (staleTileColumns * staleTileRows), 0);
        return;
    }

    // The marks gathered since the last check are taken over and then cleared, so each check
    // leaves out only the recent playhead places.
    auto marks = benchSnapshot.playheadMarks;
    const bool playing = ctx.view.isPlaying.load ();
    if (playing)
        marks.push_back (ctx.view.geometry.beatToXInt (ctx.view.playheadBeat.load ()));
    benchSnapshot.playheadMarks.clear ();
    const int gridTop = (int) ctx.view.geometry.noteArea ().getY ();
    const int keysEdge = ctx.view.geometry.keysWidth + 8;

    juce::RectangleList<int> stale;
    {
        const juce::Image::BitmapData a (fresh, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (reference, juce::Image::BitmapData::readOnly);
        for (int row = 0; row < staleTileRows; ++row)
            for (int col = 0; col < staleTileColumns; ++col)
            {
                const int x0 = tile * col, x1 = std::min (x0 + tile, W), y0 = tile * row, y1 = std::min (y0 + tile, H);
                auto& count = staleTileCounts[(size_t) (row * staleTileColumns + col)];
                bool excluded = false;
                if (playing)
                {
                    // During playback the key column and the header are left out, since they may
                    // change without being stale.
                    excluded = x0 < keysEdge || y1 <= gridTop;
                    for (const int m : marks)
                        excluded = excluded || (x1 > m - playheadBand && x0 < m + playheadBand);
                }
                if (excluded)
                {
                    count = 0;
                    continue;
                }
                int n = 0;
                // Stops after the row in which the sixth difference is found; the exact number
                // beyond that is not needed.
                for (int y = y0; y < y1 && n < differingPixels; ++y)
                    for (int x = x0; x < x1; ++x)
                        n += differs (a, b, x, y) ? 1 : 0;
                if (n < differingPixels)
                {
                    // A match starts the count again, so only differences in consecutive checks
                    // add up.
                    count = 0;
                    continue;
                }
                if (count < 255)
                    ++count;
                // Tested for equality so that a lasting difference is reported once, at the third
                // check, and again only after the tile has matched or been left out in between.
                // The cap above keeps the count from wrapping round to 3.
                if (count == staleChecks)
                    stale.add ({x0, y0, x1 - x0, y1 - y0});
            }
    }
    if (stale.isEmpty ())
        return;

    // One rectangle around all newly reported tiles, so it can include tiles between them that
    // match.
    const auto region = stale.getBounds ();
    // The object is reference counted; wrapping it in a var at the end hands over its ownership.
    auto* record = new juce::DynamicObject ();
    record->setProperty ("where", sweepStepLabel);
    record->setProperty ("mouse", juce::String ((double) syntheticMousePos.x) + ","
                                      + juce::String ((double) syntheticMousePos.y));
    record->setProperty ("rect", juce::String (region.getX ()) + "," + juce::String (region.getY ()) + " "
                                     + juce::String (region.getWidth ()) + "x" + juce::String (region.getHeight ()));
    if (staleShotCount < maxShots)
    {
        // A margin of 24 pixels shows the surroundings, cut off at the edges of the surface.
        const auto crop = region.expanded (24).getIntersection ({0, 0, W, H});
        const int cw = std::max (crop.getWidth (), 0), ch = std::max (crop.getHeight (), 0);
        juce::Image pair (juce::Image::ARGB, std::max (2 * cw + 6, 1), std::max (ch, 1), false,
                          juce::SoftwareImageType ());
        {
            juce::Graphics g (pair);
            // The image was created uncleared, so it is filled first; the colour stays visible as
            // a 6 pixel bar between the reference on the left and the fresh paint on the right.
            g.fillAll (juce::Colour (0xffff00ff));
            g.drawImage (reference, 0, 0, cw, ch, crop.getX (), crop.getY (), cw, ch);
            g.drawImage (fresh, cw + 6, 0, cw, ch, crop.getX (), crop.getY (), cw, ch);
        }
        const auto file = snapshotFolder ().getChildFile ("stale-" + juce::String (staleShotCount++) + ".png");
        file.getParentDirectory ().createDirectory ();
        // A FileOutputStream appends to an existing file, so a picture left from an earlier run
        // has to go first.
        file.deleteFile ();
        juce::FileOutputStream out (file, 16384);
        if (out.openedOk ())
            juce::PNGImageFormat ().writeImageToStream (pair, out);
        record->setProperty ("shot", file.getFullPathName ());
    }
    staleRecords.add (juce::var (record));
}

} // namespace quirkstave
