#pragma once

#include "gui/tools/dialogs/ToolDialogs.h"
#include "gui/tools/kit/GeneratorWidgets.h"

#include <cstdint>
#include <vector>

namespace quirkstave
{

/** The "Join Settings" panel: the transition length as a preset, or a random range of presets
    with its seed, and how voices pair. It joins nothing itself: every edit, undo and redo calls
    onPreview and the roll previews the join; a new seed calls onReseed. Apply (also Return)
    and Cancel (also Escape) go through onApply and onCancel. Message thread. */
class JoinSettingsDialog : public ToolDialog
{
public:
    JoinSettingsDialog ();

    double transitionLength = 0.5;
    bool applyEnabled = false, randomize = false, smartVoices = true;
    int minIndex = 0, maxIndex = 5;
    double randomMin = 0.01, randomMax = 1.0;
    std::uint32_t seed = 0;
    std::function<void ()> onReseed;

    GlowButton applyButton{"Apply"}, cancelButton{"Cancel"};

    struct Snapshot
    {
        double length = 0.5;
        bool randomize = false, smart = true;
        int minIndex = 0, maxIndex = 5;
        std::uint32_t seed = 0;
        bool operator== (const Snapshot& o) const noexcept
        {
            return length == o.length && randomize == o.randomize && smart == o.smart && minIndex == o.minIndex
                   && maxIndex == o.maxIndex && seed == o.seed;
        }
    };
    std::vector<Snapshot> undoStack, redoStack;
    Snapshot lastSnapshot;

    Snapshot current () const noexcept;
    /** Takes the current settings as the last snapshot and empties both stacks (the launcher does
        this once its values are in). */
    void resetHistory ();
    /** Records a step when anything differs from the last snapshot; previews in every case. */
    void pushUndoStep ();
    bool stepHistory (bool redo) override;

    /** The value text of the Transition Length row. */
    juce::String lengthText () const;

    // The layout in logical units (the size divided by the UI scale), as resized leaves it.
    int randomizeRowY = 146, voicesRowY = 180, minRowY = 0, maxRowY = 0, hintY = 228, buttonsY = 252;
    std::vector<juce::Rectangle<float>> gridCells, randomizeSegments, voiceSegments, minCells, maxCells;
    /** The height the layout wants, in logical units (300 with Randomize off, 296 on). */
    int logicalHeight () const noexcept { return buttonsY + 36 + 12; }
    /** The preset under a logical point in the grid (row < 0) or a Min/Max row at that y; -1 none. */
    int presetAt (juce::Point<float> at, int rowY) const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void resized () override;

private:
    void layOut ();
    void refreshValues ();
    void restore (const Snapshot&);
    bool stepUndo (std::vector<Snapshot>& from, std::vector<Snapshot>& to);
    void drawPresetButtons (juce::Graphics&, juce::Colour accent);

    juce::ComponentDragger dragger;
    bool dragging = false;
};

} // namespace quirkstave
