#pragma once

#include "gui/paint/ScanLayerPaint.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace quirkstave
{

/** Where the last frame drew what a click may hit; emptied by every frame and set again by the
    stages that draw them. Message thread. */
struct PaintedAreas
{
    juce::Rectangle<float> keyboardBanner, playbackOffsetChip, noticeClose;
    std::array<juce::Rectangle<float>, 2> loopFlagRects; // start, end
    juce::Rectangle<float> loopDeleteRect;
    // The time selection's clear button and its start and end handles (empty when not shown).
    juce::Rectangle<float> timeSelectionClear;
    std::array<juce::Rectangle<float>, 2> timeSelectionHandles;
    juce::Rectangle<float> scanCancelRect;
    // The active scan layer's grip tab, and what the frame asked of the layers' analysers.
    juce::Rectangle<float> scanGripTab;
    std::vector<ScanFineRequest> scanFineRequests;
    // The status strip and its pills, by the pill's id (1 time snap, 2 pitch snap, 3 Scale Lock,
    // 4 points, 5 tuning, 6 grid division, 7 pitch grid), and the Export button.
    juce::Rectangle<float> statusPanelRect;
    std::array<juce::Rectangle<float>, 8> pillRects;
    juce::Rectangle<float> exportButtonRect;
    // The help bar: the panel and its buttons, tabs, switches and scale buttons.
    struct HelpBar
    {
        juce::Rectangle<float> bounds, docs, allShortcuts, close, showOnStartup, theme, laggy, renderer;
        std::array<juce::Rectangle<float>, 7> tabs;
        std::array<juce::Rectangle<float>, 6> scales;
        float top = -1.0f;
    };
    HelpBar helpBar;
    // The corner buttons, banners, dialog and chips of the dialogs group.
    juce::Rectangle<float> statesButtonRect, linkButtonBounds, helpButtonRect;
    /** Whether p lies on the Export button or a corner button. They are drawn over the quick bar,
        which a short roll at a large scale runs under them, so the pointer there is theirs. */
    bool cornerButtonAt (juce::Point<float> p) const noexcept
    {
        for (const auto* r : {&exportButtonRect, &statesButtonRect, &linkButtonBounds, &helpButtonRect})
            if (r->contains (p))
                return true;
        return false;
    }
    juce::Rectangle<float> keyboardBannerRect, keyboardBannerCloseRect;
    juce::Rectangle<float> synthSwapBounds, synthSwapConfirmBounds, synthSwapCancelBounds;
    juce::Rectangle<float> recArmChipBounds;
    // The navigation dock.
    juce::Rectangle<float> navBarBounds, navBarLeftButton, navBarRightButton, navBarPopOutButton, navViewportBounds;
    juce::Rectangle<float> navPopupBounds, navPopupDockButton, navPopupZoomOutButton, navPopupZoomInButton,
        navPopupMapBounds;
    // The pitches the navigator's map shows, lowest at its bottom.
    int navMapLow = 0, navMapHigh = 127;
    // The quick action bar: buttons by id, the chevron, the flip pair and the gear.
    std::array<juce::Rectangle<float>, 10> quickBarButtonRects;
    juce::Rectangle<float> quickBarChevronRect, flipButtonRect, flipPairRect, gearFlyoutRect;
    // A sliding part of the bar asks for the bar's area to be painted again.
    bool repaintAreaAgain = false;
    // The shortcuts overlay's buttons: of the list view, and of the customize view.
    juce::Rectangle<float> shortcutCustomizeButtonRect, shortcutCloseButtonRect, shortcutResetDefaultsRect,
        shortcutDoneRect;
    // The list's scroll bar (empty when the list fits) and how far it scrolls.
    juce::Rectangle<float> shortcutScrollTrack, shortcutScrollThumb;
    float shortcutScrollMax = 0.0f;
    // The LFO genesis brackets in drawing order (what the hovered index counts).
    struct GenesisBracket
    {
        int noteId = -1, firstPoint = 0, endPoint = -1;
        juce::Rectangle<float> area;
    };
    std::vector<GenesisBracket> lfoGenesisBrackets;
    // The LFO controls: the speed panel with its lock toggles (start, end), the shape and flip
    // buttons and the depth edge's end stems of the active LFO (left, right).
    juce::Rectangle<float> speedPanelRect, lfoShapeButtonRect, lfoFlipButtonRect;
    std::array<juce::Rectangle<float>, 2> speedLockButtonRects, depthEndHandleRects;
    // The note selection box's warp hint and its close box.
    juce::Rectangle<float> warpHintRect, warpHintCloseRect;
    /** The IMAGE panel: opacity, position X, position Y, scale W, scale H, the lock, "Clear Image";
        and the panel's bounds (empty when it did not show). */
    std::array<juce::Rectangle<float>, 7> imagePanelRects;
    juce::Rectangle<float> imagePanelBounds;
    /** The Scan panel as it was drawn (empty while it is closed). */
    juce::Rectangle<float> scanPanel;
    /** The repeat span's left and right handles and its badge (empty when not drawn). */
    juce::Rectangle<float> repeatLeftHandle, repeatRightHandle, repeatBadge;
    /** The header tip was drawn; how the hover tip was drawn and, once whole, where (a partial
        repaint leaves what a whole one found). */
    bool headerTipVisible = false;
    juce::Rectangle<float> headerTipRect;
    juce::Rectangle<float> linkPanel; // the Link card while it shows
    enum class TipPaint
    {
        notPainted,
        hidden,
        partly,
        whole
    };
    TipPaint hoverTip = TipPaint::notPainted;
    juce::Rectangle<int> hoverTipBounds;
    // A pass that animates asks for another frame.
    bool repaintAgain = false;
    // The cursor's old strip, when a frame left the cursor out.
    juce::Rectangle<int> playheadStripAgain;
};

/** A small mark on the ruler: the beat numbers collect them, the timeline bar draws them over
    its strip. */
struct RulerTick
{
    float x = 0.0f, top = 0.0f, bottom = 0.0f;
    juce::uint32 colour = 0;
};

} // namespace quirkstave
