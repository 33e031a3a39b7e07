// The tick's song theme: whether the playlist's song plays, and where its playhead is.
#include "gui/editor/EditorTick.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/Arrangement.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchDocumentState.h"

#include <cmath>

namespace quirkstave
{

bool EditorTick::followSongMode ()
{
    auto& w = window;
    auto& p = w.getProcessor ();
    const double marker = w.getPianoRoll ().playheadMarker;
    if (std::isnan (markerSeen))
        markerSeen = marker;
    if (marker != markerSeen)
    {
        // A start set anywhere but on the playlist's ruler plays the pattern again.
        if (marker != w.getLastSeekBeat ())
            w.songMode = false;
        markerSeen = marker;
    }
    // The processor keeps the song mode: the playlist sync takes it back from there, and a later
    // window of this processor starts in it.
    p.getParts ().getEditorHandOver ().rememberedSongMode = w.songMode ? 1 : 0;
    // The song plays only while its playlist shows: hidden, the roll's pattern is what is heard.
    const bool on = w.songMode && w.playlistView.isVisible ();
    p.setSongMode (on);
    // A host thread loading a sketch holds the arrangement: the next tick follows it.
    const juce::ScopedTryLock sl (p.sketchDoc.arrangementLock);
    if (! sl.isLocked ())
        return on;
    // Cheap unless the arrangement or a pattern changed; then the song is built on its worker.
    p.rebuildSongSequence ();
    if (w.playlistView.isVisible ())
    {
        juce::uint64 versions = 0;
        for (const auto& pattern : p.getParts ().getArrangement ().getPatterns ())
            versions += pattern->getSequence ().getVersion ();
        if (versions != songVersionsSeen)
        {
            songVersionsSeen = versions;
            w.playlistView.repaint ();
        }
    }
    return on;
}

std::optional<double> EditorTick::songPatternBeat (double songBeat)
{
    auto& p = window.getProcessor ();
    // A host thread loading a sketch holds the arrangement: the playhead waits a tick then.
    const juce::ScopedTryLock sl (p.sketchDoc.arrangementLock);
    if (! sl.isLocked ())
        return std::nullopt;
    return patternPositionAt (songBeat, true, window.rollPatternId, p.getParts ().getArrangement ());
}

SongPlayback EditorTick::songCursorsAt (double songBeat)
{
    SongPlayback cursors;
    auto& p = window.getProcessor ();
    const juce::ScopedTryLock sl (p.sketchDoc.arrangementLock);
    if (! sl.isLocked ())
        return cursors;
    auto& arrangement = p.getParts ().getArrangement ();
    auto* pattern = arrangement.findPattern (window.rollPatternId);
    if (pattern == nullptr)
        return cursors;
    // As songPatternBeat, for every clip of the pattern: each slot starts at its clip's current
    // repetition and plays it once, so the cursor goes back to the clip's start with the next.
    size_t used = 0;
    for (const auto& track : arrangement.tracks ())
    {
        if (track.mute)
            continue;
        for (const auto& clip : track.clips)
        {
            if (used == cursors.slots.size ())
                break;
            if (clip.pat != pattern->id || clip.muted || songBeat < clip.start || songBeat >= clip.start + clip.len)
                continue;
            const double period = pattern->clipLength (clip);
            const double repeat = std::floor ((songBeat - clip.start) / period);
            if (clip.loop > 0 && repeat >= clip.loop)
                continue;
            auto& slot = cursors.slots[used];
            slot.active = true;
            slot.start = clip.start + repeat * period;
            slot.offset = clip.patOff;
            slot.loopLength = juce::jmin (period, clip.start + clip.len - slot.start);
            slot.colorIndex = (int) used++;
        }
    }
    cursors.on = used > 0;
    cursors.beat = songBeat;
    return cursors;
}

} // namespace quirkstave
