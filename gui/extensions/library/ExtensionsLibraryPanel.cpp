/*
 * Lays out and paints the extension library's panel and turns clicks, typing, keys and file drops
 * into callbacks for its owner. The panel keeps only the filter state (view, stars, source,
 * category, query): a control first stores its new value here and then calls onFiltersChanged, so
 * the owner reads settled values. In the other direction, setFilterState and setSource write state
 * into the controls without calling back. resized places the controls and the viewport first, then
 * layoutItems fits the cards to the viewport's width, so layoutItems has to run again when the
 * items or the view mode change.
 */
#include "gui/extensions/library/ExtensionsLibraryPanel.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/UiScale.h"

namespace quirkstave
{

namespace
{
const juce::Colour panelFill (0xf70a0e16), fieldFill (0xf0040810), lineColour (0xff334155), borderGrey (0xff475569),
    dimGrey (0xff64748b), hintGrey (0xff94a3b8), textColour (0xffe2e8f0), selectedSegment (0xff1a2232),
    dropVeil (0xe00a0e16);
} // namespace

//==============================================================================
ViewToggle::ViewToggle ()
{
    setTooltip ("Grid or list");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// The two halves inside a 3 px border, each inset by 1 px. At the 72 by 32 size that resized
// gives, iw is 66, so each segment is 31 wide and 24 high: the first spans x 4 to 35, the second
// 37 to 68. The max calls keep the sizes from going negative before the first layout.
juce::Rectangle<float> ViewToggle::segmentBounds (int segment) const
{
    const float iw = (float) std::max (0, getWidth () - 6);
    const float w = std::max (0.0f, iw / 2.0f - 2.0f);
    const float h = std::max (0.0f, std::max (0.0f, (float) getHeight () - 6.0f) - 2.0f);
    return {segment == 0 ? 4.0f : iw / 2.0f + 4.0f, 4.0f, w, h};
}

void ViewToggle::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // -1 stands for neither segment, as over the border or the gap between them. Repainting only
    // on a change keeps plain mouse movement cheap.
    const int over = segmentBounds (0).contains (p) ? 0 : segmentBounds (1).contains (p) ? 1 : -1;
    if (over != hoverSegment)
    {
        hoverSegment = over;
        repaint ();
    }
}

void ViewToggle::mouseExit (const juce::MouseEvent&)
{
    hoverSegment = -1;
    repaint ();
}

void ViewToggle::mouseDown (const juce::MouseEvent& e)
{
    const int chosen = segmentBounds (0).contains (e.position) ? 0 : 1;
    if (chosen == mode)
        return;
    // Stored before onChange runs, because the panel's handler reads mode back from the toggle.
    mode = chosen;
    repaint ();
    if (onChange)
        onChange ();
}

void ViewToggle::paint (juce::Graphics& g)
{
    const auto accent = Theme::get ().accent ();
    // The half pixel inset centres the 1 px stroke on whole pixels, so the outline stays crisp.
    const juce::Rectangle<float> outline (0.5f, 0.5f, (float) getWidth () - 1.0f, (float) getHeight () - 1.0f);
    g.setColour (fieldFill);
    g.fillRoundedRectangle (outline, 7.0f);
    g.setColour (lineColour);
    g.drawRoundedRectangle (outline, 7.0f, 1.0f);
    for (int segment = 0; segment < 2; ++segment)
    {
        const auto box = segmentBounds (segment);
        if (segment == mode)
        {
            g.setColour (selectedSegment);
            g.fillRoundedRectangle (box, 5.0f);
            g.setColour (accent);
        }
        else
            g.setColour (segment == hoverSegment ? textColour : dimGrey);
        const auto c = box.getCentre ();
        // Both icons are drawn around the segment's centre. The grid's squares are 5.5 wide at a
        // step of 7.5, which makes 13 in all, hence the start at -6.5; the list's bars are 2.2
        // high, hence the 1.1 taken off.
        if (segment == 0)
        {
            for (int r = 0; r < 2; ++r)
                for (int col = 0; col < 2; ++col)
                    g.fillRoundedRectangle (c.x - 6.5f + 7.5f * (float) col, c.y - 6.5f + 7.5f * (float) r, 5.5f, 5.5f,
                                            1.2f);
        }
        else
            for (int k = -1; k <= 1; ++k)
                g.fillRoundedRectangle (c.x - 7.0f, c.y + 4.5f * (float) k - 1.1f, 14.0f, 2.2f, 1.0f);
    }
}

//==============================================================================
ExtensionsLibraryPanel::ExtensionsLibraryPanel ()
{
    setWantsKeyboardFocus (true);
    const auto accent = Theme::get ().accent ();

    searchBox.setTextToShowWhenEmpty ("Search extensions", dimGrey);
    searchBox.setFont (appFont (12.0f));
    searchBox.setColour (juce::TextEditor::backgroundColourId, fieldFill);
    searchBox.setColour (juce::TextEditor::outlineColourId, borderGrey);
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    searchBox.setColour (juce::TextEditor::textColourId, textColour);
    searchBox.onTextChange = [this]
    {
        query = searchBox.getText ();
        if (onFiltersChanged)
            onFiltersChanged ();
    };
    // The mode goes to itemsView as well, since layoutItems chooses between cards and rows by
    // gridMode. The cards are not laid out again here; that is left to whoever handles
    // onFiltersChanged.
    viewToggle.onChange = [this]
    {
        viewMode = viewToggle.mode;
        itemsView.gridMode = viewMode == 0;
        if (onFiltersChanged)
            onFiltersChanged ();
    };
    starPills.labels = {"All", juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85 Starred"))};
    starPills.onChange = [this]
    {
        starFilter = starPills.selected;
        if (onFiltersChanged)
            onFiltersChanged ();
    };
    sourcePills.labels = {"Installed", "Online"};
    sourcePills.onChange = [this]
    {
        // setSource runs before the callback, so the owner already sees the category reset to 0
        // when the source has changed.
        setSource (sourcePills.selected);
        if (onFiltersChanged)
            onFiltersChanged ();
    };
    centreButton.setGlowColour (dimGrey);
    centreButton.onClick = [this]
    {
        if (onCentreButton)
            onCentreButton ();
    };
    // Added without being made visible: the button stays hidden until setCentreButton gives it a
    // text.
    addChildComponent (centreButton);
    categoryBox.setColour (juce::ComboBox::backgroundColourId, fieldFill);
    categoryBox.setColour (juce::ComboBox::outlineColourId, borderGrey);
    categoryBox.setColour (juce::ComboBox::textColourId, textColour);
    categoryBox.setColour (juce::ComboBox::arrowColourId, hintGrey);
    categoryBox.onChange = [this]
    {
        // Item ids are the category's index plus one, because a ComboBox uses id 0 for no
        // selection. The max turns that case into category 0.
        categoryIndex = std::max (0, categoryBox.getSelectedId () - 1);
        if (onFiltersChanged)
            onFiltersChanged ();
    };
    // The captions, the actions below and the natural widths in resized share one order, and
    // resized treats the first four as the left group and the last two as the right. A new or
    // moved button has to change in all of these places.
    const char* const texts[] = {
        "Install from Zip\xe2\x80\xa6", "Open Folder", "Developer Guide", "Reload", "Browse Online", "Close"};
    // Pointers to the callback members, not copies, so a callback the owner assigns after
    // construction is still found at the click.
    std::function<void ()>* const actions[] = {&onInstallFromZip, &onOpenFolder,   &onDeveloperGuide,
                                               &onReload,         &onBrowseOnline, &onClose};
    for (size_t i = 0; i < buttons.size (); ++i)
    {
        buttons[i] = std::make_unique<GlowButton> (juce::String (juce::CharPointer_UTF8 (texts[i])));
        buttons[i]->setGlowColour (dimGrey);
        // Copies the pointer out of the local array, which is gone by the time a button is
        // clicked; the member it points to lives as long as the panel.
        auto* action = actions[i];
        buttons[i]->onClick = [action]
        {
            if (*action)
                (*action) ();
        };
    }
    itemsView.gridMode = true;
    itemsView.onItemClick = [this] (int index, juce::Rectangle<int> area)
    {
        if (onItemClick)
            onItemClick (index, area);
    };
    itemsView.onStarClick = [this] (int index)
    {
        if (onStarClick)
            onStarClick (index);
    };
    itemsView.onActionClick = [this] (int index)
    {
        if (onActionClick)
            onActionClick (index);
    };
    // The false leaves ownership with the panel: itemsView is a member, and the viewport must not
    // delete it.
    viewport.setViewedComponent (&itemsView, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (6);
    viewport.getVerticalScrollBar ().setColour (juce::ScrollBar::thumbColourId, borderGrey);
    for (juce::Component* child :
         {(juce::Component*) &searchBox, (juce::Component*) &viewToggle, (juce::Component*) &starPills,
          (juce::Component*) &categoryBox, (juce::Component*) &viewport, (juce::Component*) &sourcePills})
        addAndMakeVisible (child);
    for (auto& button : buttons)
        addAndMakeVisible (*button);
}

ExtensionsLibraryPanel::~ExtensionsLibraryPanel ()
{
    // Detaches itemsView while both members still exist, so the order in which they are destroyed
    // does not matter.
    viewport.setViewedComponent (nullptr, false);
}

// Shows a state the owner already knows, so nothing here calls onFiltersChanged; the combo box is
// told not to notify either. View 0 is the grid.
void ExtensionsLibraryPanel::setFilterState (int view, int stars, const juce::StringArray& categoryNames, int category)
{
    viewMode = view;
    starFilter = stars;
    viewToggle.mode = view;
    starPills.selected = stars;
    itemsView.gridMode = view == 0;
    categories = categoryNames;
    // With fewer than two names only index 0 makes sense, and an empty list would give jlimit an
    // upper bound of -1. Otherwise the index is clamped: category 9 of 5 names becomes 4.
    categoryIndex = categories.size () < 2 ? 0 : juce::jlimit (0, categories.size () - 1, category);
    categoryBox.clear (juce::dontSendNotification);
    // Empty names get no item, but the ids still follow the list position. With the second of
    // three names empty, the ids are 1 and 3, so choosing the last one still yields index 2.
    for (int i = 0; i < categories.size (); ++i)
        if (categories[i].isNotEmpty ())
            categoryBox.addItem (categories[i], i + 1);
    categoryBox.setSelectedId (categoryIndex + 1, juce::dontSendNotification);
    viewToggle.repaint ();
    starPills.repaint ();
}

void ExtensionsLibraryPanel::setSource (int newSource)
{
    // The index is a position in the name list, so it returns to 0 on a real change, while setting
    // the same source again keeps it. The combo box itself is refilled only by setFilterState.
    if (newSource != source)
        categoryIndex = 0;
    source = newSource;
    sourcePills.selected = newSource;
    sourcePills.repaint ();
    // The star switch shows for the installed source only; starFilter keeps its value while the
    // switch is hidden.
    starPills.setVisible (source == 0);
}

// An empty text hides the button.
void ExtensionsLibraryPanel::setCentreButton (const juce::String& text)
{
    centreButton.setText (text);
    centreButton.setVisible (text.isNotEmpty ());
    resized ();
}

void ExtensionsLibraryPanel::showNotice (const juce::String& text)
{
    noticeText = text;
    repaint ();
    // Each notice gets a number, so an older timer cannot clear a newer text. With notices at 0 s
    // and 2 s, the first timer fires at 3 s, finds the number changed and does nothing; the second
    // clears its text at 5 s.
    const int generation = ++noticeGeneration;
    // The panel may be deleted within the three seconds; the weak reference then turns null and
    // the timer does nothing.
    juce::WeakReference<ExtensionsLibraryPanel> self (this);
    juce::Timer::callAfterDelay (3000,
                                 [self, generation]
                                 {
                                     if (self != nullptr && self->noticeGeneration == generation)
                                     {
                                         self->noticeText.clear ();
                                         self->repaint ();
                                     }
                                 });
}

// Computes a card and a star rectangle for each item, at the same index as the item, then sizes
// itemsView to hold them so the viewport can scroll. The rectangles are in itemsView's own
// coordinates.
void ExtensionsLibraryPanel::layoutItems ()
{
    const int v = viewport.getMaximumVisibleWidth ();
    auto& view = itemsView;
    view.cardBounds.clear ();
    view.starBounds.clear ();
    int bottom = 0;
    if (view.gridMode)
    {
        // Keeps 16 px at both sides, 14 px between cards and cards at least 220 wide once one such
        // column fits. For v = 720 that is 702 / 234 = 3 columns of 660 / 3 = 220, and the last
        // card ends at 704. A narrower view gets one column of v - 32.
        const int columns = std::max (1, (v - 18) / 234);
        const int cw = (v - 14 * columns - 18) / columns;
        for (size_t i = 0; i < view.items.size (); ++i)
        {
            const int column = (int) i % columns, row = (int) i / columns;
            // The card is a 16:9 area plus 76 px below it, and the row step is 14 more than the
            // card's height. A 220 wide card is 123 + 76 = 199 high, with rows 213 apart.
            const juce::Rectangle<int> card (16 + (cw + 14) * column, 16 + (cw * 9 / 16 + 90) * row, cw,
                                             cw * 9 / 16 + 76);
            view.cardBounds.push_back (card);
            view.starBounds.push_back ({card.getRight () - 30, card.getY () + 6, 24, 24});
            bottom = std::max (bottom, card.getBottom ());
        }
    }
    else
        for (size_t i = 0; i < view.items.size (); ++i)
        {
            // Rows are 54 high at a step of 60, which leaves 6 px between them.
            const juce::Rectangle<int> card (16, 16 + 60 * (int) i, v - 32, 54);
            view.cardBounds.push_back (card);
            view.starBounds.push_back ({card.getRight () - 34, card.getCentreY () - 12, 24, 24});
            bottom = std::max (bottom, card.getBottom ());
        }
    // Keeps the current position, so a new layout does not itself scroll the list back to the top.
    // The height adds 16 px below the last card; an empty list gets a fixed 120.
    view.setBounds (view.getX (), view.getY (), v, view.items.empty () ? 120 : bottom + 16);
    view.repaint ();
    repaint ();
}

void ExtensionsLibraryPanel::resized ()
{
    const int w = getWidth (), h = getHeight ();
    sourcePills.setBounds (w / 2 - 100, 14, 200, 26);
    // The search box takes a third of the width up to 260 px, and the next two controls follow
    // from its right edge. At w = 900 they start at 288 and 438.
    searchBox.setBounds (18, 58, std::min (w / 3, 260), 28);
    categoryBox.setBounds (searchBox.getRight () + 10, 58, 140, 28);
    starPills.setBounds (categoryBox.getRight () + 10, 58, 150, 28);
    viewToggle.setBounds (w - 90, 56, 72, 32);

    // Two rows that narrow their buttons alike while every caption fits its own width. Where the
    // interface scale grows a caption past it, each button widens to its caption instead (else it
    // would show only an ellipsis), and when the groups no longer share one row, the left group
    // takes a row of its own above the right one and the list gives it the room.
    const auto font = appFont (12.5f);
    const int pad = (int) std::ceil (16.0f * currentUiScale ());
    const int naturals[] = {140, 128, 128, 80, 132, 80};
    std::array<int, 6> widths{};
    bool widened = false;
    for (size_t i = 0; i < widths.size (); ++i)
    {
        // A caption 130 wide with a pad of 16 needs 146, which is more than 140, so that button
        // grows and the second layout is used for all six.
        widths[i] = std::max (naturals[i], (int) std::ceil (font.getStringWidthFloat (buttons[i]->text)) + pad);
        widened = widened || widths[i] > naturals[i];
    }
    if (! widened)
    {
        // The 154 is the 98 above the list plus 56 below it, where the buttons stand 12 px under
        // the list and 14 px above the panel's edge.
        viewport.setBounds (0, 98, w, std::max (0, h - 154));
        juce::FlexBox left, right;
        right.justifyContent = juce::FlexBox::JustifyContent::flexEnd;
        for (size_t i = 0; i < 4; ++i)
            left.items.add (juce::FlexItem (*buttons[i])
                                .withWidth ((float) naturals[i])
                                .withHeight (30.0f)
                                .withMargin ({0.0f, 8.0f, 0.0f, 0.0f}));
        for (size_t i = 4; i < 6; ++i)
            right.items.add (juce::FlexItem (*buttons[i])
                                 .withWidth ((float) naturals[i])
                                 .withHeight (30.0f)
                                 .withMargin ({0.0f, 0.0f, 0.0f, 8.0f}));
        // The left group needs 476 px of buttons and 32 of margins, so from w = 772 on it has its
        // natural size; below that the flex layout shrinks its buttons. The right group's 228 px
        // always match its content.
        left.performLayout (juce::Rectangle<int> (18, h - 44, w - 264, 30));
        right.performLayout (juce::Rectangle<int> (w - 246, h - 44, 228, 30));
    }
    else
    {
        const int gap = 8, margin = 18;
        const int leftTotal = widths[0] + widths[1] + widths[2] + widths[3] + 3 * gap;
        const int rightTotal = widths[4] + widths[5] + gap;
        // Both groups, twice the gap between them and the side margins must fit. Groups of 560 and
        // 240 need 816 px, so they share a row from w = 852 on.
        const bool oneRow = leftTotal + 2 * gap + rightTotal <= w - 2 * margin;
        const int rowStep = 38;
        viewport.setBounds (0, 98, w, std::max (0, h - 154 - (oneRow ? 0 : rowStep)));

        // A group wider than the panel narrows its buttons alike; the last resort is the ellipsis.
        const auto fitted = [&] (size_t first, size_t count, int total)
        {
            // Only the buttons shrink, the gaps stay. With w = 500 and a left total of 560, room
            // is 440 and sum 536, so a 160 px button becomes 131. Rounding down keeps the group
            // within the room.
            const int room = w - 2 * margin - (int) (count - 1) * gap;
            const int sum = total - (int) (count - 1) * gap;
            if (sum > room && sum > 0)
                for (size_t i = first; i < first + count; ++i)
                    widths[i] = std::max (0, widths[i] * room / sum);
        };
        fitted (0, 4, leftTotal);
        fitted (4, 2, rightTotal);
        int x = margin;
        const int leftY = h - 44 - (oneRow ? 0 : rowStep);
        for (size_t i = 0; i < 4; ++i)
        {
            buttons[i]->setBounds (x, leftY, widths[i], 30);
            x += widths[i] + gap;
        }
        x = w - margin;
        // Runs backwards, from index 5 to 4, so that the last button ends exactly at the right
        // margin and the other is placed to its left.
        for (size_t i = 6; i-- > 4;)
        {
            x -= widths[i];
            buttons[i]->setBounds (x, h - 44, widths[i], 30);
            x -= gap;
        }
    }
    // Placed from the viewport's top, so it has to follow both branches above. layoutItems comes
    // last because it reads the viewport's new width.
    centreButton.setBounds (w / 2 - 100, viewport.getY () + 90, 200, 30);
    layoutItems ();
}

void ExtensionsLibraryPanel::paint (juce::Graphics& g)
{
    const int w = getWidth ();
    g.fillAll (panelFill);
    g.setColour (lineColour);
    g.drawRect (getLocalBounds (), 1);
    g.setColour (textColour);
    g.setFont (appBoldFont (15.0f));
    // As wide as the title in its font, which grows with the interface scale, up to the source switch.
    const auto titleFont = g.getCurrentFont ();
    // The title starts at 18, so a width of the switch's x less 26 ends it 8 px before the switch.
    // The lower limit of 120 wins on a narrow panel.
    const int titleWidth = std::max (
        120, std::min ((int) std::ceil (titleFont.getStringWidthFloat ("Extensions")) + 2, sourcePills.getX () - 26));
    g.drawText ("Extensions", juce::Rectangle<int> (18, 12, titleWidth, 22), juce::Justification::centredLeft, false);
    g.setColour (Theme::get ().accent ());
    // A notice takes the place of the summary, in bold, until showNotice's timer clears it;
    // summaryText itself is not touched.
    g.setFont (noticeText.isNotEmpty () ? appBoldFont (10.5f) : appFont (10.5f));
    g.drawText (noticeText.isNotEmpty () ? noticeText : summaryText,
                juce::Rectangle<int> (18, 34, std::max (160, w / 2 - 120), 16), juce::Justification::centredLeft, true);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x40));
    for (int x : {w - 44, w - 34, w - 24})
        for (int y : {16, 24})
            g.fillEllipse ((float) x, (float) y, 4.0f, 4.0f);
    g.setColour (lineColour);
    // These lines lie one pixel outside the viewport, above and below, because children are
    // painted over whatever the panel draws beneath them.
    g.fillRect (0, viewport.getY () - 1, w, 1);
    g.fillRect (0, viewport.getBottom (), w, 1);
}

// The veil has to cover the child components too, which paint could not do since it runs before
// them.
void ExtensionsLibraryPanel::paintOverChildren (juce::Graphics& g)
{
    if (! dropHover)
        return;
    const auto accent = Theme::get ().accent ();
    const juce::Rectangle<int> area (6, 6, getWidth () - 12, getHeight () - 12);
    g.setColour (dropVeil);
    g.fillRect (area);
    g.setColour (accent);
    g.drawRect (area, 2);
    g.setFont (appBoldFont (15.0f));
    g.drawText ("Drop to install", area, juce::Justification::centred, false);
}

void ExtensionsLibraryPanel::mouseMove (const juce::MouseEvent& e)
{
    titleDrag.move (*this, e);
}

void ExtensionsLibraryPanel::mouseDown (const juce::MouseEvent& e)
{
    // A press on a child component goes to that child, so titleDrag hears of those on the panel's
    // own surface.
    titleDrag.down (*this, e);
}

void ExtensionsLibraryPanel::mouseDrag (const juce::MouseEvent& e)
{
    titleDrag.drag (*this, e);
}

void ExtensionsLibraryPanel::mouseUp (const juce::MouseEvent&)
{
    titleDrag.up ();
}

// Escape counts as handled even without an onClose callback; any other key returns false and can
// travel on to the parent.
bool ExtensionsLibraryPanel::keyPressed (const juce::KeyPress& key)
{
    if (isPlainEscape (key))
    {
        if (onClose)
            onClose ();
        return true;
    }
    return false;
}

// Judges by count and file name alone, in any letter case; the content is not opened here. A
// refused drag never shows the veil, as JUCE then sends no enter call.
bool ExtensionsLibraryPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size () == 1 && files[0].endsWithIgnoreCase (".zip");
}

void ExtensionsLibraryPanel::fileDragEnter (const juce::StringArray&, int, int)
{
    dropHover = true;
    repaint ();
}

void ExtensionsLibraryPanel::fileDragExit (const juce::StringArray&)
{
    dropHover = false;
    repaint ();
}

void ExtensionsLibraryPanel::filesDropped (const juce::StringArray& files, int, int)
{
    // Cleared before the callback, so the veil is already off when onZipDropped opens something or
    // takes its time.
    dropHover = false;
    repaint ();
    if (files.size () == 1 && onZipDropped)
        onZipDropped (juce::File (files[0]));
}

} // namespace quirkstave
