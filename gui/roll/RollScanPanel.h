#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/NoteData.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

struct SpectralSourceContext;
struct SpectralFineImage;
namespace scan
{
struct SpectralAnalysisSnapshot;
struct SpectralFineSnapshot;
class SpectralAnalyzer;
class SpectralFineView;
class ScanTraceWorker;
} // namespace scan
namespace extract
{
class ExtractJob;
struct ExtractionResult;
} // namespace extract

class RollScanLayers;
struct ScanPanelParts;
struct ScanTraceStroke;
class AudioLayer;

/** The Scan panel's own state (its place, tab scroll, switches the roll keeps for the trace) and
    where its last paint put each control. Message thread. */
struct ScanPanelState
{
    juce::Point<float> offset;
    float scroll = 0.0f, maxScroll = 0.0f;
    bool hidden = false, locked = false, advancedOpen = false, traceOn = false, anchorSnap = true;
    int listFirst = 0;
    float traceSmoothing = 0.09f, traceQuantize = 0.22f;
    /** The Brush trace along the active layer (gui/roll/pointer/RollScanTrace.h), made on first use. */
    std::shared_ptr<ScanTraceStroke> traceStroke;
    /** The layers whose colour strip has taken its map's colours once: from then on the strip
        keeps the user's stop colours when it is turned off and on again. */
    std::set<int> stripsMade;
    int extractEngine = 0, extractNoteShape = 0;
    bool extractKeepTuning = false;
    /** The CLASSIC engine's trace of the whole layer, made on first use, and the run its result
        must belong to to be placed. */
    std::shared_ptr<scan::ScanTraceWorker> classic;
    int classicRun = 0;
    /** The NATIVE engine: its job (made on first use), the generation results must carry, the
        last job id, the kept result with its layer, analysis and pattern, the preview built from
        it for the receiver's bend range, its warnings and the tab's status line. */
    std::shared_ptr<extract::ExtractJob> job;
    std::uint64_t extractGeneration = 1, extractJobId = 0;
    bool extractRunning = false;
    std::shared_ptr<const extract::ExtractionResult> extractResult;
    std::vector<NoteData> previewNotes;
    juce::StringArray extractWarnings;
    juce::String extractStatus;
    int extractLayerId = -1, extractSnapshotGeneration = -1, extractBendRange = 48;
    int extractRequestLayerId = -1; // the layer the running extraction reads
    const void* extractSequence = nullptr;
    juce::Rectangle<float> bounds, body, list;

    enum Slider
    {
        none,
        threshold,
        brightness,
        lineWidth,
        noise,
        ridge,
        traceSmooth,
        traceQuant,
        level,
        opacity
    };
    struct LayerRow
    {
        int id = 0;
        // The list shows the last layer on top: "up" moves a layer one place later in the set.
        juce::Rectangle<float> row, visible, swatch, opacity, moveUp, moveDown, solo, remove;
    };
    struct Hits
    {
        juce::Rectangle<float> header, clear, ab, fft, advanced, advancedReset, curveBox, strip, fineView, visibleRange,
            ghost, bpm, stretch, offset, snap, octaveMinus, octavePlus, tuneMinus, tunePlus, channel, keepTuning,
            analyse, accept, discard, trace, monitorStrip;
        std::array<juce::Rectangle<float>, 5> tabs;
        std::array<juce::Rectangle<float>, 2> levelReference, curve, place, engine, shape;
        std::array<juce::Rectangle<float>, 3> monitor;
        std::array<juce::Rectangle<float>, 10> sliders; // by Slider
        std::vector<LayerRow> rows;
    } hits;

    // The drag under way: 1 the panel, 2 a slider (slider, layer for opacity), 4 a level curve
    // point, 5 a colour stop (index; moved: a stop let go where it was pressed opens its colour
    // picker). The layer's grip tab starts the roll's scan move instead.
    int drag = 0, dragIndex = -1;
    bool dragMoved = false;
    bool pressTaken = false; // the press was the panel's: so is its release
    Slider slider = none;
    int dragLayer = 0;
    juce::Point<float> dragFrom, offsetFrom;

    /** Sets the processor's "play the layer's audio alone" flag (the editor installs it);
        audioOnly is what the panel last set. The footer lights the host's flag. */
    std::function<void (bool)> setLayerAudioOnly;
    bool audioOnly = false;

    /** The fine view of each layer drawn finely (made at its first fine frame, gone when the
        layer is drawn coarsely or removed), with its picture as the painter reads it (made once
        per picture the view makes). */
    struct FineView
    {
        int layerId = 0;
        std::shared_ptr<scan::SpectralFineView> view;
        std::shared_ptr<const scan::SpectralFineSnapshot> from;
        std::shared_ptr<const SpectralFineImage> image;
    };
    std::vector<FineView> fineViews;
};

/** The panel's state, made on first use. Message thread. */
ScanPanelState& scanPanelState (RollScanLayers& scans);

/** The panel's paint stage: nothing (and no hit areas) without an active layer. Message thread. */
void paintScanPanel (const ScanPanelParts& parts, juce::Graphics& g);

/** The panel's share of the roll's pointer handling; true when the event was its. Message thread. */
bool scanPanelPress (const ScanPanelParts& parts, juce::Point<float> p, const juce::ModifierKeys& mods);
/** Whether the panel would take this press: a right press anywhere on it, a left one unless it is
    locked (a locked panel's controls ignore presses: they reach the roll). Message thread. */
bool scanPanelHolds (const ScanPanelParts& parts, juce::Point<float> p, const juce::ModifierKeys& mods);
/** A left press on the active layer's grip tab outside the panel starts dragging the layer in time
    (snapped to the grid while "Snap anchor" is on); true when it did. Message thread. */
bool scanGripPress (const ScanPanelParts& parts, juce::Point<float> p, const juce::ModifierKeys& mods);
bool scanPanelDrag (const ScanPanelParts& parts, juce::Point<float> p);
bool scanPanelRelease (const ScanPanelParts& parts);
bool scanPanelWheel (const ScanPanelParts& parts, juce::Point<float> p, float deltaY);
/** The answer of the "Set Audio Offset" dialog opened on a layer: OK (1) sets the layer's start
    offset to the typed beats (a text that is no number reads 0; an endless one is refused) and
    scans it again; anything else, a roll without that layer, changes nothing. Message thread. */
void applyAudioOffsetResult (const ScanPanelParts& parts, int result, const juce::String& typedBeats, int layerId);
/** The pointer over the shown panel: the control under it names itself in the status line and in
    a header tip under the panel; true while the pointer is inside (the move ends there). Message
    thread. */
bool scanPanelHover (const ScanPanelParts& parts, juce::Point<float> p);

/** Note extraction of the active layer: NATIVE analyses it on the extraction job into a preview
    that Accept inserts (one undo step, refused when the pattern or the layer changed meanwhile);
    the preview is rebuilt for the note shape and the receiver's bend range; cancelling drops it
    and makes any result on its way stale. Message thread. */
void analyseScanSelection (const ScanPanelParts& parts);
void cancelScanExtraction (const ScanPanelParts& parts);
void onExtractionResult (const ScanPanelParts& parts, std::shared_ptr<const extract::ExtractionResult> result);
void rebuildExtractionPreview (const ScanPanelParts& parts);
void acceptExtraction (const ScanPanelParts& parts);
/** The samples [first, last) of a layer's source under a time selection in beats, each held
    inside the source. Any thread. */
std::pair<int, int> scanSelectionSamples (const SpectralSourceContext& source, double startBeat, double endBeat);
void paintExtractionPreview (const ScanPanelParts& parts, juce::Graphics& g);

/** The analysis the active layer's picture shows, null while it has no picture: the pointer
    changes with every new picture of a new analysis; it carries the columns, their beats and the
    peaks. Message thread. */
std::shared_ptr<const scan::SpectralAnalysisSnapshot> spectralImageOf (const RollScanLayers& scans);

/** The colour a layer's look draws a level t (0..1) with: its gradient table while the custom
    gradient is on, else its colour map in the skin's accent. Message thread. */
juce::Colour scanLookColourAt (const scan::SpectralAnalyzer& analyzer, float t);
/** How brightly a layer's look draws a level: its own curve when it has one, else the threshold,
    fade and brightness mapping. Message thread. */
float scanLookIntensity (const scan::SpectralAnalyzer& analyzer, float level);

/** Switches the two compared layers (A|B); false (nothing done) without two to compare, so the key
    may serve another shortcut. Message thread. */
bool toggleScanAB (const ScanPanelParts& parts);

/** The active layer's inline BPM field (opened from the ALIGN tab's BPM box): Return and focus
    loss commit (the layer rescans at its own tempo, or follows the project's for 0), Escape
    cancels. Message thread. */
void openScanLayerBpmEditor (const ScanPanelParts& parts);
void commitScanLayerBpmEditor (const ScanPanelParts& parts, bool commit);

/** The "Scan display range" dialog over the roll for the active layer, its fields holding the
    current band; OK hands the answer to applyScanDisplayRange. Nothing without an active layer.
    Message thread. */
void showScanRangeDialog (const ScanPanelParts& parts);
/** Checks the "Scan display range" answer (min and max in Hz, both empty: the whole range) against
    the source's Nyquist frequency and stores the band, with a notice either way but the clear.
    Message thread. */
void applyScanDisplayRange (const ScanPanelParts& parts, const juce::String& minText, const juce::String& maxText,
                            double nyquistHz);
/** "Full" or the band as "min-max Hz" (100 and 2500: "100-2.50k Hz"). Message thread. */
juce::String scanDisplayRangeText (const ScanPanelParts& parts);
/** 1000 Hz and more as kHz with 2 decimals and "k", less as a plain number (27.5, 440). Any thread. */
juce::String formatHzShort (double hz);
/** The name of the MIDI note nearest to a frequency, spelt as the roll names its rows. Message
    thread. */
juce::String hzToNoteName (const ScanPanelParts& parts, double hz);

} // namespace quirkstave
