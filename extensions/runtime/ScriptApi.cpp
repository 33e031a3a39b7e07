/*
 * Gives extension scripts their global qvz and console objects and carries their calls to the
 * host. installApiObjects hangs the functions on the global; a call finds its extension through
 * the context, converts the arguments, asks a host callback or the store file, and converts the
 * answer back. Conversions can run script code and can be stopped by the call's budget, and
 * several report a stop only through callStopped, so that is asked before anything is registered
 * or stored. Returning false means a pending exception or a stop; a missing host callback mostly
 * gives a neutral value such as 0, null or an empty text.
 */
#include "extensions/runtime/ScriptEngineImpl.h"

#include "extensions/script/MidiScriptFile.h"
#include "settings/AtomicFile.h"
#include "settings/SafeJson.h"

#include <optional>

namespace quirkstave
{

using namespace script;

namespace
{

// Bounds a single value's JSON, the whole file as written, and the file as readStore accepts it.
// The write limit must not exceed the read limit, or a set could leave a file that the next get
// refuses.
constexpr size_t storeLimitBytes = 1024 * 1024;
/** How long a store set waits for another writer on the message thread. */
constexpr int storeLockWaitMs = 80;
/** A host loop over a script's elements looks at the call's budget once per this many plus one. */
constexpr uint32_t hostLoopStride = 4095;
// Applies to the UTF-8 bytes of all of an extension's keys in one sketch together, not to a single
// value.
constexpr size_t sketchLimitBytes = 256 * 1024;

Extension* extensionOf (JSContext* cx)
{
    return currentExtension (cx);
}

// Follows JavaScript's ToInt32 and checks no range: 60.9 gives 60, NaN gives 0 and 4294967301
// wraps to 5. False means the conversion failed, for instance because an object's own valueOf
// threw, and out is then left untouched.
bool toInt (JSContext* cx, JS::HandleValue v, int& out)
{
    int32_t i = 0;
    if (! JS::ToInt32 (cx, v, &i))
        return false;
    out = i;
    return true;
}

bool toNumber (JSContext* cx, JS::HandleValue v, double& out)
{
    return JS::ToNumber (cx, v, &out);
}

bool returnText (JSContext* cx, JS::CallArgs& args, const juce::String& text)
{
    JSString* s = makeString (cx, text);
    if (s == nullptr)
        return false;
    args.rval ().setString (s);
    return true;
}

/** A signature TypeError when the numbers cannot be read; a stop on the way is passed on. */
bool signatureError (JSContext* cx, const char* text)
{
    // A stop has to end the script, so it must not be swapped for a TypeError that the script
    // could catch and carry on from. Otherwise whatever the failed conversion threw is dropped in
    // favour of the signature text; with too few arguments nothing is pending and the clearing has
    // no effect.
    if (callStopped ())
        return false;
    JS_ClearPendingException (cx);
    return throwTypeError (cx, text);
}

/** Hands a host value to the script as the call's result; false when the call's budget ran out on
    the way (the script must not read it as missing). */
bool returnValue (JSContext* cx, JS::CallArgs& args, const juce::var& value)
{
    JS::RootedValue out (cx);
    varToScriptValue (cx, value, &out);
    if (callStopped ())
        return false;
    args.rval ().set (out);
    return true;
}

bool qvzHas (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    const auto name = argc > 0 ? valueToText (cx, args[0]) : juce::String ();
    args.rval ().setBoolean (argc > 0 && scriptFeatureNames ().contains (name));
    return true;
}

// Reads the whole description into a local entry and touches the extension only at the end, so a
// getter that throws halfway leaves an earlier registration intact. Commands and tools share this
// path: a tool must have a callable preview and may bring controls, presets and a panel; a command
// must have a callable run and may bring import and binary.
bool registerScriptEntry (JSContext* cx, unsigned argc, JS::Value* vp, bool tool)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    auto* extension = extensionOf (cx);
    if (extension == nullptr || argc == 0 || ! args[0].isObject ())
        return throwTypeError (cx, "expects one object");
    JS::RootedObject spec (cx, &args[0].toObject ());
    auto member = [&] (const char* name, JS::MutableHandleValue out) { return JS_GetProperty (cx, spec, name, out); };
    auto textOf = [&] (const char* name, juce::String& out)
    {
        JS::RootedValue v (cx);
        if (! member (name, &v))
            return false;
        // An undefined member becomes an empty text, so that the checks below see a missing id or
        // title as empty.
        out = v.isUndefined () ? juce::String () : valueToText (cx, v);
        return true;
    };
    ExtensionEntry entry;
    entry.isTool = tool;
    if (! textOf ("id", entry.id) || ! textOf ("title", entry.title))
        return false;
    if (entry.id.isEmpty ())
        return throwTypeError (cx, "needs an id");
    if (entry.title.isEmpty ())
        entry.title = entry.id;
    JS::RootedValue function (cx);
    if (! member (tool ? "preview" : "run", &function))
        return false;
    if (! function.isObject () || ! JS::IsCallable (&function.toObject ()))
        return throwTypeError (cx, tool ? "a tool needs preview(state, ctx)" : "a command needs run(ctx)");
    JS::RootedValue v (cx);
    if (tool)
    {
        if (! member ("controls", &v))
            return false;
        entry.controls = scriptValueToVar (cx, v);
        if (! member ("presets", &v))
            return false;
        entry.presets = scriptValueToVar (cx, v);
        if (! member ("panel", &v))
            return false;
        entry.panel = scriptValueToVar (cx, v);
    }
    if (! member ("noteMenu", &v))
        return false;
    entry.noteMenu = JS::ToBoolean (v);
    if (! tool)
    {
        if (! textOf ("import", entry.import))
            return false;
        if (! member ("binary", &v))
            return false;
        entry.binary = JS::ToBoolean (v);
    }
    // A stop while reading the description registers nothing.
    if (callStopped ())
        return false;
    // The prefix keeps the two kinds apart, so a command and a tool may both use the id "split":
    // they are held as cmd:split and tool:split. The search in entries below compares id and kind
    // for the same reason.
    const auto key = juce::String (tool ? "tool:" : "cmd:") + entry.id;
    auto& functions = extension->engine->internals ().registeredFunctions;
    // A persistent root keeps the function alive after this call, when the local roots are gone
    // and the garbage collector could otherwise free it. Assigning to an existing key drops the
    // root of the function it replaces.
    functions[key] = std::make_unique<JS::PersistentRootedValue> (cx, function);
    auto& entries = extension->entries;
    auto same = std::find_if (entries.begin (), entries.end (),
                              [&] (const ExtensionEntry& e) { return e.id == entry.id && e.isTool == tool; });
    // Registering an id again overwrites the entry where it stands, so its position among the
    // entries does not change.
    if (same != entries.end ())
        *same = entry;
    else
        entries.push_back (entry);
    args.rval ().setUndefined ();
    return true;
}

bool qvzCommand (JSContext* cx, unsigned argc, JS::Value* vp)
{
    return registerScriptEntry (cx, argc, vp, false);
}
bool qvzTool (JSContext* cx, unsigned argc, JS::Value* vp)
{
    return registerScriptEntry (cx, argc, vp, true);
}

bool qvzToast (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    // The return value shares its slot with the callee, so it is set before the early returns; a
    // path that left it unset would hand the script the function itself. The arguments sit in
    // other slots and can still be read afterwards.
    args.rval ().setUndefined ();
    auto* extension = extensionOf (cx);
    if (extension == nullptr || ! extension->callbacks.toast)
        return true;
    const auto title = argc > 0 ? valueToText (cx, args[0]).substring (0, 120) : juce::String ();
    const auto text = argc > 1 ? valueToText (cx, args[1]).substring (0, 300) : juce::String ();
    if (callStopped ())
        return false;
    // The extension's name goes in front after the title was cut to 120 characters, so it is not
    // counted in that limit and a long title can't push it out.
    extension->callbacks.toast (extension->name + ": " + title, text);
    return true;
}

// Cuts by bytes without splitting a character: it steps back while the first byte to be dropped is
// a continuation byte (10xxxxxx). With "aéb" and a limit of 2, raw[2] is the second byte of é, so
// cut falls to 1 and the result is "a".
juce::String utf8Prefix (const juce::String& text, size_t bytes)
{
    const auto* raw = text.toRawUTF8 ();
    const auto total = text.getNumBytesAsUTF8 ();
    if (total <= bytes)
        return text;
    size_t cut = bytes;
    while (cut > 0 && ((uint8_t) raw[cut] & 0xC0) == 0x80)
        --cut; // whole characters only
    return juce::String::fromUTF8 (raw, (int) cut);
}

// Serves both qvz.log and console.log. Objects are written as JSON, other values as text, and the
// pieces are joined by spaces. Each piece is capped at 600 before the line is cut at 500
// characters, so one ASCII text of 10,000 characters becomes 600, then 500 plus the " ..." mark.
bool qvzLog (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    args.rval ().setUndefined ();
    juce::StringArray pieces;
    for (unsigned i = 0; i < argc; ++i)
    {
        if (args[i].isObject ())
        {
            juce::String text;
            bool isUndefined = false;
            if (! stringifyValue (cx, args[i], text, isUndefined, ScriptEngine::jsonLimitBytes))
            {
                // A value that has no JSON, such as an object with a cycle, must not make logging
                // fail, so the exception is cleared and a placeholder stands in. Whether the
                // failure was really a stop is asked once after the loop.
                JS_ClearPendingException (cx);
                pieces.add ("[object]");
            }
            else
                pieces.add (isUndefined ? juce::String ("undefined") : utf8Prefix (text, 600));
        }
        else
            pieces.add (valueToText (cx, args[i]).substring (0, 600));
    }
    if (callStopped ())
        return false;
    auto line = pieces.joinIntoString (" ");
    if (line.length () > 500)
        line = line.substring (0, 500) + " ...";
    auto* extension = extensionOf (cx);
    if (extension != nullptr && extension->callbacks.log)
        extension->callbacks.log (extension->name + ": " + line);
    return true;
}

bool qvzPitchAt (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    int id = 0;
    double beat = 0;
    if (argc < 2 || ! toInt (cx, args[0], id) || ! toNumber (cx, args[1], beat))
        return signatureError (cx, "pitchAt(noteId, beat)");
    auto* extension = extensionOf (cx);
    // Without an extension or a host callback the answer is 0, so a script gets a number whenever
    // its arguments could be read.
    args.rval ().setDouble (
        extension != nullptr && extension->callbacks.pitchAt ? extension->callbacks.pitchAt (id, beat) : 0.0);
    return true;
}

bool qvzLaneAt (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    int id = 0;
    double beat = 0;
    if (argc < 3 || ! toInt (cx, args[0], id) || ! toNumber (cx, args[2], beat))
        return signatureError (cx, "laneAt(noteId, 'pressure'|'slide'|'pan', beat)");
    const auto lane = valueToText (cx, args[1]);
    auto* extension = extensionOf (cx);
    args.rval ().setDouble (
        extension != nullptr && extension->callbacks.laneAt ? extension->callbacks.laneAt (id, lane, beat) : 0.0);
    return true;
}

bool qvzCcAt (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    int id = 0;
    double beat = 0;
    if (argc < 2 || ! toInt (cx, args[0], id) || ! toNumber (cx, args[1], beat))
        return signatureError (cx, "ccAt(laneId, beat)");
    auto* extension = extensionOf (cx);
    args.rval ().setDouble (extension != nullptr && extension->callbacks.ccAt ? extension->callbacks.ccAt (id, beat)
                                                                              : 0.0);
    return true;
}

bool qvzPatternNotes (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    int id = 0;
    if (argc < 1 || ! toInt (cx, args[0], id))
        return signatureError (cx, "patternNotes(patternId)");
    auto* extension = extensionOf (cx);
    juce::var notes = extension != nullptr && extension->callbacks.patternNotes ? extension->callbacks.patternNotes (id)
                                                                                : juce::var (juce::Array<juce::var> ());
    // Anything but an array from the host becomes an empty one, so a script can loop over the
    // result without checking it first.
    if (! notes.isArray ())
        notes = juce::Array<juce::var> ();
    return returnValue (cx, args, notes);
}

bool qvzNoteName (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    int pitch = 0;
    if (argc < 1 || ! toInt (cx, args[0], pitch))
        return signatureError (cx, "noteName(pitch)");
    auto* extension = extensionOf (cx);
    // The pitch is clamped, not refused: 130 is named as 127 and -3 as 0, so the host gets only
    // valid MIDI note numbers.
    const auto text = extension != nullptr && extension->callbacks.noteName
                          ? extension->callbacks.noteName (juce::jlimit (0, 127, pitch))
                          : juce::String ();
    return returnText (cx, args, text);
}

// Accepts a mixed list of numbers, numeric strings and note objects with a pitch member: [60,
// 64.7, "67", {pitch: 72}, 200] gives 60, 64, 67 and 72, as fractions are cut off and values
// outside 0 to 127 dropped. Order and duplicates stay, elements past the first 4096 are ignored,
// and a value that is not an array gives an empty list. A stop during the conversion is not
// reported here, so callers ask callStopped afterwards.
std::vector<int> pitchList (JSContext* cx, JS::HandleValue value)
{
    std::vector<int> pitches;
    const auto list = scriptValueToVar (cx, value);
    if (const auto* array = list.getArray ())
        for (int i = 0; i < juce::jmin (4096, array->size ()); ++i)
        {
            const auto& element = array->getReference (i);
            int pitch = -1;
            if (isJsonObject (element))
                pitch = element.hasProperty ("pitch") ? (int) element["pitch"] : -1;
            else if (element.isString ())
                pitch = element.toString ().getIntValue ();
            else if (element.isDouble ())
            {
                const double d = element;
                // Converting NaN, an infinity or a double beyond the range of int is undefined in
                // C++, so these are filtered out before the cast.
                pitch = std::isfinite (d) && std::abs (d) < 1.0e6 ? (int) d : -1;
            }
            else
                pitch = (int) element;
            if (pitch >= 0 && pitch <= 127)
                pitches.push_back (pitch);
        }
    return pitches;
}

bool qvzChordName (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    if (argc < 1)
        return throwTypeError (cx, "chordName(pitches)");
    auto* extension = extensionOf (cx);
    const auto pitches = pitchList (cx, args[0]);
    // A list left incomplete by a stop could name a different chord, so it must not reach the
    // host.
    if (callStopped ())
        return false;
    const auto text = extension != nullptr && extension->callbacks.chordName ? extension->callbacks.chordName (pitches)
                                                                             : juce::String ();
    return returnText (cx, args, text);
}

bool qvzKeyOf (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    if (argc < 1)
        return throwTypeError (cx, "keyOf(pitches)");
    auto* extension = extensionOf (cx);
    // Null covers each case without a key: no host callback, or a host result that is not an
    // object. In the second case the last line returns true and leaves this value in place.
    args.rval ().setNull ();
    if (extension == nullptr || ! extension->callbacks.keyOf)
        return true;
    const auto pitches = pitchList (cx, args[0]);
    if (callStopped ())
        return false;
    const auto key = extension->callbacks.keyOf (pitches);
    return ! isJsonObject (key) || returnValue (cx, args, key);
}

/** A stored object read back from its text, at the depth values cross at. An empty text is a new
    object; text that is not one gives nothing, and whoever would write over it must not. */
std::optional<juce::var> readStoredObject (const juce::String& text, juce::String& problem)
{
    if (text.isEmpty ())
        return juce::var (new juce::DynamicObject ());
    juce::var value;
    const auto parsed = parseJsonSafely (text, value, ScriptEngine::jsonDepthLimit);
    if (parsed.failed () || ! isJsonObject (value))
    {
        problem = parsed.failed () ? parsed.getErrorMessage () : juce::String ("it is not a JSON object");
        return {};
    }
    return value;
}

// For reads only: data that can't be read looks empty to the script. A write has to use
// readStoredObject, since starting from this empty object would erase what is stored.
juce::var parseObject (const juce::String& text)
{
    juce::String problem;
    return readStoredObject (text, problem).value_or (juce::var (new juce::DynamicObject ()));
}

bool qvzSketchGet (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    args.rval ().setUndefined ();
    auto* extension = extensionOf (cx);
    if (extension == nullptr || argc < 1 || ! extension->callbacks.sketchGet)
        return true;
    const auto object = parseObject (extension->callbacks.sketchGet (extension->id));
    const juce::Identifier key (scriptStorageKey (valueToText (cx, args[0])));
    if (callStopped ())
        return false;
    if (auto* o = object.getDynamicObject (); o != nullptr && o->hasProperty (key))
        return returnValue (cx, args, o->getProperty (key));
    return true;
}

// Changes one member of the extension's object and hands the whole object back to the host as
// text. The checks made here all come before that last call, so a refused value, a stop or an
// oversized text leaves the stored data as it was.
bool qvzSketchSet (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    args.rval ().setUndefined ();
    auto* extension = extensionOf (cx);
    if (extension == nullptr || argc < 2 || ! extension->callbacks.sketchSet)
        return true;
    juce::String problem;
    const auto stored = readStoredObject (
        extension->callbacks.sketchGet ? extension->callbacks.sketchGet (extension->id) : juce::String (), problem);
    if (! stored)
        return throwTypeError (cx, "qvz.sketch can't be read (" + problem + "), so it was left as it is");
    // Copying a var that holds an object copies a reference, so what is set through o below also
    // shows in object, which is what gets written out.
    const auto object = *stored;
    const juce::Identifier key (scriptStorageKey (valueToText (cx, args[0])));
    if (callStopped ())
        return false; // a half-read key or value must not reach the sketch
    auto* o = object.getDynamicObject ();
    // Null and undefined delete the key here, whereas store.set keeps the key with a null.
    if (args[1].isNullOrUndefined ())
        o->removeProperty (key);
    else
    {
        const auto value = scriptValueToVar (cx, args[1]);
        if (callStopped ())
            return false;
        // Null and undefined were dealt with above, so a void result can only mean that the
        // conversion produced nothing.
        if (value.isVoid ())
            return throwTypeError (cx, "qvz.sketch.set: that value can't be stored (plain JSON only - no cycles, "
                                       "BigInts or functions)");
        o->setProperty (key, value);
    }
    const auto text = toJsonText (object, true, 15);
    if ((size_t) text.getNumBytesAsUTF8 () > sketchLimitBytes)
        return throwRangeError (cx, "qvz.sketch is limited to 256 KB per extension per sketch");
    // The text is parsed once more with the depth limit that a later get uses, because text that
    // fails there would read as empty and make each following set refuse as well.
    if (! readStoredObject (text, problem))
        return throwTypeError (cx,
                               "qvz.sketch.set: that value would not read back (" + problem + "); nothing was stored");
    if (! extension->callbacks.sketchSet (extension->id, text))
        return throwRangeError (cx, "this sketch's extension data is full (2 MB)");
    return true;
}

bool qvzClipboardRead (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    args.rval ().setNull ();
    auto* extension = extensionOf (cx);
    // All of these must hold: the call belongs to a user action, the extension has the clipboard
    // permission and the host offers a reader. If one fails, the script gets null and no
    // exception, which it can tell apart from the text, possibly empty, that a permitted read
    // returns.
    if (extension == nullptr || ! extension->userAction || ! extension->permissions.contains ("clipboard")
        || ! extension->callbacks.clipboardRead)
        return true;
    return returnText (cx, args, extension->callbacks.clipboardRead ().substring (0, 1024 * 1024));
}

/** The store file's object; a missing file is a new one. Nothing, with the reason, when a file is
    there that does not read back: a set must never write over it. */
std::optional<juce::var> readStore (const juce::String& id, juce::String& problem)
{
    const auto file = extensionStorePath (id);
    if (! file.existsAsFile ())
        return juce::var (new juce::DynamicObject ());
    juce::var value;
    const auto read = readJsonFile (file, value, (juce::int64) storeLimitBytes, ScriptEngine::jsonDepthLimit);
    if (read.failed () || ! isJsonObject (value))
    {
        problem = read.failed () ? read.getErrorMessage () : juce::String ("it is not a JSON object");
        return {};
    }
    return value;
}

bool qvzStoreGet (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    args.rval ().setUndefined ();
    auto* extension = extensionOf (cx);
    if (extension == nullptr || argc < 1)
        return true;
    juce::String problem;
    // A store that can't be read becomes a void value, whose getProperty returns the default, so
    // get answers undefined where set refuses and gives the reason.
    const auto store = readStore (extension->id, problem).value_or (juce::var ());
    const auto member = store.getProperty (juce::Identifier (scriptStorageKey (valueToText (cx, args[0]))), {});
    if (callStopped ())
        return false;
    // A stored null reads back as undefined, as a missing key does (the reader keeps null as void).
    if (! member.isVoid () && ! member.isUndefined ())
        return returnValue (cx, args, member);
    return true;
}

// Reads, changes and rewrites the whole file under one lock. The value is first stringified on its
// own, so one that has no JSON or is too large is refused before the folder is created or the lock
// is taken; the later checks then look at the complete file text.
bool qvzStoreSet (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    args.rval ().setUndefined ();
    auto* extension = extensionOf (cx);
    if (extension == nullptr || argc < 2)
        return true;
    juce::String text;
    bool isUndefined = false;
    // The stringifier gets no byte limit, so the message below can state the value's real size:
    // 1,600,000 bytes are reported as 1562 KB.
    if (! stringifyValue (cx, args[1], text, isUndefined, std::numeric_limits<size_t>::max ()))
        return false; // the stringifier's own exception
    const auto bytes = (size_t) text.getNumBytesAsUTF8 ();
    if (bytes > storeLimitBytes)
        return throwRangeError (cx, "store is limited to 1 MB (this value is " + juce::String (bytes / 1024) + " KB)");
    const auto file = extensionStorePath (extension->id);
    if (file == juce::File ())
        return throwTypeError (cx, "store could not be written: there is no usable home folder");
    file.getParentDirectory ().createDirectory ();
    // Another instance's set between this read and write would otherwise be lost.
    const TargetLock lock (file, storeLockWaitMs);
    if (! lock.isHeld ())
        return throwTypeError (cx, "store is busy (another instance is writing it); nothing was stored");
    juce::String problem;
    const auto read = readStore (extension->id, problem);
    if (! read)
        return throwTypeError (cx, "store can't be read (" + problem + "), so it was left as it is");
    auto store = *read;
    auto value = scriptValueToVar (cx, args[1]);
    const juce::Identifier key (scriptStorageKey (valueToText (cx, args[0])));
    if (callStopped ())
        return false; // a stopped conversion would store null, or under the wrong key
    // Stringifying worked, so a void result for a value that is neither null nor undefined is
    // taken to mean that it was nested too deep. The message names one level less than the limit
    // because the store's own object takes the outermost level.
    if (value.isVoid () && ! isUndefined && ! args[1].isNullOrUndefined ())
        return throwTypeError (cx, "store.set: that value would not read back (nested over "
                                       + juce::String (ScriptEngine::jsonDepthLimit - 1)
                                       + " deep); nothing was stored");
    store.getDynamicObject ()->setProperty (key, value.isVoid () ? juce::var () : value);
    // The size is measured after the line ends are made CRLF, because each added CR counts in the
    // file that readStore will hold against the same limit.
    const auto whole = toJsonText (store, false, 15).replace ("\r\n", "\n").replace ("\n", "\r\n");
    if ((size_t) whole.getNumBytesAsUTF8 () > storeLimitBytes)
        return throwTypeError (cx, "store is limited to 1 MB");
    // What the next get could not read must not replace what it can.
    if (! readStoredObject (whole, problem))
        return throwTypeError (cx, "store.set: that value would not read back (" + problem + "); nothing was stored");
    // A write that did not land must not look like success to the script.
    if (writeFileAtomically (file, whole).failed ())
        return throwTypeError (cx, "store could not be written");
    return true;
}

bool qvzMidiWrite (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    if (argc < 1)
        return throwTypeError (cx, "midi.write({ppq, tracks})");
    juce::MemoryBlock bytes;
    const auto file = scriptValueToVar (cx, args[0]);
    if (callStopped ())
        return false;
    // An empty message means success; otherwise its text becomes the script's TypeError, and the
    // bytes are not used. midi.read treats its converter the same way.
    const auto message = scriptJsonToMidiFile (file, bytes);
    if (message.isNotEmpty ())
        return throwTypeError (cx, message);
    JS::RootedObject array (cx, JS::NewArrayObject (cx, bytes.getSize ()));
    if (array == nullptr)
        return false;
    // The budget is asked at i = 0, 4096, 8192 and so on, as asking for each byte would cost more
    // than it saves. The cast to uint8_t is needed because MemoryBlock yields char, which may be
    // signed: 0xF0 would then reach the script as -16 and not 240.
    for (size_t i = 0; i < bytes.getSize (); ++i)
        if (((i & hostLoopStride) == 0 && ! hostLoopMayGoOn (cx))
            || ! JS_SetElement (cx, array, (uint32_t) i, (int32_t) (uint8_t) bytes[i]))
            return false;
    args.rval ().setObject (*array);
    return true;
}

bool qvzMidiRead (JSContext* cx, unsigned argc, JS::Value* vp)
{
    auto args = JS::CallArgsFromVp (argc, vp);
    if (argc < 1)
        return throwTypeError (cx, "midi.read(bytes)");
    bool isArray = false;
    if (! JS::IsArrayObject (cx, args[0], &isArray))
        return false;
    if (! isArray)
        return throwTypeError (cx, "midi.read takes an array of bytes (file.bytes)");
    JS::RootedObject array (cx, &args[0].toObject ());
    uint32_t length = 0;
    if (! JS::GetArrayLength (cx, array, &length))
        return false;
    // A length is only a number the script set: no file's bytes pass the text a script's value
    // may carry, and what is made of them counts against the call's budget.
    if (length > ScriptEngine::jsonLimitBytes)
        return throwTypeError (cx, "midi.read takes an array of bytes (file.bytes)");
    if (! admitHostBuffer (length))
        return false;
    // The block starts uninitialised; the loop either writes each of its bytes or returns before
    // the block is used.
    juce::MemoryBlock bytes (length);
    JS::RootedValue element (cx);
    // Reading an element can run script code, so the loop keeps to the length taken at the start.
    // A hole in the array reads as undefined and becomes 0.
    for (uint32_t i = 0; i < length; ++i)
    {
        int32_t b = 0;
        if (((i & hostLoopStride) == 0 && ! hostLoopMayGoOn (cx)) || ! JS_GetElement (cx, array, i, &element)
            || ! JS::ToInt32 (cx, element, &b))
            return false;
        // Only the low eight bits are kept: 300 becomes 44 and -1 becomes 255.
        bytes[i] = (char) (uint8_t) (b & 0xFF);
    }
    juce::var file;
    const auto message = midiFileToScriptJson (bytes, file);
    if (message.isNotEmpty ())
        return throwTypeError (cx, message);
    return returnValue (cx, args, file);
}

// Makes an object, fills it with functions and hangs it on parent under name; null when a step
// fails. The local root ends with this function and from then on the parent's property keeps the
// object alive, so a caller that used the returned pointer across further engine calls would have
// to root it again.
JSObject* addObject (JSContext* cx, JS::HandleObject parent, const char* name, const JSFunctionSpec* functions)
{
    JS::RootedObject object (cx, JS_NewPlainObject (cx));
    if (object == nullptr || ! JS_DefineFunctions (cx, object, functions)
        || ! JS_DefineProperty (cx, parent, name, object, JSPROP_ENUMERATE))
        return nullptr;
    return object;
}

} // namespace

namespace script
{

// Assembles qvz completely before defining it on the global, so a failure on the way leaves no
// partial qvz there. False from any step means that scripts can't count on the API being present.
bool installApiObjects (JSContext* cx, JS::HandleObject global)
{
    // The number in each JS_FN is only the length property that scripts see. The engine does not
    // enforce it, so functions that need arguments check argc themselves. JS_FS_END closes each
    // table; without it JS_DefineFunctions would read past the array.
    static const JSFunctionSpec qvzFunctions[] = {JS_FN ("has", qvzHas, 1, JSPROP_ENUMERATE),
                                                  JS_FN ("command", qvzCommand, 1, JSPROP_ENUMERATE),
                                                  JS_FN ("tool", qvzTool, 1, JSPROP_ENUMERATE),
                                                  JS_FN ("toast", qvzToast, 2, JSPROP_ENUMERATE),
                                                  JS_FN ("log", qvzLog, 1, JSPROP_ENUMERATE),
                                                  JS_FN ("pitchAt", qvzPitchAt, 2, JSPROP_ENUMERATE),
                                                  JS_FN ("laneAt", qvzLaneAt, 3, JSPROP_ENUMERATE),
                                                  JS_FN ("ccAt", qvzCcAt, 2, JSPROP_ENUMERATE),
                                                  JS_FN ("patternNotes", qvzPatternNotes, 1, JSPROP_ENUMERATE),
                                                  JS_FN ("noteName", qvzNoteName, 1, JSPROP_ENUMERATE),
                                                  JS_FN ("chordName", qvzChordName, 1, JSPROP_ENUMERATE),
                                                  JS_FN ("keyOf", qvzKeyOf, 1, JSPROP_ENUMERATE),
                                                  JS_FS_END};
    static const JSFunctionSpec sketchFunctions[] = {JS_FN ("get", qvzSketchGet, 1, JSPROP_ENUMERATE),
                                                     JS_FN ("set", qvzSketchSet, 2, JSPROP_ENUMERATE), JS_FS_END};
    static const JSFunctionSpec clipboardFunctions[] = {JS_FN ("read", qvzClipboardRead, 0, JSPROP_ENUMERATE),
                                                        JS_FS_END};
    static const JSFunctionSpec midiFunctions[] = {JS_FN ("write", qvzMidiWrite, 1, JSPROP_ENUMERATE),
                                                   JS_FN ("read", qvzMidiRead, 1, JSPROP_ENUMERATE), JS_FS_END};
    static const JSFunctionSpec storeFunctions[] = {JS_FN ("get", qvzStoreGet, 1, JSPROP_ENUMERATE),
                                                    JS_FN ("set", qvzStoreSet, 2, JSPROP_ENUMERATE), JS_FS_END};
    static const JSFunctionSpec consoleFunctions[] = {JS_FN ("log", qvzLog, 1, JSPROP_ENUMERATE), JS_FS_END};

    JS::RootedObject qvz (cx, JS_NewPlainObject (cx));
    if (qvz == nullptr || ! JS_DefineProperty (cx, qvz, "api", 2, JSPROP_ENUMERATE)
        || ! JS_DefineFunctions (cx, qvz, qvzFunctions))
        return false;
    if (addObject (cx, qvz, "sketch", sketchFunctions) == nullptr
        || addObject (cx, qvz, "clipboard", clipboardFunctions) == nullptr
        || addObject (cx, qvz, "midi", midiFunctions) == nullptr
        || addObject (cx, qvz, "store", storeFunctions) == nullptr)
        return false;
    if (! JS_DefineProperty (cx, global, "qvz", qvz, JSPROP_ENUMERATE))
        return false;
    return addObject (cx, global, "console", consoleFunctions) != nullptr;
}

} // namespace script

// Reduces a script's key to ASCII letters, digits, _ and -, at most 64 of them, and adds an
// underscore: "my key!" becomes "mykey_". A key with no usable character still gives "_", which
// matters because a juce::Identifier must not be empty. Spellings that differ only in dropped
// characters share one slot. Stored data already holds keys in this form, so a change here would
// hide existing values.
juce::String scriptStorageKey (const juce::String& key)
{
    return key.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-").substring (0, 64)
           + "_";
}

// The names for which qvz.has answers true; the match is exact and case-sensitive. The list is
// built on first use and shared after that.
const juce::StringArray& scriptFeatureNames ()
{
    // The literals are joined before the split at spaces, so each one but the last needs its
    // trailing space: without the first of them, import.binary and result.select would fuse into
    // one name and qvz.has would deny both.
    static const juce::StringArray names = juce::StringArray::fromTokens (
        "ctx.grid ctx.scale ctx.loop ctx.view ctx.bendRange ctx.tuning ctx.selectionRange midi.read import.binary "
        "result.select result.status controls.choice controls.text controls.label controls.button controls.xy "
        "controls.curve controls.hint random chords target scale.snap grid.snap curveAt autoReload log.file "
        "controls.curve.range controls.curve.step controls.curve.bezier controls.xy.step controls.showIf tool.presets "
        "tool.remembers tool.sections tool.hear note.channel note.color note.lfos note.chop note.layers entry.noteMenu "
        "tool.event result.tempo result.meter result.loop result.scale result.patterns result.clipboard result.set "
        "result.draw ctx.patterns patternNotes clipboard.read controls.canvas draw.when draw.playhead noteName "
        "ctx.rows result.rows permissions.clipboard ctx.range ctx.playPosition note.ghost note.solo ctx.clicked "
        "ctx.synth result.playhead result.range chordName keyOf sketch.store note.lfos.write note.laneLfos.write "
        "note.chop.write result.expression controls.tabs controls.row controls.knob controls.color controls.unit "
        "controls.buttonStyle tool.panel ctx.ccLanes ccAt result.cc",
        " ", "");
    return names;
}

} // namespace quirkstave
