/*
 * Keeps one process-wide atomic flag, false until noted otherwise, so any thread may ask.
 */
#include "settings/FirstRun.h"

#include <atomic>

namespace quirkstave
{

namespace
{
std::atomic<bool> settingsWereNew{false};
}

bool settingsFileWasNew () noexcept
{
    return settingsWereNew.load ();
}

void noteSettingsFileWasNew (bool wasNew) noexcept
{
    settingsWereNew = wasNew;
}

} // namespace quirkstave
