// Pointer handling of the painted parts (source strip, level bar handles, card splitters, strip
// grip, filter handles, waveform gates, FILE strip, capture cells, key chips, route rows) and the
// FILE input: drop, choose, load and the range a file suggests.
#include "gui/voice/PanelMath.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "voice/Decibels.h"

#include <algorithm>

namespace quirkstave
{
using namespace voicepanel;

namespace
{
// Goes by the extension alone, without opening the file. Dragging, dropping and loading share this
// test, so a file that the drag accepts is also accepted by loadInputFile.
bool acceptedAudio (const juce::File& f)
{
    return f.hasFileExtension ("wav;aif;aiff;mp3;flac;ogg");
}

// An empty rectangle never counts as hit. Growing one along a single axis, as the callers do for
// the splitters and the grip, leaves it empty, so a part without an area stays out of reach.
bool hit (juce::Rectangle<int> r, juce::Point<int> p)
{
    return ! r.isEmpty () && r.contains (p);
}
} // namespace

// Turns a panel x into a fraction of the whole file through the visible window. With a strip 400
// px wide showing 0.25 to 0.75, a pointer 100 px in gives 0.25 + 0.5 * 0.25 = 0.375. Pointers
// beyond the strip give the window's edges, and a strip under 2 px counts as 1 px wide to keep the
// division valid.
double VoicePanelFileInput::fileXToPosition (int x) const
{
    const auto strip = panel.layout.fileStrip;
    const double w = strip.getWidth () < 2 ? 1.0 : strip.getWidth ();
    return juce::jlimit (
        0.0, 1.0, fileViewStart + (fileViewEnd - fileViewStart) * juce::jlimit (0.0, 1.0, (x - strip.getX ()) / w));
}

// Goes through the knob with a synchronous notification, so the knob's listeners have run before
// this returns. The gate drag on the waveform works the other way round: it writes the engine and
// moves the knob silently. A which of 1 is the on gate, anything else the off gate.
void VoicePanelPointer::setGateFromDb (int which, float db)
{
    (which == 1 ? panel.controls.gateOnKnob : panel.controls.gateOffKnob).setValue (db, juce::sendNotificationSync);
    panel.repaint (panel.layout.levelBar.expanded (2));
}

// Works out each hover state afresh and compares it with the stored one, so that a move inside the
// same part repaints nothing.
void VoicePanelPointer::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition ();
    juce::String tip;
    if (hit (panel.layout.recordSegment, p))
        tip = "RECORD: arms a take - it does not start one.\nPress PLAY and the take captures while the transport "
              "runs, printing notes with their pitch curves (and CC/MPE from ROUTES) when you stop.\nTIP: "
              "independent of MONITOR - you can record without hearing yourself, or hear yourself without "
              "recording.";
    else if (hit (panel.layout.monitorSegment, p))
        tip = "MONITOR: hear your input through the synth as you play.\nNothing is captured - this is only "
              "listening.\nTIP: on headphones. Through speakers the synth feeds back into the mic.";
    const bool setupClickable = panel.guide.hoverSetup (p, tip);
    if (panel.getTooltip () != tip)
        panel.setTooltip (tip);
    // Stays -1 while the spectrum has no area. Otherwise the width is split into 40 columns: 50 px
    // into a 200 px spectrum is 50 / 200 * 40 = band 10. The right edge would give 40, which the
    // limit brings back to 39.
    int band = -1;
    // The band follows the pointer's column, so a pointer above or below the spectrum still reads its band.
    if (panel.spectrumBounds.getWidth () > 0.0f && panel.spectrumBounds.getHeight () > 0.0f)
        band = juce::jlimit (0, 39,
                             (int) ((e.position.x - panel.spectrumBounds.getX ())
                                    / std::max (panel.spectrumBounds.getWidth (), 1.0f) * 40.0f));
    if (band != hoverBand)
    {
        hoverBand = band;
        panel.repaint (panel.spectrumBounds.expanded (2.0f).toNearestInt ());
    }
    // The tab test sits in the loop condition, so on other tabs the result stays -1 and an old
    // highlight is cleared by the next move. This is the visible row, not the route index that
    // selectedRoute holds.
    int routeRow = -1;
    for (int row = 0; panel.currentTab == VoiceSettingsComponent::routesTab && row < VoiceEngine::numRoutes; ++row)
        if (hit (panel.layout.routeRows[(size_t) row], p))
            routeRow = row;
    if (routeRow != panel.routing.hoveredRouteRow)
    {
        panel.routing.hoveredRouteRow = routeRow;
        panel.repaint (panel.layout.routeList);
    }
    // The 3 px margin matches the one in mouseDown. Change both together, or the grip will light
    // up where a press does not take it.
    const bool grip = hit (panel.layout.grip.expanded (0, 3), p);
    if (grip != gripHover)
    {
        gripHover = grip;
        panel.repaint (panel.layout.grip.expanded (0, 3));
    }
    int splitter = -1;
    for (int i = 0; i < 2; ++i)
        if (hit (panel.layout.splitters[(size_t) i].expanded (3, 0), p))
            splitter = i;
    if (splitter != splitterHover)
    {
        splitterHover = splitter;
        panel.repaint (panel.layout.cardStrip);
    }
    // The loop stops at the shorter of the pad list and the cell list, since both are indexed with
    // the same number.
    bool padCell = false;
    if (panel.currentTab == VoiceSettingsComponent::trigTab)
    {
        padCell = hit (panel.layout.trigNewPadCell, p);
        for (size_t i = 0; i < panel.trigKit.pads.size () && i < panel.layout.trigPadCells.size (); ++i)
            padCell = padCell || hit (panel.layout.trigPadCells[i], p);
    }
    const bool clickable = setupClickable || padCell || hit (panel.layout.recordSegment, p)
                           || hit (panel.layout.monitorSegment, p)
                           || (panel.host.inputRecorder ().fileMode.load () && hit (panel.layout.fileStrip, p));
    // The order is the priority where parts overlap: a splitter wins over the grip, the grip over
    // the gate area, and the pointing hand comes last.
    panel.setMouseCursor (splitter >= 0                        ? juce::MouseCursor::LeftRightResizeCursor
                          : grip                               ? juce::MouseCursor::UpDownResizeCursor
                          : hit (panel.layout.gateDragArea, p) ? juce::MouseCursor::UpDownResizeCursor
                          : clickable                          ? juce::MouseCursor::PointingHandCursor
                                                               : juce::MouseCursor::NormalCursor);
}

// No further move arrives once the pointer has left, so the highlights have to be dropped here.
void VoicePanelPointer::mouseExit (const juce::MouseEvent&)
{
    if (gripHover)
        panel.repaint (panel.layout.grip.expanded (0, 3));
    gripHover = false;
    if (hoverBand >= 0)
        panel.repaint (panel.spectrumBounds.expanded (2.0f).toNearestInt ());
    hoverBand = -1;
    if (panel.routing.hoveredRouteRow >= 0)
        panel.repaint (panel.layout.routeList);
    panel.routing.hoveredRouteRow = -1;
    // The hovered group has no rectangle of its own at hand here, so the whole panel is repainted.
    if (panel.guide.hoveredSetupGroup >= 0)
        panel.repaint ();
    panel.guide.hoveredSetupGroup = -1;
}

// A chain of hit tests in which the first match takes the press and returns, so the order decides
// between overlapping parts. A press that begins a drag only sets its state here; mouseDrag acts
// on that state and mouseUp clears it. The TRIG and setup pages are asked first and can consume
// the press.
void VoicePanelPointer::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition ();
    if (panel.currentTab == VoiceSettingsComponent::trigTab && panel.trigKit.handleTrigPress (p, e.mods.isPopupMenu ()))
        return;
    if (panel.currentTab == VoiceSettingsComponent::calTab && panel.guide.handleSetupPress (p))
        return;
    auto& recorder = panel.host.inputRecorder ();
    waveGateDrag = trackScrubbing = false;
    const bool fileOn = recorder.fileMode.load ();
    // With no file loaded the strip acts as a button that opens the file chooser.
    if (hit (panel.layout.fileStrip, p) && recorder.fileLength.load () < 1)
    {
        // The panel owns the chooser because launchAsync returns at once. A local object would be
        // destroyed while the dialog is still open.
        panel.chooser = std::make_unique<juce::FileChooser> ("Choose an audio file", juce::File (),
                                                             "*.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg");
        // The panel can be deleted while the dialog is open. The weak reference then yields null
        // and the choice is dropped.
        juce::WeakReference<VoiceSettingsComponent> self (&panel);
        panel.chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                    [self] (const juce::FileChooser& c)
                                    {
                                        const auto file = c.getResult ();
                                        // A cancelled dialog returns an empty File, which must not
                                        // reach the loader.
                                        if (auto* alive = self.get ())
                                            if (file != juce::File () && ! file.isDirectory ())
                                                alive->loadInputFile (file);
                                    });
        return;
    }
    for (int i = 0; i < 2; ++i)
        if (hit (panel.layout.splitters[(size_t) i].expanded (3, 0), p))
        {
            auto& o = panel.host.voiceOptions ();
            // A double click restores the default weights, which add up to 3.5: the audio card
            // gets half of the width, the vowel card a fifth and the pitch card three tenths.
            // Clearing the drag keeps movement before the release from changing them again.
            if (e.getNumberOfClicks () >= 2)
            {
                o.cardAudio = 1.75f, o.cardVowel = 0.7f, o.cardPitch = 1.05f;
                splitterDrag = -1;
            }
            else
            {
                splitterDrag = i;
                dragStartScreen = e.getScreenX ();
                // Splitter 0 lies between audio and vowel, splitter 1 between vowel and pitch.
                // Only the two neighbours' weights are kept, as the third card does not change
                // during the drag.
                splitterStartWeights = i == 0 ? std::array<float, 2>{o.cardAudio, o.cardVowel}
                                              : std::array<float, 2>{o.cardVowel, o.cardPitch};
            }
            panel.resized ();
            panel.repaint ();
            return;
        }
    if (panel.currentTab == VoiceSettingsComponent::outTab)
        for (int i = 0; i < 3; ++i)
            if (hit (panel.layout.captureCells[(size_t) i], p))
            {
                panel.controls.cycleCaptureCell (i);
                return;
            }
    // The chips do not react while a detection is running, and at most three candidates can be
    // picked.
    if (panel.currentTab == VoiceSettingsComponent::tuneTab && ! panel.readings.detecting)
        for (int i = 0; i < panel.readings.keyCandidateCount && i < 3; ++i)
            if (hit (panel.layout.keyChipCells[(size_t) i], p))
            {
                panel.applyKeyCandidate (i);
                return;
            }
    for (int i = 0; i < 2; ++i)
        if (hit (panel.gateHandleBounds[(size_t) i].expanded (3, 0), p))
        {
            // Stored as index plus one because 0 means no drag. Handle 0 thus becomes 1, the on
            // gate in setGateFromDb. The press alone changes no value.
            gateDrag = i + 1;
            return;
        }
    if (hit (panel.layout.grip.expanded (0, 3), p))
    {
        // A double click takes back both things a grip drag sets, the extra height and the pin.
        if (e.getNumberOfClicks () >= 2)
        {
            panel.layouter.stripExtraPx = 0;
            panel.host.voiceOptions ().stripPinned = false;
            panel.layouter.storeStrip ();
            panel.resized ();
            panel.repaint ();
            return;
        }
        gripDragging = true;
        // Measured on the screen, because the drag resizes the panel and the panel's own
        // coordinates could shift under the pointer.
        dragStartScreen = e.getScreenY ();
        dragStartExtra = panel.layouter.stripExtraPx;
        return;
    }
    // The filter handles can be taken only while the spectrum is shown. As with the gates, 1 is
    // the low cut, 2 the high cut and 0 no drag.
    if (panel.showSpectrum && hit (panel.layout.audioBody, p))
        for (int i = 0; i < 2; ++i)
            if (hit (panel.filterHandleBounds[(size_t) i].expanded (4, 0), p))
            {
                filterDrag = i + 1;
                return;
            }
    if (hit (panel.layout.sourceSwitch, p))
    {
        // The right half of the switch selects the file, the left half the microphone.
        panel.setFileInput (p.x > panel.layout.sourceSwitch.getCentreX ());
        return;
    }
    if (hit (panel.layout.monitorSegment, p))
    {
        if (e.mods.isPopupMenu ())
        {
            panel.showTriggerOutputMenu (1, panel.layout.monitorSegment);
            return;
        }
        // Read once before the two calls, so both receive the same state even if the first one
        // changes what isPreviewMonitorOn reports.
        const bool on = ! panel.host.isPreviewMonitorOn ();
        panel.host.setLiveMonitoring (on);
        panel.host.setVoiceInputActive (on);
        panel.syncOutputMatrix ();
        panel.repaint (panel.layout.monitorSegment.expanded (2));
        return;
    }
    if (hit (panel.layout.recordSegment, p))
    {
        if (e.mods.isPopupMenu ())
        {
            panel.showTriggerOutputMenu (0, panel.layout.recordSegment);
            return;
        }
        panel.host.setRecordArmed (! panel.host.isRecordArmed ());
        panel.syncOutputMatrix ();
        panel.repaint (panel.layout.recordSegment.expanded (2));
        return;
    }
    if (panel.currentTab == VoiceSettingsComponent::routesTab)
        for (int row = 0; row < (int) panel.routeSlots ().size () && row < VoiceEngine::numRoutes; ++row)
        {
            // The visible row and the route behind it are different numbers: rectangles are looked
            // up by row, engine settings and the selection by i.
            const int i = panel.routeSlots ()[(size_t) row];
            if (hit (panel.layout.routeMenuButtons[(size_t) row].expanded (4), p))
            {
                panel.showRouteMenu (row, i);
                return;
            }
            // Emptiness is tested before the box grows. An empty box expanded by 3 on all sides
            // would become a 6 by 6 px area that takes presses.
            if (! panel.layout.routeInvertBoxes[(size_t) row].isEmpty ()
                && hit (panel.layout.routeInvertBoxes[(size_t) row].expanded (3), p))
            {
                auto& invert = panel.host.voiceEngine ().routeInvert[(size_t) i];
                invert = ! invert.load ();
                panel.repaint (panel.layout.routeRows[(size_t) row]);
                return;
            }
            // The row comes after its menu button and invert box, because it would otherwise take
            // the presses on them that fall inside its rectangle.
            if (hit (panel.layout.routeRows[(size_t) row], p))
            {
                if (panel.routing.selectedRoute != i)
                {
                    panel.routing.selectedRoute = i;
                    panel.refreshRouteDetail ();
                }
                return;
            }
        }
    if (fileOn && hit (panel.layout.fileStrip, p))
    {
        // Start point in pixels, used for the pan distance and for telling a click from a loop
        // drag in mouseUp. The loop's own start is held as a file fraction.
        fileDragX = p.x;
        if (e.mods.isPopupMenu ())
        {
            fileLooping = true;
            fileLoopFrom = panel.fileInput.fileXToPosition (p.x);
        }
        else if (e.mods.isMiddleButtonDown ())
            filePanning = true;
        else
        {
            fileSeeking = true;
            recorder.seekFileFraction (panel.fileInput.fileXToPosition (p.x));
        }
        panel.repaint (panel.layout.fileStrip.expanded (2));
        return;
    }
    // The gates can be dragged on the waveform only while the calibrator is idle or finished. In
    // any other step the press is ignored.
    const int step = panel.host.voiceCalibrator ().step.load ();
    if (! hit (panel.layout.gateDragArea, p) || (step != VoiceCalibrator::idle && step != VoiceCalibrator::finished))
        return;
    if (e.mods.isMiddleButtonDown () && fileOn)
    {
        trackScrubbing = true;
        scrubLastX = p.x;
    }
    else if (e.mods.isLeftButtonDown ())
    {
        waveGateDrag = true;
        waveGateRight = p.x > panel.layout.gateDragArea.getCentreX ();
        // The press is handed on as a drag at once, so that a plain click sets the level without
        // any movement.
        panel.mouseDrag (e);
    }
}

// Carries on whichever drag mouseDown began. The states are checked in a fixed order and each
// branch returns once it has done its work.
void VoicePanelPointer::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.getPosition ();
    auto& recorder = panel.host.inputRecorder ();
    if (gateDrag != 0)
    {
        const auto M = panel.painter.meterArea ();
        // The bar is linear in decibels from -60 to 0. A pointer a quarter of the way along gives
        // 0.25 * 60 - 60 = -45 dB.
        const float db =
            juce::jlimit (0.0f, 1.0f, (e.position.x - M.getX ()) / std::max (M.getWidth (), 1.0f)) * 60.0f - 60.0f;
        setGateFromDb (gateDrag, db);
        return;
    }
    if (splitterDrag >= 0)
    {
        auto& o = panel.host.voiceOptions ();
        const float sum = o.cardAudio + o.cardVowel + o.cardPitch;
        const float available = panel.layout.availableCardWidth < 2 ? 1.0f : (float) panel.layout.availableCardWidth;
        const float s = splitterStartWeights[0] + splitterStartWeights[1];
        // Pixels become weight through the total: with weights adding up to 3.5 over 700 px, one
        // pixel is 0.005, so 40 px to the right takes audio from 1.75 to 1.95 and vowel from 0.7
        // to 0.5. Counting from the starting weights avoids drift, and a pointer that overshoots
        // picks the splitter up again on its way back.
        const float next = splitterStartWeights[0] + (float) (e.getScreenX () - dragStartScreen) * (sum / available);
        // Each of the two cards keeps at least 0.35. Their sum s stays the same, which also keeps
        // the total and the weight per pixel constant during the drag.
        const float a = juce::jlimit (0.35f, s - 0.35f, next);
        if (splitterDrag == 0)
            o.cardAudio = a, o.cardVowel = s - a;
        else
            o.cardVowel = a, o.cardPitch = s - a;
        panel.resized ();
        panel.repaint ();
        return;
    }
    if (gripDragging)
    {
        const int extra = juce::jlimit (0, 2 * panel.px (110), dragStartExtra + (e.getScreenY () - dragStartScreen));
        if (extra != panel.layouter.stripExtraPx)
        {
            // The panel grows by the same amount as the strip. Going from 40 to 55 extra pixels
            // makes it 15 px taller.
            const int change = extra - panel.layouter.stripExtraPx;
            panel.layouter.stripExtraPx = extra;
            panel.host.voiceOptions ().stripPinned = true;
            panel.layouter.storeStrip ();
            panel.setSize (panel.getWidth (), panel.getHeight () + change);
            panel.resized ();
            panel.repaint ();
        }
        return;
    }
    if (filterDrag != 0)
    {
        const auto C = panel.layout.audioBody;
        const double w = C.getWidth () < 5 ? 1.0 : std::max (C.getWidth () - 4, 1);
        // The body is inset by 2 px on each side and the frequency scale is logarithmic: the left
        // end is 60 Hz, the middle about 917 Hz and the right end 14000 Hz.
        const double b = juce::jlimit (0.0, 1.0, (p.x - (C.getX () + 2)) / w);
        const double f = 60.0 * std::pow (233.33333333333334, b);
        auto& cond = recorder.conditioning;
        // The low cut ends at 800 Hz and the high cut starts at 1000 Hz, so a drag cannot make
        // them cross. The knobs are set without notification because the value has already been
        // written.
        if (filterDrag == 1)
        {
            cond.lowCutHz = (float) juce::jlimit (30.0, 800.0, f);
            panel.controls.lowCutKnob.setValue (cond.lowCutHz.load (), juce::dontSendNotification);
        }
        else
        {
            cond.highCutHz = (float) juce::jlimit (1000.0, 16000.0, f);
            panel.controls.highCutKnob.setValue (cond.highCutHz.load (), juce::dontSendNotification);
        }
        panel.repaint (panel.layout.audioCard);
        return;
    }
    const auto length = recorder.fileLength.load ();
    // Uses length - 1, so the right end of the file lands on the last sample and not one past it.
    if (fileSeeking && length > 0)
        recorder.seekFileSample ((std::int64_t) ((double) (length - 1) * panel.fileInput.fileXToPosition (p.x)));
    if (fileLooping && length > 0)
    {
        const double at = panel.fileInput.fileXToPosition (p.x);
        // A loop is set only once it is longer than 0.05 s. In a 10 s file, 0.2 to 0.204 is 0.04 s
        // and is ignored, while 0.2 to 0.21 is 0.1 s and counts. Minimum and maximum let the drag
        // run either way, and the loop is switched on after both ends are written.
        if (std::abs (at - fileLoopFrom) * recorder.fileLengthSeconds () > 0.05)
        {
            recorder.fileLoopStart = (std::int64_t) (std::min (at, fileLoopFrom) * (double) length);
            recorder.fileLoopEnd = (std::int64_t) (std::max (at, fileLoopFrom) * (double) length);
            recorder.fileLoop = true;
        }
    }
    if (filePanning)
    {
        const double w = panel.layout.fileStrip.getWidth () < 2 ? 1.0 : panel.layout.fileStrip.getWidth ();
        // Dragging right moves the window to earlier positions, so the picture follows the
        // pointer.
        const double shift = (p.x - fileDragX) / w * (panel.fileInput.fileViewEnd - panel.fileInput.fileViewStart);
        panel.fileInput.fileViewStart -= shift, panel.fileInput.fileViewEnd -= shift;
        // Past an edge the window is pushed back at its full width: -0.1 to 0.3 becomes 0 to 0.4.
        // The end has to be corrected first, while the start still holds the overshoot.
        if (panel.fileInput.fileViewStart < 0.0)
            panel.fileInput.fileViewEnd -= panel.fileInput.fileViewStart, panel.fileInput.fileViewStart = 0.0;
        if (panel.fileInput.fileViewEnd > 1.0)
            panel.fileInput.fileViewStart =
                std::max (0.0, panel.fileInput.fileViewStart - (panel.fileInput.fileViewEnd - 1.0)),
            panel.fileInput.fileViewEnd = 1.0;
        // Moved along so that the next event adds only its own distance.
        fileDragX = p.x;
    }
    if (fileSeeking || fileLooping || filePanning)
    {
        panel.repaint (panel.layout.fileStrip.expanded (2));
        return;
    }
    if (trackScrubbing)
    {
        // 15 ms of the file per pixel, right is later.
        const double rate = recorder.getSampleRate ();
        // Needs a loaded file and a known sample rate. At 44100 Hz a move of 10 px is 0.15 s, or
        // 6615 samples, counted from the current file position and kept within the file.
        if (length >= 1 && rate > 0.0)
        {
            const auto moved =
                recorder.filePosition.load () + (std::int64_t) std::llround ((p.x - scrubLastX) * 0.015 * rate);
            recorder.seekFileSample (juce::jlimit<std::int64_t> (0, length - 1, moved));
        }
        scrubLastX = p.x;
        return;
    }
    if (waveGateDrag)
    {
        const auto W = panel.layout.gateDragArea.toFloat ();
        // The distance from the centre line is the amplitude, the same above and below. In an area
        // 104 px high the usable half is 50 px, so 5 px from the centre is 0.1, or -20 dB.
        const float v = juce::jlimit (
            0.00025f, 0.9f, std::abs (e.position.y - W.getCentreY ()) / std::max (W.getHeight () * 0.5f - 2.0f, 1.0f));
        // The smallest amplitude, 0.00025, is slightly below -72 dB, so the knob's value is held
        // at -72.
        const float db = std::max (20.0f * std::log10 (v), -72.0f);
        auto& engine = panel.host.voiceEngine ();
        if (waveGateRight)
        {
            // The engine takes the linear amplitude and the knob decibels. The knob stays silent
            // so that its value is not written back over v.
            engine.gateOff = v;
            panel.controls.gateOffKnob.setValue (db, juce::dontSendNotification);
        }
        else
        {
            engine.gateOn = v;
            panel.controls.gateOnKnob.setValue (db, juce::dontSendNotification);
        }
        panel.repaint (panel.layout.gateDragArea);
    }
}

void VoicePanelPointer::mouseUp (const juce::MouseEvent& e)
{
    if (gripDragging)
        panel.repaint (panel.layout.grip.expanded (0, 3));
    if (splitterDrag >= 0)
        panel.repaint ();
    gripDragging = false;
    splitterDrag = -1;
    gateDrag = filterDrag = 0;
    // A right press released within 4 px of its start counts as a click and switches the loop off.
    // This must run before fileLooping is cleared below.
    if (fileLooping && std::abs (e.getPosition ().x - fileDragX) <= 4)
    {
        panel.host.inputRecorder ().fileLoop = false;
        panel.repaint (panel.layout.fileStrip.expanded (2));
    }
    waveGateDrag = trackScrubbing = fileSeeking = fileLooping = filePanning = false;
}

// Shows the whole file again.
void VoicePanelPointer::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (panel.host.inputRecorder ().fileMode.load () && hit (panel.layout.fileStrip, e.getPosition ()))
    {
        panel.fileInput.fileViewStart = 0.0, panel.fileInput.fileViewEnd = 1.0;
        panel.repaint (panel.layout.fileStrip.expanded (2));
    }
}

void VoicePanelPointer::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto p = e.getPosition ();
    const bool up = wheel.deltaY > 0.0f;
    if (panel.host.inputRecorder ().fileMode.load () && hit (panel.layout.fileStrip, p))
    {
        // The two factors are reciprocals, so one step in and one step out give the same span
        // again unless a limit was reached. The window never gets narrower than 0.002 of the file.
        const double span = juce::jlimit (0.002, 1.0,
                                          (panel.fileInput.fileViewEnd - panel.fileInput.fileViewStart)
                                              * (up ? 0.7407407407407407 : 1.35));
        const double t = juce::jlimit (0.0, 1.0,
                                       (double) (p.x - panel.layout.fileStrip.getX ())
                                           / std::max (panel.layout.fileStrip.getWidth (), 1));
        // Must be read before the window changes. The point under the pointer then stays in place:
        // zooming in from the full view at a quarter of the strip gives about 0.065 to 0.806, with
        // 0.25 still under the pointer. Only the edge corrections below can shift it.
        const double at = panel.fileInput.fileXToPosition (p.x);
        panel.fileInput.fileViewStart = at - t * span;
        panel.fileInput.fileViewEnd = panel.fileInput.fileViewStart + span;
        if (panel.fileInput.fileViewStart < 0.0)
            panel.fileInput.fileViewEnd -= panel.fileInput.fileViewStart, panel.fileInput.fileViewStart = 0.0;
        if (panel.fileInput.fileViewEnd > 1.0)
            panel.fileInput.fileViewStart =
                std::max (0.0, panel.fileInput.fileViewStart - (panel.fileInput.fileViewEnd - 1.0)),
            panel.fileInput.fileViewEnd = 1.0;
        panel.repaint (panel.layout.fileStrip.expanded (2));
        return;
    }
    if (panel.currentTab == VoiceSettingsComponent::routesTab && panel.routing.routeScrollMax > 0
        && hit (panel.layout.routeList, p))
    {
        const int pitch = std::max (panel.px (26), 1);
        // Dividing and multiplying by the row height snaps the offset down to whole rows: with a
        // height of 26, an offset of 100 becomes 78.
        panel.routing.routeScroll =
            juce::jlimit (0, panel.routing.routeScrollMax, panel.routing.routeScroll - (up ? 1 : -1) * pitch) / pitch
            * pitch;
        panel.resized ();
        panel.repaint ();
        return;
    }
    if (panel.currentTab == VoiceSettingsComponent::tuneTab && hit (panel.layout.tunePitchView, p))
    {
        // 0.8 and 1.25 are reciprocals too, so opposite steps cancel out within the limits.
        panel.tuneRollSpan = juce::jlimit (3.0f, 48.0f, panel.tuneRollSpan * (up ? 0.8f : 1.25f));
        panel.repaint (panel.layout.tunePitchView);
        return;
    }
    // Unused wheel movement goes to the base class, which passes it to the parent, so a
    // surrounding view can scroll. The qualified name bypasses the panel's own override.
    panel.juce::Component::mouseWheelMove (e, wheel);
}

// One usable file is enough to accept the drag; filesDropped then picks it out.
bool VoicePanelPointer::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& f : files)
        if (acceptedAudio (juce::File (f)))
            return true;
    return false;
}

// Takes the first usable file and ignores the rest.
void VoicePanelPointer::filesDropped (const juce::StringArray& files, int x, int y)
{
    for (const auto& f : files)
        if (acceptedAudio (juce::File (f)))
        {
            const juce::File file (f);
            // On the TRIG page a file dropped on a pad becomes that pad's one-shot sample.
            if (panel.currentTab == VoiceSettingsComponent::trigTab)
                for (size_t i = 0; i < panel.trigKit.pads.size () && i < panel.layout.trigPadCells.size (); ++i)
                    if (panel.layout.trigPadCells[i].contains (x, y))
                    {
                        panel.trigKit.selectPad ((int) i);
                        panel.trigKit.pads[i].sample = file.getFullPathName ();
                        panel.loadPadSample ((int) i, file);
                        panel.refreshPadControls ();
                        return;
                    }
            // Also reached on the TRIG page when the drop misses the pads.
            panel.loadInputFile (file);
            return;
        }
}

// Returns before the file is loaded; the rest happens in the callback. There the panel may be
// gone, and a failure shows the loader's message and leaves the input mode as it was.
void VoicePanelFileInput::loadInputFile (const juce::File& file)
{
    if (! acceptedAudio (file))
        return;
    const auto name = file.getFileName ();
    panel.host.showNotice ("Loading " + name + "...", "Long files decode in the background.");
    auto& recorder = panel.host.inputRecorder ();
    // Falls back to 44100 Hz while the recorder has no sample rate yet.
    const double rate = recorder.getSampleRate () > 0.0 ? recorder.getSampleRate () : 44100.0;
    juce::WeakReference<VoiceSettingsComponent> self (&panel);
    recorder.loadFileAsync (file, rate,
                            [self, name] (bool ok, juce::String message)
                            {
                                auto* alive = self.get ();
                                if (alive == nullptr)
                                    return;
                                if (! ok)
                                {
                                    alive->host.showNotice ("Could not load " + name, message);
                                    return;
                                }
                                // The order of load and switch matters: setFileInput enables the
                                // print button from the file length, so it is called only after a
                                // successful load.
                                alive->requestFileAnalysis (0);
                                alive->setFileInput (true);
                                alive->host.showNotice ("Loaded: " + name,
                                                        "Play + PRINT, or arm record to place sections at the "
                                                        "playhead.");
                            });
}

// The attempt number travels through the callback into setRangeFromFile, which uses it to limit
// the retries.
void VoicePanelFileInput::requestFileAnalysis (int attempt)
{
    juce::WeakReference<VoiceSettingsComponent> self (&panel);
    panel.host.inputRecorder ().analyseLoadedFileAsync (
        256,
        [self, attempt] (std::shared_ptr<std::vector<PitchTracker::Frame>> frames)
        {
            if (auto* alive = self.get ())
                alive->setRangeFromFile (frames.get (), attempt);
        });
}

void VoicePanelFileInput::setRangeFromFile (const std::vector<PitchTracker::Frame>* frames, int attempt)
{
    if (frames == nullptr || frames->empty ())
    {
        // A long file may still be decoding.
        juce::WeakReference<VoiceSettingsComponent> self (&panel);
        // Attempts run from 0 to 8, so there are at most nine analyses with eight waits of 900 ms
        // between them. After that it gives up without a notice and the range stays as it was.
        if (attempt < 8)
            juce::Timer::callAfterDelay (900,
                                         [self, attempt]
                                         {
                                             if (auto* p = self.get ())
                                                 p->requestFileAnalysis (attempt + 1);
                                         });
        return;
    }
    std::vector<float> pitches;
    // Only clearly pitched frames strictly between notes 24 and 108 count, which keeps noise and
    // stray detections out of the range.
    for (const auto& f : *frames)
        if (f.clarity > 0.6f && f.pitchNote > 24.0f && f.pitchNote < 108.0f)
            pitches.push_back (f.pitchNote);
    float lo = 0.0f, hi = 0.0f;
    // If no range can be made from these pitches, the current one is kept.
    if (! rangeFromPitches (std::move (pitches), lo, hi))
        return;
    auto& engine = panel.host.voiceEngine ();
    engine.voiceRangeLow = lo;
    engine.voiceRangeHigh = hi;
    panel.host.setProfileRange (lo, hi);
    panel.host.showNotice ("Range set from file", noteName ((int) lo) + " to " + noteName ((int) hi)
                                                      + ", with margin. The RANGE knobs on TUNE adjust it.");
}

void VoicePanelFileInput::setFileInput (bool on)
{
    auto& recorder = panel.host.inputRecorder ();
    // exchange returns the previous mode, so playback stops and the held note is released only on
    // a real change. The part below runs every time, because a new file can arrive while file mode
    // is already on and the print button must follow its length.
    if (recorder.fileMode.exchange (on) != on)
    {
        recorder.filePlaying = false;
        panel.host.releaseVoiceNote ();
    }
    const juce::Colour lit (0x4022c55e), unlit (0xff1a2235);
    panel.controls.micButton.setColour (juce::TextButton::buttonColourId, on ? unlit : lit);
    panel.controls.fileButton.setColour (juce::TextButton::buttonColourId, on ? lit : unlit);
    panel.controls.printButton.setEnabled (on && recorder.fileLength.load () > 0);
    panel.refreshListenButton ();
    panel.resized ();
    panel.repaint ();
}

} // namespace quirkstave
