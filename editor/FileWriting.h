#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** Puts a finished file at its final place so that the target is never seen half-written: the
    source is copied to a sibling named after the target with ".tmp-" and 32 random hex digits,
    every write, the flush, the sync to disk and the close are checked, and only then is the
    sibling renamed over the target. Missing folders are created. False on any failure, with
    the target untouched and the sibling removed. Every call writes, whatever the target holds.
    Any thread; touches only the two files. */
bool writeFileAtomically (const juce::File& source, const juce::File& target);

/** The sibling name a call uses: the target's name + ".tmp-" + 32 hex digits of a new UUID. */
juce::File atomicCopyTemporaryFor (const juce::File& target);

/** One time-stamped line ("%H:%M:%S  [host] text", CR LF line ends) in
    "plugin_load_breadcrumbs.log"; dropped silently when the log cannot be opened. The folder is
    not created here. Any thread, no lock. */
void appendHostBreadcrumb (const juce::String& text);

/** The breadcrumb log's file. */
juce::File hostBreadcrumbFile ();

} // namespace quirkstave
