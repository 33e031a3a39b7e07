/*
 * Checks the About page for extensions: its Open Folder and copy buttons, its keys, and the
 * developer guide it copies. The guide is one string cut into sections by "=====" lines; small
 * text helpers take a section, then a declaration or topic, then the keys in it. Two directions
 * are tested: fixed tables say what the guide must contain, and a probe extension plus real note,
 * lane and MIDI conversions say what the program hands to scripts. A key added to the runtime
 * therefore has to be declared in the guide too.
 */
#include "gui/extensions/library/AboutExtensionsPanel.h"
#include "tests/extensions/PanelEventHelpers.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"
#include "tests/support/TempHome.h"
#include "tests/support/Waits.h"

#include "extensions/runtime/Extension.h"
#include "extensions/script/MidiScriptFile.h"
#include "extensions/script/ScriptNoteJson.h"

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
    // indexOf gives -1 for a missing heading, so this chain checks presence as well as order: if
    // the types heading were gone, typesAt would be -1 and fail against guideAt.
    EXPECT_GT (guideAt, 0);
    EXPECT_GT (typesAt, guideAt);
    EXPECT_GT (lastAt, typesAt);
    // The name must not occur anywhere in the text, neither as a section heading nor as a mention
    // inside another section.
    EXPECT_EQ (guide.indexOf ("AGENTS.md"), -1);
}

// Open Folder asks the file manager to show the Extensions folder selected, made first when
// missing; a file manager that cannot opens the folder itself.
TEST (AboutExtensions, OpenFolderShowsTheFolderSelectedElseOpensIt)
{
    test::ScopedSkin dark (0);
    const auto folder = checkedChild (documentsDataFolder (), "Extensions");
    // The folder is removed first so that finding it after the press proves that the button made
    // it, not an earlier run.
    folder.deleteRecursively ();
    AboutExtensionsPanel page ("0.9.10.6");
    page.setSize (560, 440);
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<juce::StringArray, int>> calls;
    // Stands in for starting a program. It records the command and its wait time and returns
    // false, which is what pushes the page from its first command to the fallback; returning true
    // would leave the second command untested. The lock and the condition variable let the calls
    // arrive from another thread.
    page.runProgram = [&] (const juce::StringArray& command, int waitMs)
    {
        const std::lock_guard<std::mutex> l (lock);
        calls.push_back ({command, waitMs});
        changed.notify_all ();
        return false;
    };
    // The button is found by its place among the page's children, so adding a child before it or
    // reordering them breaks this lookup. The cast and the two assertions stop the test before a
    // wrong child is pressed.
    auto* folderButton = dynamic_cast<GlowButton*> (page.getChildComponent (1));
    ASSERT_NE (folderButton, nullptr);
    ASSERT_TRUE (folderButton->onClick != nullptr);
    folderButton->onClick ();
    // Locked after the press, not before, so that a command run directly inside onClick can still
    // take the mutex. The predicate looks at the recorded calls, so a notification sent before the
    // wait starts is not lost. The lock is held again when the wait returns, which covers the
    // reads below.
    std::unique_lock<std::mutex> l (lock);
    ASSERT_TRUE (
        changed.wait_for (l, std::chrono::milliseconds (test::waitLimitMs), [&] { return calls.size () == 2; }));
    EXPECT_TRUE (folder.isDirectory ());
    // The positions follow the dbus-send command line: word 0 is the program, word 5 the method
    // and word 6 its first argument. An option added in front of the method shifts these indexes.
    EXPECT_EQ (calls[0].first[0], "dbus-send");
    EXPECT_EQ (calls[0].first[5], "org.freedesktop.FileManager1.ShowItems");
    // dbus-send separates array elements with commas, so a comma in the path has to be written as
    // %2C. Otherwise a folder such as "a,b" would arrive as two items instead of one.
    EXPECT_EQ (calls[0].first[6], "array:string:" + juce::URL (folder).toString (false).replace (",", "%2C"));
    EXPECT_EQ (calls[0].second, 2000);
    // The fallback takes the plain path rather than a URL. Its wait time is left unchecked.
    EXPECT_EQ (calls[1].first, (juce::StringArray{"xdg-open", folder.getFullPathName ()}));
}

TEST (AboutExtensions, CopyPutsTheGuideOnTheClipboardAndEscapeCloses)
{
    test::ScopedSkin dark (0);
    AboutExtensionsPanel page ("0.9.10.6");
    page.setSize (560, 440);
    int closed = 0;
    page.onClose = [&] { ++closed; };
    // Pressed twice on purpose: a second copy must leave the page in its copied state instead of
    // switching it back.
    page.getCopyButton ().onClick ();
    page.getCopyButton ().onClick ();
    EXPECT_TRUE (page.isGuideCopied ());
    // Read back by another program, as a user's editor would paste it.
    juce::ChildProcess xclip;
    // This check is optional. Where xclip cannot be started, or prints nothing, it is passed over,
    // and the comparison through JUCE's own clipboard below still has to hold.
    if (xclip.start (juce::StringArray{"xclip", "-o", "-selection", "clipboard"}))
    {
        const auto pasted = xclip.readAllProcessOutput ();
        if (pasted.isNotEmpty ())
        {
            EXPECT_EQ (pasted, buildDeveloperGuide ("0.9.10.6"));
        }
    }
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard (), buildDeveloperGuide ("0.9.10.6"));
    // Escape counts only without modifiers. With Shift the key is reported as unhandled and
    // onClose does not run; the plain key is handled and runs it exactly once.
    EXPECT_FALSE (page.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (closed, 0);
    EXPECT_TRUE (page.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closed, 1);
    const auto image = test::paintOf (page);
    test::writePng (image, "about-extensions");
    // The footer after copying is in the accent.
    int accentPixels = 0;
    const auto accent = Theme::get ().accent ();
    // Scans rows 346 to 379 of the 440 high page, between columns 18 and 539. A pixel counts when
    // its green is within 40 of the accent's and above 120, which tolerates smoothed text edges;
    // more than 50 such pixels must be found. Moving the footer or changing the page size means
    // changing these bounds.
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
    // A drag of 20 across and 8 down that starts near the top of the page must not move it inside
    // its parent.
    page.mouseDown (test::mouseAt (page, {200.0f, 52.0f}));
    page.mouseDrag (test::mouseAt (page, {220.0f, 60.0f}, {200.0f, 52.0f}));
    EXPECT_EQ (page.getPosition (), juce::Point<int> (100, 100));
}

namespace
{
// Returns the text between a section's heading line and the next line that starts with "===== ",
// or up to the end for the last section. With "\n===== A =====\nx\n===== B =====\ny", A gives "x"
// and B gives "y". An unknown name gives an empty string, so checks on its content fail instead of
// reading a neighbouring section.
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

// Cuts an interface out by layout, not by counting braces: it ends at the first closing brace in
// column 0, so indented inner braces stay inside. The name must be followed directly by " {", so a
// declaration with an extends clause is not found. A missing one gives an empty string.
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
    // The search text includes the line break, two spaces and "?:", so each key must start its own
    // line at the first indent and be optional. A key declared as required fails here.
    for (const auto* key : {"playhead", "range", "tempo", "meter", "loop", "scale", "patterns", "rows", "clipboard"})
        EXPECT_TRUE (result.contains (juce::String ("\n  ") + key + "?:")) << "Result lacks " << key;
    const auto context = declarationOf (types, "Context");
    // The question mark is part of the entry, which pins down whether a key is optional: "meter?"
    // matches "meter?:" and "tempo" matches "tempo:", but neither matches the other form.
    for (const auto* key :
         {"api",          "notes",     "selection", "tempo", "clicked?",  "synth?",          "playhead", "playing",
          "playPosition", "range",     "meter?",    "grid",  "scale",     "tuning",          "loop",     "rows",
          "ccLanes",      "patterns?", "pattern?",  "view",  "bendRange", "selectionRange?", "applying?"})
        EXPECT_TRUE (context.contains (juce::String ("\n  ") + key + ":")) << "Context lacks " << key;
    const auto event = declarationOf (types, "MidiEvent");
    for (const auto* key : {"tick", "type", "channel?", "note?", "velocity?", "cc?", "value?", "bpm?", "text?"})
        EXPECT_TRUE (event.contains (juce::String ("\n  ") + key + ":")) << "MidiEvent lacks " << key;
    // These are compared as exact one-line texts, so reformatting the declarations breaks them
    // even when the meaning stays the same.
    EXPECT_TRUE (types.contains ("interface MidiFile { ppq: number; format: number; tracks: MidiEvent[][] }"));
    EXPECT_TRUE (
        types.contains ("read(bytes: number[]): MidiFile; write(file: { tracks: MidiEvent[][]; ppq?: number })"))
        << "midi.write takes {tracks, ppq}";
    EXPECT_TRUE (types.contains ("interface Shape {")) << "canvas shapes";
}

namespace
{
/** The copied bundle, taken the way the user takes it: a press on Copy Developer Guide. */
juce::String copiedBundle ()
{
    AboutExtensionsPanel page ("0.9.10.6");
    page.setSize (560, 440);
    auto& copy = page.getCopyButton ();
    const auto centre = copy.getLocalBounds ().getCentre ().toFloat ();
    // A known filler goes onto the clipboard first, so that a copy that did nothing returns "-"
    // rather than a guide left there by an earlier test.
    juce::SystemClipboard::copyTextToClipboard ("-");
    // Sends a real press and release to the button's centre instead of calling onClick, so the
    // button's own mouse handling is covered too.
    copy.mouseDown (test::mouseAt (copy, centre));
    copy.mouseUp (test::mouseAt (copy, centre));
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros work only in functions that
    // return void. The clipboard is still returned after a failure.
    EXPECT_TRUE (page.isGuideCopied ());
    return juce::SystemClipboard::getTextFromClipboard ();
}

/** The body of "interface Name ... {" or "type Name = {" up to its matching brace; empty when the
    declaration is missing. */
juce::String bodyOf (const juce::String& types, const juce::String& head)
{
    auto at = types.indexOf ("\n" + head);
    // A hit counts only when a space or colon follows the name, so "interface Note" passes over
    // "interface NoteFields" and goes on to the next hit. The colon serves members such as "
    // sketch:" when a body is searched again for an inner object.
    while (at >= 0 && ! juce::String (" :").containsChar (types[at + 1 + head.length ()]))
        at = types.indexOf (at + 1, "\n" + head);
    if (at < 0)
        return {};
    at = types.indexOfChar (at, '{');
    // Counts from the opening brace, so depth becomes 1 at once and falls to 0 at its partner: "{
    // a: { b } }" gives " a: { b } ". Braces in comments count as well and have to balance. Text
    // that ends before the partner gives an empty string.
    int depth = 0;
    for (int i = at; i < types.length (); ++i)
    {
        depth += types[i] == '{' ? 1 : types[i] == '}' ? -1 : 0;
        if (depth == 0)
            return types.substring (at + 1, i);
    }
    return {};
}

/** Whether a declaration body declares the key (as "key:", "key?:" or "key(") at its own level. */
bool declaresKey (const juce::String& body, const juce::String& key)
{
    // Depth counts the brackets open at the current character, and a key is accepted only at 0. In
    // "write(file: { tracks: T }): void", "write" is found at depth 0, while "file" at depth 1 and
    // "tracks" at depth 2 are not.
    int depth = 0;
    for (int i = 0; i < body.length (); ++i)
    {
        const auto c = body[i];
        // Comments are jumped over so that words and brackets in them change nothing. A line
        // comment resumes at its line break, a block comment at its closing slash, and the loop's
        // own step then moves past that character. An unclosed comment ends the search.
        if (c == '/' && body[i + 1] == '/')
            i = body.indexOfChar (i, '\n') < 0 ? body.length () : body.indexOfChar (i, '\n');
        else if (c == '/' && body[i + 1] == '*')
            i = body.indexOf (i, "*/") < 0 ? body.length () : body.indexOf (i, "*/") + 1;
        else if (c == '{' || c == '(' || c == '[')
            ++depth;
        else if (c == '}' || c == ')' || c == ']')
            --depth;
        else if (depth == 0 && body.substring (i).startsWith (key)
                 && (i == 0 || ! juce::CharacterFunctions::isLetterOrDigit (body[i - 1])))
        {
            // Both ends of the word are tested. For the key "t", the one in "start:" fails because
            // a letter stands before it, and the one in "text:" fails because "ext" follows
            // instead of a colon, question mark or parenthesis.
            const auto after = body.substring (i + key.length ()).trimStart ();
            if (after.startsWith (":") || after.startsWith ("?:") || after.startsWith ("("))
                return true;
        }
    }
    return false;
}

/** The text of a guide topic: from its heading to the next heading of its level or above. */
juce::String topicOf (const juce::String& guide, const juce::String& heading)
{
    // The heading must fill its whole line, so a longer heading that begins with the same words is
    // not taken. The returned text starts with the heading itself.
    const auto at = guide.indexOf ("\n" + heading + "\n");
    if (at < 0)
        return {};
    // The level is the number of leading hashes: "## Controls" gives 2. A following "###" has 3
    // and stays inside the topic, while the next "##" or "#" ends it. Without such a heading the
    // topic runs to the end of the guide.
    const auto level = heading.upToFirstOccurrenceOf (" ", true, false);
    auto end = guide.length ();
    for (auto next = guide.indexOf (at + 1, "\n#"); next >= 0; next = guide.indexOf (next + 1, "\n#"))
    {
        const auto hashes = guide.substring (next + 1).initialSectionContainingOnly ("#");
        if (hashes.length () <= level.trim ().length ())
        {
            end = next;
            break;
        }
    }
    return guide.substring (at, end);
}
} // namespace

// The bundle the About page copies holds every declaration and topic an extension writer needs:
// each script type with its members, the whole qvz object, and the guide's topics, each with the
// texts the program itself shows.
TEST (AboutExtensions, TheCopiedGuideDeclaresTheWholeApi)
{
    const auto bundle = copiedBundle ();
    const auto types = sectionOf (bundle, "qvz.d.ts");
    const auto guide = sectionOf (bundle, "Guide");
    // Rough lower bounds, in characters, that catch a section cut short or left empty before the
    // detailed checks run.
    EXPECT_GT (types.length (), 25000);
    EXPECT_GT (guide.length (), 12000);

    // Each row pairs the start of a declaration with the members it must have. An empty list asks
    // only for a body that is not empty. Members carry no question mark here because declaresKey
    // accepts both forms, and extra members in the guide do not fail this test.
    const std::vector<std::pair<const char*, std::vector<const char*>>> declarations{
        {"type Beats", {}},
        {"interface LanePoint", {"t", "v"}},
        {"interface PitchPoint", {"t", "semi", "inX", "inY", "outX", "outY", "broken", "auto"}},
        {"interface Note", {"id",      "pitch",    "micro",    "start", "length",      "velocity", "release",
                            "channel", "selected", "ghost",    "solo",  "pitchPoints", "pressure", "slide",
                            "pan",     "color",    "colorEnd", "lfos",  "laneLfos",    "layers",   "chop"}},
        {"interface Lfo", {"t0", "t1", "cycles", "depth", "shape", "depthEnv", "speedEnv", "tied", "speedAnchor"}},
        {"interface Chop",
         {"mode", "slices", "gap", "t0", "t1", "followCurve", "exprWhole", "speedEnv", "velocityEnv", "gapEnv"}},
        {"interface ExpressionShape",
         {"notes", "target", "remove", "combine", "spread", "depth", "cycles", "shape", "depthEnv", "speedEnv", "fit",
          "length", "loop", "atEnd", "anchor", "direction", "byOrder", "perStack"}},
        {"interface Context",
         {"api",          "notes",    "selection", "tempo", "clicked",   "synth",          "playhead", "playing",
          "playPosition", "range",    "meter",     "grid",  "scale",     "tuning",         "loop",     "rows",
          "ccLanes",      "patterns", "pattern",   "view",  "bendRange", "selectionRange", "applying"}},
        {"interface CcLane",
         {"id", "cc", "param", "name", "channel", "color", "default", "truncated", "points", "lfos"}},
        {"interface NoteFields",
         {"pitch", "micro", "start", "length", "velocity", "release", "channel", "ghost", "pitchPoints", "pressure",
          "slide", "pan", "color", "colorEnd", "lfos", "laneLfos", "chop", "from"}},
        {"interface Result",
         {"update", "add",      "remove", "select", "expression", "cc",   "toast", "save",     "status", "set",
          "draw",   "playhead", "range",  "tempo",  "meter",      "loop", "scale", "patterns", "rows",   "clipboard"}},
        {"interface Shape", {"type", "x",      "y",      "w",     "h",     "x1",   "y1",      "x2",       "y2",
                             "r",    "points", "closed", "text",  "size",  "bold", "align",   "start",    "end",
                             "fill", "stroke", "color",  "width", "alpha", "when", "litFill", "litStroke"}},
        {"interface PreviewEvent", {"type", "id", "phase", "x", "y", "button", "shift", "alt"}},
        {"type ShowIf", {}},
        {"interface ValueLook", {"unit", "format", "decimals", "labels"}},
        {"type Color", {}},
        {"interface Control",
         {"type",   "id",       "label",   "hint",        "showIf",    "value",      "grow",  "min",   "max",
          "step",   "bipolar",  "options", "placeholder", "maxLength", "text",       "icon",  "style", "folded",
          "color",  "controls", "xMin",    "xMax",        "yMin",      "yMax",       "xStep", "yStep", "xLabel",
          "yLabel", "height",   "snap",    "xDivisions",  "topLabel",  "bottomLabel"}},
        {"interface CurvePoint", {"t", "v", "inX", "inY", "outX", "outY"}},
        {"type State", {}},
        {"interface MidiEvent",
         {"tick", "type", "note", "velocity", "cc", "value", "bpm", "num", "den", "text", "channel"}},
        {"declare const qvz",
         {"api",     "has",          "command",  "tool",       "toast",  "log",    "pitchAt",   "laneAt",
          "ccAt",    "patternNotes", "noteName", "chordName",  "keyOf",  "random", "target",    "chords",
          "inScale", "snapToScale",  "curveAt",  "snapToGrid", "sketch", "store",  "clipboard", "midi"}},
        {"declare const console", {"log"}}};
    for (const auto& [head, members] : declarations)
    {
        const auto body = bodyOf (types, head);
        EXPECT_TRUE (body.isNotEmpty ()) << head << " is not declared";
        for (const auto* member : members)
            EXPECT_TRUE (declaresKey (body, member)) << head << " lacks " << member;
    }
    // The inner objects are looked up inside the qvz body, with two spaces before the name, so
    // that a same-named word at another indent or elsewhere in the types is not taken.
    const auto qvz = bodyOf (types, "declare const qvz");
    for (const auto& [object, members] :
         std::vector<std::pair<const char*, std::vector<const char*>>>{{"sketch", {"get", "set"}},
                                                                       {"store", {"get", "set"}},
                                                                       {"clipboard", {"read"}},
                                                                       {"midi", {"read", "write"}}})
        for (const auto* member : members)
            EXPECT_TRUE (declaresKey (bodyOf (qvz, juce::String ("  ") + object), member))
                << "qvz." << object << " lacks " << member;

    // Each topic of the guide, under its own heading, with what it must say; quoted texts are the
    // program's own, word for word.
    const std::vector<std::pair<const char*, std::vector<const char*>>> topics{
        {"## What an extension is", {"Extensions folder", "\"Open Extensions Folder\""}},
        {"### The folder", {"500 files and 50 MB", "no links"}},
        {"### manifest.json",
         {"\"id\"", "\"name\"", "\"version\"", "\"api\"", "\"main\"", "\"permissions\"", "\"author\"", "\"category\"",
          "\"description\"", "\"icon\"", "\"thumbnail\"", "\"banner\"", "`[\"clipboard\"]`",
          "\"needs a newer Quirkstave (it uses extension API 3, this version has 2)\""}},
        {"### main.js", {"\"registers no command or tool (qvz.command / qvz.tool)\"", "presets/*.json"}},
        {"### Library art", {"PNG or JPEG", "1 MB"}},
        {"### Zips and their limits", {"Install from Zip", "300 entries", "5 MB unpacked", "Trash"}},
        {"### Review before the first run", {"\"Turn On\"", "\"Not Now\"", "fingerprint"}},
        {"### The folder watch and Developer Mode",
         {"once a second", "\"Developer Mode (my edits stay on)\"", "\"Extensions reloaded (a file changed)\"",
          "\"Reload Extensions\""}},
        {"### Where errors show",
         {"- script error\"", "\"Error: \"", "\"Extension Errors and Messages...\"", "\"SKIPPED ...\""}},
        {"## Two kinds of entry",
         {"qvz.command({", "qvz.tool({", "noteMenu: true", "import:", "binary: true", "ctx.applying", "\"open\"",
          "\"change\"", "\"button\"", "\"preset\"", "\"pointer\"", "\"apply\""}},
        {"## Controls",
         {"`slider`", "`knob`", "`pills`", "`choice`", "`toggle`", "`text`", "`button`", "`xy`", "`curve`", "`canvas`",
          "`label`", "`row`", "`tab`", "`hint`", "`showIf`", "`set`"}},
        {"## What level 2 adds", {"draw:", "\"pointer\"", "when: [start, end]", "`playhead`"}},
        {"## Laying out a big tool as an instrument",
         {"Tabs:", "{type: 'tab'", "Rows of knobs:", "{type: 'row'", "Value units and formats:", "unit:", "format:",
          "One primary button:", "style: 'primary'", "Coloured sections:", "style: 'heading', color:",
          "The panel accent and width:", "panel: {accent:", "width: 'wide'"}},
        {"## Rules a script keeps",
         {"Pure functions of their input", "The selection:", "qvz.target(ctx)", "2 seconds and 64 MB",
          "\"took longer than 2 s - stopped\"", "Repeatable randomness:", "qvz.random(seed)",
          "Grid and scale:", "ctx.grid.step", "ctx.scale", "Beats and note fractions:", "fraction 0..1 of the note",
          "Copies with `from`:", "No file system, network or timers:", "Errors thrown as Error:", "throw new Error("}},
        {"## Versions and qvz.has", {"`qvz.api`", "`api`", "qvz.has('", "`Feature`"}},
        {"## Sharing and updates",
         {"Install from Zip", "SHA-256", "\"A release Corvantis reviewed, so it stays on.\"", "`version`", "`id`"}},
        {"## Checking your work", {"Developer Mode", "Undo", "Cancel", "\"SKIPPED\""}}};
    // Texts are searched only within their own topic, so moving one to another heading fails even
    // though the guide still contains it. The literals are read as UTF-8. A missing topic reports
    // itself and then each of its texts.
    for (const auto& [heading, says] : topics)
    {
        const auto topic = topicOf (guide, heading);
        EXPECT_TRUE (topic.isNotEmpty ()) << "the guide has no topic " << heading;
        for (const auto* text : says)
            EXPECT_TRUE (topic.contains (juce::CharPointer_UTF8 (text))) << heading << " does not say " << text;
    }
}

namespace
{
/** The keys a declaration body declares at its own level, in order. */
juce::StringArray declaredKeys (const juce::String& body)
{
    // Splits the body into lines and those at semicolons, takes the word before the first colon or
    // parenthesis, and lets declaresKey drop inner names. "a: { b: number; c: number }" yields "a"
    // from the first piece and "c" from the second; "c" sits at depth 1 and is refused. Pieces
    // that are not plain letters and digits, such as parts of a union, are passed over.
    juce::StringArray keys;
    for (const auto& line : juce::StringArray::fromLines (body))
        for (const auto& part :
             juce::StringArray::fromTokens (line.upToFirstOccurrenceOf ("//", false, false), ";", ""))
        {
            const auto key = part.trim ()
                                 .upToFirstOccurrenceOf (":", false, false)
                                 .upToFirstOccurrenceOf ("(", false, false)
                                 .trimCharactersAtEnd ("?");
            if (key.isNotEmpty () && key.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                && declaresKey (body, key))
                keys.addIfNotAlreadyThere (key);
        }
    return keys;
}

// Names come in the order in which the object holds them, which matters where they are compared
// unsorted. A value that is not an object gives an empty list.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject ())
        for (const auto& p : o->getProperties ())
            keys.add (p.name.toString ());
    return keys;
}
} // namespace

// What the bundle declares is what the program gives a script, no more and no less: the qvz object
// as a loaded extension sees it, the feature names qvz.has knows, and the keys of the notes, lanes
// and MIDI events the runtime hands over.
TEST (AboutExtensions, TheCopiedGuideDeclaresOnlyWhatScriptsAreGiven)
{
    const auto types = sectionOf (copiedBundle (), "qvz.d.ts");
    const auto qvzBody = bodyOf (types, "declare const qvz");
    ASSERT_TRUE (qvzBody.isNotEmpty ());
    auto declared = declaredKeys (qvzBody);
    // Inner members are added as "object.member", for example "store.get", beside the plain
    // "store". The probe script builds its names the same way, which makes the two lists
    // comparable.
    for (const auto* object : {"sketch", "store", "clipboard", "midi"})
        for (const auto& member : declaredKeys (bodyOf (qvzBody, juce::String ("  ") + object)))
            declared.add (juce::String (object) + "." + member);
    declared.sort (false);

    // A live extension lists its qvz object.
    test::TempFolder scratch;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("api-probe");
    ASSERT_TRUE (folder.createDirectory ());
    folder.getChildFile ("manifest.json").replaceWithText (R"({"id": "api-probe", "name": "Probe", "api": 2})");
    // The command walks the live qvz object and returns its names as data. Functions and plain
    // values are listed by name; values of type object are opened one level deeper. The console's
    // keys come back separately.
    folder.getChildFile ("main.js").replaceWithText (R"JS(qvz.command({id: 'list', run: function () {
        var names = [];
        Object.keys(qvz).forEach(function (k) {
          names.push(k);
          if (qvz[k] && typeof qvz[k] === 'object')
            Object.keys(qvz[k]).forEach(function (m) { names.push(k + '.' + m); });
        });
        return {names: names, console: Object.keys(console)};
      }});)JS");
    Extension extension;
    juce::String error;
    ASSERT_TRUE (loadExtension (extension, folder, {}, error)) << error;
    // The error text is checked before the result is read, since the lines below rely on the
    // command having returned its object.
    const auto listed = extension.runCommand ("list", juce::var (new juce::DynamicObject ()), {}, error);
    ASSERT_TRUE (error.isEmpty ()) << error;
    juce::StringArray given;
    for (const auto& name : *listed["names"].getArray ())
        given.add (name.toString ());
    given.sort (false);
    // Both lists are sorted the same way and joined, so a name missing on either side fails, and
    // the message shows the two lists in full.
    EXPECT_EQ (declared.joinIntoString (" "), given.joinIntoString (" ")) << "qvz as declared and as given";
    // The one-line JSON array loses its brackets, quotes and spaces, so ["log"] becomes log and
    // can be compared with the declared key.
    EXPECT_EQ (declaredKeys (bodyOf (types, "declare const console")).joinIntoString (" "),
               juce::JSON::toString (listed["console"], true).removeCharacters ("[]\" "));

    juce::StringArray features;
    // Takes the union between "type Feature =" and the first semicolon and splits it at the bars.
    // A bar in front of the first name leaves a blank piece, which is skipped, and the quotes
    // around each name are removed.
    const auto featureUnion =
        types.fromFirstOccurrenceOf ("\ntype Feature =", false, false).upToFirstOccurrenceOf (";", false, false);
    for (const auto& name : juce::StringArray::fromTokens (featureUnion, "|", "\""))
        if (name.trim ().isNotEmpty ())
            features.add (name.trim ().unquoted ());
    auto known = scriptFeatureNames ();
    features.sort (false);
    known.sort (false);
    EXPECT_EQ (features.joinIntoString (" "), known.joinIntoString (" ")) << "the names qvz.has knows";

    // A note carrying every optional key, a learned-parameter lane and one event of each kind.
    NoteData note;
    note.hasCustomColours = true;
    note.colB = 0xff112233u;
    note.hasChop = true;
    note.PP.push_back ({});
    const auto noteKeys = keysOf (noteToScriptJson (note, true));
    const auto noteDeclared = declaredKeys (bodyOf (types, "interface Note"));
    // Compared without sorting, so the declaration must list the keys in the same order as the
    // JSON. A new note key has to be added at the matching place in both.
    EXPECT_EQ (noteDeclared.joinIntoString (" "), noteKeys.joinIntoString (" ")) << "Note, key by key";

    CCAutomationLane lane;
    lane.cc = CCAutomationLane::firstParameter - 3;
    lane.CCP.push_back ({});
    lane.CCLFO.push_back ({});
    const auto laneJson = ccLanesToScriptJson ({lane})[0];
    const auto laneDeclared = declaredKeys (bodyOf (types, "interface CcLane"));
    // Checked in both directions but without regard to order. "truncated" is the one declared key
    // that this lane may lack.
    for (const auto& key : keysOf (laneJson))
        EXPECT_TRUE (laneDeclared.contains (key)) << "CcLane lacks " << key;
    for (const auto& key : laneDeclared)
        EXPECT_TRUE (key == "truncated" || laneJson.hasProperty (key)) << "CcLane declares " << key;

    juce::MemoryBlock bytes;
    // The events go from JSON to MIDI bytes and back, so the keys checked are those the reader
    // produces, not those typed here. Both conversions return an error text, and empty means
    // success.
    ASSERT_TRUE (scriptJsonToMidiFile (juce::JSON::parse (R"({"tracks": [[
        {"tick": 0, "type": "trackName", "text": "t"}, {"tick": 0, "type": "tempo", "bpm": 90},
        {"tick": 0, "type": "timeSignature", "num": 3, "den": 4}, {"tick": 0, "type": "program", "value": 5},
        {"tick": 0, "type": "cc", "cc": 1, "value": 9}, {"tick": 0, "type": "noteOn", "note": 60},
        {"tick": 1, "type": "polyPressure", "note": 60, "value": 3}, {"tick": 2, "type": "pressure", "value": 4},
        {"tick": 3, "type": "pitchBend", "value": 100}, {"tick": 4, "type": "noteOff", "note": 60}]]})"),
                                       bytes)
                     .isEmpty ());
    juce::var file;
    ASSERT_TRUE (midiFileToScriptJson (bytes, file).isEmpty ());
    const auto fileDeclared = bodyOf (types, "interface MidiFile");
    EXPECT_EQ (declaredKeys (fileDeclared).joinIntoString (" "), keysOf (file).joinIntoString (" "));
    const auto eventDeclared = declaredKeys (bodyOf (types, "interface MidiEvent"));
    juce::StringArray kinds;
    // One direction only: each key that comes back must be declared, but a declared key need not
    // appear in these events.
    for (const auto& event : *file["tracks"][0].getArray ())
    {
        kinds.addIfNotAlreadyThere (event["type"].toString ());
        for (const auto& key : keysOf (event))
            EXPECT_TRUE (eventDeclared.contains (key)) << "MidiEvent lacks " << key;
    }
    // The input holds ten events of ten kinds, and all must survive the round trip. The noteOn is
    // given without a velocity; were it read back as a noteOff, nine kinds would remain.
    EXPECT_EQ (kinds.size (), 10);
}
