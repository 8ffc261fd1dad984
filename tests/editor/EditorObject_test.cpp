// The editor object on a real plug-in: fonts, timer and the "DynamicDisplay" option, the idle
// cycle (redraw requests, modal pages holding deferred work back, randomize with its undo
// snapshot, MIDI program changes from the bank), keys, gestures, the MIDI-learn menu and the one
// write of the settings the end leaves.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTDragImage.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTPictureFont.h"
#include "OTLib/gui/OTViewContainer.h"
#include "corefoundation/CFNotice.h"
#include "corefoundation/CFPreferencesStore.h"
#include "engine/OTCommandBase.h"
#include "vstgui/CBitmap.h"
#include "vstgui/VSTGUIDefs.h"

namespace fs = std::filesystem;

namespace {

// The options the plug-in's end writes back (the Vedorave isolation it only reads).
constexpr std::atomic<bool> OTUniClient::Options::*kWrittenOptions[] = {
    &OTUniClient::Options::CCRecallLock,     &OTUniClient::Options::dynamicsigflow,
    &OTUniClient::Options::resetafterload,   &OTUniClient::Options::offontop,
    &OTUniClient::Options::ThreshholdPP,     &OTUniClient::Options::CCRecallLockPP,
    &OTUniClient::Options::dynamicsigflowPP, &OTUniClient::Options::resetafterloadPP,
    &OTUniClient::Options::offontopPP,       &OTUniClient::Options::syncedhoststop,
    &OTUniClient::Options::syncedhoststopPP, &OTUniClient::Options::ignorePrgChange,
    &OTUniClient::Options::bypasslock,       &OTUniClient::Options::midiOut,
    &OTUniClient::Options::midiOutPP,        &OTUniClient::Options::globalwetmode,
};

class EditorObjectTest : public EditorFixture {
protected:
    std::vector<int> slotTypes() const
    {
        std::vector<int> types;
        for (int s = 0; s < OTUniClient::kNumSlots; ++s)
            types.push_back(plugin->getSlot(s).getEffect()->type);
        return types;
    }
    // A page shown modally over the window, as the effect or settings page will be.
    OTViewContainer* showPage()
    {
        auto* page = new OTViewContainer(CRect(100, 100, 300, 300), nullptr, 397, frame());
        frame()->addView(page);
        page->showModal(kOTModalCloseOutside);
        return page;
    }
    // Parameter assignments of the MIDI controllers: controller -> parameters.
    void importControllers(const std::vector<std::pair<int, std::vector<int>>>& map)
    {
        std::vector<uint32_t> block{102, 18467};
        for (int cc = 0; cc < 128; ++cc) {
            std::vector<int> parameters;
            for (const auto& [controller, list] : map)
                if (controller == cc)
                    parameters = list;
            block.push_back(static_cast<uint32_t>(parameters.size()));
            for (int p : parameters)
                block.push_back(static_cast<uint32_t>(p));
            block.push_back(0);
        }
        OTChunk chunk(block.data(), static_cast<unsigned int>(block.size()), true);
        chunk.measureOnly = false;
        ASSERT_TRUE(plugin->importMidiCCMap(chunk));
    }
    // A bank folder of whole-state presets, all copies of the current state; rescanned.
    void makeBank(const std::string& folder, const std::vector<std::string>& names)
    {
        const std::string root = IsolatedSettings::readText("presetpath0");
        fs::create_directories(root + folder);
        const std::string first = root + folder + "/" + names[0] + ".otpg";
        plugin->save(first.c_str(), -1, "otpg", nullptr, nullptr);
        for (std::size_t i = 1; i < names.size(); ++i)
            fs::copy_file(first, root + folder + "/" + names[i] + ".otpg");
        plugin->rescanBankManager();
    }
    std::string clearRowText()
    {
        std::string text;
        editor->getLearnMenu()->getEntry(OTUniClientEditor::kClearRow, &text);
        return text;
    }
};

TEST_F(EditorObjectTest, ConstructionBuildsFontsTimerAndReadsDynamicDisplay)
{
    EXPECT_TRUE(editor->getTimer().isRunning());
    EXPECT_EQ(editor->getTimer().getInterval(), 25);
    for (OTPictureFont* font : editor->pictureFonts)
        EXPECT_NE(font, nullptr);
    ERect* r = nullptr;
    ASSERT_TRUE(editor->getRect(&r));
    EXPECT_EQ(r->right, 739);
    EXPECT_EQ(r->bottom, 511);
    EXPECT_EQ(editor->getPlugin(), plugin);
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getHighlightedEntry(), -1);
    EXPECT_EQ(editor->getRememberedSlot(), -1);
    EXPECT_EQ(editor->getSwapSource(), -1);
    EXPECT_FALSE(editor->getVedoraveShown());
    EXPECT_FALSE(editor->getReInitPending() || editor->getRandomizePending() || editor->getBankLoadPending());
    // A missing key means on; the destructor writes the option back as 0 or 1.
    EXPECT_TRUE(editor->getDynamicDisplay());
    editor->setDynamicDisplay(false);
    dropPlugin();
    int stored = -1;
    ASSERT_TRUE(IsolatedSettings::readInt("DynamicDisplay", stored));
    EXPECT_EQ(stored, 0);
    makePlugin(false);
    EXPECT_FALSE(editor->getDynamicDisplay());
    dropPlugin();
    IsolatedSettings::store().setkeyvalue("DynamicDisplay", 7);
    makePlugin(false);
    EXPECT_TRUE(editor->getDynamicDisplay());
    dropPlugin();
    ASSERT_TRUE(IsolatedSettings::readInt("DynamicDisplay", stored));
    EXPECT_EQ(stored, 1);
}

TEST_F(EditorObjectTest, OwnTimerRunsTheIdleOnlyWhileTheEditorTimerFlagIsSet)
{
    for (bool selfIdle : {false, true}) {
        SCOPED_TRACE(selfIdle);
        makePlugin(selfIdle);
        ASSERT_TRUE(openWindow());
        const int64_t clockBefore = frame()->getClock();
        plugin->requestRedraw();
        runTimers(100);
        // The frame's clock moves only in its idle; the redraw request is taken only there.
        EXPECT_EQ(frame()->getClock() != clockBefore, selfIdle);
        EXPECT_EQ(plugin->takeRedrawRequest(), !selfIdle);
    }
}

TEST_F(EditorObjectTest, OpenBuildsTheFrameOnTheWindowAndCloseForgetsIt)
{
    ASSERT_TRUE(openWindow());
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(window.getFrame(), frame());
    EXPECT_EQ(frame()->getOTEditor(), static_cast<OTEditorBase*>(editor));
    EXPECT_EQ(frame()->getPlugin(), static_cast<OTPluginBase*>(plugin));
    EXPECT_EQ(frame()->getDefaultFontSize(), 10);
    EXPECT_EQ(frame()->getShowDelay(), 2);
    EXPECT_EQ(frame()->getHideDelay(), 5);
    EXPECT_TRUE(editor->isOpen());
    ASSERT_NE(editor->pictureFonts[2]->getStrip(), nullptr);
    EXPECT_EQ(editor->pictureFonts[2]->getStrip()->getName(), "FNT DSP.png");

    OTOptionMenu* learn = editor->getLearnMenu();
    ASSERT_NE(learn, nullptr);
    EXPECT_EQ(learn->getTag(), OTUniClientEditor::kLearnMenuTag);
    EXPECT_EQ(learn->getParentView(), frame());
    EXPECT_EQ(learn->getNbEntries(), 2);
    EXPECT_EQ(learn->extraCallBack, static_cast<OTOptionMenuExtraCallBack*>(editor));
    EXPECT_EQ(learn->rowPictureFont, editor->pictureFonts[4]);
    EXPECT_EQ(learn->displayPictureFont, editor->pictureFonts[5]);
    EXPECT_EQ(learn->minWidth, 70);
    EXPECT_EQ(learn->openOffsetY, 22);

    OTFrame* first = frame();
    editor->open(nullptr, nullptr);  // already open: nothing is built again
    EXPECT_EQ(frame(), first);

    window.closeEditor();
    EXPECT_EQ(frame(), nullptr);
    EXPECT_EQ(editor->getLearnMenu(), nullptr);
    EXPECT_TRUE(editor->getMainControls().empty());
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(editor->getBmp(1062), nullptr);
    // Closed, the about page and re-binding requests do nothing.
    editor->openAbout();
    editor->requestReinitialise();
    editor->idle();
    EXPECT_FALSE(editor->getReInitPending());
}

TEST_F(EditorObjectTest, AnArtFolderWithoutTheImagesIsToldOnceByNameAtTheOpening)
{
    // The folder PLEXIMA_RESOURCES names: empty, or not there at all.
    const std::string empty = settings.path() + "/empty art";
    fs::create_directories(empty);
    const struct {
        std::string folder;
        std::string says;
    } cases[] = {{empty, "150 of 150 image files are missing"}, {settings.path() + "/no art", "does not exist"}};
    const char* before = std::getenv("PLEXIMA_RESOURCES");
    const std::string saved = before ? before : "";
    VSTGUI::CResourceFolder::set("");
    for (const auto& c : cases) {
        setenv("PLEXIMA_RESOURCES", (c.folder + "/").c_str(), 1);
        std::vector<std::string> notices;
        CFNotice::setSink([&](const CFNoticeRequest& request) {
            notices.push_back(request.text);
            return CFNoticeAnswer::OK;
        });
        const bool opened = openWindow();
        CFNotice::setSink(nullptr);
        window.closeEditor();
        EXPECT_TRUE(opened);
        ASSERT_EQ(notices.size(), 1u) << c.folder;
        for (const std::string& part : {"\"" + c.folder + "\"", std::string("\"About BG.png\""), c.says})
            EXPECT_NE(notices[0].find(part), std::string::npos) << part << " in: " << notices[0];
    }
    if (before)
        setenv("PLEXIMA_RESOURCES", saved.c_str(), 1);
    else
        unsetenv("PLEXIMA_RESOURCES");
}

TEST_F(EditorObjectTest, RedrawRequestAndUpdateRepaintTheWholeWindow)
{
    ASSERT_TRUE(openWindow());
    auto* probe = new OTControl(CRect(600, 400, 700, 440), nullptr, 1, frame());
    probe->setName("probe");
    frame()->addView(probe);
    window.tick(2);
    drawLog().clear();
    window.tick(2);
    EXPECT_TRUE(drawLog().textDraws("probe").empty());

    plugin->requestRedraw();
    window.tick();
    EXPECT_EQ(drawLog().textDraws("probe").size(), 1u);
    EXPECT_FALSE(plugin->takeRedrawRequest());

    drawLog().clear();
    editor->update();
    EXPECT_TRUE(frame()->getRedrawAll());
    window.tick();
    EXPECT_EQ(drawLog().textDraws("probe").size(), 1u);
}

TEST_F(EditorObjectTest, RandomizeWaitsForTheModalPageThenLeavesOneUndoableSnapshot)
{
    ASSERT_TRUE(openWindow());
    window.tick();
    const std::vector<int> before = slotTypes();
    const std::size_t commands = plugin->getUndoManager().getCount();
    OTViewContainer* page = showPage();

    // Randomize by its parameter, as MIDI or the host would: no slot runs, so at once.
    plugin->setParameter(OTUniClient::kRandomize, 1.0f);
    EXPECT_TRUE(editor->getRandomizePending());
    window.tick(4);  // both timers and the window's idle come by
    EXPECT_TRUE(editor->getRandomizePending());
    EXPECT_EQ(plugin->getUndoManager().getCount(), commands);
    EXPECT_EQ(slotTypes(), before);

    page->looseFocus();
    page->forget();
    window.tick(4);
    EXPECT_FALSE(editor->getRandomizePending());
    EXPECT_FALSE(plugin->isRandomizePending());
    ASSERT_EQ(plugin->getUndoManager().getCount(), commands + 1);
    EXPECT_STREQ(plugin->getUndoManager().getCommand(commands)->getName(), "Change Effect");

    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_EQ(slotTypes(), before);
}

// The writes of the settings file while it lives: each replaces the file by a rename onto it
// (or, where the folder takes no new file, by writing the file itself).
class SettingsFileWrites {
public:
    SettingsFileWrites()
        : file(fs::path(CFPreferencesStore::fileForDomain(OTRegistry::domainFor("Plexima").c_str())))
    {
        watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        watching = watch >= 0 && inotify_add_watch(watch, file.parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) >= 0;
    }
    ~SettingsFileWrites()
    {
        if (watch >= 0)
            close(watch);
    }
    SettingsFileWrites(const SettingsFileWrites&) = delete;
    SettingsFileWrites& operator=(const SettingsFileWrites&) = delete;
    bool isWatching() const { return watching; }
    // The writes seen so far.
    int count()
    {
        alignas(inotify_event) char events[1 << 14];
        ssize_t got = 0;
        while ((got = read(watch, events, sizeof events)) > 0)
            for (const char* at = events; at < events + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && file.filename() == event->name)
                    ++writes;
                at += sizeof(inotify_event) + event->len;
            }
        return writes;
    }

private:
    const fs::path file;
    int watch = -1;
    bool watching = false;
    int writes = 0;
};

// What the end writes back, in the order the end writes it: the knob threshold in hundredths,
// each written option, then the editor's dynamic display.
std::vector<int> optionsWrittenBack(OTUniClient& plugin, const OTUniClientEditor& editor)
{
    std::vector<int> values{static_cast<int>(std::lround(plugin.getKnobThreshold() * 100.0f))};
    for (auto option : kWrittenOptions)
        values.push_back((plugin.options.*option).load());
    values.push_back(editor.getDynamicDisplay());
    return values;
}

// The first end in a fresh home writes the settings file once, an end that changes nothing does
// not write it, and the next start reads back every value the end wrote.
TEST_F(EditorObjectTest, TheEndWritesTheSettingsFileOnceAndTheNextStartReadsItBack)
{
    const struct {
        const char* end;
        std::function<void(OTUniClient&, OTUniClientEditor&)> change;
        int writes;
    } ends[] = {
        {"the first, every value off its default",
         [](OTUniClient& p, OTUniClientEditor& e) {
             p.setKnobThreshold(0.04f);
             for (auto option : kWrittenOptions)
                 (p.options.*option) = !(p.options.*option);
             e.setDynamicDisplay(false);
         },
         1},
        {"one changing nothing", [](OTUniClient&, OTUniClientEditor&) {}, 0},
        {"one changing an option", [](OTUniClient& p, OTUniClientEditor&) { p.options.bypasslock = false; }, 1},
    };
    for (const auto& c : ends) {
        SCOPED_TRACE(c.end);
        ASSERT_TRUE(openWindow());
        window.tick();
        window.closeEditor();
        c.change(*plugin, *editor);
        const std::vector<int> written = optionsWrittenBack(*plugin, *editor);
        SettingsFileWrites writes;
        ASSERT_TRUE(writes.isWatching());
        dropPlugin();
        EXPECT_EQ(writes.count(), c.writes);
        makePlugin(false);
        EXPECT_EQ(optionsWrittenBack(*plugin, *editor), written);
    }
}

TEST_F(EditorObjectTest, RandomizeWithTheWindowClosedRunsFromTheTimersOnce)
{
    const std::size_t commands = plugin->getUndoManager().getCount();
    editor->requestRandomize();
    runTimers(200);
    EXPECT_FALSE(editor->getRandomizePending());
    EXPECT_EQ(plugin->getUndoManager().getCount(), commands + 1);
}

TEST_F(EditorObjectTest, PointerOverASlotPicksItsEffectsLibraryEntry)
{
    ASSERT_TRUE(openWindow());
    plugin->getSlot(3).allocNewFX(13, false);
    plugin->getSlot(6).allocNewFX(27, false);
    plugin->getSlot(1).allocNewFX(FX_VOWEL_FILTER, false);
    plugin->getSlot(2).allocNewFX(FX_REVERB, false);
    const int vowel = static_cast<int>(ENGINELIST[FX_VOWEL_FILTER]);
    // What the entries show unlit, before the pointer has been anywhere.
    const int entries[] = {static_cast<int>(ENGINELIST[13]), static_cast<int>(ENGINELIST[27]), vowel};
    window.tick();
    std::vector<std::vector<CColor>> unlit;
    for (int e : entries)
        unlit.push_back(pixelsOf(editor->getLibraryEntry(e)->getViewSize()));
    const CRect grip = editor->getLibraryEntry(vowel)->getMouseableArea();
    // A row without a point takes the pointer out of the window from where it was. A row with a
    // step goes there in steps of that many pixels, an idle after each; with `drag` the pointer
    // first presses on the Vowel Filter entry and releases at the point.
    const struct {
        std::optional<CPoint> where;
        int entry;
        int step;
        bool drag;
    } moves[] = {
        {CPoint(650, 150), static_cast<int>(ENGINELIST[13]), 0, false},  // slot 3's knob
        {CPoint(605, 250), -1, 0, false},                                // between two cassettes
        {CPoint(597, 385), static_cast<int>(ENGINELIST[27]), 0, false},  // slot 6's cassette, its corner
        {CPoint(10, 10), -1, 0, false},
        {CPoint(668, 143), static_cast<int>(ENGINELIST[13]), 0, false},
        {std::nullopt, -1, 0, false},  // straight out from the knob
        {CPoint(597, 385), static_cast<int>(ENGINELIST[27]), 0, false},
        {std::nullopt, -1, 0, false},  // out from the cassette
        // Vowel Filter dragged over slot 1 (which holds it) onto slot 2's cassette, then the
        // pointer rests in the gap right of the slots.
        {CPoint(548, 222), vowel, 6, true},
        {CPoint(727, 300), -1, 5, false},
    };
    CPoint at((grip.left + grip.right) / 2, (grip.top + grip.bottom) / 2);
    for (const auto& m : moves) {
        if (!m.where) {
            window.mouseLeft();
            // Long enough for later idles to have put a stale highlight back.
            window.tick(40);
        } else if (m.step == 0) {
            at = *m.where;
            window.mouseMoved(at, 0);
            window.tick();
        } else {
            const long buttons = m.drag ? VSTGUI::kLButton : 0;
            if (m.drag) {
                at = CPoint((grip.left + grip.right) / 2, (grip.top + grip.bottom) / 2);
                window.mouseMoved(at, 0);
                window.tick();
                window.mouseDown(at, VSTGUI::kLButton);
            }
            const CPoint from = at;
            const long n = std::max(std::abs(m.where->x - from.x), std::abs(m.where->y - from.y)) / m.step + 1;
            for (long k = 1; k <= n; ++k) {
                at = CPoint(from.x + (m.where->x - from.x) * k / n, from.y + (m.where->y - from.y) * k / n);
                window.mouseMoved(at, buttons);
                window.tick();
            }
            if (m.drag) {
                window.mouseUp(at, VSTGUI::kLButton);
                window.tick();
            }
        }
        // The idle that changes an entry's light has it painted.
        SCOPED_TRACE(testing::Message() << "pointer at " << (m.where ? at.x : -1) << "," << (m.where ? at.y : -1));
        EXPECT_EQ(editor->getHighlightedEntry(), m.entry);
        for (int i = 0; i < OTUniClientEditor::kNumLibraryEntries; ++i)
            EXPECT_EQ(editor->getLibraryEntry(i)->isHovered(), i == m.entry) << "entry " << i;
        std::vector<std::vector<CColor>> shown;
        for (size_t k = 0; k < unlit.size(); ++k) {
            shown.push_back(pixelsOf(editor->getLibraryEntry(entries[k])->getViewSize()));
            EXPECT_EQ(shown[k] == unlit[k], entries[k] != m.entry) << "entry " << entries[k];
        }
        // As the editor holds them: an expose draws them the same.
        window.repaintAll();
        for (size_t k = 0; k < unlit.size(); ++k)
            EXPECT_TRUE(pixelsOf(editor->getLibraryEntry(entries[k])->getViewSize()) == shown[k])
                << "entry " << entries[k] << " is drawn otherwise than an expose draws it";
    }
    EXPECT_EQ(plugin->getSlot(2).getEffect()->type, FX_VOWEL_FILTER);
    // A modal page holds the highlight where it was.
    OTViewContainer* page = showPage();
    window.mouseMoved(CPoint(650, 150), 0);
    window.tick();
    EXPECT_EQ(editor->getHighlightedEntry(), -1);
    page->looseFocus();
    page->forget();
}

TEST_F(EditorObjectTest, AnEntryLetGoOffTheSlotsIsDrawnDarkAsAnExposeDrawsIt)
{
    ASSERT_TRUE(openWindow());
    OTDragImage* entry = editor->getLibraryEntry(13);
    window.tick();
    const CRect area = entry->getViewSize();
    const std::vector<CColor> unlit = pixelsOf(area);
    const CRect grip = entry->getMouseableArea();
    const CPoint start((grip.left + grip.right) / 2, (grip.top + grip.bottom) / 2);
    const std::vector<int> before = slotTypes();
    // Places that are neither a slot's knob nor its cassette; the last is entry 5's middle.
    const struct {
        const char* what;
        CPoint where;
    } drops[] = {
        {"the header", CPoint(200, 40)},
        {"the gap between slots", CPoint(727, 300)},
        {"slot 0's panel between its knob and cassette", CPoint(300, 199)},
        {"the Vedorave button", CPoint(488, 54)},
        {"another entry", CPoint(84, 284)},
    };
    for (const auto& d : drops) {
        SCOPED_TRACE(d.what);
        window.mouseMoved(start, 0);
        window.tick();
        ASSERT_FALSE(pixelsOf(area) == unlit) << "the entry under the pointer is not lit";
        window.mouseDown(start, VSTGUI::kLButton);
        const long n = std::max(std::abs(d.where.x - start.x), std::abs(d.where.y - start.y)) / 6 + 1;
        for (long k = 1; k <= n; ++k) {
            window.mouseMoved(CPoint(start.x + (d.where.x - start.x) * k / n, start.y + (d.where.y - start.y) * k / n),
                              VSTGUI::kLButton);
            window.tick();
        }
        window.mouseUp(d.where, VSTGUI::kLButton);
        // The pointer rests where it let go: a second later and four seconds later.
        for (const int ticks : {40, 120}) {
            window.tick(ticks);
            const std::vector<CColor> shown = pixelsOf(area);
            EXPECT_TRUE(shown == unlit) << "the entry is still drawn lit " << ticks << " idles after the release";
            window.repaintAll();
            EXPECT_TRUE(pixelsOf(area) == shown) << "the entry is drawn otherwise than an expose draws it";
        }
        EXPECT_EQ(slotTypes(), before);
    }
}

TEST_F(EditorObjectTest, ProgramChangeLoadsTheMidiBankEntryAndAMissingOneNothing)
{
    makeBank("MIDI PROGRAMS", {"m0", "m1"});
    makeBank("A", {"a"});
    plugin->options.ignorePrgChange = false;
    const uint64_t bank = plugin->getCurrentBank();
    ASSERT_TRUE(openWindow());
    OTViewContainer* page = showPage();
    window.tick();

    sendMidi(0xC0, 1, 0);
    window.tick(3);
    EXPECT_EQ(plugin->getCurrentPresetName(), "a");  // held back by the page
    page->looseFocus();
    page->forget();
    window.tick(2);
    EXPECT_EQ(plugin->getCurrentPresetName(), "m1");
    EXPECT_EQ(plugin->getCurrentBank(), bank);

    plugin->setCurrentPresetName("kept");
    sendMidi(0xC0, 9, 0);  // no entry 9 in the bank
    window.tick(2);
    EXPECT_EQ(plugin->getCurrentPresetName(), "kept");
    EXPECT_FALSE(editor->getBankLoadPending());
}

TEST_F(EditorObjectTest, ArrowKeysStepProgramsOnReleaseOnly)
{
    makeBank("A", {"p0", "p1", "p2", "p3", "p4"});
    ASSERT_TRUE(openWindow());
    plugin->setProgram(2);
    ASSERT_EQ(plugin->getProgram(), 2);
    const struct {
        unsigned char key;
        int program;
    } cases[] = {{VSTGUI::VKEY_RIGHT, 3}, {VSTGUI::VKEY_DOWN, 4}, {VSTGUI::VKEY_LEFT, 3}, {VSTGUI::VKEY_UP, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        const int before = plugin->getProgram();
        EXPECT_FALSE(window.keyDown(VstKeyCode{0, c.key, 0}));
        EXPECT_EQ(plugin->getProgram(), before);
        EXPECT_TRUE(window.keyUp(VstKeyCode{0, c.key, 0}));
        EXPECT_EQ(plugin->getProgram(), c.program);
        EXPECT_EQ(plugin->getCurrentPresetName(), "p" + std::to_string(c.program));
    }
    EXPECT_FALSE(window.keyUp(VstKeyCode{'a', 0, 0}));
    EXPECT_EQ(plugin->getProgram(), 2);
}

TEST_F(EditorObjectTest, GesturesReachThePluginBelowParameter252Only)
{
    for (long index : {0L, 251L, 252L, 1000000L}) {
        host.calls.clear();
        editor->beginEdit(index);
        editor->endEdit(index);
        const bool forwarded = index < 252;
        SCOPED_TRACE(index);
        ASSERT_EQ(host.callsWith(audioMasterBeginEdit).size(), forwarded ? 1u : 0u);
        ASSERT_EQ(host.callsWith(audioMasterEndEdit).size(), forwarded ? 1u : 0u);
        if (forwarded) {
            EXPECT_EQ(host.callsWith(audioMasterBeginEdit)[0].index, index);
        }
    }
}

TEST_F(EditorObjectTest, LearnMenuTextNamesTheLowestControllerAndItsRowsLearnOrClear)
{
    ASSERT_TRUE(openWindow());
    OTOptionMenu* learn = editor->getLearnMenu();
    importControllers({{7, {40, 3}}, {74, {3, 41}}, {20, {41}}});
    const struct {
        long parameter;
        const char* text;
    } cases[] = {{5, "Clear"}, {40, "Clear (CC: 7)"}, {41, "Clear (CC: 20)"}, {3, "Clear (CC: 7)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        CPoint where(200, 200);
        learn->showModal(kOTModalCloseOutside, &where, c.parameter);
        EXPECT_EQ(clearRowText(), c.text);
        learn->looseFocus();
    }

    // The rows act on the parameter the menu was opened for.
    learn->setAdditionalID(12);
    learn->setValue(OTUniClientEditor::kLearnRow);
    editor->valueChanged(learn);
    EXPECT_EQ(plugin->getLearnTarget(), 12);
    learn->setAdditionalID(41);
    learn->setValue(OTUniClientEditor::kClearRow);
    editor->valueChanged(learn);
    EXPECT_EQ(plugin->getControllerLearnList(20).size(), 0);
    ASSERT_EQ(plugin->getControllerLearnList(74).size(), 1);
    EXPECT_EQ(plugin->getControllerLearnList(74)[0], 3);
}

}  // namespace
