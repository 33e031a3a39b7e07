/*
 * Moves an arrangement between three forms: the live Arrangement, a plain ArrangementRecord, and
 * XML. Saving runs captureArrangement and then writeArrangementXml; loading runs
 * readArrangementXml and then applyArrangement. Limits, defaults and minimum lengths are enforced
 * while reading the XML, so applyArrangement takes the record's values as they are, apart from
 * raising the id counters. Patterns marked adopt carry no notes in the XML and are bound to the
 * main sequence on loading.
 */
#include "sketch/SketchDocument.h"

#include "sketch/CCLaneXml.h"
#include "sketch/NoteXml.h"
#include "sketch/XmlValues.h"

#include <algorithm>
#include <limits>

namespace quirkstave
{
using namespace sketchxml;

namespace
{
// Missing, zero and negative counters all become 1, the lowest id the counters hand out: "-3"
// gives 1, "7" gives 7.
int counter (const juce::XmlElement& e, const char* name)
{
    const int v = e.getIntAttribute (name, 1);
    return v < 2 ? 1 : v;
}

// The fallback serves twice, for an absent attribute and for a stored number that is not finite.
double real (const juce::XmlElement& e, const char* name, double fallback)
{
    return finiteOr (e.getDoubleAttribute (name, fallback), fallback);
}

// Looks at direct children and stops at the first match, so a second "Notes" or "Take" beside the
// first is ignored. Returns null when there is none; the pointer belongs to the parent.
const juce::XmlElement* firstTagged (const juce::XmlElement& parent, const char* tag)
{
    for (auto* c : parent.getChildIterator ())
        if (c->getTagName () == tag)
            return c;

    return nullptr;
}

// An empty name, a zero col and an unset mute are left out. readClip supplies the same values for
// absent attributes, so the defaults in the two functions have to stay in step.
void writeClip (ChildListBuilder& track, const ArrangementClip& clip)
{
    auto& c = track.create ("Clip");
    c.setAttribute ("id", clip.id);

    if (clip.name.isNotEmpty ())
        c.setAttribute ("name", clip.name);

    if (clip.col != 0)
        c.setAttribute ("col", (int) clip.col);

    c.setAttribute ("kind", clip.kind);
    setReal (c, "start", finiteOr (clip.start, 0.0));
    setReal (c, "len", finiteOr (clip.len, 4.0));
    c.setAttribute ("pat", clip.pat);
    setReal (c, "patOff", finiteOr (clip.patOff, 0.0));
    c.setAttribute ("loop", clip.loop);

    if (clip.muted)
        setFlag (c, "muted");

    // readClip sets clip.take from the mere presence of this element, so a take is written even
    // when it has no cues.
    if (! clip.take)
        return;

    ChildListBuilder children (c);
    auto& take = children.create ("Take");
    take.setAttribute ("srcPat", clip.srcPat);
    setReal (take, "len", finiteOr (clip.takeLen, 4.0));
    ChildListBuilder cues (take);

    for (const auto& cue : clip.cues)
    {
        auto& e = cues.create ("Cue");
        e.setAttribute ("idx", cue.idx);
        setReal (e, "arm", finiteOr (cue.arm, 0.0));
        setReal (e, "rel", finiteOr (cue.rel, -1.0));
        e.setAttribute ("nn", cue.nn);
        e.setAttribute ("ch", cue.ch);
        e.setAttribute ("vel", cue.vel);
    }
}

ArrangementClip readClip (const juce::XmlElement& c)
{
    ArrangementClip clip;
    clip.id = c.getIntAttribute ("id", 1);
    clip.name = c.getStringAttribute ("name");
    clip.col = c.getIntAttribute ("col", 0);
    // Any kind other than 1 is read as 0, so a stored 7 does not reach the rest of the program.
    clip.kind = c.getIntAttribute ("kind", 0) == 1 ? 1 : 0;
    clip.start = real (c, "start", 0.0);
    // Lengths of zero or below are raised to 0.25, as is anything shorter than that; the same
    // minimum applies to patterns.
    clip.len = std::max (real (c, "len", 4.0), 0.25);
    clip.pat = c.getIntAttribute ("pat", 1);
    clip.patOff = real (c, "patOff", 0.0);
    clip.loop = c.getIntAttribute ("loop", 1);
    clip.muted = c.getBoolAttribute ("muted", false);

    if (auto* take = firstTagged (c, "Take"))
    {
        clip.take = true;
        clip.srcPat = take->getIntAttribute ("srcPat", 0);
        clip.takeLen = real (*take, "len", 4.0);

        for (auto* cue : take->getChildIterator ())
        {
            // Cues past the limit are skipped and the first ones kept; the clip itself is still
            // returned.
            if (cue->getTagName () != "Cue" || clip.cues.size () >= sketchlimits::maxTakeCues)
                continue;

            ClipCue k;
            // For idx, nn and ch an absent attribute reads as -1, which stays distinct from a
            // stored 0.
            k.idx = cue->getIntAttribute ("idx", -1);
            k.arm = real (*cue, "arm", 0.0);
            k.rel = real (*cue, "rel", -1.0);
            k.nn = cue->getIntAttribute ("nn", -1);
            k.ch = cue->getIntAttribute ("ch", -1);
            k.vel = cue->getIntAttribute ("vel", 100);
            clip.cues.push_back (k);
        }
    }

    return clip;
}
} // namespace

// Patterns, tracks and markers are written in that order, but the reader handles each child by its
// tag and does not depend on it. Numbers pass through finiteOr with the same fallbacks the reader
// uses.
std::unique_ptr<juce::XmlElement> writeArrangementXml (const ArrangementRecord& a)
{
    auto e = std::make_unique<juce::XmlElement> ("Arrangement");
    e->setAttribute ("fmt", 1);
    e->setAttribute ("nextPat", a.nextPat);
    e->setAttribute ("nextClip", a.nextClip);
    e->setAttribute ("nextTrack", a.nextTrack);
    e->setAttribute ("armed", a.armed);
    ChildListBuilder children (*e);

    for (const auto& p : a.patterns)
    {
        auto& pe = children.create ("Pattern");
        pe.setAttribute ("id", p.id);
        pe.setAttribute ("name", p.name);

        if (p.col != 0)
            pe.setAttribute ("col", (int) p.col);

        setReal (pe, "len", finiteOr (p.len, 4.0));

        if (p.trig)
            setFlag (pe, "trig");

        // Such a pattern has attributes and no children, since its notes belong to the main
        // sequence. The reader skips the children of an adopt pattern as well.
        if (p.adopt)
        {
            setFlag (pe, "adopt");
            continue;
        }

        ChildListBuilder parts (pe);
        // Written even when there are no notes, because readArrangementXml looks for States only
        // after it has found a Notes element.
        parts.add (writeNotesXml (p.notes ? *p.notes : std::vector<NoteData>{}));

        if (p.states && ! p.states->states.empty ())
            parts.add (writeStatesXml (p.states->states, p.states->currentId, p.states->nextId));

        if (p.lanes && ! p.lanes->empty ())
            parts.add (writeCCLanesXml (*p.lanes));
    }

    for (const auto& t : a.tracks)
    {
        auto& te = children.create ("Track");
        te.setAttribute ("id", t.id);
        te.setAttribute ("name", t.name);

        if (t.col != 0)
            te.setAttribute ("col", (int) t.col);

        if (t.mute)
            setFlag (te, "mute");

        if (t.solo)
            setFlag (te, "solo");

        ChildListBuilder clips (te);

        for (const auto& clip : t.clips)
            writeClip (clips, clip);
    }

    for (const auto& m : a.markers)
    {
        auto& me = children.create ("Marker");
        setReal (me, "beat", finiteOr (m.beat, 0.0));
        me.setAttribute ("name", m.name);
        me.setAttribute ("tsn", m.tsn);
        me.setAttribute ("tsd", m.tsd);
    }

    return e;
}

// Takes the children in document order and hands the same lists and budget pointers to the
// pattern's notes and to its States. A pattern, track or marker beyond its limit matches no branch
// and is dropped, while the other kinds are still read.
ArrangementRecord readArrangementXml (const juce::XmlElement& e, const NoteListSource* lists, NoteBudget* budget)
{
    ArrangementRecord a;
    a.nextPat = counter (e, "nextPat");
    a.nextClip = counter (e, "nextClip");
    a.nextTrack = counter (e, "nextTrack");
    a.armed = e.getIntAttribute ("armed", 0);

    for (auto* c : e.getChildIterator ())
    {
        const auto& tag = c->getTagName ();

        if (tag == "Pattern" && a.patterns.size () < sketchlimits::maxPatterns)
        {
            PatternRecord p;
            p.id = c->getIntAttribute ("id", 1);
            p.name = c->getStringAttribute ("name");
            p.col = c->getIntAttribute ("col", 0);
            p.len = std::max (real (*c, "len", 4.0), 0.25);
            p.trig = c->getBoolAttribute ("trig", false);
            p.adopt = c->getBoolAttribute ("adopt", false);

            if (! p.adopt)
            {
                if (auto* notes = firstTagged (*c, "Notes"))
                {
                    p.notes = readNoteList (*notes, lists, sketchlimits::maxNotes, true, a.refusedNotes, budget);
                    // Nested under the Notes check, so States without a Notes element beside them
                    // are ignored. firstTagged yields null when the pattern has no States, and
                    // that null is passed on.
                    p.states = readStatesXml (firstTagged (*c, "States"), lists, budget);
                    a.refusedNotes += p.states->refusedNotes;
                }

                // Independent of Notes. An empty CCLanes element gives an empty list rather than
                // no list, and applyArrangement then still calls setCCLanes with it.
                if (auto* lanes = firstTagged (*c, "CCLanes"))
                {
                    std::vector<CCAutomationLane> list;

                    for (auto* lane : lanes->getChildIterator ())
                        if (lane->getTagName () == "CCLane" && list.size () < sketchlimits::maxListEntries)
                            list.push_back (readCCLaneXml (*lane));

                    p.lanes = std::move (list);
                }
            }

            a.patterns.push_back (std::move (p));
        }
        else if (tag == "Track" && a.tracks.size () < sketchlimits::maxTracks)
        {
            ArrangementTrack t;
            t.id = c->getIntAttribute ("id", 1);
            t.name = c->getStringAttribute ("name");
            t.col = c->getIntAttribute ("col", 0);
            t.mute = c->getBoolAttribute ("mute", false);
            t.solo = c->getBoolAttribute ("solo", false);

            for (auto* clip : c->getChildIterator ())
                if (clip->getTagName () == "Clip" && t.clips.size () < sketchlimits::maxClipsPerTrack)
                    t.clips.push_back (readClip (*clip));

            // The order of clips in the document is not relied on.
            t.sortClips ();
            a.tracks.push_back (std::move (t));
        }
        else if (tag == "Marker" && a.markers.size () < sketchlimits::maxMarkers)
        {
            ArrangementMarker m;
            m.beat = real (*c, "beat", 0.0);
            m.name = c->getStringAttribute ("name");
            m.tsn = c->getIntAttribute ("tsn", 4);
            m.tsd = c->getIntAttribute ("tsd", 4);
            a.markers.push_back (m);
        }
    }

    return a;
}

// Fills the record with values copied from the arrangement and its sequences; nothing in the
// arrangement is assigned here.
ArrangementRecord captureArrangement (const Arrangement& arrangement)
{
    ArrangementRecord a;
    // Needed to call tracks() and markers() on a const arrangement; both are just copied from at
    // the end.
    auto& live = const_cast<Arrangement&> (arrangement);
    a.nextPat = arrangement.nextPatternId ();
    a.nextClip = arrangement.nextClipId ();
    a.nextTrack = arrangement.nextTrackId ();
    a.armed = arrangement.armed;

    for (const auto& pattern : arrangement.getPatterns ())
    {
        PatternRecord p;
        p.id = pattern->id;
        p.name = pattern->name;
        p.col = pattern->col;
        p.len = pattern->len;
        p.trig = pattern->trig;
        p.adopt = pattern->isLive ();

        // Only a pattern with notes of its own stores them, its States and its lanes.
        if (pattern->hasOwnSequence ())
        {
            auto* seq = pattern->getOwnSequence ();
            p.notes = seq->getNotesWithoutPreview ();

            // Empty States leave p.states unset, which writeArrangementXml omits and
            // applyArrangement turns into a reset.
            if (auto states = seq->getStates (); states != nullptr && ! states->empty ())
                p.states = StoredStates{*states, seq->getCurrentStateId (), seq->getNextStateId (), 0};

            p.lanes = seq->getCCLanesCopy ();
        }

        a.patterns.push_back (std::move (p));
    }

    a.tracks = live.tracks ();
    a.markers = live.markers ();
    return a;
}

// Replaces the whole content of the arrangement. A null record leaves it as clear() made it,
// without touching armed or songDirty.
void applyArrangement (Arrangement& arrangement, const ArrangementRecord* record, NoteSequence& mainSequence)
{
    arrangement.clear ();

    if (record == nullptr)
        return;

    // Track the largest id of each kind as it is added. A stored nextPat of 3 beside a pattern
    // with id 5 ends up as 6; with no patterns, 0 + 1 gives the minimum of 1.
    int highestPattern = 0, highestClip = 0, highestTrack = 0;

    for (const auto& p : record->patterns)
    {
        auto& pattern = arrangement.addPatternWithId (p.id, p.name, p.len);
        pattern.col = p.col;
        pattern.trig = p.trig;
        highestPattern = std::max (highestPattern, p.id);

        // Binding replaces the loading of notes, so the rest of the loop body, which would write
        // into the pattern's sequence, is skipped.
        if (p.adopt)
        {
            pattern.bindSequence (mainSequence);
            continue;
        }

        auto& seq = pattern.getSequence ();

        if (p.notes)
        {
            seq.replaceNotesWithNewIds (*p.notes);
            seq.updateNextSmartLinkGroup ();

            // Replaced notes must not keep States from elsewhere, so a record without any resets
            // them to an empty list, current id 0 and next id 1. A record without notes leaves the
            // sequence's States alone.
            if (p.states)
                seq.setStates (p.states->states, p.states->currentId, p.states->nextId);
            else
                seq.setStates ({}, 0, 1);
        }

        if (p.lanes)
            seq.setCCLanes (*p.lanes);
    }

    for (const auto& t : record->tracks)
    {
        auto& track = arrangement.addTrackWithId (t.id, t.name);
        track.col = t.col;
        track.mute = t.mute;
        track.solo = t.solo;
        highestTrack = std::max (highestTrack, t.id);

        for (const auto& c : t.clips)
        {
            auto& clip = arrangement.addClip (track, c.id, c.pat);
            // addClip is told only the id and the pattern; this assignment brings in the times,
            // name, take and cues, and repeats the same id and pattern.
            clip = c;
            highestClip = std::max (highestClip, c.id);
        }

        // Sorted after the loop, once each clip has the fields copied from the record.
        track.sortClips ();
    }

    for (const auto& m : record->markers)
        arrangement.markers ().push_back (m);

    // A counter below an id the document holds would hand that id out again.
    arrangement.raiseNextIds (std::max (record->nextPat, highestPattern + 1),
                              std::max (record->nextClip, highestClip + 1),
                              std::max (record->nextTrack, highestTrack + 1));
    arrangement.armed = record->armed;
    arrangement.songDirty = true;
}

} // namespace quirkstave
