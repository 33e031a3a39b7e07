#pragma once

#include "gui/tools/dialogs/ToolDialogs.h"
#include "gui/tools/kit/GeneratorWidgets.h"
#include "tools/tuning/TuningPreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quirkstave
{

/** The "Tune Points" window: a tuning preset by category tab, a root (or the bass of the music
    with Auto), the reference frequency of A and a preview of how far each note will move. It
    never edits the notes: the roll reads the choice on Apply Tuning. It also imports Scala files
    into the user's tunings and deletes them. Message thread. */
class TuneDialog : public ToolDialog
{
public:
    TuneDialog ();
    ~TuneDialog () override;

    std::vector<TuningPreset> builtInPresets, savedPresets;
    /** The built-ins, then the saved tunings: the one list the indexes use. */
    std::vector<TuningPreset> presets;
    juce::StringArray categories;
    std::vector<std::vector<std::pair<juce::String, int>>> categoryEntries;
    int currentCategory = 0;
    /** Index into presets (it may name a preset of another tab). */
    int selectedPreset = 0;
    bool autoRoot = true;
    double referenceHz = 440.0;
    /** Copies of the notes to tune, lowest first. */
    std::vector<NoteData> notes;
    float listScroll = 0.0f;
    int rowHeightUnscaled = 24;
    /** Points are tuned with the chosen root only: Auto is hidden so preview and apply agree. */
    bool fixedRootOnly = false;

    /** A message for the roll's toast (text, milliseconds). */
    std::function<void (const juce::String&, int)> onToast;
    /** Where the user's tunings live; empty for the program's tunings folder. */
    juce::File tuningsFolderOverride;

    juce::Label rootLabel, refLabel;
    juce::ComboBox rootSelector;
    juce::TextEditor previewBox, referenceField;
    GlowButton applyButton{"Apply Tuning"}, cancelButton{"Cancel"};

    /** Copies the notes, sorts them by pitch, shows the lowest one's pitch class as root. */
    void setNotes (std::vector<NoteData> shown);
    /** The root selector's id: pitch class + 1. */
    int rootId () const { return rootSelector.getSelectedId (); }
    /** The chosen preset, null when the index names none. */
    const TuningPreset* selectedPresetPointer () const noexcept;
    TuningPreset chosenPreset () const;
    /** The Auto toggle and the root selector apply to the chosen preset. */
    bool selectedIsRootDependent () const noexcept;

    void rebuildCategories ();
    const std::vector<std::pair<juce::String, int>>& currentCategoryEntries () const;
    int rowHeight () const;
    void refreshPreview ();
    void commitReference ();
    /** Reads a Scala file into the user's tunings and selects it; a file with no readable pitch
        is refused with a toast. */
    void importScalaFile (const juce::File& file);
    /** Deletes the saved tuning's file (the file it was read from) and reloads the list. */
    void deleteSavedTuning (int presetIndex);

    // The layout as resized left it, for paint and the presses.
    int tabsTop = 0, dividerY1 = 0, dividerY2 = 0, rowTop = 0, buttonsTop = 0;
    std::vector<float> tabWidths;
    juce::Rectangle<float> listBox, autoRect, importRect;
    std::vector<juce::Rectangle<float>> tabRects () const;
    /** The painted rectangle of row j of the current tab. */
    juce::Rectangle<float> rowRect (int j) const;

    void paint (juce::Graphics&) override;
    void resized () override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void reloadSaved ();
    void selectCustomTab ();
    void afterListChange ();
    void openScalaChooser ();

    std::unique_ptr<juce::FileChooser> chooser;
    juce::ComponentDragger dragger;
    bool draggingWindow = false;
};

} // namespace quirkstave
