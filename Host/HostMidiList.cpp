#include "HostMidiList.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sstream>

#include "HostArguments.h"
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

// One command line that turns a Standard MIDI File into the list --midi takes: midicsv writes
// its events as text, sorted by tick across the tracks so that every tempo change is met before
// the events it times; awk turns ticks into seconds and the channel messages into hexadecimal
// bytes (other events are left out).
std::string midiFileRecipe(const std::string& path)
{
    return "midicsv " + shellWord(path) +
           " | sort -s -t, -k2,2n | awk -F', *' 'BEGIN{q=5e5;n=split(\"Note_off_c Note_on_c Poly_aftertouch_c Control_c "
           "Program_c Channel_aftertouch_c Pitch_bend_c\",k,\" \");for(i=1;i<=n;i++)b[k[i]]=112+16*i}$3==\"Header\"{d=$6}"
           "$3==\"Tempo\"{s+=($2-t)*q/d/1e6;t=$2;q=$4}$3 in b{x=s+($2-t)*q/d/1e6;y=b[$3]+$4;if($3==\"Pitch_bend_c\")"
           "printf \"%.6f %02X %02X %02X\\n\",x,y,$5%128,int($5/128);else if(NF==5)printf \"%.6f %02X %02X\\n\",x,y,$5;"
           "else printf \"%.6f %02X %02X %02X\\n\",x,y,$5,$6}' > " +
           shellWord(siblingName(path, ".txt"));
}

// A variable-length quantity of a MIDI file at p (at most four bytes), p moved past it; false
// when the bytes end inside it.
bool readQuantity(const std::vector<char>& bytes, size_t end, size_t& p, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4 && p < end; ++i) {
        const auto b = static_cast<unsigned char>(bytes[p++]);
        value = (value << 7) | (b & 0x7Fu);
        if ((b & 0x80u) == 0)
            return true;
    }
    return false;
}

// Whether any track of a Standard MIDI File holds a channel message (a note, controller, program
// change, pressure or pitch bend): the only events a list can carry. Walks the chunks and, in
// each track, the meta and system-exclusive events before its first other event, as far as the
// bytes are whole.
bool holdsChannelMessage(const std::vector<char>& bytes)
{
    for (size_t chunk = 0; chunk + 8 <= bytes.size();) {
        uint32_t length = 0;
        for (size_t i = 4; i < 8; ++i)
            length = (length << 8) | static_cast<unsigned char>(bytes[chunk + i]);
        const size_t begin = chunk + 8, end = std::min(bytes.size(), begin + static_cast<size_t>(length));
        if (std::string(bytes.data() + chunk, 4) == "MTrk") {
            for (size_t p = begin; p < end;) {
                uint32_t skip = 0;
                if (!readQuantity(bytes, end, p, skip) || p >= end)
                    break;
                const auto status = static_cast<unsigned char>(bytes[p]);
                if (status == 0xFF) {  // a meta event: its type, then its length
                    p += 2;
                    if (p > end || !readQuantity(bytes, end, p, skip))
                        break;
                } else if (status == 0xF0 || status == 0xF7) {  // system exclusive
                    ++p;
                    if (!readQuantity(bytes, end, p, skip))
                        break;
                } else if (status >= 0x80 && status < 0xF0) {
                    return true;
                } else {
                    break;  // a data byte before any status, or a message no file holds
                }
                if (skip > end - p)
                    break;
                p += skip;
            }
        }
        chunk = begin + static_cast<size_t>(length);
        if (chunk < begin)
            break;
    }
    return false;
}

}  // namespace

bool readMidiList(const std::string& path, std::vector<TimedMidi>& list, std::string& error)
{
    std::vector<char> bytes;
    if (!readInputFile(path, "MIDI list", kMidiListFileLimit, bytes, error))
        return false;
    // A Standard MIDI File opens with its header chunk's tag.
    if (bytes.size() >= 4 && std::string(bytes.data(), 4) == "MThd") {
        if (!holdsChannelMessage(bytes))
            error = "'" + path + "' is a Standard MIDI File with no note, controller, program change, pressure or pitch "
                    "bend in it: there is nothing for --midi to send; leave --midi out";
        else
            error = "'" + path + "' is a Standard MIDI File, but --midi takes a text list of 'SECONDS STATUS DATA1 [DATA2]' "
                    "lines; make one with: " + midiFileRecipe(path);
        return false;
    }
    // A list saved by an editor that marks UTF-8 with a byte order mark reads as one without.
    const size_t mark = bytes.size() >= 3 && std::string(bytes.data(), 3) == "\xEF\xBB\xBF" ? 3 : 0;
    std::istringstream in(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(mark), bytes.end()));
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
        bool ok = *end == '\0' && entry.seconds >= 0.0 && entry.seconds <= kLatestEventSeconds &&
                  (fields.size() == 3 || fields.size() == 4);
        ok = ok && parseByte(fields[1], 0xFF, entry.packet.mData[0]) && entry.packet.mData[0] >= 0x80;
        ok = ok && parseByte(fields[2], 0x7F, entry.packet.mData[1]);
        if (ok && fields.size() == 4)
            ok = parseByte(fields[3], 0x7F, entry.packet.mData[2]);
        if (!ok) {
            error = path + ":" + std::to_string(number) +
                    ": expected 'SECONDS STATUS DATA1 [DATA2]': SECONDS 0 to " +
                    std::to_string(static_cast<long>(kLatestEventSeconds)) +
                    ", then hexadecimal bytes, STATUS 80 to FF and DATA 00 to 7F";
            return false;
        }
        entry.packet.mLength = static_cast<uint32_t>(fields.size() - 1);
        list.push_back(entry);
    }
    std::stable_sort(list.begin(), list.end(), [](const TimedMidi& a, const TimedMidi& b) { return a.seconds < b.seconds; });
    return true;
}

}  // namespace host
