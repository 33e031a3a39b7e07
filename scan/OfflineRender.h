#pragma once

#include "model/NoteData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace quirkstave::scan
{

/** The options of one offline render. */
struct RenderOptions
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double tempoBpm = 120.0;
    double startBeat = 0.0, endBeat = 16.0;
    double tailSeconds = 2.0;
    int bitDepth = 24; // 16, 24, or 32 (32-bit float, WAV only)
    bool flac = false;
    bool normalise = false;
    std::atomic<float>* progress = nullptr; // 0..1 after every written block
    int* eventCount = nullptr;              // the MIDI events generated, at the end
    float* peak = nullptr;                  // the largest absolute sample written, at the end
    int midiOutputMode = 0;                 // 1 one channel with pitch bend, else one channel per note
    double mpePitchBendRange = 48.0, monoBendRange = 12.0;
    int mpeManagerBendRange = 2;
    bool mpeWheelEnabled = false;
    /** Called once per block after the engine (start beat, block beats, samples, playing, MIDI). */
    std::function<void (double, double, int, bool, juce::MidiBuffer&)> midiHook;
    bool includeEffects = true;
};

/** Renders the instrument into a stereo block from the block's MIDI. */
using RenderCallback = std::function<void (juce::AudioBuffer<float>&, juce::MidiBuffer&)>;

std::unique_ptr<juce::AudioFormat> makeFlacAudioFormat ();
std::unique_ptr<juce::AudioFormat> makeWavAudioFormat ();
/** The folder the exports are rendered into (created when missing), and the per-user folder of
    renders for scanning: ~/.cache/Quirkstave, mode 0700. All three are empty without a usable
    home folder. Any thread. */
juce::File audioExportTempFolder ();
juce::File scanRenderFolder ();
/** A new scan render's name in scanRenderFolder: "scan-render-" + time + 8 hex digits + ".wav". */
juce::File makeScanRenderFile ();

/** Renders notes through a private MIDI engine and the callback into a stereo FLAC or WAV file,
    then (when asked) normalises it to a -1 dBFS peak. True when the file was written whole; false
    on cancel or failure, the file then deleted. A file that was there before is replaced only by
    a complete render. The thread that holds the instrument (the render worker). */
bool renderSketchToAudioFile (const juce::File& output, RenderCallback callback, const std::vector<NoteData>& notes,
                              const RenderOptions& options, const std::atomic<bool>* cancel);

} // namespace quirkstave::scan
