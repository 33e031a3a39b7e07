#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchDocumentState.h"
#include "processor/SketchLists.h"
#include "settings/AppSettings.h"

#include <cstddef>
#include <cstring>
#include <tuple>

namespace quirkstave
{

namespace
{
/** The note-naming record as the view state keeps it: each field at its place in the record, the
    gaps between them zero. */
std::array<juce::uint8, 116> noteNamingBytes (const KeySpelling& k) noexcept
{
    static_assert (sizeof (KeySpelling) == 116);
    std::array<juce::uint8, 116> out{};
    const auto put = [&out] (std::size_t at, const void* field, std::size_t size)
    { std::memcpy (out.data () + at, field, size); };
    put (offsetof (KeySpelling, letters), k.letters.data (), sizeof (k.letters));
    put (offsetof (KeySpelling, accidentals), k.accidentals.data (), sizeof (k.accidentals));
    put (offsetof (KeySpelling, prefersFlats), &k.prefersFlats, sizeof (k.prefersFlats));
    put (offsetof (KeySpelling, root), &k.root, sizeof (k.root));
    put (offsetof (KeySpelling, rootLetter), &k.rootLetter, sizeof (k.rootLetter));
    put (offsetof (KeySpelling, rootAccidental), &k.rootAccidental, sizeof (k.rootAccidental));
    put (offsetof (KeySpelling, scaleActive), &k.scaleActive, sizeof (k.scaleActive));
    put (offsetof (KeySpelling, scaleMask), &k.scaleMask, sizeof (k.scaleMask));
    return out;
}
} // namespace

// The constructor restores in two groups: the first before the children exist, the second after,
// repeating the loop, time-signature and playhead values once everything can take them.
void QuirkstaveAudioProcessorEditor::restoreViewStateGroupA ()
{
    auto& p = *processorPtr;
    const auto vs = p.copyEditorViewState ();
    const auto& settings = AppSettings::instance ();

    loop = vs.loop;
    // The roll's Playback Settings and bar numbers take the start bar and loop count of the sketch
    // now loaded, or a sketch opened in a running window would show and re-apply the last one's.
    {
        const auto& sketchSettings = p.getParts ().getSketchSettings ();
        roll.tick.playbackStartBar = juce::jmax (1.0, sketchSettings.loopStartBar.load ());
        roll.firstBarNumber = roll.tick.playbackStartBar;
        roll.settingsModals.playback.loopCount = juce::jmax (0.0, sketchSettings.loopCount.load ());
    }
    // The roll draws its bars in the sketch's meter.
    std::tie (roll.timeSigNumerator, roll.timeSigDenominator) = p.getTimeSignature ();
    playbackMode = p.getParts ().getSketchSettings ().playbackMode.load ();
    triggerNote = vs.triggerNote;
    roll.setScale (vs.scale);
    roll.setNoteLook (vs.look);
    spaceBarDAW = vs.spaceBarDAW;
    roll.playbackHeader.spaceDrivesDaw = spaceBarDAW;
    {
        const juce::ScopedLock sl (p.sketchDoc.viewStateLock); // a host thread may be loading
        roll.design.savedDesigns = p.getParts ().getSketchLists ().savedDesigns;
        roll.design.savedExprGradients = p.getParts ().getSketchLists ().savedExprGradients;
    }
    roll.autoColour = vs.autoColor;
    roll.setExprPitch (vs.exprPitch);
    roll.rowCard.customNoteSettings.clear ();
    {
        const juce::ScopedLock sl (p.getParts ().getSketchLists ().customNoteLock);
        roll.rowCard.customNoteSettings = p.getParts ().getSketchLists ().customNoteSettings;
    }
    roll.updateKeysWidth ();

    GrooveSettings groove;
    groove.on = vs.groove.on;
    groove.swing = vs.groove.swing;
    groove.amount = vs.groove.amount;
    groove.tighten = vs.groove.tighten;
    groove.accent = vs.groove.accent;
    groove.division = vs.groove.division;
    roll.setGrooveSettings (groove);

    auto snap = vs.tuneSnap;
    if (snap.rootSource < 0)
        snap.rootSource = settings.jiRootSource;
    roll.setTuneSnap (snap);
    roll.syncTuning ();

    roll.timeSnapping = settings.timeSnapping;
    roll.pitchSnapping = settings.pitchSnapping;
}

void QuirkstaveAudioProcessorEditor::restoreViewStateGroupB ()
{
    auto& p = *processorPtr;
    const auto vs = p.copyEditorViewState ();

    roll.restoreView (vs.view.scrollX, vs.view.scrollY, vs.view.zoomX, vs.view.zoomY);
    roll.setExpressionPanelOpen (vs.exprPanelOpen);
    roll.setScale (vs.scale);
    roll.setJoin (vs.join);
    roll.setTool (vs.uiTool, vs.uiTool2);
    roll.setGrid (vs.grid);
    roll.setPitchDivision (juce::jlimit (EditorViewState::minEdo, EditorViewState::maxEdo, vs.uiEDO));
    applyPerThemeOpacity (roll);
    roll.rollView.cleanMode = vs.uiClean;
    linkPanelOpen = isStandaloneWrapper () ? false : vs.uiLinkPanel;
    roll.panels.linkPanelOpen = linkPanelOpen;
    roll.rollView.revealMode = vs.uiReveal;
    roll.rollView.followMode = juce::jlimit (0, 3, vs.uiFollow);
    roll.playheadMarker = vs.uiMarker;
    roll.exprAreaHeight = juce::jmax ((int) EditorViewState::minExprHeight, vs.uiExprH);
    roll.setRamp (vs.ramp);
    roll.setStrum (vs.strum);
    roll.setNoteLength (vs.uiNoteLen);
    roll.keyboardNotes.setOctave (vs.uiKbOctave);

    loop = vs.loop;
    // The roll draws its bars in the sketch's meter.
    std::tie (roll.timeSigNumerator, roll.timeSigDenominator) = p.getTimeSignature ();
    playbackMode = p.getParts ().getSketchSettings ().playbackMode.load ();
    triggerNote = vs.triggerNote;
    roll.setNoteLook (vs.look);
    header.followButton.on = roll.rollView.followMode != 0;
    header.revealButton.on = roll.rollView.revealMode;
    transport.showLoop ();
}

void QuirkstaveAudioProcessorEditor::saveViewState (juce::uint32 loadsSeen)
{
    auto& p = *processorPtr;
    // All of it at once: a host thread may be saving while the window closes.
    const juce::ScopedLock sl (p.sketchDoc.viewStateLock);
    if (p.getParts ().getEditorHandOver ().sketchStateLoads.load () != loadsSeen)
        return;
    auto& vs = p.getParts ().getEditorHandOver ().editorViewState;

    vs.loop.startBar = loop.startBar;
    vs.loop.endBeat = loop.endBeat;
    vs.loop.endManual = loop.endManual;
    vs.loop.markerGhosted = loop.markerGhosted;
    vs.loop.wrapStart = loop.wrapStart;
    vs.loop.count = loop.count;
    p.getParts ().getSketchSettings ().playbackMode.exchange (playbackMode);
    vs.playbackMode = playbackMode;
    vs.triggerNote = triggerNote;
    const auto scale = roll.getScale ();
    vs.scale = scale;
    vs.noteNaming = noteNamingBytes (roll.getNaming ().noteNaming ());
    vs.look = roll.getNoteLook ();
    vs.spaceBarDAW = spaceBarDAW;
    vs.view = roll.storedView ();
    vs.exprPanelOpen = roll.exprPanelOpen;
    vs.join = roll.getJoin ();
    vs.uiTool = roll.getTool ();
    vs.uiTool2 = roll.getSecondaryTool ();
    vs.grid = roll.getGrid ();
    vs.uiClean = roll.rollView.cleanMode;
    // The roll's button and close cross change it; the standalone never shows it.
    if (! isStandaloneWrapper ())
        linkPanelOpen = roll.panels.linkPanelOpen;
    vs.uiLinkPanel = linkPanelOpen;
    vs.uiReveal = roll.rollView.revealMode;
    vs.uiFollow = roll.rollView.followMode;
    vs.uiMarker = roll.playheadMarker;
    vs.uiExprH = roll.exprAreaHeight;
    vs.ramp = roll.getRamp ();
    vs.strum = roll.getStrum ();
    vs.uiNoteLen = roll.getNoteLength ();
    vs.uiKbOctave = roll.keyboardNotes.computerKeyboardOctave;
    vs.uiEDO = roll.snapEdoDivisions ();

    // Lists are emptied first, so a list the user emptied is stored empty.
    p.getParts ().getSketchLists ().savedDesigns.clear ();
    p.getParts ().getSketchLists ().savedDesigns = roll.design.savedDesigns;
    vs.autoColor = roll.autoColour;
    vs.exprPitch = roll.getExprPitch ();
    const auto& groove = roll.grooveSettings ();
    vs.groove = {groove.on, groove.swing, groove.amount, groove.tighten, groove.accent, groove.division};
    vs.tuneSnap = roll.getTuneSnap ();
    p.getParts ().getSketchLists ().savedExprGradients.clear ();
    p.getParts ().getSketchLists ().savedExprGradients = roll.design.savedExprGradients;
    const juce::ScopedLock customSl (p.getParts ().getSketchLists ().customNoteLock);
    p.getParts ().getSketchLists ().customNoteSettings.clear ();
    p.getParts ().getSketchLists ().customNoteSettings = roll.rowCard.customNoteSettings;
}

} // namespace quirkstave
