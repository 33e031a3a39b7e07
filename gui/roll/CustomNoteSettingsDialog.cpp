/*
 * Paints a small settings card and turns clicks on it into callbacks; the name field is its one
 * child component. layout computes the rectangles that both painting and hit testing use, so what
 * is drawn and what reacts stay in step. Clicks change autoColour and colour inside the card, and
 * the owner gets the outcome through onResult or onCancel. Switching the automatic colour changes
 * the height the card needs, so the owner hears of that at once.
 */
#include "gui/roll/CustomNoteSettingsDialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

namespace
{
void fillVertical (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom, float radius)
{
    g.setGradientFill (juce::ColourGradient (top, r.getX (), r.getY (), bottom, r.getX (), r.getBottom (), false));
    g.fillRoundedRectangle (r, radius);
}
} // namespace

// The 70 extra units make room for the heading and two swatch rows: at scale 1 the rows end at 200
// and the buttons start at 260 - 42 = 218.
int noteSettingsDialogHeight (bool autoColour)
{
    return (int) uiScaled (autoColour ? 260.0f : 190.0f);
}

// With the automatic colour off the passed colour is dropped for 0xff22c55e, the first swatch, so
// switching it on later shows that swatch ticked.
CustomNoteSettingsDialog::CustomNoteSettingsDialog (int note, const juce::String& label, const juce::String& customName,
                                                    bool autoOn, juce::uint32 c)
    : midiNote (note), noteLabel (label), colour (autoOn ? c : 0xff22c55eu), autoColour (autoOn)
{
    setWantsKeyboardFocus (true);
    nameEditor.setFont (appFont (12.0f));
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0a1020));
    nameEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff334155));
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, Theme::get ().accent ());
    nameEditor.setTextToShowWhenEmpty ("leave empty for default", juce::Colour (0xff475569));
    nameEditor.setText (customName, juce::dontSendNotification);
    addAndMakeVisible (nameEditor);
}

void CustomNoteSettingsDialog::resized ()
{
    layout ();
}

// Swatches hang from the top edge and buttons from the bottom one, so the height must match
// autoColour: at scale 1 and height 190 the buttons start at 148, on top of the swatches at 156.
void CustomNoteSettingsDialog::layout ()
{
    const float s = currentUiScale (), W = (float) getWidth (), H = (float) getHeight ();
    nameEditor.setBounds (juce::Rectangle<float> (16.0f * s, 72.0f * s, W - 32.0f * s, 24.0f * s).toNearestInt ());
    toggleRect = {16.0f * s, 103.0f * s, 90.0f * s, 22.0f * s};
    // Six to a row in steps of 24: at scale 1, index 7 is column 1, row 1, at (40, 180). With the
    // colour off the rectangles are empty, and an empty rectangle contains no point.
    for (size_t i = 0; i < swatchRects.size (); ++i)
        swatchRects[i] = autoColour
                             ? juce::Rectangle<float> (16.0f * s + 24.0f * s * (float) (i % 6),
                                                       156.0f * s + 24.0f * s * (float) (i / 6), 20.0f * s, 20.0f * s)
                             : juce::Rectangle<float> ();
    const float y = H - 42.0f * s, h = 28.0f * s;
    clearRect = {16.0f * s, y, 60.0f * s, h};
    cancelRect = {W - 81.0f * s, y, 65.0f * s, h};
    // Placed leftwards from Cancel: at scale 1 and width 240, Cancel starts at 159 and Apply at
    // 159 - 6 - 70 = 83, just right of Clear's end at 76.
    applyRect = {cancelRect.getX () - 6.0f * s - 70.0f * s, y, 70.0f * s, h};
}

void CustomNoteSettingsDialog::paint (juce::Graphics& g)
{
    // Reads the UI scale again, so a scale changed without a resize still gives rectangles that
    // match the drawing below.
    layout ();
    const float s = currentUiScale (), W = (float) getWidth ();
    const auto accent = Theme::get ().accent ();
    const auto bounds = getLocalBounds ().toFloat ();

    fillVertical (g, bounds, juce::Colour (0xff0c1422), juce::Colour (0xff060a12), 4.0f * s);
    g.setColour (juce::Colour (0x18ffffffu));
    g.fillRect (4.0f * s, 0.0f, W - 8.0f * s, s);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (bounds.reduced (s * 0.5f), 4.0f * s, s);

    g.setColour (juce::Colours::white);
    g.setFont (uiFont (14.0f));
    g.drawText ("Note Settings", juce::Rectangle<float> (16.0f * s, 14.0f * s, W - 32.0f * s, 18.0f * s),
                juce::Justification::centredLeft);
    g.setColour (accent);
    g.setFont (appFont (11.0f));
    g.drawText (noteLabel + "  (MIDI " + juce::String (midiNote) + ")",
                juce::Rectangle<float> (16.0f * s, 34.0f * s, W - 32.0f * s, 14.0f * s),
                juce::Justification::centredLeft);
    g.setColour (accent.withAlpha (0.3f));
    g.fillRect (16.0f * s, 56.0f * s, W - 32.0f * s, s);

    g.setColour (juce::Colour (0xff94a3b8));
    g.setFont (appBoldFont (11.0f));
    g.drawText ("Custom Name", juce::Rectangle<float> (16.0f * s, 58.0f * s, W - 32.0f * s, 13.0f * s),
                juce::Justification::centredLeft);

    // The automatic colour switch.
    if (autoColour)
        fillVertical (g, toggleRect, accent.darker (0.1f), accent.darker (0.4f), 4.0f * s);
    else
        fillVertical (g, toggleRect, juce::Colour (0xe0080c14u), juce::Colour (0xf0040810u), 4.0f * s);
    g.setColour (juce::Colour (autoColour ? 0x30ffffffu : 0x15ffffffu));
    g.fillRect (toggleRect.getX () + 4.0f * s, toggleRect.getY (), toggleRect.getWidth () - 8.0f * s, s);
    g.setColour (autoColour ? accent.darker (0.5f) : juce::Colour (0xff475569));
    g.drawRoundedRectangle (toggleRect, 4.0f * s, 0.8f * s);
    g.setColour (autoColour ? juce::Colours::white : juce::Colour (0xff94a3b8));
    g.setFont (appBoldFont (11.0f));
    g.drawText (autoColour ? "Auto Color ON" : "Auto Color", toggleRect, juce::Justification::centred);

    if (autoColour)
    {
        g.setColour (juce::Colour (0xff94a3b8));
        g.setFont (appBoldFont (10.0f));
        g.drawText ("Color", juce::Rectangle<float> (16.0f * s, 136.0f * s, 100.0f * s, 14.0f * s),
                    juce::Justification::centredLeft);
        for (size_t i = 0; i < swatches.size (); ++i)
        {
            const auto r = swatchRects[i];
            g.setColour (juce::Colour (swatches[i]));
            g.fillRoundedRectangle (r, 3.0f * s);
            // A colour that is not among the swatches gets no tick, yet it stays the card's colour
            // until a swatch is clicked.
            if (swatches[i] == colour)
            {
                g.setColour (juce::Colours::white);
                g.drawRoundedRectangle (juce::Rectangle<float> (r.getX () - s, r.getY () - s, 22.0f * s, 22.0f * s),
                                        4.0f * s, 2.0f * s);
                g.setFont (appBoldFont (11.0f));
                // The bytes are UTF-8, so they go through CharPointer_UTF8; juce::String takes a
                // plain char literal as ASCII.
                g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x93")), r, juce::Justification::centred);
            }
        }
    }

    auto button = [&] (juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom, juce::Colour border,
                       juce::Colour text, const juce::String& label, bool highlight)
    {
        fillVertical (g, r, top, bottom, 4.0f * s);
        if (highlight)
        {
            // The cast picks the 0..255 overload of withAlpha: 46 is about 18 percent white.
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 46));
            g.fillRect (r.getX () + 4.0f * s, r.getY (), r.getWidth () - 8.0f * s, s);
        }
        g.setColour (border);
        g.drawRoundedRectangle (r, 4.0f * s, 0.8f * s);
        g.setColour (text);
        g.setFont (appBoldFont (11.0f));
        g.drawText (label, r, juce::Justification::centred);
    };
    button (clearRect, juce::Colour (0xff1a0a0a), juce::Colour (0xff100808), juce::Colour (0x66ef4444u),
            juce::Colour (0xfffca5a5), "Clear", false);
    button (cancelRect, juce::Colour (0xff0a0e18), juce::Colour (0xff050810), juce::Colour (0xff475569),
            juce::Colour (0xff94a3b8), "Cancel", false);
    button (applyRect, accent.darker (0.1f), accent.darker (0.4f), accent.darker (0.5f), juce::Colours::white,
            juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x93")) + " Apply", true);
}

void CustomNoteSettingsDialog::clickAt (juce::Point<float> p)
{
    // Makes the rectangles current even when the card has not been painted yet.
    layout ();
    if (toggleRect.contains (p))
    {
        // Flipped before the callback, so that the owner can already size the card for the new
        // state.
        autoColour = ! autoColour;
        if (onAutoColourChanged)
            onAutoColourChanged (autoColour);
        // The callback may have resized the card, and the swatch rectangles must fill or empty
        // even if it did not.
        layout ();
        repaint ();
        return;
    }
    if (autoColour)
        for (size_t i = 0; i < swatchRects.size (); ++i)
            if (swatchRects[i].contains (p))
            {
                colour = swatches[i];
                repaint ();
                return;
            }
    if (applyRect.contains (p))
    {
        // Trimming turns a name of spaces into the empty name, which stands for the default. The
        // colour goes along even with autoColour off, so the receiver has to look at the flag. The
        // owner deletes the card after a result, so no member is used past this call.
        if (onResult)
            onResult ({nameEditor.getText ().trim (), autoColour, colour, false});
        return;
    }
    if (clearRect.contains (p))
    {
        // Drops what was typed or chosen. The cleared flag tells this from an Apply with an empty
        // name.
        if (onResult)
            onResult ({{}, false, 0xff22c55eu, true});
        return;
    }
    if (cancelRect.contains (p) && onCancel)
        onCancel ();
}

void CustomNoteSettingsDialog::mouseDown (const juce::MouseEvent& e)
{
    clickAt (e.position);
}

void CustomNoteSettingsDialog::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    bool onControl =
        toggleRect.contains (p) || applyRect.contains (p) || cancelRect.contains (p) || clearRect.contains (p);
    for (const auto& r : swatchRects)
        onControl = onControl || (autoColour && r.contains (p));
    setMouseCursor (onControl ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

} // namespace quirkstave
