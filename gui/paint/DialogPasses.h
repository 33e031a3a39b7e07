#pragma once

#include "gui/paint/PaintProfile.h"
#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollViewReader.h"

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** The status strip's mode pills, under the note area at its right. */
class ModePillsPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawModePills"; }
};

/** The Export button at the top of the corner stack. */
class ExportButtonPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;

private:
    /** Paints the button and records its rectangle for the click handling. */
    void drawExportButton (juce::Graphics& g);
};

/** The background picture under the notes, clipped to the grid column, timed in the profile's
    image group. */
class BackgroundImagePass final : public ViewPass
{
public:
    BackgroundImagePass (const RollView& v, RollFrame& f, PaintProfile& paintProfile) noexcept
        : ViewPass (v, f), profile (paintProfile)
    {
    }
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;

private:
    PaintProfile& profile;
};

/** The IMAGE panel at the note area's right while it is open and a background picture exists;
    records its rectangles. */
class ImagePanelPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawImageOverlayPanel"; }
};

/** The corner stack's buttons: STATES (which its part paints), Link and help. */
class CornerButtonsPass final : public ViewPass
{
public:
    /** statesButtonPass: where the painter keeps the STATES part's pass for the button. */
    CornerButtonsPass (const RollView& v, RollFrame& f, RollPass* const& statesButtonPass) noexcept
        : ViewPass (v, f), statesButton (statesButtonPass)
    {
    }
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;

private:
    RollPass* const& statesButton;
};

/** The header tip once its time has come: heading, wrapped body and the yellow second
    paragraph, above its anchor (below it near the top) or where it was placed. */
class HeaderTipPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawHeaderTip"; }
};

/** The hover tip near the pointer once its time has come, red for a warning. */
class HoverTipPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;

private:
    void drawHoverTip (juce::Graphics& g);
};

/** The quick help bar, fading in when it opens. */
class HelpBarPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;

private:
    // The quick help bar and the rectangles its presses test (gui/paint/HelpBar.cpp).
    void drawHelpBar (juce::Graphics& g);
    bool helpBarFadeStarted = false;
    juce::uint32 helpBarFadeStartMs = 0;
};

/** The banner over the roll while the host bypasses the plug-in. */
class BypassBannerPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
};

/** The notice card and its close box, while the notice lives. */
class NoticeCardPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
};

/** The computer keyboard mode's banner and its close box. */
class KeyboardBannerPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
};

/** The shortcuts overlay: its list, or its customize view. */
class ShortcutsOverlayPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
};

/** The dialog that offers to swap the synth with another instance's. */
class SynthSwapDialogPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
};

/** The REC ARMED chip, while a host has recording armed. */
class RecArmChipPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
};

/** The playback offset's chip, while a host is attached and the offset is not 0. */
class PlaybackOffsetChipPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
};

} // namespace quirkstave
