#pragma once

#include "gui/instruments/InstrumentPanelHelpers.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace quirkstave
{

class BuiltInSampler;
struct SampleData;

/** The built-in sampler's editor: a 960 × 600 design scaled to fit, with the sample's name and
    waveform (play range, loop and crossfade markers, zoom and pan), LOAD and a drop target, the
    sample row, the ENVELOPE and FILTER sections and the gear menu. Every control writes straight
    into the sampler. Message thread only. */
class BuiltInSamplerPanel : public juce::Component,
                            public InstrumentPanelCallbacks,
                            public juce::FileDragAndDropTarget,
                            private juce::Timer
{
public:
    static constexpr float designWidth = 960.0f, designHeight = 600.0f;

    BuiltInSamplerPanel ();
    ~BuiltInSamplerPanel () override;

    void setSampler (BuiltInSampler* engine);
    BuiltInSampler* getSampler () const noexcept { return sampler; }
    /** Called with 0 (synth) or 2 (SoundFont player) from the header selector. */
    std::function<void (int index)>& onInstrumentSelected = onSelectInstrument;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int, int) override;

    static void onSampleChosen (juce::Component::SafePointer<BuiltInSamplerPanel> panel, const juce::File& chosen);
    static void onRootMenuResult (juce::Component::SafePointer<BuiltInSamplerPanel> panel, int result);
    static void onGearMenuResult (juce::Component::SafePointer<BuiltInSamplerPanel> panel, int result);

    /** One setting changed by a drag or wheel amount d (design units). */
    void applyControlDelta (int id, float d);

    //==== for tests
    juce::Point<float> toLocal (juce::Point<float> design) const noexcept;
    juce::Rectangle<float> getControlArea (int id) const;
    juce::Rectangle<float> getHandleArea (int handle) const noexcept;
    juce::Rectangle<float> getRootBox () const noexcept { return rootBox; }
    juce::Rectangle<float> getGearButton () const noexcept { return gearButton; }
    juce::Rectangle<float> getLoadButton () const noexcept { return loadButton; }
    juce::Rectangle<float> getFilterToggle () const noexcept { return filterToggle; }
    int getViewStart () const noexcept { return viewStart; }
    int getViewEnd () const noexcept { return viewEnd; }
    bool isDropHighlighted () const noexcept { return dropHighlight; }
    juce::PopupMenu buildRootMenu () const;
    /** When set, menus go here instead of onto the screen (0 gear, 1 root). */
    std::function<void (const juce::PopupMenu&, int which)> menuShownOverride;
    /** When set, LOAD calls this instead of opening a file dialog. */
    std::function<void ()> loadOverride;

    static juce::String formatSamplerTime (double seconds);
    static juce::String samplerNoteName (int note);

private:
    void timerCallback () override;
    juce::Point<float> toDesign (juce::Point<float> local) const noexcept;

    void drawSamplerSection (juce::Graphics& g, juce::Rectangle<float> area, juce::uint32 accent,
                             const juce::String& title);
    void drawKnob (juce::Graphics& g, float centreX, float topY, const juce::String& label, const juce::String& value,
                   float position, juce::uint32 colour, int id);
    void drawSelectorBox (juce::Graphics& g, float x, float y, float w, float h, const juce::String& label,
                          const juce::String& value, juce::Colour colour, int id);
    void drawEnvelopeCurve (juce::Graphics& g);
    void drawFilterCurve (juce::Graphics& g);
    void drawWaveformEditor (juce::Graphics& g, juce::Rectangle<float> area, const SampleData& sample);
    bool waveformMouseDown (juce::Point<float> p);
    bool waveformMouseDrag (juce::Point<float> p, bool shift);
    void showMenu (const juce::PopupMenu& menu, int which, juce::Rectangle<float> below);

    BuiltInSampler* sampler = nullptr;
    DesignFit view;
    float mouseX = -100.0f, mouseY = -100.0f;

    juce::Rectangle<float> loadButton, waveArea, rootBox, filterToggle, gearButton;
    std::array<juce::Rectangle<float>, 3> segments;
    std::array<juce::Rectangle<float>, 5> handles; // play start, play end, loop start, loop end, crossfade

    struct SelectorBox
    {
        juce::Rectangle<float> area;
        juce::String label, value;
        juce::Colour colour;
        int id = 0;
    };
    std::vector<SelectorBox> selectorBoxes;
    struct KnobArea
    {
        juce::Rectangle<float> area;
        int id = 0;
    };
    std::vector<KnobArea> knobAreas;

    int activeControl = -1;
    float lastDragY = 0.0f;
    bool dropHighlight = false;

    int dragHandle = 0, viewStart = 0, viewEnd = 0;
    bool panning = false;
    float panStartX = 0.0f;
    int panStartView = 0;

    std::unique_ptr<juce::FileChooser> fileChooser;

    // Minimum and maximum of each block of the left channel, so that an unzoomed paint of a long
    // sample reads blocks instead of every frame; kept while the sample's audio lives.
    static constexpr int peakBlock = 256;
    std::weak_ptr<juce::AudioBuffer<float>> peaksAudio;
    std::vector<float> peakMin, peakMax;
    void updatePeaks (const SampleData& sample);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BuiltInSamplerPanel)
};

} // namespace quirkstave
