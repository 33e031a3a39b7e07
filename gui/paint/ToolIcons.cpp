/*
 * Paints the row of tool buttons and their icons, and gathers the view's measurements that
 * layoutToolButtons needs to place them. The paint pass first leaves if the clip misses the tool
 * row, settles that row's background, then draws each button the clip touches: its face first,
 * then its line art fitted to a square.
 */
#include "appearance/Theme.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RulerPasses.h"
#include "gui/paint/ToolBarLayout.h"

namespace quirkstave
{

ToolButtonLayout RollViewReader::toolButtonLayout () const
{
    ToolBarFacts facts;
    facts.rollWidth = getWidth ();
    facts.toolBarHeight = geometry.headerToolRowHeight;
    facts.uiScale = geometry.uiScale;
    facts.playbackLabelWidth = fonts.get (RollFonts::appBold, 15.0f).getStringWidthFloat ("Playback:");
    facts.plugin = view.cursor.plugin;
    facts.playbackHeaderRight = view.toolIcons.playbackHeaderRight;
    return layoutToolButtons (facts);
}

namespace
{
// A theme whose text is dark (Light) keeps the buttons dark: its text colour would vanish on them.
juce::Colour iconColourOn (juce::Colour icon, juce::Colour fill)
{
    // The icon keeps its colour when just one of the two is dark. If both fall on the same side of
    // 0.5 it is replaced, by a light colour on a dark fill or a dark one on a light fill.
    const bool darkFill = fill.getPerceivedBrightness () < 0.5f;
    if (darkFill != (icon.getPerceivedBrightness () < 0.5f))
        return icon;
    return darkFill ? juce::Colour (0xffe2e8f0) : juce::Colour (0xff1e293b);
}
} // namespace

void ToolIconsPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    if (! g.getClipBounds ().intersects (juce::Rectangle<int> (0, 0, getWidth (), geometry.headerToolRowHeight)))
        return;
    settleRowsOf (g, {0.0f, 0.0f, (float) getWidth (), (float) geometry.headerToolRowHeight});
    const auto& theme = Theme::get ();
    const auto layout = toolButtonLayout ();
    const float s = geometry.uiScale;
    const auto play = theme.playColour ();
    for (int i = 0; i < ToolButtonLayout::count; ++i)
    {
        const auto r = layout.button (i);
        // The 2 px margin covers the outline, which is stroked on the button's edge and so reaches
        // past it.
        if (! g.getClipBounds ().intersects (juce::Rectangle<float> (r.getX () - 2.0f, r.getY () - 2.0f,
                                                                     juce::jmax (r.getWidth () + 4.0f, 0.0f),
                                                                     juce::jmax (r.getHeight () + 4.0f, 0.0f))
                                                 .getSmallestIntegerContainer ()))
            continue;
        // A skin whose buttonBg is 0 sets no background of its own and gets the default.
        const auto top = theme.currentSkin ().buttonBg != 0 ? juce::Colour (theme.currentSkin ().buttonBg)
                                                            : juce::Colour (0xff0a0e18);
        // fill is also what the icon's contrast is judged against, so it must match the face drawn
        // below. For an unselected button that is the top colour of its gradient.
        const auto fill = currentTool == i ? scaledChannels (play, 0.8f) : top;
        if (currentTool == i)
        {
            juce::Path shape;
            shape.addRoundedRectangle (r, 2.5f);
            fillButtonGradient (g, shape, fill);
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (top, r.getX (), r.getY (),
                                                     theme.buttonBorderColour (juce::Colour (0xff050810)), r.getX (),
                                                     r.getY () + 24.0f * s, false));
            g.fillRoundedRectangle (r, 2.5f);
            g.setColour (theme.buttonOverlayColour (juce::Colour (0x15ffffff)));
            g.fillRect (juce::Rectangle<float> (r.getX () + 2.5f, r.getY (), r.getWidth () - 5.0f, 1.0f));
            g.setColour (theme.buttonHoverColour (juce::Colour (0xff475569)));
            g.drawRoundedRectangle (r, 2.5f, 1.0f);
        }

        // The icon: the tool's line art fitted, stroke and all, into its square.
        const auto& art = view.toolIcons.paths[(size_t) i];
        // A tool without art still shows its button, since the face is already painted.
        if (art.isEmpty ())
            continue;
        const float c = (i == 0 || i == 5 ? 16.0f : 18.0f) * s;
        const juce::Rectangle<float> square ((layout.width - c) / 2.0f + r.getX (), (24.0f * s - c) / 2.0f + r.getY (),
                                             c, c);
        constexpr float stroke = 1.8f;
        // Half the stroke is added on each side because the line spreads that far beyond the path;
        // fitting the bare path would let it leave the square.
        const auto bounds = art.getBounds ().expanded (stroke / 2.0f);
        const auto fit =
            juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (bounds, square);
        g.setColour (iconColourOn (view.toolIcons.colour, fill));
        g.strokePath (art,
                      juce::PathStrokeType (stroke * std::sqrt (std::abs (fit.getDeterminant ())),
                                            juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                      fit);
    }
}

} // namespace quirkstave
