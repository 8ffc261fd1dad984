#include "HostMidiList.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "HostInputFile.h"

namespace host {

namespace {

bool parseByte(const std::string& text, unsigned long limit, unsigned char& out)
{
    if (text.empty() || text.size() > 2)
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (errno != 0 || *end != '\0' || v > limit)
        return false;
    out = static_cast<unsigned char>(v);
    return true;
}

}  // namespace

bool readMidiList(const std::string& path, std::vector<TimedMidi>& list, std::string& error)
{
    std::vector<char> bytes;
    if (!readInputFile(path, "MIDI list", kMidiListFileLimit, bytes, error))
        return false;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;)
            fields.push_back(w);
        if (fields.empty())
            continue;
        TimedMidi entry{};
        char* end = nullptr;
        entry.seconds = std::strtod(fields[0].c_str(), &end);
        bool ok = *end == '\0' && entry.seconds >= 0.0 && entry.seconds < 86400.0 && (fields.size() == 3 || fields.size() == 4);
        ok = ok && parseByte(fields[1], 0xFF, entry.packet.mData[0]) && entry.packet.mData[0] >= 0x80;
        ok = ok && parseByte(fields[2], 0x7F, entry.packet.mData[1]);
        if (ok && fields.size() == 4)
            ok = parseByte(fields[3], 0x7F, entry.packet.mData[2]);
        if (!ok) {
            error = path + ":" + std::to_string(number) +
                    ": expected 'SECONDS STATUS DATA1 [DATA2]': SECONDS 0 to 86400, then hexadecimal bytes, STATUS 80 to "
                    "FF and DATA 00 to 7F";
            return false;
        }
        entry.packet.mLength = static_cast<uint32_t>(fields.size() - 1);
        list.push_back(entry);
    }
    std::stable_sort(list.begin(), list.end(), [](const TimedMidi& a, const TimedMidi& b) { return a.seconds < b.seconds; });
    return true;
}

}  // namespace host
