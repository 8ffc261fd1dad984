/*
 * Looks up a home folder's path through one password database helper both methods share; neither
 * checks that the folder exists.
 */
#include "corefoundation/CFHomeDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

// The home folder the password database gives user; empty when it has none.
std::string homeOf(uid_t user)
{
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit: 16384 bytes double at most six times, to 1 MiB.
    while (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_dir)
        return found->pw_dir;
    return std::string();
}

}  // namespace

std::string CFHomeDirectory::path()
{
    const char* home = std::getenv("HOME");
    // Returned as it stands, so a relative HOME reaches the caller.
    if (home && *home)
        return home;
    return homeOf(getuid());
}

std::string CFHomeDirectory::ofEffectiveUser()
{
    return homeOf(geteuid());
}
