// plexima-host validate: a validation suite in the manner of the strict plug-in validators.
// Every case reports PASS or FAIL with its reason; any failure gives a non-zero exit.

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AudioUnitWrapper/StaticHandler2.h"
#include "HostArguments.h"
#include "HostCommands.h"
#include "HostDemo.h"
#include "HostSession.h"
#include "HostValidateSuite.h"
#include "UniClient/OTUniClient.h"
#include "corefoundation/CFHeldStops.h"
#include "corefoundation/CFNotice.h"
#include "corefoundation/CFUnfinishedFile.h"
#include "aax/AAX_CEffectGUI.h"
#include "aax/AAX_CEffectParameters.h"

namespace host {

namespace {

// The plug-in's whole state under test: slots switched to available engines and knobs up.
void audibleSetting(AAXHostInstance& instance, const std::vector<EngineEntry>& menu)
{
    applyDemoSetting(instance, menu);
}

// A home and a settings store of the run's own, in a fresh folder below $TMPDIR (else /tmp)
// that goes at the end. The cases save presets, and every instance its options and MIDI map,
// as the plug-in does in use; the plug-in finds its folders through the settings of its first
// use, which now lie below this folder, so that nothing of the user's is read or written. A stop
// takes the folder with it, whatever it holds by then.
class PrivateRoot {
public:
    // Makes nothing yet: make() creates the folder, so that a failure comes back with its reason.
    PrivateRoot() = default;
    // One owner only: a copy's destructor would remove the folder while the other object still
    // used it.
    PrivateRoot(const PrivateRoot&) = delete;
    PrivateRoot& operator=(const PrivateRoot&) = delete;
    // The folder itself is private to this process, so nothing in it can be swapped for a link
    // meanwhile; links the run made inside are removed, never followed.
    ~PrivateRoot()
    {
        // The overload with an error code reports a failed removal there instead of throwing, and
        // the destructor drops it.
        std::error_code error;
        if (!folder.empty())
            std::filesystem::remove_all(folder, error);
        // Disarmed after the removal, not before, so that a stop that comes while the tree is
        // being deleted still finds the folder armed.
        onStop.disarm();
    }

    // False with the system's reason when the folder cannot be made.
    bool make(std::string& why)
    {
        // An unset, empty or relative TMPDIR gives /tmp: the path goes into HOME and
        // XDG_CONFIG_HOME and must hold from any working directory.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = base && base[0] == '/' ? base : "/tmp";
        // mkdtemp writes the name it chose over the six X, so pattern is the real path once it
        // succeeds.
        pattern += "/plexima-validate-XXXXXX";
        // The stops wait until the new folder is armed for removal: none finds it unarmed.
        const sigset_t stops = CFHeldStops::stops();
        sigset_t before;
        // The earlier mask is kept in before, so that line by line the caller's own blocked
        // signals come back as they were.
        pthread_sigmask(SIG_BLOCK, &stops, &before);
        const bool made = mkdtemp(pattern.data()) != nullptr;
        // Taken at once, because armFolder and pthread_sigmask may change errno before the message
        // is built.
        const int reason = errno;
        if (made)
            onStop.armFolder(pattern);
        // A stop that came in between is delivered here, when the folder is already armed.
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (!made) {
            why = pattern + ": " + std::strerror(reason);
            return false;
        }
        // Set before the two subfolders are made: if one of them fails, the destructor still
        // removes what exists.
        folder = pattern;
        const std::string home = folder + "/home", config = folder + "/config";
        // The second mkdir is not tried after a failed first, so errno belongs to the one that
        // failed.
        if (mkdir(home.c_str(), 0700) != 0 || mkdir(config.c_str(), 0700) != 0) {
            why = folder + ": " + std::strerror(errno);
            return false;
        }
        // Both replace values already set. They must come before the plug-in's first use and
        // before the cases start threads, as setenv may not run beside a getenv in another thread.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        return true;
    }
    const std::string& path() const { return folder; }

private:
    // Empty until mkdtemp has succeeded; the destructor removes nothing while it is.
    std::string folder;
    CFUnfinishedFile onStop;
};

// An input signal of n samples on two channels with room for the output. The same seed gives the
// same signal, so a failing case can be repeated.
struct Stereo {
    std::vector<float> data[2];
    std::vector<float> result[2];
    explicit Stereo(size_t n, uint32_t seed = 1)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> level(-0.5f, 0.5f);
        // The second channel's sine runs at twice the first one's rate, so swapped channels would
        // differ. The level stays within 0.5 + 0.3 * 0.5 = 0.65. The result starts as zeros, so an
        // output that is never written does not match the input.
        for (int c = 0; c < 2; ++c) {
            data[c].resize(n);
            result[c].assign(n, 0.0f);
            for (size_t i = 0; i < n; ++i)
                data[c][i] = 0.5f * std::sin(0.01f * static_cast<float>(i) * static_cast<float>(c + 1)) + 0.3f * level(random);
        }
    }
};

// Takes the stream because --help prints to standard output, while wrongCommandLine is handed the
// function itself.
void validateUsage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: plexima-host validate [--strictness N] [--quick]\n"
                 "  one line per case with its category: plug-in information, programs, parameters,\n"
                 "  processing (every rate, block size and engine), automation (random and in\n"
                 "  sample-accurate sub-blocks), bypass, state (round trips, corrupt chunks), robustness\n"
                 "  (out-of-range and non-finite values), threads (states, parameters, instances),\n"
                 "  editor (the view opened, painted and closed, also while audio runs).\n"
                 "  --strictness N (1 to 10, default 10) runs the cases up to that level.\n"
                 "  --quick runs shorter signals.\n");
}

}  // namespace

// True for NaN, infinity and subnormal numbers, which slow many processors down. Zero of either
// sign passes: 0.0 is good, 1e-39 is bad because it lies below FLT_MIN (about 1.2e-38).
bool badSample(float v)
{
    return !std::isfinite(v) || (v != 0.0f && std::fabs(v) < FLT_MIN);
}

// Feeds a sine through the instance in blocks whose lengths repeat in turn, and stops at the first
// bad output sample with why set; on success why is left as it was. The list must not be empty, as
// it is the divisor of a modulus, and its lengths must be positive, or position would not advance.
// beforeCall may be empty; otherwise it runs on this thread ahead of each block with the block's
// number.
bool run(AAXHostInstance& instance, size_t total, const std::vector<int32_t>& lengths, std::string& why,
         const std::function<void(size_t)>& beforeCall)
{
    std::vector<float> in[2], out[2];
    // The buffers are sized once for the longest block, so nothing is allocated for them between
    // calls.
    int32_t longest = 1;
    for (int32_t n : lengths)
        longest = std::max(longest, n);
    for (int c = 0; c < 2; ++c) {
        in[c].assign(static_cast<size_t>(longest), 0.0f);
        out[c].assign(static_cast<size_t>(longest), 0.0f);
    }
    // position counts samples and carries the sine's phase across blocks; call counts blocks and
    // picks the next length.
    size_t position = 0, call = 0;
    while (position < total) {
        // The last block is not shortened, so a run can go past total: 1000 samples in blocks of
        // 256 take four calls and 1024 samples.
        const int32_t n = lengths[call % lengths.size()];
        for (int c = 0; c < 2; ++c)
            for (int32_t i = 0; i < n; ++i)
                in[c][static_cast<size_t>(i)] =
                    0.6f * std::sin(0.013f * static_cast<float>(position + static_cast<size_t>(i)) * static_cast<float>(c + 1));
        if (beforeCall)
            beforeCall(call);
        float* ip[2] = {in[0].data(), in[1].data()};
        float* op[2] = {out[0].data(), out[1].data()};
        instance.process(ip, op, n);
        // Both buffers are handed over, but just the channels the instance has are checked: a mono
        // one leaves out[1] unread here.
        for (int c = 0; c < instance.channels(); ++c) {
            for (int32_t i = 0; i < n; ++i) {
                if (badSample(out[c][static_cast<size_t>(i)])) {
                    // The index counts from the start of the run: in blocks of 256, sample 10 of
                    // the third block is reported as 512 + 10 = 522.
                    why = "sample " + std::to_string(position + static_cast<size_t>(i)) + " of channel " + std::to_string(c) +
                          " is " + std::to_string(out[c][static_cast<size_t>(i)]);
                    return false;
                }
            }
        }
        position += static_cast<size_t>(n);
        ++call;
    }
    return true;
}

// Runs the body at once on the calling thread, so bodies may capture the caller's locals by
// reference. A body returns its verdict and may fill why in both cases: a pass prints it too, as a
// note such as a size in bytes.
void ValidateSuite::check(const char* category, int level, const std::string& name,
                          const std::function<bool(std::string&)>& body)
{
    // With --strictness 4 a case of level 4 runs and one of level 5 is just counted as skipped,
    // with no line of its own.
    if (level > strictness) {
        ++skipped;
        return;
    }
    std::string why;
    const bool ok = body(why);
    if (ok)
        ++passed;
    else
        ++failed;
    std::printf("%s [%s] %s%s%s\n", ok ? "PASS" : "FAIL", category, name.c_str(), why.empty() ? "" : ": ", why.c_str());
    // Flushed per case, so that the finished lines are out even if a later case crashes the
    // process.
    std::fflush(stdout);
}

// Reads the options, sets up the private folder, the notice sink and the session in that order,
// then runs the cases one after another. Gives 0 when no case failed and 1 otherwise; a wrong
// command line returns what its helper gives.
int runValidate(int argc, char** argv)
{
    bool quick = false;
    long strictness = 10;
    // Starts at 0: argv holds the options without the command's name. They are taken in order, so
    // a wrong option before --help is reported, and of two --strictness values the later one
    // counts.
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            validateUsage(stdout);
            return 0;
        }
        if (option == "--quick") {
            quick = true;
        } else if (option != "--strictness") {
            return wrongCommandLine("validate", unknownOption("validate", option), validateUsage);
        } else if (i + 1 >= argc) {
            // Asked before the next branch moves i on, so that argv is not read past its last
            // entry.
            return wrongCommandLine("validate", "'--strictness' needs a value", validateUsage);
        } else if (!parseInteger(argv[++i], 1, 10, strictness)) {
            // By now i stands on the value, while option still holds the name, so the message can
            // give both.
            return wrongValue("validate", takesNot(option, "1 to 10", argv[i]));
        }
    }
    // Before the first instance reads its settings; it goes after the last instance is gone.
    PrivateRoot privateRoot;
    std::string why;
    if (!privateRoot.make(why)) {
        std::fprintf(stderr, "plexima-host validate: no private folder for the run: %s\n", why.c_str());
        return 1;
    }
    // Refused states and presets raise notices by the dozen here: the case lines report them.
    CFNotice::setSink([](const CFNoticeRequest&) { return CFNoticeAnswer::OK; });
    // Declared after privateRoot and so destroyed before it: the folder outlives the session.
    HostSession session;
    ValidateSuite suite(static_cast<int>(strictness));
    // Without a session no case can run, so this one FAIL line stands in place of the totals.
    if (!session.ok()) {
        std::printf("FAIL [plug-in information] description: %s\n", session.error().c_str());
        return 1;
    }
    const std::vector<EngineEntry> menu = effectMenu();
    // Signal length for the cases: at 44100 Hz 0.25 s is 11025 samples, and the quick 0.05 s is
    // 2205.
    const double seconds = quick ? 0.05 : 0.25;
    ValidateContext context{session, menu, seconds, quick, privateRoot.path()};

    suite.check("plug-in information", 1, "instantiate and destroy repeatedly", [&](std::string& why) {
        // Stereo and mono take turns. Each instance is destroyed at the end of its round, before
        // the next one is made.
        for (int round = 0; round < 6; ++round) {
            auto instance = session.makeInstance(round % 2 == 1, 44100.0f, 512);
            if (!instance) {
                why = session.error();
                return false;
            }
            // The editor case below expects the same count after the view has rebuilt the
            // parameters; the two numbers must change together.
            if (instance->parameters()->NumberOfParameters() != 253) {
                why = "the host sees " + std::to_string(instance->parameters()->NumberOfParameters()) + " parameters";
                return false;
            }
        }
        // No instance is alive at this point, so the registry must be empty. A reason of 0 entries
        // means that the count was right and the arrays were not freed.
        if (StaticHandler2::count() != 0 || !StaticHandler2::arraysFreed()) {
            why = "the registry keeps " + std::to_string(StaticHandler2::count()) + " entries";
            return false;
        }
        return true;
    });

    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f};
    // The largest block equals the 4096 the instances below are made for; 1, 7 and 31 are there as
    // lengths that are no multiple of a usual vector width.
    const int32_t blocks[] = {1, 7, 31, 64, 128, 256, 512, 1024, 4096};
    for (float rate : rates) {
        suite.check("processing", 3, "rate " + std::to_string(static_cast<int>(rate)) + " with every block size", [&](std::string& why) {
            // One instance per layout goes through all the block sizes in a row, so what its
            // engines hold carries over from one size to the next.
            for (bool monoTrack : {false, true}) {
                auto instance = session.makeInstance(monoTrack, rate, 4096);
                if (!instance) {
                    why = session.error();
                    return false;
                }
                audibleSetting(*instance, menu);
                const auto total = static_cast<size_t>(seconds * rate);
                for (int32_t block : blocks) {
                    // Blocks of one sample need a call for each sample, so they get an eighth of
                    // the signal: 1378 calls instead of 11025 at 44100 Hz.
                    const size_t length = block == 1 ? total / 8 : total;
                    if (!run(*instance, length, {block}, why)) {
                        // Puts the layout and block before run's own reason, as in "stereo, block
                        // 64: sample 522 of channel 0 is nan".
                        why = (monoTrack ? "mono, block " : "stereo, block ") + std::to_string(block) + ": " + why;
                        return false;
                    }
                }
                // Jumps between very short and full blocks within one run. At 44100 Hz and 0.25 s
                // this takes ten calls: one round of 9608 samples, then 1 and 4096 more, which
                // passes the 11025 asked for.
                if (!run(*instance, total, {1, 4096, 17, 333, 64, 2, 1000, 4095}, why)) {
                    why = "varying block lengths: " + why;
                    return false;
                }
            }
            return true;
        });
    }

    suite.check("automation", 5, "random automation of every parameter while processing", [&](std::string& why) {
        auto instance = session.makeInstance(false, 44100.0f, 512);
        if (!instance) {
            why = session.error();
            return false;
        }
        audibleSetting(*instance, menu);
        // A fixed seed, so each run changes the same parameters to the same values in the same
        // order.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        char id[16];
        // Eight times the usual length: 88200 samples at 0.25 s, which makes 332 blocks and 7968
        // parameter changes.
        const bool ok = run(*instance, static_cast<size_t>(44100 * seconds * 8), {256, 512, 31}, why, [&](size_t) {
            for (int k = 0; k < 24; ++k) {
                // Draws ids 0 to 251 as decimal text. An id may come up twice within one batch of
                // 24; it is then set twice.
                std::snprintf(id, sizeof(id), "%d", static_cast<int>(random() % 252));
                instance->setParameter(id, unit(random));
            }
            // Called once for the batch, after its last change and before the block that follows
            // is processed.
            instance->applyAutomation();
        });
        return ok;
    });

    suite.check("bypass", 3, "bypass is bit-exact", [&](std::string& why) {
        for (bool monoTrack : {false, true}) {
            auto instance = session.makeInstance(monoTrack, 48000.0f, 1024);
            if (!instance) {
                why = session.error();
                return false;
            }
            audibleSetting(*instance, menu);
            // Switched on before the first block, while the demo setting stays in place: the slots
            // are set up to change the sound, so a bypass that let them through would show.
            instance->setBypass(true);
            for (int32_t n : {1, 64, 1000, 1024}) {
                // The length is also the seed, so each length gets noise of its own, and the
                // result starts at zero again.
                Stereo s(static_cast<size_t>(n), static_cast<uint32_t>(n));
                float* in[2] = {s.data[0].data(), s.data[1].data()};
                float* out[2] = {s.result[0].data(), s.result[1].data()};
                instance->process(in, out, n);
                for (int c = 0; c < instance->channels(); ++c) {
                    // Compares bytes, not values: even -0.0 in place of 0.0 counts as a
                    // difference.
                    if (std::memcmp(s.data[c].data(), s.result[c].data(), sizeof(float) * static_cast<size_t>(n)) != 0) {
                        why = std::string(monoTrack ? "mono" : "stereo") + " output differs from input at block " + std::to_string(n);
                        return false;
                    }
                }
            }
        }
        return true;
    });

    suite.check("state", 4, "state saved, parameters scrambled, restored and saved again byte-identical", [&](std::string& why) {
        auto instance = session.makeInstance(false, 44100.0f, 512);
        if (!instance) {
            why = session.error();
            return false;
        }
        audibleSetting(*instance, menu);
        // Ten blocks of 441 samples go through first, so the state is saved from an instance that
        // has processed audio. A reason left in why is overwritten on each path below.
        run(*instance, 4410, {441}, why);
        std::vector<char> first, second;
        // An empty state is a failure even when the call reports success, as there would be
        // nothing to restore or compare.
        if (instance->saveState(first) != AAX_SUCCESS || first.empty()) {
            why = "no state";
            return false;
        }
        std::mt19937 random(3);
        char id[16];
        for (int i = 0; i < 252; ++i) {
            if (i == OTUniClient::kRandomize)
                continue;
            std::snprintf(id, sizeof(id), "%d", i);
            instance->setParameter(id, std::uniform_real_distribution<double>(0.0, 1.0)(random));
        }
        const AAX_Result loaded = instance->loadState(first);
        if (loaded != AAX_SUCCESS) {
            why = "the saved state was refused (" + std::to_string(loaded) + ")";
            return false;
        }
        // The result code needs no check of its own: first is not empty, so a save that leaves
        // second empty fails the comparison.
        instance->saveState(second);
        if (first != second) {
            // Finds the first differing byte. When one save is just the start of the other, this
            // is the shorter one's length: 100 and 104 bytes with equal beginnings give byte 100.
            size_t at = 0;
            while (at < first.size() && at < second.size() && first[at] == second[at])
                ++at;
            why = "the second save differs from byte " + std::to_string(at) + " (" + std::to_string(first.size()) + " and " +
                  std::to_string(second.size()) + " bytes)";
            return false;
        }
        why = std::to_string(first.size()) + " bytes";
        return true;
    });

    suite.check("threads", 9, "state saved from two threads while processing", [&](std::string& why) {
        auto instance = session.makeInstance(false, 44100.0f, 256);
        if (!instance) {
            why = session.error();
            return false;
        }
        audibleSetting(*instance, menu);
        run(*instance, 8192, {256}, why);
        std::vector<char> reference;
        // Saved before the threads start. The savers compare just its size, not its bytes.
        instance->saveState(reference);
        std::atomic<bool> stop{false};
        std::atomic<bool> badAudio{false};
        // Has a reason string of its own: why belongs to the main thread, and run writes to the
        // string it is given.
        std::thread audio([&] {
            std::string audioWhy;
            while (!stop.load())
                if (!run(*instance, 1024, {256}, audioWhy))
                    badAudio.store(true);
        });
        std::atomic<int> mismatches{0}, failures{0};
        // Run by two threads at once, 20 saves each, and each save goes into its own buffer; the
        // shared counters are atomic.
        auto saver = [&] {
            for (int i = 0; i < 20; ++i) {
                std::vector<char> bytes;
                if (instance->saveState(bytes) != AAX_SUCCESS)
                    failures.fetch_add(1);
                else if (bytes.size() != reference.size())
                    mismatches.fetch_add(1);
            }
        };
        std::thread a(saver), b(saver);
        // The savers are joined before stop is set, so the audio thread keeps processing until the
        // last save is done.
        a.join();
        b.join();
        stop.store(true);
        audio.join();
        if (failures.load() || mismatches.load() || badAudio.load()) {
            why = std::to_string(failures.load()) + " failed saves, " + std::to_string(mismatches.load()) + " of a wrong size" +
                  (badAudio.load() ? ", bad audio" : "");
            return false;
        }
        return true;
    });

    suite.check("state", 8, "corrupt and truncated chunks are refused without a crash", [&](std::string& why) {
        auto instance = session.makeInstance(false, 44100.0f, 512);
        if (!instance) {
            why = session.error();
            return false;
        }
        audibleSetting(*instance, menu);
        std::vector<char> good, after;
        instance->saveState(good);
        // Counts for the line of a pass: 6 cuts, 20 random chunks and the foreign header make 27
        // for a state longer than 40 bytes.
        int refused = 0;
        auto mustRefuse = [&](const std::vector<char>& bytes, const std::string& what) {
            if (instance->loadState(bytes) == AAX_SUCCESS) {
                why = what + " was accepted";
                return false;
            }
            ++refused;
            return true;
        };
        // The comparison with the full size also covers a very short state: for fewer than 4
        // bytes, size - 4 wraps to a huge number and is passed over.
        for (size_t length : {size_t{0}, size_t{3}, size_t{4}, size_t{20}, good.size() / 2, good.size() - 4})
            if (length < good.size() && !mustRefuse(std::vector<char>(good.begin(), good.begin() + static_cast<long>(length)),
                                                    "a chunk cut to " + std::to_string(length) + " bytes"))
                return false;
        std::mt19937 random(11);
        for (int round = 0; round < 20; ++round) {
            std::vector<char> garbage(static_cast<size_t>(random() % 4096 + 1));
            for (char& c : garbage)
                c = static_cast<char>(random());
            if (!mustRefuse(garbage, "random bytes"))
                return false;
        }
        // Bytes 0 to 15 and everything from 40 on stay as saved, so a refusal has to come from
        // what lies between.
        std::vector<char> wrongTag = good;
        for (size_t i = 16; i < 40 && i < wrongTag.size(); ++i)
            wrongTag[i] = static_cast<char>(0x5A);
        if (!mustRefuse(wrongTag, "a chunk with a foreign body header"))
            return false;
        // Flipped bytes inside the body: accepted or refused, never a crash, and loadable after.
        for (int round = 0; round < 20; ++round) {
            // A fresh copy each round, so damage does not add up: at most 8 bits differ from the
            // good state.
            std::vector<char> flipped = good;
            // Positions run from byte 40 to the last one, which needs a state longer than 40
            // bytes. Two flips may hit the same bit and cancel out.
            for (int k = 0; k < 8; ++k)
                flipped[40 + random() % (flipped.size() - 40)] ^= static_cast<char>(1 << (random() % 8));
            instance->loadState(flipped);
        }
        if (instance->loadState(good) != AAX_SUCCESS) {
            why = "the good state was refused after the corrupt ones";
            return false;
        }
        // Some damaged states may have been accepted, so the reloaded one must replace everything
        // they set: the bytes have to equal the first save.
        instance->saveState(after);
        if (after != good) {
            why = "the state after the corrupt loads differs";
            return false;
        }
        why = std::to_string(refused) + " refused";
        return true;
    });

    suite.check("threads", 9, "instances created and removed while others process", [&](std::string& why) {
        auto first = session.makeInstance(false, 44100.0f, 256);
        auto second = session.makeInstance(true, 44100.0f, 256);
        if (!first || !second) {
            why = session.error();
            return false;
        }
        audibleSetting(*first, menu);
        std::atomic<bool> stop{false}, bad{false};
        // One thread drives both instances in turn, with different block lengths. After a bad
        // block from the first, the second is left out for that turn.
        std::thread audio([&] {
            std::string audioWhy;
            while (!stop.load()) {
                if (!run(*first, 512, {256}, audioWhy) || !run(*second, 512, {128}, audioWhy))
                    bad.store(true);
            }
        });
        for (int round = 0; round < (quick ? 3 : 6); ++round) {
            // Each round's instance is made and destroyed while the audio thread goes on with the
            // other two. Its rate and block size differ from theirs.
            auto transient = session.makeInstance(round % 2 == 0, 48000.0f, 512);
            if (!transient) {
                why = session.error();
                // Leaves the loop, not the function: the audio thread must be joined first, as
                // destroying a joinable std::thread ends the process. The reason stays in why and
                // fails the case at its end.
                break;
            }
            // Kept apart from why, so that why is filled in this loop just when an instance could
            // not be made.
            std::string transientWhy;
            run(*transient, 2048, {512}, transientWhy);
        }
        stop.store(true);
        audio.join();
        if (bad.load()) {
            why = "bad audio from a processing instance";
            return false;
        }
        // The audio thread has ended but first and second are still alive, so exactly their two
        // entries must remain.
        if (StaticHandler2::count() != 2) {
            why = "the registry holds " + std::to_string(StaticHandler2::count()) + " entries, not 2";
            return false;
        }
        return why.empty();
    });

    suite.check("editor", 10, "editor view opened, woken and closed while processing", [&](std::string& why) {
        auto instance = session.makeInstance(false, 44100.0f, 256);
        if (!instance) {
            why = session.error();
            return false;
        }
        std::atomic<bool> stop{false}, bad{false};
        std::thread audio([&] {
            std::string audioWhy;
            while (!stop.load())
                if (!run(*instance, 512, {256}, audioWhy))
                    bad.store(true);
        });
        // Failures inside the loop are noted here instead of returned, so that the audio thread is
        // always stopped and joined.
        bool ok = true;
        for (int round = 0; round < 3 && ok; ++round) {
            AAX_CEffectGUI* view = instance->openView(nullptr);
            AAX_Point size;
            if (!view || view->GetViewSize(&size) != AAX_SUCCESS || size.vert <= 0.0f || size.horz <= 0.0f) {
                why = "the view gives no size";
                ok = false;
                break;
            }
            // A loaded state asks for a display update; the view's timer rebuilds the parameters.
            std::vector<char> state;
            // Saved and loaded on this thread while the audio thread keeps processing the same
            // instance.
            instance->saveState(state);
            instance->loadState(state);
            for (int tick = 0; tick < 5; ++tick)
                view->TimerWakeup();
            if (instance->parameters()->NumberOfParameters() != 253) {
                why = "the rebuild left " + std::to_string(instance->parameters()->NumberOfParameters()) + " parameters";
                ok = false;
            }
            // Also reached after a wrong parameter count; the loop then ends through ok.
            instance->closeView();
        }
        stop.store(true);
        audio.join();
        // Read after the join. Bad audio takes the place of a reason the view left in why.
        if (bad.load()) {
            why = "bad audio while the view was open";
            return false;
        }
        return ok;
    });

    // Both add to the same suite, so their cases obey the same strictness and count in the totals
    // below.
    addCategoryCases(suite, context);
    addEditorCases(suite, context);

    std::printf("%d passed, %d failed", suite.passed, suite.failed);
    if (suite.skipped > 0)
        std::printf(", %d above strictness %ld not run", suite.skipped, strictness);
    std::printf("\n");
    // Skipped cases do not make the run fail.
    return suite.failed == 0 ? 0 : 1;
}

}  // namespace host
