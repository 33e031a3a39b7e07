#pragma once

#include "model/NoteSequence.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace quirkstave
{

/** One note of a stamp, relative to the stamp's anchor (its earliest start, its lowest pitch). */
struct StampNote
{
    double beatOffset = 0.0;
    std::int32_t pitchOffset = 0;
    double microPitch = 0.0;
    double lengthBeats = 1.0;
    std::int32_t velocity = 100;
    std::vector<PitchPoint> pitchPoints;
    std::vector<AutomationPoint> pressure, slide, pan;
};

/** A saved group of notes (a pattern), one ".qvzstamp" file each. A value; copies share the thumbnail. */
struct Stamp
{
    juce::String name;
    juce::StringArray tags;
    std::vector<StampNote> notes;
    double totalBeats = 0.0;
    std::int32_t pitchSpan = 0;
    std::int32_t noteCount = 0;
    juce::String createdDate;
    juce::Image thumbnail;
    bool thumbnailDirty = true;
    juce::File file;
    bool isFactory = false;

    /** noteCount, totalBeats and pitchSpan from the notes; marks the thumbnail dirty when there are notes. */
    void recomputeExtent ();

    /** A stamp of the notes (model order), anchored on their earliest start and lowest pitch, with
        the rendered LFO points and layers spliced into the curves. Message thread. */
    static Stamp fromNotes (const std::vector<NoteData>& notes);

    /** The preview of the notes, bars and bands in the accent colour on the dark card. Message thread. */
    void renderThumbnail (int width, int height, juce::Colour accent);
};

/** The smallest pitch offset of the stamp's notes (the pitch the others count from), 0 with none. */
int lowestPitchOffset (const Stamp& stamp) noexcept;

/** Local time as "2026-12-28T01:02:03.456+01:00" (or "Z"), in the C locale. */
juce::String stampTimestamp (const juce::Time& time);

/** One line of JSON, written over the stamp's file through a temporary one. */
juce::Result writeStampJson (const Stamp& stamp);

/** The stamp in a file. A file that is too large, too deep or not JSON gives a stamp without notes and
    says why in problem (when given). */
Stamp readStampJson (const juce::File& file, bool isFactory, juce::String* problem = nullptr);

/** Guards against hostile files only: a pattern captured from the roll (a whole sketch's notes, a curve
    with LFOs spliced in) stays far below them, so every pattern the program writes reads back. */
constexpr juce::int64 maxStampFileBytes = 256 * 1024 * 1024;
constexpr int maxStampNotes = 1000000;
constexpr int maxStampCurvePoints = 1 << 22;

/** The user's stamps and the read-only factory ones. One for the process; message thread. */
class StampLibrary
{
public:
    StampLibrary ();
    ~StampLibrary ();

    std::vector<Stamp> stamps;
    juce::StringArray tagList; // lower case, distinct, ascending
    /** Files the last rescan left out, with the reason ("name: why"). */
    juce::StringArray refusedFiles;

    static juce::File stampsFolder ();
    /** Reads both folders now (a rescan running on the helpers is dropped). */
    void rescan ();
    /** The rescan on the process's helper threads: the list empties at once and the files are read
        there, the result swapped in here on the message thread, then done runs (it is not called
        for a rescan that a later one replaced, or when the library went first). progress runs
        here now and then while it reads. Stamps saved meanwhile stay in the list. */
    void startRescan (std::function<void ()> done = {}, std::function<void ()> progress = {});
    /** A rescan runs on the helpers. */
    bool isLoading () const noexcept { return scan != nullptr; }
    /** Of the running rescan: the files read so far and all it found (0 until listed). */
    int filesRead () const noexcept;
    int filesFound () const noexcept;
    void loadFolder (const juce::File& folder, bool isFactory);
    void rebuildTagList ();
    std::vector<int> search (const juce::String& query, const juce::String& tagFilter) const;
    /** Names the file after the stamp ("_2", "_3" ... past anything of that name), stamps the time,
        writes it and, when the write succeeds, appends a copy. The result says why it failed. */
    juce::Result saveStamp (Stamp& stamp);
    int size () const noexcept { return (int) stamps.size (); }

private:
    struct Scan;
    void finishRescan (const std::shared_ptr<Scan>& finished);
    void dropRescan ();

    std::shared_ptr<Scan> scan;
    /** Saved while a rescan reads: kept after its list is swapped in. */
    std::vector<Stamp> savedDuringScan;

    JUCE_DECLARE_NON_COPYABLE (StampLibrary)
};

StampLibrary& stampLibrary ();

/** The base file name of a stamp: unsafe characters as "_", anything outside [A-Za-z0-9_-] dropped,
    "stamp" when nothing is left. */
juce::String stampFileBase (const juce::String& name);

/** Places the stamp's notes in the sequence at the anchor as one undo step and one publication;
    returns the new ids. A stamp note that is not a note (no length, not a finite time) is left out;
    starts before beat 0 are moved to 0 and pitches clamped. Message thread. */
std::vector<int> placeStampNotes (NoteSequence& sequence, const Stamp& stamp, double anchorBeat, int anchorPitch);

} // namespace quirkstave
