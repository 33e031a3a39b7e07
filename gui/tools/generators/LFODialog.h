#pragma once

#include "gui/tools/dialogs/ToolDialogs.h"
#include "gui/tools/kit/GeneratorWidgets.h"
#include "gui/tools/kit/WaveformCanvas.h"
#include "model/NoteData.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace quirkstave
{

struct SavedShapeEntry;

/** One recorded state of the LFO window's settings. */
struct LfoSettingsSnapshot
{
    double cycles = 4.0, depth = 2.0;
    std::vector<AutomationPoint> shape, depthEnv, speedEnv;
    bool tied = true, perpMode = false, matchSpeed = false;
    int speedAnchor = 0;
};

/** Exactly equal times, values and handle offsets at every index (the broken flag is not
    compared). Any thread. */
bool curvePointsEqual (const std::vector<AutomationPoint>& a, const std::vector<AutomationPoint>& b) noexcept;

/** The "LFO Generator" window: one cycle's shape, a depth envelope and a speed curve over a span,
    the cycles, the depth in semitones, tied ends and the speed anchor, with presets, saved shapes
    and waveform files. Every change renders the LFO and hands the points to onPreview; the roll
    reads the settings itself on Apply or Bake and never lets the window touch the model. Its own
    history samples the settings every 100 ms. Message thread. */
class LFODialog : public ToolDialog, private juce::Timer
{
public:
    LFODialog ();
    ~LFODialog () override;

    // This window's preview carries the rendered points; it hides the tool protocol's nullary one.
    std::function<void (std::vector<PitchPoint>)> onPreview;
    std::function<void ()> onBake, onDelete;
    std::function<double (double)> basePitchAt;
    void detachFromOwner () override;

    //==================================================================== context, set by the launcher
    double spanStart = 0.0, spanStartValue = 0.0, spanEnd = 1.0, spanEndValue = 0.0;
    double bpm = 120.0;
    double engineRateCapHz = 0.0;
    double noteBeats = 4.0;
    bool editingExisting = false;
    int noteCount = 1;
    bool multiNote = false;

    //==================================================================== settings
    bool perpMode = false;
    int speedAnchor = 0; // 0 START, 1 END, 2 BOTH
    bool speedAnchorEnabled = true;
    int activeTab = 0; // 0 SHAPE, 1 DEPTH, 2 SPEED
    int selectedQuickShape = 0;
    bool shapeGridManual = false;
    int nextPresetId = 100;
    /** Where presets and saved shapes live; the documents folders unless a test points elsewhere. */
    juce::File presetFolder, shapeFolder;

    //==================================================================== children
    WaveformCanvas shapeCanvas, depthCanvas, speedCanvas;
    juce::Label rateReadout;
    /** 0..3 sine, triangle, saw, square; 4 'V', 5 'H', 6 '<', 7 '>'; 8..11 pluck, dome, pulse, dip;
        12..16 the envelopes flat, rise, fall, bump, triangle. */
    std::array<WaveformIconButton, 17> iconButtons;
    juce::Label nudgeLabel, flipLabel, cyclesLabel, depthLabel, cyclesReadout, depthReadout, cyclesPerBeatLabel;
    juce::Slider cyclesSlider, depthSlider;
    GlowButton applyButton{"Apply"}, bakeButton{"Bake"}, cancelButton{"Cancel"}, deleteButton{"Delete"},
        saveButton{"Save"}, savedButton{"Saved"}, exportShapeButton{"+"};
    /** Holds the preset list and the selection; never shown, the Presets button and its gallery
        stand in its place. */
    juce::ComboBox presetChooser;

    /** The quick-shape button of shape k (0..7). */
    WaveformIconButton& quickShapeButton (int k) noexcept { return iconButtons[(size_t) (k < 4 ? k : k + 4)]; }
    WaveformCanvas& activeCanvas () noexcept;

    //==================================================================== operations
    void setSpan (double start, double startValue, double end, double endValue);
    void setBasePitchFunction (std::function<double (double)> f);
    void disableSpeedAnchor ();
    void loadFromLfo (const PitchLfo& lfo);
    void setSelectedQuickShape (int index);
    /** Refreshes the cycle readouts and renders the preview. */
    void updateCycleLabels ();
    void updateRateReadout (double speed);
    /** The LFO record the settings make over the span, not yet rendered. */
    PitchLfo previewRecord () const;
    bool sameSpeedActive () const;
    /** '<' (-1) or '>' (+1): Shift 1/64 of a cycle, else Ctrl or Cmd 1/4, else 1/8. */
    void nudge (int direction, juce::ModifierKeys mods);
    void typedCycles ();
    void typedDepth ();
    void setTab (int tab);

    //==================================================================== presets
    juce::File presetsFolder () const;
    void refreshPresetList ();
    void loadPreset (int id);
    void applyQuickPreset (int id);
    /** The preset document of the current settings. */
    juce::var presetJson () const;
    /** Writes the preset, then refreshes the chooser; a failed write is told in a box. */
    juce::Result savePresetTo (const juce::File& chosen);
    void showSavePresetChooser ();

    /** One card of the preset gallery: a preset file read for show, not loaded. */
    struct PresetCard
    {
        int id = 0;
        juce::String name, summary;
        /** 97 samples of the whole LFO over its span, -1..1. */
        std::vector<float> thumbnail;
    };
    /** The gallery's cards, rebuilt whenever it opens; ids match the chooser's. */
    std::vector<PresetCard> presetCards;
    bool presetPanelOpen = false;
    /** Pixels the cards are scrolled up by. */
    int presetScroll = 0;
    void rebuildPresetCards ();
    /** The card of a preset document, summary and thumbnail included. Any thread. */
    static PresetCard presetCardFor (const juce::var& preset);
    /** From the top of the tab row to the bottom of the shape canvas; empty before the first layout. */
    juce::Rectangle<int> presetPanelRect () const;
    /** Card i's bounds at the current scroll, in window coordinates. */
    juce::Rectangle<int> presetCardRect (int index) const;
    int maxPresetScroll () const;

    /** Lies over every child while the gallery is open, so the gallery is seen over the canvases
        and every press goes to it first. Message thread. */
    class PresetGalleryLayer : public juce::Component
    {
    public:
        explicit PresetGalleryLayer (LFODialog& d) : dialog (d) {}
        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    private:
        LFODialog& dialog;
    };
    PresetGalleryLayer presetGalleryLayer{*this};
    void setPresetPanelOpen (bool open);

    //==================================================================== saved shapes and waveforms
    juce::File shapesFolderForWindow () const;
    /** "+": the active curve as the next free "Shape NN", "Depth NN" or "Speed NN". */
    juce::File exportActiveShape ();
    /** A saved shape applied to the active tab, converted between the -1..1 and 0..1 scales. */
    void applySavedShape (const SavedShapeEntry& entry);
    /** The Saved menu's result for the entries it listed; shapeRemoved: a row's cross was clicked. */
    void onShapesMenuResult (int result, const std::vector<SavedShapeEntry>& entries, bool shapeRemoved);
    /** A waveform file into the active canvas; false (nothing changed) when it holds no usable curve. */
    bool importWaveform (const juce::File& file);
    juce::Result exportWaveform (const juce::File& chosen);
    void showImportChooser ();
    void showExportChooser ();

    //==================================================================== history
    LfoSettingsSnapshot captureSettings () const;
    void restoreSettings (const LfoSettingsSnapshot& s);
    void recordHistory ();
    bool stepHistory (std::vector<LfoSettingsSnapshot>& from, std::vector<LfoSettingsSnapshot>& to);
    bool stepHistory (bool redo) override;
    static bool snapshotsEqual (const LfoSettingsSnapshot& a, const LfoSettingsSnapshot& b) noexcept;
    static constexpr size_t maxHistory = 200;
    std::vector<LfoSettingsSnapshot> undoStack, redoStack;
    LfoSettingsSnapshot lastSnapshot;
    bool hasLastSnapshot = false;
    /** Whether any mouse button is held; tests replace it. */
    std::function<bool ()> anyMouseButtonDown = []
    { return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown (); };

    //==================================================================== layout, painting, pointer
    std::array<juce::Rectangle<int>, 3> tabRects;
    juce::Rectangle<int> rowsStepperRect, columnsStepperRect, presetButtonRect;
    std::array<juce::Rectangle<int>, 2> sameModeRects;
    std::array<juce::Rectangle<int>, 3> anchorRects;
    int separatorY = 0;

    /** +1, -1 or 0 for a press in a grid stepper. */
    static int gridStepperHit (const juce::MouseEvent& e, juce::Rectangle<int> rect);
    /** The entry of {2, 3, 4, 6, 8, 12, 16, 24, 32} next to the one nearest value. */
    static int stepGridDivision (int value, bool up) noexcept;
    /** The shape canvas's row count for a depth of n semitones. */
    static int rowsForDepth (int n) noexcept;
    /** The title the window paints. */
    juce::String titleText () const;

    /** The look of the preset chooser and of the Saved menu. */
    class HouseComboLnF : public juce::LookAndFeel_V4
    {
    public:
        HouseComboLnF ();
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        juce::Font getPopupMenuFont () override;
    };
    HouseComboLnF comboLookAndFeel;

    void paint (juce::Graphics&) override;
    void resized () override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool isDraggingWindow () const noexcept { return draggingWindow; }

private:
    void timerCallback () override;
    void depthRefresh ();
    void cyclesRefresh ();
    void applyDepthLabels (double depth);
    void drawGridStepper (juce::Graphics&, juce::Rectangle<int> r, int value, bool horizontalBars) const;
    void drawPresetButton (juce::Graphics&) const;
    void drawPresetGallery (juce::Graphics&) const;
    /** True when the press was the gallery's: its button, a card, or a press that closed it. */
    bool presetGalleryMouseDown (juce::Point<int> p);
    void drawSwitch (juce::Graphics&, const juce::Rectangle<int>* rects, int count, const char* const* labels,
                     int selected, juce::Colour accent, float selectedFont, float otherFont) const;

    PitchPointSliderLookAndFeel sliderLookAndFeel;
    juce::ComponentDragger dragger;
    bool draggingWindow = false;

    struct HistoryTimer : juce::Timer
    {
        explicit HistoryTimer (LFODialog& d) : dialog (d) {}
        void timerCallback () override { dialog.recordHistory (); }
        LFODialog& dialog;
    } historyTimer{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFODialog)
};

/** The window's size at the current UI scale. */
int lfoDialogWidth ();
int lfoDialogHeight ();

/** "LFO Presets" in the documents data folder, created when asked for. Message thread. */
juce::File lfoPresetsFolder ();

} // namespace quirkstave
