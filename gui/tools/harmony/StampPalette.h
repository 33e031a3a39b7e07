#pragma once

#include "settings/DesktopOpen.h"
#include "tools/harmony/ChordTypes.h"
#include "tools/harmony/Stamps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quirkstave
{

/** The Stamp tool's palette: the "Chords" tab picks the family, chord, inversion, bass and
    arpeggio of the chord the Stamp places, with the chord preview switch and the audition key
    chip in its footer; the "Patterns" tab lists the saved patterns as cards and picks the one the
    Stamp places instead. It folds to a one-line bar of crumbs. It edits the roll's
    chord settings and tells the roll through the callbacks. Message thread. */
class StampPalette : public juce::Component
{
public:
    /** Edits the roll's chord settings, which outlive the palette. */
    explicit StampPalette (ChordPaletteState& chordSettings);
    ~StampPalette () override;

    int stampPaletteTab = 0; // 0 Chords, 1 Patterns
    ChordPaletteState& state;
    /** The key chip waits for a key; the roll hands it the next key press. */
    bool capturingKey = false;
    /** What the key chip shows, and whether a key of the user's own is stored ("Reset" shown). */
    juce::String auditionKeyText{"Shift+Space"};
    bool auditionKeyCustom = false;
    /** The "Custom" family. */
    std::vector<ChordType> custom;
    StampLibrary* library = nullptr;
    int selectedPatternIndex = -1;
    float stampScroll = 0.0f;
    /** The pattern browser's search text and the tag picked in its tag row (empty: "All"). */
    juce::String stampQuery, stampTagFilter;
    juce::Point<float> dragOffset;
    /** The note the Stamp builds a chord on (-1 none), the note last built on or dismissed with
        the palette as it was then, and where the "Add chord" button was last painted (roll
        coordinates). The roll keeps them here for the Stamp's gestures. */
    int buildTargetId = -1, dismissedNoteId = -1;
    std::uint64_t dismissedHash = 0;
    juce::Rectangle<float> addChordButton;
    /** The chord notes last laid on the roll's tuning, and the fingerprint of what they were made
        from (0: none yet); kept here for the roll, which asks for them on every paint and tick. */
    std::uint64_t tunedChordFingerprint = 0;
    std::vector<NoteData> tunedChordNotes;
    /** The chord built on the target and the one a hovered note would become, each with the
        fingerprint of what it was built from (0: none yet). */
    std::uint64_t targetChordFingerprint = 0, hoverChordFingerprint = 0;
    std::vector<NoteData> targetChordNotes, hoverChordNotes;
    /** The paths of the chord drawn on the target: each ghost note's body and dashed outline and
        the target's outline, with the fingerprint of what they were laid from (0: none yet). */
    std::uint64_t buildPreviewFingerprint = 0;
    std::vector<juce::Path> buildPreviewBodies, buildPreviewDashes;
    juce::Path buildPreviewTarget;
    /** The palette gave way to the STATES panel: hidden until that panel closes or the Stamp tool
        is chosen again. */
    bool closedForStates = false;
    /** Whether the palette is being moved by its header. */
    bool isDragging () const noexcept { return dragging; }
    /** Ends a move of the palette (or of its gate) without a release, as closing it does. */
    void cancelDrag () noexcept { dragging = gateDragging = false; }

    /** The chord choice, the bass or the arpeggio changed. */
    std::function<void ()> onChordChange;
    /** The tab or the picked pattern changed. */
    std::function<void ()> onPatternChange;
    /** "+ Create" (-1) or a custom chord's "Edit" menu item. */
    std::function<void (int index)> onEditCustomChord;
    /** A custom chord's "Delete" menu item. */
    std::function<void (int index)> onDeleteCustomChord;
    /** The preview switch was clicked (chordPreviewOn already flipped). */
    std::function<void ()> onPreviewSwitch;
    /** The key chip was clicked (capturingKey already flipped). */
    std::function<void ()> onKeyChip;
    /** "Reset" beside the key chip. */
    std::function<void ()> onResetKey;
    /** A wheel turn that does not scroll the pattern list: the roll steps the chord choice as its
        own wheel does. */
    std::function<void (const juce::ModifierKeys&, const juce::MouseWheelDetails&)> onChordWheel;
    /** Shows the stamps folder; tests replace it. */
    std::function<void (const juce::File&)> revealFolder = [] (const juce::File& f)
    { openWithDesktop (f.getFullPathName ()); };
    /** Asks for a text (title, message, confirm button, field label, initial text) and hands over
        the confirmed answer; the roll puts up its text prompt. Without it Rename and Edit Tags do
        nothing. */
    std::function<void (const juce::String& title, const juce::String& message, const juce::String& button,
                        const juce::String& label, const juce::String& initial,
                        std::function<void (const juce::String&)> done)>
        askText;
    /** Something could not be written (the message says what); the roll shows it. */
    std::function<void (const juce::String&)> onProblem;
    /** Shows a menu at the pointer and hands its result on; tests replace it. */
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> showMenu;
    /** While it answers true the palette and its children take no pointer events: a panel drawn
        over them has them through the roll beneath (message thread). */
    std::function<bool ()> passesPointer;

    /** Where the palette sits for a roll of that size with its floating area's top and right edge; taller
        than the roll below that top, it is drawn smaller until it fits. */
    void place (int rollWidth, int rollHeight, float areaTop, float areaRight);

    /** The palette shows as the one-line bar (the setting "stampPanelCollapsed"). */
    static bool collapsed ();
    static float pad ();
    /** The number of rows pill widths wrap into at 348 x the scale. */
    static int countPaletteRows (const std::vector<float>& widths, float gap);
    static float chordPaletteCreateButtonWidth ();
    int chordPaletteMaxChordRows () const;

    /** The tones of the current chord. */
    int toneCount () const;
    /** The height of the current tab at a roll height with the palette's top at that height, in pixels. */
    int heightFor (int rollHeight, float top) const;

    // The layout of the current state in pixels (this component's coordinates).
    struct Layout
    {
        juce::Rectangle<float> chordsTab, patternsTab, bassPill, bassPositionPill, openFolder, rescan, list;
        std::vector<juce::Rectangle<float>> families, chords, inversions;
        float familyLabelY = 0, chordLabelY = 0, inversionLabelY = 0, dividerY = 0;
        juce::Rectangle<float> collapseButton, createPill, arpPill, bassInArpPill, gateTrack, gateReadout;
        std::vector<juce::Rectangle<float>> rates, octaves, feels, orders;
        float rateLabelY = 0, gateLabelY = 0, labelColumn = 0;
        juce::Rectangle<float> octaveLabel;
        // The footer (Chords tab).
        float footerY = 0;
        juce::Rectangle<float> holdLabel, keyChip, resetButton, previewSwitch, speaker, previewLabel;
        // The collapsed bar.
        std::vector<juce::Rectangle<float>> crumbs;
        std::vector<juce::String> crumbTexts;
        float crumbDividerX = 0;
        // The pattern browser: the search row, the tag chips ("All" first) and the shown stamps.
        juce::Rectangle<float> searchBox;
        std::vector<juce::Rectangle<float>> tagChips;
        juce::StringArray tagTexts;
        std::vector<int> results;
    };
    Layout layOut () const;
    /** The cards of the shown stamps, index-aligned with the layout's results. */
    std::vector<juce::Rectangle<float>> cardRects (const Layout&) const;

    /** The speaker glyph of the preview switch in a square. */
    static void drawPreviewSpeakerIcon (juce::Graphics&, juce::Rectangle<float> square, bool on, bool hovered,
                                        juce::Colour accent);
    /** What the roll's hint line says over the preview switch. */
    juce::String previewSwitchHint () const;

    /** Reads the patterns afresh on the helpers ("Rescan", the Patterns tab): the browser says it
        is loading until they are back, then shows them with none picked. */
    void rescanPatterns ();
    /** A pattern card's menu action: 1 Rename, 2 Edit Tags, 3 Delete. */
    void patternMenuAction (int stampIndex, int item);
    juce::TextEditor* searchField () const noexcept { return search.get (); }

    void paint (juce::Graphics&) override;
    /** The palette: its bar or its open body with the chords, the arpeggio rows and the footer. Message thread. */
    void drawChordsPalette (juce::Graphics&);
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void visibilityChanged () override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** The hint for the pointer's place, empty off the switch; the roll shows it. */
    std::function<void (const juce::String&)> onHint;

private:
    const std::vector<ChordType>& familyChords (int family) const;
    void limitChoice ();
    void chordChanged (bool marksGhost = true);
    void replace ();
    void setGate (float x, const Layout&);
    void startDrag (const juce::MouseEvent&);
    bool pressChordPills (juce::Point<float> at, const Layout&);
    bool pressArpPills (juce::Point<float> at, const Layout&);
    void openCustomChordMenu (int index);
    void paintCollapsed (juce::Graphics&, const Layout&, juce::Colour accent);
    void drawPatternBrowser (juce::Graphics&, const Layout&, juce::Colour accent);
    void pressBrowser (const juce::MouseEvent&, const Layout&);
    void openPatternMenu (int stampIndex);
    void syncSearchField ();
    void paintArpRows (juce::Graphics&, const Layout&);
    void drawChordPreviewToggle (juce::Graphics&, const Layout&, juce::Colour accent);
    void paintCollapseButton (juce::Graphics&, juce::Rectangle<float>, bool expand);

    bool dragging = false, gateDragging = false, hintShown = false;
    juce::Point<float> lastDrag;
    juce::Point<float> hover{-1.0f, -1.0f};
    int placedRollWidth = 0, placedRollHeight = 0;
    float placedAreaTop = 0.0f, placedAreaRight = 0.0f;
    std::unique_ptr<juce::TextEditor> search;
    juce::WeakReference<StampPalette>::Master masterReference;
    friend class juce::WeakReference<StampPalette>;
};

} // namespace quirkstave
