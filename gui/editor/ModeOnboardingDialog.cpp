/*
 * Covers the window with a dimmed layer and a panel of two cards, and reports the clicked one
 * through onModeChosen: 0 for MPE, 1 for Pitch Wheel. paint () derives the layout from the
 * component size and the UI scale and stores both card areas; mouseMove () and mouseDown () test
 * against these, so the mouse always follows the last painted layout. Hover flags set by mouseMove
 * () select each card's look on the next paint. The dialog does not close itself after a choice;
 * that is left to whoever set the callback.
 */
#include "gui/editor/ModeOnboardingDialog.h"
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/UiScale.h"

namespace quirkstave
{
namespace
{
// alpha is cast without clamping, so it must lie within 0 to 255.
juce::Colour white (int alpha)
{
    return juce::Colour ((juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255, (juce::uint8) alpha);
}

// Darkens a colour and leaves its alpha alone. k must not exceed 1, or a channel could pass 255
// before the cast; 200 at 0.625 gives 125.
juce::Colour scaledRgb (juce::Colour c, float k)
{
    return juce::Colour ((juce::uint8) (c.getRed () * k), (juce::uint8) (c.getGreen () * k),
                         (juce::uint8) (c.getBlue () * k), c.getAlpha ());
}

// The right and bottom edges do not belong to the rectangle, so an empty one contains no point and
// cannot be hovered or clicked.
bool inside (juce::Rectangle<float> r, juce::Point<float> p) noexcept
{
    return p.x >= r.getX () && p.y >= r.getY () && p.x < r.getRight () && p.y < r.getBottom ();
}
} // namespace

ModeOnboardingDialog::~ModeOnboardingDialog ()
{
    onModeChosen = nullptr;
}

juce::Rectangle<float> ModeOnboardingDialog::panelBounds (float W, float H, float s)
{
    // The panel is 720 by 520 scaled units, but leaves at least 16 unscaled pixels free on each
    // side. At s = 1 a window 1280 wide gives 720 starting at x = 280, and one 600 wide gives 568
    // starting at 16.
    const float pw = juce::jmin (W - 32.0f, 720.0f * s), ph = juce::jmin (H - 32.0f, 520.0f * s);
    return {W / 2.0f - pw / 2.0f, H / 2.0f - ph / 2.0f, pw, ph};
}

std::pair<juce::Rectangle<float>, juce::Rectangle<float>> ModeOnboardingDialog::cardAreas (juce::Rectangle<float> panel,
                                                                                           float s)
{
    // Splits the space below the headings into two equal cards. For a 720 by 520 panel at s = 1
    // the usable width is 660, so each card is (660 - 16) / 2 = 322 wide, starting 30 and 368 from
    // the panel's left edge. Each is 520 - 124 - 20 = 376 high. The 124 has to clear the last
    // heading line in paint (), which ends at 114.
    const float x = panel.getX () + 30.0f * s, width = panel.getWidth () - 60.0f * s;
    const float cy = panel.getY () + 124.0f * s, ch = panel.getBottom () - cy - 20.0f * s;
    const float cw = (width - 16.0f * s) / 2.0f;
    return {{x, cy, cw, ch}, {x + cw + 16.0f * s, cy, cw, ch}};
}

void ModeOnboardingDialog::mouseMove (const juce::MouseEvent& e)
{
    const bool overMpe = inside (mpeCardArea, e.position), overWheel = inside (pitchWheelCardArea, e.position);
    // Mouse moves come in quick succession, so the cursor and the picture are touched only when
    // the hovered card changes.
    if (overMpe == mpeCardHovered && overWheel == pitchWheelCardHovered)
        return;
    mpeCardHovered = overMpe;
    pitchWheelCardHovered = overWheel;
    setMouseCursor (overMpe || overWheel ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint ();
}

// A click beside the cards does nothing, and without a callback no click does.
void ModeOnboardingDialog::mouseDown (const juce::MouseEvent& e)
{
    if (onModeChosen == nullptr)
        return;
    if (inside (mpeCardArea, e.position))
        onModeChosen (0);
    else if (inside (pitchWheelCardArea, e.position))
        onModeChosen (1);
}

void ModeOnboardingDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const float W = (float) getWidth (), H = (float) getHeight ();
    g.fillAll (juce::Colour (0xb8060a12));

    const auto panel = panelBounds (W, H, s);
    {
        juce::Path shape;
        shape.addRectangle (panel);
        // Drawn before the panel, which then covers the inner part and leaves only the soft edge
        // visible.
        juce::DropShadow (juce::Colour (0xa0000000), (int) (22.0f * s), {0, (int) (8.0f * s)}).drawForPath (g, shape);
    }
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff161d2b), 0.0f, panel.getY (), juce::Colour (0xff0a0e18),
                                             0.0f, panel.getBottom (), false));
    g.fillRoundedRectangle (panel, 12.0f);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (panel.reduced (0.5f), 12.0f, 1.0f);
    g.setColour (white (20));
    g.fillRect (juce::Rectangle<float> (panel.getX () + 14.0f, panel.getY () + 1.0f,
                                        juce::jmax (0.0f, panel.getWidth () - 28.0f), 1.0f));

    const float x = panel.getX () + 30.0f * s, width = panel.getWidth () - 60.0f * s, py = panel.getY ();
    g.setColour (juce::Colours::white);
    g.setFont (uiFont (26.0f));
    g.drawText ("Output Mode", juce::Rectangle<float> (x, py + 24.0f * s, width, 32.0f * s),
                juce::Justification::centred, false);
    g.setColour (Theme::get ().accent ().withAlpha ((juce::uint8) 140));
    g.fillRect (juce::Rectangle<float> (panel.getCentreX () - 28.0f * s, py + 62.0f * s, 56.0f * s, 2.0f));
    g.setColour (white (153));
    g.setFont (appFont (13.5f));
    g.drawText ("Choose how Quirkstave sends MIDI to your synth.",
                juce::Rectangle<float> (x, py + 76.0f * s, width, 20.0f * s), juce::Justification::centred, false);
    g.setColour (white (89));
    g.setFont (appFont (11.5f));
    g.drawText ("You can change this anytime from the header mode pill.",
                juce::Rectangle<float> (x, py + 98.0f * s, width, 16.0f * s), juce::Justification::centred, false);

    const auto cards = cardAreas (panel, s);
    // Stored for the mouse handlers as well as for drawing. Layout changes belong in cardAreas, so
    // that the picture and the clickable area stay the same.
    mpeCardArea = cards.first;
    pitchWheelCardArea = cards.second;
    paintCard (g, mpeCardArea, true, mpeCardHovered, s);
    paintCard (g, pitchWheelCardArea, false, pitchWheelCardHovered, s);
}

// Draws one card from top to bottom with y as a running position, while the footer is placed from
// the bottom edge. At s = 1 the title starts at 18, the list at 48, the synth names at 152 and the
// tip at 186, ending at 214. With the footer's 48 units, a card needs at least 262 to keep the two
// apart; the full-size card has 376.
void ModeOnboardingDialog::paintCard (juce::Graphics& g, juce::Rectangle<float> card, bool mpe, bool hovered, float s)
{
    const auto accent = Theme::get ().accent ();
    const auto titleColour = mpe ? accent : juce::Colour (0xffb9c6d8);
    const auto marker = mpe ? accent : juce::Colour (0xff64748b);
    const float pad = 20.0f * s, iw = card.getWidth () - 40.0f * s;
    float y = card.getY () + 18.0f * s;

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (hovered ? 48 : 70)));
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (hovered ? (mpe ? accent.withAlpha ((juce::uint8) 140) : juce::Colour (0xff4a5a70))
                         : juce::Colour (0x22ffffff));
    g.drawRoundedRectangle (card.reduced (0.5f), 8.0f, 1.0f);

    g.setColour (titleColour);
    g.setFont (appBoldFont (18.0f));
    g.drawText (mpe ? "MPE (Polyphonic)" : "Pitch Wheel",
                juce::Rectangle<float> (card.getX (), y, card.getWidth (), 24.0f * s), juce::Justification::centred,
                false);
    y += 30.0f * s;

    static const char* const mpeLines[] = {"Each note bends independently", "Pressure, slide & pan per note",
                                           "Chords with different bends", "Full Quirkstave expression"};
    static const char* const wheelLines[] = {"Notes + pitch wheel on ch 1", "One shared bend for all notes",
                                             "Best for leads & bass lines", "Works with any synth"};
    // Both lists must have the same number of entries: only then does the conditional yield an
    // array that the loop can walk over.
    for (const char* line : mpe ? mpeLines : wheelLines)
    {
        g.setColour (marker);
        g.fillEllipse (card.getX () + pad + 2.0f * s, y + 6.5f * s, 6.0f * s, 6.0f * s);
        g.setColour (white (189));
        g.setFont (appFont (13.5f));
        // Long text is squeezed to 82 % of its width at most before it is shortened, which keeps
        // each entry on its single line and the 24-unit spacing intact.
        g.drawFittedText (
            line, juce::Rectangle<float> (card.getX () + pad + 16.0f * s, y, iw - 16.0f * s, 20.0f * s).toNearestInt (),
            juce::Justification::centredLeft, 1, 0.82f);
        y += 24.0f * s;
    }
    y += 8.0f * s;
    g.setColour (white (97));
    g.setFont (appFont (11.5f));
    g.drawFittedText (mpe ? "Vital, Serum 2, Pigments, Surge XT, Phase Plant"
                          : "Kontakt, Massive, Sylenth1 - any synth",
                      juce::Rectangle<float> (card.getX () + pad, y, iw, 30.0f * s).toNearestInt (),
                      juce::Justification::topLeft, 2, 0.85f);
    y += 34.0f * s;
    g.setColour (juce::Colour (0x99fbbf24));
    g.setFont (appFont (11.0f));
    // The symbol is given as UTF-8 bytes and must go through CharPointer_UTF8, since a plain char
    // string is expected to hold ASCII only.
    const auto tip = juce::String (juce::CharPointer_UTF8 ("\xe2\x9a\xa0"))
                     + (mpe ? "  Some synths need their own MPE switch on (e.g. Serum 2) - the synth panel shows where"
                            : "  Match your synth's pitch bend range");
    g.drawFittedText (tip, juce::Rectangle<float> (card.getX () + pad, y, iw, 28.0f * s).toNearestInt (),
                      juce::Justification::topLeft, 2, 0.85f);

    // 34 units high with 14 free below it. It is only the picture of a button: mouseDown ()
    // accepts a click anywhere on the card.
    const juce::Rectangle<float> footer (card.getX () + pad, card.getBottom () - (14.0f + 34.0f) * s, iw, 34.0f * s);
    const auto base = mpe ? accent : juce::Colour (0xff4a5a70);
    if (hovered)
    {
        g.setGradientFill (juce::ColourGradient (base, 0.0f, footer.getY (), scaledRgb (base, 0.6896551f), 0.0f,
                                                 footer.getBottom (), false));
        g.fillRoundedRectangle (footer, 6.0f);
        g.setColour (white (51));
        g.fillRect (
            juce::Rectangle<float> (footer.getX () + 6.0f, footer.getY (), juce::jmax (0.0f, iw - 12.0f), 1.0f));
        g.setColour (scaledRgb (base, 0.625f));
        g.drawRoundedRectangle (footer.reduced (0.5f), 6.0f, 1.0f);
        g.setColour (juce::Colours::white);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1b2438), 0.0f, footer.getY (),
                                                 juce::Colour (0xff121a2b), 0.0f, footer.getBottom (), false));
        g.fillRoundedRectangle (footer, 6.0f);
        g.setColour (mpe ? accent.withAlpha ((juce::uint8) 115) : juce::Colour (0xff3a465c));
        g.drawRoundedRectangle (footer.reduced (0.5f), 6.0f, 1.0f);
        g.setColour (mpe ? accent : juce::Colour (0xffb9c6d8));
    }
    // Each branch above ends by setting the label's colour, which the text below uses; drawing
    // added in between must restore it.
    g.setFont (makeUiFont (13.5f));
    g.drawText (mpe ? "Select MPE" : "Select Pitch Wheel", footer, juce::Justification::centred, false);
}

} // namespace quirkstave
