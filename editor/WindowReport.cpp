/*
 * Collects the editor's size, scale, peer and display as text and saves it next to the settings.
 * The write path builds the report, adds the two host logs and normalises line endings in memory,
 * then writes a temporary file and swaps it over the target. Nothing touches the old report until
 * that last step.
 */
#include "editor/WindowReport.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"
#include "ui/UiFonts.h"

namespace quirkstave
{

juce::String buildWindowReport (QuirkstaveAudioProcessorEditor& editor)
{
    juce::String text;
    text << "Quirkstave window report\n";
    text << "wrapper " << juce::AudioProcessor::getWrapperTypeDescription (editor.getProcessor ().wrapperType) << "\n";
    text << "editor " << editor.getWidth () << "x" << editor.getHeight () << "  ui_scale "
         << juce::roundToInt (currentUiScale () * 100.0f) << "%\n";
    // An editor that isn't in a window on the desktop has no peer, and the report says so instead
    // of leaving the line out.
    if (auto* peer = editor.getPeer ())
    {
        const auto b = peer->getBounds ();
        text << "peer " << b.getX () << "," << b.getY () << " " << b.getWidth () << "x" << b.getHeight () << "  scale "
             << juce::String (peer->getPlatformScaleFactor (), 3) << "\n";
    }
    else
        text << "peer none\n";
    // The centre decides the display, so a window lying across two screens is reported on the one
    // that holds its middle.
    const auto centre = editor.getScreenBounds ().getCentre ();
    if (const auto* d = juce::Desktop::getInstance ().getDisplays ().getDisplayForPoint (centre))
        text << "display " << d->totalArea.getWidth () << "x" << d->totalArea.getHeight () << "  user "
             << d->userArea.getWidth () << "x" << d->userArea.getHeight () << "  scale " << juce::String (d->scale, 3)
             << "  dpi " << juce::String (d->dpi, 1);
    else
        text << "display none";
    // The text ends without a line feed; windowReportFileText begins its first added line with
    // one.
    return text;
}

juce::String windowReportFileText (const juce::String& report, const juce::String& hostFitLog,
                                   const juce::String& hostScaleCallsLog)
{
    juce::String text = report;
    text << "\nhost_fit " << (hostFitLog.isEmpty () ? juce::String ("none") : hostFitLog);
    text << "\nhost_scale_calls " << (hostScaleCallsLog.isEmpty () ? juce::String ("none") : hostScaleCallsLog);
    text << "\n";
    juce::String out;
    // The 64 extra bytes are only headroom for added carriage returns; the string still grows if
    // there are more.
    out.preallocateBytes ((size_t) text.getNumBytesAsUTF8 () + 64);
    juce::juce_wchar previous = 0;
    for (auto p = text.getCharPointer (); ! p.isEmpty ();)
    {
        const auto c = p.getAndAdvance ();
        // Looks at the preceding source character, so an existing CR LF passes unchanged and isn't
        // doubled. "a\nb\r\nc" becomes "a\r\nb\r\nc", and each of two line feeds in a row gets its
        // own CR.
        if (c == '\n' && previous != '\r')
            out << "\r\n";
        else
            out << juce::String::charToString (c);
        previous = c;
    }
    return out;
}

juce::File windowReportFile ()
{
    return AppSettings::instance ().getSettingsFile ().getParentDirectory ().getChildFile ("window-report.txt");
}

bool writeWindowReport (QuirkstaveAudioProcessorEditor& editor)
{
    const auto target = windowReportFile ();
    const auto text = windowReportFileText (buildWindowReport (editor), editor.hostFitLog, editor.hostScaleCallsLog);
    if (! target.getParentDirectory ().createDirectory ())
        return false;
    // Declared outside the stream's block, so it outlives the stream and can delete its file on
    // every early return.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner block closes the stream before the swap, as Windows may refuse to move a file
        // that is still open.
        juce::FileOutputStream out (temporary.getFile (), 16384);
        if (! out.openedOk ())
            return false;
        // Writes UTF-8 without a byte order mark. The null line-ending argument leaves the CR LF
        // pairs as they were prepared.
        const bool written = out.writeText (text, false, false, nullptr);
        // Buffered bytes can fail as late as this flush, so the status is read after it and not
        // just the result of writeText.
        out.flush ();
        if (! written || out.getStatus ().failed ())
            return false; // the temporary goes with its owner; the old report stays
    }
    if (! temporary.getFile ().existsAsFile ())
        return false;
    // JUCE's replacement retries the move 5 times, 100 ms apart, then removes the temporary.
    return temporary.overwriteTargetFileWithTemporary ();
}

} // namespace quirkstave
