#pragma once

#include "processor/HostTransportPosition.h"
#include "processor/PreviewRunFlag.h"
#include "processor/TransportSnapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace quirkstave
{

/** Where one block lies on the timeline, as the transport worked it out. Plain value; audio thread. */
struct BlockRange
{
    double start = 0.0, length = 0.0;           // what the notes render, play offset included
    double blockStart = 0.0, blockLength = 0.0; // where the block itself lies
    bool playing = false;
    bool split = false;
    double loopStart = 0.0, loopEnd = 0.0;
    int splitSample = 0;
    double beatLength = 1.0;
    bool preview = false; // the own transport plays a preview
};

/** Who started a preview; ids outside these stay ids, they name no kind. */
enum class PreviewId : int
{
    toolHear = 0,      // the Hear of tool dialogs and of the editor
    chordAudition = 1, // chord auditions in the roll
    reserved = 2,
    extensionHear = 3 // the Hear of an extension tool
};

/** The processor's own transport (play button, "play_trigger", previews), the preview run it may
    play, the sketch's loop and time signature, and the block-to-block state with which the audio
    thread follows either the host or the own transport.

    Threads: the own transport, the preview run and the time signature are atomics any thread may
    use, lock-free. The loop values are written by the message thread and read by the audio thread
    through a sequence counter (TransportSnapshot). advance() and the block state are the audio
    thread's alone. */
class TransportAndPreview
{
public:
    //============================================================================== own transport
    /** Plays from the beat; clears a stop that was asked and not yet taken. Any thread. */
    void start (double fromBeat) noexcept
    {
        stopRequest = false;
        position = fromBeat;
        playing = true;
    }
    /** Stops and asks the next block to end what sounds. Any thread. */
    void stop () noexcept
    {
        playing = false;
        stopRequest = true;
    }
    bool isPlaying () const noexcept { return playing.load (); }               // any thread
    double getPosition () const noexcept { return position.load (); }          // any thread
    const std::atomic<bool>& playingFlag () const noexcept { return playing; } // any thread, read only

    void requestPanic () noexcept { panicRequest = true; }                      // any thread
    void requestStop () noexcept { stopRequest = true; }                        // any thread
    bool takePanicRequest () noexcept { return panicRequest.exchange (false); } // audio thread
    bool takeStopRequest () noexcept { return stopRequest.exchange (false); }   // audio thread
    bool isStopRequested () const noexcept { return stopRequest.load (); }      // any thread

    //============================================================================== previews
    bool isPreviewActive () const noexcept { return previewActive.load (); }         // any thread
    int getPreviewGeneration () const noexcept { return previewGeneration.load (); } // any thread
    int getPreviewId () const noexcept { return previewId.load (); }                 // any thread
    /** Ends the preview run (its notes end with the transport's stop). Any thread. */
    void endPreview () noexcept { previewActive.clear (); }
    /** A preview with an id from first to last runs on the own transport. Any thread. */
    bool isPreviewPlaying (PreviewId first, PreviewId last) const noexcept
    {
        const int id = previewId.load ();
        return previewActive.load () && id >= (int) first && id <= (int) last && playing.load ();
    }
    /** What a preview start does once its notes are in place: the span, the id, a new start
        count, and the own transport playing from the span's start. Message thread. */
    void startPreviewRun (double start, double end, bool loop, int id) noexcept;
    /** What a block does when the own transport reaches a one-shot preview's end: ends the preview
        of that start count and stops the transport. A preview stopped or started since keeps the
        transport: the claim fails, or, for a start that lands right after the claim, the
        transport plays on. afterClaim runs between the claim and the stop; a block passes
        nothing, a caller that plays the message thread there passes its start. Audio thread. */
    template <typename AfterClaim>
    void endPreviewRun (int run, AfterClaim&& afterClaim) noexcept
    {
        if (! previewActive.endIfStartedAs (run))
            return;
        afterClaim ();
        stop ();
        // A start since the claim may have set the transport playing before this stop.
        if (previewGeneration.load () != run && previewActive.load ())
            playing = true;
    }
    void endPreviewRun (int run) noexcept
    {
        endPreviewRun (run, [] {});
    }

    /** Moves the running preview's span; the transport plays on. Message thread. */
    void setPreviewSpan (double start, double end) noexcept
    {
        previewStart = start;
        previewEnd = end;
    }

    //============================================================================== loop and metre
    TransportSnapshot& getLoop () noexcept { return loop; }          // see TransportSnapshot for its threads
    std::pair<int, int> getTimeSignature () const noexcept;          // any thread
    void setTimeSignature (int numerator, int denominator) noexcept; // any thread; each clamped to 1..32
    double getBeatsPerBar () const noexcept;                         // any thread

    //============================================================================== the block (audio thread)
    /** Something that moves the own transport in place of the sketch's loop while it owns it
        (trigger playback). Audio thread. */
    struct Follower
    {
        virtual ~Follower () = default;
        virtual bool ownsTransport () const noexcept = 0;
        /** The position after the block; false leaves it to the loop. */
        virtual bool advanceOwn (double& next, bool& wrapped) noexcept = 0;
        /** The loop a block that crosses its end splits at; false for none. */
        virtual bool ownLoop (double& loopStart, double& loopEnd) const noexcept = 0;
    };

    /** Everything the transport follows in a block. */
    struct BlockInputs
    {
        Follower* follower = nullptr;
        bool triggerPlayback = false; // the keys play on the own transport alone
        double sampleRate = 44100.0;
        double tempo = 120.0;                // the sketch's, unless the host gives one
        juce::AudioPlayHead* host = nullptr; // asked once, after the own transport was read
        TransportSnapshot::Values loop;
        double loopCount = 0.0, loopStartBar = 1.0;
        int playOffsetMs = 0;
        bool stateSelected = false;      // a stored state is chosen by "state_select"
        bool stateSwitchWaiting = false; // this block plays edit notes until a state's switch point
    };
    /** Works out where this block lies and moves the own transport on. Sets resyncWanted when the
        engine has to resync. Audio thread. */
    BlockRange advance (const BlockInputs& in, int numSamples) noexcept;

    /** The block state advance() leaves for the rest of the block and the next one. Audio thread. */
    bool wasPlaying () const noexcept { return previousPlaying; }    // the last advanced block played
    bool restarted () const noexcept { return restartFlag; }         // it jumped back or wrapped
    bool nearBarLine () const noexcept { return nextBarFlag; }       // it ends at or just before a bar line
    bool stopTailSounding () const noexcept { return stopTail > 0; } // hosted plug-ins still ring out
    bool resyncWanted () const noexcept { return resyncFlag; }
    double getBlockTempo () const noexcept { return blockTempo; } // the host's when it gave one
    bool hostGaveTempo () const noexcept { return hostTempo; }
    bool isHostPlaying () const noexcept { return hostPlaying; }
    using HostPosition = HostTransportPosition;
    /** The own position as an atomic a recorder reads at its first block. Any thread. */
    const std::atomic<double>& getPositionSource () const noexcept { return position; }
    /** The host plays looping and its loop comes round before any loop of the sketch's own. Any thread. */
    bool isHostLoopInCharge () const noexcept { return hostLoopGoverns.load (std::memory_order_relaxed); }
    /** Where playback last started, in beats; -1 before it first did. Any thread. */
    double getPlayStartBeat () const noexcept { return playStartView.load (std::memory_order_relaxed); }
    HostPosition getHostPosition () const noexcept // any thread
    {
        const double beats = hostPositionBeats.load (std::memory_order_relaxed);
        if (! std::isfinite (beats))
            return {};
        return {true, beats};
    }

private:
    std::atomic<bool> playing{false};
    std::atomic<double> position{0.0};
    std::atomic<bool> panicRequest{false}, stopRequest{false};

    PreviewRunFlag previewActive;
    std::atomic<int> previewId{0};
    // One word, so a reader never pairs one block's "valid" with another block's beats; NaN while
    // the host gives no position.
    std::atomic<double> hostPositionBeats{std::numeric_limits<double>::quiet_NaN ()};
    std::atomic<int> previewGeneration{0}, previewLoop{0}; // starts so far; non-zero while it loops
    std::atomic<double> previewStart{0.0}, previewEnd{0.0};

    TransportSnapshot loop;
    std::atomic<unsigned> timeSignature{(4u << 16) | 4u};

    // Audio thread.
    bool previousPlaying = false;
    bool ownRendered = false; // the last block played from the own transport's position
    int stopTail = 0;
    double playStartPosition = 0.0;
    std::atomic<double> playStartView{-1.0};  // written by the audio thread, read by any
    std::atomic<bool> hostLoopGoverns{false}; // written by the audio thread, read by any
    bool wrappedFlag = false;
    bool wrappedSincePlay = false; // a loop pass has ended since playback started
    bool nextBarFlag = false, restartFlag = false, resyncFlag = false;
    double previousRenderStart = -1.0, previousRenderEnd = -1.0;
    int lastPlayOffsetMs = 0;
    double blockTempo = 120.0;
    bool hostTempo = false, hostPlaying = false;
};

} // namespace quirkstave
