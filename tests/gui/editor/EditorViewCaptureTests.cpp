// What a window restores from a sketch it must write back when it stores the view: a value the
// restore reads that the capture never writes is lost the first time the user changes it.
#include "gui/editor/EditorFileCommands.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "sketch/SketchContainer.h"
#include "sketch/SketchSettingsKeys.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>

using namespace quirkstave;

namespace
{
using Attributes = std::map<juce::String, juce::String>;

/** The root attributes of a sketch file that the settings table writes. */
Attributes settingsOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};
    const auto root = readSketchContainer (bytes.getData (), bytes.getSize ());
    if (root == nullptr)
        return {};
    Attributes out;
    for (const auto& key : sketchSettingKeys ())
        if (root->hasAttribute (key.name))
            out[key.name] = root->getStringAttribute (key.name);
    return out;
}

/** A value of each setting away from a new sketch's: flags flipped, numbers moved by a whole one
    (inside the key's clamp), a few where a whole step is not a value of theirs. Texts stay. */
std::optional<juce::String> otherValue (const SketchSettingKey& key)
{
    static const std::map<juce::String, juce::String> chosen{
        {"loopEndBeat", "24.0"},                          // -1 + 1 would be 0, which reads as no end set
        {"uiGridOp", "0.25"},                             // an opacity
        {"grooveSwing", "0.25"},                          // shares of a step
        {"grooveTighten", "0.25"},                        //
        {"grooveAccent", "0.25"},                         //
        {"grooveAmount", "0.75"},                         //
        {"playheadOpacity", "0.5"}, {"viewZoomY", "2.5"}, // a zoom the rows allow
        {"tuneSnapIdx", "1"},                             // "5-Limit Minor"
        {"tuneRootSrc", "1"},                             // written only when not negative: the scale key
        {"exprPitchMax", "100.0"},                        // inside the keyboard
    };
    if (const auto found = chosen.find (key.name); found != chosen.end ())
        return found->second;
    static const SketchSettingsRecord fresh;
    const auto clamp = [&key] (double v)
    {
        if (! key.clamps ())
            return v;
        return v + 1.0 <= key.hi ? v : v - 2.0;
    };
    return std::visit (
        [&] (auto field) -> std::optional<juce::String>
        {
            using T = std::decay_t<decltype (fresh.*field)>;
            const auto& value = fresh.*field;
            if constexpr (std::is_same_v<T, bool>)
                return juce::String (value ? "0" : "1");
            else if constexpr (std::is_same_v<T, int>)
                return juce::String ((int) clamp ((double) value) + 1);
            else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
                return juce::String (std::round ((clamp ((double) value) + 1.0) * 4.0) / 4.0, 2); // a float exactly
            else
                return std::nullopt;
        },
        key.field);
}

/** Writes the processor's sketch through the window's own save. */
bool saveThroughTheWindow (QuirkstaveAudioProcessor& processor, const juce::File& file)
{
    QuirkstaveAudioProcessorEditor editor (processor);
    return editor.getFileCommands ().writeSketchFile (file, true, "save");
}

/** The same setting: the same text, or numbers that differ only in how they were written. */
bool same (const juce::String& a, const juce::String& b)
{
    const auto number = [] (const juce::String& t) { return t.isNotEmpty () && t.containsOnly ("-+.0123456789e"); };
    return a == b || (number (a) && number (b) && std::abs (a.getDoubleValue () - b.getDoubleValue ()) < 1e-6);
}

juce::String valueIn (const Attributes& attributes, const juce::String& name)
{
    const auto found = attributes.find (name);
    return found != attributes.end () ? found->second : juce::String ("(none)");
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

// A sketch saved with every setting away from its default is opened in a window, and the
// processor's copy of the view is then forgotten, as if the user had changed every value the
// window shows: what the window writes back when it closes is all the sketch saves again. Which
// settings are the view's is found, not listed: the ones a processor that forgets its copy of the
// view no longer saves.
TEST (EditorViewCapture, EveryValueTheWindowRestoresItWritesBackWhenItCloses)
{
    const test::TempHome home;
    const auto folder = home.path ().getChildFile ("sketches");
    ASSERT_TRUE (folder.createDirectory ());

    // The sketch, every setting moved, written as a sketch file is.
    const auto moved = folder.getChildFile ("moved.qv");
    {
        QuirkstaveAudioProcessor writer;
        juce::MemoryBlock state;
        writer.writeCurrentState (state);
        auto root = readSketchContainer (state.getData (), state.getSize ());
        ASSERT_NE (root, nullptr);
        for (const auto& key : sketchSettingKeys ())
            if (const auto value = otherValue (key))
                root->setAttribute (key.name, *value);
        juce::MemoryBlock bytes;
        writeSketchContainer (*root, bytes);
        ASSERT_TRUE (moved.replaceWithData (bytes.getData (), bytes.getSize ()));
    }
    const auto open = [&moved] (QuirkstaveAudioProcessor& p)
    {
        const auto bytes = bytesOf (moved);
        p.setStateInformation (bytes.getData (), (int) bytes.getSize ());
    };
    const auto forgetTheView = [] (QuirkstaveAudioProcessor& p)
    {
        auto& vs = p.getParts ().getEditorHandOver ().editorViewState;
        const auto kept = vs; // the window's size and page are the layout's and the tab's to store
        vs = EditorViewState{};
        vs.editorW = kept.editorW;
        vs.editorH = kept.editorH;
        vs.uiTab = kept.uiTab;
    };

    // What a sketch that was opened and saved again holds, and which of it is the view's.
    const auto reference = folder.getChildFile ("reference.qv");
    const auto withoutView = folder.getChildFile ("without-view.qv");
    {
        QuirkstaveAudioProcessor p;
        open (p);
        ASSERT_TRUE (saveThroughTheWindow (p, reference));
        open (p);
        forgetTheView (p);
        juce::MemoryBlock state;
        p.writeCurrentState (state);
        ASSERT_TRUE (withoutView.replaceWithData (state.getData (), state.getSize ()));
    }
    const auto saved = settingsOf (reference), bare = settingsOf (withoutView);
    ASSERT_FALSE (saved.empty ());
    std::set<juce::String> viewKeys;
    for (const auto& [name, value] : saved)
        if (bare.count (name) == 0 || bare.at (name) != value)
            viewKeys.insert (name);
    // The table's rows the window restores, as a floor: the search above must find them.
    for (const char* name : {"tuneSnapOn", "tuneSnapIdx", "grooveAmount", "viewZoomX", "uiTool", "scaleRoot"})
        EXPECT_EQ (viewKeys.count (name), 1u) << name << " is found as the view's";
    const auto original = settingsOf (moved);
    for (const auto& name : viewKeys)
        EXPECT_TRUE (same (saved.at (name), valueIn (original, name)))
            << name << ": the moved value " << valueIn (original, name) << " comes back as " << saved.at (name);

    // Opened in a window, the processor's copy forgotten, the window closed and the sketch saved.
    const auto captured = folder.getChildFile ("captured.qv");
    {
        QuirkstaveAudioProcessor p;
        open (p);
        {
            QuirkstaveAudioProcessorEditor editor (p);
            forgetTheView (p);
        }
        ASSERT_TRUE (saveThroughTheWindow (p, captured));
    }
    const auto written = settingsOf (captured);
    for (const auto& name : viewKeys)
        EXPECT_TRUE (same (valueIn (written, name), saved.at (name)))
            << name << " is restored by the window as " << saved.at (name) << " but written back as "
            << valueIn (written, name);
}

// The timeline grows while the view scrolls past its end and stays grown when the view comes
// back; the zoom then stored is of the sketch's own timeline, so that the next window shows the
// same beats, and a window that changed nothing stores the zoom it was given, to the bit.
TEST (EditorViewCapture, AViewScrolledPastTheTimelineAndBackComesBackShowingTheSameBeats)
{
    QuirkstaveAudioProcessor processor;
    processor.getParts ().getMainSequence ().addNoteAt (60, 40.0, 4.0); // a timeline of 76 beats
    const auto visibleBeats = [] (const PianoRollEditor& roll)
    { return (double) roll.getGeometry ().timelineBeats / (double) roll.getView ().zoomX; };
    const auto paint = [] (PianoRollEditor& roll) { juce::ignoreUnused (roll.createComponentSnapshot ({0, 0, 8, 8})); };
    double shown = 0.0;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& roll = editor.getPianoRoll ();
        roll.restoreView (0.0f, 40.0f, 2.5f, 5.12f);
        paint (roll);
        shown = visibleBeats (roll);
        roll.setView (150.0f, 40.0f, roll.getView ().zoomX, 5.12f);
        paint (roll);
        ASSERT_GT (roll.getGeometry ().timelineBeats, 150) << "the timeline grew to the view";
        roll.setView (0.0f, 40.0f, roll.getView ().zoomX, 5.12f);
        paint (roll);
        EXPECT_NEAR (visibleBeats (roll), shown, 1e-3) << "scrolling keeps the visible beats";
    }
    const auto stored = processor.getParts ().getEditorHandOver ().editorViewState.view;
    for (int reopen = 0; reopen < 3; ++reopen)
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        auto& roll = editor.getPianoRoll ();
        paint (roll);
        EXPECT_NEAR (visibleBeats (roll), shown, 1e-3) << "reopened " << reopen;
        EXPECT_EQ (roll.storedView (), stored) << "reopened " << reopen;
    }
}
