/*
 * Draws a strip with the synth's name, a coloured verdict badge, a status line and buttons, and
 * binds host parameter slots to plug-in parameters by learning. startLearn snapshots the parameter
 * values of the loaded synth and effects; a 100 ms timer then runs pollLearn until a knob moves,
 * time runs out or stopLearn is called. A successful learn ends in setParamMapping, stopLearn, a
 * refreshed slot list and the bound slot selected. setStatus, setSynthInfo and setFloating store
 * what they are given and call resized, which computes the rectangles that paint and mouseUp use.
 */
#include "gui/hosting/ParamMappingStrip.h"
#include "settings/UiScale.h"

#include "gui/kit/UiFonts.h"
#include "hosting/SynthHost.h"
#include "processor/FxChain.h"
#include "processor/ProcessorParameters.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

// The level is clamped to 0..3, so 7 gives the last colour and -2 the first.
juce::Colour ParamMappingStrip::levelColour (int level) noexcept
{
    static const juce::uint32 colours[] = {0xff22c55e, 0xfffbbf24, 0xfff87171, 0xff94a3b8};
    return juce::Colour (colours[juce::jlimit (0, 3, level)]);
}

ParamMappingStrip::ParamMappingStrip ()
{
    slotBox.setSize (120, 24);
    learnButton.setSize (58, 24);
    clearButton.setSize (24, 24);
    learnHelpButton.setSize (24, 24);
    slotBox.setTooltip ("The host parameter to map (Param 1..128)");
    learnButton.setTooltip ("Learn: turn one knob of the synth or an effect to bind it");
    clearButton.setTooltip ("Remove this mapping");
    learnHelpButton.setTooltip ("How parameter automation works");
    slotBox.onChange = [this]
    {
        // Item ids are the slot plus one, because a ComboBox keeps id 0 for "nothing selected"; id
        // 0 leaves selectedSlot as it was.
        if (const int id = slotBox.getSelectedId (); id > 0)
            selectedSlot = id - 1;
    };
    learnButton.onClick = [this]
    {
        if (isLearning ())
            stopLearn ("Learn cancelled");
        else
            startLearn ();
    };
    clearButton.onClick = [this] { clearSelectedMapping (); };
    learnHelpButton.onClick = [this]
    {
        if (onAutomationHelp)
            onAutomationHelp ();
    };
    // setAutomationOn sets the toggle look from automationOn, so the button must not flip itself
    // as well.
    automationButton.setClickingTogglesState (false);
    automationButton.onClick = [this]
    {
        setAutomationOn (! automationOn);
        if (onViewChanged)
            onViewChanged (automationOn ? 1 : 0);
    };
    refreshParameters ();
    // The lambda refers to the std::function member itself, not to its value now, so a callback
    // assigned after construction is still found when the button is clicked.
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
    // Added hidden: setSynthInfo shows them once there is a synth name.
    for (auto* b : buttons ())
        addChildComponent (b);
}

ParamMappingStrip::~ParamMappingStrip ()
{
    stopTimer ();
    // A learn left running would keep listening to effects the chain later replaces or drops.
    if (isLearning () && processor != nullptr)
        processor->getParts ().getFxChain ().disarmLearn ();
}

std::array<juce::TextButton*, 6> ParamMappingStrip::buttons () noexcept
{
    return {&automationButton, &newSynthButton, &checkMpeButton, &midiButton, &fitButton, &detachButton};
}

// These controls are members of the strip, but the constructor does not make them its children.
// Whoever places them gets plain pointers and must not delete them.
std::array<juce::Component*, 4> ParamMappingStrip::getSideControls () noexcept
{
    return {&slotBox, &learnButton, &clearButton, &learnHelpButton};
}

void ParamMappingStrip::setProcessor (QuirkstaveAudioProcessor* p)
{
    // Must come before the pointer changes, so that a running learn is disarmed in the old
    // processor's effect chain.
    stopLearn ({});
    processor = p;
    refreshParameters ();
}

void ParamMappingStrip::refreshParameters ()
{
    ++refreshCount;
    // Rebuilding sends no notification, so onChange does not run and selectedSlot survives to be
    // selected again at the end.
    slotBox.clear (juce::dontSendNotification);
    for (int i = 0; i < numSlots; ++i)
    {
        juce::String label = "Param " + juce::String (i + 1);
        // Without a processor, a parameter or a mapped name the slot keeps its plain label, such
        // as "Param 5" for slot 4.
        if (const auto* parameter = processor != nullptr ? processor->getMappableParameter (i) : nullptr)
            if (const auto name = parameter->getMappedName (); name.isNotEmpty ())
                label << ": " << name;
        slotBox.addItem (label, i + 1);
    }
    slotBox.setSelectedId (selectedSlot + 1, juce::dontSendNotification);
}

void ParamMappingStrip::selectSlot (int slot)
{
    selectedSlot = juce::jlimit (0, numSlots - 1, slot);
    slotBox.setSelectedId (selectedSlot + 1, juce::dontSendNotification);
}

// Does not call onViewChanged; only the click handler does, so code that sets the state here is
// not called back.
void ParamMappingStrip::setAutomationOn (bool on)
{
    automationOn = on;
    automationButton.setToggleState (on, juce::dontSendNotification);
    automationButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff166534));
    repaint ();
}

void ParamMappingStrip::setStatus (const juce::String& text)
{
    status = text;
    // The status box takes its width from the badge and vanishes with an empty text, so the layout
    // has to follow each change before the repaint.
    resized ();
    repaint ();
}

// Gives one entry per loaded plug-in, with its values in parameter order: the synth first as slot
// -1, then the effects by chain slot. pollLearn compares in this order, so the synth wins if a
// synth value and an effect value change within the same poll.
std::vector<ParamMappingStrip::LearnSource> ParamMappingStrip::currentSources () const
{
    std::vector<LearnSource> sources;
    if (processor == nullptr)
        return sources;
    const auto add = [&sources] (int fxSlot, juce::AudioProcessor* plugin)
    {
        if (plugin == nullptr)
            return;
        LearnSource s{fxSlot, plugin, {}};
        for (auto* parameter : plugin->getParameters ())
            s.values.push_back (parameter->getValue ());
        sources.push_back (std::move (s));
    };
    if (const auto node = processor->getParts ().getSynthHost ().getNode ())
        add (-1, node->getProcessor ());
    // Effects come and go on this thread only, so the pointers are read without the chain's lock:
    // the audio thread, finding it taken, would skip the effects for a block.
    auto& chain = processor->getParts ().getFxChain ();
    for (int i = 0; i < FxChain::numSlots; ++i)
        add (i, chain.slots[(size_t) i].instance.get ());
    return sources;
}

bool ParamMappingStrip::startLearn ()
{
    if (processor == nullptr)
        return false;
    int slot = selectedSlot;
    // A slot counts as free only when its parameter exists and its hosted index is -1.
    const auto taken = [this] (int i)
    {
        const auto* parameter = processor->getMappableParameter (i);
        return parameter == nullptr || parameter->getHostedParam () != -1;
    };
    // A mapped slot is not overwritten: the search takes the lowest free one instead. With slot 4
    // selected and 0, 1 and 4 taken, slot 2 is learned.
    if (taken (slot))
    {
        slot = -1;
        for (int i = 0; i < numSlots && slot < 0; ++i)
            if (! taken (i))
                slot = i;
    }
    if (slot < 0)
    {
        setStatus ("Every Param slot is mapped: remove one with X first");
        return false;
    }
    // The snapshot is checked before learnSlot is set and the chain armed, so a failed start
    // leaves nothing to disarm.
    learnSources = currentSources ();
    if (learnSources.empty ())
    {
        setStatus ("Load a synth or an effect plug-in to learn from");
        return false;
    }
    learnSlot = slot;
    processor->getParts ().getFxChain ().armLearn ();
    // The learned slot may differ from the one the user picked, so the box is moved to show it.
    selectSlot (slot);
    learnUntil = juce::Time::getMillisecondCounter () + (juce::uint32) learnSeconds * 1000u;
    learnButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff16a34a));
    learnButton.setButtonText ("Learn " + juce::String (learnSeconds));
    setStatus ("Param " + juce::String (slot + 1) + ": turn one knob of the synth or an effect");
    startTimer (100);
    return true;
}

void ParamMappingStrip::stopLearn (const juce::String& why)
{
    stopTimer ();
    // Asked before learnSlot goes back to -1, since both the disarm and the status update depend
    // on the state at entry.
    const bool was = isLearning ();
    if (was && processor != nullptr)
        processor->getParts ().getFxChain ().disarmLearn ();
    learnSlot = -1;
    learnSources.clear ();
    learnButton.removeColour (juce::TextButton::buttonColourId);
    learnButton.setButtonText ("Learn");
    // An empty reason clears the prompt of a running learn but leaves the status alone when none
    // was running.
    if (was || why.isNotEmpty ())
        setStatus (why);
}

void ParamMappingStrip::pollLearn (juce::uint32 nowMs)
{
    if (! isLearning () || processor == nullptr)
        return;
    // The signed difference stays right when the 32-bit millisecond counter wraps: with nowMs
    // 4294967290 and learnUntil 5 it is -11, so 11 ms remain.
    if ((juce::int32) (nowMs - learnUntil) >= 0)
    {
        stopLearn ("Learn timed out: nothing moved");
        return;
    }
    const auto now = currentSources ();
    // A knob an effect reports touching binds at once, before any value has to change.
    if (const int touched = processor->getParts ().getFxChain ().learnTarget.load (); touched >= 0)
    {
        // The chain reports slot and parameter in one number, slot * 100000 + index: 200017 means
        // effect slot 2, parameter 17. A negative value means no touch.
        const int fxSlot = touched / 100000, index = touched % 100000;
        auto* plugin = processor->getParts ()
                           .getFxChain ()
                           .slots[(size_t) juce::jlimit (0, FxChain::numSlots - 1, fxSlot)]
                           .instance.get ();
        // The clamp above only keeps the array access in range; a slot past the end is rejected
        // here, as are an empty slot and an index the plug-in does not have.
        if (fxSlot < FxChain::numSlots && plugin != nullptr && index < plugin->getParameters ().size ())
        {
            const auto name = plugin->getParameters ()[index]->getName (64);
            // Copied because stopLearn resets learnSlot to -1, while the mapping and the final
            // selection still need the slot.
            const int slot = learnSlot;
            processor->setParamMapping (slot, index, name, fxSlot);
            stopLearn ("Bound: " + name);
            refreshParameters ();
            selectSlot (slot);
            return;
        }
    }
    for (const auto& source : now)
    {
        // A plug-in that came or went while learning starts from its values of now.
        auto was = std::find_if (learnSources.begin (), learnSources.end (),
                                 [&source] (const LearnSource& s)
                                 { return s.fxSlot == source.fxSlot && s.plugin == source.plugin; });
        if (was == learnSources.end () || was->values.size () != source.values.size ())
            continue;
        for (size_t k = 0; k < source.values.size (); ++k)
            if (std::abs (source.values[k] - was->values[k]) > 1.0e-4f)
            {
                const auto name = source.plugin->getParameters ()[(int) k]->getName (64);
                const int slot = learnSlot;
                processor->setParamMapping (slot, (int) k, name, source.fxSlot);
                stopLearn ("Bound: " + name);
                refreshParameters ();
                selectSlot (slot);
                return;
            }
    }
    // Each poll compares with the one before it, not with the start of the learn.
    learnSources = now;
    // Rounded up, so 9400 ms left shows as 10.
    const auto left = (int) std::ceil ((double) (juce::int32) (learnUntil - nowMs) / 1000.0);
    learnButton.setButtonText ("Learn " + juce::String (juce::jmax (1, left)));
}

void ParamMappingStrip::timerCallback ()
{
    pollLearn (juce::Time::getMillisecondCounter ());
}

void ParamMappingStrip::clearSelectedMapping ()
{
    if (processor == nullptr)
        return;
    const auto* parameter = processor->getMappableParameter (selectedSlot);
    if (parameter == nullptr || parameter->getMappedName ().isEmpty ())
    {
        setStatus ("Param " + juce::String (selectedSlot + 1) + " is not mapped");
        return;
    }
    // Copied first, because the status text needs the name after the mapping is gone.
    const auto name = parameter->getMappedName ();
    processor->clearParamMapping (selectedSlot);
    refreshParameters ();
    setStatus ("Removed Param " + juce::String (selectedSlot + 1) + ": " + name);
}

void ParamMappingStrip::setSynthInfo (const juce::String& name, const juce::String& verdict, int level)
{
    synthName = name;
    verdictText = verdict;
    verdictLevel = juce::jlimit (0, 3, level);
    // An empty name hides the buttons, though resized still reserves their room.
    for (auto* b : buttons ())
        b->setVisible (name.isNotEmpty ());
    detachButton.setButtonText (floating ? "Re-dock" : "Detach");
    resized ();
    repaint ();
}

void ParamMappingStrip::setFloating (bool isFloating)
{
    // Only records the state and relabels the button; it does not call onDetach.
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
    // Placed from the right edge inwards, so they read in reverse of this list, with
    // automationButton leftmost. At scale 1 they take 3 * 84 + 3 * 74 plus six gaps of 6, 510
    // pixels in all; a strip 900 wide, less its 6 pixel margins, keeps 378 for the rest.
    for (auto* b : {&detachButton, &fitButton, &midiButton, &checkMpeButton, &newSynthButton, &automationButton})
    {
        const int w = juce::roundToInt (
            (b == &newSynthButton || b == &checkMpeButton || b == &automationButton ? 84.0f : 74.0f) * s);
        // Widths are capped by the room left, so in a narrow strip the buttons placed last shrink
        // to nothing instead of getting negative sizes.
        b->setBounds (area.removeFromRight (std::min (w, std::max (0, area.getWidth ()))));
        area.removeFromRight (std::min (gap, std::max (0, area.getWidth ())));
    }
    // Measured with the same bold font that paint uses, so the badge starts after the name.
    const auto nameWidth = (int) std::ceil (appBoldFont (13.0f).getStringWidthFloat (synthName)) + gap;
    area.removeFromLeft (std::min (nameWidth, area.getWidth ()));
    // The status takes at most half the remaining width, up to 280 scaled pixels: 300 left gives
    // it 150 and the badge 150.
    statusBox = status.isEmpty ()
                    ? juce::Rectangle<int> ()
                    : area.removeFromRight (std::min (area.getWidth () / 2, juce::roundToInt (280.0f * s)));
    // The badge gets what is left over and is empty without a name or a verdict, which also turns
    // off its drawing and its click.
    badge = synthName.isEmpty () || verdictText.isEmpty () ? juce::Rectangle<int> () : area;
}

void ParamMappingStrip::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0c1120));
    g.setColour (juce::Colour (0x14ffffff));
    g.fillRect (0, getHeight () - 1, getWidth (), 1);
    if (! statusBox.isEmpty ())
    {
        g.setFont (appFont (11.0f));
        g.setColour (isLearning () ? juce::Colour (0xff4ade80) : juce::Colour (0xffd5dbe5));
        g.drawText (status, statusBox, juce::Justification::centredRight, true);
    }
    if (synthName.isEmpty ())
        return;
    const float s = currentUiScale ();
    const int pad = juce::roundToInt (8.0f * s);
    g.setFont (appBoldFont (13.0f));
    g.setColour (juce::Colour (0xffe6eaf0));
    // An empty badge rectangle sits at x 0, so the name then gets a third of the strip as its
    // width.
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
    // The guide receives the full verdict text, including the lines the badge leaves out.
    if (! badge.isEmpty () && badge.contains (e.getPosition ()) && onGuide)
        onGuide (synthName, verdictText);
}

} // namespace quirkstave
