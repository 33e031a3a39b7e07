#include "sketch/NoteXml.h"

#include "sketch/XmlNames.h"
#include "sketch/detail/NoteModulationXml.h"

#include <algorithm>
#include <limits>

namespace quirkstave
{
using namespace sketchxml;

namespace
{
/** "0.0000:ff22c55e,...": entries without a ":" after their first character are skipped, and so
    are entries whose position is not a finite number. The position is the text before the first
    ":" (":5:ff" is position 0, colour 0x5ff). One or two stops mean none. */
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

/** A pitch point with the end-marker value its file stored (the low 8 bits of "org"): validation
    tells 1 from larger values, which the model's flag cannot. */
struct StoredPitchPoint
{
    PitchPoint point;
    int marker = 0;
};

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

int readLinkKey (const juce::XmlElement& e, juce::StringRef name)
{
    const int key = readInt (e, name, 0);
    return key < 1 ? 0 : key;
}

int readRatioTerm (const juce::XmlElement& e, juce::StringRef name)
{
    const int term = readInt (e, name, 1);
    return term <= 0 ? 1 : std::min (term, 1000000);
}

void readAttributes (const juce::XmlElement& e, NoteData& note)
{
    const auto& n = names();

    note.nn = readInt (e, n.nn, 60);
    note.mp = readReal (e, n.mp, 0.0);
    note.start = readReal (e, n.start, 0.0);
    note.len = readReal (e, n.len, 1.0);
    note.vel = readInt (e, n.vel, 100);
    note.sgrp = readInt (e, n.sgrp, 0);
    note.jik = readLinkKey (e, n.jik);
    note.jif = readLinkKey (e, n.jif);
    note.jin = readRatioTerm (e, n.jin);
    note.jid = readRatioTerm (e, n.jid);
    note.jim = readInt (e, n.jim, 0) != 0;
    note.och = std::clamp (readInt (e, n.och, 0), 0, 15);
    note.relVel = readInt (e, n.relVel, 64);

    if (e.hasAttribute (n.colA))
    {
        note.hasCustomColours = true;
        note.colA = readColour (e, n.colA, note.colA);
        note.colB = readColour (e, n.colB, 0xFF16A34Au);
        note.colStops = parseColourStops (e.getStringAttribute (n.colStops));
        note.desDef = readFlag (e, n.desDef, false);
    }

    note.ghosted = readFlag (e, n.ghosted, false);
    note.solo = readFlag (e, n.solo, false);
    note.prEd = readFlag (e, n.prEd, false);
    note.slEd = readFlag (e, n.slEd, false);
    note.paEd = readFlag (e, n.paEd, false);

    if (e.hasAttribute (n.lineW))
        note.lineW = toFloat (readReal (e, n.lineW, -1.0));

    if (e.hasAttribute (n.opac))
        note.opac = toFloat (readReal (e, n.opac, 1.0));

    if (e.hasAttribute (n.ptCol))
    {
        note.hasPointColour = true;
        note.ptCol = readColour (e, n.ptCol, note.ptCol);
    }

    if (e.hasAttribute (n.wSrc))
    {
        if (const int source = readInt (e, n.wSrc, 0); source >= 0 && source <= 7)
            note.wSrc = source;

        note.wCC = readInt (e, n.wCC, -1);
        note.wRng = std::clamp (readInt (e, n.wRng, 0), 0, 2);
        note.wInv = readFlag (e, n.wInv, false);
    }

    if (e.hasAttribute (n.exprCol))
    {
        if (const int source = readInt (e, n.exprCol, 0); source >= 0 && source <= 7)
            note.exprCol = source;

        note.exprGrad = readInt (e, n.exprGrad, 0);
        note.exprCCLane = readInt (e, n.exprCCLane, -1);
    }
}

void readChildren (const juce::XmlElement& e, NoteData& note, std::vector<StoredPitchPoint>& pitchPoints,
                   bool regenerateLayers)
{
    const auto& n = names();

    for (auto* child : e.getChildIterator())
    {
        const auto& c = *child;

        if (isTag (c, n.PP))
            appendCapped (pitchPoints,
                          StoredPitchPoint { toPitchPoint (readCurvePointsXml (c)), readInt (c, n.org, 0) & 0xff });
        else if (isTag (c, n.PressP))
            appendCapped (note.PressP, readAutomationPoint (c, n.v, 0.0));
        else if (isTag (c, n.SlideP))
            appendCapped (note.SlideP, readAutomationPoint (c, n.v, 0.0));
        else if (isTag (c, n.PanP))
            appendCapped (note.PanP, readAutomationPoint (c, n.v, 0.0));
        else if (isTag (c, n.ExprGS))
            appendCapped (note.ExprGS,
                          ColourStop { toFloat (readReal (c, n.p, 0.0)), readColour (c, n.c, 0xFFFFFFFFu) },
                          maxModulatorsRead);
        else if (isTag (c, n.LFO))
            appendCapped (note.LFO, readPitchLfo (c), maxModulatorsRead);
        else if (isTag (c, n.ExprLFO))
            appendCapped (note.ExprLFO, readExpressionLfo (c), maxModulatorsRead);
        else if (isTag (c, n.ExprLayer))
        {
            // Only kept layers are generated: the hook's work is not spent on ignored ones.
            ExpressionLayer layer;

            if (readExpressionLayer (c, layer) && appendCapped (note.ExprLayer, std::move (layer), maxModulatorsRead)
                && regenerateLayers)
                generateMissingLayerCurve (note.ExprLayer.back(), note.len);
        }
        else if (isTag (c, n.Chop))
        {
            note.hasChop = true;
            note.Chop = readChop (c);
        }
    }
}

/** A validated read generates the layers later, from clamped numbers only. */
NoteData readNote (const juce::XmlElement& element, bool validated)
{
    NoteData note;
    std::vector<StoredPitchPoint> pitchPoints;
    readAttributes (element, note);
    readChildren (element, note, pitchPoints, ! validated);
    storePitchPoints (pitchPoints, validated, note.PP);
    note.resolveAnchorIndices();
    return note;
}
} // namespace

AutomationPoint readCurvePointsXml (const juce::XmlElement& element)
{
    return readAutomationPoint (element, names().p, 0.0);
}

NoteData readNoteXml (const juce::XmlElement& element)
{
    return readNote (element, false);
}

bool readValidNoteXml (const juce::XmlElement& element, NoteData& note, std::size_t& pointBudget, juce::String& reason,
                       const NoteLimits& limits)
{
    note = readNote (element, true);
    return validateNote (note, pointBudget, reason, limits);
}

std::vector<NoteData> readNotesXml (const juce::XmlElement& notesElement, int* refusedCount)
{
    std::vector<NoteData> notes;
    notes.reserve (static_cast<std::size_t> (notesElement.getNumChildElements()));

    // The document's size already bounds its points; the budget guards the sum anyway.
    std::size_t budget = std::numeric_limits<std::size_t>::max();
    juce::String reason;
    int refused = 0;

    for (auto* child : notesElement.getChildIterator())
    {
        NoteData note;

        if (readValidNoteXml (*child, note, budget, reason, storedNoteLimits))
            notes.push_back (std::move (note));
        else
            ++refused;
    }

    if (refusedCount != nullptr)
        *refusedCount = refused;

    return notes;
}

} // namespace quirkstave
