#pragma once

#include "tools/harmony/ChordTypes.h"
#include "tools/harmony/Stamps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quirkstave
{

/** The Stamp tool's palette: the "Chords" tab picks the family, chord, inversion and bass of the
    chord the Stamp places; the "Patterns" tab lists the saved patterns as cards and picks the one
    the Stamp places instead. It holds the choices; the roll reads them through the callbacks.
    Message thread. */
class StampPalette : public juce::Component
{
public:
    StampPalette ();

    int tab = 0; // 0 Chords, 1 Patterns
    ChordChoice choice;
    bool bassOn = false, bassBelow = true;
    /** The "Custom" family. */
    std::vector<ChordType> custom;
    StampLibrary* library = nullptr;
    int selectedPatternIndex = -1;
    float patternScroll = 0.0f;
    juce::Point<float> dragOffset;

    /** The chord choice or the bass changed. */
    std::function<void ()> onChordChange;
    /** The tab or the picked pattern changed. */
    std::function<void ()> onPatternChange;
    /** Shows the stamps folder; tests replace it. */
    std::function<void (const juce::File&)> revealFolder = [] (const juce::File& f) { f.revealToUser (); };

    /** Where the palette sits for a roll of that size with its floating area's top and right edge. */
    void place (int rollWidth, int rollHeight, float areaTop, float areaRight);

    static float scale ();
    static float pad ();
    /** The number of rows pill widths wrap into at 348 x the scale. */
    static int countRows (const std::vector<float>& widths, float gap);
    int maxChordRows () const;

    /** The tones of the current chord. */
    int toneCount () const;
    /** The height of the current tab at a roll height, in pixels. */
    int heightFor (int rollHeight) const;

    // The layout of the current state in pixels (this component's coordinates).
    struct Layout
    {
        juce::Rectangle<float> chordsTab, patternsTab, bassPill, bassPositionPill, openFolder, rescan, list;
        std::vector<juce::Rectangle<float>> families, chords, inversions;
        float familyLabelY = 0, chordLabelY = 0, inversionLabelY = 0, dividerY = 0;
    };
    Layout layOut () const;
    /** The cards of the pattern list, index-aligned with the library. */
    std::vector<juce::Rectangle<float>> cardRects (const Layout&) const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    const std::vector<ChordType>& familyChords (int family) const;
    void limitChoice ();
    void chordChanged ();

    bool dragging = false;
    juce::Point<float> lastDrag;
    int placedRollWidth = 0, placedRollHeight = 0;
    float placedAreaTop = 0.0f, placedAreaRight = 0.0f;
};

} // namespace quirkstave
