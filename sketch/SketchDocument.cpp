/*
 * Writes a sketch document as XML or in its binary container and reads one back from a root
 * element. Both written forms come from buildDocument, which fixes the order of attributes and
 * children; for the container, the roll's notes, the States and the lanes are empty elements whose
 * text is written straight from the document's values. The size check sets the note lists aside,
 * adds a longest-case count for them to the measured rest, and writes everything only if that
 * gives no clear yes. Reading takes the first child of each known tag and leaves missing parts
 * unset.
 */
#include "sketch/SketchDocument.h"

#include "sketch/CCLaneXml.h"
#include "sketch/NoteXml.h"
#include "sketch/SketchContainer.h"
#include "sketch/SketchSettingsKeys.h"
#include "sketch/XmlValues.h"
#include "sketch/detail/SketchDocumentParts.h"
#include "sketch/detail/StoredFormWriting.h"

#include "sketch/XmlNames.h"
#include "sketch/XmlTextWriter.h"

#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <set>

namespace quirkstave
{
using namespace sketchxml;

namespace
{
using Group = SketchSettingKey::Group;

std::unique_ptr<juce::XmlElement> copyOf (const SharedElement& element)
{
    return element != nullptr ? std::make_unique<juce::XmlElement> (*element) : nullptr;
}

std::unique_ptr<juce::XmlElement> copyTagged (const SharedElement& element, const char* tag)
{
    auto copy = copyOf (element);

    if (copy != nullptr)
        copy->setTagName (tag);

    return copy;
}

bool isSettingKey (const juce::String& name)
{
    static const std::set<juce::String> keys = []
    {
        std::set<juce::String> names;
        for (const auto& key : sketchSettingKeys ())
            names.insert (key.name);
        return names;
    }();
    return keys.count (name) != 0;
}

} // namespace

namespace
{
/** Empty elements that stand where the largest children go, and what writes each of them. */
using StandIns = std::map<const juce::XmlElement*, std::function<void (XmlTextWriter&)>>;

// The stored order of attributes and children is the order of the calls below. Without standIns
// the tree is complete. With it, the three largest parts are empty elements, and the map gets a
// function for each that writes its text later. Those functions refer to d, so d must outlive the
// map and stay unchanged until they have run.
std::unique_ptr<juce::XmlElement> buildDocument (const SketchDocument& d, StandIns* standIns)
{
    // Static because a text writer that refers to it runs after this function has returned; a
    // local vector would be gone by then.
    static const std::vector<NoteData> noNotes;
    const auto large = [standIns] (ChildListBuilder& children, const juce::Identifier& tag, auto makeTree,
                                   std::function<void (XmlTextWriter&)> writeText)
    {
        if (standIns == nullptr)
        {
            children.add (makeTree ());
            return;
        }

        auto& standIn = children.create (tag);
        (*standIns)[&standIn] = std::move (writeText);
    };

    auto root = std::make_unique<juce::XmlElement> ("Quirkstave");
    auto& r = *root;
    r.setAttribute ("version", sketchAppVersion);
    r.setAttribute ("schema", sketchSchema);
    r.setAttribute ("sketchId", d.identity.sketchId);
    r.setAttribute ("revisionId", d.identity.revisionId);
    r.setAttribute ("parentRevisionId", d.identity.parentRevisionId);
    r.setAttribute ("revisionKind", d.identity.revisionKind);
    r.setAttribute ("createdAt", d.identity.createdAt);

    r.setAttribute ("displayName", d.info.displayName);
    r.setAttribute ("dirty", d.info.dirty ? 1 : 0);
    r.setAttribute ("boundPattern", d.info.boundPattern);
    r.setAttribute ("liveState", d.info.liveState);
    r.setAttribute ("patternCount", d.info.patternCount);
    r.setAttribute ("noteCount", d.info.noteCount);

    if (d.info.nativeSha256.isNotEmpty ())
        r.setAttribute ("nativeSha256", d.info.nativeSha256);

    writeSketchSettings (d.settings, r, Group::instance);

    ChildListBuilder children (r);

    if (auto hosted = copyOf (d.hostedPlugin))
        children.add (std::move (hosted));

    // Written even when the document has none, as are Notes and Arrangement: an empty element
    // reads back as an empty part, a missing one as no value at all.
    children.add (parts::writeParamMappings (d.paramMappings ? *d.paramMappings : std::vector<ParamMapping>{}));

    if (auto chain = copyOf (d.fxChain))
        children.add (std::move (chain));

    if (auto generator = copyOf (d.midiGenerator))
        children.add (std::move (generator));

    if (auto voice = copyOf (d.voiceRoutes))
        children.add (std::move (voice));

    const auto& notes = d.notes ? *d.notes : noNotes;
    large (
        children, names ().Notes, [&] { return writeNotesXml (notes); },
        [&notes] (XmlTextWriter& w) { writeNotesXml (w, notes); });

    if (d.states && ! d.states->states.empty ())
    {
        const auto& states = *d.states;
        large (
            children, names ().States, [&] { return writeStatesXml (states.states, states.currentId, states.nextId); },
            [&states] (XmlTextWriter& w) { writeStatesXml (w, states.states, states.currentId, states.nextId); });
    }

    writeSketchSettings (d.settings, r, Group::beforeRoutes);
    parts::writeTriggerRoutes (d.routes, r, children);

    if (! d.cues.empty ())
        children.add (parts::writeTriggerCues (d.cues));

    if (auto theme = copyOf (d.theme))
        children.add (std::move (theme));

    writeSketchSettings (d.settings, r, Group::afterRoutes);

    if (auto kit = copyTagged (d.kit, "BisKit"))
        children.add (std::move (kit));

    for (const auto& [name, value] : d.synthAttributes)
        r.setAttribute (name, value);

    for (const auto& child : d.synthChildren)
        if (auto copy = copyOf (child))
            children.add (std::move (copy));

    writeSketchSettings (d.settings, r, Group::afterSynth);

    if (d.savedDesigns && ! d.savedDesigns->empty ())
        children.add (parts::writeSavedDesigns (*d.savedDesigns));

    // The video path decides, not the markers: with a path an empty list is written too, and
    // without one the markers are left out.
    if (d.settings.videoPath.isNotEmpty ())
        children.add (parts::writeVideoMarkers (d.videoMarkers));

    if (d.savedExprGrads && ! d.savedExprGrads->empty ())
        children.add (parts::writeSavedExprGrads (*d.savedExprGrads));

    if (d.lanes && ! d.lanes->empty ())
    {
        const auto& lanes = *d.lanes;
        large (
            children, names ().CCLanes, [&] { return writeCCLanesXml (lanes); },
            [&lanes] (XmlTextWriter& w) { writeCCLanesXml (w, lanes); });
    }

    children.add (writeArrangementXml (d.arrangement ? *d.arrangement : ArrangementRecord{}));

    if (d.extensionData && ! d.extensionData->empty ())
        children.add (parts::writeExtensionData (*d.extensionData));

    if (d.customNotes && ! d.customNotes->empty ())
        children.add (parts::writeCustomNoteSettings (*d.customNotes));

    for (const auto& kept : d.mobile)
        if (auto copy = copyOf (kept))
            children.add (std::move (copy));

    children.finish ();
    return root;
}
} // namespace

std::unique_ptr<juce::XmlElement> writeSketchDocument (const SketchDocument& d)
{
    return buildDocument (d, nullptr);
}

std::size_t writtenContainerSize (const SketchDocument& d)
{
    juce::MemoryBlock written;
    writeSketchContainer (d, written);
    return written.getSize ();
}

namespace
{
/** At least as many bytes as XmlTextWriter's single-line text for the same calls: names and ints
    as they are written, a real at its longest form, a string as if every byte were escaped. */
class WrittenSizeBound
{
public:
    // Both tags in full, "<x>" and "</x>", take twice the name plus 5 bytes: 15 for "Notes". The
    // short form "<Notes/>" takes 8 and stays under that.
    void open (const juce::Identifier& tag) { bytes += 2 * tag.toString ().getNumBytesAsUTF8 () + 5; }

    void attribute (const juce::Identifier& name, int value)
    {
        char digits[16];
        bytes += named (name) + (std::size_t) (std::to_chars (digits, digits + sizeof (digits), value).ptr - digits);
    }

    void attribute (const juce::Identifier& name, const juce::String& value)
    {
        bytes += named (name) + 6 * value.getNumBytesAsUTF8 (); // "&quot;", or "&#65535;" for 3 bytes
    }

    // formatReal's longest: "-0." and 20 places, or 15 digits with a three-digit exponent.
    void real (const juce::Identifier& name, double) { bytes += named (name) + 24; }

    void close () {}

    std::size_t bytes = 0;

private:
    // The 4 bytes are a space, the equals sign and two quotes.
    static std::size_t named (const juce::Identifier& name) { return name.toString ().getNumBytesAsUTF8 () + 4; }
};

/** Moves the note lists out of a document, counting their bound, and back when it ends. */
class NotesSetAside
{
public:
    // The lists leave in a fixed order: the roll, its States, then each pattern's notes and
    // States. The entries carry no mark of where they came from, so the document must keep its
    // patterns and States until the destructor has run.
    explicit NotesSetAside (SketchDocument& document) : d (document)
    {
        aside (d.notes);
        aside (d.states);

        if (d.arrangement)
            for (auto& pattern : d.arrangement->patterns)
            {
                aside (pattern.notes);
                aside (pattern.states);
            }
    }

    // Walks the document in the constructor's order and takes the next entry wherever a list is
    // set. With notes in patterns 1 and 3 but none in 2, pattern 2 takes no entry and 3 gets its
    // own back.
    ~NotesSetAside ()
    {
        auto list = lists.begin ();
        auto state = states.begin ();
        const auto back = [&] (std::optional<std::vector<NoteData>>& notes)
        {
            if (notes)
                *notes = std::move (*list++);
        };
        const auto backStates = [&] (std::optional<StoredStates>& stored)
        {
            if (stored)
                for (auto& s : stored->states)
                    s.notes = std::move (*state++);
        };
        back (d.notes);
        backStates (d.states);

        if (d.arrangement)
            for (auto& pattern : d.arrangement->patterns)
            {
                back (pattern.notes);
                backStates (pattern.states);
            }
    }

    NotesSetAside (const NotesSetAside&) = delete;
    NotesSetAside& operator= (const NotesSetAside&) = delete;

    std::size_t bound () const noexcept { return sized.bytes; }

private:
    // The list's own tags, written either way, are counted once more.
    void count (const std::vector<NoteData>& notes)
    {
        sized.open (names ().Notes);
        for (const auto& note : notes)
            writeNoteXml (sized, note);
    }

    void aside (std::optional<std::vector<NoteData>>& notes)
    {
        if (! notes)
            return;
        count (*notes);
        lists.push_back (std::move (*notes));
        // The optional stays set with an empty vector, so the destructor still finds a list here.
        // The clear is needed because a moved-from vector has no guaranteed content.
        notes->clear ();
    }

    void aside (std::optional<StoredStates>& stored)
    {
        if (! stored)
            return;
        for (auto& s : stored->states)
        {
            if (s.notes != nullptr)
                count (*s.notes);
            // Null pointers are stored too, which keeps one entry for each state.
            states.push_back (std::move (s.notes));
            s.notes = nullptr;
        }
    }

    SketchDocument& d;
    WrittenSizeBound sized;
    std::vector<std::vector<NoteData>> lists;
    std::vector<NoteSequence::StateNotes> states;
};
} // namespace

// The cheap test can only say yes. With a limit of 100, a bound of 70 and a rest of 25, 25 <= 30
// settles it. With a rest of 40 the true size may still be under 100, so the whole document is
// written and measured.
bool writesWithin (SketchDocument& d, std::size_t limit)
{
    {
        // The inner block ends before the second measurement, so the lists are back in the
        // document by then; the early return puts them back as well.
        const NotesSetAside aside (d);

        // The first test must come first: sizes are unsigned, and limit - bound would wrap to a
        // huge number if the bound were larger.
        if (aside.bound () <= limit && writtenContainerSize (d) <= limit - aside.bound ())
            return true;
    }
    return writtenContainerSize (d) <= limit;
}

void writeSketchContainer (const SketchDocument& d, juce::MemoryBlock& destination)
{
    StandIns standIns;
    const auto root = buildDocument (d, &standIns);

    std::size_t notes = d.notes ? d.notes->size () : 0;

    if (d.states)
        for (const auto& state : d.states->states)
            notes += state.notes != nullptr ? state.notes->size () : 0;

    destination.setSize (0);
    XmlTextWriter w (destination, XmlTextWriter::Layout::singleLine, 4096 + notes * 640);
    const char frame[8] = {}; // magic and length, filled in below
    w.raw (frame, sizeof (frame));
    w.header ();
    w.element (*root,
               [&standIns] (const juce::XmlElement& e, XmlTextWriter& writer)
               {
                   const auto found = standIns.find (&e);

                   if (found == standIns.end ())
                       return false;

                   found->second (writer);
                   return true;
               });
    w.raw ("", 1);

    // The 9 are the eight bytes in front and the one at the end: 1,009 bytes written store a
    // length of 1,000.
    const auto length = static_cast<juce::uint32> (w.size () - 9);

    // Lowest byte first, whatever the machine's own byte order: the magic's 0x56 is the "V" at
    // offset 0, and a length of 1,000 (0x3E8) becomes E8 03 00 00 at offsets 4 to 7.
    for (int i = 0; i < 4; ++i)
    {
        w.at ((std::size_t) i)[0] = static_cast<char> ((sketchcontainer::magic >> (8 * i)) & 0xffu);
        w.at ((std::size_t) (4 + i))[0] = static_cast<char> ((length >> (8 * i)) & 0xffu);
    }

    w.finish ();
}

// The version, the schema and the informational attributes are not looked at here. lists must come
// from the same readSketchContainer call as root, because the Notes elements of that tree may be
// empty.
std::optional<SketchDocument> readSketchDocument (const juce::XmlElement& root, bool midiEffectEdition,
                                                  const NoteListSource* lists)
{
    if (root.getTagName () != "Quirkstave" && root.getTagName () != "Quirkbend")
        return std::nullopt;

    SketchDocument d;
    d.identity.sketchId = root.getStringAttribute ("sketchId");
    d.identity.revisionId = root.getStringAttribute ("revisionId");
    d.identity.parentRevisionId = root.getStringAttribute ("parentRevisionId");
    d.identity.revisionKind = root.getStringAttribute ("revisionKind");
    d.identity.createdAt = root.getStringAttribute ("createdAt");
    d.settings = readSketchSettings (root, midiEffectEdition);

    // The synth's own attributes are kept as text, in the order found. The prefix alone does not
    // decide: a name that is also a setting key belongs to the settings and would otherwise travel
    // in both places.
    for (const auto& a : sketchxml::attributesOf (root))
    {
        const auto& name = a.name.toString ();

        if (name.startsWith ("bis") && ! isSettingKey (name))
            d.synthAttributes.emplace_back (name, a.value);
    }

    const auto share = [] (const juce::XmlElement& e) { return std::make_shared<const juce::XmlElement> (e); };
    // Indexed by Tag; its 17 tags fit the 32 places. Null means that the document has no such
    // element.
    const juce::XmlElement* firstOf[32] = {};
    enum Tag
    {
        hostedPlugin,
        paramMappings,
        fxChain,
        midiGenerator,
        voiceRoutes,
        notes,
        states,
        triggerCues,
        theme,
        kit,
        savedDesigns,
        videoMarkers,
        savedExprGrads,
        ccLanes,
        arrangement,
        extData,
        customNotes,
        tagCount
    };
    // In the order of Tag: a new part needs its entry at the same position in both.
    static const char* const tags[tagCount] = {
        "HostedPlugin",   "ParamMappings", "FxChain",     "MidiGenerator", "VoiceRoutes",       "Notes",
        "States",         "TriggerCues",   "Theme",       "BisKit",        "SavedDesigns",      "videoMarkers",
        "SavedExprGrads", "CCLanes",       "Arrangement", "ExtSketchData", "CustomNoteSettings"};

    for (auto* child : root.getChildIterator ())
    {
        const auto& tag = child->getTagName ();

        if (tag == "Mobile")
        {
            d.mobile.push_back (share (*child));
            continue;
        }

        if (tag == "BisModRoutes" || tag == "BisFx")
        {
            d.synthChildren.push_back (share (*child));
            continue;
        }

        // The first element of a tag wins; repeats and unknown tags are ignored. The tags handled
        // above may occur many times, so each of those elements is kept.
        for (int t = 0; t < tagCount; ++t)
            if (firstOf[t] == nullptr && tag == tags[t])
                firstOf[t] = child;
    }

    const auto sharedOrNull = [&] (int t) { return firstOf[t] != nullptr ? share (*firstOf[t]) : SharedElement (); };
    d.hostedPlugin = sharedOrNull (hostedPlugin);
    d.fxChain = sharedOrNull (fxChain);
    d.midiGenerator = sharedOrNull (midiGenerator);
    d.voiceRoutes = sharedOrNull (voiceRoutes);
    d.theme = sharedOrNull (theme);
    d.kit = sharedOrNull (kit);
    // Kept as an element because appendTriggerCues needs the list it is to add to; cues stays
    // empty after a read.
    d.triggerCuesElement = sharedOrNull (triggerCues);

    if (firstOf[paramMappings] != nullptr)
        d.paramMappings = parts::readParamMappings (*firstOf[paramMappings]);

    // Every list is held to the cap, and all of them together to the document's.
    NoteBudget budget{sketchlimits::maxNotes, sketchlimits::maxNotesInAll};

    // The roll is read first, then the States, then the arrangement, all with the same budget, so
    // in a document that exceeds it the later lists are the ones cut. refusedNotes adds up over
    // all three.
    if (firstOf[notes] != nullptr)
        d.notes = readNoteList (*firstOf[notes], lists, sketchlimits::maxNotes, true, d.refusedNotes, &budget);

    if (firstOf[states] != nullptr)
    {
        d.states = readStatesXml (firstOf[states], lists, &budget);
        d.refusedNotes += d.states->refusedNotes;
    }

    d.routes = readTriggerRoutes (root);

    if (firstOf[savedDesigns] != nullptr)
        d.savedDesigns = parts::readSavedDesigns (*firstOf[savedDesigns]);

    if (firstOf[videoMarkers] != nullptr)
        d.videoMarkers = parts::readVideoMarkers (*firstOf[videoMarkers]);

    if (firstOf[savedExprGrads] != nullptr)
        d.savedExprGrads = parts::readSavedExprGrads (*firstOf[savedExprGrads]);

    // An element without lanes still sets an empty list, unlike a missing element. Lanes past the
    // cap are skipped.
    if (firstOf[ccLanes] != nullptr)
    {
        std::vector<CCAutomationLane> lanes;

        for (auto* lane : firstOf[ccLanes]->getChildIterator ())
            if (lane->getTagName () == "CCLane" && lanes.size () < sketchlimits::maxListEntries)
                lanes.push_back (readCCLaneXml (*lane));

        d.lanes = std::move (lanes);
    }

    if (firstOf[arrangement] != nullptr)
    {
        d.arrangement = readArrangementXml (*firstOf[arrangement], lists, &budget);
        d.refusedNotes += d.arrangement->refusedNotes;
    }

    if (firstOf[extData] != nullptr)
        d.extensionData = parts::readExtensionData (*firstOf[extData]);

    if (firstOf[customNotes] != nullptr)
        d.customNotes = parts::readCustomNoteSettings (*firstOf[customNotes]);

    return d;
}

std::vector<AutomationPoint> TriggerRouteRecord::defaultCurve ()
{
    AutomationPoint last;
    last.t = 1.0;
    last.v = 1.0;
    return {AutomationPoint{}, last};
}

} // namespace quirkstave
