/*
 * Moves the voice setup between the live editor, preset files and the open sketch. Saving gathers
 * the panel state out of the editor and writes it together with the engine and recorder; loading
 * starts from the same gathered state, lets the preset reader change it, then writes it back to
 * the editor. Route slots and print spacing also travel as text in the processor's sketch lists:
 * storeRoutePrintRates puts them there after a change, and pollRestoredVoiceRoutes brings them
 * back once voiceRoutesLoaded is raised. Each path that replaces panel values ends by rebuilding
 * an open voice window, or leaves that to its caller.
 */
#include "gui/editor/VoicePresets.h"
#include "gui/editor/EditorVoiceSetup.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/VoiceSettingsWindow.h"
#include "model/ThreadContract.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchLists.h"
#include "processor/VoiceInput.h"

namespace quirkstave
{

// The fields come from four places: the panel options (o), the take settings (t), the editor's
// print spacing and the live preview flag. A field added here needs its counterpart in
// applyVoicePanelState, or a load will read it and then drop it.
VoicePanelState gatherVoicePanelState (QuirkstaveAudioProcessorEditor& editor)
{
    const auto& o = editor.getVoiceSetup ().getVoicePanelOptions ();
    const auto& t = editor.getVoiceTakes ().settings;
    VoicePanelState s;
    s.cardAudio = o.cardAudio, s.cardVowel = o.cardVowel, s.cardPitch = o.cardPitch;
    s.stripExtra = o.stripExtra, s.stripPinned = o.stripPinned;
    for (size_t i = 0; i < s.pads.size (); ++i)
        for (const auto& p : o.padPoints[i])
            s.pads[i].push_back ({p.x, p.y, p.bend});
    s.routeSlots = editor.getVoiceSetup ().getActiveVoiceRoutes ();
    s.exprSpacingMs = editor.voicePrintSpacing.exprSpacingMs;
    s.routeSpacingMs = editor.voicePrintSpacing.routeSpacingMs;
    s.style = o.style, s.scale = o.scaleChoice, s.curvePreset = o.curvePreset, s.scaleSel = t.scaleSel;
    s.flatNotes = t.flatNotes, s.anchorQuiet = o.anchorQuiet, s.gateSame = o.gateSame;
    s.recNotes = t.recNotes, s.recExpr = t.recExpr, s.recTrigs = t.recTrigs;
    s.monNotes = o.monNotes, s.monExpr = o.monExpr, s.monTrigs = o.monTrigs;
    s.scan = t.scan, s.previewMonitor = editor.isVoicePreviewOn (), s.previewPlayback = t.previewPlayback;
    s.voiceTrace = o.voiceTrace;
    return s;
}

// Mirrors gatherVoicePanelState field by field, except for previewMonitor. Switching the preview
// starts or stops the voice input, so that is left to loadVoicePreset, which knows whether the
// load is quiet.
void applyVoicePanelState (QuirkstaveAudioProcessorEditor& editor, const VoicePanelState& s)
{
    auto& o = editor.getVoiceSetup ().getVoicePanelOptions ();
    auto& t = editor.getVoiceTakes ().settings;
    o.cardAudio = s.cardAudio, o.cardVowel = s.cardVowel, o.cardPitch = s.cardPitch;
    o.stripExtra = s.stripExtra, o.stripPinned = s.stripPinned;
    for (size_t i = 0; i < s.pads.size (); ++i)
    {
        // The editor's pads may already hold points, so each is emptied first; otherwise a pad
        // with 3 points that receives 3 more would end up with 6.
        o.padPoints[i].clear ();
        for (const auto& p : s.pads[i])
            o.padPoints[i].push_back ({p.x, p.y, p.bend});
    }
    editor.getVoiceSetup ().setActiveVoiceRoutes (s.routeSlots);
    editor.voicePrintSpacing.exprSpacingMs = s.exprSpacingMs;
    editor.voicePrintSpacing.routeSpacingMs = s.routeSpacingMs;
    o.style = s.style, o.scaleChoice = s.scale, o.curvePreset = s.curvePreset, t.scaleSel = s.scaleSel;
    t.flatNotes = s.flatNotes, o.anchorQuiet = s.anchorQuiet, o.gateSame = s.gateSame;
    t.recNotes = s.recNotes, t.recExpr = s.recExpr, t.recTrigs = s.recTrigs;
    o.monNotes = s.monNotes, o.monExpr = s.monExpr, o.monTrigs = s.monTrigs;
    t.scan = s.scan, t.previewPlayback = s.previewPlayback;
    o.voiceTrace = s.voiceTrace;
}

bool writeVoicePreset (QuirkstaveAudioProcessorEditor& editor, const juce::File& file)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& processor = editor.getProcessor ();
    const auto xml = makeVoicePresetXml (processor.getParts ().getVoiceEngine (),
                                         processor.getParts ().getInputRecorder (), gatherVoicePanelState (editor));
    if (! writeVoiceSetupXml (file, *xml))
        return false;
    editor.showVoiceNotice ("Preset saved: " + voiceSetupDisplayName (file),
                            "Everything in the voice panel, one file.");
    return true;
}

void saveVoicePresetAs (QuirkstaveAudioProcessorEditor& editor)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto folder = voicePresetsFolder ();
    auto& chooser = editor.voiceFileChooser;
    // The editor owns the chooser because launchAsync returns before the user has picked a file; a
    // local one would be destroyed at the end of this function, while its dialog is still needed.
    // Assigning a new chooser destroys the previous one.
    chooser =
        std::make_unique<juce::FileChooser> ("Save voice preset", folder.getChildFile ("MyVoice.qvp"), "*.qvp", true);
    chooser->launchAsync (
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
            | juce::FileBrowserComponent::warnAboutOverwriting,
        [safe = juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> (&editor)] (const juce::FileChooser& fc)
        {
            auto* e = safe.getComponent ();
            auto file = fc.getResult ();
            // The editor can be closed while the dialog is open, in which case the safe pointer
            // yields null. A cancelled dialog gives an empty File.
            if (e == nullptr || file == juce::File ())
                return;
            // Preset listing matches "*.qvp" only, so another extension would hide the file from
            // it. "MyVoice" becomes "MyVoice.qvp", and "MyVoice.txt" has its extension replaced
            // with the same result.
            if (! file.hasFileExtension ("qvp"))
                file = file.withFileExtension ("qvp");
            writeVoicePreset (*e, file);
            e->rebuildVoicePanel ();
        });
}

bool loadVoicePreset (QuirkstaveAudioProcessorEditor& editor, const juce::File& file, bool quiet)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto tree = readVoiceSetupXml (file);
    if (tree == nullptr || tree->getTagName () != "QVVoicePreset")
    {
        if (! quiet)
            editor.showVoiceNotice ("Could not read preset", file.getFileName ());
        return false;
    }
    auto& processor = editor.getProcessor ();
    // Starting from the current state means that a field the preset reader does not touch is
    // written back with the value it already had, not with a default.
    auto state = gatherVoicePanelState (editor);
    const auto read = applyVoicePresetXml (*tree, processor.getParts ().getVoiceEngine (),
                                           processor.getParts ().getInputRecorder (), state);
    applyVoicePanelState (editor, state);
    // Runs after applyVoicePanelState because the stored text is built from the active routes and
    // route spacing which that call has just set. Without it the sketch lists would keep the slots
    // and rates from before the load.
    if (read.engineRead)
        editor.storeRoutePrintRates ();
    // The voice input is touched only when the preset's interface part was read and asks for a
    // different state, so loading a preset that agrees with the running preview does not restart
    // it.
    if (read.uiRead && ! quiet && read.previewMonitor != editor.isVoicePreviewOn ())
    {
        editor.setVoiceInputActive (read.previewMonitor);
        editor.refreshVoiceButtons ();
    }
    editor.rebuildVoicePanel ();
    if (! quiet)
        editor.showVoiceNotice ("Preset loaded: " + voiceSetupDisplayName (file), "All tabs applied.");
    return true;
}

// An empty folder path yields an empty list. The search does not enter subfolders, and the sort
// ignores case: "alto.qvp" comes before "Bass.qvp", where a plain character compare would put the
// capital B first.
juce::Array<juce::File> listVoicePresetFiles ()
{
    const auto folder = voicePresetsFolder ();
    if (folder == juce::File ())
        return {};
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.qvp");
    std::sort (files.begin (), files.end (),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFileName ().compareIgnoreCase (b.getFileName ()) < 0; });
    return files;
}

EditorVoiceSetup::EditorVoiceSetup (QuirkstaveAudioProcessor& p, VoicePrintSpacing& s) : processor (p), spacing (s) {}

// Rebuilds the list from the engine's on flags, in ascending slot order: with only routes 0 and 3
// switched on, activeRoutes becomes {0, 3}. Slots that were listed but are off in the engine
// disappear from the list.
void EditorVoiceSetup::takeEngineRoutes ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    activeRoutes.clear ();
    const auto& routes = processor.getParts ().getVoiceEngine ().routes;
    for (int i = 0; i < (int) routes.size (); ++i)
        if (routes[(size_t) i].on.load ())
            activeRoutes.push_back (i);
}

juce::String EditorVoiceSetup::routeSlotsText () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The namespace is spelled out because this member hides the free function of the same name.
    return quirkstave::routeSlotsText (activeRoutes);
}

// Takes the restored texts into the active routes and the spacing. An empty text means nothing was
// restored for that part, so the current value stays; slots and spacing are judged separately, and
// one can change without the other.
void EditorVoiceSetup::takeRestoredRoutes ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto texts = processor.getParts ().getSketchLists ().voiceRouteTexts;
    if (texts.slots.isNotEmpty ())
        activeRoutes = parseRouteSlots (texts.slots);
    if (texts.spacing.isNotEmpty ())
        applyRestoredSpacing (texts.spacing, spacing.routeSpacingMs);
}

// The store is built on first use and then kept, so the profile folder and the current profile
// file are looked up at the first call only. Later callers get the same store, and the reference
// is valid as long as it is held here.
VoiceProfileStore& EditorVoiceSetup::getVoiceProfiles ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (profileStore == nullptr)
        profileStore = std::make_unique<VoiceProfileStore> (profile, processor.getParts ().getInputRecorder (),
                                                            processor.getParts ().getVoiceEngine (),
                                                            voiceProfilesFolder (), currentVoiceProfileFile ());
    return *profileStore;
}

// Does nothing when the voice window is closed; a window opened later builds its panel from the
// current values anyway.
void QuirkstaveAudioProcessorEditor::rebuildVoicePanel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (auto* window = dynamic_cast<VoiceSettingsWindow*> (voiceWindow.get ()))
        window->rebuildPanel ();
}

juce::String QuirkstaveAudioProcessorEditor::routeSlotsText () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return voiceSetup->routeSlotsText ();
}

// Writes through a reference into the processor's sketch lists, the same texts that
// takeRestoredRoutes reads. Call it after changing the routes or their spacing, since it copies
// the values of that moment.
void QuirkstaveAudioProcessorEditor::storeRoutePrintRates ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& texts = getProcessor ().getParts ().getSketchLists ().voiceRouteTexts;
    texts.slots = routeSlotsText ();
    texts.spacing = routeSpacingText (voicePrintSpacing.routeSpacingMs);
}

void QuirkstaveAudioProcessorEditor::setRouteSlotsFromText (const juce::String& text)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The new slots must be active before they are stored, because storeRoutePrintRates formats
    // the active list and not this text.
    voiceSetup->setActiveVoiceRoutes (parseRouteSlots (text));
    storeRoutePrintRates ();
}

void QuirkstaveAudioProcessorEditor::applyRestoredVoiceRoutes ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    voiceSetup->takeRestoredRoutes ();
    rebuildVoicePanel ();
    repaint ();
}

void QuirkstaveAudioProcessorEditor::pollRestoredVoiceRoutes ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The exchange reads and clears the flag in one step, so a restore that raises it just
    // afterwards is seen by the next poll; a separate load and store could wipe out that second
    // request. Several restores between two polls lead to one apply, which uses the latest texts.
    if (getProcessor ().getParts ().getSketchLists ().voiceRoutesLoaded.exchange (false))
        applyRestoredVoiceRoutes ();
}

bool QuirkstaveAudioProcessorEditor::loadVoiceProfile (const juce::String& name)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return voiceSetup->getVoiceProfiles ().load (name);
}

void QuirkstaveAudioProcessorEditor::loadStartupVoiceProfile ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    voiceSetup->getVoiceProfiles ().loadStartup ();
}

} // namespace quirkstave
