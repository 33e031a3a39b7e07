/*
 * Shows and controls one voice send: the bus it uses, whether it sends, its trim, its level and
 * the state of the connection. The controls start from the processor's values and write changes
 * straight back to it. A 50 ms timer watches the bus, turns what it finds into a status text and
 * colour, and asks for a repaint. Painting uses that stored status and the rectangles left by the
 * last layout, but reads the peak level afresh from the processor.
 */
#include "audiosend/VoiceSendEditor.h"

#include "appearance/Theme.h"
#include "audiosend/VoiceSendProcessor.h"
#include "gui/kit/UiFonts.h"
#include "gui/kit/VoiceStyle.h"

#include <cmath>

namespace quirkstave
{

namespace
{
const juce::Colour background (0xff0a0a10), dimText (0xff555568), lightText (0xffcbd5e1);
const juce::Colour meterWell (0xff07070c), meterOutline (0xff252530), chevron (0xffa0aec0);
} // namespace

//==============================================================================
FxLnF::FxLnF ()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff0f0f14));
    setColour (juce::PopupMenu::textColourId, lightText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Theme::get ().accent ().withAlpha ((juce::uint8) 0x40));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::ComboBox::textColourId, lightText);
}

// The colour JUCE passes in is ignored; the card takes the theme's accent at each paint. Hover and
// press share one look, and only the toggled state adds the tint.
void FxLnF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                  bool down)
{
    const auto bounds = button.getLocalBounds ().toFloat ();
    const bool on = button.getToggleState ();
    const auto accent = Theme::get ().accent ();
    VoiceStyle::drawCard (g, bounds, on, highlighted || down, accent);
    if (on)
    {
        g.setColour (accent.withAlpha (0.16f));
        // Inset by one pixel a side; the clamp keeps a button under two pixels wide or high from
        // giving a negative size.
        g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (bounds.getWidth () - 2.0f, 0.0f),
                                juce::jmax (bounds.getHeight () - 2.0f, 0.0f), 2.0f);
    }
}

void FxLnF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (appBoldFont (9.5f));
    g.setColour (button.getToggleState () ? lightText : dimText);
    g.drawText (button.getButtonText (), button.getLocalBounds (), juce::Justification::centred, true);
}

void FxLnF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // The argument true counts child components too, so the box stays highlighted while the
    // pointer is over its text label.
    VoiceStyle::drawCard (g, {0.0f, 0.0f, (float) width, (float) height}, false, box.isMouseOver (true),
                          juce::Colour ());
    const float cx = (float) width - 12.0f, cy = (float) height / 2.0f;
    juce::Path p;
    p.startNewSubPath (cx - 3.5f, cy - 1.5f);
    p.lineTo (cx, cy + 2.0f);
    p.lineTo (cx + 3.5f, cy - 1.5f);
    g.setColour (chevron);
    g.strokePath (p, juce::PathStrokeType (1.3f));
}

//==============================================================================
VoiceSendEditor::VoiceSendEditor (VoiceSendProcessor& p) : juce::AudioProcessorEditor (p), sendProcessor (p)
{
    trimKnob.resetValue = 0.0;
    trimKnob.resetOnDoubleClick = true;
    setLookAndFeel (&fxLookAndFeel);

    // Item ids run from 1 to 8 because JUCE reserves 0 for no selection; bus indexes run from 0 to
    // 7.
    for (int i = 0; i < 8; ++i)
        busSelector.addItem ("Bus " + juce::String (voiceBusLetter (i)), i + 1);
    // Set silently, so that opening the window does not write the bus back to the processor.
    busSelector.setSelectedId (sendProcessor.getBusIndex () + 1, juce::dontSendNotification);
    busSelector.onChange = [this] { onBusChanged (); };
    addAndMakeVisible (busSelector);

    sendButton.setButtonText ("SENDING");
    sendButton.setClickingTogglesState (true);
    sendButton.setToggleState (sendProcessor.enabled.load (), juce::dontSendNotification);
    sendButton.onClick = [this] { onSendClicked (); };
    addAndMakeVisible (sendButton);

    // The range comes before the value, since a slider fits the values it is given to its range
    // and step.
    trimKnob.setRange (-12.0, 24.0, 0.5);
    // A stored trim that is no number mutes: the knob shows its quietest end.
    const auto trim = sendProcessor.gainDb.load ();
    trimKnob.setValue (std::isnan (trim) ? trimKnob.getMinimum () : (double) trim, juce::dontSendNotification);
    trimKnob.setTextValueSuffix (" dB");
    trimKnob.setTooltip ("Trim on the SENT copy only - your track is untouched.\n"
                         "Raise it if the receiving Quirkstave reads too quiet.");
    // Attached after the initial value is set, so the stored trim is not replaced by the knob's
    // rounded or limited version until the user moves it.
    trimKnob.onValueChange = [this] { onTrimChanged (); };
    addAndMakeVisible (trimKnob);

    // Setting the size runs resized, which places the controls configured above.
    setSize (320, 200);
    startTimer (50);
}

VoiceSendEditor::~VoiceSendEditor ()
{
    // Ticks stop and the look is detached before the members go, so no component still points at a
    // look that is being destroyed.
    stopTimer ();
    setLookAndFeel (nullptr);
}

void VoiceSendEditor::onBusChanged ()
{
    sendProcessor.setBus (busSelector.getSelectedId () - 1);
}

void VoiceSendEditor::onSendClicked ()
{
    // The button flips its state before calling onClick, so this is already the new state.
    sendProcessor.enabled.exchange (sendButton.getToggleState ());
}

void VoiceSendEditor::onTrimChanged ()
{
    sendProcessor.gainDb.exchange ((float) trimKnob.getValue ());
}

void VoiceSendEditor::resized ()
{
    // At 320 x 200 the content is x 20 to 300, y 20 to 180. The top 30 pixels are left for the
    // title, and what remains under the knob row holds the status text, which paint places itself.
    auto content = getLocalBounds ().reduced (20);
    content.removeFromTop (30);
    auto row = content.removeFromTop (24);
    busSelector.setBounds (row.removeFromLeft (104));
    row.removeFromLeft (8);
    sendButton.setBounds (row.removeFromLeft (84));
    content.removeFromTop (12);
    row = content.removeFromTop (50);
    trimKnob.setBounds (row.removeFromLeft (52));
    row.removeFromLeft (12);
    readoutBounds = row.removeFromRight (52);
    row.removeFromRight (6);
    // Takes the width left between knob and readout and centres 12 pixels in the 50 pixel row: at
    // the default size x 84, y 105, width 158.
    meterBounds =
        juce::Rectangle<int> (row.getX (), row.getY () + (row.getHeight () - 12) / 2, row.getWidth (), 12).toFloat ();
}

float VoiceSendEditor::levelDb (float peak) noexcept
{
    // A peak of 0.5 gives about -6 dB. Silence, and a peak that is not a number, fail the
    // comparison and give the -100 floor, so the logarithm never sees 0.
    return peak > 0.00001f ? juce::jmax (-100.0f, 20.0f * std::log10 (peak)) : -100.0f;
}

void VoiceSendEditor::paint (juce::Graphics& g)
{
    const int w = getWidth (), h = getHeight ();
    g.fillAll (background);
    VoiceStyle::drawCard (g, getLocalBounds ().toFloat ().reduced (10.0f), false, false, juce::Colour ());

    const juce::Rectangle<int> title (20, 20, w - 40, juce::jmin (h - 40, 22));
    g.setFont (appBoldFont (13.0f));
    g.setColour (Theme::get ().accent ());
    g.drawText ("Quirkstave Audio Send", title, juce::Justification::centredLeft, true);
    g.setFont (appBoldFont (9.0f));
    g.setColour (dimText);
    g.drawText ("VOICE SEND", title, juce::Justification::centredRight, false);

    const auto m = meterBounds;
    const juce::Rectangle<float> well (m.getX () + 0.5f, m.getY () + 0.5f, juce::jmax (m.getWidth () - 1.0f, 0.0f),
                                       juce::jmax (m.getHeight () - 1.0f, 0.0f));
    g.setColour (meterWell);
    g.fillRoundedRectangle (well, 2.0f);
    g.setColour (meterOutline);
    g.drawRoundedRectangle (well, 2.0f, 0.8f);

    const float level = levelDb (sendProcessor.peakLevel.load ());
    // Maps -60..0 dB onto the meter less two pixels at each end; levels outside stick to the ends.
    // At a width of 158, -18 dB lies 0.7 * 154 = 107.8 pixels into that span.
    auto px = [&m] (float v) {
        return m.getX () + 2.0f
               + juce::jmax (m.getWidth () - 4.0f, 0.0f) * juce::jlimit (0.0f, 1.0f, (v + 60.0f) / 60.0f);
    };
    struct Segment
    {
        float from, to;
        juce::uint32 colour;
    };
    for (const auto& s : {Segment{-60.0f, -18.0f, 0xff334155}, Segment{-18.0f, -6.0f, 0xff22c55e},
                          Segment{-6.0f, -3.0f, 0xffeab308}, Segment{-3.0f, 0.0f, 0xffef4444}})
    {
        const bool lit = level >= s.from;
        const float left = px (s.from);
        // A lit segment stops at the level and a dark one is drawn whole. At -12 dB the first is
        // full, the second runs from -18 to -12, and the last two are faint.
        const float right = lit ? juce::jmin (px (s.to), px (level)) : px (s.to);
        if (right > left)
        {
            g.setColour (juce::Colour (s.colour).withAlpha (lit ? 0.85f : 0.16f));
            g.fillRect (juce::Rectangle<float> (left, m.getY () + 2.5f, right - left,
                                                juce::jmax (m.getHeight () - 5.0f, 0.0f)));
        }
    }

    g.setFont (appBoldFont (9.5f));
    // One decibel above the floor, so silence reads as dashes and not as a number.
    if (level > -99.0f)
    {
        g.setColour (lightText);
        g.drawText (juce::String (juce::roundToInt (level)) + " dB", readoutBounds, juce::Justification::centredRight,
                    false);
    }
    else
    {
        g.setColour (dimText);
        g.drawText ("--", readoutBounds, juce::Justification::centredRight, false);
    }

    const int statusHeight = juce::jmin (h - 40, 28);
    g.setFont (appBoldFont (10.0f));
    g.setColour (statusColour);
    // Two lines are allowed because the mismatch message has a line break.
    g.drawFittedText (statusText, {20, 20 + (h - 40) - statusHeight, w - 40, statusHeight},
                      juce::Justification::centredLeft, 2, 0.9f);
}

void VoiceSendEditor::timerCallback ()
{
    auto& bus = sendProcessor.getVoiceBus ();
    const auto* header = bus.getHeader ();

    // The counter is changed from elsewhere while this runs, hence the atomic load; without a
    // header it counts as 0.
    const std::uint64_t readerCounter =
        header != nullptr ? __atomic_load_n (&header->readerCounter, __ATOMIC_ACQUIRE) : 0;
    // A reader is heard through a counter that moves, or one that is not 0 when a bus comes under
    // watch (someone reads it, or did); the 0 of a bus nobody ever read says nobody listens, from
    // the first tick on.
    if (header != watchedHeader || sendProcessor.getBusIndex () != watchedBus
        || bus.isVersionMismatched () != watchedMismatch)
    {
        watchedHeader = header;
        watchedBus = sendProcessor.getBusIndex ();
        watchedMismatch = bus.isVersionMismatched (); // a reclaim zeroes the counters
        // With 0 as the last value, a counter already above 0 differs in this same tick and is
        // taken as a reader.
        lastReaderCounter = 0;
        readerStaleTicks = 0;
        readerHeard = false;
    }
    bool readerAlive;
    if (readerCounter != lastReaderCounter)
    {
        lastReaderCounter = readerCounter;
        readerStaleTicks = 0;
        readerHeard = readerAlive = true;
    }
    else
        readerAlive = readerHeard && ++readerStaleTicks < 3;

    const auto conflicts = bus.getConflictCount ();
    // The count itself does not matter, only that it moved since the previous tick; the warning
    // goes when it stands still.
    const bool conflicting = conflicts != lastConflictCount;
    lastConflictCount = conflicts;

    // Done before the status is chosen, and the mismatch is asked again below, so a bus reclaimed
    // in this tick no longer shows the error.
    if (bus.isMapped () && bus.isVersionMismatched ())
        bus.reclaimIfStale (juce::Time::getMillisecondCounterHiRes ());

    const auto letter = juce::String (voiceBusLetter (sendProcessor.getBusIndex ()));
    // The first match wins: a mismatch hides everything else, and a paused send hides both
    // conflicts and readers.
    if (bus.isVersionMismatched ())
    {
        statusText = "Reinstall Quirkstave - version mismatch\n(the installer updates both plugins)";
        statusColour = juce::Colour (0xffef4444);
    }
    else if (! sendProcessor.enabled.load ())
    {
        statusText = "Send paused";
        statusColour = dimText;
    }
    else if (conflicting)
    {
        statusText = "Another Quirkstave Audio Send is sending on bus " + letter + " - pick different buses";
        statusColour = juce::Colour (0xffef4444);
    }
    else if (readerAlive)
    {
        const auto rate = header != nullptr ? (juce::int64) header->sampleRate () : 0;
        statusText = "Connected  -  " + juce::String (rate) + " Hz";
        statusColour = juce::Colour (0xff22c55e);
    }
    else
    {
        statusText = "No Quirkstave on bus " + letter;
        statusColour = juce::Colour (0xffeab308);
    }
    // Runs on every tick, even with the same status, because the meter only moves when paint reads
    // the level again.
    repaint ();
}

} // namespace quirkstave
