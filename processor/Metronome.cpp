/*
 * Finds the metronome tick that falls in a block and sounds it either as a MIDI note or as an
 * audio click. For each block, run places the tick, reports it to the tick ring and then writes
 * the note or arms a click voice; mix afterwards adds the armed voices to the audio. A MIDI
 * click's note-off may be due several blocks later, so its countdown is carried between calls to
 * run. The output latency is one value shared by the whole process.
 */
#include "processor/Metronome.h"
#include "processor/DeviceLatency.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>

namespace quirkstave
{

namespace
{
std::atomic<double> outputLatencyMs{0.0};
} // namespace

void setDeviceOutputLatencyMs (double ms) noexcept
{
    // Negative, zero and non-finite latencies are all stored as 0, so run can add the value
    // unchecked.
    outputLatencyMs.exchange (std::isfinite (ms) && ms > 0.0 ? ms : 0.0);
}

double deviceOutputLatencyMs () noexcept
{
    return outputLatencyMs.load (std::memory_order_relaxed);
}

void Metronome::renderSineClicks (double sampleRate)
{
    const double r = sampleRate > 0.0 ? sampleRate : 44100.0;
    for (auto [buffer, freq] :
         {std::pair<juce::AudioBuffer<float>*, double>{&toneAccent, 659.26}, {&toneNormal, 440.0}})
    {
        const int n = (int) std::floor (r * 0.15);
        if (n < 1)
            continue;
        if (buffer->getNumSamples () != n || buffer->getNumChannels () != 1)
            buffer->setSize (1, n);
        // Fade lengths: at 44100 Hz the tone rises over 132 samples and falls over roughly ten
        // times as many, so it starts and ends without a jump. At very low rates either may be 0,
        // but then its branch is not reached and nothing divides by zero.
        const int a = (int) std::floor (r * 0.003), d = (int) std::floor (r * 0.03);
        auto* out = buffer->getWritePointer (0);
        for (int i = 0; i < n; ++i)
        {
            double g = 1.0;
            if (i < a)
                g = (double) i / a;
            else if (i > n - d)
                g = (double) (n - i) / d;
            out[i] = (float) (std::sin (juce::MathConstants<double>::twoPi * freq * i / r) * g * 0.55);
        }
    }
}

void Metronome::buildClickSounds (const juce::MemoryBlock& accentWav, const juce::MemoryBlock& normalWav)
{
    renderSineClicks (44100.0);
    juce::WavAudioFormat wav;
    const auto decode = [&wav] (const juce::MemoryBlock& data, juce::AudioBuffer<float>& into, double* rate)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (data, false), true));
        // Data that is not a readable WAV leaves the buffer as it was; mix skips a voice whose
        // buffer is empty.
        if (reader == nullptr)
            return;
        into.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&into, 0, (int) reader->lengthInSamples, 0, true, true);
        if (rate != nullptr)
            *rate = reader->sampleRate;
    };
    decode (accentWav, clickAccent, &clickFileRate);
    decode (normalWav, clickNormal, nullptr);
}

void Metronome::releaseSounds ()
{
    for (auto* c : {&toneAccent, &toneNormal, &clickAccent, &clickNormal})
        *c = {};
}

// Sends the pending click's note-off, if there is one, and reports whether it did. A negative
// offSamples means that none is pending, so calling this twice sends only one.
bool Metronome::flushNoteOff (juce::MidiBuffer& target, int sample) noexcept
{
    if (offSamples < 0)
        return false;
    const juce::uint8 bytes[] = {(juce::uint8) (0x80 | (offChannel - 1)), (juce::uint8) offNote, 0};
    target.addEvent (bytes, 3, sample);
    offSamples = -1;
    return true;
}

void Metronome::run (juce::MidiBuffer& out, const BlockRange& r, int numSamples, const SketchSettings& sketch,
                     int beatsPerBar, double tempo, double sampleRate) noexcept
{
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const bool midiClick = sketch.metronomeOn.load () && sketch.metroSound.load () == 2;

    // Comes before the early returns so that a sounding click is ended even in blocks without a
    // tick. With 700 samples left and blocks of 512, this block leaves 188 and the next sends the
    // note-off at sample 188.
    if (offSamples >= 0)
    {
        if (! r.playing)
            flushNoteOff (out, 0);
        else if (offSamples < numSamples)
            flushNoteOff (out, offSamples);
        else
            offSamples -= numSamples;
    }

    if (! r.playing)
    {
        // Lets beat 0 tick again when playback restarts from the top.
        lastTick = -1;
        return;
    }
    if (r.preview)
        return; // an audition is not counted in

    // The click keeps to the block, not to notes moved by the play offset.
    const double beat = r.beatLength;
    // First tick at or after the block start. The small tolerance keeps a start that rounding has
    // pushed just past a beat from skipping to the next one; lastTick then stops a beat on a block
    // boundary from sounding twice.
    const int k = (int) std::ceil (r.blockStart / beat - 1e-9);
    if (k < 0 || k == lastTick || k * beat >= r.blockStart + r.blockLength)
        return;
    lastTick = k;
    // With beat 1, a block from 3.99 of length 0.02 and 512 samples, k is 4 and d is 512 * 0.01 /
    // 0.02 = 256.
    const int d = numSamples > 0 && r.blockLength > 0.0 ? juce::jlimit (
                      0, numSamples - 1, (int) std::round (numSamples * (k * beat - r.blockStart) / r.blockLength))
                                                        : 0;
    beatsPerBar = juce::jmax (1, beatsPerBar);
    const int beatInBar = k % beatsPerBar;
    // Heard after the samples before it in this block and the device's own latency.
    ticks.push ({juce::Time::getMillisecondCounterHiRes () + d * 1000.0 / rate + deviceOutputLatencyMs (), beatInBar,
                 beatsPerBar});
    // Checked only after the push, so ticks are reported even while the metronome is silent.
    if (! sketch.metronomeOn.load ())
        return;

    if (midiClick)
    {
        // The previous click must end before offChannel and offNote are overwritten, or its note
        // would hang.
        flushNoteOff (out, d);
        const int ch = juce::jlimit (1, 16, sketch.midiClickCh.load ());
        const int note = juce::jlimit (0, 127, sketch.midiClickNote.load () + (beatInBar == 0 ? 7 : 0));
        if (ch == 16)
            out.addEvent (juce::MidiMessage::pitchWheel (16, 8192), d);
        out.addEvent (juce::MidiMessage::noteOn (ch, note, (juce::uint8) (beatInBar == 0 ? 110 : 80)), d);
        // A quarter of the beat, held between 40 and 120 ms: at tempo 120 and beat 1 that is 0.125
        // s, cut to 0.12 s.
        const double seconds = juce::jlimit (0.04, 0.12, 60.0 / juce::jmax (20.0, tempo) * beat * 0.25);
        const int length = juce::jmax (1, (int) std::round (seconds * rate));
        offChannel = ch;
        offNote = note;
        offSamples = d + length;
        if (offSamples < numSamples)
            flushNoteOff (out, offSamples);
        else
            offSamples -= numSamples;
    }
    else if (const int sound = sketch.metroSound.load (); sound == 0 || sound == 1)
    {
        // A sound a sketch names that is none of the three plays nothing.
        auto& click = beatInBar == 0 ? accentClick : normalClick;
        // Position 0 starts the voice, or restarts it if it is still sounding; mix treats a
        // negative position as idle.
        click.position = 0;
        click.startOffset = d;
    }
}

void Metronome::mix (juce::AudioBuffer<float>& audio, int numSamples, const SketchSettings& sketch) noexcept
{
    const bool tone = sketch.metroSound.load () == 1;
    if (clickRequested.exchange (false, std::memory_order_acquire))
        normalClick = {0, 0};
    const float gain = sketch.metroVol.load () * 1.5f;
    for (auto [voice, sample] :
         {std::pair<ClickVoice*, const juce::AudioBuffer<float>*>{&accentClick, tone ? &toneAccent : &clickAccent},
          {&normalClick, tone ? &toneNormal : &clickNormal}})
    {
        if (voice->position < 0 || sample->getNumSamples () == 0 || sample->getNumChannels () == 0)
            continue;
        const int from = juce::jlimit (0, numSamples, voice->startOffset);
        // The offset applies only to the block where the click starts; later blocks carry on from
        // their first sample.
        voice->startOffset = 0;
        const int count = juce::jmin (numSamples - from, sample->getNumSamples () - voice->position);
        for (int c = 0; c < audio.getNumChannels (); ++c)
            audio.addFrom (c, from, *sample, juce::jmin (c, sample->getNumChannels () - 1), voice->position, count,
                           gain);
        voice->position += count;
        if (voice->position >= sample->getNumSamples ())
            voice->position = -1;
    }
}

} // namespace quirkstave
