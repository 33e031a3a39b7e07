/*
 * Loads a SoundFont on the message thread and plays it from MIDI on the audio thread. A load
 * parses the stream into a fresh engine, configures it and swaps it into an atomic pointer; the
 * engine it replaces waits in a list until the block count shows that no block can still hold it.
 * Most setters store an atomic and raise one flag, which renderBlock takes at the start of a block
 * to update the engine's channels. Within a block, audio is rendered up to an event's position
 * before the event is applied. A table of held notes maps keys received to keys struck, which
 * glissando bending moves apart.
 */
#include "instruments/soundfont/SoundFontPlayer.h"
#include "base/BendRange.h"
#include "settings/RegularFile.h"

#include <cmath>

namespace quirkstave
{
namespace
{
/** Reads a font file piece by piece: the file's bytes are never held whole beside its samples. */
class FileSource final : public SoundFontByteSource
{
public:
    explicit FileSource (juce::InputStream& s) : stream (s), total ((uint64_t) s.getTotalLength ()) {}

    size_t read (void* dest, size_t n) override
    {
        // The stream takes an int count, so a larger request is cut to what an int holds and the
        // caller gets a partial read.
        const auto asked = std::min<size_t> (n, (size_t) std::numeric_limits<int>::max ());
        // Taken before the read, which moves the position. With 100 bytes left and 4096 asked,
        // getting 100 is a normal end of file, while getting 60 marks the read as failed.
        const auto there = bytesLeft ();
        const int got = stream.read (dest, (int) asked);
        const auto gotBytes = got > 0 ? (size_t) got : 0;
        shortRead = shortRead || gotBytes < std::min<uint64_t> (asked, there);
        return gotBytes;
    }
    bool skip (size_t n) override
    {
        // A skip past the end is refused without setting shortRead: the file was readable, its
        // contents just claim more than it has, so the load reports a bad font and not a read
        // error.
        if (n > bytesLeft ())
            return false;
        const bool moved = stream.setPosition (stream.getPosition () + (juce::int64) n);
        shortRead = shortRead || ! moved;
        return moved;
    }
    uint64_t bytesLeft () const override { return total - (uint64_t) stream.getPosition (); }

    /** A read or skip gave less than the file's size promised: the file could not be read whole. */
    bool readFailed () const noexcept { return shortRead; }

private:
    juce::InputStream& stream;
    uint64_t total;
    bool shortRead = false;
};

constexpr juce::int64 maxFontBytes = 1073741824; // 1 GiB, inclusive
} // namespace

SoundFontPlayer::SoundFontPlayer ()
{
    // Holds two channels one after the other, not interleaved; renderSpan relies on this size.
    scratch.assign (2 * (size_t) renderBlockSize, 0.0f);
}

SoundFontPlayer::~SoundFontPlayer ()
{
    // Frees the fonts without the block-count wait, so no renderBlock may be running by now.
    retiredFonts.clear ();
    delete engine.exchange (nullptr);
}

void SoundFontPlayer::prepareToPlay (double newRate, int blockSize)
{
    sampleRate = newRate > 0.0 ? newRate : 44100.0;
    // A floor of 64 frames, not a limit on the host's blocks: renderSpan splits longer ones into
    // pieces of this size.
    renderBlockSize = std::max (64, blockSize);
    scratch.assign (2 * (size_t) renderBlockSize, 0.0f);
    if (auto* e = engine.load ())
        configureEngine (*e);
}

double SoundFontPlayer::bendRange (int c) const noexcept
{
    // A manual range overrides both automatic ones. Otherwise channel 0 has its own range in mono
    // mode and the other channels use the MPE range.
    if (! bendAuto.load ())
        return manualBendRange.load ();
    if (monoMode.load () && c == 0)
        return monoBendRange.load ();
    return mpeBendRange.load ();
}

double SoundFontPlayer::incomingBend (int c) const noexcept
{
    // The wheel is 14 bits with its centre at 8192. With a range of 48, wheel 12288 gives 4096 /
    // 8192 * 48 = 24 semitones.
    return (channels[(size_t) c].wheel - 8192) / 8192.0 * bendRange (c);
}

int SoundFontPlayer::roundHalfEven (double x) noexcept
{
    return (int) std::nearbyint (x); // the default rounding mode rounds halves to even
}

// Works on an engine that is not being rendered: a fresh one before it is published, or the
// current one during prepareToPlay or an offline reset. The audio thread's counterpart is
// applySettings.
void SoundFontPlayer::configureEngine (SoundFontEngine& e)
{
    e.setOutput (sampleRate > 0.0 ? (double) (int) sampleRate : 44100.0, engineGainDb);
    for (int c = 0; c < 16; ++c)
        if (auto* ch = e.channel (c))
        {
            // The floor at 0 matters because a negative index would wrap to a large value in the
            // unsigned cast.
            ch->presetIndex = (uint16_t) std::max (0, selectedPreset.load ());
            const auto range = (float) bendRange (c);
            if (range != ch->pitchRange)
            {
                ch->pitchRange = range;
                // At the centre position the range does not affect pitch, so only a bent channel
                // needs new pitches.
                if (ch->wheel != 8192)
                    e.repitchChannel (c);
            }
        }
}

bool SoundFontPlayer::loadFont (const juce::File& file, juce::String& error)
{
    if (file == juce::File () || ! file.existsAsFile ())
    {
        error = "file not found";
        return false;
    }
    const auto size = file.getSize ();
    if (size <= 0 || size > maxFontBytes)
    {
        error = "file is empty or over 1 GB";
        return false;
    }
    // Only a regular file: a named pipe would block the open until something writes to it.
    const auto stream = openRegularFile (file);
    // The length is compared again after opening, since the file may have changed after its size
    // was checked.
    if (stream == nullptr || stream->getTotalLength () != size)
    {
        error = "cannot read file";
        return false;
    }
    return loadFontFrom (*stream, file, error);
}

// Publishes the new engine only after every check has passed, so a failed load leaves the current
// font playing and its names and preset count unchanged.
bool SoundFontPlayer::loadFontFrom (juce::InputStream& stream, const juce::File& file, juce::String& error)
{
    FileSource source (stream);
    auto fresh = SoundFontEngine::load (source);
    // The parse may stop early or pass over a short read; the file counts as read only once every
    // byte of it came in.
    std::vector<char> rest ((size_t) 1 << 16);
    while (! source.readFailed () && source.bytesLeft () > 0 && source.read (rest.data (), rest.size ()) > 0)
    {
    }
    // Tested before the null check: a short read can also make the parse fail, and the user should
    // then hear of the read error, not of a wrong format.
    if (source.readFailed ())
    {
        error = "cannot read file";
        return false;
    }
    if (fresh == nullptr)
    {
        error = "not a SoundFont 2 file (.sf2; compressed .sf3 is not supported)";
        return false;
    }
    if (fresh->presetCount () == 0)
    {
        error = "the font has no presets";
        return false;
    }
    if (! fresh->setVoicePoolSize (voicePoolSize))
    {
        error = "out of memory";
        return false;
    }
    // Built here, before publication, because the audio thread reads the table when it looks for a
    // matching point in another recording's loop.
    fresh->buildLoudnessTable ();
    presetCount = fresh->presetCount ();
    // An index from an earlier font or a saved setting may not exist here: preset 40 in a font of
    // 12 becomes 0, not 11.
    if (selectedPreset.load () < 0 || selectedPreset.load () >= presetCount.load ())
        selectedPreset = 0;
    configureEngine (*fresh);
    {
        const juce::SpinLock::ScopedLockType sl (storedPathLock);
        storedFilePath.clear ();
        loadedFilePath = file.getFullPathName ();
        fontName = file.getFileNameWithoutExtension ();
    }
    // Ownership passes from the unique_ptr to the atomic pointer. The release half of the exchange
    // makes the finished engine visible to renderBlock's acquire load, so all set-up must come
    // before this line.
    retireFont (engine.exchange (fresh.release (), std::memory_order_acq_rel));
    fontLoaded = true;
    markChanged ();
    return true;
}

void SoundFontPlayer::unloadFont ()
{
    retireFont (engine.exchange (nullptr, std::memory_order_acq_rel));
    fontLoaded = false;
    {
        // The stored path is not touched. A successful load has cleared it, so getSavedFilePath
        // gives an empty string after an unload unless setFilePath was called since.
        const juce::SpinLock::ScopedLockType sl (storedPathLock);
        loadedFilePath.clear ();
        fontName.clear ();
    }
    presetCount = 0;
}

// Takes ownership of the engine, which must already be out of the atomic pointer, and stamps it
// with the current block count. A null only triggers the clean-up of older ones.
void SoundFontPlayer::retireFont (SoundFontEngine* old)
{
    releaseRetiredFonts ();
    if (old != nullptr)
        retiredFonts.push_back (
            {std::unique_ptr<SoundFontEngine> (old), blockCounter.load (std::memory_order_acquire)});
}

// Fonts leave the list only when this runs and the count has moved on. While no blocks are
// rendered the count stands still and they stay.
void SoundFontPlayer::releaseRetiredFonts ()
{
    if (offlineHold.load () > 0)
        return;
    // A font retired at count 10 is freed from count 12 on. The block that may have loaded its
    // pointer has returned by then, because blocks run one after another.
    const auto now = blockCounter.load (std::memory_order_acquire);
    retiredFonts.erase (std::remove_if (retiredFonts.begin (), retiredFonts.end (),
                                        [now] (const Retired& r) { return r.atBlock + 2 <= now; }),
                        retiredFonts.end ());
}

void SoundFontPlayer::selectPreset (int index)
{
    const int count = presetCount.load ();
    // Without a font there is no upper limit to check against, so a non-negative index is kept as
    // it is and loadFontFrom checks it against the next font.
    selectedPreset = count > 0 ? std::clamp (index, 0, count - 1) : std::max (0, index);
    markChanged ();
}

void SoundFontPlayer::setLevelDb (float dB)
{
    // A value that is not finite becomes 0 dB. No change flag is needed, as renderBlock reads
    // targetGain in each block; -6 dB gives a gain of about 0.5.
    const float v = std::isfinite (dB) ? std::clamp (dB, -36.0f, 12.0f) : 0.0f;
    levelDb = v;
    targetGain = v <= -100.0f ? 0.0f : std::pow (10.0f, v / 20.0f);
}

// Like the setters below, this stores the value and raises the flag; the channels follow when
// applySettings runs at the start of a later block.
void SoundFontPlayer::setPressureToVolume (float depth)
{
    pressureToVolume = std::isfinite (depth) ? std::clamp (depth, 0.0f, 1.0f) : 0.0f;
    markChanged ();
}

void SoundFontPlayer::setBendAuto (bool on)
{
    bendAuto = on;
    markChanged ();
}

void SoundFontPlayer::setManualBendRange (double semitones)
{
    manualBendRange = std::isfinite (semitones) ? clampBendRange (semitones) : 2.0;
    markChanged ();
}

void SoundFontPlayer::setBendMode (int mode)
{
    bendMode = std::clamp (mode, 0, 2);
    markChanged ();
}

void SoundFontPlayer::setPitchMode (int mode)
{
    pitchMode = std::clamp (mode, 0, 1);
    markChanged ();
}

void SoundFontPlayer::setCrossfadeMs (float ms)
{
    crossfadeMs = std::isfinite (ms) ? std::clamp (ms, 50.0f, 300.0f) : 50.0f;
    markChanged ();
}

void SoundFontPlayer::setFilePath (const juce::String& path)
{
    const juce::SpinLock::ScopedLockType sl (storedPathLock);
    storedFilePath = path;
}

juce::String SoundFontPlayer::getFilePath () const
{
    const juce::SpinLock::ScopedLockType sl (storedPathLock);
    return storedFilePath;
}

juce::String SoundFontPlayer::getLoadedFilePath () const
{
    const juce::SpinLock::ScopedLockType sl (storedPathLock);
    return loadedFilePath;
}

juce::String SoundFontPlayer::getFontName () const
{
    const juce::SpinLock::ScopedLockType sl (storedPathLock);
    return fontName;
}

juce::String SoundFontPlayer::getSavedFilePath () const
{
    const juce::SpinLock::ScopedLockType sl (storedPathLock);
    return loadedFilePath.isNotEmpty () ? loadedFilePath : storedFilePath;
}

juce::StringArray SoundFontPlayer::getPresetNames () const
{
    juce::StringArray names;
    if (auto* e = engine.load ())
        for (int i = 0; i < e->presetCount (); ++i)
            names.add (juce::String (e->presetAt (i)->name));
    return names;
}

int SoundFontPlayer::getActiveVoiceCount () const noexcept
{
    auto* e = engine.load ();
    return e != nullptr ? e->activeVoiceCount () : 0;
}

void SoundFontPlayer::setPitchBendRange (double semitones) noexcept
{
    const double v = std::isfinite (semitones) ? clampBendRange (semitones) : 48.0;
    // The flag is raised only on a real change, so repeating the same range from the audio thread
    // does not cause applySettings to run again.
    if (v != mpeBendRange.load ())
    {
        mpeBendRange = v;
        markChanged ();
    }
}

void SoundFontPlayer::setMpeBendRange (double semitones, bool mono) noexcept
{
    const double v = std::isfinite (semitones) ? clampBendRange (semitones) : 12.0;
    if (v != monoBendRange.load () || mono != monoMode.load ())
    {
        monoBendRange = v;
        monoMode = mono;
        markChanged ();
    }
}

// Forgets the notes without sending note-offs. Wheel, volume, expression and pressure are kept,
// since they describe the controllers and not the notes.
void SoundFontPlayer::clearHeldNotes () noexcept
{
    for (auto& ch : channels)
    {
        ch.held.fill ({});
        ch.heldCount = 0;
        ch.noteOffset = 0;
        ch.roundedBend = 0;
    }
}

// Runs on the audio thread at the start of a block and changes only channels the engine already
// has.
void SoundFontPlayer::applySettings (SoundFontEngine& e, bool newEngine) noexcept
{
    // The held notes were struck on the previous engine; keeping them would let a glissando strike
    // them on the new one.
    if (newEngine)
        clearHeldNotes ();
    e.setSampleSwitching (pitchMode.load () == 1, std::max (crossfadeMs.load () * 0.001f, 0.005f));
    const int previousMode = activeBendMode;
    activeBendMode = bendMode.load ();
    const int preset = selectedPreset.load ();
    for (int c = 0; c < 16; ++c)
    {
        auto* ch = e.existingChannel (c);
        if (ch == nullptr)
            continue;
        if (preset != lastPreset || newEngine)
            ch->presetIndex = (uint16_t) std::max (0, preset);
        const auto range = (float) bendRange (c);
        if (range != ch->pitchRange)
        {
            ch->pitchRange = range;
            if (ch->wheel != 8192)
                e.repitchChannel (c);
        }
        // Rounds afresh on a mode change, because applyChannelBend would keep an old semitone
        // while the bend is within 0.65 of it.
        if (activeBendMode != previousMode)
            channels[(size_t) c].roundedBend = roundHalfEven (incomingBend (c));
        applyChannelBend (e, c);
        applyChannelGain (e, c);
    }
    lastPreset = preset;
}

void SoundFontPlayer::strike (SoundFontEngine& e, int c, Held& slot, int key) noexcept
{
    // The clamped key is stored so that the later note-off matches what was played: key 120 moved
    // up 12 is struck, and released, as 127.
    slot.struck = std::clamp (key, 0, 127);
    if (auto* ch = e.existingChannel (c))
    {
        // Must come before noteOn, which has no channel argument.
        e.setNextNoteChannel (c);
        e.noteOn (ch->presetIndex, slot.struck, slot.velocity);
    }
}

// Turns the incoming wheel into the engine's wheel. Mode 0 passes the bend on, mode 1 strikes held
// notes again at the new semitone, and mode 2 moves the pitch in whole semitones.
void SoundFontPlayer::applyChannelBend (SoundFontEngine& e, int c) noexcept
{
    auto& st = channels[(size_t) c];
    double b = incomingBend (c);
    // The 0.65 gives hysteresis, so a bend hovering halfway does not flutter. From 0, a bend of
    // 0.6 stays at 0 and 0.7 moves to 1; back at 0.4 it stays at 1, and 0.3 returns to 0.
    if (activeBendMode != 0 && std::abs (b - st.roundedBend) > 0.65)
        st.roundedBend = roundHalfEven (b);
    if (activeBendMode == 1 && st.noteOffset != st.roundedBend)
    {
        // Glissando: every held note is struck again at the new semitone.
        if (st.heldCount > 0)
            for (auto& slot : st.held)
                if (slot.note >= 0)
                {
                    e.noteOff (c, slot.struck);
                    strike (e, c, slot, slot.note + st.roundedBend);
                }
        st.noteOffset = st.roundedBend;
    }
    if (activeBendMode != 0)
        b = st.roundedBend;
    auto* ch = e.existingChannel (c);
    if (ch == nullptr)
        return;
    const double range = bendRange (c);
    // The offset already played as a different key is taken off the bend. In glissando nothing
    // remains and the wheel sits at 8192. After a change to smooth mode, notes struck 3 semitones
    // up with a bend of 3.2 get only the remaining 0.2.
    const int wheel = std::clamp ((int) std::lround ((b - st.noteOffset) / range * 8192.0) + 8192, 0, 16383);
    if (wheel != ch->wheel)
    {
        ch->wheel = (uint16_t) wheel;
        e.repitchChannel (c);
    }
}

void SoundFontPlayer::applyChannelGain (SoundFontEngine& e, int c) noexcept
{
    const auto& st = channels[(size_t) c];
    // Depth sets how far pressure can lower the gain: at depth 0.5, pressure 0.2 gives 1 - 0.8 *
    // 0.5 = 0.6, and at depth 0 it has no effect. Volume and expression are squared, so a
    // controller value of 64 gives about 0.25.
    const float gain = (1.0f - (1.0f - st.pressure) * pressureToVolume.load ()) * st.volume * st.volume * st.expression
                       * st.expression;
    e.setChannelGain (c, gain);
}

void SoundFontPlayer::handleMidiEvent (SoundFontEngine& e, const juce::uint8* raw, int size) noexcept
{
    // Drops system messages and data without a leading status byte. A missing data byte counts as
    // 0 further down.
    if (size < 1 || raw[0] >= 0xF0 || raw[0] < 0x80)
        return;
    const int c = raw[0] & 0x0F;
    auto& st = channels[(size_t) c];
    const int status = raw[0] & 0xF0;
    const int d1 = size > 1 ? raw[1] & 0x7F : 0;
    const int d2 = size > 2 ? raw[2] & 0x7F : 0;

    if (status == 0x90 && d2 > 0)
    {
        // With no key held, the bend is rounded directly, without hysteresis. This comes before
        // the strike because the key struck depends on noteOffset.
        if (st.heldCount == 0)
        {
            st.roundedBend = roundHalfEven (incomingBend (c));
            st.noteOffset = activeBendMode == 1 ? st.roundedBend : 0;
            applyChannelBend (e, c);
        }
        Held* slot = &st.held[(size_t) d1];
        // A repeated note-on for a held key reuses its slot and must not raise the count, as a
        // single note-off will lower it.
        if (slot->note != d1)
            ++st.heldCount;
        else if (activeBendMode == 1)
            e.noteOff (c, slot->struck); // a glissando re-strike would reach only the newer voice
        slot->note = d1;
        slot->velocity = d2;
        strike (e, c, *slot, d1 + st.noteOffset);
        return;
    }
    // A note-on with velocity 0 gets here too and counts as a note-off.
    if (status == 0x80 || status == 0x90)
    {
        // Releases the key recorded at the strike, not one worked out from the present offset. A
        // key without a slot, for example after an all-notes-off, is still passed on using the
        // offset.
        if (auto& h = st.held[(size_t) d1]; h.note == d1)
        {
            e.noteOff (c, h.struck);
            h = {};
            --st.heldCount;
        }
        else
            e.noteOff (c, std::clamp (d1 + st.noteOffset, 0, 127));
        return;
    }
    switch (status)
    {
        case 0xE0:
            // The low 7 bits come first: data bytes 0 and 96 give 96 * 128 = 12288.
            st.wheel = (d2 << 7) | d1;
            applyChannelBend (e, c);
            break;
        case 0xD0:
            st.pressure = d1 / 127.0f;
            applyChannelGain (e, c);
            break;
        case 0xB0:
            // Volume and expression are not forwarded to the engine; they are folded into the
            // channel gain together with pressure.
            if (d1 == 7 || d1 == 11)
            {
                (d1 == 7 ? st.volume : st.expression) = d2 / 127.0f;
                applyChannelGain (e, c);
            }
            else if (d1 == 10 || d1 == 64 || d1 == 120 || d1 == 123)
            {
                e.channelController (c, d1, d2);
                if (d1 == 120 || d1 == 123)
                {
                    // Without this, the next glissando step would strike again notes that were
                    // just silenced.
                    st.held.fill ({});
                    st.heldCount = 0;
                }
            }
            break;
        default:
            break; // poly pressure, program change: the preset is chosen only by selectPreset
    }
}

// The right channel starts n frames into the scratch buffer, so its place moves with the piece.
// For 150 frames and a size of 64 the pieces are 64, 64 and 22, the last with its right channel at
// 22.
void SoundFontPlayer::renderSpan (SoundFontEngine& e, juce::AudioBuffer<float>& audio, int from, int to) noexcept
{
    while (from < to)
    {
        const int n = std::min (to - from, renderBlockSize);
        e.render (scratch.data (), n);
        audio.copyFrom (0, from, scratch.data (), n);
        audio.copyFrom (1, from, scratch.data () + n, n);
        from += n;
    }
}

void SoundFontPlayer::renderBlock (juce::AudioBuffer<float>& audio, const juce::MidiBuffer& midi) noexcept
{
    audio.clear ();
    // Counted before the pointer is loaded and before the early return, so blocks without a font
    // also let retired ones be freed.
    blockCounter.fetch_add (1, std::memory_order_acq_rel);
    auto* e = engine.load (std::memory_order_acquire);
    const int length = audio.getNumSamples ();
    if (e == nullptr || audio.getNumChannels () < 2 || length == 0 || renderBlockSize <= 0
        || scratch.size () < 2 * (size_t) renderBlockSize)
        return;

    const bool newEngine = e != lastEngine;
    // The flag is cleared before the settings are read, so a change made meanwhile raises it again
    // for the next block.
    if (settingsChanged.exchange (false, std::memory_order_acq_rel) || newEngine)
    {
        applySettings (*e, newEngine);
        lastEngine = e;
    }

    int b = 0;
    for (const auto event : midi)
    {
        const int p = event.samplePosition;
        // b is the number of frames rendered so far. Events at 100 and 300 in a block of 512 give
        // spans 0-100, 100-300 and 300-512. An event beyond the block is applied after its last
        // frame, and one earlier than b is applied at b.
        if (p >= b)
        {
            const int to = std::min (p, length);
            if (to > b)
                renderSpan (*e, audio, b, to);
            b = std::max (b, to);
        }
        handleMidiEvent (*e, event.data, event.numBytes);
    }
    if (b < length)
        renderSpan (*e, audio, b, length);

    const float target = targetGain.load ();
    float* l = audio.getWritePointer (0);
    float* r = audio.getWritePointer (1);
    for (int i = 0; i < length; ++i)
    {
        // Moves 0.5 percent of the remaining way per sample, about 63 percent in 200 samples, so a
        // level change does not click.
        currentGain += (target - currentGain) * 0.005f;
        for (float* x : {l + i, r + i})
        {
            const float y = currentGain * *x;
            // Up to 0.8 the signal is unchanged. Above, tanh bends it towards 1.0, starting with
            // slope 0.2 * 5 = 1 so that the curve has no corner; 1.0 becomes about 0.95.
            const float a = std::abs (y);
            *x = a > 0.8f ? std::copysign (0.8f + 0.2f * std::tanh ((a - 0.8f) * 5.0f), y) : y;
        }
    }
}

void SoundFontPlayer::resetForOfflineRender ()
{
    auto* e = engine.load ();
    if (e == nullptr)
        return;
    // The voices are ended first, then rendered into the scratch buffer and discarded until none
    // is active. The loop is bounded at 400 passes of at most 256 frames.
    e->endSoundingVoicesQuickly ();
    e->dropChannels ();
    if (renderBlockSize > 0 && ! scratch.empty ())
        for (int i = 0; i < 400 && e->activeVoiceCount () > 0; ++i)
            e->render (scratch.data (), std::min (renderBlockSize, 256));
    // Puts preset and bend range back on the channels after dropChannels. The flag raised at the
    // end lets the next block restore wheel and gain.
    configureEngine (*e);
    for (auto& ch : channels)
        ch.volume = ch.expression = ch.pressure = 1.0f;
    clearHeldNotes ();
    markChanged ();
}
} // namespace quirkstave
