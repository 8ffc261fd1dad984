#pragma once
// Names no open reaches a file through, put where the program looks for one: a socket, as a
// program listening there leaves it, and a loop of two links.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace testsupport {

// A socket at path. It is bound through a descriptor of its folder, so that a path longer than a
// socket address holds serves too; the socket is closed again and its name stays.
inline bool makeSocketNode(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int descriptor = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const std::string via = "/proc/self/fd/" + std::to_string(descriptor) + "/" + path.substr(slash + 1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool made = false;
    if (via.size() < sizeof(address.sun_path)) {
        std::memcpy(address.sun_path, via.c_str(), via.size() + 1);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        made = socket >= 0 && ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        if (socket >= 0)
            ::close(socket);
    }
    ::close(descriptor);
    return made;
}

// path -> partner -> path, both names in path's folder; a partner left from before is replaced.
inline bool makeLinkLoop(const std::string& path, const std::string& partner)
{
    const std::size_t slash = path.rfind('/');
    const std::string partnerPath = slash == std::string::npos ? partner : path.substr(0, slash + 1) + partner;
    ::unlink(partnerPath.c_str());
    return ::symlink(partner.c_str(), path.c_str()) == 0 &&
           ::symlink(path.substr(slash + 1).c_str(), partnerPath.c_str()) == 0;
}

}  // namespace testsupport
