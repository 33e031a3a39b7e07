/*
 * Draws the panel's buttons and the small vector icons on them. A plain button leaves its face and
 * words to GlowButton; with an icon the glowing face is painted first and the icon and words go on
 * top, and a quiet button skips the face. The full text is kept in words in either case, since the
 * text handed to the base class may be empty.
 */
#include "gui/extensions/panels/ExtButton.h"

#include "gui/kit/UiFonts.h"

#include <cmath>

namespace quirkstave
{

bool isKnownButtonIcon (const juce::String& name)
{
    // The comparison is exact, case included. drawButtonIcon has a branch for each name here, so a
    // new icon needs both.
    static const char* const names[] = {"dice",  "undo",  "redo", "play",  "plus",
                                        "minus", "clear", "copy", "paste", "star"};
    for (const auto* known : names)
        if (name == known)
            return true;
    return false;
}

ExtButton::ExtButton () = default;
ExtButton::~ExtButton () = default;

void ExtButton::setButtonText (const juce::String& newWords)
{
    words = newWords;
    // The base text is emptied when paint draws the words itself, or they would appear twice. icon
    // and quiet are read only at this moment, so set both before calling this.
    setText (icon.isNotEmpty () || quiet ? juce::String () : words);
}

// paint picks the colour from isMouseOver, so entering and leaving each need a repaint.
void ExtButton::mouseEnter (const juce::MouseEvent&)
{
    repaint ();
}

void ExtButton::mouseExit (const juce::MouseEvent&)
{
    repaint ();
}

// Shapes are given in 0 to 12 coordinates relative to at; an unknown name draws nothing.
void drawButtonIcon (juce::Graphics& g, const juce::String& name, juce::Point<float> at, juce::Colour colour)
{
    g.setColour (colour);
    auto p = [at] (float x, float y) { return at + juce::Point<float> (x, y); };
    auto outline = [&] (float x, float y, float w, float h, float thickness)
    { g.drawRect (juce::Rectangle<float> (at.x + x, at.y + y, w, h), thickness); };
    auto triangle = [&] (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
    {
        juce::Path path;
        path.addTriangle (a, b, c);
        g.fillPath (path);
    };
    auto curvedArrow = [&] (bool mirrored)
    {
        // Redo is undo mirrored about x = 6: the arrow tip at 0.48 lands on 11.52.
        auto m = [mirrored, &p] (float x, float y) { return p (mirrored ? 12.0f - x : x, y); };
        juce::Path path;
        path.startNewSubPath (m (2.64f, 4.56f));
        path.lineTo (m (7.44f, 4.56f));
        path.quadraticTo (m (11.04f, 4.56f), m (11.04f, 7.68f));
        path.quadraticTo (m (11.04f, 10.8f), m (7.44f, 10.8f));
        path.lineTo (m (4.8f, 10.8f));
        g.strokePath (path, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        triangle (m (0.48f, 4.56f), m (3.6f, 1.68f), m (3.6f, 7.44f));
    };
    if (name == "dice")
    {
        outline (1.0f, 1.0f, 10.0f, 10.0f, 1.3f);
        for (float c : {3.6f, 6.0f, 8.4f})
            g.fillEllipse (at.x + c - 1.2f, at.y + c - 1.2f, 2.4f, 2.4f);
    }
    else if (name == "undo" || name == "redo")
        curvedArrow (name == "redo");
    else if (name == "play")
        triangle (p (3.0f, 1.8f), p (3.0f, 10.2f), p (10.2f, 6.0f));
    else if (name == "plus" || name == "minus")
    {
        // Both bars are centred on 6: 5.3 plus half of 1.4.
        g.fillRect (juce::Rectangle<float> (at.x + 1.0f, at.y + 5.3f, 10.0f, 1.4f));
        if (name == "plus")
            g.fillRect (juce::Rectangle<float> (at.x + 5.3f, at.y + 1.0f, 1.4f, 10.0f));
    }
    else if (name == "clear")
    {
        juce::Path path;
        path.startNewSubPath (p (2.0f, 2.0f));
        path.lineTo (p (10.0f, 10.0f));
        path.startNewSubPath (p (10.0f, 2.0f));
        path.lineTo (p (2.0f, 10.0f));
        g.strokePath (path, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
    }
    else if (name == "copy")
    {
        outline (1.0f, 1.0f, 7.44f, 7.44f, 1.2f);
        outline (4.32f, 4.32f, 7.44f, 7.44f, 1.2f);
    }
    else if (name == "paste")
    {
        outline (1.5f, 2.0f, 9.0f, 9.0f, 1.2f);
        g.fillRect (juce::Rectangle<float> (at.x + 3.84f, at.y + 0.5f, 4.32f, 3.0f));
    }
    else if (name == "star")
    {
        juce::Path star;
        star.addStar (p (6.0f, 6.0f), 5, 2.64f, 6.0f);
        g.fillPath (star);
    }
}

void ExtButton::paint (juce::Graphics& g)
{
    if (! quiet)
        GlowButton::paint (g);
    if (icon.isEmpty () && ! quiet)
        return;
    const auto font = primary ? appBoldFont (12.5f) : appFont (quiet ? 11.5f : 12.5f);
    const auto colour =
        isMouseOver () || primary ? juce::Colours::white : juce::Colour (quiet ? 0xff94a3b8 : 0xffcbd5e1);
    const float w = (float) getWidth (), h = (float) getHeight ();
    const float iconSlot = icon.isNotEmpty () ? 18.0f : 0.0f;
    // The text gets what the icon slot and 8 px leave, never below 0. At width 120 with an icon
    // and 50 px of words, x0 is (120 - 18 - 50) / 2 = 26 and the words start at 44.
    const float textWidth = std::max (0.0f, std::min (w - iconSlot - 8.0f, font.getStringWidthFloat (words)));
    const float x0 = (w - iconSlot - textWidth) / 2.0f;
    if (icon.isNotEmpty ())
        drawButtonIcon (g, icon, {x0, h / 2.0f - 6.0f}, colour);
    g.setColour (colour);
    g.setFont (font);
    g.drawFittedText (words, juce::Rectangle<float> (x0 + iconSlot, 0.0f, textWidth + 2.0f, h).toNearestInt (),
                      juce::Justification::centredLeft, 1, 0.8f);
}

} // namespace quirkstave
