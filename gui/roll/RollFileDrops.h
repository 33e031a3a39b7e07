#pragma once

#include "model/NoteData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quirkstave
{
class BackgroundImagePanel;
class DesignPanel;
class PlayheadPicture;
class RollTick;
class RollViewCalls;
struct RollPointerContext;
struct RollToolState;

/** Files dragged over and dropped on the roll: which it takes, the ghost of a MIDI or notes file
    while it is dragged, and where a drop goes (a sketch to the window's opener, a picture to the
    playhead or the image layer, audio to the scan dialog, notes into the shown pattern at the drop
    point as one undo step). Every file is read with the checked readers, so a damaged or hostile
    file dragged over the roll gives no preview and adds nothing. Message thread. */
class RollFileDrops
{
public:
    RollFileDrops (const RollPointerContext& c, DesignPanel& design, BackgroundImagePanel& image,
                   PlayheadPicture& playhead, RollTick& t, RollToolState& tools, RollViewCalls& vc) noexcept
        : ctx (c), designPanel (design), imagePanel (image), playheadPicture (playhead), tick (t), toolState (tools),
          viewCalls (vc)
    {
    }

    enum class Group
    {
        none,
        sketch,
        notes,
        midi,
        mpe,
        audio,
        picture,
        vectorPicture
    };
    /** The group of an absolute path by its extension, in any case; a relative path has none. */
    static Group groupOf (const juce::String& path);

    bool isInterested (const juce::StringArray& files) const;
    void dragEnter (const juce::StringArray& files, int x, int y);
    void dragMove (int x, int y);
    void dragExit ();
    void drop (const juce::StringArray& files, int x, int y);

    /** The notes a MIDI, MPE or notes file holds (none when it cannot be read), with the count of
        notes that got a pitch curve and the bend range a MIDI file was read with. */
    struct ReadNotes
    {
        std::vector<NoteData> notes;
        int withPitchCurve = 0;
        double bendRange = 0.0;
        bool readable = false;
    };
    static ReadNotes readNotes (const juce::File& file);

    /** The beat a drop at x lands on: snapped when the roll snaps, never below 0. */
    double dropBeatAt (int x) const;
    /** Whole octaves that bring the lowest note into the octave of the row under y. */
    int transposeFor (int y, int lowestNote) const;

    bool fileDragActive = false, dropPreviewActive = false;
    std::vector<NoteData> dropPreviewNotes; // earliest at beat 0
    int dropPreviewLowestPitch = 127;
    int dropPreviewX = 0, dropPreviewY = 0;
    double dropPreviewBeat = 0.0;
    int dropPreviewTranspose = 0;

    /** One step of an animated picture behind the notes (the editor's tick calls it): the next
        frame once the shown one has had its time, at most one frame a step. */
    void advanceOverlayAnimation ();
    /** The millisecond counter when any roll last stepped an animated picture (0 before the first
        step), one stamp for every roll of the process. Message thread. */
    static juce::uint32 lastAnimationMs () noexcept;

private:
    const RollPointerContext& ctx;
    DesignPanel& designPanel;
    BackgroundImagePanel& imagePanel;
    PlayheadPicture& playheadPicture;
    RollTick& tick;
    RollToolState& toolState;
    RollViewCalls& viewCalls;

    void updatePreviewPosition ();
    /** Adds the notes at the beat, moved by the octaves, as one undo step and one publication. */
    void placeNotes (ReadNotes read, double targetBeat, int transpose);
    bool dropPicture (const juce::File& file);
};

} // namespace quirkstave
