#pragma once

#include "extensions/files/ExtensionIndex.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quirkstave
{

/** The cards of the Extensions Library, as a grid or a list. Its owner fills the items and lays
    the cards out; the view paints them and reports clicks on a card, its star and its update
    action. Message thread. */
class LibraryItemsView : public juce::Component, public juce::TooltipClient
{
public:
    LibraryItemsView ();
    ~LibraryItemsView () override;

    std::vector<LibraryItem> items;
    bool gridMode = true;
    bool popupClick = false; // true while onItemClick runs for a right-button click
    juce::String emptyText;
    std::function<void (int, juce::Rectangle<int>)> onItemClick;
    std::function<void (int)> onStarClick, onActionClick;
    std::vector<juce::Rectangle<int>> cardBounds, starBounds;
    int hoveredCard = -1, hoveredStar = -1, hoveredAction = -1;

    /** Where an item's update action is (the badge in the grid, a band of the row in the list). */
    juce::Rectangle<int> actionBounds (size_t index) const;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    juce::String getTooltip () override;

private:
    juce::Point<int> lastMouse;
};

/** The grid badge's word, empty for none. */
juce::String statusBadgeText (const LibraryItem& item);
/** The list row's action word. */
juce::String statusActionText (const LibraryItem& item);
juce::Colour statusBadgeColour (const LibraryItem& item);
/** Author, "v" + version and category, the non-empty ones joined by "  ·  ". */
juce::String libraryMetaLine (const LibraryItem& item);
/** Up to two initials of the name's words; "?" when it has none. */
juce::String libraryInitials (const juce::String& name);
void drawLibraryThumbnail (juce::Graphics&, const LibraryItem& item, juce::Rectangle<float> area, bool large);
void drawLibraryStar (juce::Graphics&, juce::Rectangle<float> box, bool filled, bool highlighted);
/** The grid badge's box within the thumbnail area. */
juce::Rectangle<float> statusBadgeBounds (const LibraryItem& item, juce::Rectangle<float> thumbnailArea);

} // namespace quirkstave
