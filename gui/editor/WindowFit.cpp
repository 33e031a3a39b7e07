#include "gui/editor/WindowFit.h"
#include "gui/editor/EditorWindowFit.h"
#include "gui/editor/EditorWiringWindow.h"
#include "gui/editor/WindowParts.h"
#include "gui/hosting/HostedPluginEditor.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"
#include "settings/UiScale.h"

namespace quirkstave
{
namespace windowfit
{
int maxEditorWidth (juce::Rectangle<int> u) noexcept
{
    return u.isEmpty () ? 2000 : juce::jmax (2000, u.getWidth () + 64);
}

int maxEditorHeight (juce::Rectangle<int> u) noexcept
{
    return u.isEmpty () ? 1200 : juce::jmax (1200, u.getHeight () + 64);
}

Limits resizeLimits (std::optional<juce::Rectangle<int>> area, juce::Rectangle<int> u, float s, int wantW,
                     int wantH) noexcept
{
    Limits l;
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

juce::Rectangle<int> boundsAfterFit (juce::Rectangle<int> saved, juce::Rectangle<int> area) noexcept
{
    juce::Rectangle<int> r;
    if (saved.getWidth () > 0 && saved.getHeight () > 0 && saved.getWidth () < area.getWidth () - 8
        && saved.getHeight () < area.getHeight () - 8)
        r = saved;
    else
        r = juce::Rectangle<int> (juce::jmin (area.getWidth () - 120, 1280), juce::jmin (area.getHeight () - 120, 860))
                .withCentre (area.getCentre ());
    const int w = juce::jmin (r.getWidth (), area.getWidth ()), h = juce::jmin (r.getHeight (), area.getHeight ());
    const int x = juce::jlimit (area.getX (), area.getX () + juce::jmax (area.getWidth () - w, 0), r.getX ());
    const int y = juce::jlimit (area.getY (), area.getY () + juce::jmax (area.getHeight () - h, 0), r.getY ());
    return {x, y, w, h};
}
} // namespace windowfit

namespace
{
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

EditorWindowFit::EditorWindowFit (Parts p) : parts (std::move (p)) {}

void EditorWindowFit::toggleFitMode ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    parts.noteRequest ("toggleFitMode");
    auto* window = dynamic_cast<juce::DocumentWindow*> (parts.window.getTopLevelComponent ());
    if (! parts.standalone || window == nullptr)
        return;
    auto& fit = fitState;
    const auto* display = displayHolding (window->getScreenBounds ());
    if (! fullscreen)
    {
        if (! fit.boundsSaved)
        {
            fit.saved = window->getBounds ();
            fit.boundsSaved = true;
        }
        const auto area = display != nullptr ? display->totalArea : displayUnion ();
        const auto raise = [&area] (juce::ComponentBoundsConstrainer* c)
        {
            if (c == nullptr)
                return;
            c->setSizeLimits (juce::jmax (0, c->getMinimumWidth ()), juce::jmax (0, c->getMinimumHeight ()),
                              juce::jmax (c->getMaximumWidth (), area.getWidth () + 64),
                              juce::jmax (c->getMaximumHeight (), area.getHeight () + 64));
        };
        raise (parts.window.getConstrainer ());
        raise (window->getConstrainer ());
        // Set first: the layouts the frame's changes cause must not store their sizes as the sketch's.
        fullscreen = true;
        window->setUsingNativeTitleBar (false);
        fit.resizable = window->isResizable ();
        window->setResizable (false, false);
        if (parts.grip != nullptr)
            parts.grip->setVisible (false);
        fit.titleBarHeight = window->getTitleBarHeight ();
        window->setTitleBarHeight (0);
        window->setBounds (area.expanded (1));
        parts.window.resized ();
        parts.fullscreenButton.repaint ();
        return;
    }

    if (display != nullptr
        && (window->getWidth () < display->totalArea.getWidth () - 40
            || window->getHeight () < display->totalArea.getHeight () - 40))
    {
        // Full screen was left some other way: come back to it, and forget the bounds it kept.
        fullscreen = false;
        toggleFitMode ();
        fit.boundsSaved = false;
        return;
    }
    fullscreen = false;
    window->setTitleBarHeight (fit.titleBarHeight);
    window->setResizable (fit.resizable, false);
    if (parts.grip != nullptr)
        parts.grip->setVisible (true);
    window->setUsingNativeTitleBar (true);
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
    parts.window.resized ();
    parts.fullscreenButton.repaint ();
}

void EditorWindowFit::setResizeLimits (int wantWidth, int wantHeight)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto* display = displayHolding (parts.window.getScreenBounds ());
    std::optional<juce::Rectangle<int>> usable;
    if (display != nullptr)
        usable = display->userArea;
    const auto l = windowfit::resizeLimits (usable, displayUnion (), currentUiScale (), wantWidth, wantHeight);
    parts.window.setResizeLimits (l.minWidth, l.minHeight, l.maxWidth, l.maxHeight);
}

void EditorWindowFit::fitToDisplay ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (fullscreen)
        return;
    auto& w = parts.window;
    const auto* c = w.getConstrainer ();
    fitWindowToDisplay (w, w.getWidth (), w.getHeight (), c != nullptr ? c->getMinimumWidth () : 320,
                        c != nullptr ? c->getMinimumHeight () : 240, 8, parts.standalone);
}

void EditorWindowFit::fitToPlugin ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    parts.noteRequest ("fitWindowToPlugin");
    if (fullscreen)
        return;
    auto& view = parts.synthView;
    auto* plugin = view.getPluginEditor ();
    if (plugin == nullptr || view.isFloating ())
    {
        parts.setEditorResizeLimits (0, 0);
        parts.window.setSize (1400, 850);
        parts.fitEditorWindow ();
        return;
    }
    parts.growToHostedEditor ();
}

void EditorWindowFit::growToHostedEditor ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& view = parts.synthView;
    auto& w = parts.window;
    if (fullscreen || view.getPluginEditor () == nullptr || view.isFloating ())
        return;
    const auto* display = displayHolding (w.getScreenBounds ().withSizeKeepingCentre (1, 1));
    PluginFitInputs in;
    in.pluginSize = view.getPluginEditorSize ();
    in.editorSize = {w.getWidth (), w.getHeight ()};
    in.synthViewSize = {view.getWidth (), view.getHeight ()};
    in.displayScale = display != nullptr ? display->scale : 1.0;
    in.uiScalePercent = AppSettings::instance ().uiScalePercent ();
    if (display != nullptr)
        in.userArea = display->userArea;
    const auto size = windowSizeForPlugin (in);
    if (! size)
        return;
    parts.setEditorResizeLimits (size->x, size->y);
    if (size->x == w.getWidth () && size->y == w.getHeight ())
        w.resized ();
    else
        w.setSize (size->x, size->y);
    parts.fitEditorWindow ();
}

void EditorWindowFit::keepFullscreenBounds ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* top = parts.window.getTopLevelComponent ();
    if (! fullscreen || top == nullptr || top == &parts.window)
        return;
    // The display holding the largest part of the window.
    const auto bounds = top->getScreenBounds ();
    const juce::Displays::Display* best = nullptr;
    int bestArea = 0;
    for (const auto& d : juce::Desktop::getInstance ().getDisplays ().displays)
    {
        const auto part = d.totalArea.getIntersection (bounds);
        if (const int a = part.getWidth () * part.getHeight (); a > bestArea)
            best = &d, bestArea = a;
    }
    if (best == nullptr)
        return;
    const auto wanted = best->totalArea.expanded (1);
    if (top->getBounds () != wanted)
        top->setBounds (wanted);
}

void EditorWindowFit::postFullscreenRefit ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // This part lives exactly as long as its window.
    juce::Component::SafePointer<juce::Component> safe (&parts.window);
    juce::MessageManager::callAsync (
        [safe, this]
        {
            if (safe != nullptr)
                keepFullscreenBounds ();
        });
}

void EditorWindowFit::beginSynthDrag ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    parts.noteRequest ("beginSynthDrag");
    parts.dragFlush.stopTimer ();
    auto* top = parts.window.getTopLevelComponent ();
    synthDrag.active = top != nullptr && top != &parts.window; // a plug-in's host window is not ours to move
    if (synthDrag.active)
        synthDrag.start = top->getPosition ();
}

void EditorWindowFit::dragSynth (int dx, int dy)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    parts.noteRequest ("dragSynth " + juce::String (dx) + " " + juce::String (dy));
    auto* top = parts.window.getTopLevelComponent ();
    if (! synthDrag.active || top == nullptr || top == &parts.window || fullscreen)
        return;
    top->setTopLeftPosition (synthDrag.start + juce::Point<int> (dx, dy));
}

void EditorWindowFit::endSynthDrag ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    parts.noteRequest ("endSynthDrag");
    parts.dragFlush.stopTimer ();
    synthDrag = {};
}

} // namespace quirkstave
