/*
 * Paints the recording settings window and the small arm panel, and while painting stores the
 * rectangles that the press handlers test. Layout and hit areas therefore come from the same
 * numbers, and each paint clears the old areas before it sets new ones. The settings window also
 * carries state from paint to paint: its offset, its last frame and its measured height, which the
 * two wheel methods use to move it when it is larger than the roll. What is shown comes from the
 * app settings, the armed flags and a set of facts about the host.
 */
#include "gui/roll/RollRecordPanels.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roll/RollPanelHelpers.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/pointer/RecordArmClicks.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/SettingsModalClicks.h"
#include "model/CCAutomationLane.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
void drawCross (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, float thickness)
{
    // The inset is 30% of the width on every side, so a box 24 wide gets a cross 9.6 wide.
    const auto c = box.reduced (box.getWidth () * 0.3f);
    g.setColour (colour);
    g.drawLine (c.getX (), c.getY (), c.getRight (), c.getBottom (), thickness);
    g.drawLine (c.getRight (), c.getY (), c.getX (), c.getBottom (), thickness);
}

// Callers pass the font height without the interface scale, although they scale the rectangle. The
// colour is a raw ARGB value, and text that does not fit ends in an ellipsis.
void text (juce::Graphics& g, const juce::String& t, juce::Rectangle<float> area, float height, juce::uint32 colour,
           juce::Justification j = juce::Justification::centredLeft)
{
    g.setFont (makeUiFont (height));
    g.setColour (juce::Colour (colour));
    g.drawText (t, area, j, true);
}
} // namespace

RollRecordPanels::RollRecordPanels (RollPainter& painter, const RollPointerContext& c, SettingsModalClicks& modals,
                                    RecordArmClicks& arm)
    : ctx (c), settingsModals (modals), recordArm (arm)
{
    painter.registerPass (RollPainter::OwnerSlot::recArmPanel, armPanelPass);
    painter.registerPass (RollPainter::OwnerSlot::recordModal, recordModalPass);
}

RecordPanelFacts RollRecordPanels::currentFacts () const
{
    // A facts callback, when set, replaces the host query entirely. Otherwise only the fields
    // below are filled, and without a host everything keeps its defaults; MIDI activity, input
    // names and the bend range choice are not filled here in either case.
    if (facts)
        return facts ();
    RecordPanelFacts f;
    if (const auto* host = ctx.host ())
    {
        f.hasProcessor = true;
        f.isPlugin = host->isPlugin ();
        f.recordArmed = host->isRecordArmed ();
        f.effectiveBendRange = host->inputBendRange ();
        f.mpeOutput = host->outputMode () == OutputMode::mpe;
    }
    return f;
}

//============================================================================== the record modal
void RollRecordPanels::paintRecordModal (juce::Graphics& g)
{
    // On the first paint lastFrame is empty, so the frame's position is not mistaken for a drag.
    // Later, a frame moved from (100, 50) to (120, 50) adds (20, 0) to the offset.
    auto& record = settingsModals.record;
    // A drag of the top strip moved the frame the press handler holds: the offset follows it.
    if (! lastFrame.isEmpty () && record.frame.getTopLeft () != lastFrame.getTopLeft ())
        offset += record.frame.getTopLeft () - lastFrame.getTopLeft ();

    mouse = ctx.surface.getMouseXYRelative ().toFloat ();
    const auto& settings = AppSettings::instance ();
    const auto f = currentFacts ();
    const float s = currentUiScale (settings);
    const auto accent = Theme::get ().accent (), live = Theme::get ().playColour ();
    const float RW = (float) ctx.surface.getWidth (), RH = (float) ctx.surface.getHeight ();

    g.setColour (juce::Colour (0xcc0a0f1a));
    g.fillRect (ctx.surface.getLocalBounds ().toFloat ());

    // Until a paint has measured the content, the height is taken as 760 scaled units.
    const float W = 736.0f * s, H = mpeRecordPanelHeight > 1.0f ? mpeRecordPanelHeight : 760.0f * s;
    // Wider than the roll (a large interface scale), it opens with its left edge showing and a
    // sideways wheel or its top strip moves it, so its right column and its cross can be reached.
    const float widest = RW - W - 4.0f;
    // With W 736, a roll 1000 wide gives widest 260 and a centred x of 132. A roll 600 wide gives
    // widest -140, so x runs from 4 down to -140, which is an offset of 0 to -144.
    const float x = widest >= 4.0f ? juce::jlimit (4.0f, widest, (RW - W) / 2.0f + offset.x)
                                   : juce::jlimit (widest, 4.0f, 4.0f + offset.x);
    // Taller than the roll, it opens with its top showing and the wheel or its top strip lifts it,
    // so "Done" and the last rows can be reached.
    const float lowest = RH - H - 4.0f;
    const float y = lowest >= 4.0f ? juce::jlimit (4.0f, lowest, (RH - H) / 2.0f + offset.y)
                                   : juce::jlimit (lowest, 4.0f, 4.0f + offset.y);
    const juce::Rectangle<float> panel (x, y, W, H);
    // The rectangles are drawn afresh; what the press handler holds stays.
    const bool moving = record.moving;
    const int held = record.heldSlider;
    const auto grab = record.grab;
    // Clearing everything matters because some controls are not drawn in every mode: their
    // rectangles then stay empty instead of keeping the place of an earlier paint.
    record = {};
    record.moving = moving, record.heldSlider = held, record.grab = grab;
    // Both frames start out equal, so any difference at the next paint is what was moved in
    // between.
    record.frame = lastFrame = panel;

    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xf2141418), 0.0f, y, juce::Colour (0xf2080c10), 0.0f, y + H, false));
    g.fillRoundedRectangle (panel, 6.0f * s);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (panel, 6.0f * s, 1.0f);
    g.setColour (juce::Colour (0x12ffffff));
    g.fillRect (juce::Rectangle<float> (x + 6.0f * s, y + 1.0f, W - 12.0f * s, 1.0f));

    // Header.
    const float top = y + 18.0f * s;
    const juce::Rectangle<float> dot (x + 24.0f * s, top + 7.0f * s, 10.0f * s, 10.0f * s);
    g.setColour (juce::Colour (0x50d92626));
    g.drawEllipse (dot.withSizeKeepingCentre (16.0f * s, 16.0f * s), 1.2f);
    g.setColour (juce::Colour (0xffd92626));
    g.fillEllipse (dot);
    g.setFont (displayFont (18.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("Recording", juce::Rectangle<float> (x + 46.0f * s, top, 300.0f * s, 24.0f * s),
                juce::Justification::centredLeft, false);
    const juce::Rectangle<float> cross (x + W - 42.0f * s, y + 16.0f * s, 24.0f * s, 24.0f * s);
    // The cross and the "Done" button share this array, as entries 0 and 1.
    record.closeBoxes[0] = cross;
    drawCross (g, cross, cross.contains (mouse) ? juce::Colours::white : juce::Colour (0xff94a3b8), 1.6f * s);

    // The MIDI card.
    const float innerX = x + 24.0f * s, innerW = W - 48.0f * s;
    const juce::Rectangle<float> card (innerX, top + 44.0f * s, innerW, 44.0f * s);
    g.setColour (juce::Colour (0xe0080c14));
    g.fillRoundedRectangle (card, 4.0f * s);
    g.setColour (juce::Colour (0xff3d4a60));
    g.drawRoundedRectangle (card, 4.0f * s, 0.8f);
    // A negative time counts as no input at all. At 1999 ms the lamp is still lit, at 2000 ms it
    // is off.
    const bool receiving = f.msSinceMidiInput >= 0.0 && f.msSinceMidiInput < 2000.0;
    g.setColour (receiving ? live : juce::Colour (0xff475569));
    g.fillEllipse (
        juce::Rectangle<float> (9.0f * s, 9.0f * s).withCentre ({card.getX () + 14.0f * s, card.getCentreY ()}));
    const juce::String inputState (receiving ? "Receiving MIDI" : "Waiting for MIDI");
    const auto names = f.directInputNames.joinIntoString (", ");
    juce::String line1, line2;
    bool warn = false;
    // Inside a plugin the host's MIDI comes first and a warning shows when it is ignored. In every
    // other case, also without a processor, the enabled inputs are what counts, and having none is
    // the warning.
    if (f.hasProcessor && f.isPlugin)
    {
        line1 = f.ignoreHostMidi ? "DAW MIDI: ignored" : "DAW MIDI: on (keys / piano roll pass through)";
        warn = f.ignoreHostMidi;
        line2 = names.isNotEmpty () ? "Also direct: " + names : inputState;
    }
    else
    {
        warn = names.isEmpty ();
        line1 = warn ? juce::String ("No MIDI inputs enabled") : "Inputs: " + names;
        line2 = inputState;
    }
    // The text ends 138 scaled units before the panel's right edge and the button starts at 132,
    // which leaves a gap of 6.
    const float textX = x + 50.0f * s, textW = W - 188.0f * s;
    text (g, line1, {textX, card.getY () + 6.0f * s, textW, 16.0f * s}, 11.0f, warn ? 0xfff59e0b : 0xffe2e8f0);
    text (g, line2, {textX, card.getY () + 23.0f * s, textW, 14.0f * s}, 9.5f, 0xff7c8aa0);
    const juce::Rectangle<float> midiButton (card.getRight () - 8.0f * s - 100.0f * s, card.getCentreY () - 12.0f * s,
                                             100.0f * s, 24.0f * s);
    record.midiSettings = midiButton;
    const bool midiHover = midiButton.contains (mouse);
    g.setColour (midiHover ? accent : juce::Colour (0xff1a2230));
    g.fillRoundedRectangle (midiButton, 4.0f * s);
    g.setColour (juce::Colour (0xff475569));
    g.drawRoundedRectangle (midiButton, 4.0f * s, 0.8f);
    text (g, "MIDI Settings", midiButton, 10.5f, midiHover ? 0xffffffff : 0xffe2e8f0, juce::Justification::centred);

    // Two columns.
    const float columnsTop = card.getY () + 60.0f * s, columnW = (W - 48.0f * s - 28.0f * s) / 2.0f;
    std::vector<juce::Rectangle<float>> cells;
    // The rows object keeps a running y that its draw calls move down, so the order of the calls
    // is the order on screen. Both columns start at the same height and run independently.
    RecordRows left{g, innerX, columnW, columnsTop, s, mouse, accent};
    left.drawRecordHeading ("RECORD EXPRESSION");
    const auto& armed = recordArm.armed;
    // Pitch is always lit. The others follow the armed flags, which the arm panel shows too, so
    // both windows agree.
    const std::vector<bool> lit{true, armed[RecordArmClicks::pressure], armed[RecordArmClicks::slide],
                                armed[RecordArmClicks::pan]};
    left.drawRecordSegments ({"Pitch", "Pressure", "Slide", "Pan"}, -1, cells, &lit);
    // Pitch gets no switch, so the cells are shifted by one: switch 0 is cell 1, Pressure.
    for (size_t i = 0; i < 3; ++i)
        record.expressionSwitches[i] = cells[i + 1];

    left.drawRecordHeading ("PITCH BEND RANGE");
    const int choice = f.bendRangeChoice;
    // Any range other than 24, 48 or 96 selects the Auto segment, whose label shows the host's
    // effective range, or 48 when there is no processor.
    const int chosen = choice == 24 ? 1 : choice == 48 ? 2 : choice == 96 ? 3 : 0;
    const int autoRange = f.hasProcessor ? f.effectiveBendRange : 48;
    left.drawRecordSegments ({"Auto (" + juce::String (autoRange) + ")", "24st", "48st", "96st"}, chosen, cells);
    // The cells vector is reused by the next row of segments, so its rectangles must be copied out
    // before that.
    std::copy (cells.begin (), cells.end (), record.bendRanges.begin ());
    text (g, "Match your controller - Seaboard, Osmose and Push 3 use 48st",
          {innerX, left.y - 10.0f * s, columnW, 14.0f * s}, 10.0f, 0xff94a3b8);
    // The hint was drawn 10 units up, into the gap below the segments. At scale 1 with y at 200 it
    // covers 190 to 204, and the next heading starts at 210.
    left.y += 10.0f * s;

    left.drawRecordHeading ("CAPTURE");
    const bool highSample = settings.mpeHighSampleRecording;
    left.drawRecordSegments ({"Standard", "High sample"}, highSample ? 1 : 0, cells);
    std::copy (cells.begin (), cells.end (), record.capture.begin ());
    text (g,
          highSample ? "~3x denser event capture, kept almost verbatim - heavy on purpose"
                     : "Throttled event capture - the take is then reduced below",
          {innerX, left.y - 10.0f * s, columnW, 14.0f * s}, 10.0f, 0xff94a3b8);
    left.y += 10.0f * s;

    RecordRows right{g, innerX + columnW + 28.0f * s, columnW, columnsTop, s, mouse, accent};
    right.drawRecordHeading ("SIMPLIFY TAKES");
    // High sample bypasses the reduction, so the mode segments and strength sliders are not drawn
    // and have no hit areas.
    if (highSample)
    {
        text (g, "Bypassed - High sample keeps every event (~0.2 cent tolerance).",
              {right.x, right.y, columnW, 16.0f * s}, 10.0f, 0xff94a3b8);
        text (g, "Set Capture to Standard to reduce takes.", {right.x, right.y + 16.0f * s, columnW, 16.0f * s}, 10.0f,
              0xff94a3b8);
        right.y += 40.0f * s;
    }
    else
    {
        // The mode indexes modeLines below, so a stored value outside 0 to 2 must be clamped: 7 is
        // treated as 2, "Off".
        const int mode = juce::jlimit (0, 2, settings.recordSimplifyMode);
        right.drawRecordSegments ({"Musical", "Geometric", "Off"}, mode, cells);
        std::copy (cells.begin (), cells.end (), record.simplifyModes.begin ());
        static const char* modeLines[] = {"Keeps holds flat, vibrato peaks and on-beat landmarks",
                                          "Plain shape-preserving reduction (Douglas-Peucker)",
                                          "Ships every raw sample - heavy, for forensic capture"};
        text (g, modeLines[mode], {right.x, right.y - 10.0f * s, columnW, 14.0f * s}, 10.0f, 0xff94a3b8);
        right.y += 10.0f * s;
        // "Off" has no strength, so both sliders are left out.
        if (mode != 2)
        {
            const float pitch = settings.recordSimplifyStrength, expr = settings.recordSimplifyStrengthExpr;
            // The slider is logarithmic: strength 0 gives 0.8, shown as 1 cent, 0.5 gives about
            // 2.5, shown as 3, and 1 gives 8.
            const int cents = juce::roundToInt (0.8 * std::pow (10.0, (double) pitch));
            record.strengthSliders[0] =
                right.drawRecordSliderRow ("Pitch", pitch,
                                           juce::String ((int) (100.0f * pitch)) + "% - keeps pitch detail above ~"
                                               + juce::String (cents) + " cents");
            record.strengthSliders[1] = right.drawRecordSliderRow (
                "Expression", expr, juce::String ((int) (100.0f * expr)) + "% - pressure / slide / pan lanes");
        }
    }

    right.drawRecordHeading ("LFO CAPTURE");
    // Not scaled yet; each use multiplies it by s.
    constexpr float rowH = 30.0f;
    record.captureLfos =
        right.drawRecordCheckRow (settings.recordCaptureLFOs, "Replace performed vibrato with editable LFOs",
                                  "Converts when an LFO reproduces the gesture (sine or triangle)", rowH * s);
    record.preserveFineTuning = right.drawRecordCheckRow (
        settings.preserveFineTuning, "Preserve fine tuning (JI / EDO / microtonal)",
        "Cleanup keeps deliberate detunes instead of snapping levels to the nearest semitone", rowH * s);

    // The timing offset.
    {
        const float rowY = right.y, bh = 28.0f * s;
        text (g, "Record timing offset", {right.x, rowY, columnW - 140.0f * s, bh}, 12.0f, 0xffe2e8f0);
        // The three boxes are laid out from the right edge inwards. They take 26 + 84 + 26 = 136
        // of the 140 units kept free beside the label.
        const float end = right.x + columnW;
        const juce::Rectangle<float> plus (end - 26.0f * s, rowY, 26.0f * s, bh);
        const juce::Rectangle<float> value (plus.getX () - 84.0f * s, rowY, 84.0f * s, bh);
        const juce::Rectangle<float> minus (value.getX () - 26.0f * s, rowY, 26.0f * s, bh);
        record.offsetMinus = minus, record.offsetPlus = plus;
        for (const auto& [box, label] : {std::pair{minus, "-"}, std::pair{plus, "+"}})
        {
            g.setColour (box.contains (mouse) ? accent : juce::Colour (0xff1a2230));
            g.fillRoundedRectangle (box, 3.0f * s);
            text (g, label, box, 14.0f, 0xffe2e8f0, juce::Justification::centred);
        }
        const int ms = settings.recordOffsetMs;
        g.setColour (ms != 0 ? accent.withAlpha (0.55f) : juce::Colour (0xff475569));
        g.drawRoundedRectangle (value.reduced (1.0f), 3.0f * s, 1.0f);
        // Only the plus has to be added, as a negative number brings its own sign: 40 reads "+40
        // ms", -40 reads "-40 ms" and 0 reads "0 ms".
        text (g, (ms > 0 ? "+" : "") + juce::String (ms) + " ms", value, 12.0f, ms != 0 ? 0xffffffff : 0xff7c8aa0,
              juce::Justification::centred);
        text (g, "Most players hit 30-80 ms early on a click; + shifts recorded notes later",
              {right.x, rowY + bh + 3.0f * s, columnW, 12.0f * s}, 9.0f, 0xff7c8aa0);
        // The hint ends 43 units below the row's top and the next heading starts at 52, both at
        // scale 1.
        right.y = rowY + bh + 24.0f * s;
    }

    right.drawRecordHeading ("COUNT-IN");
    record.countIn =
        right.drawRecordCheckRow (settings.recordCountIn, "4 beats of click before the take", {}, rowH * s);
    record.rawAndSimplified = right.drawRecordCheckRow (
        settings.recordRawAndSimplified, "Record raw and simplified",
        "Adds the untouched take as a silent red ghost - heavy curves, bigger sketches. Off after restart.", 40.0f * s);

    // Footer.
    const juce::Rectangle<float> done (x + W - 24.0f * s - 96.0f * s, y + H - 24.0f * s - 36.0f * s, 96.0f * s,
                                       36.0f * s);
    record.closeBoxes[1] = done;
    g.setColour (done.contains (mouse) ? accent.brighter (0.25f) : accent);
    g.fillRoundedRectangle (done, 4.0f * s);
    text (g, "Done", done, 13.0f, 0xffffffff, juce::Justification::centred);
    const juce::Rectangle<float> status (x + 24.0f * s, done.getY (), W - 170.0f * s, 36.0f * s);
    text (g, "Status: ", status, 11.0f, 0xff94a3b8);
    // The state is drawn straight after the word "Status: ", so this width must be measured with
    // the same font height as the word was drawn in.
    const float statusW = makeUiFont (11.0f).getStringWidthFloat ("Status: ");
    if (f.recordArmed)
    {
        // Drawn directly because live is a Colour, while the helper takes a raw ARGB value.
        g.setFont (makeUiFont (11.0f));
        g.setColour (live);
        g.drawText ("ARMED - play your controller to record", status.withTrimmedLeft (statusW),
                    juce::Justification::centredLeft, true);
    }
    else
        text (g, "Ready - arm RECORD to capture", status.withTrimmedLeft (statusW), 11.0f, 0xff64748b);

    // The panel fits its content from the next paint on.
    const float needed = juce::jlimit (200.0f * s, 1500.0f * s, 72.0f * s + juce::jmax (left.y, right.y) - y);
    // The new height asks for one more paint. That paint measures the same content again, so the
    // difference falls within the tolerance and the repaints stop.
    if (std::abs (needed - mpeRecordPanelHeight) > 1.0f)
    {
        mpeRecordPanelHeight = needed;
        ctx.surface.repaint ();
    }
}

void RollRecordPanels::wheel (float deltaY)
{
    const float H = mpeRecordPanelHeight, RH = (float) ctx.surface.getHeight ();
    const float lowest = RH - H - 4.0f;
    // Nothing to scroll before the first measurement or while the whole panel fits.
    if (H <= 1.0f || lowest >= 4.0f)
        return;
    const float s = currentUiScale (AppSettings::instance ());
    // The inner limit first pulls in an offset that lies beyond the range, so the wheel responds
    // at once. With a roll 600 high and a panel of 760 the range is -168 to 0: an offset of -300
    // becomes -168, and a deltaY of 0.5 at scale 1 makes it -138.
    offset.y = juce::jlimit (lowest - 4.0f, 0.0f, juce::jlimit (lowest - 4.0f, 0.0f, offset.y) + 60.0f * s * deltaY);
    ctx.surface.repaint ();
}

bool RollRecordPanels::wheelSideways (float delta)
{
    // The width comes from the last painted frame. Before the first paint it is zero and the
    // gesture is reported as unused.
    const float W = lastFrame.getWidth (), RW = (float) ctx.surface.getWidth ();
    const float widest = RW - W - 4.0f;
    if (W <= 1.0f || widest >= 4.0f)
        return false;
    const float s = currentUiScale (AppSettings::instance ());
    // Limited twice like the vertical offset. The range ends at widest - 4 because the paint adds
    // the margin of 4 back.
    offset.x = juce::jlimit (widest - 4.0f, 0.0f, juce::jlimit (widest - 4.0f, 0.0f, offset.x) + 60.0f * s * delta);
    ctx.surface.repaint ();
    return true;
}

//============================================================================== the arm panel
void RollRecordPanels::paintArmPanel (juce::Graphics& g)
{
    mouse = ctx.surface.getMouseXYRelative ().toFloat ();
    auto& arm = recordArm;
    // Cleared before the early return, so a closed panel leaves no hit areas behind.
    arm.hits.clear ();
    arm.frame = arm.closeBox = {};
    // The panel hangs from the chip, so without painted chip bounds there is nowhere to put it.
    const auto chip = ctx.painted.recArmChipBounds;
    if (! ctx.panels.recArmPanelOpen || chip.isEmpty ())
        return;

    // One line of the panel. Kind and id travel with the hit area: kind 0 is the notes row, 1 an
    // expression with its index, 2 a CC lane with its id and 3 a parameter lane, which is not
    // clickable. Kind 4 is used for the suggestions further down.
    struct Row
    {
        juce::String label, sublabel;
        bool armed = false, indented = false, clickable = false;
        int kind = 0, id = 0;
        bool heading = false;
    };
    std::vector<Row> rows;
    const auto f = currentFacts ();
    const bool notes = arm.armed[RecordArmClicks::notes];
    rows.push_back (
        {"Notes", notes ? (f.mpeOutput ? "MPE" : "Pitch wheel") : "overdub - no notes", notes, false, true, 0, 0});
    // The expressions are offered only when notes are recorded and the output is MPE.
    if (f.mpeOutput && notes)
    {
        const char* names[] = {"Pitch bend", "Pressure", "Slide (CC74)", "Pan (CC10)"};
        // The names must stay in the order of the armed flags, which are read by counting up from
        // pitchBend.
        for (int i = 0; i < 4; ++i)
            rows.push_back ({names[i], {}, arm.armed[(size_t) (RecordArmClicks::pitchBend + i)], true, true, 1, i});
    }
    rows.push_back ({"CC LANES", {}, false, false, false, 2, -2, true});
    const auto& lanes = ctx.view.lanes;
    for (const auto& lane : lanes)
    {
        // Values below -999 mark plugin parameters, which are listed with an explanation but
        // cannot be armed.
        if (lane.cc < -999)
            rows.push_back ({lane.name.isNotEmpty () ? lane.name : juce::String ("Parameter"),
                             "not recordable - map it to a CC", false, false, false, 3, lane.id});
        else
            rows.push_back ({lane.name.isNotEmpty () ? lane.name : "CC " + juce::String (lane.cc),
                             {},
                             arm.isLaneArmed (lane.id),
                             false,
                             true,
                             2,
                             lane.id});
    }
    if (lanes.empty ())
        rows.push_back ({"No CC lanes yet", {}, false, false, false, 2, -1});

    // Each suggestion pairs a name with a lane's cc value; pitch bend and aftertouch use the
    // negative values -1 and -2.
    static const std::pair<const char*, int> suggestions[] = {
        {"Mod Wheel", 1}, {"Pitch Bend", -1}, {"Aftertouch", -2}, {"Expression", 11}, {"Breath", 2}, {"Sustain", 64}};
    std::vector<std::pair<const char*, int>> offered;
    // A suggestion is dropped as soon as some lane already has its cc value.
    for (const auto& suggestion : suggestions)
        if (std::none_of (lanes.begin (), lanes.end (), [&] (const auto& l) { return l.cc == suggestion.second; }))
            offered.push_back (suggestion);

    const float s = currentUiScale ();
    const float r = 20.0f * s, p = 12.0f * s, w = 250.0f * s;
    const int k = (int) offered.size ();
    // Suggestions stand in two columns, so the row count is rounded up: 5 of them need (5 + 1) / 2
    // = 3 rows.
    const float S = k > 0 ? 15.0f * s + (float) ((k + 1) / 2) * r : 0.0f;
    // The height is computed before anything is drawn and must match the steps below. At scale 1,
    // three rows and six suggestions give 60 + 22 + 12 + 75 + 15 + 12 = 196.
    const float h = (float) rows.size () * r + 22.0f * s + p + S + 15.0f * s + p;
    const float keysEdge = (float) ctx.view.geometry.keysWidth + 4.0f;
    // The panel lines up with the chip's right edge and keeps 4 pixels from the roll's. The outer
    // limit wins in a narrow roll, so the keys column stays uncovered.
    const float x =
        juce::jmax (keysEdge, juce::jmin (chip.getRight () - w, (float) ctx.surface.getWidth () - w - 4.0f));
    const float y = chip.getBottom () + 6.0f;
    const juce::Rectangle<float> panel (x, y, w, h);
    arm.frame = panel;

    const auto accent = Theme::get ().accent ();
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xf20e1220), 0.0f, y, juce::Colour (0xf2060a12), 0.0f, y + h, false));
    g.fillRoundedRectangle (panel, 6.0f * s);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (panel, 6.0f * s, 1.0f);

    g.setFont (displayFont (12.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("Armed for recording", juce::Rectangle<float> (x + p, y + 7.0f * s, w - 2.0f * p, 16.0f * s),
                juce::Justification::centredLeft, false);
    arm.closeBox = {x + w - p - 14.0f * s, y + 7.0f * s, 14.0f * s, 14.0f * s};
    drawCross (g, arm.closeBox, juce::Colour (arm.closeBox.contains (mouse) ? 0xffef4444 : 0xff64748b), 1.4f * s);

    float rowY = y + 7.0f * s + 22.0f * s;
    for (const auto& row : rows)
    {
        // The clickable area reaches half a padding beyond the text on both sides.
        const juce::Rectangle<float> area (x + p / 2.0f, rowY, w - p, r);
        if (row.heading)
        {
            text (g, row.label, {x + p, rowY, w - 2.0f * p, r}, 9.0f, 0xff64748b);
            rowY += r;
            // Headings skip the box, the tick and the hit area, but still take up a full row.
            continue;
        }
        const float boxX = x + p + (row.indented ? 14.0f * s : 0.0f);
        const juce::Rectangle<float> box (boxX, rowY + (r - p) / 2.0f, p, p);
        g.setColour (juce::Colour (0xff475569));
        g.drawRoundedRectangle (box, 2.0f * s, 1.0f);
        if (row.armed && row.clickable)
        {
            g.setColour (accent.withAlpha (0.25f));
            g.fillRoundedRectangle (box, 2.0f * s);
        }
        if (row.armed)
        {
            juce::Path tick;
            tick.startNewSubPath (box.getX () + 0.24f * p, box.getY () + 0.52f * p);
            tick.lineTo (box.getX () + 0.44f * p, box.getY () + 0.72f * p);
            tick.lineTo (box.getX () + 0.78f * p, box.getY () + 0.28f * p);
            g.setColour (row.clickable ? accent : juce::Colour (0xff64748b));
            g.strokePath (tick, juce::PathStrokeType (1.6f * s));
        }
        const juce::uint32 labelColour = ! row.clickable ? 0xff6b7686 : row.armed ? 0xffffffff : 0xff94a3b8;
        text (g, row.label, {box.getRight () + 6.0f * s, rowY, w - (box.getRight () - x) - p, r}, 11.0f, labelColour);
        if (row.sublabel.isNotEmpty ())
            text (g, row.sublabel, {x + p, rowY, w - 2.0f * p, r}, 9.0f, 0xff64748b, juce::Justification::centredRight);
        // Rows that cannot be armed add no hit area, so their ids never reach the press handler.
        if (row.clickable)
            arm.hits.push_back ({area, row.kind, row.id});
        rowY += r;
    }

    if (k > 0)
    {
        text (g, "ADD + ARM A LANE", {x + p, rowY, w - 2.0f * p, 15.0f * s}, 9.0f, 0xff64748b);
        rowY += 15.0f * s;
        // At scale 1 this is (250 - 24 - 6) / 2 = 110 for each chip.
        const float chipW = (w - 2.0f * p - 6.0f * s) / 2.0f;
        for (int i = 0; i < k; ++i)
        {
            // The remainder picks the column and the integer division the row: i = 3 lands in the
            // right column of the second row.
            const juce::Rectangle<float> cell (x + p + (float) (i % 2) * (chipW + 6.0f * s), rowY + (float) (i / 2) * r,
                                               chipW, r - 3.0f);
            const bool hover = cell.contains (mouse);
            g.setColour (hover ? accent.withAlpha (0.35f) : juce::Colour (0xff1a2230));
            g.fillRoundedRectangle (cell, 4.0f * s);
            g.setColour (juce::Colour (0xff475569));
            g.drawRoundedRectangle (cell, 4.0f * s, 0.8f);
            text (g, juce::String ("+ ") + offered[(size_t) i].first, cell, 10.0f, 0xffe2e8f0,
                  juce::Justification::centred);
            // Here the id is the cc value of a lane still to be added, not the id of an existing
            // lane.
            arm.hits.push_back ({cell, 4, offered[(size_t) i].second});
        }
        rowY += (float) ((k + 1) / 2) * r;
    }
    // Placed from the panel's bottom edge, in the 15 units and the padding that the height keeps
    // free for it.
    text (g, "Right-click the chip: capture + reduction settings",
          {x + p, y + h - p - 15.0f * s, w - 2.0f * p, 15.0f * s}, 9.0f, 0xff64748b);
}

} // namespace quirkstave
