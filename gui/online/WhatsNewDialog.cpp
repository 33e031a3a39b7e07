/*
 * Builds a dialog with news cards and release notes on two tabs, over a dimmed background. Each
 * tab is a content component in its own viewport, while the dialog derives the rectangles of its
 * own controls from the card on demand, so painting and hit tests agree. On a resize both contents
 * get a width, store the rectangles that can be clicked and set their own height, which the
 * viewports scroll. Both contents walk their data twice, once to lay out and once to paint, and
 * the two walks must take the same vertical steps. Links leave through replaceable openAddress
 * hooks, and closing ends in onClose.
 */
#include "gui/online/WhatsNewDialog.h"
#include "appearance/Theme.h"
#include "gui/kit/IconPaths.h"
#include "gui/kit/UiFonts.h"
#include "gui/online/UpdateBanner.h"
#include "services/online/OnlineServices.h"
#include "services/online/OpenInBrowser.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

namespace
{
const juce::Colour white (0xffffffff);

// Asks the theme at each call, so a changed accent shows at the next repaint.
juce::Colour accentColour ()
{
    return Theme::get ().accent ();
}

// Gives the opener the one-argument form that both contents store as their default openAddress.
void browse (const juce::String& address)
{
    openInBrowser (address);
}

// Insets the line by half a unit, so that a stroke one unit wide lies inside r and not across its
// edge. The sizes are held at zero or more for a rectangle thinner than one unit.
void drawBorder (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    g.drawRoundedRectangle (r.getX () + 0.5f, r.getY () + 0.5f, juce::jmax (0.0f, r.getWidth () - 1.0f),
                            juce::jmax (0.0f, r.getHeight () - 1.0f), corner, 1.0f);
}

/** The accent button of the notes and the news: a gradient, a highlight line, a white label. */
void drawAccentButton (juce::Graphics& g, juce::Rectangle<float> b, bool hovered, const juce::String& label)
{
    const auto accent = accentColour ();
    g.setGradientFill (juce::ColourGradient::vertical (darkerBy (accent, hovered ? 0.0f : 0.15f), b.getY (),
                                                       darkerBy (accent, 0.5f), b.getBottom ()));
    g.fillRoundedRectangle (b, 4.0f);
    g.setColour (white.withAlpha (0.18f));
    g.fillRect (juce::Rectangle<float> (b.getX () + 5.0f, b.getY (), b.getWidth () - 10.0f, 1.0f));
    g.setColour (white);
    g.setFont (appBoldFont (12.0f));
    g.drawText (label, b.toNearestInt (), juce::Justification::centred, true);
}

// Entries without a button hold an empty rectangle, which keeps the button lists in step with the
// data. The size test makes sure that such a placeholder is never hit.
bool containsHalfOpen (juce::Rectangle<float> r, juce::Point<float> p)
{
    return r.getWidth () > 0.0f && r.getHeight () > 0.0f && r.contains (p);
}
} // namespace

//==================================================================================================
float newsImageHeight (const juce::Image& picture, float width)
{
    // Scales the picture to the width and limits the height. At width 600, a 1200 x 400 picture
    // gives 200, a 300 x 600 one gives 1200 and is cut to 450, and a 1200 x 20 one gives 10 and is
    // raised to 40. The divisor is at least 1, so an empty picture causes no division by zero. The
    // cap is applied after the floor test: at width 40 a square picture ends at 30.
    const float d = picture.getWidth () < 2 ? 1.0f : (float) picture.getWidth ();
    const float h = width * (float) picture.getHeight () / d;
    return h < 40.0f ? 40.0f : juce::jmin (h, 0.75f * width);
}

// Wraps by word at the given width, taken as 20 at least. News layout reads the height and news
// paint draws the result, so both must pass the same font and width for a text.
juce::TextLayout layoutWrappedText (const juce::String& text, const juce::Font& font, juce::Colour colour, float width)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (2.0f);
    s.append (text, font, colour);
    juce::TextLayout layout;
    layout.createLayout (s, juce::jmax (width, 20.0f));
    return layout;
}

juce::TextLayout layoutNoteItem (const juce::String& item, float width)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (3.5f);
    // A lead of 2 to 46 characters before the first ": " is set in bold and loses its colon.
    // "Mixer: Faster meters" has k = 5 and becomes bold "Mixer", two spaces and "Faster meters".
    // With no match (k = -1), a one-character lead or a long sentence before the colon, the item
    // stays in one style.
    const int k = item.indexOf (": ");
    if (k >= 2 && k <= 46)
    {
        s.append (item.substring (0, k), appBoldFont (13.0f), juce::Colour (0xffe7edf6));
        s.append ("  " + item.substring (k + 1).trim (), appFont (12.5f), juce::Colour (0xff97a6bb));
    }
    else
        s.append (item, appFont (12.5f), juce::Colour (0xff97a6bb));
    juce::TextLayout layout;
    layout.createLayout (s, juce::jmax (width, 20.0f));
    return layout;
}

// The point (x, y) is the middle of the triangle's base side, shifted by 2: open points down,
// closed points right.
void drawDisclosureTriangle (juce::Graphics& g, float x, float y, bool open, juce::Colour colour)
{
    juce::Path p;
    if (open)
        p.addTriangle (x - 4.0f, y - 2.0f, x + 4.0f, y - 2.0f, x, y + 3.5f);
    else
        p.addTriangle (x - 2.0f, y - 4.0f, x - 2.0f, y + 4.0f, x + 3.5f, y);
    g.setColour (colour);
    g.fillPath (p);
}

//==================================================================================================
void WhatsNewDialog::SlimScrollLnF::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width,
                                                   int height, bool vertical, int thumbStart, int thumbSize, bool over,
                                                   bool down)
{
    // Without a thumb the track is left out too, so the bar vanishes.
    if (thumbSize <= 0)
        return;
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    g.setColour (juce::Colour (0x0affffff));
    if (vertical)
        g.fillRoundedRectangle (fx + 2.0f, fy, juce::jmax (0.0f, fw - 4.0f), fh, fw * 0.5f);
    else
        g.fillRoundedRectangle (fx, fy + 2.0f, fw, juce::jmax (0.0f, fh - 4.0f), fh * 0.5f);
    const auto accent = accentColour ();
    // A pressed thumb takes precedence over a hovered one.
    g.setColour (down ? accent : (over ? accent.withAlpha ((juce::uint8) 0xbf) : juce::Colour (0xff3d4a5c)));
    // The thumb's start is used as a coordinate of the component as it stands, without adding the
    // bar's y.
    if (vertical)
        g.fillRoundedRectangle (fx + 2.0f, (float) thumbStart, fw - 4.0f, (float) thumbSize, (fw - 4.0f) * 0.5f);
    else
        g.fillRoundedRectangle ((float) thumbStart, fy + 2.0f, (float) thumbSize, fh - 4.0f, (fh - 4.0f) * 0.5f);
}

//==================================================================================================
WhatsNewDialog::NotesContent::NotesContent (const juce::String& current) : currentVersion (current)
{
    // The scaled sizes are fixed here once, and layoutRows and paint both read these fields. That
    // keeps the rows and the drawing in step between two layouts.
    const float s = currentUiScale ();
    itemIndent = 18.0f * s;
    headerHeight = 30.0f * s;
    versionGap = 22.0f * s;
    itemGap = 13.0f * s;
    updateButtonWidth = 132.0f * s;
    openAddress = browse;
    versions = newsStore ().releaseNotes (current);
    // The fold state lives in two lists parallel to versions: one flag per version, and one list
    // of flags per version for its sections. The running version starts open, and so does the
    // first section of each version, ready for when its version is unfolded.
    for (const auto& v : versions)
    {
        expanded.push_back (v.version == currentVersion);
        std::vector<bool> open (v.sections.size (), false);
        if (! open.empty ())
            open[0] = true;
        sectionExpanded.push_back (open);
    }
    // A single version is opened even if it is not the current one, since the tab would otherwise
    // show just a closed header.
    if (versions.size () == 1)
        expanded[0] = true;
    // Opens the first newer version in list order as well and then stops. With 3.0, 2.1 and 2.0
    // listed in that order and 2.0 running, 3.0 and 2.0 start open while 2.1 stays closed.
    for (size_t i = 0; i < versions.size (); ++i)
        if (isNewerVersion (versions[i].version))
        {
            expanded[i] = true;
            break;
        }
}

// A version equal to the running one does not count as newer, so it gets neither a badge nor an
// update button.
bool WhatsNewDialog::NotesContent::isNewerVersion (const juce::String& v) const
{
    return compareVersions (v, currentVersion) > 0;
}

// Rebuilds the clickable rows and the update buttons for the width a, sets the component's height
// and returns the height it computed. It must run again after each change of fold state. Rows are
// added in the order in which paint counts them, because hoveredRow is an index into this list.
int WhatsNewDialog::NotesContent::layoutRows (int a)
{
    layoutWidth = a;
    rows.clear ();
    updateButtons.clear ();
    float y = 4.0f;
    const float w = (float) a - 4.0f - 2.0f;
    for (size_t i = 0; i < versions.size (); ++i)
    {
        const auto& v = versions[i];
        // The button sits at the right end of the header row. At scale 1 and a = 630, w is 624 and
        // the button spans x 492 to 624 with height 22. Other versions add an empty rectangle, so
        // that the index stays the version's index.
        updateButtons.push_back (isNewerVersion (v.version) ? juce::Rectangle<float> (
                                     w - updateButtonWidth, y + 1.0f, updateButtonWidth, headerHeight - 8.0f)
                                                            : juce::Rectangle<float> ());
        // Section -1 marks the header row of a version; mouseDown tells the two kinds of row apart
        // by it.
        rows.push_back ({{2.0f, y, w, headerHeight - 6.0f}, (int) i, -1});
        y += headerHeight;
        // A closed version adds no section rows, just a short gap. At scale 1 one closed version
        // ends at 4 + 30 + 12 = 46, which gives a height of 54.
        if (! expanded[i])
        {
            y += 12.0f;
            continue;
        }
        for (size_t j = 0; j < v.sections.size (); ++j)
        {
            const auto& section = v.sections[j];
            // A section without a title gets no row, so it cannot be folded and its items are
            // shown whenever the version is open.
            if (section.title.isNotEmpty ())
            {
                rows.push_back ({{2.0f, y, w, 18.0f}, (int) i, (int) j});
                y += 24.0f;
                // Skips the gap of 10 after the items as well; paint does the same for a closed
                // section.
                if (! sectionExpanded[i][j])
                    continue;
            }
            // The wrap width must equal the one in paint, which takes it from getWidth (). The
            // setBounds call below makes the two equal; a different width would wrap the text
            // otherwise and shift the rows away from what is drawn.
            for (const auto& item : section.items)
                y += layoutNoteItem (item, (float) a - 4.0f - itemIndent).getHeight () + itemGap;
            y += 10.0f;
        }
        y += versionGap;
    }
    const int height = (int) (y + 8.0f);
    // Keeps the position, so that folding a row doesn't jump the viewport back to the top.
    setBounds (getX (), getY (), a, juce::jmax (10, height));
    return height;
}

// The result is also the index of the version, or -1 when the point is on no button.
int WhatsNewDialog::NotesContent::updateButtonIndexAt (juce::Point<float> p) const
{
    for (size_t i = 0; i < updateButtons.size (); ++i)
        if (containsHalfOpen (updateButtons[i], p))
            return (int) i;
    return -1;
}

void WhatsNewDialog::NotesContent::mouseMove (const juce::MouseEvent& e)
{
    const int b = updateButtonIndexAt (e.position);
    int r = -1;
    // A button lies inside its version's header row. Rows are searched just when no button was
    // hit, so the header doesn't light up together with the button.
    if (b < 0)
        for (size_t i = 0; i < rows.size (); ++i)
            if (rows[i].bounds.contains (e.position))
            {
                r = (int) i;
                break;
            }
    // Moves within the same target end here and cost no repaint.
    if (b == hoveredUpdateButton && r == hoveredRow)
        return;
    hoveredUpdateButton = b;
    hoveredRow = r;
    setMouseCursor (b >= 0 || r >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint ();
}

void WhatsNewDialog::NotesContent::mouseExit (const juce::MouseEvent&)
{
    if (hoveredRow == -1 && hoveredUpdateButton == -1)
        return;
    hoveredRow = hoveredUpdateButton = -1;
    repaint ();
}

void WhatsNewDialog::NotesContent::mouseDown (const juce::MouseEvent& e)
{
    // Tested before the rows, as for the hover: a click on the button must not also fold the
    // version underneath. This holds with an empty hook too, since the return stands outside that
    // test.
    if (updateButtonIndexAt (e.position) >= 0)
    {
        if (openAddress)
            openAddress (downloadPageUrl (onlineServices ()));
        return;
    }
    for (const auto& row : rows)
        if (row.bounds.contains (e.position))
        {
            if (row.section < 0)
                expanded[(size_t) row.version] = ! expanded[(size_t) row.version];
            else
            {
                auto sectionFlags = sectionExpanded[(size_t) row.version];
                sectionFlags[(size_t) row.section] = ! sectionFlags[(size_t) row.section];
                sectionExpanded[(size_t) row.version] = sectionFlags;
            }
            // Folding changes how many rows follow, so the old index could point at another row.
            // The next mouse move finds the hovered row anew.
            hoveredRow = -1;
            // layoutRows clears and refills the list that this loop walks, so row must not be used
            // after this call, and the loop has to be left at once.
            layoutRows (layoutWidth);
            repaint ();
            return;
        }
}

// Repeats the walk of layoutRows with the same steps for y. A change to a gap, a header height or
// a wrap width here needs the same change there, or clicks will land beside what is drawn.
void WhatsNewDialog::NotesContent::paint (juce::Graphics& g)
{
    if (versions.empty ())
        return;
    const auto accent = accentColour ();
    const float f = (float) getWidth () - 4.0f;
    float y = 4.0f;
    // Counts the rows as layoutRows adds them: one for each header, then one for each titled
    // section of an open version. Skipping or adding an increment would highlight the wrong row.
    int row = 0;
    for (size_t i = 0; i < versions.size (); ++i)
    {
        const auto& v = versions[i];
        const bool current = v.version == currentVersion, newer = isNewerVersion (v.version);
        const bool headerHovered = hoveredRow == row++;
        const bool open = expanded[i];
        if (i > 0)
        {
            g.setColour (juce::Colour (0x14ffffff));
            g.fillRect (juce::Rectangle<float> (2.0f, y - 8.0f, f, 1.0f));
        }
        drawDisclosureTriangle (
            g, 8.0f, y + 10.0f, open,
            headerHovered ? white : (current ? white.withAlpha (0.8f) : juce::Colour (0xff7385a0).withAlpha (0.8f)));
        const auto headerFont = newer || current ? appBoldFont (15.0f) : appBoldFont (13.5f);
        const juce::String header = "Version " + v.version;
        g.setFont (headerFont);
        g.setColour (newer ? accent : (current || headerHovered ? white : juce::Colour (0xff8a99ad)));
        g.drawText (header, juce::Rectangle<int> (20, (int) y, (int) f - 220, 20), juce::Justification::centredLeft,
                    true);
        if (newer)
        {
            // The badge follows the measured header text, which starts at x = 20, with a gap of 8.
            // The measurement needs the same font that drew the header.
            const juce::Rectangle<float> badge (20.0f + headerFont.getStringWidthFloat (header) + 8.0f, y + 2.0f, 38.0f,
                                                16.0f);
            g.setColour (accent);
            g.fillRoundedRectangle (badge, 2.5f);
            g.setColour (juce::Colour (0xff07101c));
            g.setFont (appBoldFont (9.5f));
            g.drawText ("NEW", badge, juce::Justification::centred, false);
        }
        // The text at the right is the release date for an open version. A closed one shows the
        // number of its items first: sections with 5 and 7 items give "12 changes", then the date
        // if there is one.
        juce::String side;
        if (open)
            side = v.releasedOn;
        else
        {
            int count = 0;
            for (const auto& section : v.sections)
                count += section.items.size ();
            side = juce::String (count) + " changes";
            if (v.releasedOn.isNotEmpty ())
                side << "   " << v.releasedOn;
        }
        // The size test covers a paint that comes before the first layoutRows, when the list is
        // still empty.
        const auto button = i < updateButtons.size () ? updateButtons[i] : juce::Rectangle<float> ();
        g.setFont (appFont (12.5f));
        if (newer && ! button.isEmpty ())
        {
            drawAccentButton (g, button, hoveredUpdateButton == (int) i, "Update to " + v.version);
            if (side.isNotEmpty ())
            {
                g.setFont (appFont (12.5f));
                g.setColour (juce::Colour (0xff7385a0));
                // Ends 10 units left of the button: with the button at 492 the text spans 270 to
                // 482. Without a button it ends at f - 2, the right edge of the header row.
                g.drawText (side, juce::Rectangle<int> ((int) (button.getX () - 222.0f), (int) y, 212, 20),
                            juce::Justification::centredRight, true);
            }
        }
        else if (side.isNotEmpty ())
        {
            g.setColour (juce::Colour (0xff7385a0));
            g.drawText (side, juce::Rectangle<int> ((int) (f - 212.0f), (int) y, 210, 20),
                        juce::Justification::centredRight, true);
        }
        y += headerHeight;
        if (! open)
        {
            y += 12.0f;
            continue;
        }
        for (size_t j = 0; j < v.sections.size (); ++j)
        {
            const auto& section = v.sections[j];
            const bool sectionOpen = sectionExpanded[i][j];
            if (section.title.isNotEmpty ())
            {
                const bool hovered = hoveredRow == row++;
                drawDisclosureTriangle (g, 8.0f, y + 8.0f, sectionOpen, accent.withAlpha (hovered ? 1.0f : 0.75f));
                auto title = section.title.toUpperCase ();
                // A closed section adds its number of items to the title, since the items
                // themselves are hidden.
                if (! sectionOpen)
                    title << "  " << juce::String::fromUTF8 ("\xc2\xb7") << "  " << section.items.size ();
                g.setColour (hovered || current ? accent : accent.withAlpha (0.62f));
                g.setFont (appBoldFont (10.5f));
                g.drawText (title, juce::Rectangle<int> (20, (int) y, (int) f - 20, 16),
                            juce::Justification::centredLeft, true);
                y += 24.0f;
                // The row was counted above, before this skip, just as layoutRows adds the row
                // before it tests the flag.
                if (! sectionOpen)
                    continue;
            }
            for (const auto& item : section.items)
            {
                const auto layout = layoutNoteItem (item, f - itemIndent);
                g.setColour (accent.withAlpha ((juce::uint8) 0x8c));
                g.fillEllipse (6.0f, y + 6.5f, 3.5f, 3.5f);
                layout.draw (g, {itemIndent, y, f - itemIndent, layout.getHeight ()});
                y += layout.getHeight () + itemGap;
            }
            y += 10.0f;
        }
        y += versionGap;
    }
}

//==================================================================================================
WhatsNewDialog::NewsContent::NewsContent ()
{
    // The entries are taken once, when the dialog is built. Layout, paint and clicks all work on
    // this list by index.
    entries = newsStore ().copyNews ();
    openAddress = browse;
}

// Computes a top and a height for each card and a rectangle for its button, then sets the
// component's size. Both lists are cleared first and get one element per entry, so an index means
// the same card in all three lists.
void WhatsNewDialog::NewsContent::layout (int width)
{
    rowBounds.clear ();
    ctaBounds.clear ();
    const float g = (float) width;
    if (entries.empty ())
    {
        // Leaves room for the two lines that paint centres here, the lower of which ends at 74.
        setSize (width, 140);
        return;
    }
    // The card keeps a margin of 2 and a padding of 14 on both sides. At width 630 the text is 598
    // wide and spans x 16 to 614.
    const float inner = g - 4.0f - 28.0f;
    float y = 2.0f;
    for (const auto& e : entries)
    {
        // The 35 units cover the top padding and the date line. They are kept for an entry without
        // a date too, so paint can start the picture or title at t + 35 in either case.
        const float head = e.image.isValid () ? newsImageHeight (e.image, inner) + 10.0f + 35.0f : 35.0f;
        float h = layoutWrappedText (e.title, appBoldFont (14.5f), white, inner).getHeight () + 6.0f + head;
        if (e.body.isNotEmpty ())
            h += layoutWrappedText (e.body, appFont (12.5f), juce::Colour (0xffb6c2d4), inner).getHeight ();
        if (e.ctaLabel.isNotEmpty ())
            h += 40.0f;
        h += 14.0f;
        // Traced for a title of 20, a body of 50, a button and no picture: 35 + 20 + 6 + 50 + 40 +
        // 14 = 165. The button then starts 123 below the card's top, 12 under the body, and ends
        // 14 above the card's bottom. The next card begins 10 further down.
        rowBounds.emplace_back (y, h);
        ctaBounds.push_back (e.ctaLabel.isNotEmpty () ? juce::Rectangle<float> (16.0f, y + h - 14.0f - 28.0f,
                                                                                juce::jmin (inner, 190.0f), 28.0f)
                                                      : juce::Rectangle<float> ());
        y += h + 10.0f;
    }
    setSize (width, juce::jmax (10, (int) (y + 2.0f)));
}

// The result indexes entries as well as ctaBounds; -1 means no button.
int WhatsNewDialog::NewsContent::ctaIndexAt (juce::Point<float> p) const
{
    for (size_t i = 0; i < ctaBounds.size (); ++i)
        if (containsHalfOpen (ctaBounds[i], p))
            return (int) i;
    return -1;
}

void WhatsNewDialog::NewsContent::mouseMove (const juce::MouseEvent& e)
{
    const int i = ctaIndexAt (e.position);
    if (i == hoveredCta)
        return;
    // Stored before the repaint, since paint picks the button's highlight by this index.
    hoveredCta = i;
    setMouseCursor (i >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint ();
}

void WhatsNewDialog::NewsContent::mouseExit (const juce::MouseEvent&)
{
    if (hoveredCta == -1)
        return;
    hoveredCta = -1;
    repaint ();
}

void WhatsNewDialog::NewsContent::mouseDown (const juce::MouseEvent& e)
{
    const int i = ctaIndexAt (e.position);
    // The negative index is ruled out before the cast to size_t, which would turn -1 into a huge
    // number. An address that isAllowedLinkUrl turns down is not passed on, so the click does
    // nothing.
    if (i >= 0 && i < (int) entries.size () && isAllowedLinkUrl (entries[(size_t) i].ctaUrl) && openAddress)
        openAddress (entries[(size_t) i].ctaUrl);
}

void WhatsNewDialog::NewsContent::paint (juce::Graphics& g)
{
    const float vw = (float) getWidth ();
    if (entries.empty ())
    {
        g.setColour (juce::Colour (0xff5b6b82));
        g.setFont (appFont (13.0f));
        g.drawText ("No news right now.", juce::Rectangle<int> (0, 34, getWidth (), 20), juce::Justification::centred,
                    true);
        g.setColour (juce::Colour (0xff44536b));
        g.setFont (appFont (11.5f));
        g.drawText ("Anything worth knowing will show up here.", juce::Rectangle<int> (0, 56, getWidth (), 18),
                    juce::Justification::centred, true);
        return;
    }
    const float inner = vw - 4.0f - 28.0f;
    // The second bound matters before the first layout: entries exist by then but rowBounds is
    // empty, and no card is drawn.
    for (size_t i = 0; i < entries.size () && i < rowBounds.size (); ++i)
    {
        const auto& e = entries[i];
        const auto [t, h] = rowBounds[i];
        const juce::Rectangle<float> card (2.0f, t, vw - 4.0f, h);
        g.setColour (juce::Colour (0x59000000));
        g.fillRoundedRectangle (card, 5.0f);
        g.setColour (juce::Colour (0x24ffffff));
        g.drawRoundedRectangle (card.reduced (0.5f), 5.0f, 1.0f);
        if (e.dateLabel.isNotEmpty ())
        {
            g.setColour (juce::Colour (0xff6b7c94));
            g.setFont (appFont (11.0f));
            g.drawText (e.dateLabel, juce::Rectangle<int> (16, (int) (t + 14.0f), (int) inner, 15),
                        juce::Justification::centredLeft, true);
        }
        // From here y takes the steps that layout added up: 35, then the picture and 10, then the
        // title and 6, then the body. The height must come from the same newsImageHeight call with
        // the same inner width.
        float y = t + 35.0f;
        if (e.image.isValid ())
        {
            const float ph = newsImageHeight (e.image, inner);
            const juce::Rectangle<float> area (16.0f, y, inner, ph);
            {
                // The saved state ends with this block, so the rounded clip applies to the picture
                // alone. The border below would lose part of its edge under that clip.
                juce::Graphics::ScopedSaveState save (g);
                juce::Path clip;
                clip.addRoundedRectangle (area, 4.0f);
                g.reduceClipRegion (clip);
                // The picture fills the area and is cropped where the proportions differ, which
                // happens when newsImageHeight has limited the height.
                g.drawImage (e.image, area,
                             juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
            }
            g.setColour (juce::Colour (0x33ffffff));
            g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);
            y += ph + 10.0f;
        }
        const auto title = layoutWrappedText (e.title, appBoldFont (14.5f), white, inner);
        title.draw (g, {16.0f, y, inner, title.getHeight ()});
        if (e.body.isNotEmpty ())
        {
            const auto body = layoutWrappedText (e.body, appFont (12.5f), juce::Colour (0xffb6c2d4), inner);
            body.draw (g, {16.0f, y + title.getHeight () + 6.0f, inner, body.getHeight ()});
        }
        if (e.ctaLabel.isNotEmpty () && i < ctaBounds.size ())
        {
            // This is the stored rectangle that ctaIndexAt tests, so the button is hit where it is
            // drawn.
            const auto b = ctaBounds[i];
            drawAccentButton (g, b, hoveredCta == (int) i, e.ctaLabel);
            if (e.ctaDestLabel.isNotEmpty ())
            {
                g.setColour (juce::Colour (0xff5b6b82));
                g.setFont (appFont (10.5f));
                g.drawText (
                    "opens " + e.ctaDestLabel,
                    juce::Rectangle<int> ((int) (b.getRight () + 10.0f), (int) b.getY (), 150, (int) b.getHeight ()),
                    juce::Justification::centredLeft, true);
            }
        }
    }
}

//==================================================================================================
WhatsNewDialog::WhatsNewDialog (bool openOnNews, const juce::String& versionText) : version (versionText)
{
    // The scaled heights are set before the first resize, because tabBounds and resized read them.
    scale = currentUiScale ();
    headerHeight = 46.0f * scale;
    tabHeight = 27.0f * scale;
    footerHeight = 62.0f * scale;
    // Without this the dialog would not take the keyboard focus, and keyPressed would not receive
    // Escape.
    setWantsKeyboardFocus (true);
    newsContent = std::make_unique<NewsContent> ();
    notesContent = std::make_unique<NotesContent> (version);
    // The false leaves ownership with the unique_ptr members: a viewport that deleted its content
    // too would free it twice.
    newsViewport.setViewedComponent (newsContent.get (), false);
    notesViewport.setViewedComponent (notesContent.get (), false);
    for (auto* viewport : {&newsViewport, &notesViewport})
    {
        // Shows a vertical bar when needed and no horizontal one; the contents are laid out to the
        // viewport's width instead.
        viewport->setScrollBarsShown (true, false, false, false);
        viewport->setScrollBarThickness (9);
        // The viewport and its bar hold a plain pointer to this member and don't own it, so the
        // destructor has to take it back.
        viewport->setLookAndFeel (&scrollLookAndFeel);
        viewport->getVerticalScrollBar ().setLookAndFeel (&scrollLookAndFeel);
        // Added hidden; showActiveTab then makes one of the two visible.
        addChildComponent (*viewport);
    }
    // Tab 0 is the news, tab 1 the release notes. A request for the news is honoured only if there
    // is at least one entry, so the dialog doesn't open on an empty page.
    activeTab = openOnNews && ! newsContent->entries.empty () ? 0 : 1;
    showActiveTab ();
}

// Takes the viewports apart before the members go: the look-and-feel must no longer be in use when
// it is destroyed, and the contents are detached before they are freed.
WhatsNewDialog::~WhatsNewDialog ()
{
    for (auto* viewport : {&newsViewport, &notesViewport})
    {
        viewport->getVerticalScrollBar ().setLookAndFeel (nullptr);
        viewport->setLookAndFeel (nullptr);
        viewport->setViewedComponent (nullptr, false);
    }
    newsContent.reset ();
    notesContent.reset ();
}

void WhatsNewDialog::showActiveTab ()
{
    newsViewport.setVisible (activeTab == 0);
    notesViewport.setVisible (activeTab == 1);
    // Showing the news counts as having seen it. This runs from the constructor too, so opening on
    // that tab marks the entries at once.
    if (activeTab == 0)
        newsStore ().markAllSeen ();
}

// The common end of the close controls, Escape and a click beside the card. It marks the news as
// seen even if that tab was never opened, and records the version. onClose comes last, and no
// member is touched after it, so the callback may end the dialog's life.
void WhatsNewDialog::closeDialog ()
{
    newsStore ().markAllSeen ();
    rememberWhatsNewVersion (version);
    if (onClose)
        onClose ();
}

// Centres the card and limits it to 92 percent of the dialog. At scale 1 in 1000 x 600, the width
// is min (920, 680) = 680 and the height min (552, 560) = 552, so the card starts at (160, 24).
juce::Rectangle<float> WhatsNewDialog::cardBounds () const
{
    const float s = currentUiScale ();
    const float W = (float) getWidth (), H = (float) getHeight ();
    const float cw = juce::jmin (0.92f * W, 680.0f * s), ch = juce::jmin (0.92f * H, 560.0f * s);
    return {W / 2.0f - cw / 2.0f, H / 2.0f - ch / 2.0f, cw, ch};
}

// The second tab starts 122 scaled units after the first: a tab of 116 and a gap of 6. In the same
// example they start at x 180 and 302, and span y 65 to 92.
juce::Rectangle<float> WhatsNewDialog::tabBounds (int i) const
{
    const float s = currentUiScale ();
    const auto c = cardBounds ();
    return {c.getX () + 20.0f * s + (float) i * (116.0f * s + 6.0f * s), c.getY () + headerHeight - 5.0f * s,
            116.0f * s, tabHeight};
}

juce::Rectangle<float> WhatsNewDialog::closeGlyphBounds () const
{
    const float s = currentUiScale ();
    const auto c = cardBounds ();
    return {c.getRight () - 38.0f * s, c.getY () + 11.0f * s, 27.0f * s, 27.0f * s};
}

// Measured from the card's lower right corner, which leaves 18 scaled units free on both sides.
juce::Rectangle<float> WhatsNewDialog::closeButtonBounds () const
{
    const float s = currentUiScale ();
    const auto c = cardBounds ();
    return {c.getRight () - 96.0f * s, c.getBottom () - 46.0f * s, 78.0f * s, 28.0f * s};
}

juce::Rectangle<float> WhatsNewDialog::startupCheckBoxBounds () const
{
    const float s = currentUiScale ();
    const auto c = cardBounds ();
    return {c.getX () + 20.0f * s, c.getBottom () - 44.0f * s, 13.0f * s, 13.0f * s};
}

// Widens the small box to a target that reaches over its label, so a click on the words works as
// well. The margin of 4 around the box is not scaled.
juce::Rectangle<float> WhatsNewDialog::startupToggleBounds () const
{
    const float s = currentUiScale ();
    const auto box = startupCheckBoxBounds ();
    return {box.getX () - 4.0f, box.getY () - 4.0f, juce::jmax (0.0f, 240.0f * s),
            juce::jmax (0.0f, box.getHeight () + 8.0f)};
}

// Hover and clicks both decide through this, so what lights up is what reacts. The order settles
// overlaps on a very small card, where the two close controls win.
WhatsNewDialog::HitPart WhatsNewDialog::hitTestPart (juce::Point<float> p) const
{
    if (closeGlyphBounds ().contains (p))
        return HitPart::closeGlyph;
    if (closeButtonBounds ().contains (p))
        return HitPart::closeButton;
    if (startupToggleBounds ().contains (p))
        return HitPart::startupToggle;
    if (tabBounds (0).contains (p))
        return HitPart::newsTab;
    if (tabBounds (1).contains (p))
        return HitPart::notesTab;
    return HitPart::none;
}

void WhatsNewDialog::resized ()
{
    const auto c = cardBounds ();
    // In the 1000 x 600 example the top is 24 + 46 + 27 + 12 = 109. The area is then 640 wide and
    // 576 - 62 - 109 = 405 high; the height is kept at 40 or more on a small card.
    const float top = c.getY () + headerHeight + tabHeight + 12.0f;
    const juce::Rectangle<int> area ((int) (c.getX () + 20.0f), (int) top, (int) (c.getWidth () - 40.0f),
                                     juce::jmax (40, (int) (c.getBottom () - footerHeight - top)));
    newsViewport.setBounds (area);
    notesViewport.setBounds (area);
    // The 10 units taken off leave room for the scroll bar of 9, so it doesn't cover the text.
    // Both tabs are laid out, not just the visible one, so switching tabs needs no new layout.
    newsContent->layout (area.getWidth () - 10);
    notesContent->layoutRows (area.getWidth () - 10);
}

void WhatsNewDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const auto accent = accentColour ();
    // Dims the whole component before the card is drawn; mouseDown treats this region as a way to
    // close.
    g.fillAll (juce::Colour (0xb8060a12));
    const auto c = cardBounds ();
    const float cw = c.getWidth ();
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xf20e1220), c.getY (), juce::Colour (0xf2060a12),
                                                       c.getBottom ()));
    g.fillRoundedRectangle (c, 6.0f);
    g.setColour (juce::Colour (0xff334155));
    drawBorder (g, c, 6.0f);
    g.setColour (juce::Colour (0x12ffffff));
    g.fillRect (juce::Rectangle<float> (c.getX () + 6.0f, c.getY (), cw - 12.0f, 1.0f));

    g.setColour (white);
    g.setFont (appBoldFont (17.0f));
    g.drawText ("What's New",
                juce::Rectangle<int> ((int) (c.getX () + 20.0f), (int) (c.getY () + 13.0f), (int) (cw - 70.0f), 22),
                juce::Justification::centredLeft, true);
    drawCloseGlyph (g, closeGlyphBounds (), hoverPart == HitPart::closeGlyph);

    for (int i = 0; i < 2; ++i)
    {
        const auto tab = tabBounds (i);
        const bool active = activeTab == i;
        const bool hovered = hoverPart == (i == 0 ? HitPart::newsTab : HitPart::notesTab);
        if (active)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 0x24));
            g.fillRoundedRectangle (tab, 4.0f);
            g.setColour (accent.withAlpha ((juce::uint8) 0x8c));
            drawBorder (g, tab, 4.0f);
            g.setColour (white);
            g.setFont (appBoldFont (12.5f));
        }
        else
        {
            if (hovered)
            {
                g.setColour (juce::Colour (0x0bffffff));
                g.fillRoundedRectangle (tab, 4.0f);
            }
            g.setColour (juce::Colour (hovered ? 0xffcbd5e1 : 0xff64748b));
            g.setFont (appFont (12.5f));
        }
        g.drawText (i == 0 ? "News" : "Release Notes", tab.toNearestInt (), juce::Justification::centred, true);
        // The dot announces unseen entries while the notes are in front. It goes once the news tab
        // is shown, as that marks them seen.
        if (i == 0 && activeTab != 0 && newsStore ().unseenCount () > 0)
        {
            g.setColour (accent);
            g.fillEllipse (tab.getRight () - 15.0f, tab.getY () + 6.0f, 7.0f, 7.0f);
        }
    }

    const auto tab0 = tabBounds (0);
    // The label tells whether the store has release notes; no connection is tested here.
    const bool synced = newsStore ().hasReleaseNotes ();
    const juce::Rectangle<float> icon (c.getRight () - 34.0f * s, tab0.getY () + 5.0f * s, 16.0f * s, 16.0f * s);
    drawIconPath (g,
                  synced ? "M17.5 19H9a7 7 0 1 1 6.71-9h1.79a4.5 4.5 0 1 1 0 9Z"
                         : "M10.94 5.274A7 7 0 0 1 15.71 10h1.79a4.5 4.5 0 0 1 4.222 6.057 M18.796 18.81A4.5 4.5 0 0 1 "
                           "17.5 19H9A7 7 0 0 1 5.79 5.78 M2 2 22 22",
                  icon, juce::Colour (synced ? 0xff5b6b82 : 0xff47566d), 2.0f);
    g.setColour (juce::Colour (0xff44536b));
    g.setFont (appFont (10.0f));
    g.drawText (synced ? "Synced" : "Offline",
                juce::Rectangle<int> ((int) (icon.getX () - 62.0f), (int) icon.getY (), 56, (int) (16.0f * s)),
                juce::Justification::centredRight, true);

    g.setColour (juce::Colour (0x14ffffff));
    g.fillRect (juce::Rectangle<float> (c.getX () + 20.0f, tab0.getBottom () + 5.0f, cw - 40.0f, 1.0f));

    // Read from the settings at each paint, so after a toggle a repaint is enough and no copy can
    // go stale.
    const bool startup = AppSettings::instance ().showWhatsNewOnStartup;
    const auto box = startupCheckBoxBounds ();
    g.setColour (startup ? accent : juce::Colour (0xff3d4a5c));
    drawBorder (g, box, 3.0f);
    if (startup)
    {
        g.setColour (accent);
        // The mark is inset by 3.5 on each side, which leaves a square of 6 in a box of 13 at
        // scale 1.
        g.fillRoundedRectangle (box.getX () + 3.5f, box.getY () + 3.5f, box.getWidth () - 7.0f, box.getHeight () - 7.0f,
                                1.5f);
    }
    g.setColour (juce::Colour (hoverPart == HitPart::startupToggle ? 0xffcbd5e1 : 0xff6b7c94));
    g.setFont (appFont (11.5f));
    g.drawText ("Show new items on startup",
                juce::Rectangle<int> ((int) (box.getRight () + 7.0f), (int) box.getY () - 3, (int) (220.0f * s),
                                      (int) (20.0f * s)),
                juce::Justification::centredLeft, true);

    const auto closeButton = closeButtonBounds ();
    const juce::Rectangle<int> footerRow ((int) (c.getX () + 20.0f * s), (int) (c.getBottom () - 24.0f * s),
                                          (int) (cw - 40.0f * s), (int) (16.0f * s));
    g.setColour (juce::Colour (0xff44536b));
    g.setFont (appFont (10.5f));
    g.drawText ("Reopen any time from  File  >  What's New", footerRow, juce::Justification::centredLeft, true);
    // Shares the row with the text at the left and is aligned right, so its width ends 12 scaled
    // units before the Close button. In the 1000 x 600 example it runs from 180 to 732, and the
    // button starts at 744.
    g.drawText (
        juce::String::fromUTF8 ("Quirkstave \xc2\xa9 Corvantis"),
        footerRow.withWidth ((int) juce::jmax (0.0f, closeButton.getX () - 12.0f * s - (c.getX () + 20.0f * s))),
        juce::Justification::centredRight, true);

    const bool closeHovered = hoverPart == HitPart::closeButton;
    g.setColour (juce::Colour (closeHovered ? 0x18ffffff : 0x0cffffff));
    g.fillRoundedRectangle (closeButton, 4.0f);
    g.setColour (juce::Colour (closeHovered ? 0xff4a5a70 : 0xff33415a));
    drawBorder (g, closeButton, 4.0f);
    g.setColour (closeHovered ? white : juce::Colour (0xff94a3b8));
    g.setFont (appFont (12.5f));
    g.drawText ("Close", closeButton.toNearestInt (), juce::Justification::centred, true);
}

// Has to run after the children: the viewports would cover a fade drawn in paint. It is mere
// drawing and not a component, so it takes no clicks from the content below.
void WhatsNewDialog::paintOverChildren (juce::Graphics& g)
{
    auto& viewport = newsViewport.isVisible () ? newsViewport : notesViewport;
    auto* viewed = viewport.getViewedComponent ();
    if (viewport.getWidth () <= 0 || viewport.getHeight () <= 0 || viewed == nullptr)
        return;
    // Content that fits has nothing hidden below, so it gets no fade.
    if (viewed->getHeight () <= viewport.getViewHeight ())
        return;
    const auto v = viewport.getBounds ().toFloat ();
    const juce::Rectangle<float> fade (v.getX (), v.getBottom () - 26.0f, v.getWidth (), 26.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x00060a12), fade.getY (),
                                                       juce::Colour (0xf2060a12), fade.getBottom ()));
    g.fillRect (fade);
}

void WhatsNewDialog::mouseMove (const juce::MouseEvent& e)
{
    const auto part = hitTestPart (e.position);
    // Repaints the dialog on a change of part, not on each mouse move.
    if (part == hoverPart)
        return;
    hoverPart = part;
    setMouseCursor (part != HitPart::none ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint ();
}

void WhatsNewDialog::mouseExit (const juce::MouseEvent&)
{
    // Also reached when the pointer passes from the dialog onto a viewport, which is a child with
    // mouse events of its own.
    if (hoverPart == HitPart::none)
        return;
    hoverPart = HitPart::none;
    repaint ();
}

void WhatsNewDialog::mouseDown (const juce::MouseEvent& e)
{
    switch (hitTestPart (e.position))
    {
        case HitPart::newsTab:
        case HitPart::notesTab:
            // The position hasn't changed, so the second hit test gives the same part and tells
            // the two shared cases apart.
            activeTab = hitTestPart (e.position) == HitPart::newsTab ? 0 : 1;
            showActiveTab ();
            repaint ();
            break;
        case HitPart::startupToggle:
        {
            auto& settings = AppSettings::instance ();
            // Goes through set with a pointer to the member instead of assigning the field
            // directly.
            settings.set (&AppSettings::showWhatsNewOnStartup, ! settings.showWhatsNewOnStartup);
            repaint ();
            break;
        }
        case HitPart::closeGlyph:
        case HitPart::closeButton:
            closeDialog ();
            break;
        case HitPart::none:
            // A press on an empty part of the card does nothing, while one on the dimmed region
            // around it closes the dialog.
            if (! cardBounds ().contains (e.position))
                closeDialog ();
            break;
    }
}

bool WhatsNewDialog::keyPressed (const juce::KeyPress& key)
{
    // Other keys return false, so JUCE can offer them elsewhere. Escape together with a modifier
    // doesn't match either.
    if (key != juce::KeyPress::escapeKey)
        return false;
    closeDialog ();
    // Returns a constant and reads no member, since onClose has run by now.
    return true;
}

} // namespace quirkstave
