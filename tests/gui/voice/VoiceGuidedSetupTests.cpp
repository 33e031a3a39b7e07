/*
 * Runs the guided voice setup through the complete settings panel on a fake host. A test presses
 * buttons or drawn areas, writes levels and notes into the host's recorder and engine as if
 * someone were singing, and calls tick() by hand in place of the timer. It then checks the setup's
 * state, the engine's values, notices, layout or painted pixels. Order matters in two places: the
 * host is configured before the panel is built, and the vowel circles have no bounds until the
 * panel has been painted.
 */
#include "FakeVoiceSetupHost.h"
#include "appearance/Theme.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "tests/gui/kit/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quirkstave
{
namespace
{
using test::SetupHost;

// A single left click that has not moved, at a position in the component's own coordinates.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> at)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto p = at.toFloat ();
    return juce::MouseEvent (source, p, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime (), p, juce::Time::getCurrentTime (), 1, false);
}

// For areas the panel draws and hit-tests itself, such as group headers and hold circles. The
// handlers run at once, so no message loop is needed, unlike click().
void press (juce::Component& c, juce::Point<int> at)
{
    c.mouseDown (mouseAt (c, at));
    c.mouseUp (mouseAt (c, at));
}

// The scale enlarges only the drawing: the layout keeps its size, so a layout point must be
// multiplied by it to find its pixel. Painting also places the hold circles, and some tests call
// this for that effect alone and drop the image.
juce::Image paintPanel (juce::Component& c, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth () * scale),
                       juce::roundToInt ((float) c.getHeight () * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}

// Keeps a picture for a person to look at; no test here reads it back. The old file goes first
// because the stream would otherwise append to it.
void savePng (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots");
    folder.createDirectory ();
    const auto file = folder.getChildFile (name);
    file.deleteFile ();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat ().writeImageToStream (image, out);
}

// Compares each channel on its own and ignores alpha. The 8-bit channels are promoted to int
// before the subtraction, so a negative difference does not wrap.
bool near (juce::Colour a, juce::Colour b, int tolerance = 24)
{
    return std::abs (a.getRed () - b.getRed ()) <= tolerance && std::abs (a.getGreen () - b.getGreen ()) <= tolerance
           && std::abs (a.getBlue () - b.getBlue ()) <= tolerance;
}

// triggerClick() is asynchronous, so the loop has to run before the button's effect can be seen.
void click (juce::Button& b)
{
    b.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
}

// The host is declared before the panel and so is destroyed after it. The panel uses the host up
// to its end, for instance to switch the input off.
struct Panel
{
    SetupHost host;
    std::unique_ptr<VoiceSettingsComponent> panel;

    explicit Panel (std::function<void (SetupHost&)> before = {}, int width = 480, int height = 850)
    {
        // Runs ahead of the panel's construction, so a profile or option set here is what the
        // panel starts from. Changes made later may need a tick or a resized() to show.
        if (before)
            before (host);
        panel = std::make_unique<VoiceSettingsComponent> (host);
        panel->setSize (width, height);
    }
    VoiceSettingsComponent* operator->() { return panel.get (); }
    GuidedSetup& setup () { return panel->guide.guidedSetup; }

    /** RECORD, n ticks of the timer at a level, RECORD again. */
    void recordVolume (int step, float level, int ticks = 12)
    {
        click (panel->guide.recordStepButtons[(size_t) step]);
        host.recorder.peakHold = level;
        for (int i = 0; i < ticks; ++i)
            panel->tick ();
        // The second press ends the take and stores its result; a volume take does not end by
        // itself in these ticks.
        click (panel->guide.recordStepButtons[(size_t) step]);
    }
    /** RECORD and the whole countdown with the engine hearing this note. */
    void recordPitch (int step, float note)
    {
        click (panel->guide.recordStepButtons[(size_t) step]);
        // No second press here: the countdown ends the take. The loop stops as soon as that
        // happens, so no further note is fed to a finished step.
        for (int i = 0; i < GuidedSetup::pitchCountdownTicks && setup ().isCapturing (); ++i)
        {
            // Low and high are equal, which stands for one steady note, and both are written
            // afresh before each tick.
            host.engine.observedLow = note;
            host.engine.observedHigh = note;
            panel->tick ();
        }
    }
};

// Ten layout pixels at the panel's current scale, the margin the calibration card tests use to
// find its columns.
int px10 (Panel& p)
{
    return p->px (10.0f);
}

// Fills enough for volume, pitch and vowels all to count as measured, so a panel opened on this
// profile does not start the walk.
void fillProfile (VoiceProfile& p)
{
    p.haveLevels = p.haveChain = true;
    p.quietPeakDb = -40.0f, p.noiseFloorDb = -70.0f, p.loudPeakDb = -8.0f;
    p.pitchLoNote = 40.0f, p.pitchHiNote = 70.0f;
    for (auto& v : p.vowels)
    {
        v.f1 = 400.0f, v.f2 = 1500.0f, v.reps = 2;
        for (auto& s : v.shapes)
            s.reps = 1, s.f0 = 180.0f;
    }
}
} // namespace

TEST (GuidedSetupPanel, LeavingCalWhileATakeRecordsCancelsItAndGivesTheInputBack)
{
    Panel p;
    p.recordVolume (0, 0.3f);
    // A reference into the live setup, so the result is copied next; comparing through the
    // reference would compare the slot with itself.
    const auto& kept = p.setup ().slot (GuidedSetup::volume, 0);
    ASSERT_TRUE (kept.done);
    const auto keptResult = kept.result;
    const int callsBefore = p.host.voiceInputCalls;

    // The measured step picked again and redone, then the page is left while it records.
    paintPanel (*p.panel);
    // After the first take the walk shows the quiet step. The measured step has to be picked again
    // before its REDO can be used.
    press (*p.panel, p->getLayout ().setupStepRows[0].getCentre ());
    click (p->guide.redoStepButtons[0]);
    ASSERT_TRUE (p.setup ().isCapturing (GuidedSetup::volume, 0));
    ASSERT_TRUE (p.host.monitor) << "the take switched the input on";
    // Much louder than the kept take's 0.3, so a result taken from the cancelled recording would
    // differ from the old one.
    p.host.recorder.peakHold = 0.9f;
    for (int i = 0; i < 5; ++i)
        p->tick ();
    click (p->tabButtons[(size_t) VoiceSettingsComponent::inputTab]);
    EXPECT_FALSE (p.setup ().isCapturing ()) << "the take is cancelled";
    EXPECT_FALSE (p.host.monitor) << "and the input it switched on is off again";
    EXPECT_GT (p.host.voiceInputCalls, callsBefore);
    EXPECT_TRUE (p.setup ().slot (GuidedSetup::volume, 0).done) << "the old take stays";
    EXPECT_EQ (p.setup ().slot (GuidedSetup::volume, 0).result, keptResult);

    // Back on CAL nothing records until RECORD is pressed again.
    click (p->tabButtons[(size_t) VoiceSettingsComponent::calTab]);
    EXPECT_FALSE (p.setup ().isCapturing ());
    // The recorder still reports 0.9, so a capture that had wrongly survived the page change would
    // show up in the result.
    for (int i = 0; i < 5; ++i)
        p->tick ();
    EXPECT_EQ (p.setup ().slot (GuidedSetup::volume, 0).result, keptResult);
}

TEST (GuidedSetupPanel, AFirstRunMeetsTheWalkOnVolumeAndAFullProfileDoesNot)
{
    Panel first;
    EXPECT_EQ (first->controls.walkButton.getButtonText (), "EXIT");
    EXPECT_EQ (first.setup ().setupGroup, GuidedSetup::volume);
    EXPECT_TRUE (first->guide.recordStepButtons[0].isVisible ());
    // The record buttons are indexed by step, and only the current step shows one. The other five
    // must stay hidden.
    for (int i = 1; i < 6; ++i)
        EXPECT_FALSE (first->guide.recordStepButtons[(size_t) i].isVisible ()) << i;
    EXPECT_FALSE (first->guide.redoStepButtons[0].isVisible ()) << "nothing recorded yet";
    const auto& L = first->getLayout ();
    EXPECT_FALSE (L.walkStatus.isEmpty ());
    EXPECT_GE (L.setupGroups[1].getY (), L.setupGroups[0].getBottom ());
    EXPECT_GE (first->controls.profileBox.getY (), L.setupGroups[2].getBottom ())
        << "the profile row follows the groups";
    EXPECT_TRUE (L.setupGroups[0].contains (L.setupStepRows[0]));

    // With everything measured no group is open, which setupGroup reports as -1, and no step
    // button shows.
    Panel full ([] (SetupHost& h) { fillProfile (h.profile); });
    EXPECT_EQ (full->controls.walkButton.getButtonText (), "START GUIDED SETUP");
    EXPECT_TRUE (full->controls.walkButton.getBounds ().isEmpty ()) << "all three complete: the button is hidden";
    EXPECT_EQ (full.setup ().setupGroup, -1);
    EXPECT_FALSE (full->guide.recordStepButtons[0].isVisible ());
    EXPECT_EQ (full.setup ().groupSummaryText (0), "room -70.0   quiet -40.0   loud -8.0 dB");

    // Off CAL no step button shows.
    first->setTab (VoiceSettingsComponent::inputTab);
    EXPECT_FALSE (first->guide.recordStepButtons[0].isVisible ());
    first->setTab (VoiceSettingsComponent::calTab);
    EXPECT_TRUE (first->guide.recordStepButtons[0].isVisible ());
}

TEST (GuidedSetupPanel, VolumeTakesSetTheEngineGatesAndKeepTheProfile)
{
    // NOTE OFF and QUIET unlinked from NOTE ON, so each takes its own measured level.
    Panel p ([] (SetupHost& h) { h.options.gateSame = h.options.anchorQuiet = false; });
    // Levels are peak amplitudes: 0.001 is 20 * log10 (0.001) = -60 dB, and 0.01 and 0.5 below are
    // -40 and about -6 dB.
    p.recordVolume (0, 0.001f);
    EXPECT_EQ (p.setup ().slot (0, 0).result, "room -60.0 dB");
    EXPECT_TRUE (p->guide.recordStepButtons[1].isVisible ()) << "the quiet step is next";
    EXPECT_FALSE (p->guide.recordStepButtons[0].isVisible ());
    EXPECT_FALSE (p.host.monitor) << "the input the setup switched on is off again";
    // At least two calls, one to switch the input on for the take and one to switch it off.
    // Looking at the final state alone would not show that it was ever on.
    EXPECT_GT (p.host.voiceInputCalls, 1);
    p.recordVolume (1, 0.01f);
    p.recordVolume (2, 0.5f);
    auto& engine = p.host.engine;
    // The engine holds its gates as linear gain, so -48 dB is 10^(-2.4), about 0.0040. The start
    // gate falls between the room at -60 and the quiet voice at -40, and the stop gate 6 dB under
    // it.
    EXPECT_NEAR (engine.gateOn.load (), std::pow (10.0f, -48.0f / 20.0f), 1e-5f);
    EXPECT_NEAR (engine.gateOff.load (), std::pow (10.0f, -54.0f / 20.0f), 1e-5f);
    EXPECT_NEAR (engine.levelFloorDb.load (), -43.0f, 0.01f);
    // The knob works in decibels and is allowed to be half a decibel off, while the engine's own
    // value is checked closely.
    EXPECT_NEAR (p->controls.gateOnKnob.getValue (), -48.0, 0.51);
    EXPECT_EQ (p.setup ().setupGroup, GuidedSetup::pitch);
    ASSERT_FALSE (p.host.notices.empty ());
    EXPECT_EQ (p.host.notices.back ().first, "Gates set from your voice");
    EXPECT_EQ (p.host.notices.back ().second, "Note starts at -48 dB, stops at -54 dB. Expression spans -43 to 0 dB.");
    // Read back from disk into a fresh profile, which proves that the measurement was saved and
    // not just held in memory.
    VoiceProfile kept;
    ASSERT_TRUE (readVoiceProfileFile (p.host.root.getChildFile ("Voice Presets/VoiceProfile.xml"), kept));
    EXPECT_TRUE (kept.haveLevels);
    EXPECT_NEAR (kept.gateOnDb, -48.0f, 0.01f);
}

TEST (GuidedSetupPanel, PitchTakesFromTheEngineSetTheTrustedRange)
{
    Panel p;
    // A first run opens on VOLUME, so PITCH has to be opened by hand before its steps can record.
    press (*p.panel, p->getLayout ().setupGroups[1].getCentre ());
    ASSERT_EQ (p.setup ().setupGroup, GuidedSetup::pitch);
    p.recordPitch (0, 45.2f);
    EXPECT_FALSE (p.setup ().isCapturing ()) << "the countdown ended the take";
    EXPECT_EQ (p.setup ().pickedNote[0], 45);
    EXPECT_TRUE (p->guide.recordStepButtons[1].isVisible ());
    p.recordPitch (1, 59.8f);
    // The notes round to 45 and 60. The range reaches 3 semitones below the low one and 5 above
    // the high one: 45 - 3 = 42 and 60 + 5 = 65.
    EXPECT_FLOAT_EQ (p.host.engine.voiceRangeLow.load (), 42.0f);
    EXPECT_FLOAT_EQ (p.host.engine.voiceRangeHigh.load (), 65.0f);
    // The octave in the text is the note number divided by 12: 42 / 12 = 3 gives F#3 and 65 / 12 =
    // 5 gives F5, so note 60 would be C5.
    EXPECT_EQ (p.host.notices.back ().second,
               "Notes outside F#3 to F5 are now treated as octave errors rather than notes.");
    // VOLUME is unmeasured too, but the search goes forward from PITCH and would wrap round to it
    // only after VOWELS.
    EXPECT_EQ (p.setup ().setupGroup, GuidedSetup::vowels) << "the next open group, cyclically";
}

TEST (GuidedSetupPanel, ThePitchBarsLiveMarkerSpansTheWholeBar)
{
    Panel p ([] (SetupHost& h) { h.scale = 1.0f; });
    auto& panel = *p.panel;
    press (panel, panel.getLayout ().setupGroups[1].getCentre ());
    click (panel.guide.recordStepButtons[0]);
    // Five ticks are few enough to leave the countdown running, because the live marker is wanted
    // while the take still records.
    for (int i = 0; i < 5; ++i)
    {
        p.host.engine.observedLow = p.host.engine.observedHigh = 57.0f;
        panel.tick ();
    }
    ASSERT_TRUE (p.setup ().isCapturing ());
    ASSERT_GT (p.setup ().liveNote, 0.0f);
    paintPanel (panel);
    const auto image = paintPanel (panel);
    const auto bar = panel.getLayout ().setupStepBars[0].toFloat ();
    ASSERT_FALSE (bar.isEmpty ());
    // The bar covers 48 semitones from note 33 to 81, so note 57 lies at (57 - 33) / 48 = 0.5, its
    // middle. The setup's own liveNote is used, so the test looks where the marker is drawn.
    const float x = bar.getX () + bar.getWidth () * juce::jlimit (0.0f, 1.0f, (p.setup ().liveNote - 33.0f) / 48.0f);
    // One row inside the top edge and one inside the bottom: getBottom() is exclusive, so the last
    // row is bottom - 1. A marker that stops short of either edge fails.
    for (const float y : {bar.getY () + 1.0f, bar.getBottom () - 2.0f})
        EXPECT_GT (image.getPixelAt ((int) x, (int) y).getBrightness (), 0.6f)
            << "the marker reaches the bar's edge at " << y;
}

TEST (GuidedSetupPanel, GroupHeadersHoldCirclesAndHoverFollowThePointer)
{
    Panel p;
    auto& panel = *p.panel;
    // Copied, not referenced: pressing the group opens it and lays the panel out anew.
    const auto closed = panel.getLayout ().setupGroups[2];
    panel.mouseMove (mouseAt (panel, closed.getCentre ()));
    EXPECT_TRUE (panel.getTooltip ().startsWith ("One armed pass, ten short holds."));
    EXPECT_EQ (panel.guide.hoveredSetupGroup, 2);
    EXPECT_EQ (panel.getMouseCursor (), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    press (panel, closed.getCentre ());
    ASSERT_EQ (p.setup ().setupGroup, GuidedSetup::vowels);
    // The pointer has not moved since the press, so no mouseMove could have cleared the tip;
    // opening the group must do it.
    EXPECT_TRUE (panel.getTooltip ().isEmpty ()) << "the closed group's tip does not outlive it";
    EXPECT_TRUE (panel.guide.resetVowelsButton.isVisible ());
    paintPanel (panel); // the circles are placed by painting
    const auto circle = panel.guide.vowelTakeBounds[5];
    ASSERT_FALSE (circle.isEmpty ());
    // A circle does more than select: it starts the pass at that hold, here the sixth, without the
    // five before it.
    press (panel, circle.getCentre ());
    EXPECT_TRUE (p.setup ().vowelRunning);
    EXPECT_EQ (p.setup ().currentHold, 5);
    EXPECT_EQ (panel.guide.recordStepButtons[0].getButtonText (),
               juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xa0")));
    EXPECT_TRUE (panel.guide.redoStepButtons[0].isVisible ()) << "a running pass can redo its hold";
    // While a pass runs the same button stops it.
    click (panel.guide.recordStepButtons[0]);
    EXPECT_FALSE (p.setup ().vowelRunning);

    // The open group's header closes it.
    press (panel, panel.getLayout ().setupGroupHeaders[2].getCentre ());
    EXPECT_EQ (p.setup ().setupGroup, -1);
    EXPECT_TRUE (panel.getLayout ().vowelGrid.isEmpty ());
}

// A vowel pass begun by RECORD and sung through without a circle clicked: once the walk has
// moved on and VOWELS is opened again, REDO shows and sings the hold accepted last again.
TEST (GuidedSetupPanel, AfterAPassBegunByRecordRedoShowsAndRedoesTheLastHold)
{
    Panel p;
    auto& panel = *p.panel;
    press (panel, panel.getLayout ().setupGroups[2].getCentre ());
    ASSERT_EQ (p.setup ().setupGroup, GuidedSetup::vowels);
    click (panel.guide.recordStepButtons[0]);
    ASSERT_TRUE (p.setup ().vowelRunning);
    auto& engine = p.host.engine;
    // Two holds per vowel: h / 2 picks the vowel and its formants, h % 2 the low or high note.
    // Hold 5 is the second take of vowel 2, with F1 at 500, F2 at 1500 and note 60.
    for (int h = 0; h < GuidedSetup::numHolds; ++h)
    {
        engine.displayF1 = 300.0f + 100.0f * (float) (h / 2);
        engine.displayF2 = 900.0f + 300.0f * (float) (h / 2);
        engine.displayJaw = 0.2f + 0.1f * (float) (h / 2);
        engine.displayTongue = 0.3f + 0.1f * (float) (h / 2);
        engine.displayTracked = h % 2 == 0 ? 48.0f : 60.0f;
        p.host.recorder.peakHold = 0.3f;
        for (int i = 0; i < 8; ++i)
            panel.tick ();
        // Minus one means that no formant or pitch is found. The quiet ticks part the holds, so
        // that one long sound is not taken for several.
        engine.displayF1 = engine.displayF2 = -1.0f;
        engine.displayTracked = -1.0f;
        p.host.recorder.peakHold = 0.0f;
        for (int i = 0; i < 9; ++i)
            panel.tick ();
    }
    // These three are fatal because the rest depends on a finished pass with the group closed;
    // otherwise the press below would close VOWELS instead of opening it.
    ASSERT_EQ (p.setup ().doneHolds (), GuidedSetup::numHolds);
    ASSERT_FALSE (p.setup ().vowelRunning);
    ASSERT_NE (p.setup ().setupGroup, GuidedSetup::vowels) << "the walk moved on";

    press (panel, panel.getLayout ().setupGroups[2].getCentre ());
    ASSERT_EQ (p.setup ().setupGroup, GuidedSetup::vowels);
    auto& redo = panel.guide.redoStepButtons[0];
    EXPECT_TRUE (redo.isVisible ()) << "a done hold can always be redone";
    EXPECT_TRUE (redo.isEnabled ());
    EXPECT_FALSE (redo.getBounds ().isEmpty ());
    click (redo);
    // REDO starts the pass again at the last hold and takes away its done mark, so the count drops
    // by one until it is sung again.
    EXPECT_TRUE (p.setup ().vowelRunning);
    EXPECT_EQ (p.setup ().currentHold, GuidedSetup::numHolds - 1);
    EXPECT_EQ (p.setup ().doneHolds (), GuidedSetup::numHolds - 1);
}

TEST (GuidedSetupPanel, PaintsGroupsStepsAndHoldCircles)
{
    // The host's scale stays at 1 in both rounds. Only the drawing is enlarged, so the same layout
    // points are checked at one and at two pixels per unit.
    for (const float scale : {1.0f, 2.0f})
    {
        Panel p ([] (SetupHost& h) { h.scale = 1.0f; });
        auto& panel = *p.panel;
        p.recordVolume (0, 0.002f);
        p.recordVolume (1, 0.02f);
        p.recordVolume (2, 0.4f);
        // VOWELS with the first four holds taken and the pass armed on the fifth.
        press (panel, panel.getLayout ().setupGroups[2].getCentre ());
        // Marked directly in the setup's state, which spares singing them. The paint that follows
        // places the circles, so the fifth can be pressed.
        for (int h = 0; h < 4; ++h)
            p.setup ().holds[(size_t) h].done = true;
        paintPanel (panel);
        press (panel, panel.guide.vowelTakeBounds[4].getCentre ());
        auto image = paintPanel (panel, scale);
        savePng (image, scale > 1.0f ? "voice-panel-guided-setup-x2.png" : "voice-panel-guided-setup.png");
        // Takes layout coordinates and looks up the matching pixel, so the checks below hold at
        // both scales.
        const auto at = [&] (float x, float y) { return image.getPixelAt ((int) (x * scale), (int) (y * scale)); };

        // VOLUME is complete: a green dot at the left of its closed block.
        const auto volume = panel.getLayout ().setupGroups[0];
        EXPECT_TRUE (
            near (at ((float) volume.getX () + 15.0f, (float) volume.getCentreY ()), juce::Colour (0xff22c55e)));
        // PITCH is not: its dot is dark.
        const auto pitch = panel.getLayout ().setupGroups[1];
        EXPECT_TRUE (near (at ((float) pitch.getX () + 15.0f, (float) pitch.getCentreY ()), juce::Colour (0xff14141c)));
        // The open group's outline is green.
        const auto open = panel.getLayout ().setupGroups[2];
        const auto edge = at ((float) open.getX () + 0.5f, (float) open.getCentreY ());
        // Compares channels instead of an exact colour, as the outline's edge blends with what
        // lies behind it.
        EXPECT_GT (edge.getGreen (), edge.getRed () + 40) << edge.toDisplayString (true);
        // A taken hold is an accent disc; the current one a red ring with a dark middle.
        const auto accent = Theme::get ().accent ();
        const auto taken = panel.guide.vowelTakeBounds[0].toFloat ();
        // Sampled left of the centre, where the disc shows its own colour and not the letter drawn
        // on it.
        EXPECT_TRUE (near (at (taken.getX () + taken.getWidth () * 0.2f, taken.getCentreY ()), accent, 40));
        const auto current = panel.guide.vowelTakeBounds[4].toFloat ();
        EXPECT_FALSE (near (at (current.getX () + current.getWidth () * 0.25f, current.getCentreY ()), accent, 40));
        const auto ring = at (current.getX () + 1.5f, current.getCentreY ());
        EXPECT_GT (ring.getRed (), 150) << ring.toDisplayString (true);
        // The loud take at -8 dB raised the gain by 2 dB; its text still reads what was heard.
        EXPECT_EQ (p.setup ().slot (0, 2).result, "loud -8.0 dB");
        // The take's 0.4 is 20 * log10 (0.4) = -7.96 dB, shown as -8.0. The gain must reach both
        // the knob and the recorder, or the display and the sound would disagree.
        EXPECT_NEAR (panel.controls.gainKnob.getValue (), 2.0, 0.05);
        EXPECT_NEAR (p.host.recorder.conditioning.inputGainDb.load (), 2.0f, 0.05f);
    }
}

TEST (GuidedSetupPanel, TheWarningSaysWhatTheSetupWouldMeasure)
{
    struct Case
    {
        const char* name;
        bool standalone, file, deviceOpen, sender;
        const char* type;
        int bus;
        const char* text;
    };
    // The rows also fix the priority: the first has an open JACK device and still warns, because a
    // loaded file comes before the device. An empty text means that no warning is due.
    const Case cases[] = {
        {"file", true, true, true, false, "JACK", 0,
         "Measuring the loaded FILE, not your mic - the room step needs your room. Switch to MIC above."},
        {"no device", true, false, false, false, "", 0,
         "No input device. Choose your mic with the button above before measuring."},
        {"ALSA", true, false, true, false, "ALSA", 0,
         "Measuring USB Mic. A JACK device gives the lowest delay - change it above."},
        {"JACK", true, false, true, false, "JACK", 0, ""},
        {"plug-in, bus 9", false, false, false, false, "", 9,
         "No audio yet - put Quirkstave Audio Send on your mic track and set it to bus H."},
        {"plug-in hearing its bus", false, false, false, true, "", 2, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Panel p (
            [&c] (SetupHost& h)
            {
                h.standalone = c.standalone;
                h.status.deviceOpen = c.deviceOpen;
                h.status.deviceType = c.type;
                h.status.deviceName = "USB Mic";
                h.status.busIndex = c.bus;
            });
        // These two are set on the finished panel, so resized() has to run again before the layout
        // can make or drop the warning's row.
        p.host.recorder.fileMode = c.file;
        p->readings.senderAlive = c.sender;
        EXPECT_EQ (p->inputSourceWarning ().first, juce::String (c.text));
        p->resized ();
        // The row exists exactly when there is a text, so the steps move up when there is nothing
        // to warn about.
        EXPECT_EQ (p->getLayout ().setupWarning.isEmpty (), juce::String (c.text).isEmpty ());
    }
}

TEST (GuidedSetupPanel, ResetStartsOverAndClosingThePanelReleasesTheInput)
{
    Panel p ([] (SetupHost& h) { fillProfile (h.profile); });
    click (p->controls.resetButton);
    EXPECT_FLOAT_EQ (p.host.profile.noiseFloorDb, -100.0f);
    EXPECT_EQ (p.host.notices.back ().first, "Calibration cleared");
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ (p.setup ().groupSummaryText (g), "Not measured");
    // A cleared profile waits for the button, whereas a panel first opened on an empty one is
    // already in the walk and shows EXIT.
    EXPECT_EQ (p->controls.walkButton.getButtonText (), "START GUIDED SETUP");

    click (p->controls.walkButton);
    EXPECT_EQ (p->controls.walkButton.getButtonText (), "EXIT");
    click (p->guide.recordStepButtons[0]);
    EXPECT_TRUE (p.host.monitor);
    // Destroys the panel in the middle of a take. The host lives on in the fixture, so its input
    // can still be checked, but p-> must not be used after this.
    p.panel.reset ();
    EXPECT_FALSE (p.host.monitor);
}

TEST (GuidedSetupPanel, TheCalibrationCardShowsTheFormantsOfEachMeasuredVowel)
{
    Panel p;
    auto& cal = p.host.calibrator;
    cal.step = VoiceCalibrator::vowelHolds;
    cal.vowelIndex = 1; // OO is done, OH is being sung
    // Taken with the calibration already under way, so that the measured values are the only thing
    // that changes between the two pictures.
    const auto before = paintPanel (*p.panel);
    cal.measuredF1[0] = 300.0f;
    cal.measuredF2[0] = 870.0f;
    cal.measuredTakes[0] = 4;
    const auto after = paintPanel (*p.panel);
    const auto page = p->getLayout ().page;
    // The card is inset by the margin and another 10 px on each side and split into five columns.
    // This is the right edge of the first, with 2 px to spare.
    const int columnRight = page.getX () + px10 (p) + 10 + (page.getWidth () - 2 * px10 (p) - 20) / 5 + 2;
    // Counting all changed pixels as well keeps the test from passing when nothing is drawn at
    // all.
    int changed = 0, outside = 0;
    for (int y = page.getY (); y < page.getBottom (); ++y)
        for (int x = page.getX (); x < page.getRight (); ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
            {
                ++changed;
                outside += x > columnRight ? 1 : 0;
            }
    EXPECT_GT (changed, 20) << "\"300 / 870\" replaces \"--\"";
    EXPECT_EQ (outside, 0) << "only OO's column changes";
    cal.step = VoiceCalibrator::idle;
}

// A vowel whose holds ran out of time moves on with the takes it got; its card column shows
// those, not four.
TEST (GuidedSetupPanel, AVowelThatTimedOutShowsOnlyTheTakesItGot)
{
    Panel p;
    auto& cal = p.host.calibrator;
    // Feeds frames straight into the calibrator, so its time advances by the number of frames and
    // not by the clock.
    const auto feed = [&cal] (const PitchTracker::Frame& f, int frames)
    {
        for (int i = 0; i < frames; ++i)
            cal.processFrame (f, 48000.0);
    };
    PitchTracker::Frame quiet;
    quiet.rms = 0.001f;
    PitchTracker::Frame sung;
    sung.rms = 0.1f;
    sung.peak = 0.4f;
    sung.clarity = 0.9f;
    sung.pitchNote = 60.0f;
    sung.f1Hz = 300.0f;
    sung.f2Hz = 800.0f;
    cal.start ();
    feed (quiet, 450); // the room
    ASSERT_EQ (cal.step.load (), VoiceCalibrator::vowelHolds);
    // Each round is one take: a steady note long enough to count, then a quiet gap before the
    // next. Two rounds leave OO short of its four, so it stays the current vowel.
    for (int h = 0; h < 2; ++h)
    {
        feed (sung, 158);
        feed (quiet, 45);
    }
    ASSERT_EQ (cal.vowelIndex.load (), 0);
    // Long enough for OO to run out but not for the vowel after it, which is why the index must be
    // exactly 1.
    feed (quiet, 5000); // OO's 14 s run out
    ASSERT_EQ (cal.vowelIndex.load (), 1);
    ASSERT_EQ (cal.measuredTakes[0].load (), 2);

    const auto image = paintPanel (*p.panel);
    // OO's column of the vowel row, below the title, the instruction and the level rows.
    const auto k = p->getLayout ().page.toFloat ().reduced ((float) px10 (p)).reduced (10.0f, 6.0f);
    const juce::Rectangle<float> column (k.getX () + 2.0f, k.getY () + 16.0f + 13.0f + 16.0f,
                                         k.getWidth () / 5.0f - 4.0f, 26.0f);
    // Four squares at a pitch of 9 px, each 6 px wide, take 3 * 9 + 6 = 33 px and are set against
    // the column's right edge.
    const float squares = std::min (column.getWidth () - 8.0f, 33.0f);
    const float left = column.getRight () - 4.0f - squares, middle = column.getY () + 1.0f + 6.0f;
    for (int j = 0; j < 4; ++j)
    {
        // The 3 px reach the middle of a square: the samples lie 3, 12, 21 and 30 px from the left
        // one's edge.
        const auto pixel = image.getPixelAt ((int) (left + 9.0f * (float) j + 3.0f), (int) middle);
        EXPECT_TRUE (near (pixel, juce::Colour (j < 2 ? 0xff22c55eu : 0xff3a3a48u), 8))
            << "take square " << j << ": " << pixel.toDisplayString (true);
    }
    cal.cancel ();
}

// The hold circles are sized in the panel's scaled pixels: their letters follow them, not the
// interface scale a second time.
TEST (GuidedSetupPanel, AtTwiceTheScaleTheHoldLettersAreTwiceAsTall)
{
    int heights[2] = {};
    for (const int percent : {100, 200})
    {
        // Declared before the panel, so the interface scale is in force while the panel is built
        // and is put back only after it is gone. The host's scale and the panel's size grow by the
        // same factor.
        const test::ScopedUiScale uiScale (percent);
        const float k = (float) percent / 100.0f;
        Panel p ([k] (SetupHost& h) { h.scale = k; }, (int) (480 * k), (int) (850 * k));
        auto& panel = *p.panel;
        press (panel, panel.getLayout ().setupGroups[2].getCentre ());
        ASSERT_EQ (p.setup ().setupGroup, GuidedSetup::vowels);
        paintPanel (panel); // the circles are placed by painting
        const auto image = paintPanel (panel);
        // The last hold's "H", inside its ring.
        const auto circle = panel.guide.vowelTakeBounds[9].reduced ((int) (2 * k));
        ASSERT_FALSE (circle.isEmpty ());
        // Finds the first and last row with a bright pixel. The break leaves only the inner loop,
        // so each row counts once; rows 10 to 16 give 16 - 10 + 1 = 7. No bright pixel at all
        // gives height 0.
        int first = -1, last = -1;
        for (int y = circle.getY (); y < circle.getBottom (); ++y)
            for (int x = circle.getX (); x < circle.getRight (); ++x)
                if (image.getPixelAt (x, y).getBrightness () > 0.25f)
                {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
        heights[percent / 100 - 1] = first < 0 ? 0 : last - first + 1;
    }
    EXPECT_GT (heights[0], 3);
    // Letters scaled twice would come out near 4 instead of 2. The tolerance allows for rounding
    // to whole rows: a height of 7 accepts 12 to 16. The max avoids dividing by zero when no
    // letter was found.
    EXPECT_NEAR ((double) heights[1] / std::max (heights[0], 1), 2.0, 0.35)
        << "at 100 %: " << heights[0] << ", at 200 %: " << heights[1];
}

} // namespace quirkstave
