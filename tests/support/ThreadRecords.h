#pragma once

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace quirkstave::test
{

/** What the system records of one thread of this process (Linux): its processor time in clock
    ticks, how often it was switched out (each sleep after a wake counts once), its nice and its
    state ('S' while it sleeps; a busy machine may leave a thread that is about to sleep 'R' a while). */
struct ThreadRecord
{
    long ticks = 0, switches = 0;
    int nice = 0;
    char state = '?';
};

inline ThreadRecord recordOfThread (long tid)
{
    ThreadRecord r;
    const auto folder = "/proc/self/task/" + std::to_string (tid);
    std::ifstream stat (folder + "/stat");
    const std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char> ());
    const auto close = text.rfind (')');
    if (close == std::string::npos)
        return r;
    // The fields after the name, which is in parentheses and may hold spaces.
    std::istringstream rest (text.substr (close + 2));
    std::vector<std::string> fields;
    for (std::string f; rest >> f;)
        fields.push_back (f);
    if (! fields.empty ())
        r.state = fields[0][0];
    if (fields.size () > 16)
    {
        r.ticks = std::atol (fields[11].c_str ()) + std::atol (fields[12].c_str ()); // utime, stime
        r.nice = std::atoi (fields[16].c_str ());
    }
    std::ifstream status (folder + "/status");
    for (std::string line; std::getline (status, line);)
        if (line.find ("ctxt_switches:") != std::string::npos)
            r.switches += std::atol (line.c_str () + line.find (':') + 1);
    return r;
}

/** The ids of this process's threads now. */
inline std::vector<long> threadsOfThisProcess ()
{
    std::vector<long> ids;
    if (DIR* dir = opendir ("/proc/self/task"))
    {
        while (const dirent* entry = readdir (dir))
            if (entry->d_name[0] != '.')
                ids.push_back (std::atol (entry->d_name));
        closedir (dir);
    }
    return ids;
}

/** How many of this process's threads are named name now (the name a thread gives itself). */
inline int threadsNamed (const std::string& name)
{
    int count = 0;
    for (const long id : threadsOfThisProcess ())
    {
        std::ifstream comm ("/proc/self/task/" + std::to_string (id) + "/comm");
        std::string line;
        if (std::getline (comm, line) && line == name)
            ++count;
    }
    return count;
}

/** Every thread's record now, by id. */
inline std::map<long, ThreadRecord> recordsOfThisProcess ()
{
    std::map<long, ThreadRecord> records;
    for (const long id : threadsOfThisProcess ())
        records[id] = recordOfThread (id);
    return records;
}

/** How often the threads of before (but the one with id skip) were switched out since, those
    still alive: each wake-up of a thread that sleeps again counts once. */
inline long switchesSince (const std::map<long, ThreadRecord>& before, long skip)
{
    long total = 0;
    for (const auto& [id, then] : before)
        if (id != skip)
            if (const auto now = recordOfThread (id); now.switches >= then.switches)
                total += now.switches - then.switches;
    return total;
}

} // namespace quirkstave::test
