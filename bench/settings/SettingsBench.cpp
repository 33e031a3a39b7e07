#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"
#include "tests/support/TempHome.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
// A record as a user's would look after a while: lists, theme maps and plug-in window entries.
void fillLikeAUser (AppSettings& settings)
{
    for (int i = 0; i < 8; ++i)
        settings.recentSketches.add ("/home/user/Documents/Corvantis/Quirkstave/Sketch " + juce::String (i) + ".qv");

    for (int i = 0; i < 20; ++i)
        settings.seenNewsIds.add ("news-" + juce::String (i));

    for (int i = 0; i < 6; ++i)
        settings.brushRecentColours.add (0xff102030u + (juce::uint32) i);

    settings.themeGridOpacity["Dark"] = 0.7f;
    settings.themeGridTone["Dark"] = -0.2f;

    for (int i = 0; i < 10; ++i)
    {
        auto* entry = settings.pluginWindowEntry ("Synth " + juce::String (i), true);
        entry->setProperty ("docked", i % 2 == 0);
        entry->setProperty ("w", 800);
        entry->setProperty ("h", 600);
    }

    settings.sessionId = "0123456789abcdef0123456789abcdef";
}

juce::File settingsFileIn (const quirkstave::test::TempHome& home)
{
    const auto folder = home.path ().getChildFile (".config/Corvantis/Quirkstave");
    folder.createDirectory ();
    return folder.getChildFile ("settings.json");
}
} // namespace

// One save: the whole record to single-line JSON, written to a temporary file, synced and renamed.
static void BM_SettingsSave (benchmark::State& state)
{
    quirkstave::test::TempHome home;
    ShortcutRegistry registry;
    AppSettings settings (settingsFileIn (home), registry);
    fillLikeAUser (settings);

    for (auto _ : state)
        if (! settings.save ())
            state.SkipWithError ("save failed");

    state.counters["bytes"] = (double) settings.getSettingsFile ().getSize ();
}
BENCHMARK (BM_SettingsSave)->Unit (benchmark::kMicrosecond);

// The text alone, without the disk.
static void BM_SettingsToJson (benchmark::State& state)
{
    quirkstave::test::TempHome home;
    ShortcutRegistry registry;
    AppSettings settings (settingsFileIn (home), registry);
    fillLikeAUser (settings);

    for (auto _ : state)
        benchmark::DoNotOptimize (settings.toJsonText ());
}
BENCHMARK (BM_SettingsToJson)->Unit (benchmark::kMicrosecond);

// First use with a file in place: create the record, read and parse the file, apply every rule.
static void BM_SettingsFirstUse (benchmark::State& state)
{
    quirkstave::test::TempHome home;
    ShortcutRegistry registry;
    const auto file = settingsFileIn (home);
    {
        AppSettings settings (file, registry);
        fillLikeAUser (settings);
        settings.save ();
    }

    for (auto _ : state)
    {
        ShortcutRegistry fresh;
        benchmark::DoNotOptimize (AppSettings::openAt (file, fresh));
    }
}
BENCHMARK (BM_SettingsFirstUse)->Unit (benchmark::kMicrosecond);

// First use of a new installation: no file, so a session id is made and the file written.
static void BM_SettingsFirstUseWithoutFile (benchmark::State& state)
{
    quirkstave::test::TempHome home;
    const auto file = settingsFileIn (home);

    for (auto _ : state)
    {
        state.PauseTiming ();
        file.deleteFile ();
        state.ResumeTiming ();

        ShortcutRegistry fresh;
        benchmark::DoNotOptimize (AppSettings::openAt (file, fresh));
    }
}
BENCHMARK (BM_SettingsFirstUseWithoutFile)->Unit (benchmark::kMicrosecond);
