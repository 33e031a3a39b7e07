/*
 * Declares the overlay that frames the library's cards, along with the two-segment switch in its
 * filter bar. Drawing the cards and finding the one under the mouse is the work of itemsView,
 * which reports clicks as indexes into its own items. The filter choices and callbacks are public
 * fields, so the owner reads, sets and connects them directly, while the child widgets stay
 * private and are reached through reference getters.
 */
#pragma once

#include "gui/extensions/library/LibraryItemsView.h"
#include "gui/extensions/library/PageTitleDrag.h"
#include "gui/extensions/panels/PillRow.h"
#include "gui/tools/kit/GeneratorWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** The grid-or-list switch of the library's filter bar. Message thread. */
class ViewToggle : public juce::Component, public juce::SettableTooltipClient
{
public:
    ViewToggle ();
    int mode = 0; // 0 grid, 1 list
    std::function<void ()> onChange;
    // Starts at -1, which matches neither segment 0 nor segment 1.
    int hoverSegment = -1;

    juce::Rectangle<float> segmentBounds (int segment) const;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
};

/** The movable Extensions Library overlay: title, status line and Installed / Online; search,
    category, All / Starred and grid or list; the cards; the button bar. It keeps the filter state
    and lays out the cards; every action goes to its callbacks. It takes one dropped zip file.
    Message thread. */
class ExtensionsLibraryPanel : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    ExtensionsLibraryPanel ();
    ~ExtensionsLibraryPanel () override;

    // These start empty, and calling an empty std::function throws, so test each one before the
    // call.
    std::function<void ()> onClose, onOpenFolder, onDeveloperGuide, onReload, onFiltersChanged, onInstallFromZip,
        onCentreButton, onBrowseOnline;
    std::function<void (const juce::File&)> onZipDropped;
    // Has the same signature as the callback in itemsView, which passes the item's index and a 1
    // by 1 rectangle at the click, in screen coordinates.
    std::function<void (int, juce::Rectangle<int>)> onItemClick;
    std::function<void (int)> onStarClick, onActionClick;

    juce::String query;
    int categoryIndex = 0, viewMode = 0, starFilter = 0, source = 0;
    juce::StringArray categories{"All"};
    // Owned by value, so a viewport showing it must not be told to delete it. Members are
    // destroyed in reverse order, so this outlives the viewport declared below.
    LibraryItemsView itemsView;
    juce::String summaryText, noticeText;
    int noticeGeneration = 0;

    void setFilterState (int view, int stars, const juce::StringArray& categoryNames, int category);
    void setSource (int newSource);
    void setCentreButton (const juce::String& text);
    void showNotice (const juce::String& text);
    void layoutItems ();

    juce::TextEditor& getSearchBox () noexcept { return searchBox; }
    ViewToggle& getViewToggle () noexcept { return viewToggle; }
    PillRow& getStarPills () noexcept { return starPills; }
    PillRow& getSourcePills () noexcept { return sourcePills; }
    juce::ComboBox& getCategoryBox () noexcept { return categoryBox; }
    juce::Viewport& getViewport () noexcept { return viewport; }
    GlowButton& getCentreButton () noexcept { return centreButton; }
    // The index must be 0 to 5 and its slot already filled, because neither is checked before the
    // pointer is dereferenced.
    GlowButton& getButton (int index) noexcept { return *buttons[(size_t) index]; }
    bool isDropHovering () const noexcept { return dropHover; }

    void paint (juce::Graphics&) override;
    // Runs after the children have painted, so what it draws lands on top of the cards.
    void paintOverChildren (juce::Graphics&) override;
    void resized () override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    // JUCE may not call fileDragExit after a drop, so any hover state has to be cleared here as
    // well.
    void filesDropped (const juce::StringArray& files, int, int) override;

private:
    juce::TextEditor searchBox;
    ViewToggle viewToggle;
    PillRow starPills, sourcePills;
    GlowButton centreButton;
    juce::ComboBox categoryBox;
    juce::Viewport viewport;
    std::array<std::unique_ptr<GlowButton>, 6> buttons;
    bool dropHover = false;
    PageTitleDrag titleDrag;

    // Lets a juce::WeakReference to the panel become null once the panel is destroyed, so deferred
    // code can test it first.
    JUCE_DECLARE_WEAK_REFERENCEABLE (ExtensionsLibraryPanel)
};

} // namespace quirkstave
