/*
 * Drives the voice settings panel through its own child controls and checks what arrives at the
 * host: presets, the current profile, notices, engine values and files under the host's root. Each
 * test builds a Panel, which pairs a host with a component made on it, works a control and then
 * reads the host back. Combo box choices are sent synchronously and can be checked at once, while
 * button clicks need the message loop to run first.
 */
#include "FakeVoiceSetupHost.h"
#include "tests/ui/UiTestSupport.h"
#include "voice/panel/VoiceSettingsComponent.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
using test::SetupHost;

// The host is declared before the component that is built on it. Members are destroyed in reverse
// order, so the component goes while its host still exists.
struct Panel
{
    SetupHost host;
    std::unique_ptr<VoiceSettingsComponent> panel;

    // `before` edits the host ahead of the component's construction, for state that has to be
    // there from the start, such as presets or profile files.
    explicit Panel (std::function<void (SetupHost&)> before = {})
    {
        if (before)
            before (host);
        panel = std::make_unique<VoiceSettingsComponent> (host);
        panel->setSize (480, 850);
    }
    VoiceSettingsComponent* operator->() { return panel.get (); }
};

juce::StringArray itemTexts (juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems (); ++i)
        texts.add (box.getItemText (i));
    return texts;
}
} // namespace

TEST (VoiceSetupControls, ThePresetListLoadsAfterTheHandlerAndSaveOpensTheChooser)
{
    Panel p ([] (SetupHost& h) { h.presets = {h.root.getChildFile ("A.qvp"), h.root.getChildFile ("b.qvp")}; });
    EXPECT_EQ (itemTexts (p->presetBox), (juce::StringArray{"A", "b"}));
    EXPECT_EQ (p->presetBox.getTextWhenNothingSelected (), "Preset...");
    // Item ids count from 1, so id 2 is "b.qvp". The synchronous notification runs the handler
    // before the next line reads the host.
    p->presetBox.setSelectedId (2, juce::sendNotificationSync);
    ASSERT_EQ (p.host.presetsLoaded.size (), 1);
    EXPECT_EQ (p.host.presetsLoaded[0].getFileName (), "b.qvp");
    p->presetSave.triggerClick ();
    // triggerClick() posts a message instead of calling the handler directly, so without this run
    // the count would be read too early.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_EQ (p.host.saveChoosers, 1);
}

TEST (VoiceSetupControls, TheProfileChooserListsFactoryAndUserVoicesAndSelectsTheCurrentOne)
{
    Panel p (
        [] (SetupHost& h)
        {
            for (const char* name : {"Take 10", "Take 9", "Child"})
                h.root.getChildFile ("Voice Profiles")
                    .getChildFile (juce::String (name) + ".qvc")
                    .replaceWithText ("<VoiceProfile name=\"" + juce::String (name) + "\"/>");
            h.profile.name = "Child";
        });
    const auto texts = itemTexts (p->profileBox);
    EXPECT_EQ (texts.indexOf ("Adult male"), 0);
    // A plain text sort would put "Take 10" first, since '1' sorts before '9'; natural order
    // compares 9 with 10.
    EXPECT_EQ (texts.indexOf ("Take 9") + 1, texts.indexOf ("Take 10")) << "natural order";
    // User profiles have the id 100 plus their index in profileNames, so the id tells the user's
    // "Child" from the built-in one where the item text could not.
    EXPECT_EQ (p->profileBox.getSelectedId (), 100 + p->profileNames.indexOf ("Child"))
        << "a user profile named like a built-in voice is the one selected";

    // Choosing a built-in voice: its name, range and vowels, applied and kept.
    p->profileBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (p.host.profile.name, "Deep male (bass)");
    EXPECT_EQ (p.host.profile.pitchLoNote, 33.0f);
    EXPECT_EQ (p.host.profile.vowels[2].f1, 670.0f);
    EXPECT_EQ (p.host.engine.voiceRangeHigh.load (), 64.0f);
    EXPECT_TRUE (p.host.root.getChildFile ("Voice Presets/VoiceProfile.xml").existsAsFile ());
    EXPECT_EQ (p->profileNameField.getText (), "Deep male (bass)");

    // A user profile by the list.
    p->profileBox.setSelectedId (100 + p->profileNames.indexOf ("Take 9"), juce::sendNotificationSync);
    EXPECT_EQ (p.host.profile.name, "Take 9");
}

TEST (VoiceSetupControls, SaveAsNamesTheFileAndACancelSaysNotSaved)
{
    Panel p;
    // The slash can't be part of a file name, so the chooser has to start at "MyVoice.qvc".
    // Passing false sets the text without a change message.
    p->profileNameField.setText ("My/Voice", false);
    // An empty File is the chooser's answer after a cancel.
    p.host.chosen = juce::File ();
    p->saveAsButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_EQ (p.host.chooserStart.getFileName (), "MyVoice.qvc");
    // Asserted, not expected: back() on an empty list is undefined, so the test has to stop here.
    ASSERT_FALSE (p.host.notices.empty ());
    EXPECT_EQ (p.host.notices.back ().first, "Not saved");

    p.host.chosen = p.host.root.getChildFile ("Voice Profiles/Alto take.qvc");
    p->saveAsButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_EQ (p.host.notices.back ().first, "Profile saved");
    EXPECT_TRUE (p.host.chosen.existsAsFile ());
    // The list entry comes from the chosen file's name, not from the "My/Voice" typed earlier.
    EXPECT_TRUE (p->profileNames.contains ("Alto take")) << "the list is read again";

    // An empty name field proposes a dated name.
    p->profileNameField.setText ("", false);
    p->saveAsButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    // Only the century is matched, so the check doesn't depend on the day it runs.
    EXPECT_TRUE (p.host.chooserStart.getFileName ().startsWith ("Voice 20"));
}

TEST (VoiceSetupControls, ResetClearsTheProfileAndAFinishedCalibrationIsApplied)
{
    Panel p ([] (SetupHost& h) { h.profile = factoryVoiceProfile (1); });
    p->resetButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_TRUE (p.host.profile.name.isEmpty ());
    EXPECT_EQ (p.host.profile.noiseFloorDb, -100.0f);
    EXPECT_EQ (p.host.notices.back ().first, "Calibration cleared");
    // A combo box reports id 0 when nothing is selected.
    EXPECT_EQ (p->profileBox.getSelectedId (), 0);

    // The calibrator reports a finished profile: the tick takes it as the current profile.
    p.host.calibrator.step = VoiceCalibrator::finished;
    // Step and flag are set by hand in place of a calibration run; tick() has to clear the flag as
    // it takes the profile.
    p.host.calibrator.profileReady = true;
    p->tick ();
    EXPECT_FALSE (p.host.calibrator.profileReady.load ());
    EXPECT_EQ (p->profileNameField.getText (), "My Voice");
    EXPECT_TRUE (p.host.root.getChildFile ("Voice Presets/VoiceProfile.xml").existsAsFile ());
}

} // namespace quirkstave
