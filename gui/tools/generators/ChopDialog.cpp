/*
 * Runs the chop window, which cuts a note either into a number of slices or by a chosen rhythm,
 * shaped by speed, gap and velocity curves. Changes that affect the chop end in refreshChop, which
 * marks the history, recomputes the slice boundaries and hands them to onChange. Undo and presets
 * set the controls quietly first and then refresh once. A mode change goes through
 * updateModeVisibility, since the two modes show different rows and need different heights. Most
 * hit areas come from resized, but the chips and two-way switches get theirs in paint, so the
 * mouse handlers depend on the last drawing.
 */
#include "gui/tools/generators/ChopDialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/tools/generators/WindowPaint.h"
#include "settings/AppSettings.h"
#include "settings/AtomicFile.h"
#include "settings/DesktopOpen.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "settings/SafeJson.h"
#include "settings/ShortcutRegistry.h"
#include "tools/generators/ChopRhythms.h"
#include "tools/generators/CurveJson.h"
#include "tools/generators/CurveShapes.h"

#include <cmath>
#include <limits>

namespace quirkstave
{

namespace
{
// Top and bottom gradient colours shared by the unselected tabs, the two-way switches and the
// presets bar.
const juce::Colour dark0 (0xE0080C14), dark1 (0xF0040810);

// The gradient is stretched over r, not over the path's own bounds, so callers pass the rectangle
// the shape was made from.
void fillVertical (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> r, juce::Colour top,
                   juce::Colour bottom)
{
    g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY (), bottom, 0.0f, r.getBottom (), false));
    g.fillPath (shape);
}

// Builds one piece of a joined strip with its left and right ends rounded separately. The path
// call wants top left, top right, bottom left, bottom right, which is why the pair of flags is
// given twice.
juce::Path sidedRectangle (juce::Rectangle<float> r, float corner, bool roundLeft, bool roundRight)
{
    juce::Path p;
    p.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), corner, corner, roundLeft, roundRight,
                           roundLeft, roundRight);
    return p;
}

// A number from a preset, clamped as a double before any cut to int. Any value converts as a var
// does (text by its leading number); only a missing key takes the fallback.
double clampedNumber (const juce::var& object, const char* key, double fallback, double lo, double hi)
{
    double d = (double) object.getProperty (key, fallback);

    // This has to come before the limit. NaN compares false with both bounds, so it would pass
    // straight through jlimit and then into the callers' casts to int.
    if (! std::isfinite (d))
        d = fallback;

    // Finite numbers outside the range move to the nearer bound: a rate of 50 with bounds 0.1 and
    // 8 loads as 8, not as the fallback.
    return juce::jlimit (lo, hi, d);
}

} // namespace

// Makes the folder on demand each time it is asked for. The path comes back even if creating it
// fails, so having a path is no proof that the folder exists.
juce::File chopPresetsFolder ()
{
    auto folder = checkedChild (documentsDataFolder (), "Chop Presets");
    folder.createDirectory ();
    return folder;
}

//==============================================================================
ChopDialog::ChopDialog () : ToolDialog ("Chop")
{
    const auto accent = Theme::get ().accent ();
    // Must be set before loadRhythms at the end of this constructor, which reads the user's
    // rhythms from it.
    userRhythmFolder = rhythmsFolder ();

    // Sliders and labels are added hidden. What belongs to one mode is shown later by
    // updateModeVisibility, and what both modes share is switched on further down.
    auto slider = [this] (juce::Slider& s, double lo, double hi, double step, double value)
    {
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setRange (lo, hi, step);
        s.setValue (value, juce::dontSendNotification);
        s.setLookAndFeel (&sliderLookAndFeel);
        addChildComponent (s);
    };
    // The bounds 2 and 256 come back in the typed readout, the division chips and loadPreset;
    // changing the range means changing them there too.
    slider (slicesSlider, 2, 256, 1, 4);
    slider (gapSlider, 0, 99, 1, 10);
    slider (rateSlider, 0.1, 8, 0.1, 1);

    auto makeLabel = [this] (juce::Label& l, const juce::String& text, juce::Font font, juce::Colour colour)
    {
        l.setText (text, juce::dontSendNotification);
        l.setFont (font);
        l.setColour (juce::Label::textColourId, colour);
        addChildComponent (l);
    };
    makeLabel (slicesLabel, "Slices", appFont (15.0f), juce::Colours::white);
    makeLabel (slicesReadout, "4", appFont (13.0f), accent);
    makeLabel (gapLabel, "Gap", appFont (15.0f), juce::Colours::white);
    makeLabel (gapReadout, "10%", appFont (13.0f), accent);
    makeLabel (rateLabel, "Rate", appBoldFont (11.0f), juce::Colour (0xFF94A3B8));
    makeLabel (rateReadout, "1.0x", appBoldFont (11.0f), juce::Colours::white);
    makeLabel (expressionNote, "Expression velocity: Scale / Add build on this, Replace overrides it", appFont (11.0f),
               Theme::get ().playColour ().withAlpha (0.85f));
    expressionNote.setJustificationType (juce::Justification::centredRight);
    expressionNote.setInterceptsMouseClicks (false, false);

    for (auto* readout : {&slicesReadout, &gapReadout})
        readout->setJustificationType (juce::Justification::centredRight);

    // The first flag opens the editor on a single click and the second on a double click. The
    // slice count therefore opens with one click and the rate with two, while the gap readout
    // can't be typed into.
    slicesReadout.setEditable (true, false, false);
    slicesReadout.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xFF1E293B));
    slicesReadout.setColour (juce::Label::textWhenEditingColourId, accent);
    slicesReadout.setColour (juce::Label::outlineWhenEditingColourId, accent);
    rateReadout.setEditable (false, true, false);

    // The gap row is used in both modes, so it is shown once here and updateModeVisibility leaves
    // it alone.
    for (auto* c : {(juce::Component*) &gapSlider, (juce::Component*) &gapLabel, (juce::Component*) &gapReadout})
        c->setVisible (true);

    slicesSlider.onValueChange = [this]
    {
        slicesReadout.setText (juce::String (slices ()), juce::dontSendNotification);
        refreshChop ();
    };
    // Accepts a whole number from 2 to 256 at the start of the text: "12 pieces" reads as 12 and
    // "0008" as 8. Anything else, such as "300" or "abc", puts the current count back. A new valid
    // number goes through the slider with notification, so the slider's handler does the refresh.
    slicesReadout.onTextChange = [this]
    {
        const auto text = slicesReadout.getText ().trimStart ();
        // Leading zeros are part of the number; a run too long for an int is out of range anyway.
        const auto digits = text.initialSectionContainingOnly ("0123456789").trimCharactersAtStart ("0");
        const int n = digits.length () > 4 ? 0 : digits.getIntValue ();

        if (n >= 2 && n <= 256)
            slicesSlider.setValue (n, juce::sendNotificationSync);
        else
            slicesReadout.setText (juce::String (slices ()), juce::dontSendNotification);
    };
    gapSlider.onValueChange = [this]
    {
        gapReadout.setText (juce::String ((int) gapSlider.getValue ()) + "%", juce::dontSendNotification);
        refreshChop ();
    };
    rateSlider.onValueChange = [this]
    {
        // The member rate is the working value and the slider one way to set it. A slider move
        // copies its stepped value across, while the readout below can store a finer one.
        rate = rateSlider.getValue ();
        rateReadout.setText (juce::String (rate, 1) + "x", juce::dontSendNotification);
        refreshChop ();
    };
    rateReadout.onTextChange = [this]
    {
        // Strips the x so that "2x" reads as 2. Text without a digit becomes 0, which fails the
        // range test and leaves the rate as it was.
        const auto text = rateReadout.getText ().removeCharacters ("xX ");
        const double r = text.containsAnyOf ("0123456789") ? text.getDoubleValue () : 0.0;

        if (std::isfinite (r) && r >= 0.1 && r <= 8.0)
        {
            // Keeps the typed value itself. Typing 1.25 stores 1.25 although the slider moves in
            // steps of 0.1, and it is set quietly so that its handler can't overwrite rate with
            // the rounded position.
            rate = r;
            rateSlider.setValue (r, juce::dontSendNotification);
            refreshChop ();
        }

        // Runs for good and bad input alike, so the label ends up showing the rate in use with one
        // decimal and an x.
        rateReadout.setText (juce::String (rate, 1) + "x", juce::dontSendNotification);
    };

    // Speed, gap, velocity: the same order and colours as the tabs in paint and the same numbering
    // as canvasOfTab. Keep the three in step, or a tab will no longer match its curve.
    const juce::Colour canvasColours[3] = {accent, Theme::get ().accent2 (), Theme::get ().playColour ()};
    WaveformCanvas* canvases[3] = {&speedCanvas, &gapCanvas, &velocityCanvas};

    for (int i = 0; i < 3; ++i)
    {
        auto& canvas = *canvases[i];
        canvas.minValue = 0.0;
        canvas.maxValue = 1.0;
        canvas.curveColour = canvasColours[i];
        canvas.setPoints (unityShapePoints ());
        canvas.onChange = [this] { refreshChop (); };
        addChildComponent (canvas);
    }

    // The false tells the viewport that it doesn't own the list and must not delete it.
    rhythmViewport.setViewedComponent (&rhythmList, false);
    rhythmViewport.setScrollBarsShown (true, false);
    addChildComponent (rhythmViewport);
    addChildComponent (expressionNote);

    const std::pair<GlowButton*, juce::uint32> buttons[] = {{&followButton, 0xFF6366F1},    {&saveButton, 0xFF22C55E},
                                                            {&bakeButton, 0xFFF59E0B},      {&cancelButton, 0xFFEF4444},
                                                            {&scanButton, 0xFF475569},      {&openButton, 0xFF475569},
                                                            {&presetSaveButton, 0xFF475569}};

    for (const auto& [button, colour] : buttons)
    {
        button->setGlowColour (juce::Colour (colour));
        addChildComponent (*button);
    }

    // Scan and Open are missing from this list because they belong to rhythm mode and stay hidden
    // until updateModeVisibility shows them.
    for (auto* b : {&followButton, &saveButton, &bakeButton, &cancelButton, &presetSaveButton})
        b->setVisible (true);

    followButton.onClick = [this]
    {
        followCurve = ! followCurve;
        refreshChop ();
        repaint ();
    };
    saveButton.onClick = [this]
    {
        if (onSave)
            onSave ();
    };
    bakeButton.onClick = [this]
    {
        if (onBake)
            onBake ();
    };
    cancelButton.onClick = [this] { cancel (); };
    // Reads the user's folder again, then resizes the list to the new number of rows before the
    // chop is worked out afresh.
    scanButton.onClick = [this]
    {
        loadUserRhythms ();
        layoutRhythmList ();
        refreshChop ();
    };
    openButton.onClick = [this]
    {
        // An empty File means there is no folder to show. Otherwise it is created first, so that
        // the desktop has something to open.
        if (userRhythmFolder == juce::File ())
            return;
        userRhythmFolder.createDirectory ();
        openWithDesktop (userRhythmFolder.getFullPathName ());
    };
    presetSaveButton.onClick = [this] { saveCurrentAsPreset (); };

    // The values follow HistSnap's member order. The curve points go into the snapshot as well, so
    // one undo step covers sliders, mode, rhythm and curves together.
    history.capture = [this]
    {
        return HistSnap{mode,        slices (),          gap (),           followCurve,          rate,
                        rhythmIndex, speedCanvas.points, gapCanvas.points, velocityCanvas.points};
    };
    history.restore = [this] (const HistSnap& snap) { restore (snap); };

    // The rhythms are loaded first, then the visible controls are settled and, through resized,
    // the layout. Neither step calls refreshChop, so onChange isn't involved in construction.
    loadRhythms ();
    updateModeVisibility ();
}

// Retires the three callbacks this window calls itself, after the base class has dealt with its
// own.
void ChopDialog::detachFromOwner ()
{
    ToolDialog::detachFromOwner ();
    retire (onChange);
    retire (onSave);
    retire (onBake);
}

// The sliders were given a pointer to sliderLookAndFeel and don't own it. Clearing it here keeps
// them from holding on to an object that is being destroyed.
ChopDialog::~ChopDialog ()
{
    for (auto* s : {&slicesSlider, &gapSlider, &rateSlider})
        s->setLookAndFeel (nullptr);
}

// Sets slider and readout together, because the quiet setValue skips the handler that normally
// copies one to the other. No refresh happens here; restore and loadPreset call refreshChop once
// when everything is in place.
void ChopDialog::setSlices (int n)
{
    slicesSlider.setValue (n, juce::dontSendNotification);
    slicesReadout.setText (juce::String (n), juce::dontSendNotification);
}

// Takes a fraction while the slider counts in percent: 0.1 moves it to 10 and the readout to
// "10%". It is quiet in the same way as setSlices.
void ChopDialog::setGap (double fraction)
{
    gapSlider.setValue (fraction * 100.0, juce::dontSendNotification);
    gapReadout.setText (juce::String ((int) (fraction * 100.0)) + "%", juce::dontSendNotification);
}

// Stores the exact rate first, then moves the slider quietly, so the slider's 0.1 steps don't feed
// back into the stored value.
void ChopDialog::setRate (double r)
{
    rate = r;
    rateSlider.setValue (r, juce::dontSendNotification);
    rateReadout.setText (juce::String (r, 1) + "x", juce::dontSendNotification);
}

// Brings the window in line with mode, where 0 is slices and 1 is rhythm. Callers set mode first,
// because both the visibility and the layout read it. It doesn't recompute the chop, so they
// follow it with refreshChop.
void ChopDialog::updateModeVisibility ()
{
    const bool slicesMode = mode == 0;

    for (auto* c :
         {(juce::Component*) &slicesSlider, (juce::Component*) &slicesLabel, (juce::Component*) &slicesReadout})
        c->setVisible (slicesMode);

    for (auto* c : {(juce::Component*) &rhythmViewport, (juce::Component*) &scanButton, (juce::Component*) &openButton,
                    (juce::Component*) &rateSlider, (juce::Component*) &rateLabel, (juce::Component*) &rateReadout})
        c->setVisible (! slicesMode);

    updateCurveVisibility ();

    if (! slicesMode)
        layoutRhythmList ();

    // Called directly, because the change of mode by itself leaves the bounds alone and wouldn't
    // trigger a layout. The rows differ between the modes, and so does the height.
    resized ();
    repaint ();
}

// Tab 1 is gap and tab 2 velocity; any other number gives the speed curve, so there is a canvas to
// return in every case.
WaveformCanvas& ChopDialog::canvasOfTab (int tab)
{
    return tab == 1 ? gapCanvas : (tab == 2 ? velocityCanvas : speedCanvas);
}

// The three canvases share the same bounds, so showing the current one and hiding the other two is
// what makes the tabs work.
void ChopDialog::updateCurveVisibility ()
{
    for (int i = 0; i < 3; ++i)
        canvasOfTab (i).setVisible (i == curveTab);

    expressionNote.setVisible (hasExpressionVelocity && curveTab == 2);

    // The note lies over the bottom of the velocity canvas and would be hidden if that canvas were
    // in front. The false leaves the keyboard focus where it is.
    if (expressionNote.isVisible ())
        expressionNote.toFront (false);
}

// Collects the inputs for the slice maths into a value of its own. The gap amount and the gap and
// velocity curves are not among them, while the speed curve is. The division chips use the same
// settings in paint and mouseDown, so the count a chip was drawn with and the count it applies
// come from one calculation.
ChopSliceSettings ChopDialog::sliceSettings () const
{
    ChopSliceSettings s;
    s.mode = mode;
    s.slices = slices ();
    s.rate = rate;
    s.rhythmIndex = rhythmIndex;
    s.rhythms = rhythms;
    s.speedCurve = speedCanvas.points;
    s.noteLengthBeats = noteLengthBeats;
    // Holds the tempo at 1 or more, so a zero or negative value never reaches the calculation.
    s.bpm = std::max (1.0, bpm);
    s.divisionFeel = divisionFeel;
    return s;
}

// The single point where a change becomes a new chop. The boundaries are stored before onChange
// runs, so a listener that looks at lastBoundaries finds the same list it was handed. The history
// is marked even when nobody listens.
void ChopDialog::refreshChop ()
{
    history.markChanged ();
    lastBoundaries = sliceBoundaries ();
    repaint ();

    if (onChange)
        onChange (lastBoundaries);
}

// Puts back an undo snapshot. The setters are quiet, and the refresh comes after the curves are
// restored, because the speed curve is part of the slice settings.
void ChopDialog::restore (const HistSnap& snap)
{
    setSlices (snap.slices);
    setGap (snap.gap);
    followCurve = snap.followCurve;
    setRate (snap.rate);
    // The user's rhythms may have been rescanned since the snapshot was taken. With 12 rhythms
    // left, a stored index of 15 becomes 11, and with none left it becomes 0.
    rhythmIndex = juce::jlimit (0, std::max (0, (int) rhythms.size () - 1), snap.rhythmIndex);
    mode = snap.mode;
    // Has to follow the line that sets mode, since it chooses the controls and the layout from it.
    updateModeVisibility ();
    speedCanvas.setPoints (snap.speedPoints);
    gapCanvas.setPoints (snap.gapPoints);
    velocityCanvas.setPoints (snap.velocityPoints);
    refreshChop ();
    repaint ();
}

// Lets the base class act first but returns the outcome of this window's own history.
bool ChopDialog::stepHistory (bool redo)
{
    ToolDialog::stepHistory (redo);
    return redo ? history.redo () : history.undo ();
}

//==============================================================================
void ChopDialog::loadRhythms ()
{
    // Rebuilds the whole list, built-in rhythms first and the user's after them. That order is
    // relied on elsewhere: an index below builtInCount is a built-in rhythm, and an index from
    // there up is the user's.
    rhythms.clear ();
    for (auto& rhythm : builtInChopRhythms ())
    {
        const auto name = rhythm.name; // read before the rhythm moves
        addRhythm (name, std::move (rhythm));
    }
    // Must be taken between the two loads. loadUserRhythms cuts the list back to this length
    // before it appends.
    builtInCount = (int) rhythms.size ();
    loadUserRhythms ();
    layoutRhythmList ();
}

void ChopDialog::loadUserRhythms ()
{
    // Drops the user's rhythms from the last scan and keeps the built-in ones, so scanning again
    // doesn't list anything twice.
    rhythms.resize ((size_t) builtInCount);

    for (auto& rhythm : readUserRhythms (userRhythmFolder))
    {
        const auto name = rhythm.name; // read before the rhythm moves
        addRhythm (name, std::move (rhythm));
    }
}

// Takes the rhythm by value and moves it into the list. The name comes by reference, so it must
// not point into the rhythm being moved in the same call; both callers copy it first.
void ChopDialog::addRhythm (const juce::String& name, ChopRhythm rhythm)
{
    rhythm.name = name;
    rhythms.push_back (std::move (rhythm));
}

// Rescans the folder without losing the selection. Indexes can shift when files come or go, so the
// selected rhythm is remembered by name and looked up again afterwards.
void ChopDialog::reloadUserRhythms ()
{
    const auto selected = rhythmIndex >= 0 && rhythmIndex < (int) rhythms.size ()
                              ? std::optional<juce::String> (rhythms[(size_t) rhythmIndex].name)
                              : std::nullopt;
    loadUserRhythms ();
    rhythmIndex = 0;

    // A rhythm that has gone gives -1, which max turns into 0, the first in the list.
    if (selected)
        rhythmIndex = std::max (0, findRhythmByName (*selected));

    layoutRhythmList ();

    // In slices mode the rhythm isn't what cuts the note, so the chop is left alone and no change
    // is marked.
    if (mode == 1)
        refreshChop ();
}

// Returns the first exact match, or -1. Built-in rhythms come first in the list, so one of them
// wins over a user rhythm of the same name.
int ChopDialog::findRhythmByName (const juce::String& name) const
{
    for (size_t i = 0; i < rhythms.size (); ++i)
        if (rhythms[i].name == name)
            return (int) i;

    return -1;
}

// Sizes the list to 30 px a row, plus 20 px for the USER heading when both kinds are present. With
// 10 built-in and 3 user rhythms that makes 410 px. The 12 px off the width leave room for the
// scroll bar.
void ChopDialog::layoutRhythmList ()
{
    const int count = (int) rhythms.size ();
    const bool header = builtInCount > 0 && builtInCount < count;
    rhythmList.setSize (std::max (100, rhythmViewport.getWidth () - 12), std::max (10, 30 * count + (header ? 20 : 0)));
    rhythmList.repaint ();
}

// Gives the top edge of a row under the same heading rule as layoutRhythmList; the two must change
// together. With 10 built-in rhythms row 9 starts at 270 and row 10 at 320, and the heading fills
// 300 to 320.
int ChopDialog::RhythmListContent::rowTop (int row) const
{
    const bool header = window.builtInCount > 0 && window.builtInCount < (int) window.rhythms.size ();
    return 30 * row + (header && row >= window.builtInCount ? 20 : 0);
}

// The inverse of rowTop, found by trying the rows in turn. A point in the heading gap or below the
// last row belongs to no row and gives -1, which the callers take as nothing hit.
int ChopDialog::RhythmListContent::rowAt (int y) const
{
    for (int i = 0; i < (int) window.rhythms.size (); ++i)
        if (y >= rowTop (i) && y < rowTop (i) + 30)
            return i;

    return -1;
}

void ChopDialog::RhythmListContent::mouseMove (const juce::MouseEvent& e)
{
    const int row = rowAt (e.y);

    // Redraws when the pointer moves to another row, not on each move within one.
    if (row != hovered)
    {
        hovered = row;
        repaint ();
    }
}

void ChopDialog::RhythmListContent::mouseExit (const juce::MouseEvent&)
{
    if (hovered != -1)
    {
        hovered = -1;
        repaint ();
    }
}

// Picking a rhythm also switches to rhythm mode. Mode and index are both set before the two window
// calls, since the layout reads the first and the slice settings read both.
void ChopDialog::RhythmListContent::mouseDown (const juce::MouseEvent& e)
{
    const int row = rowAt (e.y);

    if (row < 0)
        return;

    window.mode = 1;
    window.rhythmIndex = row;
    window.updateModeVisibility ();
    window.refreshChop ();
    repaint ();
}

// Works in plain pixels without the UI scale, like rowTop and rowAt, so the drawn rows and the
// clickable rows line up.
void ChopDialog::RhythmListContent::paint (juce::Graphics& g)
{
    const auto accent = Theme::get ().accent ();
    const float W = (float) getWidth ();
    const auto& rhythms = window.rhythms;
    const bool header = window.builtInCount > 0 && window.builtInCount < (int) rhythms.size ();

    for (int i = 0; i < (int) rhythms.size (); ++i)
    {
        const float top = (float) rowTop (i);
        // Outside rhythm mode no row is marked, although rhythmIndex still remembers the last
        // choice.
        const bool selected = window.mode == 1 && i == window.rhythmIndex;

        if (selected || i == hovered)
        {
            g.setColour (selected ? accent.withAlpha ((juce::uint8) 0x40) : juce::Colour (0x15FFFFFF));
            g.fillRoundedRectangle (2.0f, top + 1.0f, W - 4.0f, 28.0f, 4.0f);
        }

        // The heading goes into the 20 px that rowTop leaves above the first user row.
        if (header && i == window.builtInCount)
        {
            g.setFont (appBoldFont (9.0f));
            g.setColour (accent);
            g.drawText ("USER", juce::Rectangle<float> (8.0f, top - 20.0f, 44.0f, 20.0f),
                        juce::Justification::centredLeft, false);
            g.setColour (accent.withAlpha ((juce::uint8) 0x59));
            g.fillRect (juce::Rectangle<float> (42.0f, top - 10.0f, W - 50.0f, 1.0f));
        }

        g.setFont (appFont (12.0f));
        g.setColour (selected ? juce::Colours::white : juce::Colour (0xFFCBD5E1));
        g.drawText (rhythms[(size_t) i].name.isEmpty () ? juce::String ("Preset") : rhythms[(size_t) i].name,
                    juce::Rectangle<float> (10.0f, top, 120.0f, 30.0f), juce::Justification::centredLeft, true);

        const double length = rhythms[(size_t) i].lengthBeats;

        // The hits are placed by dividing by this length, so a rhythm without a usable length
        // shows its name and no strip.
        if (length > 0.001)
        {
            const float stripW = W - 138.0f;
            g.setColour (juce::Colour (0xFF0F172A));
            g.fillRoundedRectangle (130.0f, top + 9.0f, stripW, 12.0f, 3.0f);
            g.setColour (accent.withAlpha (selected ? 1.0f : 0.6f));

            // Scales start and end from beats to the strip. On a 200 px strip a hit from beat 1 to
            // 2 of a 4-beat rhythm starts 50 px in and is 50 px wide. Very short hits still get 1
            // px, so they remain visible.
            for (const auto& [s, e] : rhythms[(size_t) i].hits)
                g.fillRoundedRectangle (130.0f + (float) (s / length) * stripW, top + 10.0f,
                                        std::max (1.0f, (float) ((e - s) / length) * stripW), 10.0f, 2.0f);
        }
    }
}

//==============================================================================
juce::var ChopDialog::presetJson () const
{
    // The var returned at the end takes shared ownership of this object, so it needs no delete.
    // Bpm, note length, the division feel and the Whole each / Split choice are not written to a
    // preset.
    auto* o = new juce::DynamicObject ();
    o->setProperty ("version", 1);
    o->setProperty ("mode", mode);
    o->setProperty ("slices", slices ());
    o->setProperty ("gap", gap ());
    o->setProperty ("followCurve", followCurve);
    o->setProperty ("rate", rate);

    // Stored by name, because an index would point elsewhere once the user's folder changes. It is
    // written in slices mode as well, and left out when the index is outside the list.
    if (rhythmIndex >= 0 && rhythmIndex < (int) rhythms.size ())
        o->setProperty ("rhythm", rhythms[(size_t) rhythmIndex].name);

    o->setProperty ("speedEnv", curvePointsToJson (speedCanvas.points));
    o->setProperty ("gapEnv", curvePointsToJson (gapCanvas.points));
    o->setProperty ("velocityEnv", curvePointsToJson (velocityCanvas.points));
    return juce::var (o);
}

// Loads a preset into the controls. A file that can't be read, is over the 4 MB limit or doesn't
// hold a JSON object returns false before anything has changed. After that point missing keys take
// defaults, so a partial preset still loads.
bool ChopDialog::loadPreset (const juce::File& file)
{
    juce::var root;

    if (readJsonFile (file, root, 4 * 1024 * 1024).failed () || ! root.isObject ())
        return false;

    // Limited to 0 or 1 and then cut to int, so 7 loads as rhythm mode and 0.9 as slices.
    const int m = (int) clampedNumber (root, "mode", 0, 0, 1);

    if (m == 1)
    {
        const auto name = root.getProperty ("rhythm", "").toString ();
        int i = findRhythmByName (name);

        // The rhythm's file may have been added since the last scan, so the folder is read once
        // more before giving up. If the name still isn't found, the current rhythmIndex stays. The
        // longer list gets its size from updateModeVisibility below, which lays it out in rhythm
        // mode.
        if (i < 0 && name.isNotEmpty ())
        {
            loadUserRhythms ();
            i = findRhythmByName (name);
        }

        if (i >= 0)
            rhythmIndex = i;
    }

    setSlices ((int) clampedNumber (root, "slices", 4, 2, 256));
    setGap (clampedNumber (root, "gap", 0.1, 0.0, 0.99));
    followCurve = (bool) root.getProperty ("followCurve", true);
    setRate (clampedNumber (root, "rate", 1.0, 0.1, 8.0));
    // Set ahead of updateModeVisibility, which reads it.
    mode = m;
    updateModeVisibility ();

    const std::pair<WaveformCanvas*, const char*> curves[] = {
        {&speedCanvas, "speedEnv"}, {&gapCanvas, "gapEnv"}, {&velocityCanvas, "velocityEnv"}};

    for (const auto& [canvas, key] : curves)
        loadCurveFromJson (*canvas, root.getProperty (key, {}));

    currentPresetName = file.getFileNameWithoutExtension ();
    // One refresh after the sliders, mode and curves are in place, so listeners never see a
    // mixture of the old chop and the preset.
    refreshChop ();
    return true;
}

void ChopDialog::loadCurveFromJson (WaveformCanvas& canvas, const juce::var& curve)
{
    // Kept as written (order, values and every point: the file's size bounds the count); only
    // points that are not finite go.
    auto points = finiteCurvePoints (curvePointsFromJson (curve), std::numeric_limits<size_t>::max ());
    // A curve needs two points, so a missing or nearly empty one becomes the same default shape
    // the constructor uses.
    canvas.setPoints (points.size () >= 2 ? points : unityShapePoints ());
}

// Lists the presets directly in the folder, not those in subfolders. A set presetFolder takes the
// place of the default one. The sort ignores case and gives the menu a stable order, which the
// file search itself doesn't promise.
juce::Array<juce::File> ChopDialog::presetFiles () const
{
    const auto folder = presetFolder != juce::File () ? presetFolder : chopPresetsFolder ();
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.qvchop");
    std::sort (files.begin (), files.end (),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName ().compareIgnoreCase (b.getFullPathName ()) < 0; });
    return files;
}

void ChopDialog::showPresetsMenu ()
{
    const auto files = presetFiles ();
    juce::PopupMenu menu;

    // A disabled entry, there to tell the user why the list is empty; it can't be chosen.
    if (files.isEmpty ())
        menu.addItem (-1, "No presets yet - set up a chop and hit Save", false);

    for (int i = 0; i < files.size (); ++i)
    {
        const auto name = files[i].getFileNameWithoutExtension ();
        // Menu ids start at 1, because JUCE reports 0 when a menu is dismissed. The handler takes
        // the 1 off again to find the file.
        menu.addItem (i + 1, name, true, name == currentPresetName);
    }

    menu.addSeparator ();
    menu.addItem (9001, "Save current as preset...");
    menu.addItem (9002, "Open presets folder");
    presetMenuOpen = true;
    repaint ();

    juce::Component::SafePointer<ChopDialog> self (this);
    // The menu returns at once and answers later. The file list is captured by value, so the
    // chosen id refers to the list that was shown even if the folder has changed meanwhile. The
    // safe pointer covers the window being closed while the menu is open.
    menu.showMenuAsync (juce::PopupMenu::Options ()
                            .withTargetScreenArea (localAreaToGlobal (presetsBar))
                            .withMinimumWidth (presetsBar.getWidth ()),
                        [self, files] (int result) { onPresetsMenuResult (self, files, result); });
}

// Runs after the menu closes, also when nothing was picked. The open state is cleared first in
// every case, so the bar loses its accent border; result 0 then matches no branch.
void ChopDialog::onPresetsMenuResult (juce::Component::SafePointer<ChopDialog> self,
                                      const juce::Array<juce::File>& files, int result)
{
    if (self == nullptr)
        return;

    self->presetMenuOpen = false;
    self->repaint ();

    if (result == 9001)
        self->saveCurrentAsPreset ();
    else if (result == 9002)
        openWithDesktop (
            (self->presetFolder != juce::File () ? self->presetFolder : chopPresetsFolder ()).getFullPathName ());
    else if (result >= 1 && result <= files.size ())
        self->loadPreset (files[result - 1]);
}

// Writes the text whether or not the window still exists, since the user has already chosen the
// file. The window is needed just for showing the new preset name, which changes on success alone.
// A failure is reported in a message box of its own.
juce::Result ChopDialog::writeChopPreset (juce::Component::SafePointer<ChopDialog> window, const juce::String& text,
                                          const juce::File& target)
{
    const auto result = writeCrlfTextAtomically (target, text);

    if (result.wasOk ())
    {
        if (window != nullptr)
        {
            window->currentPresetName = target.getFileNameWithoutExtension ();
            window->repaint ();
        }
    }
    else
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Couldn't save preset",
                                                "Quirkstave couldn't write " + target.getFullPathName ()
                                                    + ". Check the folder isn't read-only.");
    }

    return result;
}

// The preset text is made before the chooser opens, so changes made while it is open are not part
// of what gets saved.
void ChopDialog::saveCurrentAsPreset ()
{
    const auto text = toJsonText (presetJson (), false, 15);
    const auto folder = presetFolder != juce::File () ? presetFolder : chopPresetsFolder ();
    auto chooser = std::make_shared<juce::FileChooser> ("Save Chop Preset", folder, "*.qvchop");
    juce::Component::SafePointer<ChopDialog> self (this);
    // The callback holds the shared pointer to the chooser. Without it the chooser would be
    // destroyed when this method returns, with the dialog still open.
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                          [self, chooser, text] (const juce::FileChooser& fc) { onPresetFileChosen (self, fc, text); });
}

// Settles the file name and decides whether to ask about replacing. The chooser's own warning
// covers the name as typed, but the extension is put on afterwards. If "beat" turns into
// "beat.qvchop" and that file exists, the user hasn't been asked about it yet, so a second
// question follows.
void ChopDialog::onPresetFileChosen (juce::Component::SafePointer<ChopDialog> self, const juce::FileChooser& fc,
                                     const juce::String& text)
{
    const auto chosen = fc.getResult ();

    // The chooser gives an empty File when it is cancelled.
    if (chosen == juce::File ())
        return;

    const auto target = chosen.withFileExtension (".qvchop");

    if (target.getFullPathName ().equalsIgnoreCase (chosen.getFullPathName ()) || ! target.existsAsFile ())
    {
        writeChopPreset (self, text, target);
        return;
    }

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Replace preset?",
                                        "A Chop preset named \"" + target.getFileNameWithoutExtension ()
                                            + "\" already exists. Replace it?",
                                        {}, {}, nullptr,
                                        juce::ModalCallbackFunction::create (
                                            [self, text, target] (int ok)
                                            {
                                                // Zero means Cancel, and then nothing is written.
                                                if (ok != 0)
                                                    writeChopPreset (self, text, target);
                                            }));
}

//==============================================================================
void ChopDialog::mouseMove (const juce::MouseEvent& e)
{
    // Tracks the chip under the pointer, with -1 for none. Outside slices mode both stay at -1,
    // which also clears a highlight left over from before the switch.
    int chip = -1, feel = -1;

    if (mode == 0)
    {
        const auto at = e.position;

        for (int i = 0; i < 4; ++i)
            if (divisionChips[(size_t) i].contains (at))
                chip = i;

        for (int i = 0; i < 3; ++i)
            if (feelChips[(size_t) i].contains (at))
                feel = i;
    }

    if (chip != hoveredChip || feel != hoveredFeel)
    {
        hoveredChip = chip;
        hoveredFeel = feel;
        repaint ();
    }
}

// Tests the areas in turn, and the first one hit takes the click. The order matters where areas
// could overlap, so the presets bar comes before the title strip.
void ChopDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition ();
    const auto atF = at.toFloat ();

    // The bar's position follows the UI scale while the strip below is a fixed 51 px. At a scale
    // of 0.9 the bar would start at 48, so testing the strip first would swallow clicks on its top
    // edge.
    if (presetsBar.contains (at))
    {
        showPresetsMenu ();
        return;
    }

    if (at.y <= 51)
    {
        dragging = true;
        dragger.startDraggingComponent (this, e);
        return;
    }

    for (int i = 0; i < 3; ++i)
    {
        if (! tabs[(size_t) i].contains (at))
            continue;

        // Changing the tab shows another curve but alters none, so there is no refresh and no
        // history mark.
        if (i != curveTab)
        {
            curveTab = i;
            updateCurveVisibility ();
            repaint ();
        }

        return;
    }

    // While the shape switch isn't shown, paint leaves these rectangles empty, and an empty
    // rectangle contains no point.
    for (int i = 0; i < 2; ++i)
    {
        if (! shapeSegments[(size_t) i].contains (atF))
            continue;

        const bool whole = i == 0;

        if (whole != wholeEach)
        {
            wholeEach = whole;
            repaint ();
            refreshChop ();
        }

        return;
    }

    for (int i = 0; i < 2; ++i)
    {
        if (! modeSegments[(size_t) i].contains (atF))
            continue;

        // Segment 0 is Slices and 1 is Rhythm, the same numbers mode uses.
        mode = i;
        updateModeVisibility ();
        resized ();
        refreshChop ();
        return;
    }

    if (mode != 0)
        return;

    for (int i = 0; i < 3; ++i)
        if (feelChips[(size_t) i].contains (atF))
        {
            // Changes how the division chips are counted, not the slice count itself. That stays
            // as it is until a division chip is pressed, so a repaint is enough.
            divisionFeel = i;
            repaint ();
            return;
        }

    for (int i = 0; i < 4; ++i)
        if (divisionChips[(size_t) i].contains (atF))
        {
            const auto n = sliceSettings ().sliceCountForDivision (i);

            // The same range test makes paint grey the chip out, so a chip drawn as disabled does
            // nothing. A valid count goes through the slider with notification, which updates the
            // readout and the chop.
            if (n >= 2 && n <= 256)
                slicesSlider.setValue ((double) n, juce::sendNotificationSync);

            return;
        }
}

void ChopDialog::mouseDrag (const juce::MouseEvent& e)
{
    // Set by a press in the title strip and cleared in mouseUp, so a drag begun elsewhere doesn't
    // move the window.
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}

void ChopDialog::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

//==============================================================================
void ChopDialog::resized ()
{
    // Stacks the rows from top to bottom, scaled, and derives the window's height from where they
    // end. The middle part depends on mode: the division chips and the slices slider, or the
    // rhythm list and the rate slider.
    const float s = currentUiScale ();
    auto sc = [s] (double v) { return (int) (v * s); };
    const int W = getWidth ();
    // C is the width inside the margins and b the slider width left after an 80 px name, a 50 px
    // readout and 4 px of space. At width 500 and scale 1, b is 342: the slider covers 92 to 434
    // and the readout starts at 438.
    const int m = sc (12), C = W - 2 * m, b = W - 2 * m - sc (80) - sc (50) - sc (4);

    presetsBar = {m, sc (54), W - 2 * m - sc (4) - sc (52), sc (24)};
    presetSaveButton.setBounds (W - m - sc (52), sc (54), sc (52), sc (24));
    modeY = sc (54) + sc (4) + sc (24);
    scanButton.setBounds (W - m - sc (4) - 2 * sc (48), modeY + sc (16), sc (48), sc (22));
    openButton.setBounds (W - m - sc (48), modeY + sc (16), sc (48), sc (22));
    separatorY[0] = modeY + sc (42);
    const int y0 = separatorY[0] + sc (6);

    auto row = [&] (juce::Component& name, juce::Component& slider, juce::Component& readout, int y)
    {
        name.setBounds (m, y, sc (80), sc (32));
        slider.setBounds (m + sc (80), y, b, sc (32));
        readout.setBounds (W - sc (50) - m, y, sc (50), sc (32));
    };

    if (mode == 0)
    {
        divideRowY = y0;
        // The 48 px hold the chips, 22 px high, and the line of text that paint puts 26 px below
        // the row's top.
        const int y1 = y0 + sc (48);
        row (slicesLabel, slicesSlider, slicesReadout, y1);
        separatorY[1] = y1 + sc (32) + sc (4);
    }
    else
    {
        // The viewport needs its bounds before the list is laid out, as the list takes its width
        // from it.
        rhythmViewport.setBounds (m, y0, C, sc (90));
        layoutRhythmList ();
        const int y1 = y0 + sc (90) + sc (4);
        row (rateLabel, rateSlider, rateReadout, y1);
        separatorY[1] = y0 + sc (90) + 2 * sc (4) + sc (32);
    }

    const int y2 = separatorY[1] + sc (6);
    row (gapLabel, gapSlider, gapReadout, y2);
    const int y3 = y2 + sc (32) + sc (4) + sc (2);
    tabs[0] = {m, y3, C / 3, sc (24)};
    tabs[1] = {m + C / 3, y3, C / 3, sc (24)};
    // The last tab takes what the division leaves over, so the three fill the row exactly. A width
    // of 476 gives 158, 158 and 160.
    tabs[2] = {m + 2 * (C / 3), y3, C - 2 * (C / 3), sc (24)};
    const int h = (int) ((float) sc (60) * 1.6f);

    for (auto* canvas : {&speedCanvas, &gapCanvas, &velocityCanvas})
        canvas->setBounds (m, y3 + sc (24), C, h);

    // Sits within the bottom 20 px of the canvas and ends 8 px short of its right edge.
    expressionNote.setBounds (m + C - sc (420), y3 + sc (24) + h - sc (20), sc (412), sc (16));
    separatorY[2] = y3 + sc (24) + h + sc (6);
    const int y4 = separatorY[2] + sc (6);
    followButton.setBounds (m, y4, sc (120), sc (36));
    const int bw = sc (100), gapW = sc (6);
    saveButton.setBounds (W - m - 3 * bw - 2 * gapW, y4, bw, sc (36));
    bakeButton.setBounds (saveButton.getRight () + gapW, y4, bw, sc (36));
    cancelButton.setBounds (W - m - bw, y4, bw, sc (36));

    const int height = y4 + sc (36) + sc (12);

    // setBounds leads back here once. The height comes from scale and mode and not from the
    // current height, so the second pass finds it right and stops. At scale 1 it is 438 in slices
    // mode and 484 in rhythm mode.
    if (getHeight () != height)
        setBounds (getX (), getY (), W, height);
}

// Draws two joined segments over one common shadow, exactly one of them lit. It works for any pair
// of side-by-side rectangles; storing them for hit testing is up to the caller.
void ChopDialog::drawTwoWaySwitch (juce::Graphics& g, juce::Rectangle<float> left, juce::Rectangle<float> right,
                                   bool leftSelected, const juce::String& leftText, const juce::String& rightText,
                                   juce::Colour colour)
{
    g.setColour (juce::Colour (0x55000000));
    g.fillRoundedRectangle (left.getX () + 0.5f, left.getY () + 3.0f, right.getRight () - left.getX () - 1.0f,
                            left.getHeight (), 3.5f);

    auto segment = [&] (juce::Rectangle<float> r, bool isLeft, bool selected, const juce::String& text)
    {
        // The corner is held to half the width and half the height, so a very small segment
        // doesn't get corners larger than itself.
        const auto shape =
            sidedRectangle (r, std::min ({r.getWidth () / 2.0f, r.getHeight () / 2.0f, 2.5f}), isLeft, ! isLeft);

        if (selected)
        {
            fillVertical (g, shape, r, darkerBy (colour, 0.1f), darkerBy (colour, 0.4f));
            g.setColour (isLeft ? juce::Colour (0x2EFFFFFF) : juce::Colours::white.withAlpha (0.18f));
            g.fillRect (
                juce::Rectangle<float> (r.getX () + (isLeft ? 2.5f : 0.0f), r.getY (), r.getWidth () - 2.5f, 1.5f));
            g.setColour (darkerBy (colour, 0.5f));
        }
        else
        {
            fillVertical (g, shape, r, dark0, dark1);
            g.setColour (juce::Colour (0xFF475569));
        }

        g.strokePath (shape, juce::PathStrokeType (0.8f));

        if (isLeft && r.getHeight () > 4.0f)
        {
            g.setColour (juce::Colour (0x80000000));
            g.fillRect (
                juce::Rectangle<float> ((float) (int) r.getRight (), r.getY () + 2.0f, 1.0f, r.getHeight () - 4.0f));
        }

        g.setFont (appBoldFont (11.0f));
        g.setColour (juce::Colour (0x66000000));
        g.drawText (text, r.translated (0.0f, 1.0f), juce::Justification::centred, false);
        g.setColour (selected ? juce::Colours::white : juce::Colour (0xFF94A3B8));
        g.drawText (text, r, juce::Justification::centred, false);
    };

    segment (left, true, leftSelected, leftText);
    segment (right, false, ! leftSelected, rightText);
}

// Draws a joined row of chips, with -1 for selected or hover meaning none. A null enabled array
// means that each chip can be used. The arrays and labels must hold at least count entries.
void ChopDialog::drawChipRow (juce::Graphics& g, const juce::Rectangle<float>* chips, int count,
                              const juce::StringArray& labels, int selected, int hover, const bool* enabled,
                              juce::Colour colour)
{
    // An empty row has to leave here, because the next line reads the first and the last chip.
    if (count <= 0)
        return;

    const auto first = chips[0], last = chips[count - 1];
    g.setColour (juce::Colour (0x55000000));
    g.fillRoundedRectangle (first.getX () + 0.5f, first.getY () + 3.0f, last.getRight () - first.getX () - 1.0f,
                            first.getHeight (), 3.5f);

    for (int i = 0; i < count; ++i)
    {
        const auto r = chips[i];
        const bool on = enabled == nullptr || enabled[i];
        // A disabled chip is shown neither selected nor hovered, even when its index matches.
        const bool isSelected = on && i == selected, isHovered = on && i == hover;
        // Pulls the top highlight in by the corner radius at the rounded ends of the row and
        // leaves it full width between chips.
        const float t = i == 0 ? 2.5f : 0.0f, u = i == count - 1 ? 2.5f : 0.0f;
        const auto shape = sidedRectangle (r, 2.5f, i == 0, i == count - 1);

        if (isSelected)
        {
            fillVertical (g, shape, r, darkerBy (colour, 0.1f), darkerBy (colour, 0.4f));
            g.setColour (juce::Colour (0x2EFFFFFF));
            g.fillRect (juce::Rectangle<float> (r.getX () + t, r.getY (), r.getWidth () - t - u, 1.2f));
            g.setColour (darkerBy (colour, 0.5f));
        }
        else
        {
            fillVertical (g, shape, r, juce::Colour (isHovered ? 0xE00C1220 : 0xE0080C14),
                          juce::Colour (isHovered ? 0xF0060C18 : 0xF0040810));
            g.setColour (juce::Colour (0x15FFFFFF));
            g.fillRect (juce::Rectangle<float> (r.getX () + t, r.getY (), r.getWidth () - t - u, 1.0f));
            g.setColour (juce::Colour (on ? 0xFF475569 : 0xFF23262E));
        }

        g.strokePath (shape, juce::PathStrokeType (0.8f));

        if (i < count - 1 && r.getHeight () > 4.0f)
        {
            g.setColour (juce::Colour (0x80000000));
            g.fillRect (
                juce::Rectangle<float> ((float) (int) r.getRight (), r.getY () + 2.0f, 1.0f, r.getHeight () - 4.0f));
        }

        g.setFont (isSelected ? appBoldFont (12.0f) : appFont (12.0f));
        g.setColour (juce::Colour (0x59000000));
        g.drawText (labels[i], r.translated (0.0f, 1.0f), juce::Justification::centred, false);
        g.setColour (! on ? juce::Colour (0xFF3A4152)
                          : (isSelected ? juce::Colours::white : juce::Colour (0xFF94A3B8)));
        g.drawText (labels[i], r, juce::Justification::centred, false);
    }
}

// Draws the window and also stores the rectangles of the chips and both switches for the mouse
// handlers. After a change of mode or size, those areas are thus right once the window has been
// painted again.
void ChopDialog::paint (juce::Graphics& g)
{
    const float o = currentUiScale ();
    const int W = getWidth ();
    const int m = (int) (12 * o);
    const auto accent = Theme::get ().accent ();
    const auto bounds = getLocalBounds ().toFloat ();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), 0.0f, 0.0f, juce::Colour (0xF2060A12), 0.0f,
                                             bounds.getHeight (), false));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.0f);

    const auto titleFont = appBoldFont (20.0f);
    g.setFont (titleFont);
    g.setColour (juce::Colours::white);
    g.drawText ("Chop Generator", 12, (int) (3 * o), W - 24, (int) (26 * o), juce::Justification::centredLeft, true);
    const auto key = windowpaint::shortcutKeyText (ShortcutAction::chop);
    // The shortcut hint follows the title, so its start is measured from the title's own font,
    // with 12 px between them.
    const int hx = 12 + (int) titleFont.getStringWidthFloat ("Chop Generator") + 12;
    g.setFont (appFont (11.0f));
    g.setColour (juce::Colour (0xFF64748B));
    // In a window too narrow for the hint the width is held at 0 instead of going negative.
    g.drawText ("Quick Apply: " + key + "   Settings: Ctrl+" + key, hx, (int) (11 * o), std::max (0, W - hx - 12),
                (int) (14 * o), juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0x40FFFFFF));

    for (const float x : {44.0f, 34.0f})
        for (const float y : {12.0f, 20.0f})
            g.fillRect (juce::Rectangle<float> (W - x * o, y * o, 4.0f * o, 4.0f * o));

    g.setFont (appFont (10.0f));
    g.setColour (juce::Colour (0xFF94A3B8));
    g.drawText ("Click: add  |  Right: del  |  Shift: snap", 12, (int) (30 * o), W - 24, (int) (14 * o),
                juce::Justification::centredLeft, true);

    if (! presetsBar.isEmpty ())
    {
        const auto bar = presetsBar.toFloat ();
        juce::Path shape;
        shape.addRoundedRectangle (bar, 2.5f);
        fillVertical (g, shape, bar, dark0, dark1);
        // The accent border marks the bar while its menu is open; showPresetsMenu and
        // onPresetsMenuResult set and clear the flag.
        g.setColour (presetMenuOpen ? accent : juce::Colour (0xFF475569));
        g.drawRoundedRectangle (bar.reduced (0.5f), 2.5f, 0.8f);
        g.setFont (appFont (13.0f));
        g.setColour (juce::Colour (0xFFCBD5E1));
        g.drawText (currentPresetName.isEmpty () ? juce::String ("Presets...") : currentPresetName,
                    presetsBar.reduced (10, 0).withTrimmedRight (14), juce::Justification::centredLeft, true);
        const float right = bar.getRight (), cy = bar.getCentreY ();
        juce::Path chevron;
        chevron.startNewSubPath (right - 16.0f, cy - 2.0f);
        chevron.lineTo (right - 12.0f, cy + 2.5f);
        chevron.lineTo (right - 8.0f, cy - 2.0f);
        g.setColour (accent);
        g.strokePath (chevron,
                      juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // divideRowY comes from resized, so the chips aren't drawn before a layout has placed their
    // row.
    if (mode == 0 && divideRowY >= 1)
    {
        const float y = (float) divideRowY;
        g.setFont (appFont (11.0f));
        g.setColour (juce::Colour (0xFF64748B));
        g.drawText ("DIVIDE INTO", juce::Rectangle<float> ((float) m, y, 88.0f * o, 22.0f * o),
                    juce::Justification::centredLeft, false);
        // The 234 is made up of 92 before the chips, 10 of space and 132 for the three feel chips.
        // At width 500 and scale 1 the four chips share 242 px, from 104 to 346, and the feel
        // chips start at 356.
        const float x0 = m + 92.0f * o, w = W - 2.0f * m - 234.0f * o;
        const auto settings = sliceSettings ();
        bool enabled[4];
        int selected = -1;

        for (int k = 0; k < 4; ++k)
        {
            divisionChips[(size_t) k] = {x0 + k * w / 4.0f, y, w / 4.0f, 22.0f * o};
            const auto n = settings.sliceCountForDivision (k);
            enabled[k] = n >= 2 && n <= 256;

            // The lit chip is worked out from the slice count and isn't remembered, so typing or
            // dragging to a matching count lights it too. If two divisions give the same count the
            // later one is lit, and with no match none is.
            if (enabled[k] && n == slices ())
                selected = k;
        }

        drawChipRow (g, divisionChips.data (), 4, {"1/4", "1/8", "1/16", "1/32"}, selected, hoveredChip, enabled,
                     accent);

        for (int k = 0; k < 3; ++k)
            feelChips[(size_t) k] = {W - m - 132.0f * o + k * 44.0f * o, y, 44.0f * o, 22.0f * o};

        drawChipRow (g, feelChips.data (), 3, {"Norm", "Trip", "Dot"}, divisionFeel, hoveredFeel, nullptr, accent);
        g.setFont (appFont (10.5f));
        g.setColour (juce::Colour (0xFF64748B));
        g.drawText (settings.readoutText (), juce::Rectangle<float> ((float) m, y + 26.0f * o, W - 2.0f * m, 14.0f * o),
                    juce::Justification::centredLeft, true);
    }
    else
    {
        // Empties the hit areas together with the drawing, so rectangles from slices mode can't
        // linger.
        divisionChips = {};
        feelChips = {};
    }

    // The switches have a fixed size of 80 by 28 px for each side, and just their starting
    // position follows the UI scale through m and modeY.
    modeSegments[0] = {(float) m, modeY + 2.0f, 80.0f, 28.0f};
    modeSegments[1] = {m + 80.0f, modeY + 2.0f, 80.0f, 28.0f};
    drawTwoWaySwitch (g, modeSegments[0], modeSegments[1], mode == 0, "Slices", "Rhythm", accent);

    if (showShapeSwitch)
    {
        shapeSegments[0] = {W - m - 184.0f, modeY + 2.0f, 92.0f, 28.0f};
        shapeSegments[1] = {W - m - 92.0f, modeY + 2.0f, 92.0f, 28.0f};
        g.setFont (appFont (11.0f));
        g.setColour (juce::Colour (0xFF64748B));
        g.drawText ("SHAPE", juce::Rectangle<float> (W - m - 236.0f, modeY + 2.0f, 48.0f, 28.0f),
                    juce::Justification::centredRight, false);
        drawTwoWaySwitch (g, shapeSegments[0], shapeSegments[1], wholeEach, "Whole each", "Split", accent);
    }
    else
    {
        // An empty pair is what keeps mouseDown from reacting to the switch while it isn't shown.
        shapeSegments = {};
    }

    g.setColour (juce::Colour (0xFF252530));

    for (const int y : separatorY)
        g.fillRect (m, y + 1, W - 2 * m, 1);

    // The same order as curveTab and the canvases, so a tab has the colour of the curve it opens.
    const juce::Colour tabColours[3] = {accent, Theme::get ().accent2 (), Theme::get ().playColour ()};
    const char* const tabTexts[3] = {"SPEED", "GAP", "VELOCITY"};

    for (int i = 0; i < 3; ++i)
    {
        const auto r = tabs[(size_t) i].toFloat ();

        // The tabs have no size until the first layout.
        if (r.isEmpty ())
            continue;

        const bool selected = i == curveTab;
        // The first and last tab round the outer ends of the strip; the middle one is square on
        // both sides.
        const auto shape = sidedRectangle (r, 3.0f, i == 0, i == 2);

        if (selected)
        {
            fillVertical (g, shape, r, brighterBy (tabColours[i], 0.1f), darkerBy (tabColours[i], 0.45f));
            g.setColour (juce::Colours::white.withAlpha (0.18f));
            g.fillRect (juce::Rectangle<float> (r.getX () + 3.0f, r.getY (), r.getWidth () - 6.0f, 1.2f));
            g.setColour (brighterBy (tabColours[i], 0.55f));
        }
        else
        {
            fillVertical (g, shape, r, dark0, dark1);
            g.setColour (juce::Colour (0xFF475569));
        }

        g.strokePath (shape, juce::PathStrokeType (0.8f));

        if (i < 2)
        {
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillRect (
                juce::Rectangle<float> ((float) (int) r.getRight (), r.getY () + 2.0f, 1.0f, r.getHeight () - 4.0f));
        }

        g.setFont (selected ? appBoldFont (12.0f) : appFont (12.0f));
        g.setColour (juce::Colour (0x59000000));
        g.drawText (tabTexts[i], r.translated (0.0f, 1.0f), juce::Justification::centred, false);
        g.setColour (selected ? juce::Colours::white : juce::Colour (0xFF94A3B8));
        g.drawText (tabTexts[i], r, juce::Justification::centred, false);
    }
}

} // namespace quirkstave
