/*
 * Turns notes into reusable patterns, keeps them as JSON files and places them back into a
 * sequence. A pattern stores beats and pitches relative to its earliest start and lowest pitch, so
 * an anchor beat and pitch can put it anywhere. The library fills its list either on the calling
 * thread or through a helper job that shares a Scan with the message thread; both ways end by
 * rebuilding the tag list. Reading limits the number of notes and curve points, while finiteness
 * and note ranges are checked on placing. Extents must be recomputed after the notes change, since
 * the thumbnail and the saved file use them.
 */
#include "tools/harmony/Stamps.h"

#include "model/CurveMath.h"
#include "model/LayerBaking.h"
#include "model/NoteQueries.h"
#include "model/WorkerPool.h"
#include "settings/AtomicFile.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "settings/SafeJson.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace quirkstave
{

namespace
{
// Handles within 0.0001 of zero count as absent, so rounding residue doesn't add keys to the file.
bool isSet (double handle) noexcept
{
    return std::abs (handle) > 0.0001;
}

// One set handle is enough: the writers then store all four, and a handle left out of the file
// reads back as 0.
template <typename Point>
bool handlesWritten (const Point& pt) noexcept
{
    return isSet (pt.hix) || isSet (pt.hiy) || isSet (pt.hox) || isSet (pt.hoy);
}

juce::var pitchPointJson (const PitchPoint& pt)
{
    // DynamicObject is reference counted; the var returned below takes the hold on it, so nothing
    // here deletes it.
    auto* o = new juce::DynamicObject ();
    o->setProperty ("t", pt.t);
    o->setProperty ("p", pt.p);
    if (handlesWritten (pt))
    {
        o->setProperty ("hix", pt.hix);
        o->setProperty ("hiy", pt.hiy);
        o->setProperty ("hox", pt.hox);
        o->setProperty ("hoy", pt.hoy);
        // The broken flag is written only along with handles; a point without them reads back as
        // unbroken.
        if (pt.broken)
            o->setProperty ("brk", true);
    }
    if (pt.org)
        o->setProperty ("org", 1);
    return juce::var (o);
}

juce::var curvePointJson (const AutomationPoint& pt)
{
    auto* o = new juce::DynamicObject ();
    o->setProperty ("t", pt.t);
    o->setProperty ("v", pt.v);
    if (handlesWritten (pt))
    {
        o->setProperty ("hix", pt.hix);
        o->setProperty ("hiy", pt.hiy);
        o->setProperty ("hox", pt.hox);
        o->setProperty ("hoy", pt.hoy);
    }
    return juce::var (o);
}

template <typename Points, typename ToJson>
juce::var arrayOf (const Points& points, ToJson toJson)
{
    juce::Array<juce::var> list;
    for (const auto& pt : points)
        list.add (toJson (pt));
    return list;
}

// The fallback serves only for a missing key or a var that is no object. A present value of
// another type is returned as it is, and juce::var converts it at the caller.
juce::var valueOr (const juce::var& object, const char* key, juce::var fallback)
{
    if (auto* o = object.getDynamicObject (); o != nullptr && o->hasProperty (key))
        return o->getProperty (key);
    return fallback;
}

// The pointer refers to the array inside the parsed object, so the root var must outlive its use.
// Null covers a missing key and a value that is no array.
const juce::Array<juce::var>* arrayAt (const juce::var& object, const char* key)
{
    if (auto* o = object.getDynamicObject (); o != nullptr && o->hasProperty (key))
        return o->getProperty (key).getArray ();
    return nullptr;
}

// A missing list is a success and leaves out empty, since the writer omits empty curves. False
// means too many points, and the size is checked before any point is read.
template <typename Point, typename Read>
bool readPoints (const juce::var& object, const char* key, std::vector<Point>& out, Read read)
{
    const auto* list = arrayAt (object, key);
    if (list == nullptr)
        return true;
    if (list->size () > maxStampCurvePoints)
        return false;
    for (const auto& element : *list)
        out.push_back (read (element));
    return true;
}

template <typename Point>
void readHandles (const juce::var& v, Point& pt)
{
    pt.hix = valueOr (v, "hix", 0.0);
    pt.hiy = valueOr (v, "hiy", 0.0);
    pt.hox = valueOr (v, "hox", 0.0);
    pt.hoy = valueOr (v, "hoy", 0.0);
}

PitchPoint readPitchPoint (const juce::var& v)
{
    PitchPoint pt;
    pt.t = valueOr (v, "t", 0.0);
    pt.p = valueOr (v, "p", 0.0);
    readHandles (v, pt);
    pt.broken = valueOr (v, "brk", false);
    pt.org = (int) valueOr (v, "org", 0) != 0;
    return pt;
}

AutomationPoint readCurvePoint (const juce::var& v)
{
    AutomationPoint pt;
    pt.t = valueOr (v, "t", 0.0);
    // A curve point without a value gets 0.5, whereas a pitch point without one gets 0.
    pt.v = valueOr (v, "v", 0.5);
    readHandles (v, pt);
    return pt;
}

/** The span t0..t1 of the list replaced by the rendered points. */
template <typename Points, typename Rendered>
void splice (Points& points, double t0, double t1, const Rendered& rendered)
{
    // An LFO with nothing rendered leaves the curve as it was; going on would cut an empty gap
    // into its span.
    if (rendered.empty ())
        return;
    Points out;
    // Points on the span's edges are replaced too. With a span of 1..2 and points at 0.5, 1, 1.5,
    // 2 and 3, only those at 0.5 and 3 survive around the rendered ones.
    for (const auto& pt : points)
        if (pt.t < t0 - 0.0001)
            out.push_back (pt);
    for (const auto& pt : rendered)
        out.push_back (pt);
    for (const auto& pt : points)
        if (pt.t > t1 + 0.0001)
            out.push_back (pt);
    points = std::move (out);
}

/** Splices the rendered points of every expression LFO of a lane (0 pressure, 1 slide, 2 pan)
    into that lane's points over the LFO's span, then sorts the lane by time. */
void spliceRenderedPoints (std::vector<AutomationPoint>& points, const std::vector<ExpressionLfo>& lfos, int lane)
{
    for (const auto& lfo : lfos)
        if (lfo.type == lane)
            splice (points, lfo.t0, lfo.t1, lfo.EAP);
    sortPointsByTime (points);
}

bool finite (double v) noexcept
{
    return std::isfinite (v);
}
} // namespace

// Derives the size of the pattern from its notes. Offsets 0, 4 and 7 give a pitchSpan of 7; a note
// at beat 0 of length 1 and one at beat 2 of length 0.5 give 2.5 totalBeats, the latest end rather
// than the sum of the lengths.
void Stamp::recomputeExtent ()
{
    noteCount = (std::int32_t) notes.size ();
    if (notes.empty ())
    {
        totalBeats = 0.0;
        pitchSpan = 0;
        return;
    }
    int lo = notes.front ().pitchOffset, hi = lo;
    double total = 0.0;
    for (const auto& n : notes)
    {
        lo = std::min (lo, (int) n.pitchOffset);
        hi = std::max (hi, (int) n.pitchOffset);
        total = std::max (total, n.beatOffset + n.lengthBeats);
    }
    pitchSpan = hi - lo;
    totalBeats = total;
    thumbnailDirty = true;
}

// Local time with milliseconds and the distance from UTC: an offset of 330 minutes ends in
// "+05:30", one of 0 in "Z".
juce::String stampTimestamp (const juce::Time& time)
{
    const int ms = time.getMilliseconds ();
    const int offsetMinutes = time.getUTCOffsetSeconds () / 60;
    juce::String text =
        juce::String::formatted ("%04d-%02d-%02dT%02d:%02d:%02d.%03d", time.getYear (), time.getMonth () + 1,
                                 time.getDayOfMonth (), time.getHours (), time.getMinutes (), time.getSeconds (), ms);
    if (offsetMinutes == 0)
        return text + "Z";
    // The sign is written separately, because division and remainder of a negative offset would
    // both be negative: -210 becomes "-" and 210, hence "-03:30".
    const int magnitude = std::abs (offsetMinutes);
    return text + (offsetMinutes < 0 ? "-" : "+")
           + juce::String::formatted ("%02d:%02d", magnitude / 60, magnitude % 60);
}

// Copies the notes with their modulation baked into plain curves, so a pattern needs no LFOs or
// layers of its own. An empty source gives an empty stamp without a creation date.
Stamp Stamp::fromNotes (const std::vector<NoteData>& source)
{
    Stamp stamp;
    if (source.empty ())
        return stamp;
    // The anchors need a full pass before any offset can be taken, as the source may come in any
    // order. Starts 5.5 and 4 with pitches 64 and 60 give offsets 1.5 and 0 beats, 4 and 0
    // semitones.
    int anchorPitch = source.front ().nn;
    double anchorBeat = source.front ().start;
    for (const auto& n : source)
    {
        anchorPitch = std::min (anchorPitch, n.nn);
        anchorBeat = std::min (anchorBeat, n.start);
    }
    for (const auto& n : source)
    {
        StampNote s;
        s.beatOffset = n.start - anchorBeat;
        s.pitchOffset = n.nn - anchorPitch;
        s.microPitch = n.mp;
        s.lengthBeats = n.len;
        s.velocity = n.vel;
        s.pitchPoints = n.PP;
        for (const auto& lfo : n.LFO)
            splice (s.pitchPoints, lfo.t0, lfo.t1, lfo.GP);
        sortPointsByTime (s.pitchPoints);
        // The order of the pointers must match the lane numbers that spliceRenderedPoints compares
        // with the LFO type.
        std::vector<AutomationPoint>* lanes[] = {&s.pressure, &s.slide, &s.pan};
        s.pressure = n.PressP;
        s.slide = n.SlideP;
        s.pan = n.PanP;
        for (int lane = 0; lane < 3; ++lane)
            spliceRenderedPoints (*lanes[lane], n.ExprLFO, lane);
        // Layers come after the expression LFOs and build on each other: each is rendered onto the
        // lane as the steps before it left it, so changing the order changes the curve.
        for (const auto& layer : n.ExprLayer)
        {
            // A layer with fewer than two points is passed over, and ln 3 has no lane in a stamp.
            if (layer.XG.size () < 2 || layer.ln == 3)
                continue;
            const int index = layer.ln == 0 ? 0 : layer.ln == 1 ? 1 : 2;
            *lanes[index] = renderLayerIntoLane (*lanes[index], index, layer.cb, layer.XG);
        }
        stamp.notes.push_back (std::move (s));
    }
    stamp.createdDate = stampTimestamp (juce::Time::getCurrentTime ());
    // Has to follow the last note added, or the extent would miss notes.
    stamp.recomputeExtent ();
    return stamp;
}

// Draws the pattern in two passes: the first finds the pitch range including the bends, the second
// draws a bar for a straight note and a band along the curve for a bent one.
void Stamp::renderThumbnail (int width, int height, juce::Colour accent)
{
    // With nothing to draw the image is emptied and still counts as up to date.
    if (notes.empty () || width <= 0 || height <= 0)
    {
        thumbnail = {};
        thumbnailDirty = false;
        return;
    }
    thumbnail = juce::Image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (thumbnail);
    g.fillAll (juce::Colour (0xFF0D1117));
    // Keeps the divisions by beats below away from zero.
    const double beats = totalBeats < 0.01 ? 1.0 : totalBeats;
    double hi = pitchSpan, lo = 0.0;
    for (const auto& n : notes)
    {
        if (n.pitchPoints.empty ())
        {
            hi = std::max (hi, (double) n.pitchOffset);
            lo = std::min (lo, (double) n.pitchOffset);
            continue;
        }
        // Bends may leave the range of the plain offsets, so 21 samples along each curve widen it.
        // A peak between two samples can be missed slightly.
        for (int i = 0; i <= 20; ++i)
        {
            const double y = n.pitchOffset + evaluatePitchCurve (n.pitchPoints, i / 20.0);
            hi = std::max (hi, y);
            lo = std::min (lo, y);
        }
    }
    // Both end pitches need a row of their own: a range of 0 to 12 takes 13 rows.
    const double rows = std::max (1.0, hi - lo + 1.0);
    const float w = (float) (width - 6), h = (float) (height - 6);
    // Moves each channel a sixth of the way to white: 0 becomes 42, and 255 stays 255.
    const auto lighten = [] (juce::uint8 c) { return (juce::uint8) (255 - (255 - c) * 0.8333333); };
    const juce::Colour edge (lighten (accent.getRed ()), lighten (accent.getGreen ()), lighten (accent.getBlue ()),
                             accent.getAlpha ());
    const float rowH = std::max (2.0f, h / (float) (rows + 1.0));
    // Image y grows downwards, so the pitch is subtracted from the bottom; the added 0.5 centres
    // it in its row. At height 100 with 13 rows from 0, pitch 0 lands at about 93.4 and pitch 12
    // at about 6.6.
    auto yOf = [&] (double pitch) { return (h + 3.0f) - (float) ((pitch - lo + 0.5) / rows * h); };
    for (const auto& n : notes)
    {
        const float x = (float) (n.beatOffset / beats * w + 3.0);
        // Very short notes stay visible at two pixels.
        const float noteW = std::max (2.0f, (float) (n.lengthBeats / beats * w));
        if (n.pitchPoints.empty ())
        {
            const juce::Rectangle<float> bar (x, yOf (n.pitchOffset) - rowH / 2.0f, noteW, rowH);
            g.setColour (accent);
            g.fillRoundedRectangle (bar, 1.5f);
            g.setColour (edge);
            g.drawRoundedRectangle (bar, 1.5f, 0.5f);
            continue;
        }
        // About one segment for two pixels of width: a note 40 pixels wide gets 20, a tiny one
        // still 8.
        const int segments = std::max (8, (int) (noteW / 2.0f));
        juce::Path band;
        for (int j = 0; j <= segments; ++j)
        {
            const float f = (float) j / (float) segments;
            const float px = f * noteW + x;
            const float py = yOf (n.pitchOffset + evaluatePitchCurve (n.pitchPoints, f));
            j == 0 ? band.startNewSubPath (px, py - rowH / 2.0f) : band.lineTo (px, py - rowH / 2.0f);
        }
        // The lower edge runs backwards from the note's end, so that closing the path joins its
        // start and the outline doesn't cross itself.
        for (int j = segments; j >= 0; --j)
        {
            const float f = (float) j / (float) segments;
            band.lineTo (f * noteW + x, yOf (n.pitchOffset + evaluatePitchCurve (n.pitchPoints, f)) + rowH / 2.0f);
        }
        band.closeSubPath ();
        g.setColour (accent);
        g.fillPath (band);
        g.setColour (edge);
        g.strokePath (band, juce::PathStrokeType (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    thumbnailDirty = false;
}

// Writes to stamp.file, which the caller must have set. A zero microPitch and empty curves are
// left out, and readStampJson restores them by its defaults. Whether a stamp is a factory one
// isn't stored; the reader is told by its caller.
juce::Result writeStampJson (const Stamp& stamp)
{
    auto* root = new juce::DynamicObject ();
    root->setProperty ("name", stamp.name);
    root->setProperty ("version", 1);
    root->setProperty ("totalBeats", stamp.totalBeats);
    root->setProperty ("pitchSpan", stamp.pitchSpan);
    root->setProperty ("createdDate", stamp.createdDate);
    juce::Array<juce::var> tags;
    for (const auto& t : stamp.tags)
        tags.add (t);
    root->setProperty ("tags", tags);
    juce::Array<juce::var> notes;
    for (const auto& n : stamp.notes)
    {
        auto* o = new juce::DynamicObject ();
        o->setProperty ("beatOffset", n.beatOffset);
        o->setProperty ("pitchOffset", n.pitchOffset);
        if (n.microPitch != 0.0)
            o->setProperty ("microPitch", n.microPitch);
        o->setProperty ("lengthBeats", n.lengthBeats);
        o->setProperty ("velocity", n.velocity);
        if (! n.pitchPoints.empty ())
            o->setProperty ("pitchPoints", arrayOf (n.pitchPoints, pitchPointJson));
        if (! n.pressure.empty ())
            o->setProperty ("pressure", arrayOf (n.pressure, curvePointJson));
        if (! n.slide.empty ())
            o->setProperty ("slide", arrayOf (n.slide, curvePointJson));
        if (! n.pan.empty ())
            o->setProperty ("pan", arrayOf (n.pan, curvePointJson));
        notes.add (juce::var (o));
    }
    root->setProperty ("notes", notes);
    return writeFileAtomically (stamp.file, toJsonText (juce::var (root), true, 15));
}

// A refused file yields a stamp without notes and, if problem is given, the reason. A readable
// file with no notes also comes back empty, but leaves problem untouched.
Stamp readStampJson (const juce::File& file, bool isFactory, juce::String* problem)
{
    Stamp stamp;
    stamp.file = file;
    stamp.isFactory = isFactory;
    auto refuse = [&] (const juce::String& why)
    {
        if (problem != nullptr)
            *problem = why;
        // Notes already read are thrown away, so a file is taken whole or not at all.
        stamp.notes.clear ();
        stamp.recomputeExtent ();
        return stamp;
    };
    juce::var root;
    if (const auto read = readJsonFile (file, root, maxStampFileBytes, 64); read.failed ())
        return refuse (read.getErrorMessage ());
    // An unnamed pattern is called after its file, without the extension.
    stamp.name = valueOr (root, "name", file.getFileNameWithoutExtension ()).toString ();
    stamp.createdDate = valueOr (root, "createdDate", juce::String ()).toString ();
    if (const auto* tags = arrayAt (root, "tags"))
        for (const auto& t : *tags)
            stamp.tags.add (t.toString ());
    if (const auto* notes = arrayAt (root, "notes"))
    {
        if (notes->size () > maxStampNotes)
            return refuse ("The pattern holds more than " + juce::String (maxStampNotes) + " notes");
        for (const auto& element : *notes)
        {
            StampNote n;
            n.beatOffset = valueOr (element, "beatOffset", 0.0);
            n.pitchOffset = (int) valueOr (element, "pitchOffset", 0);
            n.microPitch = valueOr (element, "microPitch", 0.0);
            n.lengthBeats = valueOr (element, "lengthBeats", 1.0);
            n.velocity = (int) valueOr (element, "velocity", 100);
            // The chain stops at the first curve that is too long, and that refuses the whole
            // file.
            if (! readPoints (element, "pitchPoints", n.pitchPoints, readPitchPoint)
                || ! readPoints (element, "pressure", n.pressure, readCurvePoint)
                || ! readPoints (element, "slide", n.slide, readCurvePoint)
                || ! readPoints (element, "pan", n.pan, readCurvePoint))
                return refuse ("A curve of the pattern holds more than " + juce::String (maxStampCurvePoints)
                               + " points");
            stamp.notes.push_back (std::move (n));
        }
    }
    // The totalBeats and pitchSpan in the file aren't read; both are worked out again from the
    // notes, so an edited file can't disagree with itself.
    stamp.recomputeExtent ();
    return stamp;
}

juce::File StampLibrary::stampsFolder ()
{
    return checkedChild (currentAppDataFolder (), "Stamps");
}

namespace
{
/** The stamps of one folder in listing order, the files left out with their reasons. Any thread. */
void readFolder (const juce::File& folder, bool isFactory, std::vector<Stamp>& into, juce::StringArray& refused,
                 const std::function<bool ()>& afterEach = {})
{
    // The search doesn't enter subfolders, so the Factory folder isn't listed among the user's
    // stamps and needs its own call.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.qvzstamp", juce::File::findFiles))
    {
        juce::String problem;
        auto stamp = readStampJson (entry.getFile (), isFactory, &problem);
        if (problem.isNotEmpty ())
            refused.add (entry.getFile ().getFileName () + ": " + problem);
        // Files with no notes aren't listed, whether they were refused or merely empty; only the
        // refused ones get a reason.
        if (! stamp.notes.empty ())
            into.push_back (std::move (stamp));
        // Called after every file, refused ones too, so the progress count keeps up with the files
        // found.
        if (afterEach && ! afterEach ())
            return;
    }
}

// Uses the same pattern and depth as readFolder, so that the total and the progress count the same
// files unless the folder changes in between.
int countStampFiles (const juce::File& folder)
{
    int n = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.qvzstamp", juce::File::findFiles))
        n += entry.getFile ().existsAsFile () ? 1 : 0;
    return n;
}
} // namespace

/** One rescan on the helpers: what it reads and what it found. The helper writes stamps and
    refused before it posts the finish; the message thread reads them only after. */
struct StampLibrary::Scan
{
    StampLibrary* owner = nullptr; // message thread; null once the library went or a newer scan began
    juce::File folder;
    std::function<void ()> done, progress;
    // Set on the message thread and polled by the helper after each file and before it posts the
    // finish.
    std::atomic<bool> cancelled{false};
    // The helper counts here while the message thread reads. The numbers serve only as progress
    // and guard no other data, so relaxed access will do.
    std::atomic<int> read{0}, found{0};
    std::vector<Stamp> stamps;
    juce::StringArray refused;
};

StampLibrary::StampLibrary () = default;

StampLibrary::~StampLibrary ()
{
    // The job may outlive the library; detaching it keeps callbacks still queued from reaching a
    // dead owner.
    dropRescan ();
}

// Lets go of a running scan without waiting for it. The helper keeps the Scan alive through its
// own shared pointer, stops at its next check, and callbacks already posted find owner null. The
// done function of a dropped scan isn't called.
void StampLibrary::dropRescan ()
{
    if (scan == nullptr)
        return;
    scan->owner = nullptr;
    scan->cancelled = true;
    scan = nullptr;
    savedDuringScan.clear ();
}

int StampLibrary::filesRead () const noexcept
{
    return scan != nullptr ? scan->read.load (std::memory_order_relaxed) : 0;
}

int StampLibrary::filesFound () const noexcept
{
    return scan != nullptr ? scan->found.load (std::memory_order_relaxed) : 0;
}

// Reads everything before it returns, on the calling thread. The user's stamps come first in the
// list and the factory ones after them.
void StampLibrary::rescan ()
{
    dropRescan ();
    stamps.clear ();
    tagList.clear ();
    refusedFiles.clear ();
    const auto folder = stampsFolder ();
    folder.createDirectory ();
    loadFolder (folder, false);
    if (const auto factory = folder.getChildFile ("Factory"); factory.isDirectory ())
        loadFolder (factory, true);
    rebuildTagList ();
}

// Empties the list at once and fills it when the helper is finished, so searches find nothing in
// between except stamps saved meanwhile. A newer call replaces a running one.
void StampLibrary::startRescan (std::function<void ()> done, std::function<void ()> progress)
{
    dropRescan ();
    stamps.clear ();
    tagList.clear ();
    refusedFiles.clear ();
    auto job = std::make_shared<Scan> ();
    job->owner = this;
    job->folder = stampsFolder ();
    job->done = std::move (done);
    job->progress = std::move (progress);
    // Must be set before the job can finish, because finishRescan accepts only the scan held here.
    scan = job;

    const bool submitted = WorkerPool::process ().submit (
        [job]
        {
            const auto folder = job->folder;
            folder.createDirectory ();
            const auto factory = folder.getChildFile ("Factory");
            job->found = countStampFiles (folder) + (factory.isDirectory () ? countStampFiles (factory) : 0);
            // The list tells how far it got about every hundred files; false stops it.
            const auto afterEach = [&job]
            {
                // fetch_add returns the count before this file, so a remainder of 99 means the
                // 100th, 200th and so on.
                if (job->read.fetch_add (1, std::memory_order_relaxed) % 100 == 99)
                    juce::MessageManager::callAsync (
                        [job]
                        {
                            if (job->owner != nullptr && job->progress)
                                job->progress ();
                        });
                return ! job->cancelled.load (std::memory_order_relaxed);
            };
            readFolder (folder, false, job->stamps, job->refused, afterEach);
            if (factory.isDirectory () && ! job->cancelled)
                readFolder (factory, true, job->stamps, job->refused, afterEach);
            // A cancelled list may be incomplete, so it is never posted.
            if (job->cancelled)
                return;
            juce::MessageManager::callAsync (
                [job]
                {
                    if (job->owner != nullptr)
                        job->owner->finishRescan (job);
                });
        });
    // When the pool refuses the job, the blocking rescan does the work, and done then runs before
    // this method returns. The rescan detaches the unused job first.
    if (! submitted)
    {
        auto finished = std::move (job->done);
        rescan ();
        if (finished)
            finished ();
    }
}

void StampLibrary::finishRescan (const std::shared_ptr<Scan>& finished)
{
    // Guards against a finish that belongs to another scan than the current one.
    if (finished != scan)
        return;
    auto list = std::move (finished->stamps);
    // What was saved meanwhile comes last, once, whether or not the listing already saw its file.
    for (const auto& saved : savedDuringScan)
        list.erase (
            std::remove_if (list.begin (), list.end (), [&saved] (const Stamp& s) { return s.file == saved.file; }),
            list.end ());
    // The finished list replaces the whole of stamps below, so anything saved during the scan has
    // to be added here or it would vanish from the list.
    for (auto& saved : savedDuringScan)
        list.push_back (std::move (saved));
    stamps = std::move (list);
    refusedFiles = finished->refused;
    rebuildTagList ();
    // Taken out and called last, when the scan is cleared and the list complete, so done may
    // search or start another rescan.
    auto done = std::move (finished->done);
    scan = nullptr;
    savedDuringScan.clear ();
    if (done)
        done ();
}

void StampLibrary::loadFolder (const juce::File& folder, bool isFactory)
{
    readFolder (folder, isFactory, stamps, refusedFiles);
}

// Lower case merges "Bass" and "bass" into one entry, and the set puts the entries in order
// without duplicates.
void StampLibrary::rebuildTagList ()
{
    std::set<juce::String> tags; // juce::String compares by code point
    for (const auto& s : stamps)
        for (const auto& t : s.tags)
            tags.insert (t.toLowerCase ());
    tagList.clear ();
    for (const auto& t : tags)
        tagList.add (t);
}

// Returns indices into the list, good only until the list changes. The query may be any part of
// the name or of a tag, the filter must equal a whole tag; both ignore case, both must match, and
// an empty one lets everything through.
std::vector<int> StampLibrary::search (const juce::String& query, const juce::String& tagFilter) const
{
    std::vector<int> found;
    const auto q = query.toLowerCase ();
    for (int i = 0; i < size (); ++i)
    {
        const auto& s = stamps[(size_t) i];
        if (q.isNotEmpty () && ! s.name.toLowerCase ().contains (q))
        {
            bool inTag = false;
            for (const auto& t : s.tags)
                inTag = inTag || t.toLowerCase ().contains (q);
            if (! inTag)
                continue;
        }
        if (tagFilter.isNotEmpty () && ! s.tags.contains (tagFilter, true))
            continue;
        found.push_back (i);
    }
    return found;
}

// Separators and characters with a meaning in paths turn into underscores, then everything outside
// the plain set is dropped: "My Riff: 1/2" becomes "My_Riff__1_2". A name with nothing left
// becomes "stamp".
juce::String stampFileBase (const juce::String& name)
{
    auto base = name;
    for (const auto c : juce::String (" /\\:*?\"<>|"))
        base = base.replaceCharacter (c, '_');
    base = base.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-");
    return base.isEmpty () ? juce::String ("stamp") : base;
}

// Gives the stamp a new file rather than overwriting one, and updates the caller's object with
// file, date and extent. The list takes its copy only after the write succeeded.
juce::Result StampLibrary::saveStamp (Stamp& stamp)
{
    const auto folder = stampsFolder ();
    folder.createDirectory ();
    const auto base = stampFileBase (stamp.name);
    auto candidate = folder.getChildFile (base + ".qvzstamp");
    // Anything of the name, a folder too, is passed over.
    for (int n = 2; candidate.exists () && n < 100000; ++n)
        candidate = folder.getChildFile (base + "_" + juce::String (n) + ".qvzstamp");
    if (candidate.exists ())
        return juce::Result::fail ("No free file name for the pattern in " + folder.getFullPathName ());
    stamp.file = candidate;
    stamp.createdDate = stampTimestamp (juce::Time::getCurrentTime ());
    stamp.recomputeExtent ();
    if (const auto written = writeStampJson (stamp); written.failed ())
        return juce::Result::fail ("The pattern could not be saved: " + written.getErrorMessage ());
    stamps.push_back (stamp);
    // A running scan will replace the list, so finishRescan needs its own copy of this stamp.
    if (scan != nullptr)
        savedDuringScan.push_back (stamp);
    rebuildTagList ();
    return juce::Result::ok ();
}

StampLibrary& stampLibrary ()
{
    // Built on the first call and kept until the program ends.
    static StampLibrary library;
    return library;
}

// Stamps made by fromNotes have 0 here, but offsets read from a file may start elsewhere.
int lowestPitchOffset (const Stamp& stamp) noexcept
{
    if (stamp.notes.empty ())
        return 0;
    int lowest = std::numeric_limits<int>::max ();
    for (const auto& n : stamp.notes)
        lowest = std::min (lowest, (int) n.pitchOffset);
    return lowest;
}

// Adds the notes at the anchors and returns the ids of those really added, so the ids can be fewer
// than the stamp's notes. An empty stamp returns before the undo snapshot and leaves no undo step.
std::vector<int> placeStampNotes (NoteSequence& sequence, const Stamp& stamp, double anchorBeat, int anchorPitch)
{
    std::vector<int> ids;
    if (stamp.notes.empty ())
        return ids;
    sequence.pushUndoSnapshot ();
    NoteSequence::ScopedEdit edit (sequence);
    edit.beginBatch ();
    for (const auto& s : stamp.notes)
    {
        const double start = anchorBeat + s.beatOffset;
        // Written as a negated comparison; zero and negative lengths are skipped along with
        // non-finite times.
        if (! finite (start) || ! finite (s.lengthBeats) || ! (s.lengthBeats > 0.0))
            continue;
        NoteData note;
        // Pitches beyond the MIDI range land on its edge: anchor 120 with offset 12 gives 127.
        // Likewise a start before 0 moves to 0 and keeps its length.
        note.nn = std::clamp (anchorPitch + s.pitchOffset, 0, 127);
        note.start = std::max (start, 0.0);
        note.len = s.lengthBeats;
        note.vel = std::clamp ((int) s.velocity, 1, 127);
        if (s.microPitch != 0.0 && finite (s.microPitch))
            note.mp = std::clamp (s.microPitch, -0.5, 0.5);
        for (const auto& p : s.pitchPoints)
        {
            if (! finite (p.t) || ! finite (p.p))
                continue;
            PitchPoint pt;
            pt.t = p.t;
            pt.p = p.p;
            // One non-finite handle drops all four and the broken flag, but the pitch point itself
            // stays.
            if (handlesWritten (p) && finite (p.hix) && finite (p.hiy) && finite (p.hox) && finite (p.hoy))
            {
                pt.hix = p.hix;
                pt.hiy = p.hiy;
                pt.hox = p.hox;
                pt.hoy = p.hoy;
                pt.broken = p.broken;
            }
            note.PP.push_back (pt);
        }
        sortPointsByTime (note.PP);
        // Unlike the pitch points, a curve point goes entirely if any of its numbers isn't finite.
        // The edited flag is set only when points remain, so an empty lane keeps the new note's
        // own defaults.
        auto lane = [] (const std::vector<AutomationPoint>& from, AutomationCurve& to, bool& edited)
        {
            std::vector<AutomationPoint> kept;
            for (const auto& p : from)
                if (finite (p.t) && finite (p.v) && finite (p.hix) && finite (p.hiy) && finite (p.hox)
                    && finite (p.hoy))
                    kept.push_back (p);
            if (kept.empty ())
                return;
            to = kept;
            edited = true;
        };
        lane (s.pressure, note.PressP, note.prEd);
        lane (s.slide, note.SlideP, note.slEd);
        lane (s.pan, note.PanP, note.paEd);
        ids.push_back (edit.addNote (std::move (note)));
    }
    edit.publish ();
    edit.endBatch ();
    return ids;
}

} // namespace quirkstave
