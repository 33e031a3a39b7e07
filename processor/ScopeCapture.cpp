/*
 * Feeds a display with recent audio, beat marks and note pitches without locks. Each block,
 * capture copies samples into two rings and marks a beat, while followMidi tracks one note and
 * bend per channel, from which updateFrequencies derives the published pitches. Ring positions are
 * running counts that readers reduce modulo ringSize.
 */
#include "processor/ScopeCapture.h"

#include <cmath>

namespace quirkstave
{

ScopeCapture::ScopeCapture ()
    : leftRing (std::make_unique<std::array<float, ringSize>> ()),
      rightRing (std::make_unique<std::array<float, ringSize>> ())
{
    leftRing->fill (0.0f);
    rightRing->fill (0.0f);
    // Zero is a valid MIDI note, so an empty slot must hold -1.
    heldNote.fill (-1);
}

void ScopeCapture::capture (const juce::AudioBuffer<float>& audio, double blockStart, bool isPlaying, double tempo,
                            double sampleRate)
{
    const int n = audio.getNumSamples ();
    if (audio.getNumChannels () < 1 || n < 1)
        return;
    const auto before = writeIndex.load (std::memory_order_relaxed);
    const float* l = audio.getReadPointer (0);
    const float* r = audio.getReadPointer (audio.getNumChannels () > 1 ? 1 : 0);
    const int from = juce::jmax (0, n - ringSize); // a longer block keeps only its end
    auto w = before;
    for (int i = from; i < n; ++i, ++w)
    {
        (*leftRing)[w % ringSize] = l[i];
        (*rightRing)[w % ringSize] = r[i];
    }
    blockStartBeat = blockStart;
    playing = isPlaying;
    ringIndexBeforeBlock = before;

    if (isPlaying)
    {
        const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
        // The first beat at or after the block's start; the tolerance keeps one that rounding put
        // just behind it. From beat 3.99 at 120 bpm and 48 kHz, beat 4 falls 240 samples in.
        const int beat = (int) std::ceil (blockStart - 1e-9);
        const auto at = (int) std::round ((beat - blockStart) * 60.0 / juce::jmax (1.0, tempo) * rate);
        if (at >= 0 && at < n && beat != lastBeat.load ())
        {
            lastBeat = beat;
            lastBeatRingIndex = before + (juce::uint32) juce::jmax (0, at - from);
            // Raised last with release order, so a reader that acquires the new count also sees
            // its beat and ring index.
            beatCounter.fetch_add (1, std::memory_order_release);
        }
    }
    writeIndex.store (w, std::memory_order_release);
}

void ScopeCapture::followMidi (const juce::MidiBuffer& midi, int mpeRange, int monoRange, bool monoBend,
                               double transposition) noexcept
{
    transpose = transposition;
    bool changed = false;
    for (const auto m : midi)
    {
        const int ch = (m.data[0] & 0x0f) + 1;
        // Channel 16 carries auditions, which stay out of the pitches.
        if (ch > 15 || m.numBytes < 2)
            continue;
        const int kind = m.data[0] & 0xf0;
        const auto slot = (size_t) (ch - 1);
        if (kind == 0x90 && m.numBytes >= 3 && m.data[2] > 0)
        {
            heldNote[slot] = m.data[1];
            lastChannel = ch;
            changed = true;
        }
        else if ((kind == 0x80 || kind == 0x90) && heldNote[slot] == m.data[1])
        {
            heldNote[slot] = -1;
            changed = true;
        }
        else if (kind == 0xe0 && m.numBytes >= 3)
        {
            const int range = (monoBend && ch == 1) ? monoRange : mpeRange;
            // Centre is 8192: a value of 12288 with range 48 gives +24 semitones.
            bendSemitones[slot] = ((m.data[1] | (m.data[2] << 7)) - 8192) / 8192.0 * range;
            changed = true;
        }
    }
    if (changed)
        updateFrequencies ();
}

void ScopeCapture::clearHeldNotes () noexcept
{
    heldNote.fill (-1);
    lastChannel = -1;
    updateFrequencies ();
}

void ScopeCapture::updateFrequencies () noexcept
{
    const auto freq = [this] (int slot) {
        return 440.0
               * std::pow (2.0, (heldNote[(size_t) slot] + bendSemitones[(size_t) slot] + transpose - 69.0) / 12.0);
    };
    // With the latest channel's note released, the last pitch stays published.
    if (lastChannel >= 1 && heldNote[(size_t) (lastChannel - 1)] >= 0)
        currentFrequency = freq (lastChannel - 1);
    double lo = 0.0, hi = 0.0;
    for (int s = 0; s < 15; ++s)
        if (heldNote[(size_t) s] >= 0)
        {
            const double f = freq (s);
            lo = lo == 0.0 ? f : juce::jmin (lo, f);
            hi = juce::jmax (hi, f);
        }
    // Both are 0 when no note is held.
    lowestFrequency = lo;
    highestFrequency = hi;
}

} // namespace quirkstave
