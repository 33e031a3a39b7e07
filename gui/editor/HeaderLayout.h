#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace quirkstave
{

/** What the header layout decided, read back by the editor's paint so that both agree. */
struct HeaderLayout
{
    bool showVersion = true;
    bool showScope = true;
    bool shortStateLabel = false;
    bool showStateText = true;
    bool compactPill = false;
    bool showUndoRedo = true;
    bool showLogo = true;
    int synthTabWidth = 0;
    int centreRight = 0;
    bool timelineLabel = false;
    float scopeWidth = 0.0f;
    float leftBlockWidth = 0.0f;
    float stateBlockWidth = 0.0f;
    float labelEnd = 0.0f;
    float leftAndStateWidth = 0.0f;
    bool showFollowReveal = true;
};

/** The output-mode pill's values (kept current by the editor). */
struct OutputPillState
{
    bool singleChannel = false;
    int bendRange = 48;
    int managerRange = 0; // 0: not set
    bool multiChannel = false;
    int firstChannel = 1, channelCount = 8; // multi mode: the pill reads first-count
};

juce::String outputPillText (const OutputPillState& pill);
juce::String compactPillText (const OutputPillState& pill);

/** The tempo display's width: max(80 + 4 n, 92) s for a fractional tempo of n characters
    (4 decimals, trailing zeros and point stripped), else int(92 s). */
int tempoDisplayWidth (double tempo, float scale);

/** Everything the header layout reads. Widths measured by the caller are in pixels at the
    current scale. */
struct HeaderInputs
{
    int width = 0, height = 0;
    float scale = 1.0f;
    bool midiEffectEdition = false;
    bool fullscreenVisible = false;
    bool scopeSetting = true; // "headerScopeShown"
    bool playlistVisible = false;
    bool arrangementTrivial = true;
    double tempo = 120.0;
    OutputPillState pill;
    bool followOn = false, revealOn = false;
    float logoFullWidth = 0.0f, logoCompactWidth = 0.0f;
};

/** Text widths the layout needs: the pill texts in makeUiFont (15), the state labels in
    appBoldFont (9). */
struct HeaderTextMeasure
{
    std::function<float (const juce::String&)> pillWidth;
    std::function<float (const juce::String&)> labelWidth;
};

/** Where every header widget goes. */
struct HeaderPlacement
{
    HeaderLayout layout;
    int headerHeight = 0;
    juce::Rectangle<int> fullscreen, settings, synthTab, file, undo, redo, mixer, playlist;
    juce::Rectangle<int> pill, sound, play, mic, record, metronome, loop, bpm, follow, reveal, scope;
    bool followVisible = false, revealVisible = false;
    juce::Rectangle<float> transportGroup;
    int buttonWidth = 0, tempoWidth = 0, pillWidth = 0;
    bool fits = false; // the final widths fit the header
};

/** The header's layout: measures what each group needs and, when the window is too narrow,
    gives things up in a fixed order until it fits. Pure; any thread. */
HeaderPlacement layoutHeader (const HeaderInputs& in, const HeaderTextMeasure& measure);

/** The playlist row's height for a track count, in the room r left below the header. */
int playlistRowHeight (int trackCount, int room, float scale);

} // namespace quirkstave
