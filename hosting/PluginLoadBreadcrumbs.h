#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** Appends one time-stamped line to "plugin_load_breadcrumbs.log" in the application-data folder:
    what previews and plug-in loads did last, for a report after a crash. A failed write is ignored.
    Any thread but the audio thread. */
void appendPluginLoadBreadcrumb (const juce::String& text);

/** The line as written: "HH:MM:SS text", every lone line feed as a carriage return and line feed. */
juce::String breadcrumbLine (const juce::Time& when, const juce::String& text);

juce::File pluginLoadBreadcrumbFile ();

} // namespace quirkstave
