/*
 * Opens oscilloscope windows over the roll and closes them all together. Each window gets
 * callbacks that read the roll's cached notes and playhead when asked, so it holds no note data of
 * its own from here beyond an initial lock. Opening a window switches the processor capture on;
 * closing them all empties the list and switches it off. A single window asks to be closed through
 * the tool windows, which remove it in a later message.
 */
#include "gui/paint/RollQueries.h"
#include "gui/paint/RollView.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollLauncherCalls.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

// Opens one more window, up to six. The window is fully wired and placed before it is shown, and
// the list takes ownership at the end.
void RollLaunchers::showOscilloscope ()
{
    auto& windows = parts.toolWindows;

    // The capture function is the roll's path to the processor: without one nothing would feed it.
    if (windows.oscilloscopes.size () >= 6 || ! windows.setScopeCapture)
        return;

    auto scope = std::make_unique<Oscilloscope> ();

    if (windows.connectScope)
        windows.connectScope (*scope);

    // Without a host the window keeps its own default tempo.
    if (RollTransportHost* host = ctx.host ())
        scope->bpm = host->tempoBpm ();

    const float s = currentUiScale ();
    const auto area = ctx.view.geometry.noteArea ();
    // Further windows are cascaded by 26 scaled pixels for each one already open: at scale 1 the
    // third is shifted 52 right and 52 down.
    const int c = (int) (26.0f * s) * (int) windows.oscilloscopes.size ();
    // At scale 1 the width is 420, or the note area less 40 when that is smaller: an area 400 wide
    // gives 360.
    const int w = std::min ((int) area.getWidth () - (int) (40.0f * s), (int) (420.0f * s));
    const int h = (int) (220.0f * s);
    const int left = c + (int) (area.getX () + area.getWidth () * 0.5f) - w / 2;
    const int top = c + (int) area.getY () + (int) (30.0f * s);
    scope->setBounds (left, top, w, h);

    // The roll may be gone by the time the window asks to close, so this pointer is tested before
    // the launcher is touched.
    juce::Component::SafePointer<juce::Component> safeRoll (&ctx.surface);
    auto* window = scope.get ();
    scope->onClose = [this, safeRoll, window]
    {
        if (safeRoll != nullptr)
            parts.toolWindows.closeOscilloscopeAsync (window);
    };
    // The result points into the view's note list and is good only until that list changes. The
    // callbacks therefore keep ids and look the note up again on each call.
    auto cached = [this] (int id) -> const NoteData*
    {
        for (const auto& n : ctx.view.notes)
            if (n.id == id)
                return &n;

        return nullptr;
    };
    scope->getNoteFrequency = [this, cached] (int id)
    {
        const auto* n = cached (id);

        if (n == nullptr)
            return 0.0f;

        const double offset = n->pitchOffsetAtBeat (ctx.view.playheadBeat.load ());
        // Equal temperament from note 69 at 440 Hz, with the pitch offset in semitones: note 81
        // with no offset gives 880. A note that has gone answers 0 instead.
        return 440.0f * std::pow (2.0f, (float) ((n->nn + offset - 69.0) / 12.0));
    };
    scope->focusNote = [this, cached] () -> std::pair<int, int>
    {
        const auto& view = ctx.view;

        if (view.focusedNoteId >= 0)
            if (const auto* n = cached (view.focusedNoteId))
                return {n->id, n->nn};

        // Also reached when the focused id no longer matches a cached note, so a stale focus falls
        // back to the first selected id.
        if (! view.selectedNoteIds.empty ())
            if (const auto* n = cached (*view.selectedNoteIds.begin ()))
                return {n->id, n->nn};

        return {-1, -1};
    };
    scope->getPlayheadBeat = [this] { return ctx.view.playheadBeat.load (); };
    scope->getChordPitches = [this]
    {
        // The Stamp tool's chord, as it would be written now; otherwise what sounds at the playhead.
        auto pitches = calls.stampChordPitches ();
        if (pitches.empty ())
            for (const auto& sounding : calls.soundingPitchesAtPlayhead ())
                pitches.push_back (sounding.pitch);
        return distinctChordPitches (std::move (pitches));
    };
    scope->levelNow = [this]
    {
        if (! ctx.view.isPlaying.load ())
            return 0.5f;

        const double beat = ctx.view.playheadBeat.load ();
        // Starting below zero tells no sounding note, which answers 0.5, from a sounding note
        // whose level really is 0.
        double level = -1.0;

        // The loudest unghosted note under the playhead wins. A note's end is exclusive, so of two
        // notes that touch only the later one counts; pressure 0.5 at velocity 64 gives about
        // 0.25.
        for (const auto& n : ctx.view.notes)
            if (! n.ghosted && n.start <= beat && beat < n.endBeat ())
                level = std::max (level, n.pressureAtBeat (beat, true) * n.vel / 127.0);

        return level < 0.0 ? 0.5f : (float) level;
    };
    scope->getGrooveHits = [this] (double from, double to)
    {
        std::vector<Oscilloscope::GrooveHit> hits;

        // The range excludes from and includes to, so calls on adjoining ranges report a note
        // start once. The first value is the position within the beat: a start of 5.75 gives 0.75.
        for (const auto& n : ctx.view.notes)
            if (! n.ghosted && n.start > from && n.start <= to)
                hits.push_back ({(float) (n.start - std::floor (n.start)), juce::jlimit (0.0f, 1.0f, n.vel / 127.0f),
                                 n.start, n.endBeat ()});

        return hits;
    };

    // A note focused at opening is locked in; a mere selection is not.
    if (ctx.view.focusedNoteId >= 0)
        if (const auto* n = cached (ctx.view.focusedNoteId))
            scope->setLockedNote (n->id, n->nn);

    ctx.surface.addAndMakeVisible (*scope);
    scope->active = true;
    windows.setScopeCapture (true);
    // The interval is in milliseconds, so about 60 ticks a second.
    scope->startTimer (16);
    scope->toFront (false);
    windows.oscilloscopes.push_back (std::move (scope));
    ctx.surface.repaint ();
}

// Closes at once, without waiting for a message as a single window's own close does.
void RollLaunchers::closeAllOscilloscopes ()
{
    auto& windows = parts.toolWindows;

    // Timers stop and the windows leave the roll before the list is cleared, which destroys them.
    for (auto& scope : windows.oscilloscopes)
    {
        scope->stopTimer ();
        scope->active = false;
        scope->setVisible (false);
        ctx.surface.removeChildComponent (scope.get ());
    }

    windows.oscilloscopes.clear ();

    if (windows.setScopeCapture)
        windows.setScopeCapture (false);

    ctx.surface.repaint ();
}

} // namespace quirkstave
