/*
 * Rates how well a hosted instrument supports MPE, from text found for its name. findMpeVerdict
 * tries its sources in turn and moves on only while the text is still empty, so the last fallback
 * always leaves something to show. Whatever text wins is graded by mpeVerdictLevel.
 */
#include "hosting/views/MpeVerdict.h"

#include "hosting/PluginScanner.h"

namespace quirkstave
{

int mpeVerdictLevel (const juce::String& text)
{
    const auto t = text.toLowerCase ();
    // Refusals are tested first, so "No MPE, but ready to play" gives 2 and not 0.
    if (t.contains ("no mpe") || t.contains ("not supported") || t.contains ("basic midi only"))
        return 2;
    if (t.contains ("ready") || t.contains ("out of the box") || t.contains ("mpe presets"))
        return 0;
    if (t.contains ("may or may not"))
        return 3;
    // Any other wording lands here, an empty text included.
    return 1;
}

MpeVerdict findMpeVerdict (PluginScanner& scanner, const juce::String& name)
{
    if (! scanner.hasEntries ())
        scanner.loadResults ();
    juce::String text;
    if (scanner.hasEntries ())
    {
        const auto entries = scanner.getEntries ();
        for (const auto& e : entries)
            if (e.name.equalsIgnoreCase (name))
            {
                text = e.note;
                break;
            }
        // Also reached when the exact entry exists but its note is empty.
        if (text.isEmpty ())
        {
            int longest = 0;
            // The longest name wins: for "Pad Lab 2", an entry "Pad Lab" (7) beats "Pad" (3).
            for (const auto& e : scanner.getEntries ())
                if (e.note.isNotEmpty () && e.name.isNotEmpty () && name.containsIgnoreCase (e.name)
                    && e.name.length () > longest)
                {
                    longest = e.name.length ();
                    text = e.note;
                }
        }
    }
    if (text.isEmpty ())
    {
        const auto key = name.toLowerCase ().trim ();
        if (key.isNotEmpty ())
        {
            const auto remote = scanner.getRemoteGuides ();
            if (const auto it = remote.find (key); it != remote.end () && it->second.setup.trim ().isNotEmpty ())
                text = it->second.setup;
            else if (const auto b = PluginScanner::builtInGuides ().find (key);
                     b != PluginScanner::builtInGuides ().end ())
                text = b->second.setup;
        }
    }
    if (text.isEmpty ())
        text = name + " may or may not be MPE compatible.\nPlease refer to " + name
               + "'s documentation for MPE setup instructions.";
    return {text, mpeVerdictLevel (text)};
}

} // namespace quirkstave
