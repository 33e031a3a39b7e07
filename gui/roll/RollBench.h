#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quirkstave
{

class RollBenchCalls;
class RollPainter;
struct RollPointerContext;

/** What the benchmark asks of a frame: while the sweep is active every paint is painted a second
    time into the stale reference (renderingStaleCheck marks that pass, and a stale check's own
    render), and the playhead's column of each frame is kept. Message thread. */
struct RollBenchSnapshot
{
    bool sweepActive = false, renderingStaleCheck = false;
    juce::Image staleReference;
    std::vector<int> playheadMarks;
};

/** The roll's side of the performance bench: synthetic scrolling, zooming, note drags, delete-pop
    bursts and press-drag-release cycles, one step a bench tick, through the roll's own view calls
    and mouse handlers. It never edits notes by itself. Message thread. */
class RollBench
{
public:
    RollBench (RollPointerContext& context, RollPainter& p, RollBenchSnapshot& snapshot, RollBenchCalls& c) noexcept
        : ctx (context), painter (p), benchSnapshot (snapshot), calls (c)
    {
    }

    /** One tick of a step: 0 scroll X, 1 scroll Y, 2 zoom X, 3 zoom Y, 4 a drag along a closed
        curve, 5 delete-pop bursts, 6 press-drag-release cycles; other steps do nothing. */
    void runBenchStep (int step, int tick);
    /** The end of a run of that step: a held press is released (4, 6), the pops stop (5). */
    void finishBenchRun (int step);
    /** The bench's two callbacks by what it measures (kinds 2 to 11; others do nothing). A kind
        that posts its ticks posts them with this run's number, so a tick arriving after the
        run ended does nothing (it would press again and never let go). */
    void benchTick (int kind, int frame);
    void benchEnd (int kind);

    /** The n-th note a press lands on, and where: -1 when none qualifies (at is then untouched). */
    int benchTargetNote (int n, juce::Point<float>& at) const;
    juce::MouseEvent makeBenchMouseEvent (juce::Point<float> p, bool moved, bool leftButton) const;

    int benchNoteId = -1;
    juce::Point<float> benchPoint;
    std::vector<double> benchPressTimes;

    //==================================================================== the hover sweep (step 7)
    /** A scripted pointer sweep that looks for stale repaints: while it runs every paint is
        mirrored into the roll's snapshot picture, and each tick a fresh full render is compared
        with it in 16 x 16 tiles; a tile that differs three checks in a row is recorded with the
        step that ran, the pointer and the region, the first 16 with a side-by-side PNG. */
    struct SweepStep
    {
        juce::String label;
        std::function<void ()> action;
    };
    void runScriptedHover ();
    void addHoverStep (const juce::String& label, juce::Point<float> p);
    /** 0 move, 1 press (left button), 2 release, through the roll's own handlers. */
    void sendSyntheticMouse (juce::Point<float> p, int kind);
    /** One step of the LFO part of the script on the note's first pitch LFO (codes 0 to 9). */
    void runLfoSweepAction (int noteId, int code);
    /** One stale check. */
    void writeBenchSnapshot ();
    /** Where the sweep's PNGs go (settings folder / AgentPreviews/snapshots); tests point it away. */
    juce::File snapshotFolder () const;
    juce::File snapshotFolderOverride;

    std::vector<SweepStep> sweepSteps;
    juce::String sweepStepLabel, sweepInfo;
    juce::Point<float> syntheticMousePos;
    int staleTileColumns = 0, staleTileRows = 0, staleShotCount = 0;
    std::vector<juce::uint8> staleTileCounts;
    juce::Array<juce::var> staleRecords;

private:
    RollPointerContext& ctx;
    RollPainter& painter;
    RollBenchSnapshot& benchSnapshot;
    RollBenchCalls& calls;
    int run = 0; // raised at each run's end; posted ticks of an earlier run are dropped
    void press (juce::Point<float> p);
    void dragTo (juce::Point<float> p);
    void release ();
    void later (int step, int tick, int delayMs);
    JUCE_DECLARE_NON_COPYABLE (RollBench)
};

} // namespace quirkstave
