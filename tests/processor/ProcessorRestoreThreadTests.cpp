/*
 * Restores a sketch from a second thread and checks how the work is split: the live settings stay
 * as they were until the message loop runs, while a save made in between already writes the
 * restored sketch. A table of steps drives the main test, which measures each step against a
 * reference processor restored directly on the message thread. The test's own thread plays the
 * message thread, so posted steps run when runMessageLoop is called and the checks before and
 * after that call see the two stages. Further tests cover a newer restore overtaking a waiting one
 * and a processor deleted while its steps still wait.
 */
#include "appearance/Theme.h"
#include "model/ThreadContract.h"
#include "processor/FxChain.h"
#include "processor/ProcessorParts.h"
#include "processor/RestorePart.h"
#include "processor/SketchLists.h"
#include "tests/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace quirkstave;
using quirkstave::test::sketchWith;
using quirkstave::test::xmlOf;

namespace
{
/** One message-thread step of a restore: a sketch that exercises it, where a save writes it
    ("@name" for an attribute, else a child element), and what of it the processor holds. */
struct RestoreStep
{
    const char* label;
    const char* sketch;
    const char* savedPart;
    std::function<juce::String (QuirkstaveAudioProcessor&)> live;
    bool savedAsRestored; // the part is kept as the sketch gave it until the step runs
};

// Gives a distinct word for a document that did not parse and for a missing child, so a failure
// message tells the two apart. A missing attribute comes back as an empty string. A child is
// compared as one line of text, so the order of its attributes counts too.
juce::String partOf (const juce::XmlElement* root, const juce::String& part)
{
    if (root == nullptr)
        return "unreadable";
    if (part.startsWithChar ('@'))
        return root->getStringAttribute (part.substring (1));
    if (auto* e = root->getChildByName (part))
        return e->toString (juce::XmlElement::TextFormat ().withoutHeader ().singleLine ());
    return "absent";
}

void restoreOnHostThread (QuirkstaveAudioProcessor& p, const juce::MemoryBlock& b)
{
    // The join keeps b alive for the lambda and guarantees that the restore has returned before
    // any check. This thread dispatches no messages while it waits, so a restore that waited for
    // the message thread would hang here.
    std::thread host ([&] { p.setStateInformation (b.getData (), (int) b.getSize ()); });
    host.join ();
}

void runMessageLoop ()
{
    // Dispatches for 50 ms. A posted step that had not run by then would be missed by the checks
    // that follow.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
}

juce::String designNames (QuirkstaveAudioProcessor& p)
{
    // Joins both lists into one string, designs first, so the first table row gives "Dusk;Heat;"
    // and the second "Heat;".
    juce::String names;
    for (const auto& d : p.getParts ().getSketchLists ().savedDesigns)
        names << d.name << ";";
    for (const auto& g : p.getParts ().getSketchLists ().savedExprGradients)
        names << g.name << ";";
    return names;
}

// Other tests take rows 0 (designs) and 2 (fxChain) by index, so new rows belong at the end. The
// labels become test names and have to be unique and alphanumeric.
const RestoreStep restoreSteps[] = {
    {"designs",
     "<SavedDesigns><D name=\"Dusk\" colA=\"ff112233\" colB=\"ff445566\" grad=\"1\"><S p=\"0.5\" c=\"ff778899\"/></D>"
     "</SavedDesigns><SavedExprGrads><G name=\"Heat\"><S p=\"1\" c=\"ffff0000\"/></G></SavedExprGrads>",
     "SavedDesigns", designNames, false},
    {"gradients", "<SavedExprGrads><G name=\"Heat\"><S p=\"1\" c=\"ffff0000\"/></G></SavedExprGrads>", "SavedExprGrads",
     designNames, false},
    {"fxChain",
     "<FxChain masterGain=\"0.5\" generatorGain=\"0.25\"><Slot index=\"2\" file=\"/gone/Echo.vst3\" name=\"Echo\" "
     "bypass=\"1\" recvMidi=\"0\" mix=\"0.5\" gain=\"1.0\" state=\"\"/></FxChain>",
     "FxChain",
     [] (QuirkstaveAudioProcessor& p) { return juce::String (p.getParts ().getFxChain ().masterGain.load ()); }, false},
    {"generator", "<MidiGenerator bypass=\"1\" file=\"/gone/Arp.vst3\"/>", "MidiGenerator",
     [] (QuirkstaveAudioProcessor& p)
     { return juce::String ((int) p.getParts ().getFxChain ().generator.bypass.load ()); },
     true},
    {"hostedPlugin", "<HostedPlugin name=\"Gone Synth\" file=\"/gone/Synth.vst3\"/>", "HostedPlugin",
     [] (QuirkstaveAudioProcessor&) { return juce::String (); }, true},
    {"midiOutput", "", "@midiOutDev",
     [] (QuirkstaveAudioProcessor& p) { return p.getParts ().getSketchSettings ().midiOutDev; }, false},
    {"theme", "<Theme skinIndex=\"9\" customBg=\"-15788246\"/>", "Theme",
     [] (QuirkstaveAudioProcessor&) { return juce::String (Theme::get ().skinIndex ()); }, true},
    {"midiInputs", "", "@midiInDev",
     [] (QuirkstaveAudioProcessor& p) { return p.getOpenMidiInputs ().joinIntoString ("|"); }, false},
};

juce::MemoryBlock sketchFor (const RestoreStep& step)
{
    // Puts both MIDI device attributes on the root for every row, which is why the midiOutput and
    // midiInputs rows need no sketch text of their own.
    return sketchWith (juce::String ("<Quirkstave midiOutDev=\"gone-port\" midiInDev=\"gone-in-1|gone-in-2\">")
                       + step.sketch + "</Quirkstave>");
}

class RestoreOnHostThread : public ::testing::TestWithParam<RestoreStep>
{
};

void PrintTo (const RestoreStep& s, std::ostream* os)
{
    *os << s.label;
}
} // namespace

TEST_P (RestoreOnHostThread, HandsTheStepToTheMessageThreadAndSavesTheRestoredSketchMeanwhile)
{
    const auto& step = GetParam ();
    const auto sketch = sketchFor (step);
    // The count is shared by the whole process and may already hold breaches from earlier tests,
    // so the end is compared with this starting value and not with zero.
    const int breaches = threads::messageThreadBreaches ().load ();

    // What a restore on the message thread leaves, as the reference.
    QuirkstaveAudioProcessor reference;
    reference.setStateInformation (sketch.getData (), (int) sketch.getSize ());
    const auto referenceSaved = partOf (xmlOf (reference).get (), step.savedPart);
    const auto referenceLive = step.live (reference);

    QuirkstaveAudioProcessor p;
    // Taken from p itself before the restore, so the check needs no knowledge of the default
    // values.
    const auto untouched = step.live (p);
    restoreOnHostThread (p, sketch);
    EXPECT_EQ (step.live (p), untouched) << "applied on the host thread";
    const auto restored = juce::AudioProcessor::getXmlFromBinary (sketch.getData (), (int) sketch.getSize ());
    // Has to be saved before the message loop runs, as afterwards the steps are done and the
    // waiting state can no longer be seen. Rows with savedAsRestored compare with the element as
    // the sketch wrote it, the others with what the reference saves.
    const auto pendingSaved = partOf (xmlOf (p).get (), step.savedPart);
    EXPECT_EQ (pendingSaved, step.savedAsRestored ? partOf (restored.get (), step.savedPart) : referenceSaved)
        << "a save before the step runs writes the restored sketch";

    runMessageLoop ();
    EXPECT_EQ (step.live (p), referenceLive);
    EXPECT_EQ (partOf (xmlOf (p).get (), step.savedPart), referenceSaved);
    EXPECT_EQ (threads::messageThreadBreaches ().load (), breaches);
}

INSTANTIATE_TEST_SUITE_P (Steps, RestoreOnHostThread, ::testing::ValuesIn (restoreSteps),
                          [] (const ::testing::TestParamInfo<RestoreStep>& s) { return std::string (s.param.label); });

TEST (RestoreOnHostThread, RestoredDesignsReachTheSaveAndThenTheProcessor)
{
    const auto sketch = sketchFor (restoreSteps[0]);
    QuirkstaveAudioProcessor p;
    restoreOnHostThread (p, sketch);
    EXPECT_TRUE (p.getParts ().getSketchLists ().savedDesigns.empty ());
    EXPECT_TRUE (partOf (xmlOf (p).get (), "SavedDesigns").contains ("Dusk"));
    runMessageLoop ();
    EXPECT_EQ (designNames (p), "Dusk;Heat;");
}

TEST (RestoreOnHostThread, ALaterRestoreOvertakesOneStillWaiting)
{
    QuirkstaveAudioProcessor p;
    restoreOnHostThread (p, sketchWith ("<Quirkstave><SavedDesigns><D name=\"Old\"/></SavedDesigns></Quirkstave>"));
    const auto newer = sketchWith ("<Quirkstave><SavedDesigns><D name=\"New\"/></SavedDesigns></Quirkstave>");
    // Runs on the message thread and applies at once, while the steps of the older restore still
    // wait because no messages were dispatched in between. If they were not dropped, the loop
    // below would put "Old" back over "New".
    p.setStateInformation (newer.getData (), (int) newer.getSize ());
    EXPECT_EQ (designNames (p), "New;");
    runMessageLoop ();
    EXPECT_EQ (designNames (p), "New;") << "the waiting steps of the older restore were dropped";
    EXPECT_TRUE (partOf (xmlOf (p).get (), "SavedDesigns").contains ("New"));
}

TEST (RestoreOnHostThread, AProcessorDeletedBeforeTheStepsRunIsLeftAlone)
{
    auto p = std::make_unique<QuirkstaveAudioProcessor> ();
    const float gainBefore = p->getParts ().getFxChain ().masterGain.load ();
    restoreOnHostThread (*p, sketchFor (restoreSteps[2]));
    // A weak pointer watches the steps without keeping them alive, so its expiry shows when the
    // last real owner let go.
    std::weak_ptr<const RestoreSteps> handed;
    p->getParts ().getRestorePart ().pendingSteps.inspect (
        [&handed] (bool active, const std::shared_ptr<const RestoreSteps>& r) { handed = active ? r : nullptr; });
    ASSERT_FALSE (handed.expired ()) << "the restore left its steps to the message thread";
    EXPECT_EQ (p->getParts ().getFxChain ().masterGain.load (), gainBefore) << "and applied none of them itself";

    // With the processor gone, whatever still holds the steps has to be the posted job. Running
    // the loop then shows that the job copes with the missing processor and frees them.
    p.reset ();
    EXPECT_FALSE (handed.expired ()) << "the posted job holds the steps past the processor";
    runMessageLoop ();
    EXPECT_TRUE (handed.expired ()) << "the job ran, found no processor and let go of what it was given";
}
