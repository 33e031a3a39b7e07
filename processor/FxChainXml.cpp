/*
 * Saves the effect chain and the MIDI generator as XML and rebuilds them from it. Saving copies
 * the descriptions first, then asks the lent instances for their states; where a pending, missing
 * or refused plug-in has no instance, its stored description goes back out. Reading parses an
 * element into a StoredSlot, checks file, refusal and nesting depth, marks the place as pending
 * and starts a load whose callback reports success or keeps the description without a plug-in.
 * Both readers belong on the message thread.
 */
#include "model/ThreadContract.h"
#include "processor/FxChain.h"

#include "hosting/PluginLocations.h"

namespace quirkstave
{

// The chain's elements in the sketch document.

namespace
{
// Cuts at backslashes and slashes on any platform: C:\fx\Delay.vst3 gives Delay.vst3. A path with
// neither comes back whole.
juce::String fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
}

juce::String displayNameOf (const juce::String& path)
{
    return fileNameOf (path).upToLastOccurrenceOf (".", false, false);
}

// Tests for an absolute path before building a juce::File, which expects one. A directory counts
// as well, because some plug-in formats are bundles, which are folders on disk.
bool existingFile (const juce::String& path)
{
    return path.isNotEmpty () && juce::File::isAbsolutePath (path)
           && (juce::File (path).existsAsFile () || juce::File (path).isDirectory ());
}
} // namespace

// Decodes JUCE's base64 form: a decimal byte count, a dot and the data. The count is checked
// before decoding because fromBase64Encoding sizes the block from it. The block is empty whenever
// the result is false.
bool FxChain::decodeStoredState (const juce::String& text, juce::MemoryBlock& block)
{
    block.reset ();
    const int dot = text.indexOfChar ('.');
    if (dot <= 0)
        return false;
    const auto prefix = text.substring (0, dot);
    if (! prefix.containsOnly ("0123456789") || prefix.length () > 10)
        return false;
    const auto size = prefix.getLargeIntValue ();
    const auto encoded = (juce::int64) (text.length () - dot - 1);
    // Four characters carry three bytes, and the added 3 leaves room for rounding. For 3.ABCD,
    // encoded is 4 and the bound is 6, so a size of 3 passes; 900.ABCD stops here.
    if (size <= 0 || size > encoded * 3 / 4 + 3)
        return false;
    if (! block.fromBase64Encoding (text) || block.getSize () == 0)
    {
        block.reset ();
        return false;
    }
    return true;
}

// Missing attributes give empty text, switches off, and 1.0 for mix and gain. The levels are
// sanitised here, so describeSlot can store them as they are.
FxChain::StoredSlot FxChain::StoredSlot::from (const juce::XmlElement& c)
{
    StoredSlot d;
    d.file = c.getStringAttribute ("file");
    d.name = c.getStringAttribute ("name");
    d.state = c.getStringAttribute ("state");
    d.bypass = c.getIntAttribute ("bypass") != 0;
    d.recvMidi = c.getIntAttribute ("recvMidi") != 0;
    d.mix = sanitiseMix (c.getDoubleAttribute ("mix", 1.0));
    d.gain = sanitiseGain (c.getDoubleAttribute ("gain", 1.0));
    return d;
}

std::unique_ptr<juce::XmlElement> FxChain::writeXml ()
{
    auto e = std::make_unique<juce::XmlElement> ("FxChain");
    e->setAttribute ("masterGain", (double) masterGain.load ());
    e->setAttribute ("generatorGain", (double) generatorGain.load ());
    // The states are asked for outside the lock (a host may save on its own thread, and a plug-in
    // may need the message thread to answer); the block skips the effects meanwhile. The slots'
    // descriptions are taken under it, with the instances, so a landing plug-in is seen whole.
    struct Described
    {
        juce::String file, name, state;
        bool written = false;
    };
    std::array<Described, numSlots> described;
    lendSlotsWith (
        [this, &described]
        {
            for (size_t i = 0; i < described.size (); ++i)
            {
                const auto& s = slots[i];
                // A slot still loading, or a placeholder, writes the sketch's description back.
                const bool kept = s.pending || (s.missing && s.file.isNotEmpty ());
                described[i] = {s.file, s.name, s.savedState, s.instance != nullptr || kept};
            }
        },
        [this, &e, &described] (const auto& instances)
        {
            for (int i = 0; i < numSlots; ++i)
            {
                auto& s = slots[(size_t) i];
                const auto& d = described[(size_t) i];
                auto* instance = instances[(size_t) i];
                // Empty slots get no element, which is why the index is stored: with slots 0 and 2
                // in use, two elements carry the indices 0 and 2, and readXml puts them back
                // there.
                if (! d.written)
                    continue;
                auto* c = e->createNewChildElement ("Slot");
                c->setAttribute ("index", i);
                c->setAttribute ("file", d.file);
                c->setAttribute ("name", d.name);
                c->setAttribute ("bypass", s.bypass.load () ? "1" : "0");
                c->setAttribute ("recvMidi", s.recvMidi.load () ? "1" : "0");
                c->setAttribute ("mix", (double) s.mix.load ());
                c->setAttribute ("gain", (double) s.gain.load ());
                if (instance != nullptr)
                {
                    juce::MemoryBlock state;
                    instance->getStateInformation (state);
                    c->setAttribute ("state", state.toBase64Encoding ());
                }
                else
                {
                    c->setAttribute ("state", d.state);
                }
            }
        });
    return e;
}

// The element exists even with no generator and then holds the bypass alone. A live instance adds
// its current state; a refused or pending one adds the saved text unchanged.
std::unique_ptr<juce::XmlElement> FxChain::writeGeneratorXml ()
{
    auto e = std::make_unique<juce::XmlElement> ("MidiGenerator");
    e->setAttribute ("bypass", generator.bypass.load () ? "1" : "0");
    juce::String file, name, state;
    bool kept = false;
    lendGeneratorWith (
        [this, &file, &name, &state, &kept]
        {
            file = generator.file;
            name = generator.name;
            state = generator.savedState;
            kept = generator.refused || generator.pending;
        },
        [&e, &file, &name, &state, &kept] (juce::AudioPluginInstance* instance)
        {
            if (instance != nullptr)
            {
                e->setAttribute ("file", file);
                e->setAttribute ("name", name);
                juce::MemoryBlock block;
                instance->getStateInformation (block);
                e->setAttribute ("state", block.toBase64Encoding ());
            }
            else if (kept)
            {
                e->setAttribute ("file", file);
                e->setAttribute ("name", name);
                e->setAttribute ("state", state);
            }
        });
    return e;
}

// Leaves the slot either missing, for a placeholder, or pending, for a load under way. Texts and
// flags change together under the lock, so a save cannot copy half a description. The version goes
// up last, after everything it announces.
void FxChain::describeSlot (int index, const StoredSlot& d, bool placeholder, const juce::String& notice)
{
    auto& s = slots[(size_t) index];
    enter (lock);
    s.missing = placeholder;
    s.pending = ! placeholder;
    s.file = d.file;
    s.name = d.name;
    s.savedState = d.state;
    s.notice = notice;
    lock.exit ();
    s.bypass = d.bypass;
    s.recvMidi = d.recvMidi;
    s.mix = d.mix;
    s.gain = d.gain;
    ++version;
}

// An empty notice, as for an absent file, writes no log line, but onMissingPlugin is told either
// way, with the file name standing in for an empty plug-in name.
void FxChain::makePlaceholder (int index, const StoredSlot& d, const juce::String& notice)
{
    ++loadGeneration[(size_t) index]; // an earlier load of this slot must not land over it
    describeSlot (index, d, true, notice);
    if (notice.isNotEmpty ())
        juce::Logger::writeToLog ("Effect slot " + juce::String (index + 1) + " (" + d.file + "): " + notice);
    if (onMissingPlugin)
        onMissingPlugin (index, d.name.isNotEmpty () ? d.name : displayNameOf (d.file));
}

// The generator's counterpart to describeSlot: it is left either refused or pending, and
// writeGeneratorXml writes the description back in both cases. Bypass is not touched;
// readGeneratorXml sets it beforehand.
void FxChain::keepGenerator (const StoredSlot& d, bool refusedHere, const juce::String& notice)
{
    auto& g = generator;
    enter (g.lock);
    g.refused = refusedHere;
    g.pending = ! refusedHere;
    g.file = d.file;
    g.name = d.name;
    g.savedState = d.state;
    g.notice = notice;
    g.lock.exit ();
    if (notice.isNotEmpty ())
        juce::Logger::writeToLog ("MIDI generator (" + d.file + "): " + notice);
    ++g.version;
}

// Each Slot element with a valid index becomes a placeholder or a load. Plug-ins may land after
// the return, and onRestored runs once for each one that lands, not once for the chain.
void FxChain::readXml (const juce::XmlElement& e, juce::AudioPluginFormatManager& fm, std::function<void ()> onRestored)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    masterGain = sanitiseGain (e.hasAttribute ("masterGain") ? e.getDoubleAttribute ("masterGain") : 1.0);
    generatorGain = sanitiseGain (e.hasAttribute ("generatorGain") ? e.getDoubleAttribute ("generatorGain") : 1.0);

    // A slot still loading for an earlier sketch must not land in this one.
    for (int i = 0; i < numSlots; ++i)
        if (slots[(size_t) i].instance != nullptr || slots[(size_t) i].pending)
            emptySlot (i);

    for (auto* c : e.getChildWithTagNameIterator ("Slot"))
    {
        const int index = c->hasAttribute ("index") ? c->getIntAttribute ("index") : -1;
        if (index < 0 || index >= numSlots)
            continue;
        // Shared because the load callback may run after this loop and the XML element are gone.
        const auto stored = std::make_shared<const StoredSlot> (StoredSlot::from (*c));
        const auto& file = stored->file;

        if (! existingFile (file))
        {
            makePlaceholder (index, *stored, {});
            continue;
        }
        // A plug-in that may not be loaded from here keeps its place, settings and state, so that
        // saving writes them back as they came.
        juce::String loadable;
        if (auto refusal = refusalFor (file, stored->name, fm, loadable); refusal.isNotEmpty ())
        {
            makePlaceholder (index, *stored, refusal);
            continue;
        }
        juce::PluginDescription desc;
        // Limits how deep this plug-in can sit inside its own chains. If no description is found,
        // the load is tried anyway and its callback deals with a failure.
        if (findDescription (loadable, fm, desc) && ownnesting::isOwnPlugin (desc)
            && nestingDepth >= ownnesting::maxDepth)
        {
            makePlaceholder (index, *stored, nestedTooDeep);
            continue;
        }

        // Until the plug-in lands the sketch's description stands for it; one that fails to load
        // (a file that is no plug-in, say) stays a placeholder rather than dropping the slot.
        describeSlot (index, *stored, false, {});
        loadSlot (
            index, loadable, fm,
            [this, index, stored, onRestored] (bool ok, const juce::String& error)
            {
                if (! ok)
                {
                    makePlaceholder (index, *stored, error);
                    return;
                }
                if (onRestored)
                    onRestored ();
            },
            stored);
    }
}

void FxChain::readGeneratorXml (const juce::XmlElement& e, juce::AudioPluginFormatManager& fm,
                                std::function<void ()> onRestored)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const bool bypass = e.getIntAttribute ("bypass") != 0;
    generator.bypass = bypass;
    // Testing the instance alone would not do: a refused or still loading generator may have none,
    // yet its description must go before the new one comes.
    if (generator.name.isNotEmpty () || generator.instance != nullptr || generator.refused || generator.pending)
        unloadGenerator ();
    const auto stored = std::make_shared<const StoredSlot> (StoredSlot::from (e));
    const auto& file = stored->file;
    if (! existingFile (file))
        return;

    juce::String loadable;
    auto refusal = refusalFor (file, stored->name, fm, loadable);
    juce::PluginDescription desc;
    if (refusal.isEmpty () && findDescription (loadable, fm, desc) && ownnesting::isOwnPlugin (desc)
        && nestingDepth >= ownnesting::maxDepth)
        refusal = nestedTooDeep;
    if (refusal.isNotEmpty ())
    {
        keepGenerator (*stored, true, refusal);
        return;
    }

    // Marks the generator pending before the load starts, so that a save in the meantime writes
    // the sketch's description back. A failed load turns pending into refused and keeps the same
    // description.
    keepGenerator (*stored, false, {});
    loadGenerator (
        loadable, fm,
        [this, stored, onRestored] (bool ok, const juce::String& error)
        {
            if (! ok)
            {
                keepGenerator (*stored, true, error);
                return;
            }
            if (onRestored)
                onRestored ();
        },
        stored);
}

} // namespace quirkstave
