// The 30 Hz tick: the only place the panel looks at the live system. Every value it reads is one
// atomic word or a copy of a display ring; texts are set only when they change.
#include "gui/kit/UiFonts.h"
#include "gui/voice/PanelMath.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "model/KeySpelling.h"
#include "tools/harmony/PitchNames.h"
#include "voice/Decibels.h"

namespace quirkstave
{
using namespace voicepanel;

// Runs the whole panel refresh in a fixed order. Calibration and learn sweeps move on first, then
// labels and knobs are brought in line with the engine, then the readouts take their samples, and
// one repaint closes the tick. tickDeviceButton runs before tickBusFlags, so the button shows the
// bus flags found on the tick before. The scope runs before the spectrum because both fill the
// same scratch buffer.
void VoiceSettingsComponent::tick ()
{
    auto& recorder = host.inputRecorder ();
    auto& engine = host.voiceEngine ();
    ensureInputRunning ();
    calib.tickCalibrationInput ();
    if (roundTrip.roundTripState != 0)
        measureRoundTrip ();
    // A negative learnRoute means no route is being learned. Otherwise each tick moves the phase
    // one step and sends the matching sweep value to that route.
    if (routing.learnRoute >= 0)
    {
        routing.learnPhase = advanceLearnPhase (routing.learnPhase);
        sendLearnSweep (routing.learnRoute, learnSweepValue (routing.learnPhase));
    }
    {
        auto& calibrator = host.voiceCalibrator ();
        calib.applyFinishedCalibration ();
        const bool running = calibrator.isRunning ();
        // wasCalibrating holds what the last tick saw, so the tick that first finds the run ended
        // still refreshes the status and the page once more.
        if (running || calib.wasCalibrating)
        {
            updateCalibrationStatus ();
            repaint (layout.page);
        }
        calib.wasCalibrating = running;
    }
    // While automatic gain is on, the knob shows the gain it has chosen. It is set without
    // notification, or showing the value would count as the user turning the knob.
    if (recorder.conditioning.autoGain.load ())
        controls.gainKnob.setValue (recorder.conditioning.autoGainDb.load (), juce::dontSendNotification);
    controls.voicelessStarts.setEnabled (engine.routes[(size_t) VoiceEngine::noiseRoute].on.load ());
    const auto status = host.liveStatus ();
    readings.tickLatency ();
    fileInput.tickFile ();
    readings.tickDeviceButton (status);
    {
        // The first match wins: a learn in progress hides everything else, a nonzero bind mode
        // shows a dash even if a key is stored, and a negative key means none has been learned.
        juce::String text;
        if (host.isTuneBindLearning ())
            text = "press a key...";
        else if (host.voiceOptions ().tuneBindMode != 0)
            text = "-";
        else if (host.tuneBindKey () < 0)
            text = "Learn";
        else
            text = keyboardNoteName (host.tuneBindKey ());
        if (controls.learnButton.getButtonText () != text)
            controls.learnButton.setButtonText (text);
        const bool lit = engine.tuneGate.load () && engine.autoTuneAmount.load () > 0.001f;
        // The colour and the repaint are spent only on a change of state. readings.tuneBindLit
        // remembers the last one.
        if (lit != readings.tuneBindLit)
        {
            readings.tuneBindLit = lit;
            controls.learnButton.setColour (juce::TextButton::buttonColourId,
                                            juce::Colour (lit ? 0xff166534 : 0xff1a2235));
            repaint (layout.tunePitchView.expanded (3));
        }
    }
    readings.tickBusFlags (status);
    // Holding either knob stops the update of both, so a drag is not overwritten by the engine's
    // value. The 0.01 tolerance keeps float to double rounding from setting the knobs at every
    // tick.
    if (! controls.lowKnob.isMouseButtonDown () && ! controls.highKnob.isMouseButtonDown ())
    {
        if (std::abs (controls.lowKnob.getValue () - engine.voiceRangeLow.load ()) > 0.01)
            controls.lowKnob.setValue (engine.voiceRangeLow.load (), juce::dontSendNotification);
        if (std::abs (controls.highKnob.getValue () - engine.voiceRangeHigh.load ()) > 0.01)
            controls.highKnob.setValue (engine.voiceRangeHigh.load (), juce::dontSendNotification);
    }
    routing.checkRouteConflicts ();
    readings.tickMeter ();
    teachTriggerTake ();
    trigKit.tickTriggerDiagnosis ();
    if (currentTab == tuneTab)
        matchTunePresetName ();
    readings.tickKeyHistogram ();
    syncOutputMatrix ();
    if (guide.tickGuidedSetup ())
        return; // the ended hold's relayout repaints; the views wait for the next tick
    readings.tickScope ();
    readings.tickSpectrum ();
    // The areas that move at every tick are joined into one rectangle, so whatever lies between
    // them is repainted too. The tune view and the route list join in on their own tabs.
    auto live = layout.levelBar.getUnion (layout.trackDisplay);
    for (const auto& card : {layout.audioCard, layout.vowelCard, layout.pitchCard})
        live = live.getUnion (card);
    if (currentTab == tuneTab)
        live = live.getUnion (layout.tunePitchView);
    if (currentTab == routesTab)
        live = live.getUnion (layout.routeList);
    if (! layout.statusLine.isEmpty ())
        live = live.getUnion (layout.statusLine);
    repaint (live);
}

// Gathers the figures for the latency estimate, sets its label, and measures how fast input really
// arrives. The tooltip is renewed at every tick on the TRIG page but at most every three seconds
// elsewhere, although rateWarnings is worked out each time.
void VoicePanelReadouts::tickLatency ()
{
    auto& recorder = panel.host.inputRecorder ();
    auto& engine = panel.host.voiceEngine ();
    const auto status = panel.host.liveStatus ();
    LatencyInputs in;
    in.standalone = panel.host.isStandalone ();
    in.rate = status.hostSampleRate;
    in.block = status.hostBlockSize;
    // A standalone with an open device takes its rate and block from that device. A plug-in, or a
    // standalone with the device closed, keeps the host's figures.
    if (in.standalone && status.deviceOpen)
        in.rate = status.deviceRate, in.block = status.deviceBlock;
    in.framePeriodMs = engine.getFramePeriodMs ();
    in.noteEntryMode = engine.noteEntryMode.load ();
    in.breathGuard = engine.breathGuard.load ();
    in.velLookaheadMs = engine.velLookaheadMs.load ();
    in.queueAgeMs = status.queueAgeMs;
    in.shortWindow = engine.triggerShortWindow.load () != 0;
    in.trigWait = engine.trigWait.load ();
    const auto* pad = panel.selectedPad ();
    // -1 stands for no selected pad; the tooltip further down then says "pad" instead of a type
    // name.
    in.padType = pad != nullptr ? effectiveTriggerType (*pad) : -1;
    const bool trig = panel.currentTab == VoiceSettingsComponent::trigTab;
    const auto terms = latencyTerms (in, trig);
    const auto label = voicepanel::latencyLabel (terms, trig);
    panel.controls.latencyLabel.setText (label.text, juce::dontSendNotification);
    panel.controls.latencyLabel.setColour (juce::Label::textColourId,
                                           juce::Colour (label.warns ? 0xfff87171 : 0xff64748b));

    // The floor of 1 keeps a recorder without a rate from giving a zero rate. A 400 ms window then
    // expects about 0.4 samples, which fails the test below, so the old ratio stays.
    const double streamRate = std::max (recorder.getSampleRate (), 1.0);
    const double now = juce::Time::getMillisecondCounterHiRes ();
    // The ratio compares samples received with samples due over a window of a little more than 400
    // ms. At 48000 Hz a 410 ms window expects 19680 samples; 9840 received gives 0.5.
    if (now - rateWindowStartMs > 400.0)
    {
        const auto fed = recorder.pluginInputCount.load ();
        // A start time of zero means no window has been opened yet, so the first pass just notes
        // the time and the count.
        if (rateWindowStartMs > 0.0)
        {
            const double expected = (now - rateWindowStartMs) * 0.001 * streamRate;
            if (expected > 1.0)
                measuredRateRatio = (double) (fed - rateWindowStartCount) / expected;
        }
        rateWindowStartMs = now;
        rateWindowStartCount = fed;
    }
    rateWarnings = rateWarningText (streamRate, status.hostSampleRate, recorder.isAnalysisActive (), measuredRateRatio);
    if (trig)
        panel.controls.latencyLabel.setTooltip (triggerLatencyTooltip (
            terms, in.standalone, pad != nullptr ? juce::String (triggerTypeName (in.padType)) : juce::String ("pad")));
    else if (now - lastTooltipMs >= 3000.0)
    {
        lastTooltipMs = now;
        panel.controls.latencyLabel.setTooltip (voiceLatencyTooltip (terms, in.standalone, rateWarnings));
    }
}

void VoicePanelReadouts::tickDeviceButton (const VoicePanelLiveStatus& status)
{
    juce::String text;
    bool live = false;
    if (panel.host.isStandalone ())
    {
        text = "No mic detected - click to select";
        // A MIDI effect, a closed device or one without input channels keeps the "No mic detected"
        // text and the red colour.
        if (! panel.host.isMidiEffect () && status.deviceOpen && status.deviceInputChannels > 0)
        {
            text = "Mic: " + status.deviceName;
            // The buffer is shown in samples and in time: 480 samples at 48000 Hz come to 10 ms.
            // Both figures must be above zero, which also keeps the division valid.
            if (status.deviceBlock > 0 && status.deviceRate > 0.0)
                text << "   buffer " << status.deviceBlock << " ("
                     << formatFixed (status.deviceBlock * 1000.0 / status.deviceRate, 1) << " ms)";
            live = true;
        }
    }
    else
    {
        // These flags are members last written by tickBusFlags, which tick() calls after this
        // method.
        BusStatus s;
        s.sideChainActive = sideChainActive;
        s.busInputActive = busInputActive;
        s.dawInputConnected = dawInputConnected;
        s.busIndex = status.busIndex;
        text = pluginDeviceText (s, panel.host.hostRoutingHint (status.busIndex), status.hostBlockSize,
                                 status.hostSampleRate, live)
                   .text;
    }
    if (text != panel.controls.deviceButton.getButtonText () || live != deviceButtonLive)
    {
        deviceButtonLive = live;
        panel.controls.deviceButton.setButtonText (text);
        panel.controls.deviceButton.setColour (juce::TextButton::textColourOffId,
                                               juce::Colour (live ? 0xff4ade80 : 0xffef4444));
    }
}

// Works out from counters who is feeding the input. A counter that moved since the last tick shows
// activity; one that stands still shows its source has paused or gone.
void VoicePanelReadouts::tickBusFlags (const VoicePanelLiveStatus& status)
{
    // An unmapped bus reads as counter zero. The sender stays alive through two unchanged ticks
    // and is dropped on the third, about a tenth of a second at 30 Hz, so one late update does not
    // make it flicker.
    const auto counter = status.busMapped ? status.senderCounter : 0;
    if (counter != senderCounterSeen)
    {
        senderCounterSeen = counter;
        senderStillTicks = 0;
        senderAlive = true;
    }
    else
    {
        ++senderStillTicks;
        senderAlive = senderStillTicks < 3;
    }
    // The input flags are taken over only if a block was processed since the last tick. Otherwise
    // all three are cleared, as the status would describe an old block.
    if (status.blockCounter != blockCounterSeen)
    {
        sideChainActive = status.inputSource == 1;
        busInputActive = status.inputSource == 2;
        dawInputConnected = status.hostInputConnected;
    }
    else
        sideChainActive = busInputActive = dawInputConnected = false;
    blockCounterSeen = status.blockCounter;
    // The editor's check resets a foreign bus abandoned for two seconds and says whether the line shows.
    busMismatchShown = status.busVersionMismatch && panel.host.checkVoiceBusMismatch ();
    // The comparison must come before the new count is stored. The flag is therefore true for just
    // the tick on which the count changed.
    readerConflictChanged = status.readerConflicts != readerConflictSeen;
    readerConflictSeen = status.readerConflicts;
    senderSampleRate = status.busMapped ? status.senderSampleRate : 0.0;
    // Both rates must be known and the sender alive. The 1 Hz margin lets tiny differences pass,
    // so 44100 against 48000 is a mismatch and 48000 against 48000.5 is not.
    senderRateMismatch = senderAlive && senderSampleRate > 0.0 && status.hostSampleRate > 0.0
                         && std::abs (senderSampleRate - status.hostSampleRate) > 1.0;
}

// Keeps a held peak for the meter and shows the clipping advice while the input is too hot. The
// advice has its own countdown, and the panel is laid out again only when the advice appears or
// goes.
void VoicePanelReadouts::tickMeter ()
{
    auto& recorder = panel.host.inputRecorder ();
    inputPeak = recorder.peakHold.load ();
    // A new or equal peak restarts the hold. After 45 lower ticks, 1.5 seconds at 30 Hz, the held
    // value loses 4 percent per tick and is halved in about 17 ticks.
    if (inputPeak >= heldPeak)
    {
        heldPeak = inputPeak;
        peakHoldTicks = 0;
    }
    else if (++peakHoldTicks > 45)
        heldPeak *= 0.96f;
    bool build = false;
    // A peak at 0.999 or above starts a 60 tick hold. After that the advice is still renewed while
    // the held peak is above -1 dB, a gain of about 0.89.
    if (inputPeak >= 0.999f)
    {
        clipHoldTicks = 60;
        build = true;
    }
    else
    {
        if (clipHoldTicks > 0)
            --clipHoldTicks;
        build = clipHoldTicks > 0 || gainToDecibels (heldPeak, -60.0f) > -1.0f;
    }
    if (! build)
    {
        // The countdown runs only on ticks that do not renew the advice, so the advice stays 90
        // ticks, three seconds at 30 Hz, after its last cause. The relayout comes once, on the
        // step to zero.
        if (clipAdviceTicks > 0 && --clipAdviceTicks == 0)
        {
            panel.resized ();
            panel.repaint ();
        }
        return;
    }
    const auto advice =
        clipAdvice (heldPeak, (float) panel.controls.gainKnob.getValue (), recorder.conditioning.autoGain.load ());
    suggestedCutDb = advice.suggestedCutDb;
    if (panel.controls.clipAdviceLabel.getText () != advice.text)
        panel.controls.clipAdviceLabel.setText (advice.text, juce::dontSendNotification);
    // Read before the countdown is set again, since a zero here is what tells a first appearance
    // from a renewal.
    const bool wasHidden = clipAdviceTicks == 0;
    clipAdviceTicks = 90;
    if (wasHidden)
        panel.resized ();
}

// While detecting, adds the sung pitch to a histogram of the twelve pitch classes, one count per
// tick, so long notes weigh more than short ones.
void VoicePanelReadouts::tickKeyHistogram ()
{
    if (! detecting)
        return;
    auto& engine = panel.host.voiceEngine ();
    const int id = engine.getCurrentNote ();
    const float pitch = engine.displayTracked.load ();
    // A change of note restarts its count and adds nothing. The note then needs two more ticks
    // before it counts, which leaves out brief slips between notes.
    if (id != keyNoteSeen)
    {
        keyNoteSeen = id;
        keyNoteTicks = 0;
        return;
    }
    if (id < 0)
        return;
    ++keyNoteTicks;
    if (keyNoteTicks >= 2 && pitch > 12.0f)
    {
        // The pitch is rounded to the nearest semitone and folded into 0 to 11: 60.6 becomes 61,
        // which gives class 1.
        const int pc = (((int) std::lround (pitch)) % 12 + 12) % 12;
        keyHistogram[(size_t) pc] += 1.0;
        // The tick count passes 2 once per held note, so this counts notes, while keyFramesCounted
        // counts ticks. toggleDetect judges by the notes whether enough was sung.
        if (keyNoteTicks == 2)
            ++keyNotesCounted;
        ++keyFramesCounted;
        if (keyFirstClass < 0)
            keyFirstClass = pc;
        keyLastClass = pc;
        if (keyFramesCounted % 8 == 0)
            panel.repaint (panel.layout.keyChips);
    }
}

// Reduces the latest 1.2 seconds of input, or as much as scopeMaxSamples allows, to a lowest and
// highest sample per pixel column. If scratch is too small for that, the columns of the last tick
// stay.
void VoicePanelReadouts::tickScope ()
{
    auto& recorder = panel.host.inputRecorder ();
    const double rate = recorder.getSampleRate () > 0.0 ? recorder.getSampleRate () : 44100.0;
    const int n = std::min ((int) (1.2 * rate), scopeMaxSamples);
    if ((int) scratch.size () < n)
        return;
    recorder.copyRecentInput (scratch.data (), n);
    scopeColumns = juce::jlimit (1, 1600, panel.layout.trackDisplay.getWidth () - 2);
    scopeSampleCount = n;
    // Samples per column is kept as a fraction, and each column ends where the next begins, so no
    // sample is skipped or used twice. With 57600 samples over 600 columns, column 1 covers
    // samples 96 to 191.
    const double spc = (double) n / scopeColumns;
    for (int j = 0; j < scopeColumns; ++j)
    {
        // The limits start crossed over so the first sample replaces them. A column that gets no
        // samples, possible when there are fewer samples than columns, keeps its low above its
        // high.
        float lo = 1.0f, hi = -1.0f;
        for (int k = (int) (j * spc); k < std::min ((int) ((j + 1) * spc), n); ++k)
            lo = std::min (lo, scratch[(size_t) k]), hi = std::max (hi, scratch[(size_t) k]);
        scopeMin[(size_t) j] = lo;
        scopeMax[(size_t) j] = hi;
    }
}

void VoicePanelReadouts::tickSpectrum ()
{
    auto& recorder = panel.host.inputRecorder ();
    const auto stamp = recorder.inputSampleCount.load ();
    // Without new input since the last pass the bands keep their levels, and the tips below are
    // not rebuilt either.
    if (stamp == spectrumStamp)
        return;
    spectrumStamp = stamp;
    recorder.copyRecentInput (scratch.data (), 1024);
    // The transform writes its result over its input, so the last spectrum has to be cleared
    // before the new samples go in.
    fftBuffer.fill (0.0f);
    // A Hann window fades the 1024 samples to zero at both ends. Without it the cut edges would
    // smear a pure tone over many bands.
    for (int j = 0; j < 1024; ++j)
        fftBuffer[(size_t) j] =
            scratch[(size_t) j] * (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * j / 1023.0));
    fft.performFrequencyOnlyForwardTransform (fftBuffer.data ());
    const double sr = recorder.getSampleRate () > 0.0 ? recorder.getSampleRate () : 44100.0;
    for (int j = 0; j < 28; ++j)
    {
        // Each band takes the strongest of its bins, with end excluded, and smoothBand combines
        // that level with the band's previous one.
        const auto [first, end] = spectrumBandBins (j, sr);
        float m = 0.0f;
        for (int k = first; k < end; ++k)
            m = std::max (m, fftBuffer[(size_t) k]);
        spectrumBands[(size_t) j] = smoothBand (spectrumBands[(size_t) j], spectrumBandLevel (m));
    }
    juce::String tips;
    const auto status = panel.host.liveStatus ();
    // On Linux the low-latency device type is JACK.
    if (panel.host.isStandalone () && ! panel.host.isMidiEffect () && status.deviceType != "JACK")
        tips << ">>> Not on JACK - switch device type in Audio Settings for low latency.\n";
    if (panel.host.voiceEngine ().steadyTone.load ())
        tips << "FEEDBACK SUSPECTED - use headphones or raise the gates.\n";
    if (status.hostedSynthLatency > 2048)
        tips << "Hosted synth adds " << formatGeneral (status.hostedSynthLatency * 1000.0 / sr)
             << " ms internal latency.\n";
    panel.controls.tipsLabel.setText (tips, juce::dontSendNotification);
}

// Refreshes the file strip, its time text and its buttons while the recorder is in file mode. The
// overview is built again only when the view, the file length or the column count differs from
// what it was last built for.
void VoicePanelFileInput::tickFile ()
{
    auto& recorder = panel.host.inputRecorder ();
    if (! recorder.fileMode.load ())
        return;
    const auto length = recorder.fileLength.load ();
    if (length > 0)
    {
        const int columns = std::max (32, panel.layout.fileStrip.getWidth ());
        if (fileViewStart != overviewStart || fileViewEnd != overviewEnd || length != overviewLength
            || columns != overviewColumns)
        {
            recorder.fileOverview (fileViewStart, fileViewEnd, columns, fileOverview);
            overviewStart = fileViewStart, overviewEnd = fileViewEnd, overviewLength = length;
            overviewColumns = columns;
        }
    }
    panel.repaint (panel.layout.fileStrip.expanded (2));
    panel.controls.playButton.setGlyph (recorder.filePlaying.load () ? 1 : 0);
    const auto text = formatClockTime (recorder.filePositionSeconds ()) + " / "
                      + formatClockTime (recorder.fileLengthSeconds ()) + "  "
                      + recorder.getLoadedFile ().getFileName ();
    if (panel.controls.fileTimeLabel.getText () != text)
        panel.controls.fileTimeLabel.setText (text, juce::dontSendNotification);
    // The recorder can gain or lose its file without the switch being touched.
    panel.controls.printButton.setEnabled (length > 0);
}

void VoiceSettingsComponent::matchTunePresetName ()
{
    const int id = controls.tunePresetBox.getSelectedId ();
    // Ids 1 to 6 are the presets compared with the knobs. Once the knobs no longer match, id 0
    // clears the box, without notification so that the clearing does not act as a choice.
    if (id >= 1 && id <= 6
        && ! stillShowsTunePreset (id, (float) controls.autoTuneKnob.getValue (),
                                   (float) controls.retuneKnob.getValue (), (float) controls.flexKnob.getValue (),
                                   (float) controls.humanizeKnob.getValue (), (float) controls.smoothKnob.getValue ()))
        controls.tunePresetBox.setSelectedId (0, juce::dontSendNotification);
}

// The first press starts listening with empty counts; the second stops, works out the key and
// drops the result if too little was sung.
void VoicePanelReadouts::toggleDetect ()
{
    if (! detecting)
    {
        detecting = true;
        // Input that is already on for the monitor is left alone. detectStartedInput records that
        // this method turned the input on, so stopping turns off only what it started.
        if (! panel.host.isPreviewMonitorOn ())
        {
            panel.host.setVoiceInputActive (true);
            detectStartedInput = true;
        }
        keyHistogram.fill (0.0);
        keyFramesCounted = keyNotesCounted = keyNoteTicks = 0;
        // -1 stands for nothing heard yet, so the first sung note counts as a change and the first
        // class is still free to be filled.
        keyNoteSeen = keyFirstClass = keyLastClass = -1;
        keyCandidateCount = 0;
        panel.controls.detectButton.setButtonText ("LISTENING");
        panel.host.showNotice ("Key detect", "Sing a melody - a phrase or two is plenty.");
        return;
    }
    detecting = false;
    panel.controls.detectButton.setButtonText ("DETECT");
    if (detectStartedInput)
    {
        detectStartedInput = false;
        panel.host.setVoiceInputActive (false);
    }
    keyCandidateCount = 0;
    panel.detectKey ();
    const int n = keyNotesCounted;
    // Three notes or fewer discard the candidates detectKey has just found; a fourth is enough to
    // keep them.
    if (n <= 3)
    {
        keyCandidateCount = 0;
        panel.host.showNotice ("Not enough to go on",
                               n > 0 ? "Only " + juce::String (n)
                                           + " notes heard. Sing a phrase or two so the key has something to stand on."
                                     : juce::String ("No sung notes were heard - check the mic and try again."));
    }
    panel.repaint ();
}

void VoicePanelReadouts::detectKey ()
{
    // The first and last classes go in along with the histogram. keyCandidates must have room for
    // every candidate returned.
    const auto found = detectKeyCandidates (keyHistogram, keyFirstClass, keyLastClass);
    keyCandidateCount = (int) found.size ();
    for (size_t i = 0; i < found.size (); ++i)
        keyCandidates[i] = found[i];
}

juce::String VoicePanelReadouts::keyCandidateName (int index) const
{
    if (index < 0 || index >= keyCandidateCount || keyCandidates[(size_t) index].root < 0)
        return {};
    const auto& c = keyCandidates[(size_t) index];
    // Counted as bits, 0xAB5 has 0, 2, 4, 5, 7, 9 and 11 set, the steps of a major scale, and
    // 0x5AD has 0, 2, 3, 5, 7, 8 and 10, those of natural minor. Any scale but 2 is treated as
    // minor.
    const auto mask = (std::uint16_t) (c.scale == 2 ? 0xAB5 : 0x5AD);
    return spellPitchClassInKey (c.root, prefersFlatSpelling (c.root, mask)) + (c.scale == 2 ? " major" : " minor");
}

void VoicePanelReadouts::applyKeyCandidate (int index)
{
    if (index < 0 || index >= keyCandidateCount || keyCandidates[(size_t) index].root < 0)
        return;
    // Taken as a copy, so handlers run by the first box cannot change the scale chosen for the
    // second.
    const auto c = keyCandidates[(size_t) index];
    // Box ids start at 1 because JUCE keeps 0 for no selection, so root 0 selects id 1. The
    // synchronous notification lets the boxes' handlers finish before the notice appears.
    panel.controls.keyBox.setSelectedId (c.root + 1, juce::sendNotificationSync);
    panel.controls.scaleBox.setSelectedId (c.scale, juce::sendNotificationSync);
    panel.host.showNotice ("Key set", panel.keyCandidateName (index) + " - auto-tune targets follow it now.");
}

} // namespace quirkstave
