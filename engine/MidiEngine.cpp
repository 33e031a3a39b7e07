/*
 * Turns the notes in a block's beat range into MIDI along one of two paths, MonoBend or MPE,
 * chosen by the output mode. Work on a juce::MidiBuffer is bracketed by sink.begin and sink.flush,
 * with the events written to the sink in between. The setters send nothing: they change fields and
 * flags that a later render acts on. render settles a mode change first, then a stop, and
 * refreshes the note index only for a playing block, before either path runs.
 */
#include "engine/MidiEngine.h"
#include "base/BendRange.h"

#include "engine/EngineDebugLog.h"
#include "engine/MidiBytes.h"

#include <algorithm>

namespace quirkstave
{

using quirkstave::NoteData;

MidiEngine::MidiEngine ()
{
    reserveNoteIndex (65536);
}

void MidiEngine::reserveNoteIndex (std::size_t maxNotes)
{
    noteIndex.reserve (maxNotes);
}

bool MidiEngine::coversBeat (NoteView notes, std::size_t i, double beat, int solo) const noexcept
{
    // indexInUse is the result of the last refresh in render, so the index answers only for the
    // notes that refresh was given.
    const double start = indexInUse ? noteIndex.startOf (i) : notes[i].start;

    if (! (start <= beat))
        return false;

    const double end = indexInUse ? noteIndex.endOf (i) : playednotes::endOf (notes[i]);
    // The end is exclusive: a note from beat 1 to 2 covers beat 1 but not beat 2, where a
    // following note can start.
    return beat < end && isPlayable (notes[i], solo);
}

void MidiEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused (maximumBlockSize);

    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    sink.prepare ();

    reset ();
    setupSent = false;
    rangesSent = false;
    wasPlaying = false;
    lastBlockEnd = -1.0;
    monoIdleSamples = 0;
}

void MidiEngine::reset () noexcept
{
    for (auto& v : voices)
        v = MpeVoice ();

    cursor = 0;
    activeCount = 0;
    storeActiveCount ();
}

//==============================================================================
void MidiEngine::setOutputMode (int mode) noexcept
{
    if (const auto next = outputModeFromInt (mode); next != outputMode)
    {
        outputMode = next;
        modeChanged.store (true, std::memory_order_release);
    }

    resendRangesAfterStop = outputMode != OutputMode::monoBend;
}

double MidiEngine::setMpeBendRange (int semitones) noexcept
{
    const double range = clampBendRange (semitones);

    if (range != mpeBendRange)
    {
        mpeBendRange = range;
        publishedBendRange.store (range, std::memory_order_relaxed);
        setupSent = false;
    }

    return range;
}

double MidiEngine::setMasterBendRange (int semitones) noexcept
{
    const double range = clampBendRange (semitones);

    if (range != masterBendRange)
    {
        masterBendRange = range;
        setupSent = false;
    }

    return range;
}

void MidiEngine::setMasterRangeEnabled (bool enabled) noexcept
{
    if (enabled != masterRangeEnabled)
    {
        masterRangeEnabled = enabled;
        setupSent = false;
    }
}

double MidiEngine::setMonoBendRange (int semitones) noexcept
{
    const double range = clampBendRange (semitones);

    // The instrument must hear a new range, or every bend after it would be scaled wrongly.
    if (range != monoBendRange)
    {
        monoBendRange = range;

        // In MPE mode nothing needs resending now: a later switch to MonoBend makes render clear
        // setupSent, so the new range is not lost.
        if (outputMode == OutputMode::monoBend)
            setupSent = false;
    }

    return range;
}

int MidiEngine::bendFromSemitones (double semitones) const noexcept
{
    // With a range of 48, one semitone is 170.67 steps, rounded to 171, giving 8363; a full 48
    // semitones would give 16384 and is clamped to 16383.
    return midibytes::bendValue (semitones, mpeBendRange);
}

//==============================================================================
void MidiEngine::renderBlock (juce::MidiBuffer& output, NoteView notes, double startBeat, double endBeat,
                              int numSamples, bool playing)
{
    sink.begin (output);
    render (sink, notes, startBeat, endBeat, numSamples, playing);
    sink.flush ();
}

void MidiEngine::renderSplitBlock (juce::MidiBuffer& output, NoteView notes, double firstStart, double loopEnd,
                                   double loopStart, double secondEnd, int numSamples, int splitSample, bool playing)
{
    const int n = std::max (0, numSamples);
    // 512 samples split at 200 render as 200 and 312. With no samples the first part still runs,
    // so that render can act on a mode change or a stop.
    const int split = std::clamp (splitSample, 0, n);

    sink.begin (output);

    // A wrap on the block's first or last sample leaves one part empty; the other keeps every sample.
    if (split > 0 || n == 0)
        render (sink, notes, firstStart, loopEnd, split, playing);

    if (split < n)
    {
        // The second part renders as if on its own, its events moved behind the split point.
        setSubBlockOffset (split);
        sink.setShift (split, n - 1);
        render (sink, notes, loopStart, secondEnd, n - split, playing);
        setSubBlockOffset (0);
    }

    sink.flush ();
}

void MidiEngine::render (MidiEventSink& output, NoteView notes, double startBeat, double endBeat, int numSamples,
                         bool playing)
{
    // Reading and clearing in one step keeps a change that arrives during this block for the next
    // one. outputMode already holds the new mode here, so both paths are flushed rather than
    // guessing which one has sounding notes.
    if (modeChanged.exchange (false, std::memory_order_acq_rel))
    {
        flushMono (output);
        flushMpe (output);
        wasPlaying = false;
        setupSent = false;
        lastBlockEnd = -1.0;
    }

    if (! playing)
    {
        // Only the first stopped block releases the voices; this comes before the sample count
        // check below, so a stop takes effect even in an empty block.
        if (wasPlaying)
        {
            if (isMonoBend ())
                flushMono (output);
            else
                releaseAllMpe (output);

            wasPlaying = false;
            lastBlockEnd = -1.0;

            if (resendRangesAfterStop && ! isMonoBend ())
                rangesSent = false;

            monoIdleSamples = 0;
        }

        if (isMonoBend ())
            monoIdleReset (output, numSamples);

        return;
    }

    if (numSamples < 1)
        return;

    const Block block{startBeat, endBeat, numSamples};
    const auto builtBefore = noteIndex.builds ();
    const double refreshStart = juce::Time::getMillisecondCounterHiRes ();
    indexInUse = noteIndex.refresh (notes);
    if (noteIndex.builds () != builtBefore)
    {
        noteListRebuilds.fetch_add (1, std::memory_order_relaxed);
        const auto took = (float) (juce::Time::getMillisecondCounterHiRes () - refreshStart);
        // Raised against the trace's exchange, so a rebuild lands in exactly one second.
        auto seen = longestRebuildMs.load (std::memory_order_relaxed);
        // A failed exchange reloads seen: if the maximum is set back to 0 while 3 ms is being
        // stored, the loop tries again against 0, and it ends as soon as an equal or larger value
        // is there.
        while (took > seen && ! longestRebuildMs.compare_exchange_weak (seen, took, std::memory_order_relaxed))
        {
        }
    }

    if (isMonoBend ())
    {
        logPath (true);
        renderMonoBend (output, notes, block);
        return;
    }

    logPath (false);
    renderMpe (output, notes, block);
}

//==============================================================================
void MidiEngine::allNotesOff (juce::MidiBuffer& output)
{
    if (isMonoBend ())
        flushMonoBend (output);
    else
        flushMpeVoices (output);

    rangesSent = false;
    lastBlockEnd = -1.0;
    wasPlaying = false;
}

void MidiEngine::flushMpeVoices (juce::MidiBuffer& output)
{
    sink.begin (output);
    flushMpe (sink);
    sink.flush ();
}

void MidiEngine::releaseAllMpeVoices (juce::MidiBuffer& output)
{
    sink.begin (output);
    releaseAllMpe (sink);
    sink.flush ();
}

void MidiEngine::flushMonoBend (juce::MidiBuffer& output)
{
    sink.begin (output);
    flushMono (sink);
    sink.flush ();
}

void MidiEngine::flushMpe (MidiEventSink& output)
{
    // Voice 0 plays on channel 2, since MPE keeps channel 1 of the lower zone as the master.
    for (int i = 0; i < numMpeVoices; ++i)
        if (voices[(size_t) i].active)
            midibytes::noteOff (output, i + 2, voices[(size_t) i].key, 0, 0);

    reset ();
}

// Unlike flushMpe, this leaves the cursor alone and gives each freed voice a new release serial
// instead of resetting it.
void MidiEngine::releaseAllMpe (MidiEventSink& output)
{
    for (int i = 0; i < numMpeVoices; ++i)
    {
        if (voices[(size_t) i].active)
        {
            midibytes::noteOff (output, i + 2, voices[(size_t) i].key, 0, 0);
            freeMpeVoice (i);
        }
    }

    activeCount = 0;
    storeActiveCount ();
}

void MidiEngine::releaseCueGroup (juce::MidiBuffer& output, int sample, int group)
{
    sink.begin (output);

    for (int i = 0; i < numMpeVoices; ++i)
    {
        auto& v = voices[(size_t) i];

        // Bits 20 to 22 of the id are the group: 0x300005 gives 3. A freed voice's id of -1 would
        // read as group 7, which the active test keeps out.
        if (v.active && ((v.noteId >> 20) & 7) == group)
        {
            midibytes::noteOff (sink, i + 2, v.key, 0, sample);
            freeMpeVoice (i);
            activeCount = std::max (0, activeCount - 1);
        }
    }

    sink.flush ();
    storeActiveCount ();
}

// Sends no note-off and leaves activeCount alone: the callers handle both. The counter rises with
// each release, so a larger serial means a voice freed later.
void MidiEngine::freeMpeVoice (int voice) noexcept
{
    auto& v = voices[(size_t) voice];
    v.active = false;
    v.noteId = -1;
    v.pieceKey = 0;
    v.releaseSerial = ++releaseCounter;
}

void MidiEngine::storeActiveCount () noexcept
{
    activeVoiceCount.store (activeCount, std::memory_order_relaxed);
}

void MidiEngine::storeMonoActiveCount () noexcept
{
    activeVoiceCount.store (monoActiveCount, std::memory_order_relaxed);
}

//==============================================================================
bool MidiEngine::isPlayable (const NoteData& note, int solo) const noexcept
{
    // A solo of 0 or less turns the filter off; a ghosted note stays silent even when it is
    // soloed.
    return ! note.ghosted && (solo <= 0 || note.solo);
}

void MidiEngine::skipBadKey (const NoteData& note)
{
    const auto count = skippedKeys.fetch_add (1, std::memory_order_relaxed) + 1;
    auto& log = engineDebugLogStream ();

    if (log.isEnabled ())
        log.writeFormatted ("ENG skip-key id=%d note=%d skipped=%llu", note.id, note.nn, (unsigned long long) count);
}

void MidiEngine::logPath (bool mono)
{
    auto& log = engineDebugLogStream ();

    if (! log.isEnabled ())
        return;

    const auto now = juce::Time::getMillisecondCounter ();
    auto& last = mono ? lastMonoLogMs : lastMpeLogMs;
    auto& logged = mono ? monoLogged : mpeLogged;

    // Each path has its own timer, so one path's line does not hold back the other's; the flag
    // lets the first line through while last holds no time yet.
    if (logged && now - last < 1000)
        return;

    logged = true;
    last = now;
    log.write (mono ? "ENG path=MonoBend" : "ENG path=MPE");
}

// The hint is only a guess, checked against the list's size and the note's identity, as the list
// may have shrunk or been reordered. A wrong hint costs a scan from the start of the list, and
// null means that the note is gone.
template <typename Voice>
const NoteData* MidiEngine::lookUp (const Voice& voice, NoteView notes) const noexcept
{
    const auto n = notes.size ();

    // A voice's note rarely moves between blocks, so look where it was last found first.
    if (voice.hint < n && playednotes::isSameNote (notes[voice.hint], voice.noteId, voice.pieceKey))
        return &notes[voice.hint];

    for (std::size_t i = 0; i < n; ++i)
    {
        if (playednotes::isSameNote (notes[i], voice.noteId, voice.pieceKey))
        {
            voice.hint = i;
            return &notes[i];
        }
    }

    return nullptr;
}

template const NoteData* MidiEngine::lookUp<MidiEngine::MpeVoice> (const MpeVoice&, NoteView) const noexcept;
template const NoteData* MidiEngine::lookUp<MidiEngine::MonoVoice> (const MonoVoice&, NoteView) const noexcept;

int MidiEngine::getMpeVoiceNoteId (int voice) const noexcept
{
    if (voice < 0 || voice >= numMpeVoices || ! voices[(size_t) voice].active)
        return -1;

    return voices[(size_t) voice].noteId;
}

// The result points into the caller's list and is valid only as long as that list is.
const NoteData* MidiEngine::findVoiceNote (int voice, NoteView notes) const noexcept
{
    if (voice < 0 || voice >= numMpeVoices || ! voices[(size_t) voice].active)
        return nullptr;

    return lookUp (voices[(size_t) voice], notes);
}

} // namespace quirkstave
