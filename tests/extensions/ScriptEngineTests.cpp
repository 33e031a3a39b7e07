/*
 * Runs JavaScript inside an extension and checks what stops it, what comes back and what is still
 * usable afterwards. The fixture loads a small script whose one command evaluates the code it is
 * given, so a test can send any snippet through runCommand and get a result and an error text.
 * Time and memory limits are tested with code that would run or grow far past them, usually
 * followed by a trivial call on the same extension to prove that it survived. Other tests cover
 * promise jobs, error texts, conversion to JSON and the helpers under the qvz name.
 */
#include "model/ModuleThreads.h"
#include "tests/extensions/ExtensionFixtures.h"

#include <chrono>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
// The code is evaluated inside the command's function, so it can read ctx, and the value of its
// last expression is the result. Its var declarations end with the call; what a later call must
// see has to be put on globalThis.
const char* const runner = "qvz.command({id: 'x', run: function (ctx, file) { return eval(ctx.code); }});\n";

/** Runs code inside a command (so the limits of a call hold) and returns the result. */
juce::var runCode (Extension& e, const juce::String& code, juce::String& error)
{
    auto* ctx = new juce::DynamicObject ();
    ctx->setProperty ("code", code);
    error = {};
    return e.runCommand ("x", juce::var (ctx), {}, error);
}

// Uses the steady clock, so a change of the system time during a test can't bend the measured
// seconds.
double secondsOf (std::function<void ()> f)
{
    const auto start = std::chrono::steady_clock::now ();
    f ();
    return std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count ();
}
} // namespace

class ScriptEngineTest : public ExtensionTest
{
protected:
    // Each test gets an extension of its own. A failed assertion here keeps GoogleTest from
    // running the test body, so the tests can use the pointer without checking it.
    void SetUp () override
    {
        juce::String error;
        extension = loadScript (runner, error);
        ASSERT_NE (extension, nullptr) << error;
    }
    std::unique_ptr<Extension> extension;
};

TEST_F (ScriptEngineTest, RunawayCodeIsStoppedAtTheBudgetAndTheNextCallWorks)
{
    // The second loop spends its time inside a built-in function: each indexOf call looks through
    // 9 million places that hold nothing. The stop has to work there as well as between the
    // script's own statements.
    const char* const runaways[] = {
        "for (;;) {}",
        "var a = {length: 9e6}; for (;;) Array.prototype.indexOf.call(a, 1);",
    };
    for (const auto* code : runaways)
    {
        juce::String error;
        juce::var result;
        const auto seconds = secondsOf ([&] { result = runCode (*extension, code, error); });
        EXPECT_EQ (error, "took longer than 2 s - stopped") << code;
        EXPECT_TRUE (result.isVoid ());
        // The lower bound matters as much as the upper one: a call stopped early would cut off
        // scripts that are within their time.
        EXPECT_GE (seconds, 2.0) << code;
        EXPECT_LE (seconds, 3.0) << code; // 2.5 on a quiet machine; room for a loaded one
        EXPECT_EQ ((int) runCode (*extension, "6 * 7", error), 42);
        EXPECT_TRUE (error.isEmpty ()) << error;
    }
}

// A host unloads the plug-in with the engine's helper thread ended (see model/ModuleThreads.h); the
// engine is never shut down, so a script run after a later load gets its watchdog back.
TEST_F (ScriptEngineTest, TheWatchdogEndsWithTheModuleAndComesBackForTheNextCall)
{
    juce::String error;
    EXPECT_EQ ((int) runCode (*extension, "6 * 7", error), 42);
    for (int round = 0; round < 2; ++round)
    {
        // The helper thread is ended right before an endless loop. If the watchdog did not come
        // back for this call, nothing would stop the loop and the test would hang instead of
        // failing. The second round shows that a restarted thread can be ended and brought back
        // too.
        modulethreads::endAll ();
        const auto seconds = secondsOf ([&] { runCode (*extension, "for (;;) {}", error); });
        EXPECT_EQ (error, "took longer than 2 s - stopped") << round;
        EXPECT_LE (seconds, 3.0) << round;
        EXPECT_EQ ((int) runCode (*extension, "6 * 7", error), 42);
    }
}

TEST_F (ScriptEngineTest, ABacktrackingRegexEndsWithAnErrorWithinTheBudget)
{
    // The engine's own backtracking limit ends these before the clock does.
    for (const auto* code : {"/^(a+)+$/.test('a'.repeat(30) + 'b')", "/(.*a){20}$/.test('a'.repeat(30) + 'b')"})
    {
        juce::String error;
        const auto seconds = secondsOf ([&] { runCode (*extension, code, error); });
        // Only the start is compared for the first error, since a stack may follow the message.
        EXPECT_TRUE (error.startsWith ("InternalError: too much recursion")
                     || error == "took longer than 2 s - stopped")
            << code << ": " << error;
        EXPECT_LE (seconds, 2.5) << code;
        EXPECT_EQ ((int) runCode (*extension, "6 * 7", error), 42);
    }
}

TEST_F (ScriptEngineTest, MemoryBombsAreStoppedAndOthersAreUnharmed)
{
    juce::String otherError;
    // A second extension keeps a small array while the first one runs out of memory. Reading its
    // length at the end shows that its globals were not lost.
    auto other = loadScript (runner, otherError);
    ASSERT_NE (other, nullptr);
    runCode (*other, "globalThis.kept = [1, 2, 3]", otherError);
    for (const auto* code : {"'x'.repeat(4e8).indexOf('y')", "new ArrayBuffer(3e8).byteLength",
                             "var k = []; for (;;) k.push({a: k.length, b: 'y' + k.length});"})
    {
        juce::String error;
        const auto result = runCode (*extension, code, error);
        EXPECT_TRUE (result.isVoid ()) << code;
        // A bomb that grows step by step may meet the call's time budget first on a loaded machine:
        // stopped either way. The two that ask for it at once always meet the memory limit.
        const bool grows = juce::String (code).contains ("for (;;)");
        EXPECT_TRUE (error.contains ("out of memory") || (grows && error.startsWith ("took longer than")))
            << code << ": " << error;
        EXPECT_EQ ((int) runCode (*extension, "1 + 1", error), 2);
    }
    EXPECT_EQ ((int) runCode (*other, "kept.length", otherError), 3);
}

TEST_F (ScriptEngineTest, DeepRecursionIsAStackOverflowError)
{
    juce::String error;
    // The addition after the inner call keeps each frame alive, so the depth really grows until
    // the stack limit is met.
    runCode (*extension, "function f(n) { return f(n + 1) + 1; } f(0)", error);
    EXPECT_TRUE (error.startsWith ("InternalError: too much recursion")) << error;
}

TEST_F (ScriptEngineTest, PromisesRunTheirJobsWithinTheCall)
{
    juce::String error;
    // The closing 0 makes the result a plain number instead of the promise. The job runs after the
    // code has finished but before the call returns, which is why the next call already finds 5.
    runCode (*extension, "globalThis.seen = 0; Promise.resolve(5).then(function (v) { globalThis.seen = v; }); 0",
             error);
    EXPECT_TRUE (error.isEmpty ()) << error;
    EXPECT_EQ ((int) runCode (*extension, "seen", error), 5);
}

TEST_F (ScriptEngineTest, ExceptionTextsCarryTheStackWithoutRepeatingTheMessage)
{
    juce::String error;
    // A thrown string has no stack, so its text is the whole error. An Error object gets its
    // message first and then the stack lines, the first of which follows the newline directly.
    runCode (*extension, "throw 'oops'", error);
    EXPECT_EQ (error, "oops");
    runCode (*extension, "throw new Error('bad')", error);
    EXPECT_TRUE (error.startsWith ("Error: bad\nat ")) << error;
    EXPECT_TRUE (error.contains ("main.js:1")) << error;
    runCode (*extension, "throw new Error('was interrupted')", error);
    EXPECT_EQ (error, "took longer than 2 s - stopped");
    extension->runCommand ("nope", {}, {}, error);
    EXPECT_EQ (error, "no such command or tool");
}

TEST_F (ScriptEngineTest, ValuesCrossAsJson)
{
    struct Case
    {
        const char* code;
        const char* json; // empty: void
    } cases[] = {
        {"({a: 1, f: function () {}, u: undefined, n: NaN})", "{\"a\": 1, \"n\": null}"},
        {"var o = {}; o.o = o; o", ""},
        {"10n", ""},
        {"(function () {})", ""},
        {"[1.5, 'x', true, null]", "[1.5, \"x\", true, null]"},
    };
    for (const auto& c : cases)
    {
        juce::String error;
        const auto result = runCode (*extension, c.code, error);
        EXPECT_TRUE (error.isEmpty ()) << c.code << ": " << error;
        if (juce::String (c.json).isEmpty ())
            EXPECT_TRUE (result.isVoid ()) << c.code;
        else
            EXPECT_EQ (juce::JSON::toString (result, true), juce::JSON::toString (juce::JSON::parse (c.json), true))
                << c.code;
    }
}

TEST_F (ScriptEngineTest, TextKeepsEveryCharacterBothWays)
{
    juce::String error;
    // Two characters, of two and four bytes in UTF-8. JavaScript counts UTF-16 units, one for the
    // first and two for the second, so the length added to the text is 3. The bytes must be marked
    // as UTF-8, because a juce::String made from a plain char pointer expects ASCII.
    const juce::String text (juce::CharPointer_UTF8 ("\xc3\xa9\xf0\x9f\x8e\xb5"));
    auto* ctx = new juce::DynamicObject ();
    ctx->setProperty ("code", "ctx.text + ctx.text.length");
    ctx->setProperty ("text", text);
    EXPECT_EQ (extension->runCommand ("x", juce::var (ctx), {}, error).toString (), text + "3");
}

TEST_F (ScriptEngineTest, TheWorldHasNoLocaleObjectsNorCompiledModules)
{
    juce::String error;
    // The last item checks that the name is absent altogether, not just set to undefined.
    EXPECT_EQ (
        runCode (*extension, "[typeof Intl, typeof WebAssembly, 'Intl' in globalThis].join()", error).toString (),
        "undefined,undefined,false");
    EXPECT_EQ (runCode (*extension, "(1234.5).toLocaleString()", error).toString (), "1,234.5") << error;
    // The three parts are "1,2,3", "1" and "9,2", joined without anything between them, which
    // gives "1,2,319,2".
    EXPECT_EQ (
        runCode (*extension, "[3,1,2].toSorted().join() + [1,2].findLast(x => x < 2) + [1,2].with(0, 9).join()", error)
            .toString (),
        "1,2,319,2")
        << error;
}

TEST_F (ScriptEngineTest, ThePreludeHelpers)
{
    struct Case
    {
        const char* code;
        const char* expected;
    } cases[] = {
        {"Array.prototype.join.call({length: 2**40})", "RangeError: Array.join: more than 10 million elements"},
        {"var r = qvz.random(0), s = qvz.random(1); r() === s() && qvz.random('abc')() === qvz.random()()", "1"},
        {"qvz.snapToScale(61, {scale: {on: true, pitchClasses: [0,2,4,5,7,9,11]}})", "60"},
        {"qvz.snapToGrid(0.3, {})", "0.25"},
        {"qvz.snapToGrid(0.3, {grid: {step: 0.5}})", "0.5"},
        {"qvz.curveAt([{t: 0, v: 0}, {t: 1, v: 10}], 0.25)", "2.5"},
        {"qvz.curveAt([], 0.5)", "0"},
        {"qvz.chords([{start: 0, pitch: 64}, {start: 0.04, pitch: 60}, {start: 1, pitch: 60}]).length", "2"},
        {"qvz.target({notes: [{id: 1}, {id: 2, selected: true}]}).length", "1"},
        {"qvz.inScale(61, {scale: {on: true, pitchClasses: [0]}})", "0"},
    };
    for (const auto& c : cases)
    {
        juce::String error;
        const auto result = runCode (*extension, c.code, error);
        // A failed case is compared by the first line of its error, without the stack, so the same
        // column can hold results and error messages.
        EXPECT_EQ (error.isEmpty () ? result.toString () : error.upToFirstOccurrenceOf ("\n", false, false), c.expected)
            << c.code;
    }
}

TEST_F (ScriptEngineTest, RandomIsMulberry32AsPython3ComputesIt)
{
    juce::String error;
    // Both languages print a double with enough digits to read the same value back, so passing the
    // numbers as text loses nothing.
    const auto ours =
        runCode (*extension, "var r = qvz.random(12345); [r(), r(), r(), r()].join(',')", error).toString ();
    juce::ChildProcess python;
    // Needs Python 3 at this path. Python integers don't wrap, so the masks with 0xFFFFFFFF do
    // what 32-bit arithmetic does by itself, and the division by 2^32 brings the result into 0 up
    // to but not including 1.
    ASSERT_TRUE (python.start (juce::StringArray{"/usr/bin/python3", "-c", R"PY(
def mulberry32(a):
    def next():
        nonlocal a
        a = (a + 0x6D2B79F5) & 0xFFFFFFFF
        t = a
        t = ((t ^ (t >> 15)) * (1 | t)) & 0xFFFFFFFF
        t = (t + (((t ^ (t >> 7)) * (61 | t)) & 0xFFFFFFFF)) & 0xFFFFFFFF ^ t
        return ((t ^ (t >> 14)) & 0xFFFFFFFF) / 4294967296
    return next
r = mulberry32(12345)
print(','.join(repr(r()) for _ in range(4)))
)PY"}));
    const auto theirs = python.readAllProcessOutput ().trim ();
    auto a = juce::StringArray::fromTokens (ours, ",", ""), b = juce::StringArray::fromTokens (theirs, ",", "");
    // The counts are checked first because a missing item of a juce::StringArray reads as an empty
    // string, which has the value 0. Two failed runs would otherwise compare as equal.
    ASSERT_EQ (a.size (), 4) << ours;
    ASSERT_EQ (b.size (), 4) << theirs;
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ (a[i].getDoubleValue (), b[i].getDoubleValue ()) << i;
}

TEST_F (ScriptEngineTest, LastCallTimeIsMeasured)
{
    juce::String error;
    runCode (*extension, "var t = Date.now(); while (Date.now() - t < 30) {} 0", error);
    // Date.now counts whole milliseconds, so a loop that starts at 0.9 ms and ends at 30.0 ms sees
    // a difference of 30 after 29.1 ms. The bound of 29 allows for that.
    EXPECT_GE (extension->lastCallMs, 29.0);
    EXPECT_LT (extension->lastCallMs, 1000.0);
}

namespace
{
/** Two chains of promise jobs, each job queueing the next, for 4 s by the clock unless stopped:
    stopping one job leaves the other chain running. `ran` counts the jobs that ran. */
const char* const twoJobChains = "globalThis.ran = 0; var t0 = Date.now(), pending = 1;"
                                 "function f() { pending--; ran++; if (Date.now() - t0 > 4000) return;"
                                 " while (pending < 2) { pending++; Promise.resolve().then(f); } }"
                                 "f(); 0";
} // namespace

TEST_F (ScriptEngineTest, PromiseJobsStopWithTheCallsTimeAndNoneRunsLater)
{
    juce::String error;
    // The code itself ends at once with 0, yet the result is void: jobs count towards the time of
    // the call that queued them, and stopping them fails that call.
    EXPECT_TRUE (runCode (*extension, twoJobChains, error).isVoid ());
    EXPECT_EQ (error, "took longer than 2 s - stopped");
    const auto ran = (int) runCode (*extension, "ran", error);
    // The direct call of f counts as 1, so a larger number proves that jobs ran too.
    EXPECT_GT (ran, 1);
    // It takes two calls to see a leftover job. Jobs run after the code has read its value, so any
    // that survived would run at the end of the previous call and show up in the count read here.
    EXPECT_EQ ((int) runCode (*extension, "Promise.resolve().then(function () {}); ran", error), ran)
        << "a stopped call's jobs are dropped with it";
    EXPECT_TRUE (error.isEmpty ()) << error;
}

TEST_F (ScriptEngineTest, PromiseJobsStopWithTheCallsMemory)
{
    // Every job keeps 64 KB; 3,000 of them would hold three times the budget.
    juce::String error;
    // A Float64Array of 8192 numbers takes 8192 x 8 = 65,536 bytes. The check for 3,000 ends the
    // chains if no limit does, so a failure shows up as a missing error and not as an endless
    // test.
    runCode (*extension,
             "globalThis.kept = []; var pending = 1;"
             "function f() { pending--; if (kept.length >= 3000) return; kept.push(new Float64Array(8192));"
             " while (pending < 2) { pending++; Promise.resolve().then(f); } }"
             "f(); 0",
             error);
    EXPECT_TRUE (error.contains ("out of memory")) << error;
    // Reads the count and then lets go of the blocks, so that the last call has memory to work
    // with.
    const auto kept = (int) runCode (*extension, "var n = kept.length; kept = null; n", error);
    EXPECT_LE (kept * 65536, ScriptEngine::memoryBudgetBytes) << kept << " jobs kept their blocks";
    EXPECT_EQ ((int) runCode (*extension, "1 + 1", error), 2);
}

TEST_F (ScriptEngineTest, AMainScriptsPromiseJobsStopWithItsTime)
{
    juce::String error;
    // The jobs run after the main script has reached its end, so the command is registered by the
    // time they overrun. The load still fails and returns no extension. The error is the engine's
    // own text here, not the sentence a command call gives.
    const auto loaded =
        loadScript (juce::String (twoJobChains) + ";\nqvz.command({id: 'c', run: function () { return 1; }});", error);
    EXPECT_EQ (loaded, nullptr);
    EXPECT_EQ (error, "InternalError: interrupted");
}

// The issue's own case: a job that queues two more, for ever.
TEST_F (ScriptEngineTest, APromiseBombEndsWithTheBudget)
{
    juce::String error;
    // Each job takes one place in the queue and adds two, so after 1,000 jobs 1,002 are waiting.
    // Time and memory run out together, and either limit may come first.
    runCode (*extension, "function f() { Promise.resolve().then(f); Promise.resolve().then(f); } f(); 0", error);
    EXPECT_TRUE (error == "took longer than 2 s - stopped" || error.contains ("out of memory")) << error;
    EXPECT_EQ ((int) runCode (*extension, "6 * 7", error), 42);
}

TEST_F (ScriptEngineTest, ALargeAllocationPastTheBudgetFailsAtOnceAndTheScriptGoesOn)
{
    // Each would take more than the whole budget; the script sees the failure where it asked.
    const char* const allocations[] = {
        "'x'.repeat(65 << 20).indexOf('y')",
        "new ArrayBuffer(65 << 20).byteLength",
        "new Array(9e6).fill(1.5).length",
        "JSON.stringify('x'.repeat(40 << 20)).length",
        "var a = 'x'.repeat(60 << 20), b = 'y'.repeat(60 << 20); a.indexOf('z') + b.indexOf('z')",
    };
    for (const auto* allocation : allocations)
    {
        juce::String error;
        // The script catches the failure itself, so the call succeeds and returns the text of what
        // was thrown. A result of 'made' would mean that the allocation went through.
        const auto code = juce::String ("try { ") + allocation + "; 'made' } catch (e) { String(e) }";
        EXPECT_EQ (runCode (*extension, code, error).toString (), "out of memory") << allocation;
        EXPECT_TRUE (error.isEmpty ()) << allocation << ": " << error;
        EXPECT_EQ ((int) runCode (*extension, "1 + 1", error), 2);
    }
}

// The issue's own case: two strings of a gigabyte each from a few bytes of script.
TEST_F (ScriptEngineTest, TwoGigabyteStringsAreRefusedBeforeTheyExist)
{
    juce::String error;
    runCode (*extension, "var a = 'x'.repeat(2**30-2), b = 'y'.repeat(2**30-2); [a.indexOf('z'), b.indexOf('z')]",
             error);
    EXPECT_EQ (error.upToFirstOccurrenceOf ("\n", false, false), "out of memory");
    EXPECT_EQ ((int) runCode (*extension, "1 + 1", error), 2);
}

// The regular expression compiler ends the process on a failed allocation: a compile near the
// budget must be let through and stopped afterwards.
TEST_F (ScriptEngineTest, ARegularExpressionCompiledNearTheBudgetLeavesTheProcessStanding)
{
    juce::String error;
    // 48 MB is held first, and then a pattern of 30,000 alternatives, 89,999 characters long, is
    // compiled and used. Success and an out-of-memory error are both fine; what counts is that the
    // process is still there for the next call.
    runCode (*extension,
             "var keep = 'y'.repeat(48 << 20); keep.indexOf('z');"
             "var r = new RegExp(Array(30000).fill('ab').join('|')); for (var k = 0; k < 12; k++) r.test('b'); 0",
             error);
    EXPECT_TRUE (error.isEmpty () || error.contains ("out of memory")) << error;
    EXPECT_EQ ((int) runCode (*extension, "keep = null; 1 + 1", error), 2);
}

TEST_F (ScriptEngineTest, AResultWhoseConversionIsStoppedIsAnError)
{
    struct Case
    {
        const char* code;
        const char* error; // empty: a void result and no error, as for any value JSON can't hold
    } cases[] = {
        {"({toJSON: function () { for (;;) {} }})", "took longer than 2 s - stopped"},
        {"({get a() { return 'x'.repeat(65 << 20); }})", "InternalError: out of memory"},
        {"new Proxy({a: 1}, {get: function () { return 'x'.repeat(65 << 20); }})", "InternalError: out of memory"},
        {"throw {toString: function () { for (;;) {} }}", "took longer than 2 s - stopped"},
        {"({toJSON: function () { throw new Error('no'); }})", ""},
    };
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_TRUE (runCode (*extension, c.code, error).isVoid ()) << c.code;
        EXPECT_EQ (error, c.error) << c.code;
        // The extension has to answer again after each stop, including one that came during
        // conversion.
        EXPECT_EQ ((int) runCode (*extension, "1 + 1", error), 2);
    }
}
