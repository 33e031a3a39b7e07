/*
 * Keeps one process-wide set of window addresses and two flags that go up with the first address
 * and down with the last. All functions share a single registry, made on first use and guarded by
 * no lock.
 */
#include "gui/hosting/HostedEditorWindows.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <set>

namespace quirkstave::hostededitors
{
namespace
{
struct Registry
{
    std::set<void*> windows;
    bool keyHook = false, wheelHook = false;
    std::optional<bool> reaperOverride;
};
Registry& registry ()
{
    static Registry r;
    return r;
}
bool hostIsReaper ()
{
    auto& r = registry ();
    // The override is looked at on each call, while the real host is asked once and remembered, as
    // it stays the same for the life of the process.
    if (r.reaperOverride)
        return *r.reaperOverride;
    static const bool reaper = juce::PluginHostType ().isReaper ();
    return reaper;
}
} // namespace

void registerHostedEditorWindow (void* handle)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (handle == nullptr)
        return;
    auto& r = registry ();
    // Read before the insert, which would make the set non-empty. The flags are set only on this
    // step from empty, so a Reaper override given later has no effect on them until the list has
    // emptied.
    const bool first = r.windows.empty ();
    r.windows.insert (handle);
    if (! first)
        return;
    // Reaper keeps keys for its own shortcuts and hands them on itself.
    if (! r.keyHook && ! hostIsReaper ())
        r.keyHook = true;
    if (! r.wheelHook)
        r.wheelHook = true;
}

void unregisterHostedEditorWindow (void* handle)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& r = registry ();
    r.windows.erase (handle);
    if (r.windows.empty ())
        r.keyHook = r.wheelHook = false;
}

bool isRegistered (void* handle)
{
    return registry ().windows.count (handle) > 0;
}

std::size_t registeredCount ()
{
    return registry ().windows.size ();
}

bool keyHookInstalled ()
{
    return registry ().keyHook;
}

bool wheelHookInstalled ()
{
    return registry ().wheelHook;
}

void setHostIsReaperForTests (bool reaper)
{
    registry ().reaperOverride = reaper;
}

} // namespace quirkstave::hostededitors
