#include "gui/editor/PlaylistView.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/Arrangement.h"
#include "model/ThreadContract.h"
#include "processor/EditorViewState.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchDocumentState.h"
#include "processor/SketchLists.h"
#include "tests/gui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace quirkstave;

namespace
{
std::vector<juce::String> designNamesIn (const juce::MemoryBlock& state)
{
    QuirkstaveAudioProcessor reader;
    reader.setStateInformation (state.getData (), (int) state.getSize ());
    test::pumpMessages (20); // the designs arrive with the restore's message-thread steps
    std::vector<juce::String> names;
    for (const auto& d : reader.getParts ().getSketchLists ().savedDesigns)
        names.push_back (d.name);
    return names;
}

// A host thread saving the processor's state in a loop, from its first save (waited for, up to
// five seconds) until it is stopped.
struct SavingHost
{
    explicit SavingHost (QuirkstaveAudioProcessor& processor)
        : thread (
            [this, &processor]
            {
                juce::MemoryBlock state;
                while (! done.load ())
                {
                    state.reset ();
                    processor.getStateInformation (state);
                    emptySaves += state.getSize () == 0 ? 1 : 0;
                    ++saves;
                }
            })
    {
        const auto deadline = juce::Time::getMillisecondCounter () + 5000;
        while (saves.load () == 0 && juce::Time::getMillisecondCounter () < deadline)
            std::this_thread::yield ();
    }

    ~SavingHost () { stop (); }

    void stop ()
    {
        done = true;
        if (thread.joinable ())
            thread.join ();
    }

    std::atomic<bool> done{false};
    std::atomic<int> saves{0}, emptySaves{0};
    std::thread thread; // last: it starts once the counters exist
};

/** The playlist's edits of the song a host's save reads: a pattern added, one duplicated, the
    added one deleted and a clip placed by dragging the first pattern onto the first track. */
struct PlaylistEdits
{
    PlaylistView& view;
    Arrangement& arrangement;

    int lastPatternId () const { return arrangement.getPatterns ().back ()->id; }
    void add () { view.handleNewPatternResult (1); }
    void duplicate () { view.handlePatternResult (lastPatternId (), 2); }
    void deleteBeforeLast ()
    {
        const auto& patterns = arrangement.getPatterns ();
        view.handlePatternResult (patterns[patterns.size () - 2]->id, 3);
    }
    void place (double beat)
    {
        view.mode = PlaylistView::patternDrag;
        view.draggedPattern = arrangement.getPatterns ().front ()->id;
        view.ghostShown = true;
        view.dropBeat = beat;
        view.mouseUp (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), {}, {},
                                        juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view,
                                        juce::Time::getCurrentTime (), {}, juce::Time::getCurrentTime (), 1, false));
    }
};

size_t shapeOf (const Arrangement& arrangement)
{
    size_t clips = 0;
    for (const auto& t : arrangement.tracks ())
        clips += t.clips.size ();
    return arrangement.getPatterns ().size () * 100000 + clips;
}

/** Makes each edit while a thread standing in for a host's save holds the lock and reads the song
    twice, 150 ms apart: the edit must wait for the save and then still land. */
template <typename Read>
void expectEachEditWaitsForASave (juce::CriticalSection& lock, Read read,
                                  const std::vector<std::pair<const char*, std::function<void ()>>>& cases)
{
    for (const auto& [name, edit] : cases)
    {
        std::atomic<bool> held{false};
        decltype (read ()) atStart{}, atEnd{};
        std::thread save (
            [&]
            {
                const juce::ScopedLock sl (lock);
                atStart = read ();
                held = true;
                std::this_thread::sleep_for (std::chrono::milliseconds (150));
                atEnd = read ();
            });
        while (! held.load ())
            std::this_thread::yield ();
        const auto before = read ();
        edit ();
        save.join ();
        EXPECT_EQ (atStart, atEnd) << name << " changed the song while a save read it";
        EXPECT_NE (read (), before) << name << " still lands";
    }
}
} // namespace

// Hosts save on their own threads. The editor hands its view state and the saved designs and
// gradients back to the processor when it closes, while such a save reads them.
TEST (EditorThreads, AHostSavesWhileTheEditorOpensAndCloses)
{
    QuirkstaveAudioProcessor processor;
    processor.getParts ().getSketchLists ().savedDesigns = {{"Start", 0xff102030, 0xff405060, false, {}}};
    const int breaches = threads::messageThreadBreaches ().load ();
    SavingHost host (processor);
    EditorViewState::View lastView;
    for (int round = 0; round < 50; ++round)
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& roll = editor.getPianoRoll ();
        // Lists of changing length, so that a save racing the hand-over reads a vector being
        // replaced.
        roll.design.savedDesigns.assign (
            (size_t) (1 + round % 7),
            {"Round " + juce::String (round), 0xff000000u + (juce::uint32) round, 0xffffffffu, round % 2 == 0, {}});
        roll.design.savedExprGradients.assign ((size_t) (round % 5),
                                               {"Glow " + juce::String (round), {{0.5f, 0xff123456}}});
        roll.setView (10.0f + (float) round, 20.0f, 2.0f, 1.5f);
        lastView = roll.getView ();
        test::pumpMessages (5);
    }
    host.stop ();

    EXPECT_GT (host.saves.load (), 0);
    EXPECT_EQ (host.emptySaves.load (), 0);
    // The last window's hand-over is what the next save carries.
    juce::MemoryBlock last;
    processor.getStateInformation (last);
    const auto names = designNamesIn (last);
    ASSERT_EQ (names.size (), (size_t) (1 + 49 % 7));
    EXPECT_EQ (names.front (), "Round 49");
    EXPECT_EQ (processor.copyEditorViewState ().view, lastView);
    EXPECT_EQ (threads::messageThreadBreaches ().load (), breaches) << "the window's work stayed on its thread";
}

// A host thread's save walks the song's patterns and clips under the arrangement's lock; the
// playlist's edits wait for it, or a save would read a pattern that a Delete just freed.
TEST (EditorThreads, ThePlaylistsEditsWaitForAHostsSaveOfTheSong)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& arrangement = processor.getParts ().getArrangement ();
    auto& lock = processor.sketchDoc.arrangementLock;
    {
        const juce::ScopedLock sl (lock);
        if (arrangement.tracks ().empty ())
            arrangement.addTrack ("Track 1");
    }
    PlaylistEdits edits{editor.getPlaylistView (), arrangement};
    edits.add ();

    // Each edit, made while a save holds the lock, lands only after the save let go of it.
    const std::vector<std::pair<const char*, std::function<void ()>>> cases{
        {"add", [&] { edits.add (); }},
        {"duplicate", [&] { edits.duplicate (); }},
        {"delete", [&] { edits.deleteBeforeLast (); }},
        {"place a clip", [&] { edits.place (8.0); }},
    };
    expectEachEditWaitsForASave (
        lock, [&] { return shapeOf (arrangement); }, cases);

    // And the real thing: a host saving in a loop while the playlist edits.
    const int breaches = threads::messageThreadBreaches ().load ();
    SavingHost host (processor);
    for (int round = 0; round < 40; ++round)
    {
        edits.add ();
        edits.duplicate ();
        edits.deleteBeforeLast ();
        edits.place (16.0 + round * 4.0);
        test::pumpMessages (2);
    }
    host.stop ();

    EXPECT_GT (host.saves.load (), 0);
    EXPECT_EQ (host.emptySaves.load (), 0);
    EXPECT_EQ (threads::messageThreadBreaches ().load (), breaches);
}

namespace
{
/** Every clip's pattern, place, length, mute and name, and the pattern names: what a save writes of them. */
juce::String clipsOf (const Arrangement& arrangement)
{
    juce::String text;
    for (const auto& p : arrangement.getPatterns ())
        text << "p" << p->id << ":" << p->name << ";";
    for (const auto& t : arrangement.tracks ())
        for (const auto& c : t.clips)
            text << c.id << ":" << c.pat << "@" << c.start << "+" << c.len << (c.muted ? "m" : "") << c.name << ";";
    return text;
}
} // namespace

// The clip edits wait for a save too: its menu's duplicate, make unique, mute and delete and a
// rename each land only after the save let go of the lock.
TEST (EditorThreads, TheClipEditsWaitForAHostsSaveOfTheSong)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& arrangement = processor.getParts ().getArrangement ();
    auto& lock = processor.sketchDoc.arrangementLock;
    auto& view = editor.getPlaylistView ();
    int patternId = -1;
    int clipId = -1;
    {
        const juce::ScopedLock sl (lock);
        if (arrangement.tracks ().empty ())
            arrangement.addTrack ("Track 1");
        patternId = arrangement.addPattern ("Verse", 4.0).id;
        arrangement.placeClip (arrangement.tracks ().front (), patternId, 0.0, 4.0);
        clipId = arrangement.placeClip (arrangement.tracks ().front (), patternId, 8.0, 4.0).id;
    }
    const auto firstClip = [&] { return arrangement.tracks ().front ().clips.front ().id; };

    const std::vector<std::pair<const char*, std::function<void ()>>> cases{
        {"duplicate", [&] { view.handleClipResult (clipId, 2); }},
        {"make unique", [&] { view.handleClipResult (clipId, 3); }},
        {"mute", [&] { view.handleClipResult (clipId, 4); }},
        {"rename",
         [&]
         {
             view.startRename (-1, firstClip ());
             if (auto* box = view.getRenameEditor ())
                 box->setText ("Intro", false);
             view.finishRename (true);
         }},
        {"delete", [&] { view.handleClipResult (clipId, 5); }},
    };
    view.setBounds (0, 0, 800, 300);
    {
        juce::Image image (juce::Image::ARGB, 800, 300, true);
        juce::Graphics g (image);
        view.paint (g); // the rename box goes where the last paint drew the clip
    }
    expectEachEditWaitsForASave (
        lock, [&] { return clipsOf (arrangement); }, cases);
}
