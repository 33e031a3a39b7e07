/*
 * Plays notes from the computer keyboard and briefly sounds selected notes after a transpose. A
 * press goes from key code through the layout's table to a note number, takes a channel and is
 * sent to the host; releaseKeysNoLongerDown later ends the keys let go and offers them to the
 * recording. Four containers under the same normalised key code hold a key's note, channel, route
 * and start beat, so its messages must be sent and its note recorded before those entries are
 * erased. The arrow audition keeps a separate list, ended by timers that a generation number can
 * outdate.
 */
#include "gui/roll/RollKeyboardNotes.h"

#include "model/ThreadContract.h"

#include "gui/paint/RollView.h"
#include "gui/roll/RollReadouts.h"
#include "gui/roll/StampSound.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/dialogs/KeyboardMidiDialog.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// One typing key and its distance in semitones from the octave's lowest note. Letters must be
// entered in upper case, since layoutKeyCode folds a typed letter to upper case before it
// searches.
struct LayoutKey
{
    char key;
    int semitone;
};

// Per layout: the lower row, then the upper row (17 keys each).
constexpr LayoutKey qwerty[2][17] = {{{'Z', 0},
                                      {'S', 1},
                                      {'X', 2},
                                      {'D', 3},
                                      {'C', 4},
                                      {'V', 5},
                                      {'G', 6},
                                      {'B', 7},
                                      {'H', 8},
                                      {'N', 9},
                                      {'J', 10},
                                      {'M', 11},
                                      {',', 12},
                                      {'L', 13},
                                      {'.', 14},
                                      {';', 15},
                                      {'/', 16}},
                                     {{'Q', 12},
                                      {'2', 13},
                                      {'W', 14},
                                      {'3', 15},
                                      {'E', 16},
                                      {'R', 17},
                                      {'5', 18},
                                      {'T', 19},
                                      {'6', 20},
                                      {'Y', 21},
                                      {'7', 22},
                                      {'U', 23},
                                      {'I', 24},
                                      {'9', 25},
                                      {'O', 26},
                                      {'0', 27},
                                      {'P', 28}}};
// The pitches run as in the QWERTY table and only the characters differ. The lower row reaches 16
// while the upper starts at 12, so five pitches can be played from either row: here 14 is both ':'
// and 'Z'.
constexpr LayoutKey azerty[2][17] = {{{'W', 0},
                                      {'S', 1},
                                      {'X', 2},
                                      {'D', 3},
                                      {'C', 4},
                                      {'V', 5},
                                      {'G', 6},
                                      {'B', 7},
                                      {'H', 8},
                                      {'N', 9},
                                      {'J', 10},
                                      {',', 11},
                                      {';', 12},
                                      {'L', 13},
                                      {':', 14},
                                      {'M', 15},
                                      {'!', 16}},
                                     {{'A', 12},
                                      {'2', 13},
                                      {'Z', 14},
                                      {'3', 15},
                                      {'E', 16},
                                      {'R', 17},
                                      {'5', 18},
                                      {'T', 19},
                                      {'6', 20},
                                      {'Y', 21},
                                      {'7', 22},
                                      {'U', 23},
                                      {'I', 24},
                                      {'9', 25},
                                      {'O', 26},
                                      {'0', 27},
                                      {'P', 28}}};
// Y and Z trade places against QWERTY: Y is 0 and Z is 21.
constexpr LayoutKey qwertz[2][17] = {{{'Y', 0},
                                      {'S', 1},
                                      {'X', 2},
                                      {'D', 3},
                                      {'C', 4},
                                      {'V', 5},
                                      {'G', 6},
                                      {'B', 7},
                                      {'H', 8},
                                      {'N', 9},
                                      {'J', 10},
                                      {'M', 11},
                                      {',', 12},
                                      {'L', 13},
                                      {'.', 14},
                                      {';', 15},
                                      {'/', 16}},
                                     {{'Q', 12},
                                      {'2', 13},
                                      {'W', 14},
                                      {'3', 15},
                                      {'E', 16},
                                      {'R', 17},
                                      {'5', 18},
                                      {'T', 19},
                                      {'6', 20},
                                      {'Z', 21},
                                      {'7', 22},
                                      {'U', 23},
                                      {'I', 24},
                                      {'9', 25},
                                      {'O', 26},
                                      {'0', 27},
                                      {'P', 28}}};

// Returns a reference to the whole array, so a range-for over it knows both bounds. 1 picks
// AZERTY, 2 picks QWERTZ, and any other number falls back to QWERTY.
const LayoutKey (&tablesFor (int layout))[2][17]
{
    return layout == 1 ? azerty : (layout == 2 ? qwertz : qwerty);
}

// X11 reports the typed character as the key code: a shifted key comes as its shifted
// character. Where the layout has no key for it, the key it is typed on is the one meant.
int unshifted (int c) noexcept
{
    // A result need not be a playing key: '!' gives '1', which no table holds, so it plays nothing
    // on QWERTY.
    switch (c)
    {
        case '!':
            return '1';
        case '@':
            return '2';
        case '#':
            return '3';
        case '$':
            return '4';
        case '%':
            return '5';
        case '^':
            return '6';
        case '&':
            return '7';
        case '*':
            return '8';
        case '(':
            return '9';
        case ')':
            return '0';
        case '<':
            return ',';
        case '>':
            return '.';
        case ':':
            return ';';
        case '?':
            return '/';
        case '"':
            return '2'; // QWERTZ and AZERTY keep '"' on the 2 or 3 key
        default:
            return c;
    }
}

// The middle of the 14-bit pitch wheel range, 0 to 16383: no bend.
constexpr int centredBend = 8192;
} // namespace

// Expects a code as layoutKeyCode returns it: on QWERTY 'Z' gives 0 but 'z' finds nothing. The
// tables start at 0, so -1 cannot be mistaken for a note.
int RollKeyboardNotes::semitoneForKey (int layout, int keyCode) noexcept
{
    for (const auto& row : tablesFor (layout))
        for (const auto& entry : row)
            if ((int) (unsigned char) entry.key == keyCode)
                return entry.semitone;
    return -1;
}

// Gives the one code under which a key is held, or -1 when the layout has no note for it. A key
// typed with and without Shift so shares one entry: on QWERTY both ':' and ';' give ';'.
int RollKeyboardNotes::layoutKeyCode (int layout, int keyCode) noexcept
{
    if (keyCode <= 0 || keyCode > 0xffff) // extended keys (arrows, the number pad) play nothing
        return -1;
    int c = keyCode;
    if (c >= 'a' && c <= 'z')
        c -= 'a' - 'A';
    // The typed character is tried first because the layout may own it: on AZERTY ':' is semitone
    // 14, while unshifting it at once would give ';', which is 12 there.
    if (semitoneForKey (layout, c) >= 0)
        return c;
    c = unshifted (c);
    return semitoneForKey (layout, c) >= 0 ? c : -1;
}

int RollKeyboardNotes::currentLayout () const
{
    // An installed `layout` callback goes before the stored setting.
    return layout ? layout () : AppSettings::instance ().keyboardLayout;
}

int RollKeyboardNotes::keyboardNoteForKey (int keyCode) const
{
    const int layoutNow = currentLayout ();
    const int code = layoutKeyCode (layoutNow, keyCode);
    if (code < 0)
        return -1;
    // Octave 5 and Z on QWERTY give 5 * 12 + 0 = 60. At octave 8 the highest key gives 96 + 28 =
    // 124, still inside MIDI's 0 to 127.
    return computerKeyboardOctave * 12 + semitoneForKey (layoutNow, code);
}

bool RollKeyboardNotes::triggerMode () const
{
    const RollTransportHost* host = ctx.host ();
    return host != nullptr && host->playbackMode () == PlaybackMode::trigger;
}

// Used for presses, and routed by the mode of this moment. In trigger mode only note-ons and
// note-offs pass, so a pitch wheel message is dropped.
void RollKeyboardNotes::sendKeyboardMidi (const juce::MidiMessage& message)
{
    RollSoundHost* host = ctx.host ();
    if (host == nullptr)
        return;
    if (! triggerMode ())
        host->pushGuiMidiMessage (message);
    else if (message.isNoteOnOrOff ())
        host->pushInjectedMidiMessage (message);
}

// Routed by how the key was pressed, not by the present mode: if the mode changes while a key is
// down, its note-off still takes the path of its note-on. The key's entry in triggerHeldKeys must
// therefore outlive this call.
void RollKeyboardNotes::sendPreviewMidi (int keyCode, const juce::MidiMessage& message)
{
    RollSoundHost* host = ctx.host ();
    if (host == nullptr)
        return;
    if (triggerHeldKeys.count (keyCode) > 0)
    {
        if (message.isNoteOnOrOff ())
            host->pushInjectedMidiMessage (message);
    }
    else
        host->pushGuiMidiMessage (message);
}

// Rebuilds the readouts' list from heldKeyboardNotes, so callers change that map first and call
// this last.
void RollKeyboardNotes::repaintKeys ()
{
    readouts.heldPreviewNotes.clear ();
    for (const auto& held : heldKeyboardNotes)
        readouts.heldPreviewNotes.push_back (held.second);
    ctx.surface.repaint ();
}

// Sends the end of a held note but leaves the containers to the caller. The pitch comes from the
// map and not from the present octave, so a note struck as 60 is ended as 60 even after setOctave.
// A key that is not held sends nothing.
void RollKeyboardNotes::endHeldKey (int keyCode, int channel, bool withBend)
{
    const auto note = heldKeyboardNotes.find (keyCode);
    if (note == heldKeyboardNotes.end ())
        return;
    const int c = juce::jlimit (1, 16, channel);
    sendPreviewMidi (keyCode, juce::MidiMessage::noteOff (c, note->second & 0x7f, (juce::uint8) 0));
    if (withBend)
        sendPreviewMidi (keyCode, juce::MidiMessage::pitchWheel (c, centredBend));
}

// Takes the first beat to be had: the host object's own transport while it runs, then the position
// the host reports, then the view's playhead.
double RollKeyboardNotes::transportBeat () const
{
    RollTransportHost* host = ctx.host ();
    if (host != nullptr && host->isTransportRunning ())
        return host->ownTransportBeat ();
    if (host != nullptr)
        if (const auto beats = host->hostPositionBeats ())
            return *beats;
    return ctx.view.playheadBeat.load ();
}

// Reads the key's note and start beat, so it must run before they are erased. A key pressed while
// recording was not armed has no start beat and leaves no note.
void RollKeyboardNotes::recordReleasedKey (int keyCode)
{
    const auto started = heldKeyStartBeats.find (keyCode);
    const auto held = heldKeyboardNotes.find (keyCode);
    RollInputHost* host = ctx.host ();
    if (started == heldKeyStartBeats.end () || held == heldKeyboardNotes.end () || host == nullptr)
        return;
    // A short tap, or a position that jumped back since the press, is raised to 1/32 beat: pressed
    // at 7.5 and released at 0.5 gives -7, stored as 0.03125. A key held for 64 beats or more is
    // not recorded.
    const double length = std::max (1.0 / 32.0, transportBeat () - started->second);
    if (! (length > 0.0 && length < 64.0) || ! host->isRecordingTake ())
        return;
    NoteData note;
    note.nn = held->second;
    note.start = started->second;
    note.len = length;
    // The same velocity the key was sounded with.
    note.vel = 100;
    host->pushKeyboardRecordedNote (std::move (note));
}

// Held notes sound on at their old pitch, whereas the plus and minus keys end them before they
// change the octave.
void RollKeyboardNotes::setOctave (int octave)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    computerKeyboardOctave = juce::jlimit (0, 8, octave);
}

// True means the key was used here, which includes an auto-repeat and an octave key at its limit.
// Keys with Ctrl are left to others.
bool RollKeyboardNotes::playComputerKeyboardNote (const juce::KeyPress& key)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! computerKeyboardMidiOn || ctx.host () == nullptr || key.getModifiers ().isCtrlDown ())
        return false;
    const int code = key.getKeyCode ();
    // '=' counts as up because '+' is its shifted character on many keyboards.
    const bool up = code == '+' || code == '=' || code == juce::KeyPress::numberPadAdd;
    const bool down = code == '-' || code == juce::KeyPress::numberPadSubtract;
    if (up || down)
    {
        // At the limit the key is still taken, but the held notes keep sounding.
        if ((up && computerKeyboardOctave >= 8) || (down && computerKeyboardOctave <= 0))
            return true;
        // Stands in only for a held key without an entry in the channel map; a press stores note
        // and channel together.
        const int fallback = triggerMode () ? 1 : 16;
        for (const auto& held : heldKeyboardNotes)
        {
            const auto channel = heldKeyboardChannels.find (held.first);
            // No pitch wheel message here: the next press centres the wheel on its channel before
            // its note-on.
            endHeldKey (held.first, channel != heldKeyboardChannels.end () ? channel->second : fallback, false);
        }
        // Cleared after the loop, as endHeldKey reads the note and the route from these. With the
        // map empty, a key still down counts as a new press when it next arrives, at the new
        // octave.
        heldKeyboardNotes.clear ();
        heldKeyboardChannels.clear ();
        triggerHeldKeys.clear ();
        heldKeyStartBeats.clear ();
        computerKeyboardOctave += up ? 1 : -1;
        repaintKeys ();
        return true;
    }

    const int keyCode = layoutKeyCode (currentLayout (), code);
    // For a key outside the layout both keyCode and note are -1, and the range check turns it away
    // before -1 could become a map key.
    const int note = keyboardNoteForKey (code);
    if (! juce::isPositiveAndBelow (note, 128))
        return false;
    if (heldKeyboardNotes.count (keyCode) > 0)
        return true; // auto-repeat

    // After channel 15 the counter goes back to 2, so keys pressed one after another get different
    // channels, each with its own pitch wheel.
    const int channel = nextKeyboardChannel;
    nextKeyboardChannel = channel + 1 > 15 ? 2 : channel + 1;
    heldKeyboardNotes[keyCode] = note;
    heldKeyboardChannels[keyCode] = channel;
    // Remembers the route for the key's release. The else branch keeps a mark from an earlier
    // press from misrouting this one.
    if (triggerMode ())
        triggerHeldKeys.insert (keyCode);
    else
        triggerHeldKeys.erase (keyCode);
    // The wheel goes first, so that a bend left on a reused channel does not detune the new note's
    // start.
    sendKeyboardMidi (juce::MidiMessage::pitchWheel (channel, centredBend));
    sendKeyboardMidi (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100));
    // This start beat is what later lets recordReleasedKey make a note of the key.
    if (ctx.host ()->isRecordArmed ())
        heldKeyStartBeats[keyCode] = transportBeat ();
    repaintKeys ();
    return true;
}

// Ends the held keys that keyHeld no longer reports as down, and returns true when at least one
// ended. Without a keyHeld callback each held key counts as released.
bool RollKeyboardNotes::releaseKeysNoLongerDown ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! computerKeyboardMidiOn || ctx.host () == nullptr || heldKeyboardNotes.empty ())
        return false;
    // Collected first, because the loop that ends the keys erases from the map this one walks.
    std::vector<int> released;
    for (const auto& held : heldKeyboardNotes)
        if (! (keyHeld && keyHeld (held.first)))
            released.push_back (held.first);
    const int fallback = triggerMode () ? 1 : 16;
    for (const int keyCode : released)
    {
        const auto channel = heldKeyboardChannels.find (keyCode);
        // Sending and recording both read the entries that the erase calls below remove, so they
        // come first.
        endHeldKey (keyCode, channel != heldKeyboardChannels.end () ? channel->second : fallback, true);
        recordReleasedKey (keyCode);
        heldKeyStartBeats.erase (keyCode);
        heldKeyboardNotes.erase (keyCode);
        heldKeyboardChannels.erase (keyCode);
        triggerHeldKeys.erase (keyCode);
    }
    if (released.empty ())
        return false;
    repaintKeys ();
    return true;
}

void RollKeyboardNotes::turnOffKeyboardMidi ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! computerKeyboardMidiOn)
        return;
    // Once the flag is off, releaseKeysNoLongerDown returns at once and would not end these notes,
    // so they are ended here.
    releaseAllPreviewNotes ();
    computerKeyboardMidiOn = false;
    if (auto* dialog = toolWindows.keyboardMidiDialog.get ())
        dialog->repaint ();
    ctx.surface.repaint ();
}

// Empties the containers even without a host, when no note-off can be sent.
void RollKeyboardNotes::releaseAllPreviewNotes ()
{
    if (ctx.host () != nullptr)
    {
        const int fallback = triggerMode () ? 1 : 16;
        for (const auto& held : heldKeyboardNotes)
        {
            const auto channel = heldKeyboardChannels.find (held.first);
            endHeldKey (held.first, channel != heldKeyboardChannels.end () ? channel->second : fallback, true);
        }
    }
    // Taken before the map is cleared, so that the repaint is skipped when nothing was held.
    const bool hadNotes = ! heldKeyboardNotes.empty ();
    heldKeyboardNotes.clear ();
    heldKeyboardChannels.clear ();
    triggerHeldKeys.clear ();
    heldKeyStartBeats.clear ();
    if (hadNotes)
        repaintKeys ();
}

// Ends the auditioned notes ahead of their timers. A timer that fires afterwards finds its pair
// gone from the list and sends nothing.
void RollKeyboardNotes::stopArrowAudition ()
{
    RollSoundHost* host = ctx.host ();
    if (host != nullptr)
        for (const auto& [note, channel] : arrowAuditionNotes)
        {
            host->pushGuiMidiMessage (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0));
            host->pushGuiMidiMessage (juce::MidiMessage::pitchWheel (channel, centredBend));
        }
    arrowAuditionNotes.clear ();
}

// Called by the timers. The generation check keeps a timer of an earlier audition from cutting off
// a newer one that has the same note and channel; the search covers notes already stopped.
void RollKeyboardNotes::arrowAuditionNoteOff (int generation, int note, int channel)
{
    if (generation != arrowAuditionGeneration)
        return;
    const auto found =
        std::find (arrowAuditionNotes.begin (), arrowAuditionNotes.end (), std::make_pair (note, channel));
    if (found == arrowAuditionNotes.end ())
        return;
    if (RollSoundHost* host = ctx.host ())
    {
        host->pushGuiMidiMessage (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0));
        host->pushGuiMidiMessage (juce::MidiMessage::pitchWheel (channel, centredBend));
    }
    arrowAuditionNotes.erase (found);
}

void RollKeyboardNotes::auditionAfterTranspose ()
{
    auto* host = ctx.host ();
    if (host == nullptr)
        return;
    // Comes before the checks below, so the previous audition falls silent even when no new one
    // follows.
    stopArrowAudition ();
    // The Stamp's chord preview on the moved note is the whole of what sounds.
    if (stampSound.previewChordOnTarget ())
        return;
    if (! AppSettings::instance ().previewOnArrows || ! gestures.canPreviewNow ())
        return;
    const auto& view = ctx.view;
    const NoteData* earliest = nullptr;
    for (const auto& n : view.notes)
        if (view.isNoteSelected (n.id) && (earliest == nullptr || n.start < earliest->start))
            earliest = &n;
    if (earliest == nullptr)
        return;
    // Just past the earliest start, so the loop picks the selected notes that begin together with
    // it: of notes at beats 4, 4 and 5 the first two sound.
    const double t = earliest->start + 1.0e-6;
    const double tempo = host->tempoBpm () > 0.0 ? host->tempoBpm () : 120.0;
    // Stored in the member only after the loop. The timers fire from the message loop, after this
    // method has returned, and so find the new number in place.
    const int generation = arrowAuditionGeneration + 1;
    int channel = 2;
    for (const auto& n : view.notes)
    {
        // Channels 2 to 9 are handed out, so at most eight notes sound and the rest of a larger
        // chord stays silent.
        if (channel > 9)
            break;
        if (! view.isNoteSelected (n.id) || ! (n.start <= t && t < n.start + n.len))
            continue;
        // The masked number is also what the list and the timer keep, so the note-off matches the
        // note-on.
        const int note = n.nn & 0x7f;
        host->pushGuiMidiMessage (juce::MidiMessage::pitchWheel (channel, centredBend));
        gestures.sendExpressionDefaults (channel);
        host->pushGuiMidiMessage (
            juce::MidiMessage::noteOn (channel, note, (juce::uint8) gestures.previewVelocity (n.vel)));
        arrowAuditionNotes.emplace_back (note, channel);
        // The note's length in milliseconds, held between 40 and 250: at 120 BPM a quarter of a
        // beat gives 125, and a whole beat, 500, is cut to 250.
        const int ms = juce::jlimit (40, 250, (int) std::lround (n.len * 60000.0 / tempo));
        // This lives as long as the roll it belongs to.
        juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
        // The numbers are captured by value, as `channel` moves on right after this.
        juce::Timer::callAfterDelay (ms,
                                     [safe, this, generation, note, channel]
                                     {
                                         if (safe != nullptr)
                                             arrowAuditionNoteOff (generation, note, channel);
                                     });
        ++channel;
    }
    // If nothing sounded, no timer was started and the generation stays as it is.
    if (channel > 2)
        arrowAuditionGeneration = generation;
}

// Silences the stamp's, the gestures' and the arrow keys' auditions; notes held on the computer
// keyboard sound on unless releaseKeyboardNotes is true.
void RollKeyboardNotes::stopAllAuditions (bool releaseKeyboardNotes)
{
    stampSound.stopChordPreview ();
    stampSound.releaseAuditionNotes ();
    gestures.releasePreviewNotes ();
    // Outdates the audition timers still pending, which then return at their first check.
    ++arrowAuditionGeneration;
    stopArrowAudition ();
    gestures.releaseDragAudition ();
    ctx.calls.stopDragAudition ();
    if (releaseKeyboardNotes)
        releaseAllPreviewNotes ();
}

} // namespace quirkstave
