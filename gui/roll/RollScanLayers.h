#pragma once

#include "gui/paint/RollPass.h"
#include "gui/paint/ScanLayerPaint.h"
#include "scan/ScanTrace.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace quirkstave
{

class RollPainter;
class RollTick;
class ScanLayerCalls;
struct RollPointerContext;
struct RollView;
struct RollGeometry;
class AudioLayerSet;
struct AudioLayer;
namespace scan
{
class SpectralAnalyzer;
struct SpectralAnalysisSnapshot;
} // namespace scan

struct ScanDialogState;
struct ScanPanelState;

/** A tempo written in an audio file's name without folder and extension ("Lead 128bpm",
    "loop 92 BPM take2", "drums 140.5"), 0 when there is none. Any thread. */
double guessBpmFromName (const juce::String& name);

/** The roll's side of the scan layers: adding a layer (at most 8), following the current one,
    removing them all, repainting when an analyser has a new image, and opening the Scan Audio
    dialog for a file with the tempo its name gives. The layers are the processor's (its layer set
    analyses and plays them); without a processor there are none. Message thread. */
class RollScanLayers
{
public:
    static constexpr int maxLayers = 8;
    /** Installs the Scan panel's, the extraction preview's and the trace's painters in the
        painter; the tick is restarted while an analysis runs. */
    RollScanLayers (RollPointerContext& context, RollPainter& painter, RollTick& rollTick, ScanLayerCalls& calls);

    /** Adds a layer and starts its analysis; false when nothing was added (an empty path, a
        folder, or no room: a notice says so, and a temporary file is deleted). */
    bool addScanLayer (const juce::String& path, double audioBpm, double startBeat, const juce::String& displayName,
                       int kind, bool replaceActive, bool temporaryFile, double matchBpm, int channel, int fftDetail,
                       double sectionStart = -1.0, double sectionEnd = -1.0);
    void refreshActiveScanLayer ();
    /** Removes every layer (the Scan panel's CLEAR). */
    void clearActiveScan ();
    /** The analysing box's cross: while the current layer still loads, a press inside `cross`
        asks its scan to stop (true: the press is taken). */
    bool cancelPress (juce::Rectangle<float> cross, juce::Point<float> p);
    /** Gives every analyser an image-ready callback that repaints the roll, if it still exists. */
    void wireLayerRepaints ();
    void openScanDialogForFile (const juce::String& path);
    /** The latest end of a visible, analysed layer in beats (0 when none). */
    double contentBeats () const;
    /** The layers as a frame draws them. */
    void fillView (RollView& view) const;
    /** Hands the fine renders a frame asked for (or dropped) on to the layers' analysers: a
        fine image of the view for a layer drawn finely; a coarse one drops its fine view. */
    void handOn (const std::vector<ScanFineRequest>& requests);
    /** The roll tick's tempo step (run also while a Perform stroke holds the rest of the tick
        back): layers that follow the tempo are re-timed once it has held still for 400 ms. */
    void followTempo (double tempoBpm, double nowHiResMs);
    /** The roll tick's scan step: when the current layer's analysis ends, a capped source says so
        and the view centres on the pitch it found (once asked to); the progress box follows the
        active layer, and every tick repaints while any layer analyses. True while one does. */
    bool finishScans ();
    /** Where the view scrolls to centre a pitch (rows as the geometry has them). Any thread. */
    static float centredScrollFor (const RollGeometry& geometry, double pitch) noexcept;
    /** "Scanned the first 10:00 of 10:30" as m:ss of whole seconds. Any thread. */
    static juce::String cappedScanTitle (double scannedSeconds, double sourceSeconds);
    /** The notice title when a scan ended short of its source (by more than half a second), else
        empty. Any thread. */
    static juce::String endOfScanNotice (double scannedSeconds, double sourceSeconds);
    bool centrePending = false, wasRunning = false;
    double tempoSeen = 0.0, tempoChangedAt = 0.0;

    /** The processor's layer set (null without a processor) and its current layer. */
    AudioLayerSet* layerSet () const noexcept;
    AudioLayer* currentLayer () const noexcept;
    /** Whether a layer draws the sharper picture of the view (the Scan panel's "Fine view", the
        layer's analyzer keeps it; on when the layer is added). Message thread. */
    bool fineView (int layerId) const noexcept;
    void setFineView (int layerId, bool on);

    scan::SpectralAnalyzer* activeAnalyzer = nullptr;
    int activeLayerId = -1;
    struct Flags
    {
        bool layersChanged = false, analysing = false, shown = false;
    } ui;
    // The Scan Audio dialog (painted by the roll while open; gui/roll/RollScanDialog.h). bpmFromName
    // is its "Match project tempo" switch, on when the file's name gave a tempo.
    bool dialogOpen = false, bpmFromName = false, addAsNew = true;
    juce::String dialogPath;
    int channel = 0, fftDetail = 4, lookRequests = 0;
    std::unique_ptr<juce::TextEditor> bpmField;
    /** The dialog's waveform, section and hit areas, and the Scan panel's record (its own files). */
    std::shared_ptr<ScanDialogState> dialog;
    std::shared_ptr<ScanPanelState> panel;
    /** Sets the standalone program's transport tempo (the editor installs it). Message thread. */
    std::function<void (double)> setTransportTempo;
    /** The display band in Hz (both 0: the whole range) and the active layer's inline BPM field. */
    double displayMinHz = 0.0, displayMaxHz = 0.0;
    std::unique_ptr<juce::TextEditor> layerBpmField;
    /** What both traces (the whole-layer CLASSIC trace and the TRACE drag) are handed, copied at
        their start. Message thread. */
    scan::TraceSettings traceSettings;

private:
    RollPointerContext& ctx;
    RollTick& rollTick;
    ScanLayerCalls& calls;
    // The active layer's top content bin, worked out once per analysis.
    mutable std::shared_ptr<const scan::SpectralAnalysisSnapshot> topContentOf;
    mutable int topContentBin = -1;

private:
    // The Scan panel, the extraction's preview notes and the spectrogram trace's notes.
    std::unique_ptr<RollPass> panelPass, extractPreviewPass, tracePreviewPass;
};

} // namespace quirkstave
