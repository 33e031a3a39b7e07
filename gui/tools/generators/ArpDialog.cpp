/*
 * Turns four knobs and five rows of segmented cells into an ArpSettings, builds an arpeggio from
 * sourceNotes with it and passes the notes to onPreview. A knob move arrives through onValueChange
 * and a cell press through mouseDown, and both end in updatePreview, which marks the undo history,
 * refreshes the readouts and rebuilds. Undo and redo come back through restore, which sets the
 * state quietly and then takes the same path once. The cell rectangles that paint draws and the
 * mouse handlers test are stored by resized, so a cell can be neither drawn nor hit before the
 * first layout.
 */
#include "gui/tools/generators/ArpDialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

namespace
{
// Indexed by the rate knob's whole-number value, 0 to 6, in step with rateSteps below. A label
// added here needs a step there, a wider knob range and a new upper clamp in currentSettings and
// updatePreview.
const char* const rateLabels[7] = {"1 Bar", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64"};
// Step lengths in beats, where 1/4 is one beat. Entry 0 is a placeholder: a bar's length depends
// on the metre, so currentSettings puts barBeats in its place.
const double rateSteps[7] = {0.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.0625};

// Rows follow the Group enum, and the position of a text is the value stored when its cell is
// pressed (octaves store one more). The number of texts in a row must match the count resized
// passes to rowSegments, because paint looks up a text for each cell.
const juce::StringArray groupTexts[5] = {
    {"Note", "Dot", "Trip"},       {"Up", "Down", "U/D", "D/U", "Conv", "Rand"},
    {"Source", "Fixed", "Accent"}, {"Off", "Slice", "Hold", "Glide"},
    {"1", "2", "3", "4"},
};
const char* const groupNames[5] = {"TYPE", "PATTERN", "VEL", "EXPR", "OCT"};

// The segments of a group: after the label column, sharing the rest equally.
std::vector<juce::Rectangle<int>> rowSegments (juce::Rectangle<int> row, int labelWidth, int count, float s,
                                               juce::Rectangle<int>& label)
{
    // The label goes back through the reference parameter, while the cells are the return value.
    label = row.withWidth (labelWidth);
    const int x0 = row.getX () + labelWidth + (int) (4 * s);
    // Keeps at least 10 px for each cell. In a row too narrow for that, the cells run past its
    // right edge instead of collapsing.
    const int width = std::max (count * 10, row.getRight () - x0);
    std::vector<juce::Rectangle<int>> cells;

    for (int i = 0; i < count; ++i)
    {
        // Both edges are taken from the full width, multiplying before dividing, so neighbours
        // share an edge and rounding never adds up. A width of 100 over 3 cells gives edges 0, 33,
        // 66 and 100, so the last cell is one pixel wider.
        const int a = x0 + width * i / count, b = x0 + width * (i + 1) / count;
        cells.emplace_back (a, row.getY (), std::max (10, b - a), row.getHeight ());
    }

    return cells;
}
} // namespace

// Paints from the outside in: a faint glow, the body, the arc track, the value arc, the thumb and
// last the centre cap. Position runs from 0 to 1 and is mapped linearly onto the span from
// startAngle to endAngle.
void ArpDialog::ArpKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                      float position, float startAngle, float endAngle, juce::Slider&)
{
    const auto accent = Theme::get ().accent ();
    const float r = 0.42f * (float) std::min (width, height);
    const float cx = x + width / 2.0f, cy = y + height / 2.0f;
    g.setColour (accent.withAlpha ((juce::uint8) 0x0f));
    g.fillEllipse (cx - r - 6.0f, cy - r - 6.0f, 2.0f * (r + 6.0f), 2.0f * (r + 6.0f));
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xFF0E1220), 0.0f, cy - r, juce::Colour (0xFF060A12), 0.0f, cy + r, false));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colour (0xFF334155));
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.0f);

    // The arcs run 4 px inside the body's edge. With a 4 px stroke they cover 2 px on either side
    // of that radius and so stay within the body.
    const float ar = r - 4.0f;
    const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path track;
    track.addCentredArc (cx, cy, ar, ar, 0.0f, startAngle, endAngle, true);
    g.setColour (juce::Colour (0xFF1E293B));
    g.strokePath (track, stroke);
    const float angle = startAngle + position * (endAngle - startAngle);

    // At the knob's minimum the value arc has no length, so it is left out and just the track and
    // thumb show.
    if (angle - startAngle > 0.01f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, ar, ar, 0.0f, startAngle, angle, true);
        g.setGradientFill (juce::ColourGradient (darkerBy (accent, 0.2f), 0.0f, cy - ar, brighterBy (accent, 0.1f),
                                                 0.0f, cy + ar, false));
        g.strokePath (value, stroke);
    }

    // JUCE measures these angles clockwise from twelve o'clock, hence sine for x and minus cosine
    // for y. Angle 0 lands straight above the centre, on the same radius as the arcs.
    const juce::Point<float> thumb (cx + ar * std::sin (angle), cy - ar * std::cos (angle));
    g.setColour (accent.withAlpha ((juce::uint8) 0x4c));
    g.fillEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre (thumb));
    g.setColour (accent);
    g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (thumb));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (thumb));
    const float cap = 0.52f * r;
    g.setColour (juce::Colour (0xFF080C14));
    g.fillEllipse (cx - cap, cy - cap, 2.0f * cap, 2.0f * cap);
    g.setColour (juce::Colour (0xFF1E293B));
    g.drawEllipse (cx - cap, cy - cap, 2.0f * cap, 2.0f * cap, 1.0f);
}

// Sets up the knobs with their names and readouts, then the buttons and the two history callbacks.
// Nothing here calls updatePreview, so opening the window builds no notes.
ArpDialog::ArpDialog () : ToolDialog ("Arp")
{
    const char* const names[4] = {"Rate", "Gate", "Glide", "Swing"};
    // Minimum, maximum and starting value for each knob, in Knob enum order. The rate row holds
    // indexes into rateLabels, so its 3 means 1/8; the others are percentages.
    const double ranges[4][3] = {{0, 6, 3}, {5, 100, 80}, {0, 100, 35}, {0, 66, 0}};

    for (int i = 0; i < 4; ++i)
    {
        auto& knob = knobs[(size_t) i];
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setLookAndFeel (&knobLookAndFeel);
        // The range has to be in place before setValue below. A slider clamps to its current
        // range, and a gate of 80 would not fit JUCE's default of 0 to 10.
        knob.setRange (ranges[i][0], ranges[i][1], 1.0);
        knob.onValueChange = [this] { updatePreview (); };
        // Set quietly: the roll adds no arpeggio before the user's first change, so an untouched
        // Apply keeps the chord removed (an announced first value would preview by itself).
        knob.setValue (ranges[i][2], juce::dontSendNotification);
        addAndMakeVisible (knob);

        auto& name = knobNames[(size_t) i];
        name.setText (names[i], juce::dontSendNotification);
        name.setFont (appFont (13.0f));
        name.setColour (juce::Label::textColourId, juce::Colour (0xFFCBD5E1));
        name.setJustificationType (juce::Justification::centred);
        // Lets clicks on the label fall through to the window instead of stopping at the text.
        name.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (name);

        auto& value = knobValues[(size_t) i];
        value.setFont (appBoldFont (13.0f));
        value.setColour (juce::Label::textColourId, juce::Colour (0xFF94A3B8));
        value.setJustificationType (juce::Justification::centred);
        value.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (value);
    }

    // Written out by hand because the quiet setValue above never reaches updatePreview, which
    // normally fills these. They must agree with the third column of ranges.
    knobValues[0].setText ("1/8", juce::dontSendNotification);
    knobValues[1].setText ("80%", juce::dontSendNotification);
    knobValues[2].setText ("35%", juce::dontSendNotification);
    knobValues[3].setText ("0%", juce::dontSendNotification);

    applyButton.setGlowColour (juce::Colour (0xFF22C55E));
    cancelButton.setGlowColour (juce::Colour (0xFFEF4444));
    applyButton.onClick = [this] { apply (); };
    cancelButton.onClick = [this] { cancel (); };
    addAndMakeVisible (applyButton);
    addAndMakeVisible (cancelButton);

    // The values are listed in HistSnap's member order, with exprMode ahead of velocityMode. Both
    // are ints, so swapping them would still compile and would mix up the two rows on undo.
    history.capture = [this]
    {
        return HistSnap{knobs[0].getValue (),
                        knobs[1].getValue (),
                        knobs[2].getValue (),
                        knobs[3].getValue (),
                        noteType,
                        pattern,
                        exprMode,
                        velocityMode,
                        octaves,
                        seed};
    };
    history.restore = [this] (const HistSnap& snap) { restore (snap); };
}

// The knobs hold a bare pointer to knobLookAndFeel. It is declared after them and so destroyed
// first, which is why the pointers are cleared here.
ArpDialog::~ArpDialog ()
{
    for (auto& knob : knobs)
        knob.setLookAndFeel (nullptr);
}

// Reads the controls into a settings value without changing anything. Gate, glide and swing are
// percentages on the knobs and fractions in the settings, so a gate of 80 becomes 0.8.
ArpSettings ArpDialog::currentSettings () const
{
    const int r = (int) knobs[rateKnob].getValue ();
    // Holds the index within the seven table entries whatever the knob reports.
    const int index = r < 0 ? 0 : std::min (r, 6);
    ArpSettings settings;
    // Index 0 takes the real bar length: with barBeats at 3 the step is 3 beats. Index 3 reads 0.5
    // from the table.
    settings.stepBeats = index == 0 ? barBeats : rateSteps[index];
    settings.noteType = noteType;
    settings.gate = knobs[gateKnob].getValue () / 100.0;
    settings.pattern = pattern;
    settings.octaves = octaves;
    settings.exprMode = exprMode;
    settings.glide = knobs[glideKnob].getValue () / 100.0;
    settings.velocityMode = velocityMode;
    settings.swing = knobs[swingKnob].getValue () / 100.0;
    // The stored seed goes along unchanged, so moving a knob doesn't draw new random numbers. A
    // press on Rand in mouseDown picks a fresh one.
    settings.seed = seed;
    return settings;
}

// The common end of knob moves, cell presses and history steps. It marks the history even when no
// onPreview is set.
void ArpDialog::updatePreview ()
{
    history.markChanged ();
    const int r = (int) knobs[rateKnob].getValue ();
    knobValues[rateKnob].setText (rateLabels[r < 0 ? 0 : std::min (r, 6)], juce::dontSendNotification);

    for (const int k : {gateKnob, glideKnob, swingKnob})
        knobValues[(size_t) k].setText (juce::String ((int) knobs[(size_t) k].getValue ()) + "%",
                                        juce::dontSendNotification);

    // Builds from sourceNotes each time rather than from the last result, so successive changes
    // don't pile up on one another.
    auto notes = buildArpeggio (sourceNotes, currentSettings ());

    if (onPreview)
        onPreview (std::move (notes));
}

// Puts a snapshot back into the controls. The knobs are set without notification, otherwise each
// would run updatePreview while the cell values still belonged to the old state. One updatePreview
// at the end covers the whole change.
void ArpDialog::restore (const HistSnap& snap)
{
    // Same order as the Knob enum, since the loop below uses the position as the knob's index.
    const double values[4] = {snap.rate, snap.gate, snap.glide, snap.swing};

    for (int i = 0; i < 4; ++i)
        knobs[(size_t) i].setValue (values[i], juce::dontSendNotification);

    noteType = snap.noteType;
    pattern = snap.pattern;
    exprMode = snap.exprMode;
    velocityMode = snap.velocityMode;
    octaves = snap.octaves;
    seed = snap.seed;
    repaint ();
    updatePreview ();
}

// The base class gets its turn first, but its result is not used. The return value comes from this
// window's own history.
bool ArpDialog::stepHistory (bool redo)
{
    ToolDialog::stepHistory (redo);
    return redo ? history.redo () : history.undo ();
}

// The base class knows its own onPreview, not the one declared here that hides it, so this one has
// to be retired separately.
void ArpDialog::detachFromOwner ()
{
    ToolDialog::detachFromOwner ();
    retire (onPreview);
}

// Gives the index of the lit cell in a group, as paint needs it. Octaves are stored from 1 while
// cells count from 0, so 3 octaves light cell 2; the default branch stands for octGroup.
int ArpDialog::selectedOf (int group) const
{
    switch (group)
    {
        case typeGroup:
            return noteType;
        case patternGroup:
            return pattern;
        case velGroup:
            return velocityMode;
        case exprGroup:
            return exprMode;
        default:
            return octaves - 1;
    }
}

// Keeps the hovered cell of the three smaller groups, with -1 for none. The cursor test matches
// the title strip in mouseDown: with whole pixels, y up to 33 here is the same as y below 34
// there.
void ArpDialog::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (e.y <= 33 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    bool changed = false;

    // Type and pattern are left out because paint shows no hover state on the big rows.
    for (const int group : {velGroup, exprGroup, octGroup})
    {
        int index = -1;

        for (size_t i = 0; i < segments[(size_t) group].size (); ++i)
            if (segments[(size_t) group][i].contains (e.getPosition ()))
                index = (int) i;

        changed = changed || hovered[(size_t) group] != index;
        hovered[(size_t) group] = index;
    }

    // Mouse moves come in fast, so the window is redrawn just when the pointer enters or leaves a
    // cell.
    if (changed)
        repaint ();
}

// A press in the top 34 px starts a window drag and goes no further. Elsewhere the first cell
// containing the point takes the click, and the gaps between rows do nothing.
void ArpDialog::mouseDown (const juce::MouseEvent& e)
{
    if (e.y < 34)
    {
        dragging = true;
        dragger.startDraggingComponent (this, e);
        return;
    }

    for (int group = 0; group < 5; ++group)
    {
        const auto& cells = segments[(size_t) group];

        for (int i = 0; i < (int) cells.size (); ++i)
        {
            if (! cells[(size_t) i].contains (e.getPosition ()))
                continue;

            switch (group)
            {
                case typeGroup:
                    noteType = i;
                    break;
                case patternGroup:
                    pattern = i;
                    // Cell 5 is Rand. The seed is redrawn on each press, so pressing it again
                    // while it is already lit rolls another arrangement.
                    if (i == 5)
                        seed = juce::Random::getSystemRandom ().nextInt ();
                    break;
                case velGroup:
                    velocityMode = i;
                    break;
                case exprGroup:
                    exprMode = i;
                    break;
                default:
                    // Cell 0 stands for one octave; selectedOf takes the one off again.
                    octaves = i + 1;
                    break;
            }

            repaint ();
            updatePreview ();
            return;
        }
    }
}

// Moves the window just when the press began in the title strip, so dragging across cells leaves
// it in place.
void ArpDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}

void ArpDialog::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

// Lays everything out from the width and the UI scale, top to bottom, with y carrying the position
// from row to row. The rectangles and separator positions stored here are what paint and the mouse
// handlers use.
void ArpDialog::resized ()
{
    const float s = currentUiScale ();
    auto sc = [s] (double v) { return (int) (v * s); };
    const int w = getWidth ();
    const int k = sc (68), top = sc (54);

    for (int i = 0; i < 4; ++i)
    {
        // Centres the knobs in four equal columns. At width 480 and scale 1 the centres are 60,
        // 180, 300 and 420, and a 68 px knob in the first column starts at 26.
        const int left = w / 8 + (w / 4) * i - k / 2;
        knobs[(size_t) i].setBounds (left, top, k, k);
        knobNames[(size_t) i].setBounds (left - 10, top + k + 2, k + 20, sc (16));
        knobValues[(size_t) i].setBounds (left - 10, top + k + sc (16), k + 20, sc (14));
    }

    const int m = sc (12), labelWidth = sc (55), h = sc (26), halfGap = sc (10) / 2;
    const int mid = w / 2;
    // The half-width rows meet around the middle with a gap between them. At width 480 and scale
    // 1, left covers 12 to 235 and right covers 245 to 468.
    auto left = [&] (int y) { return juce::Rectangle<int> (m, y, mid - halfGap - m, h); };
    auto right = [&] (int y) { return juce::Rectangle<int> (mid + halfGap, y, w - m - mid - halfGap, h); };

    separatorY[0] = top + k + sc (36);
    int y = separatorY[0] + sc (8);
    segments[typeGroup] = rowSegments (left (y), labelWidth, 3, s, groupLabels[typeGroup]);
    segments[velGroup] = rowSegments (right (y), labelWidth, 3, s, groupLabels[velGroup]);
    separatorY[1] = y + h + sc (8);
    y = separatorY[1] + sc (8);
    segments[patternGroup] = rowSegments ({m, y, w - 2 * m, h}, labelWidth, 6, s, groupLabels[patternGroup]);
    separatorY[2] = y + h + sc (8);
    y = separatorY[2] + sc (8);
    segments[exprGroup] = rowSegments (left (y), labelWidth, 4, s, groupLabels[exprGroup]);
    segments[octGroup] = rowSegments (right (y), labelWidth, 4, s, groupLabels[octGroup]);
    separatorY[3] = y + h + sc (10);
    const int by = separatorY[3] + sc (10), bw = sc (100), bh = sc (34);
    cancelButton.setBounds (w - m - bw, by, bw, bh);
    applyButton.setBounds (w - m - 2 * bw - sc (6), by, bw, bh);

    const int needed = by + bh + sc (12);

    // setSize leads back into resized. The needed height doesn't depend on the current one, so the
    // second pass finds them equal and the recursion stops there.
    if (getHeight () != needed)
        setSize (w, needed);
}

// Draws the window from the geometry resized stored. It changes no state, so a control change
// needs no more than a repaint to show.
void ArpDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    auto sc = [s] (double v) { return (int) (v * s); };
    const int w = getWidth ();
    const auto accent = Theme::get ().accent ();
    const auto bounds = getLocalBounds ().toFloat ();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), 0.0f, 0.0f, juce::Colour (0xF2060A12), 0.0f,
                                             bounds.getHeight (), false));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    g.fillRect (5, 0, w - 10, 1);

    g.setFont (appBoldFont (20.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("Arpeggiate", 12, sc (4), w - 24, sc (26), juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0x40FFFFFF));

    // A grip of six dots, three columns by two rows, placed from the right edge so that it follows
    // the window's width.
    for (const float column : {36.0f, 28.0f, 20.0f})
        for (const float row : {12.0f, 18.0f})
            g.fillEllipse (w - column * s, row * s, 3.0f * s, 3.0f * s);

    g.setFont (appFont (11.0f));
    g.setColour (accent);
    g.drawText ("Select notes to arpeggiate  |  Live preview", 12, sc (32), w - 24, sc (14),
                juce::Justification::centredLeft, true);

    const int m = sc (12);

    // Separators 0, 1 and 3 are double accent lines; number 2, above the small rows, gets the
    // single faint line drawn after this loop.
    for (const int i : {0, 1, 3})
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x33));
        g.fillRect (m, separatorY[i], w - 2 * m, 1);
        g.fillRect (m, separatorY[i] + 2, w - 2 * m, 1);
    }

    g.setColour (juce::Colour (0x1AFFFFFF));
    g.fillRect (12, separatorY[2], w - 24, 1);

    for (int group = 0; group < 5; ++group)
    {
        // True for type and pattern. The test relies on these two coming first in the Group enum.
        const bool big = group <= patternGroup;
        g.setFont (big ? appFont (13.0f) : appBoldFont (10.5f));
        g.setColour (big ? accent : juce::Colour (0xFF64748B));
        g.drawText (groupNames[group], groupLabels[(size_t) group], juce::Justification::centredLeft, true);

        const auto& cells = segments[(size_t) group];

        // The cells are empty until the first layout, and front and back below must not be called
        // on an empty vector.
        if (cells.empty ())
            continue;

        const float corner = big ? 3.0f : 5.0f;

        // One shadow under the whole strip, set 2 px lower, rather than a shadow for each cell.
        if (big)
        {
            g.setColour (juce::Colour (0x40000000));
            g.fillRoundedRectangle (juce::Rectangle<float>::leftTopRightBottom (
                                        cells.front ().getX () + 0.5f, cells.front ().getY () + 2.0f,
                                        cells.back ().getRight () - 0.5f, cells.back ().getBottom () + 2.0f),
                                    4.0f);
        }

        const int selected = selectedOf (group);

        for (int i = 0; i < (int) cells.size (); ++i)
        {
            const auto r = cells[(size_t) i].toFloat ();
            const bool first = i == 0, last = i + 1 == (int) cells.size ();
            const bool isSelected = i == selected, isHovered = ! big && hovered[(size_t) group] == i;
            juce::Path shape;
            // The flags run top left, top right, bottom left, bottom right. The outer ends of the
            // strip are thus rounded while the inner edges stay square and join up.
            shape.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), corner, corner, first, last,
                                       first, last);

            if (isSelected)
            {
                const float topDark = big ? 0.1f : (isHovered ? 0.05f : 0.2f), bottomDark = big ? 0.4f : 0.55f;
                g.setGradientFill (juce::ColourGradient (darkerBy (accent, topDark), 0.0f, r.getY (),
                                                         darkerBy (accent, bottomDark), 0.0f, r.getBottom (), false));
            }
            else
            {
                g.setGradientFill (juce::ColourGradient (juce::Colour (isHovered ? 0xE0101828 : 0xE0080C14), 0.0f,
                                                         r.getY (), juce::Colour (0xF0040810), 0.0f, r.getBottom (),
                                                         false));
            }

            g.fillPath (shape);

            if (big)
            {
                // The highlight along the top edge is pulled in by 3 px at a rounded end, so it
                // doesn't stick out past the corner.
                const float x0 = r.getX () + (first ? 3.0f : 0.0f), x1 = r.getRight () - (last ? 3.0f : 0.0f);
                g.setColour (isSelected ? juce::Colours::white.withAlpha (0.18f) : juce::Colour (0x15FFFFFF));
                g.fillRect (juce::Rectangle<float> (x0, r.getY (), x1 - x0, isSelected ? 1.2f : 1.0f));
            }

            g.setColour (isSelected ? darkerBy (accent, 0.5f) : juce::Colour (0xFF475569));
            g.strokePath (shape, juce::PathStrokeType (0.8f));

            if (! last)
            {
                g.setColour (juce::Colours::black.withAlpha (0.5f));
                g.fillRect (juce::Rectangle<float> (r.getRight (), r.getY () + 2.0f, 1.0f, r.getHeight () - 4.0f));
            }

            const auto& text = groupTexts[group][i];
            const float fontHeight = big ? 14.0f : 13.0f;
            g.setFont (isSelected ? appBoldFont (fontHeight) : appFont (fontHeight));

            if (big)
            {
                g.setColour (juce::Colours::black.withAlpha (0.35f));
                g.drawText (text, r.translated (0.0f, 1.0f), juce::Justification::centred, false);
            }

            g.setColour (isSelected ? juce::Colours::white : juce::Colour (0xFF94A3B8));
            g.drawText (text, r, juce::Justification::centred, false);
        }
    }
}

} // namespace quirkstave
