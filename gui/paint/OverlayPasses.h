#pragma once

#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollViewReader.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace quirkstave
{

/** The shade over the note area past the content's end and before its start. */
class ScrollApronPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawScrollApron"; }
};

/** The scan layers' spectrograms under (or over) the notes and the active layer's grip tab;
    the fine renders it wants or drops go to painted.scanFineRequests. */
class SpectrogramPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
};

/** The camera's keyframe path over the notes. */
class CameraPathPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawCameraPath"; }
};

/** Outlines every note sent to a fixed output channel along its pitch curve, in the channel's
    hue, with a badge of the channel number where the note has room. */
class ChannelOutlinesPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override { drawChannelOutlines (g); }

private:
    void drawChannelOutlines (juce::Graphics& g);
};

/** The quick action bar over the selected notes, its flip pair and its gear. */
class QuickActionBarPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawQuickActionBar"; }
    /** What to repaint when the quick action bar changes: its elements of the last paint grown
        by 4 px, or the whole roll before it was drawn. */
    juce::Rectangle<int> quickBarRepaintBounds () const noexcept;
    /** The quick action bar's visible buttons of the last paint grown by 10 px, within the note
        area's columns from the ruler's top down; empty without a button. */
    juce::Rectangle<float> quickActionBarBounds () const noexcept;

private:
    // The bar's shadows (black at 96, radius 4, 3 px down) at alpha, from pictures of each size.
    void drawBarShadow (juce::Graphics& g, const juce::Path& shape, float alpha);
    std::map<std::int64_t, juce::Image> barShadows;
    // The flip partner's and the gear's slide: 180 ms, easing out, restarted from where it is.
    struct QuickBarAnimation
    {
        float progress = 0.0f, from = 0.0f, target = 0.0f;
        double startMs = 0.0;
        // Moves towards open or closed at the frame's time; the fraction of the slide done.
        float advance (bool open, double now) noexcept;
    };
    QuickBarAnimation flipAnimation, gearAnimation;
};

/** The marquee while it is dragged. */
class HighlightRectPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawHighlightRect"; }
};

/** The selected notes' box with its handles and the warp hint. */
class SelectionBoxPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawSelectionBoundingBox"; }
};

/** The selected pitch points' box. */
class PointSelectionBoxPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawPointSelectionBoundingBox"; }
};

/** The razor's cut line while it is dragged. */
class RazorLinePass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawRazorLine"; }
};

/** The playback cursor, its head and the start and stop lines. */
class PlaybackCursorPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawPlaybackCursor"; }
    /** The cursor's memory: the beat drawn last while playing (-1 none), the stop line's beat
        (-1 none) and the cursor's last x (-1 none). */
    double lastPlayheadBeat = -1.0, stopLineBeat = -1.0;
    int lastPlayheadX = -1;

private:
    // The cursor's parts and what it remembers between frames: the beat it was drawn at last
    // (latched as the stop line when playback stops), the stop line, the x it was drawn at.
    void drawStartLine (juce::Graphics& g, double currentBeat, float lineWidth);
    void drawPlayheadHead (juce::Graphics& g, float x, juce::Colour colour, float halfWidth, float height, float alpha);
};

/** The labels over the notes the playhead struck. */
class StrikeLabelsPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawNoteStrikes"; }
};

/** The labels of the pitch points being dragged or selected. */
class PitchPointLabelsPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawPitchPointLabels"; }
};

/** The runner figure at the playhead. */
class RunnerPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawRunner"; }
    /** How many runner frames are made (0 until the runner is first drawn). */
    int runnerFrameCount () const noexcept { return (int) runnerFrames.size (); }

private:
    // The runner's 36 frames, cut from its strip on first use, and the same tinted for a colour.
    void loadRunnerFrames ();
    void tintRunnerFrames (juce::uint32 colour);
    juce::uint32 runnerTint = 0;
    std::vector<juce::Image> runnerFrames, runnerTintedFrames;
};

/** The game controller's marks: its cursor and its box selection. */
class GamepadOverlayPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;

private:
    // The controller's cursor: crosshair, note-sized box and label, pulsing in the colour.
    void paintGamepadCursor (juce::Graphics& g, const OverlayState& o, float rowHeight, juce::Colour colour);
};

/** The scan's progress box while it analyses, or its out-of-memory box, with the cancel button. */
class ScanBoxesPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
};

/** The guide lines through the pointer. */
class PointerGuidesPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
};

/** The keys column, lit for the notes sounding, and the micro-pitch ticks on it while playing. */
class PianoKeysPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawPianoKeys"; }
    /** The micro-pitch ticks on the keys of the notes sounding. */
    void drawMicroPitchTicks (juce::Graphics& g);

private:
    /** Every note sounding at the displayed playhead: base pitch and curve offset. */
    void collectSoundingPitches (std::vector<SoundingPair>& out) const;
    std::vector<SoundingPair> soundingScratch;
};

/** The drag audition's marks: curves over the grid, or ticks on the keys (keysMode). */
class DragAuditionPass final : public ViewPass
{
public:
    DragAuditionPass (const RollView& v, RollFrame& f, bool onKeys) noexcept : ViewPass (v, f), keysMode (onKeys) {}
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;

private:
    /** The curves mode (contours, guide and dot over the grid) or the keys mode (the tick). */
    void drawDragAuditionHighlight (juce::Graphics& g);
    const bool keysMode;
};

/** The marks on the keys of the pitches the voice input detects and sends. */
class KeysPitchMarkersPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
};

/** The press-and-hold ring of the point selection, and its segment. */
class HoldRingPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
};

/** The file drop's overlay and its preview notes. */
class DropOverlayPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
};

} // namespace quirkstave
