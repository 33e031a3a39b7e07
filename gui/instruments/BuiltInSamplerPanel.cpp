/*
 * Draws the sampler's editor in a fixed design space that is scaled to the component, and turns
 * mouse, wheel, menu and file-drop input into calls on the bound sampler. Each paint reads the
 * sampler's state, rebuilds the rectangles of knobs, selector boxes and buttons while drawing
 * them, and the mouse methods then test the pointer against those rectangles, so input depends on
 * a paint having run first. Pointer positions are converted with the same fit that paint computed.
 * Edits go straight to the sampler and are followed by a repaint, while a timer repaints for
 * changes made elsewhere. Menus and the file chooser answer later through static handlers, which
 * first check that the panel still exists.
 */
#include "gui/instruments/BuiltInSamplerPanel.h"

#include "appearance/Theme.h"
#include "gui/kit/IconPaths.h"
#include "gui/kit/UiFonts.h"
#include "instruments/BuiltInSampler.h"

#include <cmath>

namespace quirkstave
{
namespace
{
// Indexed by the sound's filterType. The range check in paint (0 to 9) and the modulo 10 step in
// mouseDown both depend on there being exactly ten names here, so all three change together.
const char* const filterTypes[] = {"LP 12", "LP 24", "HP 12", "BP 12",  "Notch",
                                   "HP 24", "BP 24", "Peak",  "Comb +", "Comb -"};

// Zero counts as positive: 0 gives "+0", 3 gives "+3" and -2 gives "-2", whose minus comes from
// the number itself.
juce::String signedInt (int v)
{
    return (v >= 0 ? "+" : "") + juce::String (v);
}

// Takes a fraction, not a percentage, and cuts off the decimals instead of rounding: 0.999 shows
// as "99%".
juce::String wholePercent (double v)
{
    return juce::String ((int) (v * 100.0)) + "%";
}

// Decides by the extension alone, without opening the file. The drop methods use it, and its list
// matches the patterns of the file chooser in mouseDown, so a new format has to be added in both
// places.
bool isSampleFile (const juce::String& path)
{
    const int dot = path.lastIndexOfChar ('.');
    // A dot before the last backslash belongs to a folder: in "C:\a.b\kick" the dot is at 4 and
    // the backslash at 6, so the file counts as having no extension.
    if (dot < 0 || dot < path.lastIndexOfChar ('\\'))
        return false;
    // Taken from the last dot and lower-cased, so "Kick.WAV" is accepted and "loop.wav.bak" is
    // not.
    const auto ext = path.substring (dot).toLowerCase ();
    return ext == ".wav" || ext == ".aif" || ext == ".aiff" || ext == ".flac" || ext == ".ogg" || ext == ".mp3";
}

// Text that is measured to place something beside it must use the same scaled font it is drawn
// with, or the neighbour drifts when the font scale changes.
juce::Font font (float h)
{
    return scaledUiFont (makeUiFont (h));
}

juce::Font boldFont (float h)
{
    return scaledUiFont (appBoldFont (h));
}
} // namespace

BuiltInSamplerPanel::BuiltInSamplerPanel ()
{
    // Needed for keyPressed to be reached; mouseDown then takes the focus on each press.
    setWantsKeyboardFocus (true);
    // Polls every 50 ms, about 20 times a second. The timer stops itself while the panel is
    // hidden.
    startTimer (50);
}

BuiltInSamplerPanel::~BuiltInSamplerPanel ()
{
    stopTimer ();
}

// Keeps a plain pointer without taking ownership, so the sampler must outlive its use here or be
// replaced first. Null is allowed: paint then draws just the background, and the edit methods
// return early.
void BuiltInSamplerPanel::setSampler (BuiltInSampler* engine)
{
    sampler = engine;
    repaint ();
}

// Uses the fit stored by the last paint, so a position converted after a resize but before the
// next paint still follows the old scale.
juce::Point<float> BuiltInSamplerPanel::toDesign (juce::Point<float> p) const noexcept
{
    return view.toDesign (p);
}

juce::Point<float> BuiltInSamplerPanel::toLocal (juce::Point<float> p) const noexcept
{
    return view.toLocal (p);
}

// Looks up where a control was drawn in the last paint. Knobs and selector boxes share one range
// of ids without overlap, which is why the order of the two searches does not matter. An id that
// was not drawn gives an empty rectangle.
juce::Rectangle<float> BuiltInSamplerPanel::getControlArea (int id) const
{
    for (const auto& k : knobAreas)
        if (k.id == id)
            return k.area;
    for (const auto& b : selectorBoxes)
        if (b.id == id)
            return b.area;
    return {};
}

juce::Rectangle<float> BuiltInSamplerPanel::getHandleArea (int handle) const noexcept
{
    // Handles are numbered from 1 but stored from 0. The range is tested before the cast, because
    // handle 0 would otherwise wrap round to a huge index.
    return handle >= 1 && handle <= 5 ? handles[(size_t) handle - 1] : juce::Rectangle<float> ();
}

// Switches unit at one second: 0.25 gives "250ms" and 1.5 gives "1.50s". Milliseconds are cut to a
// whole number, seconds keep two decimals.
juce::String BuiltInSamplerPanel::formatSamplerTime (double t)
{
    if (t < 1.0)
        return juce::String ((int) (t * 1000.0)) + "ms";
    return juce::String (t, 2) + "s";
}

// Counts octaves from 0 at note 0, so 60 is "C5" (60 % 12 = 0, 60 / 12 = 5) and 127 is "G10". The
// submenu titles in buildRootMenu follow the same numbering.
juce::String BuiltInSamplerPanel::samplerNoteName (int n)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // A negative note would give a negative remainder and index before the table, so it is raised
    // to 0.
    n = juce::jmax (0, n);
    return juce::String (names[n % 12]) + juce::String (n / 12);
}

//==============================================================================
void BuiltInSamplerPanel::paint (juce::Graphics& g)
{
    // Restarts the poll that timerCallback ended while the panel was hidden; being painted again
    // is the sign that it is visible.
    if (! isTimerRunning ())
        startTimer (50);
    if (getWidth () < 100)
        return;
    fillVerticalGradient (g, getLocalBounds ().toFloat (), juce::Colour (0xff0c1120), juce::Colour (0xff090d18), 1.0f);
    // Must come before any drawing or pointer conversion, since the transform, toDesign and
    // toLocal all read this fit.
    view.fit ((float) getWidth (), (float) getHeight (), designWidth, designHeight);
    if (sampler == nullptr)
        return;

    // Saved before the transform is added, so the caller's graphics state comes back on every way
    // out of the method.
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (view.transform ());
    // The drawing helpers append to these lists, so without clearing them each paint would add
    // another copy of every control and stale areas would still take clicks.
    selectorBoxes.clear ();
    knobAreas.clear ();
    handles.fill ({});
    const auto& theme = Theme::get ();
    const auto accent = theme.accent ();
    // Read once here so that the knobs, boxes and labels drawn directly by this method agree with
    // each other within one picture.
    const auto settings = sampler->getSettings ();
    const auto sound = sampler->getSound ();
    const bool loaded = sampler->hasSample ();
    // Already in design units, as stored by the mouse methods, so it can be compared directly with
    // the rectangles below.
    const juce::Point<float> mouse (mouseX, mouseY);

    loadButton = {12.0f, 9.0f, 55.0f, 24.0f};
    g.setColour (accent.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (loadButton, 4.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (loadButton, 4.0f, 1.0f);
    g.setColour (accent);
    g.setFont (boldFont (10.0f));
    g.drawText ("LOAD", loadButton, juce::Justification::centred, false);

    g.setFont (font (12.0f));
    g.setColour (loaded ? theme.textColour () : theme.secondaryTextColour ());
    g.drawText (loaded ? sampler->getSampleName () : juce::String ("No sample loaded"),
                juce::Rectangle<float> (83.0f, 5.0f, 605.0f, 32.0f), juce::Justification::centredLeft, true);

    // Fills in the three segment rectangles that mouseDown tests; the middle one is this panel's
    // own.
    drawSegmentedSelector (g, 698.0f, 9.0f, 1, font (11.0f), &segments);

    gearButton = {922.0f, 10.0f, 22.0f, 22.0f};
    g.setColour (juce::Colour (gearButton.contains (mouse) ? 0x2effffffu : 0x10ffffffu));
    g.fillRoundedRectangle (gearButton, 6.0f);
    g.setColour (juce::Colour (0x24ffffffu));
    g.drawRoundedRectangle (gearButton, 6.0f, 1.0f);
    drawIconPath (g, panelGearIcon, gearButton.reduced (4.5f), juce::Colours::white, 1.8f);

    waveArea = {10.0f, 44.0f, 940.0f, 100.0f};
    g.setColour (juce::Colour (0xff0a0f1a));
    g.fillRoundedRectangle (waveArea, 6.0f);
    if (dropHighlight)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x26));
        g.fillRoundedRectangle (waveArea, 6.0f);
        g.setColour (accent);
        g.drawRoundedRectangle (waveArea, 6.0f, 2.0f);
        g.setFont (boldFont (14.0f));
        g.drawText ("Drop sample here", waveArea, juce::Justification::centred, false);
    }
    else
    {
        g.setColour (juce::Colour (0xff27324a));
        g.drawRoundedRectangle (waveArea, 6.0f, 1.0f);
        // Pointer, length and left channel are all checked before the waveform is drawn, so an
        // absent or empty sample falls back to the prompt text.
        const auto* sample = sampler->displaySample ();
        if (sample != nullptr && sample->numSamples > 0 && sample->left != nullptr)
            drawWaveformEditor (g, waveArea, *sample);
        else
        {
            g.setColour (theme.secondaryTextColour ());
            g.setFont (font (13.0f));
            g.drawText ("Drag & drop a sample here, or click LOAD", waveArea, juce::Justification::centred, false);
        }
    }
    // A sound refused for its size: said over the waveform until the next load.
    if (const auto notice = sampler->getLoadNotice (); notice.isNotEmpty ())
    {
        const juce::Rectangle<float> plate (16.0f, 49.0f, 928.0f, 20.0f);
        g.setColour (juce::Colour (0xf01c1406));
        g.fillRoundedRectangle (plate, 4.0f);
        g.setColour (juce::Colour (0xfff59e0b));
        g.setFont (font (11.0f));
        g.drawText (notice, plate.reduced (8.0f, 0.0f), juce::Justification::centredLeft, true);
    }
    if (loaded)
    {
        g.setColour (juce::Colour (0xff5b6c84));
        g.setFont (font (8.0f));
        g.drawText ("Hold Shift to snap to zero crossing  |  Scroll to zoom",
                    juce::Rectangle<float> (10.0f, 145.0f, 940.0f, 10.0f), juce::Justification::centred, false);
    }

    g.setColour (juce::Colour (0xff22c55e));
    g.fillRoundedRectangle (10.0f, 158.0f, 3.0f, 10.0f, 1.5f);
    g.setColour (juce::Colour (0xffa8b8ce));
    g.setFont (font (10.5f));
    g.drawText ("SAMPLE", juce::Rectangle<float> (20.0f, 156.0f, 120.0f, 14.0f), juce::Justification::centredLeft,
                false);
    g.setColour (juce::Colour (0x14ffffffu));
    // The rule starts after the measured title: the text begins at x = 20 and 6 units of gap
    // follow, hence the 26. A wider font pushes it right instead of running through the word.
    g.drawHorizontalLine (163, font (10.5f).getStringWidthFloat ("SAMPLE") + 26.0f, 950.0f);

    rootBox = {281.0f, 174.0f, 68.0f, 40.0f};
    g.setColour (juce::Colour (0xff0a0f1a));
    g.fillRoundedRectangle (rootBox, 6.0f);
    g.setColour (juce::Colour (0xff2c3750));
    g.drawRoundedRectangle (rootBox, 6.0f, 1.0f);
    g.setColour (juce::Colour (0xff8496ad));
    g.setFont (font (8.5f));
    g.drawText ("ROOT", juce::Rectangle<float> (281.0f, 176.0f, 68.0f, 12.0f), juce::Justification::centred, false);
    g.setColour (juce::Colour (0xff22c55e));
    g.setFont (boldFont (14.0f));
    // Without a sample the box shows note 60, "C5", whatever root the settings hold.
    g.drawText (samplerNoteName (loaded ? settings.rootNote : 60),
                juce::Rectangle<float> (281.0f, 188.0f, 68.0f, 26.0f), juce::Justification::centred, false);
    juce::Path triangle;
    triangle.addTriangle (336.0f, 198.0f, 342.0f, 198.0f, 339.0f, 202.0f);
    g.setColour (theme.dimTextColour ());
    g.fillPath (triangle);

    // With nothing loaded the box shows mode 0, "1-Shot". A mode outside 0 to 2 leaves the value
    // blank instead of reading past the names.
    const int loopMode = loaded ? settings.loopMode : 0;
    const char* const loopNames[] = {"1-Shot", "Loop", "Ping-Pong"};
    drawSelectorBox (g, 351.0f, 172.0f, 72.0f, 44.0f, "LOOP", loopMode >= 0 && loopMode <= 2 ? loopNames[loopMode] : "",
                     juce::Colour (0xff22c55e), 2);
    // The knob position is a fraction from 0 to 1. Octaves run from -3 to 3, so 0 gives (0 + 3) /
    // 6 = 0.5. The scaling of each knob here mirrors the limits in applyControlDelta; if one
    // changes alone, the pointer no longer reaches its end stops.
    drawKnob (g, 454.0f, 172.0f, "OCT", signedInt (sound.octave), (float) (sound.octave + 3) / 6.0f, 0xff22c55e, 3);
    drawKnob (g, 516.0f, 172.0f, "SEMI", signedInt (sound.semitone), (float) (sound.semitone + 24) / 48.0f, 0xff22c55e,
              4);
    // Maps -60 to 12 dB onto the 72 dB span, so 0 dB sits at 60 / 72, about 0.83, and not at the
    // middle.
    drawKnob (g, 578.0f, 172.0f, "LEVEL", juce::String (sound.levelDb, 1) + "dB",
              (float) ((sound.levelDb + 60.0) / 72.0), 0xff22c55e, 5);
    drawSelectorBox (g, 609.0f, 172.0f, 72.0f, 44.0f, "INTERP", sound.interpolation == 1 ? "Hermite" : "Linear",
                     juce::Colour (0xfff59e0b), 6);

    drawSamplerSection (g, {10.0f, 234.0f, 467.0f, 360.0f}, 0xfffbbf24, "ENVELOPE");
    drawEnvelopeCurve (g);
    // Attack and hold are drawn over 5 seconds, decay and release over 10, matching their edit
    // limits.
    drawKnob (g, 135.5f, 404.0f, "ATK", formatSamplerTime (sound.attack), (float) (sound.attack / 5.0), 0xff38bdf8, 10);
    drawKnob (g, 189.5f, 404.0f, "HOLD", formatSamplerTime (sound.hold), (float) (sound.hold / 5.0), 0xff38bdf8, 11);
    drawKnob (g, 243.5f, 404.0f, "DEC", formatSamplerTime (sound.decay), (float) (sound.decay / 10.0), 0xff38bdf8, 12);
    drawKnob (g, 297.5f, 404.0f, "SUS", wholePercent (sound.sustain), (float) sound.sustain, 0xff38bdf8, 13);
    drawKnob (g, 351.5f, 404.0f, "REL", formatSamplerTime (sound.release), (float) (sound.release / 10.0), 0xff38bdf8,
              14);

    drawSamplerSection (g, {483.0f, 234.0f, 467.0f, 360.0f}, 0xff38bdf8, "FILTER");
    // Places the checkbox after the section title: the section starts at 483, its title 22 further
    // in, and 10 more are left as a gap, which makes 515 plus the text width.
    const float x0 = scaledUiFont (makeUiFont (11.5f)).getStringWidthFloat ("FILTER") + 515.0f;
    const juce::Rectangle<float> box (x0, 239.5f, 13.0f, 13.0f);
    g.setColour (juce::Colour (sound.filterEnabled ? 0xff22c55eu : 0xff2d3a4fu));
    g.fillRoundedRectangle (box, 2.5f);
    g.setColour (juce::Colour (0xff475569));
    g.drawRoundedRectangle (box, 2.5f, 1.0f);
    if (sound.filterEnabled)
    {
        juce::Path tick;
        tick.startNewSubPath (x0 + 2.5f, 246.0f);
        tick.lineTo (x0 + 5.2f, 249.5f);
        tick.lineTo (x0 + 10.5f, 242.0f);
        g.setColour (juce::Colours::white);
        g.strokePath (tick, juce::PathStrokeType (1.6f));
    }
    // Reaches 4 units beyond the drawn box on every side, so the small checkbox is easier to hit.
    filterToggle = {x0 - 4.0f, 235.5f, 21.0f, 21.0f};
    drawFilterCurve (g);
    const auto violet = juce::Colour (0xffa78bfa);
    drawSelectorBox (g, 652.5f, 398.0f, 60.0f, 40.0f, "POWER", sound.filterEnabled ? "ON" : "OFF",
                     sound.filterEnabled ? violet : theme.dimTextColour (), 20);
    drawSelectorBox (g, 720.5f, 398.0f, 60.0f, 40.0f, "TYPE",
                     sound.filterType >= 0 && sound.filterType <= 9 ? filterTypes[sound.filterType] : "?", violet, 21);
    drawKnob (g, 656.5f, 452.0f, "RESO", wholePercent (sound.filterResonance), (float) sound.filterResonance,
              0xffa78bfa, 23);
    // The knob runs on a logarithmic scale from 20 Hz to 20 kHz, a factor of 1000: 20 Hz gives 0,
    // about 632 Hz gives 0.5 and 20 kHz gives 1. Raising the cutoff to at least 1 keeps the
    // logarithm finite. The text changes at 1000, so 999 reads "999Hz" and 1500 reads "1.5k".
    const double cutoff = sound.filterCutoff;
    drawKnob (g, 716.5f, 452.0f, "CUTOFF",
              cutoff >= 1000.0 ? juce::String (cutoff / 1000.0, 1) + "k" : juce::String ((int) cutoff) + "Hz",
              (float) (std::log2 (std::max (cutoff, 1.0) / 20.0) / std::log2 (1000.0)), 0xffa78bfa, 22);
    drawKnob (g, 776.5f, 452.0f, "MIX", wholePercent (sound.filterMix), (float) sound.filterMix, 0xffa78bfa, 24);
}

void BuiltInSamplerPanel::drawSamplerSection (juce::Graphics& g, juce::Rectangle<float> a, juce::uint32 accent,
                                              const juce::String& title)
{
    fillVerticalGradient (g, a, juce::Colour (0xff0d1322), juce::Colour (0xff0a0e18), view.pixel (), 8.0f);
    g.setColour (juce::Colour (0xff242f47));
    g.drawRoundedRectangle (a, 8.0f, 1.0f);
    g.setColour (juce::Colour (accent));
    g.fillRoundedRectangle (a.getX () + 12.0f, a.getY () + 7.0f, 3.0f, 10.0f, 1.5f);
    g.setColour (juce::Colour (0xffa8b8ce));
    g.setFont (font (11.5f));
    // The offset of 22 is also built into the position of the filter checkbox in paint.
    g.drawText (title, juce::Rectangle<float> (a.getX () + 22.0f, a.getY () + 2.0f, a.getWidth () - 30.0f, 20.0f),
                juce::Justification::centredLeft, true);
}

// Draws one knob centred on x with its top at y, and registers it for the mouse. The value v is a
// fraction of full travel; text and fraction are passed separately, so the caller must derive both
// from the same setting.
void BuiltInSamplerPanel::drawKnob (juce::Graphics& g, float x, float y, const juce::String& label,
                                    const juce::String& value, float v, juce::uint32 colour, int id)
{
    // The press area is a 52 by 64 rectangle that includes the text, while hovering is tested
    // against a smaller circle around the dial. A press on the label therefore works even when the
    // knob is not lit.
    knobAreas.push_back ({{x - 26.0f, y, 52.0f, 64.0f}, id});
    const float cy = y + 22.0f;
    const bool hovered = juce::Point<float> (mouseX, mouseY).getDistanceFrom ({x, cy}) < 22.0f;
    g.setGradientFill (juce::ColourGradient (juce::Colour (hovered ? 0xff141b2au : 0xff111726u), x, cy - 16.0f,
                                             juce::Colour (hovered ? 0xff232c3eu : 0xff1b2232u), x, cy + 16.0f, false));
    g.fillEllipse (x - 16.0f, cy - 16.0f, 32.0f, 32.0f);
    g.setColour (juce::Colour (hovered ? 0xff46546eu : 0xff2c3750u));
    g.drawEllipse (x - 16.0f, cy - 16.0f, 32.0f, 32.0f, 1.0f);
    // Radians, clockwise from twelve o'clock as JUCE measures arcs: the start is 225 degrees, at
    // the lower left, and the span is 270 degrees, ending at the lower right. A value of 0.5 adds
    // 135 degrees and points straight up.
    constexpr float start = 3.926991f, span = 4.7123895f;
    auto arc = [&] (float to)
    {
        juce::Path p;
        p.addCentredArc (x, cy, 18.5f, 18.5f, 0.0f, start, to, true);
        g.strokePath (p, juce::PathStrokeType (2.4f));
    };
    g.setColour (juce::Colour (0xff10151f));
    arc (start + span);
    // Clamped so that a value outside the range parks the pointer at an end stop instead of
    // turning it into the gap.
    const float a = start + std::min (std::max (v, 0.0f), 1.0f) * span;
    // At the start position the arc would have no length, so just the dark track is drawn.
    if (v >= 0.0f && a - start > 0.001f)
    {
        g.setColour (juce::Colour (colour).withAlpha ((juce::uint8) (hovered ? 255 : 217)));
        arc (a);
    }
    g.setColour (hovered ? juce::Colours::white : juce::Colour (0xffdfe7f2));
    // Sine for x and minus cosine for y, because the angle starts at the top and y grows
    // downwards.
    g.drawLine (x + 11.5f * std::sin (a), cy - 11.5f * std::cos (a), x + 16.5f * std::sin (a),
                cy - 16.5f * std::cos (a), 1.6f);
    const juce::Rectangle<int> text ((int) (x - 32.0f), (int) (y + 44.0f), 64, 13);
    // While hovered, the value takes the place of the label in the same spot.
    if (hovered)
    {
        g.setColour (juce::Colour (colour));
        g.setFont (boldFont (9.5f));
        g.drawFittedText (value, text, juce::Justification::centred, 1, 0.7f);
    }
    else
    {
        g.setColour (juce::Colour (0xff8496ad));
        g.setFont (font (8.5f));
        g.drawFittedText (label, text, juce::Justification::centred, 1, 0.7f);
    }
}

void BuiltInSamplerPanel::drawSelectorBox (juce::Graphics& g, float x, float y, float w, float h,
                                           const juce::String& label, const juce::String& value, juce::Colour colour,
                                           int id)
{
    // The given rectangle is shrunk by 2 on each side, and this smaller box is what gets drawn and
    // registered. The LOOP box at (351, 172), 72 by 44, becomes (353, 174), 68 by 40, which lines
    // up with the root box.
    const juce::Rectangle<float> box (x + 2.0f, y + 2.0f, w - 4.0f, h - 4.0f);
    g.setColour (juce::Colour (0xff0a0f1a));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (juce::Colour (0xff2c3750));
    g.drawRoundedRectangle (box, 6.0f, 1.0f);
    g.setColour (juce::Colour (0xff8496ad));
    g.setFont (font (8.5f));
    g.drawText (label, juce::Rectangle<float> (x + 4.0f, y + 6.0f, w - 8.0f, 12.0f), juce::Justification::centred,
                false);
    g.setColour (colour);
    g.setFont (boldFont (12.5f));
    g.drawText (value, juce::Rectangle<float> (x + 4.0f, y + 18.0f, w - 8.0f, std::max (0.0f, h - 22.0f)),
                juce::Justification::centred, false);
    // Registered for mouseDown, which recognises the box by its id, and for getControlArea.
    selectorBoxes.push_back ({box, label, value, colour, id});
}

// Draws the five stages as one line whose horizontal shares follow their times. Sustain has no
// length of its own, so it is given a fixed 0.2 seconds for the picture.
void BuiltInSamplerPanel::drawEnvelopeCurve (juce::Graphics& g)
{
    const juce::Rectangle<float> box (99.525f, 260.0f, 287.95f, 126.0f);
    g.setColour (juce::Colour (0xff0a0f1a));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (juce::Colour (0xff27324a));
    g.drawRoundedRectangle (box, 6.0f, 1.0f);
    const auto s = sampler->getSound ();
    double total = s.attack + s.hold + s.decay + s.release + 0.2;
    if (total < 0.001)
        total = 1.0;
    // The box width of 287.95 less 3 units on either side.
    constexpr float W = 281.95f;
    // Each stage gets its share of the width but at least 4 units, so a very short one stays
    // visible. Attack and hold are exceptions: at practically zero they get no width, which makes
    // the attack a vertical edge and removes the hold plateau.
    std::array<float, 5> w{s.attack <= 0.0001 ? 0.0f : std::max ((float) (s.attack / total) * W, 4.0f),
                           std::max ((float) (s.hold / total) * W, s.hold > 0.0001 ? 4.0f : 0.0f),
                           std::max ((float) (s.decay / total) * W, 4.0f), std::max ((float) (0.2 / total) * W, 4.0f),
                           std::max ((float) (s.release / total) * W, 4.0f)};
    // The minimum widths can push the sum past W, so everything is scaled back to fit. With attack
    // 0.005, hold 0, decay 0.1 and release 0.195 the total is 0.5; attack's 2.8 is raised to 4,
    // the sum becomes about 283.1, and scaling brings it back to 281.95.
    const float sum = w[0] + w[1] + w[2] + w[3] + w[4];
    for (auto& v : w)
        v *= W / sum;
    float x = 102.525f;
    // Six edges bound five stages: stage i lies between edge i and edge i + 1, and the last edge
    // closes the release.
    std::array<float, 6> edge{};
    for (int i = 0; i < 5; ++i)
    {
        edge[(size_t) i] = x;
        x += w[(size_t) i];
    }
    edge[5] = x;
    // Level 0 lies on the baseline at 383, and y shrinks as the level grows: 0.5 gives 383 - 58 =
    // 325.
    const float sustainY = 383.0f - 116.0f * (float) juce::jlimit (0.0, 1.0, s.sustain);
    juce::Path p;
    p.startNewSubPath (edge[0], 383.0f);
    p.lineTo (edge[1], 265.0f);
    p.lineTo (edge[2], 265.0f);
    p.lineTo (edge[3], sustainY);
    p.lineTo (edge[4], sustainY);
    p.lineTo (edge[5], 383.0f);
    // A closed copy is filled while the open path is stroked, so the baseline gets no outline.
    juce::Path fill (p);
    fill.closeSubPath ();
    g.setColour (juce::Colour (0xfff59e0b).withAlpha (0.1f));
    g.fillPath (fill);
    g.setColour (juce::Colour (0xfffbbf24).withAlpha (0.8f));
    g.strokePath (p, juce::PathStrokeType (1.5f));
    g.setColour (juce::Colour (0xff475569));
    g.setFont (font (7.0f));
    const char* const letters[] = {"A", "H", "D", "S", "R"};
    // The hold letter is left out when its stage is too narrow to carry it.
    for (int i = 0; i < 5; ++i)
        if (i != 1 || w[1] > 2.0f)
            g.drawText (letters[i], juce::Rectangle<float> (edge[(size_t) i], 384.0f, w[(size_t) i], 10.0f),
                        juce::Justification::centred, false);
}

// Plots the response against a logarithmic frequency axis. The cutoff marker uses the same axis,
// so it meets the curve at the right frequency.
void BuiltInSamplerPanel::drawFilterCurve (juce::Graphics& g)
{
    const juce::Rectangle<float> box (572.525f, 260.0f, 287.95f, 126.0f);
    g.setColour (juce::Colour (0xff0a0f1a));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (juce::Colour (0xff27324a));
    g.drawRoundedRectangle (box, 6.0f, 1.0f);
    const auto s = sampler->getSound ();
    juce::Path p;
    // One point per unit of width. Point 0 is 20 Hz, point 141 about 633 Hz and point 280 about 19
    // kHz.
    for (int i = 0; i <= 280; ++i)
    {
        const double f = 20.0 * std::pow (1000.0, i / 281.95);
        const double gain = filterResponseDb (s.filterType, s.filterCutoff, s.filterResonance, f, 48000.0);
        // 0 dB lies at 323, and 24 dB take 54 units. The limits keep the curve inside the box: 18
        // dB gives 282.5 and -24 dB gives 377.
        const float y = 323.0f - (float) (juce::jlimit (-24.0, 18.0, gain) / 24.0 * 54.0);
        if (i == 0)
            p.startNewSubPath (575.525f, y);
        else
            p.lineTo (575.525f + (float) i, y);
    }
    // The copy is led down to the bottom edge and back before closing, so the area under the curve
    // is filled without outlining its sides.
    juce::Path fill (p);
    fill.lineTo (575.525f + 280.0f, 383.0f);
    fill.lineTo (575.525f, 383.0f);
    fill.closeSubPath ();
    const auto violet = juce::Colour (0xffa78bfa);
    // A disabled filter keeps its curve, only fainter, so its settings can still be seen and
    // edited.
    g.setColour (violet.withAlpha (s.filterEnabled ? 0.1f : 0.04f));
    g.fillPath (fill);
    g.setColour (violet.withAlpha (s.filterEnabled ? 0.7f : 0.25f));
    g.strokePath (p, juce::PathStrokeType (1.5f));
    g.setColour (juce::Colour (0x15ffffffu));
    g.drawHorizontalLine (323, 575.525f, 575.525f + 281.95f);
    // The same mapping as the curve's points: 1000 Hz is ln 50 / ln 1000, about 0.57 of the width.
    const float cx =
        575.525f + 281.95f * (float) (std::log (std::max (s.filterCutoff, 1.0) / 20.0) / std::log (1000.0));
    g.setColour (violet.withAlpha (0.3f));
    g.drawLine (cx, 263.0f, cx, 383.0f, 1.0f);
}

//==============================================================================
void BuiltInSamplerPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto p = toDesign (e.position);
    // Kept in design units for paint, which works out the hover looks itself; the repaint makes
    // them follow the pointer.
    mouseX = p.x;
    mouseY = p.y;
    repaint ();
}

// Shows a menu without blocking. The number tells whose result it is: 0 for the gear menu,
// otherwise the root note menu. The rectangle, in design units, is used just for the root menu.
void BuiltInSamplerPanel::showMenu (const juce::PopupMenu& menu, int which, juce::Rectangle<float> below)
{
    if (menuShownOverride)
    {
        menuShownOverride (menu, which);
        return;
    }
    // The result arrives after this method has returned, and the panel may be deleted by then. The
    // safe pointer becomes null in that case, whereas a captured this would dangle.
    juce::Component::SafePointer<BuiltInSamplerPanel> safe (this);
    auto options = juce::PopupMenu::Options ().withTargetComponent (this);
    if (which == 1)
    {
        // Both corners are converted separately because the fit scales as well as shifts. The
        // resulting screen area is then moved down to begin at the box's lower edge.
        const auto area = juce::Rectangle<float> (toLocal (below.getTopLeft ()), toLocal (below.getBottomRight ()));
        options =
            options.withTargetScreenArea (localAreaToGlobal (area.toNearestInt ())
                                              .withY (localPointToGlobal (area.getBottomLeft ()).roundToInt ().y));
    }
    else
        options = options.withMousePosition ();
    // showMenuAsync is not a const method, so the menu is copied first.
    auto shown = menu;
    shown.showMenuAsync (options,
                         [safe, which] (int r)
                         {
                             if (which == 0)
                                 onGearMenuResult (safe, r);
                             else
                                 onRootMenuResult (safe, r);
                         });
}

// Builds eleven submenus of one octave each, with the current root ticked. The last one stops at
// note 127 and so holds eight notes instead of twelve.
juce::PopupMenu BuiltInSamplerPanel::buildRootMenu () const
{
    juce::PopupMenu menu;
    const int root = sampler != nullptr ? sampler->getRootNote () : 60;
    for (int k = 0; k <= 10; ++k)
    {
        juce::PopupMenu octave;
        // Ids are the note plus one, since JUCE reports 0 when a menu is dismissed: note 60 has id
        // 61, and onRootMenuResult takes the one off again.
        for (int n = 12 * k; n <= std::min (12 * k + 11, 127); ++n)
            octave.addItem (n + 1, samplerNoteName (n), true, n == root);
        menu.addSubMenu ("Octave " + juce::String (k), octave);
    }
    return menu;
}

// Areas are tested in a fixed order and the first match takes the press: load button, instrument
// segments, then the sampler's own controls. The instrument segments are tested before the null
// check, so they do not depend on a bound sampler.
void BuiltInSamplerPanel::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus ();
    const auto p = toDesign (e.position);
    mouseX = p.x;
    mouseY = p.y;
    if (sampler != nullptr && loadButton.contains (p))
    {
        if (loadOverride)
            loadOverride ();
        else
        {
            // Held in a member because the dialog is asynchronous: a local chooser would be
            // destroyed at the end of this block, while the dialog is still open.
            fileChooser = std::make_unique<juce::FileChooser> ("Load Sample", juce::File (),
                                                               "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3", true);
            juce::Component::SafePointer<BuiltInSamplerPanel> safe (this);
            fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                      [safe] (const juce::FileChooser& chooser)
                                      { onSampleChosen (safe, chooser.getResult ()); });
        }
        repaint ();
        return;
    }
    if (segments[0].contains (p) || segments[2].contains (p))
    {
        // Segments 0 and 2 report a change of instrument; a press on segment 1 is swallowed below
        // because this instrument is already showing.
        if (onInstrumentSelected)
            onInstrumentSelected (segments[0].contains (p) ? 0 : 2);
        return;
    }
    if (segments[1].contains (p) || sampler == nullptr)
        return;
    // In this chain a true result from waveformMouseDown means it has taken the press, which is
    // why its branch is empty. Knobs and selector boxes are searched last.
    if (gearButton.contains (p))
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Initialize sampler  (keeps the sample)");
        showMenu (menu, 0, {});
    }
    else if (rootBox.contains (p))
        showMenu (buildRootMenu (), 1, rootBox);
    else if (filterToggle.contains (p))
        sampler->setFilterEnabled (! sampler->getSound ().filterEnabled);
    else if (waveformMouseDown (p))
    {
    }
    else
    {
        for (const auto& k : knobAreas)
            if (k.area.contains (p))
            {
                // A press on a knob changes nothing yet. It records the knob and the starting
                // height, and mouseDrag does the editing.
                activeControl = k.id;
                lastDragY = p.y;
                repaint ();
                return;
            }
        for (const auto& b : selectorBoxes)
            if (b.area.contains (p))
            {
                // Selector boxes act on the press itself, each stepping to its next value from
                // this reading.
                const auto s = sampler->getSound ();
                switch (b.id)
                {
                    case 2:
                    {
                        const int mode = sampler->getLoopMode ();
                        // Cycles 0, 1, 2 and back to 0; an unexpected mode also returns to 0.
                        sampler->setLoopMode (mode == 0 ? 1 : (mode == 1 ? 2 : 0));
                        break;
                    }
                    case 6:
                        sampler->setInterpolation (s.interpolation == 0 ? 1 : 0);
                        break;
                    case 20:
                        sampler->setFilterEnabled (! s.filterEnabled);
                        break;
                    case 21:
                        // Wraps after the last name: from 9, (9 + 1) % 10 gives 0.
                        sampler->setFilterType ((s.filterType + 1) % 10);
                        break;
                    default:
                        break;
                }
                // Dragging on from a selector has no effect, because applyControlDelta ignores
                // these ids.
                activeControl = b.id;
                lastDragY = p.y;
                break;
            }
    }
    repaint ();
}

void BuiltInSamplerPanel::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = toDesign (e.position);
    mouseX = p.x;
    mouseY = p.y;
    if (sampler == nullptr)
        return;
    // The waveform is asked first, so one of its own drags never reaches the knobs. Shift is
    // passed along for the zero-crossing snap.
    if (waveformMouseDrag (p, e.mods.isShiftDown ()))
    {
        repaint ();
        return;
    }
    if (activeControl >= 0)
    {
        // Measured upwards: y grows downwards, so moving the pointer up gives a positive change.
        const float change = lastDragY - p.y;
        // Steps below 2 design units are held back without moving lastDragY, so they add up: two
        // moves of 1 unit in the same direction are applied together as 2.
        if (std::abs (change) >= 2.0f)
        {
            applyControlDelta (activeControl, change);
            lastDragY = p.y;
        }
    }
}

void BuiltInSamplerPanel::mouseUp (const juce::MouseEvent&)
{
    // Ends whichever gesture was running: a knob drag, a waveform handle or a pan. Anything left
    // set here would carry on with the next drag.
    activeControl = -1;
    dragHandle = 0;
    panning = false;
    repaint ();
}

// Adjusts one control relative to its present value. Both knob drags and the mouse wheel come
// through here, so these limits hold for both. The change is in design units of upward travel: 20
// adds 3 dB of level or 0.1 seconds of release.
void BuiltInSamplerPanel::applyControlDelta (int id, float d)
{
    if (sampler == nullptr)
        return;
    const auto s = sampler->getSound ();
    const double dd = d;
    switch (id)
    {
        case 3:
            sampler->setOctave (juce::jlimit (-3, 3, s.octave + (int) (dd / 8.0)));
            break;
        case 4:
            sampler->setSemitone (juce::jlimit (-24, 24, s.semitone + (int) (dd / 4.0)));
            break;
        case 5:
            sampler->setLevel (juce::jlimit (-60.0, 12.0, s.levelDb + 0.15 * dd));
            break;
        case 10:
            sampler->setAttack (juce::jlimit (0.0, 5.0, s.attack + 0.002 * dd));
            break;
        case 11:
            sampler->setHold (juce::jlimit (0.0, 5.0, s.hold + 0.002 * dd));
            break;
        case 12:
            // Decay and release stop at 1 ms, while attack and hold may reach zero.
            sampler->setDecay (juce::jlimit (0.001, 10.0, s.decay + 0.005 * dd));
            break;
        case 13:
            sampler->setSustain (juce::jlimit (0.0, 1.0, s.sustain + 0.005 * dd));
            break;
        case 14:
            sampler->setRelease (juce::jlimit (0.001, 10.0, s.release + 0.005 * dd));
            break;
        case 22:
            // Scales the cutoff instead of adding to it, so a step feels alike at low and high
            // frequencies: a change of 20 turns 1000 Hz into 1100 Hz. A change of -200 or beyond
            // makes the factor zero or negative, and the limit then yields 20 Hz.
            sampler->setFilterCutoff (juce::jlimit (20.0, 20000.0, s.filterCutoff * (1.0 + 0.005 * dd)));
            break;
        case 23:
            sampler->setFilterResonance (juce::jlimit (0.0, 1.0, s.filterResonance + 0.005 * dd));
            break;
        case 24:
            sampler->setFilterMix (juce::jlimit (0.0, 1.0, s.filterMix + 0.005 * dd));
            break;
        default:
            // Unknown and selector ids leave without a repaint.
            return;
    }
    repaint ();
}

// Over the waveform the wheel zooms around the pointer; over a knob it edits the value. Selector
// boxes do not react to it.
void BuiltInSamplerPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (sampler == nullptr)
        return;
    const auto p = toDesign (e.position);
    const auto* sample = sampler->displaySample ();
    if (waveArea.contains (p))
    {
        if (sample == nullptr || sample->numSamples < 1)
            return;
        const int n = sample->numSamples;
        // A viewEnd of 0 stands for the whole sample, so the end is replaced by the length before
        // the visible span is taken.
        const int S = (viewEnd > 0 ? viewEnd : n) - viewStart;
        int N = (int) (S * (wheel.deltaY > 0.0f ? 0.8 : 1.25));
        // At least 256 samples stay in view, or all of them when the sample is shorter; the span
        // never exceeds the sample.
        N = juce::jlimit (std::min (256, n), n, N);
        // The pointer's place as a fraction of the width. Keeping the sample under it fixed gives
        // the new start: with 10000 samples in full view and the pointer in the middle, zooming in
        // gives N = 8000 and a start of 5000 - 4000 = 1000, so the view is 1000 to 9000.
        const double place = (p.x - waveArea.getX ()) / waveArea.getWidth ();
        int start = viewStart + (int) (S * place) - (int) (N * place);
        // Near either end the view is pushed back inside the sample, and the point under the
        // pointer may then shift.
        start = juce::jlimit (0, std::max (0, n - N), start);
        viewStart = start;
        viewEnd = start + N;
        // Once the whole sample is visible again, the range returns to 0 and 0, the marker for a
        // full view.
        if (viewEnd >= n && viewStart < 1)
            viewStart = viewEnd = 0;
        repaint ();
        return;
    }
    for (const auto& k : knobAreas)
        if (k.area.contains (p))
        {
            // The wheel movement is turned into drag units: 0.1 counts as 4, which adds 0.008
            // seconds to the attack.
            applyControlDelta (k.id, wheel.deltaY * 40.0f);
            return;
        }
}

bool BuiltInSamplerPanel::keyPressed (const juce::KeyPress& key)
{
    return handlePanelSpaceKey (*this, key);
}

//==============================================================================
bool BuiltInSamplerPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable file is enough to accept a mixed selection; filesDropped then picks it out.
    for (const auto& f : files)
        if (isSampleFile (f))
            return true;
    return false;
}

void BuiltInSamplerPanel::fileDragEnter (const juce::StringArray&, int, int)
{
    dropHighlight = true;
    repaint ();
}

void BuiltInSamplerPanel::fileDragExit (const juce::StringArray&)
{
    dropHighlight = false;
    repaint ();
}

void BuiltInSamplerPanel::filesDropped (const juce::StringArray& files, int, int)
{
    // The drop ends the highlight itself, so it does not rely on fileDragExit.
    dropHighlight = false;
    if (sampler != nullptr)
        for (const auto& f : files)
            if (isSampleFile (f))
            {
                sampler->loadSample (f);
                // Loads the first sample file in the list and ignores the rest, as the panel edits
                // a single sample.
                break;
            }
    repaint ();
}

void BuiltInSamplerPanel::onSampleChosen (juce::Component::SafePointer<BuiltInSamplerPanel> panel,
                                          const juce::File& chosen)
{
    // Both are checked again because the panel may have been deleted, or its sampler unbound,
    // while the dialog was open.
    if (panel == nullptr || panel->sampler == nullptr)
        return;
    const auto path = chosen.getFullPathName ();
    // A cancelled chooser returns an empty file, whose path is empty, so the current sample stays.
    if (path.isNotEmpty () && ! chosen.isDirectory ())
        panel->sampler->loadSample (path);
    panel->repaint ();
}

void BuiltInSamplerPanel::onRootMenuResult (juce::Component::SafePointer<BuiltInSamplerPanel> panel, int r)
{
    // A result of 0 means the menu was dismissed, and the root note is then left alone.
    if (r > 0 && panel != nullptr && panel->sampler != nullptr)
    {
        panel->sampler->setRootNote (r - 1);
        panel->repaint ();
    }
}

void BuiltInSamplerPanel::onGearMenuResult (juce::Component::SafePointer<BuiltInSamplerPanel> panel, int r)
{
    // Only id 1, the menu's single entry, resets the sound.
    if (panel == nullptr || panel->sampler == nullptr || r != 1)
        return;
    panel->sampler->resetSound ();
    panel->repaint ();
}

void BuiltInSamplerPanel::timerCallback ()
{
    if (! isShowing ())
        return stopTimer (); // a hidden panel rests: its next paint starts the poll again
    // The timer keeps running without a sampler, so updates begin by themselves once one is bound.
    if (sampler == nullptr)
        return;
    // A sketch load, the file chooser or the skin changes what the panel shows without telling it.
    repaint ();
}

} // namespace quirkstave
