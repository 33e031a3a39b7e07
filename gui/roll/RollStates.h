#pragma once

#include "gui/paint/RollPass.h"
#include "model/NoteData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quirkstave
{

class RollPainter;
class RollViewCalls;
struct RollPointerContext;

/** The largest start + length of the notes, 0 for none. Any thread. */
double notesEndBeat (const std::vector<NoteData>& notes) noexcept;
/** Draws the notes into the whole image as bars (or curves where they bend), pitch rows fitted
    to the notes' range and time fitted to endBeat. Message thread. */
void renderStateThumbnail (juce::Image& image, const std::vector<NoteData>& notes, double endBeat, juce::Colour colour);

/** The stored States of the edited sequence as the roll offers them: logging, switching now or at
    the loop wrap, the commit of a switch that landed, renaming, keeping one and deleting, and the
    STATES panel and its corner button that show them. Message thread. */
class RollStates
{
public:
    /** Installs the panel's and the button's painters into the roll's paint pipeline. */
    RollStates (RollPainter& p, const RollPointerContext& c, RollViewCalls& vc);
    ~RollStates ();

    //==================================================================== operations
    /** Logs the live notes as a new State; 0 (with a notice) when paused or full. */
    int logState (const juce::String& name);
    /** A chip click waits for the loop while the transport plays; true when switched or pending. */
    bool switchToState (int id, bool waitForLoop);
    /** Ctrl+Shift+Up / Down: the next or previous State, as a click on its chip, while the panel
        is open, States exist and nothing is selected; true when it stepped. */
    bool stepStateByArrow (bool up);
    /** Every tick: a moved "State" parameter repaints the panel; a landed or stopped pending
        switch is committed. */
    void pollStateSwitch ();
    /** The roll's copies follow the switched notes; a selection of notes that are gone is dropped. */
    void reloadAfterStateSwitch ();
    /** Ends the inline rename: apply writes a non-blank text as the name. */
    void commitStateRename (bool apply);
    /** 1 switch now, 2 rename, 3 keep only this one, 4 delete; 0 nothing. */
    void handleStateChipMenuResult (int result, int id);
    /** The chip's menu: "Switch now", "Rename...", "Keep this one (drop the others)", "Delete". */
    static juce::PopupMenu chipMenu ();
    void showStateChipMenu (int id);
    void beginStateRename (int id);
    /** A press inside the open panel; true when consumed. */
    bool handleClick (juce::Point<float> p, const juce::ModifierKeys& mods, int clickCount);

    //==================================================================== painting
    void paintPanel (juce::Graphics& g);
    void drawStatesButton (juce::Graphics& g);

    /** Where the last paint put the panel's parts. */
    struct ChipHit
    {
        int id = 0;
        juce::Rectangle<float> box;
    };
    juce::Rectangle<float> panelRect, closeRect, logRect, helpRect;
    /** The "DAW switch" row: how the host's "State" parameter picks a row (its help and timing). */
    juce::Rectangle<float> automationRowRect;
    std::array<juce::Rectangle<float>, 3> timingRects;
    std::vector<ChipHit> chips;
    bool helpOpen = false;
    float drawnParameterValue = 0.0f;
    std::unique_ptr<juce::TextEditor> renameEditor;
    int renameId = -1;
    /** Replaces the asynchronous menu in tests: given the menu and what to do with its result. */
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> menuLauncher;

    /** How often thumbnails were drawn (tests look). */
    int thumbnailRenders = 0;

private:
    RollPainter& painter;
    const RollPointerContext& ctx;
    RollViewCalls& viewCalls;
    void showKeptToast ();
    /** The cached picture of the current State (key null) or of stored notes. */
    const juce::Image& thumbnailFor (const std::vector<NoteData>& notes, const void* key, int width, int height);
    struct CachedThumb
    {
        juce::Image image;
        int width = 0, height = 0;
    };
    CachedThumb currentThumb;
    /** The panel's shadow, body and edge at one size, offset and pixel scale. */
    struct Backdrop
    {
        juce::Image image;
        float width = 0.0f, height = 0.0f, dx = 0.0f, dy = 0.0f, scale = 0.0f, uiScale = 0.0f;
    } backdrop;
    void drawBackdrop (juce::Graphics& g, juce::Rectangle<float> panel);
    std::uint64_t currentThumbVersion = 0;
    bool currentThumbDrawn = false;
    std::map<const void*, CachedThumb> storedThumbs;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

private:
    OwnerPass<RollStates, &RollStates::paintPanel> panelPass{*this};
    OwnerPass<RollStates, &RollStates::drawStatesButton> buttonPass{*this};

    JUCE_DECLARE_NON_COPYABLE (RollStates)
};

} // namespace quirkstave
