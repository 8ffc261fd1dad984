/*
 * Makes both directions of the plug-in protocol observable. Calls into the effect or its editor
 * become text lines in a log, and calls out to the host become HostCall records. The effect
 * derives from OTPluginBase and replaces only the operations at the end of the path, so the
 * dispatcher and host wrappers being exercised are the library's own. Answers are fixed, and many
 * are unusual numbers, so a test can see whether a result was passed on. Tests compare the log
 * lines literally, so changing their wording breaks expectations elsewhere. A RecordingHost must
 * be alive whenever its callback is used.
 */
#pragma once
// Test doubles of the plug-in protocol tests: an effect that records which operation the
// dispatcher reached, an editor that records its calls, and a host callback that records
// every call and answers from a table.

#include <map>
#include <string>
#include <vector>

#include "OTLib/plugin/OTPluginBase.h"

// One recorded call. The effect comes last here although the callback receives it first, and the
// callback fills the fields by position, so the order of the members matters.
struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    void* ptr;
    float opt;
    AEffect* effect;
};

// One host per test: the callback is a plain function, so it reaches the host through a global.
struct RecordingHost {
    std::vector<HostCall> calls;
    // Answers by opcode, to be filled in before the call under test. An opcode without an entry is
    // answered with 0.
    std::map<VstInt32, VstIntPtr> answers;
    // Null whenever no host is alive, and the callback does not check for that.
    static inline RecordingHost* current = nullptr;
    static VstIntPtr callback(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
    {
        current->calls.push_back({opcode, index, value, ptr, opt, e});
        // Looked up with find because operator[] would add an entry for each opcode asked about.
        auto it = current->answers.find(opcode);
        return it == current->answers.end() ? 0 : it->second;
    }
    // A second host would take over the callback, and destroying either of them would leave it
    // without a target, so hosts must not overlap.
    RecordingHost() { current = this; }
    ~RecordingHost() { current = nullptr; }
};

struct RecordingEditor : AEffEditor {
    // Refers to the test's own vector, so entries can be read without going through the editor.
    // The vector must exist for as long as the editor is called.
    std::vector<std::string>& log;
    // Result of every method here that returns bool; a test can set it to false to play an editor
    // that refuses.
    bool answer = true;
    explicit RecordingEditor(std::vector<std::string>& log) : log(log) {}
    bool getRect(ERect** rect) override
    {
        // Static because the caller keeps a pointer to it after this method returns. The order is
        // top, left, bottom, right, so the width is 739 and the height 511.
        static ERect r{0, 0, 511, 739};
        *rect = &r;
        log.push_back("getRect");
        return answer;
    }
    bool open(void* parent, void* second) override
    {
        // The log text differs when a second argument is given, so a test notices if one arrives
        // unexpectedly.
        log.push_back(second == nullptr ? "open" : "open(second)");
        return answer;
    }
    void close() override { log.push_back("close"); }
    void idle() override { log.push_back("idle"); }
    void draw(ERect*) override { log.push_back("draw"); }
    VstInt32 mouse(VstInt32 x, VstIntPtr y) override
    {
        log.push_back("mouse " + std::to_string(x) + " " + std::to_string(y));
        // Neither 0 nor 1, so an answer reduced to a truth value would be noticed.
        return 7;
    }
    VstInt32 key(VstIntPtr k) override
    {
        log.push_back("key " + std::to_string(k));
        return 5;
    }
    bool onKeyDown(VstKeyCode& k) override
    {
        // All three key fields are logged in decimal, which exposes how the dispatcher split its
        // arguments into them.
        log.push_back("keyDown " + std::to_string(k.character) + " " + std::to_string(k.virt) + " " +
                      std::to_string(k.modifier));
        return answer;
    }
    bool onKeyUp(VstKeyCode& k) override
    {
        log.push_back("keyUp " + std::to_string(k.character) + " " + std::to_string(k.virt) + " " +
                      std::to_string(k.modifier));
        return answer;
    }
    bool setKnobMode(VstInt32 mode) override
    {
        log.push_back("knobMode " + std::to_string(mode));
        return answer;
    }
};

// An effect on the library's bases that logs the operations the dispatcher reaches.
struct RecordingEffect : OTPluginBase {
    std::vector<std::string> log;
    // 16 programs, 8 parameters and no editor timer. The program count decides which effSetProgram
    // values are accepted, so the dispatcher table depends on it. Without an argument the effect
    // has no host.
    explicit RecordingEffect(audioMasterCallback host = nullptr) : OTPluginBase(host, 16, 8, false) {}
    void note(const std::string& s) { log.push_back(s); }

    void processReplacing(float**, float**, VstInt32) override { note("processReplacing"); }
    void open() override { note("open"); }
    void close() override { note("close"); }
    void suspend() override { note("suspend"); }
    void resume() override { note("resume"); }
    void setSampleRate(float sr) override
    {
        // Converted to int so that 48000.0f is logged as "48000" without decimals.
        note("setSampleRate " + std::to_string(static_cast<int>(sr)));
        // Passed on after logging, as block size and program are below, so the base class keeps
        // its state up to date.
        AudioEffectX::setSampleRate(sr);
    }
    void setBlockSize(VstInt32 bs) override
    {
        note("setBlockSize " + std::to_string(bs));
        AudioEffectX::setBlockSize(bs);
    }
    void setProgram(VstInt32 p) override
    {
        note("setProgram " + std::to_string(p));
        AudioEffectX::setProgram(p);
    }
    void setProgramName(char*) override { note("setProgramName"); }
    void getProgramName(char*) override { note("getProgramName"); }
    void getParameterLabel(VstInt32 i, char*) override { note("getParameterLabel " + std::to_string(i)); }
    void getParameterDisplay(VstInt32 i, char*) override { note("getParameterDisplay " + std::to_string(i)); }
    void getParameterName(VstInt32 i, char*) override { note("getParameterName " + std::to_string(i)); }
    VstInt32 getChunk(void** data, bool isPreset) override
    {
        note(std::string("getChunk ") + (isPreset ? "preset" : "bank"));
        // Only the size is answered; data is left untouched, so a caller must not read a chunk
        // through it.
        return 1234;
    }
    VstInt32 setChunk(void*, VstInt32 size, bool isPreset) override
    {
        note("setChunk " + std::to_string(size) + (isPreset ? " preset" : " bank"));
        return 3;
    }
    VstInt32 processEvents(VstEvents*) override
    {
        note("processEvents");
        return 1;
    }
    bool canParameterBeAutomated(VstInt32 i) override
    {
        note("canParameterBeAutomated " + std::to_string(i));
        return true;
    }
    bool string2parameter(VstInt32 i, char*) override
    {
        note("string2parameter " + std::to_string(i));
        return true;
    }
    bool getProgramNameIndexed(VstInt32 c, VstInt32 i, char*) override
    {
        // Logs its first argument before the second, which lets the table check the order in which
        // the dispatcher passes them.
        note("getProgramNameIndexed " + std::to_string(c) + " " + std::to_string(i));
        return true;
    }
    VstInt32 getPlugCategory() override
    {
        note("getPlugCategory");
        return 1;
    }
    bool setBypass(bool b) override
    {
        note(std::string("setBypass ") + (b ? "on" : "off"));
        return true;
    }
    bool getEffectName(char*) override
    {
        note("getEffectName");
        return true;
    }
    VstInt32 getVendorVersion() override
    {
        note("getVendorVersion");
        return 1700;
    }
    VstIntPtr vendorSpecific(VstInt32 a, VstIntPtr b, void*, float) override
    {
        note("vendorSpecific " + std::to_string(a) + " " + std::to_string(b));
        // Needs more than 32 bits, so a narrowed result would come back as 0.
        return VstIntPtr(1) << 40;
    }
    VstInt32 canDo(char* t) override
    {
        note(std::string("canDo ") + t);
        // Negative, as is the -2 of getMidiProgramName, to check that the sign survives the
        // conversion to VstIntPtr.
        return -1;
    }
    VstInt32 getGetTailSize() override
    {
        note("getGetTailSize");
        return 0;
    }
    bool getParameterProperties(VstInt32 i, VstParameterProperties*) override
    {
        note("getParameterProperties " + std::to_string(i));
        return true;
    }
    VstInt32 getMidiProgramName(VstInt32 i, MidiProgramName*) override
    {
        note("getMidiProgramName " + std::to_string(i));
        return -2;
    }
    VstInt32 startProcess() override
    {
        note("startProcess");
        return 1;
    }
    VstInt32 getNumMidiInputChannels() override
    {
        note("getNumMidiInputChannels");
        return 1;
    }
    VstInt32 getNumMidiOutputChannels() override
    {
        note("getNumMidiOutputChannels");
        return 16;
    }
};
