/*
 * Checks the equation language through EquationProgram: compile turns text into a program or an
 * error, and evaluate then works out the y root for one set of inputs. Tables pin the exact
 * messages, the precedence rules and the points where a curve has no value, which is reported as
 * NaN. Other tests hold the limits on length, nesting, definition depth and visits, including on a
 * thread with a small stack. The floored modulo is compared with Python's own operator.
 */
#include "tools/equation/EquationProgram.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
// The x argument overwrites the x inside the given inputs. A compile error is recorded as a
// failure here, with the text and its message.
double valueOf (const juce::String& text, double x = 0.0, EquationInputs in = {})
{
    auto p = EquationProgram::compile (text);
    EXPECT_TRUE (p.isUsable ()) << text << ": " << p.error;
    in.x = x;
    // The visit budget is meant for one x, so the count is reset before each evaluation.
    p.resetVisits ();
    return p.evaluate (p.yRoot, in);
}

juce::String errorOf (const juce::String& text)
{
    return EquationProgram::compile (text).error;
}

// Two levels give "y = ((x))".
juce::String nested (int levels)
{
    juce::String s = "y = ";
    for (int i = 0; i < levels; ++i)
        s << "(";
    s << "x";
    for (int i = 0; i < levels; ++i)
        s << ")";
    return s;
}
} // namespace

TEST (EquationProgram, MessagesAsATable)
{
    struct Case
    {
        juce::String text, message;
    };
    // A bare expression such as 2x counts as a definition of y, which is why a second y line
    // clashes with it. Comparisons do not chain, and a bar straight after a number does not start
    // a product. An error inside a definition is prefixed with that definition's name, as in "u:
    // unknown name 'z'", while one in the y line has no prefix.
    const Case cases[] = {
        {juce::String::repeatedString ("x", 4001), "the equation is too long (4000 characters at most)"},
        {"  ;  ,  ", "type an equation, for example y = sin(x)"},
        {"2x\ny = 1", "y is defined twice"},
        {"y = 1\n2x", "more than one equation for y - define the others with a name"},
        {"k(d, e, f, g, h) = 1\ny = 1", "a function takes 1 to 4 inputs: k(d, e, f, g, h)"},
        {"k(2) = 1\ny = 1", "a function's inputs must be names: k(2)"},
        {"x = 2\ny = 1", "'x' cannot be redefined"},
        {"u = 1", "no y = ... line"},
        {"u = v + 1\nv = u\ny = u", "'u' refers to itself - a definition can't use its own name"},
        {"k(d) = k(d)\ny = k(1)", "'k' refers to itself - a definition can't use its own name"},
        {"y = 1 < x < 2", "unexpected '<'"},
        {"y = 2|x|", "unexpected '|'"},
        {"y = .", "bad number"},
        {"y = sin(x", "expected ')' after sin(...)"},
        {"y = min(1)", "min() takes 2 values"},
        {"k(d) = d\ny = k()", "k() takes 1 input(s)"},
        {"k(d) = d\ny = k", "k is a function: write k(...)"},
        {"c = (1, 2)\ny = c", "c is a list: write c[i]"},
        {"y = x ? 1", "expected ':'"},
        {"y = (x", "expected ')'"},
        {"y = |x", "expected '|'"},
        {"y = { 1 if x < 0 x", "expected ',' or '}' in { ... }"},
        {"y = x +", "the equation ends too early"},
        {"u = z\ny = u", "u: unknown name 'z'"},
        {"k(d) = q\ny = k(1)", "k(...): unknown name 'q'"},
        {"defined for zz\ny = x", "defined for: unknown name 'zz'"},
        {"y = x + y", "unknown name 'y'"},
        {nested (200), "the equation is nested too deeply"},
    };
    // The cut at 60 characters keeps a failure on the 4001-character row readable.
    for (const auto& c : cases)
        EXPECT_EQ (errorOf (c.text), c.message) << c.text.substring (0, 60);
    // Together with the 200-level row above, this fixes the boundary: 199 brackets pass and 200
    // are refused.
    EXPECT_EQ (errorOf (nested (199)), "");
}

TEST (EquationProgram, WhatCompilesAndHowItReads)
{
    // Covers alternative spellings: names other than y on the left, upper case, and three ways to
    // index a list. In "y = x = 2" the second sign is a comparison.
    for (const char* ok : {"sin(a*x)", "f(x) = sin(x)", "f(t) = t", "y(x) = x", "pitch = x", "Y = SIN(X)",
                           "K(d) = d\ny = K(x mod 1)", "y = {\n1 if x < 0\n2 otherwise }", "y = x >= 0 and x < 2",
                           "y = x = 2", "c = (0, 7, 12)\ny = c_2 + c[2] + c(2)", "√x²"})
        EXPECT_EQ (errorOf (juce::String::fromUTF8 (ok)), "") << ok;

    // A definition named a hides the slider; a built-in may be hidden too.
    auto hidden = EquationProgram::compile ("a = 2\ny = a*x");
    // A use of the name must not mark the slider as used once a definition has taken it over.
    EXPECT_FALSE (hidden.usesA);
    EXPECT_TRUE (EquationProgram::compile ("y = b*x").usesB);
    EXPECT_EQ (valueOf ("sin = 2\ny = sin"), 2.0);

    struct Value
    {
        const char* text;
        double x, expected;
    };
    const double pi = 3.141592653589793;
    // Written side by side, factors multiply with the same rank as division, from the left: 1/2x
    // at 3 is 0.5 * 3 = 1.5. A function without brackets takes one factor with its power, so sin
    // 2x is sin(2) * x but sin x^2 is sin(x^2). Powers group from the right: 2^3^2 is 2^9 = 512.
    // Equality has a small tolerance, so 0.1 + 0.2 equals 0.3. NaN counts as true for and, or and
    // not, while a comparison with it is false.
    const Value values[] = {
        {"2x", 3, 6},
        {"2 x", 3, 6},
        {"x2", 3, 6},
        {"x 2", 3, 6},
        {"x_2", 3, 6},
        {"1/2x", 3, 1.5},
        {"2x^2", 3, 18},
        {"3(x+1)", 1, 6},
        {"-x^2", 3, -9},
        {"2^-1", 0, 0.5},
        {"2^3^2", 0, 512},
        {"ax", 3, 3},
        {"pix", 2, 2 * pi},
        {"sinx", 0.5, std::sin (0.5)},
        {"sin x^2", 2, std::sin (4.0)},
        {"sin 2x", 3, std::sin (2.0) * 3},
        {"3e^(-5x)", 0, 3},
        {"2e3", 0, 2000},
        {"1.2.3", 0, 1.2},
        {"x mod 4", -1, 3},
        {"x mod -4", 1, -3},
        {"7 % 2.5", 0, 2},
        {"0^-1", 0, INFINITY},
        {"x == 0.1 + 0.2", 0.3, 1},
        {"x != 0.3", 0.3, 0},
        {"x < 0 ? 1 : 2", NAN, 2},
        {"(0/0) and 1", 0, 1},
        {"not (0/0)", 0, 0},
        {"round(-2.5)", 0, -3},
        {"frac(-0.25)", 0, 0.75},
        {"sign(0)", 0, 0},
        {"clamp(5, 0, 3)", 0, 3},
        {"clamp(1, 3, 0)", 0, 0},
        {"{ x < 0: -1, 1 }", -2, -1},
        {"{ x < 0: -1, 1 }", 2, 1},
        {"k(p) = p^2\ny = k(3)", 0, 9},
        {"k_1 = 2\ny = k₁ * x", 3, 6},
        {"2 × x − 1", 3, 5},
        {"y = x if x > 0 else -x", -4, 4},
        {"x < 0 ? 1 : x < 1 ? 2 : 3", 0.5, 2},
    };
    for (const auto& v : values)
    {
        // The ones set slider a to 1, so "ax" at x = 3 gives 3.
        const double got = valueOf (juce::String::fromUTF8 (v.text), v.x, {0, 1, 1, 1, 1});
        // Infinity minus infinity is NaN, which EXPECT_NEAR would reject, so this case is tested
        // apart.
        if (std::isinf (v.expected))
            EXPECT_TRUE (std::isinf (got)) << v.text;
        else
            EXPECT_NEAR (got, v.expected, 1e-9) << v.text;
    }
}

TEST (EquationProgram, NoValueWhereTheCurveHasNone)
{
    // Division by zero gives NaN here, unlike 0^-1 in the table above, which gives infinity. The
    // list row shows that an index without a value makes the result NaN too.
    for (const char* none : {"1/0", "1/(x-x)", "x mod 0", "sqrt(-1)", "log(0)", "ln(-2)", "log2(0)", "acos(2)",
                             "{ 1 if x < 0 }", "c = (0, 7, 12)\ny = c[1/0]"})
        EXPECT_TRUE (std::isnan (valueOf (none, 1.0))) << none;
    // An index loses its fraction and then wraps around the list's length of 3: 4.9 becomes 4 and
    // then item 1, which is 7, and -1 becomes the last item, 12.
    for (auto [index, expected] : {std::pair{"0", 0.0}, {"3", 0.0}, {"-1", 12.0}, {"4.9", 7.0}})
        EXPECT_EQ (valueOf (juce::String ("c = (0, 7, 12)\ny = c[") + index + "]"), expected) << index;
}

TEST (EquationProgram, DepthAndVisitBudgets)
{
    // Builds y = d0, d0 = d1 and so on down to a constant, which makes n + 1 definitions. Going
    // too deep is no compile error: the program stays usable and evaluates to NaN.
    auto chain = [] (int n)
    {
        juce::String s = "y = d0\n";
        for (int i = 0; i < n; ++i)
            s << "d" << i << " = d" << (i + 1) << "\n";
        s << "d" << n << " = 5";
        return s;
    };
    EXPECT_EQ (valueOf (chain (63)), 5.0) << "64 definitions deep";
    EXPECT_TRUE (std::isnan (valueOf (chain (64)))) << "65 definitions deep";

    // Each level calls the next twice: 2^20 visits at one x.
    juce::String doubling = "y = f0(x)\n";
    // The chain is just 21 functions deep, well within the depth limit, so it is the number of
    // visits that makes the result NaN.
    for (int i = 0; i < 20; ++i)
        doubling << "f" << i << "(p) = f" << (i + 1) << "(p) + f" << (i + 1) << "(p)\n";
    doubling << "f20(p) = p";
    EXPECT_TRUE (std::isnan (valueOf (doubling, 1.0)));

    // Long runs of signs or bars do not exhaust the stack: they are refused.
    EXPECT_EQ (errorOf ("y = " + juce::String::repeatedString ("-", 3990) + "x"), "the equation is nested too deeply");
    EXPECT_EQ (errorOf ("y = " + juce::String::repeatedString ("2^", 1990) + "x"), "the equation is nested too deeply");
}

// The deepest inputs accepted and the first refused, compiled and evaluated on a thread whose
// stack is 1 MiB (as under `ulimit -s 1024`): none may run it out.
TEST (EquationProgram, DeepInputsFitASmallStack)
{
    // The thread only collects results; the checks run in the test body after it has ended, when
    // the vectors can be read without a lock.
    struct SmallStack : juce::Thread
    {
        SmallStack () : juce::Thread ("small stack", 1024 * 1024) {}
        void run () override
        {
            // NaN marks a text that did not compile, so it can't pass for the expected 2.0.
            auto deepest = [] (const juce::String& text, double x)
            {
                auto p = EquationProgram::compile (text);
                if (! p.isUsable ())
                    return std::nan ("");
                EquationInputs in;
                in.x = x;
                p.resetVisits ();
                return p.evaluate (p.yRoot, in);
            };
            accepted.push_back (deepest (nested (199), 2.0));
            accepted.push_back (deepest ("y = " + juce::String::repeatedString ("-", 190) + "x", 2.0));
            // Starting from -2, the result is 2 only if abs is really applied.
            accepted.push_back (deepest ("y = " + juce::String::repeatedString ("abs(", 190) + "x"
                                             + juce::String::repeatedString (")", 190),
                                         -2.0));
            // Makes 64 definitions, d0 to d63, the deepest chain that still has a value. The last
            // one reads x, so a result of 2 shows that the whole chain was followed.
            juce::String chain = "y = d0\n";
            for (int i = 0; i < 63; ++i)
                chain << "d" << i << " = d" << (i + 1) << "\n";
            chain << "d63 = x";
            accepted.push_back (deepest (chain, 2.0));
            // Only nested (200) is within 4000 characters and tests the nesting limit. The others
            // are far longer and must be refused without first descending into them.
            for (const auto& text :
                 {nested (200), nested (100000), "y = " + juce::String::repeatedString ("-", 100000) + "x",
                  "y = " + juce::String::repeatedString ("2^", 50000) + "x",
                  "y = " + juce::String::repeatedString ("|", 100001) + "x",
                  "y = " + juce::String::repeatedString ("{ 1 if ", 20000) + "x"})
                refused.push_back (EquationProgram::compile (text).error);
        }
        std::vector<double> accepted;
        std::vector<juce::String> refused;
    } thread;
    ASSERT_TRUE (thread.startThread ());
    ASSERT_TRUE (thread.waitForThreadToExit (60000));
    // Stops here if a result is missing, before the indexes below read past the end.
    ASSERT_EQ (thread.accepted.size (), 4u);
    EXPECT_EQ (thread.accepted[0], 2.0);
    EXPECT_EQ (thread.accepted[1], 2.0) << "an even run of signs";
    EXPECT_EQ (thread.accepted[2], 2.0);
    EXPECT_EQ (thread.accepted[3], 2.0);
    for (const auto& error : thread.refused)
        EXPECT_FALSE (error.isEmpty ());
}

TEST (EquationProgram, FlooredModuloMatchesPython)
{
    juce::ChildProcess python;
    // Six values of a times four of b give 24 lines. The 17 digits are enough to carry a double
    // through text unchanged.
    ASSERT_TRUE (python.start (juce::StringArray{"/usr/bin/python3", "-c",
                                                 "for a in (-7.5, -1, 0, 1, 7.5, 1e9+0.5):\n for b in (-4, -2.5, 2.5, "
                                                 "4):\n  print('%.17g %.17g %.17g' % (a, b, a % b))"}));
    const auto lines = juce::StringArray::fromLines (python.readAllProcessOutput ().trim ());
    ASSERT_EQ (lines.size (), 24);
    for (const auto& line : lines)
    {
        const auto f = juce::StringArray::fromTokens (line, " ", "");
        // The result takes the sign of the divisor: -7.5 mod 4 is 0.5 and 7.5 mod -4 is -0.5,
        // where std::fmod would give -3.5 and 3.5.
        EXPECT_NEAR (flooredMod (f[0].getDoubleValue (), f[1].getDoubleValue ()), f[2].getDoubleValue (), 1e-9) << line;
    }
    // Tested apart because Python raises an error for a zero divisor.
    EXPECT_TRUE (std::isnan (flooredMod (3.0, 0.0)));
}

// The typed symbols, the condition prefixes, bracketed lists and the rarer messages.
TEST (EquationProgram, SymbolsPrefixesListsAndArityAsATable)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    // An empty message means the text must compile. A bracket after a name needs a known list, so
    // "y = c[1" fails at '[' while the same text with c defined fails at the missing ']'. A
    // subscript on a function is a call, so k_3 compiles. A line break inside round brackets is
    // ignored, but inside braces it separates branches.
    const Case cases[] = {
        {"xy", "unknown name 'y'"},
        {"c = (1, zz)\ny = c[0]", "c: unknown name 'zz'"},
        {"y = 1; y = 2", "y is defined twice"},
        {"y = 2 )", "unexpected ')'"},
        {"k(d) = d\ny = k(1, 2)", "k() takes 1 input(s)"},
        {"y = max(1, 2, 3)", "max() takes 2 values"},
        {"y = sin(1, 2)", "sin() takes 1 value"},
        {"y = c[1", "unexpected '['"},
        {"c = (1, 2)\ny = c[1", "expected ']'"},
        {"c = (1, 2)\ny = c(1", "expected ')'"},
        {"y = x_{1", "expected '}'"},
        {"k(d) = d\ny = k(1", "expected ')' after k(...)"},
        {"T = 2\ny = 1", "'T' cannot be redefined"},
        {"when zz\ny = x", "defined for: unknown name 'zz'"},
        {"where x > 0\ny = x", ""},
        {"for x > 0\ny = x", ""},
        {"y = ⌊x⌋ + ⌈x⌉", ""},
        {"k(d) = d\ny = k_3", ""},
        {"c = [0, 1]\ny = c[1]", ""},
        {"2x = 3", ""},
        {"y = { 1 if x < 0\r\n 2 }", ""},
        {"y = (x\n+1)", ""},
        {"y = x ! 2", "unexpected '!'"},
        {"y = x ** 2", ""},
        {"y = x?1:2", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ (errorOf (juce::String::fromUTF8 (c.text)), juce::String (c.message)) << c.text;
    // Just 2001 signs are already too long, so π counts as more than one character against the
    // limit of 4000.
    EXPECT_EQ (errorOf (juce::String::fromUTF8 (juce::String::repeatedString ("π", 2001).toRawUTF8 ())),
               "the equation is too long (4000 characters at most)");
    // Slider use is recorded for the whole text, even in a definition that y never reaches.
    EXPECT_TRUE (EquationProgram::compile ("u = a\ny = x").usesA);
    const double pi = 3.141592653589793;
    struct Value
    {
        const char* text;
        double x, expected;
    };
    // min and max depend on the order of their arguments when one is NaN: the second replaces the
    // first only if a comparison says so, so min(0/0, 1) stays NaN and min(1, 0/0) stays 1. mod
    // binds tighter than a comparison: at x = 5, x mod 4 < 2 is 1 < 2. Definitions may follow
    // their use, as the last row shows, where index -4 wraps to item 2.
    const Value values[] = {
        {"k(d) = d + 1\ny = k_3", 0, 4},
        {"y = sin_3(x)", 0.5, std::sin (3.0) * 0.5},
        {"y = ⌊x⌋", 1.7, 1},
        {"y = x²", 3, 9},
        {"y = x³", 2, 8},
        {"y = 2·x", 2, 4},
        {"y = 6 ÷ x", 2, 3},
        {"y = x ≤ 2", 2, 1},
        {"y = x ≠ 2", 2, 0},
        {"y = τ", 0, 2 * pi},
        {"y = π x", 1, pi},
        {"y = 4.4e^(-11a)", 0, 4.4 * std::exp (-11.0)},
        {"y = x mod 4 < 2 ? 1 : 0", 5, 1},
        {"n = floor(4x),  m = n mod 2\ny = m", 0.3, 1},
        {"y = 1 if x < 0", -1, 1},
        {"y = {x<0: 5; 7}", 1, 7},
        {"y = |x - 3|", 1, 2},
        {"y = 2 -x", 1, 1},
        {"y = x mod 3 mod 2", 5, 0},
        {"y = min(0/0, 1)", 0, NAN},
        {"y = min(1, 0/0)", 0, 1},
        {"y = max(0/0, 1)", 0, NAN},
        {"y = atan2(1, 0)", 0, pi / 2},
        {"y = if(0, 1, 2)", 0, 2},
        {"y = sign(0/0)", 0, 0},
        {"y = 0/0 or 0", 0, 1},
        {"y = 0 and 0/0", 0, 0},
        {"y = x = 2", 2, 1},
        {"y = log10(100) + log2(8)", 0, 5},
        {"y = cbrt(-8)", 0, -2},
        {"y = ceil(-0.5)", 0, 0},
        {"y = c[-4]\nc = (0, 7, 12)", 0, 12},
    };
    for (const auto& v : values)
    {
        const double got = valueOf (juce::String::fromUTF8 (v.text), v.x, {0, 1, 1, 1, 1});
        // NaN is not near anything, not even itself, so it needs its own check.
        if (std::isnan (v.expected))
            EXPECT_TRUE (std::isnan (got)) << v.text;
        else
            EXPECT_NEAR (got, v.expected, 1e-9) << v.text;
    }
}
