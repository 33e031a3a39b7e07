// The tempo display of the header and its tap pad.
#include "appearance/Theme.h"
#include "gui/editor/HeaderWidgets.h"
#include "gui/kit/UiFonts.h"
#include "gui/kit/WindowEvents.h"
#include "settings/UiScale.h"

#include <cmath>
#include <utility>

namespace quirkstave
{
namespace
{
// Steps and taps are clamped to these bounds, while a typed number outside them is refused. A
// wheel step of 5 from 998 ends at 999, but typing 1200 leaves the tempo as it was.
constexpr double minimumBpm = 20.0, maximumBpm = 999.0;
const juce::Colour amber (0xfff59e0b);

double clampBpm (double v) noexcept
{
    return juce::jlimit (minimumBpm, maximumBpm, v);
}

// The hit test and the painting both take the width of the minus and plus zones from here, so what
// is drawn and what reacts stay together at each UI scale.
float zoneWidth () noexcept
{
    return 22.0f * currentUiScale ();
}
} // namespace

// The editor is made once and stays a hidden child until startEditing shows it over the painted
// number.
BpmDisplay::BpmDisplay () : field (std::make_unique<juce::TextEditor> ())
{
    setTooltip ("Tempo - click the number to type one");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    auto& editor = *field;
    editor.setMultiLine (false, false);
    editor.setReturnKeyStartsNewLine (false);
    editor.setJustification (juce::Justification::centred);
    editor.setBorder ({0, 0, 0, 0});
    editor.setIndents (0, 0);
    editor.setSelectAllWhenFocused (true);
    // Digits and a dot rule out signs and exponents, and eight characters have room for a tempo
    // with four decimals such as 120.1234.
    editor.setInputRestrictions (8, "0123456789.");
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0d1117));
    editor.setColour (juce::TextEditor::outlineColourId, amber);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, amber);
    editor.setColour (juce::TextEditor::textColourId, amber);
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x66f59e0b));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    // Return keeps the typed number and Escape drops it. Leaving the field counts as Return,
    // except while the window's own focus is still on its way back.
    editor.onReturnKey = [this] { finishEditing (true); };
    editor.onEscapeKey = [this] { finishEditing (false); };
    editor.onFocusLost = [this]
    {
        // The field hears of a loss after the fact: it may have the focus again by then.
        if (! focusComingBack && ! field->hasKeyboardFocus (true))
            finishEditing (true);
    };
    addChildComponent (editor);
}

BpmDisplay::~BpmDisplay ()
{
    stopTimer ();
    // The wait begun in startEditing may still be running, and the desktop keeps a plain pointer
    // to its listeners. Removing one that is not registered does nothing.
    juce::Desktop::getInstance ().removeFocusChangeListener (this);
}

// Ends the wait that startEditing began. The first focus change that is not the field's own closes
// it, whether or not the field then takes the focus.
void BpmDisplay::globalFocusChanged (juce::Component* focused)
{
    // The field's own focus is not the window's return: that comes as a focus elsewhere in it.
    if (! focusComingBack || focused == field.get ())
        return;
    // The wait is closed before the field grabs the focus below, because that grab is itself a
    // focus change. From here on a focus loss commits the edit again.
    focusComingBack = false;
    juce::Desktop::getInstance ().removeFocusChangeListener (this);
    if (lastPress () != pressBeforeEditing)
        return; // the user clicked somewhere: the focus goes where the click sent it
    auto* top = getTopLevelComponent ();
    // The focus is claimed only from nothing, from the window itself or from something inside it,
    // so a component in another window keeps it.
    if (isEditing () && (focused == nullptr || focused == top || top->isParentOf (focused)))
        field->grabKeyboardFocus ();
}

void BpmDisplay::handOverQueuedWindowEvents ()
{
    // The window's focus comes back as an event that a paint's wait can take into the
    // connection's queue, where JUCE does not look before the next event arrives: the first typed
    // key, which would then go where the focus was before the menu. Until it has come, the queue
    // is handed on every few milliseconds (for two seconds at most).
    wakeQueuedWindowEvents ();
    // The delayed call can fire after the display has gone, so it holds a safe pointer instead of
    // this.
    juce::Component::SafePointer<BpmDisplay> safe (this);
    juce::Timer::callAfterDelay (15,
                                 [safe]
                                 {
                                     auto* d = safe.getComponent ();
                                     // The rounds stop as soon as globalFocusChanged or
                                     // finishEditing clears the flag. The time limit ends only the
                                     // rounds: the listener stays until one of those two removes
                                     // it.
                                     if (d != nullptr && d->focusComingBack
                                         && juce::Time::getMillisecondCounter () - d->focusWaitStartedMs < 2000)
                                         d->handOverQueuedWindowEvents ();
                                 });
}

juce::Time BpmDisplay::lastPress ()
{
    return juce::Desktop::getInstance ().getMainMouseSource ().getLastMouseDownTime ();
}

// The result is both a zone's name and the sign of its step. At scale 1 and a width of 120, x
// below 22.5 gives -1, x above 97.5 gives 1, and both edges belong to the number. If the zones
// overlap in a narrow display, the left one wins.
int BpmDisplay::zoneAt (float x) const noexcept
{
    const float z = zoneWidth (), w = juce::jmax ((float) getWidth () - 1.0f, 0.0f);
    if (x < z + 0.5f)
        return -1;
    if (x > w + 0.5f - z)
        return 1;
    return 0;
}

// Single way in for a tempo set by the user, whether stepped, typed or tapped. It neither checks
// the range nor repaints, so callers do both. The state is updated before the callback, which may
// therefore read it.
void BpmDisplay::applyOwn (double bpm)
{
    ownBpm = bpm;
    followsProcessor = false;
    if (onBpmChanged)
        onBpmChanged (ownBpm);
}

void BpmDisplay::step (double delta)
{
    if (followsProcessor)
    {
        followsProcessor = false;
        ownBpm = followedBpm; // the step starts from the tempo shown
    }
    // At a limit the callback still runs, with the limit itself: a plus click at 999 reports 999
    // again.
    applyOwn (clampBpm (ownBpm + delta));
}

void BpmDisplay::mouseDown (const juce::MouseEvent& e)
{
    // The right button is handled before the lock, since the menu has an entry that also works
    // while the host sets the tempo.
    if (e.mods.isRightButtonDown ())
    {
        juce::Component::SafePointer<BpmDisplay> safe (this);
        buildMenu ().showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (this).withMousePosition (),
                                    [safe] (int id)
                                    {
                                        if (auto* d = safe.getComponent ())
                                            d->handleMenuResult (id);
                                    });
        return;
    }
    if (lockedToHost)
    {
        if (onLockedClick)
            onLockedClick ();
        return;
    }
    const double delta = e.mods.isShiftDown () ? 0.1 : 1.0;
    const int zone = zoneAt (e.position.x);
    if (zone == 0)
    {
        startEditing ();
        return;
    }
    // The zone supplies the sign: a click on the minus is -1, and with Shift -0.1.
    step (zone * delta);
    flashZone = zone;
    // The flash lasts 120 ms, and another click in that time restarts the timer.
    startTimer (120);
    repaint ();
}

void BpmDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    const float z = zoneWidth (), w = juce::jmax ((float) getWidth () - 1.0f, 0.0f);
    if (e.position.x >= z + 0.5f && e.position.x <= w + 0.5f - z)
        startEditing ();
}

void BpmDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (lockedToHost)
    {
        if (onLockedClick)
            onLockedClick ();
        return;
    }
    // The wheel's movement is a fraction, so 0.2 changes the tempo by 1 BPM, or by 0.1 with Shift.
    step (wheel.deltaY * (e.mods.isShiftDown () ? 0.5 : 5.0));
    repaint ();
}

void BpmDisplay::timerCallback ()
{
    // Zero means no flash, as paint looks only for -1 and 1. The timer would repeat, so it is
    // stopped after its first call.
    flashZone = 0;
    stopTimer ();
    repaint ();
}

juce::PopupMenu BpmDisplay::buildMenu () const
{
    juce::PopupMenu menu;
    // The ids are matched by number in handleMenuResult. Dismissing the menu gives 0, which does
    // nothing there.
    menu.addItem (1, "Type BPM...", ! lockedToHost);
    menu.addItem (2, "Tap Tempo...", ! lockedToHost);
    menu.addSeparator ();
    menu.addItem (3, "Stretch MIDI to BPM...");
    return menu;
}

void BpmDisplay::handleMenuResult (int id)
{
    if (id == 1)
        startEditing ();
    else if (id == 2)
        openTapTempo ();
    else if (id == 3 && onStretchMidi)
        onStretchMidi ();
}

void BpmDisplay::openTapTempo ()
{
    auto pad = std::make_unique<TapTempoComp> ();
    pad->setSize (200, 128);
    juce::Component::SafePointer<BpmDisplay> safe (this);
    // The box lives on its own and may outlast the display, so each tap result checks that the
    // display still exists. The pad is set up fully before its ownership moves to the box.
    pad->onTempo = [safe] (double bpm)
    {
        if (auto* d = safe.getComponent ())
        {
            d->applyOwn (bpm);
            d->repaint ();
        }
    };
    // With no parent given, the box opens on the desktop, which is why the area is in screen
    // coordinates.
    juce::CallOutBox::launchAsynchronously (std::move (pad), getScreenBounds (), nullptr);
}

juce::String BpmDisplay::numberText (double bpm)
{
    const double nearest = std::round (bpm);
    if (std::abs (bpm - nearest) <= 0.0005)
        return juce::String ((juce::int64) nearest);
    auto text = juce::String (bpm, 4);
    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text;
}

// Opens the field where paint last drew the number and in the same font height, so the text does
// not jump. Both values come from the latest paint.
void BpmDisplay::startEditing ()
{
    auto& editor = *field;
    auto area =
        numberArea.withTrimmedLeft (-16).withTrimmedRight (-16).expanded (0, 1).getIntersection (getLocalBounds ());
    // Before a first paint, or with a very short number, the area is too narrow to type in, and
    // the field takes the middle of the display instead.
    if (area.isEmpty () || area.getWidth () < 34)
        area = {20, 2, juce::jmax (getWidth () - 40, 0), juce::jmax (getHeight () - 4, 0)};
    editor.setBounds (area);
    editor.setFont (makeUiFont (numberFontHeight));
    const double shown = shownBpm (), nearest = std::round (shown);
    // Finer than numberText on purpose of precision: 120.0003 reads 120 in the display but opens
    // as 120.0003, so confirming it unchanged does not round it.
    const auto text =
        std::abs (shown - nearest) > 0.0001 ? juce::String (shown, 4) : juce::String ((juce::int64) nearest);
    editor.setText (text, juce::dontSendNotification);
    editor.setVisible (true);
    editor.toFront (false);
    // Opened from the menu, the window has not the system's focus back yet: nothing in it has the
    // focus, or the system has given it back and the window has not heard yet. When it hears, it
    // gives the focus to what had it before (or to itself), and the field takes it from there.
    const auto* before = juce::Component::getCurrentlyFocusedComponent ();
    auto* peer = getPeer ();
    const bool windowHasFocus = peer != nullptr && peer->isFocused () && before != nullptr
                                && before->getTopLevelComponent () == getTopLevelComponent ();
    // A second call during a wait must not start another: the first press time and the listener
    // already in place stay valid.
    if (peer != nullptr && ! windowHasFocus && ! focusComingBack)
    {
        // The flag, the press time and the listener are set before the focus is asked for, so a
        // change that follows at once is not missed.
        focusComingBack = true;
        pressBeforeEditing = lastPress ();
        focusWaitStartedMs = juce::Time::getMillisecondCounter ();
        juce::Desktop::getInstance ().addFocusChangeListener (this);
        takeWindowFocusBack (*this);
        handOverQueuedWindowEvents ();
    }
    editor.grabKeyboardFocus ();
    // With everything selected, the first typed key replaces the old number.
    editor.selectAll ();
}

void BpmDisplay::finishEditing (bool commit)
{
    // Return, Escape and a lost focus can follow one another for the same edit; only the first of
    // them counts.
    if (! isEditing ())
        return;
    // Clearing the flag also ends the rounds of handOverQueuedWindowEvents.
    if (std::exchange (focusComingBack, false))
        juce::Desktop::getInstance ().removeFocusChangeListener (this);
    const auto text = field->getText ();
    field->setVisible (false);
    if (commit)
    {
        const double v = text.getDoubleValue ();
        // An empty field reads as 0 and so fails this test like any number out of range: the edit
        // closes and the tempo stays.
        if (v >= minimumBpm && v <= maximumBpm)
            applyOwn (v);
    }
    repaint ();
}

// Besides drawing, this stores numberArea and numberFontHeight, which startEditing needs to place
// the field.
void BpmDisplay::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get ();
    const float u = currentUiScale (), z = zoneWidth ();
    const float w = juce::jmax ((float) getWidth () - 1.0f, 0.0f), h = juce::jmax ((float) getHeight () - 1.0f, 0.0f);
    const bool over = isMouseOver (false);
    const auto mouse = over ? getMouseXYRelative ().toFloat () : juce::Point<float> ();
    // 2 matches no zone, so nothing is highlighted or underlined while the mouse is elsewhere.
    const int hoverZone = over ? zoneAt (mouse.x) : 2;

    const auto shape = paintHeaderChrome (g, getWidth (), getHeight (), over);
    const bool amberTempo = ! followsProcessor && highlightOwnTempo;
    if (amberTempo)
        strokeHeaderChrome (g, shape, amber.withAlpha ((juce::uint8) 153), 1.5f);
    else
        strokeHeaderChrome (g, shape, headerChromeBorderColour (), 0.8f);

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (shape);
        for (int zone : {-1, 1})
        {
            const juce::Rectangle<float> r (zone < 0 ? 0.5f : w + 0.5f - z, 0.5f, z, h);
            // The flash of a click goes before the hover colour, since the mouse is usually still
            // over the zone just clicked.
            if (flashZone == zone)
                g.setColour (theme.playColour ().withAlpha ((juce::uint8) 89));
            else if (hoverZone == zone)
                g.setColour (theme.accent ().withAlpha ((juce::uint8) 41));
            else
                continue;
            g.fillRect (r);
        }
    }
    const float c = h + 0.5f - 3.0f;
    if (c > 3.5f)
    {
        g.setColour (headerChromeBorderColour ());
        // The position is cut to a whole pixel so that the one pixel line stays sharp.
        g.fillRect (juce::Rectangle<float> ((float) (int) (z + 0.5f), 3.5f, 1.0f, c - 3.5f));
        g.fillRect (juce::Rectangle<float> ((float) (int) (w + 0.5f - z), 3.5f, 1.0f, c - 3.5f));
    }
    g.setFont (readoutFont (13.0f));
    g.setColour (flashZone == -1 ? theme.playColour () : juce::Colour (0xffd0d8e0));
    g.drawText (juce::String::fromUTF8 ("\xe2\x88\x92"), juce::Rectangle<int> (0, 0, (int) z, (int) h),
                juce::Justification::centred, false);
    g.setColour (flashZone == 1 ? theme.playColour () : juce::Colour (0xffd0d8e0));
    g.drawText ("+", juce::Rectangle<int> ((int) (w + 0.5f - z), 0, (int) z, (int) h), juce::Justification::centred,
                false);

    const auto text = numberText (shownBpm ());
    // Longer numbers start smaller: 120 at 14, 120.5 at 13 and 120.25 at 12.
    const float base = text.length () >= 6 ? 12.0f : (text.containsChar ('.') ? 13.0f : 14.0f);
    const bool noBeats = beatIndex < 0 || beatsPerBar < 1;
    const float room = w - 2.0f * z - 2.0f, left = z + 0.5f;
    const auto baseFont = makeUiFont (base);
    const float t = baseFont.getStringWidthFloat (text);
    // The number may grow by 1.3 when no beat bars need the space, then shrinks to fit the width
    // and the height. With u at 1 and a room of 73, a text 80 wide is scaled by 65 / 80, about
    // 0.81. The floor of 0.6 comes last and wins over both, so the number stays readable even
    // where it no longer fits.
    float s = noBeats ? 1.3f : 1.0f;
    if (t > 0.0f)
        s = juce::jmin (s, (room - 8.0f * u) / t);
    if (baseFont.getHeight () > 0.0f)
        s = juce::jmin (s, (noBeats ? 0.8f : 0.62f) * h / baseFont.getHeight ());
    s = juce::jmax (s, 0.6f);
    const auto font = makeUiFont (base * s);
    // The text is measured again in the final font, as its width need not scale exactly with the
    // height.
    const float t2 = font.getStringWidthFloat (text), x = (room - t2) / 2.0f + left + 1.0f;
    numberArea = {(int) x, 0, (int) (t2 + 1.0f), (int) h};
    numberFontHeight = base * s;
    g.setFont (font);
    g.setColour (amberTempo ? amber : juce::Colour (0xffd0d8e0));
    g.drawText (text, numberArea, juce::Justification::centred, true);

    if (! noBeats)
    {
        const int n = juce::jmin (beatsPerBar, 16);
        const float gap = n > 8 ? u : 2.0f * u, x0 = left + 4.0f * u;
        // The bars share what the margins and gaps leave. At scale 1, a width of 120 and four
        // beats, 67 pixels less three gaps of 2 make bars of 15.25.
        const float d = ((w + 0.5f - z) - 4.0f * u - x0 - (float) (n - 1) * gap) / (float) n;
        if (d > 0.5f)
        {
            const float e = juce::jmax (2.0f * u, 1.5f), y = h + 0.5f - 3.5f * u;
            for (int j = 0; j < n; ++j)
            {
                juce::Colour colour (0xff2a3446);
                // The current beat is brightest, with the accent colour kept for the first of the
                // bar. Beats already passed are grey and those to come stay dark.
                if (j == beatIndex)
                    colour = j == 0 ? theme.accent () : juce::Colour (0xffe2e8f0);
                else if (j < beatIndex)
                    colour = juce::Colour (0xff475569);
                g.setColour (colour);
                g.fillRoundedRectangle (x0 + (float) j * (d + gap), y, d, e, 0.4f * e);
            }
        }
    }
    if (hoverZone == 0)
    {
        g.setColour (theme.accent ().withAlpha ((juce::uint8) 217));
        g.fillRect (juce::Rectangle<float> (x, h + 0.5f - 4.0f, t2 + 1.0f, 1.4f));
    }
}

//==================================================================================================
void BpmDisplay::TapTempoComp::tapAt (double now)
{
    // A pause of more than two seconds starts a new series, so that it does not drag the average
    // down. This also makes 30 BPM the slowest tempo that can be tapped.
    if (! tapTimes.isEmpty () && now - tapTimes.getLast () > 2000.0)
        tapTimes.clearQuick ();
    tapTimes.add (now);
    // Nine taps give the last eight intervals, so the result follows a change of speed.
    if (tapTimes.size () > 9)
        tapTimes.remove (0);
    if (tapTimes.size () >= 2)
    {
        // The intervals add up to last minus first, so the average needs no loop. 468 ms gives
        // 600000 / 468 = 1282.05, rounded to 1282 and divided to 128.2 BPM. Two taps at the same
        // instant would divide by zero and count as the maximum.
        const double a = (tapTimes.getLast () - tapTimes.getFirst ()) / (double) (tapTimes.size () - 1);
        bpm = clampBpm (a > 0.0 ? (double) juce::roundToInt (600000.0 / a) / 10.0 : maximumBpm);
        if (onTempo)
            onTempo (bpm);
    }
    repaint ();
}

void BpmDisplay::TapTempoComp::mouseDown (const juce::MouseEvent&)
{
    tapAt (juce::Time::getMillisecondCounterHiRes ());
}

void BpmDisplay::TapTempoComp::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get ();
    const float W = (float) getWidth (), H = (float) getHeight ();
    const auto buttonBg = theme.currentSkin ().buttonBg;
    g.setColour (buttonBg != 0 ? juce::Colour (buttonBg) : juce::Colour (0xff0d1420));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 8.0f);
    const bool pressed = isMouseButtonDown ();
    // The pad leaves 34 pixels below it for the text strip. In a box 128 high it ends at 84 and
    // the strip begins at 98.
    const juce::Rectangle<float> pad (10.0f, 10.0f, juce::jmax (W - 20.0f, 0.0f),
                                      juce::jmax (juce::jmax (H - 20.0f, 0.0f) - 34.0f, 0.0f));
    juce::Colour padColour (0xff16213a);
    if (pressed)
        padColour = theme.accent ().withAlpha ((juce::uint8) 71);
    else if (buttonBg != 0)
    {
        const juce::Colour b (buttonBg);
        // The pad must stand out from the button colour behind it: a bright one is darkened
        // slightly, a dark one has each channel moved a fifth of the way to white, such as 20 to
        // 67.
        padColour = hsbBrightness (b) > 0.5f
                        ? scaledChannels (b, 25.0f / 27.0f)
                        : juce::Colour ((juce::uint8) (255 - (255 - b.getRed ()) * 0.8f),
                                        (juce::uint8) (255 - (255 - b.getGreen ()) * 0.8f),
                                        (juce::uint8) (255 - (255 - b.getBlue ()) * 0.8f), b.getAlpha ());
    }
    g.setColour (padColour);
    g.fillRoundedRectangle (pad, 6.0f);
    g.setColour (theme.accent ().withAlpha (pressed ? 1.0f : 0.55f));
    g.drawRoundedRectangle (pad.getX () + 0.5f, pad.getY () + 0.5f, juce::jmax (pad.getWidth () - 1.0f, 0.0f),
                            juce::jmax (pad.getHeight () - 1.0f, 0.0f), 6.0f, pressed ? 1.6f : 1.0f);
    g.setFont (makeUiFont (17.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (pressed ? 255 : 217)));
    g.drawText ("TAP", pad, juce::Justification::centred, false);
    const float m = juce::jmin (30.0f, H);
    g.setFont (makeUiFont (14.0f));
    const juce::Rectangle<float> strip (0.0f, H - m, W, m);
    // A tempo exists from the second tap on. It stays on show when a pause starts a new series,
    // until that series has two taps of its own.
    if (bpm > 0.0)
    {
        g.setColour (theme.accent ());
        g.drawText (juce::String (bpm, 1) + " BPM", strip, juce::Justification::centred, false);
    }
    else
    {
        g.setColour (juce::Colour (0xffb4b4b4));
        g.drawText ("tap in rhythm...", strip, juce::Justification::centred, false);
    }
}

} // namespace quirkstave
