#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quirkstave
{

/** The "MIDI Settings" window: a panel painted over the whole editor with three pages ("MPE &
    PITCH", "MIDI IN", "MIDI OUT"). It keeps no MIDI state of its own: the editor copies the
    processor's values into the mirror members, refills the port state every 100 ms through
    onRefresh, and carries out every change through the callbacks. Everything runs on the message
    thread. */
class RoutingDialog : public juce::Component, private juce::Timer
{
public:
    RoutingDialog ();
    ~RoutingDialog () override;

    //============================================================ mirrored from the processor
    bool midiOutputEnabled = true, internalAudioEnabled = true;
    bool hideWhereNotesGo = false;  // the MIDI-effect edition
    bool showBitwigSection = false; // a CLAP instance in Bitwig Studio
    bool bitwigPerNote = false;
    int mpePitchBendRange = 48, mpeManagerBendRange = 2;
    bool mpeWheelEnabled = false;
    bool multiChannelOut = false;
    int multiChLo = 1, multiChHi = 8;
    int midiOutputMode = 0; // 0 MPE, 1 one channel with pitch bend
    int monoBendRange = 12;

    //============================================================ refilled by the editor
    juce::StringArray inputNames, enabledInputs, failedInputs;
    int newPortIndex = -1;
    juce::uint32 newPortTime = 0;
    /** The system's inputs now: the first name missing from the last list that had any becomes
        the new port (outlined for a while, scrolled into view). Message thread. */
    void takeInputNames (const juce::StringArray& names, juce::uint32 nowMs);
    juce::StringArray outputNames;
    juce::String selectedOutput;
    bool outputOpenFailed = false;
    int midiOutRate = 0;
    bool passthroughOn = false, echoBlocked = false;
    int playOffsetMs = 0;
    juce::Array<int> channelMessageAgeMs, anyMessageAgeMs;
    bool isPlugin = false, midiInIgnoreHost = false, hostSuspended = false;

    //============================================================ interface state
    int currentPage = 0;
    float contentHeight = 0.0f, scrollOffset = 0.0f;
    bool scrollable = false;
    int firstVisibleRow = 0, visibleRows = 0;
    juce::StringArray lastNonEmptyInputNames;
    int editingField = -1; // 0 Pitch Wheel range, 1 MPE range, 2 global wheel range, 3 playback offset
    juce::String editText;

    //============================================================ callbacks (unset ones are skipped)
    std::function<void ()> onApply, onHostInputToggled, onClose, onRefresh;
    std::function<void (const juce::String&, bool)> onInputToggled;
    std::function<void (const juce::String&)> onOutputChosen;
    std::function<void (bool)> onPassthroughChanged, onBitwigPerNoteChanged;
    std::function<void (int)> onThinRateChanged, onPlaybackOffsetChanged, onPageChanged;
    /** Shows the output menu; tests record it instead of popping a real menu. */
    std::function<void (const juce::PopupMenu&, juce::Rectangle<int>, std::function<void (int)>)> showMenu;

    /** The status word of an input row and its colour. */
    struct PortStatus
    {
        juce::String text;
        juce::Colour colour;
        bool receiving = false;
    };
    PortStatus statusOfInput (int index) const;

    /** Opens the number entry for a field (custom chips, the offset value). */
    void openEntry (int field);
    void commitEntry ();
    void closeEntry ();

    /** Where the controls were drawn by the last paint; empty rectangles are never hit. */
    struct Hits
    {
        juce::Rectangle<float> panel, close, done;
        std::array<juce::Rectangle<float>, 3> tabs;
        std::array<juce::Rectangle<float>, 5>
            switchRows; // MIDI Output, Internal Audio, DAW input, Passthrough, Per-note
        juce::Rectangle<float> outputRow;
        std::array<juce::Rectangle<float>, 5> thinChips;
        juce::Rectangle<float> offsetMinus, offsetValue, offsetPlus;
        std::array<juce::Rectangle<float>, 4> inputRows;
        juce::Rectangle<float> inputList;
        std::array<juce::Rectangle<float>, 2> modeCards;
        juce::Rectangle<float> wheelSwitch, multiSwitch;
        std::array<juce::Rectangle<float>, 4> steppers; // lo -, lo +, hi -, hi +
        // Bend-range chips: rows 0 Pitch Wheel, 1 MPE, 2 global wheel; four presets then the custom chip.
        std::array<std::array<juce::Rectangle<float>, 5>, 3> chips;
        juce::Rectangle<float> entryBox, entryApply, entryCancel;
    };
    const Hits& getHits () const noexcept { return hits; }

    static constexpr int thinRates[5] = {0, 32, 64, 128, 256};

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void timerCallback () override;

    bool isOver (juce::Rectangle<float> r) const { return ! r.isEmpty () && r.contains (mouse); }
    void apply ()
    {
        if (onApply)
            onApply ();
    }
    void changeOffset (int value);
    bool clickEntry (juce::Point<float> p);
    bool clickPageZero (juce::Point<float> p);
    void showOutputMenu ();

    // Painting, one function per part; each returns the next content line.
    float paintSection (juce::Graphics&, const juce::String& title, float y, bool first);
    float paintSwitchRow (juce::Graphics&, int index, const juce::String& title, const juce::String& text, bool on,
                          float y);
    void paintSmallSwitch (juce::Graphics&, juce::Rectangle<float> pill, bool on, bool plainOff);
    float paintChips (juce::Graphics&, int row, float x, float y, int value, juce::Colour colour);
    float paintPageZero (juce::Graphics&, float y);
    float paintPageOne (juce::Graphics&, float y);
    float paintPageTwo (juce::Graphics&, float y);
    void paintEntry (juce::Graphics&);
    void paintButton (juce::Graphics&, juce::Rectangle<float>, const juce::String&, bool hovered) const;

    Hits hits;
    juce::Rectangle<float> content; // the column of the current paint
    juce::Point<float> mouse{-1.0e6f, -1.0e6f};
    bool firstSection = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutingDialog)
};

} // namespace quirkstave
