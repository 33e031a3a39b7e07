#include "gui/editor/SynthQuickStartCard.h"
#include "appearance/Theme.h"
#include "gui/editor/WindowPlacement.h"
#include "gui/hosting/HostedPluginEditor.h"
#include "gui/kit/UiFonts.h"
#include "hosting/SynthHost.h"
#include "instruments/BuiltInInstruments.h"
#include "model/ThreadContract.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchRecords.h"
#include "settings/AppSettings.h"
#include "settings/UiScale.h"

namespace quirkstave
{
namespace
{
juce::Colour withAlphaOf (juce::uint32 argb, float alpha)
{
    return juce::Colour (argb).withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
}
} // namespace

bool SynthQuickStartCard::shownInProcess = false;

SynthQuickStartCard::SynthQuickStartCard (juce::Component& w, HostedPluginEditor& view, QuirkstaveAudioProcessor& p,
                                          std::function<bool (juce::Point<float>)> windowHotSpotAt)
    : window (w), synthView (view), processor (p), hotSpotAt (std::move (windowHotSpotAt))
{
}

SynthQuickStartCard::~SynthQuickStartCard () = default;

void SynthQuickStartCard::paint (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const float s = currentUiScale ();
    const float t = juce::jlimit (0.0f, 1.0f, progress);
    const float a = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
    const auto q = quickStartLayout (window.getWidth (), window.getHeight (), s);
    const auto accent = Theme::get ().accent ();
    const auto mouse = window.getMouseXYRelative ().toFloat ();

    g.setColour (juce::Colours::black.withAlpha (0.82f * a));
    g.fillRect (window.getLocalBounds ());

    // The card's top slides up while it fades in; every colour below carries the opacity a.
    const auto card = q.card.withTrimmedTop ((1.0f - a) * 18.0f * s);
    g.setGradientFill (juce::ColourGradient (withAlphaOf (0xff0f0f14, a), 0.0f, card.getY (),
                                             withAlphaOf (0xff0a0a10, a), 0.0f, card.getBottom (), false));
    g.fillRoundedRectangle (card, 4.0f);
    g.setColour (withAlphaOf (0xff3a3a48, a));
    g.drawRoundedRectangle (card.reduced (0.5f), 4.0f, 1.0f);
    if (card.getWidth () - 8.0f > 0.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (a));
        g.fillRect (juce::Rectangle<float> (card.getX () + 4.0f, card.getY () + 1.0f, card.getWidth () - 8.0f, 1.0f));
    }

    const float left = card.getX () + q.padding, width = card.getWidth () - 2.0f * q.padding;
    float y = card.getY () + 28.0f * s;
    g.setColour (juce::Colours::white.withAlpha (a));
    g.setFont (uiFont (22.0f));
    g.drawText ("Synth Section", juce::Rectangle<float> (left, y, width, 26.0f * s), juce::Justification::centred,
                false);
    y += 30.0f * s;
    g.setColour (accent.withAlpha (0.5f * a));
    g.fillRect (juce::Rectangle<float> (card.getCentreX () - 30.0f * s, y, 60.0f * s, 2.0f * s));
    y += 14.0f * s;

    auto heading = [&] (const juce::String& text, juce::Colour colour)
    {
        g.setColour (colour.withAlpha (a));
        g.setFont (appBoldFont (15.0f));
        g.drawText (text, juce::Rectangle<float> (left, y, width, 20.0f * s), juce::Justification::centredLeft, false);
        y += 22.0f * s;
    };
    auto row = [&] (const juce::String& text, juce::Colour colour)
    {
        g.setColour (colour.withAlpha (0.65f * a));
        const float d = 7.0f * s;
        g.fillEllipse (left + 3.0f * s, y + 7.5f * s, d, d);
        g.setColour (juce::Colours::white.withAlpha (0.9f * a));
        g.setFont (appFont (13.0f));
        g.drawFittedText (text,
                          juce::Rectangle<float> (left + 18.0f * s, y, width - 18.0f * s, 22.0f * s).toNearestInt (),
                          juce::Justification::centredLeft, 1, 0.9f);
        y += 24.0f * s;
    };

    const juce::Colour amber (0xfffbbf24), sky (0xff38bdf8);
    heading (juce::String (juce::CharPointer_UTF8 ("\xe2\x9a\xa0  MPE Compatibility")), amber);
    row ("Your synth must support MPE for glides, pressure and slide", amber);
    row ("Enable MPE mode in your synth's settings", amber);
    row (quickStartBendRow (processor.getParts ().getSketchSettings ().mpePitchBendRange.load ()), amber);
    y += 10.0f * s;
    heading ("Built-in Synth, Sampler & SF Loader", accent);
    row ("Built-in MPE synth, sampler and SF Loader (plays any .sf2 SoundFont)", accent);
    row ("All three are work-in-progress - load a VST for full features", accent);
    y += 10.0f * s;
    heading ("MPE Input & Output", sky);
    row ("Send MPE to other plugins through your DAW's MIDI routing", sky);
    row ("Or straight to hardware: gear icon > MIDI Settings", sky);
    row ("To record a controller: arm record, then play", sky);
    y += 6.0f * s;
    g.setColour (juce::Colours::white.withAlpha (0.35f * a));
    g.setFont (appFont (11.0f));
    g.drawText ("*DAW MIDI routing varies - the direct port does not",
                juce::Rectangle<float> (left + 18.0f * s, y, width, 16.0f * s), juce::Justification::centredLeft,
                false);

    g.setColour (withAlphaOf (0xff252530, 0.9f * a));
    g.fillRect (juce::Rectangle<float> (card.getX () + 16.0f * s, q.dividerY, card.getWidth () - 32.0f * s, 1.0f));

    const bool buttonHover = QuickStartLayout::inside (q.button, mouse);
    g.setColour (accent.withAlpha ((buttonHover ? 1.0f : 0.88f) * a));
    g.fillRoundedRectangle (q.button, 4.0f);
    g.setColour (juce::Colours::white.withAlpha ((buttonHover ? 0.5f : 0.25f) * a));
    g.drawRoundedRectangle (q.button.reduced (0.5f), 4.0f, 1.0f);
    g.setColour (withAlphaOf (0xff07070b, a));
    g.setFont (appBoldFont (14.0f));
    g.drawText ("Got it", q.button, juce::Justification::centred, false);

    const bool tickHover = QuickStartLayout::inside (q.tickHotArea, mouse);
    const bool ticked = dontShowAgain;
    g.setColour ((ticked ? accent : juce::Colour (tickHover ? 0xff2a2a36 : 0xff1a1a22)).withAlpha (a));
    g.fillRoundedRectangle (q.tickBox, 3.0f);
    g.setColour ((ticked ? accent : juce::Colour (0xff3a3a48)).withAlpha (a));
    g.drawRoundedRectangle (q.tickBox.reduced (0.5f), 3.0f, 1.0f);
    if (ticked)
    {
        g.setColour (withAlphaOf (0xff07070b, a));
        g.setFont (appBoldFont (12.0f));
        g.drawText (juce::CharPointer_UTF8 ("\xe2\x9c\x93"), q.tickBox, juce::Justification::centred, false);
    }
    g.setColour (withAlphaOf (0xffcbd5e1, (tickHover ? 1.0f : 0.8f) * a));
    g.setFont (appFont (12.0f));
    g.drawText ("Don't show again",
                juce::Rectangle<float> (q.tickBox.getX () + 24.0f * s, q.tickBox.getY (), 200.0f * s, 16.0f * s),
                juce::Justification::centredLeft, false);
}

bool SynthQuickStartCard::isHotspot (juce::Point<float> p) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto q = quickStartLayout (window.getWidth (), window.getHeight (), currentUiScale ());
    return QuickStartLayout::inside (q.button, p) || QuickStartLayout::inside (q.tickHotArea, p);
}

void SynthQuickStartCard::handleClick (juce::Point<float> p)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! shown)
        return;
    const auto q = quickStartLayout (window.getWidth (), window.getHeight (), currentUiScale ());
    if (QuickStartLayout::inside (q.button, p))
        close ();
    else if (QuickStartLayout::inside (q.tickHotArea, p))
    {
        dontShowAgain = ! dontShowAgain;
        window.repaint ();
    }
    else if (! QuickStartLayout::inside (q.card, p))
        close ();
}

void SynthQuickStartCard::close ()
{
    shown = false;
    synthView.restoreFloatingWindow ();
    if (overlay != nullptr)
    {
        window.removeChildComponent (overlay.get ());
        // Deleted later: the click that closes the card is still inside the overlay's handler.
        juce::MessageManager::callAsync ([dead = std::shared_ptr<juce::Component> (std::move (overlay))] {});
    }
    if (dontShowAgain)
    {
        auto& settings = AppSettings::instance ();
        settings.showSynthQuickStart = false;
        settings.save ();
    }
    window.repaint ();
}

void SynthQuickStartCard::openIfDue ()
{
    const auto& p = processor;
    auto& host = processor.getParts ().getSynthHost ();
    const bool instrumentChosen = host.isPluginLoaded () || p.usesBuiltInInstrument ();
    if (instrumentChosen || host.loading.load () || shownInProcess || ! AppSettings::instance ().showSynthQuickStart)
        return;
    shownInProcess = true;
    open ();
}

void SynthQuickStartCard::open ()
{
    // Catches the pointer over the whole window while the card is up; the editor paints the card.
    struct ModalOverlay : juce::Component
    {
        ModalOverlay (SynthQuickStartCard& c, juce::Component& w) : card (&c), editor (&w) {}
        void mouseMove (const juce::MouseEvent& ev) override
        {
            const bool over = card->hotSpotAt (ev.position);
            setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
            if (over != hover)
            {
                hover = over;
                editor->repaint ();
            }
        }
        void mouseExit (const juce::MouseEvent&) override
        {
            if (hover)
            {
                hover = false;
                editor->repaint ();
            }
        }
        void mouseDown (const juce::MouseEvent& ev) override { card->handleClick (ev.position); }
        SynthQuickStartCard* card;
        juce::Component* editor;
        bool hover = false;
    };

    shown = true;
    synthView.hideFloatingWindow ();
    dontShowAgain = false;
    progress = 0.3f;
    if (overlay != nullptr)
        window.removeChildComponent (overlay.get ());
    overlay = std::make_unique<ModalOverlay> (*this, window);
    overlay->setAlwaysOnTop (true);
    window.addAndMakeVisible (*overlay);
    overlay->setBounds (window.getLocalBounds ());
    overlay->toFront (false);
}

void SynthQuickStartCard::fitToWindow ()
{
    if (overlay != nullptr)
        overlay->setBounds (0, 0, window.getWidth (), window.getHeight ());
}

bool SynthQuickStartCard::advanceAppear ()
{
    if (! shown || progress >= 1.0f)
        return false;
    progress = juce::jmin (1.0f, progress + 0.08f);
    window.repaint ();
    return true;
}

} // namespace quirkstave
