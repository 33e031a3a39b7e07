/*
 * Shades the parts of the roll that scrolling exposes beyond its content: below the lowest row,
 * left of beat 0 and above the highest row. It first finds where the content ends on screen, and
 * leaves without painting when none of those edges is in view. Each exposed side then gets a fill,
 * a shadow fading away from the content and a one-pixel edge, in that order, so that the line
 * stays crisp on top.
 */
#include "appearance/Theme.h"
#include "gui/paint/OverlayPasses.h"

namespace quirkstave
{

void ScrollApronPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& geo = geometry;
    const float rowHeight = geo.pixelsPerRow ();
    // Written as a negated test so that a NaN height is turned away along with zero and negative
    // ones.
    if (! (rowHeight > 0.0f))
        return;
    const float width = (float) getWidth (), height = (float) getHeight (), header = (float) geo.headerHeight;
    // Length of the shadow: two rows, at most 28 pixels. Rows of 10 give 20, rows of 20 give 28.
    const float t = juce::jmin (2.0f * rowHeight, 28.0f);
    // The lower limit is the note area's bottom while the expression panel is open or still
    // sliding, otherwise the full height.
    const float d =
        geo.expressionPanelOpen || geo.expressionPanelReveal > 0.001f ? geo.noteArea ().getBottom () : height;
    // A fold table that is empty is read as the 128 linear rows.
    const bool folded = geo.rowsFolded && ! geo.rowNotes.empty ();
    // The fold table runs from the highest note to the lowest, so its back is the bottom row;
    // adding a row height gives that row's lower edge.
    const float lowest = (folded ? geo.noteNumberToY (geo.rowNotes.back ()) : geo.noteNumberToY (0)) + rowHeight;
    const float highest = folded ? geo.noteNumberToY (geo.rowNotes.front ()) : geo.noteNumberToY (127);
    const float x0 = geo.beatToX (0.0);
    const bool below = lowest < d, before = (float) geo.keysWidth<x0, above = highest> header;
    if (! below && ! before && ! above)
        return;

    settleBackground ();
    const auto background = Theme::get ().background ();
    const auto apron = darkerBy (background, 0.35f);
    const auto edge = background.contrasting (0.5f).withAlpha ((juce::uint8) 41);
    const juce::Colour shade (0x46000000), clear (0x00000000);

    if (below)
    {
        g.setColour (apron);
        g.fillRect (juce::Rectangle<float> (0.0f, lowest, width, d - lowest));
        g.setGradientFill (juce::ColourGradient (shade, 0.0f, lowest, clear, 0.0f, lowest + t, false));
        g.fillRect (juce::Rectangle<float> (0.0f, lowest, width, t));
        g.setColour (edge);
        g.fillRect (juce::Rectangle<float> (0.0f, lowest, width, 1.0f));
    }
    if (before)
    {
        const float keys = (float) geo.keysWidth;
        // Stops at the view's right edge when beat 0 lies beyond it.
        const float A = juce::jmin (width, x0) - keys;
        if (A > 0.0f)
        {
            // A translucent black, so whatever is already painted left of beat 0 still shows
            // through.
            g.setColour (juce::Colour (0x73000000));
            g.fillRect (juce::Rectangle<float> (keys, header, A, height - header));
            g.setGradientFill (juce::ColourGradient (shade, x0, 0.0f, clear, x0 - t, 0.0f, false));
            // Start and width are both limited so the shadow stays off the keys: with keys 60, x0
            // 70 and t 20 it covers 60 to 70.
            g.fillRect (
                juce::Rectangle<float> (juce::jmax (x0 - t, keys), header, juce::jmin (x0 - keys, t), height - header));
            g.setColour (edge);
            g.fillRect (juce::Rectangle<float> (x0 - 1.0f, header, 1.0f, height - header));
        }
    }
    // Drawn last, so at the top left corner this fill goes over the tint laid left of beat 0.
    if (above)
    {
        g.setColour (apron);
        g.fillRect (juce::Rectangle<float> (0.0f, header, width, highest - header));
        g.setGradientFill (juce::ColourGradient (shade, 0.0f, highest, clear, 0.0f, highest - t, false));
        g.fillRect (juce::Rectangle<float> (0.0f, highest - t, width, t));
        g.setColour (edge);
        g.fillRect (juce::Rectangle<float> (0.0f, highest - 1.0f, width, 1.0f));
    }
}

} // namespace quirkstave
