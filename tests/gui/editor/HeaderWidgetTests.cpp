/*
 * Drives the header's buttons, tempo display, metronome popup and scope, and the window's corner
 * grip, with synthetic input, then checks their fields, callbacks and painted pixels. Widget tests
 * call the mouse methods directly with an event from eventAt and render through paintAt into an
 * image that is probed pixel by pixel. Scope tests push sox tones through a fake capture ring and
 * step the scope with times they choose, so no audio device or waiting is involved. Skin, scale
 * and scope settings are put in place by scoped objects declared ahead of the widgets that depend
 * on them. What runs on a timer needs the message loop pumped, and the grip tests repeat a step
 * that a slow machine delivered too late.
 */
#include "gui/editor/HeaderWidgets.h"
#include "gui/kit/UiFonts.h"
#include "gui/kit/VoiceStyle.h"
#include "processor/EditorHandOver.h"
#include "processor/Metronome.h"
#include "processor/TriggerCues.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/PrivateAccess.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace quirkstave;

namespace
{
// Builds an event whose press position equals its current position, with one click and no drag. A
// handler that measures movement from the press would therefore see none. Double clicks are tested
// by calling mouseDoubleClick itself, not by raising the click count here.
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
    // A widget of zero size still needs a valid image, so each side is at least 1: 0 x 0 gives 1 x
    // 1, and 200 x 30 at a pixel scale of 2 gives 400 x 60. The image starts cleared, which is why
    // an alpha of 0 in the tests means that nothing was painted there.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) c.getWidth () * pixelScale)),
                       juce::jmax (1, juce::roundToInt ((float) c.getHeight () * pixelScale)), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    // Calls paint directly, so child components are left out and the widget needs neither a parent
    // nor a window. Nothing clips to the widget's own bounds except the edge of the image.
    c.paint (g);
    return image;
}

// Compares the three colour channels one by one and ignores alpha. With the default tolerance a
// red of 0xef matches 0xe3 but not 0xe2. A caller that cares about coverage must check alpha
// itself, as countNear does.
bool widgetNear (juce::Colour a, juce::Colour b, int tolerance = 12)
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
            // Pixels with an alpha of 200 or less are skipped, so the thin antialiased rim of a
            // shape does not count. Thresholds in the callers are therefore lower than the area a
            // shape seems to cover.
            n += p.getAlpha () > 200 && widgetNear (p, colour, tolerance) ? 1 : 0;
        }
    return n;
}

// What follows the press in a table row. With none, no mouseUp is sent at all, which separates a
// click made by the press from one made by the release.
enum class Release
{
    none,
    inside,
    outside
};

// One row: the widget, the button held, the release, and how many calls each callback should have
// had by the end. It holds a factory and not a widget because the rows are copied from an
// initialiser list into the vector, which a unique_ptr would not allow.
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

// Each row gets a fresh button, one press in its middle and at most one release, and both
// callbacks are counted. Checking both counts also catches a right click that fires the left
// callback as well, or a press-driven button that clicks again on release.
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
    for (const auto& c : table)
    {
        auto button = c.make ();
        button->setSize (40, 30);
        int clicks = 0, rights = 0;
        button->onClick = [&clicks] { ++clicks; };
        button->onRightClick = [&rights] { ++rights; };
        button->mouseDown (eventAt (*button, {20.0f, 15.0f}, c.mods));
        // The outside point has x = 40 on a button 40 wide. Bounds are half open, so 39 is the
        // last column inside and 40 is the nearest miss, which makes an off-by-one in the inside
        // test show up.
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

    // Calling an empty std::function throws, so these two releases, one for each callback, fail
    // the test unless the button checks before it calls.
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
    EXPECT_FALSE (SoundButton ().soundOn) << "every state flag starts clear";
    EXPECT_TRUE (LoopButton ().getTooltip ().isEmpty ());
    // The default beat time lies so far in the past that a metronome which has not ticked yet
    // shows no flash when it is switched on, since the flash depends on the time passed since the
    // beat.
    EXPECT_EQ (MetronomeButton ().lastBeatMs, -1.0e9);

    FullscreenButton full;
    full.setSize (30, 30);
    full.mouseEnter (eventAt (full, {5.0f, 5.0f}));
    EXPECT_EQ (full.getTooltip (), "Fullscreen (F11)") << "no query counts as windowed";
    bool isFull = true;
    // The callback holds isFull by reference, so changing the variable below changes the answer
    // without setting a new callback. The second change goes back to windowed, which shows that
    // the tooltip is not stuck on its first full screen answer.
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
    // Columns: width, height, pixel scale, then the expected glyph. The row at 0.75 has a stroke
    // of 1 with an offset of 0.5, because a one-pixel line centred on a half pixel fills exactly
    // one pixel row, while the two-pixel strokes need no offset. The values can be compared
    // exactly since whole numbers and halves have exact float forms.
    const Case table[] = {
        {24.0f, 30.0f, 1.0f, {2.0f, 0.0f, 7.0f, 4.0f, 2.0f, 3.0f, 2.0f}},
        {35.0f, 40.0f, 1.5f, {2.0f, 0.0f, 10.0f, 5.0f, 3.0f, 4.0f, 2.0f}},
        {30.0f, 30.0f, 0.75f, {1.0f, 0.5f, 5.0f, 3.0f, 2.0f, 2.0f, 1.0f}},
        {2.0f, 2.0f, 1.0f, {2.0f, 0.0f, 1.0f, 1.0f, 2.0f, 3.0f, 2.0f}}, // tiny: the width still at least 1
    };
    for (const auto& c : table)
    {
        const auto g = LoopButton::glyphFor (c.W, c.H, c.scale);
        EXPECT_EQ (g.stroke, c.expected.stroke) << c.scale;
        EXPECT_EQ (g.offset, c.expected.offset) << c.scale;
        EXPECT_EQ (g.halfWidth, c.expected.halfWidth) << c.scale;
        EXPECT_EQ (g.halfHeight, c.expected.halfHeight) << c.scale;
        EXPECT_EQ (g.cut, c.expected.cut) << c.scale;
        EXPECT_EQ (g.arrow, c.expected.arrow) << c.scale;
        EXPECT_EQ (g.gap, c.expected.gap) << c.scale;
    }
}

TEST (HeaderButtons, TheLoopRangeMarkSitsInsideTheTopRightCorner)
{
    test::ScopedUiScale scale (100);
    test::ScopedSkin skin (0);
    LoopButton loop;
    loop.setSize (40, 30);
    loop.hasLoopRange = true;
    const juce::Colour amber (0xfff59e0b);
    // For a width of 40 the box covers x 33 to 37 and y 2 to 6, so its centre pixel is (35, 4).
    // The point (31, 1) lies just beyond the box's upper left, and row 0 above it must stay empty.
    auto image = paintAt (loop);
    // The mark is the 5-pixel circle whose box starts at (width - 7, 2): wholly inside the button.
    EXPECT_TRUE (widgetNear (image.getPixelAt (35, 4), amber)) << "its middle";
    EXPECT_FALSE (widgetNear (image.getPixelAt (31, 1), amber)) << "nothing above and left of its box";
    EXPECT_EQ (image.getPixelAt (35, 0).getAlpha (), 0) << "not cut by the top edge";

    loop.hasLoopRange = false;
    image = paintAt (loop);
    // The same pixel without a range, so the amber found above came from the mark and not from the
    // button's chrome.
    EXPECT_FALSE (widgetNear (image.getPixelAt (35, 4), amber));
}

TEST (HeaderButtons, RecordShowsTheDotTheRingAndAPulsingHalo)
{
    test::ScopedUiScale scale (100);
    test::ScopedSkin skin (0);
    RecordButton record;
    record.setSize (40, 40); // W = H = 38: a dot of 14 centred on (20, 20)
    // Flat leaves out the chrome behind the symbol. The alpha checks below rely on this: with
    // chrome painted, the middle of an idle button would not be empty.
    record.flat = true;
    record.armed = true;
    auto image = paintAt (record);
    EXPECT_TRUE (widgetNear (image.getPixelAt (20, 20), juce::Colour (0xffef4444))) << "armed: a filled dot";

    record.armed = false;
    image = paintAt (record);
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha (), 0) << "idle: only a ring";
    // The radius is 7 around x = 20, so x = 27 falls on the ring's stroke. The threshold is loose
    // because the stroke is antialiased there.
    EXPECT_GT (image.getPixelAt (27, 20).getAlpha (), 100);

    // Recording without arming: the halo behind the ring, its size and strength following the pulse.
    record.recording = true;
    // The sine of this phase is 1, the strongest pulse. Pixel (20, 10) has its centre about 9.5
    // from the middle, inside the radius of 12 but clear of the ring, and reads 0.5 x 255, about
    // 128. Pixel (20, 7) is about 12.5 away and stays empty.
    record.pulsePhase = juce::MathConstants<float>::halfPi; // alpha 0.5, radius o + 5 = 12
    image = paintAt (record);
    EXPECT_NEAR (image.getPixelAt (20, 10).getAlpha (), 128, 6);
    EXPECT_EQ (image.getPixelAt (20, 7).getAlpha (), 0);
    // The sine is now -1, the weakest pulse. Pixel (20, 11) is about 8.5 from the middle and reads
    // 0.2 x 255 = 51, while (20, 9) at about 10.5 lies outside the radius of 10. Checking both
    // ends shows that size and strength move together.
    record.pulsePhase = 1.5f * juce::MathConstants<float>::pi; // alpha 0.2, radius o + 3 = 10
    image = paintAt (record);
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
    // The tolerance is widened to 40 for the absence check, so even a nearby red would be counted.
    // A narrow tolerance here could pass merely because the shade had shifted a little.
    EXPECT_EQ (countNear (paintAt (sound), juce::Colour (0xffdc2626), 40), 0);

    MixerNavButton mixer;
    mixer.setSize (30, 26);
    const auto play = Theme::get ().playColour ();
    // Pixel (0, 13) is the left edge at mid-height, where only a border can reach. No isActive
    // callback is set yet, so this also shows that an empty callback counts as a closed view.
    EXPECT_FALSE (widgetNear (paintAt (mixer).getPixelAt (0, 13), play, 30));
    mixer.isActive = [] { return true; };
    EXPECT_TRUE (widgetNear (paintAt (mixer).getPixelAt (0, 13), play, 40))
        << "the open view's border in the play colour";

    UndoRedoButton undo;
    undo.setSize (30, 26);
    // A disabled button has to show the grey and none of the bright symbol colour, and an enabled
    // one the bright colour. Counting both for the disabled image catches a button that paints the
    // grey over the bright symbol and leaves its edges visible.
    undo.enabled = false;
    const auto disabled = paintAt (undo);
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
    // Largest perceived brightness in the columns from x0 up to but not including x1. The two
    // ranges used below skip columns 14 to 17 around the middle of the 32-pixel button, where the
    // bright and dim halves meet.
    auto brightest = [&image] (int x0, int x1)
    {
        float best = 0.0f;
        for (int y = 0; y < image.getHeight (); ++y)
            for (int x = x0; x < x1; ++x)
                best = juce::jmax (best, image.getPixelAt (x, y).getPerceivedBrightness ());
        return best;
    };
    EXPECT_GT (brightest (6, 14), brightest (18, 26) + 0.2f) << "the left half bright, the right half dim";

    MetronomeButton metronome;
    metronome.setSize (30, 30);
    metronome.flat = true;
    // The beat is stamped with the high-resolution millisecond counter, the clock that the flash
    // is measured against. Painting follows at once, so the flash is still near its start.
    metronome.lastBeatMs = juce::Time::getMillisecondCounterHiRes ();
    metronome.downbeat = true;
    EXPECT_EQ (paintAt (metronome).getPixelAt (3, 3).getAlpha (), 0) << "off: no flash";
    metronome.on = true;
    // 0.55 x 255 is about 140. The tolerance of 12 leaves room for the little fading that happens
    // between the stamp and the painting. Pixel (3, 3) is near the corner, away from the symbol,
    // so it shows the flash alone.
    EXPECT_NEAR (paintAt (metronome).getPixelAt (3, 3).getAlpha (), 140, 12) << "a downbeat starts at 0.55";
    // Moving the stamp back replaces waiting: the beat is now at least 400 ms old, well past the
    // 180 ms the flash lasts.
    metronome.lastBeatMs -= 400.0;
    EXPECT_EQ (paintAt (metronome).getPixelAt (3, 3).getAlpha (), 0) << "gone after 180 ms";
}

// First a paint at degenerate sizes, which passes if nothing crashes or asserts, then contact
// sheets for looking at. The sheets are written and not compared, so a changed appearance does not
// fail here. Widgets are added in the states that draw something extra, such as recording, signal
// or an active loop.
TEST (HeaderButtons, EveryWidgetPaintsAtZeroSizeAndSnapshotsAtBothScalesAndSkins)
{
    // Held as plain components because the tempo display and the tap pad are no header buttons.
    // The names label the entries in the code and are not drawn on the sheet; a widget's place
    // there follows the order of the calls to add.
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
    sound->soundOn = sound->hasSignal = true;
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

    for (auto& [name, widget] : widgets)
    {
        widget->setSize (0, 0);
        paintAt (*widget); // clamped sizes: no shape from negative numbers
        widget->setSize (1, 1);
        paintAt (*widget);
    }
    for (int skinIndex : {0, 1})
        for (int percent : {100, 200})
        {
            test::ScopedSkin skin (skinIndex);
            test::ScopedUiScale scale (percent);
            const float k = (float) percent / 100.0f;
            for (bool flat : {false, true})
            {
                // One cell of 92 x 40 for each widget, times the scale. The 24 widgets give a
                // sheet of 2208 x 40 at 100 % and 4416 x 80 at 200 %.
                juce::Image sheet (juce::Image::ARGB, juce::roundToInt (widgets.size () * 92 * k),
                                   juce::roundToInt (40 * k), true);
                juce::Graphics g (sheet);
                g.fillAll (juce::Colour (skinIndex == 0 ? 0xff10141cu : 0xffe8ecf2u));
                int i = 0;
                for (auto& [name, widget] : widgets)
                {
                    // Flat belongs to the header buttons alone. The tempo display and the tap pad
                    // fail this cast and look the same on both the flat and the raised sheet.
                    if (auto* b = dynamic_cast<HeaderButtonBase*> (widget.get ()))
                        b->flat = flat;
                    const bool wide = dynamic_cast<BpmDisplay*> (widget.get ()) != nullptr
                                      || dynamic_cast<BpmDisplay::TapTempoComp*> (widget.get ()) != nullptr;
                    widget->setSize (wide ? 88 : 34, wide ? 36 : 28);
                    juce::Graphics::ScopedSaveState save (g);
                    // The scaling comes first and the shift second, so the shift is in sheet
                    // pixels and has to carry the factor k itself. At 200 % the second widget
                    // starts at x = 184, y = 8. The saved state drops the transform again after
                    // each widget; without it the shifts would add up.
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
    // Four decimals are the limit, but a value very close to a whole number is shown whole:
    // 120.0004 becomes 120 and 99.9999 becomes 100. Other values keep their decimals without
    // trailing zeros.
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
    // The display still follows the processor here, so the first step must start from the followed
    // tempo: 98 - 1 = 97. From then on it has its own tempo, and the Shift step of 0.1 starts from
    // 97.
    display.followedBpm = 98.0;
    display.mouseDown (eventAt (display, {5.0f, 15.0f}, left));
    EXPECT_EQ (display.ownBpm, 97.0);
    EXPECT_FALSE (display.followsProcessor);
    EXPECT_EQ (display.flashZone, -1);
    display.mouseDown (eventAt (display, {110.0f, 15.0f}, shiftLeft));
    EXPECT_NEAR (display.ownBpm, 97.1, 1e-9);
    EXPECT_EQ (display.flashZone, 1);
    // The end of the flash comes from a timer, so the message loop has to run before the zone can
    // return to 0.
    test::pumpUntil ([&] { return display.flashZone == 0; });
    EXPECT_EQ (display.flashZone, 0) << "the flash ends by itself";

    // 20 is the lowest tempo. The step down is clamped back to it, and the report is still sent,
    // the third after the two steps above.
    display.ownBpm = 20.0;
    display.mouseDown (eventAt (display, {5.0f, 15.0f}, left));
    EXPECT_EQ (display.ownBpm, 20.0);
    ASSERT_EQ (reported.size (), 3u);
    EXPECT_EQ (reported.back (), 20.0) << "a step at the limit still reports";

    // The wheel: 5 per unit, 0.5 with Shift, never past 999.
    juce::MouseWheelDetails wheel{};
    // A delta of 0.2 at 5 per unit raises 20 to 21, and with Shift at 0.5 per unit to 21.1. The
    // delta of 1000 further down would add 5000 and stops at 999.
    wheel.deltaY = 0.2f;
    display.mouseWheelMove (eventAt (display, {60.0f, 15.0f}), wheel);
    EXPECT_NEAR (display.ownBpm, 21.0, 1e-6);
    display.mouseWheelMove (eventAt (display, {60.0f, 15.0f}, juce::ModifierKeys::shiftModifier), wheel);
    EXPECT_NEAR (display.ownBpm, 21.1, 1e-6);
    wheel.deltaY = 1000.0f;
    display.mouseWheelMove (eventAt (display, {60.0f, 15.0f}), wheel);
    EXPECT_EQ (display.ownBpm, 999.0);
}

// While the host owns the tempo, a press in a step zone and a turn of the wheel each call
// onLockedClick and change nothing. Stretching MIDI stays available since it does not set the
// display's tempo. Typing by double click is the exception: it makes the tempo the display's own.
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
        // The menu is kept in a variable because the iterator walks the menu it was given, which
        // has to live as long as the loop. Separators are dropped so that the indices below count
        // just the entries that can be chosen.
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
    // Goes straight to the handler with the result id for stretching, so no menu has to be opened.
    // The display is still locked at this point, and the callback must run all the same.
    display.handleMenuResult (3);
    EXPECT_EQ (stretches, 1);
    display.lockedToHost = false;
    for (const auto& e : entries ())
        EXPECT_TRUE (e.enabled) << e.text;

    // A double click opens the field even when locked; a typed value then stays the display's own.
    display.lockedToHost = true;
    display.mouseDoubleClick (eventAt (display, {60.0f, 15.0f}, left));
    ASSERT_TRUE (display.isEditing ());
    // The false suppresses the change notification: the text is merely placed in the field, and
    // finishEditing with true is what commits it.
    display.getTextField ().setText ("85.5", false);
    display.finishEditing (true);
    EXPECT_EQ (display.ownBpm, 85.5);
    EXPECT_FALSE (display.followsProcessor);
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
    // A tempo that is not whole opens with four decimals, 120.1000, unlike numberText, which would
    // drop the zeros. A whole one opens as 120. The second startEditing comes while the field is
    // still open and must fill it afresh.
    display.ownBpm = 120.1;
    display.startEditing ();
    EXPECT_EQ (display.getTextField ().getText (), "120.1000");
    display.ownBpm = 120.0;
    display.startEditing ();
    EXPECT_EQ (display.getTextField ().getText (), "120");

    // Above the maximum of 999, below the minimum of 20, and two texts that hold no number. Each
    // is refused without a report, yet the field closes, so a bad entry cannot leave the display
    // stuck in editing.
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
    // The field still holds 85.5 from the cancelled edit. Hiding a focused field can bring a focus
    // loss, which arrives as a second finish, and it must not commit the text that Escape has just
    // rejected.
    display.finishEditing (true);
    EXPECT_EQ (display.ownBpm, 120.0) << "a focus loss after Escape does nothing more";

    display.startEditing ();
    display.getTextField ().setText ({}, false);
    // Inserting at the caret passes the field's input filter as typing does, which drops the two
    // letters and leaves 85.5. The field is emptied first so that nothing of the old tempo is
    // mixed in.
    display.getTextField ().insertTextAtCaret ("8a5.b5");
    EXPECT_EQ (display.getTextField ().getText (), "85.5") << "letters cannot be typed";
    display.finishEditing (true);
    EXPECT_EQ (display.ownBpm, 85.5);
    EXPECT_EQ (changes, 1);
}

// The one text field serves every typed tempo: hidden between them, shown again for the next.
TEST (TempoDisplay, ItsTextFieldIsShownForEachTypedTempoAndHiddenBetween)
{
    test::ScopedUiScale scale (100);
    BpmDisplay display;
    display.setSize (120, 30);
    display.followsProcessor = false;
    // Taken before the first edit, so the comparison further down can tell a field that was kept
    // from one that was deleted and made again.
    auto* field = &display.getTextField ();
    display.startEditing ();
    ASSERT_TRUE (display.isEditing ());
    EXPECT_TRUE (field->isVisible ());
    display.getTextField ().setText ("90", false);
    display.finishEditing (true);
    EXPECT_EQ (display.ownBpm, 90.0);
    // Runs the message loop for 50 ms so that a deferred removal or a queued change of visibility
    // would have happened before the children are counted.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    EXPECT_EQ (display.getNumChildComponents (), 1);
    EXPECT_EQ (display.getChildComponent (0), field) << "the same field, kept";
    EXPECT_FALSE (field->isVisible ());
    display.startEditing ();
    EXPECT_EQ (display.getTextField ().getText (), "90") << "the next tempo starts from the shown one";
    display.finishEditing (false);
    EXPECT_FALSE (display.isEditing ());
}

// tapAt takes its time in milliseconds as an argument, so each case is a list of tap times and
// nothing waits. The tempo is 60000 divided by the average spacing of the taps kept, rounded to a
// tenth and limited to 999. A report comes with each tap that has a usable predecessor.
TEST (TempoDisplay, TappingAveragesTheLastNineTapsAndRestartsAfterAPause)
{
    struct Case
    {
        const char* name;
        std::vector<double> taps;
        double bpm;
        int reports;
    };
    auto steady = [] (double spacing, int count, double start = 0.0)
    {
        std::vector<double> t;
        for (int i = 0; i < count; ++i)
            t.push_back (start + spacing * i);
        return t;
    };
    // Some rows by number: ragged taps at 0, 400 and 1000 average 500 ms, so 120. A spacing of 50
    // ms would be 1200 and is limited to 999. The gap of 2500 ms starts a new series: the tempo
    // stays 120 with no report, and the next tap, 600 ms later, gives 100. A spacing of 700 ms is
    // 85.714, shown as 85.7.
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
        // Old taps have to be dropped as new ones arrive. In the row of ten taps the first one is
        // gone at the end, so the average then covers eight spacings.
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
    // The amber count was 0 while the display followed the processor, so these pixels come from
    // the own-tempo highlight alone. It needs the display not to follow and highlightOwnTempo to
    // be set, which the test does together.
    EXPECT_GT (countNear (paintAt (display), amber, 30), 20) << "number and border in amber";
    EXPECT_GT (display.numberArea.getWidth (), 10);

    // Dots along the bottom: the downbeat in the accent, sixteen at most.
    display.highlightOwnTempo = false;
    display.beatsPerBar = 4;
    display.beatIndex = 0;
    const auto image = paintAt (display);
    // For a height of 32 this is 28 + 1 = 29, a row that runs through the dots near the bottom
    // edge. The run below counts accent pixels across the full width, and more than five of them
    // mean that the downbeat's dot was filled.
    const int y = (int) (31.0f + 0.5f - 3.5f) + 1;
    int accentRun = 0;
    for (int x = 0; x < 140; ++x)
        accentRun += widgetNear (image.getPixelAt (x, y), Theme::get ().accent (), 40) ? 1 : 0;
    EXPECT_GT (accentRun, 5);
    display.beatsPerBar = 20;
    display.beatIndex = 19;
    paintAt (display); // past the sixteenth dot: all shown as passed, nothing out of range
}

//==================================================================================================
TEST (MetronomePopup, StepsClampAndAlwaysReport)
{
    test::ScopedUiScale scale (100);
    // The braces give channel 3 and note 120, the highest note. The popup with the audio section
    // is 148 tall; the one built with true as its last argument has the MIDI note section alone
    // and is 72.
    MetronomeVolumePopup popup (0.7f, 0, {3, 120}, false);
    EXPECT_EQ (popup.getWidth (), 214);
    EXPECT_EQ (popup.getHeight (), 148);
    EXPECT_EQ (MetronomeVolumePopup (5.0f, 0, {}, true).getHeight (), 72);
    EXPECT_EQ (MetronomeVolumePopup (5.0f, 0, {}, true).volume, 2.0f) << "the volume is clamped on entry";
    int reports = 0;
    popup.onMidiClickChanged = [&reports] (const MetronomeVolumePopup::MidiClick&) { ++reports; };
    popup.mouseDown (eventAt (popup, popup.notePlus.getCentre (), left));
    EXPECT_EQ (popup.midiClick.note, 120);
    EXPECT_EQ (reports, 1) << "a step that changed nothing still reports";
    // With Shift a channel step is 4, so 3 - 4 stops at the lowest channel, 1. A note step with
    // Shift is an octave, which takes 120 to 108 below.
    popup.mouseDown (eventAt (popup, popup.channelMinus.getCentre (), shiftLeft));
    EXPECT_EQ (popup.midiClick.channel, 1);
    popup.mouseDown (eventAt (popup, popup.noteMinus.getCentre (), shiftLeft));
    EXPECT_EQ (popup.midiClick.note, 108);
    // The wheel moves by one step in the direction of the delta, whatever its size: -0.1 takes the
    // note from 108 to 107. With Shift it uses the large step, so 0.3 takes the channel from 1 to
    // 5.
    popup.mouseWheelMove (eventAt (popup, popup.noteBox.getCentre ()),
                          juce::MouseWheelDetails{0.0f, -0.1f, false, false, false});
    EXPECT_EQ (popup.midiClick.note, 107);
    popup.mouseWheelMove (eventAt (popup, popup.channelBox.getCentre (), juce::ModifierKeys::shiftModifier),
                          juce::MouseWheelDetails{0.0f, 0.3f, false, false, false});
    EXPECT_EQ (popup.midiClick.channel, 5);
    popup.mouseWheelMove (eventAt (popup, popup.channelBox.getCentre ()), juce::MouseWheelDetails{});
    // Three presses and two wheel turns have reported. The event with a delta of 0 has no
    // direction and adds none, whereas the step at the limit above did count.
    EXPECT_EQ (reports, 5) << "no wheel direction, no step";

    // The octave is the note divided by 12, less 1, so 60 is C4. 37 is 3 x 12 + 1, which gives
    // C#2, and 0 reaches the octave -1.
    const std::pair<int, const char*> names[] = {{60, "C4"}, {37, "C#2"}, {0, "C-1"}, {120, "C9"}, {69, "A4"}};
    for (const auto& [note, name] : names)
        EXPECT_EQ (MetronomeVolumePopup::noteName (note), juce::String (name));
}

TEST (MetronomePopup, ModesAndTheVolumeFollowTheAudioSectionOnly)
{
    test::ScopedUiScale scale (100);
    MetronomeVolumePopup popup (0.7f, 0, {}, false);
    std::vector<int> modes;
    std::vector<float> volumes;
    popup.onModeChanged = [&modes] (int m) { modes.push_back (m); };
    popup.onVolumeChanged = [&volumes] (float v) { volumes.push_back (v); };
    popup.mouseDown (eventAt (popup, popup.modeButtons[0].getCentre (), left));
    EXPECT_TRUE (modes.empty ()) << "the current mode fires nothing";
    // A press on a mode button must not also reach the volume track in the same section, or
    // choosing a mode would make the click louder or quieter.
    EXPECT_TRUE (volumes.empty ());
    popup.mouseDown (eventAt (popup, popup.modeButtons[2].getCentre (), left));
    EXPECT_EQ (modes, std::vector<int> ({2}));

    // Beside the mode buttons the press jumps the volume: the track runs from 2 to 212.
    popup.mouseDown (eventAt (popup, {2.0f + 210.0f * 0.75f, 45.0f}, left));
    ASSERT_EQ (volumes.size (), 1u);
    EXPECT_NEAR (popup.volume, 1.5f, 1e-4);
    popup.mouseDrag (eventAt (popup, {500.0f, 45.0f}, left));
    EXPECT_EQ (popup.volume, 2.0f);
    popup.mouseDoubleClick (eventAt (popup, {20.0f, 45.0f}, left));
    EXPECT_EQ (popup.volume, 1.0f);

    // A drag that starts in the MIDI note section never moves it.
    popup.mouseDown (eventAt (popup, {100.0f, 140.0f}, left));
    popup.mouseDrag (eventAt (popup, {10.0f, 40.0f}, left));
    EXPECT_EQ (popup.volume, 1.0f);

    // This form has no audio section, so the same points that would move the volume in the other
    // form must do nothing: neither a double click nor a press reports, and the value given at
    // construction stays.
    MetronomeVolumePopup fx (0.5f, 0, {}, true);
    int fxVolumes = 0;
    fx.onVolumeChanged = [&fxVolumes] (float) { ++fxVolumes; };
    fx.mouseDoubleClick (eventAt (fx, {20.0f, 20.0f}, left));
    fx.mouseDown (eventAt (fx, {20.0f, 10.0f}, left));
    EXPECT_EQ (fxVolumes, 0);
    EXPECT_EQ (fx.volume, 0.5f);
}

TEST (MetronomePopup, PaintsMutedNoAudioAndTheHundredPercentMark)
{
    test::ScopedUiScale scale (100);
    test::ScopedSkin skin (0);
    const juce::Colour red (0xfff87171);
    // 0.004 is 0.4 % and rounds to 0 %, so it has to look muted just as an exact zero does.
    for (float v : {0.0f, 0.004f})
    {
        MetronomeVolumePopup popup (v, 0, {}, false);
        EXPECT_GT (countNear (paintAt (popup), red, 30), 3) << v;
    }
    MetronomeVolumePopup midi (0.0f, 2, {}, false);
    EXPECT_EQ (countNear (paintAt (midi), red, 30), 0) << "MIDI mode says no audio instead";
    MetronomeVolumePopup popup (0.5f, 0, {}, false);
    // The track runs from 2 to 212, so its middle, the 100 % point of a range up to 200 %, is x =
    // 107, on the border of pixels 106 and 107. The line may spread over both, hence the sum. A
    // volume of 0.5 keeps the handle near x = 54, away from the mark.
    const auto image = paintAt (popup);
    EXPECT_GT (image.getPixelAt (106, 40).getAlpha () + image.getPixelAt (107, 40).getAlpha (), 80)
        << "the 100 % mark sits mid-track";
    EXPECT_EQ (image.getPixelAt (100, 40).getAlpha (), 0);
    for (int percent : {100, 200})
    {
        // Both popups are constructed after this scale is set, so their constructors already see
        // it. Changing the scale for an existing popup would be a different case.
        test::ScopedUiScale s (percent);
        MetronomeVolumePopup a (1.2f, 1, {10, 37}, false), b (1.0f, 0, {10, 37}, true);
        test::writePng (paintAt (a), "metronome-popup-" + juce::String (percent));
        test::writePng (paintAt (b), "metronome-popup-fx-" + juce::String (percent));
    }
}

// The MIDI note section's "Note" and "Ch" labels and its two explanation lines are in the muted
// text colour, as its heading is.
TEST (MetronomePopup, TheNoteRowLabelsAndExplanationLinesAreInTheMutedColour)
{
    test::ScopedUiScale scale (100);
    test::ScopedSkin skin (0);
    // Small text never reaches full alpha everywhere: judge the brightest well-covered pixel.
    const auto brightest = [] (const juce::Image& image)
    {
        float best = 0.0f;
        for (int y = 0; y < image.getHeight (); ++y)
            for (int x = 0; x < image.getWidth (); ++x)
                if (const auto p = image.getPixelAt (x, y); p.getAlpha () > 100)
                    best = juce::jmax (best, p.getBrightness ());
        return best;
    };
    const float muted = VoiceStyle::textMutedColour ().getBrightness ();
    // The gap of more than 0.25 is what gives the tolerance of 0.05 below its meaning: text in the
    // secondary colour could not pass for muted. It is an assertion, since without the gap the
    // rest would prove nothing.
    ASSERT_GT (VoiceStyle::textSecondaryColour ().getBrightness () - muted, 0.25f) << "the two colours tell apart";
    for (bool fx : {false, true})
    {
        MetronomeVolumePopup popup (1.0f, 0, {10, 37}, fx);
        // Both forms go through the same measurements because the positions start from
        // audioSectionHeight, which accounts for the missing audio section in the second form.
        const auto image = paintAt (popup);
        test::writePng (image, fx ? "metronome-popup-lines-fx" : "metronome-popup-lines");
        // The two explanation lines sit 45 px below the section's top, 22 px tall; the labels 22 px above them.
        const int top = juce::roundToInt (popup.audioSectionHeight ()) + 45;
        EXPECT_NEAR (brightest (image.getClippedImage ({0, top, image.getWidth (), 22})), muted, 0.05f) << fx;
        EXPECT_NEAR (brightest (image.getClippedImage ({0, top - 22, 30, 18})), muted, 0.05f)
            << fx << " the Note label";
    }
}

//==================================================================================================
namespace
{
/** A sine from sox, raw 32-bit floats, one channel. */
std::vector<float> soxTone (double rate, double hz, double seconds, double gain = 0.8)
{
    // The .f32 ending makes sox write bare floats without a header, so the file's bytes can be
    // copied straight into the vector. One second at 48000 Hz gives 48000 samples.
    const auto file = juce::File::createTempFile (".f32");
    juce::ChildProcess sox;
    const juce::StringArray args{"/usr/bin/sox",
                                 "-n",
                                 "-r",
                                 juce::String (rate),
                                 "-b",
                                 "32",
                                 "-e",
                                 "floating-point",
                                 "-c",
                                 "1",
                                 file.getFullPathName (),
                                 "synth",
                                 juce::String (seconds),
                                 "sine",
                                 juce::String (hz),
                                 "vol",
                                 juce::String (gain)};
    // The tests that use this need sox at the given path. If it cannot start, the expectation
    // fails but the function goes on and returns an empty vector, which FakeRing then plays as
    // silence, so the scope checks that follow will probably fail as well.
    EXPECT_TRUE (sox.start (args));
    sox.waitForProcessToFinish (20000);
    juce::MemoryBlock raw;
    EXPECT_TRUE (file.loadFileAsData (raw));
    file.deleteFile ();
    std::vector<float> x (raw.getSize () / sizeof (float));
    std::memcpy (x.data (), raw.getData (), x.size () * sizeof (float));
    return x;
}

/** The processor's capture ring as the audio thread fills it, block by block. */
struct FakeRing
{
    std::vector<float> source, ring = std::vector<float> (HeaderScope::bufferSize);
    juce::uint32 written = 0;
    size_t read = 0;
    HeaderScope::Feed feed;

    FakeRing (std::vector<float> signal, double rate) : source (std::move (signal))
    {
        feed.ring = ring.data ();
        feed.sampleRate = rate;
    }
    // Writes n samples and then moves writeIndex, so the index never announces samples that are
    // not there yet. The written count keeps growing and is masked for the position, which needs
    // bufferSize to be a power of two. A source shorter than the test starts over; an empty one
    // gives zeros.
    HeaderScope::Feed& advance (int n)
    {
        for (int i = 0; i < n; ++i)
            ring[written++ & (HeaderScope::bufferSize - 1)] = source.empty () ? 0.0f : source[read++ % source.size ()];
        feed.writeIndex = written;
        return feed;
    }
};

/** The scope's settings for the life of the object. */
struct ScopedScopeSettings
{
    ScopedScopeSettings ()
    {
        auto& s = AppSettings::instance ();
        lock = s.headerScopeLock, note = s.headerScopeLockNote, cycles = s.headerScopeCycles;
        range = s.headerScopeRangeMs, gain = s.headerScopeGain, style = s.headerScopeStyle;
        colour = s.headerScopeVolumeColour, shown = s.headerScopeShown;
        s.headerScopeLock = true, s.headerScopeLockNote = 0, s.headerScopeCycles = 0, s.headerScopeRangeMs = 60;
        s.headerScopeGain = 0, s.headerScopeStyle = 0, s.headerScopeVolumeColour = false;
    }
    ~ScopedScopeSettings ()
    {
        auto& s = AppSettings::instance ();
        s.headerScopeLock = lock, s.headerScopeLockNote = note, s.headerScopeCycles = cycles;
        s.headerScopeRangeMs = range, s.headerScopeGain = gain, s.headerScopeStyle = style;
        s.headerScopeVolumeColour = colour, s.headerScopeShown = shown;
    }
    bool lock, colour, shown;
    int note, cycles, range, gain, style;
};
} // namespace

// One step takes 768 samples and 16 ms, which agree at 48 kHz. 48000 / 440 is 109.09 samples a
// cycle; this pitch gets 4 cycles, 436.36 samples, rounded up to a window of 437.
TEST (HeaderScopeTrace, ASteadyToneLocksToWholeCyclesAndStandsStill)
{
    ScopedScopeSettings keep;
    HeaderScope scope;
    FakeRing ring (soxTone (48000.0, 440.0, 1.0), 48000.0);
    ring.feed.lowest = 440.0;
    double now = 1000.0;
    std::vector<float> firstPicture;
    for (int i = 0; i < 40; ++i, now += 16.0)
    {
        scope.step (ring.advance (768), now);
        ASSERT_TRUE (scope.locked);
        EXPECT_NEAR (scope.period, 48000.0 / 440.0, 1e-6);
        EXPECT_EQ (scope.windowLength, 437) << "4 cycles of 109.09 samples";
        // Once settled the picture is the same every step: the trigger sits on a rising crossing.
        const int from = (int) (scope.windowStart - scope.bufferStart);
        std::vector<float> picture;
        for (int k = 0; k < 436; k += 8)
            picture.push_back (scope.buffer[(size_t) (from + k)]);
        // The first ten steps let the trigger settle. The picture of step 10 is then the reference
        // for the steps after it, and every eighth sample is enough to notice a shift.
        if (i == 10)
            firstPicture = picture;
        if (i > 10)
        {
            for (size_t k = 0; k < picture.size (); ++k)
                ASSERT_NEAR (picture[k], firstPicture[k], 0.08f) << "step " << i << " sample " << k;
        }
    }
    // It starts where the low-passed signal rises through zero: the raw one leads it by about a
    // tenth of a cycle (0.8 sin 34 degrees).
    const auto at = (size_t) (scope.windowStart - scope.bufferStart);
    EXPECT_NEAR (scope.buffer[at], 0.44f, 0.1f);
    EXPECT_GT (scope.buffer[at + 2], scope.buffer[at]) << "on a rising edge";

    // A held note lasts 600 ms after it ends.
    ring.feed.lowest = 0.0;
    // The last step with the note held was at 1624 ms, and now stands at 1640 after the loop. This
    // step is therefore 516 ms later, inside the 600 ms, and the next one 716 ms later, beyond it.
    // The scrolling window is then 60 ms, or 2880 samples.
    scope.step (ring.advance (768), now + 500.0);
    EXPECT_TRUE (scope.locked);
    scope.step (ring.advance (768), now + 700.0);
    EXPECT_FALSE (scope.locked);
    EXPECT_EQ (scope.windowLength, (int) (60 * 48000 / 1000)) << "then it scrolls";
}

TEST (HeaderScopeTrace, CyclesHalveToFitAndTheUnlockedRangeIsClamped)
{
    ScopedScopeSettings keep;
    auto& s = AppSettings::instance ();
    struct Case
    {
        double rate, hz;
        int cycles;
        int window;
    };
    // The window is the number of cycles times the samples in one: 44100 / 30 = 1470, and 48000 /
    // 1000 = 48, times 8 is 384. Eight cycles at 30 Hz would take 11760 samples, so the count is
    // halved to 4, giving 5880. The tones divide evenly, so no rounding is involved.
    const Case table[] = {
        {44100.0, 30.0, 0, 1470},  // automatic: 1 cycle below 55 Hz
        {44100.0, 30.0, 8, 5880},  // 8 x 1470 does not fit, 4 does
        {48000.0, 100.0, 0, 960},  // 2 cycles below 200 Hz
        {48000.0, 1000.0, 0, 384}, // 8 cycles above 500 Hz
    };
    for (const auto& c : table)
    {
        s.headerScopeCycles = c.cycles;
        HeaderScope scope;
        FakeRing ring (soxTone (c.rate, c.hz, 0.5), c.rate);
        ring.feed.lowest = c.hz;
        for (int i = 0; i < 20; ++i)
            scope.step (ring.advance (1024), 100.0 + i * 16.0);
        EXPECT_EQ (scope.windowLength, c.window) << c.hz << " Hz, cycles " << c.cycles;
    }
    s.headerScopeLock = false;
    s.headerScopeRangeMs = 1000;
    HeaderScope scope;
    FakeRing ring (soxTone (44100.0, 440.0, 0.5), 44100.0);
    ring.feed.lowest = 440.0;
    // 1000 ms would be 44100 samples and is clamped to 16384. Feeding 20000 at once fills such a
    // window in a single step. A held note is given as well, so it is the setting and not a
    // missing pitch that keeps the scope unlocked.
    scope.step (ring.advance (20000), 0.0);
    EXPECT_FALSE (scope.locked) << "lock off scrolls";
    EXPECT_EQ (scope.windowLength, 16384);
}

// The factor says how many periods of the lowest note pass before the whole chord repeats: the
// least common multiple of the ratios' denominators. For 5/4 and 3/2 that is 4, for 3/2 alone 2.
// The tempered third, about 14 cents from 5/4, still counts as near; the tritone at 17.5 cents
// does not, and the factor stays 1. So does a frequency of 0.
TEST (HeaderScopeTrace, ChordsNearJustRatiosWidenThePeriod)
{
    const double a = 440.0 * std::pow (2.0, (48.0 - 69.0) / 12.0); // C3
    EXPECT_EQ (HeaderScope::chordFactorFor (a, {48.0, 52.0, 55.0}), 4) << "major triad: 1/1, 5/4, 3/2";
    EXPECT_EQ (HeaderScope::chordFactorFor (a, {48.0, 54.0}), 1) << "a tritone is 17.5 cents from 7/5";
    EXPECT_EQ (HeaderScope::chordFactorFor (a, {48.0}), 1);
    EXPECT_EQ (HeaderScope::chordFactorFor (a, {48.0, 55.0}), 2);
    EXPECT_EQ (HeaderScope::chordFactorFor (0.0, {48.0, 55.0}), 1);
}

TEST (HeaderScopeTrace, BeatsGiveOnePicturePerBeatAndSilencePaintsOnce)
{
    ScopedScopeSettings keep;
    auto& s = AppSettings::instance ();
    s.headerScopeLock = false;
    s.headerScopeRangeMs = 300; // 14400 samples at 48 kHz: at most 8192 shown
    HeaderScope scope;
    FakeRing ring (soxTone (48000.0, 220.0, 1.0), 48000.0);
    ring.feed.playing = true;
    scope.step (ring.advance (512), 0.0);
    ring.feed.beatCounter = 1;
    // The position is counted before the next block is written: 512 samples are in, so the beat is
    // at 412. After the step that reports it 612 samples follow the beat, too few for a picture,
    // so the snapshot is pending and does not exist yet.
    ring.feed.beatRingIndex = ring.written - 100; // a beat 100 samples back
    scope.step (ring.advance (512), 16.0);
    EXPECT_TRUE (scope.snapshotPending);
    EXPECT_FALSE (scope.snapshotExists);
    // An eighth of the 8192 samples lies before the beat, so 7168 must arrive after it. With 612
    // there already, that takes about seven blocks of 1024. The limit of 20 keeps a scope that
    // never finishes from looping forever.
    for (int i = 0; i < 20 && ! scope.snapshotExists; ++i)
        scope.step (ring.advance (1024), 32.0 + i * 16.0);
    ASSERT_TRUE (scope.snapshotExists);
    EXPECT_EQ (scope.windowLength, 8192);
    EXPECT_NEAR (scope.windowStart, scope.beatPosition - 1024.0, 1e-9) << "an eighth of the picture before the beat";
    const double start = scope.windowStart;
    scope.step (ring.advance (1024), 400.0);
    EXPECT_EQ (scope.windowStart, start) << "the picture holds until the next beat";

    // Silence: one picture, then none.
    HeaderScope quiet;
    FakeRing silence ({}, 48000.0);
    for (int i = 0; i < 5; ++i)
        quiet.step (silence.advance (512), i * 16.0);
    EXPECT_EQ (quiet.repaintsAsked, 1);
}

TEST (HeaderScopeTrace, TheMenuTicksTheSettingsAndHideRelaysOut)
{
    ScopedScopeSettings keep;
    auto& s = AppSettings::instance ();
    HeaderScope scope;
    int layouts = 0, visualisers = 0, snaps = 0;
    scope.onLayoutChanged = [&layouts] { ++layouts; };
    scope.onOpenVisualizer = [&visualisers] { ++visualisers; };
    scope.onOpenTuningSnap = [&snaps] { ++snaps; };
    // Lists the ticked entries in menu order: lock, cycles, range, gain and style. The first Auto
    // in the expectation is the cycles and the second the gain. Building the menu anew on each
    // call shows that the ticks come from the current settings.
    auto ticked = [&scope]
    {
        juce::StringArray out;
        const auto menu = scope.buildMenu ();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
            if (it.getItem ().isTicked)
                out.add (it.getItem ().text);
        return out;
    };
    EXPECT_EQ (ticked (), juce::StringArray ({"Lowest note", "Auto", "60 ms", "Auto", "Line"}));
    // A trigger position found under the old lock setting makes no sense under the new one.
    // Choosing a lock entry must set it back to -1, which stands for no trigger.
    scope.trigger = 5.0;
    scope.handleMenuResult (513);
    EXPECT_FALSE (s.headerScopeLock);
    EXPECT_EQ (scope.trigger, -1.0);
    scope.handleMenuResult (524);
    scope.handleMenuResult (104);
    scope.handleMenuResult (203);
    scope.handleMenuResult (301);
    scope.handleMenuResult (302);
    EXPECT_EQ (ticked (), juce::StringArray ({"Off (scrolling)", "8", "300 ms", "4x", "Filled", "Colour by volume"}));
    scope.handleMenuResult (400);
    scope.handleMenuResult (402);
    EXPECT_EQ (visualisers, 1);
    EXPECT_EQ (snaps, 1);
    // Hiding changes the setting and then reports through onLayoutChanged, as the header has to
    // give the room to something else. The setting is shared, and keep puts the earlier value back
    // when the test ends.
    scope.handleMenuResult (401);
    EXPECT_FALSE (s.headerScopeShown);
    EXPECT_EQ (layouts, 1);

    // A left click opens the Visualizer.
    scope.setSize (120, 28);
    scope.mouseDown (eventAt (scope, {60.0f, 14.0f}, left));
    EXPECT_EQ (visualisers, 2);
}

TEST (HeaderScopeTrace, PaintsTheTraceColouredByVolume)
{
    ScopedScopeSettings keep;
    test::ScopedUiScale scale (100);
    test::ScopedSkin skin (0);
    auto& s = AppSettings::instance ();
    // The same tone at full and at half amplitude has to come out red and amber. The measured peak
    // is checked first, so a failure tells a wrong level from a wrong choice of colour.
    for (const auto& [gain, colour] : {std::pair<double, juce::uint32> (1.0, 0xffef4444u), {0.5, 0xfffbbf24u}})
    {
        s.headerScopeVolumeColour = true;
        HeaderScope scope;
        scope.setSize (160, 30);
        FakeRing ring (soxTone (48000.0, 440.0, 0.3, gain), 48000.0);
        ring.feed.lowest = 440.0;
        for (int i = 0; i < 6; ++i)
            scope.step (ring.advance (768), i * 16.0);
        EXPECT_NEAR (scope.peak, (float) gain, 0.02f);
        const auto image = paintAt (scope);
        EXPECT_GT (countNear (image, juce::Colour (colour), 40), 10) << gain;
        test::writePng (image, "header-scope-" + juce::String (gain));
    }
    s.headerScopeVolumeColour = false;
    // Line and filled style with colouring by volume off, so the trace takes the theme's accent.
    // The lock is off too: 8000 samples in one step are more than the 2880 of the 60 ms window, so
    // a single step is enough to have a trace to paint.
    for (int style : {0, 1})
    {
        s.headerScopeStyle = style;
        HeaderScope scope;
        scope.setSize (200, 30);
        scope.label = "PLAYING";
        scope.labelColour = juce::Colour (0xff22c55e);
        s.headerScopeLock = false;
        FakeRing ring (soxTone (48000.0, 330.0, 0.3), 48000.0);
        scope.step (ring.advance (8000), 0.0);
        const auto image = paintAt (scope, 2.0f);
        EXPECT_GT (countNear (image, Theme::get ().accent (), 40), 20) << style;
        test::writePng (image, "header-scope-style-" + juce::String (style));
    }
}

//==================================================================================================
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"

namespace
{
/** Whether step, a drag while resizes are spaced, came within 25 ms of the grip's last resize:
    only then must it wait. A loaded machine can let that time pass between any two steps, so a
    case tells a wait from none only for a step that came in time. */
template <typename Step>
bool withinSpacing (const WindowDragFlush& flush, Step&& step)
{
    // Read before the step runs, because a step that is applied at once records a new resize time,
    // and the comparison would then be against itself.
    const double last = test::PrivateAccess::lastResizeOf (flush);
    step ();
    // The clock is read after the step, so a true result proves that the step came in time. A
    // false one proves nothing, since the delay may have come after the step; callers therefore
    // also look for a waiting size.
    return juce::Time::getMillisecondCounterHiRes () - last < WindowDragFlush::minimumSpacingMs;
}
} // namespace

TEST (WindowGripDrag, TakesTheLowerTriangleAndSpacesResizesWhileThrottled)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    WindowGrip grip (editor, 0);
    grip.setSize (18, 18);
    // Below the diagonal y = 14 - x of an 18-pixel grip.
    const std::tuple<int, int, bool> points[] = {{17, 17, true}, {0, 17, true}, {0, 13, false},
                                                 {2, 2, false},  {9, 4, false}, {9, 5, true},
                                                 {12, 1, false}, {12, 2, true}, {17, 0, true}};
    // The diagonal itself belongs to the grip: (9, 5) and (12, 2) add up to 14 and are taken,
    // while (9, 4), (12, 1) and (0, 13) add up to 13 and fall through to what lies beneath.
    for (const auto& [x, y, taken] : points)
        EXPECT_EQ (grip.hitTest (x, y), taken) << x << ", " << y;
    WindowGrip empty (editor, 0);
    EXPECT_TRUE (empty.hitTest (5, 5)) << "a grip of no width takes everything";

    auto& flush = editor.windowDragFlush;
    bool told = false;
    // Tries again until one throttled step lands within the spacing. Each attempt starts from 1200
    // x 800 with no throttle. On success the drag is left open, as the checks after the loop go on
    // with it; otherwise it is ended before the next attempt.
    for (int attempt = 0; attempt < 100 && ! told; ++attempt)
    {
        flush.throttles = nullptr;
        editor.setSize (1200, 800);
        editor.beginWindowResize ({500, 500});
        EXPECT_EQ (flush.pressedAt (), juce::Point<int> (500, 500));
        // The arguments are the distance from the press and not from the previous step. 40 and 20
        // give 1240 x 820, and the later 60 and 30 give 1260 x 830, not 1300 x 850.
        editor.dragWindowResize (40, 20);
        EXPECT_EQ (editor.getWidth (), 1240) << "unthrottled: at once";
        EXPECT_EQ (editor.getHeight (), 820);
        flush.throttles = [] { return true; };
        const bool inTime = withinSpacing (flush, [&] { editor.dragWindowResize (60, 30); });
        // A waiting size also counts as told, even if the clock ran out after the step. If the
        // step came in time but nothing waits, told is true as well and the expectation below
        // fails, which is the fault this loop looks for.
        told = inTime || flush.hasPendingSize ();
        if (told)
        {
            EXPECT_TRUE (flush.hasPendingSize ()) << "within 25 ms of the last resize it waits";
            EXPECT_EQ (editor.getWidth (), 1240);
        }
        else
            editor.endWindowResize ();
    }
    ASSERT_TRUE (told) << "no step fell within 25 ms of the resize before it";
    EXPECT_TRUE (test::pumpUntil ([&] { return editor.getWidth () == 1260; })) << "the timer applies it";
    EXPECT_EQ (editor.getHeight (), 830);
    editor.dragWindowResize (60, 30);
    EXPECT_FALSE (flush.hasPendingSize ()) << "the same size is no resize";
    editor.dragWindowResize (100000, 100000);
    // The huge step may be applied at once or be left waiting, depending on the time passed.
    // Ending the drag applies what waits, so the width can be checked without pumping the timer.
    editor.endWindowResize ();
    EXPECT_FALSE (flush.isDragging ());
    EXPECT_EQ (editor.getWidth (), editor.getConstrainer ()->getMaximumWidth ()) << "kept within the constrainer";
    editor.dragWindowResize (-500, -500);
    EXPECT_EQ (editor.getWidth (), editor.getConstrainer ()->getMaximumWidth ()) << "no drag after the release";
}

namespace
{
/** The pointer at a point of the window's peer, pressed or not, through JUCE's own mouse-input
    path (the X server's real pointer is shared with the tests beside this one). */
void pointerAt (juce::Component& window, int x, int y, bool pressed)
{
    auto* peer = window.getPeer ();
    ASSERT_NE (peer, nullptr);
    // JUCE works out the kind of event from the change of the button state between calls: up to
    // down is a press, down to down a drag, down to up a release. The order of the calls therefore
    // matters, and each drag needs its closing release or the next test starts with the button
    // held.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, {(float) x, (float) y},
                            pressed ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                    : juce::ModifierKeys (),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis ());
}
} // namespace

TEST (WindowGripDrag, DraggingTheCornerGripResizesTheWindowAndItsReleaseAppliesWhatWaits)
{
    QuirkstaveAudioProcessor processor;
    processor.getParts ().getEditorHandOver ().outputModeChosen = true; // no first-run chooser over the grip
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.addToDesktop (0);
    editor.setVisible (true);
    test::pumpMessages (600); // the start-up size and its second look
    auto& flush = editor.windowDragFlush;

    // Press in the grip's lower-right triangle and drag: the window follows at once. While resizes
    // are spaced, a size can wait; the release applies it and ends the drag.
    bool told = false;
    for (int attempt = 0; attempt < 100 && ! told; ++attempt)
    {
        flush.throttles = nullptr;
        editor.setBounds (0, 0, 900, 600);
        test::pumpMessages (50);
        // Moves the pointer over the grip without a button first, so the press that follows begins
        // from a released state at the same place.
        pointerAt (editor, 895, 595, false);
        pointerAt (editor, 895, 595, true);
        EXPECT_TRUE (flush.isDragging ()) << "the press on the grip starts the drag";
        // 40 right and 20 down from the press turn 900 x 600 into 940 x 620. The throttled step
        // further on is 60 and 30 from the press, for 960 x 630.
        pointerAt (editor, 935, 615, true);
        EXPECT_EQ (editor.getWidth (), 940);
        EXPECT_EQ (editor.getHeight (), 620);
        flush.throttles = [] { return true; };
        told = withinSpacing (flush, [&] { pointerAt (editor, 955, 625, true); }) || flush.hasPendingSize ();
        if (told)
        {
            EXPECT_TRUE (flush.hasPendingSize ()) << "within 25 ms of the last resize it waits";
        }
        // Released at the position of the last step and without pumping messages in between, so it
        // is the release and not the timer that applies a size still waiting.
        pointerAt (editor, 955, 625, false);
        EXPECT_FALSE (flush.isDragging ());
        EXPECT_EQ (editor.getWidth (), 960) << "applied by the release";
        EXPECT_EQ (editor.getHeight (), 630);
    }
    ASSERT_TRUE (told) << "no step fell within 25 ms of the resize before it";

    // A new press forgets when the last drag resized: its first step is applied at once.
    told = false;
    // The first attempt goes on from the 960 x 630 that the last release left, with no pause, so
    // that resize is as recent as possible. The throttle stays on, so the first step is applied at
    // once just if the press has cleared the earlier time. Later attempts restore the size first.
    for (int attempt = 0; attempt < 100 && ! told; ++attempt)
    {
        if (attempt > 0)
        {
            editor.setBounds (0, 0, 960, 630);
            test::pumpMessages (50);
        }
        pointerAt (editor, 955, 625, true);
        pointerAt (editor, 965, 635, true);
        EXPECT_EQ (editor.getWidth (), 970) << "not held back by the previous drag's resize";
        told = withinSpacing (flush, [&] { pointerAt (editor, 985, 645, true); }) || flush.hasPendingSize ();
        if (told)
        {
            EXPECT_TRUE (flush.hasPendingSize ()) << "within 25 ms of the last resize it waits";
            EXPECT_TRUE (flush.isTimerRunning ());
            // Back to the size it has: nothing waits, and the timer has nothing left to do.
            pointerAt (editor, 965, 635, true);
            EXPECT_FALSE (flush.hasPendingSize ());
            EXPECT_FALSE (flush.isTimerRunning ());
        }
        pointerAt (editor, 965, 635, false);
    }
    ASSERT_TRUE (told) << "no step fell within 25 ms of the resize before it";
    EXPECT_EQ (editor.getWidth (), 970);
    EXPECT_EQ (editor.getHeight (), 640);
    flush.throttles = nullptr;
}

// A synth name too long for the tab is shortened with an ellipsis in the tab's own font, with
// the two spaces and the triangle as part of the text the ellipsis may cut.
TEST (HeaderButtons, ALongSynthNameEndsInAnEllipsisWithinItsFullText)
{
    test::ScopedUiScale scale (100);
    test::ScopedSkin skin (0);
    // The tab as its name, two spaces and the triangle, centred and shortened with an ellipsis.
    const auto differingPixels = [] (const juce::String& name)
    {
        SynthTabButton tab;
        tab.setSize (96, 28);
        tab.setText (name);
        // The painted tab is compared pixel for pixel with a drawing made here from the same
        // chrome, accent and font. The text box starts at 6 and is 84 wide, which leaves 6 pixels
        // free on each side of the 96, and the final true asks for an ellipsis.
        const auto painted = paintAt (tab);
        juce::Image expected (juce::Image::ARGB, 96, 28, true);
        {
            juce::Graphics g (expected);
            const auto accent = Theme::get ().accent ();
            const auto shape = paintHeaderChrome (g, 96, 28, false);
            strokeHeaderChrome (g, shape, accent.withAlpha ((juce::uint8) 178), 1.0f);
            g.setColour (accent);
            g.setFont (displayFont (15.0f));
            g.drawText (name + juce::String::fromUTF8 ("  \xe2\x96\xbe"), juce::Rectangle<int> (6, 0, 84, 28),
                        juce::Justification::centred, true);
        }
        int differing = 0;
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 96; ++x)
                differing += painted.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        return differing;
    };
    // The short name comes first as a control. It shows that chrome, font and position agree
    // exactly, so a difference for the long name can come from the way the text was shortened and
    // nothing else.
    ASSERT_EQ (differingPixels ("SYNTH"), 0) << "a name that fits";
    EXPECT_EQ (differingPixels ("Surge XT Synthesizer Deluxe"), 0)
        << "the tab's text is not its name and arrow shortened with an ellipsis";
}

// The tempo display's text field is its child for its whole life, hidden until a tempo is typed.
TEST (TempoDisplay, ItsTextFieldIsAHiddenChildFromTheStart)
{
    BpmDisplay display;
    // Checked on a display that has no size yet and has not been edited, so the field must come
    // from construction. Code that holds a pointer to it, as another test here does, can rely on
    // it from then on.
    ASSERT_EQ (display.getNumChildComponents (), 1) << "no text field until a tempo is typed";
    auto* field = dynamic_cast<juce::TextEditor*> (display.getChildComponent (0));
    ASSERT_NE (field, nullptr);
    EXPECT_FALSE (field->isVisible ());
}
