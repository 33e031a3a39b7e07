#pragma once

// The engine's own header: only the runtime's sources see the script engine's types.

#ifdef DEBUG
#    undef DEBUG // the engine's headers refuse DEBUG unless it was built for debugging
#endif
#include <js/Array.h>
#include <js/CallAndConstruct.h>
#include <js/CompilationAndEvaluation.h>
#include <js/ContextOptions.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/JSON.h>
#include <js/LocaleSensitive.h>
#include <js/PropertyAndElement.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include "extensions/runtime/Extension.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

namespace quirkstave::script
{

/** The process's one script context (made on first use on the thread that uses it), or null when
    called from another thread or when it could not be made. */
JSContext* sharedContext ();

/** JS string → text (UTF-8 round trip). */
juce::String toText (JSContext* cx, JS::HandleString s);
/** String() of a value; empty when the conversion throws (the exception is cleared). */
juce::String valueToText (JSContext* cx, JS::HandleValue v);
JSString* makeString (JSContext* cx, const juce::String& text);

/** Host JSON value → script value (parsed from JSON text; void gives undefined). */
bool varToScriptValue (JSContext* cx, const juce::var& value, JS::MutableHandleValue out);
/** Script value → host JSON value; void on a cycle, BigInt, function or over 16 MiB of text. */
juce::var scriptValueToVar (JSContext* cx, JS::HandleValue value);
/** JSON text of a value as JSON.stringify gives it; false (exception pending) when it throws,
    true with undefined set when it gives undefined. */
bool stringifyValue (JSContext* cx, JS::HandleValue value, juce::String& text, bool& isUndefined, size_t capBytes);
/** True once the running call's time or memory budget is spent: the call fails with the stop
    whatever follows, so a host function that meets it does nothing more and returns false with
    nothing pending, which unwinds the script. */
bool callStopped ();

/** Weighs a buffer that a host function is about to make from a script's value against the running
    call's memory budget: false, with the call stopped as out of memory, when it would pass it. */
bool admitHostBuffer (size_t bytes);

/** Asked between the steps of a host function's loop over a script's value: false once the call's
    time or memory is spent (the watchdog's request is answered here, as the engine answers it
    between its own steps); the function then returns false with nothing pending. */
bool hostLoopMayGoOn (JSContext* cx);

/** Takes the pending exception and returns its text with the stack. */
juce::String scriptExceptionText (JSContext* cx);

/** Throws a fresh TypeError or RangeError with the text. Always false. */
bool throwTypeError (JSContext* cx, const juce::String& message);
bool throwRangeError (JSContext* cx, const juce::String& message);

/** The extension whose global is the current one; null outside an extension's code. */
Extension* currentExtension (JSContext* cx);

/** Builds qvz and console on the global; the engine runs the prelude after it. */
bool installApiObjects (JSContext* cx, JS::HandleObject global);

} // namespace quirkstave::script

namespace quirkstave
{

struct ScriptEngine::Impl
{
    Extension& owner;
    JSContext* cx = nullptr;
    std::unique_ptr<JS::PersistentRootedObject> global;
    std::map<juce::String, std::unique_ptr<JS::PersistentRootedValue>> registeredFunctions;

    explicit Impl (Extension& e) : owner (e) {}
};

} // namespace quirkstave
