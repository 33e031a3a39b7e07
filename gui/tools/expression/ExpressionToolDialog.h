#pragma once

#include "gui/tools/kit/GeneratorWidgets.h"
#include "gui/tools/kit/WaveformCanvas.h"
#include "model/LayerRendering.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace quirkstave
{

/** The Expression tool's floating window. It edits one layer description (`spec`) and reports
    every edit through onChange; the roll shapes the notes and owns Apply, Cancel, Bake, the
    group actions and the lane switch. It keeps its own undo history of the settings. Message
    thread. */
class ExpressionToolDialog : public juce::Component
{
public:
    ExpressionToolDialog ();
    ~ExpressionToolDialog () override;

    // The roll's callbacks; each call is skipped while empty.
    std::function<void ()> onChange, onApply, onCancel, onBake, onRemoveGroup;
    std::function<void (bool keepSound)> onUnlink;
    std::function<bool ()> shouldOfferUnlinkChoice;
    std::function<void (int lane)> onLaneSelected, onLaneSwitchRequested;
    std::function<void (juce::Component* anchor)> onJoinGroupMenu;
    std::function<void ()> onHistoryChanged;
    std::function<void (int lane)> onLaneRestored;

    ExpressionLayerSpec spec;
    int shapePresetIndex = 2, depthPresetIndex = 0, speedPresetIndex = 0;
    int curveTab = 0; // 0 SHAPE, 1 DEPTH, 2 SPEED
    double tempoBpm = 120.0;
    int layoutKey = -1;
    bool periodTyped = false;

    // Written by the roll.
    bool hasOwnLaneCurves = false, hasChoppedNotes = false;
    int selectedGroupCount = 0;
    struct NoteSpan
    {
        double start = 0.0, end = 1.0, length = 1.0;
    };
    std::vector<NoteSpan> noteSpans;
    bool hasUnappliedChanges = false;
    bool movedByUser = false;

    // Group status (setGroupInfo).
    bool inGroup = false, otherGroupsExist = false;
    int groupSize = 0, selectedMembers = 0, joiningCount = 0, groupNumber = 0;

    // Velocity memory: what switching to Velocity changed, to give back on the way out.
    bool spanForced = false, combineSaved = false;
    int savedCombine = 2, savedDirection = 0;
    double savedDepth = 1.0;

    bool advancedOpen = false;

    /** One step of the window's history: the settings and the three highlighted presets. */
    struct Snap
    {
        ExpressionLayerSpec spec;
        int shapePreset = 2, depthPreset = 0, speedPreset = 0;
    };

    /** The window's undo history: edits become a step at most every 100 ms, never while a mouse
        button is held (unless forced), at most 200 steps. */
    class LocalHistory : private juce::Timer
    {
    public:
        static constexpr size_t maxSteps = 200;
        std::function<Snap ()> capture;
        std::function<void (const Snap&)> restore;
        std::function<void ()> changed;
        std::vector<Snap> undoStack, redoStack;
        Snap baseline;
        bool initialised = false, pending = false, restoring = false;
        std::function<bool ()> anyMouseButtonDown = []
        { return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown (); };

        void start () { startTimer (100); }
        void commit (bool force);
        bool step (std::vector<Snap>& from, std::vector<Snap>& to);
        bool undo () { return step (undoStack, redoStack); }
        bool redo () { return step (redoStack, undoStack); }
        static void clearStack (std::vector<Snap>& stack) { stack.clear (); }

    private:
        void timerCallback () override { commit (false); }
    } history;

    WaveformCanvas shapeEditor, depthEditor, speedEditor;
    std::array<WaveformIconButton, 9> shapePresets;
    std::array<WaveformIconButton, 5> curvePresets;
    WaveformIconButton flipVerticalButton, flipHorizontalButton, nudgeLeftButton, nudgeRightButton;
    juce::Slider timesSlider, depthSlider, everySlider;
    juce::Label repeatField, depthField, nudgeLabel, flipLabel;
    GlowButton fitButton{"Fit"}, applyButton{"Apply"}, cancelButton{"Cancel"}, bakeButton{"Bake"},
        removeGroupButton{"Remove group"}, unlinkButton{"Unlink"},
        joinButton{juce::String::fromUTF8 ("Join group \xe2\x96\xbe")};

    // Operations the roll calls.
    void setLane (int lane);
    void loadSettings (const ExpressionLayerSpec& settings);
    void setGroupInfo (bool inGroup, int groupSize, int selectedMembers, int joiningCount, int groupNumber,
                       bool otherGroupsExist);
    void syncControls ();
    void refreshNumberFields ();
    void notifyChanged ();
    void updateTiedEnds ();
    void setPointsQuietly ();
    void reloadCurveEditors () { setPointsQuietly (); }
    void setCurveTab (int tab);

    // The edits behind the controls (public for the roll's keys and tests).
    void pickShapePreset (int index);
    void pickCurvePreset (int index);
    void nudgeShape (int direction, const juce::ModifierKeys& mods);
    void fitViews ();
    void typeDepth (const juce::String& text);
    void typeRepeat (const juce::String& text);
    void pressUnlink ();
    /** The lane chip's menu items (lane -> enabled) as the menu would offer them. */
    void laneMenuChosen (int itemId);

    /** Where each control sits, as the last layout left it (window pixels). */
    struct Layout
    {
        juce::Rectangle<float> title, laneChip, groupStrip, advancedToggle, timingHeading, levelHeading;
        std::array<juce::Rectangle<float>, 3> span, tabs, curveSpan, combine, direction;
        std::array<juce::Rectangle<float>, 5> times;
        std::array<juce::Rectangle<float>, 6> every;
        std::array<juce::Rectangle<float>, 2> repeat, playLoop, playEnd, lock, spacing, range;
        juce::Rectangle<float> fitToNotes, repeatLabel, timesLabel, depthLabel;
        juce::Rectangle<float> playLabel, lockLabel, spacingLabel, rangeLabel, combineLabel, directionLabel;
        float headerHeight = 0.0f;
    } layout;

    static constexpr double timesPresets[5] = {1, 2, 4, 8, 16};
    static constexpr double everyPresets[6] = {0.0625, 0.125, 0.25, 0.5, 1, 2};
    static constexpr double periodLadder[16] = {0.0625, 0.125, 0.1875, 0.25, 0.375, 0.5, 0.75, 1,
                                                1.5,    2,     3,      4,    6,     8,   12,   16};
    /** The process-wide Advanced state new windows open with. */
    static bool& lastAdvancedOpen () noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized () override;

    /** The text of the repeat/period field for the settings now in force. */
    juce::String repeatFieldText () const;
    /** The summary line under the Advanced toggle. */
    juce::String advancedSummary () const;
    /** The group strip's second text. */
    juce::String groupCountText () const;

private:
    bool everyMode () const noexcept { return spec.sp == 0 && spec.ft == 1; }
    void wireControls ();
    void sliderMoved (juce::Slider&);
    void resetSliderToDefault (juce::Slider&);
    Snap captureSnap () const;
    void restoreSnap (const Snap&);
    void paintSegments (juce::Graphics&, const juce::Rectangle<float>* rects, int count,
                        const juce::StringArray& labels, int selected, juce::Colour colour, float fontHeight) const;
    void paintBigRow (juce::Graphics&, const juce::Rectangle<float>* rects, int count, int selected,
                      const std::function<juce::Colour (int)>& colourOf, bool twoLines) const;
    bool segmentClick (juce::Point<float>, const juce::ModifierKeys&);

    PitchPointSliderLookAndFeel sliderLook;
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpressionToolDialog)
};

} // namespace quirkstave
