/*
 * Shows an arrangement as tracks of clips on a beat timeline with the list of its patterns at the
 * left, and edits it by mouse, popup menu and an inline text box. Painting records where rows, arm
 * circles and clips were drawn, and mouse presses are tested against those records, so they refer
 * to the last paint. Clip and pattern edits are written under arrangementLock, flagged through
 * songDirty and reported by callbacks. Menus and the text box finish later, so they hold ids and
 * look the object up again instead of keeping pointers.
 */
#include "gui/editor/PlaylistView.h"
#include "appearance/Theme.h"
#include "gui/kit/DeferredRemoval.h"
#include "gui/kit/UiFonts.h"
#include "model/Arrangement.h"

#include <cmath>

namespace quirkstave
{
namespace
{
juce::Colour alphaOf (juce::Colour c, float a)
{
    return c.withAlpha (a);
}
// The cast picks the byte overload of withAlpha: 0x4c means 76 of 255, about 0.3, and is not read
// as a float fraction.
juce::Colour alphaByte (juce::Colour c, int a)
{
    return c.withAlpha ((juce::uint8) a);
}
} // namespace

PlaylistView::PlaylistView () = default;

// The text box is a child of this component and its handlers capture this, so it goes while the
// rest of the view still exists.
PlaylistView::~PlaylistView ()
{
    renameEditor.reset ();
}

int PlaylistView::getTrackCount () const
{
    return arrangement != nullptr ? (int) arrangement->tracks ().size () : 0;
}

// Works from the row height instead of the painted rows and returns a pattern id, or -1 outside
// the list. A point two and a half rows below y = 20 gives index 2. A row cut off by the bottom
// edge isn't painted but still gets an id here; startRename then finds no row for it and does
// nothing.
int PlaylistView::patternRowAt (juce::Point<float> p) const
{
    if (arrangement == nullptr || p.x < 0.0f || p.x >= listWidth || p.y < 20.0f)
        return -1;
    const int index = (int) std::floor ((p.y - 20.0f) / patternRowHeight);
    const auto& patterns = arrangement->getPatterns ();
    return index >= 0 && index < (int) patterns.size () ? patterns[(size_t) index]->id : -1;
}

// Returns a pointer into the track's own clip list, so it holds only until clips are added, erased
// or sorted; code that does so must look the clip up again by id. trackIndex is written only on
// success.
ArrangementClip* PlaylistView::findClip (int id, int* trackIndex) const
{
    if (arrangement == nullptr)
        return nullptr;
    auto& tracks = arrangement->tracks ();
    for (size_t t = 0; t < tracks.size (); ++t)
        for (auto& c : tracks[t].clips)
            if (c.id == id)
            {
                if (trackIndex != nullptr)
                    *trackIndex = (int) t;
                return &c;
            }
    return nullptr;
}

// Counts muted clips too: a muted clip still refers to its pattern and so keeps it from being
// deleted.
int PlaylistView::clipsPlaying (int patternId) const
{
    int n = 0;
    if (arrangement != nullptr)
        for (const auto& t : arrangement->tracks ())
            for (const auto& c : t.clips)
                n += c.pat == patternId ? 1 : 0;
    return n;
}

// Refuses the last remaining pattern, one that a clip still uses, the open one and a live one. The
// menu uses this to grey out Delete, and handlePatternResult asks again when the answer arrives.
bool PlaylistView::canDeletePattern (int id) const
{
    if (arrangement == nullptr || arrangement->getPatterns ().size () < 2 || clipsPlaying (id) > 0
        || id == openPatternId ())
        return false;
    const auto* p = arrangement->findPattern (id);
    return p != nullptr && ! p->isLive ();
}

// Callers run this after the lock scope of their edit has closed. arrangementLock is dereferenced
// before arrangement is tested, so it has to be set even when there is no arrangement.
void PlaylistView::changed ()
{
    const juce::ScopedLock sl (*arrangementLock);
    if (arrangement != nullptr)
        arrangement->songDirty = true;
}

// A negative beat means that no playhead is shown. Two strips of 7 px are repainted instead of the
// whole view, and the old one must be requested before playheadBeat changes or the old line would
// stay on screen. A line at x = 300.6 gives the strip from 297 to 303.
void PlaylistView::setPlayheadBeat (double beat)
{
    if (std::abs (beat - playheadBeat) < 1e-6)
        return;
    if (playheadBeat >= 0.0)
        repaint ((int) std::floor (beatToX (playheadBeat)) - 3, 0, 7, getHeight ());
    playheadBeat = beat;
    if (playheadBeat >= 0.0)
        repaint ((int) std::floor (beatToX (playheadBeat)) - 3, 0, 7, getHeight ());
}

// The furthest scroll puts the point 8 beats past the song's end in the middle of the timeline.
// With clips ending at 40, a timeline of 400 px and 20 px per beat, 20 beats are visible and the
// limit is 40 + 8 - 10 = 38. An empty or short song counts as 16 beats, and the limit can't fall
// below 0.
void PlaylistView::clampScroll ()
{
    double end = 0.0;
    if (arrangement != nullptr)
        for (const auto& t : arrangement->tracks ())
            for (const auto& c : t.clips)
                end = std::max (end, c.start + c.len);
    const double length = std::max (end, 16.0);
    if (scrollBeat < 0.0)
        scrollBeat = 0.0;
    else
        scrollBeat = std::min (
            scrollBeat, std::max (length + 8.0 - std::max (getWidth () - listWidth, 1) / pixelsPerBeat * 0.5, 0.0));
}

//==================================================================================================
void PlaylistView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Without this, an event with both deltas at 0 and command held would count as a zoom out,
    // since the test below is only for deltaY above 0.
    if (std::abs (wheel.deltaX) < 0.001f && std::abs (wheel.deltaY) < 0.001f)
        return;
    if (e.mods.isCommandDown ())
    {
        const double old = pixelsPerBeat;
        pixelsPerBeat = juce::jlimit (2.0, 400.0, wheel.deltaY > 0.0f ? old * 1.25 : old / 1.25);
        // Keeps the beat under the pointer in place. With the pointer 200 px right of the list,
        // going from 20 to 25 px per beat turns 10 beats into 8, so the scroll position grows by
        // 2.
        if (pixelsPerBeat != old)
            scrollBeat += (e.position.x - listWidth) / old - (e.position.x - listWidth) / pixelsPerBeat;
    }
    else
    {
        // The stronger axis wins, so a mouse wheel and a sideways swipe both scroll. A delta of 1
        // moves by 15 % of the visible beats: 3 beats when 20 are in view.
        const float d = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
        scrollBeat -= std::max (getWidth () - listWidth, 1) / pixelsPerBeat * d * 0.15;
    }
    clampScroll ();
    repaint ();
}

// The same anchoring as the wheel zoom, but with a continuous factor: 1 changes nothing, 2 doubles
// the pixels per beat up to the limit of 400.
void PlaylistView::mouseMagnify (const juce::MouseEvent& e, float factor)
{
    const double old = pixelsPerBeat;
    pixelsPerBeat = juce::jlimit (2.0, 400.0, old * factor);
    scrollBeat += (e.position.x - listWidth) / old - (e.position.x - listWidth) / pixelsPerBeat;
    clampScroll ();
    repaint ();
}

// Runs for the press and again for each drag step, so onSeek is called repeatedly during a scrub.
// The beat is held at 0 or more and rounded to a whole beat unless command is down: 5.6 seeks to
// 6.
void PlaylistView::scrubRuler (const juce::MouseEvent& e)
{
    double beat = std::max (xToBeat (e.position.x), 0.0);
    if (! e.mods.isCommandDown ())
        beat = std::round (beat);
    playheadBeat = beat;
    if (onSeek)
        onSeek (beat);
    repaint ();
}

// The order of the tests decides what a press means: the middle button pans wherever it lands,
// then come the list, the ruler and the clips, and a press on free space clears the selection. An
// open text box is committed first, before the arrangement test, so it closes in either case.
void PlaylistView::mouseDown (const juce::MouseEvent& e)
{
    finishRename (true);
    if (arrangement == nullptr)
        return;
    mode = none;
    const auto p = e.position;
    // The menus below answer after this method has returned, when the view may already be gone.
    juce::Component::SafePointer<PlaylistView> safe (this);
    if (e.mods.isMiddleButtonDown ())
    {
        mode = pan;
        panAnchorX = p.x;
        panAnchorScroll = scrollBeat;
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        return;
    }
    if (p.x < listWidth)
    {
        if (addButton.contains (p))
        {
            buildNewPatternMenu ().showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (this),
                                                  [safe] (int r)
                                                  {
                                                      if (auto* v = safe.getComponent ())
                                                          v->handleNewPatternResult (r);
                                                  });
            return;
        }
        // Arm circles lie inside the rows, so they must be tested first; otherwise a press on one
        // would open the pattern and begin a drag.
        for (const auto& arm : armButtons)
            if (arm.bounds.contains (p))
            {
                {
                    const juce::ScopedLock sl (*arrangementLock);
                    // There is one armed id for the whole arrangement: pressing another circle
                    // moves it there, and pressing the armed one writes 0.
                    arrangement->armed = arrangement->armed == arm.id ? 0 : arm.id;
                }
                repaint ();
                return;
            }
        for (const auto& row : patternRows)
            if (row.bounds.contains (p))
            {
                // Copied because the next paint rebuilds patternRows while the menu is still open.
                const int id = row.id;
                if (e.mods.isRightButtonDown ())
                {
                    buildPatternMenu (id).showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (this),
                                                         [safe, id] (int r)
                                                         {
                                                             if (auto* v = safe.getComponent ())
                                                                 v->handlePatternResult (id, r);
                                                         });
                    return;
                }
                // A left press opens the pattern and may also begin a drag. mouseUp places a clip
                // only if the ghost is showing, so a plain click adds nothing.
                mode = patternDrag;
                draggedPattern = id;
                if (onPatternClicked)
                    onPatternClicked (id);
                repaint ();
                return;
            }
        return;
    }
    if (p.y < rulerHeight)
    {
        mode = rulerScrub;
        scrubRuler (e);
        return;
    }
    for (const auto& hit : clipHits)
    {
        if (! hit.bounds.contains (p))
            continue;
        selectedClip = hit.clipId;
        int trackIndex = -1;
        auto* clip = findClip (hit.clipId, &trackIndex);
        // The record comes from the last paint and may name a clip that has since gone. The break
        // leads to the code after the loop, which clears the selection.
        if (clip == nullptr)
            break;
        if (e.mods.isRightButtonDown ())
        {
            const int id = hit.clipId;
            buildClipMenu (id).showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (this),
                                              [safe, id] (int r)
                                              {
                                                  if (auto* v = safe.getComponent ())
                                                      v->handleClipResult (id, r);
                                              });
            repaint ();
            return;
        }
        if (e.mods.isShiftDown ())
        {
            // Shift leaves the original where it is and drags a copy. The source is taken by value
            // because placeClip adds to the very list that clip points into, and a growing vector
            // moves its elements.
            const auto source = *clip;
            {
                const juce::ScopedLock sl (*arrangementLock);
                auto& copy = arrangement->placeClip (arrangement->tracks ()[(size_t) trackIndex], source.pat,
                                                     source.start, source.len);
                copy.patOff = source.patOff;
                copy.loop = source.loop;
                copy.col = source.col;
                copy.kind = source.kind;
                copy.name = source.name;
                selectedClip = copy.id;
            }
            changed ();
            if (onArrangementChanged)
                onArrangementChanged ();
            // The old pointer may be stale after the insertion, so the drag goes on with the copy,
            // found by its id. It has the source's start and length, which is why hit.bounds still
            // fits it.
            clip = findClip (selectedClip);
            if (clip == nullptr)
                return;
        }
        // mouseDrag works from these values and not from its last step, so rounding can't add up
        // and moving back to the press point restores the clip.
        anchorBeat = xToBeat (p.x);
        anchorStart = clip->start;
        anchorLength = clip->len;
        anchorOffset = clip->patOff;
        // With bounds from 200 to 260, a press up to 206 trims the start, one from 254 on trims
        // the end and the rest moves the clip. On a clip narrower than 12 px the start zone is
        // tested first and wins the overlap.
        mode =
            p.x <= hit.bounds.getX () + 6.0f ? trimStart : (p.x >= hit.bounds.getRight () - 6.0f ? trimEnd : moveClip);
        repaint ();
        return;
    }
    selectedClip = -1;
    repaint ();
}

// Changes the clip live at each step but leaves the sorting and onArrangementChanged to mouseUp,
// so listeners hear of a drag once, at its end.
void PlaylistView::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (mode == pan)
    {
        // The content follows the pointer: at 20 px per beat, moving 40 px to the right lowers the
        // scroll position by 2 beats.
        scrollBeat = panAnchorScroll - (p.x - panAnchorX) / pixelsPerBeat;
        clampScroll ();
        repaint ();
        return;
    }
    if (mode == patternDrag)
    {
        // Going back over the list hides the ghost, which is how a drag is called off before
        // release.
        ghostShown = p.x > listWidth;
        if (ghostShown)
        {
            dropBeat = std::max (std::round (xToBeat (p.x)), 0.0);
            setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        }
        repaint ();
        return;
    }
    if (mode == rulerScrub)
        return scrubRuler (e);
    if (mode != moveClip && mode != trimStart && mode != trimEnd)
        return;
    auto* clip = findClip (selectedClip);
    if (clip == nullptr || arrangement == nullptr)
        return;
    const bool free = e.mods.isCommandDown ();
    // Snaps the resulting position and not the distance, so a clip that began off the grid lands
    // on it: a start of 1.5 dragged by 1.2 gives 2.7 and so 3. Command turns snapping off.
    auto snap = [free] (double b) { return free ? b : std::round (b); };
    const double d = xToBeat (p.x) - anchorBeat;
    auto* pattern = arrangement->findPattern (clip->pat);
    const juce::ScopedLock sl (*arrangementLock);
    if (mode == moveClip)
        clip->start = std::max (snap (anchorStart + d), 0.0);
    else if (mode == trimEnd)
    {
        // A clip that plays once can't outgrow what its pattern has left: a rounded length of 8
        // with an offset of 2 allows 6 beats. Other clips repeat, so their limit is only nominal.
        // The max in jlimit keeps the upper bound from dropping under 0.25, since jlimit needs its
        // bounds in order.
        double upper = 1e9;
        if (clip->loop == 1)
            upper = pattern != nullptr ? std::max (pattern->lengthRoundedTo (4.0) - clip->patOff, 0.25)
                                       : 4.0 - clip->patOff;
        clip->len = juce::jlimit (0.25, std::max (upper, 0.25), snap (anchorLength + d));
    }
    else
    {
        // Moves start and offset together, so the notes stay at their beats and the end stays
        // fixed. For a clip at 4 with length 4 and offset 1, dragging to 6 gives start 6, offset
        // 3, length 2. Dragging to 2 would need offset -1, so s stops at -1: start 3, offset 0,
        // length 5. The 0.25 is the shortest length left.
        const double t = std::max (snap (anchorStart + d), 0.0);
        double s = std::min (anchorStart + anchorLength - 0.25, t) - anchorStart;
        if (anchorOffset + s < 0.0)
            s = -anchorOffset;
        clip->start = anchorStart + s;
        clip->patOff = anchorOffset + s;
        clip->len = anchorStart + anchorLength - clip->start;
    }
    // Set directly because the lock is already held here.
    arrangement->songDirty = true;
    repaint ();
}

void PlaylistView::mouseUp (const juce::MouseEvent&)
{
    if (mode == pan)
    {
        mode = none;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        return;
    }
    if (mode == patternDrag)
    {
        // The drop goes to the first track whatever the pointer's height, with the pattern's
        // length rounded in steps of 4 beats, or 4 if the pattern is gone.
        if (ghostShown && arrangement != nullptr && ! arrangement->tracks ().empty ())
        {
            {
                const juce::ScopedLock sl (*arrangementLock);
                auto* pattern = arrangement->findPattern (draggedPattern);
                auto& clip = arrangement->placeClip (arrangement->tracks ().front (), draggedPattern, dropBeat,
                                                     pattern != nullptr ? pattern->lengthRoundedTo (4.0) : 4.0);
                // Only the id outlives this block; the reference points into the track's clip
                // list.
                selectedClip = clip.id;
            }
            changed ();
            if (onArrangementChanged)
                onArrangementChanged ();
        }
        // Reset after a plain click as well, since the press on a row had already set the mode.
        mode = none;
        draggedPattern = -1;
        ghostShown = false;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint ();
        return;
    }
    if ((mode == moveClip || mode == trimStart || mode == trimEnd || mode == rulerScrub) && arrangement != nullptr)
    {
        {
            // Clips may have passed one another during the drag, so the tracks are put in order
            // now. Sorting moves clips within their list, but the selection is an id and still
            // names the same one.
            const juce::ScopedLock sl (*arrangementLock);
            for (auto& t : arrangement->tracks ())
                t.sortClips ();
        }
        changed ();
        if (onArrangementChanged)
            onArrangementChanged ();
    }
    mode = none;
}

void PlaylistView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (arrangement == nullptr)
        return;
    const auto p = e.position;
    if (p.x < listWidth)
    {
        if (! addButton.contains (p))
            if (const int id = patternRowAt (p); id >= 0)
                startRename (id, -1);
        return;
    }
    // The second argument is the beat at which the pattern's own beat 0 falls: a clip at 8 with
    // offset 2 gives 6.
    for (const auto& hit : clipHits)
        if (hit.bounds.contains (p))
            if (auto* clip = findClip (hit.clipId); clip != nullptr && onOpenPattern)
                return onOpenPattern (clip->pat, clip->start - clip->patOff);
}

void PlaylistView::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (p.x < listWidth)
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // Row and button highlights are worked out from the mouse position while painting, so
        // moves over the list need a repaint. The timeline has no hover drawing and changes only
        // the cursor.
        repaint ();
        return;
    }
    for (const auto& hit : clipHits)
        if (hit.bounds.contains (p))
        {
            // The same 6 px as in mouseDown: change both together, or the cursor will promise a
            // different action from the one the press starts.
            const bool edge = p.x <= hit.bounds.getX () + 6.0f || p.x >= hit.bounds.getRight () - 6.0f;
            setMouseCursor (edge ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::DraggingHandCursor);
            return;
        }
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

//==================================================================================================
juce::PopupMenu PlaylistView::buildNewPatternMenu () const
{
    // Item ids start at 1 because JUCE reports 0 when a menu is closed without a choice. They must
    // match the numbers tested in handleNewPatternResult.
    juce::PopupMenu m;
    m.addItem (1, "New Pattern");
    m.addItem (2, "New Trigger Pattern");
    return m;
}

juce::PopupMenu PlaylistView::buildPatternMenu (int id) const
{
    // The ids are not in visual order, Rename being 4 and Delete 3, so handlePatternResult must go
    // by id and not by position.
    juce::PopupMenu m;
    m.addItem (1, "Open in Roll");
    m.addItem (2, "Duplicate");
    m.addItem (4, "Rename...");
    m.addSeparator ();
    m.addItem (3, "Delete", canDeletePattern (id));
    return m;
}

juce::PopupMenu PlaylistView::buildClipMenu (int clipId) const
{
    juce::PopupMenu m;
    const auto* clip = findClip (clipId);
    m.addItem (1, "Open in Roll");
    m.addItem (2, "Duplicate");
    // Offered only while at least one other clip shares the pattern; with a single clip it is
    // unique already.
    m.addItem (3, "Make Unique", clip != nullptr && clipsPlaying (clip->pat) > 1);
    m.addItem (4, clip != nullptr && clip->muted ? "Unmute" : "Mute");
    m.addItem (6, "Rename...");
    m.addSeparator ();
    m.addItem (5, "Delete");
    return m;
}

void PlaylistView::handleNewPatternResult (int result)
{
    if (arrangement == nullptr || (result != 1 && result != 2))
        return;
    int id = -1;
    {
        const juce::ScopedLock sl (*arrangementLock);
        auto& p = arrangement->addPattern (result == 1 ? juce::String () : juce::String ("Triggers"), 4.0);
        if (result == 2)
            p.trig = true;
        // The id is kept because the callbacks run after the lock is released and take ids, not
        // references.
        id = p.id;
    }
    changed ();
    if (onPatternClicked)
        onPatternClicked (id);
    if (onPatternsChanged)
        onPatternsChanged ();
    repaint ();
}

// Used for Duplicate without colour and CC lanes and for Make Unique with them. Patterns are held
// through pointers, so source stays valid while addPattern extends the list. The copied notes get
// new ids, and the new pattern's id is returned.
int PlaylistView::copyPattern (const ArrangementPattern& source, bool withColourAndLanes)
{
    const juce::ScopedLock sl (*arrangementLock);
    auto& copy = arrangement->addPattern (source.name + " copy", source.len);
    auto& from = source.getSequence ();
    auto& to = copy.getSequence ();
    to.replaceNotesWithNewIds (from.getNotesCopy ());
    if (withColourAndLanes)
    {
        copy.col = source.col;
        to.setCCLanes (from.getCCLanesCopy ());
    }
    to.shareStatesFrom (from);
    return copy.id;
}

void PlaylistView::handlePatternResult (int id, int result)
{
    if (arrangement == nullptr || result == 0)
        return;
    auto* pattern = arrangement->findPattern (id);
    if (pattern == nullptr)
        return; // gone meanwhile: the menu's id no longer names anything
    // Returns before the callbacks below: renaming only opens the text box here, and finishRename
    // reports the change if there is one.
    if (result == 4)
        return startRename (id, -1);
    if (result == 1)
    {
        if (onPatternClicked)
            onPatternClicked (id);
    }
    else if (result == 2)
    {
        const int copy = copyPattern (*pattern, false);
        changed ();
        if (onPatternClicked)
            onPatternClicked (copy);
    }
    else if (result == 3)
    {
        // Asked again because the pattern may have been opened or placed in a clip while the menu
        // was up.
        if (! canDeletePattern (id))
            return;
        // Playback only ever holds copies of a pattern's notes, so nothing still reads it here.
        noteCache.erase (id);
        {
            const juce::ScopedLock sl (*arrangementLock);
            arrangement->removePattern (id);
        }
        changed ();
    }
    else
        return;
    if (onPatternsChanged)
        onPatternsChanged ();
    repaint ();
}

void PlaylistView::handleClipResult (int clipId, int result)
{
    if (arrangement == nullptr || result == 0)
        return;
    int trackIndex = -1;
    auto* clip = findClip (clipId, &trackIndex);
    if (clip == nullptr)
        return;
    auto& track = arrangement->tracks ()[(size_t) trackIndex];
    switch (result)
    {
        case 1:
            if (onPatternClicked)
                onPatternClicked (clip->pat);
            break;
        case 2:
        {
            const juce::ScopedLock sl (*arrangementLock);
            // Taken by value before placeClip, which may move the clip that the pointer refers to.
            // The copy follows directly: a clip at 4 with length 4 gets its copy at 8, which is
            // then selected.
            const auto source = *clip;
            auto& copy = arrangement->placeClip (track, source.pat, source.start + source.len, source.len);
            copy.patOff = source.patOff;
            copy.loop = source.loop;
            copy.kind = source.kind;
            selectedClip = copy.id;
            break;
        }
        case 3:
        {
            auto* pattern = arrangement->findPattern (clip->pat);
            // The count is taken again, since the other clips may have gone while the menu was
            // open; a clip that already has its pattern to itself needs no copy.
            if (pattern == nullptr || clipsPlaying (clip->pat) < 2)
                return;
            const int copy = copyPattern (*pattern, true);
            clip = findClip (clipId); // the pattern list grew; the clip did not move
            {
                const juce::ScopedLock sl (*arrangementLock);
                // Only this clip moves to the new pattern; the other clips keep the shared one.
                // Its start, length and offset stay as they were.
                clip->pat = copy;
            }
            changed ();
            if (onPatternClicked)
                onPatternClicked (copy);
            break;
        }
        case 4:
        {
            const juce::ScopedLock sl (*arrangementLock);
            clip->muted = ! clip->muted;
            break;
        }
        case 5:
        {
            const juce::ScopedLock sl (*arrangementLock);
            // clip points into track.clips, so its distance from data () is its index. This holds
            // because nothing was added or sorted since findClip.
            track.clips.erase (track.clips.begin () + (clip - track.clips.data ()));
            selectedClip = -1;
            break;
        }
        case 6:
            // Skips the change report below: nothing has changed until the text box is committed.
            return startRename (-1, clipId);
        default:
            return;
    }
    changed ();
    if (onArrangementChanged)
        onArrangementChanged ();
    repaint ();
}

//==================================================================================================
void PlaylistView::startRename (int patternId, int clipId)
{
    // One of the two ids names the target and the other is -1. An open text box is dropped without
    // saving before a new one is made.
    if (arrangement == nullptr)
        return;
    finishRename (false);
    juce::String text;
    juce::Rectangle<float> box;
    if (clipId >= 0)
    {
        const auto* clip = findClip (clipId);
        const auto hit = std::find_if (clipHits.begin (), clipHits.end (),
                                       [clipId] (const ClipHit& h) { return h.clipId == clipId; });
        // The box is placed over the painted clip, so a clip outside the visible range, which has
        // no record, can't be renamed from here.
        if (clip == nullptr || hit == clipHits.end () || hit->bounds.isEmpty ())
            return;
        text = clip->name;
        // An unnamed clip offers its pattern's name, which is also what paint shows on it.
        if (text.isEmpty ())
            if (const auto* p = arrangement->findPattern (clip->pat))
                text = p->name;
        const auto r = hit->bounds;
        box = {r.getX () + 3.0f, r.getY () + 2.0f, std::max (r.getWidth () - 6.0f, 0.0f),
               std::max (std::min (20.0f, r.getHeight () - 4.0f), 0.0f)};
    }
    else
    {
        const auto* pattern = arrangement->findPattern (patternId);
        const auto row = std::find_if (patternRows.begin (), patternRows.end (),
                                       [patternId] (const RowHit& h) { return h.id == patternId; });
        if (pattern == nullptr || row == patternRows.end () || row->bounds.isEmpty ())
            return;
        text = pattern->name;
        const auto r = row->bounds;
        // Leaves the arm circle free: a row 127 px wide gives a box from x = 6 to 105, and the
        // circle's area begins at 112.
        box = {r.getX () + 6.0f, r.getY () + 2.0f, std::max (std::max (r.getWidth () - 6.0f, 0.0f) - 22.0f, 0.0f),
               std::max (r.getHeight () - 4.0f, 0.0f)};
    }
    renamePattern = clipId >= 0 ? -1 : patternId;
    renameClip = clipId;
    renameEditor = std::make_unique<juce::TextEditor> ("playlistRename");
    auto& ed = *renameEditor;
    ed.setMultiLine (false);
    ed.setInputRestrictions (48);
    ed.setFont (appBoldFont (11.5f));
    ed.setIndents (4, 2);
    const auto accent = Theme::get ().accent ();
    ed.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0d1117));
    ed.setColour (juce::TextEditor::textColourId, juce::Colour (0xfff1f5f9));
    ed.setColour (juce::TextEditor::outlineColourId, accent);
    ed.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    ed.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff3b82f6));
    ed.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    ed.setText (text, false);
    ed.selectAll ();
    ed.onReturnKey = [this] { finishRename (true); };
    // Clicking elsewhere keeps the text, as Return does; Escape is the one handler that discards
    // it.
    ed.onFocusLost = [this] { finishRename (true); };
    ed.onEscapeKey = [this] { finishRename (false); };
    addAndMakeVisible (ed);
    ed.setBounds (box.toNearestInt ());
    // Last, because a component can take the keyboard focus only once it is showing.
    ed.grabKeyboardFocus ();
}

void PlaylistView::finishRename (bool commit)
{
    if (renameEditor == nullptr)
        return;
    const auto text = renameEditor->getText ().trim ();
    // Removing a focused box can itself report a lost focus. With the handler still set, that
    // would call this method again with commit true and could save a text that Escape was meant to
    // discard.
    renameEditor->onFocusLost = nullptr;
    renameEditor->onReturnKey = nullptr;
    renameEditor->onEscapeKey = nullptr;
    // Its handlers may still be running: it goes later, not here.
    removeChildAndDeleteLater (*this, renameEditor);
    // Copied before the reset, so the members are already clear if a callback below starts another
    // rename.
    const int patternId = renamePattern, clipId = renameClip;
    renamePattern = renameClip = -1;
    // Blank text counts as no answer, as it is trimmed first, and the old name stays.
    if (commit && arrangement != nullptr && text.isNotEmpty ())
    {
        if (clipId >= 0)
        {
            if (auto* clip = findClip (clipId); clip != nullptr && clip->name != text)
            {
                {
                    const juce::ScopedLock sl (*arrangementLock);
                    clip->name = text;
                }
                changed ();
                if (onArrangementChanged)
                    onArrangementChanged ();
            }
        }
        else if (auto* pattern = arrangement->findPattern (patternId); pattern != nullptr && pattern->name != text)
        {
            {
                const juce::ScopedLock sl (*arrangementLock);
                // Kept before the overwrite to tell which clips still follow the pattern. Renaming
                // "Bass" to "Lead" also changes clips named "Bass" or not at all, while a clip
                // called "Fill" keeps its name.
                const auto previous = pattern->name;
                pattern->name = text;
                for (auto& t : arrangement->tracks ())
                    for (auto& c : t.clips)
                        if (c.pat == patternId && (c.name.isEmpty () || c.name == previous))
                            c.name = text;
            }
            changed ();
            if (onPatternsChanged)
                onPatternsChanged ();
        }
    }
    repaint ();
}

//==================================================================================================
const std::vector<NoteData>& PlaylistView::notesOf (ArrangementPattern& pattern)
{
    // Copies the notes again only when the sequence's version or its address has changed, as both
    // the list and the clips ask for them on each paint. The reference points into noteCache and
    // ends when handlePatternResult erases the entry. previewReads counts the copies made.
    auto& cached = noteCache[pattern.id];
    const auto& sequence = pattern.getSequence ();
    const auto version = sequence.getVersion ();
    if (cached.sequence != &sequence || cached.version != version)
    {
        cached.sequence = &sequence;
        cached.version = version;
        cached.notes = sequence.getNotesCopy ();
        ++previewReads;
    }
    return cached.notes;
}

bool PlaylistView::isEmptyPattern (ArrangementPattern& pattern)
{
    return notesOf (pattern).empty ();
}

void PlaylistView::paintClipNotes (juce::Graphics& g, juce::Rectangle<float> r, ArrangementPattern& pattern,
                                   const ArrangementClip& clip, juce::Colour colour, bool light)
{
    if (r.getHeight () < 6.0f)
        return;
    const auto& notes = notesOf (pattern);
    if (notes.empty ())
        return;
    // Finds the pitch range that fills the height, bends included: a note at 60 with a point at
    // +2.3 gives 60 to 63. Starting from 127 and 0 lets the first note set both ends.
    int lo = 127, hi = 0;
    for (const auto& n : notes)
    {
        lo = std::min (lo, n.nn), hi = std::max (hi, n.nn);
        for (const auto& pt : n.PP)
        {
            lo = std::min (lo, (int) std::floor (n.nn + pt.p));
            hi = std::max (hi, (int) std::ceil (n.nn + pt.p));
        }
    }
    lo = juce::jlimit (0, 127, lo), hi = juce::jlimit (0, 127, hi);
    if (hi < lo)
        return;
    const double rows = std::max (hi - lo + 1, 1);
    const bool curves = r.getHeight () >= 14.0f;
    const double period = pattern.clipLength (clip), end = clip.start + clip.len;
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (r.toNearestInt ());
    g.setColour (light ? scaledChannels (colour, 2.0f / 3.0f).withAlpha (0.75f)
                       : juce::Colours::white.withAlpha (0.62f));
    // Gives the middle of a pitch's row. With lo = 60, four rows and a height of 20, pitch 60 lies
    // 2.5 px above the bottom and pitch 63 lies 17.5 px above it.
    auto yOf = [&r, lo, rows] (double pitch)
    { return (float) (r.getBottom () - (pitch - lo + 0.5) / rows * r.getHeight ()); };
    // Draws one pass per repeat. The cap of 64 bounds the work for long clips and also ends the
    // loop if period is 0, when base would never reach the clip's end.
    for (int k = 0; k < 64; ++k)
    {
        const double base = clip.start + k * period;
        if (base >= end - 1e-9 || (clip.loop > 0 && k >= clip.loop))
            break;
        for (const auto& n : notes)
        {
            // Beats count from the clip's offset into the pattern. With an offset of 2, a note at
            // 1 with length 0.5 ends at -0.5 and is skipped, while one at 1.5 with length 1 starts
            // at -0.5 and, in the first pass, is cut at the clip's start.
            double s = n.start - clip.patOff;
            if (s + n.len <= 1e-9)
                continue;
            s += base;
            if (s >= end)
                continue;
            const double vs = std::max (clip.start, s), ve = std::min (end, s + n.len);
            if (vs >= ve)
                continue;
            const float x0 = beatToX (vs), x1 = beatToX (ve);
            if (x1 < r.getX () || x0 > r.getRight ())
                continue;
            // Leaves a gap of 1 px so that adjoining notes stay apart, except on notes of 3 px or
            // less, which would nearly vanish.
            const float t = x1 - x0 > 3.0f ? 1.0f : 0.0f;
            bool bent = ! n.LFO.empty ();
            for (const auto& pt : n.PP)
                bent = bent || std::abs (pt.p) > 0.05;
            if (curves && n.PP.size () > 1 && bent)
            {
                const int steps = juce::jlimit (2, 96, (int) ((std::max (x1 - t, x0 + 1.0f) - x0) * 0.5f));
                const double last = std::max (ve - t / std::max (pixelsPerBeat, 1.0), vs);
                juce::Path line;
                for (int j = 0; j <= steps; ++j)
                {
                    const double b = vs + (last - vs) * j / steps;
                    // Measured against the whole note and not its visible part, so a cut note
                    // shows the right piece of its curve: a note at 2 with length 4, seen from 3
                    // on, starts at q = 0.25.
                    const double q = juce::jlimit (0.0, 1.0, (b - s) / std::max (n.len, 1e-9));
                    const auto point = juce::Point<float> (beatToX (b), yOf (n.nn + n.pitchOffsetAt (q)));
                    if (j == 0)
                        line.startNewSubPath (point);
                    else
                        line.lineTo (point);
                }
                g.strokePath (line,
                              juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
            else
                g.fillRect (juce::Rectangle<float> (x0, yOf (n.nn) - 0.9f, std::max (x1 - x0 - t, 1.4f), 1.8f));
        }
    }
}

void PlaylistView::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get ();
    const auto bg = theme.currentSkin ().toolbarBackground ();
    const bool light = hsbBrightness (bg) > 0.5f;
    const auto text = juce::Colour (light ? 0xff1b2430u : 0xffcbd5e1u);
    const auto line = light ? darkerBy (bg, 0.22f) : brighterBy (bg, 0.55f);
    const auto accent = theme.accent (), accent2 = theme.accent2 ();
    const float width = (float) getWidth (), height = (float) getHeight ();

    g.fillAll (bg);
    // Cleared before the return for a missing arrangement, so no record of an earlier one can be
    // hit.
    clipHits.clear ();
    g.setColour (light ? darkerBy (bg, 0.06f) : darkerBy (bg, 0.35f));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, width, (float) rulerHeight));
    g.setColour (line);
    g.drawHorizontalLine (17, (float) listWidth, width);

    g.setFont (makeUiFont (9.5f));
    // Bars are 4 beats long. One extra bar at either end covers labels and lines that are partly
    // in view; the x test below drops what lies outside.
    const int firstBar = std::max ((int) std::floor (xToBeat ((float) listWidth) / 4.0) - 1, 0);
    const int lastBar = (int) std::ceil (xToBeat (width) / 4.0) + 1;
    for (int i = firstBar; i <= lastBar; ++i)
    {
        const float x = beatToX (4.0 * i);
        if (x < 126.0f || x > width)
            continue;
        g.setColour (alphaOf (line, 0.85f));
        g.drawVerticalLine ((int) x, (float) rulerHeight, height);
        g.setColour (alphaOf (text, 0.45f));
        g.drawText (juce::String (i + 1), juce::Rectangle<float> (x + 3.0f, 1.0f, 34.0f, 15.0f),
                    juce::Justification::centredLeft, false);
    }
    if (arrangement == nullptr)
        return;

    const int openId = openPatternId ();
    auto& tracks = arrangement->tracks ();
    for (size_t i = 0; i < tracks.size (); ++i)
    {
        const float top = (float) (rulerHeight + trackHeight * (int) i);
        if (top > height)
            break;
        g.setColour (light ? darkerBy (bg, 0.03f) : brighterBy (bg, 0.06f));
        g.fillRect (juce::Rectangle<float> ((float) listWidth, top, width - listWidth, (float) trackHeight));
        g.setColour (alphaOf (line, 0.7f));
        g.drawHorizontalLine ((int) (top + 43.0f), (float) listWidth, width);
        for (const auto& clip : tracks[i].clips)
        {
            const float xs = beatToX (clip.start), xe = beatToX (clip.start + clip.len);
            if (xe < listWidth || xs > width)
                continue;
            const float left = std::max (xs, (float) listWidth);
            // Cut at the list's edge so that no hit area reaches under the list, and at least 6 px
            // wide so that very short clips can still be grabbed.
            const juce::Rectangle<float> r (left, top + 4.0f, std::max (xe - left, 6.0f), 35.0f);
            clipHits.push_back ({clip.id, tracks[i].id, r, xs, xe});
            auto* pattern = arrangement->findPattern (clip.pat);
            auto c = clip.col != 0 ? juce::Colour ((juce::uint32) clip.col)
                                   : (clip.kind == 1 || clip.take ? accent2 : accent);
            if (clip.muted)
                c = c.withSaturation (0.15f);
            g.setColour (alphaOf (c, clip.muted ? 0.2f : 0.34f));
            g.fillRoundedRectangle (r, 3.0f);
            if (clip.take)
            {
                g.setColour (alphaOf (c, 0.5f));
                for (float x = r.getX (); x < r.getRight (); x += 7.0f)
                    g.drawLine (x, r.getBottom (), x + 7.0f, r.getY (), 1.0f);
            }
            const bool selected = clip.id == selectedClip;
            g.setColour (selected ? juce::Colours::white.withAlpha (0.95f) : alphaOf (c, 0.95f));
            g.drawRoundedRectangle (r, 3.0f, selected ? 1.8f : 1.0f);
            if (pattern != nullptr && pattern->len > 0.0)
            {
                const double repeat = pattern->clipLength (clip);
                // A repeat of 0 would keep the loop below from ending, and a tiny one would fill
                // the clip with lines.
                if (repeat > 0.0625)
                {
                    g.setColour (alphaOf (c, 0.5f));
                    // Marks the seams between repeats: a clip from 0 to 10 with a repeat of 4 gets
                    // lines at 4 and 8. The 1e-6 avoids a line on the clip's own end.
                    for (double b = clip.start + repeat; clip.start + clip.len - 1e-6 > b; b += repeat)
                    {
                        const float x = beatToX (b);
                        if (x > r.getX () + 2.0f && x < r.getRight () - 2.0f)
                            g.drawLine (x, r.getY () + 2.0f, x, r.getBottom () - 2.0f, 1.0f);
                    }
                }
            }
            if (r.getWidth () > 26.0f)
            {
                g.setFont (makeUiFont (10.0f));
                g.setColour (light ? juce::Colour (0xff10161f) : juce::Colours::white);
                auto name =
                    clip.name.isNotEmpty () ? clip.name : (pattern != nullptr ? pattern->name : juce::String ("Clip"));
                if (clip.take)
                    name = "[T] " + name;
                g.drawText (name, r.reduced (5.0f, 2.0f).toNearestInt (), juce::Justification::topLeft, false);
                if (pattern != nullptr && pattern->id == openId)
                {
                    g.setColour (juce::Colours::white.withAlpha (0.8f));
                    g.fillEllipse (r.getRight () - 9.0f, r.getY () + 4.0f, 4.5f, 4.5f);
                }
            }
            // Below the name: 35 px less 6 and 11 leaves 18, which is enough for paintClipNotes to
            // draw bend curves.
            if (pattern != nullptr && r.getWidth () > 34.0f)
                paintClipNotes (g, r.reduced (4.0f, 3.0f).withTrimmedTop (11.0f), *pattern, clip, c, light);
        }
    }

    // Drawn at a fixed height near the top, because the drop goes to the first track, and at
    // dropBeat, the snapped beat that mouseUp will use.
    if (ghostShown && mode == patternDrag)
    {
        auto* pattern = arrangement->findPattern (draggedPattern);
        const double length = pattern != nullptr ? pattern->lengthRoundedTo (4.0) : 4.0;
        const float left = std::max (beatToX (dropBeat), (float) listWidth);
        const juce::Rectangle<float> r (left, 22.0f, std::max (beatToX (dropBeat + length) - left, 6.0f), 35.0f);
        g.setColour (alphaOf (accent, 0.25f));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (alphaOf (accent, 0.95f));
        g.drawRoundedRectangle (r, 3.0f, 1.4f);
    }
    // Painted after the clips so that it covers whatever runs beneath it. The playhead comes last
    // and is left out where it would cross the list.
    paintPatternList (g, bg, light, text, line);
    if (playheadBeat >= 0.0 && beatToX (playheadBeat) >= listWidth)
    {
        g.setColour (juce::Colour (0xffef4444));
        g.drawVerticalLine ((int) beatToX (playheadBeat), 0.0f, height);
    }
}

// Rebuilds patternRows and armButtons, on which presses and the rename box depend. It reads
// arrangement without a test, so it may be called only after paint has made sure that there is
// one.
void PlaylistView::paintPatternList (juce::Graphics& g, juce::Colour bg, bool light, juce::Colour text,
                                     juce::Colour line)
{
    const auto& theme = Theme::get ();
    const float height = (float) getHeight ();
    // Off the view, the mouse counts as -1, -1, which lies in no row or button and so highlights
    // nothing.
    const auto mouse = isMouseOver (true) ? getMouseXYRelative ().toFloat () : juce::Point<float> (-1.0f, -1.0f);
    g.setGradientFill (juce::ColourGradient::vertical (light ? darkerBy (bg, 0.07f) : brighterBy (bg, 0.17f), 0.0f,
                                                       light ? darkerBy (bg, 0.13f) : brighterBy (bg, 0.09f), height));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) listWidth, height));
    g.setColour (juce::Colour (light ? 0x30ffffffu : 0x14ffffffu));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) listWidth, 1.0f));
    g.setColour (juce::Colour (light ? 0x22000000u : 0x66000000u));
    g.fillRect (juce::Rectangle<float> (127.0f, 0.0f, 1.0f, height));
    g.setColour (alphaOf (line, 0.9f));
    g.fillRect (juce::Rectangle<float> (128.0f, 0.0f, 1.0f, height));

    const auto titleFont = makeUiFont (8.5f);
    g.setFont (titleFont);
    g.setColour (alphaOf (text, 0.55f));
    float x = 7.0f;
    for (auto c : juce::String ("PATTERNS"))
    {
        const juce::String ch = juce::String::charToString (c);
        g.drawText (ch, juce::Rectangle<float> (x, 0.0f, 10.0f, 18.0f), juce::Justification::centredLeft, false);
        // Letters are drawn one by one because the 1.1 px of extra spacing is added by hand.
        x += titleFont.getStringWidthFloat (ch) + 1.1f;
    }
    g.setColour (alphaOf (line, 0.7f));
    g.fillRect (juce::Rectangle<float> (4.0f, 17.0f, 120.0f, 1.0f));

    const auto accent = theme.accent ();
    const bool addHover = addButton.contains (mouse);
    g.setColour (addHover ? alphaOf (accent, 0.3f) : alphaByte (juce::Colours::white, 0x14));
    g.fillRoundedRectangle (addButton, 3.0f);
    g.setColour (addHover ? accent : alphaOf (text, 0.4f));
    g.drawRoundedRectangle (addButton, 3.0f, 0.9f);
    const auto centre = addButton.getCentre ();
    g.setColour (addHover ? juce::Colours::white : alphaOf (text, 0.85f));
    g.drawLine (centre.x - 3.4f, centre.y, centre.x + 3.4f, centre.y, 1.4f);
    g.drawLine (centre.x, centre.y - 3.4f, centre.x, centre.y + 3.4f, 1.4f);

    patternRows.clear ();
    armButtons.clear ();
    const int openId = openPatternId ();
    float top = 20.0f;
    for (const auto& owned : arrangement->getPatterns ())
    {
        // A row that doesn't fit whole is neither painted nor recorded, so it can't be pressed
        // until the view is taller.
        if (height < top + patternRowHeight)
            break;
        auto& p = *owned;
        const juce::Rectangle<float> row (0.0f, top, 127.0f, (float) patternRowHeight);
        patternRows.push_back ({p.id, row});
        const bool hovered = row.contains (mouse), open = p.id == openId;
        const auto k = p.trig ? theme.accent2 () : accent;
        const bool empty = isEmptyPattern (p);
        // One style per row: open wins over hovered, and both win over the plain mark of a trigger
        // pattern.
        if (open)
        {
            g.setGradientFill (
                juce::ColourGradient (alphaByte (k, 0x4c), 0.0f, top, alphaByte (k, 0x0f), 127.0f, top, false));
            g.fillRect (row);
            g.setColour (k);
            g.fillRect (juce::Rectangle<float> (0.0f, top + 1.0f, 2.5f, 22.0f));
        }
        else if (hovered)
        {
            g.setColour (alphaByte (text, 0x12));
            g.fillRect (row);
            g.setColour (alphaByte (k, 0x73));
            g.fillRect (juce::Rectangle<float> (0.0f, top + 3.0f, 1.5f, 18.0f));
        }
        else if (p.trig)
        {
            g.setColour (alphaByte (k, 0x4c));
            g.fillRect (juce::Rectangle<float> (0.0f, top + 4.0f, 1.5f, 16.0f));
        }
        g.setFont (makeUiFont (open ? 12.0f : 11.5f));
        g.setColour (open ? juce::Colour (light ? 0xff0d1117u : 0xffffffffu) : alphaOf (text, empty ? 0.42f : 0.82f));
        g.drawText (p.name, juce::Rectangle<float> (9.0f, top, 103.0f, 24.0f), juce::Justification::centredLeft, false);

        // The press area is 10 px wide around a circle of 7 px, which makes it easier to hit.
        const juce::Rectangle<float> arm (112.0f, top + 7.0f, 10.0f, 10.0f);
        armButtons.push_back ({p.id, arm});
        if (p.id == arrangement->armed)
        {
            g.setColour (juce::Colour (0xffef4444));
            g.fillEllipse (113.5f, top + 8.5f, 7.0f, 7.0f);
            g.setColour (juce::Colour (0x73ef4444));
            g.drawEllipse (arm, 1.2f);
        }
        else
        {
            g.setColour (arm.contains (mouse) ? juce::Colour (0xd9ef4444) : alphaByte (text, 0x52));
            g.drawEllipse (113.5f, top + 8.5f, 7.0f, 7.0f, 1.2f);
        }
        // The dot marks patterns that hold notes; the same test dims the names of empty ones
        // above.
        if (! empty)
        {
            g.setColour (open ? juce::Colour (light ? 0xb20d1117u : 0xbfffffffu) : alphaOf (text, 0.4f));
            g.fillEllipse (103.0f, top + 10.25f, 3.5f, 3.5f);
        }
        g.setColour (alphaByte (line, 0x59));
        g.fillRect (juce::Rectangle<float> (6.0f, (float) ((int) (top + 24.0f) - 1), 116.0f, 1.0f));
        top += patternRowHeight;
    }
}

} // namespace quirkstave
