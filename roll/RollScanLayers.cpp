/*
 * Manages the roll's audio scan layers. Each has an entry in roll.scanLayers and, where the host
 * accepted it, a counterpart under the same id in the host's audio layer set, which the tempo and
 * progress helpers prefer. addScanLayer() builds both and starts their decoding, tick() follows
 * tempo changes and the end of the analysis, and fillView() copies the results into the view for
 * painting. Analysis callbacks reach the roll only by posting to the message thread.
 */
#include "roll/RollScanLayers.h"

#include "appearance/Theme.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "roll/PianoRollEditor.h"
#include "roll/RollScanDialog.h"
#include "roll/RollScanPanel.h"
#include "scan/AudioLayerSet.h"
#include "settings/AppSettings.h"
#include "ui/UiFonts.h"

namespace quirkstave
{

// A number followed by "bpm", with or without spaces, wins at once if it lies in 40 to 300.
// Otherwise the first free-standing number from 60 to 200 is returned, or 0 if there is none.
// "loop_90_128bpm" gives 128, "loop_90" gives 90, and "beat120" gives 0 because a letter touches
// it.
double guessBpmFromName (const juce::String& name)
{
    const auto lower = name.toLowerCase ();
    const int n = lower.length ();
    auto alnum = [&lower] (int i) { return juce::CharacterFunctions::isLetterOrDigit (lower[i]); };
    double found = 0.0;
    for (int i = 0; i < n;)
    {
        if (! juce::CharacterFunctions::isDigit (lower[i]))
        {
            ++i;
            continue;
        }
        int j = i;
        // Full stops belong to the token, so "92.5" is read whole. "95.wav" would be turned down,
        // as a letter follows "95."; openScanDialogForFile() therefore strips the extension first.
        while (j < n && (juce::CharacterFunctions::isDigit (lower[j]) || lower[j] == '.'))
            ++j;
        const auto token = lower.substring (i, j);
        const bool wordStart = i == 0 || ! alnum (i - 1);
        const double d = token.getDoubleValue ();
        int k = j;
        while (k < n && lower[k] == ' ')
            ++k;
        if (lower.substring (k, k + 3) == "bpm" && d >= 40.0 && d <= 300.0)
            return d;
        const int wholeDigits = token.upToFirstOccurrenceOf (".", false, false).length ();
        // Only the first candidate is kept, while the loop goes on looking for a number marked
        // "bpm". A leading zero rules out numbering such as "064".
        if (found == 0.0 && wordStart && (wholeDigits == 2 || wholeDigits == 3) && token[0] != '0' && d >= 60.0
            && d <= 200.0 && (j >= n || ! juce::CharacterFunctions::isLetter (lower[j])))
            found = d;
        i = j;
    }
    return found;
}

namespace
{
// The processor's layer of a roll layer: both are numbered alike (see addScanLayer).
AudioLayer* hostLayer (PianoRollEditor& roll, int id)
{
    auto* host = roll.getHost ();
    return host != nullptr ? host->getAudioLayers ().findLayer (id) : nullptr;
}

/** What the tick reads of one layer's analysis: the processor's analyser when the layer has one
    there (it does the work), else the roll's own record of it. */
struct AnalysisFacts
{
    bool loading = false, followsTempo = false;
    double sourceTempo = 0.0, scannedTempo = 0.0, sourceSeconds = 0.0, scannedSeconds = 0.0, pitch = 0.0;
};

AnalysisFacts analysisFacts (PianoRollEditor& roll, const ScanLayerEntry& entry)
{
    AnalysisFacts f;
    if (auto* l = hostLayer (roll, entry.id))
    {
        const auto& a = *l->analyzer;
        f.loading = a.isLoading ();
        // This can be -1, which addScanLayer() stores when there is no match tempo, so tick()
        // tests for a value above 0.
        f.sourceTempo = a.ownBpm.load ();
        f.followsTempo = a.useOwnBpm.load ();
        f.scannedTempo = a.scanBpm ();
        f.sourceSeconds = a.fileDurationSec ();
        f.scannedSeconds = a.analysedDurationSec ();
        f.pitch = a.centrePitch ();
    }
    else if (const auto* a = entry.analyzer.get ())
    {
        f.loading = a->isLoading ();
        f.sourceTempo = f.scannedTempo = a->sourceTempo;
        f.followsTempo = a->followsTempo;
        f.sourceSeconds = a->sourceSeconds;
        f.scannedSeconds = a->scannedSeconds;
        f.pitch = a->detectedPitch;
    }
    return f;
}

void retimeLayer (PianoRollEditor& roll, ScanLayerEntry& entry, double bpm)
{
    if (auto* l = hostLayer (roll, entry.id))
        l->analyzer->rescanAtTempo (bpm);
    else if (entry.analyzer != nullptr)
        entry.analyzer->retime (bpm);
}

void startHostLayer (PianoRollEditor& roll, const ScanLayerEntry& entry, double bpm, double startBeat)
{
    auto* host = roll.getHost ();
    if (host == nullptr)
        return;
    // The processor's layers analyse and play the audio; numbered as the roll's, so each finds the other.
    auto& set = host->getAudioLayers ();
    // The counter is set to the entry's id before the layer is added; otherwise hostLayer() could
    // not find it by the roll's number.
    set.nextLayerId = entry.id;
    auto* layer = set.addLayer (entry.path, entry.name, entry.kind, entry.temporaryFile);
    if (layer == nullptr)
        return;
    // entry.analyzer must be set by now. Its choices are copied across before startDecode(), so
    // the decode begins with them.
    const auto& stand = *entry.analyzer;
    auto& a = *layer->analyzer;
    a.channel = stand.channel;
    a.fftDetail = juce::jlimit (0, 5, stand.fftDetail);
    a.ownBpm = stand.matchTempo;
    a.sectionStartSec = stand.sectionStart;
    a.sectionEndSec = stand.sectionEnd;
    juce::Component::SafePointer<PianoRollEditor> safe (&roll);
    a.setImageReadyCallback (
        [safe]
        {
            // Components may only be touched on the message thread, hence the post. The roll can
            // be gone by the time the message runs, which the test inside catches.
            juce::MessageManager::callAsync (
                [safe]
                {
                    if (safe == nullptr)
                        return;
                    safe->repaint ();
                    refreshCursorIfHovered (*safe);
                });
        });
    set.selectLayer (layer->id);
    a.startDecode (entry.path, bpm, startBeat);
}
} // namespace

RollScanLayers::RollScanLayers (PianoRollEditor& r) : roll (r)
{
    // Both callbacks hold this, so the object has to stay alive for as long as the painter may
    // call them.
    r.painter.scanPanelPainter = [this] (juce::Graphics& g) { paintScanPanel (roll, g); };
    r.painter.extractPreviewPainter = [this] (juce::Graphics& g) { paintExtractionPreview (roll, g); };
}

// The result points into roll.scanLayers, so it must not be kept across an add or a removal. It is
// null when no entry has currentId.
ScanLayerEntry* RollScanLayers::current ()
{
    for (auto& e : roll.scanLayers)
        if (e.id == currentId)
            return &e;
    return nullptr;
}

// Adds a layer and makes it current, or returns false. With replaceActive the current layer is
// taken out first, so a full list can still accept the new one.
bool RollScanLayers::addScanLayer (const juce::String& path, double audioBpm, double startBeat,
                                   const juce::String& displayName, int kind, bool replaceActive, bool temporaryFile,
                                   double matchBpm, int channelIn, int detail, double sectionStart, double sectionEnd)
{
    const juce::File file (path);
    if (path.isEmpty () || file.isDirectory ())
        return false;
    // A refused temporary file is deleted here, since no layer will own it.
    auto refuse = [&]
    {
        if (temporaryFile)
            file.deleteFile ();
        return false;
    };
    auto& layers = roll.scanLayers;
    if (! replaceActive && (int) layers.size () >= maxLayers)
    {
        roll.showNotice ("Scan layers are full", "Delete one of the 8 layers, then try again", 0.0f);
        return refuse ();
    }
    if (replaceActive)
        if (auto* e = current ())
        {
            if (e->analyzer != nullptr)
                e->analyzer->stop ();
            if (e->temporaryFile)
                juce::File (e->path).deleteFile ();
            // The id is copied because the erase below invalidates e.
            const int gone = e->id;
            if (auto* host = roll.getHost ())
                host->getAudioLayers ().removeLayer (gone);
            layers.erase (std::remove_if (layers.begin (), layers.end (),
                                          [gone] (const ScanLayerEntry& l) { return l.id == gone; }),
                          layers.end ());
            currentId = -1;
        }
    // Still full when replaceActive was set but there was no current layer to take out.
    if ((int) layers.size () >= maxLayers)
        return refuse ();

    // Read after the replacement, so replacing the only layer counts as adding the first one.
    const bool first = layers.empty ();
    ScanLayerEntry entry;
    entry.id = nextId++;
    // "After the last backslash": a juce::File names the file on either kind of separator.
    entry.name =
        displayName.isNotEmpty () ? displayName : file.getFileName ().fromLastOccurrenceOf ("\\", false, false);
    entry.analyzer = std::make_shared<SpectralAnalyzer> ();
    entry.layer = std::make_shared<ScanLayer> ();
    entry.kind = kind;
    entry.path = path;
    entry.temporaryFile = temporaryFile;
    layers.push_back (entry);
    currentId = entry.id;
    if (first)
        AppSettings::instance ().set (&AppSettings::scanPanelTab, 1); // the Scan panel opens on its layers

    ++imageRequests; // an image of the current view, once the analyser has one
    wireLayerRepaints ();
    auto& a = *layers.back ().analyzer;
    // These settings must be in place before both decodes start: startHostLayer() copies them from
    // this analyser. A match tempo of zero or less is stored as -1.
    a.channel = juce::jlimit (0, 2, channelIn);
    a.fftDetail = detail;
    a.matchTempo = matchBpm > 0.0 ? matchBpm : -1.0;
    a.sectionStart = sectionStart;
    a.sectionEnd = sectionEnd;

    refreshActiveScanLayer ();
    ui.layersChanged = true;
    a.startDecode (path, audioBpm > 0.0 ? audioBpm : 120.0, startBeat);
    startHostLayer (roll, layers.back (), audioBpm > 0.0 ? audioBpm : 120.0, startBeat);
    roll.restartTick ();
    roll.repaint ();
    centrePending = true; // the view moves to what the analysis finds
    return true;
}

// Run this after changing currentId or the layer list: activeAnalyzer is a raw pointer to an
// analyser the entries own and would dangle once its layer is gone. ui.analysing is refreshed here
// only when the active id changes.
void RollScanLayers::refreshActiveScanLayer ()
{
    auto* e = current ();
    activeAnalyzer = e != nullptr ? e->analyzer.get () : nullptr;
    const int id = e != nullptr ? currentId : -1;
    if (id != activeLayerId)
    {
        // (A running or previewed extraction would be cancelled here; the audio scan has none yet.)
        activeLayerId = id;
        ui.analysing = activeAnalyzer != nullptr && activeAnalyzer->isLoading ();
    }
}

// Removes all layers, not just the current one, along with their temporary files. nextId is left
// alone, so the ids of removed layers are not given out again.
void RollScanLayers::clearActiveScan ()
{
    for (auto& e : roll.scanLayers)
    {
        if (e.analyzer != nullptr)
            e.analyzer->stop ();
        if (e.temporaryFile)
            juce::File (e.path).deleteFile ();
    }
    roll.scanLayers.clear ();
    if (auto* host = roll.getHost ())
        host->getAudioLayers ().clear ();
    currentId = -1;
    refreshActiveScanLayer ();
    ui.shown = false;
    roll.repaint ();
}

void RollScanLayers::wireLayerRepaints ()
{
    for (auto& e : roll.scanLayers)
        if (e.analyzer != nullptr)
        {
            // Called on the analysis thread: it only posts the repaint.
            juce::Component::SafePointer<PianoRollEditor> safe (&roll);
            e.analyzer->setImageReadyCallback (
                [safe]
                {
                    juce::MessageManager::callAsync (
                        [safe]
                        {
                            if (safe != nullptr)
                            {
                                // The tick sees the analysis end (its notice and centring).
                                safe->restartTick ();
                                safe->repaint ();
                                refreshCursorIfHovered (*safe);
                            }
                        });
                });
        }
}

void RollScanLayers::openScanDialogForFile (const juce::String& path)
{
    dialogPath = path;
    ++lookRequests;
    bpmFromName = false;
    addAsNew = true;
    channel = 0;
    fftDetail = activeAnalyzer != nullptr ? activeAnalyzer->fftDetail : 4;
    dialogOpen = true;

    bpmField = std::make_unique<juce::TextEditor> ();
    auto& field = *bpmField;
    field.setMultiLine (false);
    field.setFont (appBoldFont (15.0f));
    field.setJustification (juce::Justification::centred);
    field.setInputRestrictions (6, "0123456789.");
    field.setTextToShowWhenEmpty ("project", juce::Colour (0xff5f7089));
    // Transparent over the dialog's own box, which draws the focus outline.
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    field.onTextChange = [this] { roll.repaint (); };

    // The name between the last backslash and the last full stop.
    auto name = path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
    // The test for an index above 0 keeps a name that only starts with a full stop whole.
    // "loops/drums_92.5.wav" ends up as "drums_92.5", from which 92.5 is read.
    if (name.lastIndexOfChar ('.') > 0)
        name = name.upToLastOccurrenceOf (".", false, false);
    const double bpm = guessBpmFromName (name);
    if (bpm > 0.0)
    {
        // Whole tempos are written without a decimal: 128 as "128", 92.5 as "92.5". No
        // notification is sent, so onTextChange does not run.
        field.setText (bpm == std::floor (bpm) ? juce::String ((int) bpm) : juce::String (bpm, 1),
                       juce::dontSendNotification);
        bpmFromName = true;
    }
    roll.addAndMakeVisible (field);
    startScanWaveformRead (roll, path);
    roll.repaint ();
}

// The furthest end beat among visible layers, or 0 if none has a picture. The roll's own analysers
// count only once complete, the host's as soon as they have an image.
double RollScanLayers::contentBeats () const
{
    double end = 0.0;
    for (const auto& e : roll.scanLayers)
        if (e.visible && e.analyzer != nullptr && e.analyzer->isAnalysisComplete ())
        {
            const auto info = e.analyzer->imageInfo ();
            if (info.hasImage ())
                end = juce::jmax (end, info.endBeat);
        }
    for (const auto& e : roll.scanLayers)
        if (auto* l = e.visible ? hostLayer (roll, e.id) : nullptr)
        {
            if (const auto picture = l->analyzer->colourImage ())
                end = juce::jmax (end, picture->endBeat);
        }
    return end;
}

void RollScanLayers::fillView (RollView& view) const
{
    view.scanLayerPaint.clear ();
    for (const auto& e : roll.scanLayers)
    {
        ScanLayerPaint p;
        p.id = e.id;
        p.opacity = e.opacity;
        p.visible = e.visible;
        p.solo = e.solo;
        if (const auto* a = e.analyzer.get ())
        {
            const auto info = a->imageInfo ();
            p.image = info.image;
            p.startBeat = info.startBeat, p.endBeat = info.endBeat;
            p.generation = info.generation;
            p.analysis = a->analysisSnapshot ();
            p.fine = a->fineSnapshot ();
            p.analysisComplete = a->isAnalysisComplete ();
            p.fineRendering = a->fineRendering;
            p.octaveShift = a->octaveShift;
            p.referenceHz = a->referenceHz;
        }
        // The host's picture replaces the image, beat range and generation set above, while the
        // analysis, fine render, octave shift and reference pitch stay those of the roll's
        // analyser.
        if (auto* l = hostLayer (roll, e.id))
            if (const auto picture = l->analyzer->colourImage ())
            {
                p.image = picture->image;
                p.startBeat = picture->startBeat, p.endBeat = picture->endBeat;
                // lookSerial fills the upper 32 bits and generation the lower, so a change in
                // either gives a new value: 2 and 5 make 2 * 2^32 + 5. The unsigned cast keeps a
                // negative generation out of the upper half.
                p.generation = (std::uint64_t) picture->lookSerial << 32 | (std::uint32_t) picture->generation;
                p.analysisComplete = true;
            }
        view.scanLayerPaint.push_back (std::move (p));
    }
    view.activeScanLayerId = activeLayerId;
    view.scanBandLowHz = displayMinHz;
    view.scanBandHighHz = displayMaxHz;
}

void RollScanLayers::handOn (const std::vector<ScanFineRequest>& requests)
{
    // A request whose layer has been removed matches no entry and is dropped.
    for (const auto& r : requests)
        for (auto& e : roll.scanLayers)
            if (e.id == r.layerId && e.analyzer != nullptr)
            {
                if (r.cancel)
                    e.analyzer->cancelFineRender ();
                else
                    e.analyzer->requestFineRender (r);
            }
}

juce::String RollScanLayers::cappedScanTitle (double scannedSeconds, double sourceSeconds)
{
    auto clock = [] (double seconds)
    {
        // Rounded to whole seconds, with negatives as 0: 754.6 becomes 755 and prints as 12:35.
        const int s = (int) std::lround (juce::jmax (0.0, seconds));
        return juce::String::formatted ("%d:%02d", s / 60, s % 60);
    };
    return "Scanned the first " + clock (scannedSeconds) + " of " + clock (sourceSeconds);
}

float RollScanLayers::centredScrollFor (const RollGeometry& g, double q) noexcept
{
    // Unfolded rows count down from pitch 127, so pitch 60 is row 67. At zoomY 4 the view holds 32
    // rows and the result is 67 - 16 = 51.
    double r = 127.0 - q;
    int rows = 128;
    if (g.isFoldedRows () && ! g.rowNotes.empty ())
    {
        const auto& position = g.rowPositionOfPitch;
        if (q >= 127.0)
            r = position[127] - (q - 127.0);
        else
        {
            // A fractional pitch is interpolated between two table entries: 60.5 lands midway
            // between those for 60 and 61. Stopping k at 126 keeps k + 1 inside the table.
            const int k = juce::jlimit (0, 126, (int) std::floor (q));
            r = position[(size_t) k] + (position[(size_t) k + 1] - position[(size_t) k]) * (q - k);
        }
        rows = (int) g.rowNotes.size ();
    }
    const double v = 128.0 / g.zoomY;
    // A quarter of a view may be scrolled past either end. With fewer rows than half a view the
    // limits cross, and their mean centres the rows: 10 rows in a 32-row view give -11.
    double lo = -v / 4.0, hi = rows - v + v / 4.0;
    if (lo > hi)
        lo = hi = (lo + hi) / 2.0;
    return (float) juce::jlimit (lo, hi, r - v / 2.0);
}

// Returns whether a layer is still being analysed. now is in milliseconds, as the 400 below is
// compared with it directly.
bool RollScanLayers::tick (double tempo, double now)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // What the audio thread still read when it was retired (an analyser, a playback buffer that
    // may hold minutes of audio) goes once the block has let go of it.
    if (auto* host = roll.getHost ())
        host->getAudioLayers ().compactRetired ();
    auto& layers = roll.scanLayers;
    if (layers.empty ())
    {
        if (std::exchange (roll.rollView.overlays.scanAnalysing, false))
            roll.repaint ();
        return false;
    }
    // A tempo change reaches the layers once it has held still for 400 ms.
    if (tempo > 0.0 && std::abs (tempo - tempoSeen) > 0.01)
        tempoSeen = tempo, tempoChangedAt = now;
    else if (tempoChangedAt > 0.0 && now - tempoChangedAt > 400.0)
    {
        // Each change above 0.01 restarts the wait, so a sweep of the tempo leads to one retiming
        // after it settles. Zero means no change is pending.
        tempoChangedAt = 0.0;
        for (auto& entry : layers)
            if (const auto f = analysisFacts (roll, entry);
                f.sourceTempo > 0.0 && f.followsTempo && ! f.loading && std::abs (f.scannedTempo - tempoSeen) > 0.01)
                retimeLayer (roll, entry, tempoSeen);
    }

    bool analysing = false;
    for (const auto& entry : layers)
        analysing = analysing || analysisFacts (roll, entry).loading;
    // The exchange stores the new state and returns the old one, so the roll is repainted only
    // when the state flips.
    if (std::exchange (roll.rollView.overlays.scanAnalysing, analysing) != analysing)
        roll.repaint ();
    if (auto* entry = current (); entry != nullptr && entry->analyzer != nullptr)
    {
        // Only the current layer's end is acted on. wasRunning remembers that it was seen loading,
        // so the change to idle is handled once.
        const auto a = analysisFacts (roll, *entry);
        if (a.loading)
            wasRunning = true;
        else if (std::exchange (wasRunning, false))
        {
            // The half second of slack keeps a small difference between the two lengths from
            // raising the notice.
            if (a.sourceSeconds > a.scannedSeconds + 0.5)
                roll.showNotice (cappedScanTitle (a.scannedSeconds, a.sourceSeconds),
                                 "Scan sources are capped at 10 minutes for memory", 0.0f);
            // The exchange runs before the pitch test, so the pending centring is used up even
            // when no pitch was found. The view then stays put until addScanLayer() asks again.
            if (std::exchange (centrePending, false) && a.pitch > 0.0)
                roll.rollView.geometry.scrollY = centredScrollFor (roll.rollView.geometry, a.pitch);
            roll.repaint ();
        }
    }
    return analysing;
}

} // namespace quirkstave
