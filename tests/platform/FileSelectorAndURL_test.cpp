#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "GuiKitTestSupport.h"
#include "corefoundation/CFNotice.h"
#include "corefoundation/CFSpawn.h"
#include "vstgui/CNewFileSelector.h"
#include "vstgui/CScriptedFileSelector.h"
#include "vstgui/CZenityFileSelector.h"
#include "vstgui/URLOpener.h"
#include "support/TempFolder.h"

using namespace VSTGUI;

namespace {

// While it lives, programs are looked for in a private folder only (as on a machine where none of
// the desktop's helpers is installed, unless a test puts a stand-in there) and every notice is
// recorded, from whichever thread it comes.
class NoHelperPrograms {
public:
  NoHelperPrograms() {
    const char* path = std::getenv("PATH");
    hadPath = path != nullptr;
    if (path) savedPath = path;
    setenv("PATH", folder.path("bin").c_str(), 1);
    std::filesystem::create_directories(folder.path("bin"));
    CFNotice::setSink([this](const CFNoticeRequest& request) {
      std::lock_guard<std::mutex> lock(mutex);
      notices.push_back(request.text);
      return CFNoticeAnswer::OK;
    });
  }
  ~NoHelperPrograms() {
    CFNotice::setSink(nullptr);
    if (hadPath)
      setenv("PATH", savedPath.c_str(), 1);
    else
      unsetenv("PATH");
  }
  // Puts a shell script under the program's name on the private path.
  void install(const std::string& program, const std::string& script) {
    const std::string file = folder.path("bin/" + program);
    std::ofstream(file) << "#!/bin/sh\n" << script;
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }
  // The notices so far, once at least `count` arrived or after a generous wait.
  std::vector<std::string> waitForNotices(size_t count) {
    for (int i = 0; i < 3000 && noticesSoFar().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return noticesSoFar();
  }
  std::vector<std::string> noticesSoFar() {
    std::lock_guard<std::mutex> lock(mutex);
    return notices;
  }

private:
  guikit_test::TempResources folder;
  std::mutex mutex;
  std::vector<std::string> notices;
  std::string savedPath;
  bool hadPath = false;
};

// A script's chatter: `lines` numbered lines to the given output ("" for standard output).
std::string chatter(const std::string& prefix, int lines, const std::string& to) {
  return "i=1\nwhile [ $i -le " + std::to_string(lines) + " ]; do\n  echo \"" + prefix + " $i\" " + to +
         "\n  i=$((i+1))\ndone\n";
}

// Whether a notice names a program in quotes and the system's reason it could not start.
bool namesProgramAndReason(const std::string& text, const std::string& program) {
  return text.find('"' + program + '"') != std::string::npos && text.find(std::strerror(ENOENT)) != std::string::npos;
}

class ScriptedPanel : public ::testing::Test {
protected:
  void SetUp() override { CNewFileSelector::setBackend(&script); }
  void TearDown() override { CNewFileSelector::setBackend(nullptr); }
  CScriptedFileSelector script;
};

TEST_F(ScriptedPanel, AnswersInOrderAndRecordsEveryRequest) {
  script.pushAnswer("/home/u/Maps/x.otm");
  script.pushCancel();
  CNewFileSelector* panel = CNewFileSelector::create(nullptr, CNewFileSelector::kSelectSaveFile);
  panel->setTitle("Save File");
  panel->setInitialDirectory("/home/u/Maps/");
  panel->setDefaultSaveName("new file");
  panel->addFileExtension(CFileExtension("Plexima CC Map", "otm"));
  ASSERT_TRUE(panel->runModal());
  ASSERT_EQ(panel->getNumSelectedFiles(), 1);
  EXPECT_STREQ(panel->getSelectedFile(0), "/home/u/Maps/x.otm");
  EXPECT_EQ(panel->getSelectedFile(1), nullptr);
  const CFileSelectorRequest& r = script.lastRequest();
  EXPECT_EQ(r.style, kSelectSaveFileStyle);
  EXPECT_EQ(r.title, "Save File");
  EXPECT_EQ(r.initialDirectory, "/home/u/Maps/");
  EXPECT_EQ(r.defaultSaveName, "new file");
  ASSERT_EQ(r.extensions.size(), 1u);
  EXPECT_STREQ(r.extensions[0].getDescription(), "Plexima CC Map");
  EXPECT_STREQ(r.extensions[0].getExtension(), "otm");
  // The scripted cancel, then an empty queue: both cancel and leave no selection.
  EXPECT_FALSE(panel->runModal());
  EXPECT_EQ(panel->getNumSelectedFiles(), 0);
  EXPECT_FALSE(panel->run(nullptr));
  EXPECT_EQ(script.getRequests().size(), 3u);
  panel->forget();
}

// A panel opened while a window is its parent belongs to it: the dialog program is told the
// window, as the notices' boxes are; with no parent it is told none.
TEST_F(ScriptedPanel, APanelBelongsToTheParentWindowOfTheProcess) {
  CZenityFileSelector zenity;
  for (const unsigned long window : {0x200001ul, 0ul}) {
    CNewFileSelector::setParentWindow(window);
    script.pushCancel();
    CNewFileSelector* panel = CNewFileSelector::create(nullptr, CNewFileSelector::kSelectFile);
    EXPECT_FALSE(panel->runModal());
    panel->forget();
    EXPECT_EQ(script.lastRequest().window, window);
    const std::vector<std::string> args = zenity.buildArguments(script.lastRequest());
    const bool attached = std::find(args.begin(), args.end(), "--attach=2097153") != args.end();
    EXPECT_EQ(attached, window != 0) << window;
  }
}

TEST(ZenityPanel, ArgumentVectorKeepsEveryTextWholeAndAMissingProgramCancels) {
  CZenityFileSelector zenity;
  CFileSelectorRequest r;
  r.style = kSelectSaveFileStyle;
  r.title = "Bob's \"preset\"; rm -rf ~";
  r.initialDirectory = "/tmp/a b";
  r.defaultSaveName = "x $(y).otp";
  r.extensions.emplace_back("Preset file", "otp");
  const std::vector<std::string> args = zenity.buildArguments(r);
  const std::vector<std::string> expected{"zenity",
                                          "--file-selection",
                                          "--save",
                                          "--title=Bob's \"preset\"; rm -rf ~",
                                          "--filename=/tmp/a b/x $(y).otp",
                                          "--file-filter=Preset file | *.otp"};
  EXPECT_EQ(args, expected);
  r.style = kSelectDirectoryStyle;
  const std::vector<std::string> dirArgs = zenity.buildArguments(r);
  EXPECT_NE(std::find(dirArgs.begin(), dirArgs.end(), "--directory"), dirArgs.end());

  CZenityFileSelector missing("plexima-no-such-dialog-program");
  std::vector<std::string> chosen;
  EXPECT_FALSE(missing.runPanel(r, chosen));
  EXPECT_TRUE(chosen.empty());
}

TEST(ZenityPanelMissing, EveryPanelCancelsAndTheMissingChooserIsToldOnceWithItsReason) {
  NoHelperPrograms none;
  // The panels a user opens: a load, then a save, then a load again, through the default chooser.
  for (CNewFileSelector::Style style :
       {CNewFileSelector::kSelectFile, CNewFileSelector::kSelectSaveFile, CNewFileSelector::kSelectFile}) {
    CNewFileSelector* panel = CNewFileSelector::create(nullptr, style);
    panel->setInitialDirectory("/tmp");
    EXPECT_FALSE(panel->runModal());
    EXPECT_EQ(panel->getNumSelectedFiles(), 0);
    panel->forget();
  }
  const std::vector<std::string> notices = none.noticesSoFar();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(namesProgramAndReason(notices[0], "zenity")) << notices[0];
}

TEST(ZenityPanel, TheChoosersWarningsStayOffTheTerminalAndItsAnswerIsRead) {
  NoHelperPrograms programs;
  // The chooser's warnings are on its standard error; its standard output is the answer.
  programs.install("zenity", chatter("(zenity:7): dconf-WARNING **: failed to commit changes to dconf", 25, ">&2") +
                                 "echo '/home/u/Presets/a b.otp'\n");
  CZenityFileSelector zenity;
  CFileSelectorRequest r;
  r.style = kSelectFileStyle;
  std::vector<std::string> chosen;
  testsupport::captureStderr();
  const bool answered = zenity.runPanel(r, chosen);
  const std::string terminal = testsupport::getCapturedStderr();
  EXPECT_TRUE(answered);
  EXPECT_EQ(chosen, std::vector<std::string>{"/home/u/Presets/a b.otp"});
  EXPECT_EQ(terminal.find("dconf"), std::string::npos) << terminal;
  EXPECT_TRUE(programs.noticesSoFar().empty());
}

TEST(URLServiceMissingOpener, TheMissingOpenerIsToldOnceWithItsReason) {
  NoHelperPrograms none;
  EXPECT_FALSE(URLOpener::open("https://example.org/"));
  EXPECT_FALSE(URLOpener::open("/home/u/Orvik Tone/Manual"));
  const std::vector<std::string> notices = none.noticesSoFar();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(namesProgramAndReason(notices[0], "xdg-open")) << notices[0];
  EXPECT_NE(notices[0].find("https://example.org/"), std::string::npos) << notices[0];
}

TEST(URLServiceFailingOpener, ALinkNoProgramCanOpenIsToldOnceInOurWordsAndTheOpenersLinesStayOff) {
  NoHelperPrograms programs;
  // xdg-open on a machine without a browser: its attempts on both outputs, then status 3.
  programs.install("xdg-open", chatter("xdg-open: no method available for opening", 17, "") +
                                   chatter("xdg-open: no method available for opening", 17, ">&2") + "exit 3\n");
  const std::string link = "https://example.org/manual?a=1&b=2";
  testsupport::captureStdout();
  testsupport::captureStderr();
  const bool handedOn = URLOpener::open(link);
  const std::vector<std::string> notices = programs.waitForNotices(1);
  const std::string terminal = testsupport::getCapturedStderr();
  const std::string output = testsupport::getCapturedStdout();
  EXPECT_TRUE(handedOn);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "could not open " + link + ": no program to open it (xdg-open exited with status 3).");
  EXPECT_EQ(terminal.find("no method"), std::string::npos) << terminal;
  EXPECT_EQ(output.find("no method"), std::string::npos) << output;
}

TEST(URLService, RecordedTargetsArriveIntactAndUnsafeOnesAreRefused) {
  std::vector<std::string> seen;
  URLOpener::setLauncher([&](const std::string& t) {
    seen.push_back(t);
    return true;
  });
  const std::string quoted = "https://example.org/it's \"here\"?a=1&b=$(x)";
  EXPECT_TRUE(URLOpener::open(quoted));
  EXPECT_TRUE(URLOpener::open("/home/u/Orvik Tone/Manual"));
  for (const char* bad : {"", "-n", "--help", "a\nb", "tab\there", "del\x7f"}) EXPECT_FALSE(URLOpener::open(bad)) << bad;
  URLOpener::setLauncher(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{quoted, "/home/u/Orvik Tone/Manual"}));
}

TEST(URLService, TheProgramGetsTheTargetAsOneArgumentWithoutAShell) {
  guikit_test::TempResources dir;
  // "touch" creates a file named exactly by its one argument; a shell would have split it.
  const std::string target = dir.path("it's \"x\"; touch $(echo y) & z");
  ASSERT_TRUE(URLOpener::spawnDetached("touch", target));
  // A loaded machine may take long to start it; the limit only catches a hang.
  for (const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
       !std::filesystem::exists(target) && std::chrono::steady_clock::now() < limit;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(dir.path("y")));
  EXPECT_FALSE(URLOpener::spawnDetached("plexima-no-such-opener", "x"));
}

TEST(HelperPrograms, AHelperStartsWithTheSignalsTheProgramIgnoresForItsWritesAtTheirDefaults) {
  // As the host ignores them: a write past the file size limit, or into a pipe nobody reads, then
  // fails instead of ending it.
  struct sigaction ignore = {}, fileSize = {}, pipe = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &fileSize), 0);
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &pipe), 0);
  int ends[2] = {-1, -1};
  pid_t pid = 0;
  const int started = pipe2(ends, O_CLOEXEC) == 0 ? CFSpawn::start({"grep", "SigIgn", "/proc/self/status"}, pid, ends[1]) : errno;
  sigaction(SIGXFSZ, &fileSize, nullptr);
  sigaction(SIGPIPE, &pipe, nullptr);
  ASSERT_EQ(started, 0) << std::strerror(started);
  close(ends[1]);
  std::string answer;
  char buffer[256];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof(buffer))) > 0;) answer.append(buffer, static_cast<size_t>(got));
  close(ends[0]);
  CFSpawn::wait(pid);
  // "SigIgn:\t" and the ignored signals' mask in hexadecimal, bit n - 1 for signal n.
  ASSERT_EQ(answer.rfind("SigIgn:", 0), 0u) << answer;
  const unsigned long long ignored = std::stoull(answer.substr(7), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << answer;
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << answer;
}

}  // namespace
