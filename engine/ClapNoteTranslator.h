#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <clap/events.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace quirkstave
{

/** Turns the block's outgoing MIDI (the engine's MPE or MonoBend stream) into CLAP events.

    While per-note output is active, every note leaves as a CLAP note with its own id and per-note
    expressions (tuning, pressure, brightness, pan); otherwise the messages pass through as CLAP MIDI
    events. Switching between the two silences what was sounding. Owned by the CLAP side of the
    processor; runs on the host's audio thread after the block. */
class ClapNoteTranslator
{
public:
    /** The processor's output settings, taken at the start of each translating call. */
    struct Settings
    {
        double mpeBendRange = 48.0;
        double masterBendRange = 2.0;
        double monoBendRange = 12.0;
        int outputMode = 0; // the stored "midiOutputMode" (see OutputMode)
        bool multiChannelOut = false;
    };

    static constexpr int maxNotesPerChannel = 16;

    /** Audio thread: pushes the events for one block through out->try_push.
        perNoteActive: the per-note mode is on (and the host takes CLAP notes);
        suspended: the processor is suspended (converting then sends nothing). */
    void addOutboundEventsToQueue (const clap_output_events_t* out, const juce::MidiBuffer& buffer, int sampleOffset,
                                   bool perNoteActive, bool suspended, const Settings& settings);

    // any thread: every translated note ends at the next call
    void requestRelease () noexcept { releaseRequest.store (true, std::memory_order_release); }

    // any thread: the notes sent as CLAP notes with their own expressions so far
    int getNotesSent () const noexcept { return notesSent.load (std::memory_order_relaxed); }

    // audio thread
    bool isConverting () const noexcept { return converting; }
    int getSoundingNoteCount (int channel) const noexcept;

private:
    struct Note
    {
        int32_t id = 0;
        int16_t key = 0;
    };

    struct Channel
    {
        double bend = 0.0, pressure = 0.0, brightness = 0.5, pan = 0.5;
        bool pressureSet = false, brightnessSet = false, panSet = false;
        std::array<Note, maxNotesPerChannel> notes{};
        int count = 0;
    };

    bool converting = false;
    std::atomic<bool> releaseRequest{false};
    std::atomic<int> notesSent{0}; // written by the audio thread
    int32_t nextNoteId = 0;
    Settings snapshot;
    std::array<Channel, 16> channels{};

    const clap_output_events_t* queue = nullptr;

    void translate (const uint8_t* data, int size, uint32_t time);
    void translateController (int c, int number, int value, const uint8_t* data, int size, uint32_t time);
    void translatePitchBend (int c, int value, uint32_t time);

    bool channelTakesExpression (int c) const noexcept;
    double masterTerm (int c) const noexcept;

    void endAllNotes (uint32_t time);
    void endChannelNotes (int c, uint32_t time);
    void removeNote (int c, int index);

    void pushMidi (const uint8_t* data, int size, uint32_t time);
    void pushNote (uint16_t type, int c, const Note& note, double velocity, uint32_t time);
    void pushExpression (int expressionId, int c, const Note& note, double value, uint32_t time);
    void pushToChannel (int expressionId, int c, double value, uint32_t time);
};

} // namespace quirkstave
