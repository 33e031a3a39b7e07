/*
 * Times the reading of a folder of saved themes and the conversion of long colour-stop lists to
 * and from text. Each benchmark builds its input before the timed loop, so the loop covers the
 * conversion or folder read alone.
 */
#include "appearance/SavedThemes.h"
#include "appearance/Theme.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
// A roll refills the saved themes when it is built: 1,000 theme files (goal: 50 ms).
void loadThousandThemes (benchmark::State& state)
{
    const auto folder = juce::File::createTempFile ("themes");
    folder.createDirectory ();
    SavedTheme theme;
    // Assigns only the Skin part of the theme; stops, name and file are filled in separately.
    static_cast<Skin&> (theme) = buildSkins ()[6];
    theme.noteStops = {{0.0f, 0xff000000}, {0.5f, 0xff00ff00}, {1.0f, 0xffffffff}};
    for (int i = 0; i < 1000; ++i)
    {
        theme.name = "Theme " + juce::String (i);
        theme.file = folder.getChildFile ("Theme_" + juce::String (i) + ".qvztheme").getFullPathName ();
        writeThemeJson (theme);
    }
    std::vector<SavedTheme> list;
    for (auto _ : state)
    {
        list.clear ();
        readThemeFolder (list, folder);
        benchmark::DoNotOptimize (list.data ());
    }
    // Taken from the last pass; a count below 1000 shows that some files did not load.
    state.counters["themes"] = (double) list.size ();
    folder.deleteRecursively ();
}

// A stops text of 100,000 stops read and written (goal: 20 ms to read).
void stopsText (benchmark::State& state)
{
    std::vector<ColourStop> stops (100000);
    // 7919 shares no factor with 100000, so each position occurs once, out of order: 0, 0.07919,
    // 0.15838 and so on.
    for (size_t i = 0; i < stops.size (); ++i)
        stops[i] = {(float) ((i * 7919) % 100000) / 100000.0f, 0xff000000u | (juce::uint32) (i * 2654435761u >> 8)};
    const auto text = colourStopsToText (stops);
    for (auto _ : state)
        benchmark::DoNotOptimize (colourStopsFromText (text).size ());
    state.counters["bytes"] = (double) text.getNumBytesAsUTF8 ();
}

void stopsTextWritten (benchmark::State& state)
{
    std::vector<ColourStop> stops (100000, {0.5f, 0xff123456});
    for (auto _ : state)
        benchmark::DoNotOptimize (colourStopsToText (stops).length ());
}
} // namespace

// Wall time, because waiting for the disk would not show in CPU time.
BENCHMARK (loadThousandThemes)->Unit (benchmark::kMillisecond)->UseRealTime ();
BENCHMARK (stopsText)->Unit (benchmark::kMillisecond);
BENCHMARK (stopsTextWritten)->Unit (benchmark::kMillisecond);
