#pragma once

#include "gui/roll/pointer/RollPointerContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quirkstave
{

class RecordArmClicks;
class RollMenus;
class RollModals;
class RollNoteDesign;
class RollTick;

/** The presses of the roll's small settings modals: Stretch MIDI to BPM, Playback Settings, MPE
    Expression Defaults, the MPE record settings (RECORD EXPRESSION) and Camera Settings. Each
    modal's painter leaves its rectangles in the modal's record; a modal takes every press while
    open and closes on a press outside its frame. Settings are written through their setters
    (saved at once unless said). Message thread. */
class SettingsModalClicks
{
public:
    SettingsModalClicks (const RollPointerContext& c, RollNoteDesign& design_, RollMenus& menus_, RollModals& modals_,
                         RecordArmClicks& recordArm_, RollTick& tick_) noexcept
        : ctx (c), design (design_), menus (menus_), modals (modals_), recordArm (recordArm_), tick (tick_)
    {
    }

    struct Stretch
    {
        juce::Rectangle<float> frame, closeBox, cancel, stretch, stretchAndSetTempo;
        /** The two tempo fields: the tempo the canvas was at, the tempo actually performed. */
        juce::String recordedText, performedText;
        /** Handed over when the modal opens: (recorded, performed, set the project tempo). */
        std::function<void (double, double, bool)> apply;
    };
    struct Playback
    {
        juce::Rectangle<float> frame, closeBox, cancel, apply;
        juce::String startBarText, loopCountText;
        /** The loop count the modal applied last (0 endless), fraction kept for its next opening. */
        double loopCount = 0.0;
    };
    struct ExpressionDefaults
    {
        juce::Rectangle<float> frame, closeBox, modeAuto, modeManual;
        std::array<juce::Rectangle<float>, 3> sliders; // pressure, slide, pan tracks
        int heldSlider = -1;
    };
    struct Record
    {
        juce::Rectangle<float> frame;
        std::array<juce::Rectangle<float>, 2> closeBoxes;
        std::array<juce::Rectangle<float>, 4> bendRanges;         // Auto, 24, 48, 96
        std::array<juce::Rectangle<float>, 3> expressionSwitches; // pressure, slide, pan: the record-arm switches
        std::array<juce::Rectangle<float>, 2> capture;            // Standard, High sample
        std::array<juce::Rectangle<float>, 3> simplifyModes;      // Musical, Geometric, raw
        std::array<juce::Rectangle<float>, 2> strengthSliders;    // pitch, expression tracks
        juce::Rectangle<float> midiSettings, captureLfos, preserveFineTuning, rawAndSimplified, offsetMinus, offsetPlus,
            countIn;
        int heldSlider = -1;
        bool moving = false;
        juce::Point<float> grab;
    };
    struct Camera
    {
        juce::Rectangle<float> frame, closeBox, rightClickFollow, smoothness, shake;
        /** The sliders' tracks, which turn a pointer x into a value (the hit areas when empty). */
        juce::Rectangle<float> smoothnessTrack, shakeTrack;
        int heldSlider = -1;
        juce::Rectangle<float> track (int slider) const
        {
            const auto t = slider == 0 ? smoothnessTrack : shakeTrack;
            return t.isEmpty () ? (slider == 0 ? smoothness : shake) : t;
        }
    };
    Stretch stretch;
    Playback playback;
    ExpressionDefaults expressionDefaults;
    Record record;
    Camera camera;

    /** What the modals reach outside the roll; empty functions are skipped (no processor). */
    struct Outside
    {
        std::function<void (int)> recordBendRange;
        std::function<void (double)> loopCountChanged;
        std::function<void (double)> startBarChanged;
        std::function<void (int)> highSampleRecording, recordOffset;
    };
    Outside outside;

    /** Each takes the press while its modal is open (true). */
    bool pressStretch (juce::Point<float> p);
    bool pressPlayback (juce::Point<float> p);
    bool pressExpressionDefaults (juce::Point<float> p);
    bool pressRecord (juce::Point<float> p);
    bool pressCamera (juce::Point<float> p);
    /** Carries a held slider or the moving record modal; false when nothing is held. */
    bool drag (juce::Point<float> p);
    void release ();

    void closeStretchToBpm ();
    void closePlayback ();
    /** A press's fraction along a track, 0..1. */
    static float fraction (juce::Rectangle<float> track, float x);

private:
    const RollPointerContext ctx;
    // The other controllers it calls.
    RollNoteDesign& design;
    RollMenus& menus;
    RollModals& modals;
    RecordArmClicks& recordArm;
    RollTick& tick;

    void applyStretch (bool setTempo);
    void applyPlayback ();
    void setExpressionDefault (int slider, float f);
    void setRecordStrength (int slider, float f, bool save);
    void setCameraSlider (int slider, float f, bool save);

    JUCE_DECLARE_NON_COPYABLE (SettingsModalClicks)
};

} // namespace quirkstave
