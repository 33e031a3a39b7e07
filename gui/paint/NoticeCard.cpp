/*
 * Paints a notice as a dark rounded card with a title, a fainter detail line and an optional close
 * cross, and records the cross's clickable area in painted.noticeClose.
 */
#include "gui/paint/DialogPasses.h"

namespace quirkstave
{

void NoticeCardPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    // Emptied before the early return, so a notice that is gone or has no close box leaves no
    // rectangle from an earlier paint.
    painted.noticeClose = {};
    const auto& notice = view.notice;
    if (! notice.visible || notice.life <= 0.0f)
        return;

    const float s = fonts.uiScale;
    // Fades only over the last unit of life: 3.0 still gives 1, while 0.4 gives 0.4.
    const float a = juce::jmin (1.0f, notice.life);
    const float cx = (float) getWidth () / 2.0f;
    const float cy = (float) getHeight () / 2.0f - notice.rise;
    const auto titleFont = fonts.get (RollFonts::appBold, 18.0f);
    const auto detailFont = fonts.get (RollFonts::app, 13.0f);

    float w = juce::jmax (titleFont.getStringWidthFloat (notice.title), detailFont.getStringWidthFloat (notice.detail))
              + 32.0f * s;
    w = juce::jmax (w, 520.0f * s);
    // Applied last, so a narrow view overrides the 520 minimum: at scale 1, a width of 400 gives w
    // = 360 and a card of 400.
    w = juce::jmin (w, juce::jmax (160.0f, (float) getWidth () - 40.0f * s));

    // Starts 39 above cy and is 78 high, so it is centred on cy.
    const juce::Rectangle<float> card (cx - (w + 40.0f * s) / 2.0f, cy - 27.0f * s - 12.0f * s, w + 40.0f * s,
                                       78.0f * s);
    g.setColour (juce::Colours::black.withAlpha (0.65f * a));
    g.fillRoundedRectangle (card, 10.0f * s);

    auto line = [&] (const juce::String& text, const juce::Font& font, float top, float alpha)
    {
        const juce::Rectangle<int> box ((int) (cx - w / 2.0f), (int) top, (int) w, (int) font.getHeight ());
        g.setFont (font);
        g.setColour (juce::Colours::black.withAlpha (0.7f * alpha));
        g.drawText (text, box.translated (2, 2), juce::Justification::centred, true);
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.drawText (text, box, juce::Justification::centred, true);
    };
    line (notice.title, titleFont, cy - 27.0f * s, a);
    line (notice.detail, detailFont, cy - 27.0f * s + 34.0f * s, 0.75f * a);

    if (notice.hasCloseBox)
    {
        const float side = 9.0f * s;
        const juce::Rectangle<float> box (card.getRight () - side - 11.0f * s, card.getY () + 11.0f * s, side, side);
        g.setColour (juce::Colours::white.withAlpha (0.7f * a));
        g.drawLine ({box.getTopLeft (), box.getBottomRight ()}, 1.6f * s);
        g.drawLine ({box.getTopRight (), box.getBottomLeft ()}, 1.6f * s);
        // Larger than the cross: at scale 1, 9 grows to 23 a side, still 4 inside the card's
        // edges.
        painted.noticeClose = box.expanded (7.0f * s);
    }
}

} // namespace quirkstave
