/*
 * Drives a real VoiceSettingsComponent against a fake host and checks both sides: what the
 * controls show and what reached the host. Each test builds its own Panel, seeding the host first
 * when the construction itself must see presets, files or a profile. Input then goes in through
 * combo selections, button clicks or direct tick calls, and results are read back from the host's
 * profile, notices, files and engine. The calibration status is tested twice, as a pure function
 * of a profile and as a label whose text, visibility and bounds follow the panel's state.
 */
#include "FakeVoiceSetupHost.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "tests/gui/kit/UiTestSupport.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
using test::SetupHost;

// The host is declared before the panel because the panel is built on a reference to it; members
// are destroyed in reverse order, so the panel goes first while the host is still alive.
struct Panel
{
    SetupHost host;
    std::unique_ptr<VoiceSettingsComponent> panel;

    explicit Panel (std::function<void (SetupHost&)> before = {})
    {
        // The hook must run before the panel is made, so that the lists filled during construction
        // already find the seeded data. An empty function is skipped, since calling one would
        // throw.
        if (before)
            before (host);
        panel = std::make_unique<VoiceSettingsComponent> (host);
        panel->setSize (480, 850);
    }
    VoiceSettingsComponent* operator->() { return panel.get (); }
};

// Returns the entries in display order. Positions here are zero-based and are not item ids, which
// is why the tests below select by id but compare by index.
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
    EXPECT_EQ (itemTexts (p->controls.presetBox), (juce::StringArray{"A", "b"}));
    EXPECT_EQ (p->controls.presetBox.getTextWhenNothingSelected (), "Preset...");
    // Ids start at 1, so 2 is the second entry, "b". The synchronous notification runs the change
    // handler before this call returns, so no message loop is needed.
    p->controls.presetBox.setSelectedId (2, juce::sendNotificationSync);
    // Asserted rather than expected, because the next line indexes the first element.
    ASSERT_EQ (p.host.presetsLoaded.size (), 1);
    EXPECT_EQ (p.host.presetsLoaded[0].getFileName (), "b.qvp");
    p->controls.presetSave.triggerClick ();
    // triggerClick only posts a message; the click handler runs once the loop is dispatched.
    // Without this the check below would still see the state from before the click.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_EQ (p.host.saveChoosers, 1);
}

TEST (VoiceSetupControls, TheProfileChooserListsFactoryAndUserVoicesAndSelectsTheCurrentOne)
{
    Panel p (
        [] (SetupHost& h)
        {
            // "Take 10" sorts before "Take 9" as plain text and is also written first, so only a
            // numeric-aware sort gives the order expected below. "Child" deliberately shares its
            // name with a built-in voice.
            for (const char* name : {"Take 10", "Take 9", "Child"})
                h.root.getChildFile ("Voice Profiles")
                    .getChildFile (juce::String (name) + ".qvc")
                    .replaceWithText ("<VoiceProfile name=\"" + juce::String (name) + "\"/>");
            h.profile.name = "Child";
        });
    const auto texts = itemTexts (p->controls.profileBox);
    EXPECT_EQ (texts.indexOf ("Adult male"), 0);
    EXPECT_EQ (texts.indexOf ("Take 9") + 1, texts.indexOf ("Take 10")) << "natural order";
    // User profiles have ids from 100 up, offset by their index in profileNames, while built-in
    // voices use low ids such as 3 below. The id therefore tells the two "Child" entries apart
    // where the text could not.
    EXPECT_EQ (p->controls.profileBox.getSelectedId (), 100 + p->calib.profileNames.indexOf ("Child"))
        << "a user profile named like a built-in voice is the one selected";

    // Choosing a built-in voice: its name, range and vowels, applied and kept.
    p->controls.profileBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (p.host.profile.name, "Deep male (bass)");
    EXPECT_EQ (p.host.profile.pitchLoNote, 33.0f);
    EXPECT_EQ (p.host.profile.vowels[2].f1, 670.0f);
    EXPECT_EQ (p.host.engine.voiceRangeHigh.load (), 64.0f);
    EXPECT_TRUE (p.host.root.getChildFile ("Voice Presets/VoiceProfile.xml").existsAsFile ());
    EXPECT_EQ (p->calib.profileNameField.getText (), "Deep male (bass)");

    // A user profile by the list.
    p->controls.profileBox.setSelectedId (100 + p->calib.profileNames.indexOf ("Take 9"), juce::sendNotificationSync);
    EXPECT_EQ (p.host.profile.name, "Take 9");
}

TEST (VoiceSetupControls, SaveAsNamesTheFileAndACancelSaysNotSaved)
{
    Panel p;
    p->calib.profileNameField.setText ("My/Voice", false);
    // An empty File stands for a cancelled chooser. The proposed name is still recorded, with the
    // slash dropped from "My/Voice".
    p.host.chosen = juce::File ();
    p->controls.saveAsButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_EQ (p.host.chooserStart.getFileName (), "MyVoice.qvc");
    ASSERT_FALSE (p.host.notices.empty ());
    EXPECT_EQ (p.host.notices.back ().first, "Not saved");

    p.host.chosen = p.host.root.getChildFile ("Voice Profiles/Alto take.qvc");
    p->controls.saveAsButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_EQ (p.host.notices.back ().first, "Profile saved");
    EXPECT_TRUE (p.host.chosen.existsAsFile ());
    EXPECT_TRUE (p->calib.profileNames.contains ("Alto take")) << "the list is read again";

    // A chosen name with nothing legal left saves nothing and says nothing.
    const auto notices = p.host.notices.size ();
    p.host.chosen = p.host.root.getChildFile ("Voice Profiles/???.qvc");
    p->controls.saveAsButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_EQ (p.host.notices.size (), notices);
    EXPECT_EQ (p.host.profile.name, "Alto take");
    EXPECT_FALSE (p.host.root.getChildFile ("Voice Profiles/.qvc").exists ());

    // An empty name field proposes a dated name.
    p->calib.profileNameField.setText ("", false);
    p->controls.saveAsButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    // Only the beginning is compared, since the rest depends on the day the test runs.
    EXPECT_TRUE (p.host.chooserStart.getFileName ().startsWith ("Voice 20"));
}

TEST (VoiceSetupControls, ResetClearsTheProfileAndAFinishedCalibrationIsApplied)
{
    Panel p ([] (SetupHost& h) { h.profile = factoryVoiceProfile (1); });
    p->controls.resetButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_TRUE (p.host.profile.name.isEmpty ());
    EXPECT_EQ (p.host.profile.noiseFloorDb, -100.0f);
    EXPECT_EQ (p.host.notices.back ().first, "Calibration cleared");
    // Id 0 is how a ComboBox reports that nothing is selected.
    EXPECT_EQ (p->controls.profileBox.getSelectedId (), 0);

    // The calibrator reports a finished profile: the tick takes it as the current profile.
    p.host.calibrator.step = VoiceCalibrator::finished;
    p.host.calibrator.profileReady = true;
    p->tick ();
    EXPECT_FALSE (p.host.calibrator.profileReady.load ());
    EXPECT_EQ (p->calib.profileNameField.getText (), "My Voice");
    EXPECT_TRUE (p.host.root.getChildFile ("Voice Presets/VoiceProfile.xml").existsAsFile ());
}

} // namespace quirkstave

namespace quirkstave
{
namespace
{
// A profile with all vowels measured but no templates or levels. F1 spans 270 to 730 and F2 870 to
// 2290; both arrays need an entry for every index below numVowels.
VoiceProfile measuredProfile ()
{
    VoiceProfile p;
    const float f1[] = {300.0f, 497.0f, 730.0f, 530.0f, 270.0f}, f2[] = {870.0f, 910.0f, 1090.0f, 1840.0f, 2290.0f};
    for (int v = 0; v < VoiceProfile::numVowels; ++v)
    {
        p.vowels[(size_t) v].reps = 3;
        p.vowels[(size_t) v].f1 = f1[v];
        p.vowels[(size_t) v].f2 = f2[v];
    }
    return p;
}
} // namespace

TEST (VoiceSetupControls, TheCalibrationStatusSaysWhatTheProfileHolds)
{
    const juce::String advice ("No voice profile - CALIBRATE measures your own formant range");
    // Each case alters a fresh measured profile. The expected ranges match the extremes widened by
    // a factor of 1.12 and cut to whole numbers: 270 / 1.12 = 241.07 gives 241, and 730 * 1.12 =
    // 817.6 gives 817. One vowel without F2 is enough to fall back to the advice text.
    struct Case
    {
        const char* what;
        std::function<void (VoiceProfile&)> change;
        juce::String text;
    } cases[] = {
        {"nothing measured", [] (VoiceProfile& p) { p = {}; }, advice},
        {"four vowels", [] (VoiceProfile& p) { p.vowels[4].f2 = 0.0f; }, advice},
        {"vowels only", [] (VoiceProfile&) {}, "F1 241-817  F2 776-2564 Hz  |  no tmpl  no level cal"},
        {"templates and levels",
         [] (VoiceProfile& p)
         {
             for (int v : {0, 2, 4})
             {
                 p.vowels[(size_t) v].shapes[0].reps = 2;
                 p.vowels[(size_t) v].shapes[0].v[3] = 0.5f;
             }
             // This shape has repetitions but no values set, so the expected count stays at 3
             // instead of 4.
             p.vowels[1].shapes[1].reps = 2; // counted only with a template
             p.haveLevels = true;
             p.noiseFloorDb = -52.4f;
         },
         "F1 241-817  F2 776-2564 Hz  |  3 tmpl  floor -52.4 dB"},
        {"a measured floor, to six digits",
         [] (VoiceProfile& p)
         {
             p.haveLevels = true;
             p.noiseFloorDb = -47.235191f;
         },
         "F1 241-817  F2 776-2564 Hz  |  no tmpl  floor -47.2352 dB"},
    };
    for (const auto& c : cases)
    {
        auto profile = measuredProfile ();
        c.change (profile);
        EXPECT_EQ (VoicePanelCalib::calibrationStatusText (profile), c.text) << c.what;
    }
}

TEST (VoiceSetupControls, TheCalibrationStatusShowsUnderItsButtonWhileASetupGroupIsOpen)
{
    Panel p ([] (SetupHost& h) { h.profile = measuredProfile (); });
    auto& panel = *p.panel;
    panel.setTab (VoiceSettingsComponent::calTab);
    panel.resized ();
    EXPECT_EQ (panel.controls.calStatus.getText (), "F1 241-817  F2 776-2564 Hz  |  no tmpl  no level cal");
    EXPECT_EQ (panel.controls.calibrateButton.getButtonText (), "CALIBRATE");
    // Clicking the group that is already open closes it, leaving setupGroup at -1. The check
    // avoids opening one when none is open.
    if (panel.guide.guidedSetup.setupGroup >= 0)
        panel.guide.guidedSetup.clickGroup (panel.guide.guidedSetup.setupGroup);
    ASSERT_EQ (panel.guide.guidedSetup.setupGroup, -1);
    panel.resized ();
    EXPECT_FALSE (panel.controls.calStatus.isVisible ()) << "no group open";
    EXPECT_TRUE (panel.controls.calStatus.getBounds ().isEmpty ());

    panel.guide.guidedSetup.clickGroup (0);
    // The label's visibility and bounds are read after a layout pass, so resized is called
    // following each change of group or tab.
    panel.resized ();
    ASSERT_TRUE (panel.controls.calStatus.isVisible ());
    const auto status = panel.controls.calStatus.getBounds ();
    EXPECT_EQ (status.getHeight (), 16);
    EXPECT_EQ (status.getY (), panel.controls.calibrateButton.getBottom () + 4);
    EXPECT_LE (status.getBottom (), panel.controls.profileBox.getY ());

    // A run shows its step, and after seven silent ticks that it hears nothing.
    auto& calibrator = p.host.voiceCalibrator ();
    panel.controls.calibrateButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    ASSERT_TRUE (calibrator.isRunning ());
    EXPECT_EQ (panel.controls.calibrateButton.getButtonText (), "CANCEL");
    EXPECT_EQ (panel.controls.calStatus.getText (), calibrator.stepText ());
    // Eight ticks with no input go one past the seven silent ones, enough for the step text to be
    // replaced by the warning.
    for (int i = 0; i < 8; ++i)
        panel.tick ();
    EXPECT_EQ (panel.controls.calStatus.getText (), "No input - check the mic below");
    // The same button cancels a run in progress. The profile keeps its vowels, so the status
    // returns to the measured range.
    panel.controls.calibrateButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_FALSE (calibrator.isRunning ());
    EXPECT_EQ (panel.controls.calibrateButton.getButtonText (), "CALIBRATE");
    EXPECT_TRUE (panel.controls.calStatus.getText ().startsWith ("F1 241-817")) << panel.controls.calStatus.getText ();

    // Levels measured: SCAN refreshes the label, which names the floor as measured.
    p.host.profile.haveLevels = true;
    p.host.profile.noiseFloorDb = -52.4f;
    panel.controls.scanButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_EQ (panel.controls.calStatus.getText (), "F1 241-817  F2 776-2564 Hz  |  no tmpl  floor -52.4 dB");
    EXPECT_TRUE (panel.controls.calStatus.isVisible ());

    panel.setTab (VoiceSettingsComponent::trigTab);
    panel.resized ();
    EXPECT_FALSE (panel.controls.calStatus.isVisible ());
    EXPECT_TRUE (panel.controls.calStatus.getBounds ().isEmpty ());
}

} // namespace quirkstave
