// The validation categories of the strict public plug-in validators: plug-in information,
// programs, automatable parameters, every engine at every rate and block size,
// sample-accurate automation, non-releasing processing, hostile parameter values, and states
// and parameters from other threads while audio runs.

#include <algorithm>
#include <iterator>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "HostCommands.h"
#include "HostValidateSuite.h"
#include "OTLib/base/OTRegistry.h"
#include "UniClient/OTChunkBankManager.h"
#include "UniClient/OTUniClient.h"
#include "aax/AAXRecordingPropertyMap.h"
#include "aax/AAX_CEffectParameters.h"
#include "aax/AAX_IParameter.h"

namespace host {

namespace {

// The parameter count that automatableParameters holds the host's list to, and the bound for the
// loops over plug-in indexes. Valid indexes run from 0 to kParameters - 1.
constexpr int kParameters = OTUniClient::kNumParams;

// The host side addresses a parameter by its index written in decimal, so idOf(0) and the literal
// "0" used elsewhere name the same parameter. automatableParameters relies on this form when it
// parses identifiers back into indexes.
std::string idOf(int index)
{
    return std::to_string(index);
}

// The plug-in's own setter, as a host of the plug-in protocol calls it (no host-side clamping).
void setDirect(OTUniClient& plugin, int index, float value)
{
    // The call goes through the function pointer in the AEffect structure, which takes the effect
    // itself as its first argument. The value is passed on as it is, so hostileValues can hand
    // over NaN or -1 this way.
    AEffect* effect = plugin.getAeffect();
    effect->setParameter(effect, index, value);
}

// Sets slot 0 to an engine with its knob up and the slot fully wet.
bool playEngine(AAXHostInstance& instance, const EngineEntry& engine)
{
    OTUniClient* plugin = HostSession::pluginOf(instance);
    if (!plugin)
        return false;
    // The slot switch takes the types up to 23; the later menu types go through the slot, as
    // the editor's menu does.
    const bool switched = engine.type <= 23 ? plugin->setCustomVariableInt(0, static_cast<int>(engine.type))
                                            : plugin->getSlot(0).allocNewFX(engine.type, false);
    // Nothing but the engine has been touched at this point, so a caller that gets false may go on
    // with another engine. everyEngine collects such names, while backgroundStateLoads and
    // nonReleasing simply try the next menu entry.
    if (!switched)
        return false;
    // Set after the switch, on the engine now in the slot. With the slot fully wet, the output
    // that run judges is not masked by the dry signal.
    instance.setParameter(idOf(OTUniClient::kSlotParamBase + KnobEngine::kDryWet).c_str(), 1.0);
    instance.setParameter("0", 0.6);
    return true;
}

// A new instance and its plug-in object; null with the reason when it cannot be made.
std::unique_ptr<AAXHostInstance> makeInstance(ValidateContext& context, bool monoTrack, float rate, int32_t maxBuffer,
                                              OTUniClient*& plugin, std::string& why)
{
    // The host object stays with the caller, while plugin is only a raw pointer obtained from it.
    // One test on plugin covers both failures, since it is null when the instance is null as well
    // as when the instance has no plug-in object. The instance is then dropped too, so callers
    // need to test the returned pointer alone.
    auto instance = context.session.makeInstance(monoTrack, rate, maxBuffer);
    plugin = instance ? HostSession::pluginOf(*instance) : nullptr;
    if (!plugin) {
        why = context.session.error();
        instance.reset();
    }
    return instance;
}

// Runs audio on a thread of its own until stopped; bad output is remembered.
class AudioThread {
public:
    explicit AudioThread(AAXHostInstance& instance)
        : worker([this, &instance] {
              // The text is local to the thread and is dropped; only the flag crosses over, so no
              // string is shared between threads. The stop flag is read between runs of 1024
              // samples, so finish waits for the current run to end.
              std::string why;
              while (!stop.load())
                  if (!run(instance, 1024, {256}, why))
                      bad.store(true);
          })
    {
    }
    // Covers the paths that return early. An AudioThread is declared after the instance it plays,
    // so it is destroyed first and the thread is joined while the instance still exists.
    ~AudioThread() { finish(); }
    // Stops the thread; true when every block was clean.
    bool finish()
    {
        stop.store(true);
        // finish may run twice, once by the test and once by the destructor. The second call finds
        // nothing to join and just reads the flag again.
        if (worker.joinable())
            worker.join();
        return !bad.load();
    }

private:
    // Both flags must stay declared above worker. Members are initialized in order of declaration,
    // and the thread starts reading them as soon as worker is constructed.
    std::atomic<bool> stop{false};
    std::atomic<bool> bad{false};
    std::thread worker;
};

// Makes a stereo and a mono instance, asks the stereo one for its texts and numbers, and compares
// both with the components in the effect's description. On success why carries a summary of what
// was found, not an error.
bool pluginInformation(ValidateContext& context, std::string& why)
{
    auto stereo = context.session.makeInstance(false, 44100.0f, 512);
    auto mono = context.session.makeInstance(true, 44100.0f, 512);
    OTUniClient* plugin = stereo ? HostSession::pluginOf(*stereo) : nullptr;
    if (!plugin || !mono) {
        why = context.session.error();
        return false;
    }
    char name[256] = {}, vendor[256] = {}, product[256] = {};
    // Each getter must report success and also leave a text. The buffers start zeroed, so a getter
    // that succeeds without writing is caught by the empty first character.
    if (!plugin->getEffectName(name) || !plugin->getVendorString(vendor) || !plugin->getProductString(product) ||
        !*name || !*vendor || !*product) {
        why = "name, vendor or product missing";
        return false;
    }
    const AEffect* effect = plugin->getAeffect();
    const VstInt32 version = plugin->getVendorVersion();
    if (version <= 0 || effect->uniqueID == 0) {
        why = "version " + std::to_string(version) + ", unique id " + std::to_string(effect->uniqueID);
        return false;
    }
    if (stereo->channels() != 2 || mono->channels() != 1) {
        why = "the stereo and mono components give " + std::to_string(stereo->channels()) + " and " +
              std::to_string(mono->channels()) + " channels";
        return false;
    }
    const AAXRecordingEffectDescriptor* description = context.session.effectDescriptor();
    std::vector<AAX_CPropertyValue> ids, stems;
    for (const AAXRecordingComponentDescriptor* component : description->components()) {
        AAX_CPropertyValue id = 0, stem = 0;
        component->procedureProperty(AAX_eProperty_PlugInID_Native, &id);
        component->procedureProperty(AAX_eProperty_InputStemFormat, &stem);
        ids.push_back(id);
        stems.push_back(stem);
    }
    // The size is tested first, because the later terms index elements 0 and 1 and would read past
    // the end of a shorter list. A property that is not written stays 0, so a component without a
    // native id fails here as well.
    if (ids.size() != 2 || ids[0] == ids[1] || stems[0] == stems[1] || ids[0] == 0 || ids[1] == 0) {
        why = "the description holds " + std::to_string(ids.size()) + " components, not two with their own ids and layouts";
        return false;
    }
    const VstInt32 latency = effect->initialDelay;
    const VstInt32 tail = plugin->getGetTailSize();
    if (latency < 0 || tail < 0) {
        why = "latency " + std::to_string(latency) + ", tail " + std::to_string(tail);
        return false;
    }
    why = std::string("\"") + name + "\" by \"" + vendor + "\" version " + std::to_string(version) + ", id " +
          std::to_string(effect->uniqueID) + ", mono and stereo, latency " + std::to_string(latency) + ", tail " +
          std::to_string(tail);
    return true;
}

// Three programs saved by the plug-in itself into a bank that answers program changes, in the
// preset folder of the run's private settings.
bool programs(ValidateContext& context, std::string& why)
{
    OTUniClient* plugin = nullptr;
    auto instance = makeInstance(context, false, 44100.0f, 256, plugin, why);
    if (!instance)
        return false;
    if (plugin->getAeffect()->numPrograms <= 0) {
        why = "no programs announced";
        return false;
    }
    char root[OTRegistry::kTextCapacity] = {};
    if (!OTRegistry("Plexima", nullptr).getkeyvalue("presetpath0", root) || !*root) {
        why = "no preset folder";
        return false;
    }
    std::string folder = root;
    if (folder.back() != '/')
        folder += '/';
    // The bank is made and removed again: only ever below the run's own folder.
    const std::string& own = context.privateRoot;
    // The prefix is compared with a "/" added, so with a private root "/tmp/run1" a folder below
    // "/tmp/run10" does not pass. The "/../" test stops a path that begins correctly but climbs
    // out again. Both must hold before anything is created, since cleanUp later removes the bank
    // folder with all it contains.
    if (own.empty() || folder.rfind(own + "/", 0) != 0 || folder.find("/../") != std::string::npos) {
        why = "the preset folder " + folder + " is not the run's own";
        return false;
    }
    // Named without a trailing "/", its removal takes a link itself, never what it leads to.
    const std::string bankFolder = folder + "MIDI PROGRAMS";
    folder = bankFolder + "/";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const char* names[] = {"Validate A", "Validate B", "Validate C"};
    for (int p = 0; p < 3; ++p) {
        // The master dry/wet marks each program: 0.2, 0.5 and 0.8 for programs 0, 1 and 2. The
        // switching and MIDI parts below recognize the loaded program by this value.
        instance->setParameter(idOf(OTUniClient::kDryWet).c_str(), 0.2 + 0.3 * p);
        plugin->save((folder + names[p] + ".otpg").c_str(), -1, "otpg", nullptr, nullptr);
    }
    // The files were written after the plug-in was made, so the banks are read again before the
    // new one is looked up.
    plugin->rescanBankManager();
    // Forward past a bank's last program is the next bank's first: walk to the saved bank.
    OTChunkBankManager* banks = plugin->getBankManager();
    // Stays -1 when there is no bank manager. The walk below is then skipped and found becomes
    // false, so the case fails with its normal message.
    const int bank = banks ? banks->getMidiProgramBank() : -1;
    for (int step = 0; step < 130 && bank >= 0 && plugin->getCurrentBank() != static_cast<uint64_t>(bank); ++step)
        plugin->setProgram(std::max(plugin->getNumPresets(), 1));
    char first[256] = {};
    plugin->getProgramNameIndexed(0, 0, first);
    // The bank number alone is not enough: the first program must also carry the name saved above,
    // so that another bank in that place is not taken for this one.
    const bool found = bank >= 0 && plugin->getCurrentBank() == static_cast<uint64_t>(bank) && std::strcmp(first, names[0]) == 0;
    // Takes the error code overload, so a failed removal does not throw. From here on each way out
    // of the function has to call it, or the bank would stay in the preset folder.
    auto cleanUp = [&] { std::filesystem::remove_all(bankFolder, error); };
    if (!found || plugin->getNumPresets() != 3) {
        why = "the saved bank holds " + std::to_string(found ? plugin->getNumPresets() : 0) + " programs, not 3";
        cleanUp();
        return false;
    }
    for (int p = 0; p < 3; ++p) {
        char text[256] = {};
        plugin->getProgramNameIndexed(0, p, text);
        if (std::strcmp(text, names[p]) != 0) {
            why = "program " + std::to_string(p) + " is named \"" + text + "\"";
            cleanUp();
            return false;
        }
    }
    bool ok = true;
    {
        // Lives in a block of its own, so the thread is joined before the MIDI part below calls
        // run on the same instance. Two threads must not process it at once.
        AudioThread audio(*instance);
        for (int round = 0; round < 2 && ok; ++round)
            for (int p : {1, 2, 0}) {
                // The order 1, 2, 0 over two rounds means that each switch after the first goes to
                // a different program than the one before. Program 1 must bring the dry/wet to
                // 0.5, program 2 to 0.8 and program 0 to 0.2, within 0.0001.
                plugin->setProgram(p);
                const float mix = plugin->getParameter(OTUniClient::kDryWet);
                if (plugin->getProgram() != p || std::fabs(mix - (0.2f + 0.3f * static_cast<float>(p))) > 1e-4f) {
                    why = "program " + std::to_string(p) + " set the dry/wet to " + std::to_string(mix);
                    ok = false;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        // finish stands first in the condition so that the thread is stopped even when a switch
        // has already failed; the earlier reason in why is then kept.
        if (!audio.finish() && ok) {
            why = "bad audio while switching programs";
            ok = false;
        }
    }
    if (ok) {
        // Program change 2 on the MIDI input, with the user's option to follow them on; the
        // plug-in's timer loads it.
        const bool ignored = plugin->options.ignorePrgChange.exchange(false);
        // exchange hands back the previous setting, which is stored again after the message has
        // been handled.
        AAX_CMidiPacket change;
        change.mLength = 2;
        // 0xC0 is the status byte of a program change on the first MIDI channel, followed by one
        // data byte, hence the length of 2. Program numbers count from 0 here, so 2 means the
        // third program, whose dry/wet is 0.8.
        change.mData[0] = 0xC0;
        change.mData[1] = 2;
        instance->midiIn().set(&change, 1);
        std::string audioWhy;
        ok = run(*instance, 256, {256}, audioWhy);
        instance->midiIn().clear();
        // Called directly in place of the timer, after the audio run has taken in the packet. The
        // result can therefore be read on the next lines without waiting.
        plugin->runMidiProgramChange();
        plugin->options.ignorePrgChange.store(ignored);
        const float mix = plugin->getParameter(OTUniClient::kDryWet);
        if (!ok || std::fabs(mix - 0.8f) > 1e-4f) {
            why = ok ? "after program change 2 the dry/wet is " + std::to_string(mix) : audioWhy;
            ok = false;
        }
    }
    cleanUp();
    if (ok)
        why = "3 programs named, switched while processing and by MIDI program change";
    return ok;
}

// Walks the host's parameter list and, for each entry with a numeric identifier, checks the host's
// view (name, default, value text) and the plug-in's own texts. The final count shows whether an
// index is missing from the list or too many are in it.
bool automatableParameters(ValidateContext& context, std::string& why)
{
    OTUniClient* plugin = nullptr;
    auto instance = makeInstance(context, false, 44100.0f, 512, plugin, why);
    if (!instance)
        return false;
    AAX_CEffectParameters* parameters = instance->parameters();
    int hosted = 0;
    for (int32_t i = 0; i < parameters->NumberOfParameters(); ++i) {
        const AAX_IParameter* p = parameters->GetParameter(i);
        char* end = nullptr;
        // The plug-in is asked by this parsed index and not by the list position i, because the
        // list also holds an entry that is no plug-in parameter and the two can differ. strtol
        // stops at the first character that is no digit, so "12" is consumed whole while a word
        // leaves end on a letter.
        const long index = std::strtol(p->Identifier(), &end, 10);
        if (!*p->Identifier() || *end != '\0')
            continue;  // the master bypass
        ++hosted;
        const double fallback = p->GetNormalizedDefaultValue();
        // The range is written as a negated test so that a NaN default fails too: each comparison
        // with NaN is false.
        if (!p->Automatable() || !*p->Name() || !(fallback >= 0.0 && fallback <= 1.0)) {
            why = "parameter " + std::to_string(index) + " (\"" + p->Name() + "\") is not automatable with a name and a default in 0..1";
            return false;
        }
        for (float value : {0.0f, 0.5f, 1.0f}) {
            char text[64] = {};
            plugin->getParameterDisplayByValue(static_cast<VstInt32>(index), value, text);
            // The buffer holds 63 characters and the terminator. A text that fills it counts as a
            // failure, since it may have been cut or have run over.
            if (!*text || std::strlen(text) >= sizeof(text) - 1) {
                why = "parameter " + std::to_string(index) + " has no text for " + std::to_string(value);
                return false;
            }
        }
        std::string shown;
        if (!p->GetValueString(&shown) || shown.empty()) {
            why = "the host shows no value for parameter " + std::to_string(index);
            return false;
        }
    }
    if (hosted != kParameters) {
        why = std::to_string(hosted) + " automatable parameters, not " + std::to_string(kParameters);
        return false;
    }
    why = std::to_string(hosted) + " named, defaults in 0..1, texts for 0, 0.5 and 1 (the parameters take no typed text, so none is tried)";
    return true;
}

// Every engine of the menu at every block size from 1 to 4096, for the given seconds of audio
// per block size (every block at least twice). A plain run gives block size 1 an eighth of
// that; a swept run gives it all and turns the knob from 0 to 1 over each run in a hundred
// steps, as a user turns it while the music plays, so that every block size meets the engine's
// whole range and not one setting.
bool everyEngine(ValidateContext& context, float rate, double seconds, bool swept, std::string& why)
{
    OTUniClient* plugin = nullptr;
    auto instance = makeInstance(context, false, rate, 4096, plugin, why);
    if (!instance)
        return false;
    // The largest entry equals the maximum buffer given to makeInstance above; a larger block here
    // needs a larger maximum there. 31 stands for sizes that are no power of two.
    const int32_t blocks[] = {1, 31, 64, 128, 256, 512, 1024, 4096};
    const auto stretch = static_cast<size_t>(rate * seconds);
    const std::string knob = idOf(0);
    int engines = 0;
    size_t samples = 0;
    std::string missing;
    for (const EngineEntry& engine : context.menu) {
        if (!playEngine(*instance, engine)) {
            // An engine that cannot be started does not end the loop. The others are still played,
            // and the names gathered here fail the case at the end.
            missing += (missing.empty() ? "" : ", ") + engine.name;
            continue;
        }
        samples = 0;
        for (int32_t block : blocks) {
            // At 44100 Hz and 0.01 seconds the stretch is 441 samples: block 1 gets 55 of them in
            // a plain run, block 64 gets 441, and block 4096 gets 8192, which is two whole blocks.
            const size_t length = block == 1 && !swept ? stretch / 8 : std::max(stretch, static_cast<size_t>(block) * 2);
            size_t nextStep = 0;
            // Turns the call number into a sample position and moves the knob once a hundredth of
            // the length has gone by. With 48000 samples and block 1 that is every 480 calls; with
            // block 1024 each call is already further than 480 samples, so the knob moves on every
            // one.
            const auto sweep = [&](size_t call) {
                const size_t position = call * static_cast<size_t>(block);
                if (position < nextStep)
                    return;
                instance->setParameter(knob.c_str(), std::min(1.0, static_cast<double>(position) / static_cast<double>(length)));
                nextStep = position + length / 100;
            };
            if (!run(*instance, length, {block}, why, swept ? std::function<void(size_t)>(sweep) : nullptr)) {
                // run has put its reason into why; the engine and block size are added in front so
                // that the failing combination can be repeated.
                why = engine.name + ", block " + std::to_string(block) + ": " + why;
                return false;
            }
            samples += length;
        }
        ++engines;
    }
    why = std::to_string(engines) + " engines" + (swept ? ", " + std::to_string(samples) + " samples each" : "");
    if (!missing.empty()) {
        why = "no engine for " + missing;
        return false;
    }
    return true;
}

// One parameter of each kind changes before every 32-sample call, as sample-accurate automation
// reaches a plug-in cut into sub-blocks.
bool subBlockAutomation(ValidateContext& context, std::string& why)
{
    OTUniClient* plugin = nullptr;
    auto instance = makeInstance(context, false, 48000.0f, 512, plugin, why);
    if (!instance)
        return false;
    const int slot = OTUniClient::kSlotParamBase;
    struct Kind {
        const char* name;
        int index;
        bool twoState = false;
    };
    // The index says where the value goes, twoState how it is drawn. A switch gets only 0 or 1,
    // since a value in between could not be expected to read back unchanged.
    const Kind kinds[] = {
        {"slot knob", 0},
        {"Vedorave", OTUniClient::kVedorave},
        {"master dry/wet", OTUniClient::kDryWet},
        {"engine parameter", slot + KnobEngine::kParam2},
        {"slot dry/wet", slot + KnobEngine::kDryWet},
        {"slot bypass switch", slot + KnobEngine::kBypass, true},
        {"knob amount", slot + KnobEngine::kParam1KnobAmt},
        {"LFO rate", slot + KnobEngine::kLfoRate},
        {"envelope follower", slot + KnobEngine::kEfAmount},
        {"effect gain", OTUniClient::kFxGainBase},
    };
    for (const EngineEntry& engine : context.menu)
        if (engine.name == "Filter")
            playEngine(*instance, engine);
    // The fixed seed gives the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const Kind& kind : kinds) {
        double value = 0.0;
        std::string what = kind.name;
        // In a full run 0.2 seconds are 9600 samples, or 300 calls of 32; a quick run makes 75.
        const bool ok = run(*instance, static_cast<size_t>(48000 * (context.quick ? 0.05 : 0.2)), {32}, why, [&](size_t call) {
            // Compares what the plug-in holds now with the value set before the previous call, so
            // the first call has nothing to check. what serves as message and as flag: once it
            // differs from the kind's name, the text is not added again and the test after the run
            // fails.
            if (call > 0 && std::fabs(plugin->getParameter(kind.index) - static_cast<float>(value)) > 1e-6f && what == kind.name)
                what += " did not arrive at its sub-block";
            value = kind.twoState ? std::round(unit(random)) : std::round(unit(random) * 1000.0) / 1000.0;
            instance->setParameter(idOf(kind.index).c_str(), value);
        });
        if (!ok || what != kind.name) {
            why = what + (ok ? "" : ": " + why);
            return false;
        }
    }
    why = std::to_string(std::size(kinds)) + " parameter kinds";
    return true;
}

// Rate and block size change as some hosts do it: on a running instance, never released.
bool nonReleasing(ValidateContext& context, std::string& why)
{
    OTUniClient* plugin = nullptr;
    auto instance = makeInstance(context, false, 44100.0f, 1024, plugin, why);
    if (!instance)
        return false;
    // Limits the search to one engine: the first of the two in menu order that really starts ends
    // it.
    int played = 0;
    for (const EngineEntry& engine : context.menu)
        if (played < 1 && (engine.name == "Pattern Delay" || engine.name == "Reverb"))
            played += playEngine(*instance, engine) ? 1 : 0;
    // The rates go up and down and return to the first one, so buffers sized for one rate are met
    // by both longer and shorter needs on the same instance.
    for (float rate : {44100.0f, 96000.0f, 48000.0f, 192000.0f, 22050.0f, 44100.0f}) {
        plugin->setSampleRate(rate);
        plugin->setBlockSize(rate > 50000.0f ? 1024 : 256);
        // The length follows the rate, so each step lasts the same time: 4410 samples at 44100 Hz
        // and 19200 at 192000 Hz in a full run.
        if (!run(*instance, static_cast<size_t>(rate * (context.quick ? 0.02 : 0.1)), {64, 256, 1000}, why)) {
            why = "at " + std::to_string(static_cast<int>(rate)) + " Hz: " + why;
            return false;
        }
    }
    return true;
}

// Every parameter set to random values, among them -1, 2, NaN and the infinities, through the
// host and straight through the plug-in protocol.
bool hostileValues(ValidateContext& context, std::string& why)
{
    OTUniClient* plugin = nullptr;
    auto instance = makeInstance(context, false, 44100.0f, 512, plugin, why);
    if (!instance)
        return false;
    const float specials[] = {-1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1e30f, -0.0f, 1.0f};
    std::mt19937 random(9);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < (context.quick ? 4 : 12); ++round) {
        for (int i = 0; i < kParameters; ++i) {
            if (i == OTUniClient::kRandomize)
                continue;
            // About one value in three is a special one, the others lie in 0..1. Ordinary and
            // broken values therefore meet in the same set of parameters.
            const float value = random() % 3 == 0 ? specials[random() % std::size(specials)] : unit(random);
            // Even rounds take the plug-in's own setter and odd rounds the host's, so even the
            // quick run of 4 rounds uses each route twice.
            if (round % 2 == 0)
                setDirect(*plugin, i, value);
            else
                instance->setParameter(idOf(i).c_str(), static_cast<double>(value));
        }
        if (!run(*instance, 4096, {512, 31}, why)) {
            why = "round " + std::to_string(round) + ": " + why;
            return false;
        }
        for (int i = 0; i < kParameters; ++i) {
            const float held = plugin->getParameter(i);
            // Written as a negated range test, so a stored NaN is caught as well as a value
            // outside 0..1. The loop also reads the index that the setting loop leaves out.
            if (!(held >= 0.0f && held <= 1.0f)) {
                why = "parameter " + std::to_string(i) + " holds " + std::to_string(held);
                return false;
            }
        }
    }
    return true;
}

// Saves two different states, loads them in turn on one thread while another moves the Vedorave
// and a third plays audio, then compares the state held at the end byte for byte with the last one
// loaded.
bool backgroundStateLoads(ValidateContext& context, std::string& why)
{
    OTUniClient* plugin = nullptr;
    auto instance = makeInstance(context, false, 44100.0f, 256, plugin, why);
    if (!instance)
        return false;
    // The two states differ in engine and in knob. For s = 0 the loop stops after the first engine
    // that starts; for s = 1 it goes on to the second, which stays in the slot. The knob is 0.3 in
    // one and 0.7 in the other.
    std::vector<char> states[2];
    for (int s = 0; s < 2; ++s) {
        int played = 0;
        for (const EngineEntry& engine : context.menu)
            if (played <= s)
                played += playEngine(*instance, engine) ? 1 : 0;
        instance->setParameter("0", 0.3 + 0.4 * s);
        if (instance->saveState(states[s]) != AAX_SUCCESS) {
            why = "no state to load";
            return false;
        }
    }
    AudioThread audio(*instance);
    const int loads = context.quick ? 6 : 20;
    std::atomic<int> refused{0};
    std::atomic<bool> loading{true};
    // The host automates the Vedorave fader meanwhile: its morph must never meet a half
    // loaded state.
    std::thread fader([&] {
        for (int i = 0; loading.load(); ++i)
            instance->setParameter(idOf(OTUniClient::kVedorave).c_str(), static_cast<double>(i % 101) / 100.0);
    });
    std::thread loader([&] {
        // Leaves the last load to the main thread. With 20 loads this thread does 0 to 18 and ends
        // on states[0], so the final load of states[1] is a real change and not a repeat.
        for (int i = 0; i < loads - 1; ++i)
            if (instance->loadState(states[i % 2]) != AAX_SUCCESS)
                refused.fetch_add(1);
        loading.store(false);
    });
    // The loader is joined first because it clears loading, the flag that ends the fader's loop.
    loader.join();
    fader.join();
    // The last load after the fader stopped, so that the state it leaves can be compared.
    if (instance->loadState(states[(loads - 1) % 2]) != AAX_SUCCESS)
        refused.fetch_add(1);
    // Audio is stopped before the state is saved, so nothing is processing while it is written and
    // compared.
    const bool clean = audio.finish();
    std::vector<char> after;
    instance->saveState(after);
    const std::vector<char>& last = states[(loads - 1) % 2];
    if (refused.load() || !clean || after != last) {
        why = std::to_string(refused.load()) + " loads refused" + (clean ? "" : ", bad audio") +
              (after == last ? "" : ", the last state loaded is not the state held");
        return false;
    }
    return true;
}

// Three threads set parameters as fast as they can while a fourth plays. The values left at the
// end depend on how the threads interleave, so only the audio is judged.
bool parametersFromThreeThreads(ValidateContext& context, std::string& why)
{
    OTUniClient* plugin = nullptr;
    auto instance = makeInstance(context, false, 44100.0f, 256, plugin, why);
    if (!instance)
        return false;
    for (const EngineEntry& engine : context.menu)
        if (engine.name == "Phaser")
            playEngine(*instance, engine);
    AudioThread audio(*instance);
    auto setter = [&](unsigned int seed, bool host) {
        std::mt19937 random(seed);
        for (int i = 0; i < (context.quick ? 500 : 3000); ++i) {
            // Every other set goes to slot 1's parameters, which all three threads share, and
            // now and then its knob switches it off or on.
            int index = i % 2 ? static_cast<int>(random() % kParameters)
                              : OTUniClient::kSlotParamBase + static_cast<int>(random() % KnobEngine::kNumSlotParams);
            // The excluded index is turned into 0, the knob, and so is each 97th step, starting
            // with the first.
            if (index == OTUniClient::kRandomize || i % 97 == 0)
                index = 0;
            const float value = static_cast<float>(random() % 1001) / 1000.0f;
            if (host)
                instance->setParameter(idOf(index).c_str(), static_cast<double>(value));
            else
                setDirect(*plugin, index, value);
        }
    };
    // Each thread has its own seed and so its own sequence. Two use the plug-in's setter and one
    // the host's, so both routes run against each other.
    std::thread a(setter, 1u, false), b(setter, 2u, true), c(setter, 3u, false);
    a.join();
    b.join();
    c.join();
    if (!audio.finish()) {
        why = "bad audio while three threads set parameters";
        return false;
    }
    return true;
}

}  // namespace

// Registers the cases in the order in which they are listed. The bodies capture by reference,
// including the loop variable rate, so check has to run a body before it returns; a suite that
// kept them for later would have to capture rate by value.
void addCategoryCases(ValidateSuite& suite, ValidateContext& context)
{
    suite.check("plug-in information", 1, "name, vendor, version, unique id, channel layouts, latency and tail",
                [&](std::string& why) { return pluginInformation(context, why); });
    suite.check("parameters", 2, "every automatable parameter: name, default, texts",
                [&](std::string& why) { return automatableParameters(context, why); });
    suite.check("programs", 2, "count, names, switching while processing, program change by MIDI",
                [&](std::string& why) { return programs(context, why); });
    for (float rate : {44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f})
        suite.check("processing", 6, "every engine of the menu at " + std::to_string(static_cast<int>(rate)) + " Hz, blocks 1 to 4096",
                    [&](std::string& why) { return everyEngine(context, rate, context.quick ? 0.005 : 0.01, false, why); });
    // A full run gives each engine 48000 samples at each of the 8 block sizes, 384000 in all; a
    // quick one works with a tenth of a second per block size.
    suite.check("processing", 10, "every engine of the menu for a second at each block size from 1 to 4096 at 48000 Hz, its knob swept",
                [&](std::string& why) { return everyEngine(context, 48000.0f, context.quick ? 0.1 : 1.0, true, why); });
    suite.check("processing", 7, "non-releasing: rate and block size changed on a running instance",
                [&](std::string& why) { return nonReleasing(context, why); });
    suite.check("automation", 7, "sample-accurate automation in 32-sample sub-blocks of every parameter kind",
                [&](std::string& why) { return subBlockAutomation(context, why); });
    suite.check("robustness", 8, "every parameter at random values with -1, 2, NaN and infinity",
                [&](std::string& why) { return hostileValues(context, why); });
    suite.check("threads", 9, "state loaded on a background thread while audio runs and the host moves the Vedorave",
                [&](std::string& why) { return backgroundStateLoads(context, why); });
    suite.check("threads", 9, "parameters set from three threads at once, one slot's by all three, while audio runs",
                [&](std::string& why) { return parametersFromThreeThreads(context, why); });
}

// Hands validateEditor a callback, so that the editor cases are written without knowing the suite
// and each one is still entered under "editor".
void addEditorCases(ValidateSuite& suite, ValidateContext& context)
{
    validateEditor(context.session, [&](const std::string& name, const std::function<bool(std::string&)>& body) {
        suite.check("editor", 6, name, body);
    });
}

}  // namespace host
