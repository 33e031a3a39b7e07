/*
 * Drives the header buttons and the tempo display without a window. Hand-made mouse events go
 * straight to the widgets' handlers, and painting goes into images whose pixels are then sampled
 * or counted. Public fields set the state and callbacks count the results. Scale and skin are
 * global, so tests that depend on them hold scoped guards that put the old values back. The later
 * tests cover the tempo display's stepping, locking, typing and tapping.
 */
#include "editor/HeaderWidgets.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace quirkstave;

namespace
{
// Position and mouse-down position are the same and the click count is 1, so a handler sees a
// plain click without a drag. The component is both target and originator, which makes the
// coordinates local to it.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime ();
    return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, position,
                             now, 1, false);
}

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys shiftLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

/** A widget painted alone into an image at a pixel scale. */
juce::Image paintAt (juce::Component& c, float pixelScale = 1.0f)
{
    // At least one pixel each way, since an image cannot be empty: a widget of size 0 still gets a
    // 1 by 1 image. The image starts fully transparent, so alpha 0 later means that nothing was
    // painted there.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) c.getWidth () * pixelScale)),
                       juce::jmax (1, juce::roundToInt ((float) c.getHeight () * pixelScale)), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    // Calls paint directly, so child components are not drawn and nothing clips to the widget's
    // bounds beyond the image edge.
    c.paint (g);
    return image;
}

// Compares each channel by itself and ignores alpha, so callers that care about coverage must
// check alpha separately.
bool near (juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs (a.getRed () - b.getRed ()) <= tolerance && std::abs (a.getGreen () - b.getGreen ()) <= tolerance
           && std::abs (a.getBlue () - b.getBlue ()) <= tolerance;
}

int countNear (const juce::Image& image, juce::Colour colour, int tolerance = 12)
{
    int n = 0;
    for (int y = 0; y < image.getHeight (); ++y)
        for (int x = 0; x < image.getWidth (); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Requires nearly opaque pixels, which leaves out soft edges and translucent glows
            // whose colour channels could match by chance.
            n += p.getAlpha () > 200 && near (p, colour, tolerance) ? 1 : 0;
        }
    return n;
}

// Where the release lands after the press; with none, no mouse-up is sent at all, which shows what
// the press does alone.
enum class Release
{
    none,
    inside,
    outside
};

// One row of the pointer table. It holds a factory rather than a button, so that each row starts
// from a fresh widget with no state left from the row before.
struct PointerCase
{
    const char* name;
    std::function<std::unique_ptr<HeaderButtonBase> ()> make;
    juce::ModifierKeys mods;
    Release release;
    int clicks, rightClicks;
};

template <typename T>
std::function<std::unique_ptr<HeaderButtonBase> ()> maker ()
{
    return [] { return std::make_unique<T> (); };
}
} // namespace

TEST (HeaderButtons, EachClassTurnsPressesAndReleasesIntoClicksByItsRule)
{
    const std::vector<PointerCase> table{
        // Press-driven: the press clicks with any button, the release adds nothing.
        {"File", maker<FileButton> (), left, Release::outside, 1, 0},
        {"File right", maker<FileButton> (), right, Release::inside, 1, 0},
        {"Settings", maker<SettingsButton> (), left, Release::none, 1, 0},
        {"Follow", maker<FollowButton> (), left, Release::inside, 1, 0},
        {"Reveal", maker<RevealButton> (), right, Release::outside, 1, 0},
        {"Loop", maker<LoopButton> (), left, Release::inside, 1, 0},
        {"Fullscreen", maker<FullscreenButton> (), left, Release::outside, 1, 0},
        // Release-driven: only a release inside clicks; a right click is a click.
        {"Undo", maker<UndoRedoButton> (), left, Release::none, 0, 0},
        {"Undo inside", maker<UndoRedoButton> (), left, Release::inside, 1, 0},
        {"Undo outside", maker<UndoRedoButton> (), left, Release::outside, 0, 0},
        {"Play right", maker<PlayButton> (), right, Release::inside, 1, 0},
        {"Play outside", maker<PlayButton> (), left, Release::outside, 0, 0},
        {"Sound right", maker<SoundButton> (), right, Release::inside, 1, 0},
        {"Mixer right", maker<MixerNavButton> (), right, Release::inside, 1, 0},
        {"Playlist", maker<PlaylistNavButton> (), left, Release::inside, 1, 0},
        // Release-driven with a right click of their own.
        {"Record", maker<RecordButton> (), left, Release::inside, 1, 0},
        {"Record right", maker<RecordButton> (), right, Release::inside, 0, 1},
        {"Mic right", maker<MicButton> (), right, Release::inside, 0, 1},
        {"Mic outside", maker<MicButton> (), right, Release::outside, 0, 0},
        {"Metronome right", maker<MetronomeButton> (), right, Release::inside, 0, 1},
        {"Metronome", maker<MetronomeButton> (), left, Release::inside, 1, 0},
        // The synth tab: a right click fires on the press, a left one on a release inside.
        {"Synth tab right", maker<SynthTabButton> (), right, Release::inside, 0, 1},
        {"Synth tab", maker<SynthTabButton> (), left, Release::inside, 1, 0},
        {"Synth tab outside", maker<SynthTabButton> (), left, Release::outside, 0, 0},
    };
    // Every row sends a press, then perhaps a release, and compares totals. A button that fired on
    // both would show 2 clicks instead of 1.
    for (const auto& c : table)
    {
        auto button = c.make ();
        button->setSize (40, 30);
        int clicks = 0, rights = 0;
        button->onClick = [&clicks] { ++clicks; };
        button->onRightClick = [&rights] { ++rights; };
        button->mouseDown (eventAt (*button, {20.0f, 15.0f}, c.mods));
        // The button is 40 wide, so its points run from 0 up to but not including 40. A release at
        // x = 40 is therefore the nearest one that counts as outside.
        if (c.release != Release::none)
            button->mouseUp (eventAt (*button,
                                      c.release == Release::inside ? juce::Point<float> (20.0f, 15.0f)
                                                                   : juce::Point<float> (40.0f, 15.0f),
                                      c.mods));
        EXPECT_EQ (clicks, c.clicks) << c.name;
        EXPECT_EQ (rights, c.rightClicks) << c.name;
    }
}

TEST (HeaderButtons, ADisabledUndoIgnoresReleasesAndEmptyCallbacksAreSkipped)
{
    UndoRedoButton undo;
    undo.setSize (30, 30);
    int clicks = 0;
    undo.onClick = [&clicks] { ++clicks; };
    undo.enabled = false;
    undo.mouseUp (eventAt (undo, {15.0f, 15.0f}, left));
    EXPECT_EQ (clicks, 0);

    // Calling an empty std::function throws, so the test would fail here if a callback were called
    // unchecked. The right release takes the right-click path and the left one the click path.
    RecordButton record; // no callbacks at all
    record.setSize (30, 30);
    record.mouseUp (eventAt (record, {15.0f, 15.0f}, right));
    record.mouseUp (eventAt (record, {15.0f, 15.0f}, left));
}

TEST (HeaderButtons, TheDefaultsAndTheFullscreenTooltipFollowItsQuery)
{
    EXPECT_EQ (SynthTabButton ().label, "SYNTH");
    EXPECT_EQ (FileButton ().label, "FILE");
    EXPECT_EQ (FileButton ().getTooltip (), "File menu");
    EXPECT_TRUE (UndoRedoButton ().enabled);
    EXPECT_EQ (PlayButton ().getTooltip (), "Play / Pause");
    EXPECT_FALSE (PlayButton ().flat);
    EXPECT_TRUE (LoopButton ().getTooltip ().isEmpty ());
    // A billion milliseconds before the counter's zero, so a metronome that has not had a beat yet
    // is long past its flash.
    EXPECT_EQ (MetronomeButton ().lastBeatMs, -1.0e9);

    FullscreenButton full;
    full.setSize (30, 30);
    full.mouseEnter (eventAt (full, {5.0f, 5.0f}));
    EXPECT_EQ (full.getTooltip (), "Fullscreen (F11)") << "no query counts as windowed";
    // The query reads this flag by reference, and the tooltip is refreshed on each mouse enter.
    // Flipping the flag and entering again is thus enough to change the text.
    bool isFull = true;
    full.isFullscreen = [&isFull] { return isFull; };
    full.mouseEnter (eventAt (full, {5.0f, 5.0f}));
    EXPECT_EQ (full.getTooltip (), "Exit fullscreen (F11)");
    isFull = false;
    full.mouseEnter (eventAt (full, {5.0f, 5.0f}));
    EXPECT_EQ (full.getTooltip (), "Fullscreen (F11)");
}

TEST (HeaderButtons, TheLoopGlyphSnapsToWholePixels)
{
    struct Case
    {
        float W, H, scale;
        LoopButton::Glyph expected;
    };
    // Expected values are in the order stroke, offset, half width, half height, cut, arrow, gap. A
    // stroke of 2 has offset 0: centred on a pixel boundary, it fills one whole pixel on each
    // side. A stroke of 1 has offset 0.5, because it must be centred in a pixel to stay sharp.
    const Case table[] = {
        {24.0f, 30.0f, 1.0f, {2.0f, 0.0f, 7.0f, 4.0f, 2.0f, 3.0f, 2.0f}},
        {35.0f, 40.0f, 1.5f, {2.0f, 0.0f, 10.0f, 5.0f, 3.0f, 4.0f, 2.0f}},
        {30.0f, 30.0f, 0.75f, {1.0f, 0.5f, 5.0f, 3.0f, 2.0f, 2.0f, 1.0f}},
        {2.0f, 2.0f, 1.0f, {2.0f, 0.0f, 1.0f, 1.0f, 2.0f, 3.0f, 2.0f}}, // tiny: the width still at least 1
    };
    for (const auto& c : table)
    {
        const auto g = LoopButton::glyphFor (c.W, c.H, c.scale);
        // Exact comparison of floats works here because the expected values are whole or half
        // numbers, which a float holds exactly.
        EXPECT_EQ (g.stroke, c.expected.stroke) << c.scale;
        EXPECT_EQ (g.offset, c.expected.offset) << c.scale;
        EXPECT_EQ (g.halfWidth, c.expected.halfWidth) << c.scale;
        EXPECT_EQ (g.halfHeight, c.expected.halfHeight) << c.scale;
        EXPECT_EQ (g.cut, c.expected.cut) << c.scale;
        EXPECT_EQ (g.arrow, c.expected.arrow) << c.scale;
        EXPECT_EQ (g.gap, c.expected.gap) << c.scale;
    }
}

TEST (HeaderButtons, RecordShowsTheDotTheRingAndAPulsingHalo)
{
    // The pixel positions below hold only at 100 percent and the colours only for this skin, so
    // both are pinned for the test.
    test::ScopedUiScale scale (100);
    test::ScopedSkin skin (0);
    RecordButton record;
    record.setSize (40, 40); // W = H = 38: a dot of 14 centred on (20, 20)
    // Flat leaves out the button's background, so the transparent pixels checked below really show
    // what the glyph leaves empty.
    record.flat = true;
    record.armed = true;
    auto image = paintAt (record);
    EXPECT_TRUE (near (image.getPixelAt (20, 20), juce::Colour (0xffef4444))) << "armed: a filled dot";

    record.armed = false;
    image = paintAt (record);
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha (), 0) << "idle: only a ring";
    // Seven pixels right of the centre, half of the 14 pixel size, is where the ring runs.
    EXPECT_GT (image.getPixelAt (27, 20).getAlpha (), 100);

    // Recording without arming: the halo behind the ring, its size and strength following the pulse.
    record.recording = true;
    // A sine is 1 here and -1 at 1.5 pi, so the two checks see the pulse at its extremes.
    record.pulsePhase = juce::MathConstants<float>::halfPi; // alpha 0.5, radius o + 5 = 12
    image = paintAt (record);
    // Alpha 0.5 of 255 is about 128. The centre of row 10 lies 9.5 above the middle, inside the
    // radius of 12; that of row 7 lies 12.5 above, just outside.
    EXPECT_NEAR (image.getPixelAt (20, 10).getAlpha (), 128, 6);
    EXPECT_EQ (image.getPixelAt (20, 7).getAlpha (), 0);
    record.pulsePhase = 1.5f * juce::MathConstants<float>::pi; // alpha 0.2, radius o + 3 = 10
    image = paintAt (record);
    // Alpha 0.2 of 255 is 51. Row 11 is 8.5 above the middle, outside the ring but within the
    // radius of 10, while row 9 at 10.5 is already clear of the halo.
    EXPECT_NEAR (image.getPixelAt (20, 11).getAlpha (), 51, 6);
    EXPECT_EQ (image.getPixelAt (20, 9).getAlpha (), 0);
}

TEST (HeaderButtons, SoundShowsWavesOrTheRedCrossAndNavigationShowsItsOpenView)
{
    test::ScopedUiScale scale (100);
    test::ScopedSkin skin (0);
    SoundButton sound;
    sound.setSize (60, 40);
    sound.flat = true;
    sound.soundOn = false;
    EXPECT_GT (countNear (paintAt (sound), juce::Colour (0xffdc2626)), 10) << "muted: the speaker and cross in red";
    sound.soundOn = true;
    // The tolerance is wider than in the check above, which makes the absence stricter: even a
    // reddish pixel would count.
    EXPECT_EQ (countNear (paintAt (sound), juce::Colour (0xffdc2626), 40), 0);

    MixerNavButton mixer;
    mixer.setSize (30, 26);
    const auto play = Theme::get ().playColour ();
    // Samples the left edge at half height, where the border runs. Without an isActive query the
    // button counts as not open.
    EXPECT_FALSE (near (paintAt (mixer).getPixelAt (0, 13), play, 30));
    mixer.isActive = [] { return true; };
    EXPECT_TRUE (near (paintAt (mixer).getPixelAt (0, 13), play, 40)) << "the open view's border in the play colour";

    UndoRedoButton undo;
    undo.setSize (30, 26);
    undo.enabled = false;
    const auto disabled = paintAt (undo);
    // Disabled must show the grey and none of the bright colour; enabling the same button must
    // then bring the bright colour in. Together they rule out a glyph that ignores the flag.
    EXPECT_GT (countNear (disabled, juce::Colour (0xff5b6577), 6), 4);
    EXPECT_EQ (countNear (disabled, juce::Colour (0xffd0d8e0), 20), 0);
    undo.enabled = true;
    EXPECT_GT (countNear (paintAt (undo), juce::Colour (0xffd0d8e0), 20), 4);
}

TEST (HeaderButtons, TheRevealEyeIsHalfBrightAndTheMetronomeFlashesOnItsBeat)
{
    test::ScopedUiScale scale (100);
    test::ScopedSkin skin (0);
    RevealButton reveal;
    reveal.setSize (32, 28);
    reveal.on = true;
    auto image = paintAt (reveal);
    // Gives the brightest pixel over all rows of the columns from x0 up to but not including x1.
    // It captures the image by reference, so it reads whatever the variable holds at the call.
    auto brightest = [&image] (int x0, int x1)
    {
        float best = 0.0f;
        for (int y = 0; y < image.getHeight (); ++y)
            for (int x = x0; x < x1; ++x)
                best = juce::jmax (best, image.getPixelAt (x, y).getPerceivedBrightness ());
        return best;
    };
    // On a button 32 wide the middle is 16, so the two column ranges mirror each other, from 2 to
    // 10 pixels off the middle. The four columns between them are skipped, as the halves meet
    // there.
    EXPECT_GT (brightest (6, 14), brightest (18, 26) + 0.2f) << "the left half bright, the right half dim";

    MetronomeButton metronome;
    metronome.setSize (30, 30);
    metronome.flat = true;
    // The beat time is on the high-resolution millisecond counter, the same clock that the flash's
    // age is measured against.
    metronome.lastBeatMs = juce::Time::getMillisecondCounterHiRes ();
    metronome.downbeat = true;
    EXPECT_EQ (paintAt (metronome).getPixelAt (3, 3).getAlpha (), 0) << "off: no flash";
    metronome.on = true;
    // 0.55 of 255 is about 140. The tolerance allows for the little time that passes between
    // stamping the beat and painting it.
    EXPECT_NEAR (paintAt (metronome).getPixelAt (3, 3).getAlpha (), 140, 12) << "a downbeat starts at 0.55";
    // Moves the beat into the past instead of waiting: 400 ms is well beyond the 180 ms flash.
    metronome.lastBeatMs -= 400.0;
    EXPECT_EQ (paintAt (metronome).getPixelAt (3, 3).getAlpha (), 0) << "gone after 180 ms";
}

TEST (HeaderButtons, EveryWidgetPaintsAtZeroSizeAndSnapshotsAtBothScalesAndSkins)
{
    // Owns one widget per state worth seeing. The order of the add calls is the order of the cells
    // on each sheet.
    std::vector<std::pair<const char*, std::unique_ptr<juce::Component>>> widgets;
    auto add = [&widgets] (const char* name, std::unique_ptr<juce::Component> c)
    { widgets.emplace_back (name, std::move (c)); };
    add ("synth-tab", std::make_unique<SynthTabButton> ());
    add ("file", std::make_unique<FileButton> ());
    add ("undo", std::make_unique<UndoRedoButton> ());
    auto redo = std::make_unique<UndoRedoButton> ();
    redo->setRedo (true);
    redo->enabled = false;
    add ("redo-disabled", std::move (redo));
    add ("settings", std::make_unique<SettingsButton> ());
    add ("fullscreen", std::make_unique<FullscreenButton> ());
    auto mixer = std::make_unique<MixerNavButton> ();
    mixer->isActive = [] { return true; };
    add ("mixer-open", std::move (mixer));
    add ("playlist", std::make_unique<PlaylistNavButton> ());
    auto follow = std::make_unique<FollowButton> ();
    follow->on = true;
    add ("follow-on", std::move (follow));
    add ("reveal", std::make_unique<RevealButton> ());
    auto record = std::make_unique<RecordButton> ();
    record->armed = record->recording = true;
    add ("record-recording", std::move (record));
    add ("record", std::make_unique<RecordButton> ());
    auto mic = std::make_unique<MicButton> ();
    mic->voiceOn = true;
    add ("mic-on", std::move (mic));
    auto playing = std::make_unique<PlayButton> ();
    playing->playing = true;
    add ("play-playing", std::move (playing));
    add ("play", std::make_unique<PlayButton> ());
    auto sound = std::make_unique<SoundButton> ();
    sound->hasSignal = true;
    add ("sound-signal", std::move (sound));
    auto muted = std::make_unique<SoundButton> ();
    muted->soundOn = false;
    add ("sound-muted", std::move (muted));
    auto loop = std::make_unique<LoopButton> ();
    loop->loopOn = loop->hasLoopRange = true;
    add ("loop-on", std::move (loop));
    add ("loop", std::make_unique<LoopButton> ());
    auto metronome = std::make_unique<MetronomeButton> ();
    metronome->on = true;
    add ("metronome-on", std::move (metronome));
    add ("metronome", std::make_unique<MetronomeButton> ());
    auto bpm = std::make_unique<BpmDisplay> ();
    bpm->beatIndex = 1;
    add ("bpm-beats", std::move (bpm));
    auto own = std::make_unique<BpmDisplay> ();
    own->followsProcessor = false;
    own->ownBpm = 121.5;
    own->highlightOwnTempo = true;
    add ("bpm-own", std::move (own));
    add ("tap", std::make_unique<BpmDisplay::TapTempoComp> ());

    // There is nothing to compare here; the test is that painting gets through at sizes where
    // insets and borders exceed the widget itself.
    for (auto& [name, widget] : widgets)
    {
        widget->setSize (0, 0);
        paintAt (*widget); // clamped sizes: no shape from negative numbers
        widget->setSize (1, 1);
        paintAt (*widget);
    }
    // Two skins, two scales and flat on or off give eight sheets, all painted from the same
    // widgets.
    for (int skinIndex : {0, 1})
        for (int percent : {100, 200})
        {
            // Both guards live for one pass of the loop, so the next combination starts from the
            // settings that were there before the test.
            test::ScopedSkin skin (skinIndex);
            test::ScopedUiScale scale (percent);
            const float k = (float) percent / 100.0f;
            for (bool flat : {false, true})
            {
                // A cell is 92 wide for widgets of at most 88, and 40 high for at most 36 plus the
                // offset of 4 at the top. The 24 widgets give 2208 by 40 pixels at 100 percent and
                // 4416 by 80 at 200.
                juce::Image sheet (juce::Image::ARGB, juce::roundToInt (widgets.size () * 92 * k),
                                   juce::roundToInt (40 * k), true);
                juce::Graphics g (sheet);
                g.fillAll (juce::Colour (skinIndex == 0 ? 0xff10141cu : 0xffe8ecf2u));
                int i = 0;
                for (auto& [name, widget] : widgets)
                {
                    // The tempo widgets are not header buttons, so the cast gives null for them
                    // and they have no flat state to set.
                    if (auto* b = dynamic_cast<HeaderButtonBase*> (widget.get ()))
                        b->flat = flat;
                    const bool wide = dynamic_cast<BpmDisplay*> (widget.get ()) != nullptr
                                      || dynamic_cast<BpmDisplay::TapTempoComp*> (widget.get ()) != nullptr;
                    widget->setSize (wide ? 88 : 34, wide ? 36 : 28);
                    // Restores the transform after each widget. Without it the offsets would add
                    // up and later widgets would land off the sheet.
                    juce::Graphics::ScopedSaveState save (g);
                    // The translation follows the scaling, so it is in sheet pixels and must be
                    // multiplied by k itself: the cell with index 3 starts at 3 * 92 * 2 = 552 at
                    // 200 percent.
                    g.addTransform (juce::AffineTransform::scale (k).translated ((float) (i++ * 92) * k, 4.0f * k));
                    widget->paint (g);
                }
                test::writePng (sheet, juce::String ("header-buttons-") + (skinIndex == 0 ? "dark" : "light") + "-"
                                           + juce::String (percent) + (flat ? "-flat" : ""));
            }
        }
}

//==================================================================================================
TEST (TempoDisplay, TheNumberShowsAtMostFourDecimals)
{
    // A tempo very close to a whole number is shown as that number, so 120.0004 gives 120 although
    // its fourth decimal is not zero. Otherwise trailing zeros are dropped.
    const std::pair<double, const char*> table[] = {
        {120.0, "120"}, {120.5, "120.5"}, {98.25, "98.25"}, {120.0004, "120"}, {99.9999, "100"}, {133.3333, "133.3333"},
    };
    for (const auto& [bpm, text] : table)
        EXPECT_EQ (BpmDisplay::numberText (bpm), juce::String (text)) << bpm;
}

TEST (TempoDisplay, ZonesStepFromTheFollowedTempoWithinTheLimitsAndFlash)
{
    test::ScopedUiScale scale (100);
    BpmDisplay display;
    display.setSize (120, 30); // "-" below 22.5, "+" above 96.5
    std::vector<double> reported;
    display.onBpmChanged = [&reported] (double v) { reported.push_back (v); };
    // The display starts out following, so the first step counts from this value: 98 - 1 = 97. The
    // step also makes the tempo the display's own, and later steps count from there.
    display.followedBpm = 98.0;
    display.mouseDown (eventAt (display, {5.0f, 15.0f}, left));
    EXPECT_EQ (display.ownBpm, 97.0);
    EXPECT_FALSE (display.followsProcessor);
    EXPECT_EQ (display.flashZone, -1);
    display.mouseDown (eventAt (display, {110.0f, 15.0f}, shiftLeft));
    // Shift makes the step 0.1, so 97 becomes 97.1; the comparison is loose because 0.1 has no
    // exact binary form.
    EXPECT_NEAR (display.ownBpm, 97.1, 1e-9);
    EXPECT_EQ (display.flashZone, 1);
    // The flash is ended by the message loop, so it has to run here; merely sleeping would leave
    // the zone lit.
    test::pumpMessages (250);
    EXPECT_EQ (display.flashZone, 0) << "the flash ends by itself";

    display.ownBpm = 20.0;
    display.mouseDown (eventAt (display, {5.0f, 15.0f}, left));
    EXPECT_EQ (display.ownBpm, 20.0);
    // The three reports are 97, 97.1 and 20.
    ASSERT_EQ (reported.size (), 3u);
    EXPECT_EQ (reported.back (), 20.0) << "a step at the limit still reports";

    // The wheel: 5 per unit, 0.5 with Shift, never past 999.
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.2f;
    display.mouseWheelMove (eventAt (display, {60.0f, 15.0f}), wheel);
    // 0.2 * 5 adds 1 to 20, and with Shift 0.2 * 0.5 adds 0.1. The last turn would add 5000 and
    // stops at 999.
    EXPECT_NEAR (display.ownBpm, 21.0, 1e-6);
    display.mouseWheelMove (eventAt (display, {60.0f, 15.0f}, juce::ModifierKeys::shiftModifier), wheel);
    EXPECT_NEAR (display.ownBpm, 21.1, 1e-6);
    wheel.deltaY = 1000.0f;
    display.mouseWheelMove (eventAt (display, {60.0f, 15.0f}), wheel);
    EXPECT_EQ (display.ownBpm, 999.0);
}

TEST (TempoDisplay, ALockedDisplayOnlyExplainsButItsMenuStillStretches)
{
    test::ScopedUiScale scale (100);
    BpmDisplay display;
    display.setSize (120, 30);
    display.lockedToHost = true;
    int locked = 0, changes = 0, stretches = 0;
    display.onLockedClick = [&locked] { ++locked; };
    display.onBpmChanged = [&changes] (double) { ++changes; };
    display.onStretchMidi = [&stretches] { ++stretches; };
    display.mouseDown (eventAt (display, {5.0f, 15.0f}, left));
    display.mouseWheelMove (eventAt (display, {60.0f, 15.0f}),
                            juce::MouseWheelDetails{0.0f, 1.0f, false, false, false});
    // One from the press in the "-" zone and one from the wheel; neither reaches the tempo.
    EXPECT_EQ (locked, 2);
    EXPECT_EQ (changes, 0);
    EXPECT_TRUE (display.followsProcessor);

    struct Entry
    {
        int id;
        juce::String text;
        bool enabled;
    };
    auto entries = [&display]
    {
        std::vector<Entry> out;
        // The menu is kept in a variable because the iterator walks its items and needs it alive
        // for the whole loop.
        const auto menu = display.buildMenu ();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
            if (! it.getItem ().isSeparator)
                out.push_back ({it.getItem ().itemID, it.getItem ().text, it.getItem ().isEnabled});
        return out;
    };
    auto lockedMenu = entries ();
    ASSERT_EQ (lockedMenu.size (), 3u);
    EXPECT_EQ (lockedMenu[0].text, "Type BPM...");
    EXPECT_FALSE (lockedMenu[0].enabled);
    EXPECT_EQ (lockedMenu[1].text, "Tap Tempo...");
    EXPECT_FALSE (lockedMenu[1].enabled);
    EXPECT_EQ (lockedMenu[2].text, "Stretch MIDI to BPM...");
    EXPECT_TRUE (lockedMenu[2].enabled);
    // Passes the chosen id straight in, so no popup has to be shown. Id 3 is the stretch entry.
    display.handleMenuResult (3);
    EXPECT_EQ (stretches, 1);
    display.lockedToHost = false;
    for (const auto& e : entries ())
        EXPECT_TRUE (e.enabled) << e.text;

    // A double click opens the field even when locked; a typed value then stays the display's own.
    display.lockedToHost = true;
    display.mouseDoubleClick (eventAt (display, {60.0f, 15.0f}, left));
    ASSERT_TRUE (display.isEditing ());
    display.getTextField ().setText ("85.5", false);
    display.finishEditing (true);
    EXPECT_EQ (display.ownBpm, 85.5);
    EXPECT_FALSE (display.followsProcessor);
    // The typed value is the one change in the whole test, which confirms again that the locked
    // press and wheel reported none.
    EXPECT_EQ (changes, 1);
}

TEST (TempoDisplay, TypingAcceptsOnlyTempos)
{
    test::ScopedUiScale scale (100);
    BpmDisplay display;
    display.setSize (120, 30);
    int changes = 0;
    display.onBpmChanged = [&changes] (double) { ++changes; };
    display.followsProcessor = false;
    display.ownBpm = 120.1;
    display.startEditing ();
    // The field is prefilled with four decimals for a fractional tempo and with none for a whole
    // one.
    EXPECT_EQ (display.getTextField ().getText (), "120.1000");
    display.ownBpm = 120.0;
    // The field is still open here; starting again refills it from the current tempo.
    display.startEditing ();
    EXPECT_EQ (display.getTextField ().getText (), "120");

    // 1000 is above the limit of 999, 12 is below the lowest tempo of 20, and the last two hold no
    // number. Each closes the field and leaves the tempo and the callback untouched.
    for (const char* bad : {"1000", "12", ".", ""})
    {
        display.startEditing ();
        display.getTextField ().setText (bad, false);
        display.finishEditing (true);
        EXPECT_EQ (display.ownBpm, 120.0) << bad;
        EXPECT_FALSE (display.isEditing ());
    }
    EXPECT_EQ (changes, 0);
    display.startEditing ();
    display.getTextField ().setText ("85.5", false);
    display.finishEditing (false);
    EXPECT_EQ (display.ownBpm, 120.0) << "Escape keeps the tempo";
    // Closing the field can also cost it the focus, so a second finish may follow the first. It
    // must not pick up the 85.5 that was just given up.
    display.finishEditing (true);
    EXPECT_EQ (display.ownBpm, 120.0) << "a focus loss after Escape does nothing more";

    display.startEditing ();
    display.getTextField ().setText ({}, false);
    // Inserting at the caret goes through the field's input filter as typing does, while setText
    // bypasses it. That is why the text is not simply set.
    display.getTextField ().insertTextAtCaret ("8a5.b5");
    EXPECT_EQ (display.getTextField ().getText (), "85.5") << "letters cannot be typed";
    display.finishEditing (true);
    EXPECT_EQ (display.ownBpm, 85.5);
    EXPECT_EQ (changes, 1);
}

TEST (TempoDisplay, TappingAveragesTheLastNineTapsAndRestartsAfterAPause)
{
    struct Case
    {
        const char* name;
        std::vector<double> taps;
        double bpm;
        int reports;
    };
    // Builds count tap times at an even spacing in milliseconds. Taps carry their own times, so
    // the cases need no waiting.
    auto steady = [] (double spacing, int count, double start = 0.0)
    {
        std::vector<double> t;
        for (int i = 0; i < count; ++i)
            t.push_back (start + spacing * i);
        return t;
    };
    // The tempo is 60000 divided by the mean gap. The ragged gaps of 400 and 600 average 500,
    // giving 120; a gap of 700 gives 85.714, rounded to 85.7. Each tap after the first reports
    // once, unless the gap is long enough to restart: 2500 ms does so, and the earlier tempo stays
    // until the next pair. Gaps of 50 would give 1200 and are held at 999.
    const std::vector<Case> table{
        {"one tap", {1000.0}, 0.0, 0},
        {"two taps", {0.0, 500.0}, 120.0, 1},
        {"ten steady taps", steady (500.0, 10), 120.0, 9},
        {"fast taps", steady (50.0, 4), 999.0, 3},
        {"far apart", steady (3500.0, 4), 0.0, 0},
        {"a pause restarts", {0.0, 500.0, 3000.0}, 120.0, 1},
        {"and the next pairs anew", {0.0, 500.0, 3000.0, 3600.0}, 100.0, 2},
        {"ragged", {0.0, 400.0, 1000.0}, 120.0, 2},
        {"thirds", {0.0, 700.0}, 85.7, 1},
    };
    for (const auto& c : table)
    {
        BpmDisplay::TapTempoComp pad;
        int reports = 0;
        pad.onTempo = [&reports] (double) { ++reports; };
        for (double t : c.taps)
            pad.tapAt (t);
        EXPECT_NEAR (pad.bpm, c.bpm, 1e-9) << c.name;
        EXPECT_EQ (reports, c.reports) << c.name;
        // Nine taps span eight gaps, so older taps have to be dropped as new ones come in.
        EXPECT_LE (pad.tapTimes.size (), 9) << c.name;
    }
}

TEST (TempoDisplay, OwnTempoPaintsAmberAndBeatDotsFollowTheBar)
{
    test::ScopedUiScale scale (100);
    test::ScopedSkin skin (0);
    BpmDisplay display;
    display.setSize (140, 32);
    const juce::Colour amber (0xfff59e0b);
    EXPECT_EQ (countNear (paintAt (display), amber, 30), 0);
    display.followsProcessor = false;
    display.highlightOwnTempo = true;
    display.ownBpm = 121.5;
    EXPECT_GT (countNear (paintAt (display), amber, 30), 20) << "number and border in amber";
    EXPECT_GT (display.numberArea.getWidth (), 10);

    // Dots along the bottom: the downbeat in the accent, sixteen at most.
    display.highlightOwnTempo = false;
    display.beatsPerBar = 4;
    display.beatIndex = 0;
    const auto image = paintAt (display);
    // Picks a row through the dots: 31 + 0.5 - 3.5 is 28, plus 1 gives row 29 of a display 32
    // high.
    const int y = (int) (31.0f + 0.5f - 3.5f) + 1;
    int accentRun = 0;
    for (int x = 0; x < 140; ++x)
        accentRun += near (image.getPixelAt (x, y), Theme::get ().accent (), 40) ? 1 : 0;
    // Counts matching pixels across the whole row; a dot several pixels wide passes, a stray edge
    // pixel does not.
    EXPECT_GT (accentRun, 5);
    display.beatsPerBar = 20;
    // Beats count from 0, so 19 is the last beat of a bar of 20 and lies beyond the sixteen dots
    // drawn.
    display.beatIndex = 19;
    paintAt (display); // past the sixteenth dot: all shown as passed, nothing out of range
}
