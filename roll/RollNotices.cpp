#include "roll/PianoRollEditor.h"
#include "roll/RollFonts.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

void PianoRollEditor::showNotice (const juce::String& title, const juce::String& detail, float hold)
{
    noticeTitle = title;
    noticeDetail = detail;
    noticeVisible = true;
    noticeHasCloseBox = hold > 0.0f;
    noticeRise = 0.0f;
    noticeLife = 1.0f + juce::jmax (hold, 0.0f) * 60.0f * 0.0055f;
    repaint ();
}

void PianoRollEditor::setFixedNotice (const char* title, const char* detail)
{
    noticeTitle = title;
    noticeDetail = detail;
    noticeVisible = true;
    noticeHasCloseBox = false;
    noticeRise = 0.0f;
    noticeLife = 1.0f;
    repaint ();
}

void PianoRollEditor::showStuckNotesNotice ()
{
    setFixedNotice ("Stuck notes detected", "Press ESC to kill all notes");
}

void PianoRollEditor::showPolyphonyNotice ()
{
    setFixedNotice ("Max polyphony reached (15 voices)",
                    "Some notes may be cut off -- reduce overlapping notes at the playhead");
}

void PianoRollEditor::showOutputDisabledNotice ()
{
    setFixedNotice ("Output is disabled", "Click AUTO or TRIGGER to turn it back on");
}

void PianoRollEditor::showStoppedDawNotice ()
{
    setFixedNotice ("Stopped your DAW", "Space is set to PLUGIN - press Space again to play Quirkstave");
}

void PianoRollEditor::ageNotice ()
{
    if (! noticeVisible)
        return;
    if (noticeLife <= 1.0f)
        noticeRise += 0.4f;
    noticeLife -= 0.0055f;
    if (noticeLife <= 0.0f)
    {
        noticeLife = 0.0f;
        noticeVisible = false;
        noticeHasCloseBox = false;
        noticeCloseHitArea = {};
    }
    repaint ();
}

bool PianoRollEditor::handleNoticeClick (juce::Point<float> position)
{
    if (! noticeVisible || noticeCloseHitArea.isEmpty () || ! noticeCloseHitArea.contains (position))
        return false;
    noticeVisible = false;
    noticeLife = 0.0f;
    noticeHasCloseBox = false;
    noticeCloseHitArea = {};
    repaint ();
    return true;
}

void PianoRollEditor::drawNoticeCard (juce::Graphics& g)
{
    noticeCloseHitArea = {};
    if (! noticeVisible || noticeLife <= 0.0f)
        return;

    const float s = uiScaleFactor ();
    const float a = juce::jmin (1.0f, noticeLife);
    const float cx = (float) getWidth () / 2.0f;
    const float cy = (float) getHeight () / 2.0f - noticeRise;
    const auto titleFont = RollFonts::get (RollFonts::appBold, 18.0f);
    const auto detailFont = RollFonts::get (RollFonts::app, 13.0f);

    float w = juce::jmax (titleFont.getStringWidthFloat (noticeTitle), detailFont.getStringWidthFloat (noticeDetail))
              + 32.0f * s;
    w = juce::jmax (w, 520.0f * s);
    w = juce::jmin (w, juce::jmax (160.0f, (float) getWidth () - 40.0f * s));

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
    line (noticeTitle, titleFont, cy - 27.0f * s, a);
    line (noticeDetail, detailFont, cy - 27.0f * s + 34.0f * s, 0.75f * a);

    if (noticeHasCloseBox)
    {
        const float side = 9.0f * s;
        const juce::Rectangle<float> box (card.getRight () - side - 11.0f * s, card.getY () + 11.0f * s, side, side);
        g.setColour (juce::Colours::white.withAlpha (0.7f * a));
        g.drawLine ({box.getTopLeft (), box.getBottomRight ()}, 1.6f * s);
        g.drawLine ({box.getTopRight (), box.getBottomLeft ()}, 1.6f * s);
        noticeCloseHitArea = box.expanded (7.0f * s);
    }
}

void PianoRollEditor::showToast (const juce::String& text, int milliseconds)
{
    toastText = text;
    toastExpiry = juce::Time::getMillisecondCounter () + (juce::uint32) juce::jmax (0, milliseconds);
    repaint ();
}

juce::String PianoRollEditor::currentToast ()
{
    if (toastText.isEmpty ())
        return {};
    // Wrap-safe: the counter difference read as signed.
    if ((juce::int32) (juce::Time::getMillisecondCounter () - toastExpiry) < 0)
        return toastText;
    toastText.clear ();
    return {};
}

} // namespace quirkstave
