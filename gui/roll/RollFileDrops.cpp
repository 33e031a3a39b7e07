/*
 * Sorts files dragged onto the roll by extension, shows a ghost of the notes they hold, and hands
 * a drop to one taker. dragEnter parses the note file and keeps its notes, dragMove works out beat
 * and transpose again from them, and drop copies both values before dragExit resets the preview,
 * so the notes land where the ghost stood. Takers are tried in a fixed order: sketch or clip file,
 * playhead picture, background picture, audio, then MIDI or MPE notes. The same code steps an
 * animated background, whose frames and timing lie in the shared tool state.
 */
#include "gui/roll/RollFileDrops.h"
#include "appearance/PictureFiles.h"
#include "appearance/PlayheadPicture.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollCallbacks.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/RollToolState.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/design/BackgroundImagePanel.h"
#include "gui/roll/design/DesignPanel.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "noteio/ImportRules.h"
#include "noteio/MidiImport.h"
#include "noteio/NotesJson.h"
#include "processor/RollHost.h"
#include "settings/RegularFile.h"
#include "sketch/NotesDocument.h"
#include "sketch/SketchContainer.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{
namespace
{
juce::uint32 lastAnimationStamp = 0; // message thread, every roll's

int lowestNote (const std::vector<NoteData>& notes)
{
    // The start value is also the answer for an empty list.
    int lowest = 127;
    for (const auto& n : notes)
        lowest = std::min (lowest, n.nn);
    return lowest;
}

double earliestStart (const std::vector<NoteData>& notes)
{
    // Seeded from the first note, not from 0: a clip whose notes all begin at beat 8 or later
    // reports 8, which lets placeNotes remove the lead-in.
    double s0 = notes.empty () ? 0.0 : notes.front ().start;
    for (const auto& n : notes)
        s0 = std::min (s0, n.start);
    return s0;
}

bool isNoteGroup (RollFileDrops::Group g)
{
    return g == RollFileDrops::Group::midi || g == RollFileDrops::Group::mpe;
}

int floorDiv12 (int n)
{
    // Plain division rounds toward zero and would put -1 in the same octave as 0. Here -1 gives
    // -(12 / 12) = -1, -12 gives -(23 / 12) = -1 and -13 gives -(24 / 12) = -2.
    return n >= 0 ? n / 12 : -((-n + 11) / 12);
}
} // namespace

RollFileDrops::Group RollFileDrops::groupOf (const juce::String& path)
{
    // A relative name would be read against the working folder.
    if (! juce::File::isAbsolutePath (path))
        return Group::none;
    // Cut at the last slash first, so that a dot in a folder name is not taken for an extension:
    // "/a.b/take" has none.
    const auto name = path.fromLastOccurrenceOf ("/", false, false);
    if (! name.containsChar ('.'))
        return Group::none;
    // The dot is kept and the case dropped, so "Take.MID" matches ".mid". Just the last suffix
    // counts: "a.mid.png" is a picture.
    const auto ext = name.fromLastOccurrenceOf (".", true, false).toLowerCase ();
    struct Entry
    {
        const char* ext;
        Group group;
    };
    static const Entry table[] = {
        {".qv", Group::sketch},         {".qvnotes", Group::notes}, {".mid", Group::midi},    {".midi", Group::midi},
        {".mpe", Group::mpe},           {".wav", Group::audio},     {".mp3", Group::audio},   {".ogg", Group::audio},
        {".flac", Group::audio},        {".aiff", Group::audio},    {".aif", Group::audio},   {".png", Group::picture},
        {".jpg", Group::picture},       {".jpeg", Group::picture},  {".bmp", Group::picture}, {".gif", Group::picture},
        {".svg", Group::vectorPicture},
    };
    for (const auto& e : table)
        if (ext == e.ext)
            return e.group;
    return Group::none;
}

bool RollFileDrops::isInterested (const juce::StringArray& files) const
{
    for (const auto& f : files)
    {
        const auto g = groupOf (f);
        // The background branch of drop takes Group::picture alone, so a vector picture has a
        // possible taker only while the design panel is open.
        if (g == Group::vectorPicture ? designPanel.open : g != Group::none)
            return true;
    }
    return false;
}

RollFileDrops::ReadNotes RollFileDrops::readNotes (const juce::File& file)
{
    // A failed MIDI or clip read returns this untouched, with readable false and no notes. The
    // callers in this class go by the note list being empty, not by readable.
    ReadNotes out;
    const auto group = groupOf (file.getFullPathName ());
    if (group == Group::midi)
    {
        juce::MidiFile midi;
        if (! readMidiData (file, midi).wasOk ())
            return out;
        auto result = importMidiFile (midi);
        out.notes = std::move (result.notes);
        out.withPitchCurve = result.notesWithPitchCurve;
        out.bendRange = result.bendRange;
        out.readable = true;
    }
    else if (group == Group::mpe)
    {
        // Only the short list's keys: pitch, times, velocity and pitch points.
        auto result = readNotesJsonFileChecked (file);
        out.readable = result.error.isEmpty ();
        out.notes = std::move (result.notes);
    }
    else if (group == Group::notes)
    {
        // The extraction tool's clip files: the notes document the sketch also hashes.
        juce::String text;
        int refused = 0;
        if (! loadRegularText (file, (juce::int64) sketchcontainer::maxForeignBytes, text))
            return out;
        out.notes = readNotesDocument (text, refused);
        out.readable = true;
    }
    return out;
}

double RollFileDrops::dropBeatAt (int x) const
{
    double beat = ctx.view.geometry.xToBeat ((float) x);
    if (ctx.calls.viewSettings ().timeSnapping)
        beat = ctx.edits.snapBeatToGrid (beat, false); // the grid's own step, as drawn, through a live groove
    // Clamped after snapping, so a point that snaps to a beat before the start still ends at 0.
    return std::max (0.0, beat);
}

int RollFileDrops::transposeFor (int y, int lowest) const
{
    const int row = ctx.view.geometry.yToNoteNumber ((float) y);
    // Both pitches are reduced to octave numbers, so the shift is a whole number of octaves and
    // the lowest note keeps its name. With the lowest note at 62 and the pointer on row 47, (3 -
    // 5) * 12 = -24 puts it on 38, in the octave of 47.
    return (floorDiv12 (row) - floorDiv12 (lowest)) * 12;
}

void RollFileDrops::updatePreviewPosition ()
{
    // Reads the stored pointer position and lowest pitch, so both have to be set before the call.
    dropPreviewBeat = dropBeatAt (dropPreviewX);
    dropPreviewTranspose = transposeFor (dropPreviewY, dropPreviewLowestPitch);
}

void RollFileDrops::dragEnter (const juce::StringArray& files, int x, int y)
{
    fileDragActive = true;
    // The old ghost goes first; if no note file turns up below, the drag is active without a
    // preview.
    dropPreviewActive = false;
    dropPreviewNotes.clear ();
    for (const auto& f : files)
    {
        const auto group = groupOf (f);
        if (! isNoteGroup (group))
            continue;
        // A MIDI file's preview is its notes from beat 0; the curve count and bend range matter
        // only to the drop's message.
        auto notes = group == Group::midi ? readMidiFileNotes (juce::File (f)) : readNotes (juce::File (f)).notes;
        if (! notes.empty ())
        {
            shiftToZero (notes);
            dropPreviewNotes = std::move (notes);
            dropPreviewActive = true;
            // Kept with the notes, so that dragMove need not walk the list for each pointer move.
            dropPreviewLowestPitch = lowestNote (dropPreviewNotes);
            dropPreviewX = x, dropPreviewY = y;
            updatePreviewPosition ();
        }
        // The search ends at the first MIDI or MPE file even if it gave no notes. The note loop in
        // drop ends at the same file, so ghost and drop agree.
        break;
    }
    ctx.surface.repaint ();
}

void RollFileDrops::dragMove (int x, int y)
{
    dropPreviewX = x, dropPreviewY = y;
    if (dropPreviewActive)
        updatePreviewPosition ();
    ctx.surface.repaint ();
}

void RollFileDrops::dragExit ()
{
    fileDragActive = dropPreviewActive = false;
    dropPreviewNotes.clear ();
    dropPreviewTranspose = 0;
    ctx.surface.repaint ();
}

void RollFileDrops::placeNotes (ReadNotes read, double targetBeat, int transpose)
{
    // Taken before the loop, which rewrites the starts and moves the notes away. Notes at beats 4
    // and 6 dropped at beat 10 land at 10 and 12.
    const double s0 = earliestStart (read.notes);
    auto& seq = ctx.edits.sequence ();
    // The snapshot comes before the first added note, so one undo removes the whole drop.
    seq.pushUndoSnapshot ();
    seq.beginBatch ();
    for (auto& note : read.notes)
    {
        note.start = note.start - s0 + targetBeat;
        // Each note is limited by itself: 120 moved up by 12 becomes 127, not 132, so intervals
        // can shrink at the edge of the range.
        note.nn = juce::jlimit (0, 127, note.nn + transpose);
        seq.addNote (std::move (note));
    }
    seq.endBatch ();
}

bool RollFileDrops::dropPicture (const juce::File& file)
{
    if (! BackgroundImagePanel::isPictureFile (file) || ! statedPictureSize (file).has_value ())
        return false;
    auto& frames = toolState.backgroundFrames;
    if (file.hasFileExtension (".gif") && file.getSize () <= PictureSlot::maxFileBytes)
    {
        juce::MemoryBlock bytes;
        // Decoded into a local list, so the frames on show are replaced only after a GIF gave two
        // or more. With fewer, the file goes on to the still loader below.
        GifFrameList decoded;
        if (loadRegularFile (file, PictureSlot::maxFileBytes, bytes)
            && decodeGifFrames (decoded, bytes.getData (), bytes.getSize ()) && decoded.size () >= 2)
        {
            frames = std::move (decoded);
            // The timing restarts with the new frames. A last tick of 0 means that none has come
            // yet, so the first step adds no time left over from the picture before.
            toolState.backgroundFramesStartMs = juce::Time::getMillisecondCounterHiRes ();
            toolState.overlayFrameIndex = 0;
            toolState.overlayFrameElapsed = 0.0;
            toolState.overlayLastTick = 0;
            imagePanel.adoptPicture (frames.front ().image);
            return true;
        }
    }
    // A still that does not decode is passed over, so that the next file may be taken.
    if (! imagePanel.loadPicture (file))
        return false;
    // Cleared once the still has loaded: with fewer than two frames advanceOverlayAnimation
    // returns at once and cannot draw an old frame over it. A failed load leaves the running
    // animation alone.
    frames.clear ();
    return true;
}

void RollFileDrops::drop (const juce::StringArray& files, int x, int y)
{
    // Copied now, because dragExit clears the active flag and the transpose.
    const bool hadPreview = dropPreviewActive;
    const double previewBeat = dropPreviewBeat;
    const int previewTranspose = dropPreviewTranspose;
    dragExit ();

    // Sketches open through the window; a clip file lands at the drop point like a MIDI file.
    for (const auto& f : files)
    {
        const auto g = groupOf (f);
        if (g == Group::sketch)
        {
            if (ctx.calls.windowCallbacks ().onSketchFileDropped)
                ctx.calls.windowCallbacks ().onSketchFileDropped (juce::File (f));
            return;
        }
        if (g == Group::notes)
        {
            // The window's handler goes first; the roll places the notes itself only where none is
            // set.
            if (ctx.calls.windowCallbacks ().onNotesFileDropped)
                ctx.calls.windowCallbacks ().onNotesFileDropped (juce::File (f));
            else if (auto read = readNotes (juce::File (f)); ! read.notes.empty ())
            {
                // Worked out in its own statement, since read is moved from in the call below and
                // the order in which arguments are evaluated is not fixed.
                const int transpose = transposeFor (y, lowestNote (read.notes));
                placeNotes (std::move (read), dropBeatAt (x), transpose);
            }
            ctx.surface.repaint ();
            return;
        }
    }

    // Over the open design panel a picture goes to the playhead, elsewhere to the background. If
    // no picture is found, the drop goes on to the takers below.
    if (designPanel.open && designPanel.areas.bounds.contains ((float) x, (float) y))
        if (const auto picture = PlayheadPicture::firstPictureFile (files); picture != juce::File ())
        {
            playheadPicture.loadPlayheadImage (picture);
            ctx.surface.repaint ();
            return;
        }

    juce::String unreadPicture; // named only when nothing else takes the drop
    for (const auto& f : files)
    {
        if (groupOf (f) != Group::picture)
            continue;
        if (dropPicture (juce::File (f)))
        {
            ctx.surface.repaint ();
            return;
        }
        if (unreadPicture.isEmpty ())
            unreadPicture = juce::File (f).getFileName ();
    }

    for (const auto& f : files)
        if (groupOf (f) == Group::audio)
        {
            if (ctx.host () != nullptr)
            {
                viewCalls.openScanDialogForFile (juce::File (f));
                return;
            }
            // Without a host the audio is passed over, and a MIDI file in the same drop can still
            // be placed.
            break;
        }

    for (const auto& f : files)
    {
        const auto g = groupOf (f);
        if (! isNoteGroup (g))
            continue;
        const juce::File file (f);
        if (! file.existsAsFile ())
            break;
        auto read = readNotes (file);
        if (read.notes.empty ())
            break;
        // The ghost's position is used as last shown; without a ghost it is worked out from the
        // drop point.
        const double target = hadPreview ? previewBeat : dropBeatAt (x);
        const int transpose = hadPreview ? previewTranspose : transposeFor (y, lowestNote (read.notes));
        // The figures for the notice are read before the move empties the list.
        const int count = (int) read.notes.size ();
        const int curved = read.withPitchCurve;
        const double range = read.bendRange;
        placeNotes (std::move (read), target, transpose);
        // Notes were taken from the drop, so a picture that failed is no longer worth a message.
        unreadPicture = {};
        if (g == Group::midi && curved > 0)
            ctx.edits.showNotice (juce::String (count) + " notes imported, " + juce::String (curved)
                                      + " with MPE expression",
                                  "Pitch bend read at +/-" + juce::String ((int) range) + " st", 0.0f);
        break;
    }
    if (unreadPicture.isNotEmpty ())
        ctx.edits.showToast ("Could not read the picture " + unreadPicture, 3000);
    ctx.surface.repaint ();
}

juce::uint32 RollFileDrops::lastAnimationMs () noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return lastAnimationStamp;
}

void RollFileDrops::advanceOverlayAnimation ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& t = toolState;
    const auto& frames = t.backgroundFrames;
    if (frames.size () < 2 || ! ctx.view.backgroundImageShown)
        return;
    const juce::uint32 now = tick.msCounter ();
    // A stamp far ahead of now is a counter that wrapped round: it starts again from now.
    if (now > lastAnimationStamp || lastAnimationStamp - now > 1000u)
        lastAnimationStamp = now;
    // Unsigned subtraction gives the true gap across the wrap: from 4294967290 to 10 it is 16 ms.
    if (t.overlayLastTick != 0)
        t.overlayFrameElapsed += (double) (juce::uint32) (now - t.overlayLastTick); // wraps with the counter
    // 0 is reserved for "no tick yet", so a counter that reads exactly 0 is stored as 1.
    t.overlayLastTick = now == 0 ? 1 : now;
    // Brings a stored index back into the present list before it is used to read a frame.
    t.overlayFrameIndex = juce::jlimit (0, (int) frames.size () - 1, t.overlayFrameIndex);
    const int delay = frames[(size_t) t.overlayFrameIndex].delayMs;
    // A frame without a positive delay is shown for 100 ms, so that it does not change on every
    // tick.
    const double duration = delay > 0 ? (double) delay : 100.0;
    if (t.overlayFrameElapsed < duration)
        return;
    // One frame a step: time a late tick still owes is made good one frame a tick after it.
    t.overlayFrameElapsed -= duration;
    t.overlayFrameIndex = (t.overlayFrameIndex + 1) % (int) frames.size ();
    ctx.view.backgroundImage = frames[(size_t) t.overlayFrameIndex].image;
    ctx.surface.repaint ();
}

} // namespace quirkstave
