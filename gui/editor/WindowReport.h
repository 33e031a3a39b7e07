#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** x + "," + y + " " + width + "x" + height. */
juce::String formatRect (juce::Rectangle<int> r);

/** The short system report: build, wrapper and host, the processor's audio settings, the audio
    device, the main display. Empty when the editor is gone. Message thread. */
juce::StringArray buildSystemReport (juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> editor);

/** The window report: the editor's geometry and scaling, its parents, the native window chain,
    every display and what the host shows of the editor; lines joined by "\n". Message thread. */
juce::String buildWindowReport (QuirkstaveAudioProcessorEditor& editor);

/** What the host's window can show of the editor, in the editor's coordinates; empty when that
    cannot be told. Message thread. */
juce::Rectangle<int> hostVisibleArea (juce::Component& editor);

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
