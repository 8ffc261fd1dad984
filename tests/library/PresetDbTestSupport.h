#pragma once
// Test support of the preset database and program list suites: chunk words written by hand,
// preset files, and an independent reader of both file kinds in python3's struct module,
// written from the file tables alone.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "AudioTestFiles.h"
#include "base/ChunkTestSupport.h"
#include "OTLib/base/OTChunk.h"

namespace presetdbtest {

using Words = std::vector<unsigned int>;

// A text as the chunk format stores it: length word, bytes, zero padding to whole words.
inline void text(Words& w, const std::string& t)
{
    w.push_back(static_cast<unsigned int>(t.size()));
    for (std::size_t i = 0; i < t.size(); i += 4) {
        unsigned int word = 0;
        for (std::size_t k = 0; k < 4 && i + k < t.size(); ++k)
            word |= static_cast<unsigned int>(static_cast<unsigned char>(t[i + k])) << (8 * k);
        w.push_back(word);
    }
}

// The five header words of a file of n words in all.
inline Words header(unsigned int words, unsigned int type = OTChunk::kTypePlain)
{
    return {words, 16, kTempo120, kRate44100, type};
}

inline Words readWords(const std::string& path)
{
    const auto bytes = readFileBytes(path);
    Words w(bytes.size() / 4);
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 | static_cast<unsigned int>(bytes[4 * i + 3]) << 24;
    return w;
}

inline void writeWords(const std::string& path, const Words& w)
{
    writeFileBytes(path, wordBytes(w));
}

// A preset file: header (size patched), an optional description block, and a body.
inline Words presetFile(const Words& body, const Words& description = {})
{
    Words w = header(0, description.empty() ? OTChunk::kTypePlain : OTChunk::kTypeWithDescription);
    w.insert(w.end(), description.begin(), description.end());
    w.insert(w.end(), body.begin(), body.end());
    w[0] = static_cast<unsigned int>(w.size());
    return w;
}

constexpr const char* kReader = R"PY(
import struct, sys
kind, path = sys.argv[1], sys.argv[2]
d = open(path, 'rb').read()
p = 0
def word():
    global p
    v = struct.unpack_from('<i', d, p)[0]; p += 4; return v
def text():
    global p
    n = word(); b = d[p:p + n]; p += (n + 3) // 4 * 4; return b.decode('latin-1')
size, version = word(), word()
tempo, rate = struct.unpack_from('<ff', d, p); p += 8
out = ['header %d %d %g %g %d bytes %d' % (size, version, tempo, rate, word(), len(d))]
if kind == 'db':
    out.append('first %d' % word())
    while True:
        m = word()
        if m == 646464353:
            out.append('end'); break
        t = [text() for _ in range(7)]
        out.append('record %d %s %d' % (m, '|'.join(t), word()))
else:
    out.append('version %d name %s' % (word(), text()))
    for k in range(128):
        if word() == 1:
            name = text(); n = word()
            ws = struct.unpack_from('<%dI' % n, d, p); p += 4 * n
            out.append('slot %d %s %d %s' % (k, name, n, ' '.join(map(str, ws))))
out.append('rest %d' % (len(d) - p))
print('\n'.join(out))
)PY";

// The python reader's lines for a file ("db" or "list"); a test failure when python3 is missing,
// fails or prints nothing.
inline std::vector<std::string> pythonRead(const std::string& folder, const char* kind, const std::string& file)
{
    const std::string script = folder + "/reader.py";
    const std::string out = folder + "/reader.out";
    std::ofstream(script) << kReader;
    return audiotest::toolOutputLines({"python3", script, kind, file}, out);
}

}  // namespace presetdbtest
