#pragma once

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace quirkstave
{

/** The user's home folder as an absolute path without a trailing slash, or empty when it is
    unusable: HOME set to nothing, to a relative path (which would resolve against the working
    folder) or to "/" (every user folder would land in the filesystem root). An unset HOME falls
    back to the account's entry. Any thread. */
inline std::string usableHomePath ()
{
    const char* home = std::getenv ("HOME");
    if (home == nullptr)
        if (const auto* account = ::getpwuid (::getuid ()); account != nullptr)
            home = account->pw_dir;
    if (home == nullptr || home[0] != '/')
        return {};
    std::string path (home);
    while (path.size () > 1 && path.back () == '/')
        path.pop_back ();
    return path == "/" ? std::string () : path;
}

} // namespace quirkstave
