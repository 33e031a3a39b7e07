#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace quirkstave
{

/** One node of a compiled equation; operands are indices into the program's node array. */
struct EquationNode
{
    enum class Kind
    {
        Number,
        X,
        SliderA,
        SliderB,
        SliderC,
        SliderD,
        Add,
        Subtract,
        Multiply,
        Divide,
        Modulo,
        Power,
        Negate,
        Not,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        Equal,
        NotEqual,
        And,
        Or,
        Select,
        Call1,
        Call2,
        Call3,
        DefinitionRef,
        ParameterRef,
        FunctionCall,
        ListItem
    };

    Kind kind = Kind::Number;
    int function = -1; // built-in id of Call1..Call3
    double value = 0.0;
    int a = -1, b = -1, c = -1;
};

/** The variable and the four slider values one evaluation reads. */
struct EquationInputs
{
    double x = 0.0, a = 1.0, b = 1.0, c = 1.0, d = 1.0;
};

/** The remainder with the sign of b; NaN for b = 0. Any thread. */
double flooredMod (double a, double b) noexcept;

/** Whether the name is one of the 29 built-in functions. Any thread. */
bool isReservedFunctionName (const juce::String& name);

/** A small equation language compiled into an array of nodes: "y = sin(x)", or several statements
    with named values, functions of up to four inputs, lists, piecewise choices and a "defined for"
    condition. Compiling never throws: the result holds either a usable y expression or exactly one
    English message. Evaluation never fails: where the curve has no value it gives NaN.

    A program is a value its caller owns. Evaluation counts node visits in the program, so one
    program is evaluated by one thread at a time (the message thread). */
class EquationProgram
{
public:
    static EquationProgram compile (const juce::String& text);

    /** The value of a node at the inputs (NaN where there is none); params are the arguments of
        the function being evaluated, or null; callers pass depth 0. */
    double evaluate (int node, const EquationInputs& inputs, const double* params = nullptr, int depth = 0);
    /** Every sample starts a fresh budget of node visits. */
    void resetVisits () noexcept { visits = 0; }

    bool isUsable () const noexcept { return error.isEmpty () && yRoot >= 0; }

    juce::String error;
    int yRoot = -1;
    int conditionRoot = -1;
    bool usesA = false, usesB = false, usesC = false, usesD = false;

    static constexpr int maxTextBytes = 4000;
    static constexpr int maxNesting = 200;
    static constexpr int maxEvaluationDepth = 64;
    static constexpr int maxVisits = 200000;

private:
    struct Definition
    {
        std::string name, text;
        int root = -1;
    };
    struct Function
    {
        std::string name;
        std::vector<std::string> parameters;
        std::string body;
        int root = -1;
    };
    struct List
    {
        std::string name;
        std::vector<std::string> items;
        std::vector<int> roots;
    };

    // Compiling.
    void classify (const std::vector<std::string>& statements, std::string& yText, std::string& conditionText,
                   bool& hasCondition);
    int parseText (const std::string& text, const std::string& contextName, const std::vector<std::string>* parameters);
    void fail (const std::string& message);
    bool failed () const noexcept { return error.isNotEmpty (); }
    void checkCycles ();

    int add (EquationNode::Kind kind, int a = -1, int b = -1, int c = -1, double value = 0.0, int function = -1);
    int number (double v) { return add (EquationNode::Kind::Number, -1, -1, -1, v); }
    void skipSpace () noexcept;
    char peek () const noexcept;
    bool matchWord (const char* word);
    bool matchSymbol (const char* symbol);
    bool atWord (const char* word) const noexcept;

    int parseExpression ();
    int parseChoice ();
    int parseDisjunction ();
    int parseConjunction ();
    int parseComparison ();
    int parseSum ();
    int parseProduct ();
    int parseUnary ();
    int parsePrimary ();
    int parsePiecewise ();
    int parseNumber ();
    int parseName ();
    bool parseArguments (const std::string& name, std::vector<int>& arguments);

    int findDefinition (const std::string& name) const noexcept;
    int findFunction (const std::string& name) const noexcept;
    int findList (const std::string& name) const noexcept;
    int findParameter (const std::string& name) const noexcept;
    bool isKnownName (const std::string& name) const;

    std::vector<EquationNode> nodes;
    std::vector<int> callArguments;
    std::vector<Definition> definitions;
    std::vector<Function> functions;
    std::vector<List> lists;
    int visits = 0;

    // Parse state.
    std::string text;
    size_t pos = 0;
    int depth = 0, unaryDepth = 0;
    std::string context;
    const std::vector<std::string>* parameters = nullptr;
};

} // namespace quirkstave
