#pragma once
// Fixtures of the state, preset, bank, Vedorave and controller-map tests: the library identity
// of this plug-in, a recorder of the notices shown, word helpers and a builder of state bodies.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTLib.h"
#include "UniClientFixture.h"
#include "corefoundation/CFNotice.h"

using Words = std::vector<uint32_t>;

inline uint32_t floatWord(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

inline uint32_t intWord(int i)
{
    return static_cast<uint32_t>(i);
}

// A length-prefixed string as the chunk format stores it.
inline void appendString(Words& words, const std::string& text)
{
    words.push_back(static_cast<uint32_t>(text.size()));
    std::vector<char> padded((text.size() + 3) / 4 * 4, 0);
    std::memcpy(padded.data(), text.data(), text.size());
    for (size_t i = 0; i < padded.size(); i += 4) {
        uint32_t w;
        std::memcpy(&w, padded.data() + i, 4);
        words.push_back(w);
    }
}

inline void writeWords(const std::string& path, const Words& words)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
}

inline Words readWords(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Words words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// The five header words of a chunk file (size patched by finish).
inline Words headerWords(unsigned int type = OTChunk::kTypePlain, int version = 16)
{
    return {0, intWord(version), floatWord(120.0f), floatWord(44100.0f), type};
}

inline Words& finish(Words& words)
{
    words[0] = static_cast<uint32_t>(words.size());
    return words;
}

// The plug-in object with this plug-in's library identity and every notice recorded.
class StateTest : public UniClientTest {
protected:
    void SetUp() override
    {
        OTLIB::setPresetVersion(16);
        OTLIB::setApplicationName("Plexima");
        CFNotice::setSink([this](const CFNoticeRequest& request) {
            notices.push_back(request.text);
            return CFNoticeAnswer::OK;
        });
        UniClientTest::SetUp();
    }
    void TearDown() override
    {
        UniClientTest::TearDown();
        CFNotice::setSink({});
    }

    static Words state(OTUniClient* p)
    {
        void* data = nullptr;
        const VstInt32 bytes = p->getChunk(&data);
        Words words(static_cast<size_t>(bytes) / 4);
        if (bytes > 0)
            std::memcpy(words.data(), data, static_cast<size_t>(bytes));
        return words;
    }
    Words state() { return state(plugin); }

    VstInt32 restore(Words words) { return plugin->setChunk(words.data(), static_cast<VstInt32>(words.size() * 4)); }

    // The eight slot records of a fresh state (behind the nine header words, before the 39
    // words of the fixed tail).
    Words slotRecords()
    {
        const Words s = state();
        return Words(s.begin() + 9, s.end() - 39);
    }

    // Header and body header of a state of content version cv.
    static Words bodyStart(int cv, int tag = 18467, int format = 1)
    {
        Words w = headerWords();
        w.insert(w.end(), {5, intWord(format), intWord(cv), intWord(tag)});
        return w;
    }

    // Sends one MIDI message and processes a block, so that it is carried out.
    void sendMidi(unsigned char status, unsigned char data1, unsigned char data2)
    {
        sendMidiMessage(plugin, status, data1, data2);
    }
    void learnController(int parameter, int controller)
    {
        plugin->setLearnTarget(parameter);
        sendMidi(0xB0, static_cast<unsigned char>(controller), 0);
    }

    std::vector<std::string> notices;
};
