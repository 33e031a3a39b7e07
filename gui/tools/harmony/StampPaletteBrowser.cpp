/*
 * Runs the palette's pattern browser: search field, tag chips, a scrolling grid of cards, a
 * right-click menu and the footer buttons. Drawing and hit testing both work from a Layout whose
 * results hold indexes into library->stamps, while the query, tag filter, scroll and selection
 * live in the palette. Input changes that state and asks for a repaint. Menu and prompt answers
 * arrive through callbacks, so they look their pattern up again by file, because an index goes
 * stale once the list is reloaded or shortened. Listeners hear of a new or dropped selection
 * through onPatternChange.
 */
#include "gui/tools/harmony/StampPalette.h"
#include "gui/tools/harmony/StampPaletteShared.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/AppSettings.h"
#include <cmath>

namespace quirkstave
{

using stamppalette::firstHit;
using stamppalette::indexOfUserStamp;
using stamppalette::offFill;
using stamppalette::offLine;
using stamppalette::offText;

//============================================================================== the Patterns tab
void StampPalette::syncSearchField ()
{
    // The field lives only while the browser shows.
    if (stampPaletteTab != 1 || collapsed () || ! isVisible ())
    {
        if (search != nullptr)
        {
            // Taken off the parent before it is destroyed. The typed text survives in stampQuery.
            removeChildComponent (search.get ());
            search.reset ();
        }
        return;
    }

    if (search == nullptr)
    {
        search = std::make_unique<juce::TextEditor> ("stampSearch");
        search->setMultiLine (false);
        search->setTextToShowWhenEmpty ("Search patterns...", juce::Colour (0xFF64748B));
        search->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        search->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        search->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        search->setColour (juce::TextEditor::textColourId, juce::Colour (0xFFE2E8F0));
        search->setColour (juce::CaretComponent::caretColourId, Theme::get ().accent ());
        search->setFont (appFont (11.0f));
        // Puts back the query kept from the field's last life. No change notice is sent and
        // onTextChange is not set yet, so the scroll position stays as it was.
        search->setText (stampQuery, false);
        search->onTextChange = [this]
        {
            stampQuery = search->getText ();
            // A new query gives a new set of results, so the list starts again from the top.
            stampScroll = 0.0f;
            repaint ();
        };
        search->onEscapeKey = [this]
        {
            stampQuery.clear ();
            // Cleared without a change notice, so this handler resets the query and scroll and
            // repaints by itself.
            search->setText ({}, false);
            stampScroll = 0.0f;
            repaint ();
        };
        addAndMakeVisible (*search);
    }

    // Placed on each call, not just after creation, so the field follows a changed scale or
    // layout. At scale 1 a box 200 wide gives a field from 22 to 196, which leaves the left end
    // free for the magnifier that drawPatternBrowser paints.
    const float s = currentUiScale ();
    const auto box = layOut ().searchBox;
    search->setBounds (
        juce::Rectangle<float> (box.getX () + 22.0f * s, box.getY (), box.getWidth () - 26.0f * s, box.getHeight ())
            .toNearestInt ());
}

// Offers the menu for one pattern and passes the answer to patternMenuAction. Without a library, a
// valid index or a showMenu handler nothing opens. Factory patterns get the same items, but
// disabled.
void StampPalette::openPatternMenu (int stampIndex)
{
    if (library == nullptr || stampIndex < 0 || stampIndex >= library->size () || ! showMenu)
        return;

    const bool factory = library->stamps[(size_t) stampIndex].isFactory;
    juce::PopupMenu menu;
    menu.addItem (1, "Rename...", ! factory);
    menu.addItem (2, "Edit Tags...", ! factory);
    menu.addSeparator ();
    menu.addItem (3, "Delete", ! factory);
    // A Rescan may come before the answer and move the patterns: the answer follows the file.
    juce::WeakReference<StampPalette> self (this);
    showMenu (menu,
              [self, file = library->stamps[(size_t) stampIndex].file] (int item)
              {
                  // The weak reference reads null once the palette is destroyed, which can happen
                  // while the menu is still open.
                  if (self == nullptr || self->library == nullptr)
                      return;
                  // Gives -1 when no user pattern is stored in that file any more; the answer is
                  // then dropped.
                  if (const int now = indexOfUserStamp (*self->library, file); now >= 0)
                      self->patternMenuAction (now, item);
              });
}

// Carries out item 1 (rename), 2 (tags) or 3 (delete) on a user pattern; another number does
// nothing. Rename and tags open a prompt and finish in its callback, while delete acts at once.
void StampPalette::patternMenuAction (int stampIndex, int item)
{
    if (library == nullptr || stampIndex < 0 || stampIndex >= library->size ()
        || library->stamps[(size_t) stampIndex].isFactory)
        return;

    // The text may come after a rescan: it goes to the same file wherever it now sits.
    const auto file = library->stamps[(size_t) stampIndex].file;
    juce::WeakReference<StampPalette> self (this);
    // The pointer leads into library->stamps and holds only until that vector changes, so each
    // callback fetches its own and uses it straight away.
    const auto find = [self, file] () -> Stamp*
    {
        if (self == nullptr || self->library == nullptr)
            return nullptr;
        const int now = indexOfUserStamp (*self->library, file);
        return now >= 0 ? &self->library->stamps[(size_t) now] : nullptr;
    };
    // Saves one pattern to its file and passes a failure on through onProblem, if the palette
    // still exists and a handler is set.
    const auto write = [self] (const Stamp& stamp)
    {
        const auto result = writeStampJson (stamp);
        if (result.failed () && self != nullptr && self->onProblem)
            self->onProblem ("Couldn't save the pattern: " + result.getErrorMessage ());
    };
    // Used for the prompts' starting text and for the delete. The callbacks do not capture it,
    // since a rescan in between could leave it dangling.
    auto& stamp = library->stamps[(size_t) stampIndex];

    if (item == 1 && askText)
        askText ("Rename Pattern", "The name shown in the pattern browser.", "Rename", "Name", stamp.name,
                 [self, find, write] (const juce::String& text)
                 {
                     auto* target = find ();
                     const auto name = text.trim ();
                     // find () also returns null when the palette or its library is gone, so self
                     // needs no test of its own after this. A name of nothing but spaces trims to
                     // empty and leaves the old name in place.
                     if (target == nullptr || name.isEmpty ())
                         return;
                     target->name = name;
                     write (*target);
                     self->repaint ();
                 });
    else if (item == 2 && askText)
        askText ("Edit Tags", "Separate tags with commas.", "Save", "Tags", stamp.tags.joinIntoString (", "),
                 [self, find, write] (const juce::String& text)
                 {
                     auto* target = find ();
                     if (target == nullptr)
                         return;
                     juce::StringArray tags;
                     // Blank parts drop out and case is folded: "Jazz, , Minor 7 " becomes "jazz"
                     // and "minor 7". A repeated tag is kept twice, and text without a real tag
                     // leaves the pattern untagged.
                     for (auto part : juce::StringArray::fromTokens (text, ",", {}))
                         if (part = part.trim ().toLowerCase (); part.isNotEmpty ())
                             tags.add (part);
                     target->tags = tags;
                     write (*target);
                     // The edit may have brought in a new tag or removed the last use of an old
                     // one, so the library's tag list is made anew.
                     self->library->rebuildTagList ();
                     self->repaint ();
                 });
    else if (item == 3)
    {
        // stamp refers to the element that the erase below removes, so its file has to be dealt
        // with first.
        if (stamp.file.existsAsFile ())
            stamp.file.deleteFile ();
        library->stamps.erase (library->stamps.begin () + stampIndex);
        library->rebuildTagList ();
        // Erasing moves the later patterns down by one: with 5 selected and 3 deleted, index 5
        // would now mean the former 6. The selection is therefore dropped whichever pattern was
        // deleted.
        selectedPatternIndex = -1;
        if (onPatternChange)
            onPatternChange ();
        repaint ();
    }
}

// Tests the search box, the chips, the list and the footer in turn, and the first area that holds
// the press uses it up. L has to match what is on screen and the library's present order, since
// its rectangles and indexes are used as they stand.
void StampPalette::pressBrowser (const juce::MouseEvent& e, const Layout& L)
{
    const auto at = e.position;

    if (L.searchBox.contains (at))
    {
        // The field covers only part of the box, so a press on the magnifier or the margin is
        // handed on to it here.
        if (search != nullptr)
            search->grabKeyboardFocus ();
        return;
    }

    if (const int i = firstHit (L.tagChips, at); i >= 0)
    {
        // Chip 0 means no filter. Pressing the active chip clears the filter too: with "jazz" set,
        // a second press on "jazz" brings back the unfiltered list.
        stampTagFilter = i == 0 || L.tagTexts[i] == stampTagFilter ? juce::String () : L.tagTexts[i];
        stampScroll = 0.0f;
        return repaint ();
    }

    if (L.list.contains (at))
    {
        // Card i belongs to L.results[i], which in turn gives the index in library->stamps. The
        // list is tested first so that the part of a card scrolled out of view cannot be hit. A
        // press between cards does nothing.
        if (const int i = firstHit (cardRects (L), at); i >= 0)
        {
            const int stampIndex = L.results[(size_t) i];

            // A right click opens the menu and leaves the selection alone.
            if (e.mods.isPopupMenu ())
                return openPatternMenu (stampIndex);

            selectedPatternIndex = stampIndex;
            if (onPatternChange)
                onPatternChange ();
            repaint ();
        }
        return;
    }

    if (L.results.empty ())
        return; // no buttons without patterns

    if (L.openFolder.contains (at))
    {
        const auto folder = StampLibrary::stampsFolder ();
        // Makes the folder if it does not exist yet, so that there is something to reveal; an
        // existing one is left as it is.
        folder.createDirectory ();
        if (revealFolder)
            revealFolder (folder);
    }
    else if (L.rescan.contains (at) && library != nullptr)
        rescanPatterns ();
}

// Needs a library: the pointer is used without a test, and pressBrowser checks it before calling.
// The callbacks hold a SafePointer, which turns null if the palette is deleted during the scan.
void StampPalette::rescanPatterns ()
{
    // The files are read on the helpers; the list comes back here and the browser shows it.
    juce::Component::SafePointer<StampPalette> safe (this);
    const auto refresh = [safe]
    {
        if (safe != nullptr)
            safe->repaint ();
    };
    library->startRescan (
        [safe]
        {
            if (safe == nullptr)
                return;
            // A card may have been picked while the scan ran, and its index may now mean another
            // pattern, so the selection is dropped a second time.
            safe->selectedPatternIndex = -1;
            safe->stampScroll = 0.0f;
            if (safe->onPatternChange)
                safe->onPatternChange ();
            safe->repaint ();
        },
        refresh);
    // Reset at once as well, so that no index from the old list stays selected while the files are
    // being read.
    selectedPatternIndex = -1;
    stampScroll = 0.0f;
    if (onPatternChange)
        onPatternChange ();
    repaint ();
}

// Paints the browser from top to bottom and leaves early when there are no results, before the
// cards and footer. It also changes state: stampScroll is clamped here, and patterns marked dirty
// render their thumbnails.
void StampPalette::drawPatternBrowser (juce::Graphics& g, const Layout& L, juce::Colour accent)
{
    const float s = currentUiScale ();
    const auto box = L.searchBox;
    g.setColour (juce::Colour (0xFF0A0E15));
    g.fillRoundedRectangle (box, 3.0f * s);
    g.setColour (offLine);
    g.drawRoundedRectangle (box, 3.0f * s, 0.5f);
    const juce::Point<float> centre (box.getX () + 13.4f * s, box.getY () + 11.4f * s);
    const float radius = 3.3f * s;
    juce::Path glass;
    glass.addEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
    // The handle starts on the rim at 45 degrees, as 0.707 is about the sine and cosine of that
    // angle. At scale 1 it runs from about (15.7, 13.7) to (19, 17) within the box, short of the
    // text field at 22.
    glass.startNewSubPath (centre + juce::Point<float> (0.707f * radius, 0.707f * radius));
    glass.lineTo (box.getX () + 19.0f * s, box.getY () + 17.0f * s);
    g.setColour (accent.withAlpha (0.45f));
    g.strokePath (glass, juce::PathStrokeType (1.4f * s));

    for (int i = 0; i < (int) L.tagChips.size (); ++i)
    {
        // The same rule as in pressBrowser: chip 0 lights when no filter is set, the others when
        // their text equals the filter.
        const bool selected = i == 0 ? stampTagFilter.isEmpty () : L.tagTexts[i] == stampTagFilter;
        const auto r = L.tagChips[(size_t) i];
        g.setColour (selected ? accent.withAlpha (0.2f) : offFill);
        g.fillRoundedRectangle (r, 3.0f * s);
        g.setColour (selected ? accent : offLine);
        g.drawRoundedRectangle (r, 3.0f * s, selected ? 1.0f : 0.5f);
        g.setFont (selected ? appBoldFont (12.0f) : appFont (12.0f));
        g.setColour (selected ? accent.brighter (0.3f) : offText);
        g.drawText (L.tagTexts[i], r, juce::Justification::centred, true);
    }

    const float inner = L.list.getX (), innerWidth = L.list.getWidth ();
    const int count = (int) L.results.size ();

    if (count == 0 && library != nullptr && library->isLoading ())
    {
        g.setFont (appFont (12.0f));
        g.setColour (juce::Colour (0x9994A3B8));
        g.drawText (juce::String::fromUTF8 ("Loading patterns\xe2\x80\xa6"),
                    juce::Rectangle<float> (inner, L.list.getY () + 20.0f * s, innerWidth, 20.0f * s),
                    juce::Justification::centred, false);
        // The count appears once a file has been found. The minimum keeps the line sensible if the
        // read count is ahead: 13 read and 12 found shows "12 of 12 files".
        if (const int found = library->filesFound (); found > 0)
        {
            g.setFont (appFont (10.0f));
            g.setColour (juce::Colour (0x6694A3B8));
            g.drawText (juce::String (std::min (library->filesRead (), found)) + " of " + juce::String (found)
                            + " files",
                        juce::Rectangle<float> (inner, L.list.getY () + 42.0f * s, innerWidth, 16.0f * s),
                        juce::Justification::centred, false);
        }
        return;
    }

    if (count == 0)
    {
        g.setFont (appFont (12.0f));
        g.setColour (juce::Colour (0x9994A3B8));
        g.drawText ("No patterns yet",
                    juce::Rectangle<float> (inner, L.list.getY () + 20.0f * s, innerWidth, 20.0f * s),
                    juce::Justification::centred, false);
        g.setFont (appFont (10.0f));
        g.setColour (juce::Colour (0x6694A3B8));
        g.drawText ("Select notes > Right Click > Save as Pattern",
                    juce::Rectangle<float> (inner, L.list.getY () + 42.0f * s, innerWidth, 16.0f * s),
                    juce::Justification::centred, false);
        return; // the empty list shows no footer
    }

    // Two cards share a row 128 units high, and an odd last card takes a row of its own. At scale
    // 1, 5 results make 3 rows, or 384; in a list 300 high the scroll can reach 84, and a larger
    // value left from a longer list is pulled back to that.
    const float content = 128.0f * s * (float) ((count + 1) / 2), viewport = L.list.getHeight ();
    stampScroll = juce::jlimit (0.0f, std::max (0.0f, content - viewport), stampScroll);
    const auto cards = cardRects (L);
    {
        // The clip ends with this block, so the scroll bar and footer below are drawn without it.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (L.list.getSmallestIntegerContainer ());

        for (int i = 0; i < count; ++i)
        {
            const auto card = cards[(size_t) i];

            // Skipping hidden cards also puts off their thumbnails until they scroll into view.
            if (! card.intersects (L.list))
                continue;

            const int index = L.results[(size_t) i];
            auto& stamp = library->stamps[(size_t) index];
            const bool chosen = index == selectedPatternIndex;
            g.setColour (chosen ? accent.withAlpha (0.12f) : juce::Colour (0xFF0A0E15));
            g.fillRoundedRectangle (card, 3.0f * s);
            g.setColour (chosen ? accent.withAlpha (0.7f) : juce::Colour (0x66252530));
            g.drawRoundedRectangle (card, 3.0f * s, chosen ? 1.5f : 0.5f);
            // The image leaves 3 units free at each side and 2 above. At scale 1 it is 68 high and
            // ends at 70, just above the name at 74.
            const int tw = (int) (card.getWidth () - 6.0f * s), th = (int) (72.0f * s - 4.0f * s);

            if (stamp.thumbnailDirty)
                stamp.renderThumbnail (tw, th, accent);

            // A cached image keeps its own size (a new card size alone does not stretch or redraw it),
            // held inside its card.
            if (stamp.thumbnail.isValid ())
            {
                juce::Graphics::ScopedSaveState onCard (g);
                g.reduceClipRegion (card.getSmallestIntegerContainer ());
                g.drawImageAt (stamp.thumbnail, (int) (card.getX () + 3.0f * s), (int) (card.getY () + 2.0f * s));
            }

            g.setFont (appBoldFont (14.0f));
            g.setColour (juce::Colours::white.withAlpha (chosen ? 1.0f : 0.85f));
            g.drawText (stamp.name,
                        juce::Rectangle<float> (card.getX () + 6.0f * s, card.getY () + 74.0f * s,
                                                card.getWidth () - 12.0f * s, 20.0f * s),
                        juce::Justification::centredLeft, true);

            if (! stamp.tags.isEmpty ())
            {
                g.setFont (appFont (11.0f));
                g.setColour (juce::Colour (0xB294A3B8));
                g.drawText (stamp.tags.joinIntoString (", "),
                            juce::Rectangle<float> (card.getX () + 6.0f * s, card.getY () + 94.0f * s,
                                                    card.getWidth () - 12.0f * s, 18.0f * s),
                            juce::Justification::centredLeft, true);
            }
        }
    }

    if (content > viewport && content > 0.0f)
    {
        // The bar takes the share of the list that is visible, but at least 20 units. With 300
        // visible of 384 it is about 234 long and has 66 to travel, so at the full scroll of 84 it
        // ends flush with the list's bottom. The divisor is held at 1 or more for an overflow of
        // less than a pixel.
        const float bar = std::max (viewport * viewport / content, 20.0f * s);
        const float top = L.list.getY () + (viewport - bar) * stampScroll / std::max (1.0f, content - viewport);
        // The cast picks the 0 to 255 form of withAlpha; the float form expects 0 to 1. 0x4C is
        // about 30 percent.
        g.setColour (accent.withAlpha ((juce::uint8) 0x4C));
        g.fillRoundedRectangle (juce::Rectangle<float> (L.list.getRight () - 3.0f * s, top, 3.0f * s, bar), 1.5f * s);
    }

    g.setFont (appFont (10.0f));
    g.setColour (juce::Colour (0x8094A3B8));
    g.drawText (
        "Right Click notes > Save as Pattern  |  Drop .qvzstamp files into folder",
        juce::Rectangle<float> (inner, L.openFolder.getY () - 4.0f * s - 1.0f * s - 12.0f * s, innerWidth, 12.0f * s),
        juce::Justification::centred, true);

    // Both buttons light up over the same rectangles that pressBrowser tests.
    for (const auto& [r, text] : {std::make_pair (L.openFolder, "Open Folder"), std::make_pair (L.rescan, "Rescan")})
    {
        const bool hovered = r.contains (hover);
        g.setColour (hovered ? accent.withAlpha ((juce::uint8) 46) : juce::Colour (0xFF1E293B));
        g.fillRoundedRectangle (r, 4.0f * s);
        g.setColour (hovered ? accent : juce::Colour (0xFF475569));
        g.drawRoundedRectangle (r, 4.0f * s, 1.0f);
        g.setFont (appBoldFont (11.0f));
        g.setColour (hovered ? accent.brighter (0.3f) : juce::Colour (0xFFCBD5E1));
        g.drawText (text, r, juce::Justification::centred, false);
    }
}

} // namespace quirkstave
