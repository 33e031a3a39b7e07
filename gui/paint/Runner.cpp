/*
 * Draws a running figure on the focused note's pitch curve at the playhead while playback runs.
 * The poses are generated in code as one white strip, cut into frames once, then recoloured when
 * the note's or theme's colour changes. Painting depends on that order: load, tint, then pick a
 * frame. The pose is derived from the playhead's beat rather than from a clock, so the same beat
 * and tempo give the same pose.
 */
#include "appearance/Theme.h"
#include "gui/paint/OverlayPasses.h"

#include <cmath>

namespace quirkstave
{

juce::Image makeRunnerStrip ()
{
    constexpr int frames = 36, size = 64;
    juce::Image strip (juce::Image::ARGB, frames * size, size, true, juce::SoftwareImageType ());
    juce::Graphics g (strip);
    g.setColour (juce::Colours::white);
    constexpr float tau = juce::MathConstants<float>::twoPi;
    for (int i = 0; i < frames; ++i)
    {
        // One stride over the 36 frames: legs and arms swing in opposition, the body bobs twice.
        const float phase = tau * (float) i / (float) frames, ox = (float) (i * size) + 32.0f;
        // The absolute sine peaks twice per stride, once for each leg's step. It is subtracted
        // from y below because y grows downwards.
        const float bob = 1.5f * std::abs (std::sin (phase));
        const juce::Point<float> hip (ox, 38.0f - bob), neck (ox + 3.0f, 20.0f - bob);
        const juce::PathStrokeType limb (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        // Draws a two-part limb. Angles are measured from straight down, positive towards the
        // right, the way the figure runs; bend turns the lower part back from the upper one, and a
        // negative bend turns it forward.
        auto swing = [&] (juce::Point<float> from, float angle, float upper, float lower, float bend)
        {
            juce::Path p;
            const juce::Point<float> knee (from.x + upper * std::sin (angle), from.y + upper * std::cos (angle));
            const juce::Point<float> foot (knee.x + lower * std::sin (angle - bend),
                                           knee.y + lower * std::cos (angle - bend));
            p.startNewSubPath (from);
            p.lineTo (knee);
            p.lineTo (foot);
            g.strokePath (p, limb);
        };
        for (const float side : {0.0f, juce::MathConstants<float>::pi})
        {
            const float s = std::sin (phase + side);
            // The knee folds only while the leg is behind the body: the bend is 0.15 when s is 0
            // or more and reaches 0.75 at s = -1. Even then the foot lies about 22 pixels from the
            // cell's centre, so it does not spill into the neighbouring frame.
            swing (hip, 0.75f * s, 13.0f, 13.0f, 0.6f * juce::jmax (0.0f, -s) + 0.15f);
            swing (neck + juce::Point<float> (0.0f, 2.0f), -0.9f * s, 9.0f, 8.0f, -0.9f);
        }
        juce::Path body;
        body.startNewSubPath (hip);
        body.lineTo (neck);
        g.strokePath (body, limb);
        g.fillEllipse (neck.x - 1.0f, neck.y - 11.0f, 10.0f, 10.0f);
    }
    return strip;
}

void RunnerPass::loadRunnerFrames ()
{
    // The frames are built on first use and kept, so later paints pay nothing here.
    if (! runnerFrames.empty ())
        return;
    const auto strip = makeRunnerStrip ().convertedToFormat (juce::Image::ARGB);
    if (! strip.isValid ())
        return;
    // Steps through whole 64-pixel cells; the 2304-pixel strip yields the 36 frames that the index
    // in paint relies on.
    for (int x = 0; x + 64 <= strip.getWidth (); x += 64)
    {
        juce::Image frame (juce::Image::ARGB, 64, 64, true, juce::SoftwareImageType ());
        juce::Graphics g (frame);
        g.drawImage (strip, 0, 0, 64, 64, x, 0, 64, 64);
        runnerFrames.push_back (frame);
    }
}

void RunnerPass::tintRunnerFrames (juce::uint32 colour)
{
    // The emptiness test matters as well as the colour: the first request may equal the initial
    // tint while nothing has been made yet.
    if (colour == runnerTint && ! runnerTintedFrames.empty ())
        return;
    runnerTint = colour;
    runnerTintedFrames.clear ();
    const juce::Colour c (colour);
    const float r = c.getFloatRed (), gr = c.getFloatGreen (), b = c.getFloatBlue ();
    for (const auto& frame : runnerFrames)
    {
        // A deep copy, since JUCE images share their pixels when assigned; tinting in place would
        // spoil the white originals for the next colour.
        auto copy = frame.createCopy ();
        juce::Image::BitmapData pixels (copy, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < copy.getHeight (); ++y)
            for (int x = 0; x < copy.getWidth (); ++x)
            {
                const auto p = pixels.getPixelColour (x, y);
                if (p.getAlpha () <= 4)
                    continue;
                // The brightest channel scales the tint and alpha is kept, so white takes the
                // exact colour, mid grey half of it, and soft edges stay soft.
                const float o = juce::jmax (p.getFloatRed (), p.getFloatGreen (), p.getFloatBlue ());
                pixels.setPixelColour (x, y, juce::Colour::fromFloatRGBA (o * r, o * gr, o * b, p.getFloatAlpha ()));
            }
        runnerTintedFrames.push_back (copy);
    }
}

void RunnerPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& runner = view.runner;
    if (! runner.enabled || ! isPlaying.load () || focusedNoteId < 0)
        return;
    const NoteData* found = nullptr;
    for (const auto& n : notes)
        if (n.id == focusedNoteId)
        {
            found = &n;
            break;
        }
    // Read once, so that the range test, the position and the pose all use the same beat even if
    // the playhead moves meanwhile.
    const double b = view.playheadBeat.load ();
    // A note of no length has no curve to run along.
    if (found == nullptr || found->PP.empty () || ! (found->len >= 1.0e-4) || b < found->start
        || b > found->start + found->len)
        return;
    const auto& note = *found;
    loadRunnerFrames ();
    if (runnerFrames.empty ())
        return;
    tintRunnerFrames (note.hasCustomColours ? note.colA : Theme::get ().accent ().getARGB ());

    const auto& geo = geometry;
    const float ppb = geo.pixelsPerBeat (), rowHeight = geo.pixelsPerRow (), noteW = ppb * (float) note.len;
    const double base = note.exactPitch ();
    const double v = juce::jlimit (0.0, 1.0, (b - note.start) / note.len);
    const float x = geo.beatToX (b);
    const float y = geo.pitchToY (base) + rowHeight / 2.0f + geo.pitchOffsetToDeltaY (base, note.pitchOffsetAt (v));
    // The slope is taken over 0.5% of the note on either side. At the note's ends the clamp makes
    // it one-sided, but the span never falls to zero. With a 400-pixel note the run is 4 pixels,
    // so a curve rising 4 pixels there tilts the figure 45 degrees upwards.
    const double before = juce::jlimit (0.0, 1.0, v - 0.005), after = juce::jlimit (0.0, 1.0, v + 0.005);
    const float angle = std::atan2 (geo.pitchOffsetToDeltaY (base, note.pitchOffsetAt (after))
                                        - geo.pitchOffsetToDeltaY (base, note.pitchOffsetAt (before)),
                                    (float) (after - before) * noteW);
    const double tempo = runner.tempoBpm > 0.0 && std::isfinite (runner.tempoBpm) ? runner.tempoBpm : 120.0;
    // Strides per beat: 0.5 at 90 BPM, 0.6875 at 120, held at 0.4 from 74 down and at 1.2 from 202
    // up.
    const double speed = juce::jlimit (0.4, 1.2, 0.5 + (tempo - 90.0) * 0.00625);
    const double cycle = speed * b;
    // Only the fraction of the stride counts: beat 10 at 120 BPM is 6.875 strides, and 0.875 of 36
    // gives frame 31.
    const int index = juce::jlimit (0, 35, (int) ((cycle - std::floor (cycle)) * 36.0) % 36);
    const auto& image =
        (int) runnerTintedFrames.size () > index ? runnerTintedFrames[(size_t) index] : runnerFrames[(size_t) index];
    const float M = juce::jmax (2.5f * rowHeight, 28.0f);

    settleBackground ();
    juce::Graphics::ScopedSaveState state (g);
    const auto area = geo.noteArea ();
    const float top = juce::jmin ((float) getHeight (), area.getY ());
    g.reduceClipRegion (
        juce::Rectangle<float> (area.getX (), top, area.getWidth (), (float) getHeight () - top).toNearestInt ());
    if (! image.isValid () || g.getClipBounds ().isEmpty ())
        return;
    // A faint copy 15% larger goes underneath first as a halo. It is shifted up by 1.075 M rather
    // than its full 1.15 M, so it also shows a little below the feet.
    g.setOpacity (0.3f);
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.15f * M / 64.0f)
                                       .translated (-0.575f * M, -1.075f * M)
                                       .rotated (angle)
                                       .translated (x, y));
    g.setOpacity (1.0f);
    // The shift puts the bottom centre of the image at the origin before the rotation, so the
    // figure turns about its feet and these land on the curve.
    g.drawImageTransformed (
        image, juce::AffineTransform::scale (M / 64.0f).translated (-M / 2.0f, -M).rotated (angle).translated (x, y));
}

} // namespace quirkstave
