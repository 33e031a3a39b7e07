/*
 * Turns the current notes and export settings into a MIDI file and hands it to the system as an
 * external file drag. The settings and host state become options, exportFor pairs those options
 * with the notes a scope selects, and the rendered file is then offered to the drop target. The
 * hover text and the emptiness check read the same options, so what they report follows the
 * settings at the moment of the call.
 */
#include "gui/roll/pointer/RollDragOut.h"
#include "base/BendRange.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/pointer/ExportOverlayPaint.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"

#include <limits>
#include <optional>
#include <tuple>

namespace quirkstave
{

// The host may be null: the channel mode is then chosen without it, and tempo, channel range and
// the aftertouch choice keep the defaults of MidiExportOptions.
MidiExportOptions RollDragOut::makeMidiExportOptions () const
{
    const auto& s = AppSettings::instance ();
    const auto* host = ctx.host ();
    MidiExportOptions o;
    o.channelMode = getExportChannelMode (s.exportMidiFormat, host != nullptr,
                                          host != nullptr && host->outputMode () == OutputMode::monoBend ? 1 : 0,
                                          host != nullptr && host->multiChannelOutput ());
    o.bendRange = clampBendRange (s.exportBendRange);
    o.includePressure = s.exportIncludePressure;
    o.includeSlide = s.exportIncludeSlide;
    o.includePan = s.exportIncludePan;
    o.oneTrackPerChannel = s.exportOneTrackPerChannel;
    o.trackName = "Quirkstave";
    if (host != nullptr)
    {
        o.polyAftertouchPressure = host->pressureAsPolyAftertouch ();
        o.tempo = host->tempoBpm ();
        std::tie (o.firstChannel, o.lastChannel) = host->multiChannelRange ();
        // The sketch file's name without its extension names the track.
        if (const auto path = host->sketchFilePath (); path.isNotEmpty ())
            o.trackName = juce::File (path).getFileNameWithoutExtension ();
    }
    o.timeSigNumerator = ctx.calls.viewSettings ().timeSigNumerator;
    o.timeSigDenominator = ctx.calls.viewSettings ().timeSigDenominator;
    const auto& view = ctx.view;
    if (s.exportMidiRange == 1)
    {
        // The loop start marker to the timeline's end, when the timeline has one and the start lies before it.
        const auto facts = ctx.calls.exportRangeFacts ();
        if (facts.timelineLengthBeats < 100000.0 && facts.loopStartBeat < facts.timelineLengthBeats)
            o.rangeStart = facts.loopStartBeat, o.rangeEnd = facts.timelineLengthBeats;
    }
    else if (s.exportMidiRange == 2)
    {
        // The extremes start inverted, so with nothing selected b stays below a and no range is
        // set. Selected notes spanning beats 4 to 5 and 6 to 8 give the range 4 to 8. Ghosted
        // notes count here; exportFor measures again without them when it exports a selection.
        double a = std::numeric_limits<double>::max (), b = std::numeric_limits<double>::lowest ();
        for (const auto& n : view.notes)
            if (view.selectedNoteIds.count (n.id) > 0)
                a = juce::jmin (a, n.start), b = juce::jmax (b, n.endBeat ());
        if (b > a)
            o.rangeStart = a, o.rangeEnd = b;
    }
    return o;
}

// Two or more selected, unghosted notes always count as a selection. A single one counts only when
// the range setting is 2, otherwise the result is 0 and the caller treats the drag as the whole
// sketch.
int RollDragOut::dragOutSelectionCount () const
{
    const auto& view = ctx.view;
    int count = 0;
    for (const auto& n : view.notes)
        if (view.selectedNoteIds.count (n.id) > 0 && ! n.ghosted)
            ++count;
    if (count > 1)
        return count;
    return count == 1 && AppSettings::instance ().exportMidiRange == 2 ? 1 : 0;
}

bool RollDragOut::songPlays () const
{
    auto* host = ctx.host ();
    return host != nullptr && ! host->isArrangementTrivial ();
}

juce::String RollDragOut::dragMidiHoverText () const
{
    const auto& s = AppSettings::instance ();
    const auto& view = ctx.view;
    const bool song = songPlays ();
    if (! hasAudibleNotes (view.notes, s.exportMidiRange, song))
        return "DRAG MIDI  |  Nothing to export yet  |  Click: export options";
    // One selected note drags the whole sketch unless the range asks for the selection.
    const int selected = dragOutSelectionCount ();
    // This repeats the loop test in makeMidiExportOptions; the two must change together or the
    // text will name a range that is not exported.
    const auto facts = ctx.calls.exportRangeFacts ();
    juce::String what = "the whole sketch";
    if (selected > 0)
        what = juce::String (selected) + (selected == 1 ? " selected note" : " selected notes");
    else if (s.exportMidiRange == 1 && facts.timelineLengthBeats < 100000.0
             && facts.loopStartBeat < facts.timelineLengthBeats)
        what = "the loop";
    else if (s.exportMidiRange == 3 && song)
        what = "the song";
    const auto range = juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + juce::String (s.exportBendRange);
    // Uses the resolved mode rather than the raw setting, since the host's output state can
    // influence it.
    const int mode = makeMidiExportOptions ().channelMode;
    const juce::String layout = mode == 0   ? juce::String ("notes only")
                                : mode == 1 ? juce::String ("note steps")
                                : mode == 2 ? "bend lane " + range
                                : mode == 4 ? "multi-channel " + range
                                            : "MPE " + range;
    return "Drag into your DAW: " + what + ", " + layout + "  |  Click: export options";
}

// Scope 1 forces the selection, scope 2 ignores it, and scope 0 follows the range setting. The
// result is empty only when a selection was asked for and yields no unghosted notes or no positive
// length.
std::optional<RollDragOut::Export> RollDragOut::exportFor (int scope) const
{
    Export e{makeMidiExportOptions (), {}};
    auto& sequence = ctx.edits.sequence ();
    const int range = AppSettings::instance ().exportMidiRange;
    if (scope == 1 || (scope == 0 && range == 2 && e.options.hasRange ()))
    {
        double a = std::numeric_limits<double>::max (), b = std::numeric_limits<double>::lowest ();
        // Notes are fetched from the sequence by id, so an id the sequence no longer holds is
        // skipped.
        for (int id : ctx.view.selectedNoteIds)
        {
            NoteData n;
            if (sequence.getNote (id, n) && ! n.ghosted)
            {
                a = juce::jmin (a, n.start), b = juce::jmax (b, n.endBeat ());
                e.notes.push_back (std::move (n));
            }
        }
        if (e.notes.empty () || ! (b > a))
            return std::nullopt;
        e.options.rangeStart = a, e.options.rangeEnd = b;
    }
    else
    {
        // Drops the selection's bounds, which would otherwise still limit the full set of notes. A
        // loop range is kept.
        if (scope == 2 && range == 2)
            e.options.rangeStart = e.options.rangeEnd = -1.0;
        // songPlays is false for a null host, so it must be tested before the host is
        // dereferenced.
        e.notes = range == 3 && songPlays () ? ctx.host ()->songExportNotes () : sequence.getNotesCopy ();
    }
    return e;
}

// Also runs the note preparation, because notes can be gathered and still leave nothing once the
// options are applied.
bool RollDragOut::nothingToExport (int scope) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto e = exportFor (scope);
    return ! e.has_value () || prepareExportNotes (e->notes, e->options).notes.empty ();
}

juce::File RollDragOut::startMidiDragOut (int scope)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto e = exportFor (scope);
    if (! e.has_value ())
        return {};
    return renderMidiExportFile (e->options, e->notes, ctx.edits.sequence ().getCCLanesCopy (), "Quirkstave_export");
}

// Returns true once the file has been offered, whether or not a target accepts it.
bool RollDragOut::start (int scope)
{
    const auto file = startMidiDragOut (scope);
    if (file == juce::File () || ! file.existsAsFile ())
        return false;
    // The file stays for the DAW that took it (or refers to it) until the week's sweep.
    lastFile = file;
    // When set, the override receives the file in place of the system drag. The false passed to
    // JUCE below forbids the target from moving the file, so it stays where lastFile points.
    if (externalDragOverride)
        externalDragOverride (file);
    else
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({file.getFullPathName ()}, false, &ctx.surface);
    return true;
}

} // namespace quirkstave
