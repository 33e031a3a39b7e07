/*
 * Turns the MIDI of armed, playing blocks into finished notes with their expression curves. On the
 * audio thread, process first follows held keys, then opens, cuts or closes voices as the
 * transport starts, wraps or stops, and then feeds the messages to the voices and the lane list. A
 * closed voice hands its moved curves to the sink inside the note, so it needs fresh storage
 * before it records again. The message thread supplies that storage through rings, guided by
 * counts stored at the end of each block. The drawn view crosses back under a sequence counter.
 */
#include "processor/Recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

namespace quirkstave
{

namespace
{
// Pitch points keep their value in p and the other curves in v; hiding that here lets one set of
// templates serve both curve types.
template <typename Curve>
double valueOf (const Curve& c, std::size_t i) noexcept
{
    if constexpr (std::is_same_v<Curve, PitchCurve>)
        return c[i].p;
    else
        return c[i].v;
}

template <typename Curve>
void setValue (Curve& c, std::size_t i, double v) noexcept
{
    if constexpr (std::is_same_v<Curve, PitchCurve>)
        c[i].p = v;
    else
        c[i].v = v;
}

// Thins the curve if it is full, then starts it, moves its last point, adds a point or ignores the
// value. The halving comes first, so the emplace_back calls below find room within the reserved
// capacity.
template <typename Curve>
void appendPoint (Curve& curve, double beat, double value, double minSpacing, double minChange, int limit) noexcept
{
    if (curve.capacity () < 2)
        return; // no storage was handed over: nothing is recorded rather than allocated
    if ((int) curve.size () > std::min (limit, Recorder::curveCap) || curve.size () >= curve.capacity ())
    {
        // Keeps the even indices: five points 0 to 4 become 0, 2 and 4. The first point survives,
        // so the curve still begins where the voice did, while an even-sized curve loses its last
        // point.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < curve.size (); i += 2)
            curve[kept++] = curve[i];
        curve.resize (kept);
    }
    if (curve.empty ())
    {
        // The first point is stored whatever the spacing and change limits are, which gives the
        // later tests a point to measure from.
        curve.emplace_back ();
        curve.back ().t = beat;
        setValue (curve, 0, value);
        return;
    }
    const auto last = curve.size () - 1;
    const double lastBeat = curve[last].t, lastValue = valueOf (curve, last);
    // Points within 0.003 beat of the one before the last collapse into the last. Measured from
    // the last point itself, a stream denser than that (1 kHz at 120 bpm) would only ever move
    // the last point and keep two points of a whole take.
    if (curve.size () >= 2 && beat - curve[last - 1].t < 0.003)
    {
        curve[last].t = beat;
        setValue (curve, last, value);
        return;
    }
    // Either enough time or enough change is sufficient. With limits 0.015 and 0.02, a value 0.01
    // beat later that moved by 0.01 is ignored, while one that moved by 0.03 at the same beat is
    // kept.
    if (beat - lastBeat >= minSpacing || std::abs (value - lastValue) >= minChange)
    {
        curve.emplace_back ();
        curve.back ().t = beat;
        setValue (curve, curve.size () - 1, value);
    }
}

template <typename Curve, typename Test>
bool anyPoint (const Curve& c, Test test) noexcept
{
    for (std::size_t i = 0; i < c.size (); ++i)
        if (test (valueOf (c, i)))
            return true;
    return false;
}

// Rebases beats to positions in the note: with start 4 and length 2, a point at beat 5 becomes
// 0.5. Points outside the note land on 0 or 1. The length must be above zero, which
// copyCurvesToNote checks before it calls this.
template <typename Curve>
void moveInto (Curve& from, Curve& to, double start, double length) noexcept
{
    for (auto& p : from)
        p.t = std::clamp ((p.t - start) / length, 0.0, 1.0);
    to.swap (from); // the note's empty curve stays behind in the voice
}

template <typename Curve>
double lastValueOr (const Curve& c, double fallback) noexcept
{
    return c.empty () ? fallback : valueOf (c, c.size () - 1);
}

// A note-on status with velocity 0 is a note-off in MIDI, so this test and isNoteOff never both
// accept one message.
bool isNoteOn (const juce::uint8* d, int n) noexcept
{
    return n >= 3 && (d[0] & 0xf0) == 0x90 && d[2] > 0;
}
bool isNoteOff (const juce::uint8* d, int n) noexcept
{
    return n >= 3 && ((d[0] & 0xf0) == 0x80 || ((d[0] & 0xf0) == 0x90 && d[2] == 0));
}
} // namespace

//==============================================================================
void Recorder::LiveVoice::reset () noexcept
{
    active = false;
    channel = note = 0;
    velocity = 100;
    start = baseOffset = 0.0;
    pitch.clear ();
    pressure.clear ();
    slide.clear ();
    pan.clear ();
}

void Recorder::appendCurvePoint (AutomationCurve& curve, double beat, double value, double minSpacing, double minChange,
                                 int limit) noexcept
{
    appendPoint (curve, beat, value, minSpacing, minChange, limit);
}

void Recorder::appendCurvePoint (PitchCurve& curve, double beat, double value, double minSpacing, double minChange,
                                 int limit) noexcept
{
    appendPoint (curve, beat, value, minSpacing, minChange, limit);
}

Recorder::Recorder () noexcept = default;

// A curve that never leaves its rest value is not copied, so the note stays plain and the storage
// stays with the voice. Rest is 0 for pitch and pressure and 0.5 for slide and pan. The three
// value curves also set a flag in the note; pitch sets none.
void Recorder::copyCurvesToNote (LiveVoice& v, NoteData& note, double length, bool pitch, bool pressure, bool slide,
                                 bool pan) noexcept
{
    // Positions are found by dividing by the length, so a note without length gets no curves.
    if (length <= 0.0)
        return;
    const auto off = [] (double centre, double margin)
    { return [centre, margin] (double x) { return std::abs (x - centre) > margin; }; };
    if (pitch && anyPoint (v.pitch, off (0.0, 0.005)))
        moveInto (v.pitch, note.PP, v.start, length);
    if (pressure && anyPoint (v.pressure, [] (double x) { return x > 0.01; }))
    {
        moveInto (v.pressure, note.PressP, v.start, length);
        note.prEd = true;
    }
    if (slide && anyPoint (v.slide, off (0.5, 0.01)))
    {
        moveInto (v.slide, note.SlideP, v.start, length);
        note.slEd = true;
    }
    if (pan && anyPoint (v.pan, off (0.5, 0.01)))
    {
        moveInto (v.pan, note.PanP, v.start, length);
        note.paEd = true;
    }
}

//==============================================================================
void Recorder::prepare ()
{
    topUp ();
    prepared = true;
}

namespace
{
/** Fills ring up to count curves with room for capacity points, taking spent ones first. */
template <typename Curve, typename Ring, typename Spent>
void fill (Ring& ring, int count, std::size_t capacity, Spent* spent)
{
    // Stops at count or when the ring takes no more. A spent curve already has its room, so
    // reserve runs only when none is waiting or no spent ring was given.
    while ((int) ring.size () < count)
    {
        Curve c;
        if (spent == nullptr || ! spent->pop (c))
            c.reserve (capacity);
        c.clear ();
        if (! ring.push (std::move (c)))
            break;
    }
}
} // namespace

// Runs on the message thread, where allocating and freeing are allowed. The starting pools are
// filled first so that they can reuse spent curves; what is left over is dropped afterwards.
void Recorder::topUp ()
{
    // Enough for every voice to start and to restart once at a loop wrap; the starting room a
    // grown curve gave back comes round again.
    fill<PitchCurve> (pitchPool, 2 * numVoices, (std::size_t) startCapacity, &spentPitch);
    // Three value curves per voice, twice over: 6 * 32 = 192, against 64 for pitch.
    fill<AutomationCurve> (valuePool, 6 * numVoices, (std::size_t) startCapacity, &spentValue);
    PitchCurve p;
    // Emptying the ring also makes places for the block: append swaps in a full-size curve only if
    // the old one can be handed back here.
    while (spentPitch.pop (p))
        p = {};
    AutomationCurve a;
    while (spentValue.pop (a))
        a = {};
    // Full-size room: a few curves always, and one more for each curve that asked for it.
    const int pitchWanted = fullPitchCurves + pitchCurvesNearingRoom.load (std::memory_order_relaxed);
    // The count is a hint, so relaxed order is enough. With 5 value curves past the asking point,
    // 24 + 5 = 29 full-size curves are kept ready. The ring's capacity bounds the result below.
    const int valueWanted = fullValueCurves + valueCurvesNearingRoom.load (std::memory_order_relaxed);
    fill<PitchCurve> (fullPitchPool, std::min (pitchWanted, fullPitchPool.capacity ()), (std::size_t) curveCapacity,
                      (decltype (&spentPitch)) nullptr);
    // A bare nullptr would not let the template deduce the type of the spent ring, hence the cast.
    fill<AutomationCurve> (fullValuePool, std::min (valueWanted, fullValuePool.capacity ()),
                           (std::size_t) curveCapacity, (decltype (&spentValue)) nullptr);
}

// Moves a curve that has filled its starting room into a full-size one, then appends. A starting
// curve of capacity 2050 has room for 2048 points, the two spare places being kept for the append
// that crosses the limit.
template <typename Curve, typename Full, typename Spent>
void Recorder::append (Curve& curve, Full& full, Spent& spent, double beat, double value, double minSpacing,
                       double minChange, int limit) noexcept
{
    const int room = (int) curve.capacity () - 2;
    const bool small = curve.capacity () < (std::size_t) curveCapacity && curve.capacity () >= 2;
    if (small && (int) curve.size () >= room)
    {
        // The room given back waits for the message thread; with no place for it the curve halves
        // instead, so nothing is ever freed here.
        Curve grown;
        // The place in spent is checked before the pop, because a full-size curve taken out could
        // not be put back from this side. This thread alone pushes to spent, so the place is still
        // there at the push below.
        if ((int) spent.size () < spent.capacity () && full.pop (grown))
        {
            // The full-size capacity exceeds the size of a starting curve, so the copy needs no
            // allocation.
            grown.assign (curve.begin (), curve.end ());
            curve.swap (grown);
            grown.clear ();
            spent.push (std::move (grown));
        }
        else
        {
            halvedEarly.fetch_add (1, std::memory_order_relaxed);
        }
    }
    // The capacity is read again because the swap may have changed it. A curve that moved gets the
    // full limit; one that did not halves once it holds more than 2048 points, so 2049 become 1025
    // before the new point is added.
    appendCurvePoint (curve, beat, value, minSpacing, minChange,
                      small && curve.capacity () < (std::size_t) curveCapacity ? std::min (limit, room) : limit);
}

void Recorder::appendPitch (LiveVoice& v, double beat, double value, double minSpacing, double minChange) noexcept
{
    append (v.pitch, fullPitchPool, spentPitch, beat, value, minSpacing, minChange, v.limit (0));
}

void Recorder::appendValue (AutomationCurve& c, int limit, double beat, double value, double minSpacing,
                            double minChange) noexcept
{
    append (c, fullValuePool, spentValue, beat, value, minSpacing, minChange, limit);
}

// Copies at most maxLaneTargets entries under the lock. The block never waits for it: if it finds
// the lock taken, it works on with the list it copied earlier.
void Recorder::setLaneTargets (const LaneTarget* targets, int count) noexcept
{
    const juce::SpinLock::ScopedLockType sl (laneLock);
    sharedTargetCount = std::clamp (count, 0, maxLaneTargets);
    std::copy (targets, targets + sharedTargetCount, sharedTargets.begin ());
}

// On false, some curves may already have been given storage. They stay in the voice, and the next
// attempt asks for the remainder only.
bool Recorder::giveStorage (LiveVoice& v) noexcept
{
    // Only curves without storage take one from the pool, and a curve without storage frees
    // nothing when the popped one moves into it.
    const auto need = [] (std::size_t c) { return c < (std::size_t) startCapacity; };
    if (need (v.pitch.capacity ()) && ! pitchPool.pop (v.pitch))
        return false;
    for (auto* c : {&v.pressure, &v.slide, &v.pan})
        if (need (c->capacity ()) && ! valuePool.pop (*c))
            return false;
    return true;
}

// If one key was started twice on a channel, the lower slot is found first, whichever started
// earlier.
Recorder::LiveVoice* Recorder::findVoice (int channel, int note) noexcept
{
    for (auto& v : voices)
        if (v.active && v.channel == channel && v.note == note)
            return &v;
    return nullptr;
}

// Picks the voice that single-voice expression goes to. On equal starts the lower slot wins,
// because the comparison is strict.
Recorder::LiveVoice* Recorder::findNewestVoice (int channel) noexcept
{
    LiveVoice* best = nullptr;
    for (auto& v : voices)
        if (v.active && v.channel == channel && (best == nullptr || v.start > best->start))
            best = &v;
    return best;
}

Recorder::LiveVoice* Recorder::findFreeVoice () noexcept
{
    for (auto& v : voices)
        if (! v.active)
            return &v;
    return nullptr;
}

// Opens a voice with one point in each curve at its start beat, so the note has a defined value
// from position 0. Returns null when no voice is free or storage has run out; callers that go on
// to use the voice must check for it.
Recorder::LiveVoice* Recorder::startVoice (int channel, int note, int velocity, double beat, double pressure,
                                           double slide, double pan, double pitch) noexcept
{
    auto* v = findFreeVoice ();
    if (v == nullptr)
        return nullptr;
    v->reset ();
    // Must come before the first points, since a curve without storage ignores them. The voice is
    // still inactive here, so a failure leaves the slot free.
    if (! giveStorage (*v))
    {
        droppedNotes.fetch_add (1, std::memory_order_relaxed);
        return nullptr;
    }
    notesOpened.fetch_add (1, std::memory_order_relaxed);
    v->active = true;
    v->channel = channel;
    v->note = note;
    v->velocity = velocity;
    v->start = beat;
    appendCurvePoint (v->pitch, beat, pitch, 0.0, 0.0);
    appendCurvePoint (v->pressure, beat, pressure, 0.0, 0.0);
    appendCurvePoint (v->slide, beat, slide, 0.0, 0.0);
    appendCurvePoint (v->pan, beat, pan, 0.0, 0.0);
    return v;
}

// With recordNotes off the note is discarded on purpose and does not count as dropped.
void Recorder::pushRecordedNote (NoteData&& note, Sink& sink) noexcept
{
    if (! recordNotes.load (std::memory_order_relaxed))
        return;
    if (! sink.pushNote (std::move (note)))
        droppedNotes.fetch_add (1, std::memory_order_relaxed);
}

// Builds the note from the voice and frees the slot. A negative releaseVelocity means there was no
// note-off with a velocity to use, and the note keeps its default.
void Recorder::finishVoice (LiveVoice& v, double length, int releaseVelocity, Sink& sink) noexcept
{
    NoteData n;
    n.nn = std::clamp (v.note, 0, 127);
    n.start = v.start;
    n.len = length;
    n.vel = v.velocity;
    n.freshTake = true; // the interface finishes each take once
    if (releaseVelocity >= 0)
        n.relVel = releaseVelocity;
    copyCurvesToNote (v, n, length, recordPitch.load (std::memory_order_relaxed),
                      recordPressure.load (std::memory_order_relaxed), recordSlide.load (std::memory_order_relaxed),
                      recordPan.load (std::memory_order_relaxed));
    // Has to follow the copy, which needs the voice's curves and start. The slot can be used again
    // as soon as this returns.
    v.reset ();
    notesClosed.fetch_add (1, std::memory_order_relaxed);
    pushRecordedNote (std::move (n), sink);
}

// Cuts each sounding note at the loop's end and starts it again at the block start with its last
// values, so a key held across the wrap gives one note per pass.
void Recorder::wrapTakes (const Block& block, double cut, Sink& sink) noexcept
{
    for (auto& v : voices)
    {
        if (! v.active)
            continue;
        // Read before finishVoice, which empties the curves and resets the voice.
        const double pitch = lastValueOr (v.pitch, 0.0), pressure = lastValueOr (v.pressure, 0.0);
        const double slide = lastValueOr (v.slide, 0.5), pan = lastValueOr (v.pan, 0.5);
        const int channel = v.channel, note = v.note, velocity = v.velocity;
        const double base = v.baseOffset;
        finishVoice (v, std::clamp (cut - v.start, 0.0625, 4096.0), -1, sink);
        // The restart goes to the first free slot, which is this one or an earlier one, so the
        // loop does not meet the new voice again. The channel's own bend is carried over because a
        // later wheel move is added to it.
        if (auto* again = startVoice (channel, note, velocity, block.start, pressure, slide, pan, pitch))
            again->baseOffset = base;
    }
}

// Notes still sounding when recording ends are closed at the start of the last recorded block:
// with start 8 and lastRecorded 10.5 the length is 2.5. A note that began at or after that point
// gets the minimum of 0.0625 beat.
void Recorder::endTakes (Sink& sink) noexcept
{
    const auto lengthFrom = [this] (double start)
    { return lastRecorded <= start ? 0.0625 : std::clamp (lastRecorded - start, 0.0625, 256.0); };
    for (auto& v : voices)
        if (v.active)
            finishVoice (v, lengthFrom (v.start), -1, sink);
}

// Translates a message to the code used by the lane list and a value from 0 to 1, then forwards it
// if a target matches. A bend uses 14 bits, so its centre of 8192 comes out just above 0.5.
void Recorder::laneEvents (const juce::MidiMessageMetadata& m, double beat, Sink& sink) noexcept
{
    const auto* d = m.data;
    const int status = d[0] & 0xf0, channel = (d[0] & 0x0f) + 1;
    int code = 0;
    double value = 0.0;
    if (status == 0xb0 && m.numBytes >= 3)
    {
        code = d[1] & 0x7f;
        value = (d[2] & 0x7f) / 127.0;
    }
    else if (status == 0xe0 && m.numBytes >= 3)
    {
        code = -1;
        value = ((d[1] & 0x7f) | ((d[2] & 0x7f) << 7)) / 16383.0;
    }
    else if (status == 0xd0 && m.numBytes >= 2)
    {
        code = -2;
        value = (d[1] & 0x7f) / 127.0;
    }
    else
    {
        return;
    }
    for (int i = 0; i < blockTargetCount; ++i)
    {
        const auto& t = blockTargets[(size_t) i];
        if (t.code == code && (t.channel == 0 || t.channel == channel))
        {
            // One event per message: the return after the first match keeps a target listed both
            // for a channel and for channel 0 from writing twice.
            if (! sink.pushLaneEvent (code, channel, beat, value))
                droppedLaneEvents.fetch_add (1, std::memory_order_relaxed);
            return;
        }
    }
}

// Channel 1 is treated as the shared channel, whose wheel bends every active voice. On channels 2
// to 16, bend goes to that channel's voices, and pressure, slide and pan go to its newest voice.
void Recorder::expressionMessage (const juce::MidiMessageMetadata& m, double beat, const Block& block,
                                  Sink& sink) noexcept
{
    const auto* d = m.data;
    const int n = m.numBytes;
    const int status = d[0] & 0xf0, channel = (d[0] & 0x0f) + 1;
    const bool high = highSampleRecording.load (std::memory_order_relaxed);
    const double spacing = high ? 0.005 : 0.015, change = high ? 0.005 : 0.02;
    const bool recording = wasRecording;
    char line[160];

    // Three-byte messages carry the value in the last byte, channel pressure in the second.
    const int value = n >= 3 ? d[2] & 0x7f : (n >= 2 ? d[1] & 0x7f : 0);
    const int bend = n >= 3 ? (d[1] & 0x7f) | ((d[2] & 0x7f) << 7) : 8192;
    int lane = -1; // 0 pressure, 1 slide (CC 74), 2 pan (CC 10)
    if (status == 0xd0)
        lane = 0;
    else if (status == 0xb0 && n >= 3 && d[1] == 74)
        lane = 1;
    else if (status == 0xb0 && n >= 3 && d[1] == 10)
        lane = 2;
    const auto laneCurve = [lane] (LiveVoice& v) -> AutomationCurve&
    { return lane == 0 ? v.pressure : (lane == 1 ? v.slide : v.pan); };

    if (channel == 1)
    {
        if (status == 0xe0 && n >= 3)
        {
            if (! block.wheelEnabled)
            {
                // With the wheel switched off, the offset is cleared so that later notes do not
                // inherit an old bend.
                monoBendOffset = 0.0;
                return;
            }
            const double r = block.managerBendRange < 1 ? 2.0 : (double) block.managerBendRange;
            // With a range of 2, a bend of 12288 gives (12288 - 8192) / 8192 * 2 = 1 semitone. The
            // smallest recorded change follows the range: 2 / 400 = 0.005, while a range of 48
            // would give 0.12 and is held at 0.1.
            monoBendOffset = (bend - 8192) / 8192.0 * r;
            for (auto& v : voices)
                if (v.active)
                    appendPitch (v, beat, monoBendOffset + v.baseOffset, 0.015, std::clamp (r / 400.0, 0.002, 0.1));
        }
        else if (lane >= 0)
        {
            if (auto* v = findNewestVoice (1))
                appendValue (laneCurve (*v), v->limit (lane + 1), beat, value / 127.0, spacing, change);
        }
        else if (isNoteOn (d, n) && recording)
        {
            startVoice (1, d[1] & 0x7f, d[2], beat, 0.0, 0.5, 0.5, monoBendOffset);
        }
        else if (isNoteOff (d, n))
        {
            if (auto* v = findVoice (1, d[1] & 0x7f))
                finishVoice (*v, std::clamp (beat - v->start, 0.0625, 256.0), -1, sink);
        }
        return;
    }

    auto& p = pending[(size_t) channel];
    if (isNoteOn (d, n))
    {
        if (! recording)
            return;
        const int note = d[1] & 0x7f;
        // A voice is freed before startVoice looks for one. The oldest note is closed at this beat
        // and still delivered, so the new key takes its place without losing what was recorded.
        if (findFreeVoice () == nullptr)
        {
            LiveVoice* oldest = nullptr;
            for (auto& v : voices)
                if (v.active && (oldest == nullptr || v.start < oldest->start))
                    oldest = &v;
            if (oldest != nullptr)
            {
                if (sink.logging ())
                {
                    std::snprintf (line, sizeof (line), "POOL_FULL: evicted oldest voice ch=%d note=%d",
                                   oldest->channel, oldest->note);
                    sink.log (line);
                }
                finishVoice (*oldest, std::clamp (beat - oldest->start, 0.0625, 256.0), -1, sink);
            }
        }
        // MPE controllers may send a note's pressure and slide just before its note-on, when no
        // voice exists yet. Values from the last 100 ms become the start values; older or absent
        // ones fall back to rest. Unsigned subtraction keeps the age right when the millisecond
        // counter wraps.
        const bool fresh = block.nowMs - p.timeMs <= 100u;
        const auto orDefault = [fresh] (float v, double fallback)
        { return fresh && ! std::isnan (v) ? (double) v : fallback; };
        startVoice (channel, note, d[2], beat, orDefault (p.pressure, 0.0), orDefault (p.slide, 0.5),
                    orDefault (p.pan, 0.5), monoBendOffset);
        p = Pending{};
        if (sink.logging ())
        {
            std::snprintf (line, sizeof (line), "VOICE_ON: ch=%d note=%d vel=%d startBeat=%.4f", channel, note,
                           (int) d[2], beat);
            sink.log (line);
        }
    }
    else if (isNoteOff (d, n))
    {
        // Cleared even when no voice matches, so the last values of a released key do not become
        // the start of the next one.
        p = Pending{};
        if (auto* v = findVoice (channel, d[1] & 0x7f))
        {
            const double length = std::clamp (beat - v->start, 0.0625, 256.0);
            if (sink.logging ())
            {
                std::snprintf (line, sizeof (line),
                               "VOICE_OFF: ch=%d note=%d start=%.4f len=%.4f pitchPts=%d pressPts=%d", channel, v->note,
                               v->start, length, (int) v->pitch.size (), (int) v->pressure.size ());
                sink.log (line);
            }
            finishVoice (*v, length, d[2] & 0x7f, sink);
        }
    }
    else if (status == 0xe0 && n >= 3)
    {
        // The sink may know the value at a finer resolution than the message carries. NaN means it
        // does not, and the raw bend is scaled instead: 12288 with a range of 48 gives 24
        // semitones.
        const float exact = sink.exactValue (0, channel, bend, 2);
        const double semitones = std::isnan (exact) ? (bend - 8192) / 8192.0 * block.recordBendRange : (double) exact;
        for (auto& v : voices)
            if (v.active && v.channel == channel)
            {
                // Kept apart from the wheel's share so that a later move on channel 1 can add its
                // offset to the bend this voice already has.
                v.baseOffset = semitones;
                appendPitch (v, beat, semitones + monoBendOffset, 0.015, 0.01);
            }
    }
    else if (lane >= 0)
    {
        // The value goes to the sounding voice and also to pending, because it may belong to a
        // note that has not started yet.
        const float exact = sink.exactValue (lane + 1, channel, value, 1);
        const double v = std::isnan (exact) ? value / 127.0 : (double) exact;
        if (auto* voice = findNewestVoice (channel))
            appendValue (laneCurve (*voice), voice->limit (lane + 1), beat, v, spacing, change);
        (lane == 0 ? p.pressure : (lane == 1 ? p.slide : p.pan)) = (float) v;
        p.timeMs = block.nowMs;
    }
}

// The count comes last so that it includes the points this block added.
void Recorder::process (const juce::MidiBuffer& hostMidi, const Block& b, Sink& sink) noexcept
{
    processMessages (hostMidi, b, sink);
    countCurvesNearingTheirRoom ();
}

void Recorder::countCurvesNearingTheirRoom () noexcept
{
    // A curve half way through its starting room asks for full-size room now, so the message
    // thread has it ready in the pool before the curve fills what it has.
    const auto nearing = [] (const auto& c)
    { return c.capacity () >= 2 && c.capacity () < (std::size_t) curveCapacity && (int) c.size () >= askAtPoints; };
    int pitchCurves = 0, valueCurves = 0;
    for (const auto& v : voices)
    {
        if (! v.active)
            continue;
        pitchCurves += nearing (v.pitch) ? 1 : 0;
        for (const auto* c : {&v.pressure, &v.slide, &v.pan})
            valueCurves += nearing (*c) ? 1 : 0;
    }
    // Stored anew each block, not accumulated: a curve that moved to full-size room or whose voice
    // ended drops out of the request.
    pitchCurvesNearingRoom.store (pitchCurves, std::memory_order_relaxed);
    valueCurvesNearingRoom.store (valueCurves, std::memory_order_relaxed);
}

void Recorder::processMessages (const juce::MidiBuffer& hostMidi, const Block& b, Sink& sink) noexcept
{
    // Held keys.
    if (b.armed && ! wasArmed)
        heldKeys.fill (HeldKey{});
    if (b.outputEnabled)
    {
        // The state before this block's messages is needed at a take's start. A key counts as held
        // over only if it was down before the block and is still down after it; one pressed within
        // the block is recorded from its own note-on.
        for (int k = 0; k < 128; ++k)
            heldBefore[(size_t) k] = heldKeys[(size_t) k].held;
        for (const auto m : hostMidi)
        {
            if (isNoteOn (m.data, m.numBytes))
            {
                // One entry per key number, so the same key on a second channel replaces the
                // first.
                heldKeys[(size_t) (m.data[1] & 0x7f)] = {true, m.data[2], (m.data[0] & 0x0f) + 1};
                noteOns.fetch_add (1, std::memory_order_relaxed);
            }
            else if (isNoteOff (m.data, m.numBytes))
            {
                heldKeys[(size_t) (m.data[1] & 0x7f)].held = false;
                noteOffs.fetch_add (1, std::memory_order_relaxed);
            }
        }
    }

    {
        const juce::SpinLock::ScopedTryLockType tl (laneLock);
        if (tl.isLocked ())
        {
            blockTargetCount = sharedTargetCount;
            std::copy (sharedTargets.begin (), sharedTargets.begin () + blockTargetCount, blockTargets.begin ());
        }
    }

    // Start, loop wrap and end of a take.
    const bool recording = b.armed && b.playing && ! b.preview;
    bool runMessages = true;
    if (recording && ! wasRecording)
    {
        monoBendOffset = 0.0;
        // A negative value means no block has been recorded yet, which keeps the wrap test from
        // comparing with an earlier take.
        lastRecorded = -1.0;
        wasRecording = true;
        int firstHeld = -1;
        for (int k = 0; k < 128; ++k)
        {
            auto& key = heldKeys[(size_t) k];
            if (! heldBefore[(size_t) k] || ! key.held)
                continue;
            const int channel = key.channel >= 1 && key.channel <= 16 ? key.channel : 1;
            // Packs the lowest held key with its channel: key 60 on channel 2 gives 60 | 512 =
            // 572.
            if (firstHeld < 0)
                firstHeld = k | (channel << 8);
            // The live bend is normalised, so it is scaled to semitones here. It becomes both the
            // first pitch point and the base offset, and the note starts at the pitch the player
            // is holding.
            const double live =
                (b.liveBend != nullptr ? (*b.liveBend)[(size_t) channel - 1] : 0.0f) * b.recordBendRange;
            if (auto* v = startVoice (channel, k, key.velocity, b.start, 0.0, 0.5, 0.5, live))
                v->baseOffset = live;
            sink.restartKey (channel, k, key.velocity);
            // The key now belongs to a voice. Until it is struck again, a later start does not
            // pick it up as held.
            key.held = false;
        }
        heldAtStart.store (firstHeld, std::memory_order_relaxed);
        // Stored after heldAtStart with release order, so a reader that sees the new count also
        // sees the key that goes with it.
        recordStarts.fetch_add (1, std::memory_order_release);
    }
    else if (recording && lastRecorded >= 0.0 && b.start < lastRecorded - 0.5)
    {
        // The end of the section comes first, then a usable loop end, then the end of the last
        // recorded block. With a loop end of 16, a last block at 15.9 and a new one at 0, notes
        // are cut at 16. Jumping back by half a beat or less does not count as a wrap.
        const double cut = b.sectionOn
                               ? b.sectionEnd
                               : (b.loopEnd > 0.0 && b.loopEnd < 100000.0 ? b.loopEnd : lastRecorded + b.length);
        wrapTakes (b, std::max (cut, lastRecorded), sink);
    }
    else if (! recording && wasRecording)
    {
        // Runs while lastRecorded still holds the last block, since the note lengths are measured
        // to it.
        endTakes (sink);
        monoBendOffset = 0.0;
        wasRecording = false;
        if (! b.armed)
        {
            for (auto& v : voices)
                v.reset ();
            lastRecorded = -1.0;
            // Disarming ends the work for this block. If just the transport stopped, messages
            // still run: note-ons are refused, but pending values and lane moves are followed.
            runMessages = false;
        }
    }

    // The block's messages.
    if (runMessages && (recording || b.armed))
    {
        const bool logging = sink.logging ();
        char line[192];
        for (const auto m : hostMidi)
        {
            // Skips system exclusive and one-byte messages; the code below reads at least two
            // bytes.
            if (m.numBytes < 2 || m.numBytes > 3)
                continue;
            // Sample 256 of 512 in a block of 0.02 beat lies 0.01 beat after its start. The offset
            // is in milliseconds: 20 ms at 120 bpm adds 0.04 beat, and a negative one cannot push
            // the beat below 0.
            double beat = b.start + (b.numSamples > 0 ? (double) m.samplePosition / b.numSamples * b.length : 0.0);
            if (b.offsetMs != 0 && b.tempo > 0.0)
                beat = std::max (0.0, beat + b.offsetMs * 0.001 * b.tempo / 60.0);
            const auto* d = m.data;
            const int status = d[0] & 0xf0, channel = (d[0] & 0x0f) + 1;
            if (logging)
            {
                // An empty line marks a message that has no log format, and the check further down
                // then skips it.
                line[0] = 0;
                if ((status == 0x90 || status == 0x80) && m.numBytes >= 3)
                    std::snprintf (line, sizeof (line),
                                   "MIDI %s ch=%d note=%d vel=%d beat=%.4f recBeat=%.4f recActive=%d effPlaying=%d",
                                   isNoteOn (d, m.numBytes) ? "NOTE_ON " : "NOTE_OFF", channel, d[1] & 0x7f,
                                   d[2] & 0x7f, beat, b.start, recording ? 1 : 0, b.playing ? 1 : 0);
                else if (status == 0xe0 && m.numBytes >= 3)
                    std::snprintf (line, sizeof (line), "MIDI PB ch=%d val=%d beat=%.4f", channel,
                                   (d[1] & 0x7f) | ((d[2] & 0x7f) << 7), beat);
                else if (status == 0xd0)
                    std::snprintf (line, sizeof (line), "MIDI AT ch=%d val=%d beat=%.4f", channel, d[1] & 0x7f, beat);
                else if (status == 0xb0 && m.numBytes >= 3)
                    std::snprintf (line, sizeof (line), "MIDI CC ch=%d cc=%d val=%d beat=%.4f", channel, d[1] & 0x7f,
                                   d[2] & 0x7f, beat);
                if (line[0] != 0)
                    sink.log (line);
            }

            expressionMessage (m, beat, b, sink);
            laneEvents (m, beat, sink);
        }
        recordedBlocks.fetch_add (1, std::memory_order_relaxed);
        // Holds the start of the block, not its end; the wrap test and the closing lengths depend
        // on that. Idle blocks set it to -1.
        lastRecorded = recording ? b.start : -1.0;
    }

    // The last controller seen, for lane learning in the roll.
    for (const auto m : hostMidi)
    {
        const int status = m.numBytes >= 2 ? m.data[0] & 0xf0 : 0;
        if (status != 0xb0 && status != 0xe0 && status != 0xd0)
            continue;
        // Runs whether armed or not. Code and channel are stored before the counter's release
        // increment, so a reader that takes the count first sees values at least as new.
        lastControllerCode.store (status == 0xb0 ? m.data[1] & 0x7f : (status == 0xe0 ? -1 : -2),
                                  std::memory_order_relaxed);
        lastControllerChannel.store ((m.data[0] & 0x0f) + 1, std::memory_order_relaxed);
        lastControllerCount.fetch_add (1, std::memory_order_release);
    }

    if (! b.armed)
    {
        heldKeys.fill (HeldKey{});
        wasRecording = false;
    }
    wasArmed = b.armed;
    // Once disarmed, the view is published one more time if it still has entries. That run empties
    // it and clears viewHasEntries, so idle blocks do no further work.
    if (b.armed ? (++blockCount % 8) == 0 : viewHasEntries)
        publishView (b);
}

void Recorder::publishView (const Block& b) noexcept
{
    // The release fence after this keeps the writes to the view from becoming visible before the
    // odd count does.
    viewSequence.fetch_add (1, std::memory_order_acq_rel); // odd while written
    std::atomic_thread_fence (std::memory_order_release);
    int used = 0;
    if (b.armed)
    {
        for (const auto& v : voices)
        {
            // The view has 16 entries for 32 voices; further active voices are left out in slot
            // order.
            if (! v.active || used >= (int) view.size ())
                continue;
            auto& e = view[(size_t) used++];
            e.active = true;
            e.note = v.note;
            e.velocity = v.velocity;
            e.startBeat = v.start;
            e.currentBeat = b.start;
            const double elapsed = b.start - v.start;
            const auto fill = [&] (const auto& curve, auto& out, int& count)
            {
                count = 0;
                // Too soon after the start, the division below would blow up or be by zero, so the
                // curve is shown empty.
                if (elapsed <= 0.001)
                    return;
                // When a curve has more points than the entry holds, the newest are kept: 100 too
                // many means the first 100 are skipped. Times are relative to the note so far, so
                // a point from later in this block can lie slightly above 1.
                const std::size_t first = curve.size () > out.size () ? curve.size () - out.size () : 0;
                for (std::size_t i = first; i < curve.size (); ++i)
                    out[(size_t) count++] = {(float) ((curve[i].t - v.start) / elapsed), (float) valueOf (curve, i)};
            };
            fill (v.pitch, e.pitch, e.pitchCount);
            fill (v.pressure, e.pressure, e.pressureCount);
            fill (v.slide, e.slide, e.slideCount);
        }
    }
    for (int i = used; i < (int) view.size (); ++i)
        view[(size_t) i].active = false;
    viewHasEntries = used > 0;
    std::atomic_thread_fence (std::memory_order_release);
    viewSequence.fetch_add (1, std::memory_order_release);
}

// Copies first and checks afterwards: the copy counts only if the counter was even before it and
// unchanged after it. After four failed tries the result is false, and out may then hold a mix of
// two states and must not be used.
bool Recorder::readView (std::array<ViewEntry, 16>& out) const noexcept
{
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto before = viewSequence.load (std::memory_order_acquire);
        if ((before & 1u) != 0)
            continue;
        out = view;
        std::atomic_thread_fence (std::memory_order_acquire);
        if (viewSequence.load (std::memory_order_relaxed) == before)
            return true;
    }
    return false;
}

} // namespace quirkstave
