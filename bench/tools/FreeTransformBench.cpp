#include "tools/transform/FreeTransformMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quirkstave;

namespace
{
/** 1,000 bent notes of 8 points under a bent 4 x 4 mesh with one curved node: what one drag step of
    the mesh recomputes. */
void BM_FreeTransformDragStep (benchmark::State& state)
{
    FreeTransformMesh mesh;
    mesh.boxLeft = 0.0;
    mesh.boxRight = 64.0;
    mesh.boxBottom = 48.0;
    mesh.boxTop = 72.0;
    mesh.layFirstGrid ();
    mesh.addSlice (true, 0.33);
    mesh.addSlice (true, 0.66);
    mesh.addSlice (false, 0.5);
    mesh.addSlice (false, 0.75);
    mesh.mode = (int) state.range (0);
    auto& middle = mesh.nodes[(size_t) mesh.nodeIndex (1, 1)];
    middle.x += 3.0;
    middle.y += 2.0;
    auto& h = mesh.nodeHandles[(size_t) mesh.nodeIndex (2, 2)];
    h.custom = true;
    h.toNextColumn = {4.0, 1.0};
    h.toPrevColumn = {-4.0, -1.0};
    for (int i = 0; i < 1000; ++i)
    {
        NoteData n;
        n.id = i + 1;
        n.start = (i % 250) * 0.25;
        n.len = 0.5;
        n.nn = 50 + i % 20;
        for (int k = 0; k < 8; ++k)
        {
            PitchPoint pt;
            pt.t = k / 7.0;
            pt.p = std::sin (k + i) * 0.8;
            n.PP.push_back (pt);
        }
        mesh.savedNotes[n.id] = n;
    }
    NoteData result;
    std::map<int, int> map;
    for (auto _ : state)
    {
        for (const auto& [id, note] : mesh.savedNotes)
        {
            mesh.applyToNote (result, note, &map);
            benchmark::DoNotOptimize (result.PP.data ());
        }
    }
}
} // namespace

BENCHMARK (BM_FreeTransformDragStep)->Arg (0)->Arg (1)->ArgName ("refit")->Unit (benchmark::kMillisecond);
