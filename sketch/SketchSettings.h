#pragma once

#include "model/PlaybackModes.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace quirkstave
{

/** Every per-sketch setting that travels as an attribute of the sketch document's root, under its
    attribute name. Plain values: the processor copies its live values in before a write and takes
    them over after a read. The members' initial values are the readers' defaults. */
struct SketchSettingsRecord
{
    // Instance and window. The first two are taken only when the document has them.
    juce::String instanceName;
    bool instanceNamePresent = false;
    int voiceBus = 0;
    bool voiceBusPresent = false;
    int editorW = 1000, editorH = 650;

    // Time signature, loop, tempo and groove.
    int timeSigNum = 4, timeSigDen = 4;
    bool timeSigFollowHost = false;
    double loopStartBar = 1.0, loopEndBeat = -1.0;
    bool loopEndManual = false;
    double tempoBpm = 120.0;         // written; read only through readTempoBpm (standalone)
    std::optional<double> readTempo; // what readTempoBpm found
    bool loopMarkerGhosted = true;
    double loopWrapStart = 0.0, loopEndEffective = 16.0;
    bool grooveOn = false;
    float grooveSwing = 0.0f, grooveAmount = 1.0f, grooveTighten = 0.0f, grooveAccent = 0.0f;
    int grooveDiv = 4;
    double loopCount = 0.0;

    // MIDI output.
    bool outputEnabled = true, midiOutputEnabled = true, internalAudioEnabled = true;
    bool bitwigPerNote = false;
    bool bitwigPerNotePresent = false;
    bool iaOffBitwig = false;
    int mpePitchBendRange = 48, mpeManagerBendRange = 2;
    bool mpeWheelEnabled = false;
    int midiOutputMode = 0;
    bool multiChannelOut = false;
    int multiChLo = 1, multiChHi = 8;
    int monoBendRange = 12, pwPressureMode = 0;

    // Trigger options (the route count and routes are the trigger records').
    int playbackMode = 0, triggerNote = -1;
    bool triggerEnabled = false, triggerLoopWhileHeld = true, triggerTieAtLoop = false;
    int stateAutoTiming = 0, triggerPolyMode = 0;

    // Tuning grid and scale.
    bool gridTuningOn = false;
    int gridTuningEdo = 12, gridTuningRoot = 0;
    bool scaleHighlight = false;
    int scaleRoot = 0, scaleMode = 0;
    bool scaleFlats = false, scaleLock = false, scaleKeyChosen = false, scaleFold = false, scalePredictor = false;

    // View, join and note look.
    float viewScrollX = 0.0f, viewScrollY = 55.0f, viewZoomX = 2.0f, viewZoomY = 5.12f;
    bool exprPanelOpen = false;
    double joinLen = 0.5;
    bool joinRand = false, joinSmart = true;
    double joinRMin = 0.01, joinRMax = 1.0;
    float noteWidthFactor = 0.35f, pitchPointSize = 10.0f;
    int playheadColor = (int) 0xFFFBBF24u;
    float playheadOpacity = 1.0f, playheadThickness = 2.0f;
    bool spaceBarDAW = false;

    // Built-in instrument selection and sources.
    bool useBuiltInSynth = true, useSamplerMode = false, useSoundFontMode = false, useKitMode = false;
    juce::String bisSfFile;
    int bisSfPreset = 0;
    bool soundFontGroupPresent = false; // bisSfPreset was in the document
    float bisSfLevel = 0.0f, bisSfPress = 0.0f;
    bool bisSfBendAuto = true;
    double bisSfBend = 2.0;
    int bisSfPitch = 0;
    float bisSfXfadeMs = 50.0f;
    int bisSfBends = 0;
    juce::String bisSmpFile;
    int bisSmpRoot = 60, bisSmpLoopMode = 0, bisSmpLoopStart = 0, bisSmpLoopEnd = 0, bisSmpStart = 0, bisSmpEnd = 0;
    int bisSmpOct = 0, bisSmpSemi = 0;
    float bisSmpLevel = 0.0f;
    bool samplerSoundPresent = false; // bisSmpLevel was in the document
    int bisSmpInterp = 1;
    double bisSmpAtk = 0.005, bisSmpHold = 0.0, bisSmpDec = 0.1, bisSmpSus = 1.0, bisSmpRel = 0.05;
    bool bisSmpFiltOn = true;
    int bisSmpFiltType = 1;
    double bisSmpFiltCut = 20000.0, bisSmpFiltRes = 0.0, bisSmpFiltDrv = 0.0, bisSmpFiltMix = 1.0;
    int bisSmpXfade = -1;

    // Editor tools, metronome and MIDI devices.
    int uiTool = 0;
    bool uiTriplet = false;
    int uiGridFixed = -1;
    bool uiGridDotted = false, uiGridVis = true;
    float uiGridOp = 0.5f;
    bool uiClean = false;
    float metroVol = 1.0f;
    int metroSound = 0, playOffsetMs = 0, midiClickCh = 16, midiClickNote = 69;
    juce::String midiInDev, midiOutDev;
    int midiOutRate = 0;
    bool midiInIgnoreHost = false;
    bool uiLinkPanel = false, uiReveal = false;
    int uiFollow = 0;
    double uiMarker = 0.0;
    int uiExprH = 150, uiEDO = 12, uiTab = 0;
    juce::String sketchPath;
    bool sketchPathPresent = false;
    double uiRampD = 7.0, uiRampT = 0.25;
    bool uiRampExt = false, uiRampEnd = false;
    double uiStrumAmt = 0.125;
    int uiStrumDir = 0;
    bool uiStrumKeep = true;
    double uiNoteLen = 1.0;
    int uiKbOctave = 3;

    // Expression pitch range and video.
    bool autoColor = true, exprPitchGlobal = false;
    double exprPitchMin = 0.0, exprPitchMax = 127.0;
    bool exprPitchHz = false;
    juce::String videoPath;
    double videoAnchorBeat = 0.0, videoAnchorSec = 0.0, videoFps = 0.0, videoTimeOffset = 0.0;
    bool videoOnTop = true;

    // Tuning snap.
    bool tuneSnapOn = false;
    int tuneSnapIdx = 0;
    double tuneSnapHz = 440.0;
    int tuneRootSrc = -1;

    // Read but never written.
    bool keepArrangement = false;

    /** The instrument mode the four flags give. A kit sketch reopens as a kit. */
    InstrumentMode instrumentMode () const noexcept
    {
        if (! useBuiltInSynth)
            return InstrumentMode::hostedPlugin;
        if (useSamplerMode)
            return InstrumentMode::sampler;
        if (useSoundFontMode)
            return InstrumentMode::soundFont;
        return useKitMode ? InstrumentMode::kit : InstrumentMode::synth;
    }

    /** The four flags for a mode. */
    void setInstrumentMode (InstrumentMode mode) noexcept
    {
        useBuiltInSynth = mode != InstrumentMode::hostedPlugin;
        useSamplerMode = mode == InstrumentMode::sampler;
        useSoundFontMode = mode == InstrumentMode::soundFont;
        useKitMode = mode == InstrumentMode::kit;
    }
};

/** The 12-bit pitch-class mask of the built-in scale table's row (clamped 0..11). Any thread. */
std::uint16_t builtInScaleMask (int scaleMode) noexcept;

} // namespace quirkstave
