/*
 * Paints the export overlay over the roll and works out the facts its controls show: which ranges
 * are available, the channel mode in force and a summary of what a drag would take.
 * paintExportOverlay makes one Pen from the layout and the pointer, draws the frame and the tabs,
 * then passes that Pen to the painter of the open tab. Painting only reads the editor and the
 * settings. exportOverlayHover walks the same layout rectangles to choose the cursor, so a control
 * added to a tab's painter must be added there as well.
 */
#include "roll/pointer/ExportOverlayPaint.h"

#include "appearance/Theme.h"
#include "roll/PianoRollEditor.h"
#include "roll/paint/PaintHelpers.h"
#include "roll/paint/RollFonts.h"
#include "settings/AppSettings.h"
#include "ui/IconPaths.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// The length in beats reported when no loop end is known. It must stay above the 100000 limit in
// audioRangeAvailable, which is how that method recognises a missing loop.
constexpr double unboundedTimeline = 999999.0;

// Which ends of a pill are rounded. Pills that touch keep square edges between them, so a row
// reads as one control.
enum Shape
{
    allRound,
    leftRound,
    squareEnds,
    rightRound
};

// Runs from 0 for black to 1 for white, with alpha ignored. The channels are made linear before
// they are weighted, because the contrast ratios in contrastingTextColour hold for linear light
// only.
float relativeLuminance (juce::Colour c) noexcept
{
    const auto lin = [] (juce::uint8 v)
    {
        const float x = (float) v / 255.0f;
        return x <= 0.03928f ? x / 12.92f : std::pow ((x + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin (c.getRed ()) + 0.7152f * lin (c.getGreen ()) + 0.0722f * lin (c.getBlue ());
}

// Black or white on a filled button, judged on the middle of its gradient.
juce::Colour contrastingTextColour (juce::Colour c) noexcept
{
    const auto middle = c.interpolatedWith (c.withMultipliedBrightness (0.7692308f), 0.5f);
    const float l = relativeLuminance (middle);
    const juce::Colour nearBlack (0xff05070a);
    // Both ratios grow with contrast and the larger one wins, a tie going to the dark ink. For l =
    // 0.2 they are about 4.8 on dark and 4.2 on white, so the text is near black; for l = 0.1 they
    // are about 2.9 and 7, so it is white.
    const float onDark = (l + 0.05f) / (relativeLuminance (nearBlack) + 0.05f);
    const float onWhite = 1.05f / (l + 0.05f);
    return onDark >= onWhite ? nearBlack : juce::Colours::white;
}

// The weights add up to 1, so a grey gives its own level and the result stays within 0 to 1. Pure
// blue gives about 0.26, which label takes as dark because it is under 0.5.
float perceivedBrightness (juce::Colour c) noexcept
{
    const float r = c.getFloatRed (), g = c.getFloatGreen (), b = c.getFloatBlue ();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

juce::Colour activeColour ()
{
    const auto p = Theme::get ().playColour ();
    // The play colour darkened by a factor of 1 / 1.1, with alpha kept. The casts cut the fraction
    // off: a channel of 200 becomes 181.
    return juce::Colour::fromRGBA ((juce::uint8) (p.getRed () * 0.9090909f), (juce::uint8) (p.getGreen () * 0.9090909f),
                                   (juce::uint8) (p.getBlue () * 0.9090909f), p.getAlpha ());
}

juce::Colour strongText ()
{
    return Theme::get ().isLight () ? juce::Colour (0xff111111) : juce::Colour (0xfff1f5f9);
}
juce::Colour quietText ()
{
    return Theme::get ().isLight () ? juce::Colour (0xff555555) : juce::Colour (0xffb0bec5);
}

/** One overlay paint: the context, the scale and the pointer. */
struct Pen
{
    // Held by reference, so a Pen must not outlive the paint call it was made for.
    juce::Graphics& g;
    // Multiplies the positions and sizes below. Font heights are passed without it, since the
    // scale reaches the fonts through RollFonts::installed.
    float s;
    juce::Point<float> pointer;
    RollFonts fonts;

    juce::Font regular (float h) const { return fonts.get (RollFonts::app, h); }
    juce::Font bold (float h) const { return fonts.get (RollFonts::appBold, h); }
    bool over (juce::Rectangle<float> r) const { return r.contains (pointer); }

    void text (const juce::String& t, juce::Rectangle<float> r, const juce::Font& f, juce::Colour c,
               juce::Justification j = juce::Justification::centredLeft) const
    {
        g.setFont (f);
        g.setColour (c);
        g.drawFittedText (t, r.toNearestInt (), j, 1, 0.75f); // squeezed a little before it is cut
    }

    juce::Path pillShape (juce::Rectangle<float> r, int shape) const
    {
        const float radius = 2.5f * s;
        const bool left = shape == allRound || shape == leftRound, right = shape == allRound || shape == rightRound;
        juce::Path p;
        // The four flags are top left, top right, bottom left and bottom right, hence the
        // alternation: leftRound passes true, false, true, false.
        p.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), radius, radius, left, right, left,
                               right);
        return p;
    }

    void pill (juce::Rectangle<float> r, bool active, juce::Colour colour, int shape, bool hovered) const
    {
        const auto path = pillShape (r, shape);
        // An active pill is the gradient alone. It returns before the highlight and the outline,
        // and hovered has no effect on it.
        if (active)
            return fillButtonGradient (g, path, colour);
        auto top = Theme::get ().raisedBackground (), bottom = Theme::get ().shadedBackground ();
        // The amount works out at 0.2, so both ends of the gradient move a fifth of the way to
        // white: a channel of 100 becomes 131.
        if (hovered)
            top = top.interpolatedWith (juce::Colours::white, 1.0f - 1.0f / 1.25f),
            bottom = bottom.interpolatedWith (juce::Colours::white, 1.0f - 1.0f / 1.25f);
        g.setGradientFill ({top, 0.0f, r.getY (), bottom, 0.0f, r.getBottom (), false});
        g.fillPath (path);
        g.setColour (juce::Colour (0x15ffffff));
        // A faint one-pixel highlight along the top edge, kept one pixel in from either side. The
        // outline is stroked after it, so it stays on top.
        g.fillRect (r.getX () + 1.0f, r.getY (), r.getWidth () - 2.0f, 1.0f);
        g.setColour (juce::Colour (hovered ? 0xff64748b : 0xff475569));
        g.strokePath (path, juce::PathStrokeType (0.8f));
    }

    void label (const juce::String& t, juce::Rectangle<float> r, bool selected, bool enabled, float fontHeight,
                juce::Colour colour) const
    {
        // Disabled is tested first, so a disabled segment stays dim even when it is the selected
        // one. A colour with zero alpha means there is no coloured fill to contrast with, and
        // selected text is then white; the stepper passes {} for this.
        const auto c = ! enabled                 ? juce::Colour (0xff475569)
                       : ! selected              ? juce::Colour (0xff94a3b8)
                       : colour.getAlpha () != 0 ? contrastingTextColour (colour)
                                                 : juce::Colours::white;
        const auto font = fonts.get (RollFonts::ui, fontHeight);
        // Only light text gets the dark copy one pixel lower. It has to be drawn first, or it
        // would cover the text itself.
        if (perceivedBrightness (c) > 0.5f)
            text (t, r.translated (0.0f, 1.0f), font, juce::Colours::black.withAlpha (enabled ? 0.4f : 0.2f),
                  juce::Justification::centred);
        text (t, r, font, c, juce::Justification::centred);
    }

    /** Segments side by side; a disabled or selected one shows no hover look. */
    void segments (const juce::Rectangle<float>* rects, int count, int selected, const juce::StringArray& labels,
                   const bool* enabled, float fontHeight) const
    {
        const auto colour = activeColour ();
        for (int i = 0; i < count; ++i)
        {
            const auto r = rects[i];
            // A null enabled array means that every segment is enabled; otherwise it must hold at
            // least count entries.
            const bool on = enabled == nullptr || enabled[i];
            // A row of three gets leftRound, squareEnds and rightRound, while a single segment is
            // rounded at both ends.
            const int shape = count == 1 ? allRound : i == 0 ? leftRound : i == count - 1 ? rightRound : squareEnds;
            pill (r, on && i == selected, colour, shape, on && i != selected && over (r));
            // The separator lies on this segment's own left edge, so it is drawn after the pill
            // that would cover it. It is inset two pixels at top and bottom, and a segment 4
            // pixels high or less has no room for one.
            if (i > 0 && r.getHeight () > 4.0f)
            {
                // The cast chooses the overload of withAlpha that takes 0 to 255, making this
                // about half transparent.
                g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
                g.fillRect (r.getX (), r.getY () + 2.0f, 1.0f, r.getHeight () - 4.0f);
            }
            label (labels[i], r, i == selected, on, fontHeight, colour);
        }
    }

    void checkbox (juce::Rectangle<float> r, bool ticked, juce::Colour colour) const
    {
        pill (r, ticked, colour, allRound, false);
        if (! ticked)
            return;
        // The tick is laid out on a 14 by 14 grid and scaled by the box's width. In a box 21 wide
        // d is 1.5, so the stroke starts 4.5 right of the corner and 10.5 below it.
        const float d = r.getWidth () / 14.0f, x = r.getX (), y = r.getY ();
        juce::Path tick;
        tick.startNewSubPath (x + 3.0f * d, y + 7.0f * d);
        tick.lineTo (x + 6.0f * d, y + 10.0f * d);
        tick.lineTo (x + 11.0f * d, y + 3.5f * d);
        g.setColour (contrastingTextColour (colour));
        g.strokePath (tick,
                      juce::PathStrokeType (1.8f * d, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    /** Grey text right of a control when it fits before the right edge. */
    void hintBeside (const juce::String& t, float x, float y, float h, float right) const
    {
        const auto f = regular (10.0f);
        // Measured before drawing, so a hint that would run past right is left out whole instead
        // of being squeezed or cut.
        if (x + f.getStringWidthFloat (t) <= right)
            text (t, {x, y, right - x, h}, f, quietText ());
    }

    /** A stepper: minus, the value, plus, joined. */
    void stepper (juce::Rectangle<float> minus, juce::Rectangle<float> plus, const juce::String& value) const
    {
        const auto colour = activeColour ();
        // The value fills the gap between the two buttons, so plus must lie to the right of minus
        // on the same row. With minus ending at 130 and plus starting at 190, the value gets 60.
        const juce::Rectangle<float> middle (minus.getRight (), minus.getY (), plus.getX () - minus.getRight (),
                                             minus.getHeight ());
        pill (minus, false, colour, leftRound, over (minus));
        pill (middle, false, colour, squareEnds, false);
        pill (plus, false, colour, rightRound, over (plus));
        // The character is the true minus sign, not a hyphen. None of the three pieces is filled
        // as active, so they pass no colour and get white text.
        label (juce::String::charToString ((juce::juce_wchar) 0x2212), minus, true, true, 13.0f, {});
        label ("+", plus, true, true, 13.0f, {});
        label (value, middle, true, true, 12.5f, {});
    }

    /** A toggle row: a 14 px box, the label and, when it fits, the explanation. */
    void toggleRow (juce::Rectangle<float> r, const juce::String& name, const juce::String& explanation, bool ticked,
                    float right) const
    {
        checkbox ({r.getX () + 2.0f * s, r.getY () + 4.0f * s, 14.0f * s, 14.0f * s}, ticked, activeColour ());
        const auto f = regular (11.5f);
        // The two spare pixels leave room for the rounding to whole pixels in text, which could
        // otherwise squeeze the name. The explanation starts 10 units after this width.
        const float x = r.getX () + 24.0f * s, w = f.getStringWidthFloat (name) + 2.0f;
        text (name, {x, r.getY (), w, 22.0f * s}, f, strongText ());
        hintBeside (explanation, x + w + 10.0f * s, r.getY (), 22.0f * s, right);
    }
};

void paintFormats (const Pen& p, const ExportOverlayLayout& l, int mode)
{
    // These three lists run in step with l.formats and are indexed by channel mode. The loop goes
    // by the layout's size, so a format added there needs an entry in each list.
    static const char* const names[] = {"Notes only", "Note steps", "Bend lane", "MPE", "Multi-channel"};
    static const char* const hints[] = {"Notation, sharing", "FL piano roll, any synth", "Most synths",
                                        "Ableton, Bitwig, Cubase, REAPER", "Hardware, FL per-channel import"};
    static const char* const descriptions[] = {
        "Just the notes, no bends.", "Each bend becomes a run of plain notes, one per semitone.",
        "Notes plus one shared pitch wheel, for synths without MPE.", "Every note bends and moves on its own.",
        "Each note keeps its own MIDI channel."};
    const float s = p.s;
    const auto play = Theme::get ().playColour ();
    for (int i = 0; i < (int) l.formats.size (); ++i)
    {
        const auto r = l.formats[(size_t) i];
        const bool selected = i == mode;
        // A format that is neither chosen nor under the pointer has no pill. The last argument is
        // selected, not hover: the chosen format gets the lighter look and one merely pointed at
        // gets the plain one.
        if (selected || p.over (r))
            p.pill (r, false, play, allRound, selected);
        if (selected)
        {
            p.g.setColour (play);
            p.g.fillRect (r.getX () + 1.0f, r.getY () + 3.0f * s, 2.0f * s, r.getHeight () - 6.0f * s);
        }
        const juce::Rectangle<float> radio (r.getX () + 9.0f * s, r.getY () + 9.0f * s, 12.0f * s, 12.0f * s);
        p.g.setColour (selected ? play : juce::Colour (0xff475569));
        p.g.drawEllipse (radio, 1.4f * s);
        // The dot is what remains of the 12 unit ring after 3.2 is taken from each side, 5.6
        // across.
        if (selected)
            p.g.fillEllipse (radio.reduced (3.2f * s));
        p.text (names[i], {r.getX () + 27.0f * s, r.getY () + 5.0f * s, r.getWidth () - 30.0f * s, 20.0f * s},
                p.bold (12.0f), selected ? juce::Colours::white : strongText ());
        p.g.setFont (p.regular (9.5f));
        p.g.setColour (selected ? juce::Colour (0xffcbd5e1) : Theme::get ().secondaryTextColour ());
        // A hint may wrap to two lines, and the minimum scale of 1 keeps its letters from being
        // squeezed.
        p.g.drawFittedText (hints[i],
                            juce::Rectangle<float> (r.getX () + 8.0f * s, r.getY () + 26.0f * s,
                                                    r.getWidth () - 14.0f * s, r.getHeight () - 28.0f * s)
                                .toNearestInt (),
                            juce::Justification::topLeft, 2, 1.0f);
    }
    // With a mode outside the layout's formats no row is marked above, and no description is read
    // or drawn either.
    if (mode >= 0 && mode < (int) l.formats.size ())
        p.text (descriptions[mode], l.formatDescription, p.regular (10.5f), juce::Colour (0xff94a3b8));
}

void paintDragCard (const Pen& p, const PianoRollEditor& roll, juce::Rectangle<float> card)
{
    const float s = p.s;
    const auto play = Theme::get ().playColour ();
    const bool hovered = p.over (card);
    p.pill (card, false, play, allRound, hovered);
    if (hovered)
    {
        juce::Path outline;
        outline.addRoundedRectangle (card.reduced (1.5f), 2.5f * s);
        const float dashes[] = {5.0f * s, 4.0f * s};
        juce::Path dashed;
        // This turns the dashes into closed outlines, which is why they are filled below and not
        // stroked. The array is 5 units of dash and 4 of gap.
        juce::PathStrokeType (1.2f).createDashedStroke (dashed, outline, dashes, 2);
        p.g.setColour (play);
        p.g.fillPath (dashed);
    }
    const auto ink = hovered ? play : juce::Colour (0xff94a3b8);
    p.g.setColour (ink);
    const float gripX = card.getX () + 12.0f * s, midY = card.getCentreY ();
    // Six dots, two across and three down, 5 units apart. The rows fall at -5, 0 and 5 from the
    // middle, and the 1.25 is half a dot, which centres the middle row on midY.
    for (int col = 0; col < 2; ++col)
        for (int row = 0; row < 3; ++row)
            p.g.fillRect (gripX + (float) col * 5.0f * s, midY + ((float) row - 1.0f) * 5.0f * s - 1.25f * s, 2.5f * s,
                          2.5f * s);
    // The second column of dots ends 7.5 units after gripX (5 for the step and 2.5 for the dot);
    // the other 10 are the gap before the arrow.
    const float glyphX = gripX + 7.5f * s + 10.0f * s;
    juce::Path glyph;
    // An arrow pointing down at a bar. Shaft and head meet 3 units below the middle and the bar
    // lies 4 units lower, so the tip does not touch it.
    glyph.startNewSubPath (glyphX + 6.5f * s, midY - 8.0f * s);
    glyph.lineTo (glyphX + 6.5f * s, midY + 3.0f * s);
    glyph.startNewSubPath (glyphX + 2.5f * s, midY - 1.0f * s);
    glyph.lineTo (glyphX + 6.5f * s, midY + 3.0f * s);
    glyph.lineTo (glyphX + 10.5f * s, midY - 1.0f * s);
    glyph.startNewSubPath (glyphX, midY + 7.0f * s);
    glyph.lineTo (glyphX + 13.0f * s, midY + 7.0f * s);
    p.g.strokePath (glyph,
                    juce::PathStrokeType (1.7f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // What is left of the card after the glyph's 13 units and a gap of 12, stopping 8 units short
    // of the right edge.
    const float textX = glyphX + 13.0f * s + 12.0f * s, textW = card.getRight () - 8.0f * s - textX;
    p.text ("Drag to your DAW", {textX, card.getY () + 4.0f * s, textW, card.getHeight () * 0.5f - 4.0f * s},
            p.bold (12.0f), hovered ? play : juce::Colours::white, juce::Justification::bottomLeft);
    const auto font = p.regular (10.0f);
    // The summary is chosen by measuring with this font and width, so the same two must be used to
    // draw it.
    p.text (exportDragSummary (roll, font, textW), {textX, card.getCentreY (), textW, card.getHeight () * 0.5f}, font,
            juce::Colour (0xff94a3b8), juce::Justification::topLeft);
}

void paintMidiTab (const Pen& p, const PianoRollEditor& roll, const ExportOverlayLayout& l)
{
    const float s = p.s;
    const auto& settings = AppSettings::instance ();
    const auto& overlay = roll.exportOverlay;
    const int mode = exportOverlayChannelMode (roll);
    const float left = l.formats[0].getX (), right = l.frame.getRight () - 16.0f * s;
    // A heading 16 units high that ends 3 above the control it belongs to. At scale 1, a control
    // starting at 200 has its heading from 181 to 197.
    const auto section = [&p, s, left, right] (const juce::String& t, float bottom) {
        p.text (t, {left, bottom - 19.0f * s, right - left, 16.0f * s}, p.bold (11.0f), quietText ());
    };

    paintFormats (p, l, mode);

    section ("Range", l.ranges[0].getY ());
    const auto facts = exportRangeFacts (roll);
    bool enabled[4];
    for (int i = 0; i < 4; ++i)
        enabled[i] = hasExportRange (i, facts);
    // Clamped because it indexes enabled. A stored range that is not available now is shown as ALL
    // while the setting is left alone, so the user's choice comes back once that range is
    // available again. exportDragSummary falls back in the same way.
    const int stored = juce::jlimit (0, 3, settings.exportMidiRange);
    p.segments (l.ranges.data (), 4, enabled[stored] ? stored : 0, {"ALL", "LOOP", "SELECTION", "SONG"}, enabled,
                12.5f);
    const int refused = overlay.refusedMidiRange;
    // Tested again at each paint, so the refusal disappears by itself once the range becomes
    // available. Range 0 has no refusal.
    if (refused >= 1 && refused <= 3 && ! enabled[refused])
        p.text (ExportOverlay::refusalText (refused),
                {left + 2.0f * s, l.ranges[0].getBottom () + 5.0f * s, right - left - 4.0f * s, 16.0f * s},
                p.regular (10.5f), Theme::get ().secondaryTextColour ());

    if (exportShowsBendRange (mode))
    {
        const auto row = l.bendMinus;
        p.text ("Pitch bend range", {left + 6.0f * s, row.getY (), 140.0f * s, row.getHeight ()}, p.regular (11.5f),
                strongText ());
        // The value is clamped for display only: a stored 0 reads 1 ST, and the setting itself is
        // not changed.
        p.stepper (l.bendMinus, l.bendPlus, juce::String (juce::jlimit (1, 96, settings.exportBendRange)) + " ST");
        p.hintBeside (mode > 2 ? "Match your synth (MPE synths: usually 48)" : "Match your synth's bend range",
                      l.bendPlus.getRight () + 10.0f * s, row.getY (), row.getHeight (), right);
    }
    if (exportShowsExpression (mode))
    {
        section ("Expression", l.switches[0].getY ());
        // In the order of the first three switches of the layout. The fourth, at index 3, is drawn
        // apart below because it carries a checkbox instead of lighting up as a whole.
        const bool on[] = {settings.exportIncludePressure, settings.exportIncludeSlide, settings.exportIncludePan};
        const char* const names[] = {"PRESSURE", "SLIDE", "PAN"};
        const auto play = Theme::get ().playColour ();
        for (size_t i = 0; i < 3; ++i)
        {
            const auto r = l.switches[i];
            // A switch that is on is filled and shows no hover look, so hover is passed only for
            // one that is off.
            p.pill (r, on[i], play, allRound, ! on[i] && p.over (r));
            p.label (names[i], r, on[i], true, 11.5f, play);
        }
        const auto r = l.switches[3];
        p.pill (r, false, play, allRound, p.over (r));
        p.checkbox ({r.getX () + 6.0f * s, r.getCentreY () - 7.0f * s, 14.0f * s, 14.0f * s},
                    settings.exportOneTrackPerChannel, play);
        p.text ("One track per channel", r.withTrimmedLeft (28.0f * s), p.regular (11.5f), strongText ());
    }
    // Only the multi-channel mode has this note, and without a host there is no channel range to
    // name, so it is left out.
    if (const auto* host = roll.getHost (); host != nullptr && mode == 4)
    {
        const auto [first, last] = host->multiChannelRange ();
        p.g.setFont (p.regular (10.0f));
        p.g.setColour (quietText ());
        p.g.drawFittedText ("Notes on Auto rotate over channels " + juce::String (first) + "-" + juce::String (last)
                                + "; notes with a channel keep it.",
                            l.channelNote.toNearestInt (), juce::Justification::topLeft, 2, 1.0f);
    }

    paintDragCard (p, roll, l.dragOut);
    const auto accent = Theme::get ().accent ();
    p.pill (l.cancel, false, accent, allRound, p.over (l.cancel));
    p.label ("CANCEL", l.cancel, false, true, 13.0f, accent);
    // The same fill an active pill gets, which sets the main action apart from CANCEL; the pointer
    // does not change it.
    fillButtonGradient (p.g, p.pillShape (l.exportToFile, allRound), accent);
    p.label ("EXPORT TO FILE", l.exportToFile, true, true, 13.5f, accent);
}

void paintAudioTab (const Pen& p, const PianoRollEditor& roll, const ExportOverlayLayout& l)
{
    const float s = p.s;
    const auto& overlay = roll.exportOverlay;
    const auto& o = overlay.audioOptions;
    // A callback that was never set counts as yes, so the controls are dimmed only when one is set
    // and answers no. target governs the option rows and renders governs the RENDER button and the
    // text beside it.
    const bool target = ! overlay.hasAudioTarget || overlay.hasAudioTarget ();
    const bool renders = ! overlay.canRender || overlay.canRender ();
    const float left = l.frame.getX () + 16.0f * s, right = l.frame.getRight () - 16.0f * s;

    struct Row
    {
        const char* name;
        juce::StringArray options;
        // Sized for the longest row. A row with two options leaves the third entry unused, since
        // segments reads only as many as there are options.
        bool enabled[3];
        int selected;
    };
    // The first entry, All, needs no check and is what the Range row falls back to when the chosen
    // range is not available.
    const bool rangeOn[] = {true, audioRangeAvailable (roll, 1), audioRangeAvailable (roll, 2)};
    const int range = juce::jlimit (0, 2, o.range);
    // One entry for each row of l.audioOptions, in the same order. 32 float is off for format 1,
    // which is FLAC. Sample rates are sorted by thresholds instead of exact values: 44100 is under
    // 46000 and marks the first option, 48000 is under 72000 and marks the second, and anything
    // higher marks the third.
    const Row rows[] = {
        {"Format", {"WAV", "FLAC"}, {target, target, false}, o.format == 1 ? 1 : 0},
        {"Bit depth",
         {"16-bit", "24-bit", "32 float"},
         {target, target, target && o.format != 1},
         o.bitDepth == 16   ? 0
         : o.bitDepth == 24 ? 1
                            : 2},
        {"Sample rate",
         {"44.1k", "48k", "96k"},
         {target, target, target},
         o.sampleRate < 46000   ? 0
         : o.sampleRate < 72000 ? 1
                                : 2},
        {"Range",
         {"All", "Loop", "Selection"},
         {target, target && rangeOn[1], target && rangeOn[2]},
         rangeOn[range] ? range : 0},
    };
    for (size_t r = 0; r < l.audioOptions.size (); ++r)
    {
        const auto& row = rows[r];
        const auto first = l.audioOptions[r][0];
        p.text (row.name, {left + 2.0f * s, first.getY (), 96.0f * s, first.getHeight ()}, p.regular (11.5f),
                strongText ());
        p.segments (l.audioOptions[r].data (), row.options.size (), row.selected, row.options, row.enabled, 12.5f);
    }

    p.text ("Tail", {left + 2.0f * s, l.tailMinus.getY (), 96.0f * s, l.tailMinus.getHeight ()}, p.regular (11.5f),
            strongText ());
    // One decimal is kept, so a tail of 2 seconds reads 2.0 S.
    p.stepper (l.tailMinus, l.tailPlus, juce::String (o.tailSeconds, 1) + " S");
    p.hintBeside ("after the last note, for reverb and delay tails", l.tailPlus.getRight () + 10.0f * s,
                  l.tailMinus.getY (), l.tailMinus.getHeight (), right);
    p.toggleRow (l.normalize, "Normalize peak to -1 dB", "loudest peak at -1 dBFS", o.normalize, right);
    p.toggleRow (l.includeEffects, "Include effects and master level", "off: a dry stem at the synth's own level",
                 o.includeEffects, right);
    if (overlay.audioStatus.isNotEmpty ())
        p.text (overlay.audioStatus,
                {left + 2.0f * s, l.includeEffects.getBottom () + 8.0f * s, right - left, 16.0f * s}, p.regular (10.5f),
                juce::Colour (0xfff59e0b));

    const auto accent = Theme::get ().accent ();
    // The estimate takes the space left of the button, up to 10 units before it. It is shown only
    // while rendering is possible, because the notice below uses the same space.
    if (renders && roll.renderEstimateText)
        p.text (roll.renderEstimateText (),
                {left, l.render.getY (), l.render.getX () - 10.0f * s - left, l.render.getHeight ()}, p.regular (10.5f),
                Theme::get ().secondaryTextColour ());
    if (! renders)
    {
        // Where the estimate would go: the reason RENDER does nothing, next to it.
        const auto box =
            juce::Rectangle<float> (left, l.render.getY (), l.render.getX () - 10.0f * s - left, l.render.getHeight ());
        p.g.setColour (juce::Colour (0x24f59e0b));
        p.g.fillRoundedRectangle (box, 5.0f * s);
        p.g.setColour (juce::Colour (0xb2f59e0b));
        p.g.drawRoundedRectangle (box, 5.0f * s, 1.0f);
        p.g.setColour (juce::Colour (0xfff59e0b));
        p.g.setFont (p.bold (11.0f));
        p.g.drawFittedText ("Load a synth, the built-in synth or the sampler to render audio.",
                            box.reduced (8.0f * s, 2.0f * s).toNearestInt (), juce::Justification::centredLeft, 2,
                            1.0f);
    }
    // When rendering is possible the button is filled; otherwise it turns plain and its label
    // dims. Neither state has a hover look.
    p.pill (l.render, renders, accent, allRound, false);
    p.label ("RENDER", l.render, renders, renders, 13.5f, accent);
}

void paintSketchTab (const Pen& p, const ExportOverlayLayout& l)
{
    // The text is placed at fixed distances from the frame's corner. Only the two buttons come
    // from the layout, which exportOverlayHover reads as well.
    const float s = p.s, x = l.frame.getX (), y = l.frame.getY ();
    const auto secondary = Theme::get ().secondaryTextColour ();
    p.text ("Sketch Export", {x + 20.0f * s, y + 84.0f * s, 200.0f * s, 18.0f * s}, p.bold (11.0f), secondary);
    p.text ("Save as .qv (native Quirkstave format)", {x + 28.0f * s, y + 112.0f * s, 400.0f * s, 18.0f * s},
            p.regular (12.0f), Theme::get ().textColour ());
    p.text ("Preserves all notes, pitch curves, expression data,",
            {x + 28.0f * s, y + 136.0f * s, 400.0f * s, 14.0f * s}, p.regular (10.5f), secondary);
    p.text ("colors, gradients, chop settings, and CC automation.",
            {x + 28.0f * s, y + 152.0f * s, 400.0f * s, 14.0f * s}, p.regular (10.5f), secondary);
    const auto accent = Theme::get ().accent ();
    p.pill (l.sketchCancel, false, accent, allRound, p.over (l.sketchCancel));
    p.label ("CANCEL", l.sketchCancel, false, true, 13.0f, accent);
    p.pill (l.saveSketch, true, accent, allRound, false);
    p.label ("SAVE SKETCH", l.saveSketch, true, true, 13.0f, accent);
}
} // namespace

// Gathers what decides whether a range can be exported. Everything is computed from the current
// view on each call, so the answer follows the markers and the selection without being told of
// changes.
ExportRangeFacts exportRangeFacts (const PianoRollEditor& roll)
{
    const auto& view = roll.rollView;
    ExportRangeFacts facts;
    // The markers' own end, else the automatic loop's (bounded by the content) while the loop is on:
    // the same end the MIDI export's LOOP range takes.
    facts.timelineLengthBeats = view.loopEndBeat > 0.0                        ? view.loopEndBeat
                                : view.loopRangeOn && view.loopRangeEnd > 0.0 ? view.loopRangeEnd
                                                                              : unboundedTimeline;
    // With the loop range off the start is 0, even if a marker gives the end: an end marker at 32
    // alone yields 0 to 32, while a loop range of 4 to 16 without a marker yields 4 to 16.
    facts.loopStartBeat = view.loopRangeOn ? view.loopRangeStart : 0.0;
    // With nothing selected, selectedRange is left as it was constructed, since there are no
    // bounds to take.
    if (! view.selectedNoteIds.empty ())
    {
        const auto bounds = selectionBounds (view.notes, view.selectedNoteIds);
        facts.selectedRange = std::make_pair (bounds.minStart, bounds.maxEnd);
    }
    facts.songArrangementPlays = view.songArrangementPlays;
    return facts;
}

// Kind 1 is the loop, 2 the selection, and other values count as available.
bool audioRangeAvailable (const PianoRollEditor& roll, int kind)
{
    // The length is either a real loop end or 999999, so a loop of 64 beats passes and a missing
    // one does not.
    if (kind == 1)
        return exportRangeFacts (roll).timelineLengthBeats <= 100000.0;
    if (kind == 2)
        return hasExportRange (2, exportRangeFacts (roll));
    return true;
}

// Taken from the options a drag out would use, so the overlay shows the mode that will be
// exported. The clamp to 0 to 4 lets exportDragSummary index its five words without a check.
int exportOverlayChannelMode (const PianoRollEditor& roll)
{
    return juce::jlimit (0, 4, roll.dragOut.makeOptions ().channelMode);
}

// Builds the summary in three lengths, the later ones leaving out first the note count and then
// the range, and returns the longest that fits in width.
juce::String exportDragSummary (const PianoRollEditor& roll, const juce::Font& font, float width)
{
    const auto& settings = AppSettings::instance ();
    const auto facts = exportRangeFacts (roll);
    const int stored = juce::jlimit (0, 3, settings.exportMidiRange);
    const int range = hasExportRange (stored, facts) ? stored : 0;
    const int mode = exportOverlayChannelMode (roll);

    // The last three words end in a space because the bend range is joined to them: mode 3 with a
    // range of 48 reads MPE ±48. The first two modes have no bend range to show.
    juce::String words[] = {"notes only", "note steps", "bend lane ", "MPE ", "multi-channel "};
    auto modeWord = words[mode];
    if (mode > 1)
        modeWord << juce::String::charToString ((juce::juce_wchar) 0x00b1)
                 << juce::jlimit (1, 96, settings.exportBendRange);
    const char* const rangeWords[] = {"whole sketch", "loop", "selection", "the song"};
    // The two bytes are the UTF-8 form of a middle dot, so they have to go through fromUTF8 to
    // become one character.
    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    const auto short1 = modeWord + dot + rangeWords[range];
    juce::String full = short1;
    // The song range is shown without a number, as only the notes of this view could be counted
    // here.
    if (range != 3)
    {
        const auto& view = roll.rollView;
        int count = 0;
        // Ghosted notes are left out. The loop goes by where a note starts, with the end excluded:
        // for a loop of 4 to 16, a note at 4 counts, while one at 16, or one that starts at 3 and
        // sounds into the loop, does not.
        for (const auto& n : view.notes)
            if (! n.ghosted
                && (range == 0 || (range == 1 && n.start >= facts.loopStartBeat && n.start < facts.timelineLengthBeats)
                    || (range == 2 && view.selectedNoteIds.count (n.id) > 0)))
                ++count;
        full = juce::String (count) + (count == 1 ? " note" : " notes") + dot + short1;
    }
    if (font.getStringWidthFloat (full) <= width)
        return full;
    // The mode alone is the last resort and is not measured; if it is still too wide, Pen::text
    // squeezes it.
    return font.getStringWidthFloat (short1) <= width ? short1 : modeWord;
}

// Called with the pointer's position while the overlay is up; it picks the cursor and asks for the
// repaint that brings the hover looks up to date.
juce::MouseCursor::StandardCursorType exportOverlayHover (PianoRollEditor& roll, juce::Point<float> pointer)
{
    const auto& overlay = roll.exportOverlay;
    const auto l = overlay.layout ();
    // Asked for before the pointer is tested, so that leaving the frame also clears the last hover
    // look.
    roll.repaint (l.frame.getSmallestIntegerContainer ().expanded (2));
    if (! l.frame.contains (pointer))
        return juce::MouseCursor::NormalCursor;
    const int mode = exportOverlayChannelMode (roll);
    // The close box and the tabs are there whichever tab is open, so the list starts with them.
    std::vector<juce::Rectangle<float>> controls{l.closeBox, l.tabs[0], l.tabs[1], l.tabs[2]};
    if (overlay.tab == ExportOverlay::midi)
    {
        // Answered at once, because the drag card has a cursor of its own and must not get the
        // pointing hand.
        if (l.dragOut.contains (pointer))
            return juce::MouseCursor::DraggingHandCursor;
        controls.insert (controls.end (), l.formats.begin (), l.formats.end ());
        controls.insert (controls.end (), l.ranges.begin (), l.ranges.end ());
        // The same two tests decide what paintMidiTab draws. They must agree, or the hand would
        // appear over empty space where a control is hidden.
        if (exportShowsBendRange (mode))
            controls.insert (controls.end (), {l.bendMinus, l.bendPlus});
        if (exportShowsExpression (mode))
            controls.insert (controls.end (), l.switches.begin (), l.switches.end ());
        controls.insert (controls.end (), {l.cancel, l.exportToFile});
    }
    else if (overlay.tab == ExportOverlay::audio)
    {
        for (const auto& row : l.audioOptions)
            controls.insert (controls.end (), row.begin (), row.end ());
        controls.insert (controls.end (), {l.tailMinus, l.tailPlus, l.normalize, l.includeEffects, l.render});
    }
    else
    {
        controls.insert (controls.end (), {l.sketchCancel, l.saveSketch});
    }
    for (const auto& r : controls)
        if (r.contains (pointer))
            return juce::MouseCursor::PointingHandCursor;
    return juce::MouseCursor::NormalCursor;
}

void paintExportOverlay (const PianoRollEditor& roll, juce::Graphics& g, juce::Point<float> pointer)
{
    const auto& overlay = roll.exportOverlay;
    if (! overlay.isOpen ())
        return;
    const auto l = overlay.layout ();
    // The layout hands over no scale, so it is taken from the close box, which is 20 units wide: a
    // box of 30 pixels gives 1.5.
    const float s = l.closeBox.getWidth () / 20.0f;
    const Pen p{g, s, pointer, RollFonts::installed (s)};
    const auto& theme = Theme::get ();

    // Dims the whole editor before the frame is drawn on top, so the roll stays visible behind the
    // overlay.
    g.setColour (juce::Colour (0xbb0a0a14));
    g.fillRect (roll.getLocalBounds ());
    const auto f = l.frame;
    const float radius = 8.0f * s, header = 36.0f * s;
    g.setColour (theme.shadedBackground ());
    g.fillRoundedRectangle (f, radius);
    juce::Path band;
    // Only the two top corners are rounded, to follow the frame; the lower edge is straight and
    // meets the dividing line.
    band.addRoundedRectangle (f.getX (), f.getY (), f.getWidth (), header, radius, radius, true, true, false, false);
    g.setColour (theme.currentSkin ().topBarBackground ());
    g.fillPath (band);
    g.setColour (theme.raisedBackground ());
    g.fillRect (f.getX (), f.getY () + header, f.getWidth (), 1.0f);
    g.drawRoundedRectangle (f, radius, 1.0f);
    p.text ("Export", {f.getX () + 16.0f * s, f.getY (), f.getWidth () - 50.0f * s, header}, p.bold (14.0f),
            theme.textColour ());
    drawCloseGlyph (g, l.closeBox, p.over (l.closeBox));

    const auto colour = activeColour ();
    const char* const tabNames[] = {"MIDI", "AUDIO", "SKETCH"};
    // Clamped so that exactly one tab is marked and its contents are the ones painted below.
    const int tab = juce::jlimit (0, 2, overlay.tab);
    for (int i = 0; i < 3; ++i)
    {
        const auto r = l.tabs[(size_t) i];
        p.pill (r, i == tab, colour, allRound, i != tab && p.over (r));
        p.label (tabNames[i], r, i == tab, true, 12.5f, colour);
    }

    // Restores the caller's clip region when the function ends. It comes after the frame and the
    // tabs, so only the tab's contents are held inside the frame.
    const juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (f.toNearestInt ());
    if (tab == ExportOverlay::midi)
        paintMidiTab (p, roll, l);
    else if (tab == ExportOverlay::audio)
        paintAudioTab (p, roll, l);
    else
        paintSketchTab (p, l);
}

} // namespace quirkstave
