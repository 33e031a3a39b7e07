/*
 * Paints four modal panels over the roll (stretch to BPM, playback settings, MPE expression
 * defaults and camera settings) and owns the number fields of the first two. Each painter first
 * empties its click rectangles in settingsModals and fills them again only while its panel is
 * open, so the hit areas match what was last drawn. The show methods raise the open flag, create
 * the fields and keep their starting text; painting then places the fields, and dropClosedFields
 * removes them once the flag is down. The values on the sliders and the checkbox are only read
 * here.
 */
#include "gui/roll/RollModals.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/SettingsModalClicks.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"

#include <cstdio>

namespace quirkstave
{

namespace
{
// The first byte is the alpha: dim covers the roll at 0xcc, 204 of 255 or 80 %, while highlight is
// a faint 18 of 255.
const juce::Colour dim (0xcc0a0f1au), panelTop (0xf20e1220u), panelBottom (0xf2060a12u), outline (0xff334155u),
    highlight (0x12ffffffu), grey (0xff94a3b8u), slate (0xff64748bu);

// The box is rounded to whole pixels, and text too long for it is squeezed or shortened rather
// than drawn outside. `lines` is the largest number of lines it may wrap to. The font and colour
// stay set on g, so callers choose their own colour again before the next shape.
void text (juce::Graphics& g, const juce::String& t, juce::Rectangle<float> r, const juce::Font& f, juce::Colour c,
           juce::Justification j = juce::Justification::centredLeft, int lines = 1)
{
    g.setFont (f);
    g.setColour (c);
    g.drawFittedText (t, r.toNearestInt (), j, lines);
}

// Draws in plain pixels, without the UI scale, so the panels that scale draw their own frame. The
// outline is inset by half its width to lie wholly inside r.
void panel (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setGradientFill (
        juce::ColourGradient (panelTop, r.getX (), r.getY (), panelBottom, r.getX (), r.getBottom (), false));
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (r.reduced (0.5f), 5.0f, 1.0f);
}

bool isOver (juce::Rectangle<float> r, juce::Point<float> mouse)
{
    return ! r.isEmpty () && r.contains (mouse);
}
} // namespace

juce::String loopCountText (double count)
{
    // Written as "not above 0" so that NaN shows the infinity sign too, along with zero and
    // negative counts.
    if (! (count > 0.0))
        return juce::CharPointer_UTF8 ("\xe2\x88\x9e");
    // Fractions keep two decimals: 2.5 reads "2.50", while 3 falls through to the whole-number
    // forms.
    if (count != std::floor (count))
        return juce::String (count, 2);
    // The limit lies just under the largest 64-bit integer, so the cast stays in range; larger
    // counts are printed from the double.
    if (count < 9.0e18)
        return juce::String ((juce::int64) count);
    char digits[400]; // a whole double has at most 309 digits
    std::snprintf (digits, sizeof (digits), "%.0f", count);
    return digits;
}

RollModals::~RollModals ()
{
    // removeField calls on the roll's surface, so the surface must outlive this object. Slots that
    // were not filled are skipped there.
    for (auto* slot : {&fromField, &toField, &startBarField, &loopCountField})
        removeField (*slot);
}

// The field comes back without a parent or bounds. The caller adds it to the surface and keeps it
// in its slot, and the panel's painter gives it its place.
std::unique_ptr<juce::TextEditor> RollModals::makeField (const juce::String& name, int maxLength, float fontSize)
{
    auto field = std::make_unique<juce::TextEditor> (name);
    field->setMultiLine (false, false);
    // The filter holds for what is typed or pasted, not for setText, which is how the loop count
    // field can show an infinity sign that cannot be typed into it.
    field->setInputRestrictions (maxLength, "0123456789.");
    field->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0e1220u));
    field->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    field->setColour (juce::TextEditor::outlineColourId, outline);
    // The accent is taken once, when the field is made.
    field->setColour (juce::TextEditor::focusedOutlineColourId, Theme::get ().accent ());
    field->setFont (appFont (fontSize));
    field->setJustification (juce::Justification::centred);
    // The modal's buttons commit or cancel: Enter and Escape in a field do nothing else.
    field->setReturnKeyStartsNewLine (false);
    field->setEscapeAndReturnKeysConsumed (true);
    return field;
}

// Fills the slot on the first call and afterwards only replaces the text, so opening the panel
// again while its fields exist discards what was typed in them.
void RollModals::showNumberEntry (std::unique_ptr<juce::TextEditor>& slot, const juce::String& name, double value)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (slot == nullptr)
    {
        slot = makeField (name, 7, 15.0f);
        ctx.surface.addAndMakeVisible (*slot);
    }
    // Two decimals, so a tempo such as 120 reads "120.00", within the field's 7 characters.
    slot->setText (juce::String (value, 2), true);
}

void RollModals::removeField (std::unique_ptr<juce::TextEditor>& slot)
{
    if (slot == nullptr)
        return;
    // Taken off the surface before it is destroyed. The slot is null afterwards, which is what the
    // show methods test to decide whether to make a new field.
    ctx.surface.removeChildComponent (slot.get ());
    slot.reset ();
}

// The fields are child components that draw themselves, so lowering a panel's flag does not hide
// them: this has to run after a panel closes, or its fields stay on the roll. It may run at any
// time, as open panels are left alone and empty slots are skipped.
void RollModals::dropClosedFields ()
{
    if (! menus.overlays.stretchToBpm)
    {
        removeField (fromField);
        removeField (toField);
    }
    if (! ctx.panels.playbackSettingsOpen)
    {
        removeField (startBarField);
        removeField (loopCountField);
    }
}

//==================================================================== Stretch MIDI to BPM

void RollModals::showStretchToBpm (double tempo, std::function<void (double, double, bool)> apply)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& stretch = settingsModals.stretch;
    menus.overlays.stretchToBpm = true;
    // Only stored here, for the panel's buttons; opening the panel does not call it.
    stretch.apply = std::move (apply);
    // Both fields start at the same tempo, so the user has only the differing one to change.
    showNumberEntry (fromField, "from", tempo);
    showNumberEntry (toField, "to", tempo);
    // Read back from the fields rather than made from the tempo, so the kept text is what the user
    // sees: 97.456 is kept as "97.46".
    stretch.recordedText = fromField->getText ();
    stretch.performedText = toField->getText ();
    ctx.surface.repaint ();
}

void RollModals::paintStretch (juce::Graphics& g)
{
    auto& r = settingsModals.stretch;
    // Emptied before the test, so a closed panel leaves no area behind that could still take a
    // click.
    r.frame = r.closeBox = r.cancel = r.stretch = r.stretchAndSetTempo = {};
    if (! menus.overlays.stretchToBpm)
        return;
    const auto accent = Theme::get ().accent ();
    const auto mouse = ctx.surface.getMouseXYRelative ().toFloat ();
    const float w = (float) ctx.surface.getWidth (), h = (float) ctx.surface.getHeight ();
    // Rounded down to whole pixels to keep the edges sharp: a roll 1001 wide gives 320, not 320.5.
    // On a roll smaller than the panel the position turns negative and the panel overhangs evenly
    // on both sides.
    const float x = std::floor ((w - 360.0f) / 2.0f), y = std::floor ((h - 300.0f) / 2.0f);
    // The column is the panel's 360 less 24 on either side.
    const float left = x + 24.0f, column = 312.0f;

    // The dimming covers the entire roll and has to come before the panel, which is drawn over it.
    g.setColour (dim);
    g.fillRect (ctx.surface.getLocalBounds ());
    r.frame = {x, y, 360.0f, 300.0f};
    panel (g, r.frame);
    g.setColour (highlight);
    g.fillRect (x + 5.0f, y, 350.0f, 1.0f);
    text (g, "Stretch MIDI to BPM", {left, y + 20.0f, column, 24.0f}, appBoldFont (18.0f), juce::Colours::white);
    r.closeBox = {x + 318.0f, y + 18.0f, 24.0f, 24.0f};
    text (g, juce::CharPointer_UTF8 ("\xe2\x9c\x95"), r.closeBox, appBoldFont (16.0f),
          isOver (r.closeBox, mouse) ? juce::Colours::white : slate, juce::Justification::centred);
    text (g,
          "For a take transcribed while the canvas sat at the wrong tempo. Changing the BPM alone moves the audio "
          "and leaves the MIDI on the same beats - this moves the MIDI instead. \"+ set BPM\" also drops the project "
          "to the performed tempo, which is usually what you want.",
          {left, y + 54.0f, column, 46.0f}, appFont (11.0f), grey, juce::Justification::topLeft, 4);

    // The painter tolerates a missing field and still draws its label.
    const std::pair<const char*, juce::TextEditor*> rows[] = {
        {"Recorded while the canvas was at (BPM)", fromField.get ()}, {"Actually performed at (BPM)", toField.get ()}};
    float rowY = y + 106.0f;
    for (const auto& [label, field] : rows)
    {
        text (g, label, {left, rowY, column, 18.0f}, appBoldFont (13.0f), accent);
        // This is where a new field gets its bounds. The rows start 106 and 164 below the panel's
        // top, so the fields cover 126 to 156 and 184 to 214, clear of the line of text at 222.
        if (field != nullptr)
            field->setBounds (juce::Rectangle<float> (left, rowY + 20.0f, column, 30.0f).toNearestInt ());
        rowY += 58.0f;
    }
    text (g, "Curves inside a note keep their shape. One undo step.", {left, y + 222.0f, column, 14.0f},
          appFont (10.0f), slate);

    // Three buttons and two gaps of 8 fill the column: (312 - 16) / 3 is about 98.7 each.
    const float b = (column - 16.0f) / 3.0f;
    r.cancel = {left, y + 244.0f, b, 32.0f};
    r.stretch = {left + b + 8.0f, y + 244.0f, b, 32.0f};
    r.stretchAndSetTempo = {left + 2.0f * (b + 8.0f), y + 244.0f, b, 32.0f};
    const bool overCancel = isOver (r.cancel, mouse);
    g.setColour (juce::Colour (overCancel ? 0xff1e2939u : 0xff141c28u));
    g.fillRoundedRectangle (r.cancel, 4.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (r.cancel, 4.0f, 1.0f);
    text (g, "Cancel", r.cancel, appBoldFont (12.0f), grey, juce::Justification::centred, 2);
    for (const auto& [button, label] :
         {std::make_pair (r.stretch, "Stretch"), std::make_pair (r.stretchAndSetTempo, "Stretch\n+ set BPM")})
    {
        const bool over = isOver (button, mouse);
        // At rest the gradient starts from a slightly darkened accent, so hovering brightens the
        // button to the full accent.
        const auto top =
            over ? accent
                 : juce::Colour::fromFloatRGBA (accent.getFloatRed () / 1.15f, accent.getFloatGreen () / 1.15f,
                                                accent.getFloatBlue () / 1.15f, accent.getFloatAlpha ());
        // Scales the colour channels and leaves the alpha alone, so a darker shade does not become
        // more transparent.
        const auto scaled = [&accent] (float f)
        {
            return juce::Colour::fromFloatRGBA (accent.getFloatRed () * f, accent.getFloatGreen () * f,
                                                accent.getFloatBlue () * f, accent.getFloatAlpha ());
        };
        g.setGradientFill (juce::ColourGradient (top, button.getX (), button.getY (), scaled (0.714f), button.getX (),
                                                 button.getBottom (), false));
        g.fillRoundedRectangle (button, 4.0f);
        g.setColour (scaled (0.667f));
        g.drawRoundedRectangle (button, 4.0f, 1.0f);
        text (g, label, button, appBoldFont (12.0f), juce::Colours::white, juce::Justification::centred, 2);
    }
}

//==================================================================== Playback Settings

void RollModals::showLoopNumberEntry ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& playback = settingsModals.playback;
    // Raised before the next paint, since paintPlayback draws nothing and dropClosedFields removes
    // both fields while this is false.
    ctx.panels.playbackSettingsOpen = true;
    if (startBarField == nullptr)
    {
        startBarField = makeField ("bar", 10, 14.0f);
        ctx.surface.addAndMakeVisible (*startBarField);
    }
    // Rewritten on each call, also when the field already exists, so the panel opens on the
    // current start bar.
    startBarField->setText (juce::String (tick.playbackStartBar, 2), true);
    if (loopCountField == nullptr)
    {
        loopCountField = makeField ("loop", 10, 14.0f);
        ctx.surface.addAndMakeVisible (*loopCountField);
    }
    // The text comes from loopCountText, so a count of 0 shows as the infinity sign rather than
    // "0.00".
    loopCountField->setText (loopCountText (playback.loopCount), true);
    // The texts as shown at opening, taken after both fields have been filled.
    playback.startBarText = startBarField->getText ();
    playback.loopCountText = loopCountField->getText ();
    ctx.surface.repaint ();
}

void RollModals::paintPlayback (juce::Graphics& g)
{
    auto& r = settingsModals.playback;
    r.frame = r.closeBox = r.cancel = r.apply = {};
    if (! ctx.panels.playbackSettingsOpen)
    {
        // Forgotten while closed, so the panel opens at its top next time.
        playbackScroll = 0.0f;
        playbackScrolls = false;
        return;
    }
    const float s = currentUiScale ();
    const auto accent = Theme::get ().accent ();
    const auto mouse = ctx.surface.getMouseXYRelative ().toFloat ();
    const float rollW = (float) ctx.surface.getWidth (), rollH = (float) ctx.surface.getHeight ();
    // The width gives way on a narrow roll, leaving 20 pixels at each side: a roll 300 wide gives
    // 260. The height does not shrink, which is why the panel can scroll.
    const float W = juce::jmin (rollW - 40.0f, 400.0f * s), H = 268.0f * s;
    const float x = (rollW - W) / 2.0f;
    float y = 0.0f;
    // How far the panel and 10 pixels of margin above and below exceed the roll. At scale 1 on a
    // roll 250 high it is 268 + 20 - 250 = 38, so y runs from 10 to -28, where the panel's bottom
    // lies at 240 and keeps its margin.
    const float overflow = H + 20.0f - rollH;
    // Half a pixel of slack keeps a rounding difference from making the panel scroll.
    playbackScrolls = overflow > 0.5f;
    if (playbackScrolls)
    {
        // Limited at each paint because the roll or the scale may have changed since the panel was
        // scrolled. The branch ensures an upper limit above 0.
        playbackScroll = juce::jlimit (0.0f, overflow, playbackScroll);
        y = 10.0f - playbackScroll;
    }
    else
    {
        playbackScroll = 0.0f;
        y = (rollH - H) / 2.0f;
    }

    g.setColour (dim);
    g.fillRect (ctx.surface.getLocalBounds ());
    // The cast picks the overload that takes the alpha as 0 to 255; the other takes a fraction
    // from 0 to 1.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    // The shadow is 1.5 pixels larger on each side and shifted down, and is drawn first so that
    // only its rim shows round the panel.
    g.fillRoundedRectangle ({x - 1.5f, y + 3.0f * s - 1.5f, W + 3.0f, H + 3.0f}, 6.0f * s);
    r.frame = {x, y, W, H};
    g.setGradientFill (juce::ColourGradient (panelTop, x, y, panelBottom, x, y + H, false));
    g.fillRoundedRectangle (r.frame, 5.0f * s);
    g.setColour (outline);
    g.drawRoundedRectangle (r.frame.reduced (0.5f), 5.0f * s, 1.0f);
    g.setColour (highlight);
    g.fillRect (x + 5.0f * s, y + 1.0f * s, W - 10.0f * s, 1.0f * s);
    text (g, "PLAYBACK SETTINGS", {x + 20.0f * s, y + 20.0f * s, W - 70.0f * s, 22.0f * s}, makeUiFont (13.0f),
          juce::Colours::white);

    r.closeBox = {x + W - 42.0f * s, y + 20.0f * s, 22.0f * s, 22.0f * s};
    const bool overClose = isOver (r.closeBox, mouse);
    if (overClose)
    {
        g.setColour (juce::Colour (0x14ffffffu));
        g.fillRoundedRectangle (r.closeBox, 3.0f * s);
    }
    g.setColour (overClose ? juce::Colours::white : grey);
    // The cross is two lines through the centre of the box, each reaching 4.5 scaled pixels out
    // along both axes.
    const auto c = r.closeBox.getCentre ();
    const float d = 4.5f * s;
    g.drawLine (c.x - d, c.y - d, c.x + d, c.y + d, 1.6f * s);
    g.drawLine (c.x - d, c.y + d, c.x + d, c.y - d, 1.6f * s);

    // The top margin, the title's height and the gap under it: the first row starts 56 scaled
    // pixels down.
    float rowY = y + (20.0f + 22.0f + 14.0f) * s;
    const std::tuple<const char*, const char*, juce::TextEditor*> rows[] = {
        {"Start at bar", "Fractions work: 1.25, 1.5, 1.75", startBarField.get ()},
        {"Loop count", "1 plays once, 2 repeats once, and so on", loopCountField.get ()}};
    for (const auto& [label, hint, field] : rows)
    {
        text (g, label, {x + 20.0f * s, rowY, W - 40.0f * s, 16.0f * s}, appBoldFont (12.0f), juce::Colours::white);
        text (g, hint, {x + 20.0f * s, rowY + 16.0f * s, W - 40.0f * s, 14.0f * s}, appFont (10.0f), grey);
        // The box starts 35 below the row's top and is 30 high, so it ends at 65, the height the
        // row step below counts before its gap of 14.
        const juce::Rectangle<float> box{x + 20.0f * s, rowY + 35.0f * s, W - 40.0f * s, 30.0f * s};
        g.setColour (juce::Colour (0xff080c14u));
        g.fillRoundedRectangle (box, 3.0f * s);
        g.setColour (juce::Colour (0xff1f2937u));
        g.drawRoundedRectangle (box.reduced (0.5f), 3.0f * s, 1.0f);
        // One pixel smaller on each side, so that the frame painted here stays visible round the
        // field, which draws on top of it.
        if (field != nullptr)
            field->setBounds (box.toNearestInt ().reduced (1));
        rowY += (65.0f + 14.0f) * s;
    }

    // rowY already includes the gap after the last row, which is taken off again before the 18
    // above the buttons. At scale 1 the rows start at 56 and 135, rowY ends at 214, the buttons
    // run from 218 to 248, and 20 remain to the panel's 268. Changing a row's height therefore
    // means changing H too.
    const float bw = (W - 50.0f * s) / 2.0f, by = rowY - 14.0f * s + 18.0f * s;
    r.cancel = {x + 20.0f * s, by, bw, 30.0f * s};
    r.apply = {x + 20.0f * s + bw + 10.0f * s, by, bw, 30.0f * s};
    const auto scaled = [&accent] (float f)
    {
        return juce::Colour::fromFloatRGBA (accent.getFloatRed () * f, accent.getFloatGreen () * f,
                                            accent.getFloatBlue () * f, accent.getFloatAlpha ());
    };
    for (const bool isApply : {false, true})
    {
        const auto button = isApply ? r.apply : r.cancel;
        const bool over = isOver (button, mouse);
        // The drawn shape is half a pixel smaller than the click area on each side, which leaves
        // room for its outline.
        const auto shape = button.reduced (0.5f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (shape.translated (0.0f, 1.5f), 4.0f * s);
        if (isApply)
            g.setGradientFill (juce::ColourGradient (over ? accent : scaled (1.0f / 1.12f), shape.getX (),
                                                     shape.getY (), scaled (0.704f), shape.getX (), shape.getBottom (),
                                                     false));
        else
            g.setGradientFill (juce::ColourGradient (juce::Colour (over ? 0xe8141c28u : 0xe0101820u), shape.getX (),
                                                     shape.getY (), juce::Colour (0xf0040810u), shape.getX (),
                                                     shape.getBottom (), false));
        g.fillRoundedRectangle (shape, 4.0f * s);
        g.setColour (isApply ? scaled (0.645f)
                             : (over ? accent.withAlpha ((juce::uint8) 0xcc) : juce::Colour (0xff475569u)));
        g.drawRoundedRectangle (shape, 4.0f * s, 0.8f);
        text (g, isApply ? "APPLY" : "CANCEL", button, makeUiFont (11.0f),
              isApply || over ? juce::Colours::white : juce::Colour (0xffe2e8f0u), juce::Justification::centred);
    }
}

//==================================================================== MPE Expression Defaults

namespace
{
float fontHeight (const juce::Font& f)
{
    return f.getHeight ();
}

// The factor applies to the colour channels only. The callers pass factors below 1, so no channel
// leaves its range.
juce::Colour scaledAccent (juce::Colour accent, float f)
{
    return juce::Colour::fromFloatRGBA (accent.getFloatRed () * f, accent.getFloatGreen () * f,
                                        accent.getFloatBlue () * f, accent.getFloatAlpha ());
}

// Sizes itself from its fonts: row heights and text widths are measured first, the panel's size is
// summed from them, and the drawing then walks down the panel with y. A step changed in the
// drawing has to be changed in the sum as well.
void drawExpressionDefaults (const RollPointerContext& ctx, SettingsModalClicks& settingsModals, RollMenus& menus,
                             RollNoteDesign& design, juce::Graphics& g)
{
    auto& r = settingsModals.expressionDefaults;
    r.frame = r.closeBox = r.modeAuto = r.modeManual = {};
    r.sliders = {};
    if (! menus.overlays.mpeDefaults)
        return;
    const auto& d = design.expressionDefaults;
    // Only 1 is manual; any other mode is drawn as Auto.
    const bool manual = d.mode == 1;
    const float s = currentUiScale ();
    const auto accent = Theme::get ().accent ();
    const auto mouse = ctx.surface.getMouseXYRelative ().toFloat ();
    const auto titleFont = appBoldFont (18.0f), labelFont = makeUiFont (10.0f), descriptionFont = appFont (10.5f),
               pillFont = makeUiFont (12.0f), rowFont = makeUiFont (11.5f), valueFont = appBoldFont (11.0f),
               buttonFont = appBoldFont (14.0f);
    // Each height is the larger of what its font needs and a scaled minimum, so larger type grows
    // the panel instead of being cut off.
    const float hT = juce::jmax (fontHeight (titleFont), 24.0f * s),
                hL = juce::jmax (fontHeight (labelFont), 13.0f * s),
                hD = juce::jmax (fontHeight (descriptionFont), 14.0f * s),
                hP = juce::jmax (12.0f * s + fontHeight (pillFont), 30.0f * s),
                hR = juce::jmax (fontHeight (rowFont), 16.0f * s), hS = 6.0f * s + hR + 4.0f * s,
                hB = juce::jmax (12.0f * s + fontHeight (buttonFont), 30.0f * s);
    const float closeWidth = juce::jmax (buttonFont.getStringWidthFloat ("Close") + 34.0f * s, 90.0f * s);
    const char* rowLabels[] = {"Pressure (Z) - AT", "Slide (Y) - CC74", "Pan (X) - CC10"};
    // Both descriptions are measured, whichever is showing, so the panel keeps its width when the
    // mode changes. The pills are equal halves, so the longer label counts twice.
    float content = juce::jmax (titleFont.getStringWidthFloat ("MPE Expression Defaults") + 8.0f * s,
                                descriptionFont.getStringWidthFloat ("Inherits from last edited/selected expression"),
                                descriptionFont.getStringWidthFloat ("Fixed values applied to every new note"),
                                2.0f * (pillFont.getStringWidthFloat ("Manual") + 24.0f * s));
    // Measured with "100%" rather than the current value, so the panel does not change width as a
    // value changes.
    for (const auto* label : rowLabels)
        content = juce::jmax (content,
                              14.0f * s + rowFont.getStringWidthFloat (label) + valueFont.getStringWidthFloat ("100%"));
    const float W = juce::jmax (std::ceil (content) + 44.0f * s, 340.0f * s), C = W - 44.0f * s;
    // The same steps as the drawing below, in the same order. The two lone 13s are the separators:
    // a line of 1 and the 12 under it.
    const float H = 16.0f * s + hT + 14.0f * s + hL + 6.0f * s + hP + 9.0f * s + hD + 16.0f * s + 13.0f * s + hL
                    + 10.0f * s + 3.0f * (hS + 18.0f * s) + 13.0f * s + hB + 16.0f * s;
    // Kept at least 4 pixels from the left and top, so on a small roll the panel loses its right
    // or bottom edge and not its title.
    const float x = juce::jmax (((float) ctx.surface.getWidth () - W) / 2.0f, 4.0f),
                top = juce::jmax (((float) ctx.surface.getHeight () - H) / 2.0f, 4.0f);

    g.setColour (dim);
    g.fillRect (ctx.surface.getLocalBounds ());
    r.frame = {x, top, W, H};
    g.setGradientFill (juce::ColourGradient (panelTop, x, top, panelBottom, x, top + H, false));
    g.fillRoundedRectangle (r.frame, 6.0f * s);
    g.setColour (outline);
    g.drawRoundedRectangle (r.frame.reduced (s / 2.0f), 6.0f * s, s);
    g.setColour (highlight);
    g.fillRect (x + 5.0f * s, top, W - 10.0f * s, s);

    const float left = x + 22.0f * s;
    float y = top + 16.0f * s;
    text (g, "MPE Expression Defaults", {left, y, C, hT}, titleFont, juce::Colours::white);
    y += hT + 14.0f * s;
    text (g, "MODE", {left, y, C, hL}, labelFont, accent.withAlpha ((juce::uint8) 0xd9));
    y += hL + 6.0f * s;

    // The pills share the column without a gap and form one switch.
    r.modeAuto = {left, y, C / 2.0f, hP};
    r.modeManual = {left + C / 2.0f, y, C / 2.0f, hP};
    for (const bool isManual : {false, true})
    {
        const auto pill = isManual ? r.modeManual : r.modeAuto;
        const bool current = isManual == manual;
        juce::Path shape;
        // Only the outer corners are rounded: the left ones on Auto, the right ones on Manual.
        shape.addRoundedRectangle (pill.getX (), pill.getY (), pill.getWidth (), pill.getHeight (), 4.0f * s, 4.0f * s,
                                   ! isManual, isManual, ! isManual, isManual);
        if (current)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 0x2e));
            g.fillPath (shape);
            g.setColour (accent.withAlpha ((juce::uint8) 0xd9));
            g.strokePath (shape, juce::PathStrokeType (s));
            const float barWidth = juce::jmin (0.6f * pill.getWidth (), 52.0f * s);
            g.fillRoundedRectangle (pill.getCentreX () - barWidth / 2.0f, pill.getBottom () - 4.5f * s - 2.0f * s,
                                    barWidth, 2.0f * s, 1.0f * s);
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xe0080c14u), pill.getX (), pill.getY (),
                                                     juce::Colour (0xf0040810u), pill.getX (), pill.getBottom (),
                                                     false));
            g.fillPath (shape);
            g.setColour (juce::Colour (0xff475569u));
            g.strokePath (shape, juce::PathStrokeType (0.8f));
        }
        text (g, isManual ? "Manual" : "Auto", pill, pillFont, current ? juce::Colours::white : grey,
              juce::Justification::centred);
    }
    // Drawn after both pills, so the dividing line lies over their touching outlines.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.fillRect (r.modeAuto.getRight () - 1.0f, r.modeAuto.getY () + 2.0f * s, 1.0f, hP - 4.0f * s);
    y += hP + 9.0f * s;

    text (g, manual ? "Fixed values applied to every new note" : "Inherits from last edited/selected expression",
          {left, y, C, hD}, descriptionFont, juce::Colour (0xff7c8aa0u));
    y += hD + 16.0f * s;
    // Draws at the current y and moves it on, so calling it also advances the layout.
    const auto separator = [&]
    {
        g.setColour (juce::Colour (0x16ffffffu));
        g.fillRect (left, y, C, s);
        y += s + 12.0f * s;
    };
    separator ();
    text (g, "DEFAULT VALUES", {left, y, C, hL}, labelFont, accent.withAlpha ((juce::uint8) 0xd9));
    y += hL + 10.0f * s;

    // Auto shows the values last used, in dimmer colours, and Manual the fixed ones; the rows are
    // otherwise drawn alike.
    const double values[] = {manual ? d.manualPressure : d.lastPressure, manual ? d.manualSlide : d.lastSlide,
                             manual ? d.manualPan : d.lastPan};
    for (int i = 0; i < 3; ++i)
    {
        const auto rowColour = juce::Colour (manual ? 0xff9fb0c8u : 0xff8a99adu);
        text (g, rowLabels[i], {left, y, C, hR}, rowFont, rowColour);
        // Limited so that the bar and the knob stay on the track.
        const float v = (float) juce::jlimit (0.0, 1.0, values[i]);
        text (g, juce::String ((int) std::lround (values[i] * 100.0)) + "%", {left, y, C, hR}, valueFont,
              juce::Colour (manual ? 0xffe4ebf5u : 0xff8a99adu), juce::Justification::centredRight);
        const float trackY = y + hR + 6.0f * s;
        g.setColour (juce::Colour (0x1effffffu));
        g.fillRoundedRectangle (left, trackY, C, 4.0f * s, 2.0f * s);
        g.setColour (accent.withAlpha ((juce::uint8) (manual ? 0xd9 : 0x59)));
        // At least 3 scaled pixels long, so a stub of the bar is left at zero.
        g.fillRoundedRectangle (left, trackY, juce::jmax (v * C, 3.0f * s), 4.0f * s, 2.0f * s);
        const juce::Point<float> knob{left + v * C, trackY + 2.0f * s};
        g.setColour (accent.withAlpha ((juce::uint8) 0x2e));
        g.fillEllipse (juce::Rectangle<float> (13.0f * s, 13.0f * s).withCentre (knob));
        g.setColour (manual ? juce::Colours::white : grey);
        g.fillEllipse (juce::Rectangle<float> (8.0f * s, 8.0f * s).withCentre (knob));
        // Taller than the track so it is easier to hit: 16 against 4, reaching 6 beyond it above
        // and below. It is recorded in both modes.
        r.sliders[(size_t) i] = {left, trackY - 6.0f * s, C, 16.0f * s};
        // hS holds the label, the 6 above the track and the track's own 4; the 18 is the gap to
        // the next row.
        y += hS + 18.0f * s;
    }
    separator ();

    r.closeBox = {x + W - 22.0f * s - closeWidth, y, closeWidth, hB};
    const bool over = isOver (r.closeBox, mouse);
    g.setGradientFill (juce::ColourGradient (over ? accent : scaledAccent (accent, 0.909f), r.closeBox.getX (),
                                             r.closeBox.getY (), scaledAccent (accent, 0.714f), r.closeBox.getX (),
                                             r.closeBox.getBottom (), false));
    g.fillRoundedRectangle (r.closeBox, 4.0f * s);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2e));
    g.fillRect (r.closeBox.getX () + 4.0f * s, r.closeBox.getY (), r.closeBox.getWidth () - 11.0f * s, 1.2f * s);
    g.setColour (scaledAccent (accent, 0.667f));
    g.drawRoundedRectangle (r.closeBox, 4.0f * s, 0.8f);
    text (g, "Close", r.closeBox, buttonFont, juce::Colours::white, juce::Justification::centred);
}

// Works out its row heights and total height before drawing. From the header down, the section and
// slider lambdas share y and advance it, so the order of their calls is the layout.
void paintCamera (const RollPointerContext& ctx, SettingsModalClicks& settingsModals, juce::Graphics& g)
{
    auto& c = settingsModals.camera;
    c.frame = c.closeBox = c.rightClickFollow = c.smoothness = c.shake = c.smoothnessTrack = c.shakeTrack = {};
    if (! ctx.panels.cameraSettingsOpen)
        return;
    auto& settings = AppSettings::instance ();
    const float s = currentUiScale (settings);
    const auto accent = Theme::get ().accent ();
    const auto mouse = ctx.surface.getMouseXYRelative ().toFloat ();
    // Turns a nominal font size into scaled pixels; the heights below are estimated from it
    // instead of being measured from the fonts.
    const auto H = [s] (float n) { return n * s; };
    // At scale 1 the title row is 24 high and the header 52, section titles are 18, label rows 16,
    // small print 14, and the knob's radius is 7.
    const float T = juce::jmax (4.0f * s + H (18.0f), 24.0f * s), header = T + 28.0f * s;
    const float sectionH = juce::jmax (5.0f * s + H (12.0f), 18.0f * s),
                L = juce::jmax (4.0f * s + H (12.0f), 16.0f * s);
    const float N = juce::jmax (4.0f * s + H (10.0f), 14.0f * s), B = juce::jmax (0.85f * H (12.0f), 13.0f * s);
    // The line width stays at 1 or more, so the outline does not fade away at small scales.
    const float R = juce::jmax (0.6f * H (10.0f), 7.0f * s), o = juce::jmax (s, 1.0f);
    const float rollW = (float) ctx.surface.getWidth (), rollH = (float) ctx.surface.getHeight ();

    g.setColour (dim);
    g.fillRect (ctx.surface.getLocalBounds ());
    // The roll's width less a margin, at least 240 and at most 380 scaled pixels: a roll 1000 wide
    // at scale 1 gives 380.
    const float W = juce::jmin (juce::jmax (rollW - 32.0f * s, 240.0f), 380.0f * s);
    const float x0 = std::floor ((rollW - W) / 2.0f), cx = x0 + 22.0f * s, cw = juce::jmax (W - 44.0f * s, 40.0f);

    // The content's height, measured the way it is laid out below.
    const float sliderH = L + 2.0f * s + 2.0f * R + 2.0f * s + N;
    // Has to change together with the layout. At scale 1 a slider takes 16 + 2 + 14 + 2 + 14 = 48
    // and the content adds up to 230; with the header's 52 and 16 at the bottom the panel is 298
    // high.
    const float C = sectionH + 7.0f * s + L + s + N + 9.0f * s + sliderH + 12.0f * s + sectionH + 7.0f * s + sliderH
                    + 4.0f * s + 2.0f * N;
    const float Hp = C + header + 16.0f * s, y0 = std::floor ((rollH - Hp) / 2.0f);
    c.frame = {x0, y0, W, Hp};
    g.setGradientFill (juce::ColourGradient (panelTop, 0.0f, y0, panelBottom, 0.0f, y0 + Hp, false));
    g.fillRoundedRectangle (c.frame, 5.0f * s);
    g.setColour (outline);
    g.drawRoundedRectangle (c.frame.reduced (juce::jmin (o / 2.0f, W / 2.0f), juce::jmin (o / 2.0f, Hp / 2.0f)),
                            5.0f * s, o);
    g.setColour (highlight);
    g.fillRect (x0 + 5.0f * s, y0, W - 10.0f * s, o);

    const float cs = juce::jmax (T, 24.0f * s);
    c.closeBox = {x0 + W - 22.0f * s - cs, y0 + 18.0f * s + (T - cs) / 2.0f, cs, cs};
    text (g, juce::CharPointer_UTF8 ("\xe2\x9c\x95"), c.closeBox, appBoldFont (16.0f),
          isOver (c.closeBox, mouse) ? juce::Colours::white : slate, juce::Justification::centred);
    text (g, "Camera Settings", {cx, y0 + 18.0f * s, juce::jmax (cw - cs - 8.0f * s, 20.0f), T}, appBoldFont (18.0f),
          juce::Colours::white);

    float y = y0 + header;
    const auto section = [&] (const char* title)
    {
        text (g, title, {cx, y, cw, sectionH}, appBoldFont (12.0f), accent);
        y += sectionH + 7.0f * s;
    };
    section ("FOLLOW");
    const bool on = settings.cameraRightClickFollow;
    // Centred on the label's row, whose height differs from the box's.
    const juce::Rectangle<float> box (cx, y + L / 2.0f - B / 2.0f, B, B);
    g.setColour (on ? accent : juce::Colour (0xff334155u));
    g.fillRoundedRectangle (box, 2.5f * s);
    g.setColour (juce::Colour (0x25ffffffu));
    g.drawRoundedRectangle (box, 2.5f * s, juce::jmax (0.6f * s, 0.6f));
    if (on)
        text (g, juce::CharPointer_UTF8 ("\xe2\x9c\x93"), box, appBoldFont (9.0f), juce::Colours::white,
              juce::Justification::centred);
    text (g, "Right-Click Follow", {cx + B + 9.0f * s, y, cw - B - 9.0f * s, L}, appBoldFont (12.0f),
          juce::Colours::white);
    // The whole row takes the click, label included, not just the box.
    c.rightClickFollow = {cx, y, cw, L};
    y += L + s;
    text (g, "Adds Follow Note to the right-click menu.", {cx + B + 9.0f * s, y, cw - B - 9.0f * s, N}, appFont (10.0f),
          slate);
    y += N + 9.0f * s;

    // Draws one slider at y and hands back two rectangles: the area that takes the pointer and the
    // narrower span that the knob's centre travels.
    const auto slider = [&] (const char* label, float value, const juce::String& valueText, const char* leftEnd,
                             const char* rightEnd, juce::Rectangle<float>& hitArea, juce::Rectangle<float>& track)
    {
        value = juce::jlimit (0.0f, 1.0f, value);
        text (g, label, {cx, y, cw, L}, appBoldFont (12.0f), juce::Colours::white);
        text (g, valueText, {cx, y, cw, L}, appBoldFont (11.0f), juce::Colours::white,
              juce::Justification::centredRight);
        // The track is a radius shorter at each end, so the knob stays within the column at 0 and
        // at 1. With a column of 336 and a radius of 7 it is 322 long, and 0.5 puts the knob at 7
        // + 161 = 168, the middle.
        const float b = y + L + 2.0f * s, tw = juce::jmax (cw - 2.0f * R, 1.0f);
        hitArea = {cx, b - 2.0f * s, cw, 2.0f * R + 4.0f * s};
        track = {cx + R, b, tw, 2.0f * R};
        const float yc = b + R, k = juce::jmax (4.0f * s, 4.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0e1220u), 0.0f, yc - k, juce::Colour (0xff1a2030u),
                                                 0.0f, yc + k, false));
        g.fillRoundedRectangle (cx + R, yc - k / 2.0f, tw, k, k / 2.0f);
        // At zero there is no filled part, and its gradient would have no length.
        if (value > 0.0f)
        {
            g.setGradientFill (juce::ColourGradient (scaledAccent (accent, 1.0f / 1.2f), cx + R, 0.0f, accent,
                                                     cx + R + tw * value, 0.0f, false));
            g.fillRoundedRectangle (cx + R, yc - k / 2.0f, tw * value, k, k / 2.0f);
        }
        const juce::Point<float> knob (cx + R + tw * value, yc);
        juce::Path circle;
        circle.addEllipse (knob.x - R, knob.y - R, 2.0f * R, 2.0f * R);
        // The radius is a whole number and has to be above 0, so it is held to at least 1 when the
        // scale is small. The shadow is drawn before the knob, which then covers its middle.
        juce::DropShadow (juce::Colour (0x60000000u), (int) juce::jmax (3.0f * s, 1.0f),
                          {0, (int) juce::jmax (s, 1.0f)})
            .drawForRectangle (g, circle.getBounds ().getSmallestIntegerContainer ());
        // Moves each channel towards white by shrinking its distance to 255, so it cannot
        // overflow: 140 is 115 away, 115 / 1.15 is 100, and the result is 155.
        const auto light =
            juce::Colour::fromRGBA ((juce::uint8) (255.0f - (255.0f - accent.getRed ()) / 1.15f),
                                    (juce::uint8) (255.0f - (255.0f - accent.getGreen ()) / 1.15f),
                                    (juce::uint8) (255.0f - (255.0f - accent.getBlue ()) / 1.15f), accent.getAlpha ());
        g.setGradientFill (juce::ColourGradient (light, 0.0f, knob.y - R, scaledAccent (accent, 1.0f / 1.2f), 0.0f,
                                                 knob.y + R, false));
        g.fillPath (circle);
        const float dot = juce::jmax (2.0f * s, 2.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
        g.fillEllipse (knob.x - dot, knob.y - dot, 2.0f * dot, 2.0f * dot);
        y = b + 2.0f * R + 2.0f * s;
        text (g, leftEnd, {cx, y, cw / 2.0f, N}, appFont (10.0f), slate);
        text (g, rightEnd, {cx + cw / 2.0f, y, cw / 2.0f, N}, appFont (10.0f), slate,
              juce::Justification::centredRight);
        y += N;
    };
    const float smooth = settings.cameraFollowSmoothing;
    // The percentage is cut off rather than rounded, so 0.999 reads "99%".
    slider ("Follow Smoothness", smooth, juce::String ((int) (100.0f * smooth)) + "%", "Instant", "Smooth",
            c.smoothness, c.smoothnessTrack);
    y += 12.0f * s;
    section ("CAMERA SHAKE");
    const float shake = settings.cameraShake;
    // Only zero or less reads "Off"; a small amount such as 0.004 reads "0%".
    slider ("Amount", shake, shake <= 0.0f ? juce::String ("Off") : juce::String ((int) (100.0f * shake)) + "%", "Off",
            "Heavy", c.shake, c.shakeTrack);
    y += 4.0f * s;
    // Two lines of small print, the 2 * N that ends the content's height above.
    text (g, "Session only: starts at Off every time Quirkstave opens. The Follow settings are saved.",
          {cx, y, cw, 2.0f * N}, appFont (10.0f), slate, juce::Justification::topLeft, 2);
}
} // namespace

void RollModals::drawCameraSettings (juce::Graphics& g)
{
    paintCamera (ctx, settingsModals, g);
}

void RollModals::drawExpressionDefaults (juce::Graphics& g)
{
    // The namespace is needed because the member of the same name hides the free function inside
    // the class.
    quirkstave::drawExpressionDefaults (ctx, settingsModals, menus, design, g);
}

// Covers only the two panels with number fields; the other two have their own draw methods.
// Playback comes second, so it lies on top should both be open.
void RollModals::paint (juce::Graphics& g)
{
    paintStretch (g);
    paintPlayback (g);
}

} // namespace quirkstave
