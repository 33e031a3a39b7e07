/*
 * Runs snippets of script in a loaded extension and checks what the host's functions return, throw
 * and record. The fixture's extension has one command that evaluates the code it is given; run
 * sends a snippet there and turns the outcome into one string, either the result as JSON or "! "
 * and an error line. On the host's side, callbacks write into a Recorded struct, which tests read
 * and sometimes fill beforehand. The store tests work on the file at extensionStorePath, so what
 * one call sets is there for the next call of the same test.
 */
#include "tests/extensions/ExtensionFixtures.h"

#include "settings/AtomicFile.h"
#include "settings/SafeJson.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
// eval returns the value of the snippet's last expression, which becomes the command's result;
// that is why some snippets end in "; 0". A var declared in a snippet lives only as long as that
// call.
const char* const runner = "qvz.command({id: 'x', run: function (ctx) { return eval(ctx.code); }});\n";

struct Recorded
{
    juce::StringArray toasts, logs;
    std::map<juce::String, juce::String> sketch;
    // In bytes, 2 x 1024 x 1024, for the data of all extensions in the sketch together.
    juce::int64 sketchTotalLimit = 2097152;
};

ExtensionHostCallbacks recordingCallbacks (Recorded& r)
{
    ExtensionHostCallbacks c;
    c.toast = [&r] (const juce::String& t, const juce::String& d) { r.toasts.add (t + "|" + d); };
    c.log = [&r] (const juce::String& line) { r.logs.add (line); };
    // Only note 7 exists here, and its pitch rises with the beat, so pitchAt(7, 0.5) must come
    // back as 60.5; any other id gives 0.
    c.pitchAt = [] (int id, double beat) { return id == 7 ? 60.0 + beat : 0.0; };
    c.ccAt = [] (int, double) { return 0.5; };
    // Returns the pitches it was handed instead of a chord's name, so a test can see which ones
    // the host let through.
    c.chordName = [] (const std::vector<int>& p)
    {
        juce::StringArray s;
        for (auto i : p)
            s.add (juce::String (i));
        return s.joinIntoString (" ");
    };
    c.clipboardRead = [] { return juce::String ("clip"); };
    c.sketchGet = [&r] (const juce::String& id) { return r.sketch[id]; };
    c.sketchSet = [&r] (const juce::String& id, const juce::String& text)
    {
        // The new text replaces this extension's old one, so the loop leaves the old one out of
        // the total. A total of exactly the limit is still accepted.
        juce::int64 total = text.getNumBytesAsUTF8 ();
        for (const auto& [k, v] : r.sketch)
            if (k != id)
                total += v.getNumBytesAsUTF8 ();
        if (total > r.sketchTotalLimit)
            return false;
        r.sketch[id] = text;
        return true;
    };
    return c;
}

// A string result keeps its JSON quotes, so the text clip comes back as "clip" with them, and
// cannot be mistaken for an error. Of an error only the first line is kept, which leaves out
// anything printed below the message.
juce::String run (Extension& e, const juce::String& code)
{
    auto* ctx = new juce::DynamicObject ();
    ctx->setProperty ("code", code);
    juce::String error;
    const auto result = e.runCommand ("x", juce::var (ctx), {}, error);
    return error.isNotEmpty () ? "! " + error.upToFirstOccurrenceOf ("\n", false, false) : toJsonText (result, true);
}
} // namespace

class ScriptApiTest : public ExtensionTest
{
protected:
    void SetUp () override
    {
        juce::String error;
        // The permissions hold a duplicate and the unknown "x" on purpose; the clipboard test
        // expects a single "clipboard" to be left.
        extension = loadScript (runner, error, recordingCallbacks (recorded),
                                "\"permissions\": [\"clipboard\", \"x\", \"clipboard\"]");
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so the tests can
        // dereference extension without a check.
        ASSERT_NE (extension, nullptr) << error;
    }
    // The callbacks refer to this struct, so it is declared before extension: members are
    // destroyed in reverse order, and the extension goes first.
    Recorded recorded;
    std::unique_ptr<Extension> extension;
};

TEST_F (ScriptApiTest, HostFunctionsCheckTheirArguments)
{
    // Missing or unusable arguments give a TypeError that shows the call's signature. chordName
    // takes note objects, numbers and numeric strings alike, and drops 300 and -1, which are
    // outside the MIDI range of 0 to 127; 60, 64 and 67 remain. The clipboard gives null because
    // no user action is under way.
    struct Case
    {
        const char* code;
        const char* expected;
    } cases[] = {
        {"qvz.api", "2"},
        {"[qvz.has('controls.curve'), qvz.has('Controls.curve'), qvz.has(''), qvz.has()]",
         "[true, false, false, false]"},
        {"qvz.pitchAt(5)", "! TypeError: pitchAt(noteId, beat)"},
        {"qvz.pitchAt(7, 0.5)", "60.5"},
        {"qvz.pitchAt(999999, 0)", "0"},
        {"qvz.pitchAt(7, Symbol())", "! TypeError: pitchAt(noteId, beat)"},
        {"qvz.laneAt(1, 'slide')", "! TypeError: laneAt(noteId, 'pressure'|'slide'|'pan', beat)"},
        {"qvz.ccAt(-1, 0)", "0.5"},
        {"qvz.patternNotes()", "! TypeError: patternNotes(patternId)"},
        {"qvz.patternNotes(3)", "[]"},
        {"qvz.noteName()", "! TypeError: noteName(pitch)"},
        {"qvz.chordName()", "! TypeError: chordName(pitches)"},
        {"qvz.chordName([{pitch: 60}, 64, '67', 300, -1])", "\"60 64 67\""},
        {"qvz.keyOf([60])", "null"},
        {"qvz.keyOf()", "! TypeError: keyOf(pitches)"},
        {"qvz.midi.read('x')", "! TypeError: midi.read takes an array of bytes (file.bytes)"},
        {"qvz.midi.read([1, 2, 3])", "! TypeError: not a standard MIDI file"},
        {"qvz.midi.write()", "! TypeError: midi.write({ppq, tracks})"},
        {"qvz.midi.read(qvz.midi.write({tracks: [[{type: 'noteOn', tick: 5}]]})).tracks[0][0].tick", "5"},
        {"qvz.clipboard.read()", "null"},
        {"typeof setTimeout + typeof require + typeof console.warn", "\"undefinedundefinedundefined\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ (run (*extension, c.code), c.expected) << c.code;
}

TEST_F (ScriptApiTest, ArraysOfAnyLengthEndWithinTheCallsBudget)
{
    // Lengths a script sets without elements: none may size a buffer or a loop of the host's.
    const char* const hollow = "var a = []; a.length = 4294967295; ";
    // 4294967295 is 2^32 - 1, the greatest length a JavaScript array can have. Where orElse is
    // null, only the expected answer counts, so running into the time limit there is a failure.
    struct Case
    {
        const char* code;
        const char* expected;
        const char* orElse; // a slow machine may meet the call's time first
    } cases[] = {
        {"qvz.midi.read(a)", "! TypeError: midi.read takes an array of bytes (file.bytes)", nullptr},
        {"qvz.midi.read(new Proxy(a, {}))", "! TypeError: midi.read takes an array of bytes (file.bytes)", nullptr},
        // Written out as JSON, the holes pass the call's memory before the text's limit.
        {"qvz.midi.write({tracks: a})", "! InternalError: out of memory", "! took longer than 2 s - stopped"},
        {"qvz.chordName(a)", "! InternalError: out of memory", "! took longer than 2 s - stopped"},
        {"qvz.keyOf(a)", "null", nullptr},
        {"a.length = 16777216; qvz.midi.read(a)", "! TypeError: not a standard MIDI file",
         "! took longer than 2 s - stopped"},
    };
    for (const auto& c : cases)
    {
        const auto got = run (*extension, juce::String (hollow) + c.code);
        if (c.orElse != nullptr && got == c.orElse)
            continue;
        EXPECT_EQ (got, c.expected) << c.code;
    }
    EXPECT_EQ (
        run (*extension, "qvz.midi.read(qvz.midi.write({tracks: [[{type: 'noteOn', tick: 7}]]})).tracks[0][0].tick"),
        "7")
        << "the next call works";
}

TEST_F (ScriptApiTest, ToastAndLogCarryTheExtensionName)
{
    // The title is cut to 120 characters and the detail to 300. The name in front is not counted
    // in the 120.
    run (*extension, "qvz.toast('t'); qvz.toast('x'.repeat(500), 'y'.repeat(400))");
    ASSERT_EQ (recorded.toasts.size (), 2);
    EXPECT_EQ (recorded.toasts[0], extension->name + ": t|");
    EXPECT_EQ (recorded.toasts[1], extension->name + ": " + juce::String::repeatedString ("x", 120) + "|"
                                       + juce::String::repeatedString ("y", 300));
    // Arguments are joined with spaces and objects are written as JSON. A function has no JSON
    // form and logs as undefined; an object that contains itself logs as [object]. Long text is
    // cut to 500 characters and marked with " ...".
    run (*extension, "var o = {}; o.o = o; console.log({a: 1}, 'x', 2); qvz.log(function () {}); qvz.log(o);"
                     "qvz.log('z'.repeat(700))");
    ASSERT_EQ (recorded.logs.size (), 4);
    EXPECT_EQ (recorded.logs[0], extension->name + ": {\"a\":1} x 2");
    EXPECT_EQ (recorded.logs[1], extension->name + ": undefined");
    EXPECT_EQ (recorded.logs[2], extension->name + ": [object]");
    EXPECT_EQ (recorded.logs[3], extension->name + ": " + juce::String::repeatedString ("z", 500) + " ...");
}

TEST_F (ScriptApiTest, TheClipboardAnswersOnlyDuringAUserAction)
{
    EXPECT_EQ (extension->permissions, juce::StringArray ("clipboard"));
    EXPECT_EQ (run (*extension, "qvz.clipboard.read()"), "null");
    // The call and the permission are the same as above; only this flag turns null into the
    // clipboard's text.
    extension->userAction = true;
    EXPECT_EQ (run (*extension, "qvz.clipboard.read()"), "\"clip\"");
}

TEST_F (ScriptApiTest, TheStoreKeepsPlainJsonUnderCleanKeys)
{
    // The space is dropped from the key, so 'a b' and 'ab' are one entry. In the file the key has
    // an underscore added, which is why "ab_" is looked up below.
    EXPECT_EQ (run (*extension, "qvz.store.set('a b', 1); qvz.store.get('ab')"), "1");
    EXPECT_EQ (run (*extension, "qvz.store.set('k', null); typeof qvz.store.get('k')"), "\"undefined\"");
    juce::var stored;
    ASSERT_TRUE (readJsonFile (extensionStorePath (extension->id), stored).wasOk ());
    EXPECT_EQ ((int) stored["ab_"], 1);
    EXPECT_TRUE (extensionStorePath (extension->id).loadFileAsString ().contains ("\r\n"));
    // 1,100,000 characters are 1,100,000 / 1024, about 1074 KB, the figure in the message.
    EXPECT_EQ (run (*extension, "qvz.store.set('big', 'x'.repeat(1100000))"),
               "! RangeError: store is limited to 1 MB (this value is 1074 KB)");
    // Only the first 11 characters, "! TypeError", are compared; the rest of the message is left
    // open.
    EXPECT_EQ (run (*extension, "var o = {}; o.o = o; qvz.store.set('c', o)").substring (0, 11), "! TypeError");
    // A write that cannot land is an error, not a silent success.
    const auto store = extensionStorePath (extension->id);
    // A directory in the file's place makes the write fail.
    store.deleteFile ();
    store.createDirectory ();
    EXPECT_EQ (run (*extension, "qvz.store.set('q', 1)"), "! TypeError: store could not be written");
}

// Another instance holding the store: a set waits briefly, then says so and changes nothing.
TEST_F (ScriptApiTest, AStoreAnotherWriterHoldsRefusesTheSetAndKeepsItsKeys)
{
    EXPECT_EQ (run (*extension, "qvz.store.set('k', 'kept'); 0"), "0");
    const auto file = extensionStorePath (extension->id);
    const auto before = file.loadFileAsString ();
    {
        // Held to the end of this block: the set inside must be refused, and the one after it must
        // go through.
        const TargetLock other (file, 0);
        ASSERT_TRUE (other.isHeld ());
        EXPECT_EQ (run (*extension, "qvz.store.set('k', 'lost'); 0"),
                   "! TypeError: store is busy (another instance is writing it); nothing was stored");
        EXPECT_EQ (file.loadFileAsString (), before);
    }
    EXPECT_EQ (run (*extension, "qvz.store.set('j', 2); qvz.store.get('k')"), "\"kept\"");
}

// Two instances of the program running one extension, each in a process of its own, set keys in its
// store at the same moment (both released by one gate): every key either set is kept.
TEST_F (ScriptApiTest, TwoProcessesSettingOneStoreAtOnceKeepEveryKey)
{
    // A folder of its own, so that both child processes and the check at the end load the same
    // extension and share one store.
    const auto folder = writeExtension ("shared", manifestFor ("shared"), runner);
    const auto gate = home.path ().getChildFile ("gate");
    ASSERT_EQ (::mkfifo (gate.getFullPathName ().toRawUTF8 (), 0600), 0);
    // Held open here, so that neither writer's open waits and the bytes wait in the pipe for both.
    const int gateFd = ::open (gate.getFullPathName ().toRawUTF8 (), O_RDWR | O_CLOEXEC);
    ASSERT_GE (gateFd, 0);
    constexpr int perWriter = 60;
    // Reads one byte at a time so that nothing after the line break is taken from the pipe; the
    // "done" line is still there for the second call. The end of the output ends the line as well,
    // so a child that dies early gives a short line.
    const auto readLine = [] (juce::ChildProcess& process)
    {
        juce::String line;
        char c = 0;
        while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
            line << c;
        return line;
    };
    juce::ChildProcess writers[2];
    const char* prefixes[] = {"a", "b"};
    for (int w = 0; w < 2; ++w)
    {
        ASSERT_TRUE (
            writers[w].start (juce::StringArray{QUIRKSTAVE_SCRIPT_STORE_WRITER, folder.getFullPathName (),
                                                gate.getFullPathName (), prefixes[w], juce::String (perWriter)},
                              juce::ChildProcess::wantStdOut));
        // Waiting for "ready" from each writer before the gate opens keeps the first from
        // finishing its keys while the second is still starting.
        ASSERT_EQ (readLine (writers[w]), "ready");
    }
    ASSERT_EQ (::write (gateFd, "gg", 2), 2);
    for (auto& writer : writers)
    {
        const auto outcome = readLine (writer);
        EXPECT_TRUE (outcome.startsWith ("done ")) << outcome;
        EXPECT_TRUE (writer.waitForProcessToFinish (60000));
    }
    ::close (gateFd);

    // Loaded only after both writers have ended, so the keys it finds come from the store and not
    // from a writer's memory.
    Extension own;
    juce::String error;
    ASSERT_TRUE (loadExtension (own, folder, {}, error)) << error;
    // A true comparison adds 1, so n is 120 when all 60 keys of both writers hold their own index.
    EXPECT_EQ (run (own, "var n = 0; for (var i = 0; i < " + juce::String (perWriter)
                             + "; ++i) n += (qvz.store.get('a' + i) === i) + (qvz.store.get('b' + i) === i); n"),
               juce::String (2 * perWriter));
    const auto stored = juce::JSON::parse (extensionStorePath ("shared").loadFileAsString ());
    ASSERT_NE (stored.getDynamicObject (), nullptr);
    // The file must hold exactly these 120 keys, so a stray one would fail as well.
    EXPECT_EQ (stored.getDynamicObject ()->getProperties ().size (), 2 * perWriter);
}

// Whatever a set takes, the next get reads back at the same depth; a value that would not read
// back is refused, and a store that can't be read is never written over with a store of one key.
TEST_F (ScriptApiTest, TheStoresReadBackWhatTheyTakeAndKeepWhatTheyCannotRead)
{
    const char* deep = "var d = 1; for (var i = 0; i < N; ++i) d = [d]; ";
    auto nested = [&] (int depth, const juce::String& rest)
    { return juce::String (deep).replace ("N", juce::String (depth)) + rest; };
    for (const juce::String store : {"store", "sketch"})
    {
        SCOPED_TRACE (store.toStdString ());
        const auto set = "qvz." + store + ".set", get = "qvz." + store + ".get";
        // 300 opening brackets, the 1 and 300 closing brackets make 601 characters, so the length
        // shows that no level was lost.
        EXPECT_EQ (
            run (*extension,
                 set + "('a', 1); " + nested (300, set + "('deep', d); JSON.stringify(" + get + "('deep')).length")),
            "601");
        EXPECT_EQ (run (*extension, get + "('a')"), "1") << "the other keys stay";
        // Deeper than the engine's stack takes: an error, and the store as it was.
        EXPECT_TRUE (run (*extension, nested (5000, set + "('over', d)")).startsWith ("! ")) << "an error";
        EXPECT_EQ (run (*extension, "typeof " + get + "('over')"), "\"undefined\"");
        EXPECT_EQ (run (*extension, get + "('a')"), "1");
        EXPECT_EQ (run (*extension, "JSON.stringify(" + get + "('deep')).length"), "601");
    }

    // Damaged by hand or by another program: read as empty, never replaced.
    const auto file = extensionStorePath (extension->id);
    // The text breaks off inside an array, so it cannot be parsed. The file must still hold
    // exactly this text after the refused set.
    ASSERT_TRUE (file.replaceWithText ("{\"a_\": 1, \"b_\": [2", false, false, nullptr));
    EXPECT_EQ (run (*extension, "typeof qvz.store.get('a')"), "\"undefined\"");
    EXPECT_TRUE (run (*extension, "qvz.store.set('c', 3)").startsWith ("! TypeError: store can't be read ("));
    EXPECT_EQ (file.loadFileAsString (), "{\"a_\": 1, \"b_\": [2");
    // This is valid JSON, but a list has no keys to set, so it is refused like damaged text and
    // left alone.
    recorded.sketch[extension->id] = "[1, 2]";
    EXPECT_EQ (run (*extension, "qvz.sketch.set('c', 3)"),
               "! TypeError: qvz.sketch can't be read (it is not a JSON object), so it was left as it is");
    EXPECT_EQ (recorded.sketch[extension->id], "[1, 2]");
}

TEST_F (ScriptApiTest, SketchDataHasItsLimits)
{
    EXPECT_EQ (run (*extension, "qvz.sketch.set('k', {a: [1, 2]}); qvz.sketch.get('k')"), "{\"a\": [1, 2]}");
    EXPECT_EQ (recorded.sketch[extension->id], "{\"k_\": {\"a\": [1, 2]}}");
    EXPECT_EQ (run (*extension, "qvz.sketch.set('k', undefined); typeof qvz.sketch.get('k')"), "\"undefined\"");
    EXPECT_EQ (run (*extension, "qvz.sketch.set('f', function () {})"),
               "! TypeError: qvz.sketch.set: that value can't be stored (plain JSON only - no cycles, BigInts or "
               "functions)");
    // 256 KB is 262,144 bytes, which 300,000 characters exceed before the sketch's total comes
    // into play.
    EXPECT_EQ (run (*extension, "qvz.sketch.set('s', 'x'.repeat(300000))"),
               "! RangeError: qvz.sketch is limited to 256 KB per extension per sketch");
    // Another extension's data leaves 100 bytes free. The 200 characters are far below the 256 KB
    // limit, so it is sketchSet returning false that leads to this error.
    recorded.sketch["other"] = juce::String::repeatedString ("o", 2097152 - 100);
    EXPECT_EQ (run (*extension, "qvz.sketch.set('s', 'x'.repeat(200))"),
               "! RangeError: this sketch's extension data is full (2 MB)");
}

TEST_F (ScriptApiTest, AStoreValueWhoseConversionIsStoppedLeavesTheStoreAsItWas)
{
    EXPECT_EQ (run (*extension, "qvz.store.set('k', 'kept'); 0"), "0");
    // The value converts once for its size and again for the store: the second time it never ends.
    EXPECT_EQ (run (*extension, "var n = 0;"
                                "qvz.store.set('k', {toJSON: function () { if (++n > 1) for (;;) {} return 1; }}); 0"),
               "! took longer than 2 s - stopped");
    // The stopped call left neither a half-made value in the store nor an extension that cannot
    // run: the next call works and finds the old value.
    EXPECT_EQ (run (*extension, "qvz.store.get('k')"), "\"kept\"");
}
