// The tick's song theme: whether the playlist's song plays, and where its playhead is.
#include "editor/EditorTick.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "model/Arrangement.h"
#include "processor/QuirkstaveAudioProcessor.h"

#include <cmath>

namespace quirkstave
{

bool EditorTick::followSongMode ()
{
    auto& w = window;
    auto& p = w.getProcessor ();
    const double marker = w.getRoll ().playheadMarker;
    if (std::isnan (markerSeen))
        markerSeen = marker;
    if (marker != markerSeen)
    {
        // A start set anywhere but on the playlist's ruler plays the pattern again.
        if (marker != w.getLastSeekBeat ())
            w.songMode = false;
        markerSeen = marker;
    }
    // The song plays only while its playlist shows: hidden, the roll's pattern is what is heard.
    const bool on = w.songMode && w.playlistView.isVisible ();
    p.setSongMode (on);
    {
        // Cheap unless the arrangement or a pattern changed; then the song is built on its
        // worker. A host thread loading a sketch holds the arrangement: the next tick builds.
        const juce::ScopedTryLock sl (p.sketchDoc.arrangementLock);
        if (sl.isLocked ())
            p.rebuildSongSequence ();
    }
    if (w.playlistView.isVisible ())
    {
        juce::uint64 versions = 0;
        for (const auto& pattern : p.getArrangement ().getPatterns ())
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
    return patternPositionAt (songBeat, true, window.rollPatternId, p.getArrangement ());
}

} // namespace quirkstave
