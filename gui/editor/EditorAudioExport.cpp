/*
 * Renders the notes to an audio file in the background, either for export or as a new scan layer.
 * exportAudio settles the user's range and calls startAudioExportRender, which checks the synth,
 * gathers options and notes on the message thread and starts the job. finishAudioExport then
 * tidies up and either adds the layer or shows a result card, from which the file can be copied
 * elsewhere. The job and the finish step share their counts through one small object, and
 * cancelling sets a flag that the finish step also reads.
 */
#include "gui/editor/EditorSynthLoads.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "hosting/SynthHost.h"
#include "scan/AudioLayerSet.h"

#include "gui/editor/EditorFileCommands.h"
#include "gui/editor/RenderedAudio.h"
#include "gui/editor/ScanEntryCard.h"
#include "gui/kit/DeferredRemoval.h"
#include "model/ChopExpansion.h"
#include "model/ThreadContract.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/TransportAndPreview.h"
#include "scan/OfflineRender.h"
#include "settings/AppSettings.h"
#include "settings/AtomicFile.h"

#include <cmath>

namespace quirkstave
{

namespace
{
void purgeOldExports (const juce::File& folder)
{
    const auto now = juce::Time::getCurrentTime ();
    // The pattern matches the names that startAudioExportRender gives its temporary exports, and
    // subfolders are not searched. 604800000 ms are 7 days, so an export stays available for a
    // week after it was last written.
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "Quirkstave_render_*"))
        if ((now - f.getLastModificationTime ()).inMilliseconds () > 604800000)
            f.deleteFile ();
}

juce::String instrumentLabel (QuirkstaveAudioProcessor& p, bool hosted)
{
    // The built-in synth has no case of its own and keeps this default. The time tells renders of
    // one instrument apart, as in "Kit 14:05".
    juce::String name = "Synth";
    if (hosted)
        name = p.getParts ().getSynthHost ().getPluginName ();
    else
        switch (p.getInstrumentMode ())
        {
            case InstrumentMode::sampler:
                name = "Sampler";
                break;
            case InstrumentMode::kit:
                name = "Kit";
                break;
            case InstrumentMode::soundFont:
                name = "SF Loader";
                break;
            default:
                break;
        }
    return name + " " + juce::Time::getCurrentTime ().formatted ("%H:%M");
}

void noSynthBox ()
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Export Audio",
                                            "No synth loaded. Load a synth, built-in synth, or sampler first to "
                                            "render audio.");
}
} // namespace

std::pair<double, double> QuirkstaveAudioProcessorEditor::renderRangeBeats (int kind)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Kind 2 is the selection. When nothing is selected, or the selection has no length, it falls
    // through to the notes' whole bars, as kind 0 does; kind 1 asks for the timeline.
    if (kind == 2)
    {
        double lo = 0.0, hi = 0.0;
        if (roll.selectedNotesRange (lo, hi) && lo < hi)
            return {lo, hi};
    }
    return {0.0, wholeTrackBeats (kind == 1)};
}

double QuirkstaveAudioProcessorEditor::wholeTrackBeats (bool useTimeline)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A length of 100000 beats or more counts as unbounded, and the notes' bars are used instead.
    if (useTimeline)
        if (const double timeline = loops::timelineLengthBeats (loop, transport.facts ()); timeline < 100000.0)
            return timeline;
    double last = 0.0;
    for (const auto& n : processorPtr->collectExportNotes ())
        last = juce::jmax (last, n.start + n.len);
    const auto [numerator, denominator] = processorPtr->getTimeSignature ();
    const double bar = juce::jmax (1, numerator) * 4.0 / juce::jmax (1, denominator);
    // Rounds the last note's end up to a full bar, with at least four bars. In 4/4, an end at beat
    // 17 gives 20 and an end at beat 5 gives 16; in 6/8 a bar is 3 beats. The 1e-9 keeps a
    // rounding error just past a bar line from adding an empty bar.
    return juce::jmax (std::ceil (last / bar - 1e-9) * bar, 4.0 * bar);
}

void QuirkstaveAudioProcessorEditor::exportAudio ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (renderRunning.load ())
    {
        roll.showNotice ("A render is already running", "Wait for it to finish or cancel it", 0.0f);
        return;
    }
    auto& p = *processorPtr;
    if (! p.getParts ().getSynthHost ().isPluginLoaded () && ! p.usesBuiltInInstrument ())
        return noSynthBox ();
    // A reference, so a range that cannot be used is set back to 0 in the overlay's own options,
    // and the overlay then holds what is really rendered.
    auto& options = roll.exportOverlay.audioOptions;
    if (options.range == 1 && loops::timelineLengthBeats (loop, transport.facts ()) > 100000.0)
        options.range = 0;
    double selectionStart = 0.0, selectionEnd = 0.0;
    if (options.range == 2 && ! roll.selectedNotesRange (selectionStart, selectionEnd))
        options.range = 0;
    startAudioExportRender (false);
}

// Checks come first and return before anything has changed. After them playback stops, options and
// notes are copied, the progress modal goes up and the job starts. A scan render takes its own
// fixed quality, while an export takes the overlay's options.
void QuirkstaveAudioProcessorEditor::startAudioExportRender (bool forScan)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (renderRunning.load ())
        return;
    auto& p = *processorPtr;
    const bool hosted = p.getParts ().getSynthHost ().isPluginLoaded ();
    const auto mode = p.getInstrumentMode ();
    // The layer limit counts just in mode 0; mode 1 is passed to addScanLayer later as a flag of
    // its own.
    if (forScan && audioExport.scanAddMode == 0
        && (int) p.getParts ().getAudioLayers ().getLayers ().size () >= AudioLayerSet::maxLayers)
    {
        roll.showNotice ("Scan layers are full", "Delete one of the 8 layers, then render", 0.0f);
        return;
    }
    // A synth still loading would render silence, or its half-made patch.
    if (p.getParts ().getSynthHost ().loading.load () || synthLoads->isLoading ())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Export Audio",
                                                "Please wait for the synth to finish loading, then render again.");
        return;
    }
    if (! hosted && ! p.usesBuiltInInstrument ())
        return noSynthBox ();

    // An audition left on would have the next Play play its notes instead of the pattern's.
    p.stopPreview (-1);
    p.getTransportAndPreview ().stop ();
    const auto& sketch = p.getParts ().getSketchSettings ();
    // Before the host has prepared the processor the rate is 0, and 44100 stands in for it.
    const double liveRate = p.getSampleRate () > 0.0 ? p.getSampleRate () : 44100.0;
    scan::RenderOptions o;
    o.blockSize = 512;
    o.tempoBpm = p.getParts ().getRollHost ().tempoBpm () > 0.0 ? p.getParts ().getRollHost ().tempoBpm () : 120.0;
    // These settings are atomics, read once here, so that changing a control during the render
    // cannot alter it halfway.
    o.midiOutputMode = sketch.midiOutputMode.load ();
    o.mpePitchBendRange = sketch.mpePitchBendRange.load ();
    o.monoBendRange = sketch.monoBendRange.load ();
    o.mpeManagerBendRange = sketch.mpeManagerBendRange.load ();
    o.mpeWheelEnabled = sketch.mpeWheelEnabled.load ();
    const auto& a = roll.exportOverlay.audioOptions;
    std::pair<double, double> range;
    if (forScan)
    {
        o.sampleRate = liveRate;
        // The scan's range setting offers two choices, the notes' bars or the timeline; the
        // selection is not used here.
        range = renderRangeBeats (audioExport.scanRenderRange == 0 ? 0 : 1);
        o.tailSeconds = 2.0;
        o.bitDepth = 32;
    }
    else
    {
        o.sampleRate = a.sampleRate;
        range = renderRangeBeats (a.range);
        o.tailSeconds = a.tailSeconds;
        o.flac = a.format == 1;
        // FLAC is written with at most 24 bits here: a choice of 32 becomes 24 and 16 stays 16.
        // WAV keeps the chosen depth.
        o.bitDepth = o.flac && a.bitDepth > 23 ? 24 : a.bitDepth;
        o.normalise = a.normalize;
        o.includeEffects = a.includeEffects;
    }
    o.startBeat = range.first;
    o.endBeat = range.second;
    const auto description = renderDescription (o.bitDepth, o.sampleRate, o.flac, o.normalise, o.includeEffects);
    // Collected here, on the message thread, so that the job works on its own list and the pattern
    // can be edited meanwhile.
    auto notes = expandChoppedNotes (p.collectExportNotes ());

    juce::File output;
    if (forScan)
        output = scan::makeScanRenderFile ();
    else if (const auto folder = scan::audioExportTempFolder (); folder != juce::File ())
    {
        purgeOldExports (folder);
        // The time is exact to the second, and the eight characters of a random id keep two
        // renders within one second apart.
        output = folder.getChildFile ("Quirkstave_render_" + juce::Time::getCurrentTime ().formatted ("%Y%m%d_%H%M%S")
                                      + "_" + juce::Uuid ().toString ().substring (0, 8).toLowerCase ()
                                      + (o.flac ? ".flac" : ".wav"));
    }
    // An empty File means that neither branch found a folder to write into.
    if (output == juce::File ())
    {
        roll.showNotice ("Nothing to render into", "There is no usable home folder for the render.", 0.0f);
        return;
    }
    const auto label = instrumentLabel (p, hosted);
    // Beats divided by beats per second, plus the tail: 16 beats at 120 BPM with a 2-second tail
    // make 10 seconds.
    const double totalSeconds = (o.endBeat - o.startBeat) / (o.tempoBpm / 60.0) + o.tailSeconds;

    auto& state = audioExport;
    // Cleared before the progress modal is built, so that it does not open with the last render's
    // progress.
    state.renderProgress = 0.0f;
    state.renderEventCount = 0;
    state.renderPeak = 0.0f;
    state.lastOutput = output;

    // Hidden for the length of the render; the finish step restores it, and so does the failed
    // start below.
    hostedView.hideFloatingWindow ();
    auto progress = std::make_unique<HouseModal> (forScan ? "Rendering for Scan" : "Exporting Audio",
                                                  std::make_unique<ExportProgressComp> (state.renderProgress, forScan),
                                                  juce::String (), "Cancel");
    // A stray click beside the modal must not count as Cancel.
    progress->closeOnOutsideClick = false;
    progress->onResult = [this] (bool) { requestRenderCancel (*this); };
    // An earlier modal is handed over for removal before its slot is filled again.
    deleteChildLater (*this, state.renderProgressModal);
    state.renderProgressModal = std::move (progress);
    addAndMakeVisible (*state.renderProgressModal);
    state.renderProgressModal->setBounds (getLocalBounds ());
    state.renderProgressModal->toFront (true);

    // The render thread writes the counts; the finish step reads them after the thread ended.
    struct Outcome
    {
        bool ok = false;
        int events = 0;
        float peak = 0.0f;
    };
    // Both callbacks hold a share, so the two raw pointers set in o below stay valid for as long
    // as either callback exists.
    auto outcome = std::make_shared<Outcome> ();
    o.progress = &state.renderProgress;
    o.eventCount = &outcome->events;
    o.peak = &outcome->peak;
    auto* owner = processorPtr;
    // The job's callback takes a copy of o, so the pointers for progress, events and peak have to
    // be in it before this call. The finish callback receives the start beat, tempo and label by
    // value, since this method has long returned when it runs.
    const bool started = startRenderJob (
        [owner, output, notes = std::move (notes), o, hosted, mode, outcome] (const std::atomic<bool>& stop)
        { outcome->ok = owner->renderJobRun (output, notes, o, hosted, mode, &stop); },
        [this, outcome, output, totalSeconds, description, forScan, start = o.startBeat, tempo = o.tempoBpm, label]
        {
            audioExport.renderEventCount = outcome->events;
            audioExport.renderPeak = outcome->peak;
            finishAudioExport (outcome->ok, output, totalSeconds, description, forScan, start, tempo, label);
        });
    // Restores the floating window and removes the progress modal here, as the finish step does
    // after a render that did start.
    if (! started)
    {
        hostedView.restoreFloatingWindow ();
        deleteChildLater (*this, state.renderProgressModal);
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Export Audio",
                                                "Failed to render audio. Make sure a synth is loaded and try again.");
    }
    repaint ();
}

// The window and the progress modal are dealt with on each path, whatever the result. A cancel is
// looked at before success, so a render that completed just as the user cancelled is still thrown
// away.
void QuirkstaveAudioProcessorEditor::finishAudioExport (bool success, const juce::File& output, double totalSeconds,
                                                        const juce::String& description, bool forScan, double startBeat,
                                                        double tempoBpm, const juce::String& label)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& state = audioExport;
    hostedView.restoreFloatingWindow ();
    const bool cancelled = renderStop.load ();
    // A peak below 1e-5 is under -100 dB. The message tells a synth that stayed silent from a
    // range without notes by the event count. It is a warning and nothing more: the file is kept
    // and the steps below still run.
    if (success && ! cancelled && state.renderPeak < 1e-5f)
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::WarningIcon, "Export is silent",
            state.renderEventCount > 0
                ? "Quirkstave generated " + juce::String (state.renderEventCount)
                      + " MIDI events, but the synth returned silence for every one of them. Usually the synth was "
                        "still loading its patch, or its output is routed somewhere Quirkstave cannot see. Play the "
                        "roll first to confirm you hear it, then export."
                : "The render produced no MIDI at all, so the synth had nothing to play. The export range covers no "
                  "notes - check the loop range if you exported a loop rather than everything.");
    deleteChildLater (*this, state.renderProgressModal);
    if (cancelled)
    {
        output.deleteFile ();
        roll.showNotice (forScan ? "Scan render cancelled" : "Export cancelled", "Nothing was written.", 0.0f);
        return;
    }
    // The file is looked for as well, since a job that reports success without leaving one has
    // nothing to show.
    if (! success || ! output.existsAsFile ())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                forScan ? "Render for Scan" : "Export Audio",
                                                "Failed to render audio. Make sure a synth is loaded and try again.");
        return;
    }
    if (forScan)
    {
        // The render's tempo and start beat go along with the file, so the layer can be placed
        // where the notes were. The notice appears just when the layer was accepted.
        if (roll.scans.addScanLayer (output.getFullPathName (), tempoBpm, startBeat, label, 1,
                                     audioExport.scanAddMode == 1, true, tempoBpm, 0, 4))
            roll.showNotice ("Render added to Scan", "Analyzing " + label + "...", 0.0f);
        return;
    }
    // Counted in units of 1024 x 1024 bytes: 10485760 bytes show as "10.0 MB".
    const auto size = juce::String ((double) output.getSize () / 1048576.0, 1) + " MB";
    const auto duration = juce::String (totalSeconds, 1) + "s";
    // A peak of 0.5 reads "-6.0 dBFS"; at 1e-5 or below the card says SILENT, in line with the
    // warning above.
    const auto info = juce::String (state.renderEventCount) + " MIDI events   peak "
                      + (state.renderPeak > 1e-5f
                             ? juce::String (juce::Decibels::gainToDecibels (state.renderPeak, -100.0f), 1) + " dBFS"
                             : juce::String ("SILENT"));
    auto card = std::make_unique<AudioExportResultComp> (output, duration, size, description, info);
    // The format is read back from the file's own extension, so the copy gets the one that was
    // rendered even if the options have changed since.
    card->onSaveAs = [this, output]
    { saveRenderedAudioAs (*this, output, output.getFileExtension ().equalsIgnoreCase (".flac")); };
    auto modal = std::make_unique<HouseModal> ("Audio rendered", std::move (card), juce::String (), "Close");
    modal->onResult = [this] (bool) { closeRenderResult (*this); };
    deleteChildLater (*this, state.renderResultModal);
    state.renderResultModal = std::move (modal);
    addAndMakeVisible (*state.renderResultModal);
    state.renderResultModal->setBounds (getLocalBounds ());
    state.renderResultModal->toFront (true);
}

void saveRenderedAudioAs (QuirkstaveAudioProcessorEditor& editor, const juce::File& file, bool isFlac)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& chooser = editor.getAudioExportState ().chooser;
    // The chooser lives in the editor's state because launchAsync returns at once and the dialog
    // needs it until the user answers. Resetting it first closes a dialog that is still open.
    chooser.reset ();
    const juce::String extension = isFlac ? "flac" : "wav";
    chooser = std::make_unique<juce::FileChooser> ("Save Audio As", getMidiFileDirectory (), "*." + extension);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [safe = juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> (&editor), file,
                           extension] (const juce::FileChooser& c)
                          { copyRenderedAudio (file, extension, safe, c.getResult ()); });
}

void copyRenderedAudio (const juce::File& rendered, const juce::String& extension,
                        juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> editor, juce::File chosen)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A cancelled dialog returns an empty File.
    if (chosen == juce::File ())
        return;
    AppSettings::instance ().setLastBrowseDirectory (chosen);
    chosen = withRenderedExtension (chosen, extension);
    const bool ok = writeFileAtomically (chosen, rendered).wasOk ();
    // The copy is made even if the editor closed while the dialog was open; just the notice needs
    // the editor.
    if (auto* e = editor.getComponent ())
        e->getPianoRoll ().showNotice (ok ? "Saved " + chosen.getFileName ()
                                          : juce::String ("Could not save the audio"),
                                       ok ? chosen.getParentDirectory ().getFullPathName ()
                                          : juce::String ("Check the folder's permissions and free space"),
                                       0.0f);
}

void requestRenderCancel (QuirkstaveAudioProcessorEditor& editor)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Raises a flag and returns without waiting. The modal stays up until finishAudioExport sees
    // the flag, deletes the output and removes it.
    editor.renderStop = true;
}

void closeRenderResult (QuirkstaveAudioProcessorEditor& editor)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Called from the modal's own onResult, so the modal is handed to deleteChildLater instead of
    // being destroyed while its callback is still running.
    deleteChildLater (editor, editor.getAudioExportState ().renderResultModal);
}

} // namespace quirkstave
