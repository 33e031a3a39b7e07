#include "appearance/Theme.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RibbonRaster.h"
#include "gui/paint/RollPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <tuple>

namespace quirkstave
{

namespace
{
// Reused between marks and paints, so the marks allocate nothing once these have grown.
struct StackMarkScratch
{
    std::vector<float> cx, cy, xs, tops, bottoms;
    RibbonRaster shape, outer, inner;
};

// The message thread's; the painting threads use their chunks' (StackMarks).
StackMarkScratch& markScratch ()
{
    thread_local StackMarkScratch s;
    return s;
}

// The upper and lower edge of everything within rad of the polyline (x rising) at x.
struct SweptEdges
{
    const std::vector<float>& px;
    const std::vector<float>& py;
    float rad;
    size_t from = 0; // the first segment that can reach the x asked for (x never falls)

    void at (float x, float& top, float& bottom) noexcept
    {
        const size_t n = px.size ();
        while (from + 1 < n && px[from + 1] < x - rad)
            ++from;
        top = std::numeric_limits<float>::max ();
        bottom = -top;
        for (size_t j = from; j < n && px[j] <= x + rad; ++j)
        {
            const float dx = x - px[j];
            if (std::abs (dx) <= rad)
            {
                const float s = std::sqrt (juce::jmax (0.0f, rad * rad - dx * dx));
                top = juce::jmin (top, py[j] - s);
                bottom = juce::jmax (bottom, py[j] + s);
            }
            if (j + 1 >= n)
                break;
            // The sides of the segment's band, rad off the segment along its normal.
            const float sx = px[j + 1] - px[j], sy = py[j + 1] - py[j];
            const float length = std::sqrt (sx * sx + sy * sy);
            if (sx <= 0.000001f || length <= 0.000001f)
                continue;
            const float nx = sy / length * rad, ny = -sx / length * rad, slope = sy / sx;
            if (x >= px[j] + nx && x <= px[j + 1] + nx)
                top = juce::jmin (top, py[j] + ny + (x - px[j] - nx) * slope);
            if (x >= px[j] - nx && x <= px[j + 1] - nx)
                bottom = juce::jmax (bottom, py[j] - ny + (x - px[j] + nx) * slope);
        }
        if (top > bottom)
            top = bottom = 0.5f * (top + bottom);
    }
};

// The envelope of the polyline grown by rad: its two ends and every device column side between
// them inside the canvas clip, where the raster samples it.
void sweptEnvelope (const RibbonCanvas& canvas, const std::vector<float>& px, const std::vector<float>& py, float rad,
                    StackMarkScratch& s)
{
    s.xs.clear ();
    s.tops.clear ();
    s.bottoms.clear ();
    if (px.size () < 2 || ! (rad > 0.0f))
        return;
    SweptEdges edges{px, py, rad};
    auto add = [&] (float x)
    {
        float top = 0.0f, bottom = 0.0f;
        edges.at (x, top, bottom);
        s.xs.push_back (x);
        s.tops.push_back (top);
        s.bottoms.push_back (bottom);
    };
    const float left = px.front () - rad, right = px.back () + rad;
    const float deviceLeft = canvas.toDeviceX (left), deviceRight = canvas.toDeviceX (right);
    if (! std::isfinite (deviceLeft) || ! std::isfinite (deviceRight) || ! (deviceRight > deviceLeft))
        return;
    const float clipLeft = (float) canvas.clip.getX (), clipRight = (float) canvas.clip.getRight ();
    const int first = (int) std::ceil (juce::jlimit (clipLeft, clipRight, deviceLeft));
    const int last = (int) std::floor (juce::jlimit (clipLeft, clipRight, deviceRight));
    add (left);
    for (int X = first; X <= last; ++X)
    {
        const float x = (float) X / canvas.scale + canvas.originX;
        if (x > left && x < right)
            add (x);
    }
    add (right);
}

// A rounded bar as a column shape: quarter ellipses at its corners, as the path's are.
void roundedEnvelope (juce::Rectangle<float> bar, float rx, float ry, StackMarkScratch& s)
{
    s.xs.clear ();
    s.tops.clear ();
    s.bottoms.clear ();
    if (bar.getWidth () <= 0.0f || bar.getHeight () <= 0.0f)
        return;
    rx = juce::jlimit (0.0f, bar.getWidth () * 0.5f, rx);
    ry = juce::jlimit (0.0f, bar.getHeight () * 0.5f, ry);
    constexpr int steps = 8;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k <= steps; ++k)
        {
            const float a = juce::MathConstants<float>::halfPi * (float) (side == 0 ? k : steps - k) / (float) steps;
            s.xs.push_back (side == 0 ? bar.getX () + rx - rx * std::cos (a)
                                      : bar.getRight () - rx + rx * std::cos (a));
            s.tops.push_back (bar.getY () + ry - ry * std::sin (a));
            s.bottoms.push_back (bar.getBottom () - ry + ry * std::sin (a));
        }
}
} // namespace

NoteData ensureTwoPitchPoints (NoteData note)
{
    if (note.PP.size () >= 2)
        return note;
    const double offset = note.PP.empty () ? 0.0 : note.PP.front ().p;
    PitchPoint start, end;
    start.t = 0.0;
    start.p = offset;
    end.t = 1.0;
    end.p = offset;
    end.org = true;
    note.PP = {start, end};
    return note;
}

namespace
{
// Notes that sound and look exactly alike (same place, pitch and curves) pair up the same way
// with every other note, so each set of them is tested once.
bool sameCurve (const PitchCurve& a, const PitchCurve& b) noexcept
{
    return a.size () == b.size ()
           && std::equal (a.begin (), a.end (), b.begin (),
                          [] (const PitchPoint& x, const PitchPoint& y)
                          {
                              return x.t == y.t && x.p == y.p && x.hix == y.hix && x.hiy == y.hiy && x.hox == y.hox
                                     && x.hoy == y.hoy && x.org == y.org;
                          });
}

bool soundsIdentical (const NoteData& a, const NoteData& b) noexcept
{
    if (! (a.start == b.start && a.len == b.len && a.nn == b.nn && a.mp == b.mp && a.LFO.size () == b.LFO.size ()
           && sameCurve (a.PP, b.PP)))
        return false;
    for (size_t k = 0; k < a.LFO.size (); ++k)
        if (! (a.LFO[k].t0 == b.LFO[k].t0 && a.LFO[k].t1 == b.LFO[k].t1 && sameCurve (a.LFO[k].GP, b.LFO[k].GP)))
            return false;
    return true;
}

std::uint64_t soundHash (const NoteData& n) noexcept
{
    std::uint64_t h = 1469598103934665603u;
    auto mix = [&h] (double v)
    {
        std::uint64_t bits = 0;
        v = v == 0.0 ? 0.0 : v; // -0 and 0 compare equal
        std::memcpy (&bits, &v, sizeof bits);
        h = (h ^ bits) * 1099511628211u;
    };
    mix (n.start);
    mix (n.len);
    mix ((double) n.nn);
    mix (n.mp);
    auto mixCurve = [&mix] (const PitchCurve& curve)
    {
        for (const auto& p : curve)
        {
            mix (p.t), mix (p.p), mix (p.hix), mix (p.hiy), mix (p.hox), mix (p.hoy);
            mix (p.org ? 1.0 : 0.0);
        }
    };
    mixCurve (n.PP);
    for (const auto& lfo : n.LFO)
    {
        mix (lfo.t0), mix (lfo.t1);
        mixCurve (lfo.GP);
    }
    return h;
}
} // namespace

StackedNotes findStackedNotes (const std::vector<NoteData>& notes, const std::function<bool (int)>& isSelected)
{
    StackedNotes result;
    const int n = (int) notes.size ();
    if (n < 2)
        return result;

    // Drawing order: unselected before selected, then earlier start, lower pitch, longer, lower index.
    std::vector<int> order ((size_t) n);
    std::vector<char> selected ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        order[(size_t) i] = i;
        selected[(size_t) i] = isSelected && isSelected (notes[(size_t) i].id) ? 1 : 0;
    }

    // A note with no finite place covers nothing, and would leave the sorts without an order.
    // The keys are copied out, so the sort does not wander through the notes.
    struct DrawKey
    {
        char selected;
        double start;
        int nn;
        double len;
        int index;
        bool operator<(const DrawKey& o) const noexcept
        {
            return std::tie (selected, start, nn, o.len, index) < std::tie (o.selected, o.start, o.nn, len, o.index);
        }
    };
    std::vector<DrawKey> keys;
    keys.reserve ((size_t) n);
    for (const int i : order)
        if (const auto& note = notes[(size_t) i]; std::isfinite (note.start) && std::isfinite (note.len))
            keys.push_back ({selected[(size_t) i], note.start, note.nn, note.len, i});
    std::sort (keys.begin (), keys.end ());
    std::vector<int> placed (keys.size ());
    std::vector<int> rank ((size_t) n, -1);
    for (size_t r = 0; r < keys.size (); ++r)
    {
        placed[r] = keys[r].index;
        rank[(size_t) placed[r]] = (int) r;
    }

    // Twins: each set of identical notes is one group, tested through its first note.
    std::vector<int> groupOf ((size_t) n, -1);
    struct Group
    {
        int first = -1, firstRank = 0, lastRank = 0;
        int partnerFirst = std::numeric_limits<int>::max (), partnerLast = -1; // ranks of the notes it pairs with
    };
    std::vector<Group> groups;
    {
        // Only a note that shares its start, pitch and length with another can have a twin; the
        // rest are groups of their own.
        std::vector<std::tuple<double, int, double, int>> places;
        places.reserve (keys.size ());
        for (size_t r = 0; r < keys.size (); ++r)
            places.push_back ({keys[r].start, keys[r].nn, keys[r].len, (int) r});
        std::sort (places.begin (), places.end ());
        std::vector<char> maybeTwin (placed.size (), 0); // by rank
        for (size_t k = 1; k < places.size (); ++k)
            if (std::get<0> (places[k]) == std::get<0> (places[k - 1])
                && std::get<1> (places[k]) == std::get<1> (places[k - 1])
                && std::get<2> (places[k]) == std::get<2> (places[k - 1]))
                maybeTwin[(size_t) std::get<3> (places[k])] = maybeTwin[(size_t) std::get<3> (places[k - 1])] = 1;
        // The others by hash, then in drawing order, so each group's first note is the one drawn first.
        std::vector<std::pair<std::uint64_t, int>> hashed;
        for (size_t r = 0; r < placed.size (); ++r)
        {
            const int i = placed[r];
            if (maybeTwin[r] != 0)
                hashed.push_back ({soundHash (notes[(size_t) i]), (int) r});
            else
            {
                groupOf[(size_t) i] = (int) groups.size ();
                groups.push_back ({i, (int) r, (int) r});
            }
        }
        std::sort (hashed.begin (), hashed.end ());
        for (auto& entry : hashed)
            entry.second = placed[(size_t) entry.second];
        for (size_t k = 0; k < hashed.size ();)
        {
            size_t end = k + 1;
            while (end < hashed.size () && hashed[end].first == hashed[k].first)
                ++end;
            // One hash may hold several sets of twins: each note joins the first set it matches.
            const size_t groupsBefore = groups.size ();
            for (size_t m = k; m < end; ++m)
            {
                const int i = hashed[m].second;
                int g = -1;
                for (size_t q = groupsBefore; q < groups.size () && g < 0; ++q)
                    if (soundsIdentical (notes[(size_t) groups[q].first], notes[(size_t) i]))
                        g = (int) q;
                if (g < 0)
                {
                    g = (int) groups.size ();
                    groups.push_back ({i, rank[(size_t) i], rank[(size_t) i]});
                }
                groupOf[(size_t) i] = g;
                groups[(size_t) g].firstRank = juce::jmin (groups[(size_t) g].firstRank, rank[(size_t) i]);
                groups[(size_t) g].lastRank = juce::jmax (groups[(size_t) g].lastRank, rank[(size_t) i]);
            }
            k = end;
        }
    }

    auto pitchAt = [] (const NoteData& note, double beat)
    {
        const double t = note.len > 0.0 ? juce::jlimit (0.0, 1.0, (beat - note.start) / note.len) : 0.0;
        return (double) note.nn + note.mp + noteCurveOffsetAt (note, t);
    };
    // How far each curve may stray from its note's pitch: a curve stays inside the hull of its
    // points and their handles, so two notes whose bases lie further apart than both reaches and
    // the tolerance can never sound alike, and need no sampling.
    auto reachOf = [] (const NoteData& note)
    {
        double r = 0.0;
        auto widen = [&r] (const PitchCurve& curve)
        {
            for (const auto& p : curve)
                r = juce::jmax (r, std::abs (p.p), std::abs (p.p + p.hiy), std::abs (p.p + p.hoy));
        };
        widen (note.PP);
        for (const auto& lfo : note.LFO)
            widen (lfo.GP);
        return std::isfinite (r) ? r : std::numeric_limits<double>::max ();
    };
    std::vector<double> reach (groups.size ());
    for (int i = 0; i < n; ++i) // in the notes' order, which is where they lie in memory
        if (const int g = groupOf[(size_t) i]; g >= 0 && groups[(size_t) g].first == i)
            reach[(size_t) g] = reachOf (notes[(size_t) i]);

    // Whether N (c) covers D (d): it starts at most 1/32 beat after D, ends at most that much
    // before D's end, and sounds within a third of a semitone of D all along D.
    constexpr double margin = 1.0 / 32.0;
    auto covers = [&] (int c, int d, double reachC, double reachD)
    {
        const auto& D = notes[(size_t) d];
        const auto& N = notes[(size_t) c];
        if (! (N.start <= D.start + margin && N.start + N.len >= D.start + D.len - margin))
            return false;
        if (std::abs ((double) D.nn + D.mp - (double) N.nn - N.mp) > 0.35 + reachD + reachC)
            return false;
        for (int k = 0; k <= 6; ++k)
        {
            const double beat = D.start + D.len * k / 6.0;
            const double clamped = juce::jlimit (N.start, N.start + N.len, beat);
            if (! (std::abs (pitchAt (D, beat) - pitchAt (N, clamped)) <= 0.35))
                return false;
        }
        return true;
    };
    auto pairUp = [&] (Group& a, const Group& b)
    {
        a.partnerFirst = juce::jmin (a.partnerFirst, b.firstRank);
        a.partnerLast = juce::jmax (a.partnerLast, b.lastRank);
    };
    for (size_t g = 0; g < groups.size (); ++g)
        if (groups[g].lastRank > groups[g].firstRank && covers (groups[g].first, groups[g].first, reach[g], reach[g]))
            pairUp (groups[g], groups[g]);

    // A note can only cover one that starts at most 1/32 beat after it: sweep the groups by
    // start with the ones still sounding, so a long piece costs its polyphony, not its square.
    std::vector<int> byStart ((size_t) groups.size ());
    for (size_t g = 0; g < groups.size (); ++g)
        byStart[g] = (int) g;
    std::vector<double> groupStart (groups.size ());
    for (size_t g = 0; g < groups.size (); ++g)
        groupStart[g] = notes[(size_t) groups[g].first].start;
    auto startOf = [&] (int g) { return groupStart[(size_t) g]; };
    std::sort (byStart.begin (), byStart.end (), [&] (int a, int b) { return startOf (a) < startOf (b); });
    std::vector<int> active;
    size_t next = 0;
    for (const int dg : byStart)
    {
        const int d = groups[(size_t) dg].first;
        const auto& D = notes[(size_t) d];
        while (next < byStart.size () && startOf (byStart[next]) <= D.start + margin)
            active.push_back (byStart[next++]);
        active.erase (std::remove_if (active.begin (), active.end (),
                                      [&] (int g)
                                      {
                                          const auto& N = notes[(size_t) groups[(size_t) g].first];
                                          return N.start + N.len < D.start - margin;
                                      }),
                      active.end ());
        for (const int cg : active)
            if (cg != dg && covers (groups[(size_t) cg].first, d, reach[(size_t) cg], reach[(size_t) dg]))
                pairUp (groups[(size_t) dg], groups[(size_t) cg]);
    }

    // Only a covered note can lose: one drawn before a note that covers it is hidden; one drawn
    // after a note that covers it, and before none, keeps. A long note around a short one of the
    // same sound is in neither set: it still shows around the short one.
    for (const int i : placed)
    {
        const auto& group = groups[(size_t) groupOf[(size_t) i]];
        if (rank[(size_t) i] < group.partnerLast)
            result.hidden.insert (notes[(size_t) i].id);
        else if (rank[(size_t) i] > group.partnerFirst)
            result.covering.insert (notes[(size_t) i].id);
    }
    return result;
}

void RollPainter::findStackedDuplicates ()
{
    std::uint64_t hash = (std::uint64_t) syncedVersion * 1000003u + (std::uint64_t) (focusedNoteId + 1);
    for (int id : selectedNoteIds)
        hash = hash * 31u + (std::uint64_t) id;
    hash ^= (std::uint64_t) (std::uintptr_t) view.sequence;
    if (stackedSetsValid && hash == stackedSetsHash)
        return;
    stackedSetsHash = hash;
    stackedSetsValid = true;
    auto sets = findStackedNotes (notes, [this] (int id) { return isNoteSelected (id); });
    hiddenDuplicateIds = std::move (sets.hidden);
    duplicateKeeperIds = std::move (sets.covering);
}

bool RollPainter::paintLfoPreview (juce::Graphics& g, const NoteData& note, bool selected)
{
    // The LFO Generator shows its LFOs on a copy of the note it edits; the note itself stays.
    if (view.lfoPreviewLfos.empty () || ! view.lfoDialogShown || view.lfoDialogNoteId < 0)
        return false;
    const auto found = view.lfoPreviewLfos.find (note.id);
    if (found == view.lfoPreviewLfos.end ())
        return false;
    auto copy = ensureTwoPitchPoints (note);
    copy.LFO = found->second;
    paintNote (g, copy, selected);
    return true;
}

void NotesOverlays::drawEquationPreview (juce::Graphics& g)
{
    // The notes the open equation panel would place: a green wash with a dashed rim, under the
    // roll's own notes.
    if (equationPreviewNotes.empty ())
        return;
    const float dashes[] = {4.0f, 3.0f};
    const juce::PathStrokeType stroke (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    for (const auto& note : equationPreviewNotes)
    {
        const auto shape = shapes.noteOutlinePath (note);
        if (shape.isEmpty ()
            || ! g.clipRegionIntersects (shape.getBounds ().getSmallestIntegerContainer ().expanded (2)))
            continue;
        g.setColour (juce::Colour (0x3822c55eu));
        g.fillPath (shape);
        juce::Path dashed;
        stroke.createDashedStroke (dashed, shape, dashes, 2);
        g.setColour (juce::Colour (0xe622c55eu));
        g.fillPath (dashed);
    }
}

bool NotesUnderlayPass::draws () const
{
    return view.expressionPanelShown && ! view.expressionPanelNoteIds.empty ();
}

void NotesUnderlayPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    // The notes the Expression panel edits, tinted in the colour of its lane.
    if (! draws ())
        return;
    static constexpr juce::uint32 laneColours[] = {0xFFF97316u, 0xFF8B5CF6u, 0xFF22D3EEu, 0xFFEAB308u};
    const juce::Colour colour (laneColours[juce::jlimit (0, 3, view.expressionPanelLane)]);
    const auto area = view.noteAreaToBottom ();
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer ());
    // It lies under the notes, so it shows where they do: only left of the playhead in Reveal
    // mode, and stepped back with them while solo is in force.
    clipToRevealedBeats (g);
    const bool solo = soloInForce ();
    if (solo)
        g.beginTransparencyLayer (0.28f);
    const float rowH = geometry.pixelsPerRow ();
    for (const auto& n : notes)
    {
        // A soloed note is drawn apart, over the rest, and takes no tint.
        if (view.expressionPanelNoteIds.count (n.id) == 0 || (solo && n.solo))
            continue;
        const float x = geometry.beatToX (n.start), w = (float) (geometry.pixelsPerBeat () * n.len);
        const float y = geometry.noteNumberToY (n.nn);
        if (! g.clipRegionIntersects (
                juce::Rectangle<float> (x - 2.0f, y, w + 4.0f, rowH).getSmallestIntegerContainer ()))
            continue;
        g.setColour (colour.withAlpha (0.16f));
        g.fillRect (x - 2.0f, y, w + 4.0f, rowH);
        g.setColour (colour.withAlpha (0.7f));
        g.fillRect (x - 2.0f, y + rowH - 1.5f, w + 4.0f, 1.5f);
    }
    if (solo)
        g.endTransparencyLayer ();
}

bool NotesOverlays::draws () const
{
    return ! equationPreviewNotes.empty () || view.hold.action == HoldRing::pitchPointHandle
           || originSnapshot () != nullptr
           || (view.liveTakesShown
               && std::any_of (std::begin (view.liveTakes), std::end (view.liveTakes),
                               [] (const auto& take)
                               { return take.active && take.currentBeat - take.startBeat >= 0.01; }));
}

const std::vector<NoteData>* NotesOverlays::originSnapshot () const
{
    if (view.adjustTimingOpen && view.adjustTimingMode == 0 && ! view.adjustTimingBaseNotes.empty ())
        return &view.adjustTimingBaseNotes;
    if (view.quantizeDialogOpen && ! view.quantizeSnapshot.empty ())
        return &view.quantizeSnapshot;
    return nullptr;
}

// One stacked mark as the notes give it: a hidden note's hatching, or a covering note's outline.
struct RollPainter::StackMarks
{
    struct Mark
    {
        bool hidden = false, curved = false;
        juce::Rectangle<float> bar;
        float radius = 0.0f, cornerX = 0.0f, cornerY = 0.0f, ax = 0.0f, ay = 0.0f;
        size_t centre = 0, points = 0; // its centre line in cx and cy, when curved
    };
    std::vector<Mark> marks;
    std::vector<float> cx, cy;
    std::vector<std::unique_ptr<FillQueue>> queues; // a chunk's each, spliced into the roll's
    // A chunk's each too, not a thread's: a helper that took no chunk while the frames warmed
    // would grow its own on its first.
    std::vector<std::unique_ptr<StackMarkScratch>> scratch;
    RibbonCanvas canvas;
    const juce::Image::BitmapData* tile = nullptr;
    juce::PixelARGB outline, inner;
    int chunks = 0;
};

void RollPainter::StackMarksDeleter::operator() (StackMarks* marks) const noexcept
{
    delete marks;
}

namespace
{
// A mark as column shapes into the canvas (recording or not): the hatching of a hidden note, or
// the outline and its lighter inner line (each the outline grown and shrunk by half a stroke).
void writeMark (const RibbonCanvas& canvas, const juce::Image::BitmapData& tile, bool hidden, bool curved,
                juce::Rectangle<float> bar, float radius, float cornerX, float cornerY, float ax, float ay,
                juce::PixelARGB outlineColour, juce::PixelARGB innerColour, StackMarkScratch& s)
{
    auto shape = [&] (float grow, RibbonRaster& raster)
    {
        if (curved)
            sweptEnvelope (canvas, s.cx, s.cy, radius + grow, s);
        else
            roundedEnvelope (bar.expanded (grow), cornerX + grow, cornerY + grow, s);
        return raster.sample (canvas, s.xs.data (), s.tops.data (), s.bottoms.data (), s.xs.size ());
    };
    if (hidden)
    {
        if (shape (0.0f, s.shape))
            s.shape.fillTiled (canvas, tile, tileOffset (canvas.toDeviceX (ax), tile.width),
                               tileOffset (canvas.toDeviceY (ay), tile.height));
        return;
    }
    for (const auto& [width, colour] : {std::make_pair (2.2f, outlineColour), std::make_pair (0.9f, innerColour)})
        if (shape (0.5f * width, s.outer))
            s.outer.fillOutside (canvas, shape (-0.5f * width, s.inner) ? &s.inner : nullptr, colour);
}
} // namespace

void RollPainter::drawStackedNotes (juce::Graphics& g)
{
    // Drawn with the notes layer, so the layer's picture keeps it between changes.
    findStackedDuplicates ();
    if (hiddenDuplicateIds.empty () && duplicateKeeperIds.empty ())
        return;
    drawingOverNotes ();

    // One tile of the hatching (45-degree lines 5 px apart, 1.5 px thick) at the context's device
    // scale: each hidden note is then one untransformed tiled fill of its outline.
    const float S = juce::jmax (1.0f, g.getInternalContext ().getPhysicalPixelScaleFactor ());
    const int size = juce::jmax (1, juce::roundToInt (5.0f * S));
    if (! hatchTile.isValid () || hatchTile.getWidth () != size)
    {
        hatchTile = juce::Image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType ());
        juce::Graphics tg (hatchTile);
        tg.setColour (juce::Colours::black.withAlpha (0.42f));
        for (int shift = -size; shift <= size; shift += size)
            tg.drawLine ((float) shift, (float) size, (float) (shift + size), 0.0f, 1.5f * S);
    }

    // Straight into the layer's pixels when it is drawn at the tile's scale on whole pixels.
    const RibbonCanvas* canvas = stackMarksRasterEnabled && ribbonCanvas != nullptr && ribbonCanvas->scale == S
                                         && ribbonCanvas->originX * S == std::round (ribbonCanvas->originX * S)
                                         && ribbonCanvas->originY * S == std::round (ribbonCanvas->originY * S)
                                     ? ribbonCanvas
                                     : nullptr;
    std::optional<juce::Image::BitmapData> tile;
    if (canvas != nullptr)
        tile.emplace (hatchTile, juce::Image::BitmapData::readOnly);
    const auto outlineColour = juce::Colours::black.withAlpha (0.7f),
               innerColour = juce::Colours::white.withAlpha (0.55f);
    // With the strips at hand, the marks' shapes are worked out and their fills recorded by the
    // painting threads, and the strips write them.
    const bool shared = canvas != nullptr && stripsWanted && paintWorkers != nullptr;
    if (shared)
    {
        if (stackMarks == nullptr)
            stackMarks.reset (new StackMarks ());
        stackMarks->marks.clear ();
        stackMarks->cx.clear ();
        stackMarks->cy.clear ();
    }

    auto& s = markScratch ();
    // The notes as they were listed for drawing (a soloed one has left the lists): every hidden
    // note's hatching first, then the outlines of the notes over them, so that an outline is never
    // hatched over, whichever of the two comes first in the pattern.
    for (const bool hatching : {true, false})
        for (const auto* list : {&visibleUnselected, &visibleSelected})
            for (const auto* listed : *list)
            {
                const auto& n = *listed;
                const bool hidden = hiddenDuplicateIds.count (n.id) > 0;
                if (hidden != hatching || (! hidden && duplicateKeeperIds.count (n.id) == 0))
                    continue;
                const float x = geometry.beatToX (n.start), w = (float) (geometry.pixelsPerBeat () * n.len);
                if (! g.clipRegionIntersects (
                        juce::Rectangle<float> (x - 24.0f, -1.0e6f, w + 48.0f, 2.0e6f).getSmallestIntegerContainer ()))
                    continue;
                // The outline's bounds: the bar, or the centre line grown by its half thickness.
                const auto ng = noteGeometry (n);
                float radius = 0.0f;
                const bool curved = shapes.noteOutlineCentre (n, s.cx, s.cy, radius);
                const juce::Rectangle<float> bar (ng.x, ng.pitchY, ng.w, ng.rowH);
                juce::Rectangle<float> box = bar;
                if (curved)
                {
                    const auto [lo, hi] = std::minmax_element (s.cy.begin (), s.cy.end ());
                    box = juce::Rectangle<float>::leftTopRightBottom (s.cx.front (), *lo, s.cx.back (), *hi)
                              .expanded (radius);
                }
                if (! g.clipRegionIntersects (box.getSmallestIntegerContainer ().expanded (2)))
                    continue;
                // The lines run from the bottom left up to the right, anchored at the outline's left.
                const float ax = std::round ((box.getX () - box.getHeight ()) * S) / S,
                            ay = std::round (box.getBottom () * S) / S;
                const float corner = juce::jmin (0.3f * ng.rowH, 3.0f);
                const float cornerX = juce::jmin (corner, 0.5f * bar.getWidth ()),
                            cornerY = juce::jmin (corner, 0.5f * bar.getHeight ());

                if (shared)
                {
                    auto& m = *stackMarks;
                    StackMarks::Mark mark{hidden, curved, bar, radius, cornerX, cornerY, ax, ay, m.cx.size (), 0};
                    if (curved)
                    {
                        mark.points = s.cx.size ();
                        m.cx.insert (m.cx.end (), s.cx.begin (), s.cx.end ());
                        m.cy.insert (m.cy.end (), s.cy.begin (), s.cy.end ());
                    }
                    m.marks.push_back (mark);
                    continue;
                }
                if (canvas != nullptr)
                {
                    writeMark (*canvas, *tile, hidden, curved, bar, radius, cornerX, cornerY, ax, ay,
                               outlineColour.getPixelARGB (), innerColour.getPixelARGB (), s);
                    continue;
                }

                // A bent note's outline is its envelope, as the columns above give it, so that both agree
                // and the outline never crosses the body where the stroke of a tight bend overlaps itself.
                juce::Path path;
                if (curved)
                {
                    RibbonCanvas whole;
                    whole.scale = S;
                    whole.clip = (g.getClipBounds ().toFloat () * S).getSmallestIntegerContainer ().expanded (8);
                    sweptEnvelope (whole, s.cx, s.cy, radius, s);
                    for (size_t k = 0; k < s.xs.size (); ++k)
                        k == 0 ? path.startNewSubPath (s.xs[k], s.tops[k]) : path.lineTo (s.xs[k], s.tops[k]);
                    for (size_t k = s.xs.size (); k-- > 0;)
                        path.lineTo (s.xs[k], s.bottoms[k]);
                    path.closeSubPath ();
                }
                else
                    path.addRoundedRectangle (bar, corner);
                if (hidden)
                {
                    g.setFillType (
                        juce::FillType (hatchTile, juce::AffineTransform::scale (1.0f / S).translated (ax, ay)));
                    g.fillPath (path);
                }
                else
                {
                    g.setColour (outlineColour);
                    g.strokePath (path, juce::PathStrokeType (2.2f));
                    g.setColour (innerColour);
                    g.strokePath (path, juce::PathStrokeType (0.9f));
                }
            }
    if (shared)
    {
        stackMarks->canvas = *canvas;
        stackMarks->tile = &*tile;
        stackMarks->outline = outlineColour.getPixelARGB ();
        stackMarks->inner = innerColour.getPixelARGB ();
        queueStackMarks ();
    }
}

void RollPainter::queueStackMarks ()
{
    auto& m = *stackMarks;
    if (m.marks.empty ())
        return;
    flushFills ();
    m.chunks = juce::jmin ((int) m.marks.size (), 4 * paintWorkers->threadCount ());
    while (m.queues.size () < (size_t) m.chunks)
        m.queues.push_back (std::make_unique<FillQueue> ());
    while (m.scratch.size () < (size_t) m.chunks)
        m.scratch.push_back (std::make_unique<StackMarkScratch> ());
    paintWorkers->run (
        m.chunks,
        [] (void* context, int chunk)
        {
            auto& roll = *static_cast<RollPainter*> (context);
            const auto& marks = *roll.stackMarks;
            auto& queue = *marks.queues[(size_t) chunk];
            queue.clear ();
            auto canvas = marks.canvas;
            canvas.queue = &queue;
            auto& s = *marks.scratch[(size_t) chunk];
            const size_t count = marks.marks.size ();
            for (size_t k = count * (size_t) chunk / (size_t) marks.chunks,
                        end = count * (size_t) (chunk + 1) / (size_t) marks.chunks;
                 k < end; ++k)
            {
                const auto& mark = marks.marks[k];
                if (mark.curved)
                {
                    s.cx.assign (marks.cx.begin () + (std::ptrdiff_t) mark.centre,
                                 marks.cx.begin () + (std::ptrdiff_t) (mark.centre + mark.points));
                    s.cy.assign (marks.cy.begin () + (std::ptrdiff_t) mark.centre,
                                 marks.cy.begin () + (std::ptrdiff_t) (mark.centre + mark.points));
                }
                writeMark (canvas, *marks.tile, mark.hidden, mark.curved, mark.bar, mark.radius, mark.cornerX,
                           mark.cornerY, mark.ax, mark.ay, marks.outline, marks.inner, s);
            }
        },
        this);
    for (int chunk = 0; chunk < m.chunks; ++chunk)
    {
        const auto& queue = *m.queues[(size_t) chunk];
        fillQueue.splice (queue, 0, queue.recorded ());
    }
    flushFills ();
}

void NotesOverlays::drawPointHoldRing (juce::Graphics& g)
{
    // The lanes of the bottom panel place their own rings (LanePanelPainter).
    if (view.hold.action != HoldRing::pitchPointHandle)
        return;
    const auto found =
        std::find_if (notes.begin (), notes.end (), [this] (const NoteData& n) { return n.id == view.hold.targetId; });
    if (found == notes.end () || view.hold.pointIndex < 0 || view.hold.pointIndex >= (int) found->PP.size ())
        return;
    const auto& point = found->PP[(size_t) view.hold.pointIndex];
    const double dx = view.hold.handleSide != 0 ? point.hix : point.hox,
                 dy = view.hold.handleSide != 0 ? point.hiy : point.hoy;
    const float rowH = geometry.pixelsPerRow ();
    const double base = found->nn + found->mp;
    const float rowCentre = geometry.pitchToY (base) + rowH * 0.5f;
    const juce::Point<float> at (geometry.beatToX (found->start)
                                     + (float) (geometry.pixelsPerBeat () * found->len * (point.t + dx)),
                                 rowCentre + geometry.pitchOffsetToDeltaY (base, point.p) - rowH * (float) dy);
    drawHoldProgressRing (g, view.hold, at, 5.2f, fonts.uiScale);
}

void NotesOverlays::drawOriginGhosts (juce::Graphics& g)
{
    const auto* snapshot = originSnapshot ();
    if (snapshot == nullptr)
        return;
    const float rowH = geometry.pixelsPerRow ();
    g.setColour (juce::Colour (Theme::get ().currentSkin ().accent).withAlpha ((juce::uint8) 0x4C));
    for (const auto& was : *snapshot)
    {
        const auto now =
            std::find_if (notes.begin (), notes.end (), [&was] (const NoteData& n) { return n.id == was.id; });
        if (now == notes.end ()
            || (std::abs (now->start - was.start) < 0.000001 && std::abs (now->len - was.len) < 0.000001))
            continue;
        const float x = geometry.beatToX (was.start), w = (float) (geometry.pixelsPerBeat () * was.len);
        g.drawRoundedRectangle (x, geometry.pitchToY (was.nn + was.mp) + 1.0f, w, rowH - 2.0f, 2.0f, 1.0f);
    }
}

void NotesOverlays::drawLiveTakes (juce::Graphics& g)
{
    if (! view.liveTakesShown)
        return;
    const auto area = geometry.noteArea ();
    const float rowH = geometry.pixelsPerRow ();
    const auto& skin = Theme::get ().currentSkin ();
    const float pulse = std::sin ((float) juce::Time::getMillisecondCounter () * 0.006f) * 0.5f + 0.5f;
    for (const auto& take : view.liveTakes)
    {
        if (! take.active || take.currentBeat - take.startBeat < 0.01)
            continue;
        const float x = geometry.beatToX (take.startBeat),
                    w = (float) (geometry.pixelsPerBeat () * (take.currentBeat - take.startBeat));
        const float y = geometry.noteNumberToY (take.note);
        if (area.getX () > x + w || x > area.getRight () || area.getY () > y + rowH || y > (float) getHeight ())
            continue;
        const juce::Rectangle<float> box (x, y + 1.0f, w, rowH - 2.0f);
        g.setColour (skin.noteColour ().withAlpha (0.45f));
        g.fillRoundedRectangle (box, 2.0f);
        g.setColour (juce::Colour (0xFFEF4444u).withAlpha (0.7f * pulse));
        g.drawRoundedRectangle (box, 2.0f, 1.5f);
        g.setColour (juce::Colour (skin.accent).withAlpha (0.7f + 0.3f * pulse));
        g.fillRect (x + w - 2.0f, y + 1.0f, 2.0f, rowH - 2.0f);

        const float centre = y + rowH * 0.5f;
        auto curve = [&] (const auto& samples, int count, auto yOf)
        {
            juce::Path path;
            for (int i = 0; i < juce::jlimit (0, 128, count); ++i)
            {
                const juce::Point<float> at (x + w * samples[(size_t) i].first, yOf (samples[(size_t) i].second));
                if (i == 0)
                    path.startNewSubPath (at);
                else
                    path.lineTo (at);
            }
            return path;
        };
        if (take.pitchCount >= 1)
        {
            auto path = curve (take.pitch, take.pitchCount,
                               [&] (float v) { return centre + geometry.pitchOffsetToDeltaY (take.note, v); });
            path.lineTo (x + w, path.getCurrentPosition ().y);
            g.setColour (skin.noteColour ().withAlpha (0.65f));
            g.strokePath (path, juce::PathStrokeType (1.5f));
        }
        if (take.pressureCount >= 2)
        {
            g.setColour (juce::Colour (0xFFF472B6u).withAlpha (0.4f));
            g.strokePath (curve (take.pressure, take.pressureCount, [&] (float v) { return centre - 2.0f * rowH * v; }),
                          juce::PathStrokeType (1.0f));
        }
        if (take.slideCount >= 2)
        {
            g.setColour (juce::Colour (0xFF60A5FAu).withAlpha (0.4f));
            g.strokePath (
                curve (take.slide, take.slideCount, [&] (float v) { return centre + 2.0f * rowH * (v - 0.5f); }),
                juce::PathStrokeType (1.0f));
        }
    }
}

} // namespace quirkstave
