/*
 * Draws a scope view that a timer drives on the message thread. Each tick reads the sample rate,
 * tempo and note data through the feed and optional callbacks, stores them in the shared State,
 * then runs the step for the current mode. A step's result goes to requestRepaint, which decides
 * whether the picture needs drawing again. Wave and XY first copy the audio thread's capture ring,
 * while the other modes work from notes, hits and beats. Mouse presses set drag flags in the same
 * State, which later drag events read and the release clears, and a locked view hands its
 * left-button events to its parent instead.
 */
#include "gui/visualizer/Oscilloscope.h"

#include "gui/visualizer/OscilloscopeState.h"
#include "model/ThreadContract.h"
#include "processor/ScopeCapture.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{

Oscilloscope::Oscilloscope () : st (std::make_unique<State> ())
{
    // An opaque component must paint its whole area, so setBackgroundHidden has to switch this off
    // when the background goes.
    setOpaque (true);
    st->scale = currentUiScale ();
}

Oscilloscope::~Oscilloscope ()
{
    // Runs before the members are destroyed, so no later tick can reach a deleted State.
    stopTimer ();
}

void Oscilloscope::setFeed (ScopeFeed f)
{
    feed = std::move (f);
}

void Oscilloscope::setLockedNote (int noteId, int pitch)
{
    st->lockedNoteId = noteId;
    st->lockedNotePitch = pitch;
    // Equal temperament around note 69 at 440 Hz, where 12 semitones double the frequency: pitch
    // 57 gives 440 * 2^-1 = 220 Hz and pitch 81 gives 880 Hz.
    setNoteFrequency (440.0f * std::pow (2.0f, (float) (pitch - 69) / 12.0f));
}

void Oscilloscope::setNoteFrequency (float hz)
{
    st->noteFrequency = hz;
}

void Oscilloscope::lockToNote (int noteId, int pitch)
{
    // Notes are ignored unless the learn button has armed this. The flag is cleared below, so the
    // first note wins and later ones do not replace it.
    if (! st->learning)
        return;
    st->learning = false;
    st->waveSync = WaveSync::MIDI;
    // From here on tick asks getNoteFrequency for this id, so the live frequency follows the
    // locked note.
    setLockedNote (noteId, pitch);
    repaint ();
}

juce::String Oscilloscope::modeName (Mode mode)
{
    switch (mode)
    {
        case Mode::Wave:
            return "Wave";
        case Mode::XY:
            return "XY";
        case Mode::Groove:
            return "Groove";
        case Mode::Chord:
            return "Chord";
        case Mode::Cymatics:
            return "Cymatics";
    }
    return {};
}

void Oscilloscope::setMode (Mode mode)
{
    st->mode = mode;
    // Drops the stored XY image, so a return to that mode does not start from the old picture.
    st->xyImage = {};
    repaint ();
}

int Oscilloscope::repaintsAsked () const noexcept
{
    // Counts the repaints that requestRepaint issues. Direct repaint calls from the mouse handlers
    // and setters are not included.
    return st->repaints;
}

void Oscilloscope::timerCallback ()
{
    // The time goes in as an argument, so tick does not read a clock itself and can be run with
    // any chosen time.
    tick (juce::Time::getMillisecondCounterHiRes ());
}

void Oscilloscope::tick (double nowMs)
{
    // State is shared with the mouse handlers without a lock, which works because both run on this
    // thread.
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& s = *st;
    // While hidden, nothing is polled, copied or repainted. The groove beat goes back to -1, so
    // the beat from before hiding is not kept.
    if (! isShowing ())
    {
        // The timer keeps running: a minimised window shows again without any visibility change.
        s.lastGrooveBeat = -1.0;
        return;
    }
    // Read again on each visible tick, because the hit margins and size limits below are
    // multiplied by it and the UI scale may change.
    s.scale = currentUiScale ();
    // The feed's functions are optional. Without one, the last known value stays in use.
    if (feed.sampleRate)
        sampleRate = feed.sampleRate ();
    if (feed.tempo)
        bpm = feed.tempo ();
    s.sampleRate = sampleRate;
    s.bpm = bpm;

    // While learning, the focused note is polled as well. A negative id means there is none, and
    // learning stays armed for the next tick.
    if (s.learning && focusNote)
    {
        const auto [id, pitch] = focusNote ();
        if (id >= 0)
            lockToNote (id, pitch);
    }

    // A locked note in MIDI sync supplies the frequency if the callback exists, and otherwise the
    // capture's detected frequency is used. With neither, this stays 0.
    float live = 0.0f;
    if (s.waveSync == WaveSync::MIDI && s.lockedNoteId >= 0 && getNoteFrequency)
        live = getNoteFrequency (s.lockedNoteId);
    else if (feed.capture != nullptr)
        live = (float) feed.capture->currentFrequency.load (std::memory_order_relaxed);
    // Values of 20 Hz or less, including the 0 of no source, leave the previous frequency in
    // place. After 440 Hz, a reading of 0 still keeps 440.
    if (live > 20.0f)
        s.liveFrequency = live;

    // captureStep must come before the Wave and XY steps, since they work on the samples it
    // copies. The other three modes skip the cost of that copy.
    switch (s.mode)
    {
        case Mode::Wave:
            captureStep ();
            waveStep ();
            break;
        case Mode::XY:
            captureStep ();
            xyStep ();
            break;
        case Mode::Groove:
            grooveStep (nowMs);
            break;
        case Mode::Chord:
            chordStep (nowMs);
            break;
        case Mode::Cymatics:
            cymaticsStep (nowMs);
            break;
    }
}

void Oscilloscope::captureStep ()
{
    auto& s = *st;
    // The right channel is copied for XY alone, which plots one channel against the other.
    const bool both = s.mode == Mode::XY;
    if (const auto* c = feed.capture)
    {
        // The index first, then the samples: the audio thread may overwrite a few meanwhile.
        const auto w = c->writeIndex.load (std::memory_order_acquire);
        // The counter is reduced to a position in the ring: with a ring of 8 samples, a count of
        // 19 would give index 3.
        s.writeIndex = (int) (w % (juce::uint32) State::ringSize);
        std::copy (c->left (), c->left () + State::ringSize, s.ringA.begin ());
        if (both)
            std::copy (c->right (), c->right () + State::ringSize, s.ringB.begin ());
        s.processorPlaying = c->playing.load (std::memory_order_relaxed);
        // This position and the beat below form a pair: the ring index before an audio block and
        // the beat at which that block started. Together they tie samples to musical time.
        s.stampRingIndex = (int) (c->ringIndexBeforeBlock.load (std::memory_order_relaxed) % State::ringSize);
        s.stampBeat = c->blockStartBeat.load (std::memory_order_relaxed);
        s.lowestFrequency = (float) c->lowestFrequency.load (std::memory_order_relaxed);
        s.highestFrequency = (float) c->highestFrequency.load (std::memory_order_relaxed);
    }
    // Runs even without a capture, in which case the rings keep their earlier contents.
    s.afterCopy (both);
}

void Oscilloscope::waveStep ()
{
    // The step reports whether its picture changed. False does not rule out a repaint, because
    // requestRepaint also looks at hover, drags and layout.
    requestRepaint (st->waveStep ());
}

void Oscilloscope::xyStep ()
{
    requestRepaint (st->xyStep ());
}

void Oscilloscope::grooveStep (double nowMs)
{
    std::optional<double> beat;
    if (getPlayheadBeat)
        beat = getPlayheadBeat ();
    // The beat is passed on only when there is also a source of hits. Without either callback the
    // step receives no beat.
    requestRepaint (st->grooveStep (getGrooveHits ? beat : std::nullopt, getGrooveHits, nowMs));
}

void Oscilloscope::chordStep (double nowMs)
{
    auto& s = *st;
    // A missing callback yields no pitches and no beats, so values from an earlier tick do not
    // linger. The time signature differs: it keeps its last value.
    s.chordPitches = getChordPitches ? getChordPitches () : std::vector<double> ();
    s.hostBeat = feed.hostPlayingBeat ? feed.hostPlayingBeat () : std::nullopt;
    s.ownBeat = feed.ownPlayingBeat ? feed.ownPlayingBeat () : std::nullopt;
    if (feed.timeSignature)
        std::tie (s.timeSigNumerator, s.timeSigDenominator) = feed.timeSignature ();
    requestRepaint (s.chordStep (nowMs));
}

void Oscilloscope::cymaticsStep (double nowMs)
{
    auto& s = *st;
    const auto pitches = getChordPitches ? getChordPitches () : std::vector<double> ();
    // Without a level source, a middle level of 0.5 stands in.
    const float level = levelNow ? levelNow () : 0.5f;
    // Set before requestRepaint, which compares it with the last drawn colour, so a colour change
    // alone is enough to repaint.
    s.drawColour = s.baseColour ();
    requestRepaint (s.cymaticsStep (pitches, level, nowMs));
}

// Repaints on every call while something is active, then once more when it falls idle, then not at
// all. For example, a forced call sets idleFrames to 0 and repaints, the next quiet call sets it
// to 1 and repaints, and the third returns early.
void Oscilloscope::requestRepaint (bool force)
{
    auto& s = *st;
    // A change of mode, background or bounds counts as activity. The remembered values are updated
    // straight away, so each change counts once.
    bool changed =
        force || s.mode != s.lastMode || s.backgroundHidden != s.lastBackgroundHidden || getBounds () != s.lastBounds;
    s.lastMode = s.mode;
    s.lastBackgroundHidden = s.backgroundHidden;
    s.lastBounds = getBounds ();
    const bool hover = isMouseOverOrDragging (true);
    const bool busy = s.fadeDragging || s.spinDragging || s.orbitDragging;
    // The previous hover state is tested too, so the tick after the pointer leaves still repaints
    // and removes any hover look.
    if (hover || changed || s.lastHover || s.pickerOpen || busy || s.learning || s.drawColour != s.lastDrawColour)
    {
        s.lastDrawColour = s.drawColour;
        s.lastHover = hover;
        s.idleFrames = 0;
        ++s.repaints;
        repaint ();
        return;
    }
    s.lastDrawColour = s.drawColour;
    s.lastHover = hover;
    if (s.idleFrames > 0)
        return;
    s.idleFrames = 1;
    ++s.repaints;
    repaint ();
}

// Keeps a part of the window reachable inside the parent. At scale 1 with the background shown, a
// 300 wide window in a 1000 wide parent may have x from 80 - 300 = -220 to 1000 - 80 = 920.
juce::Rectangle<int> Oscilloscope::constrainBounds (juce::Rectangle<int> r) const
{
    const auto* parent = getParentComponent ();
    if (parent == nullptr)
        return r;
    const float sc = st->scale;
    const bool hidden = st->backgroundHidden;
    // The margin never exceeds the window's own size, so a very small window is simply kept whole.
    const int keepX = std::min ((int) ((hidden ? 40.0f : 80.0f) * sc), r.getWidth ());
    const int keepY = std::min ((int) ((hidden ? 40.0f : 32.0f) * sc), r.getHeight ());
    // jlimit needs its lower limit not to exceed the upper one. For an 80 wide window in a 50 wide
    // parent the limits would be 0 and -30, and std::max raises the second to 0.
    const int x =
        juce::jlimit (keepX - r.getWidth (), std::max (keepX - r.getWidth (), parent->getWidth () - keepX), r.getX ());
    // With the background shown the top edge may not go above the parent. Hidden, a 200 high
    // window at scale 1 may rise to 40 - 200 = -160.
    const int minY = hidden ? keepY - r.getHeight () : 0;
    const int y = juce::jlimit (minY, std::max (minY, parent->getHeight () - keepY), r.getY ());
    return r.withPosition (x, y);
}

void Oscilloscope::parentSizeChanged ()
{
    // A shrinking parent could leave the window out of reach, so the limits are applied again.
    setBounds (constrainBounds (getBounds ()));
}

void Oscilloscope::setBackgroundHidden (bool hidden)
{
    // Must be set before constrainBounds below, which reads it. A window at y = -100 while hidden
    // is moved to y = 0 when the background returns.
    st->backgroundHidden = hidden;
    setOpaque (! hidden);
    setBounds (constrainBounds (getBounds ()));
    // The hidden layout handles no picker clicks, so an open picker could not be closed from
    // there.
    st->pickerOpen = false;
    repaint ();
}

void Oscilloscope::showContextMenu ()
{
    juce::PopupMenu menu;
    menu.addItem (1, st->locked ? "Unlock" : "Lock");
    menu.addItem (2, st->backgroundHidden ? "Show Controls" : "Hide Controls");
    menu.addSeparator ();
    menu.addItem (3, "Close");
    // The menu answers later, when this component may already be gone, so the callback checks a
    // weak reference first.
    juce::WeakReference<Oscilloscope> weak (this);
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (this).withMousePosition (),
                        [weak] (int id)
                        {
                            auto* self = weak.get ();
                            if (self == nullptr)
                                return;
                            if (id == 1)
                                self->st->locked = ! self->st->locked;
                            else if (id == 2)
                                self->setBackgroundHidden (! self->st->backgroundHidden);
                            else if (id == 3 && self->onClose)
                                self->onClose ();
                            self->repaint ();
                        });
}

void Oscilloscope::showModeMenu ()
{
    juce::PopupMenu menu;
    int id = 1;
    // Ids start at 1 because the menu returns 0 when dismissed. The chosen id minus 1 is cast to
    // Mode, so this list must keep the order of the enum's values.
    for (auto m : {Mode::Wave, Mode::XY, Mode::Groove, Mode::Chord, Mode::Cymatics})
        menu.addItem (id++, modeName (m), true, m == st->mode);
    juce::WeakReference<Oscilloscope> weak (this);
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetScreenArea (localAreaToGlobal (st->modeButton)),
                        [weak] (int chosen)
                        {
                            if (auto* self = weak.get (); self != nullptr && chosen >= 1 && chosen <= 5)
                                self->setMode ((Mode) (chosen - 1));
                        });
}

void Oscilloscope::passToParent (const juce::MouseEvent& e, int kind)
{
    auto* parent = getParentComponent ();
    if (parent == nullptr)
        return;
    // The parent expects its own coordinates: with this window at (100, 50), a point at (10, 5)
    // becomes (110, 55).
    const auto event = e.getEventRelativeTo (parent);
    if (kind == 0)
        parent->mouseDown (event);
    else if (kind == 1)
        parent->mouseDrag (event);
    else
        parent->mouseUp (event);
}

void Oscilloscope::mouseDown (const juce::MouseEvent& e)
{
    auto& s = *st;
    const auto p = e.getPosition ();
    const int grow4 = (int) (4.0f * s.scale);
    // Tested before the lock, because this menu holds the Unlock entry and must open on a locked
    // window.
    if (e.mods.isPopupMenu ())
    {
        showContextMenu ();
        return;
    }
    if (s.locked)
    {
        passToParent (e, 0);
        return;
    }
    // Resizing is measured in screen coordinates from the bounds at the press, while moving needs
    // just the point where the window was grabbed.
    const auto startResize = [&]
    {
        s.resizeDragging = true;
        s.dragStartScreen = e.getScreenPosition ();
        s.dragStartBounds = getBounds ();
    };
    const auto startMove = [&]
    {
        s.moveDragging = true;
        s.dragStartInWindow = p;
    };
    const auto startOrbit = [&]
    {
        s.orbitDragging = true;
        s.orbitStart = p;
        s.orbitStartTilt = s.orbitTilt;
        s.orbitStartYaw = s.orbitYaw;
    };
    // This branch returns before the controls are tested, so a click cannot hit one that is not on
    // show. In Chord mode a plain drag orbits, and Shift or the move handle moves the window.
    if (s.backgroundHidden)
    {
        if (s.backgroundToggle.contains (p))
            setBackgroundHidden (false);
        else if (s.resizeGrip.expanded (grow4).contains (p))
            startResize ();
        else if (s.mode == Mode::Chord && ! e.mods.isShiftDown () && ! s.moveHandle.expanded (3).contains (p))
            startOrbit ();
        else
            startMove ();
        return;
    }
    if (s.pickerOpen)
    {
        const auto setCustom = [&]
        {
            s.customColour = juce::Colour::fromHSV (s.pickerHue, s.pickerSaturation, s.pickerValue, 1.0f);
            s.hasCustomColour = true;
            s.xyImage = {};
            repaint ();
        };
        if (s.pickerSquare.contains (p))
        {
            s.squareDragging = true;
            // With the flag already set, mouseDrag computes the colour from this press, so a click
            // without movement picks one too.
            mouseDrag (e);
            setCustom ();
            return;
        }
        if (s.pickerHueBar.contains (p))
        {
            s.hueDragging = true;
            mouseDrag (e);
            setCustom ();
            return;
        }
        if (s.pickerByVolume.contains (p))
        {
            s.colourByVolume = ! s.colourByVolume;
            repaint ();
            return;
        }
        if (s.pickerReset.contains (p))
        {
            // The custom colour itself is kept but no longer used. The XY image is dropped because
            // it was drawn in the old colour.
            s.hasCustomColour = false;
            s.pickerOpen = false;
            s.xyImage = {};
            repaint ();
            return;
        }
        // A press elsewhere closes the picker and still acts on what it hit. The swatch is left
        // out because its own branch below toggles the picker, and closing it here would make that
        // branch open it again.
        if (! s.picker.contains (p) && ! s.swatch.contains (p))
            s.pickerOpen = false;
        repaint ();
    }
    // The same clock that timerCallback passes to tick, so times set by a click and times from a
    // tick can be compared.
    const double now = juce::Time::getMillisecondCounterHiRes ();
    if (s.backgroundToggle.contains (p))
        setBackgroundHidden (true);
    else if (s.closeButton.contains (p))
    {
        if (onClose)
            onClose ();
    }
    else if (s.mode == Mode::Groove && s.sustainBox.contains (p))
        s.setSustain (! s.sustainHits, now);
    else if (s.mode == Mode::Groove && s.fadeSlider.expanded ((int) (6.0f * s.scale)).contains (p))
    {
        // The press already sets the value, and the flag lets the drag continue after the pointer
        // leaves the slider.
        s.fadeDragging = true;
        s.setFadeFromX (p.x);
    }
    else if (s.mode == Mode::Chord && s.syncToggle.expanded (2).contains (p))
        s.setOrbitSync (! s.orbitSync, now);
    else if (s.mode == Mode::Chord && s.spinSlider.expanded ((int) (6.0f * s.scale)).contains (p))
    {
        s.spinDragging = true;
        s.setSpinFromX (p.x);
    }
    else if (s.modeButton.contains (p))
        showModeMenu ();
    else if (s.mode == Mode::Wave && s.learnButton.contains (p))
    {
        if (s.learning)
            s.learning = false;
        else
        {
            s.waveSync = WaveSync::MIDI;
            s.learning = true;
        }
    }
    else if (s.swatch.contains (p))
    {
        s.pickerOpen = ! s.pickerOpen;
        // Loads the custom colour into the picker, so it opens on the colour in use. Without one,
        // the picker keeps its last position.
        if (s.pickerOpen && s.hasCustomColour)
            s.customColour.getHSB (s.pickerHue, s.pickerSaturation, s.pickerValue);
    }
    else
    {
        for (int i = 0; i < 3; ++i)
            if (s.mode == Mode::XY && s.xyPillRects[(size_t) i].contains (p))
            {
                s.xyDragIndex = i;
                // The drag goes on using this rectangle, even when the pointer leaves the pill.
                // The value is the fraction across it: x = 40 on a pill starting at 10 and 120
                // wide gives 30 / 120 = 0.25. The width of at least 1 avoids a division by zero.
                s.xyDragRect = s.xyPillRects[(size_t) i];
                s.setXYParam (i, (float) (p.x - s.xyDragRect.getX ()) / (float) std::max (1, s.xyDragRect.getWidth ()));
                repaint ();
                return;
            }
        for (int i = 0; i < State::cymaticsControls; ++i)
            if (s.mode == Mode::Cymatics && s.cymaticsPillRects[(size_t) i].contains (p))
            {
                s.cymaticsDragIndex = i;
                s.cymaticsDragRect = s.cymaticsPillRects[(size_t) i];
                s.setCymaticsParam (i, (float) (p.x - s.cymaticsDragRect.getX ())
                                           / (float) std::max (1, s.cymaticsDragRect.getWidth ()));
                repaint ();
                return;
            }
        // In Chord mode the display turns the view, so the window has to be moved from an area
        // outside it.
        if (s.mode == Mode::Chord && s.display.contains (p))
        {
            startOrbit ();
            return;
        }
        for (int i = 0; i < 4; ++i)
            if (s.mode == Mode::Wave && s.timebaseButtons[(size_t) i].contains (p))
            {
                // The button index is cast directly, so the buttons must stay in the order of the
                // WaveSync values.
                s.waveSync = (WaveSync) i;
                repaint ();
                return;
            }
        for (int i = 0; i < 5; ++i)
            if (s.mode == Mode::Wave && s.waveSync == WaveSync::Snap && s.divisionButtons[(size_t) i].contains (p))
            {
                s.snapDivision = i;
                repaint ();
                return;
            }
        for (int i = 0; i < 2; ++i)
            if (s.mode == Mode::Wave && s.waveSync == WaveSync::Follow && s.followButtons[(size_t) i].contains (p))
            {
                s.followTop = i == 1;
                repaint ();
                return;
            }
        // Tested last, so a control that overlaps the grip wins. A press that nothing claimed
        // moves the window.
        if (s.resizeGrip.expanded (grow4).contains (p))
            startResize ();
        else
            startMove ();
    }
    repaint ();
}

void Oscilloscope::mouseDrag (const juce::MouseEvent& e)
{
    auto& s = *st;
    const auto p = e.getPosition ();
    if (s.locked)
    {
        passToParent (e, 1);
        return;
    }
    if (s.spinDragging)
        s.setSpinFromX (p.x);
    else if (s.fadeDragging)
        s.setFadeFromX (p.x);
    else if (s.squareDragging || s.hueDragging)
    {
        // The empty checks guard the divisions, as the picker may not have been laid out yet.
        if (s.squareDragging && ! s.pickerSquare.isEmpty ())
        {
            s.pickerSaturation =
                juce::jlimit (0.0f, 1.0f, (float) (p.x - s.pickerSquare.getX ()) / s.pickerSquare.getWidth ());
            // Brightness runs upwards while y runs downwards, hence the subtraction from 1: in a
            // square from y = 20 with height 100, a pointer at y = 45 gives 0.75.
            s.pickerValue =
                juce::jlimit (0.0f, 1.0f, 1.0f - (float) (p.y - s.pickerSquare.getY ()) / s.pickerSquare.getHeight ());
        }
        if (s.hueDragging && ! s.pickerHueBar.isEmpty ())
            s.pickerHue =
                juce::jlimit (0.0f, 1.0f, (float) (p.x - s.pickerHueBar.getX ()) / s.pickerHueBar.getWidth ());
        s.customColour = juce::Colour::fromHSV (s.pickerHue, s.pickerSaturation, s.pickerValue, 1.0f);
        s.hasCustomColour = true;
        s.xyImage = {};
    }
    else if (s.xyDragIndex >= 0)
        s.setXYParam (s.xyDragIndex,
                      (float) (p.x - s.xyDragRect.getX ()) / (float) std::max (1, s.xyDragRect.getWidth ()));
    else if (s.cymaticsDragIndex >= 0)
        s.setCymaticsParam (s.cymaticsDragIndex, (float) (p.x - s.cymaticsDragRect.getX ())
                                                     / (float) std::max (1, s.cymaticsDragRect.getWidth ()));
    else if (s.orbitDragging)
        s.orbitDrag (p);
    else if (s.resizeDragging)
    {
        const auto screen = e.getScreenPosition ();
        // Computed from the size at the press, so rounding does not add up over a drag. At scale
        // 1, pulling a 300 wide window 150 to the left gives 150, which is raised to 200.
        const int w =
            std::max ((int) (200.0f * s.scale), s.dragStartBounds.getWidth () + screen.x - s.dragStartScreen.x);
        const int h =
            std::max ((int) (120.0f * s.scale), s.dragStartBounds.getHeight () + screen.y - s.dragStartScreen.y);
        setBounds (constrainBounds (s.dragStartBounds.withSize (w, h)));
    }
    else if (s.moveDragging)
    {
        if (auto* parent = getParentComponent ())
        {
            // The pointer in the parent minus the grab point is the new top left corner: (500,
            // 300) grabbed at (20, 10) gives (480, 290).
            const auto at = e.getEventRelativeTo (parent).getPosition () - s.dragStartInWindow;
            setBounds (constrainBounds (getBounds ().withPosition (at)));
        }
    }
    repaint ();
}

void Oscilloscope::mouseUp (const juce::MouseEvent& e)
{
    auto& s = *st;
    if (s.locked)
    {
        passToParent (e, 2);
        return;
    }
    s.moveDragging = s.resizeDragging = s.spinDragging = s.fadeDragging = s.orbitDragging = false;
    s.squareDragging = s.hueDragging = false;
    // -1 means that no pill is being dragged, since 0 is a valid index.
    s.xyDragIndex = s.cymaticsDragIndex = -1;
    repaint ();
}

void Oscilloscope::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto& s = *st;
    if (s.locked || s.mode != Mode::Chord || ! s.display.contains (e.getPosition ()))
        return;
    // A double click on the chord display restores the default viewing angle.
    s.orbitTilt = 0.35f;
    s.orbitYaw = 0.0f;
    repaint ();
}

void Oscilloscope::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The base class passes the wheel on to the parent, so it is not swallowed here.
    juce::Component::mouseWheelMove (e, wheel);
}

void Oscilloscope::mouseMove (const juce::MouseEvent& e)
{
    auto& s = *st;
    const auto p = e.getPosition ();
    // Uses the same margin as the grip test in mouseDown, so change the two together.
    if (s.resizeGrip.expanded ((int) (4.0f * s.scale)).contains (p))
        setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
    else if (s.backgroundHidden && ! s.locked && s.moveHandle.contains (p))
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

juce::String Oscilloscope::getTooltip ()
{
    const auto& s = *st;
    const auto p = getMouseXYRelative ();
    if (s.backgroundToggle.contains (p))
        return s.backgroundHidden ? "Show background" : "Hide background";
    // With the background hidden, the tips for the remaining controls are skipped, as those
    // controls take no clicks then.
    if (s.backgroundHidden)
        return s.moveHandle.contains (p) ? "Move (or Shift+drag anywhere)" : juce::String ();
    if (s.closeButton.contains (p))
        return "Close";
    if (s.swatch.contains (p))
        return "Colour";
    // The pills' names are short; their tips say what each does.
    static const char* const cymaticsTips[] = {"Detail: how many intervals shape the plate",
                                               "Settle: higher shakes less and draws sharper lines",
                                               "Tolerance: how far in cents an interval may lie from a simple ratio",
                                               "Sand: the number of grains", "Glow: the haze where the sand gathers"};
    // The pill index selects the tip, so the list needs an entry for each control, in the order of
    // the pills.
    for (int i = 0; i < State::cymaticsControls; ++i)
        if (s.mode == Mode::Cymatics && s.cymaticsPillRects[(size_t) i].contains (p))
            return cymaticsTips[i];
    return {};
}

} // namespace quirkstave
