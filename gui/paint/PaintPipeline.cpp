#include "appearance/Theme.h"
#include "gui/paint/DimmingGraphicsContext.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollTheme.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quirkstave
{

void RollPainter::fillBackground (juce::Graphics& g, juce::Colour colour)
{
    heldFrame.backgroundHeld = false;
    // A large frame is filled by the painting threads, each pixel as the renderer fills it.
    if (! colour.isTransparent () && paintStripCount != 1 && heldFrame.background.prepare (g, colour)
        && heldFrame.background.pixels () >= 200000)
    {
        // Nothing is drawn before the grid, which then writes its rows in the same hand-out; the
        // probe looks at the frame after each stage, so it gets the fill at once.
        heldFrame.backgroundHeld = true;
        if (profile.probe.active)
            frame.settleBackground ();
        return;
    }
    heldFrame.background.release ();
    g.fillAll (colour);
}

void RollPainter::paintLoopDim (juce::Graphics& g)
{
    if (! loopDimAreas.empty ())
    {
        juce::Graphics::ScopedSaveState state (g);
        juce::RectangleList<int> areas;
        for (const auto& area : loopDimAreas)
            areas.add (area);
        g.reduceClipRegion (areas);
        const auto background = RollTheme::themeBackgroundColour ();
        DimmingGraphicsContext dimming (g.getInternalContext (), DimmingGraphicsContext::loopDimFactor);
        {
            juce::Graphics dimmed (dimming);
            dimmed.fillAll (background);
            grid.paint (dimmed, view, frame);
            scrollApron.paint (dimmed, view, frame);
        }
        // A picture passes undimmed: then the areas are drawn plainly and the loop's shade dims them.
        if (dimming.sawUndimmableContent)
        {
            g.fillAll (background);
            grid.paint (g, view, frame);
            scrollApron.paint (g, view, frame);
        }
        else
        {
            loopMarkers.gridPreDimmed = true;
        }
    }
    markPaintStage ("loop dim (pre-dimmed grid)");
}

void RollPainter::paintStages (juce::Graphics& g)
{
    const bool timed = profile.active;
    auto& slots = profile.groupMs;
    shapes.sizeNoteTables ();

    loopMarkers.gridPreDimmed = false;
    {
        juce::Graphics::ScopedSaveState state (g);
        for (const auto& area : loopDimAreas)
            g.excludeClipRegion (area);
        runPass (g, grid);
        runPass (g, scrollApron);
    }
    paintLoopDim (g);

    {
        PaintStageTimer t (&slots[PaintProfile::ghosts], timed);
        // Only other instances give ghosts (this one's own set-aside notes need one to edit).
        if (view.chrome.otherInstances > 0)
            paintOwnerPass (g, OwnerSlot::linkGhosts);
    }
    markPaintStage ("drawLinkedGhostNotes");

    if (! settings.scanOverlayOnTop)
    {
        PaintStageTimer t (&slots[PaintProfile::spectro], timed);
        runPass (g, spectrogram);
        markPaintStage ("drawSpectrogramLayer (under notes)");
    }
    runPass (g, backgroundImage);

    auto runKept = [this, &g] (PassPicture& picture, RollPass& pass, juce::Rectangle<int> area)
    {
        picture.paint (g, pass, view, frame, area);
        if (const char* label = pass.stage ())
            markPaintStage (label);
    };
    const int width = getWidth (), toolRow = geometry.headerToolRowHeight;
    PaintStageTimer headnav (&slots[PaintProfile::headnav], timed);
    runKept (keptPictures.beatNumbers, beatNumbers,
             {0, geometry.headerHeight - geometry.headerTimelineRowHeight, width, geometry.headerTimelineRowHeight});
    if (hasPass (OwnerSlot::playbackHeader))
    {
        frame.settleRowsOf (g, {0.0f, 0.0f, (float) width, (float) toolRow});
        runKept (keptPictures.playbackHeader, *ownerPasses[(size_t) OwnerSlot::playbackHeader], {0, 0, width, toolRow});
    }
    markPaintStage ("drawPlaybackBar");
    runPass (g, timelineBar);
    if (geometry.navBarShown && ! geometry.navBarPoppedOut)
        runKept (keptPictures.navDock, navDock, {0, toolRow - 2, width, geometry.headerNavRowHeight + 4});
    markPaintStage ("drawNavBar");
    runPass (g, loopMarkers);
    runKept (keptPictures.toolIcons, toolIcons, {0, 0, width, toolRow});
    runPass (g, cameraPath);
    headnav.close ();
    runPass (g, leftEdgeShadow);

    if (notesUnderlay.draws ())
        frame.settleBackground ();
    runPass (g, notesUnderlay);
    drawNotes (g);
    frame.settleBackground (); // written with the notes' blend, if there was one
    lastPaintPixelScale = g.getInternalContext ().getPhysicalPixelScaleFactor ();
    markPaintStage ("drawNotes");
    runPass (g, deletePops);

    if (settings.scanOverlayOnTop)
    {
        PaintStageTimer t (&slots[PaintProfile::spectro], timed);
        runPass (g, spectrogram);
        markPaintStage ("drawSpectrogramLayer (over notes)");
    }
    paintOwnerPass (g, OwnerSlot::extractPreview);
    markPaintStage ("drawExtractPreview");
    runPass (g, topEdgeShadow);

    runPass (g, channelOutlines);
    {
        PaintStageTimer t (&slots[PaintProfile::lfo], timed);
        runPass (g, lfoOverlay);
    }
    markPaintStage ("drawLFODepthHandles");

    PaintStageTimer control (&slots[PaintProfile::control], timed);
    markPaintStage ("drawSegmentButtonBar");
    const int height = getHeight ();
    auto rowsBetween = [width, height] (int left, float top, float bottom)
    {
        const int from = juce::jlimit (0, height, (int) std::floor (top)),
                  to = juce::jlimit (from, height, (int) std::ceil (bottom));
        left = juce::jlimit (0, width, left);
        return juce::Rectangle<int> (left, from, width - left, to - from);
    };
    const float s = geometry.uiScale, noteTop = geometry.noteArea ().getY ();
    // The bar's column holds its buttons, the flip's partner and the gear that slide out, and
    // their shadows, from just above the note area down.
    runKept (keptPictures.quickActionBar, quickActionBar,
             rowsBetween ((int) std::floor ((float) width - 90.0f * s) - 12, noteTop - 12.0f, (float) height));
    runPass (g, highlightRect);
    runPass (g, selectionBox);
    runPass (g, repeatSpan);
    runPass (g, pointSelectionBox);
    paintOwnerPass (g, OwnerSlot::freeTransform);
    markPaintStage ("drawFreeTransform");
    paintOwnerPass (g, OwnerSlot::detunePanel);
    markPaintStage ("drawQuickDetune");
    runPass (g, razorLine);
    paintOwnerPass (g, OwnerSlot::brushStroke);
    markPaintStage ("drawBrushPreview");
    paintOwnerPass (g, OwnerSlot::tracePreview);
    markPaintStage ("drawTracePreview");
    // The Stamp's hover target is followed by the pointer handlers, so this stage draws nothing.
    markPaintStage ("drawStampPreview");
    paintOwnerPass (g, OwnerSlot::stampGhosts);
    markPaintStage ("drawCustomStampGhost");
    paintOwnerPass (g, OwnerSlot::stampPanel);
    markPaintStage ("drawStampPanel");
    paintOwnerPass (g, OwnerSlot::brushPanel);
    markPaintStage ("drawBrushPanel");
    runPass (g, playbackCursor);
    runPass (g, strikeLabels);
    if (! view.gestures.dragAuditionNoteIds.empty ())
        runPass (g, dragAuditionOverGrid);
    runPass (g, pitchPointLabels);
    paintOwnerPass (g, modalSlot (ModalPlace::saveAsPattern));
    markPaintStage ("drawSaveStampDialog");
    paintOwnerPass (g, OwnerSlot::pitchPaint);
    markPaintStage ("drawPerformOverlay");
    runPass (g, runner);
    runPass (g, gamepadOverlay);
    if (view.overlays.scanAnalysing || view.overlays.scanOutOfMemory)
        runPass (g, scanBoxes);
    else
        painted.scanCancelRect = {};
    paintOwnerPass (g, OwnerSlot::scanPanel);
    markPaintStage ("drawScanPanel");
    runPass (g, pointerGuides);
    runKept (keptPictures.pianoKeys, pianoKeys, {0, 0, geometry.keysWidth + 2, getHeight ()});
    if (! view.gestures.dragAuditionNoteIds.empty ())
        runPass (g, dragAuditionOnKeys);
    if (isPlaying.load ())
        runPass (g, microPitchTicks);
    runPass (g, keysPitchMarkers);
    markPaintStage ("exprShadowRetired");
    control.close ();

    {
        PaintStageTimer t (&slots[PaintProfile::expr], timed);
        runPass (g, expressionPanel);
    }

    PaintStageTimer dialogs (&slots[PaintProfile::dialogs], timed);
    if (hasPass (OwnerSlot::voiceTrace) && voiceTraceShown)
    {
        frame.settleBackground ();
        paintOwnerPass (g, OwnerSlot::voiceTrace);
    }
    markPaintStage ("drawVoiceTrace");
    {
        // The pills' row along the status strip, and the corner stack's column (its buttons and
        // the Link button's badge) from the Export button down to the strip.
        const float textTop = noteAreaBottom () - 20.0f * s;
        runKept (keptPictures.modePills, modePills,
                 rowsBetween (0, textTop - 4.0f * s - 2.0f, textTop + 20.0f * s + 2.0f));
        const auto corner = rowsBetween ((int) std::floor (geometry.noteArea ().getRight () - 40.0f * s) - 4,
                                         cornerButtonsTop () - 2.0f * s - 4.0f, noteAreaBottom () + 4.0f);
        runKept (keptPictures.exportButton, exportButton, corner);
        if (hasPass (OwnerSlot::imagePanel))
            paintOwnerPass (g, OwnerSlot::imagePanel);
        else
            paintImagePanel (g);
        runKept (keptPictures.cornerButtons, cornerButtons, corner);
    }
    runPass (g, headerTip);
    paintOwnerPass (g, modalSlot (ModalPlace::pitchRangeGuides));
    runPass (g, hoverTip);
    // Nothing in the roll times a hint bubble of its own (the tips are its hints), and the
    // expression gradient's range handles are painted by the Note Design card over the frame.
    paintOwnerPass (g, modalSlot (ModalPlace::colourPicker));
    runPass (g, helpBar);
    paintOwnerPass (g, modalSlot (ModalPlace::designAndExport));
    if (view.chrome.hostBypassed)
        runPass (g, bypassBanner);
    runPass (g, noticeCard);
    runPass (g, holdRing);
    runPass (g, keyboardBanner);
    if (view.panels.shortcutsOverlayOpen)
        runPass (g, shortcutsOverlay);
    runPass (g, dropOverlay);
    paintOwnerPass (g, modalSlot (ModalPlace::preferencesCameraAndScan));
    if (geometry.navBarShown && geometry.navBarPoppedOut)
    {
        runPass (g, navPopup);
        markPaintStage ("drawNavPopup");
    }
    if (hasPass (OwnerSlot::statesPanel))
    {
        if (view.statesPanelShown)
            frame.settleBackground ();
        paintOwnerPass (g, OwnerSlot::statesPanel); // also empties its areas while closed
    }
    if (view.statesPanelShown)
        markPaintStage ("drawStatesPanel");
    paintOwnerPass (g, OwnerSlot::linkPanel);
    if (view.linkPanelShown)
    {
        markPaintStage ("drawLinkPanel");
        // A tip that meets the card is drawn again over it, under the tip's own stage.
        if (painted.headerTipVisible && painted.headerTipRect.intersects (painted.linkPanel))
            headerTip.paint (g, view, frame);
    }
    runPass (g, synthSwapDialog);
    paintOwnerPass (g, OwnerSlot::linkDragPreview); // settles the background itself when it draws
    runPass (g, recArmChip);
    paintOwnerPass (g, OwnerSlot::recArmPanel);
    markPaintStage ("drawRecArmPanel");
    runPass (g, playbackOffsetChip);
    paintOwnerPass (g, modalSlot (ModalPlace::expressionDefaults));
    if (view.mpeRecordModalOpen)
    {
        paintOwnerPass (g, OwnerSlot::recordModal);
        markPaintStage ("drawMpeRecordModal");
    }
    if (view.tuningSnapModalOpen)
    {
        paintOwnerPass (g, OwnerSlot::tuningSnapModal);
        markPaintStage ("drawTuningSnapModal");
    }
    paintOwnerPass (g, modalSlot (ModalPlace::settings));
    markPaintStage ("drawStretchBpmModal");
    if (view.playbackSettingsOpen)
        markPaintStage ("drawPlaybackSettingsModal");
    dialogs.close ();
}

} // namespace quirkstave
