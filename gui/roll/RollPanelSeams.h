/*
 * Lets panels and menus act on the piano roll through four narrow interfaces instead of the full
 * editor class. One object serves all four, so a caller holding any of the bases reaches the same
 * roll. Nothing is cached here: a query answers with the roll's value at the moment of the call.
 */
#pragma once

#include "gui/roll/ExpressionPanelCalls.h"
#include "gui/roll/ExtensionCalls.h"
#include "gui/roll/NoteMenuCalls.h"
#include "gui/roll/design/NoteDesignCalls.h"

namespace quirkstave
{

// A forward declaration is enough, since this header only holds a reference; the source file that
// makes the calls includes the full class.
class PianoRollEditor;

/** The roll as the extensions', the Note Design card's, the Expression panel's and the note
    menu's calls: each forwards to the roll's entry point of that name (gui/roll/RollPanelSeams.cpp).
    Message thread. */
class RollPanelSeams final : public ExtensionCalls,
                             public NoteDesignCalls,
                             public ExpressionPanelCalls,
                             public NoteMenuCalls
{
public:
    // Only binds the reference and calls nothing on the roll, so the roll may still be under
    // construction at this point.
    explicit RollPanelSeams (PianoRollEditor& r) noexcept : roll (r) {}

    void markExtensionsChanged () override;
    void reloadExtensions (bool force) override;
    void runExtensionEntry (int extension, int entry) override;
    void openExtensionsLibrary () override;
    void startExtensionReview (int reviewIndex, bool openAfterTurnOn) override;
    void captureToolShortcut (const juce::String& extensionId, const juce::String& entryId,
                              const juce::String& title) override;
    void refreshExtensionIndexIfDue (bool force) override;
    double timeOffset () const noexcept override;
    double displayedPlayheadBeat () const noexcept override;
    bool isNoteSelected (int id) const override;
    void setScale (const EditorViewState::Scale& scale) override;
    bool isEdoGrid () const noexcept override;
    int snapEdoDivisions () const noexcept override;

    void previewNoteDesign () override;
    void restorePreviewedNoteDesigns () override;
    void applyDesignColour () override;
    std::vector<ColourStop> designGradientStops () const override;
    juce::Rectangle<int> noteDesignPanelBounds () const noexcept override;
    float pitchRowCentreY (double pitch) const override;
    void openPitchRangeEditor (int which) override;
    void commitPitchRangeEditor (int which, bool commit) override;
    void applyCurrentDesignToNote (int noteId) override;

    void closeExpressionPanel () override;
    void toggleExpressionPanel () override;

    void updateOverlapSets () override;
    int removeDuplicateNotes (const std::set<int>& restriction) override;
    void addExtensionNoteMenuItems (juce::PopupMenu& menu) override;
    bool handleExtensionMenuCommand (int itemId) override;
    void applyCurrentDesignToNotes (const std::set<int>& ids) override;
    void saveSelectionAsPattern () override;
    void startFreeTransform () override;

private:
    // Not owned: the roll must outlive this object. Being a reference, it can't be null or pointed
    // at another roll later.
    PianoRollEditor& roll;
};

} // namespace quirkstave
