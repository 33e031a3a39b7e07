#pragma once

#include "model/Arrangement.h"
#include "model/CCAutomationLane.h"
#include "model/CurvePoints.h"
#include "model/NoteData.h"
#include "sketch/SketchHeader.h"
#include "sketch/SketchSettings.h"
#include "sketch/StatesXml.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quirkstave
{

/** The program's version as documents carry it. */
inline constexpr const char* sketchAppVersion = "0.9.10.6";
inline constexpr const char* sketchSchema = "quirkstave-sketch/1";

/** Lists of a file are read up to these counts; the rest is left out, so that a crafted file
    cannot make the reader allocate without bound. Far above what the program writes. */
namespace sketchlimits
{
constexpr std::size_t maxNotes = 200000;

/** The notes of all lists of a document together (the roll, its States, the patterns and theirs):
    a note writes at least 59 bytes, so no document with more could be saved within
    maxWrittenBytes, and none makes the reader hold more notes than the largest it can accept. */
constexpr std::size_t minWrittenNoteBytes = 59;

/** A document is loaded only when its container writes no more than this (a text of short forms
    can write many times its size); the rest of sketchcontainer::maxBytes is room for what the
    instruments and effects add to a save. */
constexpr std::size_t maxWrittenBytes = 96u * 1024u * 1024u;
constexpr std::size_t maxNotesInAll = maxWrittenBytes / minWrittenNoteBytes;
constexpr std::size_t maxListEntries = 4096; // designs, gradients, markers, extension entries
constexpr std::size_t maxColourStops = 256;
constexpr std::size_t maxTriggerCues = 16;
constexpr std::size_t maxTriggerRoutes = 16;
constexpr std::size_t maxPatterns = 1024;
constexpr std::size_t maxTracks = 1024;
constexpr std::size_t maxClipsPerTrack = 16384;
constexpr std::size_t maxTakeCues = 16384;
constexpr std::size_t maxMarkers = 16384;
constexpr std::size_t maxExtensionValueChars = 262144;
} // namespace sketchlimits

using SharedElement = std::shared_ptr<const juce::XmlElement>;

struct SavedDesign
{
    juce::String name{"Design"};
    std::uint32_t colourA = 0xFF22C55Eu, colourB = 0xFF16A34Au;
    bool gradient = false;
    std::vector<ColourStop> stops;
};

struct SavedExprGradient
{
    juce::String name{"Gradient"};
    std::vector<ColourStop> stops;
};

struct VideoMarker
{
    double t = 0.0;
    juce::String label;
};

/** Per MIDI note number: a custom name, an automatic colour flag and a colour. */
struct CustomNoteSetting
{
    juce::String name;
    bool autoColour = false;
    std::uint32_t colour = 0xFF22C55Eu;
};

/** One mapped automation parameter. */
struct ParamMapping
{
    int index = -1, hostedParam = -1, fxSlot = -1;
    juce::String name;
    double value = 0.0;
};

/** A trigger modulation route as the sketch carries it; a new route holds these values. */
struct TriggerRouteRecord
{
    bool enabled = true;
    int source = 0, sourceCC = 1, target = 0, targetCC = 1;
    bool override = false;
    double anchor = 0.5, outMin = -12.0, outMax = 12.0;
    int bind = 0, boundCue = -1;
    std::vector<AutomationPoint> curve;

    /** Two points without handles, (0, 0) and (1, 1). */
    static std::vector<AutomationPoint> defaultCurve ();
};

/** A MIDI trigger cue as the sketch carries it. */
struct TriggerCueRecord
{
    int note = 60;
    double beat = 0.0, endBeat = -1.0;
    bool allOctaves = false, anyKey = false, enabled = true;
    int colorIndex = 0;
    double loopDur = -1.0, loopBack = -1.0;
    int sync = 0;
    juce::String name;
};

/** One pattern of the arrangement: bound to the live notes (adopt) or with notes of its own. */
struct PatternRecord
{
    int id = 1;
    juce::String name;
    std::int32_t col = 0;
    double len = 4.0;
    bool trig = false;
    bool adopt = false;
    std::optional<std::vector<NoteData>> notes; // own patterns; absent when the element was
    std::optional<StoredStates> states;         // written when there are states
    std::optional<std::vector<CCAutomationLane>> lanes;
};

struct ArrangementRecord
{
    int nextPat = 1, nextClip = 1, nextTrack = 1, armed = 0;
    std::vector<PatternRecord> patterns;
    std::vector<ArrangementTrack> tracks;
    std::vector<ArrangementMarker> markers;
    int refusedNotes = 0; // read: notes of the patterns and their states that validation or the cap left out
};

/** The informational attributes, written for outside readers and never read back. */
struct SketchInfo
{
    juce::String displayName{"Untitled"};
    bool dirty = false;
    int boundPattern = 0, liveState = 0, patternCount = 0, noteCount = 0;
    juce::String nativeSha256; // empty: not written
};

/** The whole sketch document as plain values. Writing takes every part; reading fills the parts
    the document has and leaves the optional ones empty where an element is missing, which is what
    makes a load additive. Elements owned by other parts of the program (the hosted plug-in, the
    effect chain and generator, the voice routes, the theme, the kit, the built-in synth's own
    attributes and children) travel as they are handed over. */
struct SketchDocument
{
    SketchIdentity identity;
    SketchInfo info;
    SketchSettingsRecord settings;

    SharedElement hostedPlugin, fxChain, midiGenerator, voiceRoutes, theme, kit;
    std::optional<std::vector<ParamMapping>> paramMappings;
    std::optional<std::vector<NoteData>> notes;
    std::optional<StoredStates> states;
    std::vector<TriggerRouteRecord> routes;
    std::vector<TriggerCueRecord> cues; // written when not empty
    SharedElement triggerCuesElement;   // read: the element, applied by appendTriggerCues
    std::vector<std::pair<juce::String, juce::String>> synthAttributes;
    std::vector<SharedElement> synthChildren;
    std::optional<std::vector<SavedDesign>> savedDesigns;
    std::vector<VideoMarker> videoMarkers;
    std::optional<std::vector<SavedExprGradient>> savedExprGrads;
    std::optional<std::vector<CCAutomationLane>> lanes;
    std::optional<ArrangementRecord> arrangement;
    std::optional<std::map<juce::String, juce::String>> extensionData;
    std::optional<std::map<int, CustomNoteSetting>> customNotes;
    std::vector<SharedElement> mobile;

    int refusedNotes = 0; // read: notes that validation or the cap left out, in every list
};

/** The root element, attributes and children in the fixed order. Any thread; no side effects. */
std::unique_ptr<juce::XmlElement> writeSketchDocument (const SketchDocument& document);

/** The document in its container, the bytes writeSketchContainer gives for writeSketchDocument's
    tree, with the notes, States and lanes written as text without a tree. Any thread. */
void writeSketchContainer (const SketchDocument& document, juce::MemoryBlock& destination);

/** The size of the container writeSketchContainer gives for the document (it writes it). Any thread. */
std::size_t writtenContainerSize (const SketchDocument& document);

/** Whether writtenContainerSize is at most limit. The note lists are counted at their longest
    without being written (they are moved out and back meanwhile), so only a document near the limit
    is written out. Any thread, the document not shared meanwhile. */
bool writesWithin (SketchDocument& document, std::size_t limit);

/** The document of a root tagged "Quirkstave" or "Quirkbend"; nothing for any other root. The
    tree is read as it stands (apply migrateAssignWidthSource first). Notes go through the note
    validation; every list is capped (sketchlimits). lists, when given, hold the text of the notes
    lists that the tree holds empty (readSketchContainer). Any thread. */
std::optional<SketchDocument> readSketchDocument (const juce::XmlElement& root, bool midiEffectEdition = false,
                                                  const NoteListSource* lists = nullptr);

/** Appends the cues of a "TriggerCues" element to the list: colour slots default to the list's
    size at that moment modulo 8, unnamed cues are named "Trigger " and their number, and nothing
    is appended past 16 cues. Any thread. */
void appendTriggerCues (const juce::XmlElement* element, std::vector<TriggerCueRecord>& list);

/** The routes of the first form present: numbered routes, the four fixed routes of older
    documents, or the three flags of the oldest. At most 16. Any thread. */
std::vector<TriggerRouteRecord> readTriggerRoutes (const juce::XmlElement& root);

//============================================================================== arrangement
/** The stored form of the arrangement. */
std::unique_ptr<juce::XmlElement> writeArrangementXml (const ArrangementRecord& arrangement);
ArrangementRecord readArrangementXml (const juce::XmlElement& element, const NoteListSource* lists = nullptr,
                                      NoteBudget* budget = nullptr);

/** A copy of the arrangement: bound patterns as adopt, own patterns with their notes (without
    previews), States and lanes. Message thread: takes each sequence's mutex briefly. */
ArrangementRecord captureArrangement (const Arrangement& arrangement);

/** Replaces the arrangement with the record (or clears it when there is none): patterns retired,
    adopt patterns bound to the main sequence, clips sorted, and the id counters set to at least
    one above every id loaded. Message thread. */
void applyArrangement (Arrangement& arrangement, const ArrangementRecord* record, NoteSequence& mainSequence);

} // namespace quirkstave
