// The pitch roll and pitch wheel of the Pitch card and the TUNE page, and the rest of the TUNE
// page's painting (detect row, zoom caption, the note the engine would play).
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/voice/PanelMath.h"
#include "gui/voice/VoiceSettingsComponent.h"

#include <cmath>

namespace quirkstave
{

namespace
{
juce::Colour accent ()
{
    return Theme::get ().accent ();
}

bool isBlackKey (int note) noexcept
{
    // The C++ % operator keeps the sign of its left operand, so -1 % 12 is -1. Adding 12 and
    // taking the remainder again gives 11, which keeps notes below 0 in the right pitch class.
    const int pc = ((note % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

const char* const sharpNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
} // namespace

// Draws the last frames of the engine's pitch trace, one pixel column per frame with the newest at
// the right. rollHeld and rollTrace are scratch arrays that the first loop refills on each paint
// and the later loops read. centre belongs to the caller and carries the scroll position from
// paint to paint; a negative value means that no pitch has set it yet. With mask, pitch is hidden
// wherever no note is held.
void VoicePanelPainter::paintPitchRoll (juce::Graphics& g, juce::Rectangle<int> area, float span, float& centre,
                                        bool labels, bool mask)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    // Two pixels are kept free at the left, so a width of 300 gives 298 columns. The cap of 512
    // also bounds the indexes used on the scratch arrays.
    const int n = std::min (512, area.getWidth () - 2);
    if (n < 4 || span <= 0.0f)
        return;
    auto& engine = panel.host.voiceEngine ();
    // Read once, so that all columns are placed against the same end of the trace even if frames
    // are added during the loop.
    const auto count = engine.traceCount.load ();
    for (int i = 0; i < n; ++i)
    {
        // Columns older than the first frame ever written have no pitch.
        if ((std::uint32_t) (n - i) > count)
        {
            rollHeld[(size_t) i] = 0;
            rollTrace[(size_t) i] = -1.0f;
            continue;
        }
        // Column i shows frame count - n + i: with count 1000 and n 300 the columns run from frame
        // 700 to 999. While the trace is still short, the unsigned subtraction wraps and the
        // addition wraps it back: count 10, n 300 and i 295 give frame 5. The test above has
        // already turned away the columns for which no frame exists.
        const auto& e = engine.trace[(size_t) ((count - (std::uint32_t) n + (std::uint32_t) i)
                                               % (std::uint32_t) VoiceEngine::traceRingSize)];
        // The stored value is the note plus one, so 0 can mean no note while MIDI note 0 stays
        // representable. The bar loop below takes the one off again.
        rollHeld[(size_t) i] = e.noteAndOne;
        rollTrace[(size_t) i] = mask && e.noteAndOne == 0 ? -1.0f : e.tracked;
    }
    // Only the newest pitched column steers the view, hence the backward walk and the break.
    // Within 0.17 of the span around the centre nothing scrolls, so vibrato does not shake the
    // picture. Beyond that, each paint covers 8 % of the excess: with span 24, centre 60 and pitch
    // 70, the zone ends 4.08 from the centre, the excess is 5.92 and the centre moves to about
    // 60.47. Without any pitch the view stays put.
    for (int i = n - 1; i >= 0; --i)
        if (rollTrace[(size_t) i] >= 0.0f)
        {
            const float t = rollTrace[(size_t) i];
            if (centre < 0.0f)
                centre = t;
            else if (t > centre + 0.17f * span)
                centre += 0.08f * (t - 0.17f * span - centre);
            else if (t < centre - 0.17f * span)
                centre += 0.08f * (t + 0.17f * span - centre);
            break;
        }

    const float x = (float) area.getX (), y = (float) area.getY (), w = (float) area.getWidth (),
                h = (float) area.getHeight ();
    const float bottom = centre - span / 2.0f, rowHeight = h / span;
    // Gives the top edge of a note's row. A row covers m - 0.5 to m + 0.5, so a trace exactly on
    // the note runs through its middle. With h 240, span 24 and centre 60, the row of note 60
    // reaches from 115 to 125 below y, and pitch 60 is drawn at 120.
    const auto yOf = [&] (float m) { return y + h - (m + 0.5f - bottom) / span * h; };
    const int key = engine.tuneScaleRoot.load ();
    const int scaleMask = engine.tuneScaleMask.load ();
    // Rounded outwards so that rows cut by the upper or lower edge are painted too; the clip
    // region trims them.
    const int lowNote = std::max (0, (int) std::floor (bottom)),
              highNote = std::min (127, (int) std::ceil (bottom + span));
    for (int m = lowNote; m <= highNote; ++m)
    {
        const float top = yOf ((float) m);
        const juce::Rectangle<float> row (x, top, w, rowHeight);
        if (isBlackKey (m))
        {
            g.setColour (juce::Colour (0x30000000));
            g.fillRect (row);
        }
        // The scale mask counts its bits from the key's root, not from C. With key 9, note 60
        // gives degree 3, so bit 3 decides whether it is in the scale.
        const int degree = (((m - key) % 12) + 12) % 12;
        const bool inScale = (scaleMask >> degree & 1) != 0;
        g.setColour (juce::Colour (inScale ? (degree == 0 ? 0x1c22c55eu : 0x0effffffu) : 0x78000000u));
        g.fillRect (row);
        g.setColour (juce::Colour (m % 12 == 0 ? 0x55475569u : 0x28334155u));
        g.fillRect (x, std::floor (top + rowHeight), w, 1.0f);
        // Labels thin out with the zoom: rows of 11 pixels or more are all named, from 7 pixels
        // only each C, and below that none. A roll 200 pixels high with span 24 has rows of about
        // 8.3 pixels and so names only the Cs.
        if (labels && rowHeight >= 7.0f && (m % 12 == 0 || rowHeight >= 11.0f))
        {
            g.setFont (appFont (std::min (rowHeight - 1.0f, 10.0f)));
            g.setColour (juce::Colour (inScale ? (degree == 0 ? 0xff22c55eu : 0xffb6c2d1u) : 0xff3a4655u));
            g.drawText (voicepanel::noteName (m),
                        juce::Rectangle<int> ((int) x + 3, (int) top, 32, std::max (8, (int) rowHeight)),
                        juce::Justification::centredLeft, true);
        }
    }

    // The voice range is moved by the octave and semitone shifts before it is drawn. One octave up
    // and two semitones down make 10, so a range of 48 to 72 appears at 58 to 82.
    const float shift = (float) (12 * engine.octaveShift.load () + engine.semitoneShift.load ());
    const float lo = engine.voiceRangeLow.load () + shift, hi = engine.voiceRangeHigh.load () + shift;
    // The half semitone on each side puts the limits on the outer edges of their rows, so the
    // lowest and highest permitted notes stay untinted.
    const float yHi = y + h - (hi + 0.5f - bottom) / span * h, yLo = y + h - (lo - 0.5f - bottom) / span * h;
    g.setColour (juce::Colour (0x50250a10));
    // Either limit may lie outside the view. The clamps keep the tint inside the area, and when
    // the whole range lies below the view the upper tint covers everything.
    if (yHi > y)
        g.fillRect (x, y, w, std::min (yHi, y + h) - y);
    if (yLo < y + h)
        g.fillRect (x, std::max (yLo, y), w, y + h - std::max (yLo, y));
    g.setColour (juce::Colour (0x70ef4444));
    for (const float line : {yHi, yLo})
        if (line >= y && line <= y + h)
            g.fillRect (x, std::floor (line), w, 1.0f);

    // The sign tells the side: a negative value puts the mark at the bottom edge, a positive one
    // at the top, where the missing pitch would be.
    if (const int out = engine.outOfRange.load (); out != 0)
    {
        g.setFont (appBoldFont (9.0f));
        g.setColour (juce::Colour (0xffef4444));
        const float top = out < 0 ? y + h - 13.0f : y + 2.0f;
        g.drawText (juce::String ("RANGE ") + juce::String::fromUTF8 (out < 0 ? "\xe2\x96\xbe" : "\xe2\x96\xb4"),
                    juce::Rectangle<float> (x + w - 60.0f, top, 56.0f, 11.0f), juce::Justification::centredRight, true);
    }

    const bool held = engine.bendPolicy.load () == 1;
    if (held)
    {
        const auto colour = accent ();
        // Neighbouring columns with the same held value merge into one outlined bar. Values 61,
        // 61, 61, 0, 0, 63 give a bar three pixels wide for note 60, a gap, and one pixel for note
        // 62. Drawing column by column would put an outline around each frame.
        for (int a = 0; a < n;)
        {
            int b = a + 1;
            while (b < n && rollHeld[(size_t) b] == rollHeld[(size_t) a])
                ++b;
            const int note = (int) rollHeld[(size_t) a] - 1;
            if (note >= 0)
            {
                const juce::Rectangle<float> bar (x + 2.0f + (float) a,
                                                  y + h - ((float) note + 0.5f - bottom) / span * h, (float) (b - a),
                                                  rowHeight);
                g.setColour (colour.withAlpha ((juce::uint8) 0x4c));
                g.fillRect (bar);
                g.setColour (colour.withAlpha ((juce::uint8) 0xd9));
                g.drawRect (bar, 1.0f);
            }
            a = b;
        }
    }
    // The trace is fainter when the note bars are shown, so that they stand out over it.
    g.setColour (juce::Colour (held ? 0x4094a3b8u : 0x9994a3b8u));
    for (int i = 0; i < n; ++i)
        if (const float t = rollTrace[(size_t) i]; t >= 0.0f)
            g.fillRect (x + 2.0f + (float) i, y + h - (t - bottom) / span * h - 1.0f, 1.0f, 2.0f);
}

// Draws the twelve pitch classes as a ring with C at the top, running clockwise, and a needle for
// the current pitch. wheelAngle keeps the needle's place between paints in semitones, 0 up to 12,
// with -1 for no needle.
void VoicePanelPainter::paintPitchWheel (juce::Graphics& g, juce::Rectangle<int> area)
{
    const float outer = (float) std::min (area.getWidth (), area.getHeight ()) / 2.0f - 2.0f;
    if (outer < 12.0f)
        return;
    auto& engine = panel.host.voiceEngine ();
    const auto c = area.toFloat ().getCentre ();
    const float inner = 0.62f * outer, labelRadius = (inner + outer) / 2.0f;
    const int key = engine.tuneScaleRoot.load ();
    const int scaleMask = engine.tuneScaleMask.load ();
    const float turn = juce::MathConstants<float>::twoPi;
    const auto sector = [&] (int k)
    {
        juce::Path p;
        // JUCE measures pie angles clockwise from twelve o'clock, so sector k is centred on k
        // twelfths of a turn and C spans 15 degrees to either side of the top. The sine and
        // negative cosine used for labels and needle follow the same convention.
        p.addPieSegment (c.x - outer, c.y - outer, 2.0f * outer, 2.0f * outer, turn * ((float) k - 0.5f) / 12.0f,
                         turn * ((float) k + 0.5f) / 12.0f, inner / outer);
        return p;
    };
    for (int k = 0; k < 12; ++k)
    {
        const bool inScale = (scaleMask >> ((((k - key) % 12) + 12) % 12) & 1) != 0;
        g.setColour (juce::Colour (inScale ? 0xff1c2430u : 0xff12151cu));
        g.fillPath (sector (k));
        const float a = turn * (float) k / 12.0f;
        g.setFont (appBoldFont (inScale ? 9.0f : 8.0f));
        g.setColour (juce::Colour (inScale ? 0xffa0aec0u : 0xff555568u));
        g.drawText (sharpNames[k],
                    juce::Rectangle<float> (std::round (c.x + labelRadius * std::sin (a) - 9.0f),
                                            std::round (c.y - labelRadius * std::cos (a) - 5.5f), 18.0f, 11.0f),
                    juce::Justification::centred, true);
    }
    // The output pitch takes precedence; the tracked pitch is shown only when there is no output.
    const float p = engine.displayOutput.load () > 0.0f ? engine.displayOutput.load () : engine.displayTracked.load ();
    if (p <= 0.0f)
    {
        // Forgetting the needle lets the next pitch appear at its own place at once instead of
        // sweeping over from the old one.
        wheelAngle = -1.0f;
        g.setFont (appBoldFont (11.0f));
        g.setColour (juce::Colour (0xff555568));
        g.drawText ("--", area, juce::Justification::centred, true);
        return;
    }
    const float q = std::fmod (p, 12.0f);
    if (wheelAngle < 0.0f)
        wheelAngle = q;
    else
    {
        // The needle takes the shorter way round. From 11.5 to 0.5 the plain difference is -11,
        // which becomes +1, and a 0.35 share of it moves the needle to 11.85. The 12 added before
        // the remainder keeps a step down past C from going negative.
        float d = q - wheelAngle;
        while (d > 6.0f)
            d -= 12.0f;
        while (d < -6.0f)
            d += 12.0f;
        wheelAngle = std::fmod (wheelAngle + 0.35f * d + 12.0f, 12.0f);
    }
    // Name and cents come from the pitch itself, not from the eased needle. A pitch class of 11.7
    // rounds to 12, which the remainder turns into C, while the cents are still taken from 12 and
    // read -30.
    const float rounded = std::round (q);
    const int k = (int) rounded % 12;
    const int cents = (int) std::round ((q - rounded) * 100.0f);
    const bool off = std::abs (cents) > 12;
    g.setColour (accent ().withAlpha (off ? 0.14f : 0.3f));
    g.fillPath (sector (k));
    const float a = turn * wheelAngle / 12.0f;
    const auto needle = off ? juce::Colour (0xffeab308) : juce::Colour (0xff22c55e);
    g.setColour (needle);
    g.drawLine (c.x + (inner - 2.0f) * std::sin (a), c.y - (inner - 2.0f) * std::cos (a),
                c.x + (outer + 1.0f) * std::sin (a), c.y - (outer + 1.0f) * std::cos (a), 2.0f);
    g.setFont (appBoldFont (15.0f));
    g.setColour (juce::Colours::white);
    g.drawText (sharpNames[k],
                juce::Rectangle<int> (area.getX (), area.getY () + (area.getHeight () - 17) / 2, area.getWidth (), 17),
                juce::Justification::centred, true);
    g.setFont (appBoldFont (9.0f));
    g.setColour (needle);
    // juce::String writes the minus sign itself, so only values from 1 need a sign added; 0 reads
    // "0c".
    g.drawText (
        (cents >= 1 ? "+" : "") + juce::String (cents) + "c",
        juce::Rectangle<int> (area.getX (), area.getY () + (area.getHeight () - 15) / 2 + 14, area.getWidth (), 15),
        juce::Justification::centred, true);
}

// Paints the key detection row first, then the roll with its caption and target note on top. Each
// part is skipped when the layout left its rectangle empty.
void VoicePanelPainter::paintTunePage (juce::Graphics& g)
{
    if (! panel.layout.keyChips.isEmpty ())
    {
        if (panel.readings.detecting)
        {
            g.setFont (appFont (10.0f));
            g.setColour (juce::Colour (0xff8b97a8));
            g.drawText ("Listening - " + juce::String (panel.readings.keyNotesCounted)
                            + (panel.readings.keyNotesCounted == 1 ? " note" : " notes")
                            + " heard. Press again when done.",
                        panel.layout.keyChips.withTrimmedLeft (panel.px (44)), juce::Justification::centredLeft, true);
        }
        else
            for (int i = 0; i < panel.readings.keyCandidateCount && i < 3; ++i)
            {
                const auto cell = panel.layout.keyChipCells[(size_t) i].toFloat ();
                if (cell.isEmpty ())
                    continue;
                g.setColour (accent ().withAlpha (i == 0 ? 0.2f : 0.1f));
                g.fillRoundedRectangle (cell, 4.0f);
                g.setColour (accent ().withAlpha (i == 0 ? 0.7f : 0.3f));
                g.drawRoundedRectangle (cell.reduced (0.5f), 4.0f, 1.0f);
                g.setFont (appBoldFont (10.0f));
                g.setColour (juce::Colours::white.withAlpha (i == 0 ? 1.0f : 0.75f));
                g.drawText (panel.keyCandidateName (i), cell, juce::Justification::centred, true);
            }
    }
    const auto area = panel.layout.tunePitchView;
    if (area.isEmpty ())
        return;
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    VoiceStyle::drawInset (g, area.toFloat (), juce::Colour ());
    // The one-pixel inset keeps the frame visible. tuneRollCentre is passed by reference so that
    // the scroll position survives to the next paint.
    panel.paintPitchRoll (g, area.reduced (1), panel.tuneRollSpan, tuneRollCentre, true, false);
    g.setFont (appFont (9.0f));
    g.setColour (juce::Colour (0xff475569));
    g.drawText (voicepanel::formatFixed (panel.tuneRollSpan, 0) + " st  (scroll to zoom)",
                juce::Rectangle<int> (area.getRight () - 112, area.getY () + 1, 108, 10),
                juce::Justification::centredRight, true);
    if (const int target = panel.host.voiceEngine ().displayScaleNote.load (); target >= 0)
    {
        g.setFont (appBoldFont (12.0f));
        g.setColour (juce::Colour (0xff22c55e));
        // Unlike the roll's own labels, the played note is named the way synths name it.
        g.drawText (juce::String::fromUTF8 ("\xe2\x86\x92 ") + voicepanel::keyboardNoteName (target),
                    juce::Rectangle<int> (area.getRight () - 74, area.getBottom () - 16, 70, 14),
                    juce::Justification::centredRight, true);
    }
}

} // namespace quirkstave
