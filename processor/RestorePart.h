#pragma once

#include "instruments/BuiltInSampler.h"
#include "processor/PendingRestore.h"
#include "processor/RestoreSteps.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace quirkstave
{

class QuirkstaveAudioProcessor;

/** The parts of a restore that wait for the message thread: the instrument files (kit,
    SoundFont, sample) and the restore's message-thread steps, each guarded by a token so that a
    later restore makes an earlier one's job stale. The tokens and pending records are any
    thread's; the jobs run on the message thread, where a restore on another thread posts them.
    Never touched by the audio thread. */
struct RestorePart
{
    explicit RestorePart (QuirkstaveAudioProcessor& p) noexcept : processor (p) {}

    std::atomic<int> kitLoadToken{0}, soundFontLoadToken{0}, samplerLoadToken{0};
    void restoreKitOnMessageThread (std::unique_ptr<juce::XmlElement> kit, int token);
    void restoreSoundFontOnMessageThread (const juce::String& path, int preset, int token);
    void clearSoundFontOnMessageThread (int preset, int token);
    struct SoundFontRequest
    {
        juce::String file; // empty: the player is emptied
        int preset = 0;
    };
    PendingRestore<SoundFontRequest> pendingSoundFont;
    void runSoundFontJob (const juce::String& file, int preset, int token);
    void restoreSamplerOnMessageThread (const juce::String& path, const BuiltInSampler::Settings& settings, int token);
    void clearSamplerOnMessageThread (int token);
    struct SamplerRequest
    {
        juce::String path; // empty: the sampler is cleared
        BuiltInSampler::Settings settings;
    };
    PendingRestore<SamplerRequest> pendingSampler;
    void runSamplerJob (const juce::String& path, const BuiltInSampler::Settings& settings, int token);

    /** The restore's message-thread steps: at once on the message thread, else handed to it. */
    void runRestoreSteps (std::shared_ptr<const RestoreSteps> steps);
    void applyRestoreSteps (const RestoreSteps& steps, int token);
    std::atomic<int> restoreStepsToken{0};
    PendingRestore<std::shared_ptr<const RestoreSteps>> pendingSteps;
    /** The inputs a save names while a restore's steps wait: those they will leave enabled. */
    juce::StringArray midiInputsAfter (const RestoreSteps& steps) const;
    juce::String midiOutputAfter (const RestoreSteps& steps) const;

    /** Held by a restore from its start to its end: a host may restore from two threads at once
        (CLAP lets a host offer no thread check, and a VST3 host's threads are its own). Recursive,
        so that a restore reached again from inside one does not wait for itself. */
    std::recursive_mutex restoring;

    QuirkstaveAudioProcessor& processor;
};

} // namespace quirkstave
