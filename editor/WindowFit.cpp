/*
 * Works out how large the editor may be and where its window goes, for ordinary resizing, for full
 * screen and for a hosted plug-in's view. The arithmetic sits in pure functions that take
 * rectangles, and the editor's methods feed them the current displays and apply the results. The
 * full screen flag ties the methods together: while it is set, the fitting methods return at once
 * and only the full screen refit moves the window. Entering full screen stores the window's
 * bounds, frame height and resizability, and leaving it puts them back.
 */
#include "editor/WindowFit.h"
#include "editor/EditorWiringWindow.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"

namespace quirkstave
{
namespace windowfit
{
// At least 2000, or the displays' joint width plus 64: 2560 gives 2624, while 1920 gives 1984 and
// so stays at 2000. An empty rectangle means the displays are unknown.
int maxEditorWidth (juce::Rectangle<int> u) noexcept
{
    return u.isEmpty () ? 2000 : juce::jmax (2000, u.getWidth () + 64);
}

int maxEditorHeight (juce::Rectangle<int> u) noexcept
{
    return u.isEmpty () ? 1200 : juce::jmax (1200, u.getHeight () + 64);
}

// The minimum follows the UI scale but yields to a small display. At scale 1.5 the wish is 900 x
// 600; on an 800 x 560 area it becomes 800 x 520, the height leaving 40 free. The maximum makes
// room for a wanted size plus 200, so a wanted width of 2800 gives at least 3000, and 0 means no
// wish.
Limits resizeLimits (std::optional<juce::Rectangle<int>> area, juce::Rectangle<int> u, float s, int wantW,
                     int wantH) noexcept
{
    Limits l;
    // An unknown or implausibly small area is ignored, and the minimum then depends on the scale
    // alone.
    if (! area.has_value () || area->getWidth () <= 200 || area->getHeight () <= 200)
    {
        l.minWidth = (int) (600.0f * s);
        l.minHeight = (int) (400.0f * s);
    }
    else
    {
        l.minWidth = juce::jmax ((int) juce::jmin ((float) area->getWidth (), 600.0f * s), 320);
        l.minHeight = juce::jmax ((int) juce::jmin ((float) area->getHeight () - 40.0f, 400.0f * s), 240);
    }
    l.maxWidth = juce::jmax (maxEditorWidth (u), wantW > 0 ? wantW + 200 : 0);
    l.maxHeight = juce::jmax (maxEditorHeight (u), wantH > 0 ? wantH + 200 : 0);
    return l;
}

// Keeps the saved bounds only if they are more than 8 smaller than the area both ways. In a 1920 x
// 1040 area at the origin, 1900 x 1000 is kept, while 1920 x 1040 is replaced by 1280 x 860
// centred at (320, 90). An empty saved rectangle takes the same default.
juce::Rectangle<int> boundsAfterFit (juce::Rectangle<int> saved, juce::Rectangle<int> area) noexcept
{
    juce::Rectangle<int> r;
    if (saved.getWidth () > 0 && saved.getHeight () > 0 && saved.getWidth () < area.getWidth () - 8
        && saved.getHeight () < area.getHeight () - 8)
        r = saved;
    else
        r = juce::Rectangle<int> (juce::jmin (area.getWidth () - 120, 1280), juce::jmin (area.getHeight () - 120, 860))
                .withCentre (area.getCentre ());
    // Size is cut before position, so the position's range is computed from the final size. A kept
    // rectangle at x = -300 moves to the area's left edge.
    const int w = juce::jmin (r.getWidth (), area.getWidth ()), h = juce::jmin (r.getHeight (), area.getHeight ());
    const int x = juce::jlimit (area.getX (), area.getX () + juce::jmax (area.getWidth () - w, 0), r.getX ());
    const int y = juce::jlimit (area.getY (), area.getY () + juce::jmax (area.getHeight () - h, 0), r.getY ());
    return {x, y, w, h};
}
} // namespace windowfit

namespace
{
// Displays without a size are skipped. The result is empty if none remains, which the maximum
// functions above accept.
juce::Rectangle<int> displayUnion ()
{
    juce::Rectangle<int> u;
    for (const auto& d : juce::Desktop::getInstance ().getDisplays ().displays)
        if (d.totalArea.getWidth () > 0 && d.totalArea.getHeight () > 0)
            u = u.isEmpty () ? d.totalArea : u.getUnion (d.totalArea);
    return u;
}

const juce::Displays::Display* displayHolding (juce::Rectangle<int> bounds)
{
    return juce::Desktop::getInstance ().getDisplays ().getDisplayForRect (bounds);
}
} // namespace

// Enters or leaves full screen according to the flag, and does nothing in a plug-in, where the
// window belongs to the host.
void QuirkstaveAudioProcessorEditor::toggleFitMode ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteRequest ("toggleFitMode");
    auto* window = dynamic_cast<juce::DocumentWindow*> (getTopLevelComponent ());
    if (! isStandaloneWrapper () || window == nullptr)
        return;
    auto& fit = fitState;
    const auto* display = displayHolding (window->getScreenBounds ());
    if (! fullscreen)
    {
        // Bounds already stored are not overwritten. This matters when the method calls itself
        // below to re-enter full screen, as the window's current bounds are not the ones to keep.
        if (! fit.boundsSaved)
        {
            fit.saved = window->getBounds ();
            fit.boundsSaved = true;
        }
        const auto area = display != nullptr ? display->totalArea : displayUnion ();
        // Only raises the maxima, so wider limits and the minima stay. With a 2560-wide display a
        // maximum of 2000 becomes 2624, which leaves room for the window's extra border unit on
        // each side.
        const auto raise = [&area] (juce::ComponentBoundsConstrainer* c)
        {
            if (c == nullptr)
                return;
            c->setSizeLimits (juce::jmax (0, c->getMinimumWidth ()), juce::jmax (0, c->getMinimumHeight ()),
                              juce::jmax (c->getMaximumWidth (), area.getWidth () + 64),
                              juce::jmax (c->getMaximumHeight (), area.getHeight () + 64));
        };
        raise (getConstrainer ());
        raise (window->getConstrainer ());
        // Set first: the layouts the frame's changes cause must not store their sizes as the sketch's.
        fullscreen = true;
        window->setUsingNativeTitleBar (false);
        // Read before the next line switches resizing off, or leaving full screen would restore
        // false.
        fit.resizable = window->isResizable ();
        window->setResizable (false, false);
        if (grips[0] != nullptr)
            grips[0]->setVisible (false);
        // Must follow the switch away from the native title bar, since JUCE reports a height of 0
        // while that is in use, and must come before the height is set to 0.
        fit.titleBarHeight = window->getTitleBarHeight ();
        window->setTitleBarHeight (0);
        // One unit beyond the display on each side: 1920 x 1080 at the origin becomes 1922 x 1082
        // at (-1, -1).
        window->setBounds (area.expanded (1));
        resized ();
        header.fullscreenButton.repaint ();
        return;
    }

    // The flag says full screen, but a window over 40 short of the display in either direction is
    // not. On a 1920-wide display that means narrower than 1880.
    if (display != nullptr
        && (window->getWidth () < display->totalArea.getWidth () - 40
            || window->getHeight () < display->totalArea.getHeight () - 40))
    {
        // Full screen was left some other way: come back to it, and forget the bounds it kept.
        fullscreen = false;
        // With the flag cleared, this call takes the entering branch and returns, so it nests only
        // once. Dropping the stored bounds afterwards means the next exit uses the centred default
        // size.
        toggleFitMode ();
        fit.boundsSaved = false;
        return;
    }
    fullscreen = false;
    window->setTitleBarHeight (fit.titleBarHeight);
    window->setResizable (fit.resizable, false);
    if (grips[0] != nullptr)
        grips[0]->setVisible (true);
    window->setUsingNativeTitleBar (true);
    // Leaving fits the window into the user area, which excludes taskbars and docks, whereas
    // entering covered the whole display.
    const auto area = display != nullptr ? display->userArea : displayUnion ();
    const auto bounds = windowfit::boundsAfterFit (fit.boundsSaved ? fit.saved : juce::Rectangle<int> (), area);
    fit.boundsSaved = false;
    window->setBounds (bounds);
    // The window system may move a window back once it has a frame again: set the bounds once more.
    juce::Component::SafePointer<juce::Component> safe (window);
    juce::MessageManager::callAsync (
        [safe, bounds]
        {
            if (safe != nullptr && safe->getBounds () != bounds)
                safe->setBounds (bounds);
        });
    resized ();
    header.fullscreenButton.repaint ();
}

// With no display found, the optional stays empty and the minimum comes from the UI scale alone.
void QuirkstaveAudioProcessorEditor::setEditorResizeLimits (int wantWidth, int wantHeight)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto* display = displayHolding (getScreenBounds ());
    std::optional<juce::Rectangle<int>> usable;
    if (display != nullptr)
        usable = display->userArea;
    const auto l = windowfit::resizeLimits (usable, displayUnion (), uiScaleFactor (), wantWidth, wantHeight);
    setResizeLimits (l.minWidth, l.minHeight, l.maxWidth, l.maxHeight);
}

void QuirkstaveAudioProcessorEditor::fitEditorWindow ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (fullscreen)
        return;
    const auto* c = getConstrainer ();
    // The fallback minimum of 320 x 240 equals the floors used for the resize limits.
    fitWindowToDisplay (*this, getWidth (), getHeight (), c != nullptr ? c->getMinimumWidth () : 320,
                        c != nullptr ? c->getMinimumHeight () : 240, 8, isStandaloneWrapper ());
}

void QuirkstaveAudioProcessorEditor::fitWindowToPlugin ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteRequest ("fitWindowToPlugin");
    if (fullscreen)
        return;
    auto* plugin = hostedView.getPluginEditor ();
    if (plugin == nullptr || hostedView.isFloating ())
    {
        // Limits without a wanted size come first, so those kept for a plug-in's view no longer
        // apply. The fixed size may exceed a small display, which the fit that follows deals with.
        updateResizeLimits (0, 0);
        setSize (1400, 850);
        fitEditorWindow ();
        return;
    }
    growToHostedEditor ();
}

void QuirkstaveAudioProcessorEditor::growToHostedEditor ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (fullscreen || hostedView.getPluginEditor () == nullptr || hostedView.isFloating ())
        return;
    // Shrinking the bounds to one unit picks the display under the window's centre instead of the
    // one it overlaps most.
    const auto* display = displayHolding (getScreenBounds ().withSizeKeepingCentre (1, 1));
    PluginFitInputs in;
    in.pluginSize = hostedView.getPluginEditorSize ();
    in.editorSize = {getWidth (), getHeight ()};
    in.synthViewSize = {hostedView.getWidth (), hostedView.getHeight ()};
    in.displayScale = display != nullptr ? display->scale : 1.0;
    in.uiScalePercent = AppSettings::instance ().uiScalePercent ();
    if (display != nullptr)
        in.userArea = display->userArea;
    const auto size = windowSizeForPlugin (in);
    if (! size)
        return;
    // The limits are widened before the size is set, so the new size already lies within them.
    updateResizeLimits (size->x, size->y);
    // Setting an unchanged size does not trigger a layout, so it is run by hand: the hosted view
    // may need one even then.
    if (size->x == getWidth () && size->y == getHeight ())
        resized ();
    else
        setSize (size->x, size->y);
    fitEditorWindow ();
}

void QuirkstaveAudioProcessorEditor::keepFullscreenBounds ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* top = getTopLevelComponent ();
    if (! fullscreen || top == nullptr || top == this)
        return;
    // The display holding the largest part of the window.
    const auto bounds = top->getScreenBounds ();
    const juce::Displays::Display* best = nullptr;
    int bestArea = 0;
    for (const auto& d : juce::Desktop::getInstance ().getDisplays ().displays)
    {
        const auto part = d.totalArea.getIntersection (bounds);
        // The strict comparison keeps the first display on a tie. A window overlapping no display
        // leaves this null, and its bounds stay as they are.
        if (const int a = part.getWidth () * part.getHeight (); a > bestArea)
            best = &d, bestArea = a;
    }
    if (best == nullptr)
        return;
    const auto wanted = best->totalArea.expanded (1);
    if (top->getBounds () != wanted)
        top->setBounds (wanted);
}

void QuirkstaveAudioProcessorEditor::postFullscreenRefit ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (this);
    // Runs once the current message is done. The weak pointer covers an editor deleted meanwhile,
    // and the called method checks the flag again, so leaving full screen in between makes this a
    // no-op.
    juce::MessageManager::callAsync (
        [safe]
        {
            if (auto* e = safe.getComponent ())
                e->keepFullscreenBounds ();
        });
}

} // namespace quirkstave
