#include "gui/editor/SketchOpenDialog.h"
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/AppSettings.h"

namespace quirkstave
{
namespace
{
struct CardText
{
    const char* title;
    const char* description;
};

constexpr CardText cards[3] = {
    {"Everything", "Notes, expression, and the sketch's synth"},
    {"MIDI only", "Notes and expression \xe2\x80\x94 keeps your current synth"},
    {"Synth only", "Synth and its settings \xe2\x80\x94 keeps your current notes"},
};

constexpr CardText toggles[2] = {
    {"Add to what's on the roll", "your notes and tempo stay; the sketch's notes land on top"},
    {"Keep my colours & theme", "ignore the sketch's theme, designs, note colours and look"},
};

void fillPanelLike (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom, float radius)
{
    g.setGradientFill (juce::ColourGradient (top, r.getX (), r.getY (), bottom, r.getX (), r.getBottom (), false));
    g.fillRoundedRectangle (r, radius);
}
} // namespace

SketchOpenDialog::SketchOpenDialog (const juce::String& name) : sketchName (name)
{
    setWantsKeyboardFocus (true);
}

SketchOpenDialog::~SketchOpenDialog () = default;

SketchOpenDialog::LoadParts SketchOpenDialog::loadPartsFor (Choice choice) const noexcept
{
    return {choice != Choice::SynthOnly, choice != Choice::MidiOnly, addToRoll, keepLook};
}

juce::Rectangle<float> SketchOpenDialog::panelBounds () const
{
    const float s = currentUiScale ();
    const float w = 390.0f * s, h = 367.0f * s;
    return {((float) getWidth () - w) / 2.0f, ((float) getHeight () - h) * 0.45f, w, h};
}

juce::Rectangle<float> SketchOpenDialog::choiceBounds (int card) const
{
    const float s = currentUiScale ();
    const auto p = panelBounds ();
    return {p.getX () + 18.0f * s, p.getY () + 65.0f * s + 56.0f * s * (float) card, 390.0f * s - 36.0f * s, 48.0f * s};
}

juce::Rectangle<float> SketchOpenDialog::toggleBounds (int toggle) const
{
    const float s = currentUiScale ();
    const auto p = panelBounds ();
    return {p.getX () + 18.0f * s, p.getY () + 65.0f * s + 168.0f * s + 4.0f * s + 36.0f * s * (float) toggle,
            390.0f * s - 36.0f * s, 32.0f * s};
}

juce::Rectangle<float> SketchOpenDialog::cancelBounds () const
{
    const float s = currentUiScale ();
    const auto p = panelBounds ();
    return {p.getX () + (390.0f * s - 90.0f * s) / 2.0f, p.getY () + 65.0f * s + 168.0f * s + 72.0f * s + 12.0f * s,
            90.0f * s, 30.0f * s};
}

int SketchOpenDialog::hitIndex (juce::Point<float> p) const
{
    for (int i = 0; i < 3; ++i)
        if (choiceBounds (i).contains (p))
            return i;
    if (cancelBounds ().contains (p))
        return 3;
    for (int j = 0; j < 2; ++j)
        if (toggleBounds (j).contains (p))
            return 4 + j;
    return -1;
}

void SketchOpenDialog::mouseMove (const juce::MouseEvent& e)
{
    const int hit = hitIndex (e.position);
    if (hit == hoverIndex)
        return;
    hoverIndex = hit;
    setMouseCursor (hit >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint ();
}

void SketchOpenDialog::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex == -1)
        return;
    hoverIndex = -1;
    repaint ();
}

void SketchOpenDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    for (int i = 0; i < 3; ++i)
        if (choiceBounds (i).contains (p))
            return deliver ((Choice) (i + 1));
    if (cancelBounds ().contains (p))
        return deliver (Choice::Cancel);
    for (int j = 0; j < 2; ++j)
        if (toggleBounds (j).contains (p))
        {
            if (decided)
                return;
            (j == 0 ? addToRoll : keepLook) ^= true;
            repaint ();
            return;
        }
    if (! panelBounds ().contains (p))
        deliver (Choice::Cancel);
}

bool SketchOpenDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();
    const bool plain = ! mods.isShiftDown () && ! mods.isCtrlDown () && ! mods.isAltDown ();
    if (plain && key.getKeyCode () == juce::KeyPress::escapeKey)
        deliver (Choice::Cancel);
    else if (plain && key.getKeyCode () == juce::KeyPress::returnKey)
        deliver (Choice::Everything);
    return true;
}

void SketchOpenDialog::visibilityChanged ()
{
    if (isVisible () && isShowing ())
        grabKeyboardFocus ();
}

void SketchOpenDialog::deliver (Choice choice)
{
    if (decided)
        return;
    decided = true;
    if (onResult)
        onResult (choice);
}

void SketchOpenDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const auto& theme = Theme::get ();
    g.fillAll (juce::Colour (0xb8060a12));

    const auto panel = panelBounds ();
    fillPanelLike (g, panel, juce::Colour (0xf20e1220), juce::Colour (0xf2060a12), 6.0f);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (panel.reduced (0.5f), 6.0f, 1.0f);
    g.setColour (juce::Colour (0x12ffffff));
    g.fillRect (panel.getX () + 6.0f, panel.getY (), panel.getWidth () - 12.0f, 1.0f);

    const float innerX = panel.getX () + 18.0f * s, innerW = 390.0f * s - 36.0f * s;
    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (19.0f));
    g.drawText ("Open Sketch", juce::Rectangle<float> (innerX, panel.getY () + 14.0f * s, innerW, 24.0f * s),
                juce::Justification::centredLeft, true);
    g.setColour (theme.accent ());
    g.setFont (appFont (12.5f));
    g.drawText (sketchName + ".qv", juce::Rectangle<float> (innerX, panel.getY () + 38.0f * s, innerW, 17.0f * s),
                juce::Justification::centredLeft, true);

    for (int i = 0; i < 3; ++i)
    {
        const auto card = choiceBounds (i);
        const bool hot = hoverIndex == i;
        fillPanelLike (g, card, juce::Colour (hot ? 0xe8141c2c : 0xe0080c14),
                       juce::Colour (hot ? 0xf00a1120 : 0xf0040810), 5.0f);
        g.setColour (hot ? theme.accent ().withAlpha (0.85f) : juce::Colour (0xff475569));
        g.drawRoundedRectangle (card, 5.0f, hot ? 1.2f : 0.8f);
        g.setColour (juce::Colour (hot ? 0x20ffffff : 0x12ffffff));
        g.fillRect (card.getX () + 5.0f, card.getY (), card.getWidth () - 10.0f, 1.0f);

        const float textX = card.getX () + 14.0f * s, textW = card.getWidth () - 22.0f * s;
        g.setColour (hot ? juce::Colours::white : juce::Colour (0xffe2e8f0));
        g.setFont (appBoldFont (14.0f));
        g.drawText (cards[i].title, juce::Rectangle<float> (textX, card.getY () + 7.0f * s, textW, 18.0f * s),
                    juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (hot ? 0xffa8b6c8 : 0xff7c8a9c));
        g.setFont (appFont (11.0f));
        g.drawText (juce::String::fromUTF8 (cards[i].description),
                    juce::Rectangle<float> (textX, card.getY () + 25.0f * s, textW, 15.0f * s),
                    juce::Justification::centredLeft, true);
        if (i == 0)
        {
            g.setColour (juce::Colour (hot ? 0xff94a3b8 : 0xff64748b));
            g.setFont (appFont (10.0f));
            g.drawText ("Enter", card.withTrimmedRight (12.0f * s), juce::Justification::centredRight, true);
        }
    }

    for (int j = 0; j < 2; ++j)
    {
        const auto row = toggleBounds (j);
        const bool on = j == 0 ? addToRoll : keepLook;
        const bool hot = hoverIndex == 4 + j;
        const juce::Rectangle<float> box (row.getX (), row.getCentreY () - 8.0f * s, 16.0f * s, 16.0f * s);
        g.setColour (on ? theme.playColour ().withAlpha (0.25f) : juce::Colour (0xff0f1522));
        g.fillRoundedRectangle (box, 3.0f * s);
        g.setColour (on ? theme.playColour () : juce::Colour (hot ? 0xff94a3b8 : 0xff475569));
        g.drawRoundedRectangle (box.reduced (0.5f), 3.0f * s, 1.0f);
        if (on)
        {
            juce::Path tick;
            tick.startNewSubPath (box.getX () + 4.0f * s, box.getCentreY ());
            tick.lineTo (box.getX () + 7.0f * s, box.getBottom () - 4.5f * s);
            tick.lineTo (box.getRight () - 3.5f * s, box.getY () + 4.0f * s);
            g.setColour (theme.playColour ());
            g.strokePath (tick,
                          juce::PathStrokeType (1.8f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        const float labelX = box.getRight () + 10.0f * s, labelW = row.getRight () - labelX;
        g.setColour (hot || on ? juce::Colours::white : juce::Colour (0xffcbd5e1));
        g.setFont (appBoldFont (12.5f));
        g.drawText (toggles[j].title, juce::Rectangle<float> (labelX, row.getY (), labelW, 16.0f * s),
                    juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (0xff64748b));
        g.setFont (appFont (10.5f));
        g.drawText (toggles[j].description, juce::Rectangle<float> (labelX, row.getY () + 16.0f * s, labelW, 14.0f * s),
                    juce::Justification::centredLeft, true);
    }

    g.setColour (hoverIndex == 3 ? juce::Colours::white : juce::Colour (0xff64748b));
    g.setFont (appFont (12.5f));
    g.drawText ("Cancel", cancelBounds (), juce::Justification::centred, true);
}

} // namespace quirkstave
