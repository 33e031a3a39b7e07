#include "gui/instruments/BuiltInSynthPanel.h"
#include "instruments/BuiltInSynth.h"
#include "settings/AppSettings.h"
#include "tests/support/Contrast.h"
#include "tests/support/Snapshots.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace quirkstave
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

/** A panel at its design size (scale 1, no offset: design points are component points), bound to
    an engine and painted once so that its knobs and handles are where the user sees them. */
struct PanelFixture
{
    BuiltInSynth synth;
    BuiltInSynthPanel panel;
    std::vector<std::pair<juce::PopupMenu, std::pair<int, int>>> menus;

    PanelFixture ()
    {
        synth.prepareToPlay (48000.0);
        panel.setSynth (&synth);
        panel.setSize (960, 756);
        panel.menuShownOverride = [this] (const juce::PopupMenu& m, int target, int source) {
            menus.push_back ({m, {target, source}});
        };
        paint ();
    }

    juce::Image paint (int w = 960, int h = 756)
    {
        if (panel.getWidth () != w || panel.getHeight () != h)
            panel.setSize (w, h);
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        panel.paint (g);
        return image;
    }

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                            int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &panel, &panel, now, at, now, clicks, false);
    }

    /** Press at a point, drag straight to another in steps, release; paints between events as
        the window would. */
    void drag (juce::Point<float> from, juce::Point<float> to, int steps = 10,
               juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        panel.mouseDown (event (from, mods));
        for (int i = 1; i <= steps; ++i)
        {
            panel.mouseDrag (event (from + (to - from) * ((float) i / (float) steps), mods));
            paint ();
        }
        panel.mouseUp (event (to, {}));
        paint ();
    }

    void doubleClick (juce::Point<float> at) { panel.mouseDoubleClick (event (at, {}, 2)); }
};

TEST (SynthPanelLayout, DesignSpaceIsCentredAndTopAligned)
{
    PanelFixture f;
    // Narrower than 100 pixels: nothing at all.
    const auto tiny = f.paint (90, 400);
    EXPECT_EQ (tiny.getPixelAt (45, 200).getAlpha (), 0);

    // Twice as wide as the design: scale 1, the design starts at x 480.
    f.paint (1920, 756);
    EXPECT_EQ (f.panel.toLocal ({0.0f, 0.0f}), juce::Point<float> (480.0f, 0.0f));
    // Twice as high: scale 1 and not centred vertically.
    f.paint (960, 1512);
    EXPECT_EQ (f.panel.toLocal ({0.0f, 0.0f}), juce::Point<float> (0.0f, 0.0f));
    EXPECT_EQ (f.panel.toLocal ({960.0f, 756.0f}), juce::Point<float> (960.0f, 756.0f));

    // Unbound: only the background gradient, no card.
    BuiltInSynthPanel unbound;
    unbound.setSize (960, 756);
    juce::Image image (juce::Image::ARGB, 960, 756, true);
    juce::Graphics g (image);
    unbound.paint (g);
    const auto background = image.getPixelAt (20, 100).getARGB (), card = f.paint ().getPixelAt (20, 100).getARGB ();
    EXPECT_EQ (background, image.getPixelAt (900, 100).getARGB ()); // one gradient row
    EXPECT_NE (background, card);                                   // where a bound panel has its card
}

TEST (SynthPanelLayout, PaintsAtScaleOneAndTwo)
{
    PanelFixture f;
    f.synth.setFilterEnabled (true);
    f.synth.addModRoute (5, 0, 0.5, false);
    f.synth.addModRoute (0, 6, 1.0, false);
    for (int s : {1, 2})
    {
        const auto image = f.paint (960 * s, 756 * s);
        test::writePng (image, "synth-panel-scale" + juce::String (s));
        // The CUTOFF knob's centre at (483 + 234.5 − 31, ...) carries its body colour; the filter's
        // enable box is lit green.
        const auto cutoff = f.panel.knobCentre (15);
        EXPECT_NEAR (cutoff.x, 483.0f + 234.5f - 31.0f, 0.01f);
        const auto body = image.getPixelAt ((int) (cutoff.x * (float) s), (int) ((cutoff.y - 8.0f) * (float) s));
        EXPECT_LT (body.getBrightness (), 0.25f);
        const auto box = f.panel.getFilterToggleRect ().getCentre () * (float) s;
        const auto lit = image.getPixelAt ((int) box.x - 3 * s, (int) box.y + 3 * s);
        EXPECT_GT (lit.getGreen (), lit.getRed () + 60) << "scale " << s;
    }
    // Knob ids follow the paint order: OSCILLATOR 0..5, UNISON 6..9, ENVELOPE 10..14, FILTER 15..18,
    // the macros 19..22 and GLIDE 23.
    EXPECT_LT (f.panel.knobCentre (5).x, 483.0f);
    EXPECT_GT (f.panel.knobCentre (6).x, 483.0f);
    EXPECT_NEAR (f.panel.knobCentre (19).y, 672.0f, 0.01f);
    EXPECT_NEAR (f.panel.knobCentre (23).x, 856.0f, 0.01f);
}

TEST (SynthPanelKnobs, DragRulesAndValueTexts)
{
    struct Case
    {
        const char* name;
        int knob;
        std::function<void (BuiltInSynth&)> before;
        float up; // design units, upwards
        std::function<bool (const BuiltInSynth&)> check;
        const char* text; // the value text afterwards, or null
    };
    const std::vector<Case> cases{
        {"WAVE up 150 cycles back to Sine", 0, [] (BuiltInSynth& s) { s.setWaveform (0, 0); }, 150.0f,
         [] (const BuiltInSynth& s) { return s.getSettings ().osc[0].waveform.load (relaxed) == 0; }, "Sine"},
        {"WAVE down 30 from Sine is Pulse", 0, [] (BuiltInSynth& s) { s.setWaveform (0, 0); }, -30.0f,
         [] (const BuiltInSynth& s) { return s.getSettings ().osc[0].waveform.load (relaxed) == 4; }, nullptr},
        {"LEVEL up 100 from -8 clamps at +6", 3, [] (BuiltInSynth& s) { s.setLevel (-8.0f); }, 100.0f,
         [] (const BuiltInSynth& s) { return std::abs (s.getLevelDb () - 6.0f) < 1.0e-4f; }, "6.0 dB"},
        {"OCT up 50 is +2", 1, [] (BuiltInSynth& s) { s.setOctave (0); }, 50.0f,
         [] (const BuiltInSynth& s) { return s.octave () == 2; }, "+2"},
        {"a time at 0 rises 0.1 ms a unit", 10, [] (BuiltInSynth& s) { s.setAttack (0.0); }, 1.0f,
         [] (const BuiltInSynth& s) { return std::abs (s.getSettings ().attack.load (relaxed) - 0.0001) < 1.0e-9; },
         "0 ms"},
        {"VOICES up 50 is 3", 6, [] (BuiltInSynth& s) { s.setUnison (1, 0); }, 50.0f,
         [] (const BuiltInSynth& s) { return s.getSettings ().osc[0].unisonCount.load (relaxed) == 3; }, "3"},
    };
    for (const auto& c : cases)
    {
        PanelFixture f;
        c.before (f.synth);
        f.paint ();
        const auto centre = f.panel.knobCentre (c.knob);
        // One event for the whole move: the integer knobs count from the press, the time knob adds
        // per event.
        f.drag (centre, centre.translated (0.0f, -c.up), 1);
        EXPECT_TRUE (c.check (f.synth)) << c.name;
        if (c.text != nullptr)
        {
            EXPECT_EQ (f.panel.knobValueText (c.knob), c.text) << c.name;
        }
    }

    PanelFixture f;
    f.synth.setLevel (-59.0f);
    EXPECT_EQ (f.panel.knobValueText (3), "-inf");
    f.synth.setFilterCutoff (1000.0);
    EXPECT_EQ (f.panel.knobValueText (15), "1.0 kHz");
    f.synth.setFilterCutoff (999.9);
    EXPECT_EQ (f.panel.knobValueText (15), "999 Hz");
    f.synth.setGlide (0.0);
    EXPECT_EQ (f.panel.knobValueText (23), "Off");

    // No time goes past 32 s however far it is dragged.
    f.synth.setRelease (30.0);
    f.paint ();
    const auto rel = f.panel.knobCentre (14);
    f.drag (rel, rel.translated (0.0f, -300.0f), 30);
    EXPECT_DOUBLE_EQ (f.synth.getSettings ().release.load (relaxed), 32.0);

    // A double-click resets a knob.
    f.doubleClick (f.panel.knobCentre (3));
    EXPECT_FLOAT_EQ (f.synth.getLevelDb (), -8.0f);
}

TEST (SynthPanelKnobs, FilterToggleAndTypeSelectorWrap)
{
    PanelFixture f;
    f.synth.setFilterEnabled (false);
    f.synth.setFilterType (0);
    f.paint ();
    const auto selector = f.panel.getTypeSelectorRect ();
    f.panel.mouseDown (f.event (selector.getCentre ().translated (-30.0f, 0.0f)));
    f.panel.mouseUp (f.event ({}, {}));
    EXPECT_EQ (f.synth.getSettings ().filterType.load (relaxed), 9); // LP 12 left to Comb -
    f.panel.mouseDown (f.event (selector.getCentre ().translated (30.0f, 0.0f)));
    f.panel.mouseUp (f.event ({}, {}));
    EXPECT_EQ (f.synth.getSettings ().filterType.load (relaxed), 0);

    f.paint ();
    f.panel.mouseDown (f.event (f.panel.getFilterToggleRect ().getCentre ()));
    f.panel.mouseUp (f.event ({}, {}));
    EXPECT_TRUE (f.synth.getSettings ().filterEnabled.load (relaxed));
}

TEST (SynthPanelMenus, PatchMenuTuningAndInitialise)
{
    PanelFixture f;
    f.panel.mouseDown (f.event (f.panel.getPatchButtonRect ().getCentre ()));
    ASSERT_EQ (f.menus.size (), 1u);
    EXPECT_EQ (f.menus[0].second.first, -2);

    juce::Component::SafePointer<BuiltInSynthPanel> safe (&f.panel);
    struct Case
    {
        double before;
        int item;
        double after;
    } cases[] = {
        {440.0, 100, 415.0}, {440.0, 101, 430.539}, {400.2, 120, 400.0}, {479.8, 121, 480.0}, {440.0, 121, 440.5}};
    for (const auto& c : cases)
    {
        f.synth.setTuning (c.before);
        BuiltInSynthPanel::onPatchMenuResult (c.item, safe);
        EXPECT_NEAR (f.synth.tuning (), c.after, 1.0e-9) << c.item << " from " << c.before;
    }
    // The current A4 is ticked.
    f.synth.setTuning (432.0);
    bool ticked = false;
    const auto patchMenu = f.panel.buildPatchMenu ();
    for (juce::PopupMenu::MenuItemIterator it (patchMenu, true); it.next ();)
        if (it.getItem ().itemID == 102)
            ticked = it.getItem ().isTicked;
    EXPECT_TRUE (ticked);

    // Initialise: a plain sine patch without routes.
    f.synth.setLevel (0.0f);
    f.synth.setFilterEnabled (true);
    f.synth.addModRoute (5, 0, 0.7, true);
    f.synth.setAttack (2.0);
    BuiltInSynthPanel::onPatchMenuResult (1, safe);
    EXPECT_FLOAT_EQ (f.synth.getLevelDb (), -8.0f);
    EXPECT_FALSE (f.synth.getSettings ().filterEnabled.load (relaxed));
    EXPECT_TRUE (f.synth.modRoutes ().empty ());
    EXPECT_DOUBLE_EQ (f.synth.getSettings ().attack.load (relaxed), 0.005);
    EXPECT_EQ (f.synth.getSettings ().osc[0].waveform.load (relaxed), 0);

    // A menu answered after its panel is gone changes nothing.
    juce::Component::SafePointer<BuiltInSynthPanel> gone;
    BuiltInSynthPanel::onPatchMenuResult (120, gone);
}

TEST (SynthPanelModulation, DroppingAGripOnAKnobMakesARoute)
{
    PanelFixture f;
    const auto grip = f.panel.getSourceGripRect (5).getCentre ();
    ASSERT_FALSE (f.panel.getSourceGripRect (5).isEmpty ());
    f.drag (grip, f.panel.knobCentre (15));
    ASSERT_EQ (f.synth.modRoutes ().size (), 1u);
    EXPECT_EQ (f.synth.modRoutes ()[0].source, 5);
    EXPECT_EQ (f.synth.modRoutes ()[0].target, 0);
    EXPECT_DOUBLE_EQ (f.synth.modRoutes ()[0].depth, 0.5);
    EXPECT_EQ (f.panel.getRouteHandles ().size (), 1u); // its ring on CUTOFF

    // Dropped there again it goes back to 0.5; on OCT or on empty space nothing is added.
    f.synth.setModRouteDepth (0, 0.9);
    f.drag (grip, f.panel.knobCentre (15));
    EXPECT_DOUBLE_EQ (f.synth.modRoutes ()[0].depth, 0.5);
    f.drag (grip, f.panel.knobCentre (1));
    f.drag (grip, {480.0f, 20.0f});
    EXPECT_EQ (f.synth.modRoutes ().size (), 1u);
    EXPECT_EQ (f.panel.getDraggedSource (), -1);

    // A macro's grip works the same way.
    f.drag (f.panel.getMacroGripRect (1).getCentre (), f.panel.knobCentre (3));
    ASSERT_EQ (f.synth.modRoutes ().size (), 2u);
    EXPECT_EQ (f.synth.modRoutes ()[1].source, 1);
    EXPECT_EQ (f.synth.modRoutes ()[1].target, 6);
}

TEST (SynthPanelModulation, RingsHandlesAndDepthDrags)
{
    PanelFixture f;
    f.synth.setFilterCutoff (1000.0);
    for (int s : {0, 1, 2, 3})
        f.synth.addModRoute (s, 0, 0.0, false);
    f.paint ();
    EXPECT_EQ (f.panel.getRouteHandles ().size (), 3u); // four routes, three rings

    // A route handle dragged 100 units up from depth 0 gives 0.6, 400 units 1.
    auto handle = f.panel.getRouteHandles ()[0];
    f.drag ({handle.x, handle.y}, {handle.x, handle.y - 100.0f});
    EXPECT_NEAR (f.synth.modRoutes ()[(size_t) handle.route].depth, 0.6, 1.0e-9);
    handle = f.panel.getRouteHandles ()[0];
    f.drag ({handle.x, handle.y}, {handle.x, handle.y - 400.0f});
    EXPECT_DOUBLE_EQ (f.synth.modRoutes ()[(size_t) handle.route].depth, 1.0);

    // A press on the knob's ring band, beyond its body, drags the route of that ring; inside the
    // body it is a knob drag.
    const auto centre = f.panel.knobCentre (15);
    const double cutoffBefore = f.synth.getSettings ().cutoff.load (relaxed);
    f.drag (centre.translated (-28.0f, 0.0f), centre.translated (-28.0f, 50.0f)); // ring 0, downwards
    EXPECT_NEAR (f.synth.modRoutes ()[0].depth, 0.7, 1.0e-9);
    EXPECT_DOUBLE_EQ (f.synth.getSettings ().cutoff.load (relaxed), cutoffBefore);
    f.drag (centre.translated (0.0f, 25.0f), centre.translated (0.0f, 5.0f));
    EXPECT_GT (f.synth.getSettings ().cutoff.load (relaxed), cutoffBefore);

    // Double-click on a handle makes its route bipolar.
    f.paint ();
    handle = f.panel.getRouteHandles ()[0];
    f.doubleClick ({handle.x, handle.y});
    EXPECT_TRUE (f.synth.modRoutes ()[(size_t) handle.route].bipolar);
}

TEST (SynthPanelModulation, RouteMenusAndTheirResults)
{
    PanelFixture f;
    juce::Component::SafePointer<BuiltInSynthPanel> safe (&f.panel);
    f.synth.addModRoute (4, 1, -0.1, false);
    struct Case
    {
        int op;
        std::function<bool (const SynthModRoute&)> check;
    } cases[] = {
        {5, [] (const SynthModRoute& r) { return r.depth == -0.5; }}, // Depth 50% keeps the sign
        {3, [] (const SynthModRoute& r) { return r.depth == 0.5; }}, // Invert depth
        {6, [] (const SynthModRoute& r) { return r.depth == 1.0; }},
        {2, [] (const SynthModRoute& r) { return r.bipolar; }},
        {7, [] (const SynthModRoute& r) { return ! r.enabled; }},
    };
    for (const auto& c : cases)
    {
        BuiltInSynthPanel::onRouteMenuResult (1000 + c.op, safe, -1, -1);
        EXPECT_TRUE (c.check (f.synth.modRoutes ()[0])) << "operation " << c.op;
    }
    BuiltInSynthPanel::onRouteMenuResult (1000 + 10 * 5 + 1, safe, -1, -1); // no route 5
    EXPECT_EQ (f.synth.modRoutes ().size (), 1u);
    BuiltInSynthPanel::onRouteMenuResult (1001, safe, -1, -1);
    EXPECT_TRUE (f.synth.modRoutes ().empty ());
    BuiltInSynthPanel::onRouteMenuResult (205, safe, -1, 6); // Assign to Width from Slide
    BuiltInSynthPanel::onRouteMenuResult (104, safe, 0, -1); // Cutoff modulated by Velocity
    ASSERT_EQ (f.synth.modRoutes ().size (), 2u);
    EXPECT_EQ (f.synth.modRoutes ()[0].source, 6);
    EXPECT_EQ (f.synth.modRoutes ()[0].target, 5);
    EXPECT_EQ (f.synth.modRoutes ()[1].source, 4);
    EXPECT_EQ (f.synth.modRoutes ()[1].target, 0);

    // Right-click: OCT is a global parameter, MACRO 2 opens its source menu, CUTOFF its knob menu,
    // whose "Modulate by" offers neither Filter Env nor LFO 2.
    f.paint ();
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    f.panel.mouseDown (f.event (f.panel.knobCentre (1), right));
    f.panel.mouseDown (f.event (f.panel.knobCentre (20), right));
    f.panel.mouseDown (f.event (f.panel.knobCentre (15), right));
    ASSERT_EQ (f.menus.size (), 3u);
    juce::StringArray octave, cutoffItems;
    for (juce::PopupMenu::MenuItemIterator it (f.menus[0].first, true); it.next ();)
        octave.add (it.getItem ().text + (it.getItem ().isEnabled ? "" : " (off)"));
    EXPECT_EQ (octave, juce::StringArray ("Global parameter - one value for all voices (off)"));
    EXPECT_EQ (f.menus[1].second, std::make_pair (-1, 1));
    EXPECT_EQ (f.menus[2].second, std::make_pair (0, -1));
    for (juce::PopupMenu::MenuItemIterator it (f.menus[2].first, true); it.next ();)
        cutoffItems.add (it.getItem ().text);
    EXPECT_TRUE (cutoffItems.contains ("Velocity  (50%)"));
    EXPECT_TRUE (cutoffItems.contains ("LFO"));
    EXPECT_FALSE (cutoffItems.contains ("Filter Env"));
    EXPECT_FALSE (cutoffItems.contains ("LFO 2"));
    EXPECT_FALSE (cutoffItems.contains ("-> Width  (50%)")); // another target's route
}

TEST (SynthPanelModulation, VelocityPadTargetText)
{
    PanelFixture f;
    EXPECT_EQ (f.panel.velocityTargetText (), "NOT MAPPED");
    f.synth.addModRoute (4, 1, 0.5, false);
    EXPECT_EQ (f.panel.velocityTargetText (), "-> RESONANCE");
    f.synth.addModRoute (4, 2, 0.5, false);
    f.synth.setVelocityToCutoff (0.5);
    EXPECT_EQ (f.panel.velocityTargetText (), "-> 3 TARGETS");
    f.synth.setModRouteEnabled (1, false);
    EXPECT_EQ (f.panel.velocityTargetText (), "-> 2 TARGETS");
}

// The pad's target text ("-> CUTOFF") reads on the pad and stays clear of the curve: a flat curve
// and its end handle run along the bottom, so the text sits in the top corner then.
TEST (SynthPanelModulation, PadTargetTextReadsClearOfItsCurve)
{
    PanelFixture f;
    const auto pad = f.panel.getPadRect (0);
    const auto fill = juce::Colour (0xff0a0f1a);
    const auto corner = [&] (bool top)
    {
        const float height = 10.0f, width = 46.0f, right = pad.getRight () - 6.0f;
        return juce::Rectangle<float> (right - width, top ? pad.getY () + 4.0f : pad.getBottom () - 4.0f - height,
                                       width, height)
            .getSmallestIntegerContainer ();
    };
    const auto orange = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY (); y < area.getBottom (); ++y)
            for (int x = area.getX (); x < area.getRight (); ++x)
                if (const auto p = image.getPixelAt (x, y); (int) p.getRed () - (int) p.getBlue () > 60)
                    ++n;
        return n;
    };
    for (const double depth : {0.0, 0.3, 1.0})
    {
        f.synth.setPressureToCutoff (depth);
        const auto image = f.paint ();
        test::writePng (image.getClippedImage (pad.getSmallestIntegerContainer ().expanded (4)),
                        "synth-pressure-pad-depth-" + juce::String (depth));
        if (depth < 1.0)
            continue; // a curve that ends low runs through the text's corner
        const auto text = corner (false);
        EXPECT_EQ (orange (image, text), 0) << "the curve stays out of the text at depth " << depth;
        EXPECT_GE (test::inkContrast (image, text, fill), 2.0f) << "the dim grey text is there at depth " << depth;
    }
}

// The pad's target text sits in the pad's bottom-right corner in its dim grey, whatever the curve.
TEST (SynthPanelModulation, PadTargetTextSitsBottomRightInItsDimGrey)
{
    PanelFixture f;
    const auto pad = f.panel.getPadRect (0);
    const float right = pad.getRight () - 6.0f;
    const auto corner = [&] (bool top)
    {
        return juce::Rectangle<float> (right - 46.0f, top ? pad.getY () + 4.0f : pad.getBottom () - 14.0f, 46.0f, 10.0f)
            .getSmallestIntegerContainer ();
    };

    f.synth.setPressureToCutoff (0.0);
    auto image = f.paint ();
    int inkOnTop = 0;
    const auto top = corner (true);
    for (int y = top.getY (); y < top.getBottom (); ++y)
        for (int x = top.getX (); x < top.getRight (); ++x)
            inkOnTop += image.getPixelAt (x, y).getBlue () > 0x30; // the pad's grid is dimmer than any text
    EXPECT_EQ (inkOnTop, 0) << "a flat curve leaves the text in the bottom corner";

    // A full curve runs to the top corner, so the bottom one holds only the text.
    f.synth.setPressureToCutoff (1.0);
    image = f.paint ();
    int brightest = 0;
    const auto bottom = corner (false);
    for (int y = bottom.getY (); y < bottom.getBottom (); ++y)
        for (int x = bottom.getX (); x < bottom.getRight (); ++x)
            brightest = std::max (brightest, (int) image.getPixelAt (x, y).getBlue ());
    EXPECT_GT (brightest, 0x30) << "the text is there";
    EXPECT_LE (brightest, 0x78) << "in its grey 0xff546078";
}

// On the screen: the PRESSURE pad's "-> CUTOFF" sits in the pad's bottom-right corner in its dim
// grey, under a flat curve and under a full one.
TEST (SynthPanelModulationWindow, PadTargetTextSitsBottomRightInItsDimGreyOnTheScreen)
{
    test::XScreen screen (test::XScreen::lookOnly);
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    PanelFixture f;
    const auto shown = screen.show (f.panel, {40, 40, 960, 756});
    const auto pad = f.panel.getPadRect (0);
    const float right = pad.getRight () - 6.0f;
    const auto corner = [&] (bool top)
    {
        const auto from =
            test::XScreen::screenPixel (f.panel, {right - 46.0f, top ? pad.getY () + 4.0f : pad.getBottom () - 14.0f});
        return juce::Rectangle<int> (from.x, from.y, 46, 10);
    };
    const auto look = [&] (double depth)
    {
        f.synth.setPressureToCutoff (depth);
        f.panel.repaint ();
        test::pumpMessagesFor (300);
    };

    look (0.0);
    const auto top = screen.grab (corner (true));
    ASSERT_TRUE (top.isValid ());
    int inkOnTop = 0;
    for (int y = 0; y < top.getHeight (); ++y)
        for (int x = 0; x < top.getWidth (); ++x)
            inkOnTop += top.getPixelAt (x, y).getBlue () > 0x30;
    EXPECT_EQ (inkOnTop, 0) << "a flat curve leaves the text in the bottom corner";

    look (1.0);
    const auto bottom = screen.grab (corner (false));
    ASSERT_TRUE (bottom.isValid ());
    int brightest = 0;
    for (int y = 0; y < bottom.getHeight (); ++y)
        for (int x = 0; x < bottom.getWidth (); ++x)
            brightest = std::max (brightest, (int) bottom.getPixelAt (x, y).getBlue ());
    EXPECT_GT (brightest, 0x30) << "the text is there";
    EXPECT_LE (brightest, 0x78) << "in its grey 0xff546078";
}

TEST (SynthPanelModulation, PadDragsShapeTheResponse)
{
    PanelFixture f;
    const auto pad = f.panel.getPadRect (0);
    auto at = [&] (double u, double v)
    {
        return juce::Point<float> (pad.getX () + 6.0f + (pad.getWidth () - 12.0f) * (float) u,
                                   pad.getY () + 6.0f + (1.0f - (float) v) * (pad.getHeight () - 12.0f));
    };
    f.synth.setPressureToCutoff (0.0);
    const double before = f.synth.getSettings ().pressureCurve.load (relaxed);
    f.drag (at (0.4, 0.5), at (0.55, 0.3));
    EXPECT_DOUBLE_EQ (f.synth.getSettings ().pressureCurve.load (relaxed), before); // flat: nothing to solve

    f.synth.setPressureToCutoff (1.0);
    f.drag (at (0.4, 0.5), at (0.55, 0.3));
    EXPECT_NEAR (f.synth.getSettings ().pressureCurve.load (relaxed), 2.01, 0.01);

    // The end handle sets the depth; the pan pad the base pan; double-click resets.
    f.drag (at (0.9, 0.5), at (0.9, 0.25));
    EXPECT_NEAR (f.synth.getSettings ().pressureToCutoff.load (relaxed), 0.25, 1.0e-6);
    f.doubleClick (pad.getCentre ());
    EXPECT_DOUBLE_EQ (f.synth.getSettings ().pressureToCutoff.load (relaxed), 1.0);
    EXPECT_DOUBLE_EQ (f.synth.getSettings ().pressureCurve.load (relaxed), 1.0);
    const auto panPad = f.panel.getPadRect (2);
    f.drag (panPad.getCentre (), {panPad.getCentreX (), panPad.getY () + 6.0f});
    EXPECT_NEAR (f.synth.getSettings ().pan.load (relaxed), 1.0, 1.0e-6);
}

TEST (SynthPanelEnvelope, ReleaseHandleFollowsThePointer)
{
    PanelFixture f;
    f.synth.setSustain (0.0);
    f.paint ();
    EXPECT_LT (f.panel.getReleaseHandle ().x, -99.0f); // no handle without sustain

    f.synth.setSustain (0.8);
    f.synth.setReleaseCurve (5.0);
    f.paint ();
    const auto h = f.panel.getReleaseHandle ();
    ASSERT_GT (h.x, 0.0f);
    f.drag (h, h.translated (0.0f, -30.0f));
    EXPECT_LT (f.synth.getSettings ().releaseCurve.load (relaxed), 5.0); // higher: a gentler curve
    f.doubleClick (f.panel.getReleaseHandle ());
    EXPECT_DOUBLE_EQ (f.synth.getSettings ().releaseCurve.load (relaxed), 5.0);
}

TEST (SynthPanelEnvelope, TheAttackPeaksOnTheGraphsTopEdgeAndTheHoldRunsAlongIt)
{
    PanelFixture f;
    f.synth.setAttack (0.0);
    f.synth.setHold (30.0); // the hold takes nearly the whole graph
    f.synth.setDecay (0.0);
    f.synth.setRelease (0.0);
    f.synth.setSustain (1.0);
    // With full sustain the release handle stands at level 0.5^curve: two curves give the scale.
    f.synth.setReleaseCurve (0.5);
    f.paint ();
    const float y1 = f.panel.getReleaseHandle ().y;
    f.synth.setReleaseCurve (1.0);
    const auto image = f.paint ();
    const auto handle = f.panel.getReleaseHandle ();
    const float span = (handle.y - y1) / (0.70710678f - 0.5f); // the height of levels 0..1
    const float levelOne = handle.y - 0.5f * span, top = levelOne - 2.0f;

    const int x = juce::roundToInt (handle.x - 30.0f); // inside the hold
    int firstStroke = -1;
    for (int y = (int) top - 6; y < (int) top + 8 && firstStroke < 0; ++y)
    {
        const auto c = image.getPixelAt (x, y);
        if (c.getRed () > 150 && c.getGreen () > 100 && c.getBlue () < 120)
            firstStroke = y;
    }
    ASSERT_GE (firstStroke, 0) << "the envelope's stroke crosses the hold";
    EXPECT_LE ((float) firstStroke, top) << "the hold lies on the top edge (" << top << "), above level 1 (" << levelOne
                                         << ")";
}

TEST (SynthPanelDisplay, SoundingVoicesReachThePanelWithoutLocks)
{
    BuiltInSynth synth;
    synth.prepareToPlay (48000.0);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    EXPECT_EQ (synth.newestEnvelopeStage (), 0);
    std::array<double, 16> values{};
    EXPECT_EQ (synth.collectModSourceValues (4, values), 0);

    synth.setMacro (2, 0.25);
    EXPECT_EQ (synth.collectModSourceValues (2, values), 1);
    EXPECT_DOUBLE_EQ (values[0], 0.25);

    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 50), 0);
    synth.renderBlock (buffer, midi);
    EXPECT_EQ (synth.collectModSourceValues (4, values), 2);
    // A route from a source the panel has no name for still puts a dot per sounding voice, at 0.
    for (int unknown : {-1, 14, 20})
    {
        values.fill (0.5);
        EXPECT_EQ (synth.collectModSourceValues (unknown, values), 2) << unknown;
        EXPECT_EQ (values[0], 0.0) << unknown;
        EXPECT_EQ (values[1], 0.0) << unknown;
    }
    EXPECT_NE (synth.newestEnvelopeStage (), 0);
    const int v = synth.newestEnvelopeVoice ();
    ASSERT_GE (v, 0);
    EXPECT_GT (synth.voiceDisplay (v).ampLevel.load (relaxed), 0.0f);

    // The panel repaints while notes sound: its paint reads only the published values.
    BuiltInSynthPanel panel;
    panel.setSynth (&synth);
    panel.setSize (960, 756);
    synth.setFilterEnabled (true);
    synth.addModRoute (5, 0, 0.5, false);
    juce::Image image (juce::Image::ARGB, 960, 756, true);
    juce::Graphics g (image);
    panel.paint (g);
    test::writePng (image, "synth-panel-playing");
}

/** Pixels where two paints differ (and the largest channel difference, for the message). */
std::pair<int, int> differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0, largest = 0;
    for (int y = 0; y < a.getHeight (); ++y)
        for (int x = 0; x < a.getWidth (); ++x)
        {
            const auto p = a.getPixelAt (x, y).getARGB (), q = b.getPixelAt (x, y).getARGB ();
            if (p == q)
                continue;
            ++count;
            for (int shift : {0, 8, 16, 24})
                largest = std::max (largest, std::abs ((int) ((p >> shift) & 0xff) - (int) ((q >> shift) & 0xff)));
        }
    return {count, largest};
}

TEST (SynthPanelDisplay, AReusedStillFrameGivesTheSamePixelsAsAFullPaint)
{
    PanelFixture f;
    f.synth.setFilterEnabled (true);
    f.synth.addModRoute (5, 0, 0.6, false);
    f.synth.addModRoute (4, 6, 0.5, true);
    f.synth.addModRoute (8, 3, -0.4, false);
    f.synth.addModRoute (4, 3, 0.3, false);
    f.synth.setPressureToCutoff (0.8);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int c = 2; c <= 15; ++c)
        midi.addEvent (juce::MidiMessage::noteOn (c, 40 + 2 * c, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
    f.synth.renderBlock (buffer, midi);

    auto fresh = [&f] (int s)
    {
        f.panel.setStillFrameCache (false);
        auto image = f.paint (960 * s, 756 * s);
        f.panel.setStillFrameCache (true);
        return image;
    };
    for (int s : {1, 2})
    {
        // The pointer rests over the CUTOFF knob: it is lit and its tooltip shows in every paint
        // that follows. The voices move between the two cached frames.
        f.paint (960 * s, 756 * s);
        const auto cutoff = f.panel.knobCentre (15) * (float) s;
        f.panel.mouseMove (f.event (cutoff));
        juce::Thread::sleep (500);
        f.paint (960 * s, 756 * s);
        const int renders = f.panel.getStillFrameRenders ();
        f.synth.renderBlock (buffer, midi);
        const auto cached = f.paint (960 * s, 756 * s);
        EXPECT_EQ (f.panel.getStillFrameRenders (), renders) << "scale " << s;
        const auto direct = fresh (s);
        const auto [count, largest] = differingPixels (cached, direct);
        EXPECT_EQ (count, 0) << "scale " << s << ", largest difference " << largest;
        test::writePng (cached, "synth-panel-still-frame-scale" + juce::String (s));

        // A setting the frame shows redraws it.
        f.synth.setFilterCutoff (700.0 + 300.0 * s);
        const auto changed = f.paint (960 * s, 756 * s);
        EXPECT_EQ (f.panel.getStillFrameRenders (), renders + 1) << "scale " << s;
        const auto [after, largestAfter] = differingPixels (changed, fresh (s));
        EXPECT_EQ (after, 0) << "scale " << s << ", largest difference " << largestAfter;
        EXPECT_GT (differingPixels (changed, cached).first, 100) << "scale " << s;
    }
}

/** The smallest rectangle that holds every pixel where two paints differ (empty when none). */
juce::Rectangle<int> differingBounds (const juce::Image& a, const juce::Image& b)
{
    int left = a.getWidth (), top = a.getHeight (), right = -1, bottom = -1;
    for (int y = 0; y < a.getHeight (); ++y)
        for (int x = 0; x < a.getWidth (); ++x)
            if (a.getPixelAt (x, y).getARGB () != b.getPixelAt (x, y).getARGB ())
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    return right < 0 ? juce::Rectangle<int> ()
                     : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

TEST (SynthPanelTooltip, ShowsAfterTheRestDelayBesideThePointerAndStaysInside)
{
    struct Case
    {
        const char* name;
        std::function<juce::Point<float> (const BuiltInSynthPanel&)> where;
        int id, lines;
    };
    const std::vector<Case> cases{
        {"SEMI, a short text", [] (const BuiltInSynthPanel& p) { return p.knobCentre (2); }, 2, 1},
        {"LEVEL, a long text wraps", [] (const BuiltInSynthPanel& p) { return p.knobCentre (3); }, 3, 2},
        {"MIX near the right edge", [] (const BuiltInSynthPanel& p) { return p.knobCentre (18); }, 18, 2},
        {"MACRO 2", [] (const BuiltInSynthPanel& p) { return p.knobCentre (20); }, 20, 2},
        {"the filter's enable box", [] (const BuiltInSynthPanel& p) { return p.getFilterToggleRect ().getCentre (); },
         101, 1},
        {"the velocity pad", [] (const BuiltInSynthPanel& p) { return p.getPadRect (3).getCentre (); }, 106, 2},
    };
    for (const auto& c : cases)
    {
        PanelFixture f;
        const auto at = c.where (f.panel);
        f.panel.mouseMove (f.event (at, {}));
        ASSERT_EQ (f.panel.getHoveredId (), c.id) << c.name;
        const auto resting = f.paint (); // at once: the pointer has not rested long enough
        juce::Thread::sleep (470);
        const auto shown = f.paint ();

        const float height = 13.0f * (float) c.lines + 32.0f;
        const float top = juce::jlimit (4.0f, 756.0f - height - 4.0f, at.y - height - 10.0f);
        const float left = juce::jlimit (4.0f, 724.0f, at.x + 14.0f);
        const auto changed = differingBounds (resting, shown);
        ASSERT_FALSE (changed.isEmpty ()) << c.name << ": no tooltip after the delay";
        EXPECT_NEAR (changed.getX (), left, 1.5f) << c.name;
        EXPECT_NEAR (changed.getRight (), left + 232.0f, 1.5f) << c.name;
        EXPECT_NEAR (changed.getY (), top, 1.5f) << c.name;
        EXPECT_NEAR (changed.getBottom (), top + height, 1.5f) << c.name;
        EXPECT_LE (changed.getRight (), 960) << c.name;

        // Leaving the panel takes it away again.
        f.panel.mouseExit (f.event (at, {}));
        EXPECT_EQ (f.panel.getHoveredId (), -1) << c.name;
        EXPECT_TRUE (differingBounds (f.paint (), resting).isEmpty ()) << c.name;
    }
}

TEST (SynthPanelKeys, SpaceIsConsumedUnlessTheLockHandsItOn)
{
    PanelFixture f;
    auto& settings = AppSettings::instance ();
    const bool saved = settings.synthSpaceLock;
    settings.synthSpaceLock = false;
    EXPECT_TRUE (f.panel.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    settings.synthSpaceLock = true;
    EXPECT_FALSE (f.panel.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey))); // no editor around it
    EXPECT_FALSE (f.panel.keyPressed (juce::KeyPress ('a')));
    settings.synthSpaceLock = saved;
}

// A panel's poll is a private base of it; a C-style cast reaches it.
template <typename Panel>
bool polls (Panel& panel)
{
    return ((juce::Timer&) panel).isTimerRunning ();
}

TEST (SynthPanelIdle, AHiddenPanelStopsItsPollAndItsNextPaintStartsIt)
{
    PanelFixture f; // painted once, never on screen
    ASSERT_TRUE (polls (f.panel));
    test::pumpUntil ([&] { return ! polls (f.panel); });
    EXPECT_FALSE (polls (f.panel)) << "nothing shown, nothing polled";
    f.paint ();
    EXPECT_TRUE (polls (f.panel)) << "a paint means it shows again";
}
} // namespace
} // namespace quirkstave
