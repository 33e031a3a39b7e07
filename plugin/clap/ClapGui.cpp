#include "plugin/clap/ClapPlugin.h"

#include <clap/ext/gui.h>

namespace quirkstave::clap
{
// The editor is embedded into the host's X11 window; JUCE's XEmbed does the rest. Main thread.

bool ClapPlugin::guiCreate (const char* api, bool floating)
{
    if (processor == nullptr || api == nullptr || std::strcmp (api, CLAP_WINDOW_API_X11) != 0 || floating)
        return false;
    if (editor != nullptr)
        return true;
    editor.reset (processor->createEditorIfNeeded ());
    return editor != nullptr;
}

void ClapPlugin::guiDestroy ()
{
    if (editor == nullptr)
        return;
    editor->setVisible (false);
    if (editor->isOnDesktop ())
        editor->removeFromDesktop ();
    // The editor tells the processor it is going as it is deleted.
    editor.reset ();
}

namespace
{
// Far past any display's; a scale beyond them (1e300, 1e-300) would take sizes past what an int
// holds or to nothing.
constexpr double smallestScale = 0.25, largestScale = 8.0;
// The most pixels a side the host may ask of the editor, whatever its own limits say.
constexpr double largestSide = 32768.0;

int unscaled (uint32_t pixels, double scale) noexcept
{
    return (int) std::lround (juce::jlimit (0.0, largestSide, (double) pixels / scale));
}
} // namespace

bool ClapPlugin::guiSetScale (double scale)
{
    if (! (scale >= smallestScale && scale <= largestScale))
        return false;
    guiScale = scale;
    if (editor != nullptr)
        editor->setScaleFactor ((float) scale);
    return true;
}

bool ClapPlugin::guiGetSize (uint32_t* width, uint32_t* height)
{
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;
    *width = (uint32_t) juce::roundToInt (editor->getWidth () * guiScale);
    *height = (uint32_t) juce::roundToInt (editor->getHeight () * guiScale);
    return true;
}

bool ClapPlugin::guiCanResize ()
{
    return editor != nullptr && editor->isResizable ();
}

bool ClapPlugin::guiAdjustSize (uint32_t* width, uint32_t* height)
{
    if (editor == nullptr || width == nullptr || height == nullptr || ! editor->isResizable ())
        return false;
    int w = unscaled (*width, guiScale), h = unscaled (*height, guiScale);
    if (auto* c = editor->getConstrainer ())
    {
        w = juce::jlimit (c->getMinimumWidth (), c->getMaximumWidth (), w);
        h = juce::jlimit (c->getMinimumHeight (), c->getMaximumHeight (), h);
    }
    *width = (uint32_t) juce::roundToInt (w * guiScale);
    *height = (uint32_t) juce::roundToInt (h * guiScale);
    return true;
}

bool ClapPlugin::guiSetSize (uint32_t width, uint32_t height)
{
    if (editor == nullptr)
        return false;
    uint32_t w = width, h = height;
    if (editor->isResizable ())
        guiAdjustSize (&w, &h);
    editor->setSize (unscaled (w, guiScale), unscaled (h, guiScale));
    return true;
}

bool ClapPlugin::guiSetParent (unsigned long window)
{
    if (editor == nullptr || window == 0)
        return false;
    editor->setVisible (false);
    editor->addToDesktop (0, reinterpret_cast<void*> (window));
    return true;
}

bool ClapPlugin::guiShow (bool visible)
{
    if (editor == nullptr)
        return false;
    editor->setVisible (visible);
    return true;
}
} // namespace quirkstave::clap
