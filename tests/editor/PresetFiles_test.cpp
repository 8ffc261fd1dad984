// Preset files from the page as a person uses them, through the file chooser (scripted) and the
// boxes (a recording notice sink): the chooser offers the file's real name, a save over an
// existing file asks first and Cancel leaves everything as it was, the history gives each state
// back the preset name it had, a file that cannot be loaded is named with what to do, and the
// preset arrows (PRESET, the Vedorave's, each slot's) step past such files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "corefoundation/CFNotice.h"
#include "editor/EditView.h"
#include "support/FileNotices.h"
#include "editor/MonsterView.h"
#include "engine/UndoManager.h"
#include "vstgui/CNewFileSelector.h"
#include "vstgui/CScriptedFileSelector.h"
#include "vstgui/VSTGUIDefs.h"

namespace fs = std::filesystem;

namespace {

class PresetFilesTest : public EditorFixture {
protected:
    void SetUp() override
    {
        // What a host's adapter gives the library: the name titles the boxes and names the
        // settings the chooser keeps its folders in; the preset version tells newer files.
        previousName = OTLIB::getApplicationName();
        previousVersion = OTLIB::getPresetVersion();
        OTLIB::setApplicationName("Plexima");
        OTLIB::setPresetVersion(16);
        EditorFixture::SetUp();
        VSTGUI::CNewFileSelector::setBackend(&chooser);
        CFNotice::setSink([this](const CFNoticeRequest& request) {
            notices.push_back(request);
            if (!request.withCancel || answers.empty())
                return CFNoticeAnswer::OK;
            const CFNoticeAnswer a = answers.front();
            answers.pop_front();
            return a;
        });
        ASSERT_TRUE(openWindow());
        window.tick(2);
    }
    void TearDown() override
    {
        CFNotice::setSink({});
        VSTGUI::CNewFileSelector::setBackend(nullptr);
        EditorFixture::TearDown();
        OTLIB::setApplicationName(previousName.c_str());
        OTLIB::setPresetVersion(previousVersion);
    }

    static CPoint centre(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    void click(const CPoint& where)
    {
        window.mouseDown(where, VSTGUI::kLButton);
        window.mouseUp(where, VSTGUI::kLButton);
        window.tick();
    }
    OTControl* mainControl(long tag)
    {
        for (OTControl* c : editor->getMainControls())
            if (c->getTag() == tag)
                return c;
        return nullptr;
    }
    // Opens a menu with a click and clicks the row with that text.
    void choose(OTOptionMenu* menu, const std::string& text)
    {
        ASSERT_NE(menu, nullptr);
        click(centre(menu->getMouseableArea()));
        ASSERT_TRUE(menu->isOpen) << text;
        clickRow(menu, text);
    }
    // Opens a menu with a click, rests on the row with that text until its sub-menu opens, and
    // clicks the sub-menu's row with the file's text.
    void chooseIn(OTOptionMenu* menu, const std::string& folder, const std::string& file)
    {
        ASSERT_NE(menu, nullptr);
        click(centre(menu->getMouseableArea()));
        ASSERT_TRUE(menu->isOpen) << folder;
        window.mouseMoved(rowPoint(menu, folder), 0);
        window.tick();
        OTOptionMenu* sub = menu->openSubMenu;
        ASSERT_NE(sub, nullptr) << folder;
        ASSERT_TRUE(sub->isOpen) << folder;
        clickRow(sub, file);
    }
    // Moves onto the row with that text in an open menu's list and clicks it.
    void clickRow(OTOptionMenu* menu, const std::string& text)
    {
        const CPoint at = rowPoint(menu, text);
        window.mouseMoved(at, 0);
        window.tick();
        click(at);
    }
    // The middle of the row with that text in an open menu's list.
    static CPoint rowPoint(OTOptionMenu* menu, const std::string& text)
    {
        int row = -1;
        for (int i = 0; i < menu->getNbEntries() && row < 0; ++i)
            if (menu->getEntry(i)->text == text)
                row = i;
        EXPECT_GE(row, 0) << text;
        const int pitch = menu->rowPitch();
        const long top = menu->listRect.top + menu->topMargin + (row - menu->firstVisibleRow()) * pitch;
        return CPoint(menu->listRect.left + menu->textIndent + 4, top + pitch / 2);
    }
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string folderOf(const std::string& path) { return fs::path(path).parent_path().string(); }
    // The plug-in's content folder in the test's home.
    static std::string content() { return std::string(getenv("HOME")) + "/Documents/Orvik Tone/Plexima/"; }
    // A folder of the content tree, made, and remembered as where its save panel starts.
    std::string saveFolder(const std::string& below, const std::string& key)
    {
        const std::string folder = content() + below;
        fs::create_directories(folder);
        OTRegistry store("Plexima", nullptr);
        EXPECT_TRUE(store.setkeyvalue(key.c_str(), folder.c_str()));
        return folder;
    }
    // Whole-plug-in presets, each telling by its knob 2 which file was loaded.
    struct KnobPreset {
        std::string folder;
        const char* name;
        float knob;
    };
    void saveKnobPresets(const std::vector<KnobPreset>& files)
    {
        for (const KnobPreset& f : files) {
            plugin->setParameter(2, f.knob);
            plugin->save((f.folder + "/" + f.name + ".otpg").c_str(), -1, "otpg", nullptr, nullptr);
        }
    }
    static void writeWords(const std::string& path, const std::vector<uint32_t>& words)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
    }
    std::vector<std::string> noticeTexts() const
    {
        std::vector<std::string> texts;
        for (const CFNoticeRequest& n : notices)
            texts.push_back(n.text);
        return texts;
    }
    std::vector<CFNoticeRequest> questions() const
    {
        std::vector<CFNoticeRequest> q;
        for (const CFNoticeRequest& n : notices)
            if (n.withCancel)
                q.push_back(n);
        return q;
    }

    // From Alpha, presses an arrow pair over a folder of Alpha, Broken Noise, Foreign (another
    // plug-in's) and Omega: each press reaches the next file that loads, wrapping, with one history
    // step, and a press past the two others names them in one notice.
    void pressPastTheBrokenFiles(const std::function<OTControl*(bool)>& arrow, const std::function<std::string()>& shown,
                                 const std::string& folder, const std::string& extension)
    {
        const std::string broken = file_notices::quoted(folder + "/Broken Noise" + extension);
        const std::string foreign = file_notices::quoted(folder + "/Foreign" + extension);
        const struct {
            bool next;
            const char* to;
            bool told;
        } presses[] = {{true, "Omega", true}, {true, "Alpha", false}, {false, "Omega", false}, {false, "Alpha", true}};
        for (const auto& p : presses) {
            SCOPED_TRACE(std::string(p.next ? "right to " : "left to ") + p.to);
            notices.clear();
            const std::size_t history = plugin->getUndoManager().getCount();
            ASSERT_NE(arrow(p.next), nullptr);
            click(centre(arrow(p.next)->getMouseableArea()));
            EXPECT_EQ(shown(), p.to);
            EXPECT_EQ(plugin->getUndoManager().getCount(), history + 1);
            ASSERT_EQ(notices.size(), p.told ? 1u : 0u) << testing::PrintToString(noticeTexts());
            if (p.told) {
                const std::string passedOver = p.next ? broken + ", " + foreign : foreign + ", " + broken;
                EXPECT_EQ(notices[0].text, "The arrows passed over 2 files that could not be loaded: " + passedOver +
                                               ". Choose such a file from the menu to see why, or move it out of its "
                                               "folder.");
            }
        }
    }

    VSTGUI::CScriptedFileSelector chooser;
    std::vector<CFNoticeRequest> notices;
    std::deque<CFNoticeAnswer> answers;
    std::string previousName;
    int previousVersion = 0;
};

// With a preset loaded, Save offers its file's own name; Return on it asks before the file is
// replaced, Cancel keeps the file and every name, OK replaces it. The same for the three choosers.
TEST_F(PresetFilesTest, SavingOverTheLoadedPresetAsksFirstAndCancelChangesNothing)
{
    struct Chooser {
        const char* what;
        std::string file;                   // the preset that is loaded, then saved over
        std::function<void()> load;         // writes and loads it
        std::function<void()> save;         // the person's way to Save
        std::function<std::string()> name;  // the name the page shows for it
    };
    const std::string global = saveFolder("Global Presets/User", "presetsavepath0") + "/Session A.otpg";
    const std::string vedorave = saveFolder("Vedorave Presets", "vedoravesavepath") + "/Live Set.dic";
    const std::string effect =
        saveFolder("Effect Presets/Slicearranger", "presetsavepathSlicearranger") + "/Warm.otp";
    ASSERT_EQ(std::string(fxinfo[plugin->getSlot(0).getEffect()->type].name), "Slicearranger");
    auto* panel = dynamic_cast<MonsterView*>(editor->getVedoravePanel());
    ASSERT_NE(panel, nullptr);
    const Chooser choosers[] = {
        {"whole-plug-in preset", global,
         [&] {
             plugin->save(global.c_str(), -1, "otpg", nullptr, nullptr);
             ASSERT_TRUE(plugin->load(global.c_str(), -1, nullptr, nullptr));
         },
         [&] { choose(editor->getGlobalPresetMenu(), "Save Preset"); },
         [&] { return plugin->getCurrentPresetName(); }},
        {"Vedorave preset", vedorave,
         [&] {
             plugin->saveVedorave(vedorave.c_str(), nullptr);
             ASSERT_TRUE(plugin->loadVedorave(vedorave.c_str(), nullptr));
             click(centre(editor->getVedoraveButton()->getMouseableArea()));
             ASSERT_TRUE(panel->isVisible());
         },
         [&] { choose(panel->getPresetMenu(), "Save Preset"); },
         [&] { return plugin->getVedoraveName(); }},
        {"effect preset", effect,
         [&] {
             click(centre(editor->getVedoraveButton()->getMouseableArea()));
             plugin->save(effect.c_str(), 0, "otp", nullptr, nullptr);
             ASSERT_TRUE(plugin->load(effect.c_str(), 0, "otp", nullptr));
             click(centre(mainControl(OTUniClientEditor::kTagEditFirst)->getMouseableArea()));
             ASSERT_TRUE(editor->getEditView()->isVisible());
         },
         [&] { choose(editor->getEditView()->getPresetMenu(), "Save Preset"); },
         [&] { return std::string(plugin->getSlotPresetName(0)); }},
    };
    for (const Chooser& c : choosers) {
        SCOPED_TRACE(c.what);
        c.load();
        const std::string shown = c.name();
        const std::string fileName = fs::path(c.file).filename().string();
        ASSERT_EQ(shown + fs::path(c.file).extension().string(), fileName);
        const std::size_t history = plugin->getUndoManager().getCount();
        // What lies in the file now is what must survive a Cancel.
        std::ofstream(c.file, std::ios::binary | std::ios::trunc) << "the musician's preset";

        for (const CFNoticeAnswer answer : {CFNoticeAnswer::Cancel, CFNoticeAnswer::OK}) {
            const bool ok = answer == CFNoticeAnswer::OK;
            SCOPED_TRACE(ok ? "OK" : "Cancel");
            notices.clear();
            answers = {answer};
            chooser.pushAcceptOffered();
            c.save();
            EXPECT_EQ(chooser.pendingAnswers(), 0u);
            EXPECT_EQ(chooser.lastRequest().defaultSaveName, fileName);
            const std::vector<CFNoticeRequest> asked = questions();
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].title, "Plexima");
            for (const std::string& part : {"\"" + fileName + "\"", "\"" + folderOf(c.file) + "\"",
                                            std::string("OK replaces it"), std::string("Cancel keeps it")})
                EXPECT_NE(asked[0].text.find(part), std::string::npos) << part << " in: " << asked[0].text;
            EXPECT_EQ(notices.size(), 1u) << "no other notice";
            EXPECT_EQ(contents(c.file) == "the musician's preset", !ok);
            EXPECT_EQ(c.name(), shown);
            EXPECT_EQ(plugin->getUndoManager().getCount(), history);
        }
        EXPECT_GT(contents(c.file).size(), 20u);
        EXPECT_EQ(contents(c.file).substr(16, 4), std::string("\xD9\x48\x8E\x01", 4)) << "a chunk file's type word";
    }
}

// A save under a new name asks nothing; after it, undo steps back past the save to the state the
// turn was made on, with the name that state had, and redo names the saved one again.
TEST_F(PresetFilesTest, UndoBackPastASaveGivesTheStateItsOwnNameBack)
{
    const std::string folder = saveFolder("Global Presets/User", "presetsavepath0");
    plugin->save((folder + "/Session A.otpg").c_str(), -1, "otpg", nullptr, nullptr);
    ASSERT_TRUE(plugin->load((folder + "/Session A.otpg").c_str(), -1, nullptr, nullptr));
    ASSERT_EQ(plugin->getCurrentPresetName(), "Session A");
    const CPoint knob = centre(editor->getKnobRect(2));
    window.mouseDown(knob, VSTGUI::kLButton);
    for (int k = 1; k <= 4; ++k)
        window.mouseMoved(CPoint(knob.x, knob.y - 10 * k), VSTGUI::kLButton);
    window.mouseUp(CPoint(knob.x, knob.y - 40), VSTGUI::kLButton);
    const float turned = plugin->getParameter(2);
    ASSERT_GT(turned, 0.1f);

    chooser.pushAnswer(folder + "/Session B");
    choose(editor->getGlobalPresetMenu(), "Save Preset");
    EXPECT_TRUE(questions().empty());
    ASSERT_TRUE(fs::exists(folder + "/Session B.otpg"));
    EXPECT_EQ(plugin->getCurrentPresetName(), "Session B");
    EXPECT_EQ(*editor->getGlobalPresetMenu()->displayText, "Session B");

    click(centre(mainControl(OTUniClientEditor::kTagUndo)->getMouseableArea()));
    EXPECT_EQ(plugin->getParameter(2), 0.0f);
    EXPECT_EQ(*editor->getGlobalPresetMenu()->displayText, "Session A");
    click(centre(mainControl(OTUniClientEditor::kTagRedo)->getMouseableArea()));
    EXPECT_EQ(plugin->getParameter(2), turned);
    EXPECT_EQ(*editor->getGlobalPresetMenu()->displayText, "Session B");
}

// A file chosen from a preset menu that cannot be loaded is named, with its folder, what became of
// it and what to do, in one notice without a stray tab; the slot keeps what it had.
TEST_F(PresetFilesTest, AFileThatCannotBeLoadedIsNamedWithWhatToDo)
{
    const std::string effects = saveFolder("Effect Presets/Slicearranger", "presetsavepathSlicearranger");
    const std::string vedorave = saveFolder("Vedorave Presets", "vedoravesavepath");
    constexpr uint32_t kPlain = 26101977;
    // Header words: size, version, tempo 120, rate 44100, type.
    auto file = [](uint32_t version, uint32_t type, std::vector<uint32_t> body) {
        std::vector<uint32_t> words{0, version, 0x42F00000u, 0x472C4400u, type};
        words.insert(words.end(), body.begin(), body.end());
        words.resize(40, 0);
        words[0] = static_cast<uint32_t>(words.size());
        return words;
    };
    writeWords(effects + "/Broken.otp", file(16, 77, {}));
    writeWords(effects + "/Alien.otp", file(16, kPlain, {5, 1, 16, 1234}));
    writeWords(effects + "/Elder.otp", file(16, kPlain, {5, 2, 16, 18467}));
    writeWords(effects + "/Newer.otp", file(17, kPlain, {5, 1, 16, 18467}));
    writeWords(vedorave + "/Broken.dic", file(16, 77, {}));
    auto* panel = dynamic_cast<MonsterView*>(editor->getVedoravePanel());
    ASSERT_NE(panel, nullptr);
    panel->scanPreset();

    click(centre(mainControl(OTUniClientEditor::kTagEditFirst)->getMouseableArea()));
    ASSERT_TRUE(editor->getEditView()->isVisible());
    OTOptionMenu* effectMenu = editor->getEditView()->getPresetMenu();
    const std::string slotName = plugin->getSlotPresetName(0);
    const struct {
        const char* entry;
        std::string notice;
    } effectFiles[] = {
        {"Broken", file_notices::noValidFormat(effects + "/Broken.otp")},
        {"Alien", file_notices::notPlexima(effects + "/Alien.otp")},
        {"Elder", file_notices::wrongVersion(effects + "/Elder.otp")},
        {"Newer", file_notices::newerVersion("preset", effects + "/Newer.otp")},
    };
    for (const auto& f : effectFiles) {
        notices.clear();
        choose(effectMenu, f.entry);
        EXPECT_EQ(noticeTexts(), std::vector<std::string>{f.notice});
        EXPECT_EQ(plugin->getSlotPresetName(0), slotName) << f.entry;
    }
    click(centre(editor->getEditView()->getControlByTag(EditView::kClose)->getMouseableArea()));

    click(centre(editor->getVedoraveButton()->getMouseableArea()));
    ASSERT_TRUE(panel->isVisible());
    notices.clear();
    choose(panel->getPresetMenu(), "Broken");
    EXPECT_EQ(noticeTexts(), std::vector<std::string>{file_notices::noValidFormat(vedorave + "/Broken.dic")});
    EXPECT_EQ(plugin->getVedoraveName(), "Default");
    for (const CFNoticeRequest& n : notices)
        EXPECT_EQ(n.text.find('\t'), std::string::npos) << n.text;
}

// The arrows of PRESET and of the Vedorave step past the files that cannot be loaded (random
// bytes, another plug-in's preset) to the next one that can, in both directions and wrapping,
// naming the files passed over in one notice a press and keeping one history step a press; when
// no file of the menu loads, a press changes nothing and says so.
TEST_F(PresetFilesTest, TheArrowsStepPastFilesThatCannotBeLoaded)
{
    const std::string global = saveFolder("Global Presets/Live", "presetsavepath0");
    const std::string vedorave = saveFolder("Vedorave Presets", "vedoravesavepath");
    auto* panel = dynamic_cast<MonsterView*>(editor->getVedoravePanel());
    ASSERT_NE(panel, nullptr);
    auto randomBytes = [](const std::string& path) {
        std::mt19937 generator(2111);
        std::vector<uint32_t> words(500);
        for (uint32_t& w : words)
            w = static_cast<uint32_t>(generator());
        writeWords(path, words);
    };
    struct Menu {
        const char* what;
        std::string folder, extension;
        std::function<void(const std::string&)> save;       // writes a good preset
        std::function<bool(const std::string&)> load;
        std::function<void(const std::string&)> foreign;    // writes another plug-in's preset
        std::function<std::string()> shown;                 // the name the page shows
        std::function<OTControl*(bool next)> arrow;
    };
    const Menu menus[] = {
        {"PRESET", global, ".otpg", [&](const std::string& path) { plugin->save(path.c_str(), -1, "otpg", nullptr, nullptr); },
         [&](const std::string& path) { return plugin->load(path.c_str(), -1, nullptr, nullptr); },
         [&](const std::string& path) {
             plugin->save(path.c_str(), -1, "otpg", nullptr, nullptr);
             std::string bytes = contents(path);
             ASSERT_GT(bytes.size(), 40u);
             bytes.replace(32, 4, std::string("\x11\x22\x33\x44", 4));  // another plug-in's tag
             std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
         },
         [&] { return plugin->getCurrentPresetName(); },
         [&](bool next) { return mainControl(next ? OTUniClientEditor::kTagGlobalNext : OTUniClientEditor::kTagGlobalPrevious); }},
        {"Vedorave", vedorave, ".dic", [&](const std::string& path) { plugin->saveVedorave(path.c_str(), nullptr); },
         [&](const std::string& path) { return plugin->loadVedorave(path.c_str(), nullptr); },
         [&](const std::string& path) {
             std::vector<uint32_t> words{40, 16, 0x42F00000u, 0x472C4400u, 26101977, 0x4F544858u, 1, 2, 3};
             words.resize(40, 0);
             writeWords(path, words);
         },
         [&] { return plugin->getVedoraveName(); },
         [&](bool next) { return panel->getControlByTag(next ? MonsterView::kNextPreset : MonsterView::kPrevPreset); }},
    };
    for (const Menu& m : menus) {
        m.save(m.folder + "/Alpha" + m.extension);
        m.save(m.folder + "/Omega" + m.extension);
        randomBytes(m.folder + "/Broken Noise" + m.extension);
        m.foreign(m.folder + "/Foreign" + m.extension);
    }
    // The editor opened anew lists the files.
    window.closeEditor();
    ASSERT_TRUE(openWindow());
    panel = dynamic_cast<MonsterView*>(editor->getVedoravePanel());
    click(centre(editor->getVedoraveButton()->getMouseableArea()));
    ASSERT_TRUE(panel->isVisible());

    for (const Menu& m : menus) {
        SCOPED_TRACE(m.what);
        ASSERT_TRUE(m.load(m.folder + "/Alpha" + m.extension));
        pressPastTheBrokenFiles(m.arrow, m.shown, m.folder, m.extension);
    }

    // With the good files gone as well no file of a menu loads: a press changes nothing, and
    // says so once.
    for (const Menu& m : menus) {
        SCOPED_TRACE(m.what);
        std::filesystem::remove(m.folder + "/Alpha" + m.extension);
        std::filesystem::remove(m.folder + "/Omega" + m.extension);
        for (const bool next : {true, false}) {
            notices.clear();
            const std::size_t history = plugin->getUndoManager().getCount();
            click(centre(m.arrow(next)->getMouseableArea()));
            EXPECT_EQ(m.shown(), "Alpha");
            EXPECT_EQ(plugin->getUndoManager().getCount(), history);
            ASSERT_EQ(notices.size(), 1u) << testing::PrintToString(noticeTexts());
            EXPECT_EQ(notices[0].text.rfind("None of the 4 files the arrows step through could be loaded: ", 0), 0u)
                << notices[0].text;
            EXPECT_NE(notices[0].text.find(file_notices::quoted(m.folder + "/Alpha" + m.extension)), std::string::npos)
                << notices[0].text;
        }
    }
}

// Banks that share a preset name: PRESET's arrows step on in the bank the shown preset was chosen
// or stepped from, whichever bank comes later in the menu, both ways and wrapping to the next
// bank past either end.
TEST_F(PresetFilesTest, PresetArrowsStayInTheBankThePresetCameFrom)
{
    const std::string user = saveFolder("Global Presets/User", "presetsavepath0");
    const std::string zeta = saveFolder("Global Presets/Zeta", "presetsavepath0");
    saveKnobPresets({{user, "Good A", 0.11f}, {user, "Good B", 0.12f}, {user, "Good C", 0.13f}, {user, "Good D", 0.14f},
                     {user, "Good E", 0.15f}, {zeta, "Good A", 0.21f}, {zeta, "Zeta Two", 0.22f}});
    // The editor opened anew lists the files.
    window.closeEditor();
    ASSERT_TRUE(openWindow());
    OTOptionMenu* menu = editor->getGlobalPresetMenu();
    chooseIn(menu, "User", "Good A");
    ASSERT_EQ(plugin->getCurrentPresetName(), "Good A");
    ASSERT_EQ(plugin->getParameter(2), 0.11f);

    const struct {
        bool next;
        const char* to;
        float knob;
    } presses[] = {{true, "Good B", 0.12f},   {false, "Good A", 0.11f}, {false, "Zeta Two", 0.22f},
                   {false, "Good A", 0.21f},  {false, "Good E", 0.15f}, {true, "Good A", 0.21f},
                   {true, "Zeta Two", 0.22f}, {true, "Good A", 0.11f},  {true, "Good B", 0.12f}};
    for (const auto& p : presses) {
        SCOPED_TRACE(std::string(p.next ? "right to " : "left to ") + p.to + " " + std::to_string(p.knob));
        click(centre(mainControl(p.next ? OTUniClientEditor::kTagGlobalNext : OTUniClientEditor::kTagGlobalPrevious)
                         ->getMouseableArea()));
        EXPECT_EQ(plugin->getCurrentPresetName(), p.to);
        EXPECT_EQ(plugin->getParameter(2), p.knob);
    }

    // Chosen from the later bank, the arrows keep to that one.
    chooseIn(menu, "Zeta", "Good A");
    ASSERT_EQ(plugin->getParameter(2), 0.21f);
    click(centre(mainControl(OTUniClientEditor::kTagGlobalPrevious)->getMouseableArea()));
    EXPECT_EQ(plugin->getParameter(2), 0.15f);  // User's last, Good E
}

// Saved with Save Preset into one bank under a name another bank holds too, the new preset is
// the one PRESET's arrows step on from, in the bank it was saved into.
TEST_F(PresetFilesTest, AfterSavePresetTheArrowsKeepTheBankSavedInto)
{
    const std::string user = saveFolder("Global Presets/User", "presetsavepath0");
    const std::string zeta = saveFolder("Global Presets/Zeta", "presetsavepath0");
    saveKnobPresets({{user, "User Two", 0.12f}, {zeta, "Init", 0.21f}, {zeta, "Zeta Two", 0.22f}});
    plugin->setParameter(2, 0.11f);
    chooser.pushAnswer(user + "/Init");
    choose(editor->getGlobalPresetMenu(), "Save Preset");
    ASSERT_TRUE(fs::exists(user + "/Init.otpg"));
    ASSERT_EQ(plugin->getCurrentPresetName(), "Init");

    for (const bool next : {true, false}) {
        click(centre(mainControl(next ? OTUniClientEditor::kTagGlobalNext : OTUniClientEditor::kTagGlobalPrevious)
                         ->getMouseableArea()));
        EXPECT_EQ(plugin->getCurrentPresetName(), next ? "User Two" : "Init");
        EXPECT_EQ(plugin->getParameter(2), next ? 0.12f : 0.11f) << "User's, not Zeta's";
    }
}

// The slot's own preset arrows on the main page step past effect presets that cannot be loaded
// as PRESET's do: on to the next that can, either way, naming those passed over once a press;
// a file of another kind beside them is passed over silently.
TEST_F(PresetFilesTest, TheSlotPresetArrowsStepPastFilesThatCannotBeLoaded)
{
    const std::string folder = saveFolder("Effect Presets/Slicearranger", "presetsavepathSlicearranger");
    plugin->save((folder + "/Alpha.otp").c_str(), 0, "otp", nullptr, nullptr);
    plugin->save((folder + "/Omega.otp").c_str(), 0, "otp", nullptr, nullptr);
    std::mt19937 generator(5113);
    std::vector<uint32_t> noise(500);
    for (uint32_t& w : noise)
        w = static_cast<uint32_t>(generator());
    writeWords(folder + "/Broken Noise.otp", noise);
    std::string foreign = contents(folder + "/Alpha.otp");
    ASSERT_GT(foreign.size(), 40u);
    foreign.replace(32, 4, std::string("\x11\x22\x33\x44", 4));  // another plug-in's tag
    std::ofstream(folder + "/Foreign.otp", std::ios::binary | std::ios::trunc) << foreign;
    // Not a preset, and not in the menu: the arrows pass over it without a word.
    std::ofstream(folder + "/Read Me.txt") << "Presets by a friend.\n";
    ASSERT_TRUE(plugin->load((folder + "/Alpha.otp").c_str(), 0, "otp", nullptr));
    ASSERT_STREQ(plugin->getSlotPresetName(0), "Alpha");

    auto arrow = [&](bool next) {
        return mainControl(next ? OTUniClientEditor::kTagPresetNextFirst : OTUniClientEditor::kTagPresetPreviousFirst);
    };
    pressPastTheBrokenFiles(arrow, [&] { return std::string(plugin->getSlotPresetName(0)); }, folder, ".otp");

    // Only files that cannot be loaded left: a press changes nothing and says so once.
    fs::remove(folder + "/Alpha.otp");
    fs::remove(folder + "/Omega.otp");
    for (const bool next : {true, false}) {
        notices.clear();
        const std::size_t history = plugin->getUndoManager().getCount();
        click(centre(arrow(next)->getMouseableArea()));
        EXPECT_STREQ(plugin->getSlotPresetName(0), "Alpha");
        EXPECT_EQ(plugin->getUndoManager().getCount(), history);
        ASSERT_EQ(notices.size(), 1u) << testing::PrintToString(noticeTexts());
        EXPECT_EQ(notices[0].text.rfind("None of the 2 files the arrows step through could be loaded: ", 0), 0u)
            << notices[0].text;
    }
}

// With one effect preset that loads, the slot's arrow loads the shown preset again: a press that
// changes nothing keeps no history step; one that gives the preset back over a turned knob keeps
// one, which undo takes back.
TEST_F(PresetFilesTest, ASlotArrowLoadingTheShownPresetAgainKeepsAStepOnlyForAChange)
{
    const std::string folder = saveFolder("Effect Presets/Slicearranger", "presetsavepathSlicearranger");
    const int knob = 12 + 1;  // slot 1's first parameter
    plugin->setParameter(knob, 0.25f);
    plugin->save((folder + "/Alpha.otp").c_str(), 0, "otp", nullptr, nullptr);
    writeWords(folder + "/Broken.otp", {5, 16, 0x42F00000u, 0x472C4400u, 77});
    ASSERT_TRUE(plugin->load((folder + "/Alpha.otp").c_str(), 0, "otp", nullptr));
    OTControl* next = mainControl(OTUniClientEditor::kTagPresetNextFirst);
    ASSERT_NE(next, nullptr);

    const std::size_t history = plugin->getUndoManager().getCount();
    click(centre(next->getMouseableArea()));
    EXPECT_STREQ(plugin->getSlotPresetName(0), "Alpha");
    EXPECT_EQ(plugin->getUndoManager().getCount(), history) << "a press that changed nothing";

    plugin->setParameter(knob, 0.75f);
    click(centre(next->getMouseableArea()));
    EXPECT_EQ(plugin->getParameter(knob), 0.25f);
    EXPECT_EQ(plugin->getUndoManager().getCount(), history + 1);
    click(centre(mainControl(OTUniClientEditor::kTagUndo)->getMouseableArea()));
    EXPECT_EQ(plugin->getParameter(knob), 0.75f);
}

// Text files among a slot's presets are not presets and the slot's menu does not list them: the
// arrows step over them, in both directions and wrapping, to the preset on the far side, without
// a notice, one history step a press.
TEST_F(PresetFilesTest, TheSlotPresetArrowsStepOverFilesOfAnotherKind)
{
    const std::string folder = saveFolder("Effect Presets/Reverb", "presetsavepathReverb");
    ASSERT_TRUE(plugin->getSlot(0).allocNewFX(FX_REVERB));
    for (const char* name : {"1 Rev A", "4 Rev B", "5 Rev C", "6 Rev D", "7 Rev E"})
        plugin->save((folder + "/" + name + ".otp").c_str(), 0, "otp", nullptr, nullptr);
    // In the arrows' order: 1 Rev A, 3 Rev Notes.txt, 4 Rev B .. 7 Rev E, Read Me.txt.
    std::ofstream(folder + "/3 Rev Notes.txt") << "Longer tails from 4 on.\n";
    std::ofstream(folder + "/Read Me.txt") << "Presets by a friend.\n";
    ASSERT_TRUE(plugin->load((folder + "/1 Rev A.otp").c_str(), 0, "otp", nullptr));
    ASSERT_STREQ(plugin->getSlotPresetName(0), "1 Rev A");

    const struct {
        bool next;
        const char* to;
    } presses[] = {{true, "4 Rev B"}, {false, "1 Rev A"}, {false, "7 Rev E"}, {true, "1 Rev A"}, {true, "4 Rev B"}};
    for (const auto& p : presses) {
        SCOPED_TRACE(std::string(p.next ? "right to " : "left to ") + p.to);
        notices.clear();
        const std::size_t history = plugin->getUndoManager().getCount();
        OTControl* arrow =
            mainControl(p.next ? OTUniClientEditor::kTagPresetNextFirst : OTUniClientEditor::kTagPresetPreviousFirst);
        ASSERT_NE(arrow, nullptr);
        click(centre(arrow->getMouseableArea()));
        EXPECT_STREQ(plugin->getSlotPresetName(0), p.to);
        EXPECT_EQ(plugin->getUndoManager().getCount(), history + 1);
        EXPECT_EQ(noticeTexts(), std::vector<std::string>{});
    }
}

// Randomize over folders that each hold broken presets (a foreign type, one cut off before its
// header's end) names them all in one notice.
TEST_F(PresetFilesTest, RandomizeNamesTheFilesItLeftOutInOneNotice)
{
    const char* const files[] = {"/Broken.otp", "/Cut.otp"};
    for (unsigned int type : GUILIST) {
        const std::string folder = content() + "Effect Presets/" + fxinfo[type].name;
        fs::create_directories(folder);
        writeWords(folder + files[0], {5, 16, 0x42F00000u, 0x472C4400u, 77});
        writeWords(folder + files[1], {5, 16, 0x42F00000u});
    }
    OTControl* randomize = mainControl(OTUniClient::kRandomize);
    ASSERT_NE(randomize, nullptr);
    notices.clear();
    click(centre(randomize->getMouseableArea()));
    window.tick(4);
    ASSERT_FALSE(editor->getRandomizePending());
    ASSERT_EQ(notices.size(), 1u);
    const std::string& text = notices[0].text;
    EXPECT_EQ(text.rfind("Randomize left out ", 0), 0u) << text;
    EXPECT_NE(text.find("move it out of its folder to keep it out of Randomize."), std::string::npos) << text;
    int named = 0;
    for (unsigned int type : GUILIST) {
        bool held = false;
        for (int s = 0; s < 8; ++s)
            held = held || plugin->getSlot(s).getEffect()->type == static_cast<int>(type);
        for (const char* file : files) {
            const std::string path = content() + "Effect Presets/" + fxinfo[type].name + file;
            EXPECT_EQ(text.find(file_notices::quoted(path)) != std::string::npos, held) << path;
            named += held;
        }
    }
    EXPECT_NE(text.find(std::to_string(named) + " effect preset"), std::string::npos) << text;
}

}  // namespace
