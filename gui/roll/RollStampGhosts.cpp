/*
 * Paints what the stamp tool would place, with paintStampGhosts as the way in. It clips to the
 * note area, then draws the selected pattern on tab 1, or else a chord: over a hovered note, free
 * at the pointer, or built on the target note. The tuning helpers at the top turn the loaded
 * tuning into a pixel shift, so the ghosts sit where the tuned notes would. Painting also writes
 * to the StampPalette: the "Add chord" rectangle and the laid preview paths are kept there between
 * paints. The hover hint reads that rectangle before the build preview clears and records it
 * again, so those two calls must keep their order.
 */
#include "gui/roll/RollStampGhosts.h"
#include "settings/UiScale.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/NoteNaming.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollChordBuild.h"
#include "gui/roll/RollStampPalette.h"
#include "gui/roll/RollTuningSnap.h"
#include "gui/roll/StampSound.h"
#include "gui/roll/TuningSnapCalls.h"
#include "gui/roll/TuningSnapModal.h"
#include "gui/roll/pointer/RollClicks.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/harmony/StampPalette.h"
#include "model/ChopExpansion.h"
#include "tools/harmony/ChordTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quirkstave
{

namespace
{
// Green marks an arpeggio's steps and amber a bass drawn apart from the chord; a plain chord takes
// the theme's accent.
const juce::Colour green (0xFF22C55E), amber (0xFFF59E0B);

juce::Font plain (float height)
{
    return juce::Font (height);
}

/** A tooltip box beside the pointer, flipped to the pointer's other side past the roll's edges. */
juce::Rectangle<float> tipBox (juce::Point<float> pointer, float width, float height, float above, float rollWidth,
                               float headerBottom)
{
    // With a roll 800 wide, a box of 150 at pointer x 700 would end at 868, so it moves to 700 -
    // 150 - 8 = 542 and ends 8 px left of the pointer.
    float x = pointer.x + 18.0f;
    if (x + width > rollWidth)
        x = pointer.x - width - 8.0f;
    float y = pointer.y - above;
    // With the header's bottom at 30, a pointer at y 60 and 46 above would put the box at 14, so
    // it drops to 80, under the pointer.
    if (y < headerBottom)
        y = pointer.y + 20.0f;
    return {x, y, width, height};
}

void fillNote (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour fill, juce::Colour outline)
{
    g.setColour (fill);
    g.fillRoundedRectangle (r, 2.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (r, 2.0f, 1.0f);
}

// A division below 2 counts as twelve-tone, so 0 and 1 take the same path as 12, while 19 or 24 go
// to the equal-division path.
bool twelveToneGrid (const ChordBuildParts& parts)
{
    const int division = parts.tuningSnap.pitchDivision ();
    return division < 2 || division == 12;
}

/** Semitones a ghost of a pitch sits off its row on the 12-tone grid under the loaded tuning, its
    key laid from a root pitch; 0 without Tuning Snap or a tuning. */
double twelveToneGhostOffset (const ChordBuildParts& parts, int pitch, int rootPitch)
{
    const auto& preset = parts.tuningSnap.loadedPreset;
    if (! parts.tuningSnap.settings ().getTuneSnap ().on || ! preset.has_value () || ! twelveToneGrid (parts))
        return 0.0;
    // The double modulo keeps the key within 0..11 for a negative root too: -1 gives 11, and 64
    // gives 4.
    const double cents =
        preset->centsOffset (pitch, ((rootPitch % 12) + 12) % 12, parts.tuningSnap.settings ().getTuneSnap ().hz);
    // Cents become semitones, so -14 gives -0.14. A result that is not finite counts as no offset,
    // which keeps it out of the drawing coordinates.
    return std::isfinite (cents) ? cents / 100.0 : 0.0;
}

/** The grid is an equal division other than 12 that the loaded tuning fits. */
bool tunedEdoGrid (const ChordBuildParts& parts)
{
    // It excludes the twelve-tone grid, so a ghost takes its offset either from
    // twelveToneGhostOffset or from tuned copies of the notes, not from both.
    return ! twelveToneGrid (parts) && parts.tuningSnap.tuningApplies () && parts.tuningSnap.loadedPreset.has_value ();
}

// The tuned copies are read through their first pitch point, in semitones from the row. A note
// without points, or with a first value that is not finite, counts as unshifted.
double firstPointOf (const NoteData& n)
{
    return n.PP.empty () || ! std::isfinite (n.PP.front ().p) ? 0.0 : n.PP.front ().p;
}

/** The pixels a tuning offset moves a note of this pitch. */
float offsetPixels (const ChordBuildParts& parts, double pitch, double semitones)
{
    return semitones == 0.0 ? 0.0f : parts.ctx.view.geometry.pitchOffsetToDeltaY (pitch, semitones);
}

// Before the press the ghost follows the pointer. Once placement is armed, its root and start stay
// at the pressed row and beat, and the pointer's beat only sets the length.
void drawChordStampGhost (const ChordBuildParts& parts, const StampPalette& palette, juce::Graphics& g,
                          juce::Point<float> at, juce::Colour accent)
{
    const auto& geo = parts.ctx.view.geometry;
    const auto& sound = parts.stampSound;
    const auto& placing = parts.clicks.stamp;
    const bool armed = placing.placementArmed;
    const double pointerBeat = parts.ctx.edits.snapBeatToGridNonNegative (geo.xToBeat (at.x), false);
    const int root = armed ? placing.placementRow : juce::jlimit (0, 127, geo.yToNoteNumber (at.y));
    const double start = armed ? placing.placementBeat : pointerBeat;
    // From a start at beat 4, a pointer at 5.5 gives a length of 1.5, while one at 4.1 keeps
    // chordLength. Dragging left of the start gives a negative difference and keeps it too, so the
    // drag cannot produce a backward note.
    double length = parts.chords.chordLength;

    // A drag shorter than a fifth of a beat shows the remembered length.
    if (armed && pointerBeat - start >= 0.2)
        length = pointerBeat - start;

    // It stays at -1 when the chord has no separate bass; the tests for bass >= 0 below rely on
    // that.
    int bass = -1;
    const auto pitches = sound.chordNotes (root, bass);
    // The tuning lays its key from the chord's first note.
    const int keyRoot = pitches.empty () ? root : pitches.front ();
    const float ppb = geo.pixelsPerBeat (), row = geo.pixelsPerRow ();
    // On an equal division the chord is tuned as it would be placed, among the roll's notes.
    const auto tuned = tunedEdoGrid (parts)
                           ? tuneChordNotes (parts, buildChordNotes (parts, root, start, length), nullptr)
                           : std::vector<NoteData> ();
    // Tuned notes are matched by pitch and start, so a pitch that returns later in an arpeggio
    // finds its own copy. The small tolerance absorbs rounding in the computed starts. An empty
    // tuned list means the twelve-tone offset applies, and a pitch without a match stays on its
    // row.
    const auto offsetOf = [&] (int pitch, double from)
    {
        if (tuned.empty ())
            return twelveToneGhostOffset (parts, pitch, keyRoot);
        for (const auto& n : tuned)
            if (n.nn == pitch && std::abs (n.start - from) <= 1e-9)
                return firstPointOf (n);
        return 0.0;
    };
    // The row comes from the whole pitch and the tuning moves the box off it. At 40 px a beat, 1.5
    // beats make a box 60 px wide.
    const auto rect = [&] (int pitch, double from, double beats)
    {
        const float dy = offsetPixels (parts, pitch, offsetOf (pitch, from));
        return juce::Rectangle<float> (geo.beatToX (from), geo.noteNumberToY (pitch) + dy, ppb * (float) beats, row);
    };

    // A single interval has nothing to step through, so it is drawn as a plain chord even with the
    // arpeggio switched on.
    const bool arpeggio = parts.chords.chordArpOn && sound.chordIntervals.size () >= 2;
    const auto placed = sound.chordPlacement (root, start, length);
    // These fractions match the byte alphas of the plain chord below: 0.35 is about 0x59 of 255
    // and 0.25 about 0x40. withAlpha has a float and a uint8 overload, so the type of the argument
    // decides which scale it is read on.
    const float shade = armed ? 0.35f : 0.25f;

    if (arpeggio)
    {
        // With a bass kept out of the arpeggio, the last placed entry is left out here, because
        // the bass is drawn below over the full length. If nothing was placed, the unsigned
        // subtraction wraps to a huge number, and the second loop condition is what stops the
        // loop.
        const size_t steps = placed.size () - (bass >= 0 && ! parts.chords.chordBassInArp ? 1 : 0);
        for (size_t i = 0; i < steps && i < placed.size (); ++i)
            fillNote (g, rect (placed[i].pitch, placed[i].start, placed[i].length), green.withAlpha (shade),
                      green.withAlpha ((juce::uint8) 0x80));
    }
    else
        for (const int pitch : pitches)
            fillNote (g, rect (pitch, start, length), accent.withAlpha ((juce::uint8) (armed ? 0x59 : 0x40)),
                      accent.withAlpha ((juce::uint8) 0x80));

    // A bass that takes part in the arpeggio is already among the green steps, so it gets no long
    // amber note as well.
    if (bass >= 0 && ! (arpeggio && parts.chords.chordBassInArp))
        fillNote (g, rect (bass, start, length), amber.withAlpha (shade), amber.withAlpha ((juce::uint8) 0x80));

    const auto hint = armed ? juce::String ("Release to place | drag to set length")
                            : juce::String ("Scroll: Chord | Ctrl+Scroll: Family | Shift+Scroll: Inversion");
    // The separator is written as UTF-8 bytes and needs fromUTF8; juce::String's plain constructor
    // expects ASCII.
    const auto family = chordFamilyName (parts.chords.chordFamilyIndex) + juce::String::fromUTF8 (" \xe2\x80\xba ");
    const auto chord =
        stampChordGhostText (spellNoteName (parts.ctx.view.naming.noteNaming (), root, 0),
                             parts.chords.currentChordName (palette.custom), parts.chords.chordInversion, length);
    // The box takes the widest of three measures: the hint, the whole second line at height 10,
    // and the chord alone at height 13, each with 16 px of padding.
    const float width = std::max ({plain (10.0f).getStringWidthFloat (hint) + 16.0f,
                                   plain (10.0f).getStringWidthFloat (family + chord) + 16.0f,
                                   plain (13.0f).getStringWidthFloat (chord) + 16.0f});
    const auto box = tipBox (at, width, 42.0f, 46.0f, (float) parts.ctx.surface.getWidth (), (float) geo.headerHeight);
    g.setColour (juce::Colour (0xEE0F172A));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0x80));
    g.drawRoundedRectangle (box, 5.0f, 0.5f);
    g.setFont (plain (10.0f));
    g.setColour (juce::Colour (0xFF94A3B8));
    g.drawText (hint, juce::Rectangle<float> (box.getX () + 4.0f, box.getY () + 2.0f, box.getWidth () - 8.0f, 16.0f),
                juce::Justification::centred, false);
    const float labelWidth = plain (10.0f).getStringWidthFloat (family);
    g.setColour (accent.withAlpha ((juce::uint8) 0x99));
    g.drawText (family, juce::Rectangle<float> (box.getX () + 7.0f, box.getY () + 20.0f, labelWidth, 18.0f),
                juce::Justification::centredLeft, false);
    g.setFont (plain (13.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xF2));
    // The chord starts where the family label ends and may close with an ellipsis, since its
    // larger font can need more room than the rest of the box has.
    g.drawText (chord,
                juce::Rectangle<float> (box.getX () + 7.0f + labelWidth, box.getY () + 19.0f,
                                        box.getWidth () - 14.0f - labelWidth, 18.0f),
                juce::Justification::centredLeft, true);
}

// Draws the selected library pattern at the pointer. Flat notes become boxes and bent ones bands
// along their curve, each shifted by the tuning where it applies.
void drawPatternStampGhost (const ChordBuildParts& parts, const StampPalette& palette, juce::Graphics& g,
                            juce::Point<float> at, juce::Colour accent)
{
    const auto* library = palette.library;
    const int index = palette.selectedPatternIndex;

    if (library == nullptr || index < 0 || index >= library->size ())
        return;

    const auto& stamp = library->stamps[(size_t) index];

    if (stamp.notes.empty ())
        return;

    const auto& geo = parts.ctx.view.geometry;
    const auto& held = parts.stampPalette;
    // While a pattern is held, its own anchor sets the pitch and the pointer's row is not read.
    // Otherwise the anchor comes from that row and the pattern's lowest offset.
    const int root = held.holdsPattern ()
                         ? held.heldPatternAnchor ()
                         : RollStampPalette::anchorAtRow (geo.yToNoteNumber (at.y), lowestPitchOffset (stamp));
    const double beat = parts.ctx.edits.snapBeatToGridNonNegative (geo.xToBeat (at.x), false);
    const float ppb = geo.pixelsPerBeat (), row = geo.pixelsPerRow ();
    const auto fill = accent.withAlpha ((juce::uint8) 0x40), outline = accent.withAlpha ((juce::uint8) 0x80);

    // The lowest sounding pitch is the root the twelve-tone tuning lays its key from. With root 60
    // and offsets 0, 4 and -5 it is 55, which is key 7.
    int lowest = 127;
    for (const auto& n : stamp.notes)
        lowest = std::min (lowest, juce::jlimit (0, 127, root + (int) n.pitchOffset));
    // Turns a stamp note into a roll note so that the tuning and the curve evaluation can work on
    // it. A note that would begin before the roll starts at 0: beat 0.5 with an offset of -1 gives
    // 0, and the length is kept.
    const auto shownNote = [&] (const StampNote& n)
    {
        NoteData shown;
        shown.nn = juce::jlimit (0, 127, root + (int) n.pitchOffset);
        shown.mp = std::isfinite (n.microPitch) ? n.microPitch : 0.0;
        shown.start = std::max (0.0, beat + n.beatOffset);
        shown.len = n.lengthBeats;
        shown.vel = n.velocity;
        shown.PP = n.pitchPoints;
        return shown;
    };
    // Refuses a zero, negative or NaN length and an offset that is not finite. The list for tuning
    // and the drawing loop must use this same test, or their indices drift apart.
    const auto placeable = [] (const StampNote& n) { return n.lengthBeats > 0.0 && std::isfinite (n.beatOffset); };
    // On an equal division the pattern is tuned as it would be placed; its flat notes move by
    // their tuned pitch.
    std::vector<NoteData> tuned;
    if (tunedEdoGrid (parts))
    {
        std::vector<NoteData> shown;
        for (const auto& n : stamp.notes)
            if (placeable (n))
                shown.push_back (shownNote (n));
        tuned = tuneChordNotes (parts, shown, nullptr);
    }
    // Counts placeable notes rather than stamp notes, because the tuned list was filled with those
    // alone. If the second of three notes is refused, the third reads tuned[1].
    size_t tunedIndex = 0;
    for (const auto& n : stamp.notes)
    {
        if (! placeable (n))
            continue;
        const int pitch = juce::jlimit (0, 127, root + (int) n.pitchOffset);
        const double micro = std::isfinite (n.microPitch) ? n.microPitch : 0.0;
        double semitones = 0.0;
        if (tunedEdoGrid (parts))
        {
            if (n.pitchPoints.empty () && tunedIndex < tuned.size ())
                semitones = firstPointOf (tuned[tunedIndex]);
            // Bent notes take no offset from their tuned copy, yet they are in the tuned list, so
            // the index moves on for them too.
            ++tunedIndex;
        }
        else
            semitones = twelveToneGhostOffset (parts, pitch, lowest);
        const float dy = offsetPixels (parts, pitch + micro, semitones);
        if (n.pitchPoints.empty ())
        {
            fillNote (g,
                      juce::Rectangle<float> (geo.beatToX (std::max (0.0, beat + n.beatOffset)),
                                              geo.pitchToY (pitch + micro) + dy, ppb * (float) n.lengthBeats, row),
                      fill, outline);
            continue;
        }
        // A bent note: its curve from the first point to the note's end, as a band with its centre line.
        const auto shown = shownNote (n);
        // The band begins at the first pitch point: a note at beat 4, 2 beats long, with its first
        // point at 0.25 starts at beat 4.5.
        const double from = shown.start + juce::jlimit (0.0, 1.0, n.pitchPoints.front ().t) * shown.len;
        const float x0 = geo.beatToX (from) + 1.0f, x1 = geo.beatToX (shown.start + shown.len) - 1.0f;
        // Written as a negated comparison so that a NaN width is skipped along with a band
        // narrower than one pixel.
        if (! (x1 - x0 >= 1.0f))
            continue;
        const float top = geo.pitchToY (pitch + micro) + dy + row * 0.5f;
        // Short bands get 12 segments and longer ones about one per 6 px: 60 px gives 12, 120 px
        // gives 20. The switch at 78 px, where the division gives 13, keeps the count from
        // dropping as the band grows.
        const int segments = x1 - x0 < 78.0f ? 12 : (int) ((x1 - x0) / 6.0f);
        juce::Path line;
        for (int i = 0; i <= segments; ++i)
        {
            const float x = x0 + (x1 - x0) * (float) i / (float) segments;
            // Each x is turned back into a beat before the bend is read, so the curve follows the
            // 1 px insets at both ends.
            const double offset = shown.pitchOffsetAtBeat (geo.xToBeat (x));
            const auto y = top + geo.pitchOffsetToDeltaY (pitch + micro, std::isfinite (offset) ? offset : 0.0);
            i == 0 ? line.startNewSubPath (x, y) : line.lineTo (x, y);
        }
        juce::Path band;
        juce::PathStrokeType (std::max (row * parts.ctx.view.curveThickness, 1.5f), juce::PathStrokeType::curved,
                              juce::PathStrokeType::rounded)
            .createStrokedPath (band, line);
        g.setColour (fill);
        g.fillPath (band);
        g.setColour (outline);
        g.strokePath (line, juce::PathStrokeType (1.0f));
    }

    const auto text = stamp.name + " | " + juce::String (stamp.noteCount) + " notes";
    const auto box = tipBox (at, plain (12.0f).getStringWidthFloat (text) + 16.0f, 22.0f, 30.0f,
                             (float) parts.ctx.surface.getWidth (), (float) geo.headerHeight);
    g.setColour (juce::Colour (0xEE0F172A));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (box, 5.0f, 0.5f);
    g.setFont (plain (12.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xE6));
    g.drawText (text, box.reduced (4.0f, 0.0f), juce::Justification::centred, false);
}

// The plain row box of a note, without bend or micro pitch. The build preview uses it to place its
// button, not to draw the note.
juce::Rectangle<float> noteRect (const ChordBuildParts& parts, const NoteData& n)
{
    const auto& geo = parts.ctx.view.geometry;
    return {geo.beatToX (n.start), geo.noteNumberToY (n.nn), geo.pixelsPerBeat () * (float) n.len, geo.pixelsPerRow ()};
}

/** One piece of a note's outline: a row-high box without a curve, else the band its curve's
    centre line makes at the note's width. */
void addShapePiece (juce::Path& out, const RollView& view, const NoteData& piece, double base, float yOffset)
{
    const auto& geo = view.geometry;
    const auto area = geo.noteArea ();
    const float x = geo.beatToX (piece.start), w = geo.pixelsPerBeat () * (float) piece.len;
    // Pieces under half a pixel wide or wholly left or right of the note area add nothing to the
    // path; the negated test also drops a NaN width.
    if (! (w >= 0.5f) || x + w < area.getX () || x > area.getRight ())
        return;
    const float row = geo.pixelsPerRow (), top = geo.pitchToY (base) + yOffset;
    if (piece.PP.empty () && piece.LFO.empty ())
    {
        out.addRoundedRectangle (x, top, w, row, 2.0f);
        return;
    }
    // Finds the fastest LFO in cycles per whole note. Four cycles between 0.25 and 0.75 count as
    // 8, since they fill half of it. An LFO with an empty or reversed span is passed over, which
    // also avoids dividing by zero.
    double cyclesPerNote = 0.0;
    for (const auto& lfo : piece.LFO)
        if (! lfo.GP.empty () && lfo.t1 > lfo.t0 && std::isfinite (lfo.cy))
            cyclesPerNote = std::max (cyclesPerNote, std::abs (lfo.cy) / (lfo.t1 - lfo.t0));
    // One sample per 3 px, or 16 per LFO cycle if that is more, so a fast vibrato keeps its shape
    // on a narrow note. A width of 300 with 8 cycles gives max (100, 128) = 128. The upper limit
    // bounds the work for extreme rates.
    const int samples = juce::jlimit (2, 1024, (int) std::ceil (std::max ((double) w / 3.0, 16.0 * cyclesPerNote)));
    juce::Path line;
    for (int i = 0; i <= samples; ++i)
    {
        const double t = (double) i / samples;
        // Measured from the base pitch, which for a slice is that of the whole note. A slice at 62
        // bent by 0.5 over a base of 60 gives 2.5.
        const double offset = piece.pitchOffsetAtBeat (piece.start + t * piece.len) + piece.exactPitch () - base;
        const float y = top + row * 0.5f + geo.pitchOffsetToDeltaY (base, std::isfinite (offset) ? offset : 0.0);
        if (i == 0)
            line.startNewSubPath (x + (float) t * w, y);
        else
            line.lineTo (x + (float) t * w, y);
    }
    // A negative lineW means the note has no width of its own and takes the roll's. Zero is a real
    // setting and ends at the 1.5 px minimum below.
    const float width = piece.lineW >= 0.0f ? piece.lineW : view.curveThickness;
    juce::Path band;
    juce::PathStrokeType (std::max (1.5f, row * width), juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (band, line);
    out.addPath (band);
}

/** The chord a hovered note would become: its ghost notes' dashed outlines. */
void paintDashedGhosts (juce::Graphics& g, const ChordBuildParts& parts, const std::vector<NoteData>& ghost,
                        juce::Colour colour, juce::uint8 fillAlpha, juce::uint8 lineAlpha, float scale)
{
    const float dashes[] = {5.0f, 4.0f};

    for (size_t i = 0; i < ghost.size (); ++i)
    {
        const auto body = noteShapePath (parts.ctx.view, ghost[i], 0.0f);
        if (body.isEmpty ())
            continue;
        // An alpha of 0 leaves the bodies unfilled, as the hover hint asks for; its ghosts are
        // dashes alone.
        if (fillAlpha > 0)
        {
            g.setColour (colour.withAlpha (fillAlpha));
            g.fillPath (body);
        }
        juce::Path dashed;
        juce::PathStrokeType (1.2f * scale)
            .createDashedStroke (dashed, pathForDashing (body, g.getClipBounds ().toFloat ().expanded (8.0f)), dashes,
                                 2);
        // createDashedStroke has already turned the dashes into closed shapes, so they are filled,
        // not stroked.
        g.setColour (colour.withAlpha (lineAlpha));
        g.fillPath (dashed);
    }
}

// Uses the same arpeggio test as the free chord ghost, so the colour tells in each preview whether
// the notes will sound in steps.
juce::Colour chordColour (const ChordBuildParts& parts, juce::Colour accent)
{
    const auto& sound = parts.stampSound;
    return parts.chords.chordArpOn && sound.chordIntervals.size () >= 2 ? green : accent;
}

/** Over a note that is not the target: the chord it would become and "Click: build chord here". */
bool drawChordHoverHint (const ChordBuildParts& parts, const StampPalette& palette, juce::Graphics& g,
                         juce::Point<float> at, juce::Colour accent)
{
    const auto& view = parts.ctx.view;
    const float s = currentUiScale ();

    // The button rectangle is the one the previous paint recorded. While the pointer is on it, a
    // note underneath must not raise the hint.
    if (parts.clicks.stamp.placementArmed || parts.stampSound.chordIntervals.size () < 2
        || palette.addChordButton.contains (at))
        return false;

    const int id = hit::noteAt (view, at.x, at.y, false, false);
    const auto* target = chordBuildTarget (parts);

    // The target already has its own preview, and a note within a selection of several gets no
    // hint. A return of false lets the caller go on to the free chord ghost.
    if (id < 0 || (target != nullptr && target->id == id)
        || (view.selectedNoteIds.size () > 1 && view.selectedNoteIds.count (id) > 0))
        return false;

    const auto* note = parts.ctx.edits.findCachedNote (id);

    if (note == nullptr)
        return false;

    const auto colour = chordColour (parts, accent);
    g.setColour (colour.withAlpha ((juce::uint8) 0xF2));
    g.strokePath (noteShapePath (parts.ctx.view, *note, 0.0f), juce::PathStrokeType (1.6f * s));
    paintDashedGhosts (g, parts, buildHoverChordGhost (parts, *note), colour, 0, 0xCC, s);

    const juce::String text ("Click: build chord here");
    const auto font = appFont (11.0f);
    const float w = font.getStringWidthFloat (text) + 14.0f * s + 2.0f, h = 14.0f * s + font.getHeight () - 2.0f * s;
    float x = at.x + 16.0f * s, y = at.y + 18.0f * s;
    // The box moves left or up by itself on each axis, keeping 4 px from the roll's right and
    // bottom edges.
    if (x + w > (float) parts.ctx.surface.getWidth () - 4.0f)
        x = at.x - 10.0f * s - w;
    if (y + h > (float) parts.ctx.surface.getHeight () - 4.0f)
        y = at.y - 10.0f * s - h;
    const juce::Rectangle<float> box (x, y, w, h);
    g.setColour (juce::Colour (0xF20E1220));
    g.fillRoundedRectangle (box, 4.0f * s);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (box.reduced (0.5f), 4.0f * s, 1.0f);
    g.setFont (font);
    g.setColour (juce::Colour (0xFFE2E8F0));
    g.drawText (text, box.reduced (7.0f * s, 0.0f), juce::Justification::centredLeft, false);
    return true;
}

/** Lays the build preview's paths again when what they are made from changed: the chord on the
    target (its notes and the target), each note's tuning offset, the view's scale and place, the
    note area and the roll's line width. */
void layBuildPreview (const ChordBuildParts& parts, StampPalette& palette, const NoteData& target,
                      const std::vector<NoteData>& ghost, const std::vector<float>& offsets)
{
    const auto& view = parts.ctx.view;
    const auto& geo = view.geometry;
    const auto area = geo.noteArea ();
    // The notes themselves are not mixed in below; the palette's fingerprint stands for the target
    // and its chord. It must therefore be up to date before this call, or the old paths stay on
    // screen.
    std::uint64_t h = palette.targetChordFingerprint;
    const auto mix = [&h] (double v)
    {
        std::uint64_t bits = 0;
        // Copying the bits lets the smallest change of a value alter the hash, and is the defined
        // way to read a double as an integer.
        std::memcpy (&bits, &v, sizeof (bits));
        h = (h ^ bits) * 0x100000001B3ull;
    };
    // The x of beat 0 and the y of pitch 60 catch scrolling, while the two scales catch zooming.
    // Anything new that shapes the paths must be added here, or the cache will miss it.
    for (const double v :
         {(double) geo.pixelsPerBeat (), (double) geo.pixelsPerRow (), (double) geo.beatToX (0.0),
          (double) geo.pitchToY (60.0), (double) area.getX (), (double) area.getY (), (double) area.getWidth (),
          (double) area.getHeight (), (double) view.curveThickness, (double) ghost.size (), (double) offsets.size ()})
        mix (v);
    for (const float o : offsets)
        mix (o);
    // The stored fingerprint is thus never 0, so a palette holding 0 has no match and its paths
    // get laid.
    if (h == 0)
        h = 1;
    if (h == palette.buildPreviewFingerprint && palette.buildPreviewBodies.size () == ghost.size ())
        return;

    palette.buildPreviewFingerprint = h;
    palette.buildPreviewBodies.clear ();
    palette.buildPreviewDashes.clear ();
    const float dashes[] = {5.0f, 4.0f};
    // Every ghost adds one body and one dash path, even when they are empty, so an index means the
    // same note in both lists. The drawing loop relies on it.
    for (size_t i = 0; i < ghost.size (); ++i)
    {
        auto body = noteShapePath (view, ghost[i], i < offsets.size () ? offsets[i] : 0.0f);
        juce::Path dashed;
        // Dashes are limited by the note area, which is part of the fingerprint. The paint's clip
        // would not do here, because these paths are reused by later paints with other clips.
        if (! body.isEmpty ())
            juce::PathStrokeType (1.2f).createDashedStroke (dashed, pathForDashing (body, area.expanded (8.0f)), dashes,
                                                            2);
        palette.buildPreviewBodies.push_back (std::move (body));
        palette.buildPreviewDashes.push_back (std::move (dashed));
    }
    palette.buildPreviewTarget = noteShapePath (view, target, 0.0f);
}

/** The chord built on the target and its "Add chord" button (recorded for the press). */
void drawChordBuildPreview (const ChordBuildParts& parts, StampPalette& palette, juce::Graphics& g,
                            juce::Point<float> at, juce::Colour accent)
{
    // Cleared first, so that the early returns below, without a target or without ghost notes,
    // leave no button to press.
    palette.addChordButton = {};
    const auto* target = chordBuildTarget (parts);

    if (target == nullptr)
        return;

    const auto ghost = buildChordGhost (parts, *target);
    const auto colour = chordColour (parts, accent);
    const float s = currentUiScale ();
    const auto targetRect = noteRect (parts, *target);

    // Where the tuning will put each chord note, relative to its row: on an equal division a flat
    // note by its tuned copy, a bent one by its degree's share of the target's curve.
    std::vector<float> offsets;
    if (parts.tuningSnap.settings ().getTuneSnap ().on && parts.tuningSnap.loadedPreset.has_value ())
    {
        const auto tuned = tunedEdoGrid (parts) ? tuneChordNotes (parts, ghost, target) : std::vector<NoteData> ();
        for (size_t i = 0; i < ghost.size (); ++i)
        {
            const auto& n = ghost[i];
            // The body path already includes the note's own first point, so a flat note moves by
            // the difference alone: tuned to -0.1 from 0.2 gives -0.3. On the twelve-tone grid the
            // key is laid from the target's pitch snapped to the scale.
            double semitones = 0.0;
            if (twelveToneGrid (parts))
                semitones =
                    twelveToneGhostOffset (parts, n.nn, parts.tuningSnap.parts.calls.snapPitchToScale (target->nn));
            else if (tunedEdoGrid (parts) && n.LFO.empty () && tuningsnap::hasOnePitch (n))
                semitones = (i < tuned.size () ? firstPointOf (tuned[i]) : 0.0) - firstPointOf (n);
            else if (tunedEdoGrid (parts))
                semitones = tuningsnap::tuningOffsetBetween (parts.tuningSnap, *target, n);
            offsets.push_back (offsetPixels (parts, n.exactPitch (), semitones));
        }
    }
    layBuildPreview (parts, palette, *target, ghost, offsets);

    // The target is about to be replaced by the arpeggio.
    if (chordOnNoteArpeggiates (parts))
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0xE6));
        g.strokePath (palette.buildPreviewTarget, juce::PathStrokeType (1.6f));
    }
    for (size_t i = 0; i < palette.buildPreviewBodies.size (); ++i)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x33));
        g.fillPath (palette.buildPreviewBodies[i]);
        g.setColour (colour.withAlpha ((juce::uint8) 0xD9));
        g.fillPath (palette.buildPreviewDashes[i]);
    }

    // When no note would be added, there is no button, and the rectangle stays empty.
    if (ghost.empty ())
        return;

    const auto& geo = parts.ctx.view.geometry;
    const auto keyFont = appBoldFont (8.5f), labelFont = appBoldFont (12.0f);
    const float keycap = keyFont.getStringWidthFloat ("ENTER") + 10.0f * s;
    const float width = labelFont.getStringWidthFloat ("Add chord") + 38.0f * s + keycap + 6.0f * s, height = 24.0f * s;
    // The button lines up with the target's right edge but stays inside the roll. The next line
    // then keeps its left edge clear of the keys and wins when both cannot hold: at scale 1, with
    // keys 60 wide and a width of 150, right is at least 214.
    float right = std::min (targetRect.getRight (), (float) parts.ctx.surface.getWidth () - 4.0f * s);
    right = std::max (right, (float) geo.keysWidth + 4.0f * s + width);
    // Above the highest ghost as drawn (a bent one rises off its row), or the target's row.
    float highest = targetRect.getY ();
    for (const auto& body : palette.buildPreviewBodies)
        if (! body.isEmpty ())
            highest = std::min (highest, body.getBounds ().getY ());
    // The button is 24 high with a gap of 6: at scale 1 a highest ghost at 200 puts its top at
    // 170. If that comes too near the header, it goes below the target's row instead.
    float top = highest - (24.0f * s + 6.0f * s);
    if (top < (float) geo.headerHeight + 4.0f * s)
        top = targetRect.getBottom () + 6.0f * s;
    const juce::Rectangle<float> button (right - width, top, width, height);
    palette.addChordButton = button;

    const bool hovered = button.contains (at);
    const float corner = 4.0f * s;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 89));
    g.fillRoundedRectangle (button.translated (0.0f, 1.5f * s), corner);
    g.setColour (juce::Colour (0xEE0F172A));
    g.fillRoundedRectangle (button, corner);
    g.setColour (juce::Colour (0x15FFFFFF));
    g.fillRect (juce::Rectangle<float> (button.getX () + corner + 4.0f * s, button.getY (),
                                        button.getWidth () - 2.0f * corner - 8.0f * s, 1.0f));
    g.setColour (hovered ? colour : colour.withAlpha ((juce::uint8) (0.8f * 255.0f)));
    g.drawRoundedRectangle (button.reduced (0.5f), corner, (hovered ? 1.6f : 1.2f) * s);
    const float mid = button.getCentreY ();
    juce::Path tick;
    tick.startNewSubPath (button.getX () + 10.0f * s, mid);
    tick.lineTo (button.getX () + 14.0f * s, mid + 4.0f * s);
    tick.lineTo (button.getX () + 21.0f * s, mid - 5.0f * s);
    g.setColour (colour);
    g.strokePath (tick, juce::PathStrokeType (2.2f * s));
    g.setFont (labelFont);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xF2));
    // The label's room is the button less 28 on the left and 12 plus the keycap on the right. With
    // the width chosen above, that leaves the text 4 px to spare at scale 1.
    g.drawText ("Add chord",
                juce::Rectangle<float> (button.getX () + 28.0f * s, button.getY (),
                                        button.getWidth () - 28.0f * s - 12.0f * s - keycap, height),
                juce::Justification::centredLeft, false);
    const juce::Rectangle<float> cap (button.getRight () - 6.0f * s - keycap, mid - 7.0f * s, keycap, 14.0f * s);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0F));
    g.fillRoundedRectangle (cap, 2.5f * s);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x47));
    g.drawRoundedRectangle (cap, 2.5f * s, 1.0f);
    g.setFont (keyFont);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    g.drawText ("ENTER", cap, juce::Justification::centred, false);
}
} // namespace

juce::String stampChordGhostText (const juce::String& rootName, const juce::String& chordName, int inversion,
                                  double lengthBeats)
{
    // Indexed by the inversion itself, so the first entry holds the place of 0, which adds no
    // text. "C", "maj7", inversion 2 and length 1.5 give "C maj7 (2nd Inv) | 1.50b"; inversion 4
    // gives "4th Inv".
    static const char* const names[] = {"Root", "1st Inv", "2nd Inv", "3rd Inv"};
    auto text = rootName + " " + chordName;

    // Inversions past the third (chords of five notes and more) are named by number.
    if (inversion > 0)
        text << " (" << (inversion < 4 ? juce::String (names[inversion]) : juce::String (inversion) + "th Inv") << ")";

    return text + " | " + juce::String (lengthBeats, 2) + "b";
}

// Builds a note's outline in roll coordinates, moved down by yOffset pixels. Both the hover hint
// and the cached build preview use it, so a change here shows in both.
juce::Path noteShapePath (const RollView& view, const NoteData& note, float yOffset)
{
    juce::Path out;
    const double base = note.exactPitch ();
    if (note.hasChop)
    {
        // Chopped, the slices show with their gaps; each follows the curve or runs straight as
        // the note's chop says.
        const auto pieces = expandChoppedNotes ({note});
        // A chop that yields no slices falls through to the whole note, so the outline does not
        // vanish.
        if (! pieces.empty ())
        {
            // Slices shorter than a thousandth of the note are left out: on a note of 4 beats,
            // those under 0.004 beats.
            for (const auto& piece : pieces)
                if (piece.len >= 0.001 * note.len)
                    addShapePiece (out, view, piece, base, yOffset);
            return out;
        }
    }
    addShapePiece (out, view, note, base, yOffset);
    return out;
}

void paintStampGhosts (const ChordBuildParts& parts, StampPalette& palette, juce::Graphics& g,
                       juce::Point<float> pointer)
{
    const auto& geo = parts.ctx.view.geometry;

    if (parts.ctx.view.currentTool != 5)
        return;

    juce::Graphics::ScopedSaveState clip (g);
    auto area = geo.noteArea ();
    // The note area can reach below the visible roll, so the clip stops at the surface's bottom
    // edge.
    area.setBottom (std::min (area.getBottom (), (float) parts.ctx.surface.getHeight ()));
    g.reduceClipRegion (area.getSmallestIntegerContainer ());
    const auto accent = Theme::get ().accent ();

    // Only over the grid, never over the palette, and not while a press edits notes instead.
    const bool overGrid = pointer.x > (float) geo.keysWidth && pointer.y > (float) geo.headerHeight
                          && ! palette.getBounds ().toFloat ().contains (pointer)
                          && ! parts.clicks.stamp.stampGestureBusy;

    // The pattern tab has no "Add chord" button, so the rectangle left from the chord tab is
    // cleared before anything else.
    if (palette.stampPaletteTab == 1)
    {
        palette.addChordButton = {};
        if (overGrid && ! parts.clicks.stamp.placementArmed)
            drawPatternStampGhost (parts, palette, g, pointer, accent);
        return;
    }

    // Must come before the build preview, which clears the button rectangle this call tests. Its
    // result also keeps the free chord ghost from being drawn over the hint.
    const bool hinted = overGrid && drawChordHoverHint (parts, palette, g, pointer, accent);

    if (overGrid && ! hinted && chordBuildTarget (parts) == nullptr)
        drawChordStampGhost (parts, palette, g, pointer, accent);

    // Drawn even with the pointer off the grid, so the chord on the target and its button stay in
    // view while the palette is used.
    drawChordBuildPreview (parts, palette, g, pointer, accent);
}

} // namespace quirkstave
