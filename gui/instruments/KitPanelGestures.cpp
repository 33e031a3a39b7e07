/*
 * Turns mouse input, menu choices, the rename dialog and timer ticks into edits of the kit.
 * mouseDown looks for a route dot, then a hit region, and either acts at once or records what is
 * being dragged; mouseDrag applies the movement and mouseUp finishes and clears that state. Direct
 * writes to a pad record are made under lockPads, and commit follows once the lock is released.
 * Menus and the dialog answer later through static handlers that test the panel and kit again. The
 * timer retries note releases that found no room and completes note learning.
 */
#include "gui/instruments/BuiltInKitPanel.h"
#include "gui/instruments/KitPanelShared.h"
#include "gui/kit/ConfirmDialog.h"
#include "gui/kit/DeferredRemoval.h"
#include "instruments/BuiltInKit.h"

#include <cmath>

namespace quirkstave
{
using namespace kitpanel;

namespace
{
struct NamedColour
{
    const char* name;
    juce::uint32 argb;
};
// The position in this table fixes the menu id: entry 0 is id 1, entry 11 is id 12.
// buildColourMenu and onColourMenuResult both use the count 12 as a literal, so adding or removing
// a colour means changing them too.
const NamedColour padColours[] = {{"Orange", 0xffe8774a}, {"Yellow", 0xffe0c050}, {"Gold", 0xffc9a94a},
                                  {"Pink", 0xffd86fa6},   {"Red", 0xffe85a5a},    {"Cyan", 0xff4fc1d9},
                                  {"Blue", 0xff3f9fd8},   {"Violet", 0xff9a7be0}, {"Green", 0xff5fd38a},
                                  {"Teal", 0xff3faf8a},   {"Lime", 0xffd0d870},   {"Silver", 0xffc9ced8}};

// Canvas coordinates of the waveform. pressSoundArea and dragSoundArea repeat 388 and 560 as plain
// numbers to turn x into a sample position, so moving or resizing the area means changing those as
// well.
const juce::Rectangle<float> soundArea{388.0f, 80.0f, 560.0f, 138.0f};
} // namespace

// The last step of a direct pad edit. The region is sanitised before publishing, so the published
// pads carry the corrected range. A pad outside 0 to 15, or a null kit, is ignored.
void BuiltInKitPanel::commit (int pad)
{
    if (kit == nullptr || pad < 0 || pad > 15)
        return;
    kit->sanitiseRegion (pad);
    kit->publishPads ();
}

void BuiltInKitPanel::showHint (const juce::String& text)
{
    hintText = text;
    // The hint lasts 3.5 seconds from now; a newer hint replaces the text and starts the time
    // again.
    hintUntil = juce::Time::getMillisecondCounter () + 3500;
    repaint ();
}

// Expiry is decided when the hint is read. The old text stays in hintText, but an empty string is
// returned once the time is up.
juce::String BuiltInKitPanel::getHint () const
{
    return juce::Time::getMillisecondCounter () < hintUntil ? hintText : juce::String ();
}

// The result function gets the chosen item id, or 0 when the menu is closed without a choice, so
// handlers must accept 0. menuShownOverride, when set, receives the menu and the callback in place
// of a real popup.
void BuiltInKitPanel::showMenu (const juce::PopupMenu& menu, std::function<void (int)> result)
{
    if (menuShownOverride)
    {
        menuShownOverride (menu, std::move (result));
        return;
    }
    // showMenuAsync isn't a const method, so it needs a copy of the const menu.
    auto shown = menu;
    shown.showMenuAsync (juce::PopupMenu::Options ().withMousePosition (),
                         [result = std::move (result)] (int id) { result (id); });
}

// Needs a non-null kit; both callers are reached through mouseDown, which has already tested it.
// auditionPad remembers what releaseAudition must let go when the button comes up.
void BuiltInKitPanel::audition (int pad)
{
    kit->queuePadTrigger (pad, true, 0.85f);
    auditionPad = pad;
}

void BuiltInKitPanel::releaseAudition ()
{
    if (auditionPad < 0 || kit == nullptr)
        return;
    // When the release can't be queued, the pad is parked in pendingRelease and timerCallback
    // tries again about 30 times a second until it goes through. Without this the pad would go on
    // sounding.
    if (! kit->queuePadTrigger (auditionPad, false, 0.85f))
    {
        pendingRelease = auditionPad;
        if (! isTimerRunning ())
            startTimer (33);
    }
}

//==============================================================================
void BuiltInKitPanel::mouseMove (const juce::MouseEvent& e)
{
    hoverPosition = toCanvas (e.position);
    repaint ();
}

void BuiltInKitPanel::mouseExit (const juce::MouseEvent&)
{
    // A point at negative coordinates stands for no pointer over the panel.
    hoverPosition = {-100.0f, -100.0f};
    repaint ();
}

void BuiltInKitPanel::mouseDown (const juce::MouseEvent& e)
{
    if (isShowing ())
        grabKeyboardFocus ();
    if (kit == nullptr)
        return;
    const auto p = toCanvas (e.position);
    hoverPosition = p;
    // Dots are tested before the regions, so a press on a dot that overlaps a knob goes to the
    // dot.
    if (pressRouteDot (p, e.mods.isRightButtonDown ()))
        return;
    if (const auto* region = findHitRegion (p))
    {
        const auto copy = *region; // a menu shown below may repaint and rebuild the list
        pressRegion (copy, e, p);
    }
}

// Returns true when a dot was hit, even if there turned out to be nothing to drag, so that the
// press isn't passed on to the control underneath.
bool BuiltInKitPanel::pressRouteDot (juce::Point<float> p, bool rightButton)
{
    for (const auto& dot : routeDots)
    {
        if (dot.position.getDistanceFrom (p) >= 7.0f)
            continue;
        const auto d = dot; // the list is rebuilt by the next paint
        if (rightButton)
        {
            showRouteMenu (d.knobId);
            return true;
        }
        if (! validPad () || currentPadRecord ().routes.empty ())
            return true;
        // The dots come from an earlier paint and the route may have gone since; a negative index
        // means there is nothing to drag.
        const int r = kit->findRoute (currentPad, d.source, kitKnobTarget (d.knobId));
        if (r < 0)
            return true;
        const auto& route = currentPadRecord ().routes[(size_t) r];
        // Packs knob and source into one number: knob 5 with source 2 gives 82, and later 82 / 16
        // = 5 and 82 % 16 = 2. This holds while sources stay below 16; -1 means no drag.
        draggedRoute = d.knobId * 16 + d.source;
        // If this is still false when the button comes up, mouseUp treats the press as a click and
        // flips the route between bipolar and unipolar.
        routeDragMoved = false;
        routeDragStart = p;
        // Centre, value and sign are copied at the press, so the whole drag is measured against
        // the same reference while the dots are rebuilt by repaints.
        routeDragKnobCentre = d.knobCentre;
        routeDragKnobValue = d.knobValue;
        routeDragBipolar = route.bipolar;
        routeDragSign = route.depth >= 0.0f ? 1.0f : -1.0f;
        repaint ();
        return true;
    }
    return false;
}

// Acts on a press by the region's kind; index means a pad, a knob, a source or a packed choice,
// depending on that kind. Buttons and menus act at once, while sliders, knobs and sources set the
// drag fields that mouseDrag and mouseUp read. The region must be a copy, as the caller explains.
void BuiltInKitPanel::pressRegion (const HitRegion& region, const juce::MouseEvent& e, juce::Point<float> p)
{
    const bool right = e.mods.isRightButtonDown ();
    // The first click of a double click has already been handled as a single one, so
    // double-clicking a loaded pad plays it before the rename dialog opens.
    const bool twice = e.getNumberOfClicks () >= 2;
    const int index = region.index;
    switch (region.kind)
    {
        case 1:
            chooseKitToLoad ();
            break;
        case 2:
        {
            SafePanel safe (this);
            showMenu (buildKitMenu (), [safe] (int id) { onKitMenuResult (safe, id); });
            break;
        }
        case 806:
            chooseSoundFolder ();
            break;
        case 803:
            chooseSoundForPad (currentPad);
            break;
        case 805:
            locatePadSound (currentPad);
            break;
        case 3:
        case 4:
            mixerView = region.kind == 4;
            repaint ();
            break;
        case 5:
            if (index != 3 && onSelectInstrument)
                onSelectInstrument (index);
            break;
        case 100:
        {
            // Selected before the button is looked at, so a right click or double click also makes
            // this the current pad.
            currentPad = index;
            if (right)
            {
                SafePanel safe (this);
                showMenu (buildPadMenu (index), [safe, index] (int id) { onPadMenuResult (safe, index, id); });
            }
            else if (twice)
                showRenameDialog (index);
            else if (kit->pad (index).hasSound ())
                audition (index);
            repaint ();
            break;
        }
        case 400:
        case 500:
            if (index >= 0 && index < 16)
            {
                {
                    // The inner braces end the lock before commit runs; the other direct pad edits
                    // below follow the same order.
                    const juce::ScopedLock sl (kit->lockPads ());
                    auto& pad = kit->pad (index);
                    if (region.kind == 400)
                        pad.mute = ! pad.mute;
                    else
                        pad.solo = ! pad.solo;
                }
                commit (index);
            }
            repaint ();
            break;
        case 200:
        case 300:
            currentPad = index;
            if (twice)
            {
                if (index >= 0 && index < 16)
                {
                    {
                        const juce::ScopedLock sl (kit->lockPads ());
                        if (region.kind == 200)
                            kit->pad (index).level = 0.0f;
                        else
                            kit->pad (index).pan = 0.0f;
                    }
                    commit (index);
                }
                repaint ();
            }
            else
            {
                dragKind = region.kind;
                dragIndex = index;
                dragRect = region.bounds;
                // Applies the press position straight away, so a plain click on the slider sets
                // its value without any movement.
                mouseDrag (e);
            }
            break;
        case 900:
            // Nothing is changed yet: the route is made in mouseUp if the source is dropped on a
            // knob.
            draggedModSource = index;
            modDragStart = p;
            break;
        case 600:
            if (right)
                showRouteMenu (index);
            else if (twice)
            {
                setKnobValue (index, knobDefault (index));
                repaint ();
            }
            else
            {
                // Knob drags are relative: the value at the press is kept and the vertical
                // distance is added to it, so the knob doesn't jump when grabbed.
                draggedKnob = index;
                knobDragStartY = p.y;
                knobDragStartValue = getKnobValue (index);
            }
            break;
        case 700:
            if (validPad ())
            {
                // The index packs the setting and its value as selector * 16 + value. Index 18 is
                // selector 1 with value 2, which sets chokeGroup to 2.
                const int selector = index / 16, value = index % 16;
                {
                    const juce::ScopedLock sl (kit->lockPads ());
                    auto& pad = kit->pad (currentPad);
                    if (selector == 0)
                        pad.playMode = value;
                    else if (selector == 1)
                        pad.chokeGroup = value;
                    else if (selector == 2)
                        pad.keyMode = value;
                }
                commit (currentPad);
                repaint ();
            }
            break;
        case 800:
            showColourMenu (currentPad);
            break;
        case 801:
            showRenameDialog (currentPad);
            break;
        case 802:
            showNoteMenu (currentPad);
            break;
        case 804:
            kit->clearPadSound (std::clamp (currentPad, 0, 15));
            repaint ();
            break;
        case 808:
            if (validPad ())
            {
                {
                    const juce::ScopedLock sl (kit->lockPads ());
                    kit->pad (currentPad).filterOn = ! kit->pad (currentPad).filterOn;
                }
                commit (currentPad);
                repaint ();
            }
            break;
        case 809:
            if (twice)
            {
                kit->setMasterLevel (0.0f);
                repaint ();
            }
            else
            {
                dragKind = 809;
                // The value is measured along this fixed track, x from 222 to 326, and not along
                // the bounds of the region that was hit.
                dragRect = {222.0f, 52.0f, 104.0f, 14.0f};
                mouseDrag (e);
            }
            break;
        case 810:
        {
            SafePanel safe (this);
            // Copied now, so the choice goes to the pad the menu was opened for even if the
            // selection changes meanwhile.
            const int pad = currentPad;
            showMenu (buildFilterTypeMenu (pad), [safe, pad] (int id) { onFilterTypeMenuResult (safe, pad, id); });
            break;
        }
        case 811:
            if (twice)
            {
                if (validPad ())
                {
                    {
                        const juce::ScopedLock sl (kit->lockPads ());
                        // A cutoff of 20000 is the right edge of the display and resonance 0 its
                        // lower part, so a double click flattens the curve. filterOn is left as it
                        // is.
                        kit->pad (currentPad).cutoff = 20000.0f;
                        kit->pad (currentPad).resonance = 0.0f;
                    }
                    commit (currentPad);
                }
                repaint ();
            }
            else
            {
                filterDrag = true;
                mouseDrag (e);
            }
            break;
        case 807:
            pressSoundArea (p);
            break;
        default:
            break;
    }
}

// Without a sound, a press opens the file dialog. Otherwise the envelope handles are tried first,
// then the region markers, and a press that hits none of them plays the pad.
void BuiltInKitPanel::pressSoundArea (juce::Point<float> p)
{
    const auto& pad = currentPadRecord ();
    if (! pad.hasSound ())
    {
        chooseSoundForPad (currentPad);
        return;
    }
    const auto h = padEnvelopeHandlePoints (soundArea, pad, *pad.sound);
    // At least 1, so an empty sound doesn't cause a division by zero below.
    const double L = std::max (pad.sound->numSamples, 1);
    // A start at sample 22050 of 44100 lies at 388 + 0.5 * 560 = 668. For the end marker, a
    // regionEnd below 1 stands for the end of the sound.
    const float startX = 388.0f + (float) (pad.regionStart / L) * 560.0f;
    const float endX =
        388.0f + (float) ((pad.regionEnd < 1 ? (double) pad.sound->numSamples : (double) pad.regionEnd) / L) * 560.0f;
    // The handles can lie on top of each other, so the order decides which one is taken: the last
    // one wins, and the hold handle is skipped while hold is practically zero, leaving the press
    // to the attack handle. The stored numbers 1, 2 and 3 are what dragSoundArea reads.
    if (p.getDistanceFrom (h[2]) < 10.0f)
        envelopeHandleDrag = 3;
    else if (pad.hold > 0.0005f && p.getDistanceFrom (h[1]) < 10.0f)
        envelopeHandleDrag = 2;
    else if (p.getDistanceFrom (h[0]) < 10.0f)
        envelopeHandleDrag = 1;
    else if (std::abs (p.x - startX) < 7.0f)
        regionMarkerDrag = 1;
    else if (std::abs (p.x - endX) < 7.0f)
        regionMarkerDrag = 2;
    else
    {
        audition (std::clamp (currentPad, 0, 15));
        repaint ();
    }
}

// Serves one drag at a time, in a fixed order: source, route, knob, filter, slider, then sound
// area. It is also called directly by pressRegion to apply a first click.
void BuiltInKitPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (kit == nullptr)
        return;
    const auto p = toCanvas (e.position);
    hoverPosition = p;
    if (draggedModSource >= 0)
    {
        repaint ();
        return;
    }
    if (draggedRoute >= 0)
    {
        dragRoute (p);
        return;
    }
    if (draggedKnob >= 0)
    {
        // Moving up by 50 adds 50 / 200 = 0.25 to the value at the press; with Shift held the same
        // move adds 0.05.
        const float d = e.mods.isShiftDown () ? 1000.0f : 200.0f;
        setKnobValue (draggedKnob, knobDragStartValue + (knobDragStartY - p.y) / d);
    }
    else if (filterDrag)
    {
        const auto b = filterDisplayBounds;
        // The usable area is inset by 2 on each side. The lower limit of 1 in the divisions below
        // guards against display bounds that are still empty.
        const float iw = std::max (b.getWidth () - 4.0f, 0.0f), ih = std::max (b.getHeight () - 4.0f, 0.0f);
        const float fx = std::clamp ((p.x - b.getX () - 2.0f) / std::max (iw, 1.0f), 0.0f, 1.0f);
        const float fy = std::clamp ((b.getY () + 2.0f + ih - p.y) / std::max (ih, 1.0f), 0.0f, 1.0f);
        if (validPad ())
        {
            {
                const juce::ScopedLock sl (kit->lockPads ());
                auto& pad = kit->pad (currentPad);
                pad.filterOn = true;
                // The horizontal axis is logarithmic: the left edge gives 20, the middle about 632
                // and the right edge 20000.
                pad.cutoff = 20.0f * std::pow (1000.0f, fx);
                // The lower 45 percent of the height gives no resonance; above that it rises in a
                // straight line, so fy = 0.725 gives 0.5 and the top gives 1.
                pad.resonance = std::clamp ((fy - 0.45f) / 0.55f, 0.0f, 1.0f);
            }
            commit (currentPad);
        }
    }
    else if (dragKind != 0)
    {
        const float v = std::clamp ((p.x - dragRect.getX ()) / std::max (dragRect.getWidth (), 1.0f), 0.0f, 1.0f);
        // The track covers -60 to 12, so the middle gives 72 * 0.5 - 60 = -24. Pad levels use the
        // same scale.
        if (dragKind == 809)
            kit->setMasterLevel (72.0f * v - 60.0f);
        else if (dragIndex >= 0 && dragIndex < 16)
        {
            {
                const juce::ScopedLock sl (kit->lockPads ());
                auto& pad = kit->pad (dragIndex);
                // Pan runs from -1 to 1 and snaps to the centre when it is closer than 0.04: v =
                // 0.51 would be 0.02 and becomes 0.
                if (dragKind == 200)
                    pad.level = 72.0f * v - 60.0f;
                else
                    pad.pan = std::abs (2.0f * v - 1.0f) < 0.04f ? 0.0f : 2.0f * v - 1.0f;
            }
            commit (dragIndex);
        }
    }
    else if (! dragSoundArea (p))
        return;
    repaint ();
}

// Returns false when there is no sound or no marker or handle is held, which lets mouseDrag skip
// the repaint.
bool BuiltInKitPanel::dragSoundArea (juce::Point<float> p)
{
    const auto& pad = currentPadRecord ();
    if (! pad.hasSound () || pad.sound->numSamples < 1)
        return false;
    if (regionMarkerDrag == 0 && envelopeHandleDrag == 0)
        return false;
    if (! validPad ())
        return true;
    const int L = pad.sound->numSamples;
    // The pointer may leave the area during a drag, so the position is held between 0 and the
    // sound's length.
    const double pos = std::clamp ((double) (p.x - 388.0f) / 560.0 * L, 0.0, (double) L);
    const int whole = (int) pos;
    {
        const juce::ScopedLock sl (kit->lockPads ());
        auto& edit = kit->pad (currentPad);
        if (regionMarkerDrag == 1)
        {
            const int E = edit.regionEnd < 1 ? L : edit.regionEnd;
            // Keeps the start at least 64 samples before the end: with the end at 1000 it can't go
            // past 936.
            edit.regionStart = std::min (whole, E - 64);
        }
        else if (regionMarkerDrag == 2)
        {
            const int B = edit.regionStart + 64;
            const int c = std::clamp (whole, B, L);
            // Reaching the last sample stores 0, the mark for "up to the end of the sound": in a
            // sound of 1000 samples, 999 becomes 0 while 990 stays 990.
            edit.regionEnd = c >= L - 1 ? 0 : (whole >= B ? std::min (whole, L) : B);
        }
        else
        {
            // Samples are turned into seconds with the sound's own rate, or 44100 if it has none.
            const double sr = edit.sound->sourceSampleRate > 0.0 ? edit.sound->sourceSampleRate : 44100.0;
            // Envelope times count from the region start, not from the start of the file. A start
            // at 22050 and a pointer at 66150 give 1 second at a rate of 44100.
            const float t = (float) std::max ((pos - edit.regionStart) / sr, 0.0);
            // Sustain is read from the height: y = 212 gives 0, y = 150 gives 0.5 and y = 88 gives
            // 1.
            const float s = std::clamp ((212.0f - p.y) / 124.0f, 0.0f, 1.0f);
            // The handles follow each other in time, so the earlier stages are subtracted from the
            // later ones. With attack 0.1 and hold 0.2, a last handle at 0.8 seconds gives a decay
            // of 0.5.
            if (envelopeHandleDrag == 1)
                edit.attack = std::clamp (t, 0.0f, 2.0f);
            else if (envelopeHandleDrag == 2)
                edit.hold = std::clamp (t - edit.attack, 0.0f, 2.0f);
            else
            {
                edit.decay = std::clamp (t - edit.attack - edit.hold, 0.005f, 10.0f);
                edit.sustain = s;
            }
        }
    }
    commit (currentPad);
    return true;
}

void BuiltInKitPanel::mouseUp (const juce::MouseEvent& e)
{
    const auto p = toCanvas (e.position);
    if (draggedModSource >= 0 && kit != nullptr)
    {
        const int source = draggedModSource;
        draggedModSource = -1;
        // Finds the knob under the pointer. Right and bottom edges don't count as inside, so a
        // point on the border of two adjoining knobs belongs to one of them.
        for (const auto& r : hitRegions)
            if (r.kind == 600 && p.x >= r.bounds.getX () && p.y >= r.bounds.getY () && p.x < r.bounds.getRight ()
                && p.y < r.bounds.getBottom ())
            {
                addModulationRoute (source, r.index);
                break;
            }
    }
    draggedModSource = -1;
    // Must run before draggedRoute is cleared, because toggleRouteBipolar unpacks the knob and
    // source from it.
    if (draggedRoute >= 0 && ! routeDragMoved && kit != nullptr)
        toggleRouteBipolar ();
    draggedRoute = -1;
    // Must run before auditionPad is set to -1, since it reads which pad to release from there.
    releaseAudition ();
    auditionPad = -1;
    draggedKnob = -1;
    dragKind = 0;
    regionMarkerDrag = 0;
    envelopeHandleDrag = 0;
    filterDrag = false;
    repaint ();
}

void BuiltInKitPanel::timerCallback ()
{
    // The release waits for room even while the panel is hidden: a pad must not keep sounding.
    if (kit != nullptr && pendingRelease >= 0 && kit->queuePadTrigger (pendingRelease, false, 0.85f))
        pendingRelease = -1;
    if (! isShowing ())
    {
        // A hidden panel rests once nothing waits: its next paint or a held release starts it again.
        if (pendingRelease < 0)
            stopTimer ();
        return;
    }
    if (kit == nullptr)
        return;
    // A count that differs from the one stored when learning began means that a key has been
    // played since. This comes after the isShowing test, so learning waits while the panel is
    // hidden.
    if (learnPad >= 0 && kit->getNoteOnCount () != learnStamp)
    {
        const int n = kit->getLastNote ();
        const int pad = learnPad;
        // Cleared before the note is used, so one key press ends the learning and later notes
        // don't move the pad.
        learnPad = -1;
        if (n >= 0 && pad >= 0 && pad < 16)
        {
            {
                const juce::ScopedLock sl (kit->lockPads ());
                kit->pad (pad).note = n;
            }
            commit (pad);
            showHint (kit->pad (pad).name + " is now on " + kitNoteName (n));
        }
    }
    repaint ();
}

//==============================================================================
juce::PopupMenu BuiltInKitPanel::buildPadMenu (int pad) const
{
    // The ids are matched in onPadMenuResult and don't follow the display order: Locate is 6 and
    // Colour is 7. Without a kit the menu stays empty.
    juce::PopupMenu m;
    if (kit == nullptr)
        return m;
    const auto& p = kit->pad (pad);
    const bool loaded = p.hasSound ();
    m.addItem (1, juce::String::fromUTF8 (loaded ? "Replace sound\xe2\x80\xa6" : "Load sound\xe2\x80\xa6"));
    // Offered just for a pad that remembers a path whose sound isn't loaded.
    if (! loaded && p.missingSoundPath.isNotEmpty ())
        m.addItem (6, juce::String::fromUTF8 ("Locate sound\xe2\x80\xa6"));
    m.addItem (2, juce::String::fromUTF8 ("Rename\xe2\x80\xa6"));
    m.addItem (3, juce::String::fromUTF8 ("Note\xe2\x80\xa6  (") + kitNoteName (p.note) + ")");
    m.addItem (7, "Colour");
    m.addSeparator ();
    // Also enabled when nothing but a missing path is left on the pad.
    m.addItem (4, "Clear sound", loaded || p.missingSoundPath.isNotEmpty ());
    m.addItem (5, "Reset pad");
    return m;
}

juce::PopupMenu BuiltInKitPanel::buildColourMenu (int pad) const
{
    juce::PopupMenu m;
    // Without a kit this is 0, which equals none of the table's opaque colours, so no entry is
    // ticked.
    const auto colour = kit != nullptr ? kit->pad (pad).colour : 0u;
    for (int i = 0; i < 12; ++i)
        m.addColouredItem (i + 1, padColours[i].name, juce::Colour (padColours[i].argb), true,
                           colour == padColours[i].argb);
    return m;
}

juce::PopupMenu BuiltInKitPanel::buildNoteMenu (int pad) const
{
    juce::PopupMenu m;
    const int note = kit != nullptr ? kit->pad (pad).note : -1;
    m.addItem (1, "Learn: play a key");
    m.addSeparator ();
    for (int k = 0; k < 8; ++k)
    {
        juce::PopupMenu sub;
        for (int i = 0; i < 12; ++i)
        {
            // Octave k starts at note 12 + 12 * k, so the menu covers notes 12 to 107. Adding 100
            // gives ids 112 to 207, clear of id 1 for learning; onNoteMenuResult subtracts it
            // again.
            const int n = 12 + 12 * k + i;
            sub.addItem (n + 100, kitNoteName (n), true, n == note);
        }
        m.addSubMenu ("Octave " + juce::String (k), sub);
    }
    return m;
}

juce::PopupMenu BuiltInKitPanel::buildFilterTypeMenu (int pad) const
{
    juce::PopupMenu m;
    // -1 ticks no entry when there is no kit. The ids are the type plus 1, because 0 already means
    // that the menu was closed.
    const int type = kit != nullptr ? kit->pad (pad).filterType : -1;
    for (int i = 0; i < 10; ++i)
        m.addItem (i + 1, filterTypeNames[i], true, i == type);
    return m;
}

void BuiltInKitPanel::showColourMenu (int pad)
{
    SafePanel safe (this);
    showMenu (buildColourMenu (pad), [safe, pad] (int id) { onColourMenuResult (safe, pad, id); });
}

void BuiltInKitPanel::showNoteMenu (int pad)
{
    SafePanel safe (this);
    showMenu (buildNoteMenu (pad), [safe, pad] (int id) { onNoteMenuResult (safe, pad, id); });
}

void BuiltInKitPanel::onPadMenuResult (SafePanel panel, int pad, int id)
{
    if (panel == nullptr || panel->kit == nullptr)
        return;
    auto& kit = *panel->kit;
    switch (id)
    {
        case 1:
            panel->chooseSoundForPad (pad);
            break;
        case 2:
            panel->showRenameDialog (pad);
            break;
        case 3:
            panel->showNoteMenu (pad);
            break;
        case 4:
            kit.clearPadSound (pad);
            break;
        case 5:
            kit.resetPad (pad);
            panel->commit (pad);
            break;
        case 6:
            panel->locatePadSound (pad);
            break;
        case 7:
            panel->showColourMenu (pad);
            break;
        default:
            break;
    }
    if (panel != nullptr)
        panel->repaint ();
}

void BuiltInKitPanel::onColourMenuResult (SafePanel panel, int pad, int id)
{
    // The range test also covers id 0 from a closed menu and keeps id - 1 inside the colour table.
    if (panel == nullptr || panel->kit == nullptr || id < 1 || id > 12 || pad < 0 || pad > 15)
        return;
    {
        const juce::ScopedLock sl (panel->kit->lockPads ());
        panel->kit->pad (pad).colour = padColours[id - 1].argb;
    }
    panel->commit (pad);
    panel->repaint ();
}

void BuiltInKitPanel::onNoteMenuResult (SafePanel panel, int pad, int id)
{
    if (panel == nullptr || panel->kit == nullptr || id <= 0)
        return;
    if (id == 1)
    {
        panel->learnPad = pad;
        // Remembers the count as it stands now, so a key played before learning began isn't taken.
        // Starting to learn for another pad replaces the one that was waiting.
        panel->learnStamp = panel->kit->getNoteOnCount ();
    }
    else if (id >= 100 && pad >= 0 && pad < 16)
    {
        {
            const juce::ScopedLock sl (panel->kit->lockPads ());
            panel->kit->pad (pad).note = std::clamp (id - 100, 0, 127);
        }
        panel->commit (pad);
    }
    panel->repaint ();
}

void BuiltInKitPanel::onFilterTypeMenuResult (SafePanel panel, int pad, int id)
{
    if (panel == nullptr || panel->kit == nullptr || id <= 0 || id > 10 || pad < 0 || pad > 15)
        return;
    {
        const juce::ScopedLock sl (panel->kit->lockPads ());
        panel->kit->pad (pad).filterType = id - 1;
        // Picking a type also switches the filter on, so the choice takes effect without a second
        // click.
        panel->kit->pad (pad).filterOn = true;
    }
    panel->commit (pad);
    panel->repaint ();
}

//==============================================================================
void BuiltInKitPanel::showRenameDialog (int pad)
{
    if (kit == nullptr)
        return;
    // At most one rename dialog exists; an older one is given up before the new one takes its
    // place.
    dismissRenameDialog ();
    auto dialog = std::make_unique<ConfirmDialog> ("Rename pad", "The pad's name shows on the pad and in the mixer.",
                                                   "Rename", 0, "Cancel");
    dialog->addTextField (kit->pad (pad).name, "Name");
    SafePanel safe (this);
    dialog->onResult = [safe, pad] (bool confirmed) { onRenameResult (safe, pad, confirmed); };
    // Taken before the move, as dialog is null afterwards. renameDialog owns the object, while the
    // child list just displays it.
    auto* shown = dialog.get ();
    renameDialog = std::move (dialog);
    addAndMakeVisible (shown);
    shown->setBounds (getLocalBounds ());
    shown->toFront (true);
    // The focus is requested once the dialog has been added and given its bounds, and just if it
    // is really on screen.
    if (auto* field = shown->getTextField (); field != nullptr && shown->isShowing ())
        field->grabKeyboardFocus ();
}

void BuiltInKitPanel::dismissRenameDialog ()
{
    // onRenameResult gets here from inside the dialog's own onResult callback. Destroying the
    // dialog at that moment would also destroy the function being run, so the deletion is put off.
    removeChildAndDeleteLater (*this, renameDialog);
}

void BuiltInKitPanel::onRenameResult (SafePanel panel, int pad, bool confirmed)
{
    if (panel == nullptr)
        return;
    juce::String text;
    // The text has to be read before dismissRenameDialog gives the dialog up.
    if (auto* dialog = dynamic_cast<ConfirmDialog*> (panel->renameDialog.get ()))
        text = dialog->getText ().trim ();
    panel->dismissRenameDialog ();
    // The dialog is closed whatever the answer. A name of nothing but spaces has been trimmed to
    // empty and leaves the old name in place.
    if (! confirmed || text.isEmpty () || panel->kit == nullptr || pad < 0 || pad > 15)
        return;
    {
        const juce::ScopedLock sl (panel->kit->lockPads ());
        // Names are cut to 40 characters.
        panel->kit->pad (pad).name = text.substring (0, 40);
    }
    panel->commit (pad);
    panel->repaint ();
}

//==============================================================================
void BuiltInKitPanel::addModulationRoute (int source, int knobId)
{
    if (kit == nullptr)
        return;
    // A negative target marks a knob that can't be modulated.
    const int target = kitKnobTarget (knobId);
    if (target < 0)
    {
        showHint ("That knob can't be modulated");
        return;
    }
    if (! validPad ())
        return;
    // A new route starts at half depth, and as bipolar for source 3 or target 1. A false result
    // means the pad took no further route.
    if (! kit->setRoute (currentPad, source, target, 0.5f, source == 3 || target == 1))
    {
        showHint ("This pad has 8 routes already");
        return;
    }
    // Targets 3 and 4 act on the filter, so a route to them turns it on if it was off.
    if (target == 3 || target == 4)
    {
        {
            const juce::ScopedLock sl (kit->lockPads ());
            auto& pad = kit->pad (currentPad);
            if (! pad.filterOn)
            {
                pad.filterOn = true;
                // A filter that was off and almost fully open is brought down to 1200: 20000
                // becomes 1200, while 8000 is kept.
                if (pad.cutoff > 19000.0f)
                    pad.cutoff = 1200.0f;
            }
        }
        commit (currentPad);
    }
    showHint (juce::String (sourceMenuName (source)) + " " + juce::String::fromUTF8 ("\xe2\x86\x92 ")
              + juce::String (knobLabels[std::clamp (knobId, 0, 12)]).toLowerCase ());
}

void BuiltInKitPanel::dragRoute (juce::Point<float> p)
{
    // Movement below 3 units still counts as a click. Once passed, the limit is no longer tested,
    // so the drag can come back close to where it began.
    if (! routeDragMoved && p.getDistanceFrom (routeDragStart) < 3.0f)
        return;
    routeDragMoved = true;
    const int source = draggedRoute % 16, target = kitKnobTarget (draggedRoute / 16);
    const auto c = routeDragKnobCentre;
    // The angle around the knob, with 0 straight up and positive to the right; the arguments are
    // swapped for this, and y is turned round because it grows downwards.
    const float a = std::atan2 (p.x - c.x, c.y - p.y);
    const float pi = juce::MathConstants<float>::pi;
    // Maps the knob's sweep of 270 degrees to 0 to 1: straight up gives 0.5, and a pointer level
    // with the centre on the right gives 225 / 270, about 0.83.
    const float t = std::clamp ((a + 0.75f * pi) / (1.5f * pi), 0.0f, 1.0f);
    // The depth is the distance from the knob's value to the pointer: value 0.3 and pointer 0.8
    // give 0.5, and a pointer at 0.1 gives -0.2.
    float depth = t - routeDragKnobValue;
    // For a bipolar route or source 3 just the size follows the pointer; the sign stays as it was
    // at the press.
    if (routeDragBipolar || source == 3)
        depth = std::abs (depth) * routeDragSign;
    if (validPad () && target >= 0)
        kit->setRoute (currentPad, source, target, std::clamp (depth, -1.0f, 1.0f), routeDragBipolar);
    repaint ();
}

void BuiltInKitPanel::toggleRouteBipolar ()
{
    const int source = draggedRoute % 16, target = kitKnobTarget (draggedRoute / 16);
    // Source 3 can't be switched this way; buildRouteMenu leaves out its Bipolar item for the same
    // source.
    if (! validPad () || source == 3)
        return;
    const int r = kit->findRoute (currentPad, source, target);
    if (r < 0)
        return;
    // Copied and not referenced, because setRoute works on the same list of routes.
    const auto route = currentPadRecord ().routes[(size_t) r];
    kit->setRoute (currentPad, source, target, route.depth, ! route.bipolar);
}

juce::PopupMenu BuiltInKitPanel::buildRouteMenu (int knobId) const
{
    juce::PopupMenu m;
    const int target = kitKnobTarget (knobId);
    if (kit == nullptr || target < 0)
        return m;
    const auto& pad = currentPadRecord ();
    // Held in range because findRoute is called with it even when no valid pad is selected.
    const int padIndex = std::clamp (currentPad, 0, 15);
    juce::PopupMenu by;
    // Sources that already drive this knob are disabled here, as they get a submenu of their own
    // below.
    for (int s = 0; s < 4; ++s)
        by.addItem (s + 1, sourceMenuName (s), kit->findRoute (padIndex, s, target) < 0);
    m.addSubMenu ("Modulate by", by);
    for (const auto& route : pad.routes)
    {
        if (route.target != target)
            continue;
        // Ids for existing routes are 100 + 10 * source + action, so Invert for source 2 is 124.
        // Actions must stay below 10 for onRouteMenuResult to split them again.
        const int b = 100 + 10 * route.source;
        // The presets compare the size without the sign, so a depth of -0.5 ticks both "50%" and
        // "Invert". A dragged depth such as 0.37 ticks no preset.
        const float mag = std::abs (route.depth);
        juce::PopupMenu sub;
        sub.addItem (b + 1, "25%", true, std::abs (mag - 0.25f) <= 0.01f);
        sub.addItem (b + 2, "50%", true, std::abs (mag - 0.5f) <= 0.01f);
        sub.addItem (b + 3, "100%", true, std::abs (mag - 1.0f) <= 0.01f);
        sub.addItem (b + 4, "Invert", true, route.depth < 0.0f);
        if (route.source != 3)
            sub.addItem (b + 5, "Bipolar", true, route.bipolar);
        sub.addSeparator ();
        sub.addItem (b + 6, "Remove");
        m.addSubMenu (juce::String (sourceMenuName (route.source)) + "  "
                          + juce::String (juce::roundToInt (route.depth * 100.0f)) + "%",
                      sub);
    }
    return m;
}

void BuiltInKitPanel::showRouteMenu (int knobId)
{
    const int target = kitKnobTarget (knobId);
    if (kit == nullptr || target < 0)
        return;
    SafePanel safe (this);
    const int pad = currentPad;
    showMenu (buildRouteMenu (knobId),
              [safe, pad, target, knobId] (int id) { onRouteMenuResult (safe, pad, target, knobId, id); });
}

void BuiltInKitPanel::onRouteMenuResult (SafePanel panel, int pad, int target, int knobId, int id)
{
    // The answer is dropped if another pad has been selected since the menu opened:
    // addModulationRoute works on currentPad and would otherwise add the route to the wrong pad.
    if (panel == nullptr || panel->kit == nullptr || id == 0 || panel->currentPad != pad)
        return;
    auto& kit = *panel->kit;
    if (id >= 1 && id <= 4)
        panel->addModulationRoute (id - 1, knobId);
    else if (id >= 100 && pad >= 0 && pad < 16)
    {
        const int source = (id - 100) / 10, action = (id - 100) % 10;
        // Looked up again by source and target, since the routes may have changed while the menu
        // was open.
        const int r = kit.findRoute (pad, source, target);
        if (r >= 0)
        {
            const auto route = kit.pad (pad).routes[(size_t) r];
            // The presets keep the direction: choosing 50% on a route of -0.8 gives -0.5.
            const float sign = route.depth >= 0.0f ? 1.0f : -1.0f;
            if (action >= 1 && action <= 3)
                kit.setRoute (pad, source, target,
                              sign
                                  * (action == 1   ? 0.25f
                                     : action == 2 ? 0.5f
                                                   : 1.0f),
                              route.bipolar);
            else if (action == 4)
                kit.setRoute (pad, source, target, -route.depth, route.bipolar);
            else if (action == 5)
                kit.setRoute (pad, source, target, route.depth, ! route.bipolar);
            else if (action == 6)
            {
                {
                    const juce::ScopedLock sl (kit.lockPads ());
                    auto& routes = kit.pad (pad).routes;
                    // Removal edits the list directly, so unlike the setRoute branches it takes
                    // the lock itself and calls commit afterwards.
                    routes.erase (routes.begin () + r);
                }
                panel->commit (pad);
            }
        }
    }
    panel->repaint ();
}

} // namespace quirkstave
