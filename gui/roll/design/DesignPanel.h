#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace quirkstave
{

class DesignCalls;
class PreferencesClicks;
class RollLaunchers;
class RollMenus;
class RollNoteDesign;
class PlayheadPicture;
struct RollPointerContext;

/** The rectangles the Design panel drew in its last paint, in roll coordinates. Every paint starts
    them empty, so a control that was not drawn cannot be hit. */
struct DesignPanelAreas
{
    using Rect = juce::Rectangle<float>;

    Rect bounds, close;
    juce::Rectangle<int> viewport;
    std::array<Rect, 4> tabs; // by tab id
    std::array<Rect, 6> uiScale;

    // THEMES
    std::array<Rect, 24> themeCards; // by skin index
    int themeCardCount = 0;
    Rect saveTheme, savedThemes, saveThemeOk;
    std::array<Rect, 14> colourRows;
    std::array<Rect, 2> gradientModes, rollSpans;
    Rect gradientBar;
    std::vector<Rect> gradientStops;
    Rect hueBar, saturationBar, brightnessBar, hexField, eyedropper;

    // NOTES
    Rect noteThicknessRect, pointSizeRect, shadingDepthRect;
    std::array<Rect, 4> noteShadingRects, mpeGradientRects;
    std::array<Rect, 3> mpeShadingRects;

    // GRID
    Rect gridOpacityRect, gridAdvancedRect, gridResetRect;
    std::array<Rect, 14> gridParamRects;

    // MORE
    Rect cleanUiRect, flatBackgroundRect, realisticKeysRect, playheadOpacityRect, playheadSizeRect;
    Rect pictureBoxRect, pictureImageRect, pictureChooseRect, pictureRemoveRect, pictureSizeRect, pictureTintRect;
    std::array<Rect, 8> shapeTileRects;
};

/** The Design panel: the roll's in-canvas window for skins, saved themes, the Custom colours, the
    note look, the grid, the roll's switches, the playhead and its picture, and the UI scale. It is
    not a component: the roll paints it over its canvas at the end of its paint and hands it the
    presses, drags and wheel movements that fall on it while it is open. Message thread. */
class DesignPanel
{
public:
    enum Tab
    {
        themes = 0,
        notes = 1,
        more = 2,
        grid = 3
    };

    /** The panel edits the note design's theme colours, the preferences' UI scale, the playhead's
        picture (chosen through the launchers) and opens its saved-themes menu. */
    DesignPanel (RollPointerContext& context, RollNoteDesign& noteDesign, PreferencesClicks& preferences,
                 RollLaunchers& launchers, RollMenus& menus, PlayheadPicture& playheadPicture, DesignCalls& calls);

    bool open = false;
    juce::Point<float> offset; // the user's drag away from the centred place
    int tab = themes;
    std::array<float, 3> designPanelContentHeights{}; // unscaled, by min (tab, 2)
    float scroll = 0.0f, contentHeight = 0.0f;
    bool saveEntryOpen = false;
    juce::String saveEntryText;
    bool gridAdvancedOpen = false;
    DesignPanelAreas areas;

    void show ();
    /** Closes the panel with its name entry, hex entry and eyedropper. */
    void close ();
    void selectTab (int newTab);

    /** Paints the panel (when open) and records its rectangles. */
    void paint (juce::Graphics& g);

    /** A press anywhere in the roll while the panel is open; false when it is closed (the press is
        the roll's). A press outside the panel closes it. */
    bool press (juce::Point<float> position, const juce::ModifierKeys& mods);
    /** Continues what the press started (a slider, a picker bar, a stop, the anchor, the card). */
    void drag (juce::Point<float> position);
    /** Ends it; the picture anchor, its size and the shading depth are saved now, and the notes
        that follow the theme take the note gradient a drag left. */
    void release ();
    /** Scrolls the content; false when the panel is closed. */
    bool wheel (float deltaY);
    /** A typed character or key while the save-theme name entry is open; false when not taken. */
    bool key (const juce::KeyPress& key);
    /** The pointer's cursor over the open panel: the crosshair while the eyedropper picks, the
        pointing hand over a control it drew, else the normal arrow. Message thread. */
    juce::MouseCursor cursorAt (juce::Point<float> p) const;

private:
    RollPointerContext& ctx;
    RollNoteDesign& noteDesign;
    PreferencesClicks& preferences;
    RollLaunchers& launchers;
    RollMenus& menus;
    PlayheadPicture& playheadPicture;
    DesignCalls& calls;
    enum class Drag
    {
        none,
        panel,
        slider,
        picker,
        stop,
        anchor,
        pictureSize
    };
    Drag dragging = Drag::none;
    juce::Point<float> grabOffset;
    std::function<void (juce::Point<float>)> sliderDrag;
    int pickerComponent = 0;
    bool savePending = false;

    void paintFrame (juce::Graphics& g, float s, float T);
    void paintTabs (juce::Graphics& g, float s, float tabTop, float T);
    void paintFooter (juce::Graphics& g, float s);
    float paintThemesTab (juce::Graphics& g, float s, float y);
    float paintNotesTab (juce::Graphics& g, float s, float y);
    float paintGridTab (juce::Graphics& g, float s, float y);
    float paintMoreTab (juce::Graphics& g, float s, float y);

    bool pressThemes (juce::Point<float> p, const juce::ModifierKeys& mods);
    bool pressNotes (juce::Point<float> p);
    bool pressGrid (juce::Point<float> p);
    bool pressMore (juce::Point<float> p);
    void startSlider (juce::Rectangle<float> r, juce::Point<float> p, std::function<void (float)> apply);
    void pickColour (int component, float x);
    void changed ();
};

/** Where a grid parameter's slider sits (0..1) for its value: indexes 0..2 and 4..8 are the shares
    themselves, 3 "Detail" is logarithmic over 0.5..2, 9..13 "appears at" over 10..4000 px per beat. */
float gridParamSliderPosition (int index);
/** Sets grid parameter index from a slider position (the inverse). */
void setGridParamFromSlider (int index, float position);

} // namespace quirkstave
