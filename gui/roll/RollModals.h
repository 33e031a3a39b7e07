#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quirkstave
{

class RollMenus;
class RollNoteDesign;
class RollTick;
class SettingsModalClicks;
struct RollPointerContext;

/** The number fields of the roll's in-canvas modals and the painters of the Stretch MIDI to BPM
    and Playback Settings modals. Their presses are SettingsModalClicks'; the painters leave the
    rectangles those presses test, and the fields keep the texts they read. Message thread. */
class RollModals
{
public:
    RollModals (const RollPointerContext& c, RollMenus& m, SettingsModalClicks& sm, RollNoteDesign& d,
                RollTick& t) noexcept
        : ctx (c), menus (m), settingsModals (sm), design (d), tick (t)
    {
    }
    ~RollModals ();

    /** A single-line field of at most 7 digits and points over the roll, made once per slot; its
        text becomes the value with 2 decimals. */
    void showNumberEntry (std::unique_ptr<juce::TextEditor>& slot, const juce::String& name, double value);

    /** Opens Stretch MIDI to BPM with both tempos at the given one; apply gets (recorded,
        performed, set the tempo). */
    void showStretchToBpm (double tempo, std::function<void (double, double, bool)> apply);
    /** Opens Playback Settings with the current start bar and loop count. */
    void showLoopNumberEntry ();
    /** The modals' fields go when their modal closed. */
    void dropClosedFields ();

    /** Camera Settings while open, over User Preferences and under the Scan Audio dialog. */
    void drawCameraSettings (juce::Graphics& g);
    /** MPE Expression Defaults while open, under the MPE recording and Tuning Snap modals. */
    void drawExpressionDefaults (juce::Graphics& g);
    /** Stretch MIDI to BPM, then Playback Settings, while open: the last of the roll's modals. */
    void paint (juce::Graphics& g);

    std::unique_ptr<juce::TextEditor> fromField, toField, startBarField, loopCountField;
    /** Playback Settings' vertical scroll on a roll lower than the panel. */
    float playbackScroll = 0.0f;
    bool playbackScrolls = false;

private:
    const RollPointerContext& ctx;
    RollMenus& menus;
    SettingsModalClicks& settingsModals;
    RollNoteDesign& design;
    RollTick& tick;
    void paintStretch (juce::Graphics& g);
    void paintPlayback (juce::Graphics& g);
    void removeField (std::unique_ptr<juce::TextEditor>& slot);
    std::unique_ptr<juce::TextEditor> makeField (const juce::String& name, int maxLength, float fontSize);
};

/** The loop count as its field shows it: "∞" for endless, whole numbers without decimals,
    anything else with 2. Any thread. */
juce::String loopCountText (double count);

} // namespace quirkstave
