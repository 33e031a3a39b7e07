#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

struct RollView;
struct PaintedAreas;

/** What a pass may ask of the frame it paints into. The painter may still hold the frame's
    background and grid rows for the notes' blend: a pass that draws into the frame through its
    context first settles what it covers. Message thread. */
class RollFrame
{
public:
    virtual ~RollFrame () = default;

    /** Where this frame drew what a click may hit; a pass sets the areas it draws. */
    virtual PaintedAreas& areas () noexcept = 0;
    /** Writes out whatever the frame still holds. */
    virtual void settleBackground () = 0;
    /** Writes out what the frame holds under an area of g's coordinates. */
    virtual void settleRowsOf (juce::Graphics& g, juce::Rectangle<float> area) = 0;
    /** g.fillRect (r) in colour, or the same joined to the rows the frame holds. */
    virtual void fillHeldOrNow (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour) = 0;
    /** After a stage: its time in the paint profile under label (by pointer identity), and a
        probe line while probing. */
    virtual void markStage (const char* label) = 0;
};

/** One pass of the roll's frame: it paints its part from the view alone, keeping whatever caches
    it needs of its own. The pipeline runs the passes in a fixed order and marks the profile with
    each pass's stage name after it. Message thread. */
class RollPass
{
public:
    virtual ~RollPass () = default;

    /** Paints this pass's part of the frame. */
    virtual void paint (juce::Graphics& g, const RollView& view, RollFrame& frame) = 0;
    /** The paint profile's stage this pass is timed under, or null when the pipeline marks it. */
    virtual const char* stage () const noexcept { return nullptr; }
};

/** A pass that is one painting member function of a part of the roll, which registers it with
    the painter at its place in the frame. The member paints from the part's own state. */
template <typename Owner, void (Owner::*draw) (juce::Graphics&)>
class OwnerPass final : public RollPass
{
public:
    explicit OwnerPass (Owner& o) noexcept : owner (o) {}
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override { (owner.*draw) (g); }

private:
    Owner& owner;
};

/** The same for a painting function that takes its part. */
template <typename Owner, void (*draw) (Owner&, juce::Graphics&)>
class OwnerFunctionPass final : public RollPass
{
public:
    explicit OwnerFunctionPass (Owner& o) noexcept : owner (o) {}
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override { draw (owner, g); }

private:
    Owner& owner;
};

} // namespace quirkstave
