/*
 * Starts the analysis of audio layers, follows it from the roll's tick and turns the results into
 * what a frame paints. fillView copies the layers into the view; the fine renders a frame asks for
 * go through handOn, whose workers post a repaint, and a later fillView picks the finished picture
 * up. activeAnalyzer is a borrowed pointer into the processor's layer set, so
 * refreshActiveScanLayer has to follow a change or removal of the active layer. addScanLayer arms
 * centrePending and wasRunning, and finishScans uses them up when the analysis ends.
 */
#include "gui/roll/RollScanLayers.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/LanePanelPainter.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollDragCursor.h"
#include "gui/roll/RollPanelHelpers.h"
#include "gui/roll/RollScanDialog.h"
#include "gui/roll/RollScanPanel.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/ScanLayerCalls.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/RollScanTrace.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "scan/AudioLayerSet.h"
#include "scan/SpectralAnalyzer.h"
#include "scan/SpectralFineView.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

namespace
{
// A layer's fine picture as the painter takes it, made once per picture; null when there is none
// or it belongs to another analysis than the colour image's.
std::shared_ptr<const SpectralFineImage>
fineImageOf (ScanPanelState& state, int layerId, const scan::SpectralColourSnapshot& picture, std::uint64_t generation)
{
    auto entry = std::find_if (state.fineViews.begin (), state.fineViews.end (),
                               [layerId] (const auto& f) { return f.layerId == layerId; });
    if (entry == state.fineViews.end ())
        return nullptr;
    const auto made = entry->view->fineImage ();
    // A fine picture made over an older coarse analysis would not match the colour image under it,
    // so nothing is returned until one of the same generation arrives.
    if (made == nullptr || made->image.isNull () || made->coarseGeneration != picture.generation)
        return nullptr;
    // The cached wrapper serves as long as neither the fine picture nor the caller's generation
    // has moved. A change of look alone alters that generation, and the same picture is then
    // wrapped again under the new number.
    if (entry->from == made && entry->image != nullptr && entry->image->generation == generation)
        return entry->image;
    auto image = std::make_shared<SpectralFineImage> ();
    image->image = made->image;
    image->generation = generation;
    // The beats and pitches come from the request the picture was rendered for, not from the
    // present view, so one that finishes after a scroll still lands in its place.
    image->startBeat = made->request.beatStart;
    image->endBeat = made->request.beatEnd;
    image->topPitch = made->request.pitchTop;
    image->bottomPitch = made->request.pitchBottom;
    entry->from = made;
    entry->image = image;
    return image;
}
} // namespace

// Reads the runs of digits and full stops from left to right. A number followed by "bpm", with or
// without spaces between, wins at once; otherwise the first plausible bare number is kept and
// returned at the end. "90 groove 120bpm" keeps 90 at first, then returns 120.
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
        while (j < n && (juce::CharacterFunctions::isDigit (lower[j]) || lower[j] == '.'))
            ++j;
        const auto token = lower.substring (i, j);
        const bool wordStart = i == 0 || ! alnum (i - 1);
        const double d = token.getDoubleValue ();
        int k = j;
        while (k < n && lower[k] == ' ')
            ++k;
        // The word confirms the number, so the range is wider here (40 to 300) than for a bare
        // one, and neither the start of a word nor a leading zero is tested: "x085bpm" gives 85.
        if (lower.substring (k, k + 3) == "bpm" && d >= 40.0 && d <= 300.0)
            return d;
        const int wholeDigits = token.upToFirstOccurrenceOf (".", false, false).length ();
        // A bare number has to look like a tempo: at the start of a word, two or three whole
        // digits, no leading zero and no letter right after it. That drops 2024 (four digits), 808
        // (above 200), the 2 of "take2" and "120b", while 140.5 passes on its three whole digits.
        if (found == 0.0 && wordStart && (wholeDigits == 2 || wholeDigits == 3) && token[0] != '0' && d >= 60.0
            && d <= 200.0 && (j >= n || ! juce::CharacterFunctions::isLetter (lower[j])))
            found = d;
        // Going on after the whole run keeps its tail from being read as another number: "1128bpm"
        // is not tried again as "128bpm".
        i = j;
    }
    return found;
}

namespace
{
// Paints through the view it was built with and ignores the one paint is given. It holds plain
// references, so the layers and the context's view have to outlive it.
class TracePass final : public RollPass
{
public:
    TracePass (const RollScanLayers& s, const RollView& v) noexcept : scans (s), view (v) {}
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override { drawTracedNotes (scans, view.geometry, g); }

private:
    const RollScanLayers& scans;
    const RollView& view;
};
} // namespace

RollScanLayers::RollScanLayers (RollPointerContext& context, RollPainter& painter, RollTick& t, ScanLayerCalls& c)
    : ctx (context), rollTick (t), calls (c)
{
    // The Scan panel and the extraction preview are the roll's to paint; the trace is the layers' own.
    panelPass = std::make_unique<OwnerPass<ScanLayerCalls, &ScanLayerCalls::paintScanPanel>> (c);
    extractPreviewPass = std::make_unique<OwnerPass<ScanLayerCalls, &ScanLayerCalls::paintExtractionPreview>> (c);
    tracePreviewPass = std::make_unique<TracePass> (*this, context.view);
    // The passes stay owned by this object, so the painter must not paint through them once the
    // scan layers are gone.
    painter.registerPass (RollPainter::OwnerSlot::scanPanel, *panelPass);
    painter.registerPass (RollPainter::OwnerSlot::extractPreview, *extractPreviewPass);
    painter.registerPass (RollPainter::OwnerSlot::tracePreview, *tracePreviewPass);
    // The lambda captures nothing and reads the theme when it is called, so a changed accent is
    // picked up without setting the source again.
    scan::SpectralAnalyzer::setAccentSource ([] { return Theme::get ().accent ().getARGB (); });
}

// The host is asked for anew on each call and no pointer is kept, so a caller has to be ready for
// null each time.
AudioLayerSet* RollScanLayers::layerSet () const noexcept
{
    RollSketchHost* host = ctx.host ();
    return host != nullptr ? &host->getAudioLayers () : nullptr;
}

AudioLayer* RollScanLayers::currentLayer () const noexcept
{
    auto* set = layerSet ();
    return set != nullptr ? set->activeLayer () : nullptr;
}

// An unknown id, or a layer without an analyser, answers true, which is also what a newly added
// layer has.
bool RollScanLayers::fineView (int layerId) const noexcept
{
    auto* set = layerSet ();
    const auto* layer = set != nullptr ? set->findLayer (layerId) : nullptr;
    return layer == nullptr || layer->analyzer == nullptr || layer->analyzer->fineView;
}

void RollScanLayers::setFineView (int layerId, bool on)
{
    auto* set = layerSet ();
    if (auto* layer = set != nullptr ? set->findLayer (layerId) : nullptr;
        layer != nullptr && layer->analyzer != nullptr)
        layer->analyzer->fineView = on;
    ctx.surface.repaint ();
}

bool RollScanLayers::addScanLayer (const juce::String& path, double audioBpm, double startBeat,
                                   const juce::String& displayName, int kind, bool replaceActive, bool temporaryFile,
                                   double matchBpm, int channelIn, int detail, double sectionStart, double sectionEnd)
{
    const juce::File file (path);
    auto* set = layerSet ();
    if (set == nullptr || path.isEmpty () || ! file.existsAsFile ())
        return false;
    auto refuse = [&]
    {
        if (temporaryFile)
            file.deleteFile ();
        return false;
    };
    // With replaceActive the count waits until after the removal: eight layers become seven and
    // the new one fits. If no layer is active nothing is removed, and the second test turns the
    // ninth away.
    if (! replaceActive && (int) set->getLayers ().size () >= maxLayers)
    {
        ctx.edits.showNotice ("Scan layers are full", "Delete one of the 8 layers, then try again", 0.0f);
        return refuse ();
    }
    if (replaceActive)
        if (auto* gone = set->activeLayer ())
            set->removeLayer (gone->id); // stops its analyser and deletes a file of our own
    if ((int) set->getLayers ().size () >= maxLayers)
        return refuse ();

    // Read between the removal and addLayer: replacing the sole layer counts as adding a first
    // one, and after addLayer the list is no longer empty.
    const bool first = set->getLayers ().empty ();
    // "After the last backslash": a juce::File names the file on either kind of separator.
    const auto name =
        displayName.isNotEmpty () ? displayName : file.getFileName ().fromLastOccurrenceOf ("\\", false, false);
    auto* layer = set->addLayer (path, name, kind, temporaryFile);
    if (layer == nullptr)
        return refuse ();
    set->selectLayer (layer->id);
    // A pair kept from before would leave the new layer out of the next A|B toggle.
    set->pairA = set->pairB = -1;
    set->pairShowsA = false;
    if (first)
        AppSettings::instance ().set (&AppSettings::scanPanelTab, 1); // the Scan panel opens on its layers

    // Comes before startDecode, so the new analyser has its callback by the time its first image
    // is ready. The call goes over the whole set and sets the older layers' callbacks again.
    wireLayerRepaints ();
    auto& a = *layer->analyzer;
    // The settings are put in place before startDecode begins the work. An ownBpm of -1 means the
    // layer has no tempo of its own, and followTempo then leaves it alone; a matchBpm of 0 ends up
    // as that.
    a.channel = juce::jlimit (0, 2, channelIn);
    a.fftDetail = juce::jlimit (0, 5, detail);
    a.ownBpm = matchBpm > 0.0 ? matchBpm : -1.0;
    a.sectionStartSec = sectionStart;
    a.sectionEndSec = sectionEnd;

    // After a replacement activeAnalyzer still holds the removed analyser's address until this
    // call.
    refreshActiveScanLayer ();
    ui.layersChanged = true;
    // The analyser colours its picture for the current look once the analysis is in.
    a.startDecode (path, audioBpm > 0.0 ? audioBpm : 120.0, startBeat);
    rollTick.restart ();
    ctx.surface.repaint ();
    // The view moves to what the analysis finds, and the end is handled even when the analysis
    // is done before a tick ever saw it at work.
    centrePending = true;
    wasRunning = true;
    return true;
}

// The ids tell whether the active layer changed. A repeated call for the same layer renews the
// pointer but leaves a running extraction alone; with no layer the pointer is null and the id -1.
void RollScanLayers::refreshActiveScanLayer ()
{
    auto* layer = currentLayer ();
    activeAnalyzer = layer != nullptr ? layer->analyzer.get () : nullptr;
    const int id = layer != nullptr ? layer->id : -1;
    if (id != activeLayerId)
    {
        // An extraction belongs to the layer that was active, so a switch drops it. Coming from -1
        // there was no such layer.
        if (activeLayerId >= 0)
            calls.cancelExtraction ();
        activeLayerId = id;
        ui.analysing = activeAnalyzer != nullptr && activeAnalyzer->isLoading ();
    }
}

void RollScanLayers::clearActiveScan ()
{
    // The extraction is cancelled while the layers still exist, and the active pointer is renewed
    // only after the set is cleared, which is what brings it to null.
    calls.cancelExtraction ();
    if (auto* set = layerSet ())
        set->clear (); // stops every analyser and deletes the files of our own
    if (panel != nullptr)
        panel->fineViews.clear ();
    refreshActiveScanLayer ();
    ui.shown = false;
    // With no layer left, the instruments play again: a monitor left on AUDIO would silence the
    // next scan's instruments (the menu's Clear All and New Workspace come here too).
    if (panel != nullptr)
    {
        panel->audioOnly = false;
        if (panel->setLayerAudioOnly)
            panel->setLayerAudioOnly (false);
    }
    ctx.surface.repaint ();
}

bool RollScanLayers::cancelPress (juce::Rectangle<float> cross, juce::Point<float> p)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* layer = currentLayer ();
    if (layer == nullptr || ! layer->analyzer->isLoading () || ! cross.contains (p))
        return false;
    // The box is not taken down here: finishScans does that once isLoading turns false.
    layer->analyzer->requestCancel ();
    ctx.surface.repaint ();
    return true;
}

void RollScanLayers::wireLayerRepaints ()
{
    auto* set = layerSet ();
    if (set == nullptr)
        return;
    for (const auto& layer : set->getLayers ())
        if (layer->analyzer != nullptr)
        {
            // Called on the analysis thread: it only posts the repaint.
            // The layers live as long as the roll they repaint.
            juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
            // The outer lambda runs on the analysis thread, the inner one later on the message
            // thread. The surface may be gone by then, so safe is tested there before this is
            // touched.
            layer->analyzer->setImageReadyCallback (
                [this, safe]
                {
                    juce::MessageManager::callAsync (
                        [this, safe]
                        {
                            if (safe != nullptr)
                            {
                                // The tick sees the analysis end (its notice and centring).
                                rollTick.restart ();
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
    // The dialog starts from the active layer's detail, or from 4 when there is no layer.
    fftDetail = activeAnalyzer != nullptr ? activeAnalyzer->fftDetail : 4;
    dialogOpen = true;

    bpmField = std::make_unique<juce::TextEditor> ();
    auto& field = *bpmField;
    field.setMultiLine (false);
    field.setFont (appBoldFont (15.0f));
    field.setJustification (juce::Justification::centred);
    field.setInputRestrictions (6, "0123456789.");
    field.setTextToShowWhenEmpty ("project", juce::Colour (0xff5f7089));
    // The dialog's own box draws the focus outline; the field shows the theme's panel and text.
    const auto panelTone = LanePanelPainter::panelColour ();
    field.setColour (juce::TextEditor::backgroundColourId, panelTone);
    field.setColour (juce::TextEditor::highlightColourId, panelTone);
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::textColourId, Theme::get ().textColour ());
    field.onTextChange = [this] { ctx.surface.repaint (); };

    // The name between the last backslash and the last full stop.
    auto name = path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
    // Only the last full stop is cut, so "drums 140.5.wav" keeps its 140.5. A full stop in first
    // place does not count as the start of an extension.
    if (name.lastIndexOfChar ('.') > 0)
        name = name.upToLastOccurrenceOf (".", false, false);
    const double bpm = guessBpmFromName (name);
    if (bpm > 0.0)
    {
        // A whole tempo is written as 128, another with one decimal as 140.5. Without a
        // notification the fill does not call onTextChange.
        field.setText (bpm == std::floor (bpm) ? juce::String ((int) bpm) : juce::String (bpm, 1),
                       juce::dontSendNotification);
        bpmFromName = true;
    }
    ctx.surface.addAndMakeVisible (field);
    startScanWaveformRead (ctx, *this, path);
    ctx.surface.repaint ();
}

// Goes by the pictures, not by the files' lengths, so a layer counts once it has its first
// picture. Visible layers ending at beats 64 and 96 give 96.
double RollScanLayers::contentBeats () const
{
    double end = 0.0;
    if (auto* set = layerSet ())
        for (const auto& layer : set->getLayers ())
            if (layer->visible && layer->analyzer != nullptr)
                if (const auto picture = layer->analyzer->colourImage ())
                    end = juce::jmax (end, picture->endBeat);
    return end;
}

// The list is rebuilt from nothing. A layer without a picture is added as well, with its id,
// opacity and flags, so the entries keep the set's number and order.
void RollScanLayers::fillView (RollView& view) const
{
    view.scanLayerPaint.clear ();
    if (auto* set = layerSet ())
        for (const auto& layer : set->getLayers ())
        {
            ScanLayerPaint p;
            p.id = layer->id;
            p.opacity = layer->opacity;
            p.visible = layer->visible;
            p.solo = layer->soloed;
            p.fineRendering = fineView (layer->id);
            if (const auto* a = layer->analyzer.get ())
            {
                p.octaveShift = a->look.pitchOffsetOctaves;
                p.hasAnalysis = a->hasAnalysis ();
                p.referenceHz = a->a4Hz;
                if (const auto picture = a->colourImage ())
                {
                    p.image = picture->image;
                    p.startBeat = picture->startBeat, p.endBeat = picture->endBeat;
                    // The look's serial fills the upper 32 bits and the analysis generation the
                    // lower, so a change of either gives a new number: serial 2 with generation 7
                    // is 2 * 2^32 + 7. The cast to 32 bits keeps the generation out of the look's
                    // half.
                    p.generation = (std::uint64_t) picture->lookSerial << 32 | (std::uint32_t) picture->generation;
                    p.analysisComplete = ! a->isLoading ();
                    if (panel != nullptr)
                        p.fine = fineImageOf (*panel, layer->id, *picture, p.generation);
                    if (layer->id == set->activeLayerId ())
                    {
                        const auto& snapshot = picture->analysis;
                        // The search for the top bin goes through the analysis, so it runs only
                        // when the snapshot changes. Keeping the snapshot itself, not just its
                        // address, means a later one cannot take over the same memory and pass for
                        // it.
                        if (snapshot != topContentOf)
                        {
                            topContentOf = snapshot;
                            topContentBin = snapshot != nullptr ? spectralTopContentBin (
                                                snapshot->magnitudes.data (), snapshot->columns, snapshot->bins,
                                                snapshot->columnLevels.data (), (int) snapshot->columnLevels.size ())
                                                                : -1;
                            if (snapshot != nullptr
                                && snapshot->magnitudes.size () < (size_t) juce::jmax (0, snapshot->columns)
                                                                      * (size_t) juce::jmax (0, snapshot->bins))
                                topContentBin = -1;
                        }
                        p.topContentBin = topContentBin;
                    }
                }
            }
            view.scanLayerPaint.push_back (std::move (p));
        }
    view.activeScanLayerId = activeLayerId;
    view.scanBandLowHz = displayMinHz;
    view.scanBandHighHz = displayMaxHz;
}

void RollScanLayers::handOn (const std::vector<ScanFineRequest>& requests)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* set = layerSet ();
    if (set == nullptr || requests.empty ())
        return;
    // scanPanelState makes the panel's record when there is none yet. fineImageOf reads this same
    // list when the layers are next put into the view.
    auto& views = scanPanelState (*this).fineViews;
    // Layers gone since take their fine views with them.
    views.erase (std::remove_if (views.begin (), views.end (),
                                 [set] (const auto& f) { return set->findLayer (f.layerId) == nullptr; }),
                 views.end ());
    for (const auto& r : requests)
    {
        auto* layer = set->findLayer (r.layerId);
        if (layer == nullptr || layer->analyzer == nullptr)
            continue;
        auto entry =
            std::find_if (views.begin (), views.end (), [&r] (const auto& f) { return f.layerId == r.layerId; });
        if (r.cancel)
        {
            // A layer drawn coarsely keeps nothing of its fine view; its running work publishes nothing.
            if (entry != views.end ())
                views.erase (entry);
            continue;
        }
        if (entry == views.end ())
        {
            ScanPanelState::FineView made;
            made.layerId = r.layerId;
            made.view = std::make_shared<scan::SpectralFineView> ();
            // Called on a worker: it only posts the repaint that asks again.
            juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
            made.view->setImageReadyCallback (
                [safe]
                {
                    juce::MessageManager::callAsync (
                        [safe]
                        {
                            if (safe != nullptr)
                                safe->repaint ();
                        });
                });
            // Inserting can move the vector's elements, so entry takes the iterator insert
            // returns; the one from the search no longer holds.
            entry = views.insert (views.end (), std::move (made));
        }
        // A new view and a kept one are asked alike. The picture is not waited for: the callback's
        // repaint leads to the frame that finds it.
        entry->view->requestFineImage (
            *layer->analyzer, {r.beatLeft, r.beatRight, r.pitchTop, r.pitchBottom, r.width, r.height, r.detail});
    }
}

juce::String RollScanLayers::endOfScanNotice (double scannedSeconds, double sourceSeconds)
{
    // The half second lets rounding of the lengths pass: 600 s of 600.4 s gives no notice, 600 s
    // of 630 s does.
    return sourceSeconds > scannedSeconds + 0.5 ? cappedScanTitle (scannedSeconds, sourceSeconds) : juce::String ();
}

juce::String RollScanLayers::cappedScanTitle (double scannedSeconds, double sourceSeconds)
{
    return "Scanned the first " + formatMinutesSeconds (scannedSeconds) + " of " + formatMinutesSeconds (sourceSeconds);
}

// Finds the pitch's row, takes off half the visible rows and limits the result. At zoomY 2 there
// are 64 rows in view, so on unfolded rows pitch 60 is at row 67 and the scroll is 67 - 32 = 35,
// within the limits of -16 and 80.
float RollScanLayers::centredScrollFor (const RollGeometry& g, double q) noexcept
{
    double r = 127.0 - q;
    int rows = 128;
    if (g.isFoldedRows () && ! g.rowNotes.empty ())
    {
        const auto& position = g.rowPositionOfPitch;
        // Above the last pitch the table has no entry, so the position goes on from pitch 127 by
        // one row a semitone.
        if (q >= 127.0)
            r = position[127] - (q - 127.0);
        else
        {
            // A pitch between two semitones lies between their rows: 60.25 is a quarter of the way
            // from entry 60 to entry 61. Stopping k at 126 keeps k + 1 inside the table.
            const int k = juce::jlimit (0, 126, (int) std::floor (q));
            r = position[(size_t) k] + (position[(size_t) k + 1] - position[(size_t) k]) * (q - k);
        }
        rows = (int) g.rowNotes.size ();
    }
    const double v = 128.0 / g.zoomY;
    // The view may run past either end by a quarter of its height. When the rows fill less than
    // half the view the limits cross, and their middle centres the rows: 12 rows in a view of 32
    // give -8 and -12, so the scroll is -10.
    double lo = -v / 4.0, hi = rows - v + v / 4.0;
    if (lo > hi)
        lo = hi = (lo + hi) / 2.0;
    return (float) juce::jlimit (lo, hi, r - v / 2.0);
}

void RollScanLayers::followTempo (double tempo, double now)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* set = layerSet ();
    if (set == nullptr || set->getLayers ().empty ())
        return;
    // A tempo change reaches the layers once it has held still for 400 ms.
    if (tempo > 0.0 && std::abs (tempo - tempoSeen) > 0.01)
        tempoSeen = tempo, tempoChangedAt = now;
    else if (tempoChangedAt > 0.0 && now - tempoChangedAt > 400.0)
    {
        // Zero means that no change is waiting, so the loop below runs once for each tempo that
        // settles.
        tempoChangedAt = 0.0;
        for (const auto& layer : set->getLayers ())
            if (auto& a = *layer->analyzer; a.ownBpm.load () > 0.0 && a.useOwnBpm.load () && ! a.isLoading ()
                                            && std::abs (a.scanBpm () - tempoSeen) > 0.01)
                a.rescanAtTempo (tempoSeen);
    }
}

bool RollScanLayers::finishScans ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* set = layerSet ();
    if (set == nullptr || set->getLayers ().empty ())
    {
        // Nothing further down runs without a layer, so what the last removed layers left behind
        // is released here.
        if (set != nullptr)
            set->compactRetired ();
        auto& overlays = ctx.view.overlays;
        overlays.scanProgress = 0.0f;
        // Both flags are cleared before the test. The exchange in the condition stands first, as a
        // true wasShown in front of it would skip it and leave the flag set.
        const bool wasShown = std::exchange (overlays.scanAnalysing, false);
        if (std::exchange (overlays.scanOutOfMemory, false) || wasShown)
            ctx.surface.repaint ();
        return false;
    }
    // What the audio thread still read when it was retired (an analyser, a playback buffer that
    // may hold minutes of audio) goes once the block has let go of it.
    set->compactRetired ();

    // The box is the active layer's: a layer analysed in the background keeps the tick running
    // but covers no notes. Each layer's state is read once, so the box and the tick agree.
    const auto* active = set->activeLayer ();
    bool analysing = false, shown = false, failed = false;
    float progress = 0.0f;
    for (const auto& layer : set->getLayers ())
    {
        const bool loading = layer->analyzer->isLoading ();
        analysing = analysing || loading;
        if (layer.get () != active)
            continue;
        // The failure is asked for only when the active layer is not loading, so a new load does
        // not show the last one's failure beside its progress.
        shown = loading;
        if (loading)
            progress = layer->analyzer->loadProgress ();
        else
            failed = layer->analyzer->loadFailed ();
    }
    auto& overlays = ctx.view.overlays;
    // In the two lines after this one the exchange stands before "|| changed", so the new value is
    // stored even when a change was already found.
    bool changed = std::exchange (overlays.scanAnalysing, shown) != shown;
    changed = std::exchange (overlays.scanProgress, progress) != progress || changed;
    changed = std::exchange (overlays.scanOutOfMemory, failed) != failed || changed;
    // While anything analyses every tick repaints, so the bar and its shimmer move on.
    if (changed || analysing)
        ctx.surface.repaint ();
    if (active != nullptr)
    {
        const auto& a = *active->analyzer;
        if (shown)
            wasRunning = true;
        else if (std::exchange (wasRunning, false))
        {
            // wasRunning has just been cleared, so the end of a scan is handled once, not on each
            // later tick.
            if (const auto title = endOfScanNotice (a.analysedDurationSec (), a.fileDurationSec ());
                title.isNotEmpty ())
                ctx.edits.showNotice (title, "Scan sources are capped at 10 minutes for memory", 0.0f);
            // centrePending is used up even when no pitch was found, so a later rescan does not
            // move a view the user has scrolled since.
            if (std::exchange (centrePending, false) && a.centrePitch () > 0.0)
                ctx.view.geometry.scrollY = centredScrollFor (ctx.view.geometry, a.centrePitch ());
            ctx.surface.repaint ();
        }
    }
    // Counts the layers in the background too, so the tick goes on for them while the box stays
    // hidden.
    return analysing;
}

} // namespace quirkstave
