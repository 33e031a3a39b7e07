#include "tests/extensions/ExtensionFixtures.h"

#include <chrono>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
const char* const runner = "qvz.command({id: 'x', run: function (ctx, file) { return eval(ctx.code); }});\n";

/** Runs code inside a command (so the limits of a call hold) and returns the result. */
juce::var runCode (Extension& e, const juce::String& code, juce::String& error)
{
    auto* ctx = new juce::DynamicObject ();
    ctx->setProperty ("code", code);
    error = {};
    return e.runCommand ("x", juce::var (ctx), {}, error);
}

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
        EXPECT_GE (seconds, 2.0) << code;
        EXPECT_LE (seconds, 3.0) << code; // 2.5 on a quiet machine; room for a loaded one
        EXPECT_EQ ((int) runCode (*extension, "6 * 7", error), 42);
        EXPECT_TRUE (error.isEmpty ()) << error;
    }
}

TEST_F (ScriptEngineTest, ABacktrackingRegexEndsWithAnErrorWithinTheBudget)
{
    // The engine's own backtracking limit ends these before the clock does.
    for (const auto* code : {"/^(a+)+$/.test('a'.repeat(30) + 'b')", "/(.*a){20}$/.test('a'.repeat(30) + 'b')"})
    {
        juce::String error;
        const auto seconds = secondsOf ([&] { runCode (*extension, code, error); });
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
    auto other = loadScript (runner, otherError);
    ASSERT_NE (other, nullptr);
    runCode (*other, "globalThis.kept = [1, 2, 3]", otherError);
    for (const auto* code : {"'x'.repeat(4e8).indexOf('y')", "new ArrayBuffer(3e8).byteLength",
                             "var k = []; for (;;) k.push({a: k.length, b: 'y' + k.length});"})
    {
        juce::String error;
        const auto result = runCode (*extension, code, error);
        EXPECT_TRUE (result.isVoid ()) << code;
        EXPECT_TRUE (error.contains ("out of memory")) << code << ": " << error;
        EXPECT_EQ ((int) runCode (*extension, "1 + 1", error), 2);
    }
    EXPECT_EQ ((int) runCode (*other, "kept.length", otherError), 3);
}

TEST_F (ScriptEngineTest, DeepRecursionIsAStackOverflowError)
{
    juce::String error;
    runCode (*extension, "function f(n) { return f(n + 1) + 1; } f(0)", error);
    EXPECT_TRUE (error.startsWith ("InternalError: too much recursion")) << error;
}

TEST_F (ScriptEngineTest, PromisesRunTheirJobsWithinTheCall)
{
    juce::String error;
    runCode (*extension, "globalThis.seen = 0; Promise.resolve(5).then(function (v) { globalThis.seen = v; }); 0",
             error);
    EXPECT_TRUE (error.isEmpty ()) << error;
    EXPECT_EQ ((int) runCode (*extension, "seen", error), 5);
}

TEST_F (ScriptEngineTest, ExceptionTextsCarryTheStackWithoutRepeatingTheMessage)
{
    juce::String error;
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
    const juce::String text (juce::CharPointer_UTF8 ("\xc3\xa9\xf0\x9f\x8e\xb5"));
    auto* ctx = new juce::DynamicObject ();
    ctx->setProperty ("code", "ctx.text + ctx.text.length");
    ctx->setProperty ("text", text);
    EXPECT_EQ (extension->runCommand ("x", juce::var (ctx), {}, error).toString (), text + "3");
}

TEST_F (ScriptEngineTest, TheWorldHasNoLocaleObjectsNorCompiledModules)
{
    juce::String error;
    EXPECT_EQ (
        runCode (*extension, "[typeof Intl, typeof WebAssembly, 'Intl' in globalThis].join()", error).toString (),
        "undefined,undefined,false");
    EXPECT_EQ (runCode (*extension, "(1234.5).toLocaleString()", error).toString (), "1,234.5") << error;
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
        EXPECT_EQ (error.isEmpty () ? result.toString () : error.upToFirstOccurrenceOf ("\n", false, false), c.expected)
            << c.code;
    }
}

TEST_F (ScriptEngineTest, RandomIsMulberry32AsPython3ComputesIt)
{
    juce::String error;
    const auto ours =
        runCode (*extension, "var r = qvz.random(12345); [r(), r(), r(), r()].join(',')", error).toString ();
    juce::ChildProcess python;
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
    ASSERT_EQ (a.size (), 4) << ours;
    ASSERT_EQ (b.size (), 4) << theirs;
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ (a[i].getDoubleValue (), b[i].getDoubleValue ()) << i;
}

TEST_F (ScriptEngineTest, LastCallTimeIsMeasured)
{
    juce::String error;
    runCode (*extension, "var t = Date.now(); while (Date.now() - t < 30) {} 0", error);
    EXPECT_GE (extension->lastCallMs, 29.0);
    EXPECT_LT (extension->lastCallMs, 1000.0);
}
