/*
 * Runs the editor's tick by hand and checks which parts of the piano roll it asks to repaint,
 * which cursors the roll draws, and whether trigger listening reaches the input tracker. The
 * repaint tests let a new editor tick twice before they attach SeenRepaints, so what those first
 * ticks repaint stays out of the record. A test then changes state through a field, an audio block
 * or the transport, ticks once and looks at the recorded rectangles. The record grows until a test
 * clears it, so where the clearing stands decides which ticks an expectation speaks of.
 */
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/Arrangement.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/SketchDocumentState.h"
#include "processor/TransportAndPreview.h"
#include "processor/TriggerPlayer.h"
#include "processor/VoiceInput.h"
#include "settings/AppSettings.h"
#include "tests/gui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quirkstave;

namespace
{
/** The tick's narrow repaints of the roll, as it asked for them. */
struct SeenRepaints
{
    // The probe holds this object's address, so the object must stay where it is and outlive the
    // last tick that is run by hand.
    explicit SeenRepaints (EditorTick& tick)
    {
        tick.rollRepaintProbe = [this] (juce::Rectangle<int> r) { areas.push_back (r); };
    }
    // Exact match: a larger rectangle that contains r does not count, which lets a test tell two
    // strips of different width apart.
    bool has (juce::Rectangle<int> r) const { return std::find (areas.begin (), areas.end (), r) != areas.end (); }
    /** Whether a repainted strip covers x over the full height. */
    bool covers (int x, int height) const
    {
        // One rectangle has to do it alone; strips that only together span the height do not
        // count. The right edge is exclusive: a strip at 10 with width 4 covers x 10 to 13.
        for (const auto& r : areas)
            if (r.getX () <= x && x < r.getRight () && r.getY () <= 0 && r.getBottom () >= height)
                return true;
        return false;
    }
    std::vector<juce::Rectangle<int>> areas;
};

// A host that is stopped but whose cursor can be moved: the test writes ppq between blocks, and
// the position is reported with isPlaying false, so a new ppq is a moved cursor and not playback.
struct HostHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition () const override
    {
        PositionInfo info;
        info.setPpqPosition (ppq);
        info.setBpm (120.0);
        info.setIsPlaying (false);
        return info;
    }
    double ppq = 0.0;
};

// One silent stereo block of 256 samples, about 5.3 ms at 48 kHz. midi is taken by value because
// processBlock wants a buffer it may change, while callers pass temporaries or nothing.
void runBlock (QuirkstaveAudioProcessor& p, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> audio (2, 256);
    audio.clear ();
    p.processBlock (audio, midi);
}

juce::MidiBuffer noteOn (int key)
{
    juce::MidiBuffer b;
    b.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
    return b;
}
} // namespace

// The cases form one sequence: each starts from the state the one before left, so they cannot be
// reordered or run singly. "Nothing moved" passes only because the key before it is still held and
// already repainted.
TEST (EditorTickMarks, TheKeyColumnFollowsTheInputsKeysAndBendsTheInstrumentsKeysAndRepaintRequests)
{
    QuirkstaveAudioProcessor processor;
    // The block size announced here matches the 256 samples that runBlock sends.
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& tick = editor.getTick ();
    auto& roll = editor.getPianoRoll ();
    tick.run ();
    tick.run ();
    SeenRepaints seen (tick);
    const int kw = roll.getGeometry ().keysWidth, h = roll.getHeight ();
    // The input's strip is 20 pixels wider than the instrument's, so with the exact comparison in
    // SeenRepaints a case also proves which of the two was asked for.
    const juce::Rectangle<int> inputStrip (0, 0, kw + 24, h), instrumentStrip (0, 0, kw + 4, h);
    // Written directly by the cases below in place of sending MIDI, so that a bend can be moved by
    // an exact amount.
    auto& held = processor.getParts ().getObservation ().heldNoteView;

    struct Case
    {
        const char* what;
        std::function<void ()> act;
        // nullopt is the strict case: the tick may ask for no narrow repaint at all, not merely
        // for none of this strip.
        std::optional<juce::Rectangle<int>> repaint;
    };
    // In bendMask, channel 2 is bit 1 (2u), and channels 2 and 3 together are 6u. The bend steps
    // bracket the tick's threshold: 0.25 to 0.251 is too little, 0.251 to 0.261 is enough. The
    // key's bit needs the 64-bit cast, since an int cannot be shifted by 60.
    const Case cases[] = {
        {"a key held on the input", [&] { held.lo = (juce::uint64) 1 << 60; }, inputStrip},
        {"nothing moved", [] {}, std::nullopt},
        {"channel 2 bends", [&] { held.bendMask = 2u, held.bendSum = 0.25f; }, inputStrip},
        {"the bend moves by 0.001", [&] { held.bendSum = 0.251f; }, std::nullopt},
        {"the bend moves by 0.01", [&] { held.bendSum = 0.261f; }, inputStrip},
        {"channel 3 bends too", [&] { held.bendMask = 6u; }, inputStrip},
        {"the built-in synth plays a key",
         [&]
         {
             processor.setInstrumentMode (InstrumentMode::synth);
             runBlock (processor, noteOn (72));
         },
         instrumentStrip},
        {"it goes on playing it", [&] { runBlock (processor); }, std::nullopt},
        {"a plug-in takes over", [&] { processor.setInstrumentMode (InstrumentMode::hostedPlugin); }, instrumentStrip},
        {"another thread asks for the roll", [&] { processor.requestRollRepaint (); }, roll.getLocalBounds ()},
    };
    for (const auto& c : cases)
    {
        // Cleared before the change, so the expectation sees only what this case's own change and
        // tick asked for.
        seen.areas.clear ();
        c.act ();
        tick.run ();
        if (c.repaint)
            EXPECT_TRUE (seen.has (*c.repaint)) << c.what;
        else
            EXPECT_TRUE (seen.areas.empty ()) << c.what;
    }
    held.lo = 0, held.bendMask = 0, held.bendSum = 0.0f;
}

// The tick turns the late shape on when either triggers or teaching is active. The last case
// repeats the first because the flag might simply start out false; only after the true cases does
// it show that the tick also switches it off.
TEST (EditorTickMarks, TriggerMatchingGetsTheLateHalfOfEachFrameWhileItListens)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& engine = processor.getParts ().getVoiceEngine ();
    auto& tracker = processor.getParts ().getInputRecorder ().tracker;
    const struct
    {
        bool triggers, teach, late;
    } cases[] = {
        {false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}, {false, false, false}};
    for (const auto& c : cases)
    {
        engine.triggersActive = c.triggers;
        engine.teachCapture = c.teach;
        editor.getTick ().run ();
        EXPECT_EQ (tracker.lateShapeEnabled.load (), c.late) << c.triggers << c.teach;
    }
}

TEST (EditorTickMarks, APlugInsStoppedRollRepaintsWhereTheHostsCursorMovesAndDrawsNoLineOverTheNotes)
{
    QuirkstaveAudioProcessor processor; // a plug-in
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    HostHead head;
    processor.setPlayHead (&head);
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    auto& tick = editor.getTick ();
    auto& roll = editor.getPianoRoll ();
    ASSERT_TRUE (processor.getParts ().getRollHost ().isPlugin ());
    tick.run ();
    tick.run ();
    SeenRepaints seen (tick);
    const auto& g = roll.getGeometry ();

    head.ppq = 4.0;
    // The block comes before the tick because a play head is meant to be asked for its position
    // during processBlock; moving ppq alone tells the processor nothing.
    runBlock (processor);
    tick.run ();
    const int x4 = g.beatToXInt (4.0);
    EXPECT_TRUE (seen.covers (x4, roll.getHeight ())) << "the cursor's new strip";
    seen.areas.clear ();
    tick.run ();
    EXPECT_TRUE (seen.areas.empty ()) << "a cursor that stands still is not repainted";

    head.ppq = 6.0;
    runBlock (processor);
    tick.run ();
    const int x6 = g.beatToXInt (6.0);
    // The record was empty just before the move to beat 6, so a strip at x4 can only come from the
    // cursor leaving it.
    EXPECT_TRUE (seen.covers (x4, roll.getHeight ())) << "the strip it left";
    EXPECT_TRUE (seen.covers (x6, roll.getHeight ())) << "the strip it reached";

    // Painted: a host that stands still draws no line over the notes, where it is or where it was
    // (the navigation bar marks it).
    const auto image = roll.createComponentSnapshot (roll.getLocalBounds ());
    const int y = (int) g.noteArea ().getCentreY ();
    const auto near = [&] (int x)
    {
        // Red plus green minus twice blue: a grey pixel scores 0, while an amber such as 255, 176,
        // 0 scores 431. The highest score over 12 rows and 3 columns is kept, so that a gap
        // between dashes or a line one pixel aside is not taken for no line.
        int best = 0;
        for (int yy = y; yy < y + 12; ++yy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const auto c = image.getPixelAt (x + dx, yy);
                best = juce::jmax (best, (int) c.getRed () + c.getGreen () - 2 * (int) c.getBlue ());
            }
        return best;
    };
    // Compared with a spot 40 pixels to the right, so a tint of the background that both places
    // share cancels out; 20 is the tolerance.
    EXPECT_LT (near (x6), near (x6 + 40) + 20) << "no amber dashes at the stopped host's cursor";
    EXPECT_LT (near (x4), near (x4 + 40) + 20);
    // head is declared after processor and so is destroyed before it; the processor must let go of
    // the pointer first.
    processor.setPlayHead (nullptr);
}

TEST (EditorTickMarks, EveryPlayingClipOfTheShownPatternHasACursorOfItsOwnColour)
{
    auto& settings = AppSettings::instance ();
    const bool playlistWasOpen = settings.playlistOpen;
    settings.playlistOpen = true;
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1400, 900);
        auto& tick = editor.getTick ();
        auto& roll = editor.getPianoRoll ();
        auto& arrangement = processor.getParts ().getArrangement ();
        auto& b = arrangement.addPattern ("B", 8.0);
        ASSERT_FALSE (arrangement.tracks ().empty ());
        // The clips span song beats 8 to 16 and 12 to 20, so they overlap from 12 to 16, and beat
        // 14 lies in both.
        arrangement.placeClip (arrangement.tracks ().front (), b.id, 8.0, 8.0);
        arrangement.placeClip (arrangement.addTrack ("Two"), b.id, 12.0, 8.0);
        editor.openPatternInRoll (b.id, 0.0);
        tick.run ();
        tick.run ();
        ASSERT_TRUE (editor.getPlaylistView ().onSeek);
        editor.getPlaylistView ().onSeek (14.0);
        tick.run ();
        // Waits up to five seconds, before playback starts, so that the slots checked below come
        // from a finished build.
        ASSERT_TRUE (processor.waitForSongBuild (5000));
        tick.run ();
        SeenRepaints seen (tick);
        processor.getTransportAndPreview ().start (14.0);
        tick.run ();
        ASSERT_TRUE (roll.rollView.isPlaying.load ());

        const auto slots = roll.playingSlots ();
        ASSERT_TRUE (slots.on);
        ASSERT_TRUE (slots.slots[0].active);
        ASSERT_TRUE (slots.slots[1].active);
        EXPECT_FALSE (slots.slots[2].active);
        const auto first = clipLocalBeat (slots.slots[0], slots.beat, slots.clipLoop);
        const auto second = clipLocalBeat (slots.slots[1], slots.beat, slots.clipLoop);
        ASSERT_TRUE (first && second);
        EXPECT_NEAR (*first, 6.0, 0.05) << "song beat 14 is beat 6 of the clip at 8";
        EXPECT_NEAR (*second, 2.0, 0.05) << "and beat 2 of the clip at 12";
        const auto& g = roll.getGeometry ();
        const int x1 = g.beatToXInt (*first), x2 = g.beatToXInt (*second);
        EXPECT_TRUE (seen.covers (x1, roll.getHeight ()));
        EXPECT_TRUE (seen.covers (x2, roll.getHeight ()));

        // Cyan for the first clip's slot, amber for the second's.
        const auto image = roll.createComponentSnapshot (roll.getLocalBounds ());
        {
            const auto file = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots/roll-song-cursors.png");
            file.getParentDirectory ().createDirectory ();
            // A JUCE FileOutputStream writes on at the end of an existing file, so an older
            // picture has to go first. The enclosing scope closes the stream.
            file.deleteFile ();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat ().writeImageToStream (image, out);
        }
        const int y = (int) (g.noteArea ().getY () + 0.8f * g.noteArea ().getHeight ());
        const auto c1 = image.getPixelAt (x1, y), c2 = image.getPixelAt (x2, y);
        // Opposite channels are compared with a margin, not exact colours, so a blended or
        // slightly different shade still passes.
        EXPECT_GT ((int) c1.getBlue (), (int) c1.getRed () + 40) << "cyan";
        EXPECT_GT ((int) c2.getRed (), (int) c2.getBlue () + 60) << "amber";

        processor.getTransportAndPreview ().start (21.0); // past both clips
        tick.run ();
        EXPECT_FALSE (roll.playingSlots ().on);
        EXPECT_TRUE (seen.covers (x2, roll.getHeight ())) << "the strips the cursors left";
        processor.getTransportAndPreview ().stop ();
        tick.run ();
        EXPECT_FALSE (roll.playingSlots ().on);
    }
    settings.playlistOpen = playlistWasOpen;
}

TEST (EditorTickMarks, ThePlayheadsKeyMarksAreRepaintedWhenANoteStartsOrEndsUnderIt)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& tick = editor.getTick ();
    auto& roll = editor.getPianoRoll ();
    // The note sounds from beat 1 to beat 2. What counts is the change since the last tick, not
    // the position: 0.75 to 1.25 enters the note and repaints, 1.25 to 1.5 stays inside and does
    // not, 1.5 to 2.5 leaves it and repaints.
    roll.getSequence ().addNoteAt (60, 1.0, 1.0);
    roll.syncFromModel ();
    tick.run ();
    tick.run ();
    SeenRepaints seen (tick);
    const juce::Rectangle<int> keys (0, 0, roll.getGeometry ().keysWidth + 24, roll.getHeight ());
    const struct
    {
        double beat;
        bool repaint;
    } cases[] = {{0.5, false}, {0.75, false}, {1.25, true}, {1.5, false}, {2.5, true}};
    for (const auto& c : cases)
    {
        seen.areas.clear ();
        processor.getTransportAndPreview ().start (c.beat);
        tick.run ();
        // Looks for the key column's strip alone; the strips of the moving playhead may be
        // recorded in any case and do not matter.
        EXPECT_EQ (seen.has (keys), c.repaint) << "at beat " << c.beat;
    }
    processor.getTransportAndPreview ().stop ();
    tick.run ();
}

TEST (EditorTickMarks, EachPolyTriggerVoiceDrawsItsOwnPlayheadInItsCuesColour)
{
    QuirkstaveAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    TriggerCue cue;
    cue.note = 48;
    cue.beat = 4.0;
    cue.endBeat = 8.0;
    cue.colorIndex = 3;
    {
        // The cues are replaced under their lock, and the scope releases it before they are
        // published.
        const juce::ScopedLock sl (processor.sketchDoc.triggerLock);
        processor.sketchDoc.cues = {cue};
    }
    processor.publishTriggerCues ();
    processor.getParts ().getSketchSettings ().playbackMode = 1;
    processor.getParts ().getTriggerPlayer ().polyMode = 1;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1400, 900);
    auto& tick = editor.getTick ();
    auto& roll = editor.getPianoRoll ();
    tick.run ();
    tick.run ();
    SeenRepaints seen (tick);
    // Key 48 is the cue's own note, so this block starts the voice whose slot is read below.
    runBlock (processor, noteOn (48));
    tick.run ();

    const auto slots = roll.playingSlots ();
    ASSERT_TRUE (slots.on);
    ASSERT_TRUE (slots.slots[0].active);
    EXPECT_EQ (slots.slots[0].colorIndex, 3);
    const auto local = clipLocalBeat (slots.slots[0], roll.displayedPlayheadBeat (), slots.clipLoop);
    ASSERT_TRUE (local.has_value ());
    EXPECT_NEAR (*local, 4.0, 0.05) << "the voice plays its cue from the cue's start";
    const int x = roll.getGeometry ().beatToXInt (*local);
    EXPECT_TRUE (seen.covers (x, roll.getHeight ())) << "its strip";

    const auto image = roll.createComponentSnapshot (roll.getLocalBounds ());
    const auto& g = roll.getGeometry ();
    const int y = (int) (g.noteArea ().getY () + 0.8f * g.noteArea ().getHeight ());
    const auto c = image.getPixelAt (x, y);
    // An amber has more red than green and would fail here, so this tells the cue's colour from
    // the playhead's.
    EXPECT_GT ((int) c.getGreen (), (int) c.getRed () + 60) << "the cue's green, not the playhead's amber";

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 48), 0);
    runBlock (processor, off);
    // Cleared after the release and before the tick, so the strip found at x below is the one the
    // ended voice left, not the one from its start.
    seen.areas.clear ();
    tick.run ();
    EXPECT_FALSE (roll.playingSlots ().slots[0].active) << "released";
    EXPECT_TRUE (seen.covers (x, roll.getHeight ())) << "the strip it left";
}
