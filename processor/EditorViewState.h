#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace quirkstave
{

/** The editor's per-sketch view state, kept by the processor so that an editor a host closes and
    reopens, or a state saved while no editor exists, keeps the look of the window. The editor
    copies it in when it opens and back when it closes. A fresh instance starts from the values a
    sketch without them reads as, except the window size. Message thread only: the audio thread
    reads the loop through the transport snapshot, never through this record. */
struct EditorViewState
{
    struct Scale
    {
        bool highlight = false;
        int root = 0, mode = 0;
        bool flats = false, keyChosen = false, lock = false, fold = false, predictor = false;
        bool operator== (const Scale&) const;
    };
    struct NoteLook
    {
        float noteWidthFactor = 0.35f, pitchPointSize = 10.0f;
        juce::uint32 playheadColour = 0xfffbbf24;
        float playheadOpacity = 1.0f, playheadThickness = 2.0f;
        bool operator== (const NoteLook&) const;
    };
    struct ExprPitch
    {
        bool global = false;
        double min = 0.0, max = 127.0; // note numbers
        bool hz = false;
        bool operator== (const ExprPitch&) const;
    };
    struct Groove
    {
        bool on = false;
        float swing = 0.0f, amount = 1.0f, tighten = 0.0f, accent = 0.0f;
        int division = 4;
        bool operator== (const Groove&) const;
    };
    struct TuneSnap
    {
        bool on = false;
        int index = 0;
        double hz = 440.0;
        int rootSource = -1; // negative: the "jiRootSource" setting decides
        bool operator== (const TuneSnap&) const;
    };
    /** A fresh instance's view: 25 rows and half the timeline; the row scroll of 55 is the roll's
        mark for "centre on pitch 72" when the view is restored. */
    struct View
    {
        float scrollX = 0.0f, scrollY = 55.0f, zoomX = 2.0f, zoomY = 5.12f;
        bool operator== (const View&) const;
    };
    struct Join
    {
        double length = 0.5;
        bool random = false, smart = true;
        double randomMin = 0.01, randomMax = 1.0;
        bool operator== (const Join&) const;
    };
    struct Grid
    {
        bool triplet = false;
        int fixed = -1; // the grid menu's fixed division, -1 none (the grid follows the zoom)
        bool dotted = false, visible = true;
        float opacity = 0.5f;
        bool operator== (const Grid&) const;
    };
    struct Ramp
    {
        double d = 7.0, t = 0.25;
        bool ext = false, end = false;
        bool operator== (const Ramp&) const;
    };
    struct Strum
    {
        double amount = 0.125;
        int direction = 0;
        bool keep = true;
        bool operator== (const Strum&) const;
    };
    struct Loop
    {
        double startBar = 1.0, endBeat = -1.0, wrapStart = 0.0, count = 0.0;
        bool endManual = false, markerGhosted = true;
        bool sectionOn = false;
        double sectionStart = 0.0, sectionEnd = 0.0;
        bool operator== (const Loop&) const;
    };

    int editorW = 1400, editorH = 850;
    Loop loop;
    int playbackMode = 0, triggerNote = -1; // -1: any key
    Scale scale;
    NoteLook look;
    bool spaceBarDAW = false, autoColor = true;
    ExprPitch exprPitch;
    Groove groove;
    TuneSnap tuneSnap;
    View view;
    bool exprPanelOpen = false;
    Join join;
    int uiTool = 0, uiTool2 = 0;
    Grid grid;
    int uiEDO = 12;
    int uiTab = 0;
    bool uiClean = false, uiLinkPanel = false, uiReveal = false;
    int uiFollow = 0;
    double uiMarker = 0.0;
    int uiExprH = 150;
    Ramp ramp;
    Strum strum;
    double uiNoteLen = 1.0;
    int uiKbOctave = 3;
    std::array<juce::uint8, 116> noteNaming{};
    /** What the synth view shows while it holds no plug-in editor (the plug-in being restored,
        for one); the processor keeps it across windows, the sketch does not. Message thread. */
    juce::String synthViewText;

    static constexpr int minEdo = 1, maxEdo = 128, minExprHeight = 150;
};

} // namespace quirkstave
