/*
 * Finds a text about a synth's MPE support and grades it by its wording. findMpeVerdict moves from
 * one source to the next only while the text is still empty, then passes the result to
 * mpeVerdictLevel, so the level depends on the words alone and not on which source supplied them.
 */
#include "gui/editor/EditorWiringSynth.h"
#include "hosting/PluginScanner.h"

namespace quirkstave
{

int mpeVerdictLevel (const juce::String& text)
{
    const auto lower = text.toLowerCase ();
    const auto any = [&lower] (std::initializer_list<const char*> words)
    {
        for (const auto* word : words)
            if (lower.contains (word))
                return true;
        return false;
    };
    // Refusals are tested first because one text can hold phrases of several levels: "Presets
    // ready, but no MPE" gives 2, not 0.
    if (any ({"no mpe", "not supported", "basic midi only"}))
        return 2;
    if (any ({"ready", "out of the box", "mpe presets"}))
        return 0;
    if (any ({"may or may not"}))
        return 3;
    return 1;
}

MpeVerdict findMpeVerdict (PluginScanner& scanner, const juce::String& name)
{
    juce::String text;
    if (! scanner.hasEntries ())
        scanner.loadResults ();
    if (scanner.hasEntries ())
    {
        const auto entries = scanner.getEntries (); // a copy: nothing is compared under the lock
        for (const auto& entry : entries)
            if (entry.name.equalsIgnoreCase (name))
            {
                text = entry.note;
                break;
            }
        // Also reached when the exact match has an empty note, since the loop above stops at that
        // entry either way.
        if (text.isEmpty ())
        {
            // The longest name is the most specific: for "Foo Bar x64", an entry "Foo Bar" beats
            // "Foo". On equal lengths the first entry stays.
            int longest = -1;
            for (const auto& entry : entries)
                if (entry.note.isNotEmpty () && entry.name.isNotEmpty () && name.containsIgnoreCase (entry.name)
                    && entry.name.length () > longest)
                {
                    longest = entry.name.length ();
                    text = entry.note;
                }
        }
    }
    if (text.isEmpty ())
    {
        const auto key = name.toLowerCase ().trim ();
        if (key.isNotEmpty ())
        {
            const auto remote = scanner.getRemoteGuides ();
            // A remote guide whose setup is blank counts as none, so the built-in guide still gets
            // its turn.
            if (const auto r = remote.find (key); r != remote.end () && r->second.setup.trim ().isNotEmpty ())
                text = r->second.setup;
            else if (const auto& builtIn = PluginScanner::builtInGuides (); builtIn.count (key) != 0)
                text = builtIn.at (key).setup;
        }
    }
    if (text.isEmpty ())
        text = name + " may or may not be MPE compatible.\nPlease refer to " + name
               + "'s documentation for MPE setup instructions.";
    return {text, mpeVerdictLevel (text)};
}

} // namespace quirkstave
