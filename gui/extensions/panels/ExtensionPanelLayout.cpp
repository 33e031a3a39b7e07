/*
 * Places everything in the panel, working from top to bottom. layoutBody walks the entries once
 * with a running y, sets component bounds and visibility, and leaves label, section, tab and
 * banner rectangles behind for painting and hit testing. relayout stores the height it returns,
 * reports a change through onHeightChanged and then calls resized, which fits the viewport and the
 * fixed buttons around that height. bodyHeight must therefore be current before resized runs.
 */
#include "gui/extensions/panels/ExtensionPanel.h"

#include "gui/extensions/panels/KnobField.h"
#include "gui/extensions/panels/PanelControls.h"
#include "gui/extensions/panels/ValueLook.h"
#include "gui/kit/UiFonts.h"

#include <cmath>

namespace quirkstave
{

// Uses the same word wrap and layout calls as drawWrappedText, so the reserved height fits what is
// painted later. The two must change together. Widths below 1 are raised to 1.
float measureWrappedTextHeight (const juce::String& text, const juce::Font& font, float width)
{
    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, font);
    juce::TextLayout layout;
    layout.createLayout (attributed, std::max (width, 1.0f));
    return std::ceil (layout.getHeight ());
}

bool ExtensionPanel::conditionHolds (const juce::var& condition) const
{
    return showIfHolds (condition, values);
}

// The nearest heading before the entry decides, and a tab entry ends the search because sections
// do not reach across tabs. A heading is never inside a section, so it stays visible to be
// unfolded.
bool ExtensionPanel::insideFoldedSection (size_t index) const
{
    if (entries[index].isHeading)
        return false;
    // The test runs before the decrement, so index 3 visits 2, 1, 0 and index 0 visits nothing
    // without wrapping round.
    for (size_t i = index; i-- > 0;)
    {
        const auto& entry = entries[i];
        if (entry.type == "tab")
            return false;
        if (entry.isHeading)
            return entry.folded;
    }
    return false;
}

bool ExtensionPanel::entryVisible (size_t index) const
{
    const auto& entry = entries[index];
    // A tab of -1 marks an entry shown on every tab. The row's condition and the entry's own must
    // both hold.
    return (entry.tab == -1 || entry.tab == currentTab) && ! insideFoldedSection (index)
           && conditionHolds (entry.rowShowIf) && conditionHolds (entry.showIf);
}

// Folding is ignored on purpose of the test: a tab whose sections are all folded still counts as
// filled.
bool ExtensionPanel::isTabEmpty (int tabIndex) const
{
    for (const auto& entry : entries)
        if (entry.type != "tab" && entry.tab == tabIndex && conditionHolds (entry.rowShowIf)
            && conditionHolds (entry.showIf))
            return false;
    return true;
}

// Returns the body height for the given width. The bounds are rebuilt on each pass, and an empty
// rectangle tells the painting code there is nothing to draw.
int ExtensionPanel::layoutBody (int width)
{
    const float margin = px (16.0f), gap = px (8.0f), labelHeight = px (16.0f);
    const int left = ipx (16);
    const float c = (float) width - 2.0f * margin;
    float y = px (4.0f);
    bannerBounds = {};
    if (bannerImage.isValid ())
    {
        // An open banner keeps a 920 to 240 shape. At a scale of one, width 300 gives c = 268 and
        // a height of 70, so the content starts at y = 86.
        const float h = bannerCollapsed ? px (22.0f) : (float) juce::roundToInt (c * 240.0f / 920.0f);
        bannerBounds = {margin, px (4.0f), c, h};
        y = h + margin;
    }
    tabBarBounds = {};
    rowLabelBounds.clear ();
    if (entries.empty ())
        return (int) std::ceil (y);

    // Points into entries, which must not grow or shrink during the pass. A coloured section stays
    // open until the next visible heading, a tab entry or the end, as its height is unknown before
    // then.
    Entry* openSection = nullptr;
    bool tabStripPlaced = tabs.empty ();
    const float sectionLeft = px (8.0f);
    auto closeSection = [&openSection, c, sectionLeft, margin] (float bottom)
    {
        if (openSection != nullptr)
            openSection->sectionBounds = {sectionLeft, openSection->sectionTop, c + margin,
                                          std::max (bottom - openSection->sectionTop, 0.0f)};
        openSection = nullptr;
    };
    auto show = [] (Entry& entry, bool visible)
    {
        if (entry.component != nullptr)
            entry.component->setVisible (visible);
    };
    const auto labelFont = appFont (11.0f);

    for (size_t i = 0; i < entries.size (); ++i)
    {
        auto& entry = entries[i];
        entry.labelBounds = entry.textBounds = entry.sectionBounds = {};
        entry.cellLabel = false;
        if (entry.type == "tab")
        {
            closeSection (y - px (2.0f));
            // The strip is placed once, at the first tab entry, so entries before it sit above the
            // tabs. With no tabs it counts as placed already.
            if (! tabStripPlaced)
            {
                tabBarBounds = {margin, y, c, px (26.0f)};
                y += px (38.0f);
                tabStripPlaced = true;
            }
            continue;
        }
        // Members of a row are checked one by one in the row code below, so a hidden first member
        // does not hide the others.
        if (entry.rowGroup < 0)
        {
            const bool visible = entryVisible (i);
            show (entry, visible);
            if (! visible)
                continue;
        }
        if (entry.isHeading)
        {
            closeSection (y - px (2.0f));
            if (i > 0)
                y += px (4.0f);
            if (entry.hasColour)
            {
                entry.sectionTop = y - px (4.0f);
                openSection = &entry;
            }
        }

        if (entry.rowGroup < 0)
        {
            if (entry.type == "knob")
            {
                auto* knob = dynamic_cast<KnobField*> (entry.component.get ());
                float m = 0.0f;
                if (knob != nullptr)
                    m = std::max ({labelFont.getStringWidthFloat (formatControlValue (knob->look, knob->min)),
                                   labelFont.getStringWidthFloat (formatControlValue (knob->look, knob->max)),
                                   labelFont.getStringWidthFloat (knob->label)});
                // Wide enough for the longest of the formatted limits and the label, but at least
                // 72 units and at most the content width. A text width of 50 plus the gap of 8
                // therefore becomes 72.
                const int w = std::min (std::max ((int) std::ceil (m + gap), ipx (72)), (int) c);
                if (entry.component != nullptr)
                    entry.component->setBounds (left, (int) y, w, entry.height);
                y += (float) entry.height + gap;
                continue;
            }
            // A slider label up to 40% of the content width goes beside the slider, otherwise
            // above it. With c = 268 the limit is 107.2, and the label box then gets 112.56 and
            // the slider 155.
            entry.inlineLabel = entry.type == "slider" && labelFont.getStringWidthFloat (entry.label) <= 0.4f * c;
            if (entry.inlineLabel)
            {
                entry.labelBounds = {margin, y + px (4.0f), 0.42f * c, labelHeight};
                if (entry.component != nullptr)
                    entry.component->setBounds (left + (int) (0.42f * c), (int) y, (int) (0.58f * c), entry.height);
                y += (float) entry.height + gap;
                continue;
            }
            if (entry.label.isNotEmpty ())
            {
                const bool heading = entry.isHeading && entry.type == "label";
                const auto font = heading ? appBoldFont (11.5f) : labelFont;
                // The indent leaves room for the fold triangle, and the text is measured at the
                // reduced width so wrapping matches.
                const float indent = heading ? px (14.0f) : 0.0f;
                const float h = std::max (measureWrappedTextHeight (entry.label, font, c - indent), labelHeight);
                entry.labelBounds = {margin + indent, y, c - indent, h};
                y += h + px (2.0f);
            }
            if (entry.type == "label" && entry.text.isNotEmpty ())
            {
                const float h = measureWrappedTextHeight (entry.text, appFont (10.5f), c);
                entry.textBounds = {margin, y, c, h};
                y += h;
            }
            if (entry.component != nullptr)
            {
                entry.component->setBounds (left, (int) y, (int) c, entry.height);
                y += (float) entry.height;
            }
            y += gap;
            continue;
        }

        // A row group: this entry and the ones after it with the same group number.
        const int group = entry.rowGroup;
        size_t last = i;
        // Stopping at a tab keeps a row from running across two tabs even if the group number
        // repeats.
        while (last + 1 < entries.size () && entries[last + 1].rowGroup == group && entries[last + 1].type != "tab")
            ++last;
        std::vector<Entry*> members;
        for (size_t k = i; k <= last; ++k)
        {
            auto& member = entries[k];
            const bool memberVisible = entryVisible (k);
            member.labelBounds = member.textBounds = {};
            member.cellLabel = false;
            show (member, memberVisible);
            if (memberVisible)
                members.push_back (&member);
        }
        // The whole run is handled in this pass, so the loop continues with the entry after it.
        i = last;
        if (entry.rowLabel.isNotEmpty ())
        {
            const float h = std::max (measureWrappedTextHeight (entry.rowLabel, labelFont, c), labelHeight);
            rowLabelBounds[group] = {margin, y, c, h};
            y += h + px (2.0f);
        }
        // Headroom for labels above the controls. One member that needs it pushes buttons and row
        // text down too, so they line up with the labelled controls; knobs still start at the
        // row's top.
        float band = 0.0f;
        float growSum = 0.0f;
        for (auto* member : members)
        {
            growSum += member->grow;
            if (member->type != "knob" && member->type != "button" && member->type != "label"
                && member->label.isNotEmpty ())
                band = px (18.0f);
        }
        const auto n = (float) members.size ();
        // The lower limit avoids dividing by zero when the visible members all have a grow of 0.
        const float divisor = std::max (growSum, 0.01f);
        float x = margin, lineHeight = 0.0f;
        for (auto* member : members)
        {
            // Visible members share the width left after the gaps. With c = 268, a gap of 8 and
            // grow values 1 and 3, they get 65 and 195.
            const float w = (c - (n - 1.0f) * gap) * member->grow / divisor;
            float memberHeight = 0.0f;
            if (member->type == "label")
            {
                member->cellLabel = true;
                member->labelBounds = {x, y + band, w, labelHeight};
                memberHeight = band + labelHeight;
            }
            else
            {
                float top = y + band;
                if (member->type == "knob")
                    top = y;
                else if (member->type != "button" && member->label.isNotEmpty ())
                {
                    member->cellLabel = true;
                    member->labelBounds = {x, y, w, labelHeight};
                }
                if (member->component != nullptr)
                    member->component->setBounds (juce::roundToInt (x), (int) top, (int) std::floor (w),
                                                  member->height);
                memberHeight = (float) member->height + (top - y);
            }
            x += w + gap;
            lineHeight = std::max (lineHeight, memberHeight);
        }
        y += lineHeight + gap;
    }
    // The last section has no following heading to close it.
    closeSection (y - px (2.0f));
    return (int) std::ceil (y);
}

void ExtensionPanel::relayout ()
{
    const int before = bodyHeight;
    bodyHeight = layoutBody (panelWidth);
    // The callback comes first, as it may lead to a new panel size; the resized call below still
    // runs when the panel size stays the same but the body height does not.
    if (bodyHeight != before && onHeightChanged)
        onHeightChanged (preferredHeight ());
    resized ();
    body.repaint ();
    repaint ();
}

void ExtensionPanel::resized ()
{
    const int w = getWidth (), h = getHeight ();
    viewport.setBounds (0, ipx (58), w, std::max (h - chromeHeight (), ipx (40)));
    const bool scrolls = viewport.getHeight () < bodyHeight;
    // Keeping x and y preserves the scroll position. A scrolling body gives up 8 units on the
    // right, but its contents are still laid out for panelWidth and do not reflow.
    body.setBounds (body.getX (), body.getY (), scrolls ? w - ipx (8) : w, bodyHeight);
    // Hear, then Cancel and Apply sharing what is left.
    const int top = h - ipx (44), high = ipx (30), half = (w - ipx (112)) / 2;
    hearButton.setBounds (ipx (16), top, ipx (64), high);
    cancelButton.setBounds (ipx (88), top, half, high);
    applyButton.setBounds (half + ipx (96), top, half, high);
}

} // namespace quirkstave
