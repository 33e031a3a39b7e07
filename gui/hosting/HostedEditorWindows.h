#pragma once

#include <cstddef>

namespace quirkstave
{

/** The process-wide list of native windows that hold hosted plug-in editors, and the two input
    hooks that deliver keys and wheel turns to the plug-in's child window under them. X11 routes
    the wheel to the window under the pointer and the embedding carries keys itself, so the hooks
    here only say whether they would be installed; the list is kept for what reads it (reports,
    the focus checks). Message thread. */
namespace hostededitors
{
/** Adds a window (null: nothing); the first one "installs" the hooks: the key hook not in Reaper. */
void registerHostedEditorWindow (void* handle);
/** Removes the window; the last one "removes" both hooks. */
void unregisterHostedEditorWindow (void* handle);
bool isRegistered (void* handle);
std::size_t registeredCount ();
bool keyHookInstalled ();
bool wheelHookInstalled ();
/** Tests stand in for the host's kind (true: Reaper). */
void setHostIsReaperForTests (bool reaper);
} // namespace hostededitors

} // namespace quirkstave
