/*
 * Puts up the Scan Audio dialog, which offers a render of the current track, a file chooser and a
 * drop area. showScanAudioDialog works out what is possible now, builds the card with those
 * answers and with references to the scan range and add mode in the editor's export state, then
 * wraps it in a modal held by that same state. The card decides nothing about rendering or
 * loading: it reports through callbacks, which close the dialog first and then act on the editor
 * if it still exists. The chooser and the drop both end in addFileAsLayer.
 */
#include "gui/editor/ScanEntryCard.h"
#include "gui/roll/PianoRollEditor.h"
#include "hosting/SynthHost.h"
#include "scan/AudioLayerSet.h"
#include "settings/FolderLookup.h"

#include "appearance/Theme.h"
#include "gui/editor/EditorTransport.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/kit/DeferredRemoval.h"
#include "gui/kit/HouseModal.h"
#include "gui/kit/UiFonts.h"
#include "model/ThreadContract.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"

namespace quirkstave
{

// The three flags are fixed for the card's life, so a synth or layer that comes or goes while it
// is open doesn't change what it offers.
ScanEntryComp::ScanEntryComp (bool render_, bool loop_, bool layers_, int& rangeIn, int& addModeIn)
    : canRender (render_), loopAvailable (loop_), hasLayers (layers_), range (rangeIn), addMode (addModeIn)
{
    setSize (520, 252);
    const auto accent = Theme::get ().accent ().withAlpha ((juce::uint8) 0x3d);
    for (auto* b : {&render, &load, &loop, &whole, &newLayer, &replace})
    {
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff121c2c));
        b->setColour (juce::TextButton::buttonOnColourId, accent);
        b->setColour (juce::TextButton::textColourOffId, juce::Colour (0xffcbd7e7));
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        addAndMakeVisible (*b);
    }
    render.setBounds (0, 8, 252, 48);
    load.setBounds (268, 8, 252, 48);
    loop.setBounds (96, 84, 100, 27);
    whole.setBounds (202, 84, 112, 27);
    newLayer.setBounds (96, 121, 100, 27);
    replace.setBounds (202, 121, 122, 27);
    render.setEnabled (canRender);
    loop.setEnabled (loopAvailable);
    replace.setEnabled (hasLayers);
    // A choice carried over from an earlier dialog may no longer be possible. With range at 1 and
    // no loop it falls back to 0, the whole song; the add mode is treated likewise when there are
    // no layers to replace.
    if (! loopAvailable)
        range = 0;
    if (! hasLayers)
        addMode = 0;
    render.onClick = [this]
    {
        if (onRenderCurrentTrack)
            onRenderCurrentTrack ();
    };
    load.onClick = [this]
    {
        if (onLoadAudioFile)
            onLoadAudioFile ();
    };
    loop.onClick = [this]
    {
        if (loopAvailable)
            range = 1;
        refreshToggles ();
    };
    whole.onClick = [this]
    {
        range = 0;
        refreshToggles ();
    };
    newLayer.onClick = [this]
    {
        addMode = 0;
        refreshToggles ();
    };
    replace.onClick = [this]
    {
        if (hasLayers)
            addMode = 1;
        refreshToggles ();
    };
    refreshToggles ();
}

// Derives the four toggle states from range and addMode, so the click handlers change a value and
// then call this. Without a loop, whole lights whatever range says; newLayer has no such fallback
// and relies on the constructor having reset addMode to 0. The states are set without notification
// so that no further button callbacks are set off.
void ScanEntryComp::refreshToggles ()
{
    loop.setToggleState (range == 1 && loopAvailable, juce::dontSendNotification);
    whole.setToggleState (range == 0 || ! loopAvailable, juce::dontSendNotification);
    newLayer.setToggleState (addMode == 0, juce::dontSendNotification);
    replace.setToggleState (addMode != 0 && hasLayers, juce::dontSendNotification);
    repaint ();
}

// The coordinates go with the button bounds set in the constructor: captions at y 59 sit 3 px
// under buttons that end at 56, and the row labels share y 84 and 121 with their toggles. Move
// them together.
void ScanEntryComp::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff75859c));
    g.setFont (appFont (11.0f));
    g.drawText (canRender ? "Synth + FX + master, rendered and scanned in one step"
                          : "Load a synth before rendering the current track",
                juce::Rectangle<int> (0, 59, 252, 16), juce::Justification::centred, true);
    g.drawText ("WAV, MP3, FLAC, OGG or AIFF", juce::Rectangle<int> (268, 59, 252, 16), juce::Justification::centred,
                true);
    g.setColour (juce::Colour (0xff93a4ba));
    g.setFont (makeUiFont (10.0f));
    g.drawText ("RANGE", juce::Rectangle<int> (0, 84, 82, 27), juce::Justification::centredLeft, false);
    g.drawText ("ADD AS", juce::Rectangle<int> (0, 121, 82, 27), juce::Justification::centredLeft, false);
    // This rectangle is only drawn. The drag callbacks ignore the position, so a drop anywhere on
    // the card counts.
    const auto zone = juce::Rectangle<float> (0.0f, 170.0f, 520.0f, 64.0f);
    const auto accent = Theme::get ().accent ();
    g.setColour (dragHover ? accent.withAlpha ((juce::uint8) 0x1f) : juce::Colour (0x18000000));
    g.fillRoundedRectangle (zone, 7.0f);
    g.setColour (dragHover ? accent.withAlpha ((juce::uint8) 0xbf) : juce::Colour (0xff344258));
    g.drawRoundedRectangle (zone.reduced (0.5f), 7.0f, 1.0f);
    g.setColour (dragHover ? juce::Colours::white : juce::Colour (0xff9aabc0));
    g.setFont (appBoldFont (12.0f));
    g.drawText (dragHover ? "DROP TO LOAD" : "or drop audio here", zone, juce::Justification::centred, false);
}

bool ScanEntryComp::isScanAudioFile (const juce::String& path)
{
    // Folders are cut off first, for both separators, so a dot in a folder name isn't taken for an
    // extension: "my.songs/take" leaves "take" and is refused, while "Mix.WAV" gives ".wav" and
    // passes. The accepted list matches the chooser's filter in chooseScanAudioFile.
    const auto name = path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
    const int dot = name.lastIndexOfChar ('.');
    if (dot < 0)
        return false;
    const auto ext = name.substring (dot).toLowerCase ();
    return ext == ".wav" || ext == ".mp3" || ext == ".ogg" || ext == ".flac" || ext == ".aiff" || ext == ".aif";
}

bool ScanEntryComp::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable file is enough to accept a mixed drag; filesDropped skips the others.
    for (const auto& f : files)
        if (isScanAudioFile (f))
            return true;
    return false;
}

void ScanEntryComp::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHover = true;
    repaint ();
}

void ScanEntryComp::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint ();
}

void ScanEntryComp::filesDropped (const juce::StringArray& files, int, int)
{
    // Cleared here too, so the highlight doesn't depend on an exit callback following the drop.
    dragHover = false;
    repaint ();
    for (const auto& f : files)
        if (isScanAudioFile (f))
        {
            if (onFileDropped)
                onFileDropped (juce::File (f));
            // Just the first usable file is taken: dropping notes.txt, a.wav and b.mp3 reports
            // a.wav alone.
            return;
        }
}

namespace
{
// The roll's Scan Audio dialog takes the file from here (section, tempo, channel, detail).
void addFileAsLayer (QuirkstaveAudioProcessorEditor& editor, const juce::File& file)
{
    // A cancelled chooser returns an empty File, which fails this test, so cancelling does
    // nothing.
    if (file.existsAsFile ())
        editor.getPianoRoll ().openScanDialogForFile (file);
}
} // namespace

void chooseScanAudioFile (QuirkstaveAudioProcessorEditor& editor)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The chooser lives in the editor's state because launchAsync returns at once and the object
    // must outlast this function.
    auto& chooser = editor.getAudioExportState ().chooser;
    const auto music = userFolder (juce::File::userMusicDirectory);
    chooser =
        std::make_unique<juce::FileChooser> ("SCAN AUDIO (Spectrogram)", music.isDirectory () ? music : juce::File (),
                                             "*.wav;*.mp3;*.ogg;*.flac;*.aiff;*.aif");
    // The answer can come after the editor has been closed; the safe pointer is then null and the
    // result is dropped.
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&editor);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe] (const juce::FileChooser& c)
                          {
                              if (auto* e = safe.getComponent ())
                                  addFileAsLayer (*e, c.getResult ());
                          });
}

void showScanAudioDialog (QuirkstaveAudioProcessorEditor& editor)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& roll = editor.getPianoRoll ();
    // Checked before the tab changes, so a refused request leaves the user's view as it was.
    if (editor.isRenderRunning ())
    {
        roll.showNotice ("A render is already running", "Wait for it to finish or cancel it", 0.0f);
        return;
    }
    if (editor.getActiveTab () != QuirkstaveAudioProcessorEditor::pianoRoll)
        editor.setActiveTab (QuirkstaveAudioProcessorEditor::pianoRoll);
    auto& p = editor.getProcessor ();
    const bool canRender = p.getParts ().getSynthHost ().isPluginLoaded () || p.usesBuiltInInstrument ();
    // The same bound the render's range takes, so a Loop offered here is the loop rendered.
    const bool loopAvailable = loops::timelineLengthBeats (editor.loop, editor.getTransport ().facts ()) < 100000.0;
    const bool hasLayers = ! p.getParts ().getAudioLayers ().getLayers ().empty ();
    auto card = std::make_unique<ScanEntryComp> (canRender, loopAvailable, hasLayers,
                                                 editor.getAudioExportState ().scanRenderRange,
                                                 editor.getAudioExportState ().scanAddMode);
    auto& slot = editor.getAudioExportState ().scanEntryModal;
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&editor);
    // Shared by the callbacks below. It is called from inside handlers that the card itself holds,
    // and they go on to use their captured pointer afterwards, so the removal has to be deferred:
    // deleting the card on the spot would destroy the running handler.
    auto close = [safe]
    {
        if (auto* e = safe.getComponent ())
            deleteChildLater (*e, e->getAudioExportState ().scanEntryModal);
    };
    // The callbacks must be set before the card is moved into the modal, since card is null from
    // then on.
    card->onRenderCurrentTrack = [safe, close]
    {
        close ();
        if (auto* e = safe.getComponent ())
            e->startAudioExportRender (true);
    };
    card->onLoadAudioFile = [safe, close]
    {
        close ();
        if (auto* e = safe.getComponent ())
            chooseScanAudioFile (*e);
    };
    card->onFileDropped = [safe, close] (const juce::File& f)
    {
        close ();
        if (auto* e = safe.getComponent ())
            addFileAsLayer (*e, f);
    };
    auto modal = std::make_unique<HouseModal> ("Scan Audio", std::move (card), juce::String (), "Close");
    // The result value is ignored, so any answer from the modal just closes it.
    modal->onResult = [close] (bool) { close (); };
    // A dialog still in the slot is handed over for removal before the slot takes the new one.
    deleteChildLater (editor, slot);
    slot = std::move (modal);
    editor.addAndMakeVisible (*slot);
    // Covers the whole editor as it is sized now, then comes to the front with keyboard focus.
    slot->setBounds (editor.getLocalBounds ());
    slot->toFront (true);
}

} // namespace quirkstave
