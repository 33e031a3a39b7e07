#pragma once

#include "appearance/Theme.h"
#include "settings/AppSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quirkstave::test
{

/** The interface scale, as a plug-in's own setting, for the life of the object. */
class ScopedUiScale
{
public:
    explicit ScopedUiScale (int percent);
    ~ScopedUiScale ();

private:
    bool savedContext = false;
    int savedPercent = -1;
};

/** A skin for the life of the object (0 dark, 1 light). */
class ScopedSkin
{
public:
    explicit ScopedSkin (int index);
    ~ScopedSkin ();

private:
    int saved;
};

/** Runs the message loop for a while (async steps, timers). */
void pumpMessages (int milliseconds);

/** A mouse event at a position in a component, with the left button down. */
juce::MouseEvent leftClickAt (juce::Component& c, juce::Point<float> at);

/** Types a name into the open non-native save chooser, in a folder, and presses its Save button;
    false when no such chooser is open. */
bool answerSaveChooser (const juce::File& folder, const juce::String& name);
/** Names a file in the open non-native open chooser and presses its Open button; false when no
    such chooser is open. */
bool answerOpenChooser (const juce::File& file);

/** A component's repaint requests while the recorder is installed: a whole repaint, or the areas
    asked for. */
struct SeenRepaints
{
    bool whole = false;
    std::vector<juce::Rectangle<int>> areas;
};

/** Installed as a component's cached image (`c.setCachedComponentImage (new RepaintRecorder (seen))`),
    it paints nothing and notes each repaint asked of the component. Message thread. */
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (SeenRepaints& s) : seen (s) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll () override { return seen.whole = true; }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        seen.areas.push_back (area);
        return true;
    }
    void releaseResources () override {}
    SeenRepaints& seen;
};

} // namespace quirkstave::test
