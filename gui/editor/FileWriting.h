#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** One time-stamped line ("%H:%M:%S  [host] text", CR LF line ends) in
    "plugin_load_breadcrumbs.log"; dropped silently when the log cannot be opened. The folder is
    not created here. Any thread, no lock. */
void appendHostBreadcrumb (const juce::String& text);

/** The breadcrumb log's file. */
juce::File hostBreadcrumbFile ();

} // namespace quirkstave
