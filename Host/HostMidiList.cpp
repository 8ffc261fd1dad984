#include "HostMidiList.h"

#include <algorithm>
#include <cerrno>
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

// The path as one word of a POSIX shell command.
std::string shellWord(const std::string& text)
{
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// The list's name for a MIDI file: its name with ".txt" for the extension it has.
std::string listNameFor(const std::string& path)
{
    const size_t slash = path.rfind('/'), dot = path.rfind('.');
    const bool extension = dot != std::string::npos && dot > (slash == std::string::npos ? 0 : slash + 1);
    const std::string list = (extension ? path.substr(0, dot) : path) + ".txt";
    // A MIDI file already named .txt is not written over while midicsv reads it.
    return list == path ? path + ".txt" : list;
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
           shellWord(listNameFor(path));
}

}  // namespace

bool readMidiList(const std::string& path, std::vector<TimedMidi>& list, std::string& error)
{
    std::vector<char> bytes;
    if (!readInputFile(path, "MIDI list", kMidiListFileLimit, bytes, error))
        return false;
    // A Standard MIDI File opens with its header chunk's tag.
    if (bytes.size() >= 4 && std::string(bytes.data(), 4) == "MThd") {
        error = "'" + path + "' is a Standard MIDI File, but --midi takes a text list of 'SECONDS STATUS DATA1 [DATA2]' "
                "lines; make one with: " + midiFileRecipe(path);
        return false;
    }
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
