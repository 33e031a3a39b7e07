#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** The window report text for an editor: its size, scale, peer and display. Message thread. */
juce::String buildWindowReport (QuirkstaveAudioProcessorEditor& editor);

/** The report file's content: the report, the host's fit and scale-call logs ("none" when
    empty), with every lone line feed written as CR LF. Pure; any thread. */
juce::String windowReportFileText (const juce::String& report, const juce::String& hostFitLog,
                                   const juce::String& hostScaleCallsLog);

/** "window-report.txt" beside "settings.json". */
juce::File windowReportFile ();

/** Writes the file through a checked temporary beside it; a failure keeps the old report.
    Message thread. */
bool writeWindowReport (QuirkstaveAudioProcessorEditor& editor);

} // namespace quirkstave
