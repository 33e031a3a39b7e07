#include "gui/extensions/library/AboutExtensionsPanel.h"
#include "tests/extensions/PanelEventHelpers.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"
#include "tests/support/Waits.h"

#include "settings/FolderLookup.h"
#include "settings/Folders.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

using namespace quirkstave;

TEST (AboutExtensions, TheGuideStartsWithTheVersionAndItsSectionsInOrder)
{
    const auto guide = buildDeveloperGuide ("1.2.3.4");
    EXPECT_TRUE (guide.startsWith ("Quirkstave Extensions - developer guide (API level 2, Quirkstave 1.2.3.4)\n"));
    const auto guideAt = guide.indexOf ("\n===== Guide =====\n");
    const auto typesAt = guide.indexOf ("\n===== qvz.d.ts =====\n");
    const auto lastAt = guide.indexOf ("\n===== examples/step-grid/main.js =====\n");
    EXPECT_GT (guideAt, 0);
    EXPECT_GT (typesAt, guideAt);
    EXPECT_GT (lastAt, typesAt);
    EXPECT_EQ (guide.indexOf ("AGENTS.md"), -1);
}

// Open Folder asks the file manager to show the Extensions folder selected, made first when
// missing; a file manager that cannot opens the folder itself.
TEST (AboutExtensions, OpenFolderShowsTheFolderSelectedElseOpensIt)
{
    test::ScopedSkin dark (0);
    const auto folder = checkedChild (documentsDataFolder (), "Extensions");
    folder.deleteRecursively ();
    AboutExtensionsPanel page ("0.9.10.6");
    page.setSize (560, 440);
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<juce::StringArray, int>> calls;
    page.runProgram = [&] (const juce::StringArray& command, int waitMs)
    {
        const std::lock_guard<std::mutex> l (lock);
        calls.push_back ({command, waitMs});
        changed.notify_all ();
        return false;
    };
    auto* folderButton = dynamic_cast<GlowButton*> (page.getChildComponent (1));
    ASSERT_NE (folderButton, nullptr);
    ASSERT_TRUE (folderButton->onClick != nullptr);
    folderButton->onClick ();
    std::unique_lock<std::mutex> l (lock);
    ASSERT_TRUE (
        changed.wait_for (l, std::chrono::milliseconds (test::waitLimitMs), [&] { return calls.size () == 2; }));
    EXPECT_TRUE (folder.isDirectory ());
    EXPECT_EQ (calls[0].first[0], "dbus-send");
    EXPECT_EQ (calls[0].first[5], "org.freedesktop.FileManager1.ShowItems");
    EXPECT_EQ (calls[0].first[6], "array:string:" + juce::URL (folder).toString (false).replace (",", "%2C"));
    EXPECT_EQ (calls[0].second, 2000);
    EXPECT_EQ (calls[1].first, (juce::StringArray{"xdg-open", folder.getFullPathName ()}));
}

TEST (AboutExtensions, CopyPutsTheGuideOnTheClipboardAndEscapeCloses)
{
    test::ScopedSkin dark (0);
    AboutExtensionsPanel page ("0.9.10.6");
    page.setSize (560, 440);
    int closed = 0;
    page.onClose = [&] { ++closed; };
    page.getCopyButton ().onClick ();
    page.getCopyButton ().onClick ();
    EXPECT_TRUE (page.isGuideCopied ());
    // Read back by another program, as a user's editor would paste it.
    juce::ChildProcess xclip;
    if (xclip.start (juce::StringArray{"xclip", "-o", "-selection", "clipboard"}))
    {
        const auto pasted = xclip.readAllProcessOutput ();
        if (pasted.isNotEmpty ())
        {
            EXPECT_EQ (pasted, buildDeveloperGuide ("0.9.10.6"));
        }
    }
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard (), buildDeveloperGuide ("0.9.10.6"));
    EXPECT_FALSE (page.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (closed, 0);
    EXPECT_TRUE (page.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closed, 1);
    const auto image = test::paintOf (page);
    test::writePng (image, "about-extensions");
    // The footer after copying is in the accent.
    int accentPixels = 0;
    const auto accent = Theme::get ().accent ();
    for (int y = 440 - 94; y < 440 - 60; ++y)
        for (int x = 18; x < 540; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            accentPixels += std::abs (p.getGreen () - accent.getGreen ()) < 40 && p.getGreen () > 120;
        }
    EXPECT_GT (accentPixels, 50);

    juce::Component parent;
    parent.setSize (800, 600);
    parent.addAndMakeVisible (page);
    page.setTopLeftPosition (100, 100);
    page.mouseDown (test::mouseAt (page, {200.0f, 52.0f}));
    page.mouseDrag (test::mouseAt (page, {220.0f, 60.0f}, {200.0f, 52.0f}));
    EXPECT_EQ (page.getPosition (), juce::Point<int> (100, 100));
}

namespace
{
juce::String sectionOf (const juce::String& bundle, const juce::String& name)
{
    const auto head = "\n===== " + name + " =====\n";
    const auto from = bundle.indexOf (head);
    if (from < 0)
        return {};
    const auto body = bundle.substring (from + head.length ());
    const auto next = body.indexOf ("\n===== ");
    return next < 0 ? body : body.substring (0, next);
}

juce::String declarationOf (const juce::String& types, const juce::String& name)
{
    return types.fromFirstOccurrenceOf ("interface " + name + " {", false, false)
        .upToFirstOccurrenceOf ("\n}", false, false);
}
} // namespace

// The copied declarations give what the runtime takes and gives: the result's keys beyond the
// notes, the whole context, and the MIDI file object scripts read and write.
TEST (AboutExtensions, TheCopiedDeclarationsGiveTheResultTheContextAndTheMidiFile)
{
    const auto types = sectionOf (buildDeveloperGuide ("0.9.10.6"), "qvz.d.ts");
    const auto result = declarationOf (types, "Result");
    for (const auto* key : {"playhead", "range", "tempo", "meter", "loop", "scale", "patterns", "rows", "clipboard"})
        EXPECT_TRUE (result.contains (juce::String ("\n  ") + key + "?:")) << "Result lacks " << key;
    const auto context = declarationOf (types, "Context");
    for (const auto* key :
         {"api",          "notes",     "selection", "tempo", "clicked?",  "synth?",          "playhead", "playing",
          "playPosition", "range",     "meter?",    "grid",  "scale",     "tuning",          "loop",     "rows",
          "ccLanes",      "patterns?", "pattern?",  "view",  "bendRange", "selectionRange?", "applying?"})
        EXPECT_TRUE (context.contains (juce::String ("\n  ") + key + ":")) << "Context lacks " << key;
    const auto event = declarationOf (types, "MidiEvent");
    for (const auto* key : {"tick", "type", "channel?", "note?", "velocity?", "cc?", "value?", "bpm?", "text?"})
        EXPECT_TRUE (event.contains (juce::String ("\n  ") + key + ":")) << "MidiEvent lacks " << key;
    EXPECT_TRUE (types.contains ("interface MidiFile { ppq: number; format: number; tracks: MidiEvent[][] }"));
    EXPECT_TRUE (
        types.contains ("read(bytes: number[]): MidiFile; write(file: { tracks: MidiEvent[][]; ppq?: number })"))
        << "midi.write takes {tracks, ppq}";
    EXPECT_TRUE (types.contains ("interface Shape {")) << "canvas shapes";
}
