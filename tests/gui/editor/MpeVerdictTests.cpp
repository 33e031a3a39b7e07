/*
 * Two tests pin down how a plug-in's MPE verdict is made. One grades a text by its wording into a
 * level from 0 to 3; the other looks up names in a small scanner and checks which source supplies
 * the text. The level is worked out from the text that was found, so the fallback's "may or may
 * not" wording is what gives it level 3.
 */
#include "gui/editor/EditorWiringSynth.h"
#include "hosting/PluginScanner.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (MpeVerdict, TheLevelComesFromTheWordsOfTheText)
{
    struct Case
    {
        const char* text;
        int level;
    };
    // A negative phrase outweighs "ready" in the same text, hence 2 for the per-note case. A text
    // with no telling phrase, the empty one included, gets 1.
    for (const auto& c : {Case{"MPE ready out of the box", 0}, Case{"Ships with MPE presets", 0},
                          Case{"No MPE support", 2}, Case{"Per-note bends not supported, but ready otherwise", 2},
                          Case{"Basic MIDI only", 2}, Case{"X may or may not be MPE compatible.", 3},
                          Case{"Enable MPE in Settings, bend range 48", 1}, Case{"", 1}})
        EXPECT_EQ (mpeVerdictLevel (c.text), c.level) << c.text;
}

TEST (MpeVerdict, TheTextComesFromTheNamedEntryThenTheLongestNameInsideThenTheGuidesThenAFallback)
{
    PluginScanner scanner;
    std::vector<PluginScanner::PluginEntry> entries (4);
    entries[0].name = "Vital", entries[0].note = "MPE ready";
    // "Surge" stands before "Surge XT" and is contained in it, so a search that stopped at the
    // first match would answer "Surge XT Effects" with "short name".
    entries[1].name = "Surge", entries[1].note = "short name";
    entries[2].name = "Surge XT", entries[2].note = "longer name";
    entries[3].name = "Empty Note";
    scanner.setEntries (entries);

    auto v = findMpeVerdict (scanner, "VITAL");
    EXPECT_EQ (v.text, "MPE ready") << "names match without regard to case";
    EXPECT_EQ (v.level, 0);
    EXPECT_EQ (findMpeVerdict (scanner, "Surge XT Effects").text, "longer name");
    EXPECT_EQ (findMpeVerdict (scanner, "Surge Two").text, "short name");

    const auto& builtIn = PluginScanner::builtInGuides ();
    if (! builtIn.empty ())
    {
        const auto& [key, guide] = *builtIn.begin ();
        EXPECT_EQ (findMpeVerdict (scanner, "  " + key.toUpperCase () + " ").text, guide.setup)
            << "the guide tables are keyed by the trimmed lower-case name";
    }
    v = findMpeVerdict (scanner, "Nobody Knows");
    EXPECT_EQ (v.text, "Nobody Knows may or may not be MPE compatible.\nPlease refer to Nobody Knows's documentation "
                       "for MPE setup instructions.");
    EXPECT_EQ (v.level, 3);
}
