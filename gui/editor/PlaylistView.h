#pragma once

#include "model/NoteData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quirkstave
{
class Arrangement;
class NoteSequence;
class ArrangementPattern;
struct ArrangementClip;

/** The song's playlist: the pattern list on the left (128 pixels) and, to its right, a time line
    of tracks whose clips place patterns, under a ruler of bar numbers, with a red playhead. It
    edits the processor's arrangement directly and reports through its callbacks; the editor
    shows it while the playlist is open. Message thread. */
class PlaylistView : public juce::Component
{
public:
    static constexpr int listWidth = 128, rulerHeight = 18, trackHeight = 44, patternRowHeight = 24;

    PlaylistView ();
    ~PlaylistView () override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void paint (juce::Graphics&) override;

    /** The arrangement edited and the lock a host thread's save reads it under; every edit of
        its structure holds that lock (without one the view keeps a lock of its own). */
    void setArrangement (Arrangement* a, juce::CriticalSection* lock = nullptr) noexcept
    {
        arrangement = a;
        arrangementLock = lock != nullptr ? lock : &unsharedLock;
    }
    Arrangement* getArrangement () const noexcept { return arrangement; }
    int getTrackCount () const;

    float beatToX (double beat) const noexcept { return (float) ((beat - scrollBeat) * pixelsPerBeat + listWidth); }
    double xToBeat (float x) const noexcept { return (x - listWidth) / pixelsPerBeat + scrollBeat; }
    /** The pattern id of the list row under a point, -1 none. */
    int patternRowAt (juce::Point<float>) const;
    /** Moves the playhead (a change under 1e-6 beat is none), repainting only its old and new strips. */
    void setPlayheadBeat (double beat);
    double getPlayheadBeat () const noexcept { return playheadBeat; }
    void clampScroll ();
    void scrubRuler (const juce::MouseEvent&);
    /** Opens the in-place name editor over a pattern row or a clip (the other id -1). */
    void startRename (int patternId, int clipId);
    void finishRename (bool commit);
    juce::TextEditor* getRenameEditor () const noexcept { return renameEditor.get (); }

    /** The menus, built for a pattern or a clip as the arrangement stands, and their results. */
    juce::PopupMenu buildNewPatternMenu () const;
    juce::PopupMenu buildPatternMenu (int patternId) const;
    juce::PopupMenu buildClipMenu (int clipId) const;
    void handleNewPatternResult (int result);
    void handlePatternResult (int patternId, int result);
    void handleClipResult (int clipId, int result);

    std::function<void (int id, double beat)> onOpenPattern;
    std::function<void ()> onArrangementChanged;
    std::function<int ()> getOpenPatternId;
    std::function<void (double beat)> onSeek;
    std::function<void (int id)> onPatternClicked;
    std::function<void ()> onPatternsChanged;

    double pixelsPerBeat = 24.0, scrollBeat = 0.0, playheadBeat = -1.0;
    int selectedClip = -1;

    // What the last paint drew, for the pointer.
    struct RowHit
    {
        int id;
        juce::Rectangle<float> bounds;
    };
    struct ClipHit
    {
        int clipId, trackId;
        juce::Rectangle<float> bounds;
        float left, right; // unclipped
    };
    std::vector<RowHit> patternRows, armButtons;
    std::vector<ClipHit> clipHits;
    const juce::Rectangle<float> addButton{110.0f, 3.0f, 14.0f, 11.0f};

    enum Mode
    {
        none = 0,
        moveClip,
        trimStart,
        trimEnd,
        rulerScrub,
        patternDrag,
        pan
    };
    Mode mode = none;
    int draggedPattern = -1;
    bool ghostShown = false;
    double dropBeat = 0.0;

    /** How often the note previews were read from a sequence (the cache misses). */
    int previewReads = 0;

private:
    ArrangementClip* findClip (int id, int* trackIndex = nullptr) const;
    int openPatternId () const { return getOpenPatternId ? getOpenPatternId () : -1; }
    bool canDeletePattern (int id) const;
    int clipsPlaying (int patternId) const;
    void changed ();
    void paintPatternList (juce::Graphics&, juce::Colour bg, bool light, juce::Colour text, juce::Colour line);
    void paintClipNotes (juce::Graphics&, juce::Rectangle<float> area, ArrangementPattern&, const ArrangementClip&,
                         juce::Colour colour, bool light);
    /** A pattern's notes as of its sequence's version, read under its lock only when it moved. */
    const std::vector<NoteData>& notesOf (ArrangementPattern&);
    bool isEmptyPattern (ArrangementPattern&);
    int copyPattern (const ArrangementPattern& source, bool withColourAndLanes);

    Arrangement* arrangement = nullptr;
    juce::CriticalSection unsharedLock;
    juce::CriticalSection* arrangementLock = &unsharedLock;
    float panAnchorX = 0.0f;
    double panAnchorScroll = 0.0;
    double anchorBeat = 0.0, anchorStart = 0.0, anchorLength = 0.0, anchorOffset = 0.0;
    std::unique_ptr<juce::TextEditor> renameEditor;
    int renamePattern = -1, renameClip = -1;
    struct CachedNotes
    {
        const NoteSequence* sequence = nullptr;
        std::uint64_t version = 0;
        std::vector<NoteData> notes;
    };
    std::map<int, CachedNotes> noteCache;

    JUCE_DECLARE_NON_COPYABLE (PlaylistView)
};

} // namespace quirkstave
