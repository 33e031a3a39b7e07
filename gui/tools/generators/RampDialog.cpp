/*
 * Runs the ramp window: its controls, its live preview, its undo history, its layout and its
 * painting. Each change of a setting ends in updatePreview, which marks the history as pending and
 * sends the shaped curve to onPreview; a timer later turns pending changes into undo steps. The
 * chips, check boxes and Start/End switch are not components: resized computes their rectangles,
 * paint draws them and mouseDown tests them, so the three must agree. The curve in the canvas is
 * kept in the direction that atEnd asks for, so whatever flips atEnd must reverse the curve too.
 */
#include "gui/tools/generators/RampDialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/tools/generators/WindowPaint.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// Builds a point from its position, value and the x parts of its incoming and outgoing handles.
// hiy and hoy keep the defaults of AutomationPoint.
AutomationPoint pt (double t, double v, double hix = 0.0, double hox = 0.0)
{
    AutomationPoint p;
    p.t = t;
    p.v = v;
    p.hix = hix;
    p.hox = hox;
    return p;
}

// One generator for each thread, seeded from the system generator on the thread's first call, so
// later draws share no state between threads.
juce::Random& threadRandom ()
{
    thread_local juce::Random random (juce::Random::getSystemRandom ().nextInt64 ());
    return random;
}

// Returns the points for a shape button's picture. These are drawn separately from shapeCurve, so
// a new or changed shape needs an edit in both, under the same index. An index out of range is
// clamped to the nearest picture.
const std::vector<std::pair<float, float>>& shapeIcon (int index)
{
    // Built on the first call and kept for the life of the program, which keeps the returned
    // reference valid. The list is shared, so callers that alter an icon must work on a copy.
    static const std::vector<std::pair<float, float>> icons[5] = {
        {{0.0f, -1.0f}, {1.0f, 0.0f}},
        {{0.0f, 1.0f}, {1.0f, 0.0f}},
        {{0.0f, -1.0f}, {0.25f, -0.95f}, {0.5f, -0.5f}, {0.75f, -0.05f}, {1.0f, 0.0f}},
        {{0.0f, -1.0f}, {0.25f, -0.9f}, {0.5f, -0.7f}, {0.75f, -0.3f}, {1.0f, 0.0f}},
        {{0.0f, -1.0f}, {0.25f, -0.3f}, {0.5f, -0.1f}, {0.75f, -0.02f}, {1.0f, 0.0f}},
    };
    return icons[juce::jlimit (0, 4, index)];
}

// Lines up by index with chipRects and chipBeats. Entry 0 is the free mode and has no fixed time
// of its own.
const char* const chipLabels[7] = {"FREE", "1/16", "1/8", "1/4", "1/2", "1", "2"};
} // namespace

// Gives the shapes in their Start form: each runs from full deflection at t = 0 to zero at t = 1.
// Only case 1 begins above zero. An unknown index yields the straight rise of shape 0.
std::vector<AutomationPoint> RampDialog::shapeCurve (int index)
{
    switch (index)
    {
        case 1:
            return {pt (0, 1), pt (1, 0)};
        case 2:
            // Two points with handles 0.3 long facing inwards make the S-shape; cases 3 and 4 bend
            // through extra points instead.
            return {pt (0, -1, 0.0, 0.3), pt (1, 0, -0.3, 0.0)};
        case 3:
            return {pt (0, -1), pt (0.5, -0.75), pt (0.8, -0.35), pt (1, 0)};
        case 4:
            return {pt (0, -1), pt (0.2, -0.35), pt (0.5, -0.1), pt (1, 0)};
        default:
            return {pt (0, -1), pt (1, 0)};
    }
}

// Decides whether a change deserves an undo step, so a setting left out here would change without
// being recorded. Numbers are compared exactly, which suits snapshots that are copies of the same
// stored values. The size check must precede the loop, which indexes both lists.
bool RampDialog::HistSnap::operator== (const HistSnap& o) const noexcept
{
    if (depth != o.depth || time != o.time || freeTime != o.freeTime || extend != o.extend || atEnd != o.atEnd
        || randomDepth != o.randomDepth || seed != o.seed || shapeIndex != o.shapeIndex
        || points.size () != o.points.size ())
        return false;

    for (size_t i = 0; i < points.size (); ++i)
    {
        const auto &a = points[i], &b = o.points[i];

        if (a.t != b.t || a.v != b.v || a.hix != b.hix || a.hiy != b.hiy || a.hox != b.hox || a.hoy != b.hoy)
            return false;
    }

    return true;
}

// Sets up the controls with their starting values. The order of setting a value and hooking up its
// callback matters in several places, because a callback reaches updatePreview.
RampDialog::RampDialog () : ToolDialog ("Ramp")
{
    // The cast keeps all 32 bits, so a negative draw becomes a large unsigned seed.
    seed = (std::uint32_t) threadRandom ().nextInt ();

    canvas.gridColumns = 8;
    canvas.gridRows = 4;
    canvas.tiedEndpoints = false;
    // The first curve is loaded before onChange is assigned, so it can't set off a preview from
    // inside the constructor.
    canvas.setPoints (shapeCurve (0));
    canvas.onChange = [this] { updatePreview (); };
    addAndMakeVisible (canvas);

    for (int i = 0; i < 5; ++i)
    {
        auto& button = shapeButtons[(size_t) i];
        button.iconPoints = shapeIcon (i);
        button.selected = i == 0;
        button.onClick = [this, i] { chooseShape (i); };
        addAndMakeVisible (button);
    }

    // Ten ticks a second drive recordHistory.
    startTimer (100);

    for (auto* caption : {&depthLabel, &timeLabel})
    {
        caption->setFont (appBoldFont (13.0f));
        caption->setColour (juce::Label::textColourId, juce::Colour (0xFF94A3B8));
        addAndMakeVisible (*caption);
    }

    depthLabel.setText ("DEPTH", juce::dontSendNotification);
    timeLabel.setText ("TIME", juce::dontSendNotification);

    for (auto* readout : {&depthReadout, &timeReadout})
    {
        readout->setFont (appFont (14.0f));
        readout->setColour (juce::Label::textColourId, juce::Colour (0xFFE2E8F0));
        readout->setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (*readout);
    }

    // Editing opens on a click, and the last false means that losing focus keeps the typed text
    // rather than dropping it.
    depthReadout.setEditable (true, true, false);
    depthReadout.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0xFF3A3A48));
    depthReadout.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xFF0F0F14));
    depthReadout.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xFFA0AEC0));
    // The readout shows half of the slider's value, as the depth swings to both sides: 7.0 on the
    // slider reads 3.5.
    depthReadout.setText (juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + "3.5", juce::dontSendNotification);
    depthReadout.onTextChange = [this] { typedDepth (); };
    timeReadout.setEditable (false);

    for (auto* slider : {&depthSlider, &timeSlider})
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setLookAndFeel (&sliderLookAndFeel);
        addAndMakeVisible (*slider);
    }

    depthSlider.setRange (1.0, 48.0, 0.5);
    depthSlider.onValueChange = [this] { depthChanged (); };
    // The asynchronous notice runs depthChanged from the message loop, after construction. That
    // call replaces the 4 grid rows set above with 14, the count for a depth of 7.
    depthSlider.setValue (7.0, juce::sendNotificationAsync);
    timeSlider.setRange (0.0625, 4.0, 0.0625);
    timeSlider.setScrollWheelEnabled (false);
    // Silent, and done before the callback exists, so the starting value doesn't switch the dialog
    // to free time.
    timeSlider.setValue (0.25, juce::dontSendNotification);
    timeSlider.onValueChange = [this]
    {
        // Moving the slider leaves the chips and goes to free time. Code that moves the slider to
        // follow a chip must therefore use dontSendNotification.
        freeTime = true;
        time = timeSlider.getValue ();
        updateTimeReadout ();
        updatePreview ();
    };

    applyButton.setText ("Apply");
    applyButton.setGlowColour (juce::Colour (0xFF22C55E));
    cancelButton.setText ("Cancel");
    cancelButton.setGlowColour (juce::Colour (0xFFEF4444));
    applyButton.onClick = [this] { apply (); };
    cancelButton.onClick = [this] { cancel (); };
    addAndMakeVisible (applyButton);
    addAndMakeVisible (cancelButton);
}

// Extends the base class's detaching to the preview callback. updatePreview tests onPreview before
// using it, so an empty callback is fine.
void RampDialog::detachFromOwner ()
{
    ToolDialog::detachFromOwner ();
    retire (onPreview);
}

RampDialog::~RampDialog ()
{
    // The timer stops first so that no tick can reach members that are being destroyed.
    stopTimer ();
    // The sliders hold a plain pointer to sliderLookAndFeel, a member of this dialog, and must let
    // go of it before it is destroyed.
    depthSlider.setLookAndFeel (nullptr);
    timeSlider.setLookAndFeel (nullptr);
}

// Collects the settings as they stand. The depth is the slider's full span, not the half shown in
// the readout, and the shape is already reversed when atEnd is set.
RampSettings RampDialog::getSettings () const
{
    RampSettings s;
    s.depth = depthSlider.getValue ();
    // Taken from the member and not from timeSlider, which clamps what it is given to 0.0625 to
    // 4.0.
    s.time = time;
    s.atEnd = atEnd;
    s.extend = extend;
    s.randomDepth = randomDepth;
    s.seed = seed;
    s.shape = canvas.points;
    return s;
}

// The common end of every change. It must be called after the members and the canvas hold their
// new values, since it reads them all.
void RampDialog::updatePreview ()
{
    // Set before the early return, so changes enter the history even when nobody listens to the
    // preview.
    historyPending = true;

    if (! onPreview)
        return;

    // The ramp can't be longer than the previewed stretch. With time 4 and a previewLength of 2
    // the fraction passed on is 1; with time 0.5 it is 0.25.
    const double d = std::min (time, previewLength);

    // An empty preview replaces the last one when there is nothing to show. The test also keeps a
    // zero previewLength out of the division below.
    if (d < 0.001 || previewLength < 0.001 || canvas.points.empty ())
        onPreview ({});
    else
        onPreview (
            placeRampShape (canvas.points, d / previewLength, atEnd, depthSlider.getValue () * 0.5, previewOffset));
}

void RampDialog::updateTimeReadout ()
{
    timeReadout.setText (windowpaint::durationText (tempoBpm, time), juce::dontSendNotification);
    // The whole dialog is repainted because the time chips are drawn by paint and light up
    // according to time.
    repaint ();
}

// Replaces the curve, including any points edited by hand; undo can bring those back.
void RampDialog::chooseShape (int index)
{
    canvas.setPoints (shapeCurve (index));

    // shapeCurve knows only the Start form, so the new curve is turned round when the ramp sits at
    // the end.
    if (atEnd)
        canvas.reverseTime ();

    shapeIndex = index;

    for (int i = 0; i < 5; ++i)
    {
        shapeButtons[(size_t) i].selected = i == index;
        shapeButtons[(size_t) i].repaint ();
    }

    updatePreview ();
}

// Runs for slider moves by the user and for values accepted by typedDepth. restoreSnapshot
// bypasses it and repeats the grid and readout steps itself.
void RampDialog::depthChanged ()
{
    const double depth = depthSlider.getValue ();
    const int n = std::max (1, (int) std::round (depth));
    // Two grid rows for each whole unit of depth, held between 2 and 24. A depth of 7 gives 14
    // rows, 2.5 rounds to 3 and gives 6, and 48 would give 96 but stops at 24.
    canvas.gridRows = juce::jlimit (2, 24, 2 * n);
    canvas.repaint ();
    // Without a notification, as otherwise the new text would come back through typedDepth.
    depthReadout.setText (juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + juce::String (depth / 2.0, 1),
                          juce::dontSendNotification);
    updatePreview ();
}

void RampDialog::typedDepth ()
{
    // Everything but digits and dots is dropped, so the leading sign may be typed or left out, and
    // a minus has no effect.
    const auto digits = depthReadout.getText ().retainCharacters ("0123456789.");
    // The text holds half the depth, so it is doubled: 5 becomes 10. Readings from 0.5 to 24 are
    // accepted.
    const double depth = digits.getDoubleValue () * 2.0;

    if (depth >= 1.0 && depth <= 48.0)
        depthSlider.setValue (depth, juce::sendNotificationSync);
    else
        depthReadout.setText (juce::String (juce::CharPointer_UTF8 ("\xc2\xb1"))
                                  + juce::String (depthSlider.getValue () / 2.0, 1),
                              juce::dontSendNotification);
}

void RampDialog::refreshShapeIcons ()
{
    for (int i = 0; i < 5; ++i)
    {
        // A copy, because the list behind shapeIcon is shared. Starting from the unflipped icon
        // each time also lets this be called repeatedly without mirroring twice.
        auto icon = shapeIcon (i);

        if (atEnd)
            for (auto& [x, y] : icon)
                x = 1.0f - x;

        shapeButtons[(size_t) i].iconPoints = icon;
        shapeButtons[(size_t) i].repaint ();
    }
}

RampDialog::HistSnap RampDialog::makeSnapshot () const
{
    // Filled by position, so this order must follow the order of the members in HistSnap.
    return {canvas.points, depthSlider.getValue (), time, freeTime, extend, atEnd, randomDepth, seed, shapeIndex};
}

// Turns a settled change into one undo step. baseline is the last recorded state and belongs to
// neither stack. While a mouse button is held nothing is recorded and historyPending stays set, so
// a whole drag becomes a single step after release.
void RampDialog::recordHistory ()
{
    // An idle tick copies nothing: every change of a setting passes through updatePreview.
    if (anyMouseButtonDown () || (baselineValid && ! historyPending))
        return;

    historyPending = false;
    auto snapshot = makeSnapshot ();

    // The first snapshot only gives later ones something to be compared with; there is no earlier
    // state to go back to.
    if (! baselineValid)
    {
        baseline = std::move (snapshot);
        baselineValid = true;
        return;
    }

    // A preview update need not mean a difference. Choosing the same untouched shape again ends
    // here, and so does the tick after an undo, because restoreSnapshot also marks the history as
    // pending.
    if (snapshot == baseline)
        return;

    // The old baseline moves to the undo stack and is refilled two lines down; it must not be read
    // in between. A new change also makes the redo steps meaningless, so they go.
    undoStack.push_back (std::move (baseline));
    redoStack.clear ();
    baseline = std::move (snapshot);
}

void RampDialog::timerCallback ()
{
    recordHistory ();
}

// Moves one state between the stacks, with baseline as the state in the middle. With states A, B
// and C recorded, undo holds A and B and baseline is C; one undo puts C on the redo stack, makes B
// the baseline and leaves A.
bool RampDialog::stepHistory (std::vector<HistSnap>& from, std::vector<HistSnap>& to)
{
    // Records a change the timer hasn't picked up yet, so that undo takes back that change and not
    // the one before it. For a redo, such a change empties the redo stack and the call returns
    // false.
    recordHistory ();

    if (from.empty () || ! baselineValid)
        return false;

    to.push_back (baseline);
    baseline = from.back ();
    from.pop_back ();
    restoreSnapshot (baseline);
    return true;
}

// Chooses the direction by the order in which the stacks are passed. The result tells whether a
// step was taken; what the base class returns is not used.
bool RampDialog::stepHistory (bool redo)
{
    ToolDialog::stepHistory (redo);
    return redo ? stepHistory (redoStack, undoStack) : stepHistory (undoStack, redoStack);
}

// Puts back all settings silently and sends a single preview at the end, when they are consistent.
// The members come first because the readout, the icons and the layout below read them.
void RampDialog::restoreSnapshot (const HistSnap& s)
{
    time = s.time;
    freeTime = s.freeTime;
    extend = s.extend;
    atEnd = s.atEnd;
    randomDepth = s.randomDepth;
    seed = s.seed;
    depthSlider.setValue (s.depth, juce::dontSendNotification);
    const int n = std::max (1, (int) std::round (s.depth));
    canvas.gridRows = juce::jlimit (2, 24, 2 * n);
    // Written here by hand, since the silent setValue above doesn't run depthChanged.
    depthReadout.setText (juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + juce::String (s.depth / 2.0, 1),
                          juce::dontSendNotification);

    for (int i = 0; i < 5; ++i)
    {
        shapeButtons[(size_t) i].selected = i == s.shapeIndex;
        shapeButtons[(size_t) i].repaint ();
    }

    shapeIndex = s.shapeIndex;
    timeSlider.setValue (time, juce::dontSendNotification);
    updateTimeReadout ();
    refreshShapeIcons ();
    // The stored points already have the direction that goes with s.atEnd, so they must not be
    // reversed again.
    canvas.setPoints (s.points);
    updatePreview ();
    // The Reseed area depends on randomDepth, which may just have changed.
    resized ();
    repaint ();
}

void RampDialog::timeControlsChanged ()
{
    // Silent, since the slider's callback would set freeTime and undo the choice of a chip.
    timeSlider.setValue (time, juce::dontSendNotification);
    updateTimeReadout ();
    updatePreview ();
    repaint ();
}

// Tests the painted controls from top to bottom and stops at the first hit. A press in the header
// starts moving the window instead.
void RampDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition ().toFloat ();

    if (at.y < dragHeight)
    {
        dragging = true;
        dragger.startDraggingComponent (this, e);
        return;
    }

    for (int i = 0; i < 7; ++i)
    {
        if (chipRects[(size_t) i].isEmpty () || ! chipRects[(size_t) i].contains (at))
            continue;

        // The free chip changes only the mode and leaves the time as it is; the others set both.
        if (i == 0)
        {
            freeTime = true;
        }
        else
        {
            time = chipBeats[i];
            freeTime = false;
        }

        timeControlsChanged ();
        return;
    }

    if (extendRow.contains (at))
    {
        extend = ! extend;
        updatePreview ();
        repaint ();
        return;
    }

    if (randomRow.contains (at))
    {
        randomDepth = ! randomDepth;
        // The layout must run before the repaint, as it decides whether there is a Reseed area.
        resized ();
        updatePreview ();
        repaint ();
        return;
    }

    // Requires the same conditions as the drawing in paint, so the button reacts only while it is
    // visible.
    if (randomDepth && ! reseedRect.isEmpty () && reseedRect.contains (at))
    {
        seed = (std::uint32_t) threadRandom ().nextInt ();
        updatePreview ();
        repaint ();
        return;
    }

    // Only a press on the side not yet selected counts; otherwise a second press would turn the
    // curve round again.
    if ((startSegment.contains (at) && atEnd) || (endSegment.contains (at) && ! atEnd))
    {
        atEnd = ! atEnd;
        // The existing points are reversed rather than reloaded from shapeCurve, so edits made by
        // hand survive the switch.
        canvas.reverseTime ();
        refreshShapeIcons ();
        updatePreview ();
        repaint ();
    }
}

void RampDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}

void RampDialog::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

//==============================================================================
RampDialog::HeaderLayout RampDialog::layoutHeader (int width, float s)
{
    // Both resized and paint call this with the same width and scale, so the texts are drawn where
    // the layout left room for them. The height of the header depends on the width, because the
    // shortcut text may need a line of its own.
    HeaderLayout h;
    const float W = (float) std::max (1, width);
    const auto titleFont = appBoldFont (20.0f), quickFont = appFont (11.0f), hintFont = appFont (11.0f);
    const auto key = windowpaint::shortcutKeyText (ShortcutAction::quickRamp);
    h.quickText = "Quick Apply: " + key + "   Settings: Ctrl+" + key;
    const float m = 14.0f * s, iw = std::max (W - 2.0f * m, 1.0f);
    const float th = titleFont.getHeight (), qh = quickFont.getHeight (), hh = hintFont.getHeight ();
    h.titleRect = {m, 8.0f * s, iw, th};
    const float qx = titleFont.getStringWidthFloat ("Ramp Generator") + m + 12.0f * s;
    // Keeps 44 scaled pixels free at the right, which is where paint starts the grip dots.
    const float room = W - qx - 44.0f * s;

    // The shortcut text goes beside the title if it fits in full, centred on the title's height.
    // Otherwise it drops below, which pushes the hint, the drag area and the content down.
    if (quickFont.getStringWidthFloat (h.quickText) <= room && room > 0.0f)
        h.quickRect = {qx, 8.0f * s + (th - qh) / 2.0f, room, qh};
    else
        h.quickRect = {m, h.titleRect.getBottom () + 4.0f * s, iw, qh};

    h.hintRect = {m, std::max (h.titleRect.getBottom (), h.quickRect.getBottom ()) + 4.0f * s, iw, hh};
    h.dragHeight = h.hintRect.getBottom () + 2.0f * s;
    h.contentTop = h.hintRect.getBottom () + 8.0f * s;
    return h;
}

// Derives all positions from the width and the scale, from top to bottom, and then sets the height
// to match. Besides size changes, it also runs when randomDepth changes.
void RampDialog::resized ()
{
    const float s = currentUiScale ();
    // Cuts down to whole pixels: at a scale of 1.25, 30 becomes 37.
    auto sc = [s] (double v) { return (int) (v * s); };
    const int W = getWidth ();
    const int c = sc (12), d = W - 2 * c, e = sc (28);
    const auto header = layoutHeader (W, s);
    const int top = (int) std::ceil (header.contentTop);
    dragHeight = header.dragHeight;

    const auto bold13 = appBoldFont (13.0f), regular12 = appFont (12.0f);
    const float startW = std::max (bold13.getStringWidthFloat ("Start") + 22.0f * s, 55.0f * s);
    const float endW = std::max (bold13.getStringWidthFloat ("End") + 22.0f * s, 48.0f * s);
    startSegment = {(float) c, top + s, startW, e - 2.0f * s};
    endSegment = {startSegment.getRight (), top + s, endW, e - 2.0f * s};

    const int x0 = (int) std::ceil (c + startW + endW) + sc (12);
    const int gap = sc (4);
    // Five buttons and four gaps share what is left beside the switch. The division drops the
    // remainder, so 203 pixels give 40 for each button and 3 unused at the right.
    const int bw = (c + d - 4 * gap - x0) / 5;

    for (int i = 0; i < 5; ++i)
        shapeButtons[(size_t) i].setBounds (x0 + i * (bw + gap), top, bw, e);

    canvas.setBounds (c, top + e + sc (6), d, sc (200));

    const int y1 = top + e + sc (6) + sc (200) + sc (10);
    // The label column is as wide as the longer caption, so both sliders start at the same x.
    const int lw = (int) std::ceil (
        10.0f * s + std::max (bold13.getStringWidthFloat ("TIME"), bold13.getStringWidthFloat ("DEPTH")));
    const int rw = sc (60);
    const int sw = d - sc (8) - rw - lw;
    depthLabel.setBounds (c, y1, lw, e);
    depthSlider.setBounds (c + lw, y1, sw, e);
    depthReadout.setBounds (c + d - rw, y1, rw, e);

    const int y2 = y1 + e + sc (6);
    timeLabel.setBounds (c, y2, lw, e);
    timeReadout.setBounds (c + d - rw, y2, rw, e);
    const float chipY = y2 + 2.0f * s, chipH = e - 4.0f * s;
    // The free chip takes 19% of the slider's width and the other six share the rest: a width of
    // 200 gives 38 and 27.
    const float freeW = 0.19f * (float) sw, noteW = ((float) sw - freeW) / 6.0f;
    chipRects[0] = {(float) (c + lw), chipY, freeW, chipH};

    for (int i = 1; i < 7; ++i)
        chipRects[(size_t) i] = {(float) (c + lw) + freeW + (i - 1) * noteW, chipY, noteW, chipH};

    timeSlider.setBounds (c + lw, y2 + e + sc (2), sw, e);
    timeSlider.setVisible (true);

    const int yb = timeSlider.getY () + e + sc (6);
    separatorY = yb;
    applyButton.setBounds (c + d - sc (80), yb + sc (10), sc (80), sc (30));
    cancelButton.setBounds (c + d - 2 * sc (80) - sc (6), yb + sc (10), sc (80), sc (30));

    const float rowY = yb + sc (10) + 3.0f * s, rowH = sc (30) - 6.0f * s;
    extendRow = {(float) c, rowY, regular12.getStringWidthFloat ("Extend MIDI") + 31.0f * s, rowH};
    randomRow = {extendRow.getRight () + 6.0f * s, rowY, regular12.getStringWidthFloat ("Rand. depth") + 31.0f * s,
                 rowH};
    const juce::Rectangle<float> reseed (randomRow.getRight () + 6.0f * s, rowY,
                                         regular12.getStringWidthFloat ("Reseed") + 14.0f * s, rowH);
    // Reseed exists only with random depth on and with 6 scaled pixels to spare before the Cancel
    // button. An empty rectangle stands for hidden, both for painting and for the mouse.
    reseedRect =
        randomDepth && cancelButton.getX () - 6.0f * s >= reseed.getRight () ? reseed : juce::Rectangle<float> ();

    const int height = yb + sc (30) + 2 * sc (10);

    // setSize calls resized again. The second pass arrives at the same height from the same width,
    // so the test ends the recursion.
    if (getHeight () != height)
        setSize (W, height);
}

namespace
{
// Draws one segment without its label. Callers set the rounding flags only for the outer ends of a
// row.
void drawSwitchSegment (juce::Graphics& g, juce::Rectangle<float> r, bool roundLeft, bool roundRight, float corner,
                        bool selected, float s, bool bottomBand)
{
    const auto accent = Theme::get ().accent ();
    juce::Path shape;
    shape.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), corner, corner, roundLeft,
                               roundRight, roundLeft, roundRight);
    // The bands are shortened only on rounded sides, so that they run on into the neighbour at
    // square ones. A segment 40 wide, rounded at the left and at scale 1, gets a band from 2.5
    // that is 37.5 wide.
    const float inset = 2.5f * s;
    const float bandX = r.getX () + (roundLeft ? inset : 0.0f);
    const float bandW = r.getWidth () - (roundLeft ? inset : 0.0f) - (roundRight ? inset : 0.0f);

    if (selected)
    {
        g.setGradientFill (juce::ColourGradient (darkerBy (accent, 0.1f), 0.0f, r.getY (), darkerBy (accent, 0.4f),
                                                 0.0f, r.getBottom (), false));
        g.fillPath (shape);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.fillRect (juce::Rectangle<float> (bandX, r.getY (), bandW, 1.5f * s));

        if (bottomBand)
        {
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.fillRect (juce::Rectangle<float> (bandX, r.getBottom () - 1.5f * s, bandW, 1.5f * s));
        }

        g.setColour (darkerBy (accent, 0.5f));
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xE0080C14), 0.0f, r.getY (), juce::Colour (0xF0040810),
                                                 0.0f, r.getBottom (), false));
        g.fillPath (shape);

        // For an unselected segment the bottomBand flag adds a faint light line at the top edge,
        // not at the bottom.
        if (bottomBand)
        {
            g.setColour (juce::Colour (0x15FFFFFF));
            g.fillRect (juce::Rectangle<float> (bandX, r.getY (), bandW, s));
        }

        g.setColour (juce::Colour (0xFF475569));
    }

    g.strokePath (shape, juce::PathStrokeType (0.8f * s));
}

void drawShadowedLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, const juce::Font& font,
                        bool lit, float s)
{
    g.setFont (font);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    // The shadow is offset by a whole number of pixels and by at least one, so it stays visible at
    // small scales.
    g.drawText (text, r.translated (0.0f, (float) std::max (1, juce::roundToInt (s))), juce::Justification::centred,
                false);
    g.setColour (lit ? juce::Colours::white : juce::Colour (0xFF94A3B8));
    g.drawText (text, r, juce::Justification::centred, false);
}

/** "Start" and "End" as one switch over the two segments, the side of atEnd selected. */
void drawStartEndToggle (juce::Graphics& g, juce::Rectangle<float> startSegment, juce::Rectangle<float> endSegment,
                         bool atEnd, float s)
{
    // A translucent slab placed slightly lower serves as the shadow of the whole switch, so it has
    // to be drawn before the segments.
    g.setColour (juce::Colour (0x55000000));
    g.fillRoundedRectangle ({startSegment.getX () + 0.5f * s, startSegment.getY () + 3.0f * s,
                             endSegment.getRight () - startSegment.getX () - s, startSegment.getHeight ()},
                            3.5f * s);
    const float corner = std::min (startSegment.getHeight () / 2.0f, 2.5f * s);
    drawSwitchSegment (g, startSegment, true, false, corner, ! atEnd, s, true);
    drawSwitchSegment (g, endSegment, false, true, corner, atEnd, s, true);

    // The divider follows both segments, since the fill of the second would otherwise cover it.
    // Its x is cut to a whole pixel to keep the line sharp.
    if (startSegment.getHeight () - 4.0f * s > 0.0f)
    {
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (juce::Rectangle<float> ((float) (int) startSegment.getRight (), startSegment.getY () + 2.0f * s,
                                            1.0f, startSegment.getHeight () - 4.0f * s));
    }

    const auto bold13 = appBoldFont (13.0f);
    drawShadowedLabel (g, "Start", startSegment, bold13, ! atEnd, s);
    drawShadowedLabel (g, "End", endSegment, bold13, atEnd, s);
}

// Draws a box, an optional tick and the text inside r. An empty r draws nothing.
void drawCheckToggle (juce::Graphics& g, juce::Rectangle<float> r, bool on, const juce::String& text, float s)
{
    if (r.isEmpty ())
        return;

    const auto accent = Theme::get ().accent ();
    g.setColour (juce::Colour (on ? 0xFF0F1A14 : 0xFF0A0E16));
    g.fillRoundedRectangle (r, 3.0f * s);
    g.setColour (on ? accent.withAlpha ((juce::uint8) 140) : juce::Colour (0xFF334155));
    g.drawRoundedRectangle (r.reduced (0.4f * s), 3.0f * s, 0.8f * s);
    const float k = 11.0f * s;
    const juce::Rectangle<float> box (r.getX () + 7.0f * s, r.getCentreY () - k / 2.0f, k, k);
    g.setColour (on ? accent : juce::Colour (0xFF334155));
    g.fillRoundedRectangle (box, 2.0f * s);

    if (on)
    {
        juce::Path tick;
        tick.startNewSubPath (box.getX () + 0.22f * k, box.getY () + 0.52f * k);
        tick.lineTo (box.getX () + 0.42f * k, box.getY () + 0.72f * k);
        tick.lineTo (box.getX () + 0.78f * k, box.getY () + 0.30f * k);
        const float r0 = accent.getFloatRed (), g0 = accent.getFloatGreen (), b0 = accent.getFloatBlue ();
        // Estimates how bright the accent looks, with green weighted most, and picks a dark tick
        // on a pale box. Pure green gives about 0.83 and a dark tick; pure blue gives about 0.26
        // and a white one.
        const bool pale = std::sqrt (0.241f * r0 * r0 + 0.691f * g0 * g0 + 0.068f * b0 * b0) > 0.6f;
        g.setColour (pale ? juce::Colour (0xFF0F172A) : juce::Colours::white);
        // The line grows with the box but keeps at least 1.4 pixels: a box of 11 gives 1.54.
        g.strokePath (tick, juce::PathStrokeType (std::max (0.14f * k, 1.4f), juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    g.setFont (appFont (12.0f));
    g.setColour (on ? juce::Colours::white : juce::Colour (0xFFA0AEC0));
    // The text starts after a margin of 7, the box of 11 and a gap of 6. resized adds 31 to the
    // text width, which leaves 7 at the right.
    g.drawText (text, r.withLeft (r.getX () + 24.0f * s), juce::Justification::centredLeft, true);
}
} // namespace

// Relies on the rectangles from the last resized call and works out only the header again.
void RampDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const int W = getWidth ();
    const auto bounds = getLocalBounds ().toFloat ();
    const auto accent = Theme::get ().accent ();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), 0.0f, 0.0f, juce::Colour (0xF2060A12), 0.0f,
                                             bounds.getHeight (), false));
    g.fillRoundedRectangle (bounds, 5.0f * s);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (bounds.reduced (0.5f * s), 5.0f * s, 1.0f * s);

    const auto header = layoutHeader (W, s);
    g.setFont (appBoldFont (20.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("Ramp Generator", header.titleRect, juce::Justification::centredLeft, true);
    g.setFont (appFont (11.0f));
    g.setColour (juce::Colour (0xFF64748B));
    g.drawText (header.quickText, header.quickRect, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0x40FFFFFF));

    // Three columns by two rows of dots mark the area by which the window can be dragged.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            g.fillRect (
                juce::Rectangle<float> (W - 44.0f * s + 10.0f * s * i, 12.0f * s + 8.0f * s * j, 4.0f * s, 4.0f * s));

    g.setColour (juce::Colour (0xFF94A3B8));
    g.drawText ("Click: add  |  Right: del  |  Mid: bezier  |  Shift: snap", header.hintRect,
                juce::Justification::centredLeft, true);

    drawStartEndToggle (g, startSegment, endSegment, atEnd, s);

    if (separatorY >= 1)
    {
        g.setColour (juce::Colour (0xFF252530));
        g.fillRect ((int) (12 * s), separatorY, W - 2 * (int) (12 * s), 1);
    }

    // Time chips.
    const auto& first = chipRects.front ();
    // Spans from the first chip to the last, so one shadow lies under the whole row.
    const float rowWidth = chipRects.back ().getRight () - first.getX ();
    g.setColour (juce::Colour (0x55000000));
    g.fillRoundedRectangle ({first.getX () + 0.5f * s, first.getY () + 3.0f * s, rowWidth - s, first.getHeight ()},
                            3.5f * s);
    const auto bold12 = appBoldFont (12.0f);

    for (int i = 0; i < 7; ++i)
    {
        const auto r = chipRects[(size_t) i];
        // The chip for free time follows the flag alone. A fixed chip also needs the flag off, so
        // a slider that happens to stop at a chip's time leaves the free chip lit. The tolerance
        // of 0.001 absorbs rounding.
        const bool lit = i == 0 ? freeTime : (! freeTime && std::abs (time - chipBeats[i]) < 0.001);
        drawSwitchSegment (g, r, i == 0, i == 6, 2.5f * s, lit, s, false);

        if (i < 6)
        {
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillRect (juce::Rectangle<float> (r.getRight (), r.getY () + 2.0f * s, 1.0f, r.getHeight () - 4.0f * s));
        }

        drawShadowedLabel (g, chipLabels[i], r, bold12, lit, s);
    }

    drawCheckToggle (g, extendRow, extend, "Extend MIDI", s);
    drawCheckToggle (g, randomRow, randomDepth, "Rand. depth", s);

    if (randomDepth && ! reseedRect.isEmpty ())
    {
        g.setColour (accent.withAlpha (0.12f));
        g.fillRoundedRectangle (reseedRect, 3.0f * s);
        g.setColour (accent.withAlpha (0.6f));
        g.drawRoundedRectangle (reseedRect.reduced (0.4f * s), 3.0f * s, 0.8f * s);
        g.setFont (appFont (12.0f));
        g.setColour (brighterBy (accent, 0.2f));
        g.drawText ("Reseed", reseedRect, juce::Justification::centred, false);
    }
}

} // namespace quirkstave
