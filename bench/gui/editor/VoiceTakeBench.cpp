#include "gui/editor/VoiceTakes.h"
#include "model/NoteSequence.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quirkstave;

namespace
{
/** Ten minutes of singing at hop 128 and 48 kHz (225,000 frames): a new note each second with a
    fifth of a second of breath between, a little vibrato. */
std::vector<PitchTracker::Frame> sungFrames ()
{
    std::vector<PitchTracker::Frame> frames (225000);
    for (size_t i = 0; i < frames.size (); ++i)
    {
        auto& f = frames[i];
        f.startSample = (std::int64_t) i * 128;
        const double t = (double) f.startSample / 48000.0;
        const bool breath = std::fmod (t, 1.0) > 0.8;
        f.peak = breath ? 0.01f : 0.5f;
        f.rms = f.peak * 0.7f;
        f.clarity = breath ? 0.1f : 0.9f;
        f.pitchNote = (float) (55 + ((int) t * 7) % 12) + 0.2f * (float) std::sin (t * 35.0);
    }
    return frames;
}

/** What a take's close does with its frames: the final segmentation and placement of every phrase,
    and the records of the whole take for its route lanes. */
void BM_VoiceTakeFinishOf225kFrames (benchmark::State& state)
{
    const auto frames = sungFrames ();
    const voicetakes::TakeLoop noLoop;
    for (auto _ : state)
    {
        NoteSequence sequence;
        voicetakes::PhraseGate gate;
        std::vector<std::pair<std::int64_t, std::int64_t>> phrases;
        gate.consume (frames.data (), (std::int64_t) frames.size (), 0.126f, 0.05f, true, phrases);
        TranscriptionSettings settings;
        int placed = 0;
        for (const auto& [a, b] : phrases)
        {
            std::vector<VoiceFrameIn> records;
            records.reserve ((size_t) (b - a + 1));
            for (auto i = a; i <= b; ++i)
            {
                auto r = toVoiceFrameIn (frames[(size_t) i], 48000.0, 120.0, 0.0);
                r.beat = voicetakes::frameBeat (frames[(size_t) i].startSample, 128, 0.0, 120.0, 48000.0);
                records.push_back (r);
            }
            for (const auto& run : voicetakes::splitAtWraps (records, noLoop))
                placed += placeTranscribedNotes (sequence, run, settings);
        }
        std::vector<VoiceFrameIn> all;
        all.reserve (frames.size ());
        for (const auto& f : frames)
            all.push_back (toVoiceFrameIn (f, 48000.0, 120.0, 0.0));
        benchmark::DoNotOptimize (placed);
        benchmark::DoNotOptimize (all.data ());
    }
}
BENCHMARK (BM_VoiceTakeFinishOf225kFrames)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
