#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace quirkstave::test
{

/** What one run of a program gave back. */
struct ProcessRun
{
    std::string out, err;
    int exitCode = -1; // when it exited
    int signal = 0;    // when a signal ended it
};

/** Runs the program with the arguments (no shell), feeding input on its standard input. */
ProcessRun runProcess (const std::vector<std::string>& argv, const std::string& input = {});

/** quirkstave-extract as it was built into the artefacts folder. */
std::string extractToolPath ();

/** One call of the tool, its reply checked by python3's json module: exactly one JSON object
    followed by one line feed. reply is that object (undefined when the check failed, with the
    reason in replyProblem). */
struct ToolCall
{
    ProcessRun run;
    juce::var reply;
    std::string replyProblem;

    bool replyIsValid () const { return replyProblem.empty (); }
    juce::String text (const char* key) const { return reply.getProperty (key, {}).toString (); }
    bool ok () const { return static_cast<bool> (reply.getProperty ("ok", false)); }
    juce::String code () const { return text ("code"); }
    juce::String error () const { return text ("error"); }
};

ToolCall callTool (const std::vector<std::string>& arguments);

/** Checks replies with python3's json module and returns each as juce::var (undefined where the
    text is not exactly one object and a line feed; the reason goes into problems). */
std::vector<juce::var> parseRepliesWithPython (const std::vector<std::string>& replies,
                                               std::vector<std::string>& problems);

/** The host-state container: "VC2!", the text's length, the UTF-8 text, a NUL. */
juce::MemoryBlock sketchContainer (const juce::String& xmlText);
juce::MemoryBlock sketchContainer (const juce::XmlElement& root);

/** The container around raw text bytes (which may hold NULs or damaged UTF-8). */
juce::MemoryBlock sketchContainerBytes (const std::string& text);

/** A sketch root "Quirkstave" with the schema and the given notes as its live notes. */
std::unique_ptr<juce::XmlElement> sketchRoot (const std::vector<NoteData>& liveNotes);

/** A note with a pitch curve, lanes and an LFO, all within the tool's limits. */
NoteData richNote (int index);

/** A fresh folder under the test's temporary HOME. */
juce::File freshFolder (const juce::String& name);

/** Writes bytes to the file (the folder must exist); asserts nothing. */
bool writeBytes (const juce::File& file, const juce::MemoryBlock& bytes);

/** The file's SHA-256, lower case. */
juce::String fileSha256 (const juce::File& file);

/** Files in the folder, recursively, whose names hold ".tmp-". */
juce::StringArray temporaryFilesIn (const juce::File& folder);

} // namespace quirkstave::test
