/*
 * Drives the window where a rhythm and a gap are picked; the arithmetic that cuts a note lives in
 * a shared function outside the class. Patterns and names sit in two parallel lists, built-in
 * entries first and user entries after, so one row index serves both and builtInCount marks the
 * border. Clicks and arrow keys meet in chooseRhythm, the slider has its own callback, and both
 * store the new state before they ask for a preview. The geometry that resized stores is then read
 * by painting, hit testing and scrolling, so these agree on where a row is.
 */
#include "gui/tools/generators/RhythmDialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/tools/generators/WindowPaint.h"
#include "settings/AppSettings.h"
#include "tools/generators/ChopRhythms.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
RhythmPattern patternOf (const ChopRhythm& rhythm)
{
    return {rhythm.lengthBeats, rhythm.hits};
}
} // namespace

int rhythmDialogWidth ()
{
    return (int) (420.0f * currentUiScale ());
}

// At scale 1 the layout in resized ends with the buttons' lower edge at 350, which leaves a 12
// pixel margin. A change to the row count or spacing there needs a matching change here.
int rhythmDialogHeight ()
{
    return (int) (362.0f * currentUiScale ());
}

RhythmDialog::RhythmDialog (const juce::File& userFolder)
    : ToolDialog ("Rhythm"), folder (userFolder == juce::File () ? rhythmsFolder () : userFolder)
{
    setWantsKeyboardFocus (true);

    for (const auto& rhythm : builtInChopRhythms ())
    {
        rhythms.push_back (patternOf (rhythm));
        rhythmNames.add (rhythm.name);
    }

    // Must be taken before the first load, because loadUserRhythms cuts both lists back to this
    // count and would drop the built-in rows if it were still 0.
    builtInCount = (int) rhythms.size ();
    loadUserRhythms ();

    gapLabel.setText ("Gap", juce::dontSendNotification);
    gapLabel.setFont (appBoldFont (13.0f));
    gapLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF94A3B8));
    addAndMakeVisible (gapLabel);

    gapReadout.setFont (appBoldFont (13.0f));
    gapReadout.setColour (juce::Label::textColourId, juce::Colours::white);
    gapReadout.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (gapReadout);

    gapSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    gapSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    gapSlider.setRange (0.0, 100.0, 1.0);
    gapSlider.setLookAndFeel (&sliderLookAndFeel);
    // Set after the range, to which the slider clamps its value, and before the callback is
    // attached, so building the window previews nothing.
    gapSlider.setValue (gapPercent, juce::dontSendNotification);
    gapSlider.onValueChange = [this]
    {
        // The field comes first: rhythmSegments and the readout read gapPercent, not the slider.
        gapPercent = gapSlider.getValue ();
        updateGapReadout ();
        preview ();
    };
    addAndMakeVisible (gapSlider);

    applyButton.setGlowColour (juce::Colour (0xFF22C55E));
    applyButton.setPrimary (true);
    cancelButton.setGlowColour (juce::Colour (0xFFEF4444));
    applyButton.onClick = [this] { apply (); };
    cancelButton.onClick = [this] { cancel (); };
    addAndMakeVisible (applyButton);
    addAndMakeVisible (cancelButton);

    updateGapReadout ();
}

RhythmDialog::~RhythmDialog ()
{
    // Members are destroyed in reverse order of declaration, so sliderLookAndFeel goes before
    // gapSlider. The slider has to let go of it while it still exists.
    gapSlider.setLookAndFeel (nullptr);
}

std::vector<std::pair<double, double>> RhythmDialog::rhythmSegments (double noteStart, double noteLength) const
{
    // The namespace is spelled out because inside the class the plain name finds this two-argument
    // member and hides the free function.
    return quirkstave::rhythmSegments (rhythms, rhythmIndex, gapPercent, noteStart, noteLength);
}

void RhythmDialog::loadUserRhythms ()
{
    // Both lists are cut to the built-in part before reading, so loading again replaces the user
    // rows instead of adding them twice.
    rhythms.resize ((size_t) builtInCount);
    rhythmNames.removeRange (builtInCount, rhythmNames.size ());

    for (const auto& rhythm : readUserRhythms (folder))
    {
        rhythms.push_back (patternOf (rhythm));
        rhythmNames.add (rhythm.name);
    }
}

void RhythmDialog::reloadRhythms ()
{
    // The name is taken before the lists change, since a row number may mean another rhythm
    // afterwards. A name that is gone gives -1 from indexOf, which max turns into row 0; an index
    // that pointed at no row is left as it was.
    const bool chosen = rhythmIndex >= 0 && rhythmIndex < rhythmNames.size ();
    const auto name = chosen ? rhythmNames[rhythmIndex] : juce::String ();
    loadUserRhythms ();
    rhythmIndex = chosen ? std::max (0, rhythmNames.indexOf (name)) : rhythmIndex;
    // The list may have become shorter, so the same first row is passed through the clamp again.
    scrollTo (firstVisibleRow);
    preview ();
    repaint ();
}

void RhythmDialog::chooseRhythm (int index)
{
    if (index < 0 || index >= (int) rhythms.size ())
        return;

    // Choosing the row again previews nothing new.
    if (index != rhythmIndex)
    {
        rhythmIndex = index;
        preview ();
    }

    repaint ();
}

void RhythmDialog::setSummary (int notes, int pieces)
{
    if (notes == noteCount && pieces == pieceCount)
        return;

    noteCount = notes;
    pieceCount = pieces;
    repaint ();
}

void RhythmDialog::updateGapReadout ()
{
    gapReadout.setText (juce::String (juce::roundToInt (gapPercent)) + "%", juce::dontSendNotification);
}

int RhythmDialog::visibleRows () const
{
    // At least 1, even before the first layout when the list area is still empty, so the scrolling
    // arithmetic and the bar in paint work with a positive count.
    return rowHeight > 0 ? std::max (1, listArea.getHeight () / rowHeight) : 1;
}

void RhythmDialog::scrollTo (int row)
{
    // The last allowed first row is the one that fills the view: with 10 rhythms and 7 visible
    // rows it is 3, so a request for 5 ends at 3. A list that fits gives 0 and cannot scroll.
    const int last = std::max (0, (int) rhythms.size () - visibleRows ());
    const int clamped = juce::jlimit (0, last, row);

    if (clamped != firstVisibleRow)
    {
        firstVisibleRow = clamped;
        repaint ();
    }
}

int RhythmDialog::rowAt (juce::Point<int> at) const
{
    if (! listArea.contains (at) || rowHeight <= 0)
        return -1;

    // With the list at y 62, rows 28 high and 3 as the first visible row, a point at y 120 gives 3
    // + 58 / 28 = 5. The blank space under a short list gives -1.
    const int row = firstVisibleRow + (at.y - listArea.getY ()) / rowHeight;
    return row < (int) rhythms.size () ? row : -1;
}

//==============================================================================
void RhythmDialog::resized ()
{
    const float s = currentUiScale ();
    auto sc = [s] (double v) { return (int) (v * s); };
    const int W = getWidth (), m = sc (12);

    rowHeight = std::max (1, sc (28));
    // The height is a whole multiple of the already truncated row height, so no row is cut off at
    // the bottom at any scale.
    listArea = {m, sc (62), W - 2 * m, 7 * rowHeight};
    const int gapY = listArea.getBottom () + sc (12);
    const int labelW = sc (52), readoutW = sc (52);
    gapLabel.setBounds (m, gapY, labelW, sc (28));
    // The slider takes what the label and readout leave: 420 - 24 - 104 = 292 pixels at scale 1.
    gapSlider.setBounds (m + labelW, gapY, W - 2 * m - labelW - readoutW, sc (28));
    gapReadout.setBounds (W - m - readoutW, gapY, readoutW, sc (28));
    separatorY = gapY + sc (36);

    const int bw = sc (96), bh = sc (34), spacing = sc (6);
    const int x = (W - 2 * bw - spacing) / 2, by = separatorY + sc (10);
    applyButton.setBounds (x, by, bw, bh);
    cancelButton.setBounds (x + bw + spacing, by, bw, bh);
    // The number of visible rows may have changed with the layout, so the scroll position is
    // clamped again.
    scrollTo (firstVisibleRow);
}

void RhythmDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const int W = getWidth ();
    windowpaint::drawFrame (g, W, getHeight ());
    windowpaint::drawTitle (g, "Rhythm", W, s);
    windowpaint::drawGrip (g, W);

    // Until setSummary brings a positive note count, the line explains the tool; after that it
    // reads like "1 note -> 4 pieces".
    const juce::String summary = noteCount <= 0
                                     ? juce::String ("Cuts each note into the hits of a rhythm, repeated to its end")
                                     : juce::String (noteCount) + (noteCount == 1 ? " note" : " notes") + " -> "
                                           + juce::String (pieceCount) + (pieceCount == 1 ? " piece" : " pieces");
    g.setFont (appFont (11.0f));
    g.setColour (juce::Colour (0xFF94A3B8));
    g.drawFittedText (summary, 14, (int) (36 * s), W - 28, (int) (16 * s), juce::Justification::centredLeft, 1);

    g.setColour (juce::Colour (0xE0080C14));
    g.fillRoundedRectangle (listArea.toFloat ().expanded (2.0f), 4.0f);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (listArea.toFloat ().expanded (2.0f), 4.0f, 0.8f);

    const int end = std::min ((int) rhythms.size (), firstVisibleRow + visibleRows ());

    for (int i = firstVisibleRow; i < end; ++i)
        paintRow (
            g, i,
            {listArea.getX (), listArea.getY () + (i - firstVisibleRow) * rowHeight, listArea.getWidth (), rowHeight});

    if ((int) rhythms.size () > visibleRows ())
    {
        // A thin bar tells how much of the list shows.
        const float total = (float) rhythms.size ();
        // Position and height are fractions of the whole list: with 14 rhythms, 7 visible and row
        // 7 first, the bar starts halfway down and is half the list high.
        const float top = (float) listArea.getY () + (float) listArea.getHeight () * (float) firstVisibleRow / total;
        const float height = (float) listArea.getHeight () * (float) visibleRows () / total;
        g.setColour (juce::Colour (0x40FFFFFF));
        g.fillRoundedRectangle ((float) listArea.getRight () - 3.0f, top, 2.0f, height, 1.0f);
    }

    windowpaint::drawSeparator (g, separatorY, W);
}

void RhythmDialog::paintRow (juce::Graphics& g, int index, juce::Rectangle<int> row) const
{
    const auto accent = Theme::get ().accent ();
    const bool chosen = index == rhythmIndex;
    const auto area = row.toFloat ().reduced (2.0f, 1.0f);

    if (chosen || index == hoveredRow)
    {
        g.setColour (chosen ? accent.withAlpha ((juce::uint8) 0x40) : juce::Colour (0x15FFFFFF));
        g.fillRoundedRectangle (area, 4.0f);
    }

    // The 40 percent cap keeps room for the strip in a narrow row. At scale 1 and the window's own
    // width, 150 is the smaller value.
    const float nameW = std::min (150.0f * currentUiScale (), area.getWidth () * 0.4f);
    g.setFont (appFont (12.0f));
    g.setColour (chosen ? juce::Colours::white : juce::Colour (0xFFCBD5E1));
    const auto name = rhythmNames[index];
    g.drawText (index >= builtInCount ? name + "  (user)" : name,
                juce::Rectangle<float> (area.getX () + 8.0f, area.getY (), nameW, area.getHeight ()),
                juce::Justification::centredLeft, true);

    // The loop drawn as a strip, each hit a bar in its place.
    const auto& rhythm = rhythms[(size_t) index];
    const float stripX = area.getX () + nameW + 16.0f, stripW = area.getRight () - 8.0f - stripX;

    // A loop of almost no length would make the divisions below meaningless, and a very narrow row
    // has no room for bars.
    if (rhythm.loopBeats > 0.001 && stripW > 4.0f)
    {
        const float stripY = area.getCentreY () - 6.0f;
        g.setColour (juce::Colour (0xFF0F172A));
        g.fillRoundedRectangle (stripX, stripY, stripW, 12.0f, 3.0f);
        g.setColour (accent.withAlpha (chosen ? 1.0f : 0.6f));

        for (const auto& [start, end] : rhythm.hits)
        {
            // Hits become fractions of the loop, held inside the strip. In a 4 beat loop a hit
            // from 1 to 1.5 gives 0.25 and 0.375, so on a 200 pixel strip its bar starts at 50 and
            // is 25 wide. The lower limit a keeps the width from going negative, and very short
            // hits still get one pixel.
            const double a = juce::jlimit (0.0, 1.0, start / rhythm.loopBeats);
            const double b = juce::jlimit (a, 1.0, end / rhythm.loopBeats);
            g.fillRoundedRectangle (stripX + (float) a * stripW, stripY + 1.0f,
                                    std::max (1.0f, (float) (b - a) * stripW), 10.0f, 2.0f);
        }
    }
}

//==============================================================================
void RhythmDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition ();

    if (const int row = rowAt (at); row >= 0)
    {
        chooseRhythm (row);
        return;
    }

    // Only a press in the top strip starts moving the window. The flag remembers that, so a drag
    // that began on a row or elsewhere does nothing in mouseDrag.
    if (at.y < (int) (34 * currentUiScale ()))
    {
        dragging = true;
        dragger.startDraggingComponent (this, e);
    }
}

void RhythmDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}

void RhythmDialog::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void RhythmDialog::mouseMove (const juce::MouseEvent& e)
{
    const int row = rowAt (e.getPosition ());

    // Repaints only when the pointer crosses into another row, not on each movement.
    if (row != hoveredRow)
    {
        hoveredRow = row;
        repaint ();
    }
}

void RhythmDialog::mouseExit (const juce::MouseEvent&)
{
    if (hoveredRow != -1)
    {
        hoveredRow = -1;
        repaint ();
    }
}

void RhythmDialog::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! listArea.contains (e.getPosition ()) || wheel.deltaY == 0.0f)
        return;

    // One row for each wheel event, whatever the size of its delta; scrollTo stops it at both
    // ends.
    scrollTo (firstVisibleRow + (wheel.deltaY < 0.0f ? 1 : -1));
}

bool RhythmDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        // With no rhythm chosen (a negative index) both keys land on row 0. For an empty list this
        // also gives 0, which chooseRhythm rejects.
        const int next = juce::jlimit (0, std::max (0, (int) rhythms.size () - 1),
                                       rhythmIndex + (key == juce::KeyPress::downKey ? 1 : -1));
        chooseRhythm (next);

        // Scrolls just far enough to show the row: moving down to row 9 with 7 visible rows makes
        // row 3 the first, so row 9 is the last one shown.
        if (next < firstVisibleRow)
            scrollTo (next);
        else if (next >= firstVisibleRow + visibleRows ())
            scrollTo (next - visibleRows () + 1);

        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        apply ();
        return true;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        cancel ();
        return true;
    }

    return false;
}

} // namespace quirkstave
