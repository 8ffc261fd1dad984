#pragma once
// Helpers of the NKS tests: a byte-image builder for hand-computed msgpack data and an
// independent msgpack reader (Debian's python3-msgpack) that turns packed bytes into JSON.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

using Bytes = std::vector<unsigned char>;

struct ByteImage {
    Bytes bytes;
    ByteImage& raw(std::initializer_list<int> list)
    {
        for (int b : list)
            bytes.push_back(static_cast<unsigned char>(b));
        return *this;
    }
    // A fixstr (up to 31 characters).
    ByteImage& str(const std::string& s)
    {
        bytes.push_back(static_cast<unsigned char>(0xA0 | s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    ByteImage& filler() { return raw({0x82}).str("autoname").raw({0xC3}).str("vflag").raw({0xC2}); }
};

// The JSON text python3-msgpack decodes the bytes to (the whole input must be one object), or
// nothing when no python3 with msgpack is available. A decoding failure gives "error".
inline std::optional<std::string> decodeWithPython(const Bytes& bytes, const std::string& folder)
{
    const std::string in = folder + "/packed.bin";
    const std::string out = folder + "/decoded.json";
    {
        std::ofstream file(in, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static const char* script =
        "import sys, json\n"
        "try:\n"
        "    import msgpack\n"
        "except ImportError:\n"
        "    sys.exit(3)\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "obj = msgpack.unpackb(data, raw=False, strict_map_key=False)\n"
        "open(sys.argv[2], 'w').write(json.dumps(obj, separators=(',', ':')))\n";
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        std::vector<std::string> args{python, "-c", script, in, out};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, python, nullptr, nullptr, argv.data(), environ) != 0)
            continue;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return std::string("error");
        if (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 127)
            continue;  // this python has no msgpack
        if (WEXITSTATUS(status) != 0)
            return std::string("error");
        std::ifstream result(out);
        return std::string(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
    }
    return std::nullopt;
}
