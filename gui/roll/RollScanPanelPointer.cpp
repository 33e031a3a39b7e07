/*
 * Routes pointer hovers, presses, drags, releases and wheel turns on the roll's scan panel to the
 * control under the pointer. Hit testing uses the rectangles kept in the panel state's hits, and a
 * control answers by changing the active layer's analyzer, the panel state, the app settings or
 * the note sequence. A press that starts a gesture records its kind in the state's drag field,
 * later drag calls act on that kind, and the release clears it. Menus, dialogs and the classic
 * extraction finish later in callbacks, which first check that the surface still exists.
 */
#include "gui/roll/RollScanPanel.h"

#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollScanLayers.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/ScanLayerCalls.h"
#include "gui/roll/ScanPanelParts.h"
#include "gui/roll/ScanPanelShared.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/RulerClicks.h"
#include "model/ThreadContract.h"
#include "scan/AudioLayerSet.h"
#include "scan/ScanTrace.h"
#include "scan/SpectralAnalyzer.h"
#include "scan/SpectralImage.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{

using namespace scanpanel;
using scan::SpectralCurve;

// Returns true whenever the pointer is over a visible panel, even between controls, and false when
// the panel is missing, empty, hidden or elsewhere. The lock is not consulted, so a locked panel
// still explains its controls.
bool scanPanelHover (const ScanPanelParts& parts, juce::Point<float> p)
{
    if (parts.scans.panel == nullptr)
        return false;
    auto& s = *parts.scans.panel;
    if (s.bounds.isEmpty () || s.hidden || ! s.bounds.contains (p))
        return false;
    const auto& h = s.hits;
    const auto* layer = activeLayer (parts);
    // The curve's x axis is measured from the layer's loudest point or from each frame's peak,
    // depending on the look, so the tip for the curve box has to follow the same flag. With no
    // active layer it falls back to the frame wording.
    const bool wholeLayer = layer != nullptr && layer->analyzer->look.wholeLayerReference;
    struct Row
    {
        juce::Rectangle<float> at;
        bool always; // a tab or toolbar control, tested wherever the pointer is in the panel
        const char *title, *description, *tip;
    };
    // The first matching row wins, so order matters wherever two rectangles overlap. The table is
    // rebuilt on each hover because it copies the current rectangles; an entry whose rectangle is
    // empty is skipped by the loop below.
    const Row rows[] = {
        {h.curveBox, false, "Level curve",
         wholeLayer ? "x = dB below the layer's loudest, y = how strongly it draws, painted in the layer's colours."
                    : "x = dB below the frame's peak, y = how strongly it draws, painted in the layer's colours.",
         "TIP: Click to add a point, drag one out of the box to remove it."},
        {h.strip, false, "Colour strip",
         "The gradient along the level axis. Click a stop to pick its colour, drag to move it, right-click to "
         "remove; click the strip to add one.",
         "TIP: The first click keeps the preset's colours."},
        {h.curve[0], false, "Simple curve", "Threshold and Brightness sliders shape the curve.",
         "TIP: This is the way back from a custom curve."},
        {h.curve[1], false, "Custom curve", "Edit the curve by its points; the sliders hide.",
         "TIP: Starts from the current slider curve, nothing changes until you drag."},
        {h.fineView, false, "Fine view",
         "Draws the visible window from the scan's peak records at screen resolution - thin lines at their exact "
         "pitch.",
         "TIP: Off shows the coarser grid image."},
        {h.visibleRange, false, "Visible range",
         "Clips what the layer shows on the keyboard. Display only - not an extraction band.",
         "TIP: Full range = 0 / 0."},
        {h.advanced, false, "Advanced detail",
         "Line width, noise suppression and ridge smoothing - representation controls a level curve cannot express.",
         "TIP: MODIFIED means one of them is off its default."},
        {h.advancedReset, false, "Reset detail",
         "Puts line width, noise suppression, ridge smoothing and the hidden knee back to their defaults.",
         "TIP: Only these four change."},
        {h.place[0], false, "Scan behind notes", "The heatmap draws under your notes.", "TIP: Roll-wide view setting."},
        {h.place[1], false, "Scan above notes",
         "The heatmap draws over your notes, for tracing against dense material.", "TIP: Roll-wide view setting."},
        {h.ghost, false, "Dim unselected notes",
         "Unselected notes recede while a scan is loaded. Visual only - nothing is ghosted or muted.",
         "TIP: Select a note to bring it forward."},
        {h.stretch, false, "Stretch to BPM",
         "Fits this layer to the project tempo from its source BPM: the picture is re-placed and the monitor audio "
         "is time-stretched (pitch kept). Follows tempo changes. Off keeps the number but stops applying it.",
         "TIP: Per layer."},
        {h.snap, false, "Snap anchor", "The grab tab at the scan's start snaps to the grid while you drag it.",
         "TIP: Hold Alt for the finer step."},
        {h.octaveMinus, false, "Octave", "Shifts the display by octaves - playback and your notes are untouched.",
         "TIP: Use it when a bass scan reads an octave off."},
        {h.octavePlus, false, "Octave", "Shifts the display by octaves - playback and your notes are untouched.",
         "TIP: Use it when a bass scan reads an octave off."},
        {h.monitor[0], true, "Monitor: audio", "You hear the scanned reference audio alone.",
         "TIP: Reference level sets its volume."},
        {h.monitor[1], true, "Monitor: synth", "You hear Quirkstave's own output alone.",
         "TIP: Both stacks them for an A/B."},
        {h.monitor[2], true, "Monitor: both", "Reference audio and Quirkstave's output together.",
         "TIP: Balance with Reference level."},
        {h.sliders[ScanPanelState::level], true, "Reference level",
         "Volume of the scanned reference audio while monitoring.", "TIP: Not a master mix."},
        {h.trace, true, "Trace", "Pitch-point drags snap onto the scan's ridges.",
         "TIP: Smoothing and Quantize shape the snap."},
        {h.ab, true, "Compare layers",
         "Flips the top two scan layers and follows the newly visible one - LOOK, trace and monitoring follow it "
         "too.",
         "TIP: Needs two layers."},
        {h.fft, true, "FFT size", "Longer windows resolve pitch, shorter ones resolve time. Blend combines several.",
         "TIP: 1024 is the default; 4096 for chords, 512 for fast runs."},
        {h.clear, true, "Clear scan", "Removes every scan layer and its audio. The notes in the sketch are untouched.",
         "TIP: One layer goes with the x on its row."},
        {h.tabs[0], true, "Layers", "The scanned files: active layer, visibility, solo, colour, opacity, remove.",
         "TIP: Up to 8 layers; A|B flips the top two."},
        {h.tabs[1], true, "Look", "How the picture reads: level reference, the level curve and colour strip, detail.",
         "TIP: Drag the curve points; right-click a stop to remove it."},
        {h.tabs[2], true, "Notes", "Where the scan sits against the notes, dimming, and the trace shaping sliders.",
         "TIP: Trace on/off lives in the bar below."},
        {h.tabs[3], true, "Align",
         "Tempo, tuning and placement of the active layer: source BPM, stretch, anchor snap, octave.",
         "TIP: Drag the tab on the scan's top pitch to move it in time."},
        {h.tabs[4], true, "Extract",
         "Audio to MIDI with the new engine: analyze the active layer, preview the notes on the roll, accept them "
         "in one step.",
         "TIP: The classic extractor stays on the Scan tab."},
        {h.shape[0], false, "Straight", "Plain integer notes - no bends, no expression.",
         "TIP: Change this after analyzing; it never re-analyses."},
        {h.keepTuning, false, "Keep tuning",
         "Each straight note keeps one micro-pitch from its stable middle (JI and drift survive).",
         "TIP: Pitch points stay flat."},
        {h.shape[1], false, "Bent",
         "The pitch trajectory becomes pitch points: glides, vibrato, scoops. Bends beyond the receiver's range "
         "are kept and flagged.",
         "TIP: Warnings show under this row."},
        {h.engine[0], false, "Native",
         "The new engine: pitch evidence + note segmenter, previewed on the roll before anything enters the sketch.",
         "TIP: Best on a dry, single-voice source."},
        {h.engine[1], false, "Classic",
         "The previous grid extractor: reads the heatmap on screen and inserts notes straight away, cleaned like a "
         "voice take.",
         "TIP: Undo reverts the whole insertion."},
        {h.analyse, false, "Analyze",
         "Runs the new engine on the whole active layer in the background; a newer request replaces an older one.",
         "TIP: Click again to cancel."},
        {h.accept, false, "Accept",
         "Inserts the previewed notes into the sketch as one undo step, if the sketch has not changed since the "
         "preview.",
         "TIP: Ctrl+Z removes all of them."},
        {h.discard, false, "Discard", "Drops the preview and cancels any analysis still running.",
         "TIP: Nothing in the sketch changes."},
    };
    const bool inBody = s.body.contains (p);
    auto& gestures = parts.gestures;
    const float u = uiScale (parts);
    // Rows not marked always also need the pointer inside the body. Their rectangles can reach
    // past the body's edge when it is scrolled, and without this test a control out of view would
    // still show its tip.
    for (const auto& row : rows)
        if (! row.at.isEmpty () && row.at.contains (p) && (row.always || inBody))
        {
            gestures.setHeaderTip (row.at, row.title, row.description, row.tip);
            // The tip is anchored to the whole panel and not to the control: it starts at the
            // panel's left edge, takes its width and sits 6 scaled units below it. At scale 1, a
            // panel whose bottom is at 400 gives a tip at y = 406.
            auto& tip = parts.ctx.panels.headerTip;
            tip.explicitX = s.bounds.getX (), tip.explicitY = s.bounds.getBottom () + 6.0f * u;
            tip.explicitWidth = s.bounds.getWidth (), tip.explicitHeight = s.bounds.getHeight () + 6.0f * u;
            gestures.contextHint = juce::String (row.title) + "  |  " + row.description;
            parts.ctx.surface.setMouseCursor (juce::MouseCursor::PointingHandCursor);
            parts.ctx.surface.repaint ();
            return true;
        }
    // No control matched, but the pointer is still on the panel: the hint and cursor are reset so
    // those of the last control do not linger, and the hover is still claimed.
    gestures.contextHint = "Scan  |  Right-click: hide settings or lock the panel";
    parts.ctx.surface.setMouseCursor (juce::MouseCursor::NormalCursor);
    parts.ctx.surface.repaint ();
    return true;
}

namespace
{
// The item texts are fixed when the menu opens, while the choice flips the flag as it stands when
// the callback runs. Dismissing the menu gives 0, which matches neither item, so only a repaint
// follows.
void showHeaderMenu (const ScanPanelParts& parts)
{
    auto& s = scanPanelState (parts.scans);
    juce::PopupMenu menu;
    menu.addItem (1, s.hidden ? "Show Settings" : "Hide Settings");
    menu.addItem (2, s.locked ? "Unlock" : "Lock");
    // The menu's result arrives after this function has returned, so the callback holds its own
    // copy of parts and tests this pointer before using it. The panel state is fetched again there
    // instead of keeping the reference s.
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    parts.menus.showMenu (menu, RollMenus::Kind::scanPanel,
                          [safe, parts] (int result)
                          {
                              if (safe == nullptr)
                                  return;
                              auto& state = scanPanelState (parts.scans);
                              if (result == 1)
                                  state.hidden = ! state.hidden;
                              else if (result == 2)
                                  state.locked = ! state.locked;
                              safe->repaint ();
                          });
}

// Builds the FFT menu from the active layer's present settings and rescans that layer only if the
// choice differs from them. The blend modes are offered just while Blend is already the chosen
// size, so picking one takes a second visit to the menu after switching to Blend.
void showFftMenu (const ScanPanelParts& parts)
{
    auto* layer = activeLayer (parts);
    if (layer == nullptr)
        return;
    const auto& a = *layer->analyzer;
    juce::PopupMenu menu;
    // These are the stored fftDetail values in the order the names are listed: 512 was given value
    // 4, so it comes first here although its value is the highest of the five. The two arrays must
    // stay in step.
    const int sizes[] = {4, 0, 1, 2, 3};
    const char* const names[] = {"512", "1024", "2048", "4096", "8192"};
    for (int i = 0; i < 5; ++i)
        menu.addItem (1 + sizes[i], names[i], true, a.fftDetail == sizes[i]);
    menu.addSeparator ();
    menu.addItem (6, "BLEND (multi-res 1k-8k)", true, a.fftDetail == 5);
    if (a.fftDetail == 5)
    {
        menu.addSectionHeader ("Blend mode");
        menu.addItem (7, "Sharp - resolutions must agree", true, a.blendMode == 0);
        menu.addItem (8, "Bright - union of all", true, a.blendMode == 1);
        menu.addItem (9, "Bands - bass long, treble short", true, a.blendMode == 2);
    }
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    // The id is kept instead of a pointer, since the layer may be removed while the menu is open.
    // The callback looks it up again and does nothing if it is gone.
    const int id = layer->id;
    parts.menus.showMenu (menu, RollMenus::Kind::scanPanel,
                          [safe, parts, id] (int result)
                          {
                              if (safe == nullptr || result <= 0)
                                  return;
                              auto* set = layerSet (parts);
                              auto* l = set != nullptr ? set->findLayer (id) : nullptr;
                              if (l == nullptr)
                                  return;
                              auto& analyzer = *l->analyzer;
                              // Ids 1 to 6 carry fftDetail 0 to 5 and ids 7 to 9 carry blendMode 0
                              // to 2, so 8 stores blend mode 1. Picking the item already ticked
                              // leaves this false and spares a rescan.
                              bool changed = false;
                              if (result <= 6 && analyzer.fftDetail != result - 1)
                                  analyzer.fftDetail = result - 1, changed = true;
                              else if (result >= 7 && result <= 9 && analyzer.blendMode != result - 7)
                                  analyzer.blendMode = result - 7, changed = true;
                              if (changed)
                                  rescan (parts, *l);
                              safe->repaint ();
                          });
}

// Opens the prompt with the current offset shown to two decimals and returns at once. OK reports 1
// and Cancel 0, and applyAudioOffsetResult decides what to do with either.
void showOffsetPrompt (const ScanPanelParts& parts, AudioLayer& layer)
{
    auto* window = new juce::AlertWindow ("Set Audio Offset", "Enter the start offset in beats.\n0 = no offset.",
                                          juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("offset", juce::String (layer.analyzer->offsetBeats.load (), 2), "Beats");
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    const int id = layer.id;
    // The final true makes JUCE delete the window once it is dismissed. The callback runs before
    // that deletion, which is why it can still read the text editor through the raw pointer.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe, parts, id, window] (int result)
                                 {
                                     if (safe != nullptr)
                                         applyAudioOffsetResult (parts, result,
                                                                 window->getTextEditorContents ("offset"), id);
                                 }),
                             true);
}

} // namespace

// Takes the button result and the typed text as plain values, so it needs no window. The layer is
// found by id because it may have been removed while the prompt was open; in that case nothing is
// changed and only a repaint follows.
void applyAudioOffsetResult (const ScanPanelParts& parts, int result, const juce::String& typedBeats, int layerId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (result != 1)
        return;
    // Text that does not start with a number reads as 0 in JUCE, so an emptied field removes the
    // offset. A leading number is enough: "1.5 beats" gives 1.5.
    const double beats = typedBeats.trim ().getDoubleValue ();
    if (auto* set = layerSet (parts))
        if (auto* l = set->findLayer (layerId); l != nullptr && std::isfinite (beats))
        {
            // The offset is stored before the rescan, so the new scan is made with it.
            l->analyzer->offsetBeats = beats;
            rescan (parts, *l);
        }
    parts.ctx.surface.repaint ();
}

namespace
{
// The rate of the layer's decoded audio (44.1 kHz until it is known).
double layerSampleRate (const scan::SpectralAnalyzer& a)
{
    const auto snapshot = a.analysisSnapshot ();
    // Each link is tested because a layer can have no analysis yet, or an analysis without a
    // source. Either case, or a rate of 0, ends in the 44100 fallback, so callers can halve the
    // result without a check.
    const double rate = snapshot != nullptr && snapshot->source != nullptr ? snapshot->source->sampleRate : 0.0;
    return rate > 0.0 ? rate : 44100.0;
}

// Finds the list row under the pointer, then the control inside it; a press on the row away from
// its controls selects the layer. Returns false only when no row with a living layer was hit,
// which lets pressLeft go on to the next candidates.
bool pressLayers (const ScanPanelParts& parts, ScanPanelState& s, juce::Point<float> p)
{
    auto* set = layerSet (parts);
    for (const auto& row : s.hits.rows)
    {
        auto* layer = set->findLayer (row.id);
        // A row can outlive its layer until the rectangles are laid out again, so a row whose id
        // is no longer found is passed over.
        if (layer == nullptr || ! row.row.contains (p))
            continue;
        if (row.visible.contains (p))
        {
            setVisible (parts, *layer, ! layer->visible);
            // Changing visibility also drops the remembered A|B pair, as a move in the list does,
            // so the next flip does not reuse a pair chosen under the old visibility.
            set->pairA = set->pairB = -1;
        }
        else if (row.swatch.contains (p))
        {
            // Steps through five colour maps and wraps: 3 goes to 4, then 4 goes to 0.
            layer->analyzer->setColourMap ((layer->analyzer->layerColourMap + 1) % 5);
        }
        else if (row.opacity.contains (p))
        {
            selectLayer (parts, row.id);
            setOpacity (parts, *layer, sliderFraction (row.opacity, p.x));
            // Drag kind 2 is a slider drag. The press already set the opacity once, and
            // scanPanelDrag continues it for the layer id remembered here, so the drag stays tied
            // to the row it began on.
            s.drag = 2, s.slider = Slider::opacity, s.dragLayer = row.id;
            // There is one opacity slider per row but one slot in the slider table. This row's
            // rectangle is put there because scanPanelDrag reads the fraction from that slot.
            s.hits.sliders[Slider::opacity] = row.opacity;
        }
        else if (row.moveUp.contains (p) || row.moveDown.contains (p))
        {
            // The pair was taken from the list's order: a move makes the next A|B choose again.
            if (set->moveBy (row.id, row.moveUp.contains (p) ? 1 : -1))
                set->pairA = set->pairB = -1;
        }
        else if (row.solo.contains (p))
        {
            setSolo (parts, *layer, ! layer->soloed);
            selectLayer (parts, row.id);
        }
        else if (row.remove.contains (p))
            removeLayer (parts, row.id);
        else
            selectLayer (parts, row.id);
        // Returns straight after handling the hit. Some of the actions above change the layer set,
        // so the loop must not carry on with the remaining rows.
        return true;
    }
    return false;
}

// Handles the picture's own controls. Changes to the look go through relook, fine view is switched
// on the scan layers, and the advanced section only opens or closes in the panel state.
bool pressLook (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    auto& a = *layer.analyzer;
    auto& look = a.look;
    const auto& h = s.hits;
    for (int i = 0; i < 2; ++i)
        if (h.levelReference[(size_t) i].contains (p))
        {
            // Index 0 measures levels against each frame's peak and index 1 against the layer's
            // loudest point.
            look.wholeLayerReference = i == 1;
            relook (layer);
            return true;
        }
    for (int i = 0; i < 2; ++i)
        if (h.curve[(size_t) i].contains (p))
        {
            if (i == 0)
                look.useCurve = false;
            else if (! look.useCurve)
            {
                // The custom curve starts from what the sliders give now, so the switch itself
                // does not alter the picture. Pressing Custom while it is already on keeps the
                // edited points; going back to Simple and then to Custom builds them anew from the
                // sliders.
                look.curvePoints = SpectralCurve::fromLook (look.threshold, look.fadeRange, look.brightness).points;
                look.useCurve = true;
            }
            relook (layer);
            return true;
        }
    if (h.fineView.contains (p))
    {
        // Fine view draws from the peak records of a completed analysis, so without one the press
        // explains itself in a notice and leaves the setting alone.
        if (a.isAnalysisComplete ())
            parts.scans.setFineView (layer.id, ! parts.scans.fineView (layer.id));
        else
            parts.ctx.edits.showNotice ("No fine view for this scan",
                                        "This scan has no peak records - rescan the layer", 0.0f);
        return true;
    }
    if (h.visibleRange.contains (p))
    {
        showScanRangeDialog (parts);
        return true;
    }
    // Tested before the advanced row, so where the two rectangles overlap a press resets the
    // values and does not fold the section.
    if (h.advancedReset.contains (p))
    {
        // fadeRange is reset here although the section has no slider for it in its description. It
        // also feeds SpectralCurve::fromLook, so the reset changes the points the next switch to
        // Custom starts from.
        look.lineWidth = 0.0f, look.noiseSuppression = 0.2f, look.fadeRange = 0.5f, look.ridgeSmoothing = 1;
        relook (layer);
        return true;
    }
    if (h.advanced.contains (p))
    {
        s.advancedOpen = ! s.advancedOpen;
        return true;
    }
    return false;
}

// Handles tempo, offset, snap, octave, tuning and channel. The octave shift is part of the look
// and needs only relook, while stretch, tuning and channel go through rescan. Returns false if
// none of them was hit.
bool pressAlign (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    auto& a = *layer.analyzer;
    const auto& h = s.hits;
    if (h.bpm.contains (p))
        openScanLayerBpmEditor (parts);
    else if (h.stretch.contains (p))
    {
        // Stretching divides by nothing useful without a source BPM, so the switch stays as it is
        // until a value above 0 has been typed.
        if (a.ownBpm.load () <= 0.0)
            parts.ctx.edits.showNotice ("No source BPM", "Type the file's BPM in the BPM pill first", 0.0f);
        else
        {
            a.useOwnBpm = ! a.useOwnBpm.load ();
            rescan (parts, layer);
        }
    }
    else if (h.offset.contains (p))
        showOffsetPrompt (parts, layer);
    else if (h.snap.contains (p))
    {
        // The snap flag lives in the panel state, where scanGripPress reads it, and is copied to
        // the settings so both hold the same value.
        s.anchorSnap = ! s.anchorSnap;
        AppSettings::instance ().set (&AppSettings::scanAnchorSnap, s.anchorSnap);
    }
    else if (h.octaveMinus.contains (p) || h.octavePlus.contains (p))
    {
        // The shift moves one octave a press and stops at four either way: 3 becomes 4, and a
        // further plus leaves it at 4.
        a.look.pitchOffsetOctaves =
            juce::jlimit (-4, 4, a.look.pitchOffsetOctaves + (h.octavePlus.contains (p) ? 1 : -1));
        relook (layer);
    }
    else if (h.tuneMinus.contains (p) || h.tunePlus.contains (p))
    {
        // Reference pitch moves in steps of 1 Hz and is held between 420 and 460: a minus at 420
        // stays at 420, though the layer is still rescanned.
        a.a4Hz = juce::jlimit (420.0f, 460.0f, a.a4Hz + (h.tunePlus.contains (p) ? 1.0f : -1.0f));
        rescan (parts, layer);
    }
    else if (h.channel.contains (p))
    {
        // Cycles through three channel choices, 0 to 1 to 2 and back to 0.
        a.channel = (a.channel + 1) % 3;
        rescan (parts, layer);
    }
    else
        return false;
    return true;
}

// CLASSIC: the whole layer traced on a worker, its notes put straight into the pattern on show when
// it ends, as one undo step; a click while it runs cancels it.
void runClassicExtraction (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer)
{
    if (s.classic == nullptr)
        s.classic = std::make_shared<scan::ScanTraceWorker> ();
    if (s.classic->isRunning ())
    {
        s.classic->cancel ();
        // Cancelling also moves the run number on, so a result already on its way no longer
        // matches and is dropped. For example, run 1 is started, the cancel makes the number 2,
        // and the callback carrying 1 inserts nothing.
        ++s.classicRun;
        return;
    }
    // The analysis behind the picture on screen, else the newest one.
    auto snapshot = spectralImageOf (parts.scans);
    if (snapshot == nullptr)
        snapshot = layer.analyzer->analysisSnapshot ();
    // An analysis without magnitudes or columns has nothing to trace; leaving here keeps the run
    // number unchanged.
    if (snapshot == nullptr || snapshot->magnitudes.empty () || snapshot->columns < 1)
        return;
    // The callback keeps this number and compares it with the one in the state when it ends, so
    // only the latest run may insert notes.
    const int run = ++s.classicRun;
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    s.classic->start (snapshot->magnitudes, snapshot->columnLevels, snapshot->columns, snapshot->startBeat,
                      snapshot->endBeat, snapshot->bpm, parts.scans.traceSettings, false,
                      [safe, parts, run] (std::vector<NoteData> notes)
                      {
                          if (safe == nullptr)
                              return;
                          auto& state = scanPanelState (parts.scans);
                          // A cancelled or superseded run: nothing lands.
                          if (run != state.classicRun || notes.empty ())
                          {
                              safe->repaint ();
                              return;
                          }
                          auto& sequence = parts.ctx.edits.sequence ();
                          // The undo snapshot is taken before the first note is added, so that one
                          // undo removes the whole insertion. An empty result returns earlier and
                          // leaves no undo step behind.
                          sequence.pushUndoSnapshot ();
                          auto& selected = parts.ctx.view.selectedNoteIds;
                          selected.clear ();
                          const int count = (int) notes.size ();
                          {
                              // The batch covers all the additions and ends with this inner block,
                              // before syncFromModel is called, so the sync sees the finished
                              // sequence.
                              NoteSequence::BatchScope batch (sequence);
                              // Cleaned as a sung take is, without turning its wobble into LFOs.
                              for (auto& n : notes)
                              {
                                  const int id = sequence.addNote (std::move (n));
                                  parts.calls.finishRecordedNote (id, true, false);
                                  // The selection was cleared above and is filled with the new
                                  // ids, leaving exactly the extracted notes selected.
                                  selected.insert (id);
                              }
                          }
                          parts.ctx.edits.syncFromModel ();
                          safe->repaint ();
                          parts.ctx.edits.showNotice (juce::String (count) + " notes extracted",
                                                      "Cleaned like a voice take - undo to revert", 0.0f);
                      });
    parts.tick.restart ();
    parts.ctx.surface.repaint ();
}

// The MONITOR & TRACE strip: a press anywhere on it is its own.
void pressMonitor (ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    const auto& h = s.hits;
    if (auto it = std::find_if (h.monitor.begin (), h.monitor.end (), [p] (const auto& r) { return r.contains (p); });
        it != h.monitor.end ())
    {
        const int choice = (int) (it - h.monitor.begin ());
        // Choice 0 is audio, 1 synth and 2 both. The reference plays for 0 and 2, and only 0 sets
        // audioOnly: choosing both gives playAudio true and audioOnly false, choosing synth gives
        // false for each.
        layer.analyzer->playAudio = choice != 1;
        s.audioOnly = choice == 0;
        // The callback is optional, so the flag in the state is set first and holds the choice
        // even when none is installed.
        if (s.setLayerAudioOnly)
            s.setLayerAudioOnly (s.audioOnly);
    }
    else if (h.sliders[Slider::level].contains (p))
    {
        // The gain follows the press at once; setting drag kind 2 with this slider lets later
        // movement go through applySlider.
        layer.analyzer->gain = sliderFraction (h.sliders[Slider::level], p.x);
        s.drag = 2, s.slider = Slider::level;
    }
    else if (h.trace.contains (p))
        s.traceOn = ! s.traceOn;
}

// Handles the analyze, accept and discard buttons, the engine choice and the note shape. A shape
// change only rebuilds the preview, and with the classic engine chosen the shape controls report
// no hit.
bool pressExtract (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    const auto& h = s.hits;
    if (h.analyse.contains (p))
    {
        // A NATIVE analysis still running is cancelled first, whichever engine is chosen now.
        if (s.extractEngine == 1 && ! s.extractRunning)
            runClassicExtraction (parts, s, layer);
        else
            analyseScanSelection (parts);
        return true;
    }
    if (h.accept.contains (p))
    {
        acceptExtraction (parts);
        return true;
    }
    if (h.discard.contains (p))
    {
        parts.calls.cancelExtraction ();
        return true;
    }
    for (int i = 0; i < 2; ++i)
        if (h.engine[(size_t) i].contains (p))
        {
            // Engine 0 is Native and 1 is Classic. Switching starts nothing and leaves an existing
            // preview in place.
            s.extractEngine = i;
            return true;
        }
    if (s.extractEngine == 1)
        return false; // CLASSIC paints the shape rows but ignores them
    if (h.shape[0].contains (p))
        s.extractNoteShape = s.extractKeepTuning ? 1 : 0;
    else if (h.shape[1].contains (p))
        s.extractNoteShape = 2;
    else if (h.keepTuning.contains (p))
    {
        s.extractKeepTuning = ! s.extractKeepTuning;
        // While Bent is on, toggling Keep tuning is only remembered: shape 2 stays 2, and the next
        // press on Straight picks 1 if the flag is on or 0 if it is off.
        s.extractNoteShape = s.extractNoteShape == 2 ? 2 : (s.extractKeepTuning ? 1 : 0);
    }
    else
        return false;
    rebuildExtractionPreview (parts); // the kept result, not analysed again
    return true;
}
// The body's own controls, one tab's at a time (only the shown tab's have rectangles).
bool pressBody (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    const auto& h = s.hits;
    if (pressCurveOrStrip (parts, s, layer, p))
        return true;
    // Slider values double as indices into the rectangle table. The loop ends before the level
    // slider, which belongs to the monitor strip and is handled by pressMonitor.
    for (int i = 1; i < Slider::level; ++i)
        if (h.sliders[(size_t) i].contains (p))
        {
            const auto which = (Slider) i;
            applySlider (parts, s, which, sliderFraction (h.sliders[(size_t) i], p.x), 0);
            s.drag = 2, s.slider = which;
            return true;
        }
    auto& settings = AppSettings::instance ();
    if (h.ghost.contains (p))
    {
        settings.set (&AppSettings::scanGhostNotes, ! settings.scanGhostNotes);
        return true;
    }
    if (pressLook (parts, s, layer, p))
        return true;
    if (h.place[0].contains (p) || h.place[1].contains (p))
    {
        // One flag holds both buttons: above notes sets it, behind notes clears it.
        settings.set (&AppSettings::scanOverlayOnTop, h.place[1].contains (p));
        return true;
    }
    return pressAlign (parts, s, layer, p);
}

// A left press on an unlocked panel. Header buttons first, then the monitor strip, the tabs and the
// body's lists, and only then the header's background (the panel's grip); the body's own controls
// answer only inside it, so a control scrolled out of sight takes no press. Every press on the
// panel is its own, whether or not it hits a control.
void pressLeft (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    const auto& h = s.hits;
    const auto tab = std::find_if (h.tabs.begin (), h.tabs.end (), [p] (const auto& r) { return r.contains (p); });
    const bool inBody = s.body.contains (p);
    // A press in the gaps between these areas does nothing here, though scanPanelPress still
    // claims it.
    if (! (h.header.contains (p) || tab != h.tabs.end () || h.monitorStrip.contains (p) || inBody))
        return;
    if (h.ab.contains (p))
        toggleScanAB (parts);
    else if (h.clear.contains (p))
    {
        // The count is read before the layers are cleared, since the notice needs the number
        // removed. The extraction is cancelled as well, because its preview belongs to a scan that
        // is going away.
        const int n = (int) layerSet (parts)->getLayers ().size ();
        parts.scans.clearActiveScan ();
        parts.calls.cancelExtraction ();
        parts.ctx.edits.showNotice ("Scan cleared", juce::String (n) + (n == 1 ? " layer removed" : " layers removed"),
                                    0.0f);
    }
    else if (h.monitorStrip.contains (p))
        pressMonitor (s, layer, p);
    else if (tab != h.tabs.end ())
    {
        AppSettings::instance ().set (&AppSettings::scanPanelTab, (int) (tab - h.tabs.begin ()));
        // A new tab starts at the top; the old scroll may lie beyond what the new tab's body can
        // reach.
        s.scroll = 0.0f;
    }
    else if (inBody && (pressExtract (parts, s, layer, p) || pressLayers (parts, s, p)))
        return;
    else if (h.fft.contains (p))
        showFftMenu (parts);
    else if (h.header.contains (p))
    {
        // Drag kind 1 moves the panel. The press point and the offset at that moment are kept, and
        // scanPanelDrag works out each position from these two.
        s.drag = 1;
        s.dragFrom = p;
        s.offsetFrom = s.offset;
    }
    else if (inBody)
        pressBody (parts, s, layer, p);
}

} // namespace

// Asks for the display band and hands both texts to applyScanDisplayRange on OK. A limit that is
// not above 0 counts as unset and is shown as an empty field.
void showScanRangeDialog (const ScanPanelParts& parts)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* layer = activeLayer (parts);
    if (layer == nullptr)
        return;
    // The highest frequency the audio can hold is half its sample rate, so 44100 gives 22050 Hz.
    // It is worked out now and captured, so the callback does not need the layer to exist any
    // more.
    const double nyquist = layerSampleRate (*layer->analyzer) / 2.0;
    auto* window = new juce::AlertWindow (
        "Scan display range",
        "Show only this frequency band. Display only: audio, extraction and tuning are untouched, and the keyboard "
        "stays aligned.\nLeave both empty for the full range. Analysis covers 27.5 Hz (A0) to 4186 Hz (C8).",
        juce::MessageBoxIconType::QuestionIcon, &parts.ctx.surface);
    const auto& scans = parts.scans;
    window->addTextEditor ("min", scans.displayMinHz > 0.0 ? juce::String (scans.displayMinHz, 1) : juce::String (),
                           "Min Hz");
    window->addTextEditor ("max", scans.displayMaxHz > 0.0 ? juce::String (scans.displayMaxHz, 1) : juce::String (),
                           "Max Hz");
    window->addButton ("OK", 1);
    window->addButton ("Cancel", 0);
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe, parts, window, nyquist] (int result)
                                 {
                                     if (safe != nullptr && result == 1)
                                         applyScanDisplayRange (parts, window->getTextEditorContents ("min"),
                                                                window->getTextEditorContents ("max"), nyquist);
                                 }),
                             true);
}

// Tells whether the panel would take a press at this point. A locked panel lets left presses
// through to the roll but still holds right presses, since the menu that unlocks it opens that
// way.
bool scanPanelHolds (const ScanPanelParts& parts, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (activeLayer (parts) == nullptr)
        return false;
    const auto& s = scanPanelState (parts.scans);
    return s.bounds.contains (p) && (mods.isPopupMenu () || ! s.locked);
}

// Entry point for presses. Every press the panel holds sets pressTaken, even one that hits no
// control, so that scanPanelRelease claims the matching release and the roll does not see half a
// click.
bool scanPanelPress (const ScanPanelParts& parts, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! scanPanelHolds (parts, p, mods))
        return false;
    auto& s = scanPanelState (parts.scans);
    // Not null here: scanPanelHolds has already returned false when there is no active layer.
    auto* layer = activeLayer (parts);
    if (mods.isPopupMenu ())
    {
        // On an unlocked panel the colour chips come first, then the curve and strip, and the
        // header menu opens only if neither took the press. When locked, those edits are skipped.
        if (s.locked || ! (rightPressColourChip (parts, s, p) || rightPressCurveOrStrip (parts, s, *layer, p)))
            showHeaderMenu (parts); // the menu opens while locked too
        s.pressTaken = true;
        return true;
    }
    pressLeft (parts, s, *layer, p);
    s.pressTaken = true;
    parts.ctx.surface.repaint ();
    return true;
}

// Arms a move of the scan itself from the tab painted on the roll. It wants the left button alone,
// so a right press over the tab stays free for other uses.
bool scanGripPress (const ScanPanelParts& parts, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (activeLayer (parts) == nullptr || ! mods.isLeftButtonDown () || mods.isRightButtonDown ())
        return false;
    // Only the tab moves the layer: the rest of the picture stays the tools' (the Pencil draws and
    // points are dragged over a scan).
    auto& s = scanPanelState (parts.scans);
    // The panel may lie over the tab, and then the panel has precedence, even when it is locked.
    if (s.bounds.contains (p) || ! parts.painter.painted.scanGripTab.contains (p))
        return false;
    parts.gestures.armScanMove (p, s.anchorSnap);
    return true;
}

// Continues the gesture a press began; drag 0 means none is under way and the movement is left to
// others. Once a gesture is running each movement is claimed, even if the active layer has gone
// and nothing can be changed.
bool scanPanelDrag (const ScanPanelParts& parts, juce::Point<float> p)
{
    if (parts.scans.panel == nullptr || parts.scans.panel->drag == 0)
        return false;
    auto& s = *parts.scans.panel;
    if (s.drag == 1)
        s.offset = s.offsetFrom + (p - s.dragFrom);
    else if ((s.drag == 4 || s.drag == 5) && activeLayer (parts) != nullptr)
        dragCurveOrStrip (parts, s, *activeLayer (parts), p);
    else if (s.drag == 2 && (! needsLayer (s.slider) || activeLayer (parts) != nullptr))
        applySlider (parts, s, s.slider, sliderFraction (s.hits.sliders[(size_t) s.slider], p.x), s.dragLayer);
    parts.ctx.surface.repaint ();
    return true;
}

// Ends the gesture and resets the drag fields. It depends on pressTaken and not on drag, because a
// press on a button or on empty panel starts no drag but its release still belongs to the panel.
bool scanPanelRelease (const ScanPanelParts& parts)
{
    if (parts.scans.panel == nullptr || ! parts.scans.panel->pressTaken)
        return false;
    auto& s = *parts.scans.panel;
    s.pressTaken = false;
    // Kind 5 is a press on a gradient stop. If the pointer never moved it was a click, and the
    // colour selector opens; after a move the stop stays where it was dragged. This must be read
    // before dragIndex is cleared below.
    if (s.drag == 5 && ! s.dragMoved)
        if (auto* layer = activeLayer (parts))
            parts.calls.showGradientStopSelector (layer->id, s.dragIndex);
    s.drag = 0;
    s.dragIndex = -1;
    s.slider = Slider::none;
    return true;
}

// Turns over a locked panel are refused too. A positive deltaY goes towards the top, both in the
// layer list and in the body.
bool scanPanelWheel (const ScanPanelParts& parts, juce::Point<float> p, float deltaY)
{
    // Only a list or a body that can move takes the turn; any other goes on to the roll beneath.
    if (parts.scans.panel == nullptr || deltaY == 0.0f || ! parts.scans.panel->bounds.contains (p))
        return false;
    auto& s = *parts.scans.panel;
    if (s.locked)
        return false;
    const auto* set = layerSet (parts);
    // The list shows four rows at a time and the count is capped at 8, so the first row can range
    // from 0 to count - 4: with six layers it stops at 2, and with four or fewer the list does not
    // move.
    const int count = set != nullptr ? juce::jmin (8, (int) set->getLayers ().size ()) : 0;
    if (count > 4 && s.list.contains (p) && AppSettings::instance ().scanPanelTab == 0)
        s.listFirst = juce::jlimit (0, count - 4, s.listFirst + (deltaY > 0.0f ? -1 : 1));
    else if (s.maxScroll > 0.5f && s.body.contains (p))
        s.scroll = juce::jlimit (0.0f, s.maxScroll, s.scroll - 60.0f * uiScale (parts) * deltaY);
    else
        return false;
    parts.ctx.surface.repaint ();
    return true;
}

std::shared_ptr<const scan::SpectralAnalysisSnapshot> spectralImageOf (const RollScanLayers& scans)
{
    // The analysis behind the picture on screen, not a newer one still being coloured.
    auto* layer = scans.currentLayer ();
    const auto image = layer != nullptr ? layer->analyzer->colourImage () : nullptr;
    // Null when there is no current layer or it has no coloured picture yet. runClassicExtraction
    // then falls back to the layer's newest analysis.
    return image != nullptr ? image->analysis : nullptr;
}

// Returns false, with nothing changed, when there is no layer set or it has no pair to swap. The
// active layer is refreshed after the swap, so that it is chosen from the new order.
bool toggleScanAB (const ScanPanelParts& parts)
{
    auto* set = layerSet (parts);
    if (set == nullptr || ! set->swapPair ())
        return false;
    parts.scans.refreshActiveScanLayer ();
    parts.ctx.surface.repaint ();
    return true;
}

} // namespace quirkstave
