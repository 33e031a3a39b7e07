// The built standalone program as a new user meets it, on an X server of the
// test's own.
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TempHome.h"
#include "tests/support/XScreen.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xlibint.h> // the resource-id mask: which client made a window

#include <cmath>
#include <optional>
#include <set>

namespace
{
using namespace quirkstave::test;
using Seen = EditorOnScreen;

Seen look (XScreen& screen, const ScreenWindow& window, const juce::String& name)
{
    return readEditorPicture (screen.screenshot ("standalone-first-use-" + name).file, window.inside);
}

template <typename Condition>
std::optional<Seen> lookUntil (XScreen& screen, const ScreenWindow& window, const juce::String& name, int milliseconds,
                               Condition condition)
{
    const auto end = juce::Time::getMillisecondCounter () + (juce::uint32) milliseconds;
    do
    {
        auto seen = look (screen, window, name);
        if (condition (seen))
            return seen;
        juce::Thread::sleep (200);
    } while (juce::Time::getMillisecondCounter () < end);
    return std::nullopt;
}

/** Every top-level window created or mapped on a screen while it watches, by
   the X client that made it (the high bits of a window's id name its client).
 */
class TopLevelWatch
{
public:
    explicit TopLevelWatch (const juce::String& displayName) : display (XOpenDisplay (displayName.toRawUTF8 ()))
    {
        if (display == nullptr)
            return;
        XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
        XSync (display, False);
    }
    ~TopLevelWatch ()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    TopLevelWatch (const TopLevelWatch&) = delete;
    TopLevelWatch& operator= (const TopLevelWatch&) = delete;

    bool watching () const noexcept { return display != nullptr; }

    juce::uint64 clientOf (juce::uint64 window) const { return window & ~(juce::uint64) display->resource_mask; }

    /** Reads what arrived so far. */
    void collect ()
    {
        XSync (display, False);
        while (XPending (display) > 0)
        {
            XEvent e;
            XNextEvent (display, &e);
            if (e.type == CreateNotify)
                created.insert ((juce::uint64) e.xcreatewindow.window);
            else if (e.type == MapNotify)
                mapped.insert ((juce::uint64) e.xmap.window);
        }
    }

    /** The windows of the events seen whose client is none of these. Under a
       window manager a program's own window is mapped inside its frame; the
       screen sees the frame mapped, or an unframed window (a pop-up) of the
       program itself. */
    std::set<juce::uint64> madeByOthers (const std::set<juce::uint64>& events, std::set<juce::uint64> clients) const
    {
        std::set<juce::uint64> out;
        for (auto w : events)
            if (clients.count (clientOf (w)) == 0)
                out.insert (w);
        return out;
    }

    std::set<juce::uint64> created, mapped;

private:
    Display* display = nullptr;
};

juce::uint64 windowManagerWindow (XScreen& screen)
{
    const auto check = screen.tool ({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
    return check ? (juce::uint64) check->fromLastOccurrenceOf ("#", false, false).trim ().getHexValue64 () : 0;
}

juce::String hexList (const std::set<juce::uint64>& windows)
{
    juce::StringArray out;
    for (auto w : windows)
        out.add ("0x" + juce::String::toHexString ((juce::int64) w));
    return out.joinIntoString (" ");
}
} // namespace

// A file manager opening a sketch while the program runs starts the program
// again with the path. That start hands the path to the running window, which
// asks what to open, and ends without making or mapping a window of its own.
TEST (StandaloneHandOffWindow, ASecondStartWithASketchHandsItOverWithoutAWindow)
{
    if (! screenToolsPresent ({"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xprop"}))
        GTEST_SKIP () << "needs Xvfb, openbox, xdotool, xwininfo, xprop, "
                         "ImageMagick and tesseract";
    const juce::ScopedJuceInitialiser_GUI gui; // for the processor that writes the sketch
    const TempHome home;
    XScreen screen (home.path ());
    ASSERT_TRUE (screen.ready ()) << screen.missing ();
    const auto program = builtStandaloneApp ().getFullPathName ();

    const auto sketch = home.path ().getChildFile ("My Songs/song.qv");
    {
        quirkstave::QuirkstaveAudioProcessor writer;
        juce::MemoryBlock state;
        writer.getStateInformation (state);
        ASSERT_TRUE (sketch.getParentDirectory ().createDirectory ());
        ASSERT_TRUE (sketch.replaceWithData (state.getData (), state.getSize ()));
    }

    TopLevelWatch watch (screen.displayName ());
    ASSERT_TRUE (watch.watching ());
    const auto wm = windowManagerWindow (screen);
    ASSERT_NE (wm, 0u);

    Started running ({program}, screen.environment (), home.path ().getChildFile ("running.log"));
    ASSERT_TRUE (running.started ());
    const auto window = screen.waitForWindow ("^Quirkstave$", running, 60000);
    ASSERT_TRUE (window.has_value ()) << "the running program shows its window";
    const auto asking = [] (const Seen& s) { return findPhrase (s.screen, "Open", "Sketch").has_value (); };
    ASSERT_FALSE (asking (look (screen, *window, "before")));
    watch.collect ();
    // What the watch must see of a program that does map a window: the running
    // one's.
    const std::set<juce::uint64> known{watch.clientOf (window->id), watch.clientOf (wm)};
    EXPECT_EQ (watch.created.count (window->id), 1u)
        << "the watch sees the running program make its window: " << hexList (watch.created);
    watch.created.clear ();
    watch.mapped.clear ();

    {
        Started second ({program, sketch.getFullPathName ()}, screen.environment (),
                        home.path ().getChildFile ("second.log"));
        ASSERT_TRUE (second.started ());
        EXPECT_EQ (second.waitForExit (30000), std::optional<int> (0)) << "the second start ends by itself";
    }
    const auto asked = lookUntil (screen, *window, "handed-over", 20000, asking);
    EXPECT_TRUE (asked.has_value ()) << "the running window asks what to open; seen: "
                                     << look (screen, *window, "handed-over").describe ();
    watch.collect ();

    EXPECT_EQ (hexList (watch.madeByOthers (watch.created, known)), "") << "windows the second start made";
    EXPECT_EQ (hexList (watch.madeByOthers (watch.mapped, known)), "") << "windows the second start mapped";
    EXPECT_TRUE (running.isRunning ());
}

namespace
{
/** A JACK server of the test's own on a dummy clock: the sound card a fresh
 * machine has not got. */
class SoundServer
{
public:
    explicit SoundServer (const juce::File& folder)
        : name ("quirkstave-first-use-" + juce::String ((int) getpid ())),
          server ({"/usr/bin/jackd", "-n", name, "-r", "-d", "dummy", "-r", "44100", "-p", "512"}, {},
                  folder.getChildFile ("jackd.log"))
    {
        for (int waited = 0; server.isRunning () && waited < 10000; waited += 100)
        {
            const auto ports = runTool ({"/usr/bin/env", "JACK_DEFAULT_SERVER=" + name, "/usr/bin/jack_lsp"}, 5000);
            if (ports && ports->contains ("system:playback_1"))
            {
                running = true;
                break;
            }
            juce::Thread::sleep (100);
        }
    }

    // A server that is killed keeps its place in the machine's table of JACK servers, which has
    // eight: it is given all the time it takes to leave by itself.
    ~SoundServer () { server.stop (20000); }
    SoundServer (const SoundServer&) = delete;
    SoundServer& operator= (const SoundServer&) = delete;

    bool ready () const noexcept { return running; }
    juce::String environment () const { return "JACK_DEFAULT_SERVER=" + name; }

    /** Whether a client's output port is there (the program opened the device).
     */
    bool hasPort (const juce::String& port) const
    {
        const auto ports = runTool ({"/usr/bin/env", environment (), "/usr/bin/jack_lsp"}, 5000);
        return ports && ports->contains (port);
    }

    /** Starts recording the ports into a WAV file for the seconds given. */
    std::unique_ptr<Started> record (const juce::StringArray& ports, const juce::File& wav, int seconds) const
    {
        juce::StringArray args{"/usr/bin/jack_rec", "-f", wav.getFullPathName (), "-d", juce::String (seconds)};
        args.addArray (ports);
        return std::make_unique<Started> (args, juce::StringArray{environment ()},
                                          wav.getSiblingFile (wav.getFileNameWithoutExtension () + ".log"));
    }

private:
    juce::String name;
    Started server;
    bool running = false;
};

int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed () - b.getRed ()) + std::abs (a.getGreen () - b.getGreen ())
           + std::abs (a.getBlue () - b.getBlue ());
}

/** The piano keys down the roll's left edge, one per row: white keys light,
 * black keys dark. */
struct KeyRows
{
    int top = 0;         // the top edge of the first row under the header
    float rowHeight = 0; // measured over twelve rows
};

std::optional<KeyRows> keyRows (const juce::Image& shot, juce::Rectangle<int> inside)
{
    const int x = inside.getX () + 3;
    std::vector<std::pair<int, int>> dark; // runs of dark keys between light ones: start, length
    int firstLight = -1, runStart = -1;
    bool wasLight = false;
    for (int y = inside.getY (); y < inside.getBottom (); ++y)
    {
        const float b = shot.getPixelAt (x, y).getBrightness ();
        const bool light = b > 0.75f, isDark = b < 0.3f;
        if (light && firstLight < 0 && y > inside.getY () + 40)
            firstLight = y;
        if (firstLight < 0)
            continue;
        if (isDark && wasLight)
            runStart = y;
        if (light && runStart >= 0)
        {
            dark.emplace_back (runStart, y - runStart);
            runStart = -1;
        }
        if (light)
            wasLight = true;
        else if (isDark)
            wasLight = false;
    }
    if (firstLight < 0 || dark.size () < 6)
        return std::nullopt;
    // Five black keys later the pattern is an octave, twelve rows, further down.
    return KeyRows{firstLight, (float) (dark[5].first - dark[0].first) / 12.0f};
}

/** The rows' top and bottom of the vertical run of changed pixels through (x,
 * y). */
juce::Range<int> changedRun (const juce::Image& before, const juce::Image& after, int x, int y)
{
    const auto changed = [&] (int py) { return distance (before.getPixelAt (x, py), after.getPixelAt (x, py)) > 60; };
    if (! changed (y))
        return {};
    int top = y, bottom = y;
    while (top > 0 && changed (top - 1))
        --top;
    while (bottom + 1 < after.getHeight () && changed (bottom + 1))
        ++bottom;
    return {top, bottom + 1};
}

/** The energy of one frequency in a stretch of samples (Goertzel). */
double energyAt (const float* samples, int count, double frequency, double rate)
{
    const double k = 2.0 * std::cos (juce::MathConstants<double>::twoPi * frequency / rate);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double s0 = samples[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

/** What a recording holds at its loudest: the level, and how strongly pitch
   `note` rings there against its neighbours a semitone away. */
struct Heard
{
    float level = 0.0f;
    double againstNeighbours = 0.0;
};

Heard listen (const juce::File& wav, int note)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (wav.createInputStream ().release (), true));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples (), 0, true, true);
    const int window = (int) (reader->sampleRate * 0.25);
    Heard best;
    int loudest = -1;
    for (int start = 0; start + window <= audio.getNumSamples (); start += window / 2)
    {
        const float rms = audio.getRMSLevel (0, start, window);
        if (rms > best.level)
        {
            best.level = rms;
            loudest = start;
        }
    }
    if (loudest < 0)
        return best;
    const auto* samples = audio.getReadPointer (0, loudest);
    const auto hz = [] (int n) { return 440.0 * std::pow (2.0, (n - 69) / 12.0); };
    const double at = energyAt (samples, window, hz (note), reader->sampleRate);
    const double beside = juce::jmax (energyAt (samples, window, hz (note - 1), reader->sampleRate),
                                      energyAt (samples, window, hz (note + 1), reader->sampleRate));
    best.againstNeighbours = at / juce::jmax (beside, 1e-12);
    return best;
}

/** Where the Quick Start help draws its close box: on the title's line, right
   of the last header button ("ALL SHORTCUTS", read off the picture), up to the
   panel's edge. Empty when the button's label is not read. */
juce::Rectangle<int> closeBoxBand (const juce::File& picture, juce::Rectangle<int> title, juce::Rectangle<int> inside)
{
    const auto strip = juce::Rectangle<int>::leftTopRightBottom (title.getRight (), title.getY () - 12,
                                                                 inside.getRight (), title.getBottom () + 12);
    for (const auto& word : readAreaWords (picture, strip, 3))
        if (word.text.startsWith ("SHORTC"))
            return juce::Rectangle<int>::leftTopRightBottom (word.box.getRight () + 4, strip.getY (),
                                                             juce::jmin (word.box.getRight () + 80, inside.getRight ()),
                                                             strip.getBottom ());
    return {};
}

/** The bounds of what is drawn in an area of the dark panel: pixels brighter
   than its fills and outlines (a button's outline is 0xff334155, the close mark
   0xff64748b). */
juce::Rectangle<int> markIn (const juce::Image& shot, juce::Rectangle<int> area, int& count)
{
    count = 0;
    juce::Rectangle<int> mark;
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
            if (shot.getPixelAt (x, y).getBrightness () > 0.42f)
            {
                mark = count++ == 0 ? juce::Rectangle<int> (x, y, 1, 1)
                                    : mark.getUnion (juce::Rectangle<int> (x, y, 1, 1));
            }
    return mark;
}
} // namespace

// A new user's first minute, from an empty home folder: the output-mode
// question answered with its card, the Quick Start help over the roll's lower
// right closed with its own close box, and a note placed with one click, drawn
// as tall as its row at the view a new roll opens with and heard when the
// transport plays it.
TEST (StandaloneFirstUseWindow, FromTheOutputQuestionToAHeardNote)
{
    if (! screenToolsPresent ({"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xwininfo", "/usr/bin/xprop",
                               "/usr/bin/jackd", "/usr/bin/jack_lsp", "/usr/bin/jack_rec"}))
        GTEST_SKIP () << "needs Xvfb, openbox, xdotool, xwininfo, xprop, "
                         "ImageMagick, tesseract and JACK";
    const juce::ScopedJuceInitialiser_GUI gui; // for reading the pictures and the recording
    const TempHome home;
    XScreen screen (home.path ());
    ASSERT_TRUE (screen.ready ()) << screen.missing ();
    const SoundServer sound (home.path ());
    ASSERT_TRUE (sound.ready ()) << "no JACK server: "
                                 << home.path ().getChildFile ("jackd.log").loadFileAsString ().substring (0, 200);
    const auto shots = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots");

    auto environment = screen.environment ();
    environment.add (sound.environment ());
    Started app ({builtStandaloneApp ().getFullPathName ()}, environment, home.path ().getChildFile ("app.log"));
    ASSERT_TRUE (app.started ());
    const auto window = screen.waitForWindow ("^Quirkstave$", app, 60000);
    ASSERT_TRUE (window.has_value ()) << "the program shows a framed window";
    const auto away = juce::Point<int> (4, 4); // the pointer off the window, where it hovers nothing

    // The output mode: the MPE card's button, as it reads.
    const auto asked = lookUntil (screen, *window, "asked", 30000, [] (const Seen& s) { return s.chooserShowing (); });
    ASSERT_TRUE (asked.has_value ()) << "a fresh home asks for the output mode; seen: "
                                     << look (screen, *window, "asked").describe ();
    const auto selectMpe = findPhrase (asked->screen, "Select", "MPE");
    ASSERT_TRUE (selectMpe.has_value ()) << asked->describe ();
    ASSERT_TRUE (screen.click (selectMpe->getCentre ()));
    ASSERT_TRUE (screen.moveTo (away));

    // The Quick Start help comes by itself once the question has gone, over the
    // roll's lower right.
    const auto quickStart = [] (const Seen& s) { return findPhrase (s.screen, "Quick", "Start"); };
    const auto helped =
        lookUntil (screen, *window, "help", 15000,
                   [&] (const Seen& s) { return ! s.chooserShowing () && quickStart (s).has_value (); });
    ASSERT_TRUE (helped.has_value ()) << "the help shows at start while \"Show on Startup\" is on; seen: "
                                      << look (screen, *window, "help").describe ();
    EXPECT_TRUE (helped->pillShowsMpe ()) << helped->describe ();
    const auto title = *quickStart (*helped);
    EXPECT_GT (title.getY (), window->inside.getCentreY ()) << "in the lower half: " << title.toString ();
    EXPECT_GT (title.getX (), window->inside.getX () + window->inside.getWidth () / 3) << title.toString ();
    const auto footer = juce::Rectangle<int>::leftTopRightBottom (
        title.getX () - 40, title.getBottom (), window->inside.getRight (), window->inside.getBottom ());
    const auto footerWords = readAreaWords (shots.getChildFile ("standalone-first-use-help.png"), footer, 3);
    EXPECT_TRUE (findPhrase (footerWords, "Show", "on").has_value ())
        << "the startup switch reads: " << wordsAsText (footerWords);

    // Its close box: something a user can see right of the header buttons,
    // clicked there.
    const auto helpShot = screen.screenshot ("standalone-first-use-help-pixels");
    ASSERT_TRUE (helpShot.image.isValid ());
    const auto band = closeBoxBand (helpShot.file, title, window->inside);
    ASSERT_FALSE (band.isEmpty ()) << "the help's last header button reads";
    int markPixels = 0;
    const auto mark = markIn (helpShot.image, band, markPixels);
    ASSERT_GE (markPixels, 12) << "the close box shows a mark in " << band.toString ();
    ASSERT_TRUE (screen.click (mark.getCentre ()));
    ASSERT_TRUE (screen.moveTo (away));
    const auto closed = lookUntil (screen, *window, "help-closed", 10000,
                                   [&] (const Seen& s) { return ! quickStart (s).has_value (); });
    ASSERT_TRUE (closed.has_value ()) << "its close box closes the help; seen: "
                                      << look (screen, *window, "help-closed").describe ();
    ASSERT_FALSE (findPhrase (closed->screen, "QUIRKSTAVE", "SHORTCUTS").has_value ())
        << "the click was the close box's, not the shortcuts button's";

    // The roll at a new instance's view: rows a hand can aim at, pitch 72 twelve
    // rows under the top.
    juce::Thread::sleep (300);
    const auto before = screen.screenshot ("standalone-first-use-empty").image;
    ASSERT_TRUE (before.isValid ());
    const auto rows = keyRows (before, window->inside);
    ASSERT_TRUE (rows.has_value ()) << "the keys down the roll's left edge are seen";
    EXPECT_GT (rows->rowHeight, 12.0f) << "about 25 rows fill the roll";
    const auto at = juce::Point<int> (window->inside.getX () + window->inside.getWidth () / 5,
                                      rows->top + (int) (12.5f * rows->rowHeight));

    const auto recording = home.path ().getChildFile ("played.wav");
    ASSERT_TRUE (sound.hasPort ("Quirkstave:out_1")) << "the program plays into the JACK server";
    ASSERT_TRUE (screen.click (at));
    ASSERT_TRUE (screen.moveTo (away));
    juce::Thread::sleep (500);
    const auto after = screen.screenshot ("standalone-first-use-note").image;
    ASSERT_TRUE (after.isValid ());
    // The note starts on the grid line nearest the click: its body is the tallest
    // change beside it.
    juce::Range<int> body;
    for (int x = at.x - (int) (2 * rows->rowHeight); x <= at.x + (int) (2 * rows->rowHeight); ++x)
        if (const auto run = changedRun (before, after, x, at.y); run.getLength () > body.getLength ())
            body = run;
    EXPECT_GE ((float) body.getLength (), 0.7f * rows->rowHeight)
        << "the note is a bar of its row's height, not a line: " << body.getLength () << " px in a row of "
        << rows->rowHeight;
    EXPECT_LE ((float) body.getLength (), rows->rowHeight + 2.0f) << "and stays in its row";

    // Space plays from the start; the note, five beats or so in, sounds at
    // pitch 72.
    auto recorder = sound.record ({"Quirkstave:out_1", "Quirkstave:out_2"}, recording, 6);
    ASSERT_TRUE (recorder->started ());
    juce::Thread::sleep (300);
    ASSERT_TRUE (screen.key ("space"));
    EXPECT_TRUE (recorder->waitForExit (15000).has_value ());
    ASSERT_TRUE (screen.key ("space"));
    const auto heard = listen (recording, 72);
    EXPECT_GT (heard.level, 0.01f) << "the note is heard";
    EXPECT_GT (heard.againstNeighbours, 4.0) << "at the pitch of the row clicked";

    // Closed as a user closes it, the program leaves the sound server before the server goes.
    const auto framed = screen.findWindow ("^Quirkstave$", 0, true);
    ASSERT_TRUE (framed.has_value ());
    ASSERT_TRUE (screen.click (framed->closeButton ()));
    EXPECT_EQ (app.waitForExit (20000), std::optional<int> (0)) << "the window's close button ends the program";
}
