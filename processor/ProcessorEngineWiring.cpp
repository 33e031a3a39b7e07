/*
 * Chooses the notes a block plays and passes them, with the sketch's output settings, to the MIDI
 * engine. choosePlayedNotes leaves its choice in blockState->blockNotes, which engineRender plays
 * and applyMultiChannelOutput reads again, so it has to run before both. The remapping works on
 * engineBuffer and therefore belongs after rendering. Resynchronising is only requested here, when
 * replaced notes or a stored state take over from notes already sounding.
 */
#include "base/BendRange.h"
#include "processor/BlockState.h"
#include "processor/EnginePart.h"
#include "processor/InstrumentPart.h"
#include "processor/ProcessorCore.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/StateSwitchAsync.h"

namespace quirkstave
{

// The note-to-MIDI engine as the block drives it.

void ProcessorCore::engineRender (juce::MidiBuffer& out, double start, double end, int numSamples, bool playing)
{
    engine->midiEngine.renderBlock (out, blockState->blockNotes, start, end, numSamples, playing);
}

void ProcessorCore::engineSetSubBlockOffset (int offset)
{
    engine->midiEngine.setSubBlockOffset (offset);
}

void ProcessorCore::engineAllNotesOff (juce::MidiBuffer& target)
{
    engine->midiEngine.allNotesOff (target);
}

void ProcessorCore::engineRequestFullReset ()
{
    engine->midiEngine.requestFullReset ();
}

void ProcessorCore::applyBendRanges ()
{
    auto& s = sketch;
    // Each range is read once, so the engine and the instruments get the same number even if the
    // setting changes during the call.
    const int mpeRange = s.mpePitchBendRange.load (), monoRange = s.monoBendRange.load ();
    const bool monoBend = isMonoBend (s.midiOutputMode.load ());
    engine->midiEngine.setMpeBendRange (mpeRange);
    engine->midiEngine.setMasterBendRange (s.mpeManagerBendRange.load ());
    engine->midiEngine.setMasterRangeEnabled (s.mpeWheelEnabled.load ());
    engine->midiEngine.setOutputMode (s.midiOutputMode.load ());
    engine->midiEngine.setMonoBendRange (monoRange);
    engine->midiEngine.setPolyAftertouch (s.pwPressureMode.load () == 1);
    instruments->builtInSynth.setPitchBendRange (mpeRange);
    instruments->builtInSampler.setBendRanges (mpeRange, monoRange, monoBend);
    instruments->soundFontPlayer.setPitchBendRange (mpeRange);
    instruments->soundFontPlayer.setMpeBendRange (monoRange, monoBend);
    instruments->builtInKit.setPitchBendRange (mpeRange);
    instruments->builtInKit.setChannelOneBendRange (monoRange, monoBend);
}

void ProcessorCore::applyMultiChannelOutput (const BlockRange&)
{
    const bool active =
        outputModeFromInt (sketch.midiOutputMode.load ()) == OutputMode::mpe && sketch.multiChannelOut.load ();
    const int lo = sketch.multiChLo.load (), hi = sketch.multiChHi.load ();
    // Switching on or off counts as a change, a new range only while active. With 2 to 8 stored
    // and the mode off, moving the top to 12 does nothing yet; switching on then configures 2 to
    // 12.
    if (active != blockState->multiChannelWasActive
        || (active && (lo != blockState->multiChannelLo || hi != blockState->multiChannelHi)))
    {
        // The reset list goes in before configure, while the remapper does not yet know the new
        // range.
        engine->remapper.prependResetList (blockState->engineBuffer);
        engine->remapper.configure (lo, hi);
        blockState->multiChannelWasActive = active;
        blockState->multiChannelLo = lo;
        blockState->multiChannelHi = hi;
    }
    if (active)
        engine->remapper.remapWithVoices (blockState->engineBuffer, blockState->blockNotes,
                                          clampBendRange (sketch.mpePitchBendRange.load ()), engine->midiEngine);
}

void ProcessorCore::takeResyncMarker (std::atomic<std::uint64_t>& marker, std::uint64_t playedVersion) noexcept
{
    // Versions only grow, so "this one or a later one" holds even when the block skipped a publication.
    auto wanted = marker.load ();
    // With marker 7 and version 8 playing, the swap clears the marker and asks for one resync;
    // with version 6 the marker waits. If the message thread stores 9 after the load, the swap
    // fails and 9 stays for a later block.
    if (wanted != 0 && playedVersion >= wanted && marker.compare_exchange_strong (wanted, 0))
        engine->midiEngine.requestResync ();
}

namespace
{
// Chopped notes play in parts and slices; the snapshot brings them expanded.
template <typename Identity>
void playEditNotes (const quirkstave::PublishedNotesGuard& guard, NoteView& blockNotes, Identity& identity)
{
    if (const auto& chopped = guard.choppedNotes (); chopped != nullptr)
        blockNotes = NoteView (*chopped, identity (chopped.get ()));
    else
        blockNotes = NoteView (guard.notes ().pieces (), identity (nullptr));
}
} // namespace

void ProcessorCore::choosePlayedNotes (quirkstave::PublishedNotesGuard& guard)
{
    auto& sequence = ownTransport.isPreviewActive () ? previewSequence
                     : overlayActive.load ()         ? overlaySequence
                     : owner.songPlaybackActive ()   ? songSequence
                                                     : mainSequence;
    // renderCCLanesAt reads this to pick the pattern whose lanes play.
    engine->playedSequence = &sequence;
    guard = sequence.acquirePublishedNotes ();
    blockState->stateSwitchWaiting = false;
    // The engine keeps what it derived from the notes while the generation stays the same.
    const auto identity = [&] (const void* stateNotes)
    {
        // The sequence's address is part of the key because two sequences can have equal version
        // numbers. Only the last key is kept: main at generation 4, then the preview, gives 5, and
        // main again gives 6, not 4.
        if (&sequence != blockState->viewSequence || guard.version () != blockState->viewVersion
            || stateNotes != blockState->viewStateNotes)
        {
            blockState->viewSequence = &sequence;
            blockState->viewVersion = guard.version ();
            blockState->viewStateNotes = stateNotes;
            ++blockState->viewGeneration;
        }
        return blockState->viewGeneration;
    };
    if (! guard)
    {
        blockState->blockNotes = {};
        return;
    }
    if (&sequence == &previewSequence)
        takeResyncMarker (previewResyncMarker, guard.version ());
    else if (&sequence == &overlaySequence)
        takeResyncMarker (overlayResyncMarker, guard.version ());
    // A stored state plays from its switch point on: at once, at the next bar line, or when the
    // transport restarts or stops; until then the edit notes go on.
    const auto& stateNotes = guard.playingStateNotes ();
    if (stateNotes == nullptr)
    {
        blockState->stateLatch = false;
        statePlaying = false; // an uncommitted state that ended must not block the next commit
        playEditNotes (guard, blockState->blockNotes, identity);
        return;
    }
    const auto requested = requestedStateNotes.load ();
    // This limits only the timed switch. A state already latched, a transport that was not playing
    // and a restart all let the notes through whichever state was requested.
    const bool isRequested =
        requested == 0 || requested == (juce::int64) reinterpret_cast<std::uintptr_t> (stateNotes.get ());
    const int timing = sketch.stateAutoTiming.load ();
    // With timing 1 in mid-bar the edit notes go on until a block near the bar line. Values other
    // than 0 and 1 wait for a stop or restart.
    const bool reached = blockState->stateLatch || ! ownTransport.wasPlaying () || ownTransport.restarted ()
                         || (isRequested && (timing == 0 || (timing == 1 && ownTransport.nearBarLine ())));
    if (! reached)
    {
        blockState->stateSwitchWaiting = true;
        playEditNotes (guard, blockState->blockNotes, identity);
        return;
    }
    // Must come before the latch is set, or the switch in mid-play would go unnoticed and the
    // engine's voices would not be resynchronised.
    if (! blockState->stateLatch && ownTransport.wasPlaying () && ! ownTransport.restarted ())
        engine->midiEngine.requestResync ();
    blockState->stateLatch = true;
    const auto& played = guard.choppedStateNotes () != nullptr ? guard.choppedStateNotes () : stateNotes;
    blockState->blockNotes = NoteView (*played, identity (played.get ()));
    // The exchange lets only the first block of a playing state through, so the commit is not
    // announced again every block. Both flags are set before the trigger, so that the
    // message-thread callback finds them.
    if (! statePlaying.exchange (true))
    {
        commitPending = true;
        owner.stateSwitchLanded = true;
        stateSwitchAsync->triggerAsyncUpdate ();
    }
}

} // namespace quirkstave
