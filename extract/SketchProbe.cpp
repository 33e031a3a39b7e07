/*
 * Reads a sketch file's identity, tempo, patterns and note counts from raw bytes into one
 * SketchProbe. The fast reader's tree is used when that reader accepts the bytes; otherwise the
 * container check must pass before JUCE parses the text. Both trees go through the same templated
 * summary, so the two routes share one set of rules. The summary gathers the patterns first, then
 * picks the bound one and copies its counts to the probe. A failure leaves ok false and sets an
 * error text.
 */
#include "extract/SketchProbe.h"

#include "extract/SketchCheck.h"

#include <cmath>

namespace quirkstave
{
namespace
{
/** The parser's boolean reading: 1, t, T, y or Y after leading blanks. */
template <typename Element>
bool readsAsTrue (const Element& e, juce::StringRef name)
{
    return e.getBoolAttribute (name, false);
}

template <typename Element>
double readTempo (const Element& root)
{
    // The order decides when several are present: bpm="0" beside tempo="120" stops at bpm and
    // gives 0.0.
    for (const char* name : {"bpm", "tempo", "tempoBpm", "currentBPM"})
    {
        if (! root.hasAttribute (name))
            continue;

        // Only the first tempo attribute present counts, usable or not.
        const double bpm = root.getDoubleAttribute (name, 0.0);
        return std::isfinite (bpm) && bpm >= 1.0 && bpm <= 999.0 ? bpm : 0.0;
    }

    return 0.0;
}
template <typename Element>
int countNotes (const Element* element)
{
    if (element == nullptr)
        return 0;

    int count = 0;

    for (auto* note : element->getChildWithTagNameIterator ("Note"))
    {
        juce::ignoreUnused (note);
        ++count;
    }

    return count;
}

template <typename Element>
void readStates (const Element* statesElement, PatternSummary& summary)
{
    if (statesElement == nullptr)
        return;

    summary.liveState = statesElement->getIntAttribute ("current", 0);

    for (auto* state : statesElement->getChildWithTagNameIterator ("State"))
    {
        StateSummary s;
        s.id = state->getIntAttribute ("id", 0);

        // A missing id reads as 0 and is dropped like a negative one, so ids 0, 2 and 5 leave two
        // states.
        if (s.id <= 0)
            continue;

        s.name = state->getStringAttribute ("name");
        s.noteCount = countNotes (state->getChildByName ("Notes"));
        summary.states.push_back (std::move (s));
    }
}

template <typename Element>
bool summarise (const Element* root, SketchProbe& probe)
{
    if (root == nullptr || (root->getTagName () != "Quirkstave" && root->getTagName () != "Quirkbend"))
    {
        probe.error = "not a Quirkstave sketch (root)";
        return false;
    }

    // Both are stored before the schema test, so a probe refused for its schema still carries
    // them. A sketch without a schema attribute passes.
    probe.appVersion = root->getStringAttribute ("version");
    probe.schema = root->getStringAttribute ("schema");

    if (probe.schema.isNotEmpty () && probe.schema != "quirkstave-sketch/1")
    {
        probe.error = "unknown sketch schema \"" + probe.schema + "\"";
        return false;
    }

    probe.sketchId = root->getStringAttribute ("sketchId");
    probe.revisionId = root->getStringAttribute ("revisionId");
    probe.parentRevisionId = root->getStringAttribute ("parentRevisionId");
    probe.revisionKind = root->getStringAttribute ("revisionKind");
    probe.createdAt = root->getStringAttribute ("createdAt");
    probe.displayName = root->getStringAttribute ("displayName");
    probe.dirty = readsAsTrue (*root, "dirty");
    probe.bpm = readTempo (*root);

    const int rootNoteCount = countNotes (root->getChildByName ("Notes"));
    const auto* rootStates = root->getChildByName ("States");

    if (auto* arrangement = root->getChildByName ("Arrangement"))
    {
        for (auto* pattern : arrangement->getChildWithTagNameIterator ("Pattern"))
        {
            PatternSummary summary;
            summary.id = pattern->getIntAttribute ("id", -1);
            summary.name = pattern->getStringAttribute ("name");
            // The number reading catches what the first-character test misses: adopt="01" begins
            // with 0 yet has the value 1.
            summary.live = readsAsTrue (*pattern, "adopt") || pattern->getIntAttribute ("adopt", 0) == 1;

            if (summary.live)
            {
                summary.noteCount = rootNoteCount;
                readStates (rootStates, summary);
            }
            else
            {
                summary.noteCount = countNotes (pattern->getChildByName ("Notes"));
                readStates (pattern->getChildByName ("States"), summary);
            }

            // A missing id reads as -1, so a pattern without one is dropped here, live or not.
            if (summary.id >= 0)
                probe.patterns.push_back (std::move (summary));
        }
    }

    // Also reached when an Arrangement exists but none of its patterns has a usable id. From here
    // on the list holds at least one entry, which front () below relies on.
    if (probe.patterns.empty ())
    {
        PatternSummary whole;
        whole.id = 0;
        whole.name = "Sketch";
        whole.live = true;
        whole.noteCount = rootNoteCount;
        readStates (rootStates, whole);
        probe.patterns.push_back (std::move (whole));
    }

    probe.patternCount = static_cast<int> (probe.patterns.size ());

    if (root->hasAttribute ("boundPattern"))
        probe.boundPattern = root->getIntAttribute ("boundPattern", -1);

    // The first live pattern wins, since setting the id makes the test fail for later ones. An
    // attribute of 0 or more is kept even if no pattern has that id.
    for (const auto& summary : probe.patterns)
        if (probe.boundPattern < 0 && summary.live)
            probe.boundPattern = summary.id;

    if (probe.boundPattern < 0)
        probe.boundPattern = probe.patterns.front ().id;

    // With no match the note count stays 0; with two patterns of one id the later one's values
    // stand.
    for (const auto& summary : probe.patterns)
    {
        if (summary.id == probe.boundPattern)
        {
            probe.noteCount = summary.noteCount;
            probe.liveState = summary.liveState;
        }
    }

    // Must follow the loop, so that the root's own value replaces the pattern's.
    if (root->hasAttribute ("liveState"))
        probe.liveState = root->getIntAttribute ("liveState", 0);

    probe.ok = true;
    return true;
}
} // namespace

int countNoteElements (const juce::XmlElement* element)
{
    return countNotes (element);
}

void readPatternStates (const juce::XmlElement* statesElement, PatternSummary& summary)
{
    readStates (statesElement, summary);
}

namespace detail
{
bool summariseSketch (const juce::XmlElement* root, SketchProbe& probe)
{
    return summarise (root, probe);
}

bool summariseSketch (const sketchxml::FastXmlElement* root, SketchProbe& probe)
{
    return summarise (root, probe);
}
} // namespace detail

SketchProbe probeSketch (const void* data, std::size_t size, const juce::String& fileSha256)
{
    SketchProbe probe;
    sketchxml::FastXmlDocument plain;

    if (readPlainSketch (data, size, plain))
    {
        // Set before the summary, so a file refused for its root still reports its hash. One
        // refused by the container check below reports none.
        probe.sha256 = fileSha256.isNotEmpty () ? fileSha256 : sha256Hex (data, size);
        detail::summariseSketch (plain.getRoot (), probe);
        return probe;
    }

    auto check = checkSketchContainer (data, size);

    if (! check.ok)
    {
        probe.error = check.error;
        return probe;
    }

    probe.sha256 = fileSha256.isNotEmpty () ? fileSha256 : sha256Hex (data, size);
    // Null when the text does not parse; the summary then reports the root error.
    auto root = juce::parseXML (check.text);
    detail::summariseSketch (root.get (), probe);
    return probe;
}

} // namespace quirkstave
