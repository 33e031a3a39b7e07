#pragma once

#include "gui/instruments/InstrumentPanelHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace quirkstave
{
class SoundFontPlayer;

/** The SoundFont player's panel: the SYNTH / SAMPLER / SF LOADER selector, Load… and the gear menu
    (reset the controls, unload the font), the loaded font's name ("No SoundFont loaded" without
    one) or why the last load failed, the font's presets sorted by name with the playing one marked
    (a click plays another), the preset count and the voices sounding against 256, and the
    crossfade between recordings (50 to 300 ms). A dropped ".sf2" file loads. Its timer frees the
    fonts the player retired and follows the player; it stops while the panel is hidden and its
    next paint starts it. Message thread. */
class BuiltInSoundFontPanel : public juce::Component,
                              public InstrumentPanelCallbacks,
                              public juce::FileDragAndDropTarget,
                              private juce::Timer
{
public:
    static constexpr int maxVoices = 256;

    BuiltInSoundFontPanel ();
    ~BuiltInSoundFontPanel () override;

    void attach (SoundFontPlayer* playerToEdit);
    bool isAttached () const noexcept { return player != nullptr; }

    /** Loads a font into the player; a failure shows "Could not load: " and the player's reason. */
    bool loadFontFile (const juce::File& file);
    /** The gear menu and its answer: 1 resets the controls, 2 unloads the font. */
    static juce::PopupMenu gearMenu ();
    void onGearMenuResult (int result);
    /** The crossfade control's position 0..1 as the player's crossfade: 50 + 250 x position ms. */
    static float crossfadeForPosition (double position) noexcept;

    /** The presets as listed: sorted by name, each with its index in the font. */
    struct ListedPreset
    {
        juce::String name;
        int index = 0;
    };
    const std::vector<ListedPreset>& getListedPresets () const noexcept { return listed; }
    /** Plays the preset shown in the given row. */
    void chooseRow (int row);
    /** The line under the header: the font's name, "No SoundFont loaded", or the load failure. */
    juce::String fontLine () const;
    /** "N presets  ·  Voices a / 256". */
    juce::String footerLine () const;

    void paint (juce::Graphics&) override;
    void resized () override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    juce::TextButton loadButton{juce::String::fromUTF8 ("Load SoundFont\xe2\x80\xa6")}, gearButton{"..."};
    juce::Slider crossfade{juce::Slider::LinearHorizontal, juce::Slider::NoTextBox};
    juce::ListBox presetList;
    /** Replaces the asynchronous menu and file chooser in tests. */
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> menuLauncher;
    std::function<void (std::function<void (const juce::File&)>)> chooserOverride;

private:
    struct PresetRows;
    void timerCallback () override;
    void followPlayer ();
    void chooseFontFile ();

    SoundFontPlayer* player = nullptr;
    std::unique_ptr<PresetRows> rows;
    std::unique_ptr<juce::FileChooser> chooser;
    std::vector<ListedPreset> listed;
    // The header stands in the synth page's design space, so the instrument selector is where the
    // synth page has it, and its buttons keep to the left, clear of where the sampler and the kit
    // have their selector: a second click on "SF LOADER", from whichever page, falls on no button.
    DesignFit header;
    std::array<juce::Rectangle<float>, 3> segments{}; // in the header's design units
    int fontLineTop = 46;
    juce::String loadError, shownFont;
    int shownPreset = -1, shownVoices = -1, shownCount = -1;
};

} // namespace quirkstave
