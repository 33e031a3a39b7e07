#pragma once

namespace quirkstave
{

/** True when "settings.json" did not exist when the process's settings were opened: this is the
    program's first run for this user. Not stored. Any thread. */
bool settingsFileWasNew () noexcept;
/** Set by the settings record when it opens a file that is not there (and by tests). */
void noteSettingsFileWasNew (bool wasNew) noexcept;

} // namespace quirkstave
