/*
 * Gathers the roll's smaller helpers around the shared geometry: folding rows, hover tips, the
 * playhead strip and the components over it, panel limits, the keys' width, bar lengths, scale
 * snapping and the camera path. Two timers work here: one follows the mouse and modifier keys for
 * the tips, the other waits for revealed components to paint. The hand-over begins in
 * startOverlayHandOver, which notes paint counts, makes the pending components opaque and then
 * lets the timer compare the counts.
 */
#include "roll/PianoRollEditor.h"
#include "roll/TimelineLength.h"
#include "roll/paint/RollFonts.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

bool PianoRollEditor::quickStartShownThisProcess = false;

//==============================================================================
void PianoRollEditor::FoldReleaseWatcher::mouseUp (const juce::MouseEvent&)
{
    // The release is the moment the rows may change again, whatever the modifier flags still say.
    roll.refoldRows (false);
}

// The button state is passed in instead of queried, so the release handler can say false while the
// flags still show a button. A repaint follows only when rebuildFoldedRows returns true.
void PianoRollEditor::refoldRows (bool mouseButtonDown)
{
    FoldInputs fold;
    fold.usedPitches = usedPitches;
    fold.mouseButtonDown = mouseButtonDown;
    if (rebuildFoldedRows (geometry, naming.grid, fold, rollView.foldedRowsHash))
        repaint ();
}

void PianoRollEditor::ModTipPoll::timerCallback ()
{
    // Once the mouse has left the roll and its children with no button down, the poll stops itself
    // and takes the tip away.
    if (! roll.isMouseOverOrDragging (true) && ! roll.isMouseButtonDown (true))
    {
        stopTimer ();
        roll.clearHoverTip ();
        return;
    }

    // The mask keeps JUCE's shift, ctrl and alt bits, so pressing a mouse button does not count as
    // a modifier change.
    const int mods = juce::ModifierKeys::getCurrentModifiersRealtime ().getRawFlags () & 7;
    if (mods != lastModifiers)
    {
        lastModifiers = mods;
        roll.updateToolHint ();
    }

    // Asks for a paint when the tip's delay has run out, and stops asking once the tip is marked
    // as painted.
    if (roll.hoverTipText.isNotEmpty () && ! roll.hoverTipPainted && roll.nowMs () >= roll.hoverTipShowMs)
        roll.repaint (roll.hoverTipBounds ().expanded (4));
}

void PianoRollEditor::OverlayHandOver::timerCallback ()
{
    ++tick;
    // First phase: wait until every watched component still alive has a paint count different from
    // the noted one. A deleted component no longer holds this up, and after giveUpTicks the wait
    // ends anyway.
    if (readyTick == -1)
    {
        bool ready = tick > giveUpTicks;
        if (! ready)
        {
            ready = true;
            for (const auto& w : watched)
                if (auto* occluder = dynamic_cast<NativePlayheadOccluder*> (w.component.getComponent ()))
                    if (occluder->occluderPaintCount () == w.paintCount)
                        ready = false;
        }
        if (! ready)
            return;
        readyTick = tick;
    }
    // Second phase: with settleTicks at 2, for example, becoming ready on tick 5 stops the timer
    // on tick 7.
    if (tick - readyTick >= settleTicks)
    {
        stopTimer ();
        watched.clear ();
    }
}

void PianoRollEditor::startOverlayHandOver ()
{
    if (pendingOccluders.empty ())
        return;
    overlayHandOver.watched.clear ();
    // The counts are noted before the release below, which makes the components opaque and empties
    // the pending list. A paint caused by the reveal therefore shows up as a changed count.
    for (const auto& c : pendingOccluders)
        if (auto* occluder = dynamic_cast<NativePlayheadOccluder*> (c.getComponent ()))
            overlayHandOver.watched.push_back ({c, occluder->occluderPaintCount ()});
    releasePendingOccluders ();
    overlayHandOver.tick = 0;
    overlayHandOver.readyTick = -1;
    overlayHandOver.startTimer (OverlayHandOver::intervalMs);
}

void PianoRollEditor::releasePendingOccluders ()
{
    for (const auto& c : pendingOccluders)
        if (auto* component = c.getComponent ())
            if (component->getAlpha () < 1.0f)
                component->setAlpha (1.0f);
    pendingOccluders.clear ();
}

void PianoRollEditor::rebuildPlayheadOccluders ()
{
    playheadOccluders.clear ();
    const auto strip = playheadStripArea ().toNearestIntEdges ();
    for (auto* child : getChildren ())
        if (child->isVisible () && dynamic_cast<NativePlayheadOccluder*> (child) != nullptr
            && child->getBounds ().intersects (strip))
            playheadOccluders.emplace_back (child);
}

// Starts at the top of the header's timeline row, so the strip covers that row and everything
// below it. The height stops at zero when the roll is shorter than the header.
juce::Rectangle<float> PianoRollEditor::playheadStripArea () const noexcept
{
    const auto area = geometry.noteArea ();
    const float top = (float) (geometry.headerHeight - geometry.headerTimelineRowHeight);
    return {area.getX (), top, area.getWidth (), juce::jmax (0.0f, (float) getHeight () - top)};
}

// A thickness of 2.5 gives 3 + 6 = 9 pixels to each side; the limits keep the result between 7 and
// 38.
int PianoRollEditor::playheadHalfWidth () const noexcept
{
    // Room for the cursor's glow; a custom playhead picture will widen it.
    return (int) std::ceil (juce::jlimit (1.0f, 32.0f, look.playheadThickness)) + 6;
}

// Invalidates only the column around the beat displayed now, so the column a moved playhead has
// left needs its own repaint.
void PianoRollEditor::repaintPlayhead ()
{
    const int hw = playheadHalfWidth ();
    const int x = (int) geometry.beatToX (displayedPlayheadBeat ());
    repaint (x - hw, 0, 2 * hw, getHeight ());
}

ProfileScope::ProfileScope (PianoRollEditor& roll, const char* l) noexcept : owner (roll), label (l)
{
    // Read once and kept, so switching timing on in mid-scope cannot record a time without a
    // start.
    active = owner.isTimingOn ();
    if (active)
        startMs = juce::Time::getMillisecondCounterHiRes ();
}

ProfileScope::~ProfileScope ()
{
    if (active)
        owner.profile.record (label, (float) (juce::Time::getMillisecondCounterHiRes () - startMs));
}

//==============================================================================
void PianoRollEditor::childBoundsChanged (juce::Component* child)
{
    if (child == nullptr || insideChildBoundsChanged)
        return;
    const bool floating =
        dynamic_cast<FloatingToolDialog*> (child) != nullptr
        || (expressionPanel != nullptr && child == expressionPanel.getComponent ())
        || (extState != nullptr && extState->toolPanel != nullptr && child == extState->toolPanel.get ());
    if (! floating)
        return;

    const auto a = geometry.floatingPanelArea ();
    // A child larger than the area is left where it is, as the limits below would have their upper
    // end under the lower one.
    if (child->getWidth () > a.getWidth () || child->getHeight () > a.getHeight ())
        return;
    // In an area from 100 to 500, a child 150 wide may start at 100 to 350, so one dropped at 420
    // moves back to 350.
    const int x = juce::jlimit (a.getX (), a.getRight () - child->getWidth (), child->getX ());
    const int y = juce::jlimit (a.getY (), a.getBottom () - child->getHeight (), child->getY ());
    if (x == child->getX () && y == child->getY ())
        return;
    // setBounds calls this method again; the guard makes that inner call return at once.
    const juce::ScopedValueSetter<bool> guard (insideChildBoundsChanged, true);
    child->setBounds (x, y, child->getWidth (), child->getHeight ());
}

//==============================================================================
void PianoRollEditor::dropStaleHoverPoint ()
{
    if (hoverPointNoteId < 0)
        return;
    // Another sequence, or a clear since the hover, makes the remembered id stale without a
    // lookup, even if a note now carries the same id.
    bool stale = hoverPointSequence != sequence || hoverPointGeneration != sequence->getClearCount ();
    if (! stale)
    {
        // A read under the model's lock; nothing is handed out, so the edit scope changes nothing.
        NoteSequence::ScopedEdit lock (*sequence);
        stale = lock.findNote (hoverPointNoteId) == nullptr;
    }
    if (stale)
        hoverPointNoteId = hoverPointIndex = -1;
}

void PianoRollEditor::clearHoverTip ()
{
    // Repaints the old area first, because the bounds are emptied below.
    if (hoverTipText.isNotEmpty () || hoverTipPainted)
        repaint (hoverTipPaintedBounds.expanded (4));
    hoverTipText = {};
    hoverTipDetail = {};
    hoverTipRed = hoverTipPainted = false;
    hoverTipShowMs = 0.0;
    hoverTipPaintedBounds = {};
}

juce::Rectangle<int> PianoRollEditor::hoverTipBounds () const
{
    // Where the tip will be drawn, until it has been drawn once.
    return hoverTipPaintedBounds;
}

void PianoRollEditor::updateToolHint ()
{
    ++toolHintBuilds;
}

void PianoRollEditor::postNoteMenuLongPress ()
{
    // The message may arrive after the roll is gone; the SafePointer is then null and nothing
    // happens.
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    juce::MessageManager::callAsync (
        [safe]
        {
            if (auto* roll = safe.getComponent ())
                roll->showNoteContextMenu ();
        });
}

void PianoRollEditor::showNoteContextMenu ()
{
    ++noteMenuRequests;
}

void PianoRollEditor::spawnDeletePopForIds (const std::set<int>& noteIds)
{
    spawnDeletePop (std::vector<int> (noteIds.begin (), noteIds.end ()));
}

void PianoRollEditor::updateKeysWidth ()
{
    // The row table of the naming follows the settings the sketch stores.
    naming.rowInfo.clear ();
    for (const auto& [n, setting] : customNoteSettings)
        if (n >= 0 && n <= 127)
            naming.rowInfo[n] = {setting.name, setting.autoColour, setting.colour};

    // Width grows from the default to fit the longest row name, up to keysWidthForNamesMax, then
    // to fit the ratio labels if they are on. The name table must be rebuilt before this.
    int w = keysWidthDefault;
    const auto font = RollFonts::installed (uiScaleFactor ()).get (RollFonts::appBold, 10.0f);
    for (const auto& entry : naming.rowInfo)
        if (entry.second.name.isNotEmpty ())
        {
            // Limited in float: the width of a huge name does not fit an int.
            const float nameWidth = font.getStringWidthFloat (entry.second.name) + 10.0f;
            w = juce::jmax (w, (int) juce::jmin ((float) keysWidthForNamesMax, nameWidth));
        }
    if (tuneSnap.on && tuningSnapPreset.has_value () && tuningSnapPreset->rootDependent)
    {
        const auto ratioFont = RollFonts::installed (uiScaleFactor ())
                                   .get (RollFonts::appBold, juce::jmin (geometry.pixelsPerRow () - 1.0f, 12.0f));
        w = juce::jmax (w, (int) ratioFont.getStringWidthFloat ("G#5  11/8") + 12);
    }
    // Checked last, so a positive user width replaces the measured one, even when it is narrower.
    if (const int user = AppSettings::instance ().pianoKeyUserWidth; user > 0)
        w = user;
    geometry.keysWidth = w;
}

//==============================================================================
double PianoRollEditor::loopOrContentLengthBeats () const noexcept
{
    if (loopEndBeat > 0.0)
        return loopEndBeat;
    const double bar = beatsPerBar ();
    if (notes.empty ())
        return 4.0 * bar;
    // Rounds up to whole bars. In 4/4 a last end at 8.5 gives 12 beats, while the small tolerance
    // keeps an end a rounding error past 8 at 8.
    return std::ceil (latestNoteEnd (notes) / bar - 1e-9) * bar;
}

double PianoRollEditor::beatsPerBar () const noexcept
{
    // The same rule as the timeline length: a broken signature counts as 4/4.
    const bool valid =
        timeSigNumerator >= 1 && timeSigNumerator <= 32 && timeSigDenominator >= 1 && timeSigDenominator <= 32;
    // Beats are quarter notes: 6/8 gives 6 * 4 / 8 = 3.
    return valid ? timeSigNumerator * 4.0 / timeSigDenominator : 4.0;
}

int PianoRollEditor::snapPitchToScale (int pitch) const noexcept
{
    if (! scaleView.lock)
        return pitch;
    const auto& pitchGrid = naming.grid;
    // Searches outwards one semitone at a time and tries the lower pitch first, so a tie goes
    // down: if 60 and 62 are in the scale, 61 becomes 60. With no match the pitch returns
    // unchanged.
    for (int d = 0; d < 12; ++d)
    {
        if (pitch - d >= 0 && pitchGrid.inScale (pitch - d))
            return pitch - d;
        if (pitch + d <= 127 && pitchGrid.inScale (pitch + d))
            return pitch + d;
    }
    return pitch;
}

std::pair<int, int> PianoRollEditor::chordOctavePair (int root, int chordNotes) const
{
    // A second value of -1 means that no note is doubled.
    if (! chordOctaveDoubling || chordNotes <= 1)
        return {root, -1};
    if (chordOctaveBelow)
        return {root, snapPitchToScale (juce::jlimit (0, 127, root - 12))};
    return {root + 12, snapPitchToScale (juce::jlimit (0, 127, root))};
}

bool PianoRollEditor::isExpressionPanelVisible () const
{
    return expressionPanel != nullptr && expressionPanel->isVisible ();
}

bool PianoRollEditor::bottomPanelSettled () const noexcept
{
    // An exact comparison: the reveal has to land on 0 or 1, and 0.999 still counts as moving.
    return geometry.expressionPanelReveal == (geometry.expressionPanelOpen ? 1.0f : 0.0f);
}

//==============================================================================
double PianoRollEditor::cameraPathValueAt (double beat) const noexcept
{
    const auto& path = cameraPath;
    if (path.empty ())
        return 0.0;
    if (beat <= path.front ().t)
        return path.front ().v;
    if (beat >= path.back ().t)
        return path.back ().v;
    // The path must be sorted by time. The returns above leave a beat strictly between the first
    // and last points, so the scan stops at the first point at or after it.
    size_t i = 1;
    while (i < path.size () && path[i].t < beat)
        ++i;
    const auto& a = path[i - 1];
    const auto& b = path[juce::jmin (i, path.size () - 1)];
    const double gap = b.t - a.t;
    const double h = gap > 0.0 ? (beat - a.t) / gap : 0.0;
    auto hasHandles = [] (const AutomationPoint& p)
    { return p.hix != 0.0 || p.hiy != 0.0 || p.hox != 0.0 || p.hoy != 0.0; };
    // Without handles the value is linear: from 10 at beat 0 to 20 at beat 4, beat 1 gives h =
    // 0.25 and 12.5.
    if (! hasHandles (a) && ! hasHandles (b))
        return (1.0 - h) * a.v + h * b.v;
    const double u = 1.0 - h;
    return u * u * u * a.v + 3.0 * u * u * h * (a.v + a.hiy) + 3.0 * u * h * h * (b.v + b.hoy) + h * h * h * b.v;
}

} // namespace quirkstave
