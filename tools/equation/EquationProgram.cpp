/*
 * Turns typed equation text into a flat array of expression nodes and evaluates that array for a
 * given x. Compiling cleans the text, cuts it into statements, sorts them into y, a condition,
 * definitions, functions and lists, and then parses them by recursive descent, from
 * parseExpression (binds loosest) down to parsePrimary (tightest). The parser's cursor and context
 * are members that parseText resets for a new source text, and nodes refer to one another by
 * index. Names must be collected before parsing, and reference cycles refused before evaluation. A
 * parse failure is recorded by fail and travels up as -1, while arithmetic with no result yields
 * nan.
 */
#include "tools/equation/EquationProgram.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace quirkstave
{

namespace
{
using Kind = EquationNode::Kind;
// Stands for "no value here": the result of a division by zero, the log of a non-positive number,
// or a conditional with no matching branch. It spreads through ordinary arithmetic, so callers
// need no separate error flag.
constexpr double nan = std::numeric_limits<double>::quiet_NaN ();

// One row ties a typed name to the number the evaluator switches on and to the count of inputs the
// parser demands.
struct BuiltIn
{
    const char* name;
    int id, inputs;
};
// The ids are repeated as bare case numbers in evaluate, and 9 (abs) also in parsePrimary for
// |...|, so renumbering a row means changing those places too. The inputs column picks Call1,
// Call2 or Call3, which is why an id must be handled under the matching kind. log and ln share id
// 13, the natural logarithm.
constexpr BuiltIn builtIns[] = {
    {"sin", 0, 1},   {"cos", 1, 1},    {"tan", 2, 1},    {"asin", 3, 1},   {"acos", 4, 1},  {"atan", 5, 1},
    {"sinh", 6, 1},  {"cosh", 7, 1},   {"tanh", 8, 1},   {"abs", 9, 1},    {"sqrt", 10, 1}, {"cbrt", 11, 1},
    {"exp", 12, 1},  {"log", 13, 1},   {"ln", 13, 1},    {"log10", 14, 1}, {"log2", 15, 1}, {"floor", 16, 1},
    {"ceil", 17, 1}, {"round", 18, 1}, {"frac", 19, 1},  {"sign", 20, 1},  {"min", 21, 2},  {"max", 22, 2},
    {"pow", 23, 2},  {"mod", 24, 2},   {"atan2", 25, 2}, {"clamp", 26, 3}, {"if", 27, 3},
};

// Expects a lower-case name, as the table is compared exactly. The pointer refers to the constant
// table, so it stays valid for the program's life.
const BuiltIn* findBuiltIn (const std::string& name) noexcept
{
    for (const auto& b : builtIns)
        if (name == b.name)
            return &b;
    return nullptr;
}

// ASCII ranges instead of the C library's classifiers: the result doesn't depend on the locale,
// and a negative char, as in UTF-8 bytes, is simply not a letter.
bool isLetter (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}
// Decides where a keyword ends: "mod2" and "mod_a" are not the word mod, as the next character
// still belongs to the word.
bool isWordChar (char c) noexcept
{
    return isLetter (c) || isDigit (c) || c == '_';
}
bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Changes ASCII letters alone, so the length and the byte positions stay those of the input;
// classify relies on this when it tests a lowered copy and cuts the original.
std::string lower (std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return s;
}

// An input of nothing but white space gives an empty string, since the second loop stops where the
// first one ended.
std::string trim (const std::string& s)
{
    size_t a = 0, b = s.size ();
    while (a < b && isSpace (s[a]))
        ++a;
    while (b > a && isSpace (s[b - 1]))
        --b;
    return s.substr (a, b - a);
}

// Lower case with white space and braces taken out: how a left side names something.
std::string nameOf (const std::string& s)
{
    // With this "A_{1}", "a_1" and "a _ 1" all become "a_1", so a definition is found however its
    // subscript was typed.
    std::string out;
    for (char c : lower (s))
        if (! isSpace (c) && c != '{' && c != '}')
            out += c;
    return out;
}

// The empty test must come first, as s[0] is read right after it. Digits and underscores are
// allowed after the first letter, so "a_1" passes and "2x" does not.
bool isName (const std::string& s) noexcept
{
    if (s.empty () || ! isLetter (s[0]))
        return false;
    return std::all_of (s.begin (), s.end (), isWordChar);
}

// Cuts at the separators standing at bracket depth 0.
std::vector<std::string> cutAtDepthZero (const std::string& s, const char* separators)
{
    std::vector<std::string> pieces;
    std::string current;
    int depth = 0;
    for (char c : s)
    {
        // Bracket kinds are not told apart; the parser reports mismatches later. A stray closing
        // bracket at depth 0 is ignored instead of going negative, so the separators after it
        // still cut.
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if ((c == ')' || c == ']' || c == '}') && depth > 0)
            --depth;
        // In "min(1,2), a=3" the first comma stands at depth 1 and is kept, and the second one
        // cuts. The test for 0 is needed because strchr also finds the terminator of the separator
        // string.
        if (depth == 0 && std::strchr (separators, c) != nullptr && c != 0)
        {
            pieces.push_back (current);
            current.clear ();
        }
        else
            current += c;
    }
    // The last piece is added even when empty, so n cuts give n + 1 pieces: "1," yields "1" and
    // "". Callers drop or reject the empty ones themselves.
    pieces.push_back (current);
    return pieces;
}

// Typed symbols become the plain text the grammar reads.
std::string normalise (const std::string& in)
{
    struct Symbol
    {
        juce::juce_wchar code;
        const char* text;
    };
    // Replacements that are words carry spaces so that they can't merge with a neighbour: a pi
    // sign between 2 and x gives "2 pi x". The left floor and ceiling brackets open a call and the
    // right ones close it. The root sign becomes a bare sqrt, which takes the next operand without
    // parentheses.
    static const Symbol symbols[] = {
        {0x03C0, " pi "},    {0x03C4, " tau "}, {0x00B7, "*"},      {0x00D7, "*"},  {0x22C5, "*"},      {0x2219, "*"},
        {0x00F7, "/"},       {0x2212, "-"},     {0x2013, "-"},      {0x2264, "<="}, {0x2265, ">="},     {0x2260, "!="},
        {0x230A, " floor("}, {0x230B, ")"},     {0x2308, " ceil("}, {0x2309, ")"},  {0x221A, " sqrt "}, {0x00B2, "^2"},
        {0x00B3, "^3"},      {0x2080, "_0"},    {0x2081, "_1"},     {0x2082, "_2"}, {0x2083, "_3"},     {0x2084, "_4"},
        {0x2085, "_5"},      {0x2086, "_6"},    {0x2087, "_7"},     {0x2088, "_8"}, {0x2089, "_9"},     {0x2096, "_k"},
        {0x2099, "_n"},      {0x2019, "'"},     {0x00A0, " "},
    };
    // The UTF-8 form of the symbols is worked out once, on the first call, and then compared byte
    // by byte with the input.
    static const auto encoded = []
    {
        std::vector<std::pair<std::string, std::string>> e;
        for (const auto& s : symbols)
        {
            // Zero-filled, so that the bytes written for one character, at most four in UTF-8, are
            // already followed by a terminator when the array is read as a C string.
            char bytes[8] = {};
            juce::CharPointer_UTF8 (bytes).write (s.code);
            e.emplace_back (bytes, s.text);
        }
        return e;
    }();

    std::string out;
    int braces = 0;
    for (size_t i = 0; i < in.size ();)
    {
        const auto byte = (unsigned char) in[i];
        if (byte < 128)
        {
            char c = in[i++];
            // A line break inside braces separates the cases of a piecewise value, so it becomes a
            // comma here. Elsewhere it stays, and compile ends a statement there if it is outside
            // brackets. The two commas that "\r\n" gives do no harm, as parsePiecewise skips empty
            // items.
            if ((c == '\n' || c == '\r') && braces > 0)
                c = ',';
            if (c == '{')
                ++braces;
            else if (c == '}' && braces > 0)
                --braces;
            out += c;
            continue;
        }
        bool matched = false;
        for (const auto& [bytes, replacement] : encoded)
            if (in.compare (i, bytes.size (), bytes) == 0)
            {
                out += replacement;
                i += bytes.size ();
                matched = true;
                break;
            }
        if (matched)
            continue;
        // An unlisted character beyond ASCII becomes a single space, whatever its length: the loop
        // steps over its continuation bytes, which have the top bits 10. A two-byte letter thus
        // leaves one space, not two.
        out += ' ';
        ++i;
        while (i < in.size () && ((unsigned char) in[i] & 0xC0) == 0x80)
            ++i;
    }
    return out;
}
} // namespace

// Remainder with the sign of the divisor, so that a pattern repeats evenly across zero: fmod (-1,
// 12) is -1, whose sign differs from 12, so the result is -1 + 12 = 11. Likewise (7, -3) gives 1 -
// 3 = -2. A zero remainder is left alone, as adding b to it would give b itself.
double flooredMod (double a, double b) noexcept
{
    if (b == 0.0)
        return nan;
    const double r = std::fmod (a, b);
    return r != 0.0 && ((r < 0.0) != (b < 0.0)) ? r + b : r;
}

// The comparison is case-sensitive and the table is in lower case, so "sin" is reserved and "Sin"
// is not.
bool isReservedFunctionName (const juce::String& name)
{
    return findBuiltIn (name.toStdString ()) != nullptr;
}

//==============================================================================
EquationProgram EquationProgram::compile (const juce::String& source)
{
    // The steps depend on their order. classify must have collected the names before a body is
    // parsed, because parseName looks them up; that is also what lets a line use a name defined
    // further down. checkCycles needs the parsed roots, and the condition and y come last because
    // nothing can refer to them.
    EquationProgram p;
    const std::string raw = source.toStdString ();
    // Tested before other work, which bounds the cost of the later passes. The size counts UTF-8
    // bytes, so a character beyond ASCII uses up more than one.
    if ((int) raw.size () > maxTextBytes)
    {
        p.fail ("the equation is too long (4000 characters at most)");
        return p;
    }

    std::vector<std::string> statements;
    // Lines are cut first, then commas within a line, so "y = a*x, a = 2" is two statements.
    // Commas inside brackets survive both cuts, and blank pieces are dropped, so a trailing comma
    // or an empty line is harmless.
    for (const auto& line : cutAtDepthZero (normalise (raw), "\n\r;"))
        for (const auto& piece : cutAtDepthZero (line, ","))
            if (auto t = trim (piece); ! t.empty ())
                statements.push_back (t);
    if (statements.empty ())
    {
        p.fail ("type an equation, for example y = sin(x)");
        return p;
    }

    std::string yText, conditionText;
    bool hasCondition = false;
    p.classify (statements, yText, conditionText, hasCondition);
    if (p.failed ())
        return p;

    // The body is parsed with the function's own parameters in reach; definitions and lists below
    // get nullptr and can't see them.
    for (auto& f : p.functions)
    {
        f.root = p.parseText (f.body, f.name + "(...)", &f.parameters);
        if (p.failed ())
            return p;
    }
    for (auto& d : p.definitions)
    {
        d.root = p.parseText (d.text, d.name, nullptr);
        if (p.failed ())
            return p;
    }
    for (auto& l : p.lists)
        for (const auto& item : l.items)
        {
            l.roots.push_back (p.parseText (item, l.name, nullptr));
            if (p.failed ())
                return p;
        }
    p.checkCycles ();
    if (p.failed ())
        return p;
    if (hasCondition)
    {
        p.conditionRoot = p.parseText (conditionText, "defined for", nullptr);
        if (p.failed ())
            return p;
    }
    // Kept in a local until the parse has succeeded: yRoot gets a valid index on success and is
    // otherwise left at the -1 that fail sets.
    const int y = p.parseText (yText, "", nullptr);
    if (! p.failed ())
        p.yRoot = y;
    return p;
}

// Sorts statements by their left side without parsing the right side. Functions and definitions
// are stored with root -1 and lists with no roots, for compile to fill in. Helper names are stored
// in lower case because parseName lowers what it looks up.
void EquationProgram::classify (const std::vector<std::string>& statements, std::string& yText,
                                std::string& conditionText, bool& hasCondition)
{
    bool hasY = false;
    for (const auto& s : statements)
    {
        const auto lowered = lower (s);
        bool isCondition = false;
        // The space that ends each prefix keeps names out: "for x > 0" is a condition, but "force
        // = 2" is not. If several conditions are given, the last one replaces the others.
        for (const char* prefix : {"defined for ", "for ", "where ", "when "})
            if (lowered.rfind (prefix, 0) == 0)
            {
                conditionText = s.substr (std::strlen (prefix));
                hasCondition = isCondition = true;
                break;
            }
        if (isCondition)
            continue;

        // The first "=" at depth 0 that belongs to no comparison operator.
        size_t split = std::string::npos;
        // Tracks brackets so that an "=" inside them isn't taken for the split. Of "y = x == 2"
        // the first "=" is chosen; in "x <= 3" and "x == 3" none is, as a neighbouring character
        // makes it part of an operator.
        int bracketDepth = 0;
        for (size_t i = 0; i < s.size () && split == std::string::npos; ++i)
        {
            const char c = s[i];
            if (c == '(' || c == '[' || c == '{')
                ++bracketDepth;
            else if ((c == ')' || c == ']' || c == '}') && bracketDepth > 0)
                --bracketDepth;
            else if (c == '=' && bracketDepth == 0 && (i == 0 || std::strchr ("<>=!", s[i - 1]) == nullptr)
                     && (i + 1 >= s.size () || s[i + 1] != '='))
                split = i;
        }

        // Takes the whole statement as y's expression, for text with no "=" and for a left side
        // that isn't a name. In "2x = 4" the "=" therefore stays in the text, and parseComparison
        // reads it as a test for equality.
        auto bare = [&]
        {
            if (hasY)
                return fail ("more than one equation for y - define the others with a name");
            yText = s;
            hasY = true;
        };
        if (split == std::string::npos)
        {
            bare ();
            if (failed ())
                return;
            continue;
        }

        const auto left = trim (s.substr (0, split));
        const auto right = trim (s.substr (split + 1));
        // White space and case don't count here, so "F( X )" also names y. f(x) and f(t) always
        // mean y; a helper called f needs another input name, such as f(u).
        std::string compact;
        for (char c : lower (left))
            if (! isSpace (c))
                compact += c;
        if (compact == "y" || compact == "f(x)" || compact == "f(t)" || compact == "y(x)" || compact == "pitch")
        {
            if (hasY)
                return fail ("y is defined twice");
            yText = right;
            hasY = true;
            continue;
        }

        const auto lowLeft = lower (left);
        const auto open = lowLeft.find ('(');
        // A name followed by (...) up to the end of the left side defines a function. The inputs
        // come from the lowered text and so match the lower-case lookup, while the messages quote
        // the left side as typed.
        if (open != std::string::npos && ! lowLeft.empty () && lowLeft.back () == ')'
            && isName (nameOf (lowLeft.substr (0, open))))
        {
            const auto inner = lowLeft.substr (open + 1, lowLeft.size () - open - 2);
            std::vector<std::string> params;
            if (! trim (inner).empty ())
                for (const auto& piece : cutAtDepthZero (inner, ","))
                    params.push_back (trim (piece));
            for (const auto& param : params)
                if (! isName (param))
                    return fail ("a function's inputs must be names: " + left);
            // The upper limit goes with the four-element array in which evaluate passes arguments;
            // raising one needs the other raised too.
            if (params.empty () || params.size () > 4)
                return fail ("a function takes 1 to 4 inputs: " + left);
            functions.push_back ({nameOf (lowLeft.substr (0, open)), params, right, -1});
            continue;
        }

        const auto name = nameOf (left);
        if (isName (name))
        {
            // The sliders a to d are missing from this list on purpose: "a = 3" is accepted, and
            // the definition then wins, as parseName looks for definitions before sliders.
            if (name == "x" || name == "t" || name == "pi" || name == "e" || name == "tau")
                return fail ("'" + left + "' cannot be redefined");
            // Brackets around the right side make a list if they hold two or more pieces: "(1, 2,
            // 3)" is a list, while "(x + 1)" has one piece and falls through to a plain
            // definition. A stored list therefore never has zero items, which the wrap-around in
            // evaluate divides by.
            if (right.size () > 1
                && ((right.front () == '(' && right.back () == ')') || (right.front () == '[' && right.back () == ']')))
            {
                const auto pieces = cutAtDepthZero (right.substr (1, right.size () - 2), ",");
                if (pieces.size () >= 2)
                {
                    List list{name, {}, {}};
                    for (const auto& piece : pieces)
                        list.items.push_back (trim (piece));
                    lists.push_back (std::move (list));
                    continue;
                }
            }
            definitions.push_back ({name, right, -1});
            continue;
        }
        bare ();
        if (failed ())
            return;
    }
    if (! hasY)
        fail ("no y = ... line");
}

// The first message is kept, since later ones tend to be consequences of it. Clearing yRoot means
// a program that failed late has no y expression left to evaluate.
void EquationProgram::fail (const std::string& message)
{
    if (error.isEmpty ())
        error = juce::String::fromUTF8 (message.c_str ());
    yRoot = -1;
}

// Parses one source text into the shared node array and returns its root, or -1 on failure. The
// cursor, both nesting counters, the message context and the visible parameters are reset here, so
// calls must follow one another and never nest.
int EquationProgram::parseText (const std::string& source, const std::string& contextName,
                                const std::vector<std::string>* params)
{
    text = source;
    pos = 0;
    depth = unaryDepth = 0;
    context = contextName;
    parameters = params;
    int root = parseExpression ();
    if (! failed ())
    {
        // The grammar stops at the first character it can't use, so anything left over is an
        // error. "1 < x < 3" ends this way: comparisons don't chain, and the second "<" remains.
        skipSpace ();
        if (pos < text.size ())
        {
            fail ((context.empty () ? std::string () : context + ": ") + "unexpected '" + text[pos] + "'");
            root = -1;
        }
    }
    // The pointer is borrowed from the caller's function entry; clearing it keeps later parses
    // from seeing those names.
    parameters = nullptr;
    return failed () ? -1 : root;
}

// Refuses definitions, functions and lists that reach themselves, directly or through others. It
// first gathers which item mentions which, then searches that graph depth first. Conditions are
// not weighed: a function that calls itself in just one branch of an if is refused as well.
void EquationProgram::checkCycles ()
{
    // Graph nodes: definitions, then functions, then lists.
    const int nd = (int) definitions.size (), nf = (int) functions.size (), nl = (int) lists.size ();
    const int total = nd + nf + nl;
    std::vector<std::vector<int>> edges ((size_t) total);
    // Walks one expression tree and records the named items it mentions. Their own bodies aren't
    // entered, since they are gathered under their own graph node.
    auto gather = [&] (int graphNode, int root)
    {
        std::vector<int> stack;
        if (root >= 0)
            stack.push_back (root);
        while (! stack.empty ())
        {
            const int i = stack.back ();
            stack.pop_back ();
            const auto& n = nodes[(size_t) i];
            if (n.kind == Kind::DefinitionRef)
                edges[(size_t) graphNode].push_back ((int) n.value);
            else if (n.kind == Kind::FunctionCall)
            {
                // In a call node, b and c hold the start and count of a run in callArguments, not
                // node indices. The arguments are pushed from there, and the continue keeps the
                // general operand loop below from reading b and c as nodes.
                edges[(size_t) graphNode].push_back (nd + (int) n.value);
                for (int k = 0; k < n.c; ++k)
                    stack.push_back (callArguments[(size_t) (n.b + k)]);
                continue;
            }
            else if (n.kind == Kind::ListItem)
                edges[(size_t) graphNode].push_back (nd + nf + (int) n.value);
            for (int operand : {n.a, n.b, n.c})
                if (operand >= 0)
                    stack.push_back (operand);
        }
    };
    for (int i = 0; i < nd; ++i)
        gather (i, definitions[(size_t) i].root);
    for (int i = 0; i < nf; ++i)
        gather (nd + i, functions[(size_t) i].root);
    for (int i = 0; i < nl; ++i)
        for (int root : lists[(size_t) i].roots)
            gather (nd + nf + i, root);

    auto nameAt = [&] (int g) -> const std::string&
    {
        if (g < nd)
            return definitions[(size_t) g].name;
        if (g < nd + nf)
            return functions[(size_t) (g - nd)].name;
        return lists[(size_t) (g - nd - nf)].name;
    };

    // 0 not seen, 1 in progress, 2 finished; an explicit stack, as a chain may be long.
    std::vector<int> state ((size_t) total, 0);
    for (int start = 0; start < total; ++start)
    {
        if (state[(size_t) start] != 0)
            continue;
        std::vector<std::pair<int, size_t>> stack{{start, 0}};
        state[(size_t) start] = 1;
        while (! stack.empty ())
        {
            // These are references into the vector, and push_back below may move its storage. next
            // is therefore advanced before the push, and neither reference is used after it.
            auto& [g, next] = stack.back ();
            if (next < edges[(size_t) g].size ())
            {
                const int to = edges[(size_t) g][next++];
                // Meeting an item still in progress closes a loop. For "u = v, v = u" the search
                // enters u, then v, whose edge leads back to u in state 1, so 'u' is reported. A
                // finished item is no loop, so two definitions may share a third.
                if (state[(size_t) to] == 1)
                    return fail ("'" + nameAt (to) + "' refers to itself - a definition can't use its own name");
                if (state[(size_t) to] == 0)
                {
                    state[(size_t) to] = 1;
                    stack.push_back ({to, 0});
                }
            }
            else
            {
                state[(size_t) g] = 2;
                stack.pop_back ();
            }
        }
    }
}

//==============================================================================
int EquationProgram::add (Kind kind, int a, int b, int c, double value, int function)
{
    EquationNode n;
    n.kind = kind;
    n.a = a;
    n.b = b;
    n.c = c;
    n.value = value;
    n.function = function;
    nodes.push_back (n);
    return (int) nodes.size () - 1;
}

void EquationProgram::skipSpace () noexcept
{
    while (pos < text.size () && isSpace (text[pos]))
        ++pos;
}

// Returns 0 at the end of the text, which matches none of the characters the parser tests for, so
// callers need no separate bounds check.
char EquationProgram::peek () const noexcept
{
    return pos < text.size () ? text[pos] : 0;
}

// Looks without moving and ignores case; word itself must be in lower case. The character after it
// must not continue a word, so "iffy" doesn't count as "if".
bool EquationProgram::atWord (const char* word) const noexcept
{
    const size_t n = std::strlen (word);
    if (pos + n > text.size ())
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char c = text[pos + i];
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return pos + n == text.size () || ! isWordChar (text[pos + n]);
}

bool EquationProgram::matchWord (const char* word)
{
    skipSpace ();
    if (! atWord (word))
        return false;
    pos += std::strlen (word);
    return true;
}

// Matches a prefix of what follows, not a whole operator: "<" also matches at "<=". Callers must
// therefore try the longer symbol first.
bool EquationProgram::matchSymbol (const char* symbol)
{
    skipSpace ();
    if (text.compare (pos, std::strlen (symbol), symbol) != 0)
        return false;
    pos += std::strlen (symbol);
    return true;
}

// Reads "value if condition else other". The other part is a full expression again, so chains nest
// to the right: "1 if x < 0 else 2 if x < 3 else 3" tests x < 0 first. With no else the result is
// nan where the condition fails.
int EquationProgram::parseExpression ()
{
    // Counts the open levels through a reference to the member and gives the level back on each
    // way out, including the early returns after an error.
    struct Nest
    {
        explicit Nest (int& d) : depth (++d) {}
        ~Nest () { --depth; }
        int& depth;
    } nest (depth);
    if (depth > maxNesting)
    {
        fail ((context.empty () ? std::string () : context + ": ") + "the equation is nested too deeply");
        return -1;
    }
    const int value = parseChoice ();
    if (failed ())
        return -1;
    if (! matchWord ("if"))
        return value;
    const int condition = parseChoice ();
    if (failed ())
        return -1;
    int otherwise;
    if (matchWord ("else") || matchWord ("otherwise"))
        otherwise = parseExpression ();
    else
        otherwise = number (nan);
    return failed () ? -1 : add (Kind::Select, condition, value, otherwise);
}

// Reads "condition ? first : second", or passes a plain condition through. It sits below the "if"
// form so that parsePiecewise can call it and find the word "if" still unread.
int EquationProgram::parseChoice ()
{
    const int condition = parseDisjunction ();
    if (failed ())
        return -1;
    skipSpace ();
    if (peek () != '?')
        return condition;
    ++pos;
    const int first = parseExpression ();
    if (failed ())
        return -1;
    if (! matchSymbol (":"))
    {
        fail ((context.empty () ? std::string () : context + ": ") + "expected ':'");
        return -1;
    }
    const int second = parseExpression ();
    return failed () ? -1 : add (Kind::Select, condition, first, second);
}

// Binds more loosely than "and": "p or q and r" is p or (q and r). If the right side fails, a node
// with operand -1 is still added, but the loop ends and the caller gets -1.
int EquationProgram::parseDisjunction ()
{
    int left = parseConjunction ();
    while (! failed () && (matchSymbol ("||") || matchWord ("or")))
    {
        const int right = parseConjunction ();
        left = add (Kind::Or, left, right);
    }
    return failed () ? -1 : left;
}

int EquationProgram::parseConjunction ()
{
    int left = parseComparison ();
    while (! failed () && (matchSymbol ("&&") || matchWord ("and")))
    {
        const int right = parseComparison ();
        left = add (Kind::And, left, right);
    }
    return failed () ? -1 : left;
}

int EquationProgram::parseComparison ()
{
    const int left = parseSum ();
    if (failed ())
        return -1;
    struct Op
    {
        const char* symbol;
        Kind kind;
    };
    // The order is part of the logic, as matchSymbol accepts prefixes: with "<" first, "x <= 2"
    // would match "<" and leave "= 2" for parseSum to fail on. A single "=" comes last and means
    // the same as "==".
    for (const auto& op : {Op{"<=", Kind::LessEqual}, Op{">=", Kind::GreaterEqual}, Op{"==", Kind::Equal},
                           Op{"!=", Kind::NotEqual}, Op{"<", Kind::Less}, Op{">", Kind::Greater}, Op{"=", Kind::Equal}})
        if (matchSymbol (op.symbol))
        {
            const int right = parseSum ();
            return failed () ? -1 : add (op.kind, left, right);
        }
    return left;
}

// Builds from the left, so 8 - 3 - 2 is (8 - 3) - 2 = 3.
int EquationProgram::parseSum ()
{
    int left = parseProduct ();
    while (! failed ())
    {
        skipSpace ();
        const char c = peek ();
        if (c != '+' && c != '-')
            break;
        ++pos;
        const int right = parseProduct ();
        left = add (c == '+' ? Kind::Add : Kind::Subtract, left, right);
    }
    return failed () ? -1 : left;
}

// Explicit operators and implied products share one level and group from the left. "1/2x" is
// therefore (1/2) * x, which gives 2 at x = 4, not 1/8.
int EquationProgram::parseProduct ()
{
    int left = parseUnary ();
    while (! failed ())
    {
        skipSpace ();
        const char c = peek ();
        Kind kind;
        if (c == '*' && ! (pos + 1 < text.size () && text[pos + 1] == '*'))
        {
            ++pos;
            kind = Kind::Multiply;
        }
        else if (c == '/')
        {
            ++pos;
            kind = Kind::Divide;
        }
        else if (c == '%')
        {
            ++pos;
            kind = Kind::Modulo;
        }
        else if (matchWord ("mod"))
            kind = Kind::Modulo;
        else if (isDigit (c) || c == '.' || c == '(' || c == '{'
                 || (isLetter (c)
                     && ! (atWord ("mod") || atWord ("if") || atWord ("else") || atWord ("otherwise") || atWord ("and")
                           || atWord ("or") || atWord ("not"))))
            kind = Kind::Multiply;
        else
            break;
        const int right = parseUnary ();
        left = add (kind, left, right);
    }
    return failed () ? -1 : left;
}

// A sign is applied after the power: "-x^2" is -(x^2), or -9 at x = 3. "not" binds as tightly as a
// sign, so comparisons under it need parentheses: "not (x > 2)".
int EquationProgram::parseUnary ()
{
    struct Nest
    {
        explicit Nest (int& d) : depth (++d) {}
        ~Nest () { --depth; }
        int& depth;
    } nest (unaryDepth);
    // Signs and powers nest without opening an expression: they are counted as well, so that a
    // long run of them cannot exhaust the stack.
    if (unaryDepth > maxNesting)
    {
        fail ((context.empty () ? std::string () : context + ": ") + "the equation is nested too deeply");
        return -1;
    }
    skipSpace ();
    const char c = peek ();
    if (c == '-')
    {
        ++pos;
        const int operand = parseUnary ();
        return failed () ? -1 : add (Kind::Negate, operand);
    }
    if (c == '+')
    {
        ++pos;
        return parseUnary ();
    }
    if ((c == '!' && ! (pos + 1 < text.size () && text[pos + 1] == '=')) || atWord ("not"))
    {
        // Steps over "!" or the three letters of "not".
        pos += c == '!' ? 1 : 3;
        const int operand = parseUnary ();
        return failed () ? -1 : add (Kind::Not, operand);
    }
    const int base = parsePrimary ();
    if (failed ())
        return -1;
    if (matchSymbol ("^") || matchSymbol ("**"))
    {
        // The exponent is read by parseUnary, which allows a sign, as in 2^-1, and groups powers
        // from the right: 2^3^2 is 2^9 = 512.
        const int exponent = parseUnary ();
        return failed () ? -1 : add (Kind::Power, base, exponent);
    }
    return base;
}

// Reads one operand: a bracketed expression, a piecewise block, |...|, a number or a name.
// Brackets leave no node of their own, since the shape of the tree already holds the grouping.
int EquationProgram::parsePrimary ()
{
    const auto prefix = context.empty () ? std::string () : context + ": ";
    skipSpace ();
    if (pos >= text.size ())
    {
        fail (prefix + "the equation ends too early");
        return -1;
    }
    const char c = text[pos];
    if (c == '(')
    {
        ++pos;
        const int inner = parseExpression ();
        if (failed ())
            return -1;
        if (! matchSymbol (")"))
        {
            fail (prefix + "expected ')'");
            return -1;
        }
        return inner;
    }
    if (c == '{')
    {
        ++pos;
        return parsePiecewise ();
    }
    if (c == '|')
    {
        ++pos;
        const int inner = parseExpression ();
        if (failed ())
            return -1;
        if (! matchSymbol ("|"))
        {
            fail (prefix + "expected '|'");
            return -1;
        }
        // 9 is the id of abs in the table of built-ins.
        return add (Kind::Call1, inner, -1, -1, 0.0, 9);
    }
    if (isDigit (c) || c == '.')
        return parseNumber ();
    if (isLetter (c))
        return parseName ();
    fail (prefix + "unexpected '" + c + "'");
    return -1;
}

// Starts after the "{" that the caller has consumed. A case is written "value if condition" or
// "condition: value"; a value alone, or one followed by "otherwise" or "else", is the fallback. If
// there are several fallbacks, the last one counts.
int EquationProgram::parsePiecewise ()
{
    struct Item
    {
        int condition, value;
    };
    std::vector<Item> items;
    int fallback = -1;
    for (;;)
    {
        skipSpace ();
        if (peek () == '}')
        {
            ++pos;
            break;
        }
        if (peek () == ',' || peek () == ';')
        {
            ++pos;
            continue;
        }
        // parseChoice and not parseExpression, which would take the "if" for itself and, with no
        // else after it, end the case in nan instead of going on to the next one.
        const int first = parseChoice ();
        if (failed ())
            return -1;
        if (matchWord ("if"))
        {
            const int condition = parseChoice ();
            if (failed ())
                return -1;
            items.push_back ({condition, first});
        }
        else if (matchSymbol (":"))
        {
            const int value = parseChoice ();
            if (failed ())
                return -1;
            items.push_back ({first, value});
        }
        else
        {
            matchWord ("otherwise") || matchWord ("else");
            fallback = first;
        }
        skipSpace ();
        const char next = peek ();
        if (next != ',' && next != ';' && next != '}')
        {
            fail ((context.empty () ? std::string () : context + ": ") + "expected ',' or '}' in { ... }");
            return -1;
        }
    }
    int result = fallback >= 0 ? fallback : number (nan);
    // Built from the last case inwards so that the first true condition wins. {x < 0: 1, x < 5: 2,
    // 3} becomes Select (x < 0, 1, Select (x < 5, 2, 3)); at x = -1 both conditions hold and the
    // result is 1.
    for (auto it = items.rbegin (); it != items.rend (); ++it)
        result = add (Kind::Select, it->condition, it->value, result);
    return result;
}

int EquationProgram::parseNumber ()
{
    const size_t start = pos;
    while (pos < text.size () && (isDigit (text[pos]) || text[pos] == '.'))
        ++pos;
    // An e belongs to the number only when digits follow, with or without a sign. "2e3" is 2000,
    // while "2e" stops after the 2 and goes on as 2 times the constant e, and "2exp(x)" stays a
    // product.
    if (pos < text.size () && (text[pos] == 'e' || text[pos] == 'E'))
    {
        const bool digit = pos + 1 < text.size () && isDigit (text[pos + 1]);
        const bool signedDigit =
            pos + 2 < text.size () && (text[pos + 1] == '+' || text[pos + 1] == '-') && isDigit (text[pos + 2]);
        if (digit || signedDigit)
        {
            pos += signedDigit ? 2 : 1;
            while (pos < text.size () && isDigit (text[pos]))
                ++pos;
        }
    }
    double value = 0.0;
    // from_chars reads "." as the decimal point whatever the locale. A lone "." or a value beyond
    // the range of a double sets ec and ends as "bad number".
    const auto [end, ec] = std::from_chars (text.data () + start, text.data () + pos, value);
    if (ec != std::errc () || end == text.data () + start)
    {
        fail ((context.empty () ? std::string () : context + ": ") + "bad number");
        return -1;
    }
    return number (value);
}

// If a name was defined twice, the first entry is the one found; the other lookups below work the
// same way.
int EquationProgram::findDefinition (const std::string& name) const noexcept
{
    for (size_t i = 0; i < definitions.size (); ++i)
        if (definitions[i].name == name)
            return (int) i;
    return -1;
}

int EquationProgram::findFunction (const std::string& name) const noexcept
{
    for (size_t i = 0; i < functions.size (); ++i)
        if (functions[i].name == name)
            return (int) i;
    return -1;
}

int EquationProgram::findList (const std::string& name) const noexcept
{
    for (size_t i = 0; i < lists.size (); ++i)
        if (lists[i].name == name)
            return (int) i;
    return -1;
}

// Outside a function body parameters is null, so no name is taken for an input there.
int EquationProgram::findParameter (const std::string& name) const noexcept
{
    if (parameters == nullptr)
        return -1;
    for (size_t i = 0; i < parameters->size (); ++i)
        if ((*parameters)[i] == name)
            return (int) i;
    return -1;
}

bool EquationProgram::isKnownName (const std::string& name) const
{
    static const char* const fixed[] = {"x", "t", "a", "b", "c", "d", "pi", "e", "tau"};
    return findParameter (name) >= 0 || findDefinition (name) >= 0 || findFunction (name) >= 0 || findList (name) >= 0
           || isReservedFunctionName (juce::String (name))
           || std::any_of (std::begin (fixed), std::end (fixed), [&] (const char* f) { return name == f; });
}

// Gathers argument nodes into the caller's vector. "()" gives none, which the callers then reject
// through their count check, as no function here takes zero inputs.
bool EquationProgram::parseArguments (const std::string& name, std::vector<int>& arguments)
{
    // After "(": expressions separated by ",", then ")".
    skipSpace ();
    if (matchSymbol (")"))
        return true;
    for (;;)
    {
        const int argument = parseExpression ();
        if (failed ())
            return false;
        arguments.push_back (argument);
        if (matchSymbol (","))
            continue;
        if (matchSymbol (")"))
            return true;
        fail ((context.empty () ? std::string () : context + ": ") + "expected ')' after " + name + "(...)");
        return false;
    }
}

// Resolves a word in a fixed order: parameter, function, list, definition, built-in, then x, the
// sliders and the constants. An earlier match hides a later one, so in g(a) = a + 1 the a is the
// input, not the slider, and usesA isn't set by it.
int EquationProgram::parseName ()
{
    const auto prefix = context.empty () ? std::string () : context + ": ";
    const size_t start = pos;
    // Stops at "_", since a subscript is handled separately below.
    while (pos < text.size () && (isLetter (text[pos]) || isDigit (text[pos])))
        ++pos;
    std::string name = lower (text.substr (start, pos - start));

    // An unknown run is read as its longest known beginning; the rest is the next token.
    if (! isKnownName (name))
        for (size_t n = name.size () - 1; n >= 1; --n)
            if (isKnownName (name.substr (0, n)))
            {
                name = name.substr (0, n);
                pos = start + n;
                break;
            }

    // A subscript: part of a longer name, or a value.
    int subscript = -1;
    if (peek () == '_')
    {
        // Looks ahead without moving pos, because the subscript may turn out to be a value that
        // has to be parsed from the start. If a_1 is defined, "a_1" and "a_{1}" both name it;
        // otherwise the text after "_" is read as an expression.
        size_t p = pos + 1;
        std::string sub;
        if (p < text.size () && text[p] == '{')
        {
            const auto close = text.find ('}', p + 1);
            sub = close == std::string::npos ? std::string () : text.substr (p + 1, close - p - 1);
            p = close == std::string::npos ? p : close + 1;
        }
        else
        {
            while (p < text.size () && (isLetter (text[p]) || isDigit (text[p])))
                sub += text[p++];
        }
        const auto whole = nameOf (name + "_" + sub);
        if (! sub.empty () && isName (whole)
            && (findDefinition (whole) >= 0 || findFunction (whole) >= 0 || findList (whole) >= 0))
        {
            name = whole;
            pos = p;
        }
        else
        {
            ++pos;
            skipSpace ();
            if (peek () == '{')
            {
                ++pos;
                subscript = parseExpression ();
                if (failed ())
                    return -1;
                if (! matchSymbol ("}"))
                {
                    fail (prefix + "expected '}'");
                    return -1;
                }
            }
            else if (peek () == '(')
            {
                ++pos;
                subscript = parseExpression ();
                if (failed ())
                    return -1;
                if (! matchSymbol (")"))
                {
                    fail (prefix + "expected ')'");
                    return -1;
                }
            }
            else
            {
                subscript = parsePrimary ();
                if (failed ())
                    return -1;
            }
        }
    }

    // Names that take no argument are multiplied by a subscript that wasn't part of a defined
    // name; functions and lists use it as their argument or index instead.
    auto times = [&] (int value) { return subscript >= 0 ? add (Kind::Multiply, value, subscript) : value; };

    if (subscript < 0)
        if (const int p = findParameter (name); p >= 0)
            return add (Kind::ParameterRef, -1, -1, -1, p);

    if (const int f = findFunction (name); f >= 0)
    {
        std::vector<int> arguments;
        if (subscript >= 0)
            arguments.push_back (subscript);
        else if (matchSymbol ("("))
        {
            if (! parseArguments (name, arguments))
                return -1;
        }
        else
        {
            fail (prefix + name + " is a function: write " + name + "(...)");
            return -1;
        }
        // The count has to match here, because evaluate reads parameters by index without checking
        // how many were passed.
        const auto expected = functions[(size_t) f].parameters.size ();
        if (arguments.size () != expected)
        {
            fail (prefix + name + "() takes " + std::to_string (expected) + " input(s)");
            return -1;
        }
        // Arguments are collected locally and copied in one go so that they lie side by side. In
        // f(g(1), 2) the inner call has stored its own run by now, and f's two entries follow it
        // unbroken.
        const int first = (int) callArguments.size ();
        callArguments.insert (callArguments.end (), arguments.begin (), arguments.end ());
        return add (Kind::FunctionCall, -1, first, (int) arguments.size (), f);
    }

    // An index may be written as a subscript or in square or round brackets: for a list v, "v_2",
    // "v[2]" and "v(2)" pick the same item.
    if (const int l = findList (name); l >= 0)
    {
        int index = subscript;
        if (index < 0)
        {
            skipSpace ();
            const char open = peek ();
            if (open == '[' || open == '(')
            {
                ++pos;
                index = parseExpression ();
                if (failed ())
                    return -1;
                if (! matchSymbol (open == '[' ? "]" : ")"))
                {
                    fail (prefix + (open == '[' ? "expected ']'" : "expected ')'"));
                    return -1;
                }
            }
            else
            {
                fail (prefix + name + " is a list: write " + name + "[i]");
                return -1;
            }
        }
        return add (Kind::ListItem, index, -1, -1, l);
    }

    if (const int d = findDefinition (name); d >= 0)
        return times (add (Kind::DefinitionRef, -1, -1, -1, d));

    if (const auto* builtIn = findBuiltIn (name))
    {
        std::vector<int> arguments;
        if (subscript >= 0)
            arguments.push_back (subscript);
        else if (matchSymbol ("("))
        {
            if (! parseArguments (name, arguments))
                return -1;
        }
        else
        {
            // Without parentheses a built-in takes one unary operand: "sin x^2" is sin(x^2), but
            // "sin 2x" is sin(2) * x. Those with two or three inputs fail the count check below
            // when written this way.
            const int argument = parseUnary ();
            if (failed ())
                return -1;
            arguments.push_back (argument);
        }
        if ((int) arguments.size () != builtIn->inputs)
        {
            fail (prefix + name + "() takes " + std::to_string (builtIn->inputs)
                  + (builtIn->inputs == 1 ? " value" : " values"));
            return -1;
        }
        const Kind kind = builtIn->inputs == 1 ? Kind::Call1 : builtIn->inputs == 2 ? Kind::Call2 : Kind::Call3;
        return add (kind, arguments[0], builtIn->inputs > 1 ? arguments[1] : -1,
                    builtIn->inputs > 2 ? arguments[2] : -1, 0.0, builtIn->id);
    }

    if (name == "x" || name == "t")
        return times (add (Kind::X));
    if (name == "a" || name == "b" || name == "c" || name == "d")
    {
        const Kind kinds[] = {Kind::SliderA, Kind::SliderB, Kind::SliderC, Kind::SliderD};
        // Set while parsing, so a flag says that the text mentions the slider, even in a branch
        // that evaluation never takes.
        bool* flags[] = {&usesA, &usesB, &usesC, &usesD};
        const int i = name[0] - 'a';
        *flags[i] = true;
        return times (add (kinds[i]));
    }
    if (name == "pi")
        return times (number (3.141592653589793));
    if (name == "tau")
        return times (number (6.283185307179586));
    if (name == "e")
        return times (number (2.718281828459045));

    fail (prefix + "unknown name '" + name + "'");
    return -1;
}

//==============================================================================
double EquationProgram::evaluate (int index, const EquationInputs& in, const double* params, int level)
{
    while (index >= 0)
    {
        // level limits how deep references go, and visits how many nodes are computed in total.
        // Both are needed: with u1 = u0 + u0, u2 = u1 + u1 and so on, u30 is just 30 levels deep
        // but would read u0 about a thousand million times. visits is a member and adds up across
        // the recursion.
        if (level > maxEvaluationDepth || ++visits > maxVisits || index >= (int) nodes.size ())
            return nan;
        const auto& n = nodes[(size_t) index];
        // Evaluates an operand in the same scope: the same parameters and the same level.
        auto at = [&] (int operand) { return evaluate (operand, in, params, level); };
        switch (n.kind)
        {
            case Kind::Number:
                return n.value;
            case Kind::X:
                return in.x;
            case Kind::SliderA:
                return in.a;
            case Kind::SliderB:
                return in.b;
            case Kind::SliderC:
                return in.c;
            case Kind::SliderD:
                return in.d;
            case Kind::Add:
                return at (n.a) + at (n.b);
            case Kind::Subtract:
                return at (n.a) - at (n.b);
            case Kind::Multiply:
                return at (n.a) * at (n.b);
            case Kind::Divide:
            {
                // The divisor comes first so that the numerator needn't be computed for nothing.
                // Dividing by zero gives nan here, not the infinity of plain floating point.
                const double divisor = at (n.b);
                return divisor == 0.0 ? nan : at (n.a) / divisor;
            }
            case Kind::Modulo:
            {
                const double a = at (n.a);
                return flooredMod (a, at (n.b));
            }
            case Kind::Power:
            {
                const double base = at (n.a);
                return std::pow (base, at (n.b));
            }
            case Kind::Negate:
                return -at (n.a);
            case Kind::Not:
                return at (n.a) == 0.0 ? 1.0 : 0.0;
            case Kind::Less:
            {
                const double a = at (n.a);
                return a < at (n.b) ? 1.0 : 0.0;
            }
            case Kind::LessEqual:
            {
                const double a = at (n.a);
                return a <= at (n.b) ? 1.0 : 0.0;
            }
            case Kind::Greater:
            {
                const double a = at (n.a);
                return a > at (n.b) ? 1.0 : 0.0;
            }
            case Kind::GreaterEqual:
            {
                const double a = at (n.a);
                return a >= at (n.b) ? 1.0 : 0.0;
            }
            case Kind::Equal:
            {
                const double a = at (n.a);
                // The tolerance absorbs rounding: 0.1 * 3 == 0.3 holds although the two doubles
                // differ slightly. If either side is nan, both this test and the one for
                // inequality give 0.
                return std::abs (a - at (n.b)) < 1e-9 ? 1.0 : 0.0;
            }
            case Kind::NotEqual:
            {
                const double a = at (n.a);
                return std::abs (a - at (n.b)) >= 1e-9 ? 1.0 : 0.0;
            }
            case Kind::And:
            {
                // The right side is computed only if the left isn't 0. nan counts as true in And
                // and Or, while a condition that is nan counts as false in Select.
                if (at (n.a) == 0.0)
                    return 0.0;
                const double b = at (n.b);
                return b != 0.0 || std::isnan (b) ? 1.0 : 0.0;
            }
            case Kind::Or:
            {
                const double a = at (n.a);
                if (a != 0.0 || std::isnan (a))
                    return 1.0;
                const double b = at (n.b);
                return b != 0.0 || std::isnan (b) ? 1.0 : 0.0;
            }
            case Kind::Select:
            {
                const double condition = at (n.a);
                // Just the chosen branch is evaluated, so the other one costs nothing and its nan
                // can't reach the result.
                index = condition == 0.0 || std::isnan (condition) ? n.c : n.b;
                continue;
            }
            case Kind::Call1:
            {
                const double v = at (n.a);
                // The case numbers are the ids of the built-in table. Square roots and logarithms
                // test their range first, so log(0) is nan and not minus infinity.
                switch (n.function)
                {
                    case 0:
                        return std::sin (v);
                    case 1:
                        return std::cos (v);
                    case 2:
                        return std::tan (v);
                    case 3:
                        return std::asin (v);
                    case 4:
                        return std::acos (v);
                    case 5:
                        return std::atan (v);
                    case 6:
                        return std::sinh (v);
                    case 7:
                        return std::cosh (v);
                    case 8:
                        return std::tanh (v);
                    case 9:
                        return std::abs (v);
                    case 10:
                        return v < 0.0 ? nan : std::sqrt (v);
                    case 11:
                        return std::cbrt (v);
                    case 12:
                        return std::exp (v);
                    case 13:
                        return v <= 0.0 ? nan : std::log (v);
                    case 14:
                        return v <= 0.0 ? nan : std::log10 (v);
                    case 15:
                        return v <= 0.0 ? nan : std::log2 (v);
                    case 16:
                        return std::floor (v);
                    case 17:
                        return std::ceil (v);
                    case 18:
                        return std::round (v);
                    case 19:
                        // Measured from the floor, so the result isn't negative for negative
                        // input: -0.25 gives -0.25 + 1 = 0.75.
                        return v - std::floor (v);
                    case 20:
                        return v > 0.0 ? 1.0 : v < 0.0 ? -1.0 : 0.0;
                    default:
                        return nan;
                }
            }
            case Kind::Call2:
            {
                const double p = at (n.a);
                const double q = at (n.b);
                switch (n.function)
                {
                    case 21:
                        // A comparison with nan is false, so min and max return the first input if
                        // either one is nan: min(3, nan) is 3 and min(nan, 3) is nan.
                        return p > q ? q : p;
                    case 22:
                        return q > p ? q : p;
                    case 23:
                        return std::pow (p, q);
                    case 24:
                        return flooredMod (p, q);
                    case 25:
                        return std::atan2 (p, q);
                    default:
                        return nan;
                }
            }
            case Kind::Call3:
            {
                // The built-in if(condition, then, else) works like Select: it goes on with one
                // branch, before the code below would compute all three inputs.
                if (n.function == 27)
                {
                    const double condition = at (n.a);
                    index = condition == 0.0 || std::isnan (condition) ? n.c : n.b;
                    continue;
                }
                const double v = at (n.a);
                const double lo = at (n.b);
                const double hi = at (n.c);
                // The upper bound is applied last and wins if the bounds are crossed: clamp(5, 10,
                // 3) goes to 10 and then to 3. A nan value fails both tests and comes out as nan.
                const double m = v < lo ? lo : v;
                return hi < m ? hi : m;
            }
            case Kind::DefinitionRef:
                index = definitions[(size_t) n.value].root;
                // A definition was parsed without parameters, so the caller's are dropped before
                // its body is read.
                params = nullptr;
                ++level;
                continue;
            case Kind::ParameterRef:
                return params == nullptr ? nan : params[(int) n.value];
            case Kind::FunctionCall:
            {
                // The arguments are computed with the caller's parameters, and the body then sees
                // this array as its own. This must be a real call and not another turn of the
                // loop, because values has to outlive the evaluation of the body.
                double values[4] = {nan, nan, nan, nan};
                for (int k = 0; k < n.c && k < 4; ++k)
                    values[k] = at (callArguments[(size_t) (n.b + k)]);
                return evaluate (functions[(size_t) n.value].root, in, values, level + 1);
            }
            case Kind::ListItem:
            {
                const double i = at (n.a);
                // Infinity and nan have no position in the list and would not survive the
                // conversion to int below.
                if (! std::isfinite (i))
                    return nan;
                const auto& roots = lists[(size_t) n.value].roots;
                const double count = (double) roots.size ();
                // Indices count from 0, are rounded down and wrap at both ends. With three items,
                // 4.7 becomes 4 and then 1, while -1 stays -1 in fmod and becomes 2, the last
                // item. Wrapping happens in double, so even a huge index is small before it is
                // converted.
                double m = std::fmod (std::floor (i), count);
                if (m < 0.0)
                    m += count;
                index = roots[(size_t) juce::jlimit (0, (int) roots.size () - 1, (int) m)];
                params = nullptr;
                ++level;
                continue;
            }
        }
        return nan;
    }
    return nan;
}

} // namespace quirkstave
