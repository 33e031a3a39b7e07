#include "sketch/NoteXml.h"

#include "model/WorkerPool.h"
#include "sketch/XmlNames.h"
#include "sketch/detail/NoteModulationXml.h"
#include "sketch/detail/StoredFormReading.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>

namespace quirkstave
{
using namespace sketchxml;

namespace
{
using sketchxml::detail::StoredPitchPoint;

/** Files written before the marker existed end a bent curve on a flat return point. The
    extraction's read judges the end by the time its validation keeps (0..1): judged by a time
    past 1, the curve would be marked only when its save is read again. The program's documents
    keep the time as stored. */
void repairEndMarker (std::vector<StoredPitchPoint>& points, bool validated)
{
    if (points.size () < 2)
        return;

    if (std::any_of (points.begin (), points.end (), [] (const StoredPitchPoint& p) { return p.marker != 0; }))
        return;

    auto& last = points.back ();
    const auto& before = points[points.size () - 2].point;

    const double end = validated ? std::clamp (last.point.t, 0.0, 1.0) : last.point.t;

    if (end == 1.0 && last.point.p == 0.0 && ! hasHandles (last.point) && before.p != 0.0)
        last.marker = 1;
}

} // namespace

namespace sketchxml::detail
{
std::vector<ColourStop> parseColourStops (const juce::String& text)
{
    std::vector<ColourStop> stops;
    auto entries = juce::StringArray::fromTokens (text, ",", {});

    for (const auto& entry : entries)
    {
        if (entry.indexOfChar (1, ':') < 1)
            continue;

        const int colon = entry.indexOfChar (':');
        const double position = entry.substring (0, colon).getDoubleValue ();

        if (! std::isfinite (position))
            continue;

        appendCapped (stops, ColourStop{static_cast<float> (std::clamp (position, 0.0, 1.0)),
                                        static_cast<std::uint32_t> (entry.substring (colon + 1).getHexValue32 ())});
    }

    if (stops.size () <= 2)
        stops.clear ();

    return stops;
}

/** Any marker other than 0 counts as set, and the save writes it as 1. The extraction keeps only a
    stored 1: any other value counts as none there, before the repair too. */
void storePitchPoints (std::vector<StoredPitchPoint>& points, StoredRead read, PitchCurve& curve)
{
    sortByTime (points, [] (const StoredPitchPoint& p) { return p.point.t; });

    if (read == StoredRead::extraction)
        for (auto& stored : points)
            stored.marker = stored.marker == 1 ? 1 : 0;

    repairEndMarker (points, read == StoredRead::extraction);

    curve.clear ();
    curve.reserve (points.size ());

    for (auto& stored : points)
    {
        stored.point.org = stored.marker != 0;
        curve.push_back (stored.point);
    }
}

} // namespace sketchxml::detail

AutomationPoint readCurvePointsXml (const juce::XmlElement& element)
{
    return readCurvePoint (element);
}

NoteData readNoteXml (const juce::XmlElement& element)
{
    return readStoredNote (element, StoredRead::asStored);
}

bool readValidNoteXml (const juce::XmlElement& element, NoteData& note, std::size_t& pointBudget, juce::String& reason,
                       const NoteLimits& limits)
{
    return readValidStoredNote (element, note, pointBudget, reason, limits);
}

bool readValidNoteXml (const FastXmlElement& element, NoteData& note, std::size_t& pointBudget, juce::String& reason,
                       const NoteLimits& limits)
{
    return readValidStoredNote (element, note, pointBudget, reason, limits);
}

namespace
{
template <typename Element>
void readNotesOf (const Element& notesElement, int widthSource, std::size_t limit, bool countPastLimit,
                  std::vector<NoteData>& notes, int& refused)
{
    notes.reserve (std::min (static_cast<std::size_t> (notesElement.getNumChildElements ()), limit));

    // The document's size already bounds its points; the budget guards the sum anyway.
    std::size_t budget = std::numeric_limits<std::size_t>::max ();
    juce::String reason;
    std::vector<sketchxml::detail::StoredPitchPoint> pitchPoints;

    for (auto* child : notesElement.getChildIterator ())
    {
        if (notes.size () >= limit)
        {
            if (! countPastLimit)
                break;

            ++refused;
            continue;
        }

        // migrateAssignWidthSource gives exactly the "Note" children a source they lack.
        const int implied = widthSource != 0 && isTag (*child, names ().Note) ? widthSource + 3 : 0;
        auto& note = notes.emplace_back ();
        readStoredNoteInto (*child, note, StoredRead::checked, implied, pitchPoints);

        if (! checkStoredNote (note, budget, reason, storedNoteLimits))
        {
            notes.pop_back ();
            ++refused;
        }
    }
}
} // namespace

namespace
{
/** A stretch of one list's notes, read into the places they take in it. */
struct NoteRange
{
    std::vector<const sketchxml::FastXmlElement*>* children;
    std::vector<NoteData>* notes;
    std::vector<char>* kept;
    int widthSource;
    std::size_t from, to;
};

void readRange (const NoteRange& range)
{
    std::size_t budget = std::numeric_limits<std::size_t>::max (); // as one reader's: the sum is bounded
    juce::String reason;
    std::vector<sketchxml::detail::StoredPitchPoint> pitchPoints;

    for (auto i = range.from; i < range.to; ++i)
    {
        const auto& child = *(*range.children)[i];
        const int implied = range.widthSource != 0 && isTag (child, names ().Note) ? range.widthSource + 3 : 0;
        auto& note = (*range.notes)[i];
        readStoredNoteInto (child, note, StoredRead::checked, implied, pitchPoints);
        (*range.kept)[i] = checkStoredNote (note, budget, reason, storedNoteLimits) ? 1 : 0;
    }
}

/** Runs every range, on the calling thread and the process's helpers. The first range's
    exception (in list order) reaches the caller. */
void readRanges (const std::vector<NoteRange>& ranges, std::size_t notes)
{
    constexpr std::size_t notesPerHelper = 2000;
    if (notes < notesPerHelper || ranges.size () < 2)
    {
        for (const auto& range : ranges)
            readRange (range);
        return;
    }

    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> failures (ranges.size ());
    shareOut (static_cast<int> (ranges.size ()),
              [&] (int i)
              {
                  if (failed.load (std::memory_order_relaxed))
                      return;
                  try
                  {
                      readRange (ranges[static_cast<std::size_t> (i)]);
                  }
                  catch (...)
                  {
                      failures[static_cast<std::size_t> (i)] = std::current_exception ();
                      failed = true;
                  }
              });

    for (const auto& failure : failures)
        if (failure != nullptr)
            std::rethrow_exception (failure);
}
} // namespace

void readNoteLists (std::vector<NoteListRead>& reads, const NoteListSource* lists, NoteBudget* budget)
{
    // Lists held in text with no more children than their limit are read in stretches at once:
    // the limit cannot cut them, so each note's place and verdict are what one pass gives.
    constexpr std::size_t notesPerRange = 1024;
    std::vector<std::vector<const sketchxml::FastXmlElement*>> children (reads.size ());
    std::vector<std::vector<char>> kept (reads.size ());
    std::vector<NoteRange> ranges;
    std::size_t total = 0;

    for (std::size_t r = 0; r < reads.size (); ++r)
    {
        auto& read = reads[r];
        read.notes.clear ();
        read.refused = 0;
        const auto* text = lists != nullptr && read.element != nullptr ? lists->find (*read.element) : nullptr;

        // The budget is handed out in list order before any list is read.
        if (budget != nullptr)
        {
            const auto count = static_cast<std::size_t> (
                text != nullptr ? text->getNumChildElements ()
                                : (read.element != nullptr ? read.element->getNumChildElements () : 0));
            read.limit = std::min ({read.limit, budget->perList, budget->left});
            read.countPastLimit = true;
            budget->left -= std::min (count, read.limit);
        }

        if (text == nullptr || static_cast<std::size_t> (text->getNumChildElements ()) > read.limit)
        {
            if (text != nullptr)
                readNotesOf (*text, lists->widthSource, read.limit, read.countPastLimit, read.notes, read.refused);
            else if (read.element != nullptr)
                readNotesOf (*read.element, 0, read.limit, read.countPastLimit, read.notes, read.refused);

            continue;
        }

        auto& list = children[r];
        list.reserve (static_cast<std::size_t> (text->getNumChildElements ()));

        for (auto* child : text->getChildIterator ())
            list.push_back (child);

        read.notes.resize (list.size ());
        kept[r].assign (list.size (), 0);
        total += list.size ();

        for (std::size_t from = 0; from < list.size (); from += notesPerRange)
            ranges.push_back ({&list, &read.notes, &kept[r], lists->widthSource, from,
                               std::min (list.size (), from + notesPerRange)});
    }

    if (! ranges.empty ())
        readRanges (ranges, total);

    for (std::size_t r = 0; r < reads.size (); ++r)
    {
        auto& notes = reads[r].notes;
        const auto& flags = kept[r];

        if (flags.empty ())
            continue;

        std::size_t out = 0;

        for (std::size_t i = 0; i < notes.size (); ++i)
        {
            if (flags[i] == 0)
                continue;

            if (out != i)
                notes[out] = std::move (notes[i]);

            ++out;
        }

        reads[r].refused += static_cast<int> (notes.size () - out);
        notes.erase (notes.begin () + static_cast<std::ptrdiff_t> (out), notes.end ());
    }
}

std::vector<NoteData> readNoteList (const juce::XmlElement& notesElement, const NoteListSource* lists,
                                    std::size_t limit, bool countPastLimit, int& refused, NoteBudget* budget)
{
    std::vector<NoteListRead> reads (1);
    reads[0].element = &notesElement;
    reads[0].limit = limit;
    reads[0].countPastLimit = countPastLimit;
    readNoteLists (reads, lists, budget);
    refused += reads[0].refused;
    return std::move (reads[0].notes);
}

std::vector<NoteData> readNotesXml (const juce::XmlElement& notesElement, int* refusedCount)
{
    int refused = 0;
    auto notes = readNoteList (notesElement, nullptr, std::numeric_limits<std::size_t>::max (), false, refused);

    if (refusedCount != nullptr)
        *refusedCount = refused;

    return notes;
}

} // namespace quirkstave
