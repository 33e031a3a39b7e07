/*
 * Draws a synth's editing panel in a fixed design space and turns mouse gestures into calls on the
 * engine. Painting fits that space to the component and renews the hit areas, and the mouse
 * methods then test the pointer against what the last paint left behind. A press picks a drag
 * mode, moves apply it and a release clears it. Sound settings are read from the engine whenever
 * they are needed, so a change made elsewhere shows on the next paint. Integer ids link a knob's
 * centre, value text, position, tooltip, drag and reset across separate switches.
 */
#include "gui/instruments/BuiltInSynthPanel.h"
#include "settings/UiScale.h"

#include "gui/instruments/InstrumentPanelHelpers.h"
#include "gui/kit/IconPaths.h"
#include "gui/kit/UiFonts.h"
#include "instruments/BuiltInSynth.h"
#include "instruments/Wavetable.h"

#include <cmath>

namespace quirkstave
{
namespace
{
// The settings are atomics read one at a time. Relaxed order makes each load whole in itself but
// promises nothing between two loads, so one frame can mix values from before and after a change.
// That does for display and for drag steps, but not for code that needs a matching pair.
constexpr auto relaxed = std::memory_order_relaxed;

// Zero takes the plus sign as well, so an untransposed oscillator reads "+0". Negative numbers get
// their minus from juce::String.
juce::String signedInt (int v)
{
    return (v >= 0 ? "+" : "") + juce::String (v);
}

// Takes a 0 to 1 fraction and cuts off the decimals instead of rounding: 0.999 shows as "99%", and
// only a full 1.0 shows "100%".
juce::String percent (double v)
{
    return juce::String ((int) (100.0 * v)) + "%";
}

// Below one second the milliseconds are truncated, so 0.0456 gives "45 ms". From one second up
// there are two decimals, so 1.5 gives "1.50 s". Anything under a millisecond, negative values
// included, reads "0 ms".
juce::String timeText (double seconds)
{
    if (seconds < 0.001)
        return "0 ms";
    if (seconds < 1.0)
        return juce::String ((int) (1000.0 * seconds)) + " ms";
    return juce::String (seconds, 2) + " s";
}

// Holds bare pointers, which is fine for the string literals used here because they live as long
// as the program. Text built at run time must not be stored in it. A null title means there is no
// tip to show.
struct Tip
{
    const char* title;
    const char* text;
};

// Ids up to 23 are knobs, and those above 100 are the other areas that mouseMove recognises. The
// macro knobs, 19 to 22, are left out because paintTooltip builds their text from the id. Other
// unlisted ids get the null tip, and paintTooltip then draws nothing.
Tip tooltipFor (int id)
{
    switch (id)
    {
        case 0:
            return {"Wave", "Drag to cycle the oscillator shape - Sine, Saw, Triangle, Square, Pulse."};
        case 1:
            return {"Octave", "Transpose the oscillator in octaves."};
        case 2:
            return {"Semi", "Transpose in semitones, +/-24."};
        case 3:
            return {"Level", "Master output level, after the filter. High settings push the soft clipper; use DRIVE to "
                             "saturate the filter. Double-click resets."};
        case 4:
            return {"Phase", "Where each note starts in the waveform cycle."};
        case 5:
            return {"Rand", "Phase randomness per note. 0 = every attack identical, 100 = free."};
        case 6:
            return {"Voices", "Unison - stacked copies of the oscillator, up to 7."};
        case 7:
            return {"Detune", "Spread of the outermost unison pair, in cents. The center voice stays in tune."};
        case 8:
            return {"Blend", "Center voice against the sides. Low = focused lead, high = full supersaw wash."};
        case 9:
            return {"Width", "Stereo spread of the unison pairs. 0 = mono."};
        case 10:
            return {"Attack", "Time to full level after note-on."};
        case 11:
            return {"Hold", "Time held at full level before the decay."};
        case 12:
            return {"Decay", "Time to fall from full level to sustain."};
        case 13:
            return {"Sustain", "Level held while the note is down."};
        case 14:
            return {"Release", "Fade-out time after note-off."};
        case 15:
            return {"Cutoff", "Filter frequency. Drawn Slide and Pressure curves push it open from here."};
        case 16:
            return {"Res", "Resonance - emphasis at the cutoff."};
        case 17:
            return {"Drive", "Saturation into the filter. Warmth at low settings, grit at high."};
        case 18:
            return {"Mix", "Filter dry/wet. Below 100% the raw oscillator blends back in."};
        case 23:
            return {"Porta", "Glide between keyboard notes. Drawn pitch curves are never affected."};
        case 101:
            return {"Filter", "Enable or bypass the filter for every voice."};
        case 102:
            return {"Filter Type", "Click the arrows: LP 12/24, HP, BP, Notch."};
        case 106:
            return {"Velocity curve",
                    "Shapes velocity: in (soft-hard) -> out. No target of its own - route it with the "
                    "grip, or right-click a knob, Modulate by Velocity."};
        case 107:
            return {"Pressure", "Per voice. End handle: depth. Drag mid-curve: bend the response. Dots = each note."};
        case 108:
            return {"Slide", "Per voice. End handle: depth. Drag mid-curve: bend the response."};
        case 109:
            return {"Pan", "Where each note's Pan lane lands - auto-wired per voice. Drag: base pan (up = R)."};
        default:
            return {nullptr, nullptr};
    }
}
} // namespace

//==============================================================================
BuiltInSynthPanel::BuiltInSynthPanel ()
{
    setWantsKeyboardFocus (true);
    // Both lists are emptied and filled again on each paint pass. clear () keeps the capacity, so
    // reserving here spares the paint code from allocating until a list outgrows this size.
    knobCentres.reserve (knobCount);
    routeHandles.reserve (knobCount * 3);
    // Polls about 30 times a second. The callback repaints only while there is something to
    // animate and stops the timer once the panel is hidden.
    startTimer (33);
}

BuiltInSynthPanel::~BuiltInSynthPanel ()
{
    stopTimer ();
}

// Null is allowed: painting then stops after the background, and the mouse methods check the
// pointer before they use it. The repaint is needed because knob centres and handles still
// describe the previous engine's last frame.
void BuiltInSynthPanel::setSynth (BuiltInSynth* e)
{
    engine = e;
    repaint ();
}

// Pointer positions arrive in component coordinates, while the hit areas are kept in design
// coordinates, so each mouse method converts first. The mapping is the one fitted by the last
// paint, which is also the one the user sees.
juce::Point<float> BuiltInSynthPanel::toDesign (juce::Point<float> p) const noexcept
{
    return view.toDesign (p);
}

juce::Point<float> BuiltInSynthPanel::toLocal (juce::Point<float> p) const noexcept
{
    return view.toLocal (p);
}

// An id without a centre gets a point far outside the panel, so callers can measure distances to
// it or draw at it without a separate check. This also covers the time before the first paint,
// when the list is empty.
juce::Point<float> BuiltInSynthPanel::knobCentre (int id) const noexcept
{
    return id >= 0 && id < (int) knobCentres.size () ? knobCentres[(size_t) id]
                                                     : juce::Point<float> (-1000.0f, -1000.0f);
}

// Returns the nearest centre closer than 30 design units, or -1. The index is used directly as the
// knob id, so centres must be stored in id order on every paint. Where the circles of two knobs
// overlap the closer one wins, and at equal distance the lower id does.
int BuiltInSynthPanel::knobAt (juce::Point<float> p) const noexcept
{
    int best = -1;
    float bestDistance = 30.0f;
    for (size_t i = 0; i < knobCentres.size (); ++i)
    {
        const float d = knobCentres[i].getDistanceFrom (p);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = (int) i;
        }
    }
    return best;
}

// Only sources 4 to 6 have a grip, stored at indexes 0 to 2. Other sources get an empty rectangle,
// which contains no point, so a hit test on it simply fails.
juce::Rectangle<float> BuiltInSynthPanel::getSourceGripRect (int source) const noexcept
{
    return source >= 4 && source <= 6 ? sourceGrips[(size_t) (source - 4)] : juce::Rectangle<float> ();
}

//==============================================================================
juce::String BuiltInSynthPanel::knobValueText (int id) const
{
    if (engine == nullptr)
        return {};
    const auto& s = engine->getSettings ();
    const auto& a = s.osc[0];
    switch (id)
    {
        case 0:
            return basicShapeName (a.waveform.load (relaxed));
        case 1:
            return signedInt (engine->octave ());
        case 2:
            return signedInt (engine->semitone ());
        case 3:
        {
            // The knob's lowest stretch is shown as silence: from -59 dB down the text is "-inf",
            // although the knob itself travels on to -60.
            const float v = engine->getLevelDb ();
            return v <= -59.0f ? juce::String ("-inf") : juce::String (v, 1) + " dB";
        }
        case 4:
            // The phase is stored as a fraction of a cycle, so 0.25 reads as 90 degrees. The
            // degree sign is given as UTF-8 bytes and needs CharPointer_UTF8, since a plain char
            // literal is not read as UTF-8.
            return juce::String ((int) (360.0 * s.phase.load (relaxed)))
                   + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
        case 5:
            return percent (s.phaseRandom.load (relaxed));
        case 6:
            return juce::String (a.unisonCount.load (relaxed));
        case 7:
            return juce::String ((int) a.detuneCents.load (relaxed)) + " ct";
        case 8:
            return percent (a.blend.load (relaxed));
        case 9:
            return percent (a.width.load (relaxed));
        case 10:
            return timeText (s.attack.load (relaxed));
        case 11:
            return timeText (s.hold.load (relaxed));
        case 12:
            return timeText (s.decay.load (relaxed));
        case 13:
            return percent (s.sustain.load (relaxed));
        case 14:
            return timeText (s.release.load (relaxed));
        case 15:
        {
            // Switches unit at 1000: 999.9 is truncated to "999 Hz", while 1500 becomes "1.5 kHz".
            const double v = s.cutoff.load (relaxed);
            return v >= 1000.0 ? juce::String (v / 1000.0, 1) + " kHz" : juce::String ((int) v) + " Hz";
        }
        case 16:
            return percent (s.resonance.load (relaxed));
        case 17:
            return percent (s.drive.load (relaxed));
        case 18:
            return percent (s.filterMix.load (relaxed));
        case 19:
        case 20:
        case 21:
        case 22:
            return percent (s.macros[(size_t) (id - 19)].load (relaxed));
        case 23:
        {
            const double v = s.glide.load (relaxed);
            return v < 0.001 ? juce::String ("Off") : juce::String ((int) (1000.0 * v)) + " ms";
        }
        default:
            return {};
    }
}

// Maps a setting to the knob's travel, 0 at the low end and 1 at the high end. The offsets and
// divisors mirror the ranges used in applyKnobDrag, for example level: -60 dB gives 0, +6 dB gives
// 1 and -8 dB gives 52 / 66, about 0.79. A range changed in one place has to change in the other,
// or the knob no longer reaches its ends.
float BuiltInSynthPanel::knobPosition (int id) const
{
    if (engine == nullptr)
        return 0.0f;
    const auto& s = engine->getSettings ();
    const auto& a = s.osc[0];
    // The square root gives short times more of the travel: 0.5 s of the 32 s range already stands
    // at 0.125, 2 s at 0.25 and 8 s at 0.5. The floor at zero keeps a negative time from turning
    // into NaN.
    auto timePosition = [] (double v) { return (float) std::sqrt (std::max (v, 0.0) / 32.0); };
    switch (id)
    {
        case 0:
            return (float) a.waveform.load (relaxed) / 4.0f;
        case 1:
            return (float) (engine->octave () + 3) / 6.0f;
        case 2:
            return (float) (engine->semitone () + 24) / 48.0f;
        case 3:
            return (engine->getLevelDb () + 60.0f) / 66.0f;
        case 4:
            return (float) s.phase.load (relaxed);
        case 5:
            return (float) s.phaseRandom.load (relaxed);
        case 6:
            return (float) (a.unisonCount.load (relaxed) - 1) / 6.0f;
        case 7:
            return (float) (a.detuneCents.load (relaxed) / 100.0);
        case 8:
            return (float) a.blend.load (relaxed);
        case 9:
            return (float) a.width.load (relaxed);
        case 10:
            return timePosition (s.attack.load (relaxed));
        case 11:
            return timePosition (s.hold.load (relaxed));
        case 12:
            return timePosition (s.decay.load (relaxed));
        case 13:
            return (float) s.sustain.load (relaxed);
        case 14:
            return timePosition (s.release.load (relaxed));
        case 15:
            // Logarithmic over three decades, so equal turns are equal frequency ratios: 20 Hz
            // gives 0, about 632 Hz gives 0.5 and 20 kHz gives 1. The tiny floor keeps the
            // logarithm finite if the cutoff is zero.
            return (float) (std::log (std::max (s.cutoff.load (relaxed), 1.0e-9) / 20.0) / std::log (1000.0));
        case 16:
            return (float) s.resonance.load (relaxed);
        case 17:
            return (float) s.drive.load (relaxed);
        case 18:
            return (float) s.filterMix.load (relaxed);
        case 19:
        case 20:
        case 21:
        case 22:
            return (float) s.macros[(size_t) (id - 19)].load (relaxed);
        case 23:
            // Square root again, but over the 2 s range of the glide: 0.5 s stands at the middle
            // of the travel.
            return (float) std::sqrt (std::max (s.glide.load (relaxed), 0.0) / 2.0);
        default:
            return 0.0f;
    }
}

//==============================================================================
void BuiltInSynthPanel::paint (juce::Graphics& g)
{
    if (! isTimerRunning ())
        startTimer (33);
    if (getWidth () < 100)
        return;
    // A frame drawn at a fractional scale would not land on the pixels a direct paint fills.
    const float scale = g.getInternalContext ().getPhysicalPixelScaleFactor ();
    // The null check matters beyond drawing, because collectStillInputs reads the engine without
    // testing it. Scales above 4 are painted directly too, which bounds the size of the cached
    // image.
    if (! stillFrameCache || engine == nullptr || scale < 1.0f || scale > 4.0f || scale != std::round (scale))
    {
        layer = Layer::all;
        paintLayer (g);
        return;
    }
    // The scale is known to be a whole number here, so the cast loses nothing: 500 units at scale
    // 2 make exactly 1000 pixels.
    const int w = getWidth () * (int) scale, h = getHeight () * (int) scale;
    // Gathered into a second list so that it can be compared with the values the current frame was
    // made from.
    collectStillInputs (nextStillInputs, scale);
    if (! stillFrame.isValid () || stillFrame.getWidth () != w || stillFrame.getHeight () != h
        || nextStillInputs != stillInputs)
    {
        // The background is opaque, so the frame needs no alpha: an opaque image is copied over,
        // not blended, which is most of what a frame's paint costs.
        if (stillFrame.getWidth () != w || stillFrame.getHeight () != h)
            stillFrame = juce::Image (juce::Image::RGB, w, h, true, juce::SoftwareImageType ());
        else
            stillFrame.clear (stillFrame.getBounds ());
        juce::Graphics frame (stillFrame);
        // The layer is drawn in component units, and this transform enlarges it to physical pixels
        // so that text and lines stay sharp.
        frame.addTransform (juce::AffineTransform::scale (scale));
        layer = Layer::still;
        paintLayer (frame);
        // The new values now describe the frame. Swapping instead of copying leaves the old list's
        // storage in place for the next paint to reuse.
        std::swap (stillInputs, nextStillInputs);
        ++stillFrameRenders;
    }
    {
        juce::Graphics::ScopedSaveState saved (g);
        // Shrinking by 1 / scale cancels the context's own scale, so image pixels meet screen
        // pixels one to one. There is nothing to interpolate, and the cheapest quality loses no
        // detail.
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (stillFrame, juce::AffineTransform::scale (1.0f / scale));
    }
    // This pass comes last, and paintLayer empties the knob and handle lists at its start.
    // Whatever registers those positions therefore has to run in the moving pass too; if it ran
    // only for the still layer, knobAt would find nothing after a cached paint.
    layer = Layer::moving;
    paintLayer (g);
    layer = Layer::all;
}

// Emptying the inputs forces a fresh frame on the next cached paint, because a collected list is
// never empty and so cannot equal the cleared one.
void BuiltInSynthPanel::setStillFrameCache (bool enabled) noexcept
{
    stillFrameCache = enabled;
    stillInputs.clear ();
}

// Lists the values that decide how the still layer looks, in a fixed order, since the two lists
// are compared place by place. A setting that is newly drawn in the still layer must be added here
// too, otherwise the old picture stays up after it changes. The engine must not be null.
void BuiltInSynthPanel::collectStillInputs (std::vector<double>& out, float scale) const
{
    out.clear ();
    auto add = [&out] (double v) { out.push_back (v); };
    // The pointer and drag state count as inputs because still parts react to them, such as the
    // patch button that lights up under the mouse. Moving the mouse therefore renders a new still
    // frame.
    for (double v :
         {(double) getWidth (), (double) getHeight (), (double) scale, (double) currentUiScale (), (double) mouse.x,
          (double) mouse.y, (double) draggedKnob, (double) draggedSource, (double) hoveredSource,
          (double) depthDragRoute, (double) padDrag, releaseDrag ? 1.0 : 0.0, padEndHandle ? 1.0 : 0.0})
        add (v);
    const auto& s = engine->getSettings ();
    const auto& a = s.osc[0];
    // The address stands for the table's identity: installing a different table changes the number
    // without its contents being compared.
    add ((double) reinterpret_cast<juce::pointer_sized_uint> (engine->installedWavetable (0)));
    for (int v : {a.waveform.load (relaxed), a.sourceKind.load (relaxed), a.factoryIndex.load (relaxed),
                  a.unisonCount.load (relaxed), engine->octave (), engine->semitone (), s.filterType.load (relaxed),
                  s.filterEnabled.load (relaxed) ? 1 : 0})
        add (v);
    for (const auto* v : {&a.wtPosition,
                          &a.detuneCents,
                          &a.blend,
                          &a.width,
                          &s.phase,
                          &s.phaseRandom,
                          &s.attack,
                          &s.hold,
                          &s.decay,
                          &s.sustain,
                          &s.release,
                          &s.releaseCurve,
                          &s.cutoff,
                          &s.resonance,
                          &s.drive,
                          &s.filterMix,
                          &s.pressureToCutoff,
                          &s.slideToCutoff,
                          &s.velocityToCutoff,
                          &s.velocityAmount,
                          &s.velocityCurve,
                          &s.pressureCurve,
                          &s.slideCurve,
                          &s.pan,
                          &s.glide,
                          &s.macros[0],
                          &s.macros[1],
                          &s.macros[2],
                          &s.macros[3]})
        add (v->load (relaxed));
    add ((double) engine->getLevelDb ());
    add (engine->getMpeBendRange ());
}

// Paints the layer chosen by paint (), or both at once. The section callbacks run in either case,
// so each drawing step that belongs to one layer has to ask drawsStill or drawsMoving for itself.
// The background comes before the engine check and outside the design transform, so it fills the
// whole component even when the design area leaves margins.
void BuiltInSynthPanel::paintLayer (juce::Graphics& g)
{
    if (drawsStill ())
        fillVerticalGradient (g, getLocalBounds ().toFloat (), juce::Colour (0xff0c1120), juce::Colour (0xff090d18),
                              1.0f);

    // Must come before the transform is used below. The mouse methods keep using this fit until
    // the next paint.
    view.fit ((float) getWidth (), (float) getHeight (), designWidth, designHeight);
    if (engine == nullptr)
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (view.transform ());
    // Positions are collected anew on every pass. Without the clearing, a second pass would append
    // the same knobs again and the index would no longer equal the knob id.
    knobCentres.clear ();
    routeHandles.clear ();

    if (drawsStill ())
    {
        drawSegmentedSelector (g, 700.0f, 9.0f, 0, scaledUiFont (makeUiFont (11.0f)), &segments);
        const bool overPatch = patchButton.contains (mouse);
        g.setColour (juce::Colour (overPatch ? 0x2effffffu : 0x10ffffffu));
        g.fillRoundedRectangle (patchButton, 6.0f);
        g.setColour (juce::Colour (0x24ffffffu));
        g.drawRoundedRectangle (patchButton.reduced (0.5f), 6.0f, 1.0f);
        drawIconPath (g, panelGearIcon, patchButton.reduced (4.5f),
                      overPatch ? juce::Colours::white : juce::Colour (0xff8fa0b5), 1.8f);
    }

    // Two equal columns share what remains after an 8 unit margin on each side and a gap of 6
    // between them.
    constexpr float margin = 8.0f, column = (designWidth - 2.0f * margin - 6.0f) / 2.0f;
    const float leftX = margin, rightX = margin + column + 6.0f;
    accent = 0xff22c55e;
    drawSectionCard (
        g, "OSCILLATOR", 44.0f, leftX, column,
        [&] (float top, float w) { return paintOscillatorSection (g, leftX, top, w); }, 264.0f);
    accent = 0xff22d3ee;
    drawSectionCard (
        g, "UNISON", 44.0f, rightX, column, [&] (float top, float w) { return paintUnisonSection (g, rightX, top, w); },
        264.0f);
    accent = 0xfffbbf24;
    drawSectionCard (
        g, "ENVELOPE", 314.0f, leftX, column,
        [&] (float top, float w) { return paintEnvelopeSection (g, leftX, top, w); }, 264.0f);
    accent = 0xff38bdf8;
    drawSectionCard (
        g, "FILTER", 314.0f, rightX, column,
        [&] (float top, float w) { return paintFilterSection (g, rightX, top, w); }, 264.0f);

    paintModulationCard (g);

    if (drawsStill ())
    {
        g.setColour (juce::Colour (0xff54627a));
        g.setFont (scaledUiFont (makeUiFont (8.5f)));
        g.drawText ("Pitch bend: +/-" + juce::String (juce::roundToInt (engine->getMpeBendRange ()))
                        + "st  |  Drag knobs  |  Fully MPE compatible",
                    juce::Rectangle<float> (0.0f, 738.0f, designWidth, 18.0f), juce::Justification::centred, true);
    }
    // Drawn last so that both lie over the cards. The tooltip also depends on elapsed time, which
    // is not among the still inputs, so in a cached frame it would neither appear nor vanish when
    // due.
    if (drawsMoving ())
    {
        paintHighlights (g);
        paintTooltip (g);
    }
}

// Draws the frame and title, then lets the content callback paint from 28 units below the card's
// top. The callback returns the height it used, and the result adds 34 for the title strip and
// bottom padding: a content height of 230 gives 264. A cardHeight of 1 or less selects the default
// of 184.
float BuiltInSynthPanel::drawSectionCard (juce::Graphics& g, const juce::String& title, float cardY, float cardX,
                                          float cardWidth,
                                          const std::function<float (float contentTop, float width)>& content,
                                          float cardHeight)
{
    if (cardHeight <= 1.0f)
        cardHeight = 184.0f;
    auto outline = [&] (float h)
    {
        if (! drawsStill ())
            return;
        g.setColour (juce::Colour (0xff242f47));
        g.drawRoundedRectangle (juce::Rectangle<float> (cardX, cardY, cardWidth, h).reduced (0.5f), 8.0f, 1.0f);
    };
    if (drawsStill ())
        fillVerticalGradient (g, {cardX, cardY, cardWidth, cardHeight}, juce::Colour (0xff0d1322),
                              juce::Colour (0xff0a0e18), view.pixel (), 8.0f);
    outline (cardHeight);
    const auto titleFont = scaledUiFont (makeUiFont (11.5f));
    if (drawsStill ())
        drawCardTitle (g, title, cardX, cardY, cardWidth, titleFont);

    // The title doubles as a key here and in drawCardTitle, so rewording "FILTER" would lose the
    // toggle. The hit area is stored in every layer, and it reaches 4 units beyond the drawn box
    // on each side, making a 13 unit box a 21 unit target.
    if (title == "FILTER")
        filterToggle = filterToggleBox (titleFont, title, cardX, cardY).expanded (4.0f);

    const float contentHeight = content ? content (cardY + 28.0f, cardWidth) : 0.0f;
    // Runs after the content because its height is not known earlier. When the content fits the
    // given height exactly, both outlines coincide.
    outline (contentHeight + 34.0f);
    return contentHeight + 34.0f;
}

// Shared by the hit area and the drawing so that the two cannot drift apart. It starts after the
// measured title width, so both callers must pass the same font.
juce::Rectangle<float> BuiltInSynthPanel::filterToggleBox (const juce::Font& titleFont, const juce::String& title,
                                                           float cardX, float cardY)
{
    return {cardX + 22.0f + titleFont.getStringWidthFloat (title) + 10.0f, cardY + 4.5f, 13.0f, 13.0f};
}

void BuiltInSynthPanel::drawCardTitle (juce::Graphics& g, const juce::String& title, float cardX, float cardY,
                                       float cardWidth, const juce::Font& titleFont)
{
    // Green is the fallback and serves the oscillator card. These colours repeat the accents set
    // in paintLayer, so a card's colour has to be changed in both places.
    juce::uint32 bar = 0xff22c55e;
    if (title == "UNISON")
        bar = 0xff22d3ee;
    else if (title == "ENVELOPE")
        bar = 0xfffbbf24;
    else if (title == "FILTER")
        bar = 0xff38bdf8;
    g.setColour (juce::Colour (bar));
    g.fillRoundedRectangle (cardX + 12.0f, cardY + 7.0f, 3.0f, 10.0f, 1.5f);

    g.setColour (juce::Colour (0xffa8b8ce));
    g.setFont (titleFont);
    g.drawText (title, juce::Rectangle<float> (cardX + 22.0f, cardY + 2.0f, cardWidth - 30.0f, 20.0f),
                juce::Justification::centredLeft, true);

    if (title == "FILTER" && engine != nullptr)
    {
        const bool on = engine->getSettings ().filterEnabled.load (relaxed);
        const auto box = filterToggleBox (titleFont, title, cardX, cardY);
        g.setColour (juce::Colour (on ? 0xff22c55eu : 0xff2d3a4fu));
        g.fillRoundedRectangle (box, 2.5f);
        g.setColour (juce::Colour (0xff475569));
        g.drawRoundedRectangle (box, 2.5f, 1.0f);
        if (on)
        {
            juce::Path tick;
            tick.startNewSubPath (box.getX () + 3.0f, box.getCentreY ());
            tick.lineTo (box.getX () + 5.5f, box.getBottom () - 3.5f);
            tick.lineTo (box.getRight () - 3.0f, box.getY () + 3.5f);
            g.setColour (juce::Colours::white);
            g.strokePath (tick, juce::PathStrokeType (1.6f));
        }
    }
}

void BuiltInSynthPanel::paintTooltip (juce::Graphics& g)
{
    // A tip waits until the pointer has rested on the same item for 450 ms. No mouse event arrives
    // while it rests, so the repaints from timerCallback are what finally bring it up. A knob drag
    // hides it.
    if (hoveredId < 0 || draggedKnob >= 0 || juce::Time::getMillisecondCounter () - hoverStart < 450)
        return;
    juce::String title, text;
    if (hoveredId >= 19 && hoveredId <= 22)
    {
        // Macro knobs begin at id 19, so id 19 gives "Macro 1" and Param 9, and id 22 gives "Macro
        // 4" and Param 12.
        const int n = hoveredId - 18;
        title = "Macro " + juce::String (n);
        text = "Drag the grip onto any knob to map it. Drawable in the expression lane as Param " + juce::String (n + 8)
               + ".";
    }
    else
    {
        const auto tip = tooltipFor (hoveredId);
        if (tip.title == nullptr)
            return;
        title = tip.title;
        text = tip.text;
    }
    const auto body = scaledUiFont (appFont (10.5f));
    // Text wider than the 212 unit column gets two lines, never more. The box is then 58 units
    // high instead of 45, and drawFittedText may squeeze the letters to 0.9 of their width to make
    // a long tip fit.
    const int lines = body.getStringWidthFloat (text) > 212.0f ? 2 : 1;
    const float h = 13.0f * (float) lines + 32.0f;
    // Placed above the pointer, then pushed back inside the panel. With the pointer at y = 30, a
    // one-line box would start at -25 and is moved to 4. Sideways, the limit of 724 plus the width
    // of 232 ends the box at 956.
    float top = mouse.y - h - 10.0f;
    top = std::max (top, 4.0f);
    top = std::min (top, designHeight - h - 4.0f);
    const float left = juce::jlimit (4.0f, 724.0f, mouse.x + 14.0f);
    const juce::Rectangle<float> box (left, top, 232.0f, h);
    g.setColour (juce::Colour (0xf20d1322));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);
    g.setColour (juce::Colour (0xffc4d0e2));
    g.setFont (scaledUiFont (makeUiFont (10.5f)));
    g.drawText (title, juce::Rectangle<float> (left + 10.0f, top + 5.0f, 212.0f, 13.0f),
                juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xff9fb0c8));
    g.setFont (body);
    g.drawFittedText (text,
                      juce::Rectangle<float> (left + 10.0f, top + 20.0f, 212.0f, 13.0f * (float) lines).toNearestInt (),
                      juce::Justification::topLeft, lines, 0.9f);
}

//==============================================================================
void BuiltInSynthPanel::mouseMove (const juce::MouseEvent& e)
{
    mouse = toDesign (e.position);
    int id = knobAt (mouse);
    if (id < 0)
    {
        if (filterToggle.contains (mouse))
            id = 101;
        else if (typeSelector.contains (mouse))
            id = 102;
        else
        {
            // Velocity, pressure, slide, pan: pads 3, 0, 1, 2.
            const int padOrder[] = {3, 0, 1, 2};
            for (int i = 0; i < 4 && id < 0; ++i)
            {
                const auto& r = pads[(size_t) padOrder[i]];
                if (! r.isEmpty () && r.contains (mouse))
                    id = 106 + i;
            }
        }
    }
    if (id != hoveredId)
    {
        hoveredId = id;
        hoverStart = juce::Time::getMillisecondCounter ();
    }
    updateHoveredSource ();
    repaint ();
}

void BuiltInSynthPanel::mouseExit (const juce::MouseEvent&)
{
    hoveredId = -1;
    repaint ();
}

// Tests the areas from most specific to least, and the first hit takes the press. The instrument
// selector comes before the engine check, so switching still works without a synth. Knobs come
// last because their catch radius of 30 units is wide and could swallow clicks meant for smaller
// controls nearby.
void BuiltInSynthPanel::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus ();
    const auto p = toDesign (e.position);
    mouse = p;
    const bool right = e.mods.isRightButtonDown ();

    // Segment 0 is the one drawn as selected in this panel, so a click on it is consumed without
    // effect.
    if (segments[0].contains (p))
        return;
    for (int c = 1; c <= 2; ++c)
        if (segments[(size_t) c].contains (p))
        {
            if (onSelectInstrument)
                onSelectInstrument (c);
            return;
        }
    if (engine == nullptr)
        return;
    if (patchButton.contains (p))
    {
        // A target of -2 tells showMenu to send the answer to the patch menu's handler and not to
        // the one for routes.
        showMenu (buildPatchMenu (), -2, -2);
        return;
    }
    // A handle position left of -100 counts as not on screen. The same test guards the
    // double-click reset.
    if (! right && releaseHandle.x > -100.0f && p.getDistanceFrom (releaseHandle) <= 9.0f)
    {
        releaseDrag = true;
        return;
    }
    if (filterToggle.contains (p))
    {
        engine->setFilterEnabled (! engine->getSettings ().filterEnabled.load (relaxed));
        repaint ();
        return;
    }
    if (typeSelector.contains (p))
    {
        // The left half of the selector steps back and the right half forward. The ten types, 0 to
        // 9, wrap at both ends: back from 0 gives 9, and forward from 9 gives 0.
        int type = engine->getSettings ().filterType.load (relaxed) + (p.x < typeSelector.getCentreX () ? -1 : 1);
        type = type < 0 ? 9 : (type > 9 ? 0 : type);
        engine->setFilterType (type);
        repaint ();
        return;
    }
    if (modulationMouseDown (e, p, right))
        return;

    // May be -1 for a press on empty ground, in which case the following drag changes nothing.
    draggedKnob = knobAt (p);
    hoveredId = -1;
    dragStartY = lastY = p.y;
    const auto& s = engine->getSettings ();
    // Stepped knobs count from these values for the whole drag, while continuous ones go on from
    // the engine's current value.
    startOctave = engine->octave ();
    startSemitone = engine->semitone ();
    startVoices = s.osc[0].unisonCount.load (relaxed);
    startWave = s.osc[0].waveform.load (relaxed);
}

// Moving up raises the value, since y grows downwards. Continuous knobs add the small step d since
// the last event, so after hitting a limit they respond at once when the direction turns. Stepped
// knobs use the total distance since the press, because single steps would mostly truncate to
// zero: 60 units up with 25 per octave gives 2 octaves. The caller must have checked the engine.
void BuiltInSynthPanel::applyKnobDrag (float y)
{
    const double d = lastY - y, total = dragStartY - y;
    lastY = y;
    const auto& s = engine->getSettings ();
    auto add = [] (double v, double delta, double lo, double hi) { return juce::jlimit (lo, hi, v + delta); };
    // The step grows with the time itself, giving fine control over short times and quick travel
    // over long ones: 10 units up take 1 s to 1.201 s. The small constant term lets the value
    // leave zero, where a purely proportional step would be stuck; there the same move gives 1 ms.
    auto timeStep = [&] (double v) { return juce::jlimit (0.0, 32.0, v + 0.02 * d * v + 0.0001 * d); };
    switch (draggedKnob)
    {
        case 0:
        {
            const int steps = (int) (total / 30.0);
            // The double remainder keeps the result in 0 to 4 when dragging down, since % can be
            // negative in C++. Starting at 1 with -3 steps gives -2, then 3.
            engine->setWaveform (((startWave + steps) % 5 + 5) % 5, 0);
            break;
        }
        case 1:
            engine->setOctave (startOctave + (int) (total / 25.0));
            break;
        case 2:
            engine->setSemitone (startSemitone + (int) (total / 12.0));
            break;
        case 3:
            engine->setLevel ((float) add (engine->getLevelDb (), 0.3 * d, -60.0, 6.0));
            break;
        case 4:
            engine->setPhase (add (s.phase.load (relaxed), 0.003 * d, 0.0, 1.0));
            break;
        case 5:
            engine->setPhaseRandom (add (s.phaseRandom.load (relaxed), 0.005 * d, 0.0, 1.0));
            break;
        case 6:
            engine->setUnison (startVoices + (int) (total / 25.0), 0);
            break;
        case 7:
            engine->setDetune (add (s.osc[0].detuneCents.load (relaxed), 0.5 * d, 0.0, 100.0), 0);
            break;
        case 8:
            engine->setBlend (add (s.osc[0].blend.load (relaxed), 0.005 * d, 0.0, 1.0), 0);
            break;
        case 9:
            engine->setWidth (add (s.osc[0].width.load (relaxed), 0.005 * d, 0.0, 1.0), 0);
            break;
        case 10:
            engine->setAttack (timeStep (s.attack.load (relaxed)));
            break;
        case 11:
            engine->setHold (timeStep (s.hold.load (relaxed)));
            break;
        case 12:
            engine->setDecay (timeStep (s.decay.load (relaxed)));
            break;
        case 13:
            engine->setSustain (add (s.sustain.load (relaxed), 0.005 * d, 0.0, 1.0));
            break;
        case 14:
            engine->setRelease (timeStep (s.release.load (relaxed)));
            break;
        case 15:
            // Multiplies instead of adding, so equal moves are equal musical intervals: about 23
            // units make an octave. Cutoff, resonance and drive go to their setters without being
            // clamped here, unlike the other continuous knobs.
            engine->setFilterCutoff (s.cutoff.load (relaxed) * std::exp (0.03 * d));
            break;
        case 16:
            engine->setFilterResonance (s.resonance.load (relaxed) + 0.005 * d);
            break;
        case 17:
            engine->setFilterDrive (s.drive.load (relaxed) + 0.005 * d);
            break;
        case 18:
            engine->setFilterMix (add (s.filterMix.load (relaxed), 0.005 * d, 0.0, 1.0));
            break;
        case 19:
        case 20:
        case 21:
        case 22:
        {
            const int m = draggedKnob - 19;
            engine->setMacro (m, add (s.macros[(size_t) m].load (relaxed), 0.005 * d, 0.0, 1.0));
            break;
        }
        case 23:
            engine->setGlide (add (s.glide.load (relaxed), 0.008 * d, 0.0, 2.0));
            break;
        default:
            break;
    }
}

// Exactly one drag mode acts per event, tested in the order pad, modulation source, route depth,
// release handle, knob. Dragging a source changes no setting; it only moves the drag point until
// mouseUp decides where it lands.
void BuiltInSynthPanel::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = toDesign (e.position);
    mouse = p;
    if (padDrag >= 0)
    {
        if (engine != nullptr)
            applyPadDrag (p);
    }
    else if (draggedSource >= 0)
        dragPoint = p;
    else if (depthDragRoute >= 0)
    {
        // Depth is measured from the press and not added up per event. Moving right or up both
        // raise it, so 50 units right and 50 up add 0.6, and the result is held within -1 to 1.
        if (engine != nullptr)
            engine->setModRouteDepth (
                depthDragRoute,
                juce::jlimit (-1.0, 1.0, depthAtPress + 0.006 * ((p.x - depthDragStart.x) - (p.y - depthDragStart.y))));
    }
    else if (engine != nullptr)
    {
        if (releaseDrag)
        {
            const double sustain = engine->getSettings ().sustain.load (relaxed);
            // Turns the pointer's height in the area into a curve exponent such that 0.5 to that
            // power gives the height relative to sustain. In an area 104 high, a pointer 35 above
            // the bottom gives 0.35; with sustain 0.7 that is half, so the curve is 1. A quarter
            // would give 2.
            double r = (releaseArea.getY () + releaseArea.getHeight () - p.y)
                       / std::max ((double) releaseArea.getHeight () - 4.0, 8.0);
            r = juce::jlimit (0.001, 0.999, r);
            // Sustain is floored to avoid dividing by zero. The result stays clear of 0 and 1,
            // where the logarithm would give an infinite or a zero curve; the limits allow roughly
            // 0.03 to 5.6.
            r = juce::jlimit (0.02, 0.98, r / std::max (sustain, 0.02));
            engine->setReleaseCurve (std::log (r) / std::log (0.5));
        }
        else if (draggedKnob >= 0)
            applyKnobDrag (p.y);
    }
    repaint ();
}

void BuiltInSynthPanel::mouseUp (const juce::MouseEvent& e)
{
    if (draggedSource >= 0)
    {
        if (engine != nullptr)
        {
            // The drop point is looked up afresh, so it is the knob under the release that counts.
            // A negative target creates no route, and the drag simply ends.
            const int target = knobModTarget (knobAt (toDesign (e.position)));
            if (target >= 0)
                engine->addModRoute (draggedSource, target, 0.5, false);
        }
        draggedSource = -1;
        repaint ();
    }
    // Every mode is cleared whichever one was active, because mouseDrag would otherwise go on
    // serving the old mode on the next press.
    draggedKnob = -1;
    releaseDrag = false;
    depthDragRoute = -1;
    padDrag = -1;
}

// Restores one knob's default. Most of these values are repeated for "Initialize patch" in
// onPatchMenuResult, so a new default has to be entered in both. The engine is used unchecked, as
// mouseDoubleClick has already tested it.
void BuiltInSynthPanel::resetKnob (int id)
{
    switch (id)
    {
        case 0:
            engine->setWaveform (0, 0);
            break;
        case 1:
            engine->setOctave (0);
            break;
        case 2:
            engine->setSemitone (0);
            break;
        case 3:
            engine->setLevel (-8.0f);
            break;
        case 4:
            engine->setPhase (0.0);
            break;
        case 5:
            engine->setPhaseRandom (1.0);
            break;
        case 6:
            engine->setUnison (1, 0);
            break;
        case 7:
            engine->setDetune (25.0, 0);
            break;
        case 8:
            engine->setBlend (0.75, 0);
            break;
        case 9:
            engine->setWidth (1.0, 0);
            break;
        case 10:
            engine->setAttack (0.005);
            break;
        case 11:
            engine->setHold (0.0);
            break;
        case 12:
            engine->setDecay (0.1);
            break;
        case 13:
            engine->setSustain (0.7);
            break;
        case 14:
            engine->setRelease (0.05);
            break;
        case 15:
            engine->setFilterCutoff (20000.0);
            break;
        case 16:
            engine->setFilterResonance (0.0);
            break;
        case 17:
            engine->setFilterDrive (0.0);
            break;
        case 18:
            engine->setFilterMix (1.0);
            break;
        case 19:
        case 20:
        case 21:
        case 22:
            engine->setMacro (id - 19, 0.0);
            break;
        case 23:
            engine->setGlide (0.0);
            break;
        default:
            break;
    }
}

// Resets what lies under the pointer, trying pads, route handles, the release handle and then
// knobs. A route handle is the exception: it switches the route between bipolar and unipolar.
// Handles must come before knobs, whose wider catch radius would otherwise claim the click.
void BuiltInSynthPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (engine == nullptr)
        return;
    const auto p = toDesign (e.position);
    if (pads[0].contains (p))
    {
        engine->setPressureToCutoff (1.0);
        engine->setPressureCurve (1.0);
    }
    else if (pads[1].contains (p))
    {
        engine->setSlideToCutoff (1.0);
        engine->setSlideCurve (1.0);
    }
    else if (pads[2].contains (p))
        engine->setPan (0.0);
    else if (pads[3].contains (p))
    {
        engine->setVelocityAmount (1.0);
        engine->setVelocityCurve (1.0);
    }
    else
    {
        const RouteHandle* handle = nullptr;
        for (const auto& h : routeHandles)
            if (p.getDistanceFrom ({h.x, h.y}) <= 8.0f)
            {
                handle = &h;
                break;
            }
        if (handle != nullptr)
        {
            const auto& routes = engine->modRoutes ();
            // The handle was recorded during the last paint, and the route list may have become
            // shorter since then, so its index is checked before use.
            if (handle->route >= 0 && handle->route < (int) routes.size ())
                engine->setModRouteBipolar (handle->route, ! routes[(size_t) handle->route].bipolar);
        }
        else if (releaseHandle.x > -100.0f && p.getDistanceFrom (releaseHandle) <= 9.0f)
            engine->setReleaseCurve (5.0);
        else
        {
            const int k = knobAt (p);
            if (k < 0)
                return;
            resetKnob (k);
        }
    }
    repaint ();
}

bool BuiltInSynthPanel::keyPressed (const juce::KeyPress& key)
{
    return handlePanelSpaceKey (*this, key);
}

// Repaints only for a hovered item, whose tip may be due, or while the newest envelope stage is
// not 0. An idle panel costs no painting.
void BuiltInSynthPanel::timerCallback ()
{
    if (! isShowing ())
        return stopTimer (); // a hidden panel rests: its next paint starts the poll again
    if (hoveredId >= 0 || (engine != nullptr && engine->newestEnvelopeStage () != 0))
        repaint ();
}

//==============================================================================
juce::PopupMenu BuiltInSynthPanel::buildPatchMenu () const
{
    juce::PopupMenu menu;
    menu.addItem (1, "Initialize patch  (barebones sine)");
    menu.addItem (2, "Reset expression pads to 1:1");
    menu.addSeparator ();
    const double a4 = engine != nullptr ? engine->tuning () : 440.0;
    juce::PopupMenu tuning;
    // These presets are listed again in onPatchMenuResult, where the item id picks the entry. Both
    // lists and the names must keep the same order and length.
    const double values[] = {415.0, 430.539, 432.0, 435.0, 440.0, 442.0, 444.0};
    const char* const names[] = {"415.0 Hz  (Baroque)",
                                 "430.5 Hz  (C = 256)",
                                 "432.0 Hz",
                                 "435.0 Hz",
                                 "440.0 Hz  (Standard)",
                                 "442.0 Hz",
                                 "444.0 Hz"};
    for (int i = 0; i < 7; ++i)
        tuning.addItem (100 + i, names[i], true, std::abs (a4 - values[i]) <= 0.01);
    tuning.addSeparator ();
    tuning.addItem (120, "Nudge -0.5 Hz");
    tuning.addItem (121, "Nudge +0.5 Hz");
    menu.addSubMenu ("Master tuning  (A4 = " + juce::String (a4, 1) + " Hz)", tuning);
    return menu;
}

// Runs after the menu closes, when the panel may already be gone. It therefore works only through
// the SafePointer, which turns null when the component is deleted. A result of 0 means the menu
// was dismissed without a choice.
void BuiltInSynthPanel::onPatchMenuResult (int result, juce::Component::SafePointer<BuiltInSynthPanel> panel)
{
    if (result == 0 || panel == nullptr || panel->engine == nullptr)
        return;
    auto& e = *panel->engine;
    if (result == 1)
    {
        e.setWaveform (0, 0);
        // The current fine tuning is read and passed straight back, so this call does not replace
        // it with a fixed value.
        e.setOscillatorTuning (0, 0, 0, e.oscillatorFine (0));
        e.setOctave (0);
        e.setSemitone (0);
        e.setUnison (1, 0);
        e.setDetune (25.0, 0);
        e.setBlend (0.75, 0);
        e.setWidth (1.0, 0);
        e.loadFactoryWavetable (9, 0);
        e.setWavetablePosition (0.0, 0);
        e.setWaveform (1, 1);
        e.setLevel (-8.0f);
        e.setAttack (0.005);
        e.setHold (0.0);
        e.setDecay (0.1);
        e.setSustain (0.7);
        e.setRelease (0.05);
        e.setReleaseCurve (5.0);
        e.setFilterEnabled (false);
        e.setFilterType (1);
        e.setFilterCutoff (20000.0);
        e.setFilterResonance (0.0);
        e.setFilterDrive (0.0);
        e.setFilterMix (1.0);
        e.setPhase (0.0);
        e.setPhaseRandom (1.0);
        e.setTuning (440.0);
        e.setPan (0.0);
        // Here the pressure and slide amounts go to 0, so a new patch starts without them. "Reset
        // expression pads" below sets both to 1 instead.
        e.setPressureToCutoff (0.0);
        e.setSlideToCutoff (0.0);
        e.setVelocityToCutoff (0.0);
        e.setVelocityAmount (1.0);
        e.setVelocityCurve (1.0);
        e.setPressureCurve (1.0);
        e.setSlideCurve (1.0);
        e.setFilterEnvAmount (0.0);
        e.resetLfosAndExpressionCurves ();
        e.clearModRoutes ();
        e.clearEffects ();
    }
    else if (result == 2)
    {
        e.setPressureToCutoff (1.0);
        e.setPressureCurve (1.0);
        e.setSlideToCutoff (1.0);
        e.setSlideCurve (1.0);
        e.setPan (0.0);
        e.setVelocityAmount (1.0);
        e.setVelocityCurve (1.0);
    }
    else if (result >= 100 && result <= 106)
    {
        const double values[] = {415.0, 430.539, 432.0, 435.0, 440.0, 442.0, 444.0};
        e.setTuning (values[result - 100]);
    }
    else if (result == 120 || result == 121)
        e.setTuning (juce::jlimit (400.0, 480.0, e.tuning () + (result == 120 ? -0.5 : 0.5)));
    panel->repaint ();
}

// Shows the menu without blocking and hands the choice to one of two handlers, the patch one for a
// target of -2 and the route one for any other. If menuShownOverride is set, it receives the menu
// instead and nothing opens.
void BuiltInSynthPanel::showMenu (const juce::PopupMenu& menu, int target, int source)
{
    if (menuShownOverride)
    {
        menuShownOverride (menu, target, source);
        return;
    }
    // The callbacks capture this pointer and not the panel itself, because the panel can be
    // deleted while the menu is still open.
    juce::Component::SafePointer<BuiltInSynthPanel> safe (this);
    // Showing a menu is not a const operation, so it works on a copy of the const argument.
    auto shown = menu;
    auto options = juce::PopupMenu::Options ().withTargetComponent (this).withMousePosition ();
    if (target == -2)
        shown.showMenuAsync (options, [safe] (int r) { onPatchMenuResult (r, safe); });
    else
        shown.showMenuAsync (options, [safe, target, source] (int r) { onRouteMenuResult (r, safe, target, source); });
}

} // namespace quirkstave
