#pragma once

#include "hosting/PluginScanner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace quirkstave
{

/** One column of the synth browser: a row per plug-in (its name and the first line of its note),
    lit under the pointer; a click chooses it. Message thread. */
class SynthListBox : public juce::Component
{
public:
    /** Row height in pixels at 100 % scale. */
    float rowHeight = 28.0f;
    /** rowHeight at the interface scale. */
    float scaledRowHeight () const;

    void setEntries (std::vector<PluginScanner::PluginEntry> list);
    const std::vector<PluginScanner::PluginEntry>& getEntries () const noexcept { return entries; }
    /** Row i: from 2 px below the list's top, each row 2 px below the one before. */
    juce::Rectangle<float> getRowBounds (int row) const;
    int rowAt (juce::Point<float> p) const;
    /** The height that shows every row. */
    int getNeededHeight () const;

    std::function<void (const PluginScanner::PluginEntry&)> onChoose;
    /** A right click on a row: the synth's column menu. */
    std::function<void (const PluginScanner::PluginEntry&)> onColumnMenu;
    juce::Colour accent{0xff22c55e};

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool popupPress = false;
    std::vector<PluginScanner::PluginEntry> entries;
    int hoverRow = -1;
};

/** The synth browser's four columns by what the scanner found: "MPE COMPATIBLE", "BASIC MIDI
    ONLY", "UNKNOWN" and "NOT COMPATIBLE / EFFECTS". The program's own synth is always the first
    entry, at the top of the first column. Message thread. */
class SynthBrowser : public juce::Component
{
public:
    static constexpr int columns = 4;
    SynthBrowser ();

    /** Sorts the scanner's entries into the columns by tier. */
    void setEntries (const std::vector<PluginScanner::PluginEntry>& all);
    SynthListBox& getColumn (int column) noexcept { return lists[(size_t) juce::jlimit (0, columns - 1, column)]; }
    static const char* columnHeading (int column) noexcept;
    /** The row that stands for the program's own synth (no plug-in file). */
    static PluginScanner::PluginEntry ownSynthEntry ();
    static bool isOwnSynth (const PluginScanner::PluginEntry& e);

    std::function<void (const PluginScanner::PluginEntry&)> onChoose, onColumnMenu;
    /** The own synth's row was clicked. */
    std::function<void ()> onChooseOwnSynth;

    void paint (juce::Graphics&) override;
    void resized () override;

private:
    std::array<SynthListBox, columns> lists;
    std::array<juce::Viewport, columns> viewports;
};

} // namespace quirkstave
