/*
 * Connects the editor's video window to the sketch and to the transport. The video's path,
 * alignment and markers exist twice, in the window and in the sketch's values, and are copied
 * between the two under valuesLock. On each tick the transport, roll marker and host cursor are
 * gathered into one input, a plain function picks the beat from it, and the window then holds or
 * syncs to that beat. Callbacks given to the window reach the editor through a SafePointer, since
 * they can be called after it has gone.
 */
#include "gui/editor/EditorVideo.h"
#include "gui/roll/PianoRollEditor.h"

#include "appearance/RulerText.h"
#include "appearance/Theme.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/WindowReport.h"
#include "model/Arrangement.h"
#include "model/ThreadContract.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/QuirkstavePlayHead.h"
#include "processor/RollHost.h"
#include "processor/SketchDocumentState.h"
#include "processor/TransportAndPreview.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"

namespace quirkstave
{
namespace
{

using Safe = juce::Component::SafePointer<QuirkstaveAudioProcessorEditor>;

// Brightness here is the largest of red, green and blue, not perceived lightness: pure blue counts
// as light. A grey of 128 is light (128/255 = 0.502), one of 127 is dark.
bool light (juce::Colour c)
{
    return c.getBrightness () > 0.5f;
}

// All fields go over under one lock, so a reader holding valuesLock can't pair one video's path
// with another's alignment.
void storeInto (QuirkstaveAudioProcessor& p, const VideoWindow::RememberedVideo& v)
{
    const juce::ScopedLock sl (p.sketchDoc.valuesLock);
    auto& r = p.sketchDoc.values;
    r.videoPath = v.path;
    r.videoAnchorBeat = v.anchorBeat;
    r.videoAnchorSec = v.anchorSec;
    r.videoFps = v.fps;
    r.videoTimeOffset = v.timeOffset;
    r.videoOnTop = v.onTop;
    p.sketchDoc.videoMarkers = v.markers;
}

// For closing from a callback the window itself makes: its code may still be on the stack, so the
// deletion waits for a later message. The caller's pointer is empty at once, so the next tick
// already sees no window. The lambda takes a raw pointer because callAsync needs a copyable
// function.
void deleteLater (std::unique_ptr<VideoWindow> window)
{
    if (window == nullptr)
        return;
    auto* raw = window.release ();
    juce::MessageManager::callAsync ([raw] { delete raw; });
}

} // namespace

// Made on first use and then shared by all callers. Until a host position has been read,
// lastHostPosition is NaN.
EditorVideoState& QuirkstaveAudioProcessorEditor::videoState ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (videoStatePtr == nullptr)
        videoStatePtr = std::make_unique<EditorVideoState> ();
    return *videoStatePtr;
}

// The window finds colours by index, so the order of the slots is a contract with it. Values are
// ARGB.
VideoWindow::Palette themeVideoPalette ()
{
    const auto& theme = Theme::get ();
    const auto& skin = theme.currentSkin ();
    const auto background = juce::Colour (skin.background);
    const bool lightBackground = light (background);
    VideoWindow::Palette p{};
    p[0] = skin.background;
    p[1] = skin.headerBg;
    p[2] = theme.raisedBackground ().getARGB ();
    // A skin's button colour of 0 means it has none; the fallback then follows the lightness of
    // the background.
    p[3] = skin.buttonBg != 0 ? skin.buttonBg : (lightBackground ? 0xffe2e8f0 : 0xff0a0e18);
    p[4] = lightBackground ? 0xff111111 : 0xfff1f5f9;
    p[5] = lightBackground ? 0xff555555 : 0xffb0bec5;
    p[6] = skin.accent;
    p[7] = skin.playColor;
    p[8] = 0xfff87171;
    p[9] = skin.buttonBg != 0 ? skin.buttonBg : 0xe0080c14;
    p[10] = theme.buttonBorderColour (juce::Colour (0xf0040810)).getARGB ();
    // A faint overlay that must contrast with the button: translucent black on a light one,
    // translucent white on a dark one or when the skin sets none.
    p[11] = skin.buttonBg != 0 ? (light (juce::Colour (skin.buttonBg)) ? 0x10000000 : 0x15ffffff) : 0x15ffffff;
    p[12] = skin.isToolbarLight () ? 0x33000000 : 0xff475569;
    p[13] = skin.rulerBackground ().getARGB ();
    p[14] = rulerTextColour ().getARGB ();
    p[15] = skin.playheadColor;
    return p;
}

// Callbacks that need the editor test the pointer first and answer with a neutral value without
// it: beat 0, 120 bpm, no report lines.
VideoWindow::HostCallbacks makeVideoHostCallbacks (QuirkstaveAudioProcessorEditor& editor)
{
    Safe safe (&editor);
    VideoWindow::HostCallbacks h;
    h.rollMarkerBeat = [safe] { return safe != nullptr ? safe->getPianoRoll ().playheadMarker : 0.0; };
    h.tempoBpm = [safe]
    { return safe != nullptr ? safe->getProcessor ().getParts ().getRollHost ().tempoBpm () : 120.0; };
    h.seekRoll = [safe] (double beat)
    {
        if (safe == nullptr)
            return;
        auto& p = safe->getProcessor ();
        // While a transport plays, the video takes its beat from there and not from the marker, so
        // a seek is ignored.
        if (p.getTransportAndPreview ().isPlaying () || p.getParts ().getRollHost ().isHostPlaying ())
            return;
        safe->getPianoRoll ().playheadMarker = std::max (beat, 0.0);
        // Makes the marker the stopped clock again. With the flag left set, a seek to beat 8 with
        // the host cursor at 12 (start bar 1) would be overruled by 12 on the next tick.
        safe->videoState ().hostCursorMoved = false;
        safe->getPianoRoll ().repaint ();
    };
    h.storeRememberedVideo = [safe]
    {
        // The state holds no window until showVideoWindow has finished making it, nor after
        // closeWindow has moved it out; the sketch then keeps its values.
        if (safe == nullptr || safe->videoState ().window == nullptr)
            return;
        storeInto (safe->getProcessor (), safe->videoState ().window->video);
    };
    h.closeWindow = [safe]
    {
        if (safe != nullptr)
            deleteLater (std::move (safe->videoState ().window));
    };
    h.palette = [] { return themeVideoPalette (); };
    h.diagnosticLines = [safe] { return safe != nullptr ? buildSystemReport (safe) : juce::StringArray (); };
    h.showNotice = [safe] (const juce::String& text)
    {
        if (safe != nullptr)
            safe->getPianoRoll ().showToast (text, 6000);
    };
    return h;
}

// Returns a copy with the path relocated; the sketch's own path stays as stored. The lock covers
// only the copying, so the path lookup runs without it.
VideoWindow::RememberedVideo readRememberedVideo (QuirkstaveAudioProcessorEditor& editor)
{
    auto& p = editor.getProcessor ();
    VideoWindow::RememberedVideo v;
    {
        const juce::ScopedLock sl (p.sketchDoc.valuesLock);
        const auto& r = p.sketchDoc.values;
        v.path = r.videoPath;
        v.anchorBeat = r.videoAnchorBeat;
        v.anchorSec = r.videoAnchorSec;
        v.fps = r.videoFps;
        v.timeOffset = r.videoTimeOffset;
        v.onTop = r.videoOnTop;
        v.markers = p.sketchDoc.videoMarkers;
    }
    if (v.path.isNotEmpty ())
        v.path = relocateLegacyPath (v.path);
    return v;
}

// An open window counts even when no video is loaded in it.
bool hasVideo (QuirkstaveAudioProcessorEditor& editor)
{
    if (editor.videoState ().window != nullptr)
        return true;
    auto& p = editor.getProcessor ();
    const juce::ScopedLock sl (p.sketchDoc.valuesLock);
    return p.sketchDoc.values.videoPath.isNotEmpty ();
}

// With import set this only asks for a file and returns. The answer arrives later in the callback,
// which calls this function again without import to get a window and then loads the file into it.
void showVideoWindow (QuirkstaveAudioProcessorEditor& editor, bool import)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    editor.noteRequest (import ? "showVideoWindow import" : "showVideoWindow");
    auto& state = editor.videoState ();
    if (import)
    {
        Safe safe (&editor);
        auto opened = [safe] (const juce::File& file)
        {
            // By now the editor may have closed, or the chooser may have been dismissed, which
            // gives an empty File.
            if (safe == nullptr || file == juce::File () || ! file.existsAsFile ())
                return;
            showVideoWindow (*safe, false);
            auto& w = *safe->videoState ().window;
            // Markers belong to a file: importing the same one again keeps them, another drops
            // them. The test has to come before openPlayer, while the path is still the earlier
            // video's.
            if (w.video.path != file.getFullPathName ())
                w.video.markers.clear ();
            // Alignment starts over on every import, also for the same file.
            w.video.fps = w.video.anchorBeat = w.video.anchorSec = 0.0;
            const auto error = w.openPlayer (file.getFullPathName ());
            if (error.isNotEmpty ())
                safe->getPianoRoll ().showNotice ("Could not open " + file.getFileName (), error, 0.0f);
        };
        // When set, this stands in for the chooser and gets the same callback.
        if (editor.chooseVideoForTest)
            return editor.chooseVideoForTest (opened);
        auto chooser = std::make_shared<juce::FileChooser> ("Import Video", userVideosFolder (), "*.mp4;*.mov;*.m4v");
        // launchAsync returns at once, so the callback holds the shared pointer; without it the
        // chooser would be destroyed on return.
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [chooser, opened] (const juce::FileChooser& fc) { opened (fc.getResult ()); });
        return;
    }
    if (state.window == nullptr)
    {
        auto window = std::make_unique<VideoWindow> (readRememberedVideo (editor), makeVideoHostCallbacks (editor));
        window->fitScale = 0.5;
        // The clip's own sound plays on the standalone program's device; a plug-in, whose host owns
        // its sound, opens the system's output for it once the user unmutes the video.
        auto& player = window->content->player;
        player.soundDevice = editor.getStandaloneDevices ();
        player.opensOwnSoundDevice = player.soundDevice == nullptr;
        state.window = std::move (window);
    }
    auto& w = *state.window;
    if (w.isMinimised ())
        w.setMinimised (false);
    w.toFront (true);
}

// Destroys the window before returning, so code running inside the window has to use the
// closeWindow callback instead, which defers it.
void closeVideoWindow (QuirkstaveAudioProcessorEditor& editor, bool forget)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& state = editor.videoState ();
    if (state.window != nullptr)
    {
        if (forget)
        {
            auto& w = *state.window;
            w.unloadVideo ();
            // The window's own copy is emptied while the state still holds the window, because
            // storeRememberedVideo reads it from there.
            w.video.path = {};
            w.content->updateReadout ();
            w.persist ();
        }
        state.window.reset ();
    }
    if (forget)
    {
        // Also covers a sketch that remembers a video with no window open. Markers are not touched
        // here; the next import clears them, as the remembered path is then empty.
        auto& p = editor.getProcessor ();
        const juce::ScopedLock sl (p.sketchDoc.valuesLock);
        auto& r = p.sketchDoc.values;
        r.videoPath = {};
        r.videoAnchorBeat = r.videoAnchorSec = r.videoFps = 0.0;
    }
}

// The sketch wins over the window: its record replaces the window's, and an empty path closes the
// window.
void pollVideoWindow (QuirkstaveAudioProcessorEditor& editor)
{
    auto& state = editor.videoState ();
    if (state.window == nullptr)
        return;
    const auto r = readRememberedVideo (editor);
    if (r.path.isEmpty ())
    {
        state.window.reset ();
        return;
    }
    auto& w = *state.window;
    // Put back to its earlier value at the end rather than to false, so a caller that had already
    // raised it keeps it.
    const auto saved = w.suppressPersist;
    w.suppressPersist = true;
    // Has to be compared before the assignment below, which makes both paths equal. The same video
    // with a new alignment stays loaded.
    const bool changed = w.video.path != r.path;
    w.video = r;
    w.requestResync ();
    w.pendingSeekTarget = VideoSyncPolicy::none;
    if (changed && w.loaded)
        w.unloadVideo ();
    w.content->updateFpsLabel ();
    w.applyOnTop ();
    w.content->updateReadout ();
    w.suppressPersist = saved;
}

// The first case that fits wins: playing song, playing transport, stopped standalone, host cursor,
// roll marker. It reads nothing but its input.
VideoClock chooseVideoClock (const VideoClockInput& in)
{
    VideoClock c;
    c.beat = in.rollMarker;
    const bool transportPlays = in.ownPlaying || in.hostPlaying;
    // The roll's transport beat: in a plug-in it already carries the start bar and the sketch's loop.
    const auto transportBeat = in.ownBeat;
    if (in.songMode && transportPlays)
    {
        // The video belongs to the pattern: it shows the pattern's own beat, as the roll does.
        const bool sounding = in.patternBeat.has_value ();
        // When the pattern is silent the beat falls back to the roll marker, but hold tells
        // videoTick not to sync to it.
        c.hold = ! sounding;
        c.playing = sounding;
        c.beat = sounding ? *in.patternBeat : in.rollMarker;
        c.label = sounding ? "playlist" : "playlist (pattern silent)";
        return c;
    }
    if (transportPlays)
    {
        c.beat = transportBeat;
        c.playing = true;
        // The standalone application follows its own transport without naming a clock.
        c.label = in.plugin ? "roll" : "";
        return c;
    }
    if (! in.plugin)
        return c;
    c.label = "roll marker";
    if (in.hasHostPosition)
    {
        if (in.hostCursorMoved)
        {
            // Turns the host's position into the roll's: with start bar 5 and 4 beats per bar,
            // host beat 20 becomes 20 - 16 = 4. Host beat 10 would give -6, before the roll
            // begins, so the marker is used.
            const double shifted = in.hostPosition - (in.hostStartBar - 1.0) * in.beatsPerBar;
            c.beat = shifted >= 0.0 ? shifted : in.rollMarker;
            c.label = "DAW cursor";
        }
        else
        {
            c.label = "roll marker (DAW cursor idle)";
        }
    }
    return c;
}

// Readings are compared only while stopped. The first merely replaces the NaN; a later one that
// differs by more than 1e-6 beats sets the flag, which stays set until seekRoll clears it.
// Positions passed during playback aren't stored: last stopped at 4 and now stopped at 12 counts
// as moved.
std::optional<double> followHostCursor (QuirkstaveAudioProcessorEditor& editor)
{
    auto& state = editor.videoState ();
    auto& p = editor.getProcessor ();
    std::optional<double> hostPosition;
    if (p.getParts ().getRollHost ().isPlugin ())
        hostPosition = p.getParts ().getRollHost ().hostPositionBeats ();
    if (hostPosition && ! p.getTransportAndPreview ().isPlaying () && ! p.getParts ().getRollHost ().isHostPlaying ())
    {
        if (! std::isnan (state.lastHostPosition) && std::abs (*hostPosition - state.lastHostPosition) > 1e-6)
            state.hostCursorMoved = true;
        state.lastHostPosition = *hostPosition;
    }
    return hostPosition;
}

bool videoTick (QuirkstaveAudioProcessorEditor& editor)
{
    auto& state = editor.videoState ();
    auto& p = editor.getProcessor ();
    // The host's cursor counts as moved from the window's opening on, whether or not a video
    // window is up yet.
    const auto hostPosition = followHostCursor (editor);
    if (state.window == nullptr)
        return false;
    auto& w = *state.window;
    const auto tickEntry = juce::Time::getMillisecondCounterHiRes () / 1000.0;
    const bool ownPlaying = p.getTransportAndPreview ().isPlaying (),
               hostPlaying = p.getParts ().getRollHost ().isHostPlaying ();
    // Read once and used for both the roll's beat and the pattern's, so the two describe the same
    // moment.
    const auto ownBeat = p.getParts ().getOwnPlayHead ().position.load ();
    w.trace.tickEntry = tickEntry;
    w.trace.beatRead = juce::Time::getMillisecondCounterHiRes () / 1000.0;
    VideoClockInput in;
    in.plugin = p.getParts ().getRollHost ().isPlugin ();
    in.ownPlaying = ownPlaying;
    in.hostPlaying = hostPlaying;
    in.songMode = editor.isSongMode ();
    in.ownBeat = ownBeat;
    in.rollMarker = editor.getPianoRoll ().playheadMarker;
    in.hostStartBar = juce::jmax (1.0, p.getParts ().getSketchSettings ().loopStartBar.load ());
    const auto [numerator, denominator] = p.getTimeSignature ();
    // Beats are quarter notes: 6/8 gives 6 * 4 / 8 = 3 per bar. The lower limit of 1 prevents a
    // division by zero.
    in.beatsPerBar = (double) numerator * 4.0 / (double) juce::jmax (1, denominator);
    in.hasHostPosition = hostPosition.has_value ();
    in.hostPosition = hostPosition.value_or (0.0);
    in.hostCursorMoved = state.hostCursorMoved;
    if (in.songMode && (ownPlaying || hostPlaying))
        in.patternBeat = editor.getTick ().songPatternBeat (ownBeat);
    const auto clock = chooseVideoClock (in);
    const auto& label = clock.label;
    // The readout is refreshed only when the clock's name changes, not on every tick.
    if (label != w.clockLabel)
    {
        w.clockLabel = label;
        w.content->updateReadout ();
    }
    if (clock.hold)
        w.holdStep ();
    else
        w.syncStep (clock.beat, clock.playing);
    return true;
}

} // namespace quirkstave
