#include "extensions/runtime/ScriptEngineImpl.h"

#include "extensions/runtime/EngineAllocations.h"
#include "model/ModuleThreads.h"
#include "settings/SafeJson.h"

#include <js/GCAPI.h>
#include <js/GCVector.h>
#include <js/HeapAPI.h>
#include <js/HelperThreadAPI.h>
#include <js/Promise.h>

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace quirkstave
{

namespace script
{
namespace
{

JSClass globalClass = {"global", JSCLASS_GLOBAL_FLAGS_WITH_SLOTS (1), &JS::DefaultGlobalClassOps};

constexpr juce::int64 hardHeapCeiling = juce::int64 (1024) * 1024 * 1024;

juce::int64 steadyMs ()
{
    using namespace std::chrono;
    return duration_cast<milliseconds> (steady_clock::now ().time_since_epoch ()).count ();
}

juce::int64 mallocBytesInUse ()
{
    const auto info = mallinfo2 ();
    return (juce::int64) info.uordblks + (juce::int64) info.hblkhd;
}

/** The process's mapped address space: large buffers are mapped by the engine itself, past
    malloc's books. */
juce::int64 mappedBytes ()
{
    auto* f = std::fopen ("/proc/self/statm", "r");
    if (f == nullptr)
        return 0;
    long long pages = 0;
    const int read = std::fscanf (f, "%lld", &pages);
    std::fclose (f);
    return read == 1 ? pages * (juce::int64) sysconf (_SC_PAGESIZE) : 0;
}

/** The limits of the call that runs now (one at a time: every call is on the message thread). */
struct ActiveCall
{
    std::atomic<bool> armed{false};
    juce::int64 deadlineMs = 0;
    juce::int64 engineBytesAtStart = 0, mallocAtStart = 0, mappedAtStart = 0;
    const JS::PersistentRootedObject* global = nullptr;
    enum class Stop
    {
        none,
        time,
        memory
    } stop = Stop::none;
};

ActiveCall activeCall;

/** True when the engine's own allocations are counted (and large ones gated) as it makes them. */
bool allocationsCounted = false;

/** The engine's one helper thread: it runs the engine's background tasks (collection, compiles)
    and, while a call runs, asks the engine every 10 ms to look at its interrupt callback. It sleeps
    when there is neither. One for the process; the engine starts no threads of its own. Outside
    the pool: it is the watchdog that stops a call over its budget, so it must tick every 10 ms
    while a call runs, never waiting behind the pool's jobs. Started when first needed, and ended
    (its tasks done) before a host unloads the module; the engine's context outlives it. Any thread. */
class ScriptHelperThread
{
public:
    void setContext (JSContext* c)
    {
        std::lock_guard<std::mutex> lock (mutex);
        cx = c;
    }
    void arm ()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            armed = true;
            run ();
        }
        wake.notify_all ();
    }
    void disarm ()
    {
        std::lock_guard<std::mutex> lock (mutex);
        armed = false;
    }
    void addTask ()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            ++pendingTasks;
            run ();
        }
        wake.notify_all ();
    }
    /** Returns once the tasks given so far have run (at once when there is no thread to run them).
        The engine frees a collection's garbage here after the collection returns: a call measured
        from before that ended would count the freed blocks against its own growth. */
    void waitForTasks ()
    {
        std::unique_lock<std::mutex> lock (mutex);
        idle.wait (lock, [this] { return ! thread.joinable () || (pendingTasks == 0 && runningTasks == 0); });
    }
    /** Runs the tasks given so far, then ends the thread. Not from a call: none may be running. */
    void end ()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            ending = true;
        }
        wake.notify_all ();
        if (thread.joinable ())
            thread.join ();
        std::lock_guard<std::mutex> lock (mutex);
        ending = false;
    }

private:
    // Under mutex: a thread once there is work for one.
    void run ()
    {
        if (thread.joinable () || ending)
            return;
        try
        {
            thread = std::thread ([this] { loop (); });
        }
        catch (const std::system_error&)
        {
        }
    }

    void loop ()
    {
        std::unique_lock<std::mutex> lock (mutex);
        auto nextTick = std::chrono::steady_clock::now ();
        for (;;)
        {
            if (pendingTasks > 0)
            {
                --pendingTasks;
                ++runningTasks;
                lock.unlock ();
                JS::RunHelperThreadTask ();
                lock.lock ();
                if (--runningTasks == 0 && pendingTasks == 0)
                    idle.notify_all ();
                continue;
            }
            if (ending)
                return;
            if (! armed)
            {
                wake.wait (lock);
                nextTick = std::chrono::steady_clock::now () + std::chrono::milliseconds (10);
                continue;
            }
            if (wake.wait_until (lock, nextTick) == std::cv_status::timeout)
            {
                nextTick = std::chrono::steady_clock::now () + std::chrono::milliseconds (10);
                if (armed && cx != nullptr)
                    JS_RequestInterruptCallback (cx);
            }
        }
    }

    std::mutex mutex;
    std::condition_variable wake, idle;
    JSContext* cx = nullptr;
    bool armed = false, ending = false;
    int pendingTasks = 0, runningTasks = 0;
    std::thread thread; // joined by end ()
};

ScriptHelperThread& helperThread ()
{
    static auto* helper = []
    {
        modulethreads::onEnd ([] { helperThread ().end (); });
        return new ScriptHelperThread (); // never destroyed: the engine's context never is
    }();
    return *helper;
}

void dispatchHelperTask (JS::DispatchReason)
{
    helperThread ().addTask ();
}

/** The call's memory: its global's collected heap plus what the engine allocated since the call
    began (strings and buffers live outside the collected heap). */
juce::int64 callMemory ()
{
    const auto heap = (juce::int64) js::GetGCHeapUsageForObjectZone (activeCall.global->get ());
    juce::int64 growth = 0;
    if (allocationsCounted)
        growth = script::engineBytesInUse () - activeCall.engineBytesAtStart;
    else
        growth = juce::jmax (mallocBytesInUse () - activeCall.mallocAtStart,
                             mappedBytes () - activeCall.mappedAtStart - heap);
    return heap + juce::jmax ((juce::int64) 0, growth);
}

bool overMemoryBudget ()
{
    if (activeCall.global == nullptr)
        return false;
    if (activeCall.stop == ActiveCall::Stop::memory)
        return true;
    if (callMemory () <= ScriptEngine::memoryBudgetBytes)
        return false;
    activeCall.stop = ActiveCall::Stop::memory;
    return true;
}

/** Looks at the clock and the memory: true (and the stop noted) once the call's budget is spent. */
bool budgetSpent ()
{
    if (activeCall.stop == ActiveCall::Stop::none && steadyMs () > activeCall.deadlineMs)
        activeCall.stop = ActiveCall::Stop::time;
    return activeCall.stop != ActiveCall::Stop::none || overMemoryBudget ();
}

bool interruptHandler (JSContext*)
{
    return ! activeCall.armed.load () || ! budgetSpent ();
}

/** A collection that a big allocation set off may free it before the next look: measure first. */
void gcCallback (JSContext* cx, JSGCStatus status, JS::GCReason, void*)
{
    if (status == JSGC_BEGIN && activeCall.armed.load () && activeCall.stop == ActiveCall::Stop::none
        && overMemoryBudget ())
        JS_RequestInterruptCallback (cx);
}

/** Allocations from this size on are weighed before the engine makes them; smaller ones are
    counted and stopped at the next look. */
constexpr size_t gatedAllocationBytes = 1024 * 1024;

/** Asked by the engine's allocator, on the message thread, before a large block: refused when it
    would take the running call past its budget. Never during a collection, which must not fail. */
bool admitAllocation (size_t bytes)
{
    if (! activeCall.armed.load () || activeCall.global == nullptr || JS::RuntimeHeapIsBusy ())
        return true;
    return callMemory () + (juce::int64) bytes <= ScriptEngine::memoryBudgetBytes;
}

/** The promise jobs of the running call. The engine's own queue runs on after a stop (the next job
    simply starts) and keeps what is left for whichever call drains it next; this one runs jobs
    only while the call's budget lasts and is emptied when the call ends. */
class CallJobQueue final : public JS::JobQueue
{
public:
    explicit CallJobQueue (JSContext* cx) : jobs (cx) {}

    JSObject* getIncumbentGlobal (JSContext* cx) override { return JS::CurrentGlobalOrNull (cx); }

    bool enqueuePromiseJob (JSContext* cx, JS::HandleObject, JS::HandleObject job, JS::HandleObject,
                            JS::HandleObject) override
    {
        if (activeCall.armed.load () && activeCall.stop != ActiveCall::Stop::none)
            return false; // nothing pending: the stop unwinds the script
        if (! jobs.append (job))
        {
            JS_ReportOutOfMemory (cx);
            return false;
        }
        return true;
    }

    void runJobs (JSContext* cx) override { drain (cx); }

    bool empty () const override { return next >= jobs.length (); }

    js::UniquePtr<SavedJobQueue> saveJobQueue (JSContext* cx) override
    {
        auto saved = js::MakeUnique<Saved> (*this, cx);
        if (saved == nullptr)
            JS_ReportOutOfMemory (cx);
        return saved;
    }

    /** Runs the jobs in order, those they queue included, until none is left or the budget is
        spent. False when the budget stopped them. */
    bool drain (JSContext* cx)
    {
        JS::RootedObject job (cx);
        JS::RootedValue ignored (cx);
        for (unsigned ran = 0; next < jobs.length (); ++ran)
        {
            // Without the allocator's count a look at the memory is costly: not before every job.
            if (activeCall.armed.load () && (allocationsCounted || ran % 256 == 0) && budgetSpent ())
                return false;
            job = jobs[next];
            jobs[next].set (nullptr);
            if (++next == jobs.length ())
                clear ();
            else if (next >= 4096 && next * 2 >= jobs.length ())
            {
                jobs.erase (jobs.begin (), jobs.begin () + next);
                next = 0;
            }
            JSAutoRealm realm (cx, job);
            if (! JS::Call (cx, JS::UndefinedHandleValue, job, JS::HandleValueArray::empty (), &ignored))
            {
                // A job's own exceptions settle its promise; what escapes is the engine's.
                JS_ClearPendingException (cx);
                if (activeCall.stop != ActiveCall::Stop::none)
                    return false;
            }
        }
        return true;
    }

    void clear ()
    {
        jobs.clear ();
        next = 0;
    }

private:
    class Saved final : public SavedJobQueue
    {
    public:
        Saved (CallJobQueue& q, JSContext* cx) : queue (q), jobs (cx), next (q.next)
        {
            std::swap (jobs.get (), q.jobs.get ());
            q.next = 0;
        }
        ~Saved () override
        {
            std::swap (jobs.get (), queue.jobs.get ());
            queue.next = next;
        }

    private:
        CallJobQueue& queue;
        JS::PersistentRootedVector<JSObject*> jobs;
        size_t next;
    };

    JS::PersistentRootedVector<JSObject*> jobs;
    size_t next = 0;
};

CallJobQueue* callJobs = nullptr;

/** Off-thread promise work is refused: nothing in an extension's world makes any. */
bool refuseDispatch (void*, JS::Dispatchable*)
{
    return false;
}

/** Large patterns of every shape the regular expression compiler treats apart, made first (and
    made atoms, as a compile makes its source one) so that only the compiler's own asking is noted. */
const char* const regexPatterns = R"JS(
var n = 8000, made = {}, named = [];
for (var i = 0; i < 800; i++) named.push('(?<g' + i + '>a)');
var patterns = [
  [Array(n / 2).fill('a').join('|'), ''], ['a'.repeat(n), ''], ['a'.repeat(n), 'iu'], ['(?:ab?c*)'.repeat(n / 8), ''],
  ['(a)\\1'.repeat(800), ''], ['[' + 'a-z0-9'.repeat(n / 6) + ']', 'u'], ['(?=a)b'.repeat(n / 6), ''],
  ['(?<!a)b'.repeat(n / 7), 'i'], [named.join(''), ''], ['a{1,3}?'.repeat(n / 70), 'y']];
patterns.forEach(function (p) { made[p[0]] = true; });
)JS";

const char* const regexCompiles = R"JS(
patterns.forEach(function (p) {
  // Past the warm-up the compiler makes machine code as well.
  try { var r = new RegExp(p[0], p[1]); for (var k = 0; k < 12; k++) r.test('ab'); } catch (e) {}
});
)JS";

/** Runs the regular expression compiler over large patterns while the allocator notes where it
    asks: the compiler ends the process when an allocation fails, so the gate must leave those
    places alone. In a world of its own, before any extension's. */
void noteRegexCompilerAllocations (JSContext* cx)
{
    JS::RealmOptions options;
    options.creationOptions ().setNewCompartmentAndZone ();
    JS::RootedObject global (cx, JS_NewGlobalObject (cx, &globalClass, nullptr, JS::FireOnNewGlobalHook, options));
    if (global == nullptr)
    {
        JS_ClearPendingException (cx);
        return;
    }
    {
        JSAutoRealm realm (cx, global);
        const auto run = [cx] (const char* code)
        {
            JS::CompileOptions compile (cx);
            compile.setFileAndLine ("<qvz>", 1);
            JS::SourceText<mozilla::Utf8Unit> source;
            JS::RootedValue ignored (cx);
            if (! source.init (cx, code, strlen (code), JS::SourceOwnership::Borrowed)
                || ! JS::Evaluate (cx, compile, source, &ignored))
                JS_ClearPendingException (cx);
        };
        if (JS::InitRealmStandardClasses (cx))
        {
            run (regexPatterns);
            noteUnrefusableAllocations (true);
            run (regexCompiles);
            noteUnrefusableAllocations (false);
        }
        JS_ClearPendingException (cx);
    }
    JS::PrepareZoneForGC (cx, JS::GetObjectZone (global));
    global = nullptr;
    JS::NonIncrementalGC (cx, JS::GCOptions::Normal, JS::GCReason::API);
}

struct SharedContext
{
    JSContext* cx = nullptr;
    std::thread::id thread;
    SharedContext ()
    {
        thread = std::this_thread::get_id ();
        // The engine is set up once a process and never shut down, and keeps our callbacks (and its
        // allocator our hook): the module that gives them stays mapped when a host unloads it, and a
        // later load finds the engine as it left it.
        Dl_info self{};
        if (dladdr (reinterpret_cast<const void*> (&interruptHandler), &self) != 0 && self.dli_fname != nullptr)
            dlopen (self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        // Before the engine allocates anything, so that every block it frees was counted.
        allocationsCounted = hookEngineAllocations (reinterpret_cast<const void*> (&JS_NewContext), admitAllocation,
                                                    gatedAllocationBytes);
        // Once per process; never shut down: a host may load the plug-in again.
        if (! JS_Init ())
            return;
        JS::SetHelperThreadTaskCallback (dispatchHelperTask, 1, 1024 * 1024);
        cx = JS_NewContext (JS::DefaultHeapMaxBytes);
        if (cx == nullptr)
            return;
        JS_SetGCParameter (cx, JSGC_MAX_BYTES, (uint32_t) hardHeapCeiling);
        JS::ContextOptionsRef (cx).setWasm (false).setAsmJS (false);
        // A promise without a job queue takes the process down.
        callJobs = new CallJobQueue (cx); // never destroyed, as the context
        JS::SetJobQueue (cx, callJobs);
        JS::InitDispatchToEventLoop (cx, refuseDispatch, nullptr);
        if (! JS::InitSelfHostedCode (cx))
        {
            cx = nullptr;
            return;
        }
        JS_SetDefaultLocale (JS_GetRuntime (cx), "en-US");
        js::SetStackFormat (cx, js::StackFormat::V8);
        JS_AddInterruptCallback (cx, interruptHandler);
        JS_SetGCCallback (cx, gcCallback, nullptr);
        helperThread ().setContext (cx);
        if (allocationsCounted)
            noteRegexCompilerAllocations (cx);
    }
};

SharedContext& shared ()
{
    // Never destroyed: the engine is not shut down inside a host, and its own statics outlive ours.
    static SharedContext* context = new SharedContext ();
    return *context;
}

/** How far the stack has grown below the thread's base: the stack budget counts from here. */
size_t stackInUse ()
{
    pthread_attr_t attr;
    if (pthread_getattr_np (pthread_self (), &attr) != 0)
        return 0;
    void* address = nullptr;
    size_t size = 0;
    pthread_attr_getstack (&attr, &address, &size);
    pthread_attr_destroy (&attr);
    const auto base = reinterpret_cast<uintptr_t> (address) + size;
    char here = 0;
    const auto now = reinterpret_cast<uintptr_t> (&here);
    return now < base ? size_t (base - now) : 0;
}

/** Arms the limits for one piece of script work and disarms them at the end. The budget covers
    the work, the promise jobs it queues and whatever the caller converts inside the scope; the
    jobs a stopped call leaves behind are dropped with it. */
class CallScope
{
public:
    CallScope (JSContext* c, const JS::PersistentRootedObject& global) : cx (c)
    {
        JS_SetNativeStackQuota (cx, stackInUse () + ScriptEngine::stackBudgetBytes);
        helperThread ().waitForTasks ();
        activeCall.deadlineMs = steadyMs () + ScriptEngine::callBudgetMs;
        activeCall.engineBytesAtStart = script::engineBytesInUse ();
        if (! allocationsCounted)
        {
            activeCall.mallocAtStart = mallocBytesInUse ();
            activeCall.mappedAtStart = mappedBytes ();
        }
        activeCall.global = &global;
        activeCall.stop = ActiveCall::Stop::none;
        activeCall.armed = true;
        helperThread ().arm ();
    }
    ~CallScope ()
    {
        if (callJobs != nullptr)
            callJobs->clear ();
        activeCall.armed = false;
        activeCall.global = nullptr;
        helperThread ().disarm ();
    }

    /** Ends the script work that returned `ok`: runs its promise jobs, then gives the error text
        (empty when all went well). A stop wins over whatever the script or a host function made
        of it afterwards. */
    juce::String finish (bool ok)
    {
        if (ok && callJobs != nullptr)
            callJobs->drain (cx);
        overMemoryBudget ();
        juce::String error;
        if (! ok || JS_IsExceptionPending (cx))
            error = JS_IsExceptionPending (cx) ? scriptExceptionText (cx) : juce::String ("script error");
        if (activeCall.stop != ActiveCall::Stop::none)
        {
            JS_ClearPendingException (cx);
            error = stopText ();
        }
        return error;
    }

    /** The work's value as a host value, converted inside the budget (its toJSON, getters and
        proxy traps are script code too); a stop on the way is the error, never an empty value. */
    juce::var convert (JS::HandleValue value, juce::String& error)
    {
        auto out = scriptValueToVar (cx, value);
        if (activeCall.stop == ActiveCall::Stop::none)
            return out;
        error = stopText ();
        return {};
    }

    /** The text for a stop the engine gives no exception for. */
    static juce::String stopText ()
    {
        switch (activeCall.stop)
        {
            case ActiveCall::Stop::time:
                return "InternalError: interrupted";
            case ActiveCall::Stop::memory:
                return "InternalError: out of memory";
            case ActiveCall::Stop::none:
                break;
        }
        return {};
    }

private:
    JSContext* cx;
};

std::u16string toU16 (const juce::String& text)
{
    std::u16string out;
    out.reserve ((size_t) text.length ());
    for (auto p = text.getCharPointer (); ! p.isEmpty ();)
    {
        const auto c = (uint32_t) p.getAndAdvance ();
        if (c >= 0x10000)
        {
            out.push_back (char16_t (0xD800 + ((c - 0x10000) >> 10)));
            out.push_back (char16_t (0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
            out.push_back (char16_t (c));
    }
    return out;
}

juce::String fromU16 (const char16_t* text, size_t length)
{
    std::string utf8;
    utf8.reserve (length + length / 4);
    for (size_t i = 0; i < length; ++i)
    {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t (text[++i]) - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD; // a lone surrogate
        if (c < 0x80)
            utf8.push_back ((char) c);
        else if (c < 0x800)
        {
            utf8.push_back ((char) (0xC0 | (c >> 6)));
            utf8.push_back ((char) (0x80 | (c & 0x3F)));
        }
        else if (c < 0x10000)
        {
            utf8.push_back ((char) (0xE0 | (c >> 12)));
            utf8.push_back ((char) (0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back ((char) (0x80 | (c & 0x3F)));
        }
        else
        {
            utf8.push_back ((char) (0xF0 | (c >> 18)));
            utf8.push_back ((char) (0x80 | ((c >> 12) & 0x3F)));
            utf8.push_back ((char) (0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back ((char) (0x80 | (c & 0x3F)));
        }
    }
    return juce::String::fromUTF8 (utf8.data (), (int) utf8.size ());
}

struct StringifySink
{
    std::u16string text;
    size_t utf8Bytes = 0, cap = 0;
    bool overCap = false;
};

bool stringifySink (const char16_t* buffer, uint32_t length, void* data)
{
    auto& sink = *static_cast<StringifySink*> (data);
    for (uint32_t i = 0; i < length; ++i)
    {
        const auto c = buffer[i];
        sink.utf8Bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : (c >= 0xD800 && c < 0xDC00) ? 4 : (c < 0xE000 ? 0 : 3);
    }
    if (sink.utf8Bytes > sink.cap)
    {
        sink.overCap = true;
        return false;
    }
    sink.text.append (buffer, length);
    return true;
}

const char* const prelude = R"JS((function (m) {
  'use strict';
  var AP = Array.prototype;
  function def(name, fn) {
    Object.defineProperty(AP, name, {value: fn, configurable: true, writable: true, enumerable: false});
  }
  if (typeof AP.findLast !== 'function') def('findLast', function (f, t) {
    for (var i = this.length - 1; i >= 0; i--) if (f.call(t, this[i], i, this)) return this[i];
    return undefined; });
  if (typeof AP.findLastIndex !== 'function') def('findLastIndex', function (f, t) {
    for (var i = this.length - 1; i >= 0; i--) if (f.call(t, this[i], i, this)) return i;
    return -1; });
  if (typeof AP.toReversed !== 'function') def('toReversed', function () {
    return AP.slice.call(this).reverse(); });
  if (typeof AP.toSorted !== 'function') def('toSorted', function (c) {
    if (c !== undefined && typeof c !== 'function') throw new TypeError('The comparison function must be either a function or undefined');
    return AP.slice.call(this).sort(c); });
  if (typeof AP.toSpliced !== 'function') def('toSpliced', function () {
    var a = AP.slice.call(this); AP.splice.apply(a, arguments); return a; });
  if (typeof AP.with !== 'function') def('with', function (index, value) {
    var a = AP.slice.call(this), n = a.length, i = Math.trunc(Number(index)) || 0;
    if (i < 0) i += n;
    if (i < 0 || i >= n) throw new RangeError('Invalid index : ' + index);
    a[i] = value; return a; });
  ['join', 'toString', 'toLocaleString', 'reverse', 'sort', 'copyWithin', 'flat', 'flatMap', 'shift', 'unshift',
   'fill', 'indexOf', 'lastIndexOf', 'includes', 'splice', 'slice', 'concat', 'toReversed', 'toSorted', 'toSpliced',
   'with', 'every', 'some', 'find', 'findIndex', 'findLast', 'findLastIndex', 'forEach', 'map', 'filter', 'reduce',
   'reduceRight', 'keys', 'values', 'entries'].forEach(function (name) {
    var original = AP[name];
    if (typeof original !== 'function') return;
    def(name, function () {
      if (this !== null && this !== undefined && Number(this.length) > 1e7)
        throw new RangeError('Array.' + name + ': more than 10 million elements');
      return original.apply(this, arguments);
    });
  });
  m.random = function (seed) {
    var s = Number(seed);
    if (s !== s || s === 0) s = 1;
    s = Math.floor(s) >>> 0;
    if (s === 0) s = 1;
    return function () {
      s = (s + 0x6D2B79F5) | 0;
      var t = Math.imul(s ^ (s >>> 15), 1 | s);
      t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  };
  m.target = function (ctx) {
    var picked = ctx.notes.filter(function (n) { return n.selected; });
    return picked.length ? picked : ctx.notes.slice();
  };
  m.chords = function (notes, window) {
    if (window === undefined) window = 0.05;
    var sorted = notes.slice().sort(function (a, b) { return a.start - b.start || a.pitch - b.pitch; });
    var groups = [];
    sorted.forEach(function (n) {
      var g = groups[groups.length - 1];
      if (g && n.start - g[0].start <= window) g.push(n); else groups.push([n]);
    });
    return groups;
  };
  m.inScale = function (pitch, ctx) {
    if (!ctx || !ctx.scale || !ctx.scale.on) return true;
    var pc = ((Math.round(pitch) % 12) + 12) % 12;
    return (ctx.scale.pitchClasses || []).indexOf(pc) >= 0;
  };
  m.snapToScale = function (pitch, ctx) {
    var p = Math.round(pitch);
    for (var d = 0; d <= 6; d++) {
      if (m.inScale(p - d, ctx)) return p - d;
      if (m.inScale(p + d, ctx)) return p + d;
    }
    return p;
  };
  m.curveAt = function (points, t) {
    if (!points || !points.length) return 0;
    if (t <= points[0].t) return points[0].v;
    for (var i = 1; i < points.length; i++) {
      if (t > points[i].t) continue;
      var a = points[i - 1], b = points[i], len = b.t - a.t;
      if (len < 0.0001) return a.v;
      var s = (t - a.t) / len;
      var ox = a.outX || 0, oy = a.outY || 0, ix = b.inX || 0, iy = b.inY || 0;
      if (!ox && !oy && !ix && !iy) return a.v + (b.v - a.v) * s;
      var clamp = function (x) { return Math.min(1, Math.max(0, x)); };
      var x1 = clamp(ox / len), x2 = clamp(1 + ix / len);
      var y0 = a.v, y1 = a.v + oy, y2 = b.v + iy, y3 = b.v;
      var bez = function (p0, p1, p2, p3, u) { var w = 1 - u;
        return w * w * w * p0 + 3 * w * w * u * p1 + 3 * w * u * u * p2 + u * u * u * p3; };
      var dbez = function (p0, p1, p2, p3, u) { var w = 1 - u;
        return 3 * w * w * (p1 - p0) + 6 * w * u * (p2 - p1) + 3 * u * u * (p3 - p2); };
      var u = s;
      for (var k = 0; k < 8; k++) {
        var x = bez(0, x1, x2, 1, u) - s;
        if (Math.abs(x) < 0.0001) break;
        var dx = dbez(0, x1, x2, 1, u);
        if (Math.abs(dx) < 0.00001) break;
        u = clamp(u - x / dx);
      }
      return bez(y0, y1, y2, y3, u);
    }
    return points[points.length - 1].v;
  };
  m.snapToGrid = function (beat, ctx) {
    var step = ctx && ctx.grid && ctx.grid.step > 0 ? ctx.grid.step : 0.25;
    return Math.round(beat / step) * step;
  };
})(qvz);
)JS";

} // namespace

bool callStopped ()
{
    return activeCall.armed.load () && activeCall.stop != ActiveCall::Stop::none;
}

bool admitHostBuffer (size_t bytes)
{
    if (! activeCall.armed.load () || activeCall.global == nullptr)
        return true;
    if (activeCall.stop == ActiveCall::Stop::none
        && callMemory () + (juce::int64) std::min<size_t> (bytes, (size_t) hardHeapCeiling)
               <= ScriptEngine::memoryBudgetBytes)
        return true;
    if (activeCall.stop == ActiveCall::Stop::none)
        activeCall.stop = ActiveCall::Stop::memory;
    return false;
}

bool hostLoopMayGoOn (JSContext* cx)
{
    return JS_CheckForInterrupt (cx) && ! callStopped ();
}

JSContext* sharedContext ()
{
    auto& s = shared ();
    if (s.thread != std::this_thread::get_id ())
        return nullptr;
    return s.cx;
}

juce::String toText (JSContext* cx, JS::HandleString s)
{
    if (s == nullptr)
        return {};
    JS::UniqueChars utf8 = JS_EncodeStringToUTF8 (cx, s);
    if (! utf8)
    {
        JS_ClearPendingException (cx);
        return {};
    }
    return juce::String::fromUTF8 (utf8.get ());
}

juce::String valueToText (JSContext* cx, JS::HandleValue v)
{
    JS::RootedString s (cx, JS::ToString (cx, v));
    if (s == nullptr)
    {
        JS_ClearPendingException (cx);
        return {};
    }
    return toText (cx, s);
}

JSString* makeString (JSContext* cx, const juce::String& text)
{
    const auto u16 = toU16 (text);
    return JS_NewUCStringCopyN (cx, u16.data (), u16.size ());
}

bool varToScriptValue (JSContext* cx, const juce::var& value, JS::MutableHandleValue out)
{
    if (value.isVoid () || value.isUndefined ())
    {
        out.setUndefined ();
        return true;
    }
    const auto u16 = toU16 (toJsonText (value, true, 15));
    if (! JS_ParseJSON (cx, u16.data (), (uint32_t) u16.size (), out))
    {
        // A script would read the value as missing: handing it over belongs to the budget.
        if (activeCall.armed.load () && JS_IsThrowingOutOfMemory (cx))
            activeCall.stop = ActiveCall::Stop::memory;
        JS_ClearPendingException (cx);
        out.setUndefined ();
        return false;
    }
    return true;
}

bool stringifyValue (JSContext* cx, JS::HandleValue value, juce::String& text, bool& isUndefined, size_t capBytes)
{
    isUndefined = false;
    if (value.isUndefined () || value.isSymbol () || (value.isObject () && JS::IsCallable (&value.toObject ())))
    {
        isUndefined = true;
        return true;
    }
    StringifySink sink;
    sink.cap = capBytes;
    JS::RootedValue v (cx, value);
    if (! JS_Stringify (cx, &v, nullptr, JS::NullHandleValue, stringifySink, &sink))
    {
        if (sink.overCap && ! JS_IsExceptionPending (cx))
        {
            text = {};
            isUndefined = true; // over the cap: nothing comes out
            return true;
        }
        // The host asked for this value: running out of memory on it spends the call's budget.
        if (activeCall.armed.load () && JS_IsThrowingOutOfMemory (cx))
            activeCall.stop = ActiveCall::Stop::memory;
        return false;
    }
    text = fromU16 (sink.text.data (), sink.text.size ());
    return true;
}

juce::var scriptValueToVar (JSContext* cx, JS::HandleValue value)
{
    juce::String text;
    bool isUndefined = false;
    if (! stringifyValue (cx, value, text, isUndefined, ScriptEngine::jsonLimitBytes))
    {
        JS_ClearPendingException (cx);
        return {};
    }
    if (isUndefined || text.isEmpty ())
        return {};
    // The reader takes only an object or an array at the top: wrap the value in one.
    juce::var wrapped;
    if (parseJsonSafely ("[" + text + "]", wrapped, ScriptEngine::jsonDepthLimit).failed () || wrapped.size () != 1)
        return {};
    return wrapped[0];
}

juce::String scriptExceptionText (JSContext* cx)
{
    JS::RootedValue exception (cx);
    if (! JS_GetPendingException (cx, &exception))
        return "script error";
    JS_ClearPendingException (cx);
    auto text = valueToText (cx, exception);
    bool isError = false;
    if (exception.isObject ())
    {
        JS::RootedObject object (cx, &exception.toObject ());
        isError = JS_ErrorFromException (cx, object) != nullptr;
        JS::RootedValue stack (cx);
        if (isError && JS_GetProperty (cx, object, "stack", &stack) && ! stack.isUndefined ())
        {
            auto stackText = valueToText (cx, stack);
            // The V8 form starts with the message again: keep the frames only.
            if (text.isNotEmpty () && stackText.startsWith (text))
                stackText = stackText.substring (text.length ());
            else if (! stackText.trimStart ().startsWith ("at "))
                stackText = stackText.fromFirstOccurrenceOf ("\n", false, false);
            stackText = stackText.trim ();
            if (stackText.isNotEmpty ())
                text << "\n" << stackText;
        }
        JS_ClearPendingException (cx);
    }
    return text.isEmpty () ? juce::String ("script error") : text;
}

namespace
{
bool throwError (JSContext* cx, JSProtoKey key, const juce::String& message)
{
    JS::RootedObject ctor (cx);
    if (! JS_GetClassObject (cx, key, &ctor))
        return false;
    JS::RootedValueArray<1> args (cx);
    JS::RootedString text (cx, makeString (cx, message));
    if (text == nullptr)
        return false;
    args[0].setString (text);
    JS::RootedObject error (cx);
    JS::RootedValue ctorValue (cx, JS::ObjectValue (*ctor));
    if (! JS::Construct (cx, ctorValue, JS::HandleValueArray (args), &error))
        return false;
    JS::RootedValue errorValue (cx, JS::ObjectValue (*error));
    JS_SetPendingException (cx, errorValue);
    return false;
}
} // namespace

bool throwTypeError (JSContext* cx, const juce::String& message)
{
    return throwError (cx, JSProto_TypeError, message);
}
bool throwRangeError (JSContext* cx, const juce::String& message)
{
    return throwError (cx, JSProto_RangeError, message);
}

Extension* currentExtension (JSContext* cx)
{
    JSObject* global = JS::CurrentGlobalOrNull (cx);
    if (global == nullptr)
        return nullptr;
    const auto slot = JS::GetReservedSlot (global, 0);
    return slot.isUndefined () ? nullptr : static_cast<Extension*> (slot.toPrivate ());
}

} // namespace script

using namespace script;

ScriptEngine::ScriptEngine (Extension& owner) : impl (std::make_unique<Impl> (owner)) {}

ScriptEngine::~ScriptEngine ()
{
    if (impl->cx != nullptr)
    {
        impl->registeredFunctions.clear ();
        if (impl->global != nullptr)
        {
            JSAutoRealm realm (impl->cx, *impl->global);
            JS::SetReservedSlot (*impl->global, 0, JS::UndefinedValue ());
        }
        impl->global.reset ();
    }
}

bool ScriptEngine::start ()
{
    auto* cx = sharedContext ();
    if (cx == nullptr || impl->global != nullptr)
        return false;
    JS::RealmOptions options;
    options.creationOptions ().setNewCompartmentAndZone ();
    JS::RootedObject global (cx, JS_NewGlobalObject (cx, &globalClass, nullptr, JS::FireOnNewGlobalHook, options));
    if (global == nullptr)
    {
        JS_ClearPendingException (cx);
        return false;
    }
    impl->cx = cx;
    JSAutoRealm realm (cx, global);
    if (! JS::InitRealmStandardClasses (cx))
    {
        JS_ClearPendingException (cx);
        return false;
    }
    JS::SetReservedSlot (global, 0, JS::PrivateValue (&impl->owner));
    // The locale's objects and compiled modules are no part of an extension's world.
    JS_DeleteProperty (cx, global, "Intl");
    JS_DeleteProperty (cx, global, "WebAssembly");
    impl->global = std::make_unique<JS::PersistentRootedObject> (cx, global);
    if (! installApiObjects (cx, global))
    {
        JS_ClearPendingException (cx);
        return false;
    }
    CallScope scope (cx, *impl->global);
    JS::CompileOptions compile (cx);
    compile.setFileAndLine ("<qvz>", 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    JS::RootedValue ignored (cx);
    if (! source.init (cx, prelude, strlen (prelude), JS::SourceOwnership::Borrowed)
        || ! JS::Evaluate (cx, compile, source, &ignored))
        JS_ClearPendingException (cx);
    return true;
}

juce::String ScriptEngine::evaluateMain (const juce::MemoryBlock& utf8, const juce::String& fileName)
{
    if (impl->global == nullptr)
        return "could not start the script engine";
    auto* cx = impl->cx;
    JSAutoRealm realm (cx, *impl->global);
    juce::String error;
    {
        CallScope scope (cx, *impl->global);
        JS::CompileOptions compile (cx);
        const auto name = fileName.toStdString ();
        compile.setFileAndLine (name.c_str (), 1);
        JS::SourceText<mozilla::Utf8Unit> source;
        JS::RootedValue result (cx);
        auto* bytes = static_cast<const char*> (utf8.getData ());
        size_t size = utf8.getSize ();
        if (size >= 3 && (uint8_t) bytes[0] == 0xEF && (uint8_t) bytes[1] == 0xBB && (uint8_t) bytes[2] == 0xBF)
            bytes += 3, size -= 3;
        error = scope.finish (source.init (cx, size == 0 ? "" : bytes, size, JS::SourceOwnership::Borrowed)
                              && JS::Evaluate (cx, compile, source, &result));
    }
    JS::PrepareZoneForGC (cx, JS::GetObjectZone (*impl->global));
    JS::NonIncrementalGC (cx, JS::GCOptions::Normal, JS::GCReason::API);
    return error;
}

juce::var ScriptEngine::call (const juce::String& key, const juce::Array<juce::var>& args, juce::String& error)
{
    const auto found = impl->registeredFunctions.find (key);
    if (found == impl->registeredFunctions.end () || impl->global == nullptr)
    {
        error = "no such command or tool";
        return {};
    }
    auto* cx = impl->cx;
    JSAutoRealm realm (cx, *impl->global);
    juce::var result;
    double start = 0.0;
    {
        JS::RootedValueVector argv (cx);
        for (const auto& a : args)
        {
            JS::RootedValue v (cx);
            varToScriptValue (cx, a, &v);
            if (! argv.append (v))
            {
                JS_ClearPendingException (cx);
                error = "script error";
                return {};
            }
        }
        CallScope scope (cx, *impl->global);
        // The script's own time: a large context's conversion is not counted against it.
        start = juce::Time::getMillisecondCounterHiRes ();
        JS::RootedValue function (cx, *found->second);
        JS::RootedValue returned (cx);
        auto text = scope.finish (JS_CallFunctionValue (cx, nullptr, function, JS::HandleValueArray (argv), &returned));
        if (text.isEmpty ())
            result = scope.convert (returned, text);
        if (text.contains ("interrupted"))
            text = "took longer than " + juce::String (callBudgetMs / 1000) + " s - stopped";
        if (text.isNotEmpty ())
            error = text;
    }
    JS::PrepareZoneForGC (cx, JS::GetObjectZone (*impl->global));
    JS::NonIncrementalGC (cx, JS::GCOptions::Normal, JS::GCReason::API);
    impl->owner.lastCallMs = juce::Time::getMillisecondCounterHiRes () - start;
    return result;
}

juce::var ScriptEngine::evaluateForTest (const juce::String& source, juce::String& error)
{
    if (impl->global == nullptr)
    {
        error = "could not start the script engine";
        return {};
    }
    auto* cx = impl->cx;
    JSAutoRealm realm (cx, *impl->global);
    juce::var result;
    {
        CallScope scope (cx, *impl->global);
        JS::CompileOptions compile (cx);
        compile.setFileAndLine ("test.js", 1);
        const auto utf8 = source.toStdString ();
        JS::SourceText<mozilla::Utf8Unit> text;
        JS::RootedValue returned (cx);
        auto failure = scope.finish (text.init (cx, utf8.data (), utf8.size (), JS::SourceOwnership::Borrowed)
                                     && JS::Evaluate (cx, compile, text, &returned));
        if (failure.isEmpty ())
            result = scope.convert (returned, failure);
        if (failure.isNotEmpty ())
            error = failure;
    }
    JS::PrepareZoneForGC (cx, JS::GetObjectZone (*impl->global));
    JS::NonIncrementalGC (cx, JS::GCOptions::Normal, JS::GCReason::API);
    return result;
}

} // namespace quirkstave
