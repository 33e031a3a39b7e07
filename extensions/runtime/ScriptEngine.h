#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quirkstave
{

class Extension;

/** One extension's own JavaScript world: a global object in a compartment of its own inside the
    process's one script context, with the qvz object, the prelude and the extension's main script.
    Every call is bounded in time and memory; a stopped call leaves the engine usable. Values cross
    only as JSON text, so nothing is shared with the host. Message thread only (the script context
    belongs to the thread that made it; an engine started on another thread fails to start). */
class ScriptEngine
{
public:
    static constexpr int callBudgetMs = 2000;
    static constexpr juce::int64 memoryBudgetBytes = 64 * 1024 * 1024;
    static constexpr size_t stackBudgetBytes = 256 * 1024;
    static constexpr size_t jsonLimitBytes = 16 * 1024 * 1024;
    /** How deep a value may nest where it crosses between script and host, and where the script's
        stores are read back: one depth, so whatever a set wrote the next get reads. */
    static constexpr int jsonDepthLimit = 1000;

    explicit ScriptEngine (Extension& owner);
    ~ScriptEngine ();

    /** Makes the global, the qvz object and console, and runs the prelude. False when the engine
        could not start. */
    bool start ();

    /** Runs the main script as global code under the file name stack traces show. Empty text on
        success, else the exception text. */
    juce::String evaluateMain (const juce::MemoryBlock& utf8, const juce::String& fileName);

    /** Calls a registered function ("tool:<id>" or "cmd:<id>"). On failure the error text is set
        and the result is void; on success the error text is left as it was. */
    juce::var call (const juce::String& key, const juce::Array<juce::var>& args, juce::String& error);

    /** Evaluates source in the extension's global and returns its value as JSON; for tests and
        tools of the host. */
    juce::var evaluateForTest (const juce::String& source, juce::String& error);

    struct Impl;
    Impl& internals () noexcept { return *impl; }

private:
    std::unique_ptr<Impl> impl;
    JUCE_DECLARE_NON_COPYABLE (ScriptEngine)
};

} // namespace quirkstave
