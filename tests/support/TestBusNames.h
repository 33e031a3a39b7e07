#pragma once

#include <string>

namespace quirkstave::test
{

/** The prefix a test process gives its voice buses, so that runs never meet another's buses or a
    user's: the pid and the first number after it that no live process has claimed. The claim is a
    local socket of that name, held for the life of the process by it and by every child it forks,
    since those keep its names; so a later process given the same pid cannot take the names while
    a child left behind still holds buses under them. Once per process, before any bus opens.
    Message thread. */
std::string claimBusNamePrefix ();

} // namespace quirkstave::test
