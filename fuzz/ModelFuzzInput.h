#pragma once
// One fuzz input against the block readers of the library's editable models: the first byte
// picks the reader (zone handler, float zone handler, step table, table stack in a read mode,
// button line, list line, envelope block, poly matrix, mono matrix, envelope file), the rest
// is the block. Every reader runs twice, reading and skipping, into models that already hold
// data, and each model is written back afterwards. Memory faults are the sanitizers' to find;
// the answer is false when a model broke a rule the readers promise.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "FuzzScratch.h"
#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTDynamicWriteChunk.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/models/OTBtnLine.h"
#include "OTLib/models/OTDataMatrixMonoFloat.h"
#include "OTLib/models/OTDataMatrixPolyFloat.h"
#include "OTLib/models/OTFlexEnvelope.h"
#include "OTLib/models/OTFloatZoneHandler.h"
#include "OTLib/models/OTListLine.h"
#include "OTLib/models/OTTableXY.h"

namespace modelfuzz {

constexpr int kReaders = 10;

using Words = std::vector<std::uint32_t>;

inline Words written(const std::function<void(OTChunk&)>& writer)
{
    OTDynamicWriteChunk chunk;
    writer(chunk);
    return chunk.getBuffer() ? Words(chunk.getBuffer(), chunk.getBuffer() + chunk.position) : Words();
}

inline std::vector<std::uint8_t> input(std::uint8_t selector, const Words& words)
{
    std::vector<std::uint8_t> bytes(1 + words.size() * 4);
    bytes[0] = selector;
    if (!words.empty())
        std::memcpy(bytes.data() + 1, words.data(), words.size() * 4);
    return bytes;
}

// Models holding data, so that a reader's additions and refusals show.
struct Models
{
    explicit Models(OTSystemInfo& sys)
        : zones(&sys, 0, false), floatZones(&sys, 0, false), table(sys, 8), stack(sys, 8, 0, false),
          btn(&sys, false), list(&sys, false), envelope(sys), poly(&sys, false), mono(&sys, false)
    {
        for (OTZoneHandler* h : {static_cast<OTZoneHandler*>(&zones), static_cast<OTZoneHandler*>(&floatZones)})
        {
            OTZone* zone = h->createZone(0);
            zone->setHiLoKey(20, 40);
            h->addZone(zone);
        }
        table.max = 4.0f;
        table.setValue(3ul, 2.5f);
        stack.setSizeY(3);
        stack.max = 2.0f;
        stack.setValue(1ul, 2ul, 1.5f);
        btn.init(6, 2);
        btn.max = 3.0f;
        btn.layers[1][2] = 2.0f;
        list.init(5, 1);
        list.max = 4.0f;
        envelope.beatLength = &beat;
        envelope.insertpoint(1200, 0.3f);
        poly.init(4, 3, 2, 5);
        poly.setValue(1, 1, 3);
        Words monoBlock = {81991464u, 1, 3, 1, 2, 4};
        OTChunk monoChunk(monoBlock.data(), static_cast<unsigned int>(monoBlock.size()), true);
        mono.read(monoChunk, false);
    }
    float beat = 150.0f;
    OTZoneHandler zones;
    OTFloatZoneHandler floatZones;
    OTTable table;
    OTTableXY stack;
    OTBtnLine btn;
    OTListLine list;
    OTFlexEnvelope envelope;
    OTDataMatrixPolyFloat poly;
    OTDataMatrixMonoFloat mono;
};

// The seed inputs, one or more per reader, written by the models' own writers.
inline std::vector<std::vector<std::uint8_t>> seeds()
{
    OTSystemInfo sys(1, nullptr, nullptr, nullptr);
    Models m(sys);
    std::vector<std::vector<std::uint8_t>> out;
    out.push_back(input(0, written([&](OTChunk& c) { m.zones.write(c); })));
    out.push_back(input(1, written([&](OTChunk& c) { m.floatZones.write(c); })));
    out.push_back(input(2, written([&](OTChunk& c) { m.table.write(c); })));
    for (std::uint8_t mode : {0, 1, 2})
        out.push_back(input(static_cast<std::uint8_t>(3 + kReaders * mode), written([&](OTChunk& c) { m.stack.write(c); })));
    out.push_back(input(4, written([&](OTChunk& c) { m.btn.write(c); })));
    out.push_back(input(5, written([&](OTChunk& c) { m.list.write(c); })));
    out.push_back(input(6, written([&](OTChunk& c) { m.envelope.savetochunk(c); })));
    out.push_back(input(7, written([&](OTChunk& c) { m.poly.write(c); })));
    m.mono.columns = 3;
    m.mono.layers = 2;
    out.push_back(input(8, written([&](OTChunk& c) { m.mono.write(c); })));
    Words file = {0, 16, 0, 0, OTChunk::kTypePlain};
    for (std::uint32_t w : written([&](OTChunk& c) { m.envelope.savetochunk(c); }))
        file.push_back(w);
    file[0] = static_cast<std::uint32_t>(file.size());
    out.push_back(input(9, file));
    return out;
}

// The envelope file reader goes through a real file.
inline bool loadEnvelopeFile(OTFlexEnvelope& envelope, const Words& words)
{
    // One scratch file per process, removed again when the process ends.
    struct ScratchFile
    {
        ScratchFile()
        {
            std::string pattern = fuzzScratchBase() + "/plexima-modelfuzz-XXXXXX";
            const int fd = mkstemp(pattern.data());
            if (fd >= 0)
                close(fd);
            path = pattern;
        }
        ~ScratchFile() { unlink(path.c_str()); }
        std::string path;
    };
    static const ScratchFile scratch;
    const std::string& path = scratch.path;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    if (!words.empty())
        std::fwrite(words.data(), 4, words.size(), file);
    std::fclose(file);
    return envelope.loadFromFile(path.c_str());
}

inline bool runInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return true;
    const std::uint8_t selector = data[0];
    Words words((size - 1) / 4);
    if (!words.empty())
        std::memcpy(words.data(), data + 1, words.size() * 4);

    OTSystemInfo sys(1, nullptr, nullptr, nullptr);
    Models m(sys);
    bool kept = true;
    for (bool skip : {false, true})
    {
        OTChunk chunk(words.empty() ? nullptr : words.data(), static_cast<unsigned int>(words.size()), true);
        chunk.measureOnly = false;
        switch (selector % kReaders)
        {
        case 0:
            m.zones.read(chunk, skip);
            break;
        case 1:
            m.floatZones.read(chunk, skip);
            for (unsigned long key = 0; key < 130; ++key)
                kept = kept && m.floatZones.getZoneIdxForKey(key) <= 128;
            break;
        case 2:
            m.table.read(chunk, skip);
            break;
        case 3:
            m.stack.readMode = (selector / kReaders) % 3;
            m.stack.read(chunk, skip);
            kept = kept && (m.stack.flags.load() & OTTable::kBusy) == 0 && m.stack.sizeY >= 1;
            break;
        case 4:
            m.btn.read(chunk, skip);
            break;
        case 5:
            m.list.read(chunk, skip);
            break;
        case 6:
            if (!skip)
                m.envelope.loadfromchunk(chunk);
            kept = kept && m.envelope.count >= 3 && m.envelope.count <= OTFlexEnvelope::kMaxPoints;
            break;
        case 7:
            m.poly.read(chunk, skip);
            break;
        case 8:
            m.mono.read(chunk, skip);
            break;
        default:
            if (!skip)
                loadEnvelopeFile(m.envelope, words);
            kept = kept && m.envelope.count >= 3 && m.envelope.count <= OTFlexEnvelope::kMaxPoints;
            break;
        }
        kept = kept && chunk.position <= words.size();
        chunk.takeBuffer();
    }
    // Whatever was read writes back in full.
    written([&](OTChunk& c) {
        m.zones.write(c);
        m.floatZones.write(c);
        m.table.write(c);
        m.stack.write(c);
        m.btn.write(c);
        m.list.write(c);
        m.envelope.savetochunk(c);
        m.poly.write(c);
        m.mono.write(c);
    });
    return kept;
}

}  // namespace modelfuzz
