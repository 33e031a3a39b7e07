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
bool acceptedAudio (const juce::File& f)
{
    return f.hasFileExtension ("wav;aif;aiff;mp3;flac;ogg");
}

bool hit (juce::Rectangle<int> r, juce::Point<int> p)
{
    return ! r.isEmpty () && r.contains (p);
}
} // namespace

double VoiceSettingsComponent::fileXToPosition (int x) const
{
    const auto strip = layout.fileStrip;
    const double w = strip.getWidth () < 2 ? 1.0 : strip.getWidth ();
    return juce::jlimit (
        0.0, 1.0, fileViewStart + (fileViewEnd - fileViewStart) * juce::jlimit (0.0, 1.0, (x - strip.getX ()) / w));
}

void VoiceSettingsComponent::setGateFromDb (int which, float db)
{
    (which == 1 ? gateOnKnob : gateOffKnob).setValue (db, juce::sendNotificationSync);
    repaint (layout.levelBar.expanded (2));
}

void VoiceSettingsComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition ();
    juce::String tip;
    if (hit (layout.recordSegment, p))
        tip = "RECORD: arms a take - it does not start one.\nPress PLAY and the take captures while the transport "
              "runs, printing notes with their pitch curves (and CC/MPE from ROUTES) when you stop.\nTIP: "
              "independent of MONITOR - you can record without hearing yourself, or hear yourself without "
              "recording.";
    else if (hit (layout.monitorSegment, p))
        tip = "MONITOR: hear your input through the synth as you play.\nNothing is captured - this is only "
              "listening.\nTIP: on headphones. Through speakers the synth feeds back into the mic.";
    const bool setupClickable = hoverSetup (p, tip);
    if (getTooltip () != tip)
        setTooltip (tip);
    int band = -1;
    if (spectrumBounds.getWidth () > 0.0f && spectrumBounds.getHeight () > 0.0f
        && spectrumBounds.contains (p.toFloat ()))
        band = juce::jlimit (
            0, 39,
            (int) ((e.position.x - spectrumBounds.getX ()) / std::max (spectrumBounds.getWidth (), 1.0f) * 40.0f));
    if (band != hoverBand)
    {
        hoverBand = band;
        repaint (spectrumBounds.expanded (2.0f).toNearestInt ());
    }
    int routeRow = -1;
    for (int row = 0; currentTab == routesTab && row < VoiceEngine::numRoutes; ++row)
        if (hit (layout.routeRows[(size_t) row], p))
            routeRow = row;
    if (routeRow != hoveredRouteRow)
    {
        hoveredRouteRow = routeRow;
        repaint (layout.routeList);
    }
    const bool grip = hit (layout.grip.expanded (0, 3), p);
    if (grip != gripHover)
    {
        gripHover = grip;
        repaint (layout.grip.expanded (0, 3));
    }
    int splitter = -1;
    for (int i = 0; i < 2; ++i)
        if (hit (layout.splitters[(size_t) i].expanded (3, 0), p))
            splitter = i;
    if (splitter != splitterHover)
    {
        splitterHover = splitter;
        repaint (layout.cardStrip);
    }
    const bool clickable = setupClickable || hit (layout.recordSegment, p) || hit (layout.monitorSegment, p)
                           || (host.inputRecorder ().fileMode.load () && hit (layout.fileStrip, p));
    setMouseCursor (splitter >= 0                  ? juce::MouseCursor::LeftRightResizeCursor
                    : grip                         ? juce::MouseCursor::UpDownResizeCursor
                    : hit (layout.gateDragArea, p) ? juce::MouseCursor::UpDownResizeCursor
                    : clickable                    ? juce::MouseCursor::PointingHandCursor
                                                   : juce::MouseCursor::NormalCursor);
}

void VoiceSettingsComponent::mouseExit (const juce::MouseEvent&)
{
    if (gripHover)
        repaint (layout.grip.expanded (0, 3));
    gripHover = false;
    if (hoverBand >= 0)
        repaint (spectrumBounds.expanded (2.0f).toNearestInt ());
    hoverBand = -1;
    if (hoveredRouteRow >= 0)
        repaint (layout.routeList);
    hoveredRouteRow = -1;
    if (hoveredSetupGroup >= 0)
        repaint ();
    hoveredSetupGroup = -1;
}

void VoiceSettingsComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition ();
    if (currentTab == trigTab && handleTrigPress (p, e.mods.isPopupMenu ()))
        return;
    if (currentTab == calTab && handleSetupPress (p))
        return;
    auto& recorder = host.inputRecorder ();
    waveGateDrag = trackScrubbing = false;
    const bool fileOn = recorder.fileMode.load ();
    if (hit (layout.fileStrip, p) && recorder.fileLength.load () < 1)
    {
        chooser = std::make_unique<juce::FileChooser> ("Choose an audio file", juce::File (),
                                                       "*.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg");
        juce::WeakReference<VoiceSettingsComponent> self (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& c)
                              {
                                  const auto file = c.getResult ();
                                  if (auto* panel = self.get ())
                                      if (file != juce::File () && ! file.isDirectory ())
                                          panel->loadInputFile (file);
                              });
        return;
    }
    for (int i = 0; i < 2; ++i)
        if (hit (layout.splitters[(size_t) i].expanded (3, 0), p))
        {
            auto& o = host.voiceOptions ();
            if (e.getNumberOfClicks () >= 2)
            {
                o.cardAudio = 1.75f, o.cardVowel = 0.7f, o.cardPitch = 1.05f;
                splitterDrag = -1;
            }
            else
            {
                splitterDrag = i;
                dragStartScreen = e.getScreenX ();
                splitterStartWeights = i == 0 ? std::array<float, 2>{o.cardAudio, o.cardVowel}
                                              : std::array<float, 2>{o.cardVowel, o.cardPitch};
            }
            resized ();
            repaint ();
            return;
        }
    if (currentTab == outTab)
        for (int i = 0; i < 3; ++i)
            if (hit (layout.captureCells[(size_t) i], p))
            {
                cycleCaptureCell (i);
                return;
            }
    if (currentTab == tuneTab && ! detecting)
        for (int i = 0; i < keyCandidateCount && i < 3; ++i)
            if (hit (layout.keyChipCells[(size_t) i], p))
            {
                applyKeyCandidate (i);
                return;
            }
    for (int i = 0; i < 2; ++i)
        if (hit (gateHandleBounds[(size_t) i].expanded (3, 0), p))
        {
            gateDrag = i + 1;
            return;
        }
    if (hit (layout.grip.expanded (0, 3), p))
    {
        if (e.getNumberOfClicks () >= 2)
        {
            stripExtraPx = 0;
            host.voiceOptions ().stripPinned = false;
            storeStrip ();
            resized ();
            repaint ();
            return;
        }
        gripDragging = true;
        dragStartScreen = e.getScreenY ();
        dragStartExtra = stripExtraPx;
        return;
    }
    if (showSpectrum && hit (layout.audioBody, p))
        for (int i = 0; i < 2; ++i)
            if (hit (filterHandleBounds[(size_t) i].expanded (4, 0), p))
            {
                filterDrag = i + 1;
                return;
            }
    if (hit (layout.sourceSwitch, p))
    {
        setFileInput (p.x > layout.sourceSwitch.getCentreX ());
        return;
    }
    if (hit (layout.monitorSegment, p))
    {
        if (e.mods.isPopupMenu ())
        {
            showTriggerOutputMenu (1, layout.monitorSegment);
            return;
        }
        const bool on = ! host.isPreviewMonitorOn ();
        host.setLiveMonitoring (on);
        host.setVoiceInputActive (on);
        syncOutputMatrix ();
        repaint (layout.monitorSegment.expanded (2));
        return;
    }
    if (hit (layout.recordSegment, p))
    {
        if (e.mods.isPopupMenu ())
        {
            showTriggerOutputMenu (0, layout.recordSegment);
            return;
        }
        host.setRecordArmed (! host.isRecordArmed ());
        syncOutputMatrix ();
        repaint (layout.recordSegment.expanded (2));
        return;
    }
    if (currentTab == routesTab)
        for (int row = 0; row < (int) routeSlots ().size () && row < VoiceEngine::numRoutes; ++row)
        {
            const int i = routeSlots ()[(size_t) row];
            if (hit (layout.routeMenuButtons[(size_t) row].expanded (4), p))
            {
                showRouteMenu (row, i);
                return;
            }
            if (! layout.routeInvertBoxes[(size_t) row].isEmpty ()
                && hit (layout.routeInvertBoxes[(size_t) row].expanded (3), p))
            {
                auto& invert = host.voiceEngine ().routeInvert[(size_t) i];
                invert = ! invert.load ();
                repaint (layout.routeRows[(size_t) row]);
                return;
            }
            if (hit (layout.routeRows[(size_t) row], p))
            {
                if (selectedRoute != i)
                {
                    selectedRoute = i;
                    refreshRouteDetail ();
                }
                return;
            }
        }
    if (fileOn && hit (layout.fileStrip, p))
    {
        fileDragX = p.x;
        if (e.mods.isPopupMenu ())
        {
            fileLooping = true;
            fileLoopFrom = fileXToPosition (p.x);
        }
        else if (e.mods.isMiddleButtonDown ())
            filePanning = true;
        else
        {
            fileSeeking = true;
            recorder.seekFileFraction (fileXToPosition (p.x));
        }
        repaint (layout.fileStrip.expanded (2));
        return;
    }
    const int step = host.voiceCalibrator ().step.load ();
    if (! hit (layout.gateDragArea, p) || (step != VoiceCalibrator::idle && step != VoiceCalibrator::finished))
        return;
    if (e.mods.isMiddleButtonDown () && fileOn)
    {
        trackScrubbing = true;
        scrubLastX = p.x;
    }
    else if (e.mods.isLeftButtonDown ())
    {
        waveGateDrag = true;
        waveGateRight = p.x > layout.gateDragArea.getCentreX ();
        mouseDrag (e);
    }
}

void VoiceSettingsComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.getPosition ();
    auto& recorder = host.inputRecorder ();
    if (gateDrag != 0)
    {
        const auto M = meterArea ();
        const float db =
            juce::jlimit (0.0f, 1.0f, (e.position.x - M.getX ()) / std::max (M.getWidth (), 1.0f)) * 60.0f - 60.0f;
        setGateFromDb (gateDrag, db);
        return;
    }
    if (splitterDrag >= 0)
    {
        auto& o = host.voiceOptions ();
        const float sum = o.cardAudio + o.cardVowel + o.cardPitch;
        const float available = layout.availableCardWidth < 2 ? 1.0f : (float) layout.availableCardWidth;
        const float s = splitterStartWeights[0] + splitterStartWeights[1];
        const float next = splitterStartWeights[0] + (float) (e.getScreenX () - dragStartScreen) * (sum / available);
        const float a = juce::jlimit (0.35f, s - 0.35f, next);
        if (splitterDrag == 0)
            o.cardAudio = a, o.cardVowel = s - a;
        else
            o.cardVowel = a, o.cardPitch = s - a;
        resized ();
        repaint ();
        return;
    }
    if (gripDragging)
    {
        const int extra = juce::jlimit (0, 2 * px (110), dragStartExtra + (e.getScreenY () - dragStartScreen));
        if (extra != stripExtraPx)
        {
            const int change = extra - stripExtraPx;
            stripExtraPx = extra;
            host.voiceOptions ().stripPinned = true;
            storeStrip ();
            setSize (getWidth (), getHeight () + change);
            resized ();
            repaint ();
        }
        return;
    }
    if (filterDrag != 0)
    {
        const auto C = layout.audioBody;
        const double w = C.getWidth () < 5 ? 1.0 : std::max (C.getWidth () - 4, 1);
        const double b = juce::jlimit (0.0, 1.0, (p.x - (C.getX () + 2)) / w);
        const double f = 60.0 * std::pow (233.33333333333334, b);
        auto& cond = recorder.conditioning;
        if (filterDrag == 1)
        {
            cond.lowCutHz = (float) juce::jlimit (30.0, 800.0, f);
            lowCutKnob.setValue (cond.lowCutHz.load (), juce::dontSendNotification);
        }
        else
        {
            cond.highCutHz = (float) juce::jlimit (1000.0, 16000.0, f);
            highCutKnob.setValue (cond.highCutHz.load (), juce::dontSendNotification);
        }
        repaint (layout.audioCard);
        return;
    }
    const auto length = recorder.fileLength.load ();
    if (fileSeeking && length > 0)
        recorder.seekFileSample ((std::int64_t) ((double) (length - 1) * fileXToPosition (p.x)));
    if (fileLooping && length > 0)
    {
        const double at = fileXToPosition (p.x);
        if (std::abs (at - fileLoopFrom) * recorder.fileLengthSeconds () > 0.05)
        {
            recorder.fileLoopStart = (std::int64_t) (std::min (at, fileLoopFrom) * (double) length);
            recorder.fileLoopEnd = (std::int64_t) (std::max (at, fileLoopFrom) * (double) length);
            recorder.fileLoop = true;
        }
    }
    if (filePanning)
    {
        const double w = layout.fileStrip.getWidth () < 2 ? 1.0 : layout.fileStrip.getWidth ();
        const double shift = (p.x - fileDragX) / w * (fileViewEnd - fileViewStart);
        fileViewStart -= shift, fileViewEnd -= shift;
        if (fileViewStart < 0.0)
            fileViewEnd -= fileViewStart, fileViewStart = 0.0;
        if (fileViewEnd > 1.0)
            fileViewStart = std::max (0.0, fileViewStart - (fileViewEnd - 1.0)), fileViewEnd = 1.0;
        fileDragX = p.x;
    }
    if (fileSeeking || fileLooping || filePanning)
    {
        repaint (layout.fileStrip.expanded (2));
        return;
    }
    if (trackScrubbing)
    {
        // 15 ms of the file per pixel, right is later.
        const double rate = recorder.getSampleRate ();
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
        const auto W = layout.gateDragArea.toFloat ();
        const float v = juce::jlimit (
            0.00025f, 0.9f, std::abs (e.position.y - W.getCentreY ()) / std::max (W.getHeight () * 0.5f - 2.0f, 1.0f));
        const float db = std::max (20.0f * std::log10 (v), -72.0f);
        auto& engine = host.voiceEngine ();
        if (waveGateRight)
        {
            engine.gateOff = v;
            gateOffKnob.setValue (db, juce::dontSendNotification);
        }
        else
        {
            engine.gateOn = v;
            gateOnKnob.setValue (db, juce::dontSendNotification);
        }
        repaint (layout.gateDragArea);
    }
}

void VoiceSettingsComponent::mouseUp (const juce::MouseEvent& e)
{
    if (gripDragging)
        repaint (layout.grip.expanded (0, 3));
    if (splitterDrag >= 0)
        repaint ();
    gripDragging = false;
    splitterDrag = -1;
    gateDrag = filterDrag = 0;
    if (fileLooping && std::abs (e.getPosition ().x - fileDragX) <= 4)
    {
        host.inputRecorder ().fileLoop = false;
        repaint (layout.fileStrip.expanded (2));
    }
    waveGateDrag = trackScrubbing = fileSeeking = fileLooping = filePanning = false;
}

void VoiceSettingsComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (host.inputRecorder ().fileMode.load () && hit (layout.fileStrip, e.getPosition ()))
    {
        fileViewStart = 0.0, fileViewEnd = 1.0;
        repaint (layout.fileStrip.expanded (2));
    }
}

void VoiceSettingsComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto p = e.getPosition ();
    const bool up = wheel.deltaY > 0.0f;
    if (host.inputRecorder ().fileMode.load () && hit (layout.fileStrip, p))
    {
        const double span = juce::jlimit (0.002, 1.0, (fileViewEnd - fileViewStart) * (up ? 0.7407407407407407 : 1.35));
        const double t = juce::jlimit (
            0.0, 1.0, (double) (p.x - layout.fileStrip.getX ()) / std::max (layout.fileStrip.getWidth (), 1));
        const double at = fileXToPosition (p.x);
        fileViewStart = at - t * span;
        fileViewEnd = fileViewStart + span;
        if (fileViewStart < 0.0)
            fileViewEnd -= fileViewStart, fileViewStart = 0.0;
        if (fileViewEnd > 1.0)
            fileViewStart = std::max (0.0, fileViewStart - (fileViewEnd - 1.0)), fileViewEnd = 1.0;
        repaint (layout.fileStrip.expanded (2));
        return;
    }
    if (currentTab == routesTab && routeScrollMax > 0 && hit (layout.routeList, p))
    {
        const int pitch = std::max (px (26), 1);
        routeScroll = juce::jlimit (0, routeScrollMax, routeScroll - (up ? 1 : -1) * pitch) / pitch * pitch;
        resized ();
        repaint ();
        return;
    }
    if (currentTab == tuneTab && hit (layout.tunePitchView, p))
    {
        tuneRollSpan = juce::jlimit (3.0f, 48.0f, tuneRollSpan * (up ? 0.8f : 1.25f));
        repaint (layout.tunePitchView);
        return;
    }
    Component::mouseWheelMove (e, wheel);
}

bool VoiceSettingsComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& f : files)
        if (acceptedAudio (juce::File (f)))
            return true;
    return false;
}

void VoiceSettingsComponent::filesDropped (const juce::StringArray& files, int x, int y)
{
    for (const auto& f : files)
        if (acceptedAudio (juce::File (f)))
        {
            const juce::File file (f);
            // On the TRIG page a file dropped on a pad becomes that pad's one-shot sample.
            if (currentTab == trigTab)
                for (size_t i = 0; i < pads.size () && i < layout.trigPadCells.size (); ++i)
                    if (layout.trigPadCells[i].contains (x, y))
                    {
                        selectPad ((int) i);
                        pads[i].sample = file.getFullPathName ();
                        loadPadSample ((int) i, file);
                        refreshPadControls ();
                        return;
                    }
            loadInputFile (file);
            return;
        }
}

void VoiceSettingsComponent::loadInputFile (const juce::File& file)
{
    if (! acceptedAudio (file))
        return;
    const auto name = file.getFileName ();
    host.showNotice ("Loading " + name + "...", "Long files decode in the background.");
    auto& recorder = host.inputRecorder ();
    const double rate = recorder.getSampleRate () > 0.0 ? recorder.getSampleRate () : 44100.0;
    juce::WeakReference<VoiceSettingsComponent> self (this);
    recorder.loadFileAsync (file, rate,
                            [self, name] (bool ok, juce::String message)
                            {
                                auto* panel = self.get ();
                                if (panel == nullptr)
                                    return;
                                if (! ok)
                                {
                                    panel->host.showNotice ("Could not load " + name, message);
                                    return;
                                }
                                panel->requestFileAnalysis (0);
                                panel->setFileInput (true);
                                panel->host.showNotice ("Loaded: " + name,
                                                        "Play + PRINT, or arm record to place sections at the "
                                                        "playhead.");
                            });
}

void VoiceSettingsComponent::requestFileAnalysis (int attempt)
{
    juce::WeakReference<VoiceSettingsComponent> self (this);
    host.inputRecorder ().analyseLoadedFileAsync (
        256,
        [self, attempt] (std::shared_ptr<std::vector<PitchTracker::Frame>> frames)
        {
            if (auto* panel = self.get ())
                panel->setRangeFromFile (frames.get (), attempt);
        });
}

void VoiceSettingsComponent::setRangeFromFile (const std::vector<PitchTracker::Frame>* frames, int attempt)
{
    if (frames == nullptr || frames->empty ())
    {
        // A long file may still be decoding.
        juce::WeakReference<VoiceSettingsComponent> self (this);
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
    for (const auto& f : *frames)
        if (f.clarity > 0.6f && f.pitchNote > 24.0f && f.pitchNote < 108.0f)
            pitches.push_back (f.pitchNote);
    float lo = 0.0f, hi = 0.0f;
    if (! rangeFromPitches (std::move (pitches), lo, hi))
        return;
    auto& engine = host.voiceEngine ();
    engine.rangeLowNote = lo;
    engine.rangeHighNote = hi;
    host.setProfileRange (lo, hi);
    host.showNotice ("Range set from file", noteName ((int) lo) + " to " + noteName ((int) hi)
                                                + ", with margin. The RANGE knobs on TUNE adjust it.");
}

juce::String VoiceSettingsComponent::routeName (int route)
{
    return routeNames[route < 0 ? 0 : std::min (route, VoiceEngine::numRoutes - 1)];
}

bool VoiceSettingsComponent::isLearnable (int route) const
{
    return isLearnableTarget (host.voiceEngine ().routes[(size_t) juce::jlimit (0, 10, route)].target.load ());
}

void VoiceSettingsComponent::toggleLearn (int route)
{
    if (route == learnRoute)
        learnRoute = -1;
    else
    {
        selectedRoute = learnRoute = route;
        learnPhase = 0.0f;
    }
    updateLearnButtons ();
    repaint ();
}

void VoiceSettingsComponent::sendLearnSweep (int route, float x)
{
    auto& engine = host.voiceEngine ();
    const auto r = (size_t) juce::jlimit (0, 10, route);
    for (const auto& m : learnSweepMessages (engine.routes[r].target.load (), engine.routeCcScope[r].load (), x))
        host.sendTimedMidi (m);
}

void VoiceSettingsComponent::checkRouteConflicts ()
{
    auto& engine = host.voiceEngine ();
    for (int i = 0; i < VoiceEngine::numRoutes - 1; ++i)
    {
        if (! engine.routes[(size_t) i].on.load ())
            continue;
        const int target = engine.routes[(size_t) i].target.load ();
        for (int j = i + 1; j < VoiceEngine::numRoutes; ++j)
        {
            if (! engine.routes[(size_t) j].on.load () || engine.routes[(size_t) j].target.load () != target)
                continue;
            const int victim = j == selectedRoute ? i : j, keeper = victim == i ? j : i;
            engine.routes[(size_t) victim].on = false;
            routeToggles[(size_t) victim].setToggleState (false, juce::dontSendNotification);
            host.showNotice (routeName (victim) + " turned off",
                             routeName (keeper) + " already sends " + destinationName (target)
                                 + ". Two routes on one destination interleave into noise - pick a different CC for "
                                   "one of them.");
            if (currentTab == routesTab)
                refreshRouteDetail ();
            repaint ();
        }
    }
}

juce::PopupMenu VoiceSettingsComponent::buildRouteMenu (int route) const
{
    auto& engine = host.voiceEngine ();
    const auto r = (size_t) juce::jlimit (0, 10, route);
    const bool sweeping = learnRoute == route;
    const int target = engine.routes[r].target.load ();
    juce::PopupMenu menu;
    menu.addItem (1, sweeping ? "Stop sweeping (MIDI Learn)" : "MIDI Learn - sweep this CC",
                  isLearnable (route) || sweeping, sweeping);
    juce::PopupMenu print;
    const std::pair<int, const char*> spacings[] = {{0, "Same as all"},
                                                    {30, "Smooth shapes  33 x/sec"},
                                                    {15, "Normal singing  67 x/sec"},
                                                    {8, "Hard attacks  125 x/sec"},
                                                    {4, "Everything  250 x/sec"}};
    for (int k = 0; k < 5; ++k)
        print.addItem (10 + k, spacings[k].second, true, host.routeSpacingMs (route) == spacings[k].first);
    menu.addSubMenu ("Print detail (this route)", print);
    if (route == VoiceEngine::noiseRoute)
    {
        juce::PopupMenu noise;
        noise.addItem (40, "Balance - proportion of turbulence (default)", true, engine.noiseMode.load () == 0);
        noise.addItem (41, "Amount - scaled by how loud it is", true, engine.noiseMode.load () == 1);
        menu.addSubMenu ("Noise reading", noise);
    }
    juce::PopupMenu release;
    const std::pair<int, const char*> releases[] = {{0, "Hold last value"},          {1, "Drop now"},
                                                    {250, "Hold 250 ms, then drop"}, {500, "Hold 500 ms, then drop"},
                                                    {1000, "Hold 1 s, then drop"},   {2000, "Hold 2 s, then drop"}};
    for (int k = 0; k < 6; ++k)
        release.addItem (30 + k, releases[k].second, true, engine.routeReleaseMs[r].load () == releases[k].first);
    menu.addSubMenu ("When the note ends", release);
    if (target >= 0 && target != 74)
    {
        const int scope = engine.routeCcScope[r].load ();
        juce::PopupMenu channel;
        channel.addItem (21, "Both channels", true, scope == 0 || scope == 1);
        channel.addItem (22, "Global (ch1)", true, scope == 2);
        channel.addItem (23, "Per-note channel", true, scope == 3);
        menu.addSubMenu ("CC channel (this route)", channel);
    }
    menu.addSeparator ();
    menu.addItem (2, "Flip direction", true, engine.routeInvert[r].load ());
    menu.addSeparator ();
    menu.addItem (3, "Remove this route");
    return menu;
}

void VoiceSettingsComponent::showRouteMenu (int row, int route)
{
    if (row < 0 || row >= VoiceEngine::numRoutes)
        return;
    juce::WeakReference<VoiceSettingsComponent> self (this);
    auto menu = buildRouteMenu (route);
    // A menu is a window of its own: it takes the panel's look only when handed it.
    menu.setLookAndFeel (&getLookAndFeel ());
    menu.showMenuAsync (
        juce::PopupMenu::Options ().withTargetScreenArea (localAreaToGlobal (layout.routeMenuButtons[(size_t) row])),
        [self, route] (int item)
        {
            if (auto* panel = self.get ())
                panel->handleRouteMenu (route, item);
        });
}

void VoiceSettingsComponent::handleRouteMenu (int route, int item)
{
    auto& engine = host.voiceEngine ();
    const auto r = (size_t) juce::jlimit (0, 10, route);
    static constexpr int spacings[] = {0, 30, 15, 8, 4};
    static constexpr int releases[] = {0, 1, 250, 500, 1000, 2000};
    if (item == 1)
        toggleLearn (route);
    else if (item == 2)
        engine.routeInvert[r] = ! engine.routeInvert[r].load ();
    else if (item == 3)
    {
        // The route's own row goes, wherever the list moved it while the menu was open; a route
        // no longer listed erases no other row, but is still switched off.
        setRouteEnabled ((int) r, false);
        auto slots = routeSlots ();
        if (const auto at = std::find (slots.begin (), slots.end (), (int) r); at != slots.end ())
        {
            slots.erase (at);
            host.setRouteSlots (slots);
        }
        refreshRouteRows ();
        return;
    }
    else if (item == 40 || item == 41)
        engine.noiseMode = item - 40;
    else if (item >= 30 && item <= 35)
        engine.routeReleaseMs[r] = releases[item - 30];
    else if (item >= 21 && item <= 23)
        engine.routeCcScope[r] = item - 20;
    else if (item >= 10 && item <= 14)
    {
        host.setRouteSpacingMs (route, spacings[item - 10]);
        host.storeRoutePrintRates ();
    }
    else
        return;
    repaint ();
}

void VoiceSettingsComponent::setFileInput (bool on)
{
    auto& recorder = host.inputRecorder ();
    if (recorder.fileMode.exchange (on) != on)
    {
        recorder.filePlaying = false;
        host.releaseVoiceNote ();
    }
    printButton.setEnabled (on && recorder.fileLength.load () > 0);
    refreshListenButton ();
    resized ();
    repaint ();
}

} // namespace quirkstave
