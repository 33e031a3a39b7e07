/*
 * Drives the vowel map without a window: each test sets values on the engine inside a fake host,
 * paints the map into an image and reads pixels back at positions obtained from the map itself.
 * Clicks are built by hand and passed straight to the mouse handler, so layer flags can be read
 * from the engine right afterwards. The first three tests use a bare 160 x 110 map; the last takes
 * the map from a laid-out panel, since there the width matters.
 */
#include "FakeVoicePanelHost.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "gui/voice/VowelMap.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"
#include "voice/setup/VoiceProfiles.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{

// The point is in the map's own coordinates, because the map is both the event component and the
// originator. It also serves as the mouse-down position, making this a single click with no drag.
juce::MouseEvent clickAt (VowelMap& map, juce::Point<int> p)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto now = juce::Time::getCurrentTime ();
    return juce::MouseEvent (source, p.toFloat (), juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &map, &map, now, p.toFloat (), now, 1, false);
}

TEST (VowelMap, TogglesFlipTheirLayersAndTheTrailAdvancesPerPaint)
{
    test::FakeVoicePanelHost host;
    VowelMap map (host);
    map.setSize (160, 110);
    juce::Image image (juce::Image::ARGB, 160, 110, true);
    {
        juce::Graphics g (image);
        map.paint (g);
    }
    EXPECT_EQ (map.getTrailCount (), 1);
    const auto& boxes = map.getToggleBoxes ();
    // Stops here on an empty box, whose centre would not be a meaningful place to click.
    ASSERT_FALSE (boxes[2].isEmpty ());
    map.mouseDown (clickAt (map, boxes[2].getCentre ()));
    EXPECT_FALSE (host.engine.mapShowTmpl.load ()) << "TMPL flips even without a calibration match";
    map.mouseDown (clickAt (map, boxes[0].getCentre ()));
    EXPECT_FALSE (host.engine.mapShowOut.load ());
    map.mouseDown (clickAt (map, {80, 30}));
    EXPECT_TRUE (host.engine.mapShowMeas.load ()) << "a click on the plot changes nothing";
    // These corners pin the plot area: jaw runs from x 6 to 154 and tongue runs upward from y 91
    // to 6, so a larger tongue value has a smaller y.
    EXPECT_EQ (map.pixelOf (0.0f, 0.0f), juce::Point<float> (6.0f, 6.0f + 85.0f));
    EXPECT_EQ (map.pixelOf (1.0f, 1.0f), juce::Point<float> (154.0f, 6.0f));
}

// Starts from a cleared image each time, so no pixels carry over between calls. Every call is
// still a paint and therefore advances the map's trail.
juce::Image paintMap (VowelMap& map)
{
    juce::Image image (juce::Image::ARGB, map.getWidth (), map.getHeight (), true);
    juce::Graphics g (image);
    map.paint (g);
    return image;
}

TEST (VowelMap, TheMatchIsCircledAtItsCalibratedTemplateAndTheRawPositionIsLinkedWhenTuned)
{
    test::FakeVoicePanelHost host;
    VowelMap map (host);
    map.setSize (160, 110);
    auto& engine = host.engine;
    // Calibration order: 1 is OH, whose engine template slot is not slot 1 ("ee").
    engine.displayVowelClass = 1;
    engine.displayVowelMargin = 1.0f;
    engine.displayVowelJaw = 0.3f;
    engine.displayVowelTongue = 0.5f;
    auto image = paintMap (map);
    // Samples the ring's right edge, 5 pixels from its centre, rather than the centre where other
    // marks could be drawn.
    const auto ring = map.pixelOf (0.3f, 0.5f) + juce::Point<float> (5.0f, 0.0f);
    const auto at = image.getPixelAt ((int) ring.x, (int) ring.y);
    EXPECT_GT (at.getRed (), 150) << at.toDisplayString (true);
    EXPECT_LT (at.getBlue (), 90) << at.toDisplayString (true);
    // Using class 1 directly as a target index would put the ring here.
    const auto ee = map.pixelOf (engine.vowelTargets[1][0].load (), engine.vowelTargets[1][1].load ())
                    + juce::Point<float> (5.0f, 0.0f);
    EXPECT_LT (image.getPixelAt ((int) ee.x, (int) ee.y).getRed (), 100) << "not on the ee template";

    // The JAW/TONGUE routes' raw inputs against their tuned values.
    engine.displayTunedJaw = 0.5f;
    engine.displayTunedTongue = 0.5f;
    engine.routeDisplayIn[VoiceEngine::jawRoute] = 0.9f;
    engine.routeDisplayIn[VoiceEngine::tongueRoute] = 0.2f;
    const auto raw = map.pixelOf (0.9f, 0.2f).toInt ();
    // Baseline for the two comparisons below: same inputs, tuning at zero. Comparing against it
    // keeps the background colour out of the result.
    engine.vowelTune = 0.0f;
    const auto untuned = paintMap (map).getPixelAt (raw.x, raw.y);
    engine.vowelTune = 0.5f;
    const auto tuned = paintMap (map).getPixelAt (raw.x, raw.y);
    EXPECT_GT (tuned.getBlue (), untuned.getBlue () + 40)
        << untuned.toDisplayString (true) << " " << tuned.toDisplayString (true);
    host.engine.mapShowMeas = false;
    EXPECT_EQ (paintMap (map).getPixelAt (raw.x, raw.y), untuned) << "MEAS off hides it";
}

// A profile that measured four vowels leaves the engine's targets alone, and the map shows those
// four where the default formant ranges (250..900 and 700..2500 Hz) put them.
TEST (VowelMap, AProfileWithFourVowelsShowsThemWhereTheDefaultRangesPlaceThem)
{
    test::FakeVoicePanelHost host;
    VowelMap map (host);
    map.setSize (160, 110);
    auto& engine = host.engine;
    // Judges brightness only, so a dot of any colour counts, as would any other bright mark on
    // that pixel.
    const auto dotAt = [&map] (const juce::Image& image, float jaw, float tongue)
    {
        const auto p = map.pixelOf (jaw, tongue);
        return image.getPixelAt ((int) p.x, (int) p.y).getBrightness () > 0.3f;
    };
    // Logarithmic position within a range, clamped to 0..1. For 250..900, 500 Hz gives log 2 / log
    // 3.6, about 0.54; 250 gives 0 and anything above 900 gives 1.
    const auto at = [] (float f, float low, float high)
    { return juce::jlimit (0.0f, 1.0f, std::log (f / low) / std::log (high / low)); };
    auto profile = factoryVoiceProfile (2);
    // Zero repetitions make EE count as unmeasured, leaving four vowels. This has to precede
    // applying the profile.
    profile.vowels[4].reps = 0; // EE
    applyVoiceProfile (profile, host.recorder, engine);
    const auto image = paintMap (map);
    test::writePng (image, "vowel-map-four-vowels");
    const size_t mapSlot[] = {0, 4, 3, 2}; // OO, OH, AH, EH on the map's oo, ee, eh, ah, oh
    // The index follows calibration order, while the engine's targets need mapSlot. The negative
    // check relies on the measured positions lying clear of these targets, so changed factory
    // formants or default targets can upset it.
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& v = profile.vowels[i];
        EXPECT_TRUE (dotAt (image, at (v.f1, 250.0f, 900.0f), at (v.f2, 700.0f, 2500.0f))) << vowelName ((int) i);
        const auto& target = engine.vowelTargets[mapSlot[i]];
        EXPECT_FALSE (dotAt (image, target[0].load (), target[1].load ()))
            << vowelName ((int) i) << ": not at the target, which stays where it was";
    }
    EXPECT_TRUE (dotAt (image, engine.vowelTargets[1][0].load (), engine.vowelTargets[1][1].load ()))
        << "EE at its target";
}

// The toggle row of the map the panel shows on its narrow Vowel card, at 100 % and 125 %: each
// caption stays inside its own toggle, clear of the next toggle's dot and of the map's right edge,
// and "no cal" is drawn whole. Painted into a picture wider than the map, so what ran past its edge
// would show.
TEST (VowelMap, TheToggleCaptionsStayInsideTheirTogglesOnTheNarrowCard)
{
    for (const int percent : {100, 125})
    {
        const test::ScopedUiScale uiScale (percent);
        test::FakeVoicePanelHost host;
        // Set before the panel is built and sized; at 125 % the 480 wide panel becomes 600.
        host.scale = (float) percent / 100.0f;
        VoiceSettingsComponent panel (host);
        panel.setSize (juce::roundToInt (480.0f * host.scale), juce::roundToInt (850.0f * host.scale));
        auto& map = panel.vowelMap;
        const int w = map.getWidth (), h = map.getHeight ();
        ASSERT_GT (w, 40) << percent;
        juce::Image image (juce::Image::ARGB, w + 60, h, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            map.paint (g);
        }
        const auto& boxes = map.getToggleBoxes ();
        // Caption ink: light and grey (the dots are coloured, the inset dark).
        const auto inkAt = [&] (int x)
        {
            for (int y = boxes[0].getY (); y < std::min (h, boxes[0].getBottom ()); ++y)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getBrightness () > 0.22f && c.getSaturation () < 0.25f)
                    return true;
            }
            return false;
        };
        int ink = 0;
        for (int k = 0; k < 3; ++k)
        {
            // Skips the first 8 columns, where the dot sits, and counts columns with ink, not
            // pixels. The total covers all three toggles.
            for (int x = boxes[(size_t) k].getX () + 8; x < boxes[(size_t) k].getRight (); ++x)
                ink += inkAt (x) ? 1 : 0;
            // The first 7 columns belong to the toggle's dot, so ink there comes from the caption
            // to the left. Toggle 0 has no left neighbour and is skipped.
            for (int x = boxes[(size_t) k].getX (); k > 0 && x < boxes[(size_t) k].getX () + 7; ++x)
            {
                EXPECT_FALSE (inkAt (x)) << "caption " << k - 1 << " runs into toggle " << k << " at " << percent
                                         << " %, x " << x;
            }
        }
        EXPECT_GT (ink, 12) << "the captions are drawn at " << percent << " %";
        // Covers the map's last two columns and the 60 extra ones, in the toggle row only.
        for (int x = w - 2; x < w + 60; ++x)
        {
            EXPECT_FALSE (inkAt (x)) << "\"no cal\" runs past the map at " << percent << " %, x " << x;
        }
        test::writePng (image, "vowel-map-toggles-" + juce::String (percent));
    }
}

} // namespace
} // namespace quirkstave
