/*
 * Draws the panel and its scrolling body, and turns mouse input over them into actions. The panel
 * itself paints the header, status line and frame and handles window dragging and the presets
 * link, while Body paints the banner, sections, tabs and labels in its own coordinates. Body's
 * painting and hit tests share the rectangles left by layoutBody, so a click lands on what was
 * drawn. presetsBounds is the exception: paint computes it, and the mouse handlers use the result
 * of the last paint.
 */
#include "gui/extensions/panels/ExtensionPanel.h"

#include "appearance/Theme.h"
#include "gui/extensions/panels/PanelColours.h"
#include "gui/kit/UiFonts.h"

namespace quirkstave
{

// The wrap settings have to stay equal to those in measureWrappedTextHeight, or text would outgrow
// the area reserved for it.
void drawWrappedText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                      juce::Rectangle<float> area)
{
    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, font, colour);
    juce::TextLayout layout;
    layout.createLayout (attributed, std::max (area.getWidth (), 1.0f));
    layout.draw (g, area);
}

namespace
{
// Fills with whatever colour the caller has set last.
void fillTriangle (juce::Graphics& g, float ax, float ay, float bx, float by, float cx, float cy)
{
    juce::Path path;
    path.addTriangle (ax, ay, bx, by, cx, cy);
    g.fillPath (path);
}
} // namespace

void ExtensionPanel::paint (juce::Graphics& g)
{
    using namespace panelcolours;
    const int w = getWidth (), h = getHeight ();
    g.setColour (background);
    g.fillRect (0, 0, w, h);
    g.setColour (line);
    g.drawRect (0, 0, w, h, 1);

    g.setColour (ink);
    g.setFont (appBoldFont (15.0f));
    // Stays on one line and is squeezed to 80% width before it is cut short. It ends 60 units from
    // the right edge, clear of the grip dots that start at 44.
    g.drawFittedText (toolName, ipx (16), ipx (10), w - ipx (76), ipx (22), juce::Justification::centredLeft, 1, 0.8f);
    // The skin's accent, not the tool's own: the tool's accent marks its controls and tabs.
    g.setColour (Theme::get ().accent ());
    g.setFont (appFont (10.5f));
    // The escaped bytes are UTF-8, so they go through CharPointer_UTF8; a plain char pointer is
    // expected to hold ASCII.
    g.drawText (juce::String (juce::CharPointer_UTF8 ("EXTENSION  \xc2\xb7  ")) + extensionName, ipx (16), ipx (32),
                w - ipx (112), ipx (16), juce::Justification::centredLeft, true);

    const auto presetsFont = appFont (11.0f);
    const float tw = presetsFont.getStringWidthFloat ("Presets");
    // The 14 extra units hold the small triangle after the text. At width 300 with text 40 wide,
    // the area runs from 230 to 284, and both hovering and clicking use it.
    presetsBounds = {juce::roundToInt ((float) w - px (16.0f) - tw - px (14.0f)), ipx (30),
                     juce::roundToInt (tw + px (14.0f)), ipx (18)};
    const auto presetsColour = presetsHover ? ink : muted;
    g.setColour (presetsColour);
    g.setFont (presetsFont);
    g.drawText ("Presets", presetsBounds.getX (), presetsBounds.getY (),
                std::max (presetsBounds.getWidth () - ipx (12), 0), presetsBounds.getHeight (),
                juce::Justification::centredRight, true);
    const float a = (float) presetsBounds.getRight () - px (5.0f);
    const float cy = (float) (presetsBounds.getY () + presetsBounds.getHeight () / 2);
    fillTriangle (g, a - px (3.5f), cy - px (2.0f), a, cy + px (2.5f), a + px (3.5f), cy - px (2.0f));

    g.setColour (grip);
    // Three columns and two rows of dots hint that the header can be dragged.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            g.fillEllipse ((float) w - px ((float) (44 - 10 * i)), px ((float) (14 + 8 * j)), px (4.0f), px (4.0f));

    // The same comparison as in resized, so the dividing line appears exactly when the body
    // scrolls.
    if (viewport.getHeight () < bodyHeight)
    {
        g.setColour (line);
        g.fillRect (ipx (16), viewport.getBottom (), w - ipx (32), 1);
    }
    if (statusText.isNotEmpty ())
    {
        g.setColour (muted);
        g.setFont (appFont (10.5f));
        // Sits just above the buttons: it ends 48 units from the bottom and they start at 44.
        g.drawFittedText (statusText, ipx (16), h - ipx (66), w - ipx (32), ipx (18), juce::Justification::centredLeft,
                          1, 0.9f);
    }
}

void ExtensionPanel::Body::paint (juce::Graphics& g)
{
    if (owner == nullptr)
        return;
    using namespace panelcolours;
    auto& panel = *owner;
    const auto px = [&panel] (float size) { return panel.px (size); };
    const auto banner = panel.bannerBounds;
    if (panel.bannerImage.isValid () && ! banner.isEmpty ())
    {
        // The clip is needed because filling the area may scale the image beyond it. The saved
        // state ends with this block, so sections and labels are not clipped to the banner.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (banner.getSmallestIntegerContainer ());
        if (panel.bannerCollapsed)
        {
            g.setColour (bannerFill);
            g.fillRect (banner);
            g.setColour (line);
            g.drawRect (banner, 1.0f);
            g.setColour (panel.bannerHover ? ink : faint);
            g.setFont (appFont (10.5f));
            g.drawText ("Show banner", banner.reduced (px (10.0f), 0.0f), juce::Justification::centredLeft, true);
        }
        else
            g.drawImage (panel.bannerImage, banner,
                         juce::RectanglePlacement::fillDestination | juce::RectanglePlacement::centred);
        // The chip is an indicator in the lower right corner, since mouseDown accepts a click on
        // any part of the banner. Its triangle points down when the banner can be opened and up
        // when it can be collapsed.
        const juce::Rectangle<float> chipArea (banner.getRight () - px (24.0f), banner.getBottom () - px (20.0f),
                                               px (20.0f), px (16.0f));
        g.setColour (chip);
        g.fillRect (chipArea);
        g.setColour (panel.bannerHover ? ink : muted);
        const float cx = chipArea.getCentreX (), cy = chipArea.getCentreY ();
        if (panel.bannerCollapsed)
            fillTriangle (g, cx - px (4.0f), cy - px (2.0f), cx + px (4.0f), cy - px (2.0f), cx, cy + px (3.0f));
        else
            fillTriangle (g, cx - px (4.0f), cy + px (2.0f), cx + px (4.0f), cy + px (2.0f), cx, cy - px (3.0f));
    }

    // Painted before the tabs and labels so that the faint tint lies beneath the text. Just the
    // headings that layoutBody gave a section box pass this test.
    for (const auto& entry : panel.entries)
        if (entry.hasColour && ! entry.sectionBounds.isEmpty ())
        {
            g.setColour (entry.colour.withAlpha (0.07f));
            g.fillRect (entry.sectionBounds);
            g.setColour (entry.colour);
            g.fillRect (entry.sectionBounds.withWidth (px (2.0f)));
        }

    const auto bar = panel.tabBarBounds;
    if (! bar.isEmpty () && ! panel.tabs.empty ())
    {
        // Tabs share the bar equally, and tabIndexAt divides it the same way. The small inset
        // narrows the drawn tab, not its clickable cell: with 268 units and 4 tabs each cell is 67
        // wide.
        const float tw = bar.getWidth () / (float) panel.tabs.size ();
        for (size_t i = 0; i < panel.tabs.size (); ++i)
        {
            const auto& tab = panel.tabs[i];
            const auto r = juce::Rectangle<float> (bar.getX () + (float) i * tw, bar.getY (), tw, bar.getHeight ())
                               .reduced (px (1.5f), 0.0f);
            const auto colour = tab.hasColour ? tab.colour : panel.accentColour;
            const bool current = (int) i == panel.currentTab;
            g.setColour (current ? colour.darker (0.25f) : well);
            g.fillRect (r);
            g.setColour (current ? colour.darker (0.55f) : ((int) i == panel.hoveredTab ? muted : edge));
            g.drawRect (r, 0.8f);
            // An inactive tab shows a strip of its own colour, but none when it would merely fall
            // back to the panel accent.
            if (! current && tab.hasColour)
            {
                g.setColour (colour);
                g.fillRect (r.withHeight (px (2.0f)));
            }
            // Dimming marks a tab with nothing to show under the present conditions; it can still
            // be selected.
            g.setColour (current ? juce::Colours::white
                                 : (panel.isTabEmpty ((int) i) ? faint.withAlpha (0.6f) : muted));
            g.setFont (appBoldFont (11.0f));
            g.drawFittedText (tab.label, r.getSmallestIntegerContainer ().reduced (panel.ipx (4), 0),
                              juce::Justification::centred, 1, 0.75f);
        }
    }

    // The map holds the area by group number but not the text, so the text is looked up in the
    // entries. Leaving after the first match draws it once per group.
    for (const auto& [group, area] : panel.rowLabelBounds)
        for (const auto& entry : panel.entries)
            if (entry.rowGroup == group && entry.rowLabel.isNotEmpty ())
            {
                drawWrappedText (g, entry.rowLabel, appFont (11.0f), muted, area);
                break;
            }

    for (const auto& entry : panel.entries)
    {
        // Hidden entries need no check of their own, because layoutBody has already emptied their
        // rectangles.
        if (! entry.labelBounds.isEmpty ())
        {
            if (entry.cellLabel)
            {
                g.setColour (entry.type == "label" ? faint : muted);
                g.setFont (appFont (11.0f));
                // Text entries in a row may have no label, in which case their text takes its
                // place on the single line.
                g.drawFittedText (entry.label.isNotEmpty () ? entry.label : entry.text,
                                  entry.labelBounds.toNearestInt (), juce::Justification::centredLeft, 1, 0.8f);
            }
            else if (entry.type == "label" && entry.isHeading)
            {
                drawWrappedText (g, entry.label, appBoldFont (11.5f), entry.hasColour ? entry.colour : ink,
                                 entry.labelBounds);
                g.setColour (entry.hasColour ? entry.colour : muted);
                // Half the minimum label height, so the triangle stays beside the first line when
                // a heading wraps. It points right when folded and down when open, inside the
                // indent kept free by layoutBody.
                const float cy = entry.labelBounds.getY () + px (8.0f);
                if (entry.folded)
                    fillTriangle (g, px (18.0f), cy - px (4.0f), px (18.0f), cy + px (4.0f), px (23.0f), cy);
                else
                    fillTriangle (g, px (16.0f), cy - px (2.0f), px (24.0f), cy - px (2.0f), px (20.0f),
                                  cy + px (3.0f));
            }
            else
                drawWrappedText (g, entry.label, appFont (11.0f), muted, entry.labelBounds);
        }
        if (! entry.textBounds.isEmpty ())
            drawWrappedText (g, entry.text, appFont (10.5f), faint, entry.textBounds);
    }
}

//================================================================================ pointer

void ExtensionPanel::mouseMove (const juce::MouseEvent& e)
{
    const bool over = presetsBounds.contains (e.getPosition ());
    // Repainting just on a change avoids redrawing for each mouse movement.
    if (over != presetsHover)
    {
        presetsHover = over;
        repaint (presetsBounds);
    }
    // The presets area lies within the header strip, so it is tested first. The limit of 52
    // matches the one in mouseDown, so the hand cursor appears where a drag can start.
    setMouseCursor (over ? juce::MouseCursor::PointingHandCursor
                         : (e.y < ipx (52) ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor));
}

void ExtensionPanel::mouseExit (const juce::MouseEvent&)
{
    if (presetsHover)
    {
        presetsHover = false;
        repaint (presetsBounds);
    }
}

void ExtensionPanel::mouseDown (const juce::MouseEvent& e)
{
    if (presetsBounds.contains (e.getPosition ()))
    {
        // A press on the presets area must not move the panel, so the drag flag is cleared before
        // the callback.
        dragging = false;
        if (onPresets)
            onPresets (presetsBounds);
        return;
    }
    dragging = e.y < ipx (52); // the header strip
    // Records where the panel was grabbed, which dragComponent needs in order to keep that point
    // under the mouse.
    if (dragging)
        dragger.startDraggingComponent (this, e);
}

void ExtensionPanel::mouseDrag (const juce::MouseEvent& e)
{
    // No constrainer is passed, so the dragger itself sets no limits on the position.
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}

void ExtensionPanel::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

// Returns -1 when the point is not on the tab bar, which callers and hoveredTab take to mean no
// tab.
int ExtensionPanel::Body::tabIndexAt (juce::Point<float> p) const
{
    if (owner == nullptr)
        return -1;
    const auto bar = owner->tabBarBounds;
    if (bar.isEmpty () || owner->tabs.empty () || ! bar.contains (p))
        return -1;
    const int count = (int) owner->tabs.size ();
    // For a bar from 16 with 4 cells of 67, x = 150 gives 134 / 67 = 2. The limit guards against
    // rounding up to the tab count at the right edge.
    return juce::jlimit (0, count - 1, (int) ((p.x - bar.getX ()) / (bar.getWidth () / (float) count)));
}

// The returned pointer refers to the panel's own entry, so it is valid just as long as the entry
// list is left alone.
const ExtensionPanel::Entry* ExtensionPanel::Body::headingAt (juce::Point<float> p) const
{
    if (owner == nullptr)
        return nullptr;
    for (const auto& entry : owner->entries)
    {
        if (! entry.isHeading || entry.type != "label" || entry.labelBounds.isEmpty ())
            continue;
        // A heading reacts across the full body width and 3 units above and below its text, which
        // makes it easier to hit than the label alone.
        const float top = entry.labelBounds.getY () - owner->px (3.0f);
        if (p.x >= 0.0f && p.x < (float) getWidth () && p.y >= top
            && p.y < top + entry.labelBounds.getHeight () + owner->px (6.0f))
            return &entry;
    }
    return nullptr;
}

void ExtensionPanel::Body::mouseDown (const juce::MouseEvent& e)
{
    if (owner == nullptr)
        return;
    // Tabs come before the banner and headings, and each match returns, so one press leads to at
    // most one action.
    const int tab = tabIndexAt (e.position);
    if (tab >= 0)
    {
        owner->selectTab (tab);
        return;
    }
    if (owner->bannerBounds.contains (e.position))
    {
        owner->toggleBannerCollapsed ();
        return;
    }
    if (const auto* heading = headingAt (e.position))
    {
        // A copy, because toggleFold takes the label by reference and runs a relayout with its
        // callbacks before it returns.
        const auto label = heading->label;
        owner->toggleFold (label);
    }
}

void ExtensionPanel::Body::mouseMove (const juce::MouseEvent& e)
{
    if (owner == nullptr)
        return;
    const int tab = tabIndexAt (e.position);
    if (tab != owner->hoveredTab)
    {
        owner->hoveredTab = tab;
        // The old and the new tab may both change their outline, so the whole bar is redrawn, with
        // a little extra for its edges.
        repaint (owner->tabBarBounds.expanded (2.0f).getSmallestIntegerContainer ());
    }
    if (tab >= 0)
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        return;
    }
    const bool over = owner->bannerBounds.contains (e.position);
    if (over != owner->bannerHover)
    {
        owner->bannerHover = over;
        repaint (owner->bannerBounds.getSmallestIntegerContainer ());
    }
    setMouseCursor (over || headingAt (e.position) != nullptr ? juce::MouseCursor::PointingHandCursor
                                                              : juce::MouseCursor::NormalCursor);
}

void ExtensionPanel::Body::mouseExit (const juce::MouseEvent&)
{
    if (owner == nullptr)
        return;
    // Both hover marks are cleared together, and nothing is redrawn if neither was set.
    if (owner->bannerHover || owner->hoveredTab >= 0)
    {
        owner->bannerHover = false;
        owner->hoveredTab = -1;
        repaint ();
    }
}

} // namespace quirkstave
