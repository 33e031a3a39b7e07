/*
 * Draws the synth browser as columns of clickable plug-in rows. The browser splits the scanned
 * entries by tier, hands each column its share, and passes the columns' callbacks outward, with
 * the built-in synth's row going to a callback of its own. Each list works out its rows from its
 * row height and the interface scale, and reports the height it needs so that its viewport can
 * scroll it. Row positions are computed in the row bounds, the needed height and the painting, so
 * a change to the spacing has to reach all three.
 */
#include "gui/hosting/SynthListBox.h"
#include "settings/UiScale.h"

#include <utility>

#include "gui/kit/UiFonts.h"

namespace quirkstave
{

float SynthListBox::scaledRowHeight () const
{
    return rowHeight * currentUiScale ();
}

void SynthListBox::setEntries (std::vector<PluginScanner::PluginEntry> list)
{
    entries = std::move (list);
    // The old index may point at another plug-in, or past the end, in the new list.
    hoverRow = -1;
    setSize (getWidth (), getNeededHeight ());
    repaint ();
}

juce::Rectangle<float> SynthListBox::getRowBounds (int row) const
{
    const float h = scaledRowHeight ();
    // With a scaled height of 44, row 0 starts at 2, row 1 at 48 and row 2 at 94; the 2 px gaps do
    // not scale.
    return {0.0f, 2.0f + (float) row * (h + 2.0f), (float) getWidth (), h};
}

int SynthListBox::rowAt (juce::Point<float> p) const
{
    // A point in the gap between two rows belongs to neither and gives -1.
    for (int i = 0; i < (int) entries.size (); ++i)
        if (getRowBounds (i).contains (p))
            return i;
    return -1;
}

int SynthListBox::getNeededHeight () const
{
    // Rounded up so a fractional scaled height never cuts the last row: three rows of 34 need 2 +
    // 3 * 36 = 110.
    return (int) std::ceil (2.0f + (float) entries.size () * (scaledRowHeight () + 2.0f));
}

void SynthListBox::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    for (int i = 0; i < (int) entries.size (); ++i)
    {
        const auto& e = entries[(size_t) i];
        const float h = scaledRowHeight (); // asked once for every row
        const juce::Rectangle<float> r (0.0f, 2.0f + (float) i * (h + 2.0f), (float) getWidth (), h);
        g.setColour (i == hoverRow ? accent.withAlpha (0.18f) : juce::Colour (0x0cffffff));
        g.fillRoundedRectangle (r, 4.0f * s);
        g.setColour (i == hoverRow ? accent.withAlpha (0.8f) : juce::Colour (0x22ffffff));
        g.drawRoundedRectangle (r.reduced (0.5f), 4.0f * s, 1.0f);
        auto text = r.reduced (8.0f * s, 2.0f * s);
        const auto note = e.note.upToFirstOccurrenceOf ("\n", false, false);
        // Both sides carry the scale, so this depends on rowHeight alone: 34 has room for the
        // note, the default 28 shows just the name.
        const bool twoLines = note.isNotEmpty () && h >= 32.0f * s;
        g.setColour (e.failedScan ? juce::Colour (0xfff0a39a) : juce::Colour (0xffe6eaf0));
        g.setFont (appBoldFont (12.0f));
        // removeFromTop also shortens text, which leaves the lower 45 % for the note drawn next.
        g.drawText (e.name, twoLines ? text.removeFromTop (text.getHeight () * 0.55f) : text,
                    twoLines ? juce::Justification::bottomLeft : juce::Justification::centredLeft, true);
        if (twoLines)
        {
            g.setColour (juce::Colour (0xff8a96a8));
            g.setFont (appFont (10.0f));
            g.drawText (note, text, juce::Justification::topLeft, true);
        }
    }
}

void SynthListBox::mouseMove (const juce::MouseEvent& e)
{
    const int row = rowAt (e.position);
    if (row != hoverRow)
    {
        hoverRow = row;
        repaint ();
    }
}

void SynthListBox::mouseExit (const juce::MouseEvent&)
{
    hoverRow = -1;
    repaint ();
}

void SynthListBox::mouseDown (const juce::MouseEvent& e)
{
    // Kept until the release, so that mouseUp can tell a menu press from a choice.
    popupPress = e.mods.isPopupMenu ();
    if (! popupPress)
        return;
    if (const int row = rowAt (e.position); row >= 0 && onColumnMenu)
    {
        // A copy, because the handler may replace entries while it still uses the plug-in.
        const auto chosen = entries[(size_t) row];
        onColumnMenu (chosen);
    }
}

void SynthListBox::mouseUp (const juce::MouseEvent& e)
{
    const int row = rowAt (e.position);
    if (std::exchange (popupPress, false))
        return; // the menu's press, not a choice
    // A press that turned into a drag chooses nothing.
    if (row >= 0 && ! e.mouseWasDraggedSinceMouseDown () && onChoose)
    {
        const auto chosen = entries[(size_t) row]; // the answer may rebuild the list
        onChoose (chosen);
    }
}

//==============================================================================
const char* SynthBrowser::columnHeading (int column) noexcept
{
    static const char* const headings[] = {"MPE COMPATIBLE", "BASIC MIDI ONLY", "UNKNOWN", "NOT COMPATIBLE / EFFECTS"};
    return headings[juce::jlimit (0, columns - 1, column)];
}

PluginScanner::PluginEntry SynthBrowser::ownSynthEntry ()
{
    PluginScanner::PluginEntry e;
    e.name = "Quirkstave Synth";
    e.note = "Fully MPE compatible out of the box";
    e.format = "Quirkstave";
    e.tier = PluginScanner::mpeCompatible;
    return e;
}

bool SynthBrowser::isOwnSynth (const PluginScanner::PluginEntry& e)
{
    // Both tests matter: the empty file sets it apart from a plug-in on disk, the format from
    // other entries without a file.
    return e.file.isEmpty () && e.format == "Quirkstave";
}

SynthBrowser::SynthBrowser ()
{
    static const float heights[] = {44.0f, 40.0f, 34.0f, 34.0f};
    for (int c = 0; c < columns; ++c)
    {
        auto& list = lists[(size_t) c];
        list.rowHeight = heights[c];
        list.onChoose = [this] (const PluginScanner::PluginEntry& e)
        {
            if (isOwnSynth (e))
            {
                if (onChooseOwnSynth)
                    onChooseOwnSynth ();
            }
            else if (onChoose)
                onChoose (e);
        };
        list.onColumnMenu = [this] (const PluginScanner::PluginEntry& e)
        {
            if (onColumnMenu && ! isOwnSynth (e)) // it has no column to move to
                onColumnMenu (e);
        };
        auto& vp = viewports[(size_t) c];
        // The viewport does not own the list, which is a member of this object; owning it would
        // delete it twice.
        vp.setViewedComponent (&list, false);
        vp.setScrollBarsShown (true, false);
        addAndMakeVisible (vp);
    }
    // Puts the own synth's row in place before any scan result arrives.
    setEntries ({});
}

void SynthBrowser::setEntries (const std::vector<PluginScanner::PluginEntry>& all)
{
    std::array<std::vector<PluginScanner::PluginEntry>, columns> split;
    split[0].push_back (ownSynthEntry ());
    for (const auto& e : all)
    {
        // A tier not named here lands in column 2, "UNKNOWN".
        const int column = e.tier == PluginScanner::mpeCompatible   ? 0
                           : e.tier == PluginScanner::basicMidiOnly ? 1
                           : e.tier == PluginScanner::effect        ? 3
                                                                    : 2;
        split[(size_t) column].push_back (e);
    }
    for (int c = 0; c < columns; ++c)
        lists[(size_t) c].setEntries (std::move (split[(size_t) c]));
    // Called directly because the browser's own bounds have not changed, yet the lists have new
    // heights.
    resized ();
    repaint ();
}

void SynthBrowser::resized ()
{
    const float s = currentUiScale ();
    const int heading = juce::roundToInt (24.0f * s), gap = juce::roundToInt (10.0f * s);
    auto area = getLocalBounds ();
    // At 100 % scale a width of 1000 gives (1000 - 30) / 4 = 242 per column, with the 2 px left
    // over at the right edge.
    const int w = (area.getWidth () - gap * (columns - 1)) / columns;
    for (int c = 0; c < columns; ++c)
    {
        auto col = area.removeFromLeft (std::max (0, w));
        area.removeFromLeft (std::min (gap, area.getWidth ()));
        col.removeFromTop (heading);
        viewports[(size_t) c].setBounds (col);
        auto& list = lists[(size_t) c];
        // The scroll bar's width is kept free even while no bar shows, so rows never run under it.
        list.setSize (std::max (0, col.getWidth () - viewports[(size_t) c].getScrollBarThickness ()),
                      list.getNeededHeight ());
    }
}

void SynthBrowser::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    g.setFont (makeUiFont (10.5f));
    for (int c = 0; c < columns; ++c)
    {
        const auto vp = viewports[(size_t) c].getBounds ();
        g.setColour (juce::Colour (0xffa8b8ce));
        // The heading sits in the strip that resized() takes off above the viewport; 22 of its 24
        // scaled pixels are used, which leaves a small gap below the text.
        g.drawText (juce::String (columnHeading (c)) + "  (" + juce::String (lists[(size_t) c].getEntries ().size ())
                        + ")",
                    vp.getX (), vp.getY () - juce::roundToInt (24.0f * s), vp.getWidth (), juce::roundToInt (22.0f * s),
                    juce::Justification::bottomLeft, true);
    }
}

} // namespace quirkstave
