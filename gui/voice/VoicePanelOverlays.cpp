// The painted parts of the pages: the OUT page's capture cells, the ROUTES page's live route rows
// and the FILE strip of a loaded audio file.
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "voice/VoiceProfile.h"

namespace quirkstave
{

namespace
{
// Asks the theme on each call and keeps no copy, so the next repaint shows whatever accent the
// theme then holds.
juce::Colour accent ()
{
    return Theme::get ().accent ();
}

// Marks the route being learned in the ROUTES rows and the loop range in the file strip.
const juce::Colour amber (0xffeab308);

/** Each route's own colour, in route order. */
juce::Colour routeColour (int route) noexcept
{
    // Needs one entry per route. With fewer initialisers than numRoutes the rest would be zero,
    // which is fully transparent, so those routes would paint nothing in their own colour.
    static constexpr juce::uint32 colours[VoiceEngine::numRoutes] = {0xff22c55e, 0xff38bdf8, 0xfff97316, 0xffa78bfa,
                                                                     0xffeab308, 0xff06b6d4, 0xffef4444, 0xffec4899,
                                                                     0xff14b8a6, 0xfff43f5e, 0xfffbbf24};
    // The clamp keeps the table read in range: -1 gets the first colour and numRoutes gets the
    // last.
    return juce::Colour (colours[juce::jlimit (0, VoiceEngine::numRoutes - 1, route)]);
}
} // namespace

// Draws one cell per kind of capture, combining two independent settings: monitoring from the
// voice options and recording from the host. Either one lights the cell, and the word in it tells
// which.
void VoicePanelPainter::paintCaptureCells (juce::Graphics& g)
{
    // The order is shared with the flags chosen below and with the index passed to
    // recordsCapture(), so all three must change together.
    static const char* const names[] = {"Notes", "Expression", "Trigger hits"};
    const auto& o = panel.host.voiceOptions ();
    // The first cell stands for the whole row: if the layout left it empty, none of the three is
    // drawn.
    if (panel.layout.captureCells[0].isEmpty ())
        return;
    for (int i = 0; i < 3; ++i)
    {
        const auto cell = panel.layout.captureCells[(size_t) i];
        const bool monitor = i == 0 ? o.monNotes : i == 1 ? o.monExpr : o.monTrigs;
        const bool record = panel.host.recordsCapture (i);
        const bool on = monitor || record;
        const auto area = cell.toFloat ();
        g.setColour (on ? accent ().withAlpha (0.16f) : juce::Colour (0x10ffffff));
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (on ? accent ().withAlpha (0.55f) : juce::Colour (0xff2a3240));
        // A one-pixel stroke is centred on its outline, so moving in by half a pixel keeps it
        // inside the cell and on whole pixels.
        g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);
        auto inner = cell.reduced (panel.px (6), panel.px (2));
        g.setFont (appFont (9.0f));
        g.setColour (juce::Colours::white.withAlpha (0.45f));
        // Taking the name's strip off the top of inner leaves the remainder for the state word
        // drawn below.
        g.drawText (names[i], inner.removeFromTop (panel.px (10)), juce::Justification::centredLeft, true);
        g.setFont (appBoldFont (10.0f));
        g.setColour (juce::Colours::white.withAlpha (on ? 1.0f : 0.4f));
        // The case with both flags must be tested first, since monitor alone would match it too
        // and hide the recording.
        g.drawText (record && monitor ? "Both"
                    : monitor         ? "Monitor"
                    : record          ? "Record"
                                      : "Off",
                    inner, juce::Justification::centredLeft, true);
    }
}

// Works with two indices. A row is a place on screen and picks the layout rectangles, while k is
// the route shown there, taken from routeSlots(), and picks the engine values and the colour. With
// slots {4, 1}, row 0 shows route 4. Mixing the two would show one route's values in another's
// row.
void VoicePanelPainter::paintRouteRows (juce::Graphics& g)
{
    auto& engine = panel.host.voiceEngine ();
    const auto slots = panel.routeSlots ();
    // The hint needs both an empty slot list and a rectangle from the layout. The code then
    // carries on, and the row loop simply has nothing to run over.
    if (slots.empty () && ! panel.layout.emptyRoutes.isEmpty ())
    {
        g.setFont (appFont (11.0f));
        g.setColour (juce::Colour (0xff64748b));
        g.drawFittedText ("No routes yet. Add one to send part of your voice - loudness, pitch, vowel - to a synth "
                          "parameter.",
                          panel.layout.emptyRoutes.reduced (panel.px (4), 0), juce::Justification::centredLeft, 2,
                          1.0f);
    }
    // Restores the clip region on return, so the list's clipping does not reach whatever is
    // painted next.
    juce::Graphics::ScopedSaveState state (g);
    // A row scrolled partly out of the list is cut at the list's edge instead of painting over its
    // surroundings.
    if (! panel.layout.routeList.isEmpty ())
        g.reduceClipRegion (panel.layout.routeList);
    // The second bound keeps row below numRoutes even if the slot list were longer.
    for (int row = 0; row < (int) slots.size () && row < VoiceEngine::numRoutes; ++row)
    {
        const auto area = panel.layout.routeRows[(size_t) row];
        const int k = slots[(size_t) row];
        // Skips rows the layout gave no room, and rejects a slot outside the route range before k
        // indexes the engine's arrays.
        if (area.isEmpty () || k < 0 || k >= VoiceEngine::numRoutes)
            continue;
        const auto c = routeColour (k);
        const auto r = area.toFloat ();
        const bool selected = k == panel.routing.selectedRoute;
        // Selection follows the route and hover follows the row, so the hover highlight stays
        // under the pointer when the order of the routes changes.
        VoiceStyle::drawCard (g, r, selected, row == panel.routing.hoveredRouteRow, c);
        if (selected)
        {
            g.setColour (c.withAlpha (0.1f));
            g.fillRoundedRectangle (r.reduced (1.0f), 2.0f);
        }
        g.setColour (c.withAlpha (selected ? 0.95f : 0.35f));
        g.fillRoundedRectangle (r.getX () + 2.0f, r.getY () + 2.0f, (float) panel.px (3), r.getHeight () - 4.0f, 1.0f);
        // Fetched before the learn outline because both the meter and the SWEEP label further down
        // use it.
        const auto bar = panel.layout.routeValueBars[(size_t) row].toFloat ();
        if (k == panel.routing.learnRoute)
        {
            g.setColour (amber);
            g.drawRoundedRectangle (r.reduced (0.5f), 2.0f, 1.5f);
        }
        const auto menu = panel.layout.routeMenuButtons[(size_t) row].toFloat ();
        if (menu.getWidth () >= 1.0f && menu.getHeight () >= 1.0f)
        {
            g.setColour (juce::Colour (0xffcbd5e1).withAlpha (0.8f));
            // The dots are 3 px across, so a step of at least 4 px keeps a gap between them. A
            // button 14 px high would give 3.08 and gets 4, while one 30 px high gets 6.6.
            const float step = std::max (4.0f, 0.22f * menu.getHeight ());
            for (int d = -1; d <= 1; ++d)
                g.fillEllipse (menu.getCentreX () - 1.5f, menu.getCentreY () - 1.5f + step * (float) d, 3.0f, 3.0f);
        }
        const auto box = panel.layout.routeInvertBoxes[(size_t) row].toFloat ();
        if (box.getWidth () >= 1.0f && box.getHeight () >= 1.0f)
        {
            // Read once per row, so the arrow's shape and its colour agree even if the setting
            // changes during the paint.
            const bool inverted = engine.routeInvert[(size_t) k].load ();
            const float cy = box.getCentreY ();
            // The arrow points right normally and left when inverted. For a box from x = 10 to 26,
            // the normal arrow has its tail at 12, tip at 24 and barbs at 20.5. The inverted one
            // has them at 24, 12 and 15.5.
            const float tail = inverted ? box.getRight () - 2.0f : box.getX () + 2.0f;
            const float tip = inverted ? box.getX () + 2.0f : box.getRight () - 2.0f;
            const float barb = inverted ? tip + 3.5f : tip - 3.5f;
            juce::Path arrow;
            arrow.startNewSubPath (tail, cy);
            arrow.lineTo (tip, cy);
            // The head is a sub-path of its own, barb to tip to barb. Continuing the shaft's path
            // would add a stray line from the tip back to the first barb.
            arrow.startNewSubPath (barb, cy - 3.0f);
            arrow.lineTo (tip, cy);
            arrow.lineTo (barb, cy + 3.0f);
            g.setColour (inverted ? c : juce::Colour (0xffcbd5e1).withAlpha (0.75f));
            g.strokePath (arrow,
                          juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        // The fill loses 2 px on each side, so a narrower bar would have less than 4 px left to
        // show a value in.
        if (bar.getWidth () >= 8.0f)
        {
            VoiceStyle::drawInset (g, bar, c);
            // Dims the meter of a route that is switched off without hiding it. The factor scales
            // both alphas below, so the input fill drops from 0.28 to about 0.1.
            const float d = engine.routes[(size_t) k].on.load () ? 1.0f : 0.35f;
            const juce::Rectangle<float> inner (bar.getX () + 2.0f, bar.getY () + 1.5f, bar.getWidth () - 4.0f,
                                                bar.getHeight () - 3.0f);
            // The clamps keep both fills inside the inset, whatever range the engine publishes.
            const float in = juce::jlimit (0.0f, 1.0f, engine.routeDisplayIn[(size_t) k].load ());
            const float out = juce::jlimit (0.0f, 1.0f, engine.routeDisplayOut[(size_t) k].load ());
            g.setColour (c.withAlpha (0.28f * d));
            // The input is a faint fill over the full height, and the output a strong one over the
            // lower half. With in = 0.8 and out = 0.5 the upper half reaches 80% of the width, and
            // the lower half turns solid up to 50%.
            g.fillRoundedRectangle (inner.withWidth (inner.getWidth () * in), 1.0f);
            g.setColour (c.withAlpha (d));
            g.fillRoundedRectangle (
                inner.withTrimmedTop (inner.getHeight () / 2.0f).withWidth (inner.getWidth () * out), 1.0f);
        }
        // Tested a second time because the label must come after the meter fills, which would
        // otherwise cover it.
        if (k == panel.routing.learnRoute)
        {
            g.setFont (appBoldFont (8.0f));
            g.setColour (amber);
            g.drawText ("SWEEP", bar, juce::Justification::centred, true);
        }
    }
}

// Paints from back to front: the background, then the prompt or the waveform with its loop range,
// then the tint of the played part, the playhead and the zoom bar. Positions within the file go
// through xOf, so they follow the zoomed view.
void VoicePanelFileInput::paintFileStrip (juce::Graphics& g)
{
    const auto a = panel.layout.fileStrip.toFloat ();
    if (a.isEmpty ())
        return;
    auto& recorder = panel.host.inputRecorder ();
    g.setColour (juce::Colour (0xff0b1322));
    g.fillRoundedRectangle (a, 2.0f);
    // One reading of the length serves every fraction below. Below 1 it means there is nothing to
    // divide by, and the divisions are skipped.
    const auto length = recorder.fileLength.load ();
    // Maps a fraction of the whole file to an x position in the visible part. With a view from
    // 0.25 to 0.75 on a strip at x = 10 and 200 px wide, 0.5 lands at 110 and 0 lands at -90, left
    // of the strip, so callers must clip the result. The 1e-9 prevents a division by zero when the
    // view has no width.
    const auto xOf = [&] (double fraction)
    {
        return a.getX ()
               + (float) ((fraction - fileViewStart) / std::max (fileViewEnd - fileViewStart, 1e-9)) * a.getWidth ();
    };
    if (length < 1)
    {
        g.setColour (juce::Colour (0xff334155));
        g.drawRoundedRectangle (a.reduced (0.5f), 2.0f, 1.0f);
        g.setColour (juce::Colour (0xff64748b));
        g.setFont (appBoldFont (8.5f));
        g.drawText ("Drop an audio file here, or click to browse", a, juce::Justification::centred, true);
    }
    else
    {
        // The file's overview under the marks.
        const float mid = a.getCentreY (), half = a.getHeight () * 0.45f;
        g.setColour (accent ().withAlpha (0.6f));
        // Overview entries map one to one to pixel columns with no scaling, so the overview has to
        // be built for the current view and strip width. The shorter of the two ends the loop.
        for (int i = 0; i < (int) fileOverview.size () && i < (int) a.getWidth (); ++i)
        {
            const float h = juce::jlimit (0.0f, 1.0f, fileOverview[(size_t) i]) * half;
            // Mirrors the peak around the middle. In a strip 40 px high, half is 18, so a peak of
            // 0.5 draws 9 px up and 9 px down. Silence still leaves a line one pixel high.
            g.fillRect (a.getX () + (float) i, mid - h, 1.0f, std::max (1.0f, 2.0f * h));
        }
        if (recorder.fileLoop.load ())
        {
            const float from = xOf ((double) recorder.fileLoopStart.load () / (double) length);
            // A very short loop, or one seen from far out, stays at least one pixel wide.
            const float to = std::max (from + 1.0f, xOf ((double) recorder.fileLoopEnd.load () / (double) length));
            // Zooming can push either end outside the strip, so the range is cut to what is
            // visible. A loop wholly outside the view comes out empty and is not drawn.
            const auto loop =
                juce::Rectangle<float>::leftTopRightBottom (from, a.getY (), to, a.getBottom ()).getIntersection (a);
            if (! loop.isEmpty ())
            {
                g.setColour (juce::Colour (0x2ceab308));
                g.fillRect (loop);
                g.setColour (amber);
                // The edge marks sit on the cut rectangle, so a loop that runs past the view shows
                // its mark at the strip's own edge.
                g.fillRect (loop.getX (), a.getY (), 1.5f, a.getHeight ());
                g.fillRect (loop.getRight () - 1.5f, a.getY (), 1.5f, a.getHeight ());
            }
        }
    }
    // Without a file the position falls back to the fraction 0, which avoids dividing by a zero
    // length.
    const float p = length < 1 ? xOf (0.0) : xOf ((double) recorder.filePosition.load () / (double) length);
    // The tint runs from the strip's left edge to the play position and stops at the right edge
    // once the position has left the view. The playhead line below is drawn only while the
    // position is in view.
    if (p > a.getX ())
    {
        g.setColour (juce::Colour (0x3322c55e));
        g.fillRoundedRectangle (a.withRight (std::min (p, a.getRight ())), 2.0f);
    }
    if (p >= a.getX () && p <= a.getRight ())
    {
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        g.fillRect (p - 0.75f, a.getY (), 1.5f, a.getHeight ());
    }
    // Shown only when zoomed in. This bar treats the strip as the whole file and so does not use
    // xOf: a view from 0.25 to 0.75 on 200 px gives a bar from 50 to 150. The 0.999 ignores
    // rounding in a full view.
    if (fileViewEnd - fileViewStart < 0.999)
    {
        g.setColour (juce::Colour (0x8838bdf8));
        g.fillRect (a.getX () + (float) fileViewStart * a.getWidth (), a.getY (),
                    std::max (2.0f, (float) (fileViewEnd - fileViewStart) * a.getWidth ()), 1.5f);
    }
}

// Covers the page with a card while a calibration runs. The rectangle k is used up from the top,
// first by the title, then by the instruction and the level row if they fit, and last by the vowel
// columns, so the order of the removeFromTop calls is the layout.
void VoicePanelPainter::paintCalibrationPanel (juce::Graphics& g)
{
    const auto& calibrator = panel.host.voiceCalibrator ();
    if (! calibrator.isRunning () || panel.layout.page.isEmpty ())
        return;
    const juce::Colour green (0xff22c55e);
    const auto card = panel.layout.page.reduced (panel.px (10)).toFloat ();
    g.setColour (juce::Colour (0xff0b1322));
    g.fillRoundedRectangle (card, 3.0f);
    g.setColour (juce::Colour (0xff252530));
    g.drawRoundedRectangle (card.reduced (0.5f), 3.0f, 1.0f);
    auto k = card.reduced (10.0f, 6.0f);
    // Takes seven counted ticks before the title turns into the no-input message, so a shorter gap
    // does not make it flicker.
    const bool hasInput = panel.calib.calNoInputTicks < 7;
    const bool holds = calibrator.step.load () == VoiceCalibrator::vowelHolds;
    const bool hearing = calibrator.voiceDetected.load ();
    // Limited to 3 so that there is always a current square among the four and the title cannot go
    // past "hold 4 of 4".
    const int holdsDone = juce::jlimit (0, 3, calibrator.holdIndex.load ());
    const int current = juce::jlimit (0, VoiceProfile::numVowels - 1, calibrator.vowelIndex.load ());

    auto title = k.removeFromTop (16.0f);
    // The squares and the counter are cut from the right of the title only during the vowel holds.
    // In other steps the step text has the full width.
    if (holds)
    {
        // Four squares 7 px wide at a step of 11 px need 3 * 11 + 7 = 40 px.
        auto squares = title.removeFromRight (40.0f);
        for (int j = 0; j < 4; ++j)
        {
            const juce::Rectangle<float> sq (squares.getX () + 11.0f * (float) j, squares.getCentreY () - 3.5f, 7.0f,
                                             7.0f);
            g.setColour (j < holdsDone ? green : juce::Colour (0xff3a3a48));
            g.fillRoundedRectangle (sq, 1.5f);
            if (j == holdsDone)
            {
                g.setColour (juce::Colours::white.withAlpha (hearing ? 0.95f : 0.4f));
                g.drawRoundedRectangle (sq.expanded (1.5f), 2.0f, 1.0f);
            }
        }
        title.removeFromRight (6.0f);
        g.setFont (appBoldFont (10.0f));
        g.setColour (juce::Colours::white.withAlpha (0.75f));
        g.drawText ("hold " + juce::String (holdsDone + 1) + " of 4", title.removeFromRight (58.0f),
                    juce::Justification::centredRight, true);
    }
    g.setFont (appBoldFont (14.0f));
    g.setColour (hasInput ? juce::Colours::white : juce::Colour (0xffef4444));
    g.drawText (hasInput ? calibrator.stepText () : juce::String ("No input - check the mic below"), title,
                juce::Justification::centredLeft, true);
    // Adds the 16 px of the title back, so the thresholds below refer to the card's whole inner
    // height.
    const float contentHeight = k.getHeight () + 16.0f;
    if (contentHeight >= 70.0f)
    {
        g.setFont (appFont (10.0f));
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.drawText (hasInput ? calibrator.instructionText ()
                             : juce::String ("Calibration needs the mic running to hear you"),
                    k.removeFromTop (13.0f), juce::Justification::centredLeft, true);
    }
    if (contentHeight >= 57.0f)
    {
        k.removeFromTop (2.0f);
        auto row = k.removeFromTop (11.0f);
        const bool capturing = hearing && hasInput;
        auto word = row.removeFromLeft (80.0f);
        g.setColour (capturing ? green : juce::Colour (0xff475569));
        g.fillEllipse (word.getX (), word.getCentreY () - 3.5f, 7.0f, 7.0f);
        g.setFont (appBoldFont (9.0f));
        g.setColour (capturing ? green : juce::Colour (0xff64748b));
        g.drawText (capturing ? "CAPTURING" : "waiting", word.withTrimmedLeft (11.0f), juce::Justification::centredLeft,
                    true);
        g.setColour (juce::Colour (0xff0f1a2b));
        g.fillRoundedRectangle (row, 2.0f);
        // The floor of 1.0e-6 keeps the logarithm finite at silence, giving -120 dB. The bar spans
        // -60 to 0 dB, so an RMS of 0.1 is -20 dB and fills two thirds of it.
        const float db = 20.0f * std::log10 (std::max (calibrator.lastRms.load (), 1.0e-6f));
        g.setColour (capturing ? green : juce::Colour (0xff38bdf8));
        g.fillRoundedRectangle (row.withWidth (row.getWidth () * juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f)),
                                2.0f);
        k.removeFromTop (3.0f);
    }
    const auto vowels = k.removeFromTop (std::min (26.0f, k.getHeight ()));
    const float width = vowels.getWidth () / 5.0f;
    for (int r = 0; r < VoiceProfile::numVowels; ++r)
    {
        const juce::Rectangle<float> col (vowels.getX () + (float) r * width + 2.0f, vowels.getY (), width - 4.0f,
                                          vowels.getHeight ());
        // A vowel that timed out keeps the takes it got, and one without formants is not measured.
        const int takes = juce::jlimit (0, 4, calibrator.measuredTakes[(size_t) r].load ());
        const float f1 = calibrator.measuredF1[(size_t) r].load (), f2 = calibrator.measuredF2[(size_t) r].load ();
        const bool measured = takes > 0 && f1 > 0.0f && f2 > 0.0f;
        const bool isCurrent = holds && r == current;
        // Measured takes win over the running count. The vowel being held shows the holds finished
        // so far, and any other unmeasured vowel shows none.
        const int n = measured ? takes : isCurrent ? holdsDone : 0;
        g.setColour (juce::Colour (0xff0f1a2b));
        g.fillRoundedRectangle (col, 3.0f);
        if (isCurrent)
        {
            g.setColour (juce::Colour (0x3322c55e));
            g.fillRoundedRectangle (
                col.withWidth (col.getWidth () * juce::jlimit (0.0f, 1.0f, calibrator.progress.load ())), 3.0f);
            g.setColour (juce::Colour (0x8022c55e));
            g.drawRoundedRectangle (col.reduced (0.5f), 3.0f, 1.0f);
        }
        // Four squares of 6 px at a step of 9 px need 3 * 9 + 6 = 33 px. The name gets what is
        // left, so a column 60 px wide leaves 19 px for it.
        const float squaresWidth = std::min (col.getWidth () - 8.0f, 33.0f);
        const juce::Rectangle<float> name (col.getX () + 4.0f, col.getY () + 1.0f,
                                           std::max (0.0f, col.getWidth () - 8.0f - squaresWidth),
                                           std::min (col.getHeight () - 2.0f, 12.0f));
        g.setFont (appBoldFont (10.0f));
        g.setColour (measured ? green : isCurrent ? juce::Colours::white : juce::Colour (0xff64748b));
        g.drawText (vowelName (r), name, juce::Justification::centredLeft, true);
        for (int j = 0; j < 4; ++j)
        {
            const juce::Rectangle<float> sq (name.getRight () + 9.0f * (float) j, name.getCentreY () - 3.0f, 6.0f,
                                             6.0f);
            g.setColour (j < n ? green : juce::Colour (0xff3a3a48));
            g.fillRoundedRectangle (sq, 1.5f);
            // The ring marks the square the next take will fill, and it brightens while a voice is
            // heard.
            if (isCurrent && j == n)
            {
                g.setColour (juce::Colours::white.withAlpha (hearing ? 0.95f : 0.4f));
                g.drawRoundedRectangle (sq.withSizeKeepingCentre (9.0f, 9.0f), 2.0f, 1.0f);
            }
        }
        // The figures start 13 px down, below the name, so lower columns leave them out.
        if (col.getHeight () >= 24.0f)
        {
            g.setFont (appFont (9.0f));
            g.setColour (juce::Colours::white.withAlpha (measured ? 0.7f : 0.28f));
            g.drawText (measured ? juce::String ((int) f1) + " / " + juce::String ((int) f2) : juce::String ("--"),
                        col.withTrimmedTop (13.0f), juce::Justification::centredTop, true);
        }
    }
}

} // namespace quirkstave
