#pragma once

#include "gui/roll/pointer/RollPointerContext.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quirkstave
{

/** Where the export overlay's parts lie: the frame of the shown tab's panel, the close box, the
    three tabs and the shown tab's controls as drawn (the other tabs' controls, and controls a
    capped panel cuts off, stay empty). Built by exportOverlayTables; the press handler and the
    painter read the same rectangles. Any thread. */
struct ExportOverlayLayout
{
    juce::Rectangle<float> frame, closeBox;
    std::array<juce::Rectangle<float>, 3> tabs;
    // MIDI
    std::array<juce::Rectangle<float>, 5> formats;
    juce::Rectangle<float> formatDescription; // the chosen format's sentence, under the rows
    std::array<juce::Rectangle<float>, 4> ranges;
    juce::Rectangle<float> bendMinus, bendPlus;
    std::array<juce::Rectangle<float>, 4> switches;           // pressure, slide, pan, one track per channel
    juce::Rectangle<float> channelNote;                       // Multi-channel: where its notes go
    juce::Rectangle<float> dragOut, midiCancel, exportToFile; // the footer, left to right
    // AUDIO: rows format, bit depth, sample rate, range; three columns each
    std::array<std::array<juce::Rectangle<float>, 3>, 4> audioOptions;
    juce::Rectangle<float> tailMinus, tailPlus, normalize, includeEffects, render;
    // SKETCH
    juce::Rectangle<float> sketchCancel, saveSketch;
};

/** The export overlay ("Export", tabs MIDI, AUDIO and SKETCH): its state and its presses. It
    takes every press while open; a press outside its frame closes it. The MIDI tab writes the
    export settings (saved at once), the AUDIO tab the render options handed to the render
    callback. Message thread. */
class ExportOverlay
{
public:
    explicit ExportOverlay (const RollPointerContext& c) noexcept : ctx (c) {}

    enum Tab
    {
        midi,
        audio,
        sketch
    };
    int tab = midi;
    /** The MIDI range the last press asked for that does not exist yet (-1 none); the painter
        shows refusalText for it. It outlives closing: only an available range clears it. */
    int refusedMidiRange = -1;
    /** The AUDIO tab's status line. */
    juce::String audioStatus;

    /** What an audio render takes: format 0 WAV 1 FLAC, bit depth 16/24/32 (32 is float),
        sample rate, range 0 whole song 1 loop 2 selection, tail (seconds) and the switches. */
    struct AudioOptions
    {
        int format = 0, bitDepth = 24, sampleRate = 44100, range = 0;
        double tailSeconds = 2.0;
        bool normalize = false, includeEffects = true;
    };
    AudioOptions audioOptions;

    /** Whether the roll has somewhere to send an audio render (the AUDIO tab's options answer
        only then) and whether a render can sound (a synth, the built-in synth or the sampler);
        empty means yes. Set by the editor. */
    std::function<bool ()> hasAudioTarget, canRender;

    bool isOpen () const noexcept;
    void open (int tabToShow = midi);
    void close ();
    ExportOverlayLayout layout () const;

    /** Takes the press while the overlay is open (true); false when it is closed. */
    bool press (juce::Point<float> p);

    /** Why a MIDI range cannot be used, for the painter. */
    static juce::String refusalText (int range);

private:
    const RollPointerContext ctx;

    void pressMidi (const ExportOverlayLayout& l, juce::Point<float> p);
    void pressAudio (const ExportOverlayLayout& l, juce::Point<float> p);
    void pressSketch (const ExportOverlayLayout& l, juce::Point<float> p);
    bool midiRangeExists (int range) const;

    JUCE_DECLARE_NON_COPYABLE (ExportOverlay)
};

} // namespace quirkstave
