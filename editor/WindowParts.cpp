#include "editor/WindowParts.h"
#include "appearance/Theme.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "ui/UiFonts.h"

namespace quirkstave
{

WindowGrip::WindowGrip (QuirkstaveAudioProcessorEditor& e, int gripKind) : kind (gripKind), editor (e)
{
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
}

void WindowGrip::paint (juce::Graphics& g)
{
    g.setColour (Theme::get ().secondaryTextColour ().withAlpha (0.5f));
    const float w = (float) getWidth (), h = (float) getHeight ();
    for (int i = 1; i <= 3; ++i)
        g.drawLine (w - 4.0f * (float) i, h - 2.0f, w - 2.0f, h - 4.0f * (float) i, 1.0f);
}

void WindowGrip::mouseDown (const juce::MouseEvent&)
{
    startBounds = editor.getBounds ();
}

void WindowGrip::mouseDrag (const juce::MouseEvent& e)
{
    const auto d = e.getOffsetFromDragStart ();
    int w = startBounds.getWidth () + d.x, h = startBounds.getHeight () + d.y;
    if (auto* c = editor.getConstrainer ())
    {
        w = juce::jlimit (c->getMinimumWidth (), c->getMaximumWidth (), w);
        h = juce::jlimit (c->getMinimumHeight (), c->getMaximumHeight (), h);
    }
    editor.setSize (w, h);
}

void OutputModePill::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get ();
    const bool light = theme.currentSkin ().isToolbarLight ();
    const auto r = getLocalBounds ().toFloat ().reduced (0.5f);
    g.setColour (theme.buttonColour (juce::Colour (light ? 0xffe2e8f0 : 0xe0080c14), false));
    g.fillRoundedRectangle (r, r.getHeight () * 0.5f);
    g.setColour (theme.accent ().withAlpha (0.6f));
    g.drawRoundedRectangle (r, r.getHeight () * 0.5f, 0.8f);
    g.setColour (juce::Colour (light ? 0xff111111 : 0xffe2e8f0));
    g.setFont (makeUiFont (15.0f));
    g.drawText (compact ? compactPillText (state) : outputPillText (state), getLocalBounds (),
                juce::Justification::centred, false);
}

void OutputModePill::mouseUp (const juce::MouseEvent& e)
{
    if (getLocalBounds ().contains (e.getPosition ()) && onClick)
        onClick ();
}

void StatusBar::paint (juce::Graphics& g)
{
    if (text.isEmpty () && title.isEmpty ())
        return;
    const auto& theme = Theme::get ();
    g.setColour (theme.raisedBackground ().withAlpha (0.92f));
    g.fillRoundedRectangle (getLocalBounds ().toFloat (), 4.0f);
    g.setColour (theme.textColour ());
    g.setFont (appFont (11.0f));
    const juce::String line = title.isNotEmpty () ? title + "  " + text : text;
    const int w = getWidth ();
    const int centre = (int) (textCentreOffset > 0.0f ? textCentreOffset : (float) w * 0.5f);
    g.drawText (line, centre - w, 0, 2 * w, getHeight (), juce::Justification::centred, true);
}

void StatusBar::set (const juce::String& t, const juce::String& body, juce::juce_wchar i)
{
    title = t, text = body, icon = i;
    repaint ();
}

void StatusBar::clear ()
{
    set ({}, {}, 0);
}

void PillCalloutHit::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (closeArea.expanded (3.0f).contains (e.position) ? juce::MouseCursor::PointingHandCursor
                                                                    : juce::MouseCursor::NormalCursor);
}

void PillCalloutHit::mouseDown (const juce::MouseEvent& e)
{
    if (closeArea.expanded (3.0f).contains (e.position))
        editor.dismissPillCallout ();
}

} // namespace quirkstave
