/*
 * Mixes short pad samples into an audio block through a fixed set of voices. Starts from direct
 * calls, pad requests and hit counters gather in one queue, and render turns them into voices once
 * it holds the spin flag, then mixes and advances each voice. Samples, lengths and voices are
 * changed under that flag, so setSample can exchange a buffer without a voice reading it half
 * replaced.
 */
#include "processor/TriggerPads.h"

namespace quirkstave
{

void TriggerPads::setSample (int pad, const juce::AudioBuffer<float>& sample)
{
    if (pad < 0 || pad >= numPads)
        return;
    // The copy is allocated before the lock is taken. It is declared before the lock, so it also
    // outlives it, and the replaced buffer is freed with the flag already released.
    juce::AudioBuffer<float> copy (sample);
    const juce::SpinLock::ScopedLockType sl (flag);
    std::swap (samples[(size_t) pad], copy);
    lengths[(size_t) pad] = samples[(size_t) pad].getNumSamples ();
    for (auto& v : voices)
        if (v.pad == pad)
            v.pad = -1;
}

void TriggerPads::start (int pad, float gain, bool stopOthers) noexcept
{
    if (pad < 0 || pad >= numPads)
        return;
    if (pendingCount == maxPending) // a flood while busy: the oldest start gives way
    {
        std::move (pending.begin () + 1, pending.end (), pending.begin ());
        --pendingCount;
    }
    pending[(size_t) pendingCount++] = {pad, gain, stopOthers};
}

void TriggerPads::startVoice (const Start& s) noexcept
{
    const int pad = s.pad;
    if (lengths[(size_t) pad] <= 0)
        return;
    if (s.stopOthers)
        for (auto& v : voices)
            if (v.pad == pad)
                v.pad = -1;
    int slot = -1;
    for (int i = 0; i < numVoices && slot < 0; ++i)
        if (voices[(size_t) i].pad < 0)
            slot = i;
    if (slot < 0)
    {
        // With no voice free, the one furthest into its sample gives way: of positions 900, 4000
        // and 100 it is the second.
        slot = 0;
        for (int i = 1; i < numVoices; ++i)
            if (voices[(size_t) i].position > voices[(size_t) slot].position)
                slot = i;
    }
    voices[(size_t) slot] = {pad, 0, s.gain};
}

void TriggerPads::takeRequest () noexcept
{
    const int pad = padRequest.exchange (-1);
    if (pad >= 0)
        start (juce::jmin (pad, numPads - 1), 0.9f, true);
}

void TriggerPads::takeHits (juce::uint32 hitCounter, int hitPad, int hitVelocity, bool choke) noexcept
{
    if (hitCounter == lastHitCounter)
        return;
    lastHitCounter = hitCounter;
    // Velocity maps to a gain from 0.25 at 0 to 1.0 at 127.
    start (juce::jlimit (0, 7, hitPad), (float) hitVelocity * 0.75f / 127.0f + 0.25f, choke);
}

void TriggerPads::render (juce::AudioBuffer<float>& audio, int numSamples) noexcept
{
    if (! flag.tryEnter ())
        return; // the voices and the queued starts wait for the next block
    for (int i = 0; i < pendingCount; ++i)
        startVoice (pending[(size_t) i]);
    pendingCount = 0;
    for (auto& v : voices)
    {
        if (v.pad < 0)
            continue;
        const auto& sample = samples[(size_t) v.pad];
        const int count = juce::jmin (numSamples, lengths[(size_t) v.pad] - v.position);
        // A mono sample feeds every output channel.
        if (sample.getNumChannels () > 0)
            for (int c = 0; c < audio.getNumChannels (); ++c)
                audio.addFrom (c, 0, sample, juce::jmin (c, sample.getNumChannels () - 1), v.position, count, v.gain);
        v.position += count;
        if (v.position >= lengths[(size_t) v.pad])
            v.pad = -1;
    }
    flag.exit ();
}

} // namespace quirkstave
