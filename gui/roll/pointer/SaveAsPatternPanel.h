#pragma once

#include "gui/roll/pointer/RollPointerContext.h"
#include "tools/harmony/Stamps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace quirkstave
{

class RollToolWindows;

/** The "Save as Pattern" panel: stores the selected notes as a pattern of the stamp library,
    with a name and tags. It takes every press while open; a press outside closes it. Message
    thread. */
class SaveAsPatternPanel
{
public:
    SaveAsPatternPanel (const RollPointerContext& c, RollToolWindows& toolWindows_) noexcept
        : ctx (c), toolWindows (toolWindows_)
    {
    }
    ~SaveAsPatternPanel ();

    /** Where the panel's parts lie for the roll's current size and the library's tags. */
    struct Layout
    {
        juce::Rectangle<float> panel, nameField, cancel, save;
        std::vector<juce::Rectangle<float>> tagChips; // the library's tags, then "+ Add"
        juce::StringArray chipTags;                   // the tag of each chip but the last
    };
    Layout layout () const;

    /** Opens the panel for the selected notes; false (nothing opens) when none is selected. */
    bool open ();
    void closeSaveAsPatternPanel ();
    bool isOpen () const noexcept;

    /** Takes the press while the panel is open (true). */
    bool press (juce::Point<float> p);
    /** The dimmed roll and the panel; the name field is placed and brought to the front. */
    void drawSaveAsPatternPanel (juce::Graphics& g);

    /** The pattern being saved (its notes, and its name and tags once stored), the name typed so
        far and the tags chosen, in the order chosen, as typed. */
    Stamp pendingStamp;
    juce::String pendingStampName;
    juce::StringArray pendingStampTags;
    /** Where saved patterns go; the process's library unless a test gives its own. */
    StampLibrary* library = nullptr;
    /** The Patterns view of the Stamp palette and its selected pattern, set when a save happens
        with the Stamp tool. */
    bool patternsViewShown = false;
    int selectedPatternIndex = -1;

private:
    const RollPointerContext ctx;
    // The other controllers it calls.
    RollToolWindows& toolWindows;
    std::unique_ptr<juce::TextEditor> nameField;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    StampLibrary& lib () const;
    void askForTag ();
    void storePendingStamp ();

    JUCE_DECLARE_NON_COPYABLE (SaveAsPatternPanel)
};

} // namespace quirkstave
