#pragma once

#include "gui/tools/dialogs/ToolDialogs.h"
#include "gui/tools/kit/GeneratorWidgets.h"
#include "tools/timing/RhythmSegments.h"

#include <utility>
#include <vector>

namespace quirkstave
{

/** The "Rhythm" window: a list of rhythms (the built-in chop rhythms, then the user's rhythm
    files) and a gap. It cuts nothing itself: every change calls onPreview, and the roll cuts its
    copies of the notes into the chosen rhythm's hits. It keeps no history of its own (undo waits
    while it is open). Message thread. */
class RhythmDialog : public ToolDialog
{
public:
    /** Reads the rhythms of the folder (the rhythms folder when none is given). */
    explicit RhythmDialog (const juce::File& userFolder = {});
    ~RhythmDialog () override;

    std::vector<RhythmPattern> rhythms;
    juce::StringArray rhythmNames;
    int builtInCount = 0;
    int rhythmIndex = 0; // negative: none chosen
    double gapPercent = 10.0;
    /** What the notes become under the current settings, for the summary line; the roll sets it. */
    int noteCount = 0, pieceCount = 0;

    /** The segments of a note (absolute beats) under the chosen rhythm and gap. */
    std::vector<std::pair<double, double>> rhythmSegments (double noteStart, double noteLength) const;

    /** Re-reads the user rhythms, keeping the chosen one by name (else the first), and previews. */
    void reloadRhythms ();
    /** Chooses a rhythm by its row and previews; an index outside the list does nothing. */
    void chooseRhythm (int index);
    void setSummary (int notes, int pieces);

    juce::Slider gapSlider;
    juce::Label gapLabel, gapReadout;
    GlowButton applyButton{"Apply"}, cancelButton{"Cancel"};

    // The layout as resized left it, for paint and the presses.
    juce::Rectangle<int> listArea;
    int rowHeight = 28, firstVisibleRow = 0, hoveredRow = -1, separatorY = 0;
    /** The list row under a window point, -1 when none. */
    int rowAt (juce::Point<int> at) const;
    int visibleRows () const;

    void paint (juce::Graphics&) override;
    void resized () override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    juce::File folder;
    PitchPointSliderLookAndFeel sliderLookAndFeel;
    juce::ComponentDragger dragger;
    bool dragging = false;

    void loadUserRhythms ();
    void updateGapReadout ();
    void scrollTo (int row);
    void paintRow (juce::Graphics&, int index, juce::Rectangle<int> row) const;
};

/** The window's size at the interface scale. */
int rhythmDialogWidth ();
int rhythmDialogHeight ();

} // namespace quirkstave
