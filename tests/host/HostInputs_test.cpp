// plexima-host run as a user would run it, with every file option pointing at a folder, a
// missing file, an empty file, a file of the wrong kind, a device without end: one line on
// stderr and exit status 1. A WAV file cut short renders with a one-line warning naming what
// was read and promised; an empty file name is refused as a missing file is. A wrong option or
// value is named in one line with exit status 2, before the usage where the command line is
// wrong as a whole, in every command; the master
// bypass passes the input through bit for bit but for its non-finite samples. Every output
// that replaces its file once complete (render's OUT and --save-state, the atomic writer behind
// the preferences and states) follows symbolic links and writes into a FIFO or a device
// without putting a regular file in its place. A user's first slips: the one file named that
// exists is not overwritten by the demo, an output named for another audio format is refused, a
// wrong value names what its option takes, samples beyond full scale and options that did
// nothing are said, a display that does not answer and a damaged WAV header are named. The next
// ones: a MIDI list and --set both take any time of a day, its end included; a Standard MIDI File
// is named with the command that turns it into a list; input samples the render silences are
// counted; progress goes to a terminal only; the demo stays below full scale; a MIDI event with
// nothing learned changes the samples only of the engines the README names as acting once a
// sub-block. And after them: a file of three channels, of a rate out of range or of a format
// libsndfile does not know is answered with a way to convert it; a MIDI file with nothing to send
// says so; a list saved on Windows is taken; the levels said are the louder channel's, of the
// samples as rendered, the output's as its file holds them; the same render writes the same bytes;
// a MIDI message takes effect in the file written on the sample the render's calls give it.
// What plexima-host says: describe --effect names a slot's parameters as the effect page does
// and reads them at the values the engine starts with; each file that sets the slots is followed
// by the slots it starts, their knobs as they play once the --set values at 0 s are in; an engine
// name the shell split is named with the quotes it needs.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/effects/createFX.h"
#include "corefoundation/CFAtomicFile.h"
#include "host/HostProgramTest.h"
#include "uniclient/UniClientFixture.h"

namespace {

namespace fs = std::filesystem;

using hosttest::Outcome;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void putWord(std::string& to, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        to.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The header of a 16-bit stereo WAV announcing `frames` frames; the channel count and the rate
// as given (a damaged header), the other fields those of a stereo file at 44100 Hz.
std::string wavHeader(uint32_t frames, uint32_t channels = 2, uint32_t rate = 44100)
{
    std::string w = "RIFF";
    putWord(w, 36 + frames * 4, 4);
    w += "WAVEfmt ";
    putWord(w, 16, 4);
    putWord(w, 1, 2);       // PCM
    putWord(w, channels, 2);
    putWord(w, rate, 4);
    putWord(w, 44100 * 4, 4);
    putWord(w, 4, 2);       // block align
    putWord(w, 16, 2);      // bits
    w += "data";
    putWord(w, frames * 4, 4);
    return w;
}

// A 16-bit stereo WAV whose header announces `promised` frames and which holds `held`.
std::string wavBytes(uint32_t promised, uint32_t held)
{
    std::string w = wavHeader(promised);
    for (uint32_t i = 0; i < held * 2; ++i)
        putWord(w, static_cast<uint32_t>((i * 97) % 2000), 2);
    return w;
}

class HostInputs : public hosttest::HostProgramTest {
protected:
    // A state of a fresh plug-in with the controller learnt for the parameter.
    void writeLearntState(const std::string& name, int parameter, int controller)
    {
        IsolatedSettings settings;
        OTUniClient plugin(TestHost::callback, false);
        plugin.setLearnTarget(parameter);
        sendMidiMessage(&plugin, 0xB0, static_cast<unsigned char>(controller), 0);
        ASSERT_EQ(plugin.getControllerLearnList(controller).size(), 1);
        void* chunk = nullptr;
        const VstInt32 size = plugin.getChunk(&chunk);
        ASSERT_GT(size, 0);
        write(name, std::string(static_cast<const char*>(chunk), static_cast<size_t>(size)));
    }
    // A parameter's value in a saved state (NaN when the plug-in refuses the state).
    float savedParameter(const std::string& name, int parameter)
    {
        IsolatedSettings settings;
        OTUniClient saved(TestHost::callback, false);
        std::ifstream in(path(name), std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (saved.setChunk(bytes.data(), static_cast<VstInt32>(bytes.size())) != 1) {
            ADD_FAILURE() << "the plug-in refused the state " << name;
            return std::numeric_limits<float>::quiet_NaN();
        }
        return saved.getParameter(parameter);
    }

    void SetUp() override
    {
        HostProgramTest::SetUp();
        fs::create_directories(root + "/folder");
        write("empty", "");
        write("text.txt", "not a file of any kind the host reads\n");
        write("good.wav", wavBytes(2205, 2205));
        write("cut.wav", wavBytes(4410, 1000));
        write("short.otpg", std::string(10, '\x01'));
        // A preset header of the plug-in's own type, format and tag whose size word (5) is
        // below the ten words of the plug-in's header.
        std::string header;
        for (uint32_t word : {5u, 1u, 0x42F00000u, 0x472C4400u, 26101977u, 0u, 1u, 16u, 18467u})
            putWord(header, word, 4);
        write("small-size.otpg", header);
    }
};

TEST_F(HostInputs, EveryBadFileOptionIsRefusedInOneLine)
{
    struct Case {
        const char* option;  // empty: the input WAV itself
        const char* file;
        const char* expected;  // part of the one line
    };
    const Case cases[] = {
        {"--state", "folder", "the state file '%' is a folder"},
        {"--state", "missing", "the state file '%' does not exist"},
        {"--state", "empty", "the state file '%' is empty"},
        {"--state", "text.txt", "the plug-in refused the state in '%'"},
        {"--state", "/dev/zero", "the state file '%' is larger than 64 MiB"},
        {"--preset", "folder", "the preset file '%' is a folder"},
        {"--preset", "missing", "the preset file '%' does not exist"},
        {"--preset", "empty", "the preset file '%' is empty"},
        {"--preset", "good.wav", "the plug-in could not load the preset '%': "},
        {"--preset", "/dev/zero", "the preset file '%' is not a regular file"},
        {"--preset", "short.otpg", "the plug-in could not load the preset '%': This is no valid Plexima format: \"short.otpg\" in"},
        {"--preset", "small-size.otpg", "the plug-in could not load the preset '%': its header gives a size of 5, less than"},
        {"--midi", "folder", "the MIDI list file '%' is a folder"},
        {"--midi", "missing", "the MIDI list file '%' does not exist"},
        {"--midi", "empty", "the MIDI list file '%' is empty"},
        {"--midi", "good.wav", "%:1: expected 'SECONDS STATUS DATA1 [DATA2]'"},
        {"--midi", "/dev/zero", "the MIDI list file '%' is larger than 16 MiB"},
        {"", "folder", "the input file '%' is a folder"},
        {"", "missing", "the input file '%' does not exist"},
        {"", "empty", "the input file '%' is empty"},
        {"", "text.txt", "cannot read '%'"},
        {"", "/dev/zero", "the input file '%' is not a regular file"},
    };
    for (const Case& c : cases) {
        const std::string option = c.option;
        SCOPED_TRACE(option + " " + c.file);
        const std::string file = path(c.file);
        std::vector<std::string> args = {"render"};
        if (option.empty()) {
            args.push_back(file);
        } else {
            args.push_back(path("good.wav"));
            args.push_back(option);
            args.push_back(file);
        }
        args.push_back(path("out.wav"));
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.status, 1);
        const std::vector<std::string> lines = linesOf(outcome.err);
        ASSERT_EQ(lines.size(), 1u) << outcome.err;
        std::string expected = c.expected;
        expected.replace(expected.find('%'), 1, file);
        EXPECT_EQ(lines[0].rfind("plexima-host render: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(expected), std::string::npos) << lines[0];
        EXPECT_FALSE(fs::exists(path("out.wav")));
    }

    // The editor's input and state are read the same way, before any window opens.
    for (const Case& c : cases) {
        if (*c.option != '\0')
            continue;
        const std::string file = path(c.file);
        const Outcome outcome = run({"edit", file, "--tempo", "90"});
        EXPECT_EQ(outcome.status, 1) << c.file;
        const std::vector<std::string> lines = linesOf(outcome.err);
        ASSERT_EQ(lines.size(), 1u) << outcome.err;
        std::string expected = c.expected;
        expected.replace(expected.find('%'), 1, file);
        EXPECT_EQ(lines[0].rfind("plexima-host edit: " + expected, 0), 0u) << lines[0];
    }
    for (const char* file : {"folder", "missing", "/dev/zero"}) {
        const Outcome outcome = run({"edit", "--state", path(file)});
        EXPECT_EQ(outcome.status, 1) << file;
        const std::vector<std::string> lines = linesOf(outcome.err);
        ASSERT_EQ(lines.size(), 1u) << outcome.err;
        EXPECT_EQ(lines[0].rfind("plexima-host edit: the state file '" + path(file) + "' ", 0), 0u) << lines[0];
    }
}

TEST_F(HostInputs, AWrongMidiLineIsNamedWithWhatALineTakes)
{
    for (const char* line : {"0.5 90 3C 80", "0.5 7F 3C 10", "-1 90 3C 10", "1 90", "1 90 3C 10 10", "x 90 3C"}) {
        SCOPED_TRACE(line);
        write("list.txt", std::string("0.1 90 3C 10\n") + line + "\n");
        const Outcome outcome = run({"render", path("good.wav"), path("out.wav"), "--midi", path("list.txt")});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "plexima-host render: " + path("list.txt") +
                                   ":2: expected 'SECONDS STATUS DATA1 [DATA2]': SECONDS 0 to 86400, then hexadecimal "
                                   "bytes, STATUS 80 to FF and DATA 00 to 7F\n");
        EXPECT_FALSE(fs::exists(path("out.wav")));
    }
}

TEST_F(HostInputs, AnEmptyFileNameIsRefusedInOneLineAsAMissingFileIs)
{
    const std::string good = path("good.wav"), out = path("out.wav");
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    const Case cases[] = {
        {{"render", good, out, "--state", ""}, "plexima-host render: the file name for --state is empty"},
        {{"render", good, out, "--preset", ""}, "plexima-host render: the file name for --preset is empty"},
        {{"render", good, out, "--midi", ""}, "plexima-host render: the file name for --midi is empty"},
        {{"render", good, out, "--save-state", ""}, "plexima-host render: the file name for --save-state is empty"},
        {{"render", good, ""}, "plexima-host render: the file name for OUT.wav is empty"},
        {{"render", "", out}, "plexima-host render: the file name for IN.wav is empty"},
        {{"edit", "--state", ""}, "plexima-host edit: the file name for --state is empty"},
        {{"edit", "--save-state", ""}, "plexima-host edit: the file name for --save-state is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fs::remove(out);
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, std::string(c.line) + "\n");
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(HostInputs, AWrongOptionOrValueIsNamedInOneLineWithStatusTwoInEveryCommand)
{
    struct Case {
        std::vector<std::string> args;
        std::string line;  // the start of the first line
        bool usage;        // the command line is wrong as a whole: the usage follows
    };
    const std::string in = path("good.wav"), out = path("out.wav");
    const Case cases[] = {
        {{"render", in, out, "--junk"}, "plexima-host render: unknown option '--junk'", true},
        {{"render", in, out, "-seconds", "3"}, "plexima-host render: unknown option '-seconds' (a file whose name starts with '-' is given as ./-seconds)", true},
        {{"render", "-o", out}, "plexima-host render: unknown option '-o'", true},
        {{"render", in, out, "--tempo"}, "plexima-host render: '--tempo' needs a value", true},
        {{"render"}, "plexima-host render: give OUT.wav, or IN.wav and OUT.wav", true},
        {{"render", in, out, "extra"}, "plexima-host render: 'extra' is one argument too many: give OUT.wav, or IN.wav and OUT.wav", true},
        // An engine name with a space that the shell split: the word too many and the quotes.
        {{"render", in, out, "--effect", "1=Vowel", "Filter"},
         "plexima-host render: 'Filter' is one argument too many; an engine name with a space needs quotes: --effect '1=Vowel Filter'", true},
        {{"render", out, "--effect", "1=Filter", "Pattern"},
         "plexima-host render: 'Pattern' is one argument too many; an engine name with a space needs quotes: --effect '1=Filter Pattern'", true},
        {{"describe", "--effect", "1=Pitch", "Delay"},
         "plexima-host describe: 'Delay' is one argument too many; an engine name with a space needs quotes: --effect '1=Pitch Delay'", true},
        {{"describe", "--effect", "9=Reverb"}, "plexima-host describe: --effect takes SLOT=NAME with SLOT 1 to 8, not '9=Reverb'", false},
        {{"describe", "--effect", "1=Nothing"}, "plexima-host describe: no engine 'Nothing' in the effect menu; valid names: ", false},
        {{"render", in, out, "--tempo", "44"}, "plexima-host render: --tempo takes 45 to 500, not '44'", false},
        {{"render", in, out, "--effect", "9=Reverb"}, "plexima-host render: --effect takes SLOT=NAME with SLOT 1 to 8, not '9=Reverb'", false},
        {{"render", in, out, "--effect", "1=Nothing"}, "plexima-host render: no engine 'Nothing' in the effect menu; valid names: ", false},
        // The menu is known before any file is read.
        {{"render", path("missing.wav"), out, "--effect", "1=Nothing"}, "plexima-host render: no engine 'Nothing' in the effect menu", false},
        {{"validate", "--junk"}, "plexima-host validate: unknown option '--junk'", true},
        {{"validate", "--strictness"}, "plexima-host validate: '--strictness' needs a value", true},
        {{"validate", "--strictness", "99"}, "plexima-host validate: --strictness takes 1 to 10, not '99'", false},
        {{"describe", "--junk"}, "plexima-host describe: unknown option '--junk'", true},
        {{"describe", "extra"}, "plexima-host describe: 'extra' is not an option (describe takes no file)", true},
        {{"validate", "--quick", "extra"}, "plexima-host validate: 'extra' is not an option (validate takes no file)", true},
        {{"info", "extra"}, "plexima-host info: 'extra' is not an option (info takes no file)", true},
        {{"edit", in, "song.state"}, "plexima-host edit: give one IN.wav at most ('" + in + "' and 'song.state')", true},
        {{"content-folders", "extra"}, "plexima-host content-folders: 'extra' is not an option (content-folders takes no file)", true},
        {{"info", "--junk", "1"}, "plexima-host info: unknown option '--junk'", true},
        {{"info", "--tempo"}, "plexima-host info: '--tempo' needs a value", true},
        {{"info", "--tempo", "44"}, "plexima-host info: --tempo takes 45 to 500, not '44'", false},
        {{"info", "--sample-rate", "x"}, "plexima-host info: --sample-rate takes 11050 to 196000, not 'x'", false},
        {{"edit", "--junk"}, "plexima-host edit: unknown option '--junk'", true},
        {{"edit", "--state"}, "plexima-host edit: '--state' needs a value", true},
        {{"edit", in, "--tempo"}, "plexima-host edit: '--tempo' needs a value", true},
        {{"edit", in, "--tempo", "501"}, "plexima-host edit: --tempo takes 45 to 500, not '501'", false},
        {{"edit", "-in.wav"}, "plexima-host edit: unknown option '-in.wav' (a file whose name starts with '-' is given as ./-in.wav)", true},
        {{"content-folders", "--junk"}, "plexima-host content-folders: unknown option '--junk'", true},
        {{"--junk"}, "plexima-host: unknown command '--junk'", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fs::remove(out);
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.status, 2);
        const std::vector<std::string> lines = linesOf(outcome.err);
        ASSERT_GE(lines.size(), 1u) << outcome.err;
        EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
        if (c.usage) {
            ASSERT_GE(lines.size(), 2u) << outcome.err;
            EXPECT_EQ(lines[1].rfind("usage: plexima-host", 0), 0u) << lines[1];
        } else {
            EXPECT_EQ(lines.size(), 1u) << outcome.err;
            EXPECT_EQ(outcome.out, "");
        }
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(HostInputs, TheReadmeNamesEveryCommandAndEveryOptionOfItsHelp)
{
    // Whether the text holds the word whole (not as the start of a longer option).
    auto namesWord = [](const std::string& text, const std::string& word) {
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            const size_t after = at + word.size();
            if (after == text.size() || !(std::isalnum(static_cast<unsigned char>(text[after])) || text[after] == '-'))
                return true;
        }
        return false;
    };
    std::ifstream in(PLEXIMA_README, std::ios::binary);
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(readme.empty());
    const Outcome commands = run({"--help"});
    ASSERT_EQ(commands.status, 0);
    for (const char* command : {"render", "describe", "validate", "info", "edit", "content-folders"}) {
        SCOPED_TRACE(command);
        EXPECT_NE(commands.out.find(std::string("  ") + command + " "), std::string::npos) << commands.out;
        EXPECT_TRUE(namesWord(readme, std::string("`") + command));
        const Outcome help = run({command, "--help"});
        ASSERT_EQ(help.status, 0) << help.err;
        std::istringstream words(help.out);
        for (std::string word; words >> word;) {
            const size_t start = word.find("--");
            if (start == std::string::npos || word.size() < start + 3)
                continue;
            size_t end = start + 2;
            while (end < word.size() && (std::isalnum(static_cast<unsigned char>(word[end])) || word[end] == '-'))
                ++end;
            const std::string option = word.substr(start, end - start);
            if (option != "--help") {
                EXPECT_TRUE(namesWord(readme, option)) << option;
            }
        }
    }
    // Every category of the validation suite is in its help too.
    const Outcome validate = run({"validate", "--help"});
    for (const char* category : {"plug-in information", "parameters", "programs", "processing", "automation", "bypass",
                                 "state", "robustness", "threads", "editor"})
        EXPECT_NE(validate.out.find(category), std::string::npos) << category;
}

TEST_F(HostInputs, DescribeHeadsItsColumnsAndRenderSetTakesTheIdColumn)
{
    const Outcome described = run({"describe"});
    ASSERT_EQ(described.status, 0) << described.err;
    const std::vector<std::string> lines = linesOf(described.out);
    size_t header = 0;
    while (header < lines.size() && lines[header].find("host parameters") == std::string::npos)
        ++header;
    ASSERT_LT(header + 3, lines.size());
    EXPECT_NE(lines[header].find("--set ID=VALUE takes the id column"), std::string::npos) << lines[header];
    std::istringstream columns(lines[header + 1]);
    std::vector<std::string> names;
    for (std::string word; columns >> word;)
        names.push_back(word);
    EXPECT_EQ(names, (std::vector<std::string>{"index", "id", "name", "kind", "value"}));
    // The master bypass has no id (render sets it with --bypass); the first control's id 0
    // stands at index 1.
    std::istringstream bypass(lines[header + 2]), first(lines[header + 3]);
    std::string index, id;
    bypass >> index >> id;
    EXPECT_EQ(index + " " + id, "0 -");
    first >> index >> id;
    EXPECT_EQ(index + " " + id, "1 0");

    const Outcome help = run({"render", "--help"});
    EXPECT_NE(help.out.find("--set ID=VALUE[@S]     set the parameter with that id (describe's id column"), std::string::npos)
        << help.out;
}

TEST_F(HostInputs, DescribeOpensWithTheParameterTableAndListsTheDescriptionCallsOnlyWithCalls)
{
    for (const bool calls : {false, true}) {
        SCOPED_TRACE(calls ? "--calls" : "plain");
        const Outcome described = calls ? run({"describe", "--calls"}) : run({"describe"});
        ASSERT_EQ(described.status, 0) << described.err;
        const std::vector<std::string> lines = linesOf(described.out);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "253 host parameters (render --set ID=VALUE takes the id column)");
        EXPECT_EQ(lines[1].find("index"), 2u) << lines[1];
        const size_t at = described.out.find("\ndescription calls\n");
        EXPECT_EQ(at != std::string::npos, calls);
        // The calls close the output, after the effect's components.
        if (calls) {
            EXPECT_GT(at, described.out.find("\ncomponent 1:"));
        }
    }
}

TEST_F(HostInputs, DescribeWithEffectNamesTheSlotsParametersAsTheEffectPageDoes)
{
    const Outcome described = run({"describe", "--effect", "1=Reverb", "--effect", "3=phaser"});
    ASSERT_EQ(described.status, 0) << described.err;
    // The table's lines by their id column.
    std::map<std::string, std::string> byId;
    for (const std::string& line : linesOf(described.out)) {
        std::istringstream columns(line);
        std::string index, id;
        if (columns >> index >> id)
            byId[id] = line;
    }
    // The page labels its columns from the engine's own names.
    OTBPMChangeManager listeners;
    OTSystemInfo info{1, nullptr, &listeners, nullptr};
    for (const auto& [slot, type] : {std::pair{1, FX_REVERB}, std::pair{3, FX_PHASER}}) {
        std::unique_ptr<OTEffect> engine(createFX(info, type));
        ASSERT_TRUE(engine);
        const std::string fx = "FX" + std::to_string(slot);
        for (int k = 0; k < 4; ++k) {
            const std::string page = std::string(" (") + engine->paramnames[k] + ") ";
            const int parameter = 12 + 29 * (slot - 1) + k, amount = parameter + 6;
            EXPECT_NE(byId[std::to_string(parameter)].find(fx + " Parameter " + std::to_string(k + 1) + page), std::string::npos)
                << byId[std::to_string(parameter)];
            EXPECT_NE(byId[std::to_string(amount)].find(fx + " Param" + std::to_string(k + 1) + " Knob Amt" + page), std::string::npos)
                << byId[std::to_string(amount)];
        }
    }
    // A slot not switched keeps the table's own name, as describe without --effect does.
    EXPECT_NE(byId["41"].find("  FX2 Parameter 1 "), std::string::npos) << byId["41"];
    EXPECT_EQ(byId["41"].find("("), std::string::npos) << byId["41"];
}

// After --effect the table reads each switched parameter and knob amount at the value the slot
// now holds, the parameters with the text the effect page's value display gives beside it: where
// the engine starts, and which way its knob moves a parameter. A render that sets the value
// read gives the samples of one that sets nothing; one that sets what the table showed instead
// (a parameter at 0, a knob amount at 0.5) gives others.
TEST_F(HostInputs, DescribeWithEffectReadsTheValuesTheEngineStartsWith)
{
    struct Row {
        const char* engine;
        const char* id;
        const char* name;   // as the table names it
        const char* value;  // the value column
        const char* page;   // the page's text beside it; none for a knob amount
        const char* other;  // the value the table read instead
    };
    const Row rows[] = {
        {"Flanger", "14", "FX1 Parameter 3 (Feedback)", "58.00%", "58.00", "0"},
        {"Reactor", "12", "FX1 Parameter 1 (Threshold)", "50.00%", "50.00", "0"},
        {"Flanger", "21", "FX1 Param4 Knob Amt (Filter)", "40.00%", "", "0.5"},
        // Every slot starts with this engine: the switch keeps it, and no audio has run.
        {"Slicearranger", "15", "FX1 Parameter 4 (Decay)", "100.00%", "100.00", "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome described = run({"describe", "--effect", std::string("1=") + row.engine});
        ASSERT_EQ(described.status, 0) << described.err;
        std::string line;
        for (const std::string& candidate : linesOf(described.out)) {
            std::istringstream columns(candidate);
            std::string index, id;
            if (columns >> index >> id && id == row.id)
                line = candidate;
        }
        EXPECT_NE(line.find(std::string(row.name) + " "), std::string::npos) << line;
        const size_t kind = line.find("continuous ");
        ASSERT_NE(kind, std::string::npos) << line;
        std::istringstream rest(line.substr(kind + std::strlen("continuous ")));
        std::string value, page;
        rest >> value >> std::ws;
        std::getline(rest, page);
        EXPECT_EQ(value, row.value) << line;
        EXPECT_EQ(page, row.page) << line;

        // The slot's knob up, so that the engine plays.
        auto render = [&](const std::string& set) {
            std::vector<std::string> args = {"render", "--demo", path("out.wav"), "--seconds", "1", "--effect",
                                             std::string("1=") + row.engine, "--set", "0=0.8"};
            if (!set.empty())
                args.insert(args.end(), {"--set", std::string(row.id) + "=" + set});
            const Outcome outcome = run(args);
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            return stereoSamples("out.wav");
        };
        const std::vector<float> plain = render("");
        ASSERT_FALSE(plain.empty());
        EXPECT_EQ(render(std::to_string(std::strtod(value.c_str(), nullptr) / 100.0)), plain);
        EXPECT_NE(render(row.other), plain);
    }
}

TEST_F(HostInputs, EachLoadedFileIsFollowedByWhatEachSlotItStartsPlays)
{
    // Two slots playing, and a third switched with its knob left at 0, saved as a whole setting.
    const std::string setting = path("two.otpg");
    const Outcome saved = run({"render", path("good.wav"), path("first.wav"), "--effect", "1=Reverb", "--effect", "3=Phaser",
                               "--effect", "5=Flanger", "--set", "0=0.45", "--set", "2=0.3", "--save-state", setting});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const std::string presetRoot = path("home/Documents/Orvik Tone/Plexima/Global Presets/");
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string loaded;  // the start of the line naming the file
    };
    const Case cases[] = {
        {"a preset", {"--preset", setting}, "  loaded preset " + setting},
        {"a state", {"--state", setting}, "  loaded state " + setting + " ("},
        {"the default preset", {}, "  loaded the default preset " + presetRoot + "default.otpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.options.empty()) {
            fs::create_directories(presetRoot);
            fs::copy_file(setting, presetRoot + "default.otpg");
        }
        std::vector<std::string> args = {"render", path("good.wav"), path("out.wav")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome outcome = run(args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        std::vector<std::string> said;
        bool after = false;
        for (const std::string& line : linesOf(outcome.out)) {
            if (after && line.rfind("  slot ", 0) == 0)
                said.push_back(line);
            after = after || line.rfind(c.loaded, 0) == 0;
        }
        EXPECT_TRUE(after) << outcome.out;
        EXPECT_EQ(said, (std::vector<std::string>{"  slot 1: Reverb, knob 0.45", "  slot 3: Phaser, knob 0.30"})) << outcome.out;
    }
}

// The slot lines come once the --set values at 0 s are in, each knob as the plug-in then has it:
// set alone as that value, every knob gives the same samples. A Vedorave above a lane's last key
// leaves its slot dry; one a lane gives a value starts a slot the state left off. The demo
// setting's slots, said as it is laid, are said again once such values are in.
TEST_F(HostInputs, TheSlotLinesSayEachKnobAsItPlaysAfterTheSetsAtTheStart)
{
    {
        // Slot 1 plays at 0.15; the Vedorave gives it 0.5 up to step 8 and 0 above, and slot 2,
        // off in the state, 0.45 up to step 4.
        IsolatedSettings settings;
        OTUniClient plugin(TestHost::callback, false);
        ASSERT_TRUE(plugin.getSlot(0).allocNewFX(FX_RINGMODULATOR));
        ASSERT_TRUE(plugin.getSlot(1).allocNewFX(FX_REVERB));
        plugin.setParameter(0, 0.15f);
        for (const auto& [slot, lastStep, knob] : {std::tuple{0, 8, 0.5f}, std::tuple{1, 4, 0.45f}}) {
            // The last key first: a lone key at step 0 would bring one of its own at step 1.
            plugin.getKeyFrames(slot).recordKey(lastStep, knob);
            plugin.getKeyFrames(slot).recordKey(0, knob);
        }
        void* chunk = nullptr;
        const VstInt32 size = plugin.getChunk(&chunk);
        ASSERT_GT(size, 0);
        write("keyed.state", std::string(static_cast<const char*>(chunk), static_cast<size_t>(size)));
    }
    writeSine("sine.wav", 0.5);
    struct Case {
        std::vector<std::string> sets;
        std::vector<std::string> slotLines;
    };
    const Case cases[] = {
        {{}, {"  slot 1: Ringmodulator, knob 0.15"}},
        {{"8=0.95"}, {"  slot 1: Ringmodulator, knob 0.00 (off)"}},
        {{"8=0.2"}, {"  slot 1: Ringmodulator, knob 0.50", "  slot 2: Reverb, knob 0.45"}},
        {{"0=0@0"}, {"  slot 1: Ringmodulator, knob 0.00 (off)"}},
        // A value later than 0 s is not yet in.
        {{"8=0.95@0.2"}, {"  slot 1: Ringmodulator, knob 0.15"}},
    };
    auto render = [&](const std::vector<std::string>& sets) {
        std::vector<std::string> args = {"render", path("sine.wav"), path("out.wav"), "--state", path("keyed.state")};
        for (const std::string& set : sets)
            args.insert(args.end(), {"--set", set});
        return run(args);
    };
    std::vector<std::vector<float>> heard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sets.empty() ? "the state alone" : c.sets[0]);
        const Outcome outcome = render(c.sets);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        heard.push_back(stereoSamples("out.wav"));
        std::vector<std::string> said;
        std::vector<std::string> knobs;
        for (int knob = 0; knob < 8; ++knob)
            knobs.push_back(std::to_string(knob) + "=0");
        bool setsSaid = c.sets.empty();
        for (const std::string& line : linesOf(outcome.out)) {
            setsSaid = setsSaid || line.rfind("  set ", 0) == 0;
            int slot = 0;
            char knob[16] = {};
            if (std::sscanf(line.c_str(), "  slot %d: %*[^,], knob %15s", &slot, knob) == 2 && slot >= 1 && slot <= 8) {
                EXPECT_TRUE(setsSaid) << "said before the --set values\n" << outcome.out;
                said.push_back(line);
                knobs[static_cast<size_t>(slot - 1)] = std::to_string(slot - 1) + "=" + knob;
            }
        }
        EXPECT_EQ(said, c.slotLines) << outcome.out;
        if (c.sets.size() == 1 && c.sets[0].find('@') != std::string::npos)
            continue;  // plays the value set later from then on
        const Outcome direct = render(knobs);
        ASSERT_EQ(direct.status, 0) << direct.err;
        EXPECT_EQ(stereoSamples("out.wav"), heard.back()) << "the knobs said, set alone: " << ::testing::PrintToString(knobs);
    }
    // The knob is heard: the state's 0.15 is not the dry slot.
    EXPECT_NE(heard[0], heard[1]);

    // The demo setting's slots are said again where values at 0 s may have moved them: the
    // Vedorave, with no lane keyed, stops them all.
    for (const auto& [sets, slotLines] :
         {std::pair<std::vector<std::string>, std::vector<std::string>>{{}, {}},
          {{"--set", "8=0.5"},
           {"  slot 1: Slicearranger, knob 0.00 (off)", "  slot 2: Vowel Filter, knob 0.00 (off)",
            "  slot 3: Reverb, knob 0.00 (off)"}}}) {
        std::vector<std::string> args = {"render", "--demo", path("demo.wav"), "--seconds", "1"};
        args.insert(args.end(), sets.begin(), sets.end());
        const Outcome outcome = run(args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        std::vector<std::string> said;
        for (const std::string& line : linesOf(outcome.out))
            if (line.rfind("  slot ", 0) == 0)
                said.push_back(line);
        EXPECT_EQ(said, slotLines) << outcome.out;
    }
}

// A stereo IEEE-float WAV of 32- or 64-bit samples, given as their bit patterns.
std::string ieeeWavBytes(uint32_t bits, const std::vector<uint64_t>& patterns)
{
    const uint32_t bytes = bits / 8;
    std::string w = "RIFF";
    putWord(w, static_cast<uint32_t>(36 + patterns.size() * bytes), 4);
    w += "WAVEfmt ";
    putWord(w, 16, 4);
    putWord(w, 3, 2);  // IEEE float
    putWord(w, 2, 2);
    putWord(w, 44100, 4);
    putWord(w, 44100 * 2 * bytes, 4);
    putWord(w, 2 * bytes, 2);
    putWord(w, bits, 2);
    w += "data";
    putWord(w, static_cast<uint32_t>(patterns.size() * bytes), 4);
    for (uint64_t pattern : patterns) {
        putWord(w, static_cast<uint32_t>(pattern), 4);
        if (bytes == 8)
            putWord(w, static_cast<uint32_t>(pattern >> 32), 4);
    }
    return w;
}

// A float WAV of stereo frames, the samples as their bit patterns.
std::string floatWavBytes(const std::vector<uint32_t>& bits)
{
    return ieeeWavBytes(32, std::vector<uint64_t>(bits.begin(), bits.end()));
}

// The samples of a WAV file's data chunk as 32-bit words.
std::vector<uint32_t> dataWords(const std::string& bytes)
{
    std::vector<uint32_t> words;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            for (size_t i = at + 8; i + 4 <= std::min(bytes.size(), at + 8 + size); i += 4) {
                uint32_t w = 0;
                std::memcpy(&w, bytes.data() + i, 4);
                words.push_back(w);
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return words;
}

TEST_F(HostInputs, TheMasterBypassPassesFiniteSamplesBitForBitAndSilencesTheRest)
{
    // NaNs (quiet, signalling, negative), infinities, -0, the smallest subnormal, the largest
    // and smallest normal numbers and ordinary samples.
    const std::vector<uint32_t> input = {0x7FC00000u, 0x3F000000u, 0xFF800000u, 0x7F800000u, 0x80000000u, 0x00000001u,
                                         0x7F7FFFFFu, 0x00800000u, 0x7FA00001u, 0xBE99999Au, 0xFFC00000u, 0x3DCCCCCDu,
                                         0x3F800000u, 0xBF800000u, 0x007FFFFFu, 0x80000001u, 0x40490FDBu, 0x7FC00001u,
                                         0x3C23D70Au, 0xBC23D70Au, 0x00000000u, 0xFF7FFFFFu, 0x7F800000u, 0x3E800000u};
    write("nan.wav", floatWavBytes(input));
    const Outcome outcome = run({"render", path("nan.wav"), path("out.wav"), "--bypass", "--block", "5"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::ifstream in(path("out.wav"), std::ios::binary);
    const std::vector<uint32_t> output = dataWords(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    ASSERT_EQ(output.size(), input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        const bool finite = (input[i] & 0x7F800000u) != 0x7F800000u;
        EXPECT_EQ(output[i], finite ? input[i] : 0u) << "sample " << i;
    }
}

TEST_F(HostInputs, ATruncatedWavRendersWithAWarning)
{
    const Outcome outcome = run({"render", path("cut.wav"), path("out.wav")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    int warnings = 0;
    for (const std::string& line : linesOf(outcome.err))
        if (line.find("warning") != std::string::npos) {
            ++warnings;
            EXPECT_NE(line.find("'" + path("cut.wav") + "' is cut short: 1000 frames read of the 4410"), std::string::npos)
                << line;
        }
    EXPECT_EQ(warnings, 1) << outcome.err;
    EXPECT_TRUE(fs::exists(path("out.wav")));

    // A complete file renders without one.
    const Outcome whole = run({"render", path("good.wav"), path("out.wav")});
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.err.find("warning"), std::string::npos) << whole.err;
}

// Everything written into a FIFO, read from before a writer opens it until stop() after the
// writers are done; a FIFO no writer ever opened yields nothing instead of blocking.
class FifoReader {
public:
    explicit FifoReader(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        reader = std::thread([this] {
            char buffer[4096];
            for (;;) {
                const ssize_t got = fd >= 0 ? ::read(fd, buffer, sizeof(buffer)) : 0;
                if (got > 0) {
                    bytes.append(buffer, static_cast<size_t>(got));
                    continue;
                }
                if (done.load())
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~FifoReader() { stop(); }
    std::string stop()
    {
        done.store(true);
        if (reader.joinable())
            reader.join();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        return bytes;
    }

private:
    int fd;
    std::atomic<bool> done{false};
    std::string bytes;
    std::thread reader;
};

std::string contentsOf(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(HostInputs, OutputsFollowLinksAndWriteIntoNodesThatAreNotRegularFiles)
{
    // Reference bytes: each writer into a path that does not exist yet.
    fs::create_directories(path("reference"));
    ASSERT_EQ(run({"render", path("good.wav"), path("reference/out.wav"), "--save-state", path("reference/state")}).status, 0);
    const std::string payload = "the bytes of a preference file";
    const std::string expected[] = {contentsOf(path("reference/out.wav")), contentsOf(path("reference/state")), payload};
    ASSERT_EQ(expected[0].rfind("RIFF", 0), 0u);
    ASSERT_FALSE(expected[1].empty());
    const char* const writers[] = {"render's OUT", "render's --save-state", "the atomic writer"};

    enum Kind { Missing, Regular, Link, DanglingLink, Fifo, Device };
    struct Case {
        Kind kind;
        const char* name;
    };
    const Case cases[] = {{Missing, "missing"}, {Regular, "regular"}, {Link, "link"},
                          {DanglingLink, "dangling-link"}, {Fifo, "fifo"}, {Device, "device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = path(c.name);
        fs::create_directories(folder);
        const std::string outputs[] = {folder + "/out.wav", folder + "/state", folder + "/preferences"};
        std::unique_ptr<FifoReader> readers[3];
        for (int w = 0; w < 3; ++w) {
            const std::string& node = outputs[w];
            // Links name their target relative to the link's own folder.
            const std::string target = node + ".target", relativeTarget = fs::path(target).filename().string();
            switch (c.kind) {
            case Missing:
                break;
            case Regular:
                write(fs::path(node).lexically_relative(root).string(), "old");
                break;
            case Link:
                write(fs::path(target).lexically_relative(root).string(), "old");
                ASSERT_EQ(::symlink(relativeTarget.c_str(), node.c_str()), 0);
                break;
            case DanglingLink:
                ASSERT_EQ(::symlink(relativeTarget.c_str(), node.c_str()), 0);
                break;
            case Fifo:
                ASSERT_EQ(::mkfifo(node.c_str(), 0644), 0);
                readers[w] = std::make_unique<FifoReader>(node);
                break;
            case Device:
                if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                    ASSERT_EQ(errno, EPERM);
                    GTEST_SKIP() << "no right to make a device node";
                }
                break;
            }
        }

        const Outcome outcome = run({"render", path("good.wav"), outputs[0], "--save-state", outputs[1]});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_TRUE(CFAtomicFile::writeWhole(outputs[2].c_str(), payload.data(), payload.size()));

        for (int w = 0; w < 3; ++w) {
            SCOPED_TRACE(writers[w]);
            const std::string& node = outputs[w];
            struct stat entry {};
            ASSERT_EQ(::lstat(node.c_str(), &entry), 0);
            switch (c.kind) {
            case Missing:
            case Regular:
                EXPECT_TRUE(S_ISREG(entry.st_mode));
                EXPECT_EQ(contentsOf(node), expected[w]);
                break;
            case Link:
            case DanglingLink:
                EXPECT_TRUE(S_ISLNK(entry.st_mode));
                EXPECT_EQ(contentsOf(node + ".target"), expected[w]);
                break;
            case Fifo:
                EXPECT_TRUE(S_ISFIFO(entry.st_mode));
                EXPECT_EQ(readers[w]->stop(), expected[w]);
                break;
            case Device:
                EXPECT_TRUE(S_ISCHR(entry.st_mode));
                EXPECT_EQ(entry.st_rdev, makedev(1, 3));
                break;
            }
        }
        // No temporary file is left beside the outputs.
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.find(".tmp") == std::string::npos && name.find(".partial") == std::string::npos) << name;
        }
    }
}

}  // namespace

// A 16-bit stereo WAV of a 220 Hz tone at the given peak (of 32767), both channels alike; the
// header's channel count and rate as given.
std::string toneWavBytes(int peak, uint32_t frames, uint32_t channels = 2, uint32_t rate = 44100)
{
    std::string w = wavHeader(frames, channels, rate);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<int16_t>(std::lround(peak * std::sin(2.0 * M_PI * 220.0 * i / 44100.0)));
        putWord(w, static_cast<uint16_t>(sample), 2);
        putWord(w, static_cast<uint16_t>(sample), 2);
    }
    return w;
}

TEST_F(HostInputs, AFileNamedAloneIsNotOverwrittenByTheDemoUnlessDemoIsGiven)
{
    const std::string song = path("good.wav");
    const std::string before = contentsOf(song);
    const std::string line = "plexima-host render: '" + song + "' exists: to render it, name an output (render " + song +
                             " OUT.wav); to write the demo over it, add --demo\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", song}, {"render", song, "--effect", "1=Flanger", "--set", "0=0.5"}}) {
        SCOPED_TRACE(args.size());
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, line);
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(contentsOf(song) == before) << "the file changed";
    }
    // A new name gets the demo as before; --demo writes it over an existing file on purpose.
    const Outcome fresh = run({"render", path("demo.wav"), "--seconds", "1"});
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_NE(fresh.out.find("  wrote " + path("demo.wav") + "\n"), std::string::npos) << fresh.out;
    const Outcome asked = run({"render", "--demo", song, "--seconds", "1"});
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_TRUE(hosttest::wavBytesButPeakTime(song) == hosttest::wavBytesButPeakTime(path("demo.wav"))) << "the demo was not written over the file";
    // Standard output sent into a file is the caller's own choice.
    const Outcome streamed = run({"render", "/dev/stdout", "--seconds", "1"});
    EXPECT_EQ(streamed.status, 0) << streamed.err;
    EXPECT_EQ(streamed.out.rfind("RIFF", 0), 0u);
    // With an input, --demo has nothing to do.
    const Outcome both = run({"render", "--demo", song, path("out.wav")});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(linesOf(both.err).at(0), "plexima-host render: --demo takes OUT.wav alone, not an input");
    EXPECT_FALSE(fs::exists(path("out.wav")));
}

TEST_F(HostInputs, AWrongValueNamesWhatTheOptionTakesInEveryCommand)
{
    const std::string in = path("good.wav"), out = path("out.wav");
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    const Case cases[] = {
        {{"render", in, out, "--effect", "0=Flanger"}, "render: --effect takes SLOT=NAME with SLOT 1 to 8, not '0=Flanger'"},
        {{"render", in, out, "--effect", "9=Flanger"}, "render: --effect takes SLOT=NAME with SLOT 1 to 8, not '9=Flanger'"},
        {{"render", in, out, "--effect", "Flanger"}, "render: --effect takes SLOT=NAME, not 'Flanger'"},
        {{"render", in, out, "--set", "252=0.5"}, "render: --set takes ID=VALUE[@S] with ID 0 to 251, not '252=0.5'"},
        {{"render", in, out, "--set", "0=1.5"}, "render: --set takes ID=VALUE[@S] with VALUE 0 to 1, not '0=1.5'"},
        {{"render", in, out, "--set", "0=0.5@-1"}, "render: --set takes ID=VALUE[@S] with S 0 to 86400 seconds, not '0=0.5@-1'"},
        {{"render", in, out, "--set", "0.5"}, "render: --set takes ID=VALUE[@S], not '0.5'"},
        {{"render", in, out, "--tempo", "0"}, "render: --tempo takes 45 to 500, not '0'"},
        {{"render", in, out, "--sample-rate", "1000"}, "render: --sample-rate takes 22050 to 192000, not '1000'"},
        {{"render", in, out, "--sample-rate", "44100.5"},
         "render: --sample-rate takes a whole number from 22050 to 192000, not '44100.5'"},
        {{"render", in, out, "--seconds", "0"}, "render: --seconds takes 1 to 600, not '0'"},
        {{"render", in, out, "--block", "0"}, "render: --block takes 1 to 8192, not '0'"},
        {{"render", in, out, "--block", "8193"}, "render: --block takes 1 to 8192, not '8193'"},
        {{"info", "--tempo", "0"}, "info: --tempo takes 45 to 500, not '0'"},
        {{"info", "--sample-rate", "1000"}, "info: --sample-rate takes 11050 to 196000, not '1000'"},
        {{"validate", "--strictness", "0"}, "validate: --strictness takes 1 to 10, not '0'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, std::string("plexima-host ") + c.line + "\n");
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(HostInputs, AnOutputNamedForAnotherAudioFormatIsRefused)
{
    const std::string in = path("good.wav");
    for (const char* name : {"out.mp3", "out.MP3", "out.Flac", "out.ogg", "out.aiff", "out.AIF", "out.opus", "out.m4a", "out.raw",
                             "a.wav.mp3"}) {
        SCOPED_TRACE(name);
        const std::string format = [&] {
            std::string extension = std::string(name).substr(std::string(name).rfind('.') + 1);
            for (char& c : extension)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return extension;
        }();
        const std::string line = "plexima-host render: '" + path(name) + "' has the extension of " + format +
                                 ", but the render writes WAV: name the output .wav\n";
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"render", in, path(name)}, {"render", path(name), "--seconds", "1"}}) {
            const Outcome outcome = run(args);
            EXPECT_EQ(outcome.status, 2);
            EXPECT_EQ(outcome.err, line);
            EXPECT_FALSE(fs::exists(path(name)));
        }
    }
    for (const char* name : {"out", "out.wav", "out.WAVE", "out.rf64", "take.2"}) {
        SCOPED_TRACE(name);
        const Outcome outcome = run({"render", in, path(name)});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_TRUE(fs::exists(path(name)));
    }
}

TEST_F(HostInputs, SamplesBeyondFullScaleAreCountedWithThePeak)
{
    // A loud tone through the Spectralizer flat-tops the 16-bit output.
    write("loud.wav", toneWavBytes(30000, 4410));
    const Outcome clipped = run({"render", path("loud.wav"), path("out.wav"), "--effect", "1=Spectralizer", "--set", "0=0.8"});
    ASSERT_EQ(clipped.status, 0) << clipped.err;
    size_t count = 0;
    double peak = 0.0;
    bool found = false;
    for (const std::string& line : linesOf(clipped.out))
        found = found || std::sscanf(line.c_str(), "  clipped %zu samples (peak %lf dBFS)", &count, &peak) == 2;
    ASSERT_TRUE(found) << clipped.out;
    EXPECT_GT(count, 1000u);
    EXPECT_GT(peak, 0.0);
    size_t atFullScale = 0;
    for (float sample : stereoSamples("out.wav"))
        atFullScale += sample >= 32767.0f / 32768.0f || sample <= -1.0f ? 1 : 0;
    EXPECT_GE(atFullScale, count) << "fewer samples at full scale in the file than named clipped";
    EXPECT_LE(atFullScale, count + count / 100) << "more samples at full scale in the file than named clipped";

    // A float output keeps them, and says so: 2.0 and -1.5 pass, 1.0 and -1.0 are full scale.
    write("float.wav", floatWavBytes({0x40000000u, 0xBFC00000u, 0x3F800000u, 0xBF800000u, 0x3F000000u, 0u}));
    const Outcome beyond = run({"render", path("float.wav"), path("out.wav"), "--bypass"});
    ASSERT_EQ(beyond.status, 0) << beyond.err;
    EXPECT_NE(beyond.out.find("\n  beyond full scale: 2 samples (peak +6.0 dBFS)\n"), std::string::npos) << beyond.out;

    // A clean render says nothing of it.
    const Outcome clean = run({"render", path("good.wav"), path("out.wav"), "--effect", "1=Spectralizer", "--set", "0=0.8"});
    ASSERT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.out.find("clipped"), std::string::npos) << clean.out;
    EXPECT_EQ(clean.out.find("full scale"), std::string::npos) << clean.out;
}

TEST_F(HostInputs, TheOutputsLevelsSaidAreThoseOfTheFileWritten)
{
    // A loud tone through the Spectralizer: the 16-bit file holds it clipped, the float file whole;
    // blocks of 3 frames are measured one frame at a time, not four.
    write("loud.wav", toneWavBytes(30000, 4410));
    const std::pair<const char*, const char*> renders[] = {{"16-bit", nullptr}, {"--float", nullptr}, {"16-bit", "3"}};
    for (const auto& [format, block] : renders) {
        SCOPED_TRACE(std::string(format) + " block " + (block ? block : "default"));
        std::vector<std::string> args = {"render", path("loud.wav"), path("out.wav"), "--effect", "1=Spectralizer", "--set", "0=0.8"};
        if (format[0] == '-')
            args.push_back(format);
        if (block)
            args.insert(args.end(), {"--block", block});
        const Outcome outcome = run(args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        double seconds = 0.0, input = 0.0, output = 0.0, peak = 0.0;
        size_t over = 0;
        bool rendered = false, beyond = false;
        for (const std::string& line : linesOf(outcome.out)) {
            rendered = rendered || std::sscanf(line.c_str(), "  rendered %lf s: input %lf dBFS RMS, output %lf dBFS RMS", &seconds,
                                               &input, &output) == 3;
            beyond = beyond || std::sscanf(line.c_str(), "  clipped %zu samples (peak %lf dBFS)", &over, &peak) == 2 ||
                     std::sscanf(line.c_str(), "  beyond full scale: %zu samples (peak %lf dBFS)", &over, &peak) == 2;
        }
        ASSERT_TRUE(rendered && beyond) << outcome.out;
        // The file's own levels: the louder channel's RMS and the largest sample.
        const std::vector<float> samples = stereoSamples("out.wav");
        ASSERT_EQ(samples.size(), 2u * 4410u);
        double sums[2] = {0.0, 0.0}, largest = 0.0;
        for (size_t i = 0; i < samples.size(); ++i) {
            sums[i % 2] += static_cast<double>(samples[i]) * samples[i];
            largest = std::max(largest, std::fabs(static_cast<double>(samples[i])));
        }
        EXPECT_NEAR(output, 20.0 * std::log10(std::sqrt(std::max(sums[0], sums[1]) / 4410.0)), 0.1) << outcome.out;
        // A float file holds the peak said; an integer one clips at full scale, the line says
        // how far beyond the render went.
        if (format[0] == '-')
            EXPECT_NEAR(peak, 20.0 * std::log10(largest), 0.1) << outcome.out;
        else
            EXPECT_GT(peak, 20.0 * std::log10(largest) + 6.0) << outcome.out;
    }
}

TEST_F(HostInputs, TheSameInputAndOptionsGiveTheSameBytes)
{
    // A float output, whose PEAK chunk would carry the time of writing: the second render starts
    // in another second of the clock.
    const std::vector<std::string> args = {"render", path("good.wav"), "", "--float", "--effect", "1=Ringmodulator", "--set", "0=0.8"};
    std::string bytes[2];
    for (int k = 0; k < 2; ++k) {
        const std::time_t before = std::time(nullptr);
        while (k > 0 && std::time(nullptr) == before)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> render = args;
        render[2] = path(k == 0 ? "first.wav" : "second.wav");
        const Outcome outcome = run(render);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        bytes[k] = contentsOf(render[2]);
    }
    ASSERT_GT(bytes[0].size(), 2205u * 8u);
    EXPECT_TRUE(bytes[0] == bytes[1]) << "the two renders differ from byte "
                                      << std::mismatch(bytes[0].begin(), bytes[0].end(), bytes[1].begin()).first - bytes[0].begin();
}

TEST_F(HostInputs, OptionsThatDoNothingSaySoOnceAndTheStatusCountsWhatWasApplied)
{
    // good.wav holds 0.05 s.
    write("list.midi", "0.01 90 3C 64\n5 80 3C 00\n6 90 40 64\n7 80 40 00\n");
    const Outcome outcome = run({"render", path("good.wav"), path("out.wav"), "--seconds", "3", "--sample-rate", "48000", "--midi", path("list.midi"),
                                 "--set", "0=0.5@10", "--set", "1=0.5@20", "--set", "2=0.3", "--set", "3=0.4@0.01"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err,
              "plexima-host render: --sample-rate sets the demo's rate; the input keeps its 44100 Hz\n"
              "plexima-host render: --seconds sets the demo's length; the input's 0.05 s are rendered whole\n"
              "plexima-host render: 2 --set values at or past the end of the render (0.05 s) not applied\n"
              "plexima-host render: 3 MIDI events at or past the end of the render (0.05 s) not sent\n");
    EXPECT_NE(outcome.out.find("\n  applied 1 --set value, 1 automation point and 1 MIDI event\n"), std::string::npos)
        << outcome.out;

    // A plain render has nothing to say of them.
    const Outcome plain = run({"render", path("good.wav"), path("out.wav")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plain.out.find("applied"), std::string::npos) << plain.out;
}

// A dense controller sweep, 5000 messages within one block of 8192 frames, far more than the
// plug-in takes in one process call: every one reaches it in order, so the last value decides
// the knob the controller is learnt to, and the count said is the list's.
TEST_F(HostInputs, EveryMessageOfADenseMidiListReachesThePlugIn)
{
    constexpr int kKnob = 5, kController = 20, kMessages = 5000, kLast = 77;
    writeLearntState("learnt.state", kKnob, kController);
    if (HasFatalFailure())
        return;
    // A message every 10 microseconds from 1 ms on, its value counting up through 0..127; the
    // last one sets 77.
    std::string list;
    char line[48];
    for (int k = 0; k < kMessages; ++k) {
        std::snprintf(line, sizeof(line), "%.5f B0 %02X %02X\n", 0.001 + 0.00001 * k, kController,
                      k + 1 < kMessages ? k % 128 : kLast);
        list += line;
    }
    write("sweep.txt", list);
    writeSine("sine.wav", 0.5);
    const Outcome outcome = run({"render", path("sine.wav"), path("out.wav"), "--block", "8192", "--state", path("learnt.state"),
                                 "--midi", path("sweep.txt"), "--save-state", path("saved.state")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err.find("MIDI event"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.out.find("\n  applied 0 --set values, 0 automation points and 5000 MIDI events\n"), std::string::npos)
        << outcome.out;

    EXPECT_EQ(savedParameter("saved.state", kKnob), kLast * 0.007874016f) << outcome.out;
}

// Thousands of controller messages due on one sample, more than a call's worth on the render's
// last sample, with blocks of 8192 frames and of one: each reaches the plug-in, in order, within a
// few samples, so that the learnt Dry/Wet ends at the last value, and the count said is the
// list's; none is said to lie past the end. The master bypass takes none, and the render says so.
TEST_F(HostInputs, MessagesDueTogetherAllReachThePlugInWithinTheRender)
{
    constexpr int kDryWet = 9, kController = 21, kLast = 85;
    writeLearntState("learnt.state", kDryWet, kController);
    if (HasFatalFailure())
        return;
    const float learnt = savedParameter("learnt.state", kDryWet);
    struct Case {
        const char* what;
        double inputSeconds, at;  // at: the messages' time
        int messages;
        std::vector<std::string> options;
        const char* err;
        const char* applied;
    };
    // The last sample of 0.5 s at 44100 Hz: 22049, half a sample in.
    const double lastSample = 22049.5 / 44100.0;
    const Case cases[] = {
        {"5000 at 0.5 s in blocks of 8192", 3.0, 0.5, 5000, {"--block", "8192"}, "", "5000 MIDI events"},
        {"600 on the last sample, in a short last block", 0.5, lastSample, 600, {}, "", "600 MIDI events"},
        {"600 on the last sample, a call a sample", 0.5, lastSample, 600, {"--block", "1"}, "", "600 MIDI events"},
        {"5000 at 0.5 s, bypassed", 3.0, 0.5, 5000, {"--bypass"},
         "plexima-host render: 5000 MIDI events not delivered: the plug-in takes no MIDI while bypassed (--bypass)\n",
         "0 MIDI events"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string list;
        char line[48];
        for (int k = 0; k < c.messages; ++k) {
            std::snprintf(line, sizeof(line), "%.9f B0 %02X %02X\n", c.at, kController, k + 1 < c.messages ? k % 128 : kLast);
            list += line;
        }
        write("together.txt", list);
        writeSine("sine.wav", c.inputSeconds);
        std::vector<std::string> args = {"render", path("sine.wav"), path("out.wav"), "--state", path("learnt.state"), "--midi",
                                         path("together.txt"), "--save-state", path("saved.state")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome outcome = run(args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        // The lines on MIDI events (the state's map, kept in a folder this home lacks, is said
        // apart).
        std::string said;
        for (const std::string& l : linesOf(outcome.err))
            if (l.find("MIDI event") != std::string::npos)
                said += l + "\n";
        EXPECT_EQ(said, c.err);
        EXPECT_NE(outcome.out.find(std::string("\n  applied 0 --set values, 0 automation points and ") + c.applied + "\n"),
                  std::string::npos)
            << outcome.out;
        EXPECT_EQ(savedParameter("saved.state", kDryWet), *c.err ? learnt : kLast * 0.007874016f);
    }
}

// Where the render puts each message, read in the file it writes: a controller learnt to slot 1's
// knob starts its ring modulator, whose fade-in starts from nothing on the sample the message came
// in on, so the output leaves the input's on the sample after. Alone the message comes on its
// sample; behind more than a call's worth of others due on that sample, a sample on for each
// call's worth before it; behind others due a sample earlier, on its own sample still.
TEST_F(HostInputs, EachMessageTakesEffectOnItsSampleInTheFileWritten)
{
    constexpr int kController = 0x16;
    constexpr size_t kSample = 1000;  // in the second block of 512
    writeLearntState("learnt.state", 0, kController);
    if (HasFatalFailure())
        return;
    writeSine("sine.wav", 0.1);
    const std::vector<std::string> options = {"--float", "--state", path("learnt.state"), "--effect", "1=Ringmodulator"};
    auto render = [&](const std::string& list) {
        std::vector<std::string> args = {"render", path("sine.wav"), path("out.wav")};
        args.insert(args.end(), options.begin(), options.end());
        if (!list.empty()) {
            write("list.txt", list);
            args.insert(args.end(), {"--midi", path("list.txt")});
        }
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return stereoSamples("out.wav");
    };
    const std::vector<float> still = render("");
    // count copies of a message due at a sample, half a sample in.
    auto lines = [](const char* message, size_t count, size_t sample) {
        char line[48];
        std::snprintf(line, sizeof(line), "%.9f %s\n", (static_cast<double>(sample) + 0.5) / 44100.0, message);
        std::string list;
        for (size_t k = 0; k < count; ++k)
            list += line;
        return list;
    };
    auto others = [&](size_t count, size_t sample) { return lines("B0 14 40", count, sample); };  // nothing learned
    const std::string knobUp = lines("B0 16 7F", 1, kSample);  // kController all the way up
    // A call takes 256 messages.
    struct Case {
        const char* what;
        std::string list;
        size_t sample;  // where the knob's message lands
    };
    const Case cases[] = {
        {"alone", knobUp, kSample},
        {"behind 300 on its sample", others(300, kSample) + knobUp, kSample + 1},
        {"behind 600 on its sample", others(600, kSample) + knobUp, kSample + 2},
        {"behind 300 a sample earlier", others(300, kSample - 1) + knobUp, kSample},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> moved = render(c.list);
        ASSERT_EQ(moved.size(), still.size());
        size_t first = 0;
        while (first < moved.size() && moved[first] == still[first])
            ++first;
        EXPECT_EQ(first / 2, c.sample + 1);
    }
}

TEST_F(HostInputs, AMissingOrSilentDisplayIsNamed)
{
    if (fs::exists("/tmp/.X11-unix/X97"))
        GTEST_SKIP() << "an X server answers on :97";
    struct Case {
        const char* display;  // nothing: DISPLAY unset
        const char* line;
    };
    const Case cases[] = {
        {":97", "plexima-host edit: cannot open X display ':97' (nothing answers there, or it refuses this connection)\n"},
        {nullptr, "plexima-host edit: no X display: DISPLAY is not set\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        environment.clear();
        if (c.display)
            environment.push_back(std::string("DISPLAY=") + c.display);
        const Outcome outcome = run({"edit"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, c.line);
    }
}

TEST_F(HostInputs, ADamagedInputHeaderIsNamedInOneLine)
{
    struct Case {
        std::string bytes;
        const char* fault;  // after "plexima-host render: " and the file's name in quotes
        const char* name = "damaged.wav";
    };
    const Case cases[] = {
        // Nothing of the MP3 decoder's own notes, and no word of a missing file.
        {"garbage garbage garbage garbage\n", "cannot read '%': its contents are not audio libsndfile can decode", "damaged.mp3"},
        {toneWavBytes(3000, 4410, 2, 0), "cannot read '%': its header gives a sample rate of 0 Hz"},
        {toneWavBytes(3000, 4410, 0), "cannot read '%': its header gives 0 channels"},
        {toneWavBytes(3000, 4410, 64),
         "the input has 64 channels; 1 or 2 are supported: mix it down first, e.g. sox '%' -c 2 '^damaged-stereo.wav'"},
        {toneWavBytes(3000, 4410, 3),
         "the input has 3 channels; 1 or 2 are supported: mix it down first, e.g. sox '%' -c 2 '^damaged-stereo.wav'"},
        {toneWavBytes(3000, 4410, 2, 11025),
         "the input's rate of 11025 Hz is outside 22050..192000: resample it first, e.g. sox '%' -r 44100 "
         "'^damaged-44100.wav'"},
        // AAC, which libsndfile does not decode, named with what the render reads and a way there.
        {std::string("\0\0\0\x18" "ftypM4A \0\0\0\0M4A mp42isom\0\0\0\x08wide", 36) + std::string(4000, '\x21'),
         "cannot read '%': Format not recognised. The render reads WAV, AIFF, FLAC, Ogg, MP3, AU and the other formats "
         "of libsndfile, not AAC or WMA: convert the file to one of them first, e.g. ffmpeg -i IN OUT.wav",
         "song.m4a"},
        {toneWavBytes(3000, 4410, 2, 4000000000u), "cannot read '%': its header gives a sample rate of 4000000000 Hz"},
        // 16-bit frames whose header says 7 bits a sample, which the decoder would read as twice
        // as many 8-bit samples.
        {[] {
             std::string bytes = toneWavBytes(3000, 4410);
             bytes[34] = 7;
             return bytes;
         }(),
         "cannot read '%': its header gives 7 bits a sample, but frames of 4 bytes for its 2 channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        write(c.name, c.bytes);
        // '%' stands for the file, '^' for its folder.
        std::string line;
        for (const char* f = c.fault; *f; ++f)
            line += *f == '%' ? path(c.name) : *f == '^' ? path("") : std::string(1, *f);
        const Outcome outcome = run({"render", path(c.name), path("out.wav")});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "plexima-host render: " + line + "\n");
        EXPECT_FALSE(fs::exists(path("out.wav")));
    }
}

TEST_F(HostInputs, ARefusedStateIsSaidInWordsWithItsCode)
{
    write("state", std::string(64, '\x07'));
    for (const char* command : {"render", "edit"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command, "--state", path("state")};
        if (std::string(command) == "render")
            args.insert(args.begin() + 1, {path("good.wav"), path("out.wav")});
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.status, 1);
        const std::string start = std::string("plexima-host ") + command + ": the plug-in refused the state in '" +
                                  path("state") + "': it is not a state this plug-in can read (code -20008)";
        EXPECT_EQ(outcome.err.rfind(start, 0), 0u) << outcome.err;
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    }
}

TEST_F(HostInputs, TimedEventsMayNameAnyTimeOfADayItsEndIncluded)
{
    // good.wav holds 0.05 s: a time a day away is taken, and said not to be applied.
    write("day.txt", "86400 90 3C 64\n");
    const Outcome listed = run({"render", path("good.wav"), path("out.wav"), "--midi", path("day.txt"), "--set", "0=0.5@86400"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err,
              "plexima-host render: 1 --set value at or past the end of the render (0.05 s) not applied\n"
              "plexima-host render: 1 MIDI event at or past the end of the render (0.05 s) not sent\n");
    // A moment later is refused by both, in words that say the same rule.
    write("later.txt", "86400.5 90 3C 64\n");
    const Outcome late = run({"render", path("good.wav"), path("out.wav"), "--midi", path("later.txt")});
    EXPECT_EQ(late.status, 1);
    EXPECT_EQ(late.err, "plexima-host render: " + path("later.txt") +
                            ":1: expected 'SECONDS STATUS DATA1 [DATA2]': SECONDS 0 to 86400, then hexadecimal bytes, "
                            "STATUS 80 to FF and DATA 00 to 7F\n");
    const Outcome set = run({"render", path("good.wav"), path("out.wav"), "--set", "0=0.5@86400.5"});
    EXPECT_EQ(set.status, 2);
    EXPECT_EQ(set.err, "plexima-host render: --set takes ID=VALUE[@S] with S 0 to 86400 seconds, not '0=0.5@86400.5'\n");
}

TEST_F(HostInputs, AStandardMidiFileIsNamedWithACommandThatTurnsItIntoAList)
{
    if (!fs::exists("/usr/bin/midicsv") || !fs::exists("/usr/bin/csvmidi"))
        GTEST_SKIP() << "midicsv is not installed (scripts/deps.sh installs it)";
    // Two tracks at 480 ticks a beat, the tempo doubled at tick 960; one message of every kind.
    write("song.csv", "0, 0, Header, 1, 2, 480\n"
                      "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 960, Tempo, 250000\n1, 1920, End_track\n"
                      "2, 0, Start_track\n2, 0, Program_c, 0, 5\n2, 480, Note_on_c, 1, 60, 100\n"
                      "2, 960, Note_off_c, 1, 60, 0\n2, 1200, Control_c, 0, 7, 64\n2, 1440, Pitch_bend_c, 2, 9000\n"
                      "2, 1500, Channel_aftertouch_c, 0, 33\n2, 1600, Poly_aftertouch_c, 3, 60, 22\n2, 1920, End_track\n"
                      "0, 0, End_of_file\n");
    ASSERT_EQ(std::system(("/usr/bin/csvmidi " + path("song.csv") + " " + path("song.mid")).c_str()), 0);
    // A name the command must quote for the shell.
    const std::string song = path("it's a song.mid");
    fs::rename(path("song.mid"), song);
    const Outcome refused = run({"render", path("good.wav"), path("out.wav"), "--midi", song});
    EXPECT_EQ(refused.status, 1);
    ASSERT_EQ(linesOf(refused.err).size(), 1u) << refused.err;
    const std::string start = "plexima-host render: '" + song +
                              "' is a Standard MIDI File, but --midi takes a text list of 'SECONDS STATUS DATA1 [DATA2]' "
                              "lines; make one with: ";
    ASSERT_EQ(refused.err.rfind(start, 0), 0u) << refused.err;
    EXPECT_FALSE(fs::exists(path("out.wav")));

    // The command it gives makes the list beside the file, which the render then takes whole.
    const std::string command = refused.err.substr(start.size(), refused.err.size() - start.size() - 1);
    ASSERT_EQ(std::system(("PATH=/usr/bin:/bin; " + command).c_str()), 0) << command;
    EXPECT_EQ(contentsOf(path("it's a song.txt")), "0.000000 C0 05\n"
                                                   "0.500000 91 3C 64\n"
                                                   "1.000000 81 3C 00\n"
                                                   "1.125000 B0 07 40\n"
                                                   "1.250000 E2 28 46\n"
                                                   "1.281250 D0 21\n"
                                                   "1.333333 A3 3C 16\n");
    const Outcome listed = run({"render", "--demo", path("out.wav"), "--seconds", "2", "--midi", path("it's a song.txt")});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("\n  applied 0 --set values, 0 automation points and 7 MIDI events\n"), std::string::npos)
        << listed.out;

    // A file of tempo, text and system-exclusive events only would make an empty list: said at once.
    write("empty.csv", "0, 0, Header, 1, 2, 480\n"
                       "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Title_t, \"Intro\"\n1, 480, End_track\n"
                       "2, 0, Start_track\n2, 0, System_exclusive, 3, 126, 127, 247\n2, 960, End_track\n"
                       "0, 0, End_of_file\n");
    ASSERT_EQ(std::system(("/usr/bin/csvmidi " + path("empty.csv") + " " + path("empty.mid")).c_str()), 0);
    const Outcome empty = run({"render", path("good.wav"), path("out.wav"), "--midi", path("empty.mid")});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "plexima-host render: '" + path("empty.mid") +
                             "' is a Standard MIDI File with no note, controller, program change, pressure or pitch bend "
                             "in it: there is nothing for --midi to send; leave --midi out\n");
}

TEST_F(HostInputs, AMidiListSavedOnWindowsIsTakenAsItReads)
{
    // Line ends of carriage return and line feed, and the byte order mark some editors put first.
    for (const std::string& bom : {std::string(), std::string("\xEF\xBB\xBF")}) {
        for (const char* end : {"\n", "\r\n"}) {
            SCOPED_TRACE(bom.size() + std::string(end).size());
            write("list.txt", bom + "0.01 90 3C 64" + end + "# a comment" + end + "0.02 80 3C 00" + end);
            const Outcome outcome = run({"render", path("good.wav"), path("out.wav"), "--midi", path("list.txt")});
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_NE(outcome.out.find("\n  applied 0 --set values, 0 automation points and 2 MIDI events\n"),
                      std::string::npos)
                << outcome.out;
        }
    }
}

// A 64-bit float WAV of stereo frames holding the samples.
std::string doubleWavBytes(const std::vector<double>& samples)
{
    std::vector<uint64_t> patterns(samples.size());
    std::memcpy(patterns.data(), samples.data(), samples.size() * sizeof(double));
    return ieeeWavBytes(64, patterns);
}

TEST_F(HostInputs, InputSamplesRenderedAsSilenceAreCountedOnce)
{
    // Of 24 samples, 1e300 and -1e300 lie beyond a float's range, and NaN and the infinities are
    // no numbers to render; 3e38 is a float's.
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> samples = {0.25, 1e300, -1e300, nan, inf, -inf, 3e38, -0.5};
    samples.resize(24, 0.125);
    write("wide.wav", doubleWavBytes(samples));
    // A 32-bit float file holds NaN and the infinities too.
    write("float.wav", floatWavBytes({0x7FC00000u, 0x3F000000u, 0xFF800000u, 0x7F800000u, 0x3E800000u, 0u}));
    for (const auto& [file, said] : {std::pair{"wide.wav", "5 input samples are"}, std::pair{"float.wav", "3 input samples are"}})
        for (const char* bypass : {"", "--bypass"}) {
            SCOPED_TRACE(std::string(file) + " " + bypass);
            std::vector<std::string> args = {"render", path(file), path("out.wav"), "--block", "5"};
            if (*bypass)
                args.push_back(bypass);
            const Outcome outcome = run(args);
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_EQ(outcome.err, std::string("plexima-host render: warning: ") + said +
                                       " NaN, infinite or beyond a float's range: rendered as 0\n");
        }
    // A clean input says nothing of it, nor an integer one, which holds no such sample.
    const Outcome clean = run({"render", path("good.wav"), path("out.wav")});
    EXPECT_EQ(clean.err, "");
}

TEST_F(HostInputs, TheLevelsSaidAreThoseOfTheLouderChannelAsRendered)
{
    // 0.1 s of a sine peaking at half of full scale (-9.0 dBFS RMS): once with its left channel
    // silent, once on both with samples that are no finite float, rendered as the 0 they become.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        bool leftSilent;
        std::vector<double> spoilers;
    };
    const Case cases[] = {{"right only", true, {}}, {"not finite", false, {nan, 1e300, inf, -inf}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> samples;
        for (int i = 0; i < 4410; ++i) {
            const double x = 0.5 * std::sin(2.0 * M_PI * 441.0 * i / 44100.0);
            samples.push_back(c.leftSilent ? 0.0 : x);
            samples.push_back(x);
        }
        for (size_t k = 0; k < c.spoilers.size(); ++k)
            samples[1000 + 501 * k] = c.spoilers[k];
        write("in.wav", doubleWavBytes(samples));
        for (const char* bypass : {"--float", "--bypass"}) {
            const Outcome outcome = run({"render", path("in.wav"), path("out.wav"), bypass});
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_NE(outcome.out.find("  rendered 0.10 s: input -9.0 dBFS RMS, output -9.0 dBFS RMS, difference "),
                      std::string::npos)
                << outcome.out;
            if (std::string(bypass) == "--bypass") {
                EXPECT_NE(outcome.out.find(", difference -180.0 dBFS RMS\n"), std::string::npos) << outcome.out;
            }
        }
    }
}

TEST_F(HostInputs, ProgressIsReportedOnlyOnATerminal)
{
    // 30 s of noise through a reverb.
    std::string noise = wavHeader(30 * 44100);
    uint32_t seed = 1;
    for (uint32_t i = 0; i < 2 * 30 * 44100; ++i) {
        seed = seed * 1664525u + 1013904223u;
        putWord(noise, (seed >> 16) & 0x0FFF, 2);
    }
    write("noise.wav", noise);
    // The host held still for more than a second (SIGSTOP, SIGCONT) inside its render, so that a
    // progress report is due. Inside, by what it wrote: a piece of its output (the render's clock
    // runs by then), and less than half of it (more pieces follow). A hold that came too early or
    // too late (the machine's pace decides) is tried again with a fresh run.
    auto runHeld = [&](const std::string& name) {
        const std::vector<std::string> args = {"render", path("noise.wav"), path(name), "--effect", "1=Reverb", "--set", "0=0.8"};
        // The output's hidden file beside its name, in bytes; 0 while there is none.
        const auto written = [&] {
            std::error_code gone;
            for (const fs::directory_entry& entry : fs::directory_iterator(path("")))
                if (entry.path().filename().string().rfind("." + name + ".", 0) == 0)
                    return static_cast<uintmax_t>(fs::file_size(entry.path(), gone));
            return uintmax_t{0};
        };
        // Half of the output's samples at two bytes each (a float output holds more).
        const uintmax_t half = 30 * 44100 * 2 * 2 / 2;
        for (int attempt = 0; attempt < 5; ++attempt) {
            const pid_t pid = start(args);
            EXPECT_GT(pid, 0);
            siginfo_t info{};
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
            while (written() < 44 + 4096 && std::chrono::steady_clock::now() < limit &&
                   ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ::kill(pid, SIGSTOP);
            const uintmax_t size = written();
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            ::kill(pid, SIGCONT);
            const Outcome outcome = finish(pid);
            if (size >= 44 + 4096 && size < 44 + half)
                return outcome;
            fs::remove(path(name));
        }
        ADD_FAILURE() << "no hold came inside the render in five runs";
        return Outcome{};
    };

    // Standard error into a file: the log holds the status and nothing else.
    const Outcome logged = runHeld("logged.wav");
    ASSERT_EQ(logged.status, 0) << logged.err;
    EXPECT_EQ(logged.err, "");

    // Standard error on a terminal: the progress line, rewritten in place.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        const int reason = errno;
        if (master >= 0)
            ::close(master);
        GTEST_SKIP() << "no pseudo-terminal to show the progress on: " << std::strerror(reason);
    }
    descriptors.push_back({2, ::ptsname(master), O_WRONLY | O_NOCTTY});
    const Outcome shown = runHeld("shown.wav");
    descriptors.clear();
    ASSERT_EQ(shown.status, 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    std::string terminal;
    char buffer[4096];
    for (ssize_t got; (got = ::read(master, buffer, sizeof(buffer))) > 0;)
        terminal.append(buffer, static_cast<size_t>(got));
    ::close(master);
    EXPECT_NE(terminal.find("\rrendering "), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("\rrendering 100%"), std::string::npos) << terminal;
}

TEST_F(HostInputs, TheDemoStaysBelowFullScale)
{
    // Its own source at its loudest tempo and rate, and as rendered through its setting.
    const std::vector<std::vector<std::string>> renders = {
        {"--bypass"}, {"--bypass", "--tempo", "175", "--sample-rate", "192000", "--seconds", "4"}, {}};
    for (const std::vector<std::string>& options : renders) {
        SCOPED_TRACE(options.size());
        std::vector<std::string> args = {"render", "--demo", path("demo.wav")};
        args.insert(args.end(), options.begin(), options.end());
        const Outcome outcome = run(args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out.find("full scale"), std::string::npos) << outcome.out;
        float peak = 0.0f;
        for (float sample : stereoSamples("demo.wav"))
            peak = std::max(peak, std::fabs(sample));
        EXPECT_LT(peak, 0.95f);
        EXPECT_GT(peak, 0.3f) << "the demo is still heard";
    }
}

// 50 renders, a suite of their own so that they run beside the others.
class HostEventSubBlocks : public HostInputs {};

TEST_F(HostEventSubBlocks, AnEventWithNothingLearnedChangesOnlyTheEnginesThatActOnceASubBlock)
{
    // 2 s of kick-like bursts four times a second over a little noise: the Reactor's trigger
    // answers them, the loopers record them.
    std::string groove = wavHeader(2 * 44100);
    uint32_t seed = 1;
    for (int i = 0; i < 2 * 44100; ++i) {
        const double t = i / 44100.0, inBeat = std::fmod(t, 0.25);
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        const double x = 0.9 * std::sin(2.0 * M_PI * (50.0 + 60.0 * std::exp(-inBeat * 30.0)) * inBeat) * std::exp(-inBeat * 6.0) +
                         0.08 * noise;
        const auto word = static_cast<uint16_t>(static_cast<int16_t>(std::lround(32767.0 * x)));
        putWord(groove, word, 2);
        putWord(groove, word, 2);
    }
    write("groove.wav", groove);
    // A note, a controller, pitch bend and channel pressure every 23.1 ms, none on a sub-block's
    // edge: most control periods are cut in two.
    std::string events;
    const char* const messages[] = {"B0 07 40", "90 3C 64", "E0 00 50", "80 3C 00", "D0 20"};
    for (int k = 0; k < 86; ++k) {
        char line[48];
        std::snprintf(line, sizeof(line), "%.4f %s\n", 0.0117 + 0.0231 * k, messages[k % 5]);
        events += line;
    }
    write("events.txt", events);

    struct Case {
        const char* engine;
        bool actsOnceASubBlock;
        const char* set = nullptr; // one more --set for the slot
    };
    const Case cases[] = {
        {"Pattern Delay", false}, {"Reverse Delay", false}, {"Pitch Delay", false}, {"Flanger", false},
        {"Phaser", false},        {"Tonalizer", false},     {"Reverb", false},      {"FreezeVerb", false},
        {"Ringmodulator", false}, {"Vocodizer", false},     {"Levelizer", false},   {"Guitar Amp", false},
        {"Looper", false},        {"Pitch Looper", true},   {"Pan Looper", false},  {"Reactor", true},
        {"Slicearranger", false}, {"Granulizer", true},     {"Stutter", false},     {"Vinylizer", false},
        {"Filter", false},        {"Filter Pattern", true}, {"Vowel Filter", false}, {"Spectralizer", false},
        // Its arpeggiator at 1/16 steps at the start of a sub-block.
        {"Vocodizer", true, "15=0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + (c.set != nullptr ? std::string(" --set ") + c.set : std::string()));
        std::vector<std::vector<float>> renders;
        for (bool midi : {false, true}) {
            std::vector<std::string> args = {"render", path("groove.wav"), path("out.wav"), "--float", "--effect",
                                             std::string("1=") + c.engine, "--set", "0=0.8"};
            if (c.set != nullptr)
                args.insert(args.end(), {"--set", c.set});
            if (midi)
                args.insert(args.end(), {"--midi", path("events.txt")});
            const Outcome outcome = run(args);
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            renders.push_back(stereoSamples("out.wav"));
        }
        ASSERT_EQ(renders[0].size(), renders[1].size());
        EXPECT_EQ(renders[0] != renders[1], c.actsOnceASubBlock);
        double effect = 0.0;
        const std::vector<float> dry = stereoSamples("groove.wav");
        for (size_t i = 0; i < dry.size(); ++i)
            effect = std::max(effect, static_cast<double>(std::fabs(renders[0][i] - dry[i])));
        EXPECT_GT(effect, 0.01) << "the engine does not change the groove";
    }
    // The README names these engines, and no longer says that events with nothing learned
    // change no sample.
    std::string flowing = contentsOf(PLEXIMA_README);
    std::replace(flowing.begin(), flowing.end(), '\n', ' ');
    EXPECT_EQ(flowing.find("with nothing learned they change no sample"), std::string::npos);
    EXPECT_NE(flowing.find("the Granulizer, the Reactor, the Pitch Looper and Filter Pattern act once a sub-block"),
              std::string::npos);
    EXPECT_NE(flowing.find("and so does the Vocodizer's arpeggiator"), std::string::npos);
}
