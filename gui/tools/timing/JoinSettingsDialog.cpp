/*
 * The dialog keeps its settings in public fields, and an edit runs one path: mouseDown hit-tests
 * the cells, changes a field, repaints and ends in pushUndoStep, which records history and
 * previews. Undo and redo swap whole snapshots between two stacks and write them back through
 * restore, which previews too. layOut derives the row positions and cells from the width and the
 * Randomize switch, and painting, hit-testing and sizing each run it first, so they agree on where
 * things are. Geometry is in logical units; only component bounds and raw mouse positions are in
 * scaled pixels.
 */
#include "gui/tools/timing/JoinSettingsDialog.h"
#include "settings/UiScale.h"

#include "appearance/Theme.h"
#include "gui/tools/timing/PanelPaint.h"
#include "settings/ShortcutRegistry.h"
#include "tools/timing/JoinSettings.h"

namespace quirkstave
{

JoinSettingsDialog::JoinSettingsDialog () : ToolDialog ("Join")
{
    applyButton.setGlowColour (juce::Colour (0xFF22C55E));
    applyButton.setPrimary (true);
    cancelButton.setGlowColour (juce::Colour (0xFF64748B));
    // Both buttons wear the filled face, Cancel in its slate.
    cancelButton.setPrimary (true);
    applyButton.onClick = [this] { apply (); };
    cancelButton.onClick = [this] { cancel (); };
    addAndMakeVisible (applyButton);
    addAndMakeVisible (cancelButton);
    // Makes the last snapshot match the field defaults, so the first edit has a correct state to
    // go back to.
    resetHistory ();
}

// The order of the values must follow the member order of Snapshot, since this is aggregate
// initialisation. randomMin and randomMax are left out because refreshValues derives them from the
// indices.
JoinSettingsDialog::Snapshot JoinSettingsDialog::current () const noexcept
{
    return {transitionLength, randomize, smartVoices, minIndex, maxIndex, seed};
}

void JoinSettingsDialog::resetHistory ()
{
    lastSnapshot = current ();
    undoStack.clear ();
    redoStack.clear ();
}

// Call this after the fields have changed: the state to go back to is lastSnapshot, not the
// current fields. Going from length 0.5 to another preset pushes the 0.5 snapshot and makes the
// new state the last one.
void JoinSettingsDialog::pushUndoStep ()
{
    if (! (current () == lastSnapshot))
    {
        undoStack.push_back (lastSnapshot);
        // A new edit starts a new branch, so the steps undone before it can no longer be redone.
        redoStack.clear ();
        lastSnapshot = current ();
    }

    // Runs even when nothing changed, so clicking the choice that is already active previews again
    // without adding a step.
    preview ();
}

void JoinSettingsDialog::refreshValues ()
{
    // The minimum is clamped first because it is the lower bound for the maximum. With min 4 and
    // max 2 the maximum becomes 4, so the range never runs backwards.
    minIndex = juce::jlimit (0, joinPresetCount - 1, minIndex);
    maxIndex = juce::jlimit (minIndex, joinPresetCount - 1, maxIndex);
    randomMin = joinPresetBeats (minIndex);
    randomMax = joinPresetBeats (maxIndex);
}

// Writes a snapshot into the fields without touching the history; stepUndo has already moved the
// stacks.
void JoinSettingsDialog::restore (const Snapshot& snap)
{
    transitionLength = snap.length;
    randomize = snap.randomize;
    smartVoices = snap.smart;
    seed = snap.seed;
    minIndex = snap.minIndex;
    maxIndex = snap.maxIndex;
    // The beat values are not part of a snapshot, so they are rebuilt from the restored indices.
    refreshValues ();
    // Randomize may have flipped, which moves the rows and changes the wanted height.
    resized ();
    repaint ();

    // Called on every restore without comparing seeds, and before the preview, the same order as a
    // click on Seed.
    if (onReseed)
        onReseed ();

    preview ();
}

// Serves both directions, with the stacks swapped by the caller. The state on show lives in
// lastSnapshot and on neither stack. With undo holding A, B and C on show, one undo leaves A on
// the undo stack, shows B and puts C on the redo stack. An empty source stack changes nothing and
// returns false.
bool JoinSettingsDialog::stepUndo (std::vector<Snapshot>& from, std::vector<Snapshot>& to)
{
    if (from.empty ())
        return false;

    to.push_back (lastSnapshot);
    lastSnapshot = from.back ();
    from.pop_back ();
    restore (lastSnapshot);
    return true;
}

bool JoinSettingsDialog::stepHistory (bool redo)
{
    // The base class result is dropped; the return value tells only whether this dialog's own
    // history moved.
    ToolDialog::stepHistory (redo);
    return redo ? stepUndo (redoStack, undoStack) : stepUndo (undoStack, redoStack);
}

juce::String JoinSettingsDialog::lengthText () const
{
    if (randomize)
        return joinPresetLabel (minIndex) + " " + juce::String::charToString ((juce::juce_wchar) 0x2013) + " "
               + joinPresetLabel (maxIndex);

    // Lengths under 0.05 beats read as a word; 0.5 reads "0.500 beats".
    if (transitionLength < 0.05)
        return "Instant";

    return juce::String (transitionLength, 3) + " beats";
}

// Rebuilds all the geometry from the width and the Randomize switch, so it can be called at any
// time. Cells that the current mode doesn't show stay empty, and a hit test on them finds nothing.
void JoinSettingsDialog::layOut ()
{
    const float s = currentUiScale ();
    const float W = (float) getWidth () / s;
    gridCells.clear ();
    minCells.clear ();
    maxCells.clear ();

    if (! randomize)
    {
        const float cw = (W - 28.0f) / 4.0f;

        // Four presets to a row, 34 units apart: preset 5 lands in column 1 of the second row, at
        // y 108.
        for (int i = 0; i < joinPresetCount; ++i)
            gridCells.emplace_back (14.0f + cw * (float) (i % 4), 74.0f + 34.0f * (float) (i / 4), cw, 30.0f);
    }

    // With Randomize on, its row moves up into the space the preset grid leaves.
    randomizeRowY = randomize ? 74 : 146;
    const float ry = (float) randomizeRowY + 1.0f;
    randomizeSegments = {{130.0f, ry, 50.0f, 28.0f}, {180.0f, ry, 50.0f, 28.0f}};

    // The Seed segment exists only in this mode, so index 2 can be hit or drawn only while
    // Randomize is on.
    if (randomize)
        randomizeSegments.emplace_back (230.0f, ry, 55.0f, 28.0f);

    voicesRowY = randomizeRowY + 34;
    const float vy = (float) voicesRowY + 1.0f;
    voiceSegments = {{130.0f, vy, 65.0f, 28.0f}, {195.0f, vy, 65.0f, 28.0f}};

    if (randomize)
    {
        // The step of 48 leaves room for the 14-unit explanation painted 30 units below the top of
        // the Voices row.
        minRowY = voicesRowY + 48;
        maxRowY = minRowY + 34;
        hintY = maxRowY + 34;
        // The cells start at 56, past the 14 margin and 42 for the row label, and end at the right
        // margin. At a width of 358 each is (358 - 70) / 8 = 36 wide and the last ends at 344.
        minCells = panelpaint::pillRects (56.0f, (float) minRowY, (W - 28.0f - 42.0f) / 8.0f, 26.0f, 8);
        maxCells = panelpaint::pillRects (56.0f, (float) maxRowY, (W - 28.0f - 42.0f) / 8.0f, 26.0f, 8);
    }
    else
    {
        minRowY = maxRowY = 0;
        hintY = voicesRowY + 48;
    }

    buttonsY = hintY + 24;
}

void JoinSettingsDialog::resized ()
{
    layOut ();
    const float s = currentUiScale ();
    auto sc = [s] (float v) { return (int) (v * s); };
    const float W = (float) getWidth () / s;
    applyButton.setBounds (sc (14.0f), sc ((float) buttonsY), sc (110.0f), sc (36.0f));
    cancelButton.setBounds (sc (W - 124.0f), sc ((float) buttonsY), sc (110.0f), sc (36.0f));
    // applyEnabled reaches the button only here, so a change to the field shows after the next
    // resized.
    applyButton.setEnabled (applyEnabled);
    const int wanted = sc ((float) logicalHeight ());

    // The height follows the mode. The nested resized call computes the same wanted height from
    // the same scale, so the test stops the recursion.
    if (getHeight () != wanted)
        setSize (getWidth (), wanted); // lays out again through resized
}

int JoinSettingsDialog::presetAt (juce::Point<float> at, int rowY) const
{
    // With Randomize off both row positions are 0, but minCells is empty then, so the lookup gives
    // -1.
    if (rowY < 0)
        return panelpaint::indexAt (gridCells, at);

    return panelpaint::indexAt (rowY == minRowY ? minCells : maxCells, at);
}

// Tests the regions from the top down and handles at most one. Each branch sets its fields first
// and calls pushUndoStep last, because that call compares the fields with the last snapshot and
// previews them.
void JoinSettingsDialog::mouseDown (const juce::MouseEvent& e)
{
    const float s = currentUiScale ();

    // The top 44 logical units are the drag strip. e.y is in pixels, so the limit is scaled rather
    // than the position.
    if (e.y < (int) (44.0f * s))
    {
        dragging = true;
        dragger.startDraggingComponent (this, e);
        return;
    }

    layOut ();
    const auto at = e.position / s;

    if (! randomize)
        if (const int preset = presetAt (at, -1); preset >= 0)
        {
            transitionLength = joinPresetBeats (preset);
            repaint ();
            pushUndoStep ();
            return;
        }

    const int switchHit = panelpaint::indexAt (randomizeSegments, at);

    if (switchHit == 0 || switchHit == 1)
    {
        randomize = switchHit == 0;
        // Brings randomMin and randomMax in line with the indices before the preview runs.
        refreshValues ();
        resized ();
        repaint ();
        pushUndoStep ();
        return;
    }

    if (const int voice = panelpaint::indexAt (voiceSegments, at); voice >= 0)
    {
        smartVoices = voice == 0;
        repaint ();
        pushUndoStep ();
        return;
    }

    // What follows exists only with Randomize on.
    if (! randomize)
        return;

    if (switchHit == 2)
    {
        seed = (std::uint32_t) juce::Random::getSystemRandom ().nextInt ();
        // Told of the new seed before pushUndoStep previews with it.
        if (onReseed)
            onReseed ();
        repaint ();
        pushUndoStep ();
        return;
    }

    if (const int preset = presetAt (at, minRowY); preset >= 0)
    {
        minIndex = preset;
        // The end just clicked wins and pushes the other along: with a range of 2 to 5, choosing 6
        // as the minimum makes it 6 to 6.
        maxIndex = std::max (maxIndex, preset);
        refreshValues ();
        repaint ();
        pushUndoStep ();
        return;
    }

    if (const int preset = presetAt (at, maxRowY); preset >= 0)
    {
        maxIndex = preset;
        minIndex = std::min (minIndex, preset);
        refreshValues ();
        repaint ();
        pushUndoStep ();
    }
}

void JoinSettingsDialog::mouseDrag (const juce::MouseEvent& e)
{
    // Only a press in the title strip sets the flag, so dragging from a button or cell doesn't
    // move the panel. The null constrainer puts no limit on the position.
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}

void JoinSettingsDialog::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

bool JoinSettingsDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();

    // Returning false lets JUCE offer the key to the parent components, so modified keys stay free
    // for shortcuts.
    if (mods.isShiftDown () || mods.isCtrlDown () || mods.isAltDown () || mods.isCommandDown ())
        return false;

    if (key.getKeyCode () == juce::KeyPress::returnKey)
    {
        apply ();
        return true;
    }

    if (key.getKeyCode () == juce::KeyPress::escapeKey)
    {
        cancel ();
        return true;
    }

    return false;
}

// Needs the grid that layOut builds with Randomize off, and at least four cells in it.
void JoinSettingsDialog::drawPresetButtons (juce::Graphics& g, juce::Colour accent)
{
    const juce::Point<float> noPointer{-1.0f, -1.0f};
    juce::StringArray top, bottom;
    int selected = -1;

    for (int i = 0; i < joinPresetCount; ++i)
    {
        (i < 4 ? top : bottom).add (joinPresetLabel (i));
        // Compares with a tolerance because the length is a double. A length that matches no
        // preset leaves none selected.
        if (std::abs (transitionLength - joinPresetBeats (i)) < 0.001)
            selected = i;
    }

    // Each row is drawn as its own control, since drawSegments lays one tray and rounds the outer
    // corners for a single row. Preset 5 becomes index 1 of the bottom row.
    const std::vector<juce::Rectangle<float>> topCells (gridCells.begin (), gridCells.begin () + 4),
        bottomCells (gridCells.begin () + 4, gridCells.end ());
    panelpaint::drawSegments (g, topCells, top, selected < 4 ? selected : -1, -1, noPointer, accent, 15.0f);
    panelpaint::drawSegments (g, bottomCells, bottom, selected >= 4 ? selected - 4 : -1, -1, noPointer, accent, 15.0f);
}

void JoinSettingsDialog::paint (juce::Graphics& g)
{
    using namespace panelpaint;
    layOut ();
    const float s = currentUiScale ();
    const float W = (float) getWidth () / s, H = (float) getHeight () / s;
    const auto accent = Theme::get ().accent (), accent2 = Theme::get ().accent2 ();
    // A point outside every segment, which turns off the hover look.
    const juce::Point<float> noPointer{-1.0f, -1.0f};
    // From here on all drawing is in logical units, matching the cells from layOut.
    g.addTransform (juce::AffineTransform::scale (s));

    drawPanel (g, W, H, 5.0f);
    g.setFont (bold (20.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("Join Settings", juce::Rectangle<float> (16.0f, 10.0f, W - 32.0f, 28.0f),
                juce::Justification::centredLeft, false);
    // The shortcut text starts where the measured title ends; its width is held at 0 or more in a
    // narrow panel.
    const float titleEnd = 16.0f + bold (20.0f).getStringWidthFloat ("Join Settings") + 12.0f;
    const auto key = ShortcutRegistry::instance ().bindingKeyText (ShortcutAction::quickJoin);
    g.setFont (regular (11.0f));
    g.setColour (juce::Colour (0xFF64748B));
    g.drawText ("Quick Apply: " + key + "   Settings: Ctrl+" + key,
                juce::Rectangle<float> (titleEnd, 24.0f, std::max (0.0f, W - 16.0f - titleEnd), 14.0f),
                juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0x40FFFFFF));

    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 2; ++row)
            g.fillEllipse (W - 44.0f + 10.0f * (float) column, 14.0f + 8.0f * (float) row, 4.0f, 4.0f);

    const auto lengthRow = juce::Rectangle<float> (14.0f, 46.0f, W - 28.0f, 24.0f);
    g.setFont (regular (15.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("Transition Length", lengthRow, juce::Justification::centredLeft, false);
    g.setFont (bold (15.0f));
    g.setColour (randomize ? accent2 : accent);
    g.drawText (lengthText (), lengthRow, juce::Justification::centredRight, false);

    if (! randomize)
        drawPresetButtons (g, accent);

    g.setFont (regular (16.0f));
    g.setColour (juce::Colour (0xFF94A3B8));
    g.drawText ("Randomize", juce::Rectangle<float> (14.0f, (float) randomizeRowY, 110.0f, 30.0f),
                juce::Justification::centredLeft, false);
    g.drawText ("Voices", juce::Rectangle<float> (14.0f, (float) voicesRowY, 110.0f, 30.0f),
                juce::Justification::centredLeft, false);
    drawSegments (g, {randomizeSegments[0], randomizeSegments[1]}, {"On", "Off"}, randomize ? 0 : 1, -1, noPointer,
                  accent2, 15.0f);

    // Drawn apart from On and Off so it gets its own tray and corners. It acts as a push button,
    // so it is never shown as selected.
    if (randomize)
        drawSegments (g, {randomizeSegments[2]}, {"Seed"}, -1, -1, noPointer, accent2, 13.0f);

    {
        SegmentLook plain;
        plain.topLines = plain.dividers = plain.labelShadows = false;
        plain.idleLabel = juce::Colour (0xFFB0BEC5);
        drawSegments (g, voiceSegments, {"Smart", "Plain"}, smartVoices ? 0 : 1, -1, noPointer, accent2, 15.0f, plain);
    }
    g.setFont (regular (10.5f));
    g.setColour (juce::Colour (0xFF64748B));
    g.drawText (smartVoices ? "Pairs notes by voice and joins each voice on its own (random per voice)"
                            : "Folds the whole selection into one note",
                juce::Rectangle<float> (14.0f, (float) voicesRowY + 30.0f, W - 28.0f, 14.0f),
                juce::Justification::centredLeft, true);

    if (randomize)
    {
        juce::StringArray labels;

        for (int i = 0; i < joinPresetCount; ++i)
            labels.add (joinPresetLabel (i));

        g.setFont (regular (14.0f));
        g.setColour (juce::Colour (0xFF94A3B8));
        g.drawText ("Min", juce::Rectangle<float> (14.0f, (float) minRowY, 36.0f, 26.0f),
                    juce::Justification::centredLeft, false);
        g.drawText ("Max", juce::Rectangle<float> (14.0f, (float) maxRowY, 36.0f, 26.0f),
                    juce::Justification::centredLeft, false);
        // Presets the other end rules out show at 30 %.
        SegmentLook minLook, maxLook;
        for (int i = 0; i < joinPresetCount; ++i)
        {
            // With a range of 2 to 5 the Min row dims presets 6 and up and the Max row dims 0 and
            // 1. Dimmed presets still take clicks, and mouseDown then moves the other end.
            minLook.opacity.push_back (i > maxIndex ? 0.3f : 1.0f);
            maxLook.opacity.push_back (i < minIndex ? 0.3f : 1.0f);
        }
        drawSegments (g, minCells, labels, minIndex, -1, noPointer, accent2, 13.0f, minLook);
        drawSegments (g, maxCells, labels, maxIndex, -1, noPointer, accent2, 13.0f, maxLook);
    }

    g.setFont (regular (12.0f));
    g.setColour (juce::Colour (0xFF64748B));
    g.drawText ("Controls pitch slide speed between joined notes",
                juce::Rectangle<float> (14.0f, (float) hintY, W - 28.0f, 20.0f), juce::Justification::centredLeft,
                true);
}

} // namespace quirkstave
