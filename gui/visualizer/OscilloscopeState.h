#pragma once

#include "gui/visualizer/Oscilloscope.h"
#include "tools/harmony/CymaticsField.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quirkstave
{

/** A point of the Chord mode's figure. */
struct ChordPoint
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

/** "4 bars", "2 bars", "1 bar", "1/2 bar", "1 beat"; indices outside 0..4 are clamped. */
juce::String syncRatioLabel (int index);
/** "1/16" .. "1 bar" for the Snap divisions 0..4, and their length in beats. */
juce::String snapDivisionLabel (int index);
double snapDivisionBeats (int index);
/** The right text of the Chord mode's info line. */
juce::String chordIntervalText (const std::vector<double>& pitches);
/** Frames an XY figure needs to fade below one step of alpha at this persistence. */
int xyFadeFrames (float persist);

/** The Visualizer's state and the modes' arithmetic, apart from the component so that it can be
    checked as plain values. Message thread. */
struct Oscilloscope::State
{
    static constexpr int ringSize = 16384;
    static int wrap (std::int64_t index) noexcept { return (int) (((index % ringSize) + ringSize) % ringSize); }

    //========================================================================= window
    Mode mode = Mode::Wave;
    bool locked = false, backgroundHidden = false;
    juce::Colour customColour;
    bool hasCustomColour = false, colourByVolume = true;
    juce::Colour drawColour{0xFF4ADE80};
    bool pickerOpen = false;
    float pickerHue = 0.33f, pickerSaturation = 0.8f, pickerValue = 0.85f;
    bool moveDragging = false, resizeDragging = false, squareDragging = false, hueDragging = false;
    juce::Point<int> dragStartScreen, dragStartInWindow;
    juce::Rectangle<int> dragStartBounds;
    int idleFrames = 0, repaints = 0;
    Mode lastMode = Mode::Wave;
    bool lastBackgroundHidden = false, lastHover = false;
    juce::Rectangle<int> lastBounds;
    juce::Colour lastDrawColour{0xFF4ADE80};
    float scale = 1.0f; // the interface scale, read each paint and tick

    // Hit rectangles of what was last painted; empty when not shown.
    juce::Rectangle<int> modeButton, closeButton, backgroundToggle, swatch, display, resizeGrip, moveHandle, picker,
        pickerSquare, pickerHueBar, pickerReset, pickerByVolume, learnButton;
    std::array<juce::Rectangle<int>, 4> timebaseButtons{};
    std::array<juce::Rectangle<int>, 5> divisionButtons{};
    std::array<juce::Rectangle<int>, 2> followButtons{};
    juce::String lockedNoteName;
    juce::Image pickerSquareImage, pickerHueImage;
    float pickerImageHue = -1.0f;

    juce::Colour accent () const;
    juce::Colour baseColour () const { return hasCustomColour ? customColour : accent (); }

    //========================================================================= capture and Wave
    std::vector<float> ringA = std::vector<float> (ringSize, 0.0f), ringB = std::vector<float> (ringSize, 0.0f);
    int writeIndex = 0;
    std::int64_t sampleCounter = 0;
    int lastWriteIndex = -1;
    int silentFrames = 0;
    WaveSync waveSync = WaveSync::Follow;
    bool followTop = false;
    float followFrequency = 0.0f;
    int snapDivision = 2;
    int lockedNoteId = -1, lockedNotePitch = -1;
    float noteFrequency = 0.0f, liveFrequency = 0.0f;
    bool learning = false;
    std::int64_t lastTrigger = -1;
    int lastPeriod = 0;
    std::vector<float> scratch;
    double waveStart = 0.0;
    float waveWindow = 4096.0f;
    int snapFilled = -1;
    juce::Image traceImage;
    juce::Colour traceBackground;
    std::int64_t waveFrame = 0, drawnWaveFrame = 0;
    // The processor's values at the last copy.
    bool processorPlaying = false;
    int stampRingIndex = 0;
    double stampBeat = 0.0;
    float lowestFrequency = 0.0f, highestFrequency = 0.0f, midiFrequency = 0.0f;
    double sampleRate = 44100.0, bpm = 120.0;

    /** Counts the samples written since the last copy and measures the newest peak. */
    void afterCopy (bool bothChannels);
    float targetFrequency () const;
    double findPeriodTrigger (int window, int period, float hz);
    double findGridStart (int window);
    float windowRms (double start, float window) const;
    juce::Colour levelColour (double start, float window) const;
    /** The Wave step after the copy: timebase, window and colour. Returns the repaint force. */
    bool waveStep ();
    juce::String waveLeftText () const;
    juce::String waveRightText () const;

    //========================================================================= XY
    float xyOffsetMs = 0.0f, xyPersist = 0.0f, xyGlow = 0.0f, xyGain = 1.0f;
    juce::Path xyPath;
    juce::Image xyImage;
    juce::Colour xyBackground; // the fill an opaque xyImage was laid on
    std::int64_t xyFrame = 0, drawnXyFrame = 0;
    std::array<juce::Rectangle<int>, 3> xyPillRects{};
    int xyDragIndex = -1;
    juce::Rectangle<int> xyDragRect;

    void setXYParam (int index, float x);
    bool xyStep ();

    //========================================================================= Groove
    struct GrooveMark
    {
        float sinA = 0.0f, cosA = 1.0f, velocity = 0.0f;
        double time = 0.0;
        float phase = 0.0f;
        double start = 0.0, end = 0.0;
        bool sustaining = false;
    };
    std::vector<GrooveMark> grooveMarks;
    double lastGrooveBeat = -1.0, lastBeatSeen = -1.0, lastBeatChangeTime = 0.0;
    float fadeSeconds = 1.2f;
    bool fadeDragging = false, sustainHits = false;
    juce::Rectangle<int> fadeSlider, sustainBox;
    double grooveNow = 0.0;

    /** One Groove step with the playhead at beat (nothing when absent) and hits from the roll. */
    bool grooveStep (const std::optional<double>& beat,
                     const std::function<std::vector<GrooveHit> (double, double)>& hits, double nowMs);
    void setFadeFromX (int x);
    void setSustain (bool on, double nowMs);

    //========================================================================= Chord
    std::vector<double> chordPitches;
    std::vector<ChordPoint> chordCurve;
    float chordScale = 1.0f;
    std::array<juce::Path, 6> chordLayers;
    float orbitYaw = 0.0f, orbitTilt = 0.35f, spin = 0.004f;
    bool orbitSync = false;
    int syncRatioIndex = 2;
    float syncOffset = 0.0f;
    double songBeats = 0.0, lastSyncTime = 0.0;
    bool orbitDragging = false, spinDragging = false;
    juce::Point<int> orbitStart;
    float orbitStartTilt = 0.0f, orbitStartYaw = 0.0f;
    juce::Rectangle<int> spinSlider, syncToggle;
    // The transport as last read (for the synced orbit).
    std::optional<double> hostBeat, ownBeat;
    int timeSigNumerator = 4, timeSigDenominator = 4;

    double syncedOrbitAngle (double nowMs);
    void setSpinFromX (int x);
    void setOrbitSync (bool on, double nowMs);
    void buildChordCurve (double seconds);
    bool chordStep (double nowMs);
    void orbitDrag (juce::Point<int> at);

    //========================================================================= Cymatics
    static constexpr int cymaticsControls = 5; // Detail, Settle, Tolerance, Sand, Glow
    static constexpr float minTolerance = 1.0f, maxTolerance = 45.0f;
    static constexpr int minSand = 800, maxSand = 8000;
    CymaticsField cymatics;
    juce::Image sandImage, glowImage, plateImage; // the plate: the haze drawn up under the sand
    std::vector<double> previousCymaticsNotes;
    bool cymaticsChanged = true;
    /** Detail or tolerance changed: the next step picks the plate's modes again for the same notes. */
    bool cymaticsRetune = false;
    std::array<juce::Rectangle<int>, cymaticsControls> cymaticsPillRects{};
    int cymaticsDragIndex = -1;
    juce::Rectangle<int> cymaticsDragRect;

    bool cymaticsStep (const std::vector<double>& pitches, float level, double nowMs);
    /** Sets control index from x, 0..1 across its pill (clamped). */
    void setCymaticsParam (int index, float x);
    /** Where control index stands across its pill, 0..1. */
    float cymaticsFraction (int index) const;
    /** The pill's text: its name and value. */
    juce::String cymaticsText (int index) const;
};

} // namespace quirkstave
