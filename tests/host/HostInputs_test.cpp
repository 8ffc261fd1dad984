// plexima-host run as a user would run it, with every file option pointing at a folder, a
// missing file, an empty file, a file of the wrong kind: one line on stderr and exit status 1.
// A WAV file cut short renders with a one-line warning naming what was read and promised.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
};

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

// A 16-bit stereo WAV whose header announces `promised` frames and which holds `held`.
std::string wavBytes(uint32_t promised, uint32_t held)
{
    std::string w = "RIFF";
    putWord(w, 36 + promised * 4, 4);
    w += "WAVEfmt ";
    putWord(w, 16, 4);
    putWord(w, 1, 2);       // PCM
    putWord(w, 2, 2);       // channels
    putWord(w, 44100, 4);   // rate
    putWord(w, 44100 * 4, 4);
    putWord(w, 4, 2);       // block align
    putWord(w, 16, 2);      // bits
    w += "data";
    putWord(w, promised * 4, 4);
    for (uint32_t i = 0; i < held * 2; ++i)
        putWord(w, static_cast<uint32_t>((i * 97) % 2000), 2);
    return w;
}

class HostInputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/plexima-host-inputs-XXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root + "/home/config");
        fs::create_directories(root + "/folder");
        write("empty", "");
        write("text.txt", "not a file of any kind the host reads\n");
        write("good.wav", wavBytes(2205, 2205));
        write("cut.wav", wavBytes(4410, 1000));
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(root, error);
    }

    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(root + "/" + name, std::ios::binary) << bytes;
    }
    std::string path(const std::string& name) const { return root + "/" + name; }

    // Runs the host with an argument vector (no shell), stdout and stderr into files.
    Outcome run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), PLEXIMA_HOST_PROGRAM);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"HOME=" + root + "/home", "XDG_CONFIG_HOME=" + root + "/home/config",
                                        "PATH=/usr/bin:/bin"};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("ASAN_OPTIONS=", 0) == 0 || std::string(*e).rfind("UBSAN_OPTIONS=", 0) == 0)
                env.push_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string outPath = root + "/stdout", errPath = root + "/stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        Outcome outcome;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return outcome;
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        auto slurp = [](const std::string& p) {
            std::ifstream in(p, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        outcome.out = slurp(outPath);
        outcome.err = slurp(errPath);
        return outcome;
    }

    std::string root;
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
        {"--preset", "folder", "the preset file '%' is a folder"},
        {"--preset", "missing", "the preset file '%' does not exist"},
        {"--preset", "empty", "the preset file '%' is empty"},
        {"--preset", "good.wav", "the plug-in could not load the preset '%'"},
        {"--midi", "folder", "the MIDI list file '%' is a folder"},
        {"--midi", "missing", "the MIDI list file '%' does not exist"},
        {"--midi", "empty", "the MIDI list file '%' is empty"},
        {"--midi", "good.wav", "%:1: expected 'SECONDS STATUS DATA1 [DATA2]'"},
        {"", "folder", "the input file '%' is a folder"},
        {"", "missing", "the input file '%' does not exist"},
        {"", "empty", "the input file '%' is empty"},
        {"", "text.txt", "cannot read '%'"},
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

}  // namespace
