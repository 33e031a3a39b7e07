#pragma once

#include "sketch/SketchDocument.h"
#include "video/SyncTrace.h"
#include "video/VideoPlayer.h"
#include "video/VideoSyncPolicy.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace quirkstave
{

/** A floating window that plays one MP4 or MOV file locked to the roll's playhead, with the
    controls to align it, step it, mark it and trace its sync. It reaches the editor only through
    its host callbacks. Message thread throughout. */
class VideoWindow : public juce::DocumentWindow
{
public:
    using Palette = std::array<juce::uint32, 16>;
    static Palette defaultPalette ();

    struct RememberedVideo
    {
        juce::String path;
        double anchorBeat = 0.0, anchorSec = 0.0, fps = 0.0, timeOffset = 0.0;
        bool onTop = true;
        std::vector<VideoMarker> markers;
    };

    struct HostCallbacks
    {
        std::function<double ()> rollMarkerBeat;
        std::function<double ()> tempoBpm;
        std::function<void (double)> seekRoll;
        std::function<void ()> storeRememberedVideo;
        std::function<void ()> closeWindow;
        std::function<Palette ()> palette;
        std::function<juce::StringArray ()> diagnosticLines;
        std::function<void (const juce::String&)> showNotice;
    };

    class Content;

    VideoWindow (const RememberedVideo& remembered, HostCallbacks callbacks);
    ~VideoWindow () override;
    void closeButtonPressed () override;

    /** Opens path; the error text, empty on success. */
    juce::String openPlayer (const juce::String& path);
    void unloadVideo ();
    void syncStep (double beat, bool playing);
    void holdStep ();
    double currentVideoTime ();
    double videoDuration () const;
    double videoTimeToBeat (double t) const;
    int clockCode () const;
    void fitToVideo ();
    void addMarker (double t, const juce::String& label);
    bool removeMarker (int index);
    void toggleSyncTrace (bool on);
    void exportSyncTrace ();
    Palette palette () const;
    double frameDuration () const noexcept { return video.fps > 0.0 ? 1.0 / video.fps : 1.0 / 30.0; }
    double bpm () const;
    /** Clears the policy's memory of the last targets so that the next step seeks. */
    void requestResync ();
    /** Calls the store callback unless suppressPersist is set. */
    void persist ();
    void applyOnTop ();
    /** Where the trace files go (the application data folder when empty). */
    juce::File traceFolder;

    RememberedVideo video;
    HostCallbacks host;
    bool loaded = false, fitDone = false, suppressPersist = false, policyArmed = false;
    double fitScale = 0.5;
    double pendingSeekTarget = VideoSyncPolicy::none;
    int edge = 0;
    double lastReadoutRefresh = 0.0;
    juce::String clockLabel;
    VideoSyncPolicy policy;
    SyncTrace trace;
    Content* content = nullptr; // owned by the document window

private:
    void traceState (int state, double beat, bool playing, double now);
    struct EngineSample
    {
        bool paused = false, ended = false, seeking = false;
        int readyState = -1;
        std::array<std::uint16_t, 10> events{};
    };
    EngineSample sampleEngine (double now, float& costMs);
    void traceStep (const VideoSyncInput& in, const VideoSyncDecision& d, const EngineSample& sample, float costMs,
                    double beat);
    void resetSyncState ();
    void startWaveJob ();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoWindow)
};

/** The window's content: header and bottom bar of flat buttons around the picture, the timeline
    strip with the audio envelope, anchor and markers, and the readout box. */
class VideoWindow::Content : public juce::Component
{
public:
    class ChromeButton : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        ChromeButton ();
        void mouseEnter (const juce::MouseEvent&) override { repaint (); }
        void mouseExit (const juce::MouseEvent&) override { repaint (); }
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        std::function<void ()> onClick;
        std::function<Palette ()> paletteSource;
        std::function<juce::Path (juce::Rectangle<float>)> icon;
        juce::String label;
        bool active = false;
        float fontHeight = 11.5f;
    };

    struct WaveJob
    {
        std::atomic<bool> cancel{false};
    };

    explicit Content (VideoWindow& owner);
    ~Content () override;

    void resized () override;
    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged () override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    void updateFpsLabel ();
    void updateReadout ();
    void stepFrame (int direction);
    void shiftAlignment (int frames);
    void anchorFrameToPlayhead ();
    void alignmentEdited ();
    void dragAnchorTo (int x);
    void scrubTo (const juce::MouseEvent& e);
    bool hitAnchorHandle (juce::Point<int> p);
    void chooseVideoFile (bool locating);
    void attachVideoSurface ();
    void placeVideoSurface ();
    void cancelWaveJob ();
    void applyWaveResult (int generation, std::vector<float> peaks, double duration, const juce::String& error,
                          double fps);
    void paintTimelineStrip (juce::Graphics& g, juce::Rectangle<int> area, const Palette& p);
    /** The frame-rate menu's result (0 dismissed). */
    void chooseFrameRate (int id);
    void toggleFit ();
    void toggleOnTop ();
    void toggleMute ();
    /** The display refresh: takes a new frame and repaints what moves. */
    void displayRefresh ();

    VideoWindow& owner;
    VideoPlayerWin player;
    juce::String statusText;
    std::vector<float> wavePeaks;
    double probedDuration = 0.0;
    juce::String waveError;
    std::weak_ptr<WaveJob> waveJob;
    int waveGeneration = 0;
    bool anchorHovered = false, anchorDragging = false;
    juce::Rectangle<int> videoArea, stripArea, infoArea, fileLabelArea;
    /** Where the picture is drawn (the fitted rectangle in videoArea), and the last frame. */
    juce::Rectangle<int> surfaceArea;
    juce::Image frame;
    ChromeButton load, remembered, locate, unload, stepBack, stepForward, mark, alignEarlier, alignLater,
        frameToPlayhead, frameRate, fit, onTop, mute;
    int fpsChoice = 0;

    juce::String stateText, timecodeText, frameText;
    juce::StringArray readoutItems;
    juce::String traceText;
    double traceTextTime = 0.0;
    bool lastReady = false, lastSurfaceShown = false, lastLoaded = false;
    double lastScale = 0.0;
    juce::String lastPath;
    juce::uint32 lastBackground = 0;
    int lastEdge = 0;
    struct Placement
    {
        juce::Rectangle<int> physical;
        int nativeWidth = 0, nativeHeight = 0;
        bool shown = false;
        bool operator== (const Placement& o) const
        {
            return physical == o.physical && nativeWidth == o.nativeWidth && nativeHeight == o.nativeHeight
                   && shown == o.shown;
        }
    };
    std::optional<Placement> lastPlacement;
    std::shared_ptr<juce::FileChooser> chooser;
    /** Tests answer the choosers here instead of a dialog. */
    std::function<void (bool locating, std::function<void (const juce::File&)>)> chooseFileForTest;

private:
    void addChromeButton (ChromeButton& b, const juce::String& text, const juce::String& tip,
                          std::function<void ()> action);
    void showAnchorMenu ();
    void showMarkerMenu (int index);
    void showDiagnosticsMenu ();
    juce::VBlankAttachment vblank;
    JUCE_DECLARE_WEAK_REFERENCEABLE (Content)
};

/** The text after the last slash (or backslash) of path. */
juce::String videoFileName (const juce::String& path);
/** "25 fps", "29.970 fps". */
juce::String fpsText (double fps);
/** "%02d:%02d:%02d.%03d" of t seconds. */
juce::String videoTimecode (double t);

} // namespace quirkstave
