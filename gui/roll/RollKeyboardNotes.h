#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

class RollGestures;
class RollReadouts;
class RollToolWindows;
class StampSound;
struct RollPointerContext;

/** The computer keyboard played as a MIDI keyboard, and the arrow keys' note preview. Notes go to
    the processor's interface ring (played as previews) or, in trigger playback, to its injected
    input ring, so they launch cues like notes from a device. Message thread. */
class RollKeyboardNotes
{
public:
    RollKeyboardNotes (const RollPointerContext& c, RollGestures& g, RollReadouts& r, RollToolWindows& w,
                       StampSound& s) noexcept
        : ctx (c), gestures (g), readouts (r), toolWindows (w), stampSound (s)
    {
    }

    /** The semitone above the octave's C of a key code in a layout (0 QWERTY, 1 AZERTY, 2 QWERTZ,
        anything else QWERTY), lower row first; -1 for a key that plays nothing. Any thread. */
    static int semitoneForKey (int layout, int keyCode) noexcept;
    /** The key code the layout tables know for a pressed key: letters upper-cased, and a shifted
        character taken back to its key ('<' to ',') when the layout has no key for it. -1 when
        the key is none of the layout's. Any thread. */
    static int layoutKeyCode (int layout, int keyCode) noexcept;
    /** The note of a key code at the current octave and layout, or -1. */
    int keyboardNoteForKey (int keyCode) const;

    /** A key-down: octave keys, note keys (auto-repeat ignored). False when keyboard MIDI is off,
        without a processor, with Ctrl held, or for a key that is neither. */
    bool playComputerKeyboardNote (const juce::KeyPress& key);
    /** A key-up event: ends the notes of the keys no longer down; true when any ended. */
    bool releaseKeysNoLongerDown ();
    /** Ends every keyboard note (note-off and centred bend); records nothing. */
    void releaseAllPreviewNotes ();
    /** Empties the held keys without note-offs: the processor's all-notes-off covers them. */
    void forgetHeldNotes () { heldKeyboardNotes.clear (); }

    /** AUTO: the interface ring. TRIGGER: note-ons and note-offs go to the injected input ring,
        other messages nowhere. */
    void sendKeyboardMidi (const juce::MidiMessage& message);
    /** A held key's later messages take the path its note-on took. */
    void sendPreviewMidi (int keyCode, const juce::MidiMessage& message);

    /** The arrow keys' preview of the moved notes, on channels 2..9, each ended after its length
        (40..250 ms); a newer preview ends the older one first. */
    void auditionAfterTranspose ();
    void stopArrowAudition ();
    /** Every preview ends; the keyboard notes too when asked. */
    void stopAllAuditions (bool releaseKeyboardNotes);

    bool computerKeyboardMidiOn = false;
    /** While the keyboard plays MIDI: its held notes end, it stops, and its window and the roll
        are drawn again. */
    void turnOffKeyboardMidi ();
    /** The computer keyboard's octave (0..8) as the window's view state keeps it. */
    void setOctave (int octave);
    int computerKeyboardOctave = 3;
    int nextKeyboardChannel = 2;
    std::map<int, int> heldKeyboardNotes, heldKeyboardChannels;
    std::set<int> triggerHeldKeys;
    std::map<int, double> heldKeyStartBeats;
    std::vector<std::pair<int, int>> arrowAuditionNotes; // (note, channel)
    int arrowAuditionGeneration = 0;

    /** Whether a key is physically down (replaced in tests). */
    std::function<bool (int keyCode)> keyHeld = [] (int keyCode)
    { return juce::KeyPress::isKeyCurrentlyDown (keyCode); };
    /** The keyboard layout setting (replaced in tests). */
    std::function<int ()> layout;

private:
    const RollPointerContext& ctx;
    RollGestures& gestures;
    RollReadouts& readouts;
    RollToolWindows& toolWindows;
    StampSound& stampSound;
    bool triggerMode () const;
    int currentLayout () const;
    void endHeldKey (int keyCode, int channel, bool withBend);
    /** Where the transport is now: the own transport's beat while it runs, else the host's, else
        the playhead's. */
    double transportBeat () const;
    /** A key released during a take becomes a recorded note from its key-down beat. */
    void recordReleasedKey (int keyCode);
    void arrowAuditionNoteOff (int generation, int note, int channel);
    void repaintKeys ();
};

} // namespace quirkstave
