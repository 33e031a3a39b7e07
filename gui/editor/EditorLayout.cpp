/*
 * Places the window's children for its current size and answers the pointer on the window itself.
 * A layout pass runs from top to bottom: the overlays are fitted, the header settles its height,
 * and the height left over goes to the update banner, the playlist and the roll, whose area the
 * synth views share. The hint line and the mixer panel have placement methods of their own, which
 * the pass calls once the geometry they depend on is known.
 */
#include "gui/app/RoutingDialog.h"
#include "gui/editor/EditorFileCommands.h"
#include "gui/editor/EditorMidiSettings.h"
#include "gui/editor/EditorWindowFit.h"
#include "gui/editor/OutputModeCallout.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/SketchOpenDialog.h"
#include "gui/editor/SynthQuickStartCard.h"
#include "gui/editor/WindowPlacement.h"
#include "gui/kit/UiFonts.h"
#include "gui/online/WhatsNewDialog.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/ThreadContract.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchDocumentState.h"
#include "services/online/OpenInBrowser.h"
#include "settings/AppSettings.h"

namespace quirkstave
{
// Entries may be null, so both callers test them. An overlay listed here is stretched over the
// window by resized and counts as modal while it is visible.
std::array<juce::Component*, 5> QuirkstaveAudioProcessorEditor::heldWindowOverlays () const noexcept
{
    return {midiSettings->getDialog (), files->getSketchOpenDialog (), audioExport.renderProgressModal.get (),
            audioExport.renderResultModal.get (), audioExport.scanEntryModal.get ()};
}

bool QuirkstaveAudioProcessorEditor::isModalOverlayShowing () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (modals.isShowing () || whatsNewDialog != nullptr)
        return true;
    // These overlays can exist while hidden, so existence is not enough, unlike for the What's New
    // dialog above.
    for (const auto* overlay : heldWindowOverlays ())
        if (overlay != nullptr && overlay->isVisible ())
            return true;
    return false;
}

void QuirkstaveAudioProcessorEditor::resized ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const int W = getWidth (), H = getHeight ();
    const float s = currentUiScale ();
    auto px = [] (float v) { return (int) v; };

    modals.fitToWindow ();
    quickStart->fitToWindow ();
    for (auto* overlay : heldWindowOverlays ())
        if (overlay != nullptr)
            overlay->setBounds (getLocalBounds ());

    const bool fullScreen =
        windowFit->isFullscreen () || (isOnDesktop () && getPeer () != nullptr && getPeer ()->isFullScreen ());
    // Only the roll view's size is kept, and only from 600 by 400 upwards outside full screen, so
    // a synth view or a screen-filling window does not replace it.
    if (activeTab == pianoRoll && W >= 600 && H >= 400 && ! fullScreen)
    {
        const juce::ScopedLock sl (processorPtr->sketchDoc.viewStateLock);
        processorPtr->getParts ().getEditorHandOver ().editorViewState.editorW = W;
        processorPtr->getParts ().getEditorHandOver ().editorViewState.editorH = H;
    }

    const auto& hp = header.layout ();

    // Rows below the header.
    const int hh = hp.headerHeight;
    // y is the next free row and r the height left. Each row below adds to y what it takes from r,
    // so y + r stays equal to H.
    int y = hh, r = H - hh;
    if (whatsNewDialog != nullptr)
        whatsNewDialog->setBounds (getLocalBounds ());
    if (updateBanner.isVisible ())
    {
        const int h = juce::jmin (r, px (26.0f * s));
        updateBanner.setBounds (0, y, W, h);
        // A gap of up to 4 follows the banner: at scale 1 it takes 30 of 500 free pixels, but 27
        // when just 27 are left.
        const int step = h + juce::jmin (r - h, 4);
        y += step;
        r -= step;
    }
    if (playlistView.isVisible ())
    {
        const int h = playlistRowHeight (playlistView.getTrackCount (), r, s);
        playlistView.setBounds (0, y, W, h);
        y += h;
        r -= h;
    }
    roll.setBounds (0, y, W, r);
    // The hint line lies where the roll offers it, in the roll's coordinates: it moves with the roll.
    positionStatusBar ();
    statusBar.toFront (false);

    // The synth views lie over the same area as the roll; the mapping strip and the automation
    // panel take their room from them, not from the roll.
    int synthTop = y, synthHeight = r;
    if (mappingStrip.isVisible ())
    {
        const int h = juce::jmin (r, px (40.0f * s));
        mappingStrip.setBounds (0, y, W, h);
        synthTop += h;
        synthHeight -= h;
    }
    else
        mappingStrip.setBounds ({});

    int sideWidth = 0;
    if (automationPanel.isVisible ())
    {
        // An open panel is 196 wide and a closed one 30, times the scale: 294 and 45 at 1.5. The
        // window's width is the limit, so the views beside it do not get a negative width.
        sideWidth =
            juce::jmin (W, (int) std::lround (s * (AppSettings::instance ().automationPanelOpen ? 196.0f : 30.0f)));
        automationPanel.setBounds (0, synthTop, sideWidth, synthHeight);
    }
    else
        automationPanel.setBounds ({});

    // Grows with the scale but does not shrink below 28: 42 at 1.5, still 28 at 0.75.
    const int chrome = juce::jmax (28, (int) std::lround (28.0f * s));
    hostedView.chromeWidth = hostedView.chromeHeight = chrome;
    hostedView.setBounds (sideWidth, synthTop, W - sideWidth, synthHeight);
    synthShell.setBounds (sideWidth, synthTop, W - sideWidth, synthHeight);

    placeMixerPanel ();

    if (grips[0] != nullptr)
        grips[0]->setBounds (W - 18, H - 18, 18, 18);
}

void QuirkstaveAudioProcessorEditor::positionStatusBar ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // No room offered means no hint line. It is only hidden here, not shown again.
    if (statusAnchor.getWidth () < 1 || statusAnchor.getHeight () < 1)
    {
        statusBar.setVisible (false);
        return;
    }
    const float s = currentUiScale ();
    const int barH = (int) (22.0f * s), lift = (int) (20.0f * s);
    const int x = roll.getX () + statusAnchor.getX ();
    // The bar's lowest barH pixels are centred in the anchor and the lift is extra height above
    // them. At scale 1, in an anchor 30 high, the bar starts 16 above the anchor and is 42 high.
    const int y = roll.getY () + statusAnchor.getY () + (statusAnchor.getHeight () - barH) / 2 - lift;
    statusBar.setBounds (x, y, juce::jmax ((int) (100.0f * s), statusAnchor.getWidth ()), barH + lift);
    // The window's middle in the bar's own coordinates: 500 for a window 1200 wide with the bar at
    // x 100.
    statusBar.centreX = (float) getWidth () * 0.5f - (float) x;
}

void QuirkstaveAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (header.setLogoLinkHovered (e.position))
        setMouseCursor (header.isLogoLinkHovered () ? juce::MouseCursor::PointingHandCursor
                                                    : juce::MouseCursor::NormalCursor);
}

void QuirkstaveAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The order decides who gets a click: a shown quick-start card takes all of them, then comes
    // the callout's close box, and the mark's link last.
    if (quickStart->isShown ())
    {
        handleQuickStartClick (e.position);
        return;
    }
    if (callout->isOnCloseBox (e.position))
    {
        dismissPillCallout ();
        return;
    }
    if (header.getLogoLinkBounds ().contains (e.position))
        openInBrowser ("https://corvantis.com/quirkstave");
}

void QuirkstaveAudioProcessorEditor::placeMixerPanel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& settings = AppSettings::instance ();
    mixerPanel.setBounds (mixerPanelBounds (getWidth (), getHeight (), mixerPanel.preferredHeight (),
                                            settings.mixerPanelX, settings.mixerPanelY, currentUiScale ()));
}

} // namespace quirkstave
