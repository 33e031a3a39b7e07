/*
 * Gathers the roll's smaller view duties: folding rows, sizing the strips to repaint, setting the
 * key column's width, keeping floating windows inside their area, scrolling, and answering
 * questions about bars, scale, chords and the camera path. They read and write the shared geometry
 * and rollView, so a change in one shows in the others at the next paint. ProfileScope times a
 * block from its construction to its destruction.
 */
#include "gui/paint/RollFonts.h"
#include "gui/paint/RollQueries.h"
#include "gui/roll/ExpressionFold.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollPanelHelpers.h"
#include "gui/roll/TimelineLength.h"
#include "model/ThreadContract.h"
#include "scan/AudioLayerSet.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{

// Static, so all editors in one process share it, and it starts as false again with the next
// launch.
bool PianoRollEditor::quickStartShownThisProcess = false;

//==============================================================================
void PianoRollEditor::FoldReleaseWatcher::mouseUp (const juce::MouseEvent&)
{
    // The release is the moment the rows may change again, whatever the modifier flags still say.
    roll.refoldRows (false);
}

// Collects what the folding depends on and repaints only when rebuildFoldedRows reports a change;
// the hash in rollView carries over from call to call. The button state is a parameter because the
// release watcher must be able to pass false while the modifier flags may still show a button.
void PianoRollEditor::refoldRows (bool mouseButtonDown)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    FoldInputs fold;
    fold.usedPitches = frameState.usedPitches;
    fold.imageOverlay = rollView.backgroundImageShown && rollView.backgroundImage.isValid ();
    const auto* layers = scans.layerSet ();
    // No layer set counts the same as an empty one.
    fold.scanLayers = layers != nullptr && ! layers->getLayers ().empty ();
    fold.mouseButtonDown = mouseButtonDown;
    if (rebuildFoldedRows (geometry, naming.grid, fold, rollView.foldedRowsHash))
        repaint ();
}

// The strip starts at the header's timeline row, not at the notes. With a header of 60, a timeline
// row of 20 and a height of 600 it runs from 40 and is 560 high; a component shorter than that
// start gives height 0.
juce::Rectangle<float> PianoRollEditor::playheadStripArea () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto area = geometry.noteArea ();
    const float top = (float) (geometry.headerHeight - geometry.headerTimelineRowHeight);
    return {area.getX (), top, area.getWidth (), juce::jmax (0.0f, (float) getHeight () - top)};
}

// Without a picture the half width is 8 plus four times the playhead width, cut to a whole number:
// width 0.5 gives 10, width 2 gives 16.
int PianoRollEditor::playheadHalfWidth () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Room for the cursor's glow and head; a picture hung from the playhead is wider still, and a
    // strip narrower than it leaves copies of it behind as the playhead moves.
    const int base = 8 - (int) (-4.0f * rollView.playheadWidth);
    const auto& picture = playheadPicture.playheadPicture;
    if (! picture.hasPicture ())
        return base;

    const auto& settings = AppSettings::instance ();
    const float size = settings.playheadImageSize;
    // The size is the picture's longer side, so a tall picture is narrower: size 48 at aspect 0.5
    // gives 24.
    const float width = picture.aspect >= 1.0f ? size : picture.aspect * size;
    const float anchor = settings.playheadImageAnchorX;
    // The side farther from the anchor decides, because the strip is symmetric: anchor 0.25 and
    // width 40 reach 30 pixels, plus 3 to spare.
    const int reach = (int) std::ceil (juce::jmax (1.0f - anchor, anchor) * width) + 3;
    return juce::jmax (base, reach);
}

void PianoRollEditor::repaintPlayhead ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const int hw = playheadHalfWidth ();
    const int x = (int) geometry.beatToX (displayedPlayheadBeat ());
    // Covers only the place where the playhead is shown at the time of the call, over the full
    // height.
    repaint (x - hw, 0, 2 * hw, getHeight ());
}

void PianoRollEditor::repaintViewArea ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const int top = juce::roundToInt (40.0f * geometry.uiScale);
    repaint (0, top, getWidth (), std::max (0, getHeight () - top));
    if (geometry.navBarShown && geometry.navBarPoppedOut)
    {
        // These are the bounds of the popup as last painted, widened by 2 and rounded outwards so
        // that its edge is covered too.
        const auto popup = painter.painted.navPopupBounds.expanded (2.0f);
        repaint (popup.getSmallestIntegerContainer ());
    }
}

ProfileScope::ProfileScope (const RollTick& tick, PaintProfile& p, const char* l) noexcept : profile (p), label (l)
{
    // Decided once, so the destructor matches the constructor even if timing is switched on or off
    // inside the scope. Only the label's pointer is kept, so the text must outlive the scope.
    active = tick.timingOn ();
    if (active)
        startMs = juce::Time::getMillisecondCounterHiRes ();
}

ProfileScope::~ProfileScope ()
{
    if (active)
        profile.record (label, (float) (juce::Time::getMillisecondCounterHiRes () - startMs));
}

//==============================================================================
void PianoRollEditor::childBoundsChanged (juce::Component* child)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (child == nullptr || frameState.insideChildBoundsChanged)
        return;
    if (! toolWindows.isFloating (child))
        return;

    // Fitting the child changes its bounds, which calls this method again; the guard makes that
    // inner call return at once.
    const juce::ScopedValueSetter<bool> guard (frameState.insideChildBoundsChanged, true);
    fitInsideFloatingArea (*child, geometry.floatingPanelArea ());
}

void PianoRollEditor::childrenChanged ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A tool window placed larger than the area before it was added is fitted as it shows.
    const auto a = geometry.floatingPanelArea ();
    // The margin of 2 means that in an area 800 wide a child wider than 798 is passed on. Children
    // that are not floating are turned away by childBoundsChanged.
    for (auto* child : getChildren ())
        if (child->getWidth () > a.getWidth () - 2 || child->getHeight () > a.getHeight () - 2)
            childBoundsChanged (child);
}

void PianoRollEditor::spawnDeletePopForIds (const std::set<int>& noteIds)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    spawnDeletePop (std::vector<int> (noteIds.begin (), noteIds.end ()));
}

// The width starts at the default, grows with the longest custom name up to a limit, then with the
// ratio labels, and is finally replaced by the user's own width if one is set.
void PianoRollEditor::updateKeysWidth ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The row table of the naming follows the settings the sketch stores.
    naming.rowInfo.clear ();
    for (const auto& [n, setting] : rowCard.customNoteSettings)
        if (n >= 0 && n <= 127)
            naming.rowInfo[n] = {setting.name, setting.autoColour, setting.colour};

    int w = RollGeometry::keysWidthDefault;
    const auto font = RollFonts::installed (currentUiScale ()).get (RollFonts::appBold, 10.0f);
    for (const auto& entry : naming.rowInfo)
        if (entry.second.name.isNotEmpty ())
        {
            // Limited in float: the width of a huge name does not fit an int.
            const float nameWidth = font.getStringWidthFloat (entry.second.name) + 10.0f;
            w = juce::jmax (w, (int) juce::jmin ((float) RollGeometry::keysWidthForNamesMax, nameWidth));
        }
    // A fixed sample text is measured here, in a font that shrinks with the rows, and the limit
    // for names does not apply to it.
    if (tuneSnap.on && tuningSnap.loadedPreset.has_value () && tuningSnap.loadedPreset->rootDependent)
    {
        const auto ratioFont = RollFonts::installed (currentUiScale ())
                                   .get (RollFonts::appBold, juce::jmin (geometry.pixelsPerRow () - 1.0f, 12.0f));
        w = juce::jmax (w, (int) ratioFont.getStringWidthFloat ("G#5  11/8") + 12);
    }
    if (const int user = AppSettings::instance ().pianoKeyUserWidth; user > 0)
        w = user;
    geometry.keysWidth = w;
}

//==============================================================================
void PianoRollEditor::scrollBy (float beats)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // While playback follows the playhead, manual scrolling is ignored. A value that is not finite
    // is refused, since adding it would spoil scrollX.
    if ((rollView.followMode != 0 && rollView.isPlaying.load ()) || ! std::isfinite (beats))
        return;
    // The furthest scroll leaves the last screenful in view: an extent of 64 beats with 16 visible
    // gives 48.
    const float extent = scrollExtentBeats (timelineViewBeats (), notes) - geometry.visibleBeats ();
    geometry.scrollX = geometry.clampScrollX (geometry.scrollX + beats, extent);
    repaint ();
}

void PianoRollEditor::setNoteLook (const NoteLook& l)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    look = l;
    // The playhead's look is the roll's own from here on; the Design panel edits it in place.
    rollView.playheadColour = l.playheadColour;
    // Only the copies in rollView are limited; look keeps the values as given. The width limit of
    // 32 also bounds playheadHalfWidth to 136 without a picture.
    rollView.playheadOpacity = juce::jlimit (0.0f, 1.0f, l.playheadOpacity);
    rollView.playheadWidth = juce::jlimit (0.5f, 32.0f, l.playheadThickness);
}

double PianoRollEditor::beatsPerBar () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The same rule as the timeline length: a broken signature counts as 4/4.
    const bool valid =
        timeSigNumerator >= 1 && timeSigNumerator <= 32 && timeSigDenominator >= 1 && timeSigDenominator <= 32;
    // The result is in quarter-note beats: 6/8 gives 3.0 and 7/8 gives 3.5.
    return valid ? timeSigNumerator * 4.0 / timeSigDenominator : 4.0;
}

int PianoRollEditor::snapPitchToScale (int pitch) const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! scaleView.lock || ! naming.grid.scaleHighlight || naming.grid.isPitchInScale (pitch))
        return pitch;
    return naming.grid.nearestInScale (pitch);
}

// Returns the root to use and the second note, or -1 when there is none. With root 60 the bass
// below gives 60 and 48, otherwise 72 and 60, the second snapped to the scale when the lock
// applies. A root of 5 with the bass below is held at 0 before snapping.
std::pair<int, int> PianoRollEditor::chordOctavePair (int root, int chordNotes) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! chordPaletteState.chordBassOn || chordNotes <= 1)
        return {root, -1};
    if (chordPaletteState.chordBassBelow)
        return {root, snapPitchToScale (juce::jlimit (0, 127, root - 12))};
    return {root + 12, snapPitchToScale (juce::jlimit (0, 127, root))};
}

bool PianoRollEditor::bottomPanelSettled () const noexcept
{
    return expressionPanelSettled (geometry);
}

//==============================================================================
double PianoRollEditor::cameraPathValueAt (double beat) const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& path = cameraPath;
    if (path.empty ())
        return 0.0;
    // Outside the path the nearest end value holds, so the search below always has a point on each
    // side.
    if (beat <= path.front ().t)
        return path.front ().v;
    if (beat >= path.back ().t)
        return path.back ().v;
    // Finds the first point at or after the beat, which relies on the points being sorted by time.
    size_t i = 1;
    while (i < path.size () && path[i].t < beat)
        ++i;
    const auto& a = path[i - 1];
    const auto& b = path[juce::jmin (i, path.size () - 1)];
    const double gap = b.t - a.t;
    const double h = gap > 0.0 ? (beat - a.t) / gap : 0.0;
    auto hasHandles = [] (const AutomationPoint& p)
    { return p.hix != 0.0 || p.hiy != 0.0 || p.hox != 0.0 || p.hoy != 0.0; };
    if (! hasHandles (a) && ! hasHandles (b))
        return (1.0 - h) * a.v + h * b.v;
    // A cubic curve over the plain time fraction h: hix and hox can choose the curve but do not
    // shift it in time. From 0 to 1 with a.hiy at 0.2 and b.hoy at 0, the middle is 0.575 instead
    // of 0.5.
    const double u = 1.0 - h;
    return u * u * u * a.v + 3.0 * u * u * h * (a.v + a.hiy) + 3.0 * u * h * h * (b.v + b.hoy) + h * h * h * b.v;
}

} // namespace quirkstave
