/*
 * Paints the notes of the roll and works out their shapes, colours and labels. paintNote() is the
 * entry: it splits a chopped note into slices that it paints as notes, picks a ribbon, a width
 * profile or a flat body, and then adds label, LFO base lines and handles. While the notes layer
 * is drawn, flat bodies, labels and LFO lines can go into its canvas; otherwise they go through
 * the graphics context. A survey pass runs the same path but leaves out the drawing of labels,
 * lines and handles. Scratch arrays are kept per thread and reused.
 */
#include "appearance/Theme.h"
#include "gui/paint/NoteDesign.h"
#include "gui/paint/NoteGeometry.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RollFonts.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollTheme.h"
#include "gui/paint/ScanNoteDimming.h"
#include "gui/paint/TextRaster.h"
#include "model/CurveCursor.h"
#include "model/CurveMath.h"
#include "model/JustIntonation.h"

#include <cmath>

#if defined(__SSE2__)
#    include <emmintrin.h>
#endif

namespace quirkstave
{

// The first LFO in the list that has points and spans t replaces the pitch points there; nothing
// is added together. Both ends of a span count, so where two spans touch the earlier LFO in the
// list wins. t is a position in the note, 0..1.
double noteCurveOffsetAt (const NoteData& note, double t) noexcept
{
    for (const auto& lfo : note.LFO)
        if (! lfo.GP.empty () && t >= lfo.t0 && t <= lfo.t1)
            return evaluatePitchCurve (lfo.GP, t);
    return note.PP.empty () ? 0.0 : evaluatePitchCurve (note.PP, t);
}

// Never thinner than 1.5 pixels: a row of 10 pixels with a factor of 0.1 would otherwise give 1.
float noteLineThickness (float rowHeight, float widthFactor) noexcept
{
    return juce::jmax (1.5f, rowHeight * widthFactor);
}

void drawLineSolidOrDashed (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour colour,
                            float thickness, bool dashed, float dashUnit)
{
    g.setColour (colour);
    if (dashed)
    {
        const float dashes[] = {4.0f * dashUnit, 3.0f * dashUnit};
        g.drawDashedLine ({from, to}, dashes, 2, thickness);
    }
    else
        g.drawLine ({from, to}, thickness);
}

// Finds the one note whose bend counts at this beat when all notes share a bend. A note with pitch
// points beats one without, even if it started earlier; between equals the later start wins, then
// the higher id, so the result does not depend on the list's order. Ghosted notes take no part,
// and both ends of a note count as inside it. With no note at the beat the bend is 0.
double sharedBendOffsetAt (const std::vector<NoteData>& notes, double beat) noexcept
{
    const NoteData* winner = nullptr;
    for (const auto& n : notes)
    {
        if (n.ghosted || beat < n.start || beat > n.start + n.len)
            continue;
        if (winner == nullptr)
        {
            winner = &n;
            continue;
        }
        const bool bent = ! n.PP.empty (), winnerBent = ! winner->PP.empty ();
        if (bent != winnerBent)
        {
            if (bent)
                winner = &n;
            continue;
        }
        if (n.start > winner->start || (n.start == winner->start && n.id > winner->id))
            winner = &n;
    }
    return winner != nullptr ? winner->pitchOffsetAtBeat (beat) : 0.0;
}

bool scanLayerDimsNotes (const RollView& view) noexcept
{
    if (! view.settings.scanGhostNotes)
        return false;
    // Only the active layer decides; an analysis on another layer leaves the notes undimmed.
    for (const auto& layer : view.scanLayerPaint)
        if (layer.id == view.activeScanLayerId)
            return layer.hasAnalysis || layer.analysisComplete;
    return false;
}

float NoteShapes::noteAlpha (const NoteData& n) const
{
    // The factors multiply: a ghosted note at half opacity gets 0.3 * 0.5 = 0.15. Ghosted notes
    // skip the scan dimming below, so they are not faded twice.
    float u = n.ghosted ? 0.3f : 1.0f;
    u *= juce::jlimit (0.0f, 1.0f, n.opac);
    // Over an analysed scan the notes step back, all but the ones being worked on.
    if (! n.ghosted && scanLayerDimsNotes (view) && n.id != focusedNoteId && selectedNoteIds.count (n.id) == 0)
        u *= 0.45f;
    return u;
}

std::pair<double, double> NoteShapes::pitchColourRange () const noexcept
{
    if (! view.pitchColourGlobal)
        return notesPitchRange (notes);
    // The two limits may be set in either order.
    return {std::min (view.pitchColourMin, view.pitchColourMax), std::max (view.pitchColourMin, view.pitchColourMax)};
}

juce::Colour NoteShapes::noteColourAt (const NoteData& n, double t) const
{
    if (n.exprCol != 0)
    {
        // Only the share of the way across matters here, so a nominal rectangle 100 wide will do;
        // it yields 16 steps. The gradient is built anew on each call, so a caller that needs many
        // positions does better to build it once itself.
        const auto grad =
            noteExpressionGradient (n, {0.0f, 0.0f, 100.0f, 1.0f}, gradientPresets, lanes, pitchColourRange ());
        return grad.getColourAtPosition (juce::jlimit (0.0, 1.0, t));
    }
    // Without colour by expression t plays no part: the answer is the halfway mix of the note's
    // two colours, or of the theme's.
    if (n.hasCustomColours)
        return juce::Colour (n.colA).interpolatedWith (juce::Colour (n.colB), 0.5f);
    return RollTheme::noteColour (editingTriggerPattern).interpolatedWith (RollTheme::themeNoteBottomColour (), 0.5f);
}

void RollPainter::paintNote (juce::Graphics& g, const NoteData& note, bool selected)
{
    const auto ng = noteGeometry (note);
    const auto area = geometry.noteArea ();
    if (area.getX () > ng.x + ng.w || ng.x > area.getRight ())
        return;

    // Each slice is a NoteData of its own and comes back through this method. The handles are
    // drawn once, from the whole note, because the pitch points belong to it and not to the
    // slices. A chopped note for which no slices could be made falls through and is painted whole.
    if (note.hasChop)
    {
        const auto& set = shapes.chopSlicesFor (note);
        if (set.hasSlices)
        {
            for (const auto& slice : set.slices)
                paintNote (g, slice, selected);
            if (! surveyingCover)
                noteMarks.drawPointHandles (g, note, selected);
            return;
        }
    }

    // Tested after the split; slices carry the note's ghosted flag and so meet this test on their
    // own.
    if (note.ghosted && isPlaying.load () && settings.hideGhostsDuringPlayback)
        return;
    const float u = shapes.noteAlpha (note);

    // Pitch points take precedence over a width source, as the ribbon is the shape that bends.
    // Notes up to 8 pixels wide skip the width profile and get a flat body.
    if (! note.PP.empty ())
        paintRibbon (g, note, selected, u);
    else if (ng.w > 8.0f && NoteWidthSampler (note, lanes).isActive ())
        paintWidthProfile (g, note, selected, u);
    else
    {
        juce::Rectangle<float> body (ng.x, ng.pitchY + 2.0f, ng.w, ng.rowH - 4.0f);
        if (naming.grid.isEdoGrid ())
        {
            // On an equal division grid steps can lie closer than a row, so the body shrinks to
            // one step less 2 pixels and is centred on the pitch. With rows of 20 pixels and a
            // step of 0.5 that is 8 pixels instead of 16; it never goes below 2.
            const float z = juce::jmax (2.0f, (float) naming.grid.pitchDivisionStep () * ng.rowH - 2.0f);
            if (ng.rowH - 4.0f > z)
                body = {ng.x, ng.centreY - z / 2.0f, ng.w, z};
        }
        paintFlatBody (g, body, note, selected, u);
    }

    if (surveyingCover)
    {
        // A survey only reports where the label may reach. The 4 pixel margin has to match the one
        // in drawNoteLabel(), which tests the same grown box against what hides it.
        const auto box = cleanMode ? juce::Rectangle<int> () : shapes.noteLabelBox (note, 0.0f);
        if (! box.isEmpty ())
            surveyReach (box.toFloat ().expanded (4.0f));
        return;
    }
    if (! cleanMode)
        drawNoteLabel (g, note);
    if (! isPlaying.load ())
        drawLfoBaseCurves (g, note);
    noteMarks.drawPointHandles (g, note, selected);
}

void RollPainter::paintFlatBody (juce::Graphics& g, juce::Rectangle<float> body, const NoteData& note, bool selected,
                                 float u)
{
    if (body.getWidth () <= 0.0f || body.getHeight () <= 0.0f)
        return;
    // Colour by expression needs a gradient along the note, so those bodies go through the context
    // even while the canvas is there. This test precedes the survey's early return, so a survey
    // with a canvas still reaches rasterFlatBody().
    if (ribbonCanvas != nullptr && note.exprCol == 0)
    {
        rasterFlatBody (body, note, selected, u);
        return;
    }
    if (surveyingCover)
        return;
    paintNoteBody (g, note, body, selected, u, geometry.pixelsPerRow ());
}

void RollPainter::fillNoteShape (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> box,
                                 const NoteData& note, bool selected, float u)
{
    const auto ng = noteGeometry (note);
    auto expressionFill = [&]
    {
        // The gradient spans the note's own rectangle, not the shape's bounds, so that its colours
        // stay in line with the beats whatever outline is filled. Opacity is multiplied into each
        // stop, which keeps any alpha the stops bring along.
        auto grad = noteExpressionGradient (note, {ng.x, ng.pitchY, ng.w, ng.rowH}, gradientPresets, lanes,
                                            shapes.pitchColourRange ());
        for (int i = 0; i < grad.getNumColours (); ++i)
            grad.setColour (i, grad.getColour (i).withMultipliedAlpha (u));
        g.setGradientFill (grad);
        g.fillPath (shape);
    };

    if (selected)
    {
        const auto base = RollTheme::selectedNoteColour (note);
        // A selected note gets a faint wash of the selection colour first, and then either its
        // expression gradient or the selection colour itself on top. Its custom colours are not
        // read directly here.
        g.setColour (base.withAlpha (0.2f * u));
        g.fillPath (shape);
        if (note.exprCol != 0)
            expressionFill ();
        else
        {
            g.setColour (base.withAlpha (u));
            g.fillPath (shape);
        }
        return;
    }
    if (note.exprCol != 0)
    {
        expressionFill ();
        return;
    }
    // Two equal colours without stops between them need no gradient.
    if (note.hasCustomColours && note.colA == note.colB && note.colStops.empty ())
    {
        g.setColour (juce::Colour (note.colA).withMultipliedAlpha (u));
        g.fillPath (shape);
        return;
    }
    const auto c1 = note.hasCustomColours ? juce::Colour (note.colA) : RollTheme::noteColour (editingTriggerPattern);
    const auto c2 = note.hasCustomColours ? juce::Colour (note.colB) : RollTheme::themeNoteBottomColour ();
    // Runs from the top of the box to its bottom, with at least 1 pixel between the two points so
    // that a flat box does not collapse the gradient.
    juce::ColourGradient grad (c1.withMultipliedAlpha (u), box.getX (), box.getY (), c2.withMultipliedAlpha (u),
                               box.getX (), juce::jmax (box.getBottom (), box.getY () + 1.0f), false);
    addThemeGradientStops (
        grad, note.hasCustomColours ? note.colStops : RollTheme::themeGradientForNotes (editingTriggerPattern), u);
    g.setGradientFill (grad);
    g.fillPath (shape);
}

// Draws an unbent note whose thickness follows its width source: sample the amounts along the
// note, smooth them, then trace one closed outline above and below the centre line.
void RollPainter::paintWidthProfile (juce::Graphics& g, const NoteData& note, bool selected, float u)
{
    if (surveyingCover)
        return;
    const auto ng = noteGeometry (note);
    const NoteWidthSampler sampler (note, lanes);
    // The thinnest part keeps 2% of the full thickness, so the shape does not vanish where the
    // amount is 0. The number of steps grows with width and row height: 300 pixels at a row height
    // of 28 gives 2 * 300 / 3 = 200, within the limits of 8 and K = 240.
    const float m = 0.02f * ng.T;
    const int K = juce::jlimit (200, 600, (int) (0.8f * ng.w));
    const int k = juce::jlimit (8, K, (int) (juce::jmax (1.0f, ng.rowH / 14.0f) * ng.w / 3.0f));

    thread_local std::vector<float> amounts, smoothed;
    amounts.resize ((size_t) k + 1);
    for (int i = 0; i <= k; ++i)
        amounts[(size_t) i] = sampler.amountAt ((double) i / k);

    const float step = ng.w / (float) k;
    // The smoothing radius is counted in steps and covers about 10 pixels, up to 6 steps: steps of
    // 2.5 pixels give 4. Rows above 30 pixels get at least 1 to 4 steps, since corners show more
    // when drawn tall.
    int radius = step < 10.0f ? juce::jlimit (1, 6, (int) (10.0f / step)) : 0;
    if (ng.rowH > 30.0f)
        radius = juce::jmax (radius, juce::jlimit (1, 4, (int) (ng.rowH / 25.0f)));
    if (radius > 0)
    {
        smoothed.resize (amounts.size ());
        for (int i = 0; i <= k; ++i)
        {
            float sum = 0.0f, weights = 0.0f;
            for (int j = 0; j <= 2 * radius; ++j)
            {
                // A bell-shaped weight, strongest at the step itself. Past either end the end
                // amount is repeated, and dividing by the sum of weights keeps a constant width
                // constant.
                const float w = std::exp (-(float) ((j - radius) * (j - radius)) / (2.0f * radius * radius));
                sum += w * amounts[(size_t) juce::jlimit (0, k, i + j - radius)];
                weights += w;
            }
            smoothed[(size_t) i] = sum / weights;
        }
        // Swapping keeps the storage of both arrays for the next note.
        std::swap (amounts, smoothed);
    }

    auto point = [&] (int i, bool top)
    {
        // Half the thickness at step i, from m at amount 0 to T at amount 1. With T = 20, m is 0.4
        // and an amount of 0.5 gives 10.2 in all, so 5.1 on each side.
        const float h = ((ng.T - m) * amounts[(size_t) i] + m) / 2.0f;
        return juce::Point<float> (ng.x + (float) i * step, top ? ng.centreY - h : ng.centreY + h);
    };
    juce::Path shape;
    shape.startNewSubPath (point (0, true));
    if (k <= 2)
    {
        for (int i = 1; i <= k; ++i)
            shape.lineTo (point (i, true));
        for (int i = k; i >= 0; --i)
            shape.lineTo (point (i, false));
    }
    else
    {
        // The sampled points serve as control points and the curves meet halfway between them, so
        // the edge has no corners at the samples. The top runs left to right and the bottom back
        // again, which makes one closed outline.
        shape.lineTo ((point (0, true) + point (1, true)) / 2.0f);
        for (int i = 1; i < k; ++i)
            shape.quadraticTo (point (i, true), (point (i, true) + point (i + 1, true)) / 2.0f);
        shape.lineTo (point (k, true));
        shape.lineTo (point (k, false));
        shape.lineTo ((point (k, false) + point (k - 1, false)) / 2.0f);
        for (int i = k - 1; i >= 1; --i)
            shape.quadraticTo (point (i, false), (point (i, false) + point (i - 1, false)) / 2.0f);
        shape.lineTo (point (0, false));
    }
    shape.closeSubPath ();

    // The shadow has to go down before the body, which then covers all but its lower right rim.
    g.setColour (juce::Colours::black.withAlpha (0.22f * u));
    g.fillPath (shape, juce::AffineTransform::translation (2.5f, 2.5f));
    fillNoteShape (g, shape, shape.getBounds (), note, selected, u);
    // A tint of 0 means none; otherwise it is laid over the finished fill.
    if (view.linkEditTint != 0)
    {
        g.setColour (juce::Colour (view.linkEditTint).withAlpha (0.28f * u));
        g.fillPath (shape);
    }
}

juce::String NoteShapes::noteLabelText (const NoteData& note, float& fontSize) const
{
    const auto ng = noteGeometry (note);
    const float s = geometry.uiScale;
    // The font follows the row height, in unscaled units, up to 13. Below 7 pixels on screen there
    // is no label: at a scale of 1, a row of 8 pixels would give 6. noteLabelBox() and
    // drawNoteLabel() repeat this formula, and all three must agree.
    fontSize = juce::jmin (13.0f, (ng.rowH - 2.0f) / s);
    if (fontSize * s < 7.0f)
        return {};

    const double p = ng.exact;
    const bool ji = note.jif >= 1;
    juce::String name;
    if (naming.grid.isEdoGrid ())
        name = naming.edoNoteName (p);
    else if (ji)
        name = naming.rowLabel (juce::jlimit (0, 127, (int) std::lround (p)));
    else
    {
        const int N = juce::jlimit (0, 127, (int) std::lround (p));
        name = naming.rowLabel (N);
        // The remainder from the nearest row, shown from half a cent up: 60.25 reads as the name
        // of 60 and +25. A note with a ratio shows the ratio instead of cents.
        const double c = (p - N) * 100.0;
        if (std::abs (c) >= 0.5)
            name << (c > 0.0 ? " +" : " ") << juce::String ((int) std::lround (c))
                 << juce::String (juce::CharPointer_UTF8 ("\xc2\xa2"));
    }
    if (ji)
    {
        // Stays in the label when the reference note cannot be found.
        juce::String ref = "?";
        const int index = findJustIntonationReference (notes, note, nullptr);
        if (index >= 0 && index < (int) notes.size ())
        {
            const double rp = notes[(size_t) index].nn + notes[(size_t) index].mp;
            ref = naming.grid.isEdoGrid () ? naming.edoNoteName (rp)
                                           : naming.rowLabel (juce::jlimit (0, 127, (int) std::lround (rp)));
            // Drops the octave number, so C5 appears as C. A label that ends in digits of its own
            // loses them too.
            ref = ref.trimCharactersAtEnd ("-0123456789");
        }
        name << "  " << note.jin << "/" << note.jid << " (" << ref << ")";
    }
    return name;
}

float NoteShapes::noteLabelWidth (const NoteData& note) const
{
    float size = 0.0f;
    const auto text = noteLabelText (note, size);
    return text.isEmpty () ? 0.0f : fonts.get (RollFonts::display, size).getStringWidthFloat (text) + 2.0f;
}

juce::Rectangle<int> NoteShapes::noteLabelBox (const NoteData& note, float shiftX) const
{
    auto ng = noteGeometry (note);
    ng.x += shiftX;
    const float s = geometry.uiScale;
    const float F = juce::jmin (13.0f, (ng.rowH - 2.0f) / s);
    if (F * s < 7.0f)
        return {};

    // The label starts 8 pixels into the note, but never under the keys, so it stays readable when
    // the note's start has scrolled out to the left.
    const float left = juce::jmax ((float) geometry.keysWidth + 2.0f, ng.x + 8.0f);
    const bool ji = note.jif >= 1;
    const float t0 = note.PP.empty () ? 1.0f : (float) note.PP.front ().t;
    // The label stops 4 pixels before the first pitch point, where the line may start to move away
    // from the row. For a note at x = 100, 200 wide, with its first point at 0.5, it ends at 196.
    // A ratio label is longer and may use the whole note.
    const float right = ji ? ng.x + ng.w - 2.0f : juce::jmin (ng.x + ng.w - 2.0f, ng.x + ng.w * t0 - 4.0f);
    const float available = right - left;
    if (available <= 18.0f * s)
        return {};
    return {(int) left, (int) (ng.pitchY + 1.0f), (int) available, (int) (ng.rowH - 2.0f)};
}

void RollPainter::drawNoteLabel (juce::Graphics& g, const NoteData& note)
{
    const auto box = shapes.noteLabelBox (note, 0.0f);
    if (box.isEmpty () || ! g.clipRegionIntersects (box))
        return;
    // Glyphs stay well inside the box grown by 4 px; a label the notes above hide wholly is left out.
    if (ribbonCanvas != nullptr && ribbonCanvas->hidden != nullptr)
    {
        const auto d = ribbonCanvas->toDevice (box.toFloat ().expanded (4.0f));
        if (ribbonCanvas->hidden->covers (d.getX (), d.getY (), d.getRight (), d.getBottom ()))
            return;
    }
    const float F = juce::jmin (13.0f, (geometry.pixelsPerRow () - 2.0f) / geometry.uiScale);

    const auto L = shapes.noteColourAt (note, 0.0);
    // The text keeps the note's hue: nearly white on a dark note, nearly black on a light one. The
    // colour at the note's start decides, as that is where the label begins.
    juce::Colour text =
        perceivedBrightness (L) < 0.5f
            ? juce::Colour::fromHSV (L.getHue (), juce::jmin (L.getSaturation (), 0.18f), 0.97f, 1.0f)
            : juce::Colour::fromHSV (L.getHue (), L.getSaturation (), juce::jmin (L.getBrightness (), 0.22f), 1.0f);
    text = text.withAlpha (note.ghosted ? 0.5f : 0.85f);

    float size = F;
    const auto name = shapes.noteLabelText (note, size);
    const auto font = fonts.get (RollFonts::display, F);
    g.setFont (font);
    g.setColour (text);
    // A note recorded for the strips has its label's glyphs recorded with its fills, in its place.
    if (ribbonCanvas != nullptr && ribbonCanvas->queue != nullptr)
    {
        if (name.isEmpty () || ! g.clipRegionIntersects (box))
            return;
        if (textRaster == nullptr)
            textRaster = std::make_unique<TextRaster> ();
        if (textRaster->record (*ribbonCanvas->queue, *ribbonCanvas, font, name, box.toFloat (),
                                juce::Justification::centredLeft, text))
            return;
        flushFills (); // drawn here, after what was recorded before it
    }
    g.drawText (name, box, juce::Justification::centredLeft, false);
}

// Samples the note's pitch points alone, without the LFO's own movement, over the span of LFO k.
// Returns false when nothing of it can be seen; xs and ys may then hold values from an earlier
// call.
bool NoteShapes::lfoBasePoints (const NoteData& note, const NoteGeometry& ng, size_t k, juce::Rectangle<float> clip,
                                std::vector<float>& xs, std::vector<float>& ys) const
{
    const auto& lfo = note.LFO[k];
    const float x0 = ng.x + ng.w * (float) lfo.t0, x1 = ng.x + ng.w * (float) lfo.t1;
    if (x1 < -50.0f || x0 > (float) getWidth () + 50.0f)
        return false;
    const int n = rowTo ((x1 - x0) * 0.5f, 2, 1 << 24); // clamped in float: a far or NaN span
    // Only the points in the clip (and a step either side) are built.
    const float perPoint = (x1 - x0) / (float) n;
    int first = 0, last = n;
    if (perPoint > 0.0f)
    {
        // The 4 pixel margin lets the line run on past the clip's edge, so its cut ends do not
        // show.
        first = rowTo ((clip.getX () - 4.0f - x0) / perPoint, 0, n);
        last = rowFrom ((clip.getRight () + 4.0f - x0) / perPoint, 0, n);
    }
    if (last <= first)
        return false;
    const size_t count = (size_t) (last - first + 1);
    xs.resize (count);
    ys.resize (count);
    const auto* tables = tablesOf (note);
    PitchCurveCursor base (note.PP, tables != nullptr ? &tables->pitch : nullptr); // an empty curve reads 0
    const bool unfolded = ! geometry.isFoldedRows ();
    const double t0 = lfo.t0, span = lfo.t1 - lfo.t0, steps = (double) n;
    const float width = x1 - x0, stepsF = (float) n;
    // The times rise, so the cursor reads them a block at a time; the block is on the stack, so
    // no thread keeps an array for it.
    constexpr int block = 32;
    // The aligned loads and stores below need this alignment, and i must advance from 0 in twos or
    // fours to keep it.
    alignas (16) double values[block];
    for (int from = first; from <= last; from += block)
    {
        const int to = juce::jmin (last, from + block - 1), size = to - from + 1;
        float* const x = xs.data () + (from - first);
        float* const y = ys.data () + (from - first);
        int i = 0;
#if defined(__SSE2__)
        // The same operations as the loops below, two or four points at a time.
        for (; i + 2 <= size; i += 2)
        {
            const __m128d at = _mm_cvtepi32_pd (_mm_setr_epi32 (from + i, from + i + 1, 0, 0));
            _mm_store_pd (values + i, _mm_add_pd (_mm_set1_pd (t0), _mm_div_pd (_mm_mul_pd (_mm_set1_pd (span), at),
                                                                                _mm_set1_pd (steps))));
        }
#endif
        for (; i < size; ++i)
            values[i] = t0 + span * (from + i) / steps;
        // Done in place: the array goes in as times and comes out as pitch offsets.
        base.valuesAt (values, values, (size_t) size);
        i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= size; i += 4)
        {
            const __m128 at = _mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (from + i), _mm_setr_epi32 (0, 1, 2, 3)));
            _mm_storeu_ps (x + i, _mm_add_ps (_mm_set1_ps (x0),
                                              _mm_div_ps (_mm_mul_ps (_mm_set1_ps (width), at), _mm_set1_ps (stepsF))));
        }
#endif
        for (; i < size; ++i)
            x[i] = x0 + width * (float) (from + i) / stepsF;
        i = 0;
#if defined(__SSE2__)
        // Folded rows have no single scale, so they leave i at 0 and the plain loop below asks
        // offsetY() for each point.
        if (unfolded)
        {
            // As ng.unfoldedOffsetY: centreY + (float) (-offset * rowH).
            const __m128d rowH = _mm_set1_pd ((double) ng.rowH), sign = _mm_set1_pd (-0.0);
            const __m128 centre = _mm_set1_ps (ng.centreY);
            for (; i + 4 <= size; i += 4)
            {
                const __m128 a = _mm_cvtpd_ps (_mm_mul_pd (_mm_xor_pd (_mm_load_pd (values + i), sign), rowH));
                const __m128 b = _mm_cvtpd_ps (_mm_mul_pd (_mm_xor_pd (_mm_load_pd (values + i + 2), sign), rowH));
                _mm_storeu_ps (y + i, _mm_add_ps (centre, _mm_movelh_ps (a, b)));
            }
        }
#endif
        for (; i < size; ++i)
            y[i] = offsetY (ng, values[i]);
    }
    return true;
}

bool NoteShapes::lfoBaseShape (const NoteData& note, const NoteGeometry& ng, size_t k, juce::Rectangle<float> clip,
                               std::vector<float>& xs, std::vector<float>& tops, std::vector<float>& bottoms) const
{
    // The line runs left to right, so it is a column shape: at each point it reaches half its
    // width across the line, that is further up and down where it is steep.
    // The line's points go into bottoms and are replaced there once they are all read: no array
    // of its own for any thread to grow. Meanwhile tops holds how far each point reaches.
    auto& ys = bottoms;
    if (! lfoBasePoints (note, ng, k, clip, xs, ys))
        return false;
    const size_t count = xs.size ();
    tops.resize (count);
    const float* const x = xs.data ();
    float* const y = ys.data ();
    float* const reach = tops.data ();
    auto reachAt = [&] (size_t i)
    {
        // The slope at a point is taken between its two neighbours; the first and last points have
        // only one and use themselves as the other.
        const size_t a = i > 0 ? i - 1 : i, b = i + 1 < count ? i + 1 : i;
        const float run = x[b] - x[a];
        const float slope = run > 0.0f ? (y[b] - y[a]) / run : 0.0f;
        // Half of the 1.5 pixel line that drawLfoBaseCurves() strokes without a canvas, stretched
        // by the slope: a flat stretch reaches 0.75 pixels up and down, one at 45 degrees about
        // 1.06.
        return 0.75f * std::sqrt (1.0f + slope * slope);
    };
    reach[0] = reachAt (0);
    size_t i = 1;
#if defined(__SSE2__)
    // The same operations four points at a time (sqrtps is sqrtf to the bit); a slope over no
    // run is 0, whatever the division gave in its lane.
    {
        const __m128 zero = _mm_setzero_ps (), one = _mm_set1_ps (1.0f), threeQuarters = _mm_set1_ps (0.75f);
        // Each round reads one point past its four, up to i + 4, hence the 5. The first point was
        // done on its own because the loads reach back to i - 1, and the last is left to the plain
        // loop.
        for (; i + 5 <= count; i += 4)
        {
            const __m128 run = _mm_sub_ps (_mm_loadu_ps (x + i + 1), _mm_loadu_ps (x + i - 1));
            const __m128 rise = _mm_sub_ps (_mm_loadu_ps (y + i + 1), _mm_loadu_ps (y + i - 1));
            const __m128 slope = _mm_and_ps (_mm_cmpgt_ps (run, zero), _mm_div_ps (rise, run));
            _mm_storeu_ps (reach + i,
                           _mm_mul_ps (threeQuarters, _mm_sqrt_ps (_mm_add_ps (one, _mm_mul_ps (slope, slope)))));
        }
    }
#endif
    for (; i < count; ++i)
        reach[i] = reachAt (i);
    i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
    {
        const __m128 centre = _mm_loadu_ps (y + i), r = _mm_loadu_ps (reach + i);
        _mm_storeu_ps (reach + i, _mm_sub_ps (centre, r));
        _mm_storeu_ps (y + i, _mm_add_ps (centre, r));
    }
#endif
    for (; i < count; ++i)
    {
        const float centre = y[i], r = reach[i];
        reach[i] = centre - r;
        y[i] = centre + r;
    }
    return true;
}

juce::Colour NoteShapes::lfoBaseColour (const NoteData& note)
{
    // The alpha is set, not multiplied, so the base line looks the same whatever the note's
    // opacity.
    return (note.hasCustomColours ? juce::Colour (note.colA) : RollTheme::skinNoteColour ()).withAlpha (0.3f);
}

void RollPainter::writeLfoLineFills (const RibbonCanvas& canvas, const NoteData& note, const PrebuiltEnvelope& e,
                                     juce::Colour colour, int skippedLfo)
{
    for (size_t k = 0; k < note.LFO.size (); ++k)
    {
        if ((int) k == skippedLfo)
            continue;
        size_t found = e.lfoLines.size ();
        // The prepared lines name their LFO by k, since the list need not hold every LFO; one
        // without an entry draws nothing. The index found also picks the matching entry in
        // lfoShapes, so the two lists must keep the same order.
        for (size_t index = 0; index < e.lfoLines.size (); ++index)
            if (e.lfoLines[index].k == (int) k)
                found = index;
        if (found == e.lfoLines.size ())
            continue;
        const auto& line = e.lfoLines[found];
        // Sampled by the painting threads already (perhaps empty, which fills nothing).
        if (line.sampled && found < e.lfoShapes.size ())
        {
            const auto& sampled = e.lfoShapes[found];
            sampled.fill (canvas, sampled.upper, sampled.lower, colour.getPixelARGB ());
            continue;
        }
        // Made only here: a thread that never comes here pays nothing for it.
        thread_local RibbonRaster raster;
        // One line's data lies in three runs of count floats: the x values, then the tops, then
        // the bottoms. With 50 points the tops start 50 after the offset and the bottoms 100.
        const float* x = e.lfoData.data () + line.offset;
        if (line.count > 0 && raster.sample (canvas, x, x + line.count, x + 2 * line.count, line.count))
            raster.fill (canvas, raster.upper, raster.lower, colour.getPixelARGB ());
    }
}

void RollPainter::drawLfoBaseCurves (juce::Graphics& g, const NoteData& note)
{
    if (note.LFO.empty ())
        return;
    const auto ng = noteGeometry (note);
    const auto colour = shapes.lfoBaseColour (note);
    const auto clip = g.getClipBounds ().toFloat ();
    // The painting threads may have built the lines of this note already.
    const PrebuiltEnvelope* prebuilt = nullptr;
    if (drawEntry >= 0 && (size_t) drawEntry < prebuiltEnvelopes.size ())
    {
        const auto& e = prebuiltEnvelopes[(size_t) drawEntry];
        // The prepared lines are used only if they were made for this very note at this place and
        // length; the id alone would also match a copy painted elsewhere.
        if (e.lfoReady && e.id == note.id && e.start == note.start && e.len == note.len)
            prebuilt = &e;
    }
    // The LFO the open Generator edits shows its own wave; its base line would only clutter it.
    const int edited = view.lfoDialogShown && view.lfoDialogNoteId == note.id ? view.lfoDialogLfoIndex : -1;
    if (ribbonCanvas != nullptr && prebuilt != nullptr)
        return writeLfoLineFills (*ribbonCanvas, note, *prebuilt, colour, edited);
    for (size_t k = 0; k < note.LFO.size (); ++k)
    {
        if ((int) k == edited)
            continue;
        // Into the canvas the line is filled as a shape with a top and a bottom per point; through
        // the context the same points become a stroked path.
        if (ribbonCanvas != nullptr)
        {
            thread_local std::vector<float> xs, tops, bottoms;
            const float* x = nullptr;
            const float* top = nullptr;
            const float* bottom = nullptr;
            size_t count = 0;
            if (shapes.lfoBaseShape (note, ng, k, clip, xs, tops, bottoms))
            {
                x = xs.data ();
                top = tops.data ();
                bottom = bottoms.data ();
                count = xs.size ();
            }
            thread_local RibbonRaster raster;
            if (count > 0 && raster.sample (*ribbonCanvas, x, top, bottom, count))
                raster.fill (*ribbonCanvas, raster.upper, raster.lower, colour.getPixelARGB ());
            continue;
        }
        thread_local std::vector<float> xs, ys;
        if (! shapes.lfoBasePoints (note, ng, k, clip, xs, ys))
            continue;
        juce::Path path;
        // Each path point takes three floats: a marker, x and y.
        path.preallocateSpace (3 * (int) xs.size ());
        for (size_t i = 0; i < xs.size (); ++i)
            i == 0 ? path.startNewSubPath (xs[i], ys[i]) : path.lineTo (xs[i], ys[i]);
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void NoteMarks::drawEndHandle (juce::Graphics& g, const NoteData& note)
{
    const auto ng = noteGeometry (note);
    double endOffset = 0.0;
    if (! note.PP.empty ())
    {
        const double L = note.len;
        // The note's end as a position on its curve, which is measured from curveOrigin() and not
        // always from the note's start. A note of almost no length reads the curve at 0 instead of
        // dividing by it.
        const double t = L < 0.0001 ? 0.0 : juce::jlimit (0.0, 1.0, (note.start + L - note.curveOrigin ()) / L);
        endOffset = noteCurveOffsetAt (note, t);
    }
    const bool hot = view.gestures.endHandleHotNoteId == note.id;
    const float base = juce::jmin (ng.rowH + 2.0f, 24.0f), e = hot ? 1.1f * base : base;
    // Under the mouse the handle grows by a tenth about its own centre: from 24 to 26.4 pixels,
    // with the corner moved back by 1.2.
    const float x0 = ng.x + ng.w + 12.0f - (e - base) / 2.0f;
    const float y0 = offsetY (ng, endOffset) - base / 2.0f - (e - base) / 2.0f;
    const float h = hot ? 1.0f : 0.45f;
    auto c = note.hasPointColour ? juce::Colour (note.ptCol) : shapes.noteColourAt (note, 0.5);
    if (hot)
    {
        const auto lift = [] (juce::uint8 v)
        { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - v) * 0.7142857f); };
        c = juce::Colour (lift (c.getRed ()), lift (c.getGreen ()), lift (c.getBlue ()), c.getAlpha ());
    }
    const auto d = juce::Colour ((juce::uint8) (c.getRed () * 2 / 3), (juce::uint8) (c.getGreen () * 2 / 3),
                                 (juce::uint8) (c.getBlue () * 2 / 3), c.getAlpha ());
    // The corners below are given on a grid of 32 units, scaled to the handle's size.
    const float unit = e / 32.0f;
    juce::Path p;
    p.startNewSubPath (x0 + 11 * unit, y0 + 5 * unit);
    p.lineTo (x0 + 21 * unit, y0 + 15 * unit);
    p.lineTo (x0 + 11 * unit, y0 + 26 * unit);
    p.lineTo (x0 + 16 * unit, y0 + 15 * unit);
    p.closeSubPath ();
    // The order makes the relief: shadow, body and edge, then a white copy shifted up and left,
    // then the body again, which leaves the highlight showing along the upper left rim.
    g.setColour (juce::Colours::black.withAlpha (0.35f * h));
    g.fillPath (p, juce::AffineTransform::translation (1.0f, 1.5f));
    g.setColour (c.withAlpha (h));
    g.fillPath (p);
    g.setColour (d.withAlpha (h));
    g.strokePath (p, juce::PathStrokeType (1.0f));
    g.setColour (juce::Colours::white.withAlpha (0.25f * h));
    g.fillPath (p, juce::AffineTransform::translation (-0.5f, -0.8f));
    g.setColour (c.withAlpha (h));
    g.fillPath (p);
    g.setColour (d.withAlpha (0.7f * h));
    g.strokePath (p, juce::PathStrokeType (0.8f));
}

void NoteMarks::drawChopRangeMarks (juce::Graphics& g, const NoteData& note)
{
    const auto ng = noteGeometry (note);
    const double rs = note.Chop.rs, re = note.Chop.re;
    // About one point every 4 pixels: 400 pixels over the whole note give 100.
    const int n = juce::jlimit (16, 4096, (int) (ng.w * (float) (re - rs) * 0.25f));
    juce::Path line;
    for (int i = 0; i <= n; ++i)
    {
        const double pos = rs + (re - rs) * i / n;
        const juce::Point<float> pt (ng.x + ng.w * (float) pos, offsetY (ng, evaluatePitchCurve (note.PP, pos)));
        i == 0 ? line.startNewSubPath (pt) : line.lineTo (pt);
    }
    const float dashes[] = {4.0f, 3.0f};
    juce::Path dashed;
    juce::PathStrokeType (1.0f).createDashedStroke (
        dashed, pathForDashing (line, g.getClipBounds ().toFloat ().expanded (8.0f)), dashes, 2);
    g.setColour (juce::Colour (0xFFFBBF24).withAlpha ((juce::uint8) 0x40));
    g.fillPath (dashed);
}

void NoteMarks::drawPointHandles (juce::Graphics& g, const NoteData& note, bool selected)
{
    if (note.PP.empty ())
        return;
    // The set is ordered by note id and then point index, so the smallest possible index lands on
    // this note's first selected point, if it has one, without a walk through the set.
    const auto firstOfNote = selectedPoints.lower_bound ({note.id, std::numeric_limits<int>::min ()});
    const bool anySelected = firstOfNote != selectedPoints.end () && firstOfNote->first == note.id;
    if (! selected && ! anySelected)
        return;
    if (currentTool != 0 && currentTool != 1 && currentTool != 4 && currentTool != 5)
        return;
    // While the note's LFO is the last clicked the LFO's own handles are the ones to grab.
    const auto& lfo = view.lfo;
    if ((view.lfoDialogShown && view.lfoDialogNoteId == note.id) || note.id == lfo.selected ().first
        || note.id == lfo.grabbedNoteId)
        return;
    // A dragged segment carries its handles along; they would only be in the way of the curve.
    const auto& marks = view.gestures;
    const bool segmentDragged = marks.segmentDragActive && marks.pointSelectHoldNoteId == note.id;

    const auto ng = noteGeometry (note);
    // The height of a semitone when all 128 rows share the space evenly. The vertical reach of a
    // handle uses it even when rows are folded, so handles keep their shape there.
    const float linearRowH = (float) (geometry.height - geometry.headerHeight) / (128.0f / geometry.zoomY);
    for (size_t i = 0; i < note.PP.size (); ++i)
    {
        const auto& pp = note.PP[i];
        // A handle at exactly 0, 0 counts as absent, and a point with neither handle is skipped.
        const bool hasIn = pp.hix != 0.0 || pp.hiy != 0.0, hasOut = pp.hox != 0.0 || pp.hoy != 0.0;
        if ((! hasIn && ! hasOut) || ! view.isPointHighlighted (note.id, (int) i))
            continue;
        if (segmentDragged && ((int) i == marks.segmentStartIndex || (int) i == marks.segmentEndIndex))
            continue;
        const juce::Point<float> P (ng.x + ng.w * (float) pp.t, offsetY (ng, pp.p));
        auto handle = [&] (double hx, double hy)
        {
            // hx is a share of the note's width and hy a distance in semitones, positive upwards,
            // while y grows downwards on screen.
            const juce::Point<float> end (P.x + ng.w * (float) hx, P.y - linearRowH * (float) hy);
            drawLineSolidOrDashed (g, P, end, juce::Colour (0x99F97316), 1.0f, pp.broken, 1.0f);
            drawStarMarker (g, end, 5.2f, juce::Colour (0xFFF97316), 0.8f, 1.0f);
        };
        if (hasIn)
            handle (pp.hix, pp.hiy);
        if (hasOut)
            handle (pp.hox, pp.hoy);
    }
}

// Gives the centre line and half thickness of a bent note, for callers that need its outline.
// Returns false for a note without pitch points or LFOs, which noteOutlinePath() then outlines as
// a plain rounded row.
bool NoteShapes::noteOutlineCentre (const NoteData& note, std::vector<float>& xs, std::vector<float>& ys,
                                    float& radius) const
{
    if (note.PP.empty () && note.LFO.empty ())
        return false;
    const auto ng = noteGeometry (note);
    // A point about every 3 pixels, from 4 to 400 steps.
    int c = (int) (ng.w / 3.0f);
    c = c > 3 ? juce::jmin (c, 400) : 4;
    xs.resize ((size_t) c + 1);
    ys.resize ((size_t) c + 1);
    for (int i = 0; i <= c; ++i)
    {
        double v = 0.0;
        if (note.len >= 0.0001)
            v = noteCurveOffsetAt (
                note, juce::jlimit (0.0, 1.0, (note.start + note.len * i / c - note.curveOrigin ()) / note.len));
        xs[(size_t) i] = ng.x + ng.w * (float) i / (float) c;
        ys[(size_t) i] = offsetY (ng, v);
    }
    // A negative lineW means that the note has no thickness of its own and takes the common one.
    const float lw = note.lineW >= 0.0f ? note.lineW : curveThickness;
    radius = noteLineThickness (ng.rowH, lw) / 2.0f;
    return true;
}

juce::Path NoteShapes::noteOutlinePath (const NoteData& note) const
{
    const auto ng = noteGeometry (note);
    juce::Path path;
    thread_local std::vector<float> xs, ys;
    float radius = 0.0f;
    if (! noteOutlineCentre (note, xs, ys, radius))
    {
        path.addRoundedRectangle (ng.x, ng.pitchY, ng.w, ng.rowH, juce::jmin (0.3f * ng.rowH, 3.0f));
        return path;
    }
    juce::Path centre;
    for (size_t i = 0; i < xs.size (); ++i)
        i == 0 ? centre.startNewSubPath (xs[i], ys[i]) : centre.lineTo (xs[i], ys[i]);
    juce::PathStrokeType (2.0f * radius, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (path, centre);
    return path;
}

void NoteMarks::drawMonoBendConflict (juce::Graphics& g, const NoteData& note)
{
    const auto ng = noteGeometry (note);
    if ((float) geometry.keysWidth > ng.x + ng.w || ng.x > (float) getWidth ())
        return;
    // A step about every 3 pixels, from 12 to 4000: a note of 300 pixels gets 100.
    int n = (int) (ng.w / 3.0f);
    if (n < 13)
        n = 12;
    n = juce::jmin (n, 4000);

    thread_local std::vector<float> xs, cs;
    xs.resize ((size_t) n + 1);
    cs.resize ((size_t) n + 1);
    bool conflict = false;
    for (int i = 0; i <= n; ++i)
    {
        const double b = note.start + note.len * i / n;
        // S is the bend the shared channel carries at this beat, O the one this note asks for.
        // More than 0.05 semitones between them at any step marks the whole note. The band follows
        // S, so it shows what is heard on this note's row.
        const double S = sharedBendOffsetAt (notes, b);
        const double O = note.len < 0.0001 ? 0.0 : noteCurveOffsetAt (note, note.positionAtBeat (b));
        conflict = conflict || std::abs (S - O) > 0.05;
        xs[(size_t) i] = geometry.beatToX (b);
        cs[(size_t) i] = offsetY (ng, S);
    }
    if (! conflict)
        return;

    const auto k =
        (note.hasCustomColours ? juce::Colour (note.colA) : Theme::get ().accent ()).withAlpha ((juce::uint8) 255);
    const float half = ng.rowH / 2.0f;
    juce::Path band, mid, top, bottom;
    for (int i = 0; i <= n; ++i)
    {
        const juce::Point<float> t (xs[(size_t) i], cs[(size_t) i] - half), c (xs[(size_t) i], cs[(size_t) i]);
        i == 0 ? band.startNewSubPath (t) : band.lineTo (t);
        i == 0 ? top.startNewSubPath (t) : top.lineTo (t);
        i == 0 ? mid.startNewSubPath (c) : mid.lineTo (c);
    }
    // Back from right to left along the lower edge, so that the band closes without crossing
    // itself. The lower line is therefore dashed from its right end.
    for (int i = n; i >= 0; --i)
    {
        const juce::Point<float> b (xs[(size_t) i], cs[(size_t) i] + half);
        band.lineTo (b);
        i == n ? bottom.startNewSubPath (b) : bottom.lineTo (b);
    }
    band.closeSubPath ();
    g.setColour (k.withAlpha ((juce::uint8) 0x1F));
    g.fillPath (band);

    const float dashes[] = {4.0f, 3.0f};
    const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    auto dashed = [&] (const juce::Path& p, juce::uint8 alpha)
    {
        juce::Path d;
        stroke.createDashedStroke (d, pathForDashing (p, g.getClipBounds ().toFloat ().expanded (8.0f)), dashes, 2);
        g.setColour (k.withAlpha (alpha));
        g.fillPath (d);
    };
    dashed (mid, 0x59);
    dashed (top, 0x33);
    dashed (bottom, 0x33);
}

const NoteShapes::SliceSet& NoteShapes::chopSlicesFor (const NoteData& note)
{
    const float ppb = geometry.pixelsPerBeat ();
    // Slices hold for one state of the notes and one zoom; a change in either empties the cache.
    // The returned reference lives in that cache, so a caller must not keep it past a later call
    // that may empty it.
    if (chopSliceCacheVersion != syncedVersion || chopSliceCacheZoom != ppb)
    {
        chopSliceCache.clear ();
        chopSliceCacheVersion = syncedVersion;
        chopSliceCacheZoom = ppb;
    }
    // Copies painted elsewhere (delete pops, repeats) keep the model's id at another start: key
    // on the start too, so each finds its own slices.
    const auto key = std::make_pair (note.id, note.start);
    auto found = chopSliceCache.find (key);
    if (found != chopSliceCache.end ())
        return found->second;
    // The entry exists from here on, so a note that yields no slices is remembered as well and is
    // not worked out again on each paint.
    auto& set = chopSliceCache[key];
    // The cache holds at most what was painted since the last edit or zoom; a flood of copies
    // cannot grow it without bound.
    if (chopSliceCache.size () > 4096)
    {
        chopSliceCache.clear ();
        return chopSliceCache[key];
    }

    const auto& chop = note.Chop;
    double r = 0.0;
    for (const auto& lfo : note.LFO)
        if (! lfo.GP.empty ())
            r = juce::jmax (r, lfo.cy / juce::jmax (0.000001, lfo.t1 - lfo.t0));

    const double rs = chop.rs, re = chop.re;
    std::vector<std::pair<double, double>> ranges;
    // Both forms are shares of the chopped range and are turned into shares of the note here. With
    // rs = 0.2 and re = 0.6, a value of 0.5 lands at 0.4. Explicit ranges come in pairs; otherwise
    // each two neighbouring slice edges make one.
    if (chop.mode >= 1 && ! chop.CRG.empty ())
        for (const auto& rg : chop.CRG)
            ranges.push_back ({rs + (re - rs) * rg.s, rs + (re - rs) * rg.e});
    else
        for (size_t i = 1; i < chop.CSlice.size (); ++i)
            ranges.push_back ({rs + (re - rs) * chop.CSlice[i - 1], rs + (re - rs) * chop.CSlice[i]});
    if (ranges.empty () || ranges.size () > 4096)
        return set;

    // Builds one slice as an ordinary note, with a and span as shares of the whole. Whatever the
    // painting code reads from a note has to be copied here, or the slices will look different
    // from the note they came from.
    auto makePart = [&] (double a, double span, int velocity, bool followCurve)
    {
        NoteData part;
        part.nn = note.nn;
        part.mp = note.mp;
        part.start = note.start + note.len * a;
        part.len = note.len * span;
        part.vel = velocity;
        part.ghosted = note.ghosted;
        part.opac = note.opac;
        part.hasCustomColours = note.hasCustomColours;
        part.colA = note.colA;
        part.colB = note.colB;
        part.colStops = note.colStops;
        part.hasPointColour = note.hasPointColour;
        part.ptCol = note.ptCol;
        part.lineW = note.lineW;
        part.exprCol = note.exprCol;
        part.exprGrad = note.exprGrad;
        part.ExprGS = note.ExprGS;
        part.exprCCLane = note.exprCCLane;
        part.wSrc = note.wSrc;
        part.wCC = note.wCC;
        part.wRng = note.wRng;
        part.wInv = note.wInv;
        if (! note.PP.empty () || ! note.LFO.empty ())
        {
            if (! followCurve)
            {
                // Without followCurve the slice runs straight from the pitch at its start to the
                // pitch at its end.
                part.PP.push_back ({0.0, note.pitchOffsetAt (a), 0, 0, 0, 0, false, false});
                part.PP.push_back ({1.0, note.pitchOffsetAt (a + span), 0, 0, 0, 0, false, false});
            }
            else
            {
                // 128 points for the whole note, at least 16 per slice: half a note gets 64. A
                // large r asks for more, so that quick movement is not lost: r = 40 over half a
                // note gives 320. The limit is 1024.
                int pts = juce::jmax (16, (int) (span * 128.0));
                if (r > 0.0)
                    pts = juce::jmax (pts, (int) std::ceil (r * span * 16.0));
                pts = juce::jmin (pts, 1024);
                for (int j = 0; j <= pts; ++j)
                {
                    const double t = (double) j / pts;
                    part.PP.push_back ({t, note.pitchOffsetAt (a + t * span), 0, 0, 0, 0, false, false});
                }
            }
        }
        if (span >= 0.000000001)
        {
            // A curve of one point or none has nothing to cut and is taken as it is.
            auto crop = [&] (const AutomationCurve& c)
            { return c.size () > 1 ? cropAutomationCurve (c, a, a + span) : c; };
            part.PressP = crop (note.PressP);
            part.SlideP = crop (note.SlideP);
            part.PanP = crop (note.PanP);
            part.prEd = note.prEd;
            part.slEd = note.slEd;
            part.paEd = note.paEd;
            part.relVel = note.relVel;
            NoteData::sliceExpressionLayers (note, a, a + span, part);
        }
        set.slices.push_back (std::move (part));
    };

    // What lies before and after the chopped range is kept as a slice each and follows the curve,
    // unless it is a thousandth of the note or less. The calls go from left to right, so the
    // slices are stored in that order unless the ranges themselves are not.
    if (rs > 0.001)
        makePart (0.0, rs, note.vel, true);
    for (const auto& [s, e] : ranges)
    {
        // The slice's middle as a position 0..1 in the chopped range, where the gap and velocity
        // curves are read; an almost empty range uses 0.5 instead of dividing. The gap shortens
        // the slice from its end: 0.2 to 0.4 with a gap of 0.25 keeps a span of 0.15.
        const double c = re - rs > 0.001 ? ((s + e) / 2.0 - rs) / (re - rs) : 0.5;
        const double span = (e - s) * (1.0 - chop.gapAt (c));
        if (span < 0.001)
            continue;
        const int velocity = chop.CVP.empty ()
                                 ? note.velocityAt (s, 1.0)
                                 : note.velocityAt (s, juce::jlimit (0.0, 1.0, evaluateUnitCurve (chop.CVP, c)));
        makePart (s, span, velocity, chop.curve);
    }
    if (re < 0.999)
        makePart (re, 1.0 - re, note.velocityAt (re, 1.0), true);
    // Set only here, so the early return above leaves it unset and paintNote() falls back to the
    // whole note.
    set.hasSlices = true;
    return set;
}

} // namespace quirkstave
