#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace quirkstave
{

class RollScanLayers;
struct RollPointerContext;
class RollScanLayers;

/** What the Scan Audio dialog keeps besides the switches in RollScanLayers: the file's waveform
    peaks, its section, the drag under way and where the last paint put each control. Message
    thread. */
struct ScanDialogState
{
    static constexpr int peakCount = 600;
    std::shared_ptr<const std::vector<float>> peaks; // null or empty until the read is in
    double seconds = 0.0, sectionStart = 0.0, sectionEnd = 0.0;
    int drag = 0; // 0 none, 1 start edge, 2 end edge, 3 whole section
    float grabX = 0.0f;
    int token = 0;           // raised by every read; an answer with another is dropped
    bool pressTaken = false; // the press was the dialog's: so are its drags and release

    struct Areas
    {
        juce::Rectangle<float> dialog, scan, cancel, matchSwitch, strip, bpmBox;
        std::array<juce::Rectangle<float>, 3> channels;
        std::array<juce::Rectangle<float>, 6> details;
        std::array<juce::Rectangle<float>, 2> addAs;
    } areas;

    bool peaksIn () const noexcept { return peaks != nullptr && ! peaks->empty () && seconds > 0.0; }
};

/** The dialog's state, made on first use. Message thread. */
ScanDialogState& scanDialogState (RollScanLayers& scans);

/** "m:ss.s" of a time in seconds (65.3 gives 1:05.3, below 0 counts as 0). Any thread. */
juce::String formatScanTime (double seconds);
/** The detail ids of the six segments ("512", "1K", "2K", "4K", "8K", "BLND"), the segment of an id
    (0 for one outside 0..5) and the hint shown for an id. Any thread. */
int scanDetailIdOfSegment (int segment) noexcept;
int scanSegmentOfDetailId (int id) noexcept;
juce::String scanDetailHint (int id);

/** The largest absolute sample of each of 600 equal stretches of a file over all its channels
    (at most 64), read in blocks; empty with 0 seconds when the file cannot be read. Any thread. */
struct ScanWaveform
{
    std::shared_ptr<const std::vector<float>> peaks;
    double seconds = 0.0;
};
ScanWaveform readScanWaveformPeaks (const juce::String& path);

/** Starts reading the file's peaks on the worker pool; the answer comes back to the roll on the
    message thread, and is dropped when the roll is gone or another read started. Message thread. */
void startScanWaveformRead (const RollPointerContext& roll, RollScanLayers& scans, const juce::String& path);

/** Paints the dialog over the whole roll and records its controls' areas; also places the Audio
    BPM field. Message thread. */
void paintScanAudioDialog (const RollPointerContext& roll, RollScanLayers& scans, juce::Graphics& g);

/** The dialog's share of the roll's mouse handling: each returns true when the dialog is open (it
    takes every event then). Message thread. */
bool scanDialogMouseDown (const RollPointerContext& roll, RollScanLayers& scans, juce::Point<float> p);
bool scanDialogMouseDrag (const RollPointerContext& roll, RollScanLayers& scans, juce::Point<float> p);
bool scanDialogMouseUp (RollScanLayers& scans);
bool scanDialogDoubleClick (const RollPointerContext& roll, RollScanLayers& scans, juce::Point<float> p);
bool scanDialogHover (const RollPointerContext& roll, RollScanLayers& scans, juce::Point<float> p);

/** Closes the dialog; with scan, adds the file as a layer with the dialog's choices. Message thread. */
void finishScanAudioDialog (const RollPointerContext& roll, RollScanLayers& scans, bool scan);

} // namespace quirkstave
