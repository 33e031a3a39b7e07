/*
 * Lays out and paints the strip that names the hosted instrument and shows its verdict badge.
 * setSynthInfo and setFloating store the state, then call resized and repaint. resized works out
 * the badge rectangle that paint draws and mouseUp tests, so a change to the name or verdict needs
 * a new layout before the next paint or click. Button clicks go out through the public callbacks.
 */
#include "hosting/views/ParamMappingStrip.h"

#include "ui/UiFonts.h"

namespace quirkstave
{

juce::Colour ParamMappingStrip::levelColour (int level) noexcept
{
    // The order of the colours is the order of the levels. The clamp keeps the index inside the
    // table, so a level of 7 gets the last colour.
    static const juce::uint32 colours[] = {0xff22c55e, 0xfffbbf24, 0xfff87171, 0xff94a3b8};
    return juce::Colour (colours[juce::jlimit (0, 3, level)]);
}

ParamMappingStrip::ParamMappingStrip ()
{
    for (auto& c : sideControls)
        c.setSize (24, 24);
    // The click handler keeps a reference to the member, not a copy of it. A callback assigned
    // after construction is therefore still found, and an unset one is skipped.
    const auto forward = [] (std::function<void ()>& f)
    {
        return [&f]
        {
            if (f)
                f ();
        };
    };
    newSynthButton.onClick = forward (onSwitchSynth);
    checkMpeButton.onClick = forward (onCheckMpe);
    midiButton.onClick = forward (onMidiSettings);
    fitButton.onClick = forward (onFit);
    detachButton.onClick = forward (onDetach);
    // addChildComponent leaves the buttons hidden until setSynthInfo receives a name.
    for (auto* b : buttons ())
        addChildComponent (b);
}

ParamMappingStrip::~ParamMappingStrip ()
{
    stopTimer ();
}

std::array<juce::TextButton*, 5> ParamMappingStrip::buttons () noexcept
{
    return {&newSynthButton, &checkMpeButton, &midiButton, &fitButton, &detachButton};
}

std::array<juce::Component*, 4> ParamMappingStrip::getSideControls () noexcept
{
    return {&sideControls[0], &sideControls[1], &sideControls[2], &sideControls[3]};
}

void ParamMappingStrip::setSynthInfo (const juce::String& name, const juce::String& verdict, int level)
{
    synthName = name;
    verdictText = verdict;
    verdictLevel = juce::jlimit (0, 3, level);
    for (auto* b : buttons ())
        b->setVisible (name.isNotEmpty ());
    detachButton.setButtonText (floating ? "Re-dock" : "Detach");
    resized ();
    repaint ();
}

void ParamMappingStrip::setFloating (bool isFloating)
{
    floating = isFloating;
    detachButton.setButtonText (floating ? "Re-dock" : "Detach");
    resized ();
    repaint ();
}

void ParamMappingStrip::resized ()
{
    const float s = currentUiScale ();
    auto area = getLocalBounds ().reduced (juce::roundToInt (6.0f * s), juce::roundToInt (6.0f * s));
    const int gap = juce::roundToInt (6.0f * s);
    // Buttons are cut from the right edge inwards, so on a narrow strip the New Synth button runs
    // out of room first. At scale 1 and a width of 600, 588 remain after the margin, the five
    // buttons and gaps take 420, and 168 are left for name and badge.
    for (auto* b : {&detachButton, &fitButton, &midiButton, &checkMpeButton, &newSynthButton})
    {
        const int w = juce::roundToInt ((b == &newSynthButton || b == &checkMpeButton ? 84.0f : 74.0f) * s);
        b->setBounds (area.removeFromRight (std::min (w, std::max (0, area.getWidth ()))));
        area.removeFromRight (std::min (gap, std::max (0, area.getWidth ())));
    }
    const auto nameWidth = (int) std::ceil (appBoldFont (13.0f).getStringWidthFloat (synthName)) + gap;
    area.removeFromLeft (std::min (nameWidth, area.getWidth ()));
    // An empty rectangle means no badge: paint stops early and mouseUp ignores clicks.
    badge = synthName.isEmpty () || verdictText.isEmpty () ? juce::Rectangle<int> () : area;
}

void ParamMappingStrip::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0c1120));
    g.setColour (juce::Colour (0x14ffffff));
    g.fillRect (0, getHeight () - 1, getWidth (), 1);
    if (synthName.isEmpty ())
        return;
    const float s = currentUiScale ();
    const int pad = juce::roundToInt (8.0f * s);
    g.setFont (appBoldFont (13.0f));
    g.setColour (juce::Colour (0xffe6eaf0));
    // The name may run up to the badge; without one it gets a third of the width.
    g.drawText (synthName, pad, 0, badge.getX () > pad ? badge.getX () - pad : getWidth () / 3, getHeight (),
                juce::Justification::centredLeft, true);
    if (badge.isEmpty ())
        return;
    const auto colour = levelColour (verdictLevel);
    auto b = badge.toFloat ();
    g.setColour (colour.withAlpha (0.14f));
    g.fillRoundedRectangle (b, 4.0f * s);
    g.setColour (colour.withAlpha (0.7f));
    g.drawRoundedRectangle (b.reduced (0.5f), 4.0f * s, 1.0f);
    const float dot = 8.0f * s;
    g.setColour (colour);
    g.fillEllipse (b.getX () + pad * 0.75f, b.getCentreY () - dot / 2.0f, dot, dot);
    g.setFont (appFont (11.0f));
    g.setColour (juce::Colour (0xffd5dbe5));
    // One line: the advice's first line; the whole text opens with a click.
    g.drawText (verdictText.upToFirstOccurrenceOf ("\n", false, false),
                b.withTrimmedLeft (pad * 0.75f + dot + pad * 0.5f).withTrimmedRight ((float) pad * 0.5f),
                juce::Justification::centredLeft, true);
}

void ParamMappingStrip::mouseUp (const juce::MouseEvent& e)
{
    if (! badge.isEmpty () && badge.contains (e.getPosition ()) && onGuide)
        onGuide (synthName, verdictText);
}

} // namespace quirkstave
