/*
 * Paints the editor for the selected pad and converts between its stored parameters and knob
 * positions of 0 to 1. While painting, each control also registers a hit region made of a
 * rectangle, a kind and an index, so what can be clicked follows from what was drawn. Knobs
 * additionally append the dots of their modulation routes and, during a route drag, leave a
 * tooltip text, anchor and colour in members. The tooltip therefore has to be drawn after the
 * knobs, and the modulation drag line needs the knobs' regions to find its drop target. The sound
 * view keeps its waveform peaks between paints, while curves and envelopes are worked out afresh.
 */
#include "gui/instruments/BuiltInKitPanel.h"
#include "gui/instruments/KitPanelShared.h"
#include "instruments/BuiltInKit.h"
#include "instruments/KitFiles.h"

#include <cmath>

namespace quirkstave
{
using namespace kitpanel;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Angles here are radians clockwise from twelve o'clock. Position 0 gives 1.25 pi (lower left),
// 0.5 gives 2 pi (straight up) and 1 gives 2.75 pi (lower right), a sweep of 270 degrees.
float knobAngle (float q)
{
    return 1.25f * pi + q * 1.5f * pi;
}

juce::Path arc (float cx, float cy, float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    return p;
}

// Uses the same clockwise-from-top angle as the arcs, hence sine for x and a subtracted cosine for
// y, which grows downwards. Ticks and dots placed with it land exactly on an arc of the same
// radius.
juce::Point<float> onCircle (float cx, float cy, float r, float a)
{
    return {cx + r * std::sin (a), cy - r * std::cos (a)};
}

juce::String signedWhole (float v, const char* unit)
{
    // The cast truncates towards zero, so 1.7 shows as +1. The minus sign comes from the number
    // itself; just the plus has to be added.
    return (v > 0.0f ? "+" : "") + juce::String ((int) v) + unit;
}
} // namespace

//==============================================================================
float BuiltInKitPanel::getKnobValue (int knobId) const
{
    // Knob 12 is the kit's master level, while 0 to 11 belong to the selected pad. The result is
    // not clamped here, so a caller that draws with it has to limit it, as drawKnob does.
    if (kit == nullptr || knobId < 0 || knobId > 12)
        return 0.0f;
    if (knobId == 12)
        return (kit->getMasterLevel () + 60.0f) / 72.0f;
    const auto& p = currentPadRecord ();
    switch (knobId)
    {
        case 0:
            // Levels span -60 to +12 dB, so 0 dB sits at 60 / 72 = 0.8333.
            return (p.level + 60.0f) / 72.0f;
        case 1:
            return (p.pan + 1.0f) / 2.0f;
        case 2:
            return (p.tune + 24.0f) / 48.0f;
        case 3:
            return (p.fine + 100.0f) / 200.0f;
        case 4:
            return p.velocityAmount;
        case 5:
            // The time knobs follow a cube law that gives short times more travel: an attack of
            // 0.25 s is the cube root of 0.125, position 0.5. The max keeps a negative time at
            // position 0.
            return std::cbrt (std::max (p.attack, 0.0f) / 2.0f);
        case 6:
            return std::cbrt (std::max (p.hold, 0.0f) / 2.0f);
        case 7:
            return std::cbrt (std::max (p.decay, 0.0f) / 10.0f);
        case 8:
            return p.sustain;
        case 9:
            return std::cbrt (std::max (p.release, 0.0f) / 5.0f);
        case 10:
            // Logarithmic over 20 Hz to 20 kHz, a ratio of 1000, so the middle of the travel is
            // about 632 Hz.
            return std::log (p.cutoff / 20.0f) / std::log (1000.0f);
        case 11:
            return p.resonance;
        default:
            return 0.0f;
    }
}

void BuiltInKitPanel::setKnobValue (int knobId, float v)
{
    // A NaN has to be turned away before the clamp, because clamping compares and would let it
    // through to the kit.
    if (kit == nullptr || ! std::isfinite (v))
        return;
    v = std::clamp (v, 0.0f, 1.0f);
    // The master knob works whatever pad is selected; the other ids need a valid pad. Its formula
    // is the inverse of the one in getKnobValue: 0.5 becomes -24 dB.
    if (knobId == 12)
        kit->setMasterLevel (72.0f * v - 60.0f);
    else if (validPad ())
        setPadParameter (*kit, currentPad, knobId, v);
}

juce::String BuiltInKitPanel::knobValueText (int knobId) const
{
    if (kit == nullptr || knobId < 0 || knobId > 12)
        return {};
    if (knobId == 12)
        return formatDecibels (kit->getMasterLevel ());
    const auto& p = currentPadRecord ();
    const auto percent = [] (float v) { return juce::String (juce::roundToInt (100.0f * v)) + "%"; };
    switch (knobId)
    {
        case 0:
            return formatDecibels (p.level);
        case 1:
            // Anything within 1% of the middle reads as centre, which avoids texts such as L0. A
            // pan of -0.5 reads L50.
            if (std::abs (p.pan) < 0.01f)
                return "C";
            return juce::String (p.pan < 0.0f ? "L" : "R")
                   + juce::String (juce::roundToInt (std::abs (p.pan) * 100.0f));
        case 2:
            return signedWhole (p.tune, " st");
        case 3:
            return signedWhole (p.fine, " ct");
        case 4:
            return percent (p.velocityAmount);
        case 5:
            return formatSeconds (p.attack);
        case 6:
            return formatSeconds (p.hold);
        case 7:
            return formatSeconds (p.decay);
        case 8:
            return percent (p.sustain);
        case 9:
            return formatSeconds (p.release);
        case 10:
            // Below 1 kHz the fraction is cut off, above it one decimal remains: 440.7 reads 440
            // and 1500 reads 1.5k.
            if (p.cutoff < 1000.0f)
                return juce::String ((int) p.cutoff);
            return juce::String (p.cutoff / 1000.0f, 1) + "k";
        case 11:
            return percent (p.resonance);
        default:
            return {};
    }
}

juce::String BuiltInKitPanel::formatSeconds (float s)
{
    // Below one second the text is in whole milliseconds, from there on in seconds with two
    // decimals: 0.25 gives 250 ms and 1.5 gives 1.50 s.
    if (s < 1.0f)
        return juce::String (juce::roundToInt (s * 1000.0f)) + " ms";
    return juce::String (s, 2) + " s";
}

int BuiltInKitPanel::kitKnobTarget (int knobId) noexcept
{
    // Modulation targets are numbered differently from knobs: the cutoff knob 10 is target 3 and
    // the resonance knob 11 is target 4. Fine tune, velocity amount and the master level have no
    // target, so they show no route rings and are not highlighted as drop targets.
    static const int targets[] = {0, 1, 2, -1, -1, 5, 6, 7, 8, 9, 3, 4, -1};
    return knobId >= 0 && knobId <= 12 ? targets[knobId] : -1;
}

float BuiltInKitPanel::knobDefault (int knobId) noexcept
{
    // These are knob positions, not parameter values, and so depend on the scales in getKnobValue.
    // Cubed, 0.5848 is 0.2 and gives a decay of 2 s; 0.25198 cubed is 0.016, a release of 80 ms.
    // Changing a scale there means changing its entry here.
    static const float defaults[] = {0.8333333f, 0.5f, 0.5f,        0.5f, 1.0f, 0.0f,      0.0f,
                                     0.5848035f, 1.0f, 0.25198421f, 1.0f, 0.0f, 0.8333333f};
    return knobId >= 0 && knobId <= 12 ? defaults[knobId] : 0.0f;
}

//==============================================================================
void BuiltInKitPanel::paintPadEditor (juce::Graphics& g)
{
    const auto& p = currentPadRecord ();
    const bool loaded = p.hasSound ();
    // A pad can keep the path of a file without having its sound. That case gets its own colour,
    // text and button, apart from a pad that is simply empty.
    const bool missing = ! loaded && p.missingSoundPath.isNotEmpty ();

    g.setColour (juce::Colour (p.colour));
    g.fillRect (388.0f, 53.0f, 16.0f, 16.0f);
    g.setColour (juce::Colour (0x66000000));
    g.drawRect (388.0f, 53.0f, 16.0f, 16.0f, 1.0f);
    // The region reaches 3 units past the swatch on each side, which makes the small square easier
    // to hit.
    addHitRegion ({385.0f, 50.0f, 22.0f, 22.0f}, 800, 0);

    const auto nameFont = bold (14.0f);
    // The cap of 150 leaves room for the file line, which starts 10 units after the name.
    const float w = std::min (nameFont.getStringWidthFloat (p.name) + 6.0f, 150.0f);
    g.setFont (nameFont);
    g.setColour (juce::Colour (0xffeef1f5));
    fitted (g, p.name, {412.0f, 50.0f, w, 22.0f}, juce::Justification::centredLeft, 1, 0.8f);
    addHitRegion ({412.0f, 50.0f, w, 22.0f}, 801, 0);

    if (learnPad == currentPad)
        drawButton (g, {714.0f, 50.0f, 102.0f, 22.0f}, juce::String::fromUTF8 ("PLAY A KEY\xe2\x80\xa6"), accentColour,
                    true, 802);
    else
        drawButton (g, {714.0f, 50.0f, 102.0f, 22.0f}, "NOTE " + kitNoteName (p.note), accentColour, false, 802);

    const juce::Rectangle<float> soundButton (820.0f, 50.0f, 72.0f, 22.0f);
    // One button slot serves three states. Loading and replacing share kind 803, while locating a
    // lost file has its own kind, 805, so the click handler can tell them apart.
    if (loaded)
        drawButton (g, soundButton, "REPLACE", accentColour, false, 803);
    else if (missing)
        drawButton (g, soundButton, juce::String::fromUTF8 ("LOCATE\xe2\x80\xa6"), juce::Colour (0xfff0a39a), true,
                    805);
    else
        drawButton (g, soundButton, "LOAD", accentColour, true, 803);
    drawButton (g, {896.0f, 50.0f, 52.0f, 22.0f}, "CLEAR", juce::Colour (0xff94a3b8), false, 804);

    g.setFont (app (11.0f));
    g.setColour (juce::Colour (missing ? 0xfff0a39au : 0xff8a96a8u));
    const auto line = loaded    ? fileNameOf (p.soundFile)
                      : missing ? fileNameOf (p.missingSoundPath) + " not found"
                                : juce::String ("No sound - drop a file here");
    // The width shrinks as the name grows, so the right edge stays at 412 + 10 + 286 = 708, just
    // short of the note button at 714.
    fitted (g, line, {412.0f + w + 10.0f, 50.0f, 286.0f - w, 22.0f}, juce::Justification::centredLeft);

    drawSoundArea (g, {388.0f, 80.0f, 560.0f, 138.0f});

    const juce::Colour green (0xff22c55e), violet (0xffa78bfa);
    drawSectionHeading (g, 388.0f, 228.0f, 560.0f, "SOUND", green);
    for (int i = 0; i <= 4; ++i)
        drawKnob (g, 416.0f + 54.0f * (float) i, 242.0f, i, green);
    drawSelector (g, {688.0f, 242.0f, 260.0f, 36.0f}, "PLAY", {"One-shot", "Gate", "Loop"}, p.playMode, 0);
    drawSelector (g, {688.0f, 284.0f, 260.0f, 36.0f}, "CHOKE GROUP", {"Off", "1", "2", "3", "4"}, p.chokeGroup, 1);

    const auto panel = [&g] (juce::Rectangle<float> r)
    {
        g.setColour (juce::Colour (0x0affffff));
        g.fillRect (r);
        g.setColour (juce::Colour (0x1affffff));
        g.drawRect (r, 1.0f);
    };
    panel ({388.0f, 330.0f, 274.0f, 112.0f});
    drawSectionHeading (g, 396.0f, 336.0f, 258.0f, "ENVELOPE", juce::Colour (0xfffbbf24));
    for (int i = 0; i <= 4; ++i)
        drawKnob (g, 418.0f + 50.0f * (float) i, 356.0f, 5 + i, juce::Colour (0xff38bdf8));

    panel ({674.0f, 330.0f, 274.0f, 112.0f});
    drawSectionHeading (g, 682.0f, 336.0f, 136.0f, "FILTER", violet);
    drawButton (g, {902.0f, 334.0f, 40.0f, 18.0f}, p.filterOn ? "ON" : "OFF", violet, p.filterOn, 808);
    // The range check guards the name table, so a type outside 0 to 9 shows a question mark
    // instead of reading past the table.
    const juce::String typeName = p.filterType >= 0 && p.filterType <= 9 ? filterTypeNames[p.filterType] : "?";
    drawButton (g, {828.0f, 334.0f, 70.0f, 18.0f}, typeName + juce::String::fromUTF8 (" \xe2\x96\xbe"), violet, false,
                810);
    drawFilterDisplay (g, {684.0f, 358.0f, 156.0f, 76.0f});
    drawKnob (g, 870.0f, 356.0f, 10, violet);
    drawKnob (g, 920.0f, 356.0f, 11, violet);

    panel ({388.0f, 456.0f, 560.0f, 70.0f});
    drawSectionHeading (g, 396.0f, 462.0f, 544.0f, "MPE", accentColour);
    drawSelector (g, {400.0f, 482.0f, 250.0f, 36.0f}, "KEYS", {"One note", "Across keys"}, p.keyMode, 2);
    drawModulateStrip (g, {678.0f, 482.0f, 258.0f, 36.0f});

    const auto n = kitNoteName (p.note);
    g.setFont (app (10.0f));
    g.setColour (juce::Colour (0xff6f7c8f));
    fitted (g,
            p.keyMode == 1 ? "Across keys: plays chromatically on every key no other pad uses, from " + n
                                 + " (original pitch) - bends follow each note."
                           : "One note: the pad plays at its own pitch on " + n + ". Pitch bends still bend it.",
            {388.0f, 530.0f, 560.0f, 26.0f}, juce::Justification::topLeft, 2, 0.8f);
}

void BuiltInKitPanel::drawSelector (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& label,
                                    const juce::StringArray& options, int selected, int selectorId)
{
    g.setFont (ui (8.5f));
    g.setColour (juce::Colour (0xff8496ad));
    single (g, label, bounds.withHeight (12.0f).toNearestInt ().toFloat (), juce::Justification::centredLeft);
    const auto row = bounds.withTrimmedTop (14.0f);
    // At least one, so that an empty option list does not divide by zero; the loop then draws
    // nothing.
    const int n = std::max (1, options.size ());
    const float segW = row.getWidth () / (float) n;
    for (int i = 0; i < options.size (); ++i)
    {
        const juce::Rectangle<float> seg (row.getX () + (float) i * segW, row.getY (), segW, row.getHeight ());
        const bool hovered = seg.contains (hoverPosition);
        // A selected index outside the options simply leaves every segment unlit.
        const bool on = i == selected;
        g.setColour (on ? accentColour.withAlpha (0.22f) : juce::Colour (hovered ? 0x1effffffu : 0x0cffffffu));
        g.fillRect (seg.reduced (0.5f));
        g.setColour (on ? accentColour.withAlpha (0.85f) : juce::Colour (0x26ffffff));
        g.drawRect (juce::Rectangle<float> (seg.getX () + 0.5f, seg.getY () + 0.5f,
                                            std::max (seg.getWidth () - 1.0f, 0.0f),
                                            std::max (seg.getHeight () - 1.0f, 0.0f)),
                    1.0f);
        g.setFont (ui (9.5f));
        g.setColour (on ? juce::Colours::white : juce::Colour (0xff9fb0c6));
        g.drawFittedText (options[i], whole (seg).reduced (2, 0), juce::Justification::centred, 1, 0.7f);
        // Option and selector share one index: choke group 3 is option 3 of selector 1 and gives
        // 19, from which 19 / 16 and 19 % 16 recover both. This holds as long as a selector has at
        // most 16 options.
        addHitRegion (seg, 700, i + 16 * selectorId);
    }
}

void BuiltInKitPanel::drawKnob (juce::Graphics& g, float x, float y, int knobId, juce::Colour colour)
{
    // y is the top of the knob's cell, and the centre lies 22 units below it. A knob under the
    // pointer or being dragged is active, and then shows its value in place of its name.
    const float cx = x, cy = y + 22.0f;
    const bool active = hoverPosition.getDistanceFrom ({cx, cy}) < 22.0f || draggedKnob == knobId;
    const juce::Rectangle<float> body (cx - 16.0f, cy - 16.0f, 32.0f, 32.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (active ? 0xff232c3eu : 0xff1b2232u), cx, cy - 20.0f,
                                             juce::Colour (active ? 0xff141b2au : 0xff111726u), cx, cy + 20.0f, false));
    g.fillEllipse (body);
    g.setColour (juce::Colour (active ? 0xff46546eu : 0xff2c3750u));
    g.drawEllipse (body, 1.0f);

    const juce::PathStrokeType stroke (2.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour (juce::Colour (0xff10151f));
    g.strokePath (arc (cx, cy, 18.5f, 1.25f * pi, 2.75f * pi), stroke);

    const float v = std::clamp (getKnobValue (knobId), 0.0f, 1.0f);
    const float a = knobAngle (v);
    g.setColour (colour.withAlpha ((juce::uint8) (active ? 0xff : 0xd9)));
    // Pan, tune and fine rest in the middle of their range, so their arc grows from the top
    // towards either side. At rest there is no arc to draw, and the small tolerance skips it.
    if (knobId >= 1 && knobId <= 3)
    {
        if (std::abs (a - 2.0f * pi) > 1.0e-4f)
            g.strokePath (arc (cx, cy, 18.5f, std::min (a, 2.0f * pi), std::max (a, 2.0f * pi)), stroke);
    }
    else if (a > 1.25f * pi + 1.0e-4f)
        g.strokePath (arc (cx, cy, 18.5f, 1.25f * pi, a), stroke);

    g.setColour (active ? juce::Colours::white : juce::Colour (0xffdfe7f2));
    g.drawLine (juce::Line<float> (onCircle (cx, cy, 11.5f, a), onCircle (cx, cy, 16.5f, a)), 1.6f);

    const int target = kitKnobTarget (knobId);
    const auto& pad = currentPadRecord ();
    juce::String label = active ? knobValueText (knobId) : juce::String (knobLabels[std::clamp (knobId, 0, 12)]);
    g.setFont (active ? bold (9.5f) : ui (8.5f));
    g.setColour (active ? colour : juce::Colour (0xff8496ad));
    // draggedRoute packs knob and source as knob * 16 + source, so knob 10 with source 2 is 162.
    // The test for a negative value must come first: -1 / 16 is 0 in C++ and would match knob 0.
    if (draggedRoute >= 0 && draggedRoute / 16 == knobId && target >= 0)
    {
        const int r = kit->findRoute (std::clamp (currentPad, 0, 15), draggedRoute % 16, target);
        if (r >= 0)
        {
            const auto& route = pad.routes[(size_t) r];
            // Source 3 is treated as bipolar whatever the route's flag says, here and in the rings
            // below.
            label = route.bipolar || route.source == 3 ? "BI" : "UNI";
            g.setColour (sourceColour (route.source));
        }
    }
    g.drawFittedText (label, {(int) std::trunc (cx - 34.0f), (int) std::trunc (cy + 22.0f), 68, 13},
                      juce::Justification::centred, 1, 0.7f);

    if (target >= 0)
    {
        int drawn = 0;
        const int padIndex = std::clamp (currentPad, 0, 15);
        for (const auto& route : pad.routes)
        {
            if (route.target != target)
                continue;
            // At most three rings fit round a knob, at radii 22.5, 26.1 and 29.7. Further routes
            // to the same target get neither a ring nor a dot to grab.
            if (drawn == 3)
                break;
            const float R = 22.5f + 3.6f * (float) drawn++;
            const int s = route.source;
            const float d = route.depth;
            const bool bipolar = route.bipolar || s == 3;
            // A unipolar route reaches from the knob's value v to v + d, a bipolar one to both
            // sides. With v = 0.5 and d = -0.3, the unipolar arc covers 0.2 to 0.5 and the bipolar
            // one 0.2 to 0.8. The clamps stop both at the ends of the knob's travel.
            const float e = std::clamp (v + (bipolar ? std::abs (d) : d), 0.0f, 1.0f);
            float lo = bipolar ? std::clamp (v - std::abs (d), 0.0f, 1.0f) : std::min (e, v);
            float hi = bipolar ? e : std::max (e, v);
            // A route of almost no depth would have an invisible arc, so it is widened to 0.01 on
            // each side of the value. The handle further down still uses the true end e.
            if (hi - lo < 0.02f)
            {
                lo = std::max (v - 0.01f, 0.0f);
                hi = std::min (v + 0.01f, 1.0f);
            }
            const bool selected = draggedRoute == knobId * 16 + s;
            const auto c = sourceColour (s);
            g.setColour (c.withAlpha (selected ? 1.0f : 0.9f));
            g.strokePath (arc (cx, cy, R, knobAngle (lo), knobAngle (hi)),
                          juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            if (selected)
            {
                // The unipolar tooltip is built from v and e rather than lo and hi. This keeps the
                // direction of a negative depth, and the widening above does not alter the
                // numbers.
                const float from = bipolar ? lo : v, to = bipolar ? hi : e;
                tooltipText = formatKitTargetValue (target, kitTargetValue (target, from))
                              + juce::String::fromUTF8 (bipolar ? "  \xe2\x86\x94  " : "  \xe2\x86\x92  ")
                              + formatKitTargetValue (target, kitTargetValue (target, to));
                tooltipAnchor = {cx, cy - 42.0f};
                tooltipColour = c;
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
                for (const float q : {lo, hi})
                    g.drawLine (juce::Line<float> (onCircle (cx, cy, 11.0f, knobAngle (q)),
                                                   onCircle (cx, cy, R + 3.0f, knobAngle (q))),
                                1.4f);
            }
            // While the pad sounds, a white dot shows where the source currently takes the
            // parameter. For a bipolar route a reading of 0 to 1 is stretched to -1 to 1: with v =
            // 0.5, d = 0.4 and a reading of 0.25, u is -0.5 and the dot sits at 0.3. Source 3 is
            // used as read.
            if (kit->isPadActive (padIndex))
            {
                float u = kit->getPadSourceValue (padIndex, std::clamp (s, 0, 3));
                if (s != 3 && route.bipolar)
                    u = 2.0f * u - 1.0f;
                const auto live = onCircle (cx, cy, R, knobAngle (std::clamp (v + u * d, 0.0f, 1.0f)));
                g.setColour (juce::Colours::white);
                g.fillEllipse (live.x - 2.0f, live.y - 2.0f, 4.0f, 4.0f);
            }
            const auto h = onCircle (cx, cy, R, knobAngle (e));
            g.setColour (juce::Colour (0xff071016));
            g.fillRect (h.x - 4.0f, h.y - 4.0f, 8.0f, 8.0f);
            g.setColour (selected || hoverPosition.getDistanceFrom (h) < 7.0f ? juce::Colours::white : c);
            g.fillRect (h.x - 2.75f, h.y - 2.75f, 5.5f, 5.5f);
            // Keeps what a drag of the dot needs: its position, the knob's centre, the knob and
            // source ids and the unmodulated position. The list is just appended to here, one
            // entry per ring drawn.
            routeDots.push_back ({h, {cx, cy}, knobId, s, v});
        }
    }
    // The index is the knob id, which drawModSourceDrag reads back to decide whether a dragged
    // source can land here.
    addHitRegion ({cx - 22.0f, cy - 22.0f, 44.0f, 44.0f}, 600, knobId);
}

//==============================================================================
juce::String BuiltInKitPanel::formatKitTargetValue (int target, float value)
{
    // The cases are target numbers as returned by kitKnobTarget, not knob ids, so 3 is the cutoff
    // in Hz and 8 the sustain in percent. Targets without a case of their own are shown as times.
    switch (target)
    {
        case 0:
            // The bottom of the level range reads as silence; values up to -59 dB count as that.
            return value <= -59.0f ? juce::String ("-inf dB") : juce::String (value, 1) + " dB";
        case 1:
            if (std::abs (value) < 0.01f)
                return "C";
            return juce::String (value < 0.0f ? "L" : "R")
                   + juce::String (juce::roundToInt (std::abs (value) * 100.0f));
        case 2:
            return (value > 0.0f ? "+" : "") + juce::String (value, 1) + " st";
        case 3:
            if (value >= 1000.0f)
                return juce::String (value / 1000.0f, 2) + " kHz";
            return juce::String (juce::roundToInt (value)) + " Hz";
        case 4:
        case 8:
            return juce::String (juce::roundToInt (value * 100.0f)) + "%";
        default:
            return formatSeconds (value);
    }
}

void BuiltInKitPanel::drawFilterDisplay (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    // Kept in a member so that the geometry of the last paint is available outside this method.
    filterDisplayBounds = bounds;
    const auto& p = currentPadRecord ();
    g.setColour (juce::Colour (0xff0a0f1a));
    g.fillRect (bounds);
    g.setColour (juce::Colour (0xff2c3750));
    g.drawRect (bounds, 1.0f);
    const float l = bounds.getX () + 2.0f, t = bounds.getY () + 2.0f;
    const float iw = std::max (bounds.getWidth () - 4.0f, 0.0f), ih = std::max (bounds.getHeight () - 4.0f, 0.0f);
    // Both axes start from the inner box, 2 units inside the frame. Frequency is logarithmic, so
    // 200 Hz lies a third of the way across.
    const auto xOf = [l, iw] (double f) { return l + (float) (std::log (f / 20.0) / std::log (1000.0)) * iw; };
    // The height covers +18 dB at the top to -24 dB at the bottom, and the clamp holds steeper
    // responses at the edges. 0 dB falls at 18 / 42 = 0.42857 of the height, the fraction the
    // horizontal line below uses; change them together.
    const auto yOf = [t, ih] (double v) { return t + (float) ((18.0 - std::clamp (v, -24.0, 18.0)) / 42.0) * ih; };
    if (ih > 0.0f)
    {
        g.setColour (juce::Colour (0x12ffffff));
        for (const double f : {100.0, 1000.0, 10000.0})
            g.fillRect (std::trunc (xOf (f)), t, 1.0f, ih);
        g.setColour (juce::Colour (0x22ffffff));
        if (iw > 0.0f)
            g.fillRect (l, std::trunc (t + ih * 0.42857143f), iw, 1.0f);
    }
    // About one segment per design unit, and at least two, so the divisions by n in the loop stay
    // valid for a tiny box.
    const int n = std::max ((int) iw, 2);
    juce::Path curve;
    for (int i = 0; i <= n; ++i)
    {
        const double f = 20.0 * std::pow (1000.0, (double) i / n);
        // With the filter off the curve is a flat line at 0 dB. The response is worked out for a
        // fixed rate of 48 kHz, independent of the kit's own.
        const double level = p.filterOn ? filterResponseDb (p.filterType, p.cutoff, p.resonance, f, 48000.0) : 0.0;
        const juce::Point<float> pt (l + (float) i * iw / (float) n, yOf (level));
        if (i == 0)
            curve.startNewSubPath (pt);
        else
            curve.lineTo (pt);
    }
    // The copy is closed along the bottom edge for the fill, while the open curve is stroked by
    // itself, so no outline runs down the sides.
    auto filled = curve;
    filled.lineTo (l + iw, t + ih);
    filled.lineTo (l, t + ih);
    filled.closeSubPath ();
    const juce::Colour violet (0xffa78bfa);
    g.setColour (violet.withAlpha (p.filterOn ? 0.14f : 0.05f));
    g.fillPath (filled);
    g.setColour (violet.withAlpha (p.filterOn ? 0.95f : 0.3f));
    g.strokePath (curve, juce::PathStrokeType (1.5f));
    if (p.filterOn)
    {
        const float hx = xOf (p.cutoff);
        // The same response evaluated at the cutoff puts the handle on the curve, on top of the
        // resonance peak where there is one.
        const float hy = yOf (filterResponseDb (p.filterType, p.cutoff, p.resonance, p.cutoff, 48000.0));
        g.setColour (filterDrag || bounds.contains (hoverPosition) ? juce::Colours::white : violet);
        g.fillEllipse (hx - 3.5f, hy - 3.5f, 7.0f, 7.0f);
    }
    else
    {
        g.setFont (ui (8.5f));
        g.setColour (juce::Colour (0xff6f7c8f));
        single (g, "OFF - drag to switch on", {l, t, iw, ih}, juce::Justification::centred);
    }
    addHitRegion (bounds, 811, 0);
}

void BuiltInKitPanel::drawModulateStrip (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    static const char* const chips[] = {"VEL", "PRESS", "SLIDE", "BEND"};
    const float x = bounds.getX (), y = bounds.getY (), w = bounds.getWidth (), h = bounds.getHeight ();
    g.setFont (ui (8.5f));
    g.setColour (juce::Colour (0xff8496ad));
    single (g, juce::String::fromUTF8 ("MODULATE \xe2\x80\x94 drag onto a knob"), {x, y, w, 12.0f},
            juce::Justification::centredLeft);
    // Four chips share the width left by three gaps of 6 units: 258 - 18 = 240, so 60 each.
    const float e = (w - 18.0f) / 4.0f, hc = std::max (h - 14.0f, 0.0f), top = y + 14.0f;
    for (int i = 0; i < 4; ++i)
    {
        const juce::Rectangle<float> chip (x + (float) i * (e + 6.0f), top, e, hc);
        const auto shape = makeChamferedRect (chip, 4.0f);
        const auto c = sourceColour (i);
        g.setColour (c.withAlpha (chip.contains (hoverPosition) || draggedModSource == i ? 0.3f : 0.16f));
        g.fillPath (shape);
        g.setColour (c.withAlpha ((juce::uint8) 0xd9));
        g.strokePath (shape, juce::PathStrokeType (1.0f));
        g.setColour (juce::Colours::white);
        g.setFont (ui (9.5f));
        single (g, chips[i], chip, juce::Justification::centred);
        // The chip's index is the source number that sourceColour takes, so the order of the
        // labels has to match the numbering of the sources.
        addHitRegion (chip, 900, i);
    }
}

void BuiltInKitPanel::drawModSourceDrag (juce::Graphics& g)
{
    if (draggedModSource < 0)
        return;
    const auto c = sourceColour (std::min (draggedModSource, 3));
    g.setColour (c.withAlpha ((juce::uint8) 0xd9));
    g.drawLine (juce::Line<float> (modDragStart, hoverPosition), 1.6f);
    g.fillEllipse (hoverPosition.x - 3.5f, hoverPosition.y - 3.5f, 7.0f, 7.0f);
    // The outline appears just over a knob that has a modulation target, so fine tune, for
    // example, gives no sign of accepting the drop. The lookup relies on the regions registered by
    // drawKnob.
    if (const auto* r = findHitRegion (hoverPosition); r != nullptr && r->kind == 600 && kitKnobTarget (r->index) >= 0)
    {
        const auto b = r->bounds;
        g.setColour (c);
        g.drawRect (juce::Rectangle<float> (b.getX () + 1.0f, b.getY () + 1.0f, std::max (b.getWidth () - 2.0f, 0.0f),
                                            std::max (b.getHeight () - 2.0f, 0.0f)),
                    2.0f);
    }
}

void BuiltInKitPanel::drawTooltip (juce::Graphics& g)
{
    if (tooltipText.isEmpty ())
        return;
    const auto f = bold (11.0f);
    const float width = f.getStringWidthFloat (tooltipText) + 18.0f;
    // The right edge is limited first and the left edge second, so a text too wide for the panel
    // still shows its beginning.
    float left = std::min (tooltipAnchor.x - width / 2.0f, designWidth - width - 4.0f);
    left = std::max (left, 4.0f);
    const juce::Rectangle<float> r (left, tooltipAnchor.y - 10.0f, width, 20.0f);
    g.setColour (juce::Colour (0xf0071016));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (tooltipColour);
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
    g.setFont (f);
    single (g, tooltipText, whole (r).toFloat (), juce::Justification::centred);
}

//==============================================================================
float BuiltInKitPanel::padEnvelopeLevel (const KitPad& p, double t)
{
    // Gives the envelope's level t seconds after the region's start, through attack, hold and
    // decay; release plays no part. Times before the start give 0, which the waveform loop can ask
    // for at its first column.
    if (t < 0.0)
        return 0.0f;
    if (t < p.attack)
        return (float) (t / std::max ((double) p.attack, 0.0001));
    if (t - p.attack < p.hold)
        return 1.0f;
    const double s = p.sustain;
    // The factor is the natural logarithm of 0.001, so after one decay time 0.1% of the way down
    // to the sustain is left. With sustain 0.5 the level is then 0.5005. The lower limit on the
    // decay avoids a division by zero.
    return (float) (s
                    + (1.0 - s) * std::exp (-6.907755 * (t - p.attack - p.hold) / std::max ((double) p.decay, 0.001)));
}

std::array<juce::Point<float>, 3> BuiltInKitPanel::padEnvelopeHandlePoints (juce::Rectangle<float> b, const KitPad& p,
                                                                            const SampleData& sound)
{
    // The 6 and 8 unit margins must equal those of the envelope line in drawSoundArea, or the
    // handles would leave the line.
    const float yb = b.getBottom () - 6.0f, v = yb - (b.getY () + 8.0f);
    const double d = std::max (sound.numSamples, 1), sr = sound.sourceSampleRate;
    // Time becomes a sample position, offset by the region's start, and then a share of the whole
    // sound. At 48 kHz, with 96000 samples and a region starting at 0, an attack of 0.5 s lies a
    // quarter of the way across.
    const auto xAt = [&] (double seconds)
    { return b.getX () + (float) ((seconds * sr + p.regionStart) / d) * b.getWidth (); };
    return {juce::Point<float> (xAt (p.attack), yb - v), juce::Point<float> (xAt ((double) p.attack + p.hold), yb - v),
            juce::Point<float> (xAt ((double) p.attack + p.hold + p.decay), yb - v * p.sustain)};
}

void BuiltInKitPanel::drawEnvelopeHandle (juce::Graphics& g, juce::Rectangle<float> area, juce::Point<float> pt, int id,
                                          const juce::String& label)
{
    // A stage can last longer than the sound, which puts its handle outside the box. Such a handle
    // is left out, with one unit of tolerance for points on the edge.
    if (pt.x < area.getX () - 1.0f || pt.x > area.getRight () + 1.0f)
        return;
    g.setColour (envelopeHandleDrag == id || hoverPosition.getDistanceFrom (pt) < 9.0f ? juce::Colours::white
                                                                                       : juce::Colour (0xff38bdf8));
    g.fillEllipse (pt.x - 4.0f, pt.y - 4.0f, 8.0f, 8.0f);
    g.setColour (juce::Colour (0xff0a0f1a));
    g.drawEllipse (pt.x - 4.5f, pt.y - 4.5f, 9.0f, 9.0f, 1.0f);
    g.setFont (ui (8.5f));
    g.setColour (juce::Colour (0xff8fa0b5));
    single (g, label, {std::trunc (pt.x) + 6.0f, std::trunc (pt.y) - 15.0f, 40.0f, 12.0f},
            juce::Justification::centredLeft);
}

void BuiltInKitPanel::drawRegionMarker (juce::Graphics& g, juce::Rectangle<float> area, float mx,
                                        const juce::String& label)
{
    const juce::Colour c (0xffe8b04a);
    g.setColour (c);
    if (area.getHeight () > 0.0f)
        g.fillRect (mx, area.getY (), 1.0f, area.getHeight ());
    const juce::Rectangle<float> tag (mx - 5.0f, area.getY (), 10.0f, 10.0f);
    g.fillRect (tag);
    g.setFont (ui (8.0f));
    g.setColour (juce::Colour (0xff0a0f1a));
    single (g, label, tag, juce::Justification::centred);
}

void BuiltInKitPanel::drawSoundArea (juce::Graphics& g, juce::Rectangle<float> b)
{
    const auto& p = currentPadRecord ();
    const float x = b.getX (), y = b.getY (), w = b.getWidth (), h = b.getHeight ();
    g.setColour (juce::Colour (0xff0a0f1a));
    g.fillRect (b);
    g.setColour (juce::Colour (0xff2c3750));
    g.drawRect (b, 1.0f);
    // Registered before the early return below, so the area can also be clicked while the pad has
    // no sound.
    addHitRegion (b, 807, 0);
    if (! p.hasSound ())
    {
        const bool missing = p.missingSoundPath.isNotEmpty ();
        g.setFont (app (12.0f));
        g.setColour (juce::Colour (missing ? 0xfff0a39au : 0xff6f7c8fu));
        fitted (g,
                missing ? juce::String::fromUTF8 (
                    "This sound has moved or was deleted. LOCATE\xe2\x80\xa6 it, or drop a new one here.")
                        : juce::String ("Drop a sound here, or click LOAD"),
                {x + 20.0f, y + 20.0f, std::max (w - 40.0f, 0.0f), std::max (h - 40.0f, 0.0f)},
                juce::Justification::centred, 2, 0.8f);
        return;
    }
    const auto& sound = *p.sound;
    const juce::int64 L = sound.numSamples;
    const double sr = sound.sourceSampleRate > 0.0 ? sound.sourceSampleRate : 44100.0;
    const int m = std::max (1, (int) w);
    // Identifies the sound by address: the shared audio object where there is one, otherwise the
    // left channel's samples.
    const void* source = sound.audio != nullptr ? (const void*) sound.audio.get () : (const void*) sound.left;
    // The peaks are rebuilt when the sound's address or the number of columns changes. Moving the
    // region or editing the envelope reuses them, which spares a scan of the samples on each
    // paint.
    if (source != peaksSource || m != peaksWidth)
    {
        ++peakRebuilds;
        peaksSource = source;
        peaksWidth = m;
        peaks.assign ((size_t) m, 0.0f);
        const float* right = sound.numChannels > 1 ? sound.right : nullptr;
        for (int i = 0; i < m; ++i)
        {
            // The cast makes the product 64-bit. Column 559 of a sound with 10 million samples
            // needs 5.59 thousand million, more than a 32-bit int holds.
            const juce::int64 a = (juce::int64) i * L / m;
            // Every column covers at least one sample, even when the sound has fewer samples than
            // columns.
            const juce::int64 e = std::max (a + 1, (juce::int64) (i + 1) * L / m);
            // Long sounds are sampled rather than read in full: a column of 1000 samples takes
            // each third one, 334 reads. With this stride a column costs at most 511 reads per
            // channel, at the price of possibly stepping over a very short peak.
            const juce::int64 stride = (e - a) / 256 >= 2 ? (e - a) / 256 : 1;
            float peak = 0.0f;
            for (juce::int64 k = a; k < e && k < L; k += stride)
            {
                peak = std::max (peak, std::abs (sound.left[k]));
                if (right != nullptr)
                    peak = std::max (peak, std::abs (right[k]));
            }
            peaks[(size_t) i] = peak;
        }
    }
    const double Ld = (double) std::max<juce::int64> (L, 1);
    // A region end below 1 stands for the end of the sound.
    const juce::int64 E = p.regionEnd < 1 ? L : p.regionEnd;
    const int cs = (int) ((double) p.regionStart / Ld * w);
    const int ce = (int) ((double) E / Ld * w);
    const float yc = y + h / 2.0f, r = h / 2.0f - 6.0f;
    const juce::Colour padColour (p.colour);
    const float x0 = std::trunc (x);
    juce::RectangleList<float> faint, bright;
    for (int j = 0; j < m; ++j)
    {
        const float pk = r * peaks[(size_t) j];
        // The extra unit of height leaves a thin line where the sound is silent.
        faint.addWithoutMerging ({x0 + (float) j, yc - pk, 1.0f, 2.0f * pk + 1.0f});
        if (j >= cs && j <= ce)
        {
            // The bright copy is scaled by the envelope at the column's time, measured from the
            // region's start, so it shows the shape of the pad's attack, hold and decay over the
            // faint full waveform.
            const float env = padEnvelopeLevel (p, ((double) L * j / m - p.regionStart) / sr) * pk;
            bright.addWithoutMerging ({x0 + (float) j, yc - env, 1.0f, 2.0f * env + 1.0f});
        }
    }
    g.setColour (padColour.withAlpha ((juce::uint8) 46));
    g.fillRectList (faint);
    g.setColour (padColour.withAlpha ((juce::uint8) 230));
    g.fillRectList (bright);

    // Darkens what lies outside the region, after the waveform is drawn and before the envelope
    // and markers, which therefore stay at full strength.
    g.setColour (juce::Colour (0xaa0a0f1a));
    g.fillRect (x, y, (float) cs, h);
    g.fillRect (x + (float) ce, y, w - (float) ce, h);

    const float yb = y + h - 6.0f, v = yb - (y + 8.0f);
    juce::Path env;
    env.startNewSubPath (x + (float) (p.regionStart / Ld) * w, yb);
    // A point on every second unit is enough for the line. The test of ce against cs skips a
    // region whose end lies before its start.
    for (int i = cs; ce >= cs && i <= ce; i += 2)
        env.lineTo (x + (float) i, yb - v * padEnvelopeLevel (p, ((double) L * i / m - p.regionStart) / sr));
    g.setColour (juce::Colour (0xff38bdf8));
    g.strokePath (env, juce::PathStrokeType (1.4f));

    const auto handles = padEnvelopeHandlePoints (b, p, sound);
    drawEnvelopeHandle (g, b, handles[0], 1, "ATK");
    // With almost no hold its handle would cover the attack handle, so it is hidden below 0.5 ms.
    // It stays while being dragged, so that it does not vanish under the pointer on reaching zero.
    if (p.hold > 0.0005f || envelopeHandleDrag == 2)
        drawEnvelopeHandle (g, b, handles[1], 2, "HOLD");
    drawEnvelopeHandle (g, b, handles[2], 3, "DEC");
    drawRegionMarker (g, b, x + (float) cs, "S");
    // A region that runs to the end of the sound gives ce = 560 for 560 columns; the limit puts
    // the marker line on the last column, inside the box.
    drawRegionMarker (g, b, x + (float) std::min (m - 1, ce), "E");

    g.setFont (app (9.5f));
    g.setColour (juce::Colour (0xff6f7c8f));
    // This is the region's length at the sound's own sample rate; the pad's tuning is not taken
    // into account.
    single (g, formatSeconds ((float) ((double) (E - p.regionStart) / sr)),
            {x + 6.0f, y + 3.0f, std::max (w - 12.0f, 0.0f), std::max (h - 6.0f, 0.0f)},
            juce::Justification::bottomRight);
}

} // namespace quirkstave
