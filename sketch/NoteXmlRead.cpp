#include "sketch/NoteXml.h"

#include "sketch/XmlNames.h"
#include "sketch/detail/NoteModulationXml.h"
#include "sketch/detail/StoredFormReading.h"

#include <algorithm>
#include <limits>

namespace quirkstave
{
using namespace sketchxml;

namespace
{
using sketchxml::detail::StoredPitchPoint;

/** Files written before the marker existed end a bent curve on a flat return point. */
void repairEndMarker (std::vector<StoredPitchPoint>& points)
{
    if (points.size() < 2)
        return;

    if (std::any_of (points.begin(), points.end(), [] (const StoredPitchPoint& p) { return p.marker != 0; }))
        return;

    auto& last = points.back();
    const auto& before = points[points.size() - 2].point;

    if (last.point.t == 1.0 && last.point.p == 0.0 && ! hasHandles (last.point) && before.p != 0.0)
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
        const double position = entry.substring (0, colon).getDoubleValue();

        if (! std::isfinite (position))
            continue;

        appendCapped (stops, ColourStop { static_cast<float> (std::clamp (position, 0.0, 1.0)),
                                          static_cast<std::uint32_t> (entry.substring (colon + 1).getHexValue32()) });
    }

    if (stops.size() <= 2)
        stops.clear();

    return stops;
}

/** Validated reads keep only a stored 1 as the marker; any other non-zero value turns it off. */
void storePitchPoints (std::vector<StoredPitchPoint>& points, bool validated, PitchCurve& curve)
{
    sortByTime (points, [] (const StoredPitchPoint& p) { return p.point.t; });
    repairEndMarker (points);

    curve.clear();
    curve.reserve (points.size());

    for (auto& stored : points)
    {
        stored.point.org = validated ? stored.marker == 1 : stored.marker != 0;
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
    return readStoredNote (element, false);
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
    notes.reserve (std::min (static_cast<std::size_t> (notesElement.getNumChildElements()), limit));

    // The document's size already bounds its points; the budget guards the sum anyway.
    std::size_t budget = std::numeric_limits<std::size_t>::max();
    juce::String reason;
    std::vector<sketchxml::detail::StoredPitchPoint> pitchPoints;

    for (auto* child : notesElement.getChildIterator())
    {
        if (notes.size() >= limit)
        {
            if (! countPastLimit)
                break;

            ++refused;
            continue;
        }

        // migrateAssignWidthSource gives exactly the "Note" children a source they lack.
        const int implied = widthSource != 0 && isTag (*child, names().Note) ? widthSource + 3 : 0;
        auto& note = notes.emplace_back();
        readStoredNoteInto (*child, note, true, implied, pitchPoints);

        if (! validateNote (note, budget, reason, storedNoteLimits))
        {
            notes.pop_back();
            ++refused;
        }
    }
}
} // namespace

std::vector<NoteData> readNoteList (const juce::XmlElement& notesElement, const NoteListSource* lists,
                                    std::size_t limit, bool countPastLimit, int& refused)
{
    std::vector<NoteData> notes;

    if (const auto* text = lists != nullptr ? lists->find (notesElement) : nullptr)
        readNotesOf (*text, lists->widthSource, limit, countPastLimit, notes, refused);
    else
        readNotesOf (notesElement, 0, limit, countPastLimit, notes, refused);

    return notes;
}

std::vector<NoteData> readNotesXml (const juce::XmlElement& notesElement, int* refusedCount)
{
    int refused = 0;
    auto notes = readNoteList (notesElement, nullptr, std::numeric_limits<std::size_t>::max(), false, refused);

    if (refusedCount != nullptr)
        *refusedCount = refused;

    return notes;
}

} // namespace quirkstave
