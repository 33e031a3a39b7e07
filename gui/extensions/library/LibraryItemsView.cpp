/*
 * Paints the library's cards and turns mouse positions into item indexes for the owner's
 * callbacks. The vectors items, cardBounds and starBounds run in parallel: entry i of each belongs
 * to the same item, and the loops stop at the shorter one, so an item without a laid-out card is
 * neither drawn nor clickable. Mouse moves store the hovered indexes and ask for a repaint, and
 * paint reads them back. The badge geometry is shared between painting and hit testing, so a click
 * lands on what was drawn. The free functions derive wording, colours and artwork from an item
 * alone.
 */
#include "gui/extensions/library/LibraryItemsView.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"

#include <cmath>

namespace quirkstave
{

namespace
{
const juce::Colour textColour (0xffe2e8f0), bodyColour (0xff94a3b8), dimColour (0xff64748b), lineColour (0xff334155),
    reviewColour (0xffd4a72c), errorColour (0xffef4444), cardFill (0xff0d1320), veil (0xe60a0e16);
const char* const dot = "  \xc2\xb7  ";

// Leaves one pixel for the border at the left, top and right, and takes its height from the card's
// width at 16:9. A card 320 wide gives 318 by 178 (320 * 0.5625 - 2). The clamps keep a very
// narrow card from producing a negative size.
juce::Rectangle<float> thumbnailAreaOf (juce::Rectangle<int> card)
{
    return {(float) card.getX () + 1.0f, (float) card.getY () + 1.0f, std::max (0.0f, (float) card.getWidth () - 2.0f),
            std::max (0.0f, (float) card.getWidth () * 0.5625f - 2.0f)};
}

bool withdrawn (const LibraryItem& item)
{
    return item.withdrawnReason.isNotEmpty ();
}

// A load error hides a withdrawal notice, and either one replaces the description.
juce::String bodyText (const LibraryItem& item)
{
    if (item.localState == "error")
        return item.errorMessage;
    if (withdrawn (item))
        return "Withdrawn by Corvantis: " + item.withdrawnReason;
    return item.description;
}
} // namespace

// Online items are judged by indexStatus alone. For local ones the first match wins, so an item
// that is "changed" and also has an update shows the review wording, and the update appears only
// once localState no longer matches. An empty result makes paint skip the badge.
juce::String statusBadgeText (const LibraryItem& item)
{
    if (item.online)
    {
        if (item.indexStatus == "installed")
            return "INSTALLED";
        if (item.indexStatus == "review")
            return "INSTALLED - REVIEW";
        if (item.indexStatus == "update")
            return "UPDATE TO " + item.updateVersion;
        if (item.indexStatus == "newer")
            return "NEEDS NEWER QUIRKSTAVE";
        return {};
    }
    if (item.localState == "error")
        return "ERROR";
    if (item.localState == "changed")
        return "CHANGED - REVIEW";
    if (item.localState == "review")
        return "NEW - REVIEW";
    if (withdrawn (item))
        return "WITHDRAWN";
    if (item.updateVersion.isNotEmpty ())
        return "UPDATE TO " + item.updateVersion;
    return {};
}

// Follows the same precedence as statusBadgeText, so keep the two in step. Unlike the badge it has
// a fallback for both kinds of item: "Install" online, otherwise the tool count, as in "0 tools",
// "1 tool", "2 tools".
juce::String statusActionText (const LibraryItem& item)
{
    if (item.online)
    {
        if (item.indexStatus == "installed")
            return "Installed";
        if (item.indexStatus == "review")
            return "Installed - review";
        if (item.indexStatus == "update")
            return "Update to " + item.updateVersion;
        if (item.indexStatus == "newer")
            return "Needs newer Quirkstave";
        return "Install";
    }
    if (item.localState == "error")
        return "Error";
    if (item.localState == "changed")
        return "Changed";
    if (item.localState == "review")
        return "Review";
    if (withdrawn (item))
        return "Withdrawn";
    if (item.updateVersion.isNotEmpty ())
        return "Update to " + item.updateVersion;
    return item.toolCount == 1 ? juce::String ("1 tool") : juce::String (item.toolCount) + " tools";
}

juce::Colour statusBadgeColour (const LibraryItem& item)
{
    const auto accent = Theme::get ().accent ();
    if (item.online)
        return item.indexStatus == "review" ? reviewColour : item.indexStatus == "newer" ? bodyColour : accent;
    if (item.localState == "error")
        return errorColour;
    // The error state is also non-empty, so it has to be tested before this line.
    if (item.localState.isNotEmpty ())
        return reviewColour;
    return withdrawn (item) ? errorColour : accent;
}

juce::String libraryMetaLine (const LibraryItem& item)
{
    juce::StringArray parts;
    if (item.author.isNotEmpty ())
        parts.add (item.author);
    if (item.version.isNotEmpty ())
        parts.add ("v" + item.version);
    if (item.category.isNotEmpty ())
        parts.add (item.category);
    // The separator holds a non-ASCII character as raw UTF-8 bytes, so it is decoded explicitly;
    // juce::String's plain char constructor expects ASCII.
    return parts.joinIntoString (juce::String (juce::CharPointer_UTF8 (dot)));
}

// Splits at spaces, hyphens and underscores. Repeated separators yield empty tokens, which are
// skipped: "drum--loop maker" gives "DL".
juce::String libraryInitials (const juce::String& name)
{
    juce::String initials;
    juce::StringArray tokens;
    tokens.addTokens (name, " -_", {});
    for (const auto& token : tokens)
        if (token.isNotEmpty () && initials.length () < 2)
            initials += token.substring (0, 1).toUpperCase ();
    return initials.isEmpty () ? juce::String ("?") : initials;
}

// Measures with the same 9.5 bold font that paint uses, so change both together. The 12 extra
// pixels leave 6 on each side of the text: a 50 pixel text gets a 62 pixel box. An item without a
// badge still gets a 12 pixel box, so callers check for a badge or an update first.
juce::Rectangle<float> statusBadgeBounds (const LibraryItem& item, juce::Rectangle<float> area)
{
    const auto width = appBoldFont (9.5f).getStringWidthFloat (statusBadgeText (item)) + 12.0f;
    return {area.getX () + 8.0f, area.getY () + 8.0f, width, 18.0f};
}

// Prefers the thumbnail, then the icon, then the initials. Small drawings skip the thumbnail, so a
// list row with a thumbnail but no icon shows initials.
void drawLibraryThumbnail (juce::Graphics& g, const LibraryItem& item, juce::Rectangle<float> area, bool large)
{
    g.setColour (juce::Colour (0xff121a2b));
    g.fillRect (area);
    juce::Graphics::ScopedSaveState saved (g);
    // The placement below scales an image until it covers its box, so the excess must be clipped.
    // A square image in a 318 by 178 area is drawn 318 by 318, with 70 pixels cut off at the top
    // and at the bottom.
    g.reduceClipRegion (area.getSmallestIntegerContainer ());
    const auto fill = juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination;
    if (large && item.thumbnail.isValid ())
        g.drawImage (item.thumbnail, area, fill);
    else if (item.icon.isValid ())
    {
        auto box = area;
        if (large)
        {
            // An icon in a large area stays a centred square: a height of 100 gives 55, while 178
            // would give 97.9 and is capped at 96.
            const float side = std::min (area.getHeight () * 0.55f, 96.0f);
            box = juce::Rectangle<float> (side, side).withCentre (area.getCentre ());
        }
        g.drawImage (item.icon, box, fill);
    }
    else
    {
        g.setColour (Theme::get ().accent ().withAlpha ((juce::uint8) 0xd9));
        g.setFont (appBoldFont (large ? 28.0f : 15.0f));
        g.drawText (libraryInitials (item.name), area, juce::Justification::centred, false);
    }
}

// A filled star looks the same whether highlighted or not; only the outline changes colour.
void drawLibraryStar (juce::Graphics& g, juce::Rectangle<float> box, bool filled, bool highlighted)
{
    juce::Path star;
    star.addStar (box.getCentre (), 5, box.getWidth () * 0.22f, box.getWidth () * 0.45f, 0.0f);
    if (filled)
    {
        g.setColour (juce::Colour (0xfff5c542));
        g.fillPath (star);
        return;
    }
    g.setColour (highlighted ? textColour : dimColour);
    g.strokePath (star, juce::PathStrokeType (1.3f));
}

LibraryItemsView::LibraryItemsView () = default;
LibraryItemsView::~LibraryItemsView () = default;

// An index past either vector gives an empty rectangle, which contains no point, so hit tests
// simply fail. It doesn't check that the item has an update; the mouse handlers do that.
juce::Rectangle<int> LibraryItemsView::actionBounds (size_t index) const
{
    if (index >= items.size () || index >= cardBounds.size ())
        return {};
    const auto card = cardBounds[index];
    if (gridMode)
        return statusBadgeBounds (items[index], thumbnailAreaOf (card)).getSmallestIntegerContainer ();
    // Paint repeats these numbers for the action word in the list, so change them together. The
    // band ends 42 pixels before the card's right edge.
    return {card.getRight () - 118, card.getY (), 76, card.getHeight ()};
}

void LibraryItemsView::paint (juce::Graphics& g)
{
    const auto accent = Theme::get ().accent ();
    if (items.empty ())
    {
        g.setColour (bodyColour);
        g.setFont (appFont (12.0f));
        // Keeps a margin of 20 on each side until the text reaches 560 wide, then centres it: a
        // view 800 wide starts it at x = 120.
        const int w = std::min (getWidth () - 40, 560);
        g.drawFittedText (emptyText.isNotEmpty ()
                              ? emptyText
                              : juce::String ("No extensions match. Clear the search, or open the Extensions folder "
                                              "to add some."),
                          {(getWidth () - w) / 2, 20, w, 54}, juce::Justification::centredTop, 3, 1.0f);
        return;
    }
    for (size_t i = 0; i < items.size () && i < cardBounds.size (); ++i)
    {
        const auto& item = items[i];
        const auto card = cardBounds[i];
        const auto cardF = card.toFloat ();
        g.setColour (cardFill);
        g.fillRect (card);
        if ((int) i == hoveredCard)
        {
            g.setColour (accent);
            g.drawRect (cardF, 1.5f);
        }
        else
        {
            g.setColour (lineColour);
            g.drawRect (cardF, 1.0f);
        }
        const int x = card.getX (), y = card.getY (), w = card.getWidth ();
        if (gridMode)
        {
            const auto area = thumbnailAreaOf (card);
            drawLibraryThumbnail (g, item, area, true);
            const auto badge = statusBadgeText (item);
            if (badge.isNotEmpty ())
            {
                const auto box = statusBadgeBounds (item, area);
                const auto colour = statusBadgeColour (item);
                // The items may have been replaced since the last mouse move, so the update is
                // checked again rather than trusting the stored index.
                const bool lit = (int) i == hoveredAction && item.hasUpdate ();
                g.setColour (lit ? colour : veil);
                g.fillRect (box);
                g.setColour (colour);
                g.drawRect (box, 1.0f);
                g.setColour (lit ? juce::Colour (0xff0a0e16) : colour);
                g.setFont (appBoldFont (9.5f));
                g.drawText (badge, box, juce::Justification::centred, false);
            }
            // From here the text rows take 10 + 19 + 16 + 26 = 71 pixels below the thumbnail. A
            // card 320 wide therefore needs a height of 250 to hold them, which is up to whoever
            // sets cardBounds.
            float ty = area.getBottom () + 10.0f;
            float reserve = 0.0f;
            if (item.listedRelease && item.localState.isEmpty ())
            {
                const juce::String reviewed ("REVIEWED BY CORVANTIS");
                g.setFont (appBoldFont (8.5f));
                const float tw = g.getCurrentFont ().getStringWidthFloat (reviewed) + 10.0f;
                const juce::Rectangle<float> box ((float) card.getRight () - 12.0f - tw, ty + 9.0f - 8.0f, tw, 16.0f);
                g.setColour (veil);
                g.fillRect (box);
                g.setColour (accent.withAlpha ((juce::uint8) 0xe6));
                g.drawRect (box, 1.0f);
                g.drawText (reviewed, box, juce::Justification::centred, false);
                // Shortens the name so it stops 8 pixels before the label. With a card 320 wide
                // and tw = 120, the label starts at x + 188 and the name, 168 wide, ends at x +
                // 180.
                reserve = tw + 8.0f;
            }
            g.setColour (textColour);
            g.setFont (appBoldFont (13.0f));
            g.drawFittedText (
                item.name,
                juce::Rectangle<float> ((float) x + 12.0f, ty, (float) w - 24.0f - reserve, 18.0f).toNearestInt (),
                juce::Justification::centredLeft, 1, 0.8f);
            ty += 19.0f;
            g.setColour (dimColour);
            g.setFont (appFont (10.5f));
            g.drawText (libraryMetaLine (item),
                        juce::Rectangle<float> ((float) x + 12.0f, ty, (float) w - 24.0f, 14.0f),
                        juce::Justification::centredLeft, true);
            ty += 16.0f;
            g.setColour (bodyColour);
            g.setFont (appFont (11.0f));
            g.drawFittedText (bodyText (item),
                              juce::Rectangle<float> ((float) x + 12.0f, ty, (float) w - 24.0f, 26.0f).toNearestInt (),
                              juce::Justification::topLeft, 2, 0.9f);
        }
        else
        {
            drawLibraryThumbnail (g, item, {(float) x + 8.0f, (float) y + 7.0f, 40.0f, 40.0f}, false);
            g.setColour (textColour);
            g.setFont (appBoldFont (13.0f));
            // Both text rows end at x + w - 120, two pixels before the action band begins.
            g.drawFittedText (item.name, {x + 60, y + 8, w - 180, 18}, juce::Justification::centredLeft, 1, 0.8f);
            g.setColour (bodyColour);
            g.setFont (appFont (11.0f));
            g.drawText (bodyText (item), juce::Rectangle<int> (x + 60, y + 28, w - 180, 16),
                        juce::Justification::centredLeft, true);
            // Any local state keeps the action word dim, since statusActionText names error,
            // changed and review ahead of a withdrawal or an update.
            const bool quiet = item.localState.isNotEmpty ();
            g.setColour (! quiet && withdrawn (item)                   ? errorColour
                         : ! quiet && item.updateVersion.isNotEmpty () ? accent
                                                                       : dimColour);
            g.setFont (appFont (10.5f));
            g.drawText (statusActionText (item),
                        juce::Rectangle<int> (card.getRight () - 118, y, 76, card.getHeight ()),
                        juce::Justification::centredRight, true);
        }
        // Drawn last so that the star stays visible over the thumbnail. Online items have none.
        if (! item.online && i < starBounds.size ())
            drawLibraryStar (g, starBounds[i].toFloat (), item.starred, (int) i == hoveredStar);
    }
}

void LibraryItemsView::mouseMove (const juce::MouseEvent& e)
{
    lastMouse = e.getPosition ();
    int card = -1, star = -1, action = -1;
    // Card, star and action are tested independently, so pointing at a star also keeps its card
    // highlighted.
    for (size_t i = 0; i < items.size () && i < cardBounds.size (); ++i)
    {
        if (cardBounds[i].contains (lastMouse))
            card = (int) i;
        if (! items[i].online && i < starBounds.size () && starBounds[i].contains (lastMouse))
            star = (int) i;
        if (items[i].hasUpdate () && actionBounds (i).contains (lastMouse))
            action = (int) i;
    }
    setMouseCursor (card >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // Mouse moves arrive often, so a repaint is requested only when a hovered index changes.
    if (card != hoveredCard || star != hoveredStar || action != hoveredAction)
    {
        hoveredCard = card;
        hoveredStar = star;
        hoveredAction = action;
        repaint ();
    }
}

void LibraryItemsView::mouseExit (const juce::MouseEvent&)
{
    hoveredCard = hoveredStar = hoveredAction = -1;
    repaint ();
}

// The star and the action can lie inside the card, so they are tested before it. A star responds
// to either button, whereas a right click on the action falls through to the card. Each branch
// returns right after its callback, even an unset one, which also avoids using the item reference
// after a callback has changed the items.
void LibraryItemsView::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition ();
    const bool right = e.mods.isRightButtonDown ();
    for (size_t i = 0; i < items.size () && i < cardBounds.size (); ++i)
    {
        const auto& item = items[i];
        if (! item.online && i < starBounds.size () && starBounds[i].contains (p))
        {
            if (onStarClick)
                onStarClick ((int) i);
            return;
        }
        if (! right && item.hasUpdate () && actionBounds (i).contains (p))
        {
            if (onActionClick)
                onActionClick ((int) i);
            return;
        }
        if (cardBounds[i].contains (p))
        {
            // The flag holds only during the synchronous call, so a handler that defers its work
            // must copy it first. The view must still exist when the handler returns, because the
            // flag is then reset.
            popupClick = right;
            if (onItemClick)
                onItemClick ((int) i, juce::Rectangle<int> (1, 1).withPosition (localPointToGlobal (p)));
            popupClick = false;
            return;
        }
    }
}

// No event is passed in, so the current mouse position is queried. Outside a star the result is
// empty and no tooltip appears.
juce::String LibraryItemsView::getTooltip ()
{
    const auto p = getMouseXYRelative ();
    for (size_t i = 0; i < items.size () && i < starBounds.size (); ++i)
        if (! items[i].online && starBounds[i].contains (p))
            return items[i].starred
                       ? "Starred: it's in the quick menu (the puzzle button above the roll). Click to take it out"
                       : "Star it to put it in the quick menu (the puzzle button above the roll)";
    return {};
}

} // namespace quirkstave
