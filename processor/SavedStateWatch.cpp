#include "processor/SavedStateWatch.h"

namespace quirkstave
{

// A few looks a second at most: the fingerprint writes the settings, and a drag or a knob turned
// for a while is still told a few times, never at every step.
bool SavedStateWatch::due (juce::uint32 now, bool wasAsked)
{
    constexpr juce::uint32 lookEveryMs = 200, restoreSettlesMs = 500;
    const bool restored = restoreFinished.exchange (false);
    if (restored)
    {
        seen.settlesUntilMs = now + restoreSettlesMs;
        seen.changePending = false; // what the restore replaced is no longer the host's news
    }
    if (! wasAsked && ! restored && now - seen.checkedMs < lookEveryMs)
        return false;
    seen.checkedMs = now;
    ++looks;
    return true;
}

bool SavedStateWatch::settled (juce::uint32 now, const Reading& reading)
{
    const auto moves = parameterMoves.load ();
    // Posted steps of a restore (a kit, a SoundFont) land soon after it: still the restore.
    const bool settling = (juce::int32) (seen.settlesUntilMs - now) > 0;
    const bool moved = reading.notesVersion != seen.notesVersion || reading.settings != seen.settings;
    const bool changed = moved && moves == seen.parameterMoves;
    seen.notesVersion = reading.notesVersion;
    seen.settings = reading.settings;
    seen.parameterMoves = moves;
    // Published before the settling ends, so that no reader compares with an older look.
    if (moved && ! settling)
        changedAfterRestore = true;
    lookedNotesVersion = reading.notesVersion;
    lookedSettings = reading.settings;
    settlingNow = settling;
    if (settling)
        return false;
    // One action often writes the state over several looks (a choice and what follows from it, a
    // drag): the host hears once it holds still, or once a second while it keeps changing.
    constexpr juce::uint32 longestQuietWaitMs = 1000;
    if (changed && ! seen.changePending)
    {
        seen.changePending = true;
        seen.pendingSinceMs = now;
    }
    return ! (changed && now - seen.pendingSinceMs < longestQuietWaitMs);
}

bool SavedStateWatch::changedSinceRestore (const Reading& now) const noexcept
{
    if (changedAfterRestore.load ())
        return true;
    // Until a look has seen the restore settle, every change is still the restore's own.
    if (restoresRunning.load () > 0 || restoreFinished.load () || settlingNow.load ())
        return false;
    return now.notesVersion != lookedNotesVersion.load () || now.settings != lookedSettings.load ();
}

} // namespace quirkstave
