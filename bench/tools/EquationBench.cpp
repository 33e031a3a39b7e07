#include "tools/equation/EquationGen.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
/** What one keystroke in the equation panel costs: the preview generated anew, for each built-in
    preset over 16 beats, in Glide (arg 0) and Notes (arg 1) mode (goal: 16 ms). */
void BM_EquationPreviewPerKeystroke (benchmark::State& state)
{
    const auto& presets = equationPresets ();
    const auto& preset = presets[(size_t) state.range (0)];
    EquationGen::Settings settings;
    applyEquationPreset (preset, settings, false);
    settings.lengthBeats = 16.0;
    settings.notesMode = state.range (1) != 0;
    size_t notes = 0;
    for (auto _ : state)
    {
        const auto result = EquationGen::generate (settings);
        notes = result.notes.size ();
        benchmark::DoNotOptimize (result.notes.data ());
    }
    state.SetLabel (preset.name.toStdString ());
    state.counters["notes"] = (double) notes;
}
} // namespace

BENCHMARK (BM_EquationPreviewPerKeystroke)
    ->ArgsProduct ({benchmark::CreateDenseRange (0, 13, 1), {0, 1}})
    ->Unit (benchmark::kMillisecond);
