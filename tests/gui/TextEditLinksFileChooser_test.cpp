// The text field (texts, entry, keyboard grab, commits), the links (through the URL service) and
// the file chooser on the kit's scripted panel (types, name repair, remembered folders).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "GuiTestSupport.h"
#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/gui/OTFolderHelpers.h"
#include "OTLib/gui/OTLocalLink.h"
#include "OTLib/gui/OTTextEdit.h"
#include "OTLib/gui/OTViewContainer.h"
#include "OTLib/gui/OTWebLink.h"
#include "OTLib/plugin/AudioEffectX.h"
#include "OTLib/plugin/OTEditorBase.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CNewFileSelector.h"
#include "vstgui/CScriptedFileSelector.h"
#include "vstgui/URLOpener.h"

using gui_test::RecordingListener;
using gui_test::ConfigFolder;
using guikit_test::TempResources;
using VSTGUI::kLButton;

namespace {

// Drives real widgets on a real frame and replaces what lies outside them: links go to a launcher
// that only records its target, and file requests go to a panel that replies with answers queued
// beforehand. A test builds its widgets, sends mouse and key events to them directly or through
// the frame, and reads back the widget, the listener, the recorded targets or the panel's last
// request. An answer or a cancel has to be pushed before the call that raises the panel. Launcher
// and panel are set through static functions and refer to fixture members, so they are taken out
// again before the fixture goes.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new OTFrame(CRect(0, 0, 300, 200), nullptr, nullptr);
        // The text fields' keyboard grab shows up on this editor, which is where the tests read it
        // with getKeyGrab().
        frame->setOTEditor(&editor);
        URLOpener::setLauncher([this](const std::string& target) {
            opened.push_back(target);
            return true;
        });
        VSTGUI::CNewFileSelector::setBackend(&panel);
    }
    void TearDown() override
    {
        // The backend is a pointer to the panel member, so leaving it set would give the next user
        // a pointer into a destroyed fixture.
        VSTGUI::CNewFileSelector::setBackend(nullptr);
        // The empty function drops the lambda, whose captured this is about to become invalid.
        URLOpener::setLauncher({});
        delete frame;  // null when a test destroyed it itself
    }

    TempResources temp;
    // Declared after temp because its initializer reads temp.folder, and members are built in the
    // order they are declared. Destruction runs the other way, so this one goes while the
    // temporary folder is still there.
    ConfigFolder config{temp.folder + "/config"};
    OTEditorBase editor{nullptr};
    // Owned by the fixture. A test that deletes it must set it to null, which makes the delete in
    // TearDown do nothing.
    OTFrame* frame = nullptr;
    RecordingListener listener;
    // Targets in the order they were launched; tests clear it between steps so that each
    // comparison covers one step only.
    std::vector<std::string> opened;
    VSTGUI::CScriptedFileSelector panel;
};

// ---------------------------------------------------------------- text field

TEST_F(KitTest, TextFieldTexts)
{
    OTTextEdit* t = new OTTextEdit(CRect(10, 10, 110, 30), &listener, 4, frame, nullptr, 0);
    t->setText(1.5f);
    EXPECT_STREQ(t->getText(), "1.500000000");
    t->setText(42);
    EXPECT_STREQ(t->getText(), "42");
    // The flag is cleared first so that the check below sees only the effect of setting the same
    // text, "42", a second time.
    t->setDirty(false);
    t->setText(42);
    EXPECT_FALSE(t->getField().isDirty());
    // A plain reference count would reach zero in this loop. The widget is still used afterwards,
    // and the explicit delete at the end is what frees it.
    for (int i = 0; i < 5; ++i)
        t->forget();  // never frees it
    long mode = 8;
    CPoint offset(10, 5);
    EXPECT_TRUE(t->editControlRect(nullptr, offset, mode));
    // The offset is added to the right and bottom edges only: 110 + 10 = 120 and 30 + 5 = 35,
    // while the top-left corner stays at (10, 10).
    EXPECT_EQ(t->getViewSize(), CRect(10, 10, 120, 35));
    delete t;
}

TEST_F(KitTest, TextFieldEntryGrabsKeysAndCommitsOnlyChanges)
{
    OTTextEdit t(CRect(10, 10, 110, 30), &listener, 4, frame, nullptr, 0);
    t.getField().setText("start");
    CPoint p(20, 20);
    EXPECT_EQ(t.onMouseDown(p, kLButton), VSTGUI::kMouseEventHandled);
    EXPECT_TRUE(t.getField().isEditing());
    // While the entry is open the widget's own text is this marker, yet the field still holds
    // "start", as the "startx" read after the commit shows.
    EXPECT_STREQ(t.getText(), "invalid");
    EXPECT_TRUE(editor.getKeyGrab());
    VstKeyCode key{};
    key.character = 'x';
    frame->onKeyDown(key);
    // Losing the focus is the commit: it gives the keyboard back, takes the field's text into the
    // widget and reports the change under the widget's tag, 4.
    t.looseFocus();
    EXPECT_FALSE(editor.getKeyGrab());
    EXPECT_STREQ(t.getText(), "startx");
    EXPECT_EQ(listener.tags, (std::vector<long>{4}));

    // Typing "invalid" back is no change and no report.
    t.onMouseDown(p, kLButton);
    VstKeyCode back{};
    back.virt = VSTGUI::VKEY_BACK;
    // Six backspaces, one for each character of "startx", leave the field empty for the new text.
    for (int i = 0; i < 6; ++i)
        frame->onKeyDown(back);
    for (char c : std::string("invalid")) {
        VstKeyCode k{};
        k.character = c;
        frame->onKeyDown(k);
    }
    t.looseFocus();
    // Still the one report from before. The typed text differs from "startx" but equals the marker
    // set by the mouse down, and that marker is what the commit compares with.
    EXPECT_EQ(listener.tags.size(), 1u);
}

TEST_F(KitTest, DoubleClickStyleNeedsADoubleClickButStillInvalidates)
{
    OTTextEdit t(CRect(10, 10, 110, 30), &listener, 4, frame, nullptr, VSTGUI::CTextEdit::kDoubleClickStyle);
    CPoint p(20, 20);
    // The button flag comes without a double-click flag, so the field opens no entry, although the
    // widget has already swapped its text for the marker.
    t.onMouseDown(p, kLButton);
    EXPECT_FALSE(t.getField().isEditing());
    EXPECT_STREQ(t.getText(), "invalid");
}

TEST_F(KitTest, AFrameDestroyedWhileItsFieldsAreEditedEndsTheirEntriesWhileItIsWhole)
{
    // Two fields in a container on the frame; the frame is torn down mid-entry.
    auto* box = new OTViewContainer(CRect(0, 0, 300, 200), &listener, 5, frame);
    auto* field = new OTTextEdit(CRect(0, 0, 100, 20), &listener, 4, frame, nullptr, 0);
    auto* inner = new OTTextEdit(CRect(0, 0, 100, 20), &listener, 6, frame, nullptr, 0);
    box->addControl(field, 10, 10);
    box->addControl(inner, 10, 110);
    frame->addView(box);
    // The first field is 100 by 20 and placed at (10, 10), so it covers 10 to 110 across and 10 to
    // 30 down and takes this click; the second lies clear of it.
    CPoint p(20, 20);
    ASSERT_EQ(frame->onMouseDown(p, kLButton), VSTGUI::kMouseEventHandled);
    frame->onMouseUp(p, 0);
    ASSERT_TRUE(field->getField().isEditing());
    ASSERT_TRUE(editor.getKeyGrab());
    VstKeyCode key{};
    key.character = 'x';
    // The typed character makes the entry a real change. Without it the empty report list at the
    // end would prove nothing, since an unchanged entry reports nothing anyway.
    frame->onKeyDown(key);
    // The second entry is opened on the inner field itself, without a mouse down on its widget.
    inner->getField().takeFocus();
    ASSERT_TRUE(inner->getField().isEditing());

    delete frame;
    // Keeps TearDown from deleting the frame a second time.
    frame = nullptr;
    // The editor outlives the frame, so a grab that was not released during the teardown would
    // still be set here.
    EXPECT_FALSE(editor.getKeyGrab());
    EXPECT_TRUE(listener.tags.empty());  // an entry ended by teardown reports to no one
}

// ---------------------------------------------------------------- links

TEST_F(KitTest, ALinkShowsItsHoverPictureWhileThePointerIsOverIt)
{
    temp.writePng("plain.png", 50, 20, [](int, int) { return 0xFF0000FFu; });
    temp.writePng("over.png", 50, 20, [](int, int) { return 0x0000FFFFu; });
    auto* plain = new CBitmap(VSTGUI::CResourceDescription("plain.png"));
    auto* over = new CBitmap(VSTGUI::CResourceDescription("over.png"));
    auto* web = new OTWebLink(CRect(0, 0, 50, 20), &listener, 1, frame, "");
    web->setBackground(plain);
    web->hoverBitmap = over;
    // The link has to be a view of the frame, because the pointer moves below are sent to the
    // frame and reach the link only through it.
    frame->addView(web);
    VSTGUI::CDrawLog log;
    // The log names each bitmap drawn, so the test can tell the pictures apart without reading
    // pixels.
    frame->setDrawLog(&log);
    gui_test::Canvas canvas(frame, 300, 200);
    // The order matters: the first point lies inside the 50 by 20 link, the second outside, so the
    // second pass shows that the hover picture is given up again.
    const std::pair<CPoint, const char*> moves[] = {{CPoint(10, 10), "over.png"}, {CPoint(100, 100), "plain.png"}};
    for (const auto& [where, picture] : moves) {
        CPoint p(where);
        frame->onMouseMoved(p, 0);
        log.clear();
        web->draw(canvas.context);
        ASSERT_EQ(log.getEntries().size(), 1u) << picture;
        EXPECT_EQ(log.getEntries()[0].bitmap, picture);
    }
    // The log is a local variable while the frame lives on until TearDown, so the frame must let
    // go of it here.
    frame->setDrawLog(nullptr);
    frame->removeView(web);
    plain->forget();
    over->forget();
}

TEST_F(KitTest, LinksOpenThroughTheUrlService)
{
    OTWebLink web(CRect(0, 0, 50, 20), &listener, 1, frame, "");
    CPoint p(10, 10);
    // A web link acts on the press itself and asks for no move or release, unlike the local links
    // below, which open on the release.
    EXPECT_EQ(web.onMouseDown(p, kLButton), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    web.setType(kWeblinkNewsletter);
    web.onMouseDown(p, kLButton);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://www.orviktone.com/", "https://www.orviktone.com/newsletter/"}));

    opened.clear();
    // The stored folder has no slash at its end; the expected targets show the link putting one in
    // before "Manual/".
    ASSERT_TRUE(setkeyvalue("installpath", "/opt/Orvik Tone/Plexima"));
    // The last argument picks the target: true opens the manual's folder, false the page
    // Manual.htm inside it.
    OTLocalLink folder(CRect(0, 0, 50, 20), &listener, 1, frame, nullptr, true);
    OTLocalLink page(CRect(0, 0, 50, 20), &listener, 1, frame, nullptr, false);
    for (OTLocalLink* link : {&folder, &page}) {
        link->onMouseDown(p, kLButton);
        EXPECT_TRUE(link->isPressed());
        link->onMouseUp(p, 0);
    }
    // The space in the folder name goes into the target as it is, not percent-encoded.
    EXPECT_EQ(opened, (std::vector<std::string>{"file:///opt/Orvik Tone/Plexima/Manual/",
                                                "file:///opt/Orvik Tone/Plexima/Manual/Manual.htm"}));
    opened.clear();
    page.onMouseDown(p, kLButton);
    // Outside the 50 by 20 link, so the release ends the press without opening anything.
    CPoint outside(200, 100);
    EXPECT_EQ(page.onMouseUp(outside, 0), VSTGUI::kMouseEventNotHandled);
    EXPECT_FALSE(page.isPressed());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(listener.values.empty());
}

TEST_F(KitTest, LocalLinkShowsItsPicturesLowerHalfWhilePressed)
{
    // Column 0 blue, the rest red above and green below: the halves, and where each begins.
    temp.writePng("link.png", 50, 40,
                  [](int x, int y) { return x == 0 ? 0x0000FFFFu : y < 20 ? 0xFF0000FFu : 0x00FF00FFu; });
    auto* picture = new VSTGUI::CBitmap(VSTGUI::CResourceDescription("link.png"));
    OTLocalLink link(CRect(10, 5, 60, 25), &listener, 1, frame, nullptr, false);
    link.setBackground(picture);
    // The test gives up its reference before the first draw, so the link has to hold one of its
    // own for the picture to survive.
    picture->forget();
    gui_test::Canvas canvas(frame, 300, 200);
    const VSTGUI::CColor blue = VSTGUI::MakeCColor(0, 0, 255, 255), red = VSTGUI::MakeCColor(255, 0, 0, 255),
                         green = VSTGUI::MakeCColor(0, 255, 0, 255);
    link.draw(canvas.context);
    EXPECT_EQ(canvas.pixel(10, 5), blue);
    // Link pixel (11, 24) is column 1, row 19 of the picture: 11 - 10 and 24 - 5. That is the last
    // row of the upper half.
    EXPECT_EQ(canvas.pixel(11, 24), red);
    CPoint p(20, 10);
    link.onMouseDown(p, kLButton);
    link.draw(canvas.context);
    EXPECT_EQ(canvas.pixel(10, 5), blue);
    // The same top row of the link now shows picture row 20, the first of the lower half; the
    // check after it reaches column 49, row 39, the picture's last pixel.
    EXPECT_EQ(canvas.pixel(11, 5), green);
    EXPECT_EQ(canvas.pixel(59, 24), green);
    // This release is inside the link and so opens its target too, which the fixture's launcher
    // merely records.
    link.onMouseUp(p, 0);
}

// ---------------------------------------------------------------- file chooser

TEST_F(KitTest, LocalLinkWithoutAStoredFolderUsesTheInstalledDataFolder)
{
    const char* old = std::getenv("PLEXIMA_INSTALL_PATH");
    // Copied before the first setenv, because the text getenv points to may change with the
    // environment. From then on old only tells whether the variable was set at all, so that the
    // end can restore it or unset it.
    const std::string previous = old ? old : "";
    RecordingListener listener;
    CPoint p(10, 10);
    // Sets the variable, or removes it for null, then presses and releases a newly built link and
    // returns the target it opened, or an empty string if it opened none.
    auto openedBy = [&](const char* variable) {
        if (variable)
            setenv("PLEXIMA_INSTALL_PATH", variable, 1);
        else
            unsetenv("PLEXIMA_INSTALL_PATH");
        opened.clear();
        OTLocalLink page(CRect(0, 0, 50, 20), &listener, 1, frame, nullptr, false);
        page.onMouseDown(p, kLButton);
        page.onMouseUp(p, 0);
        return opened.empty() ? std::string() : opened[0];
    };
    const std::string installed = openedBy(nullptr);
    EXPECT_EQ(installed, "file://" + OTLIB::getInstallFolder() + "Manual/Manual.htm");
    // The check before it takes its expected value from getInstallFolder() itself; this one
    // compares with fixed text, so a wrong folder cannot pass by being wrong on both sides.
    EXPECT_NE(installed.find("/share/plexima/Manual/"), std::string::npos) << installed;
    EXPECT_EQ(openedBy("/srv/px"), "file:///srv/px/Manual/Manual.htm");
    if (old)
        setenv("PLEXIMA_INSTALL_PATH", previous.c_str(), 1);
    else
        unsetenv("PLEXIMA_INSTALL_PATH");
}

TEST_F(KitTest, BufferLoadOffersTheTypesOfItsExtension)
{
    struct Case {
        const char* extension;
        bool compressed;
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        {"wav", true, {"aif", "aiff", "wav", "mp3", "m4a"}},  // as built
        {"otp", false, {"otp"}},
        {"wav", false, {"aif", "aiff", "wav"}},
        {"wav", true, {"aif", "aiff", "wav", "mp3", "m4a"}},
    };
    // Every build decodes compressed audio (FFmpeg's libraries): as built, a load of audio offers
    // its files too.
    const bool asBuilt = VSTGUI::CFrame::AVFrameworkAvailable();
    for (const Case& c : cases) {
        // Comparing addresses singles out the first case, which runs with the setting untouched.
        if (&c != cases)
            VSTGUI::CFrame::setAVFrameworkAvailable(c.compressed);
        // The chooser's own type, "xyz", appears in no expected list: for this form of load the
        // extension passed to the call decides what is offered.
        OTFileChooser chooser(nullptr, "Mine", "xyz");
        // The buffer serves both ways: its text on entry is the folder the panel starts in, and a
        // successful load overwrites it with the chosen path.
        char path[256] = "/start";
        panel.pushAnswer("/chosen/file." + std::string(c.extension));
        ASSERT_TRUE(chooser.load(path, c.extension, nullptr, nullptr, sizeof(path)));
        EXPECT_STREQ(path, ("/chosen/file." + std::string(c.extension)).c_str());
        std::vector<std::string> offered;
        for (const auto& e : panel.lastRequest().extensions)
            offered.push_back(e.getExtension());
        EXPECT_EQ(offered, c.offered) << c.extension;
        EXPECT_EQ(panel.lastRequest().title, "Choose a file to load");
        EXPECT_EQ(panel.lastRequest().initialDirectory, "/start");
    }
    VSTGUI::CFrame::setAVFrameworkAvailable(asBuilt);

    OTFileChooser chooser(nullptr);
    char path[256] = "/keep";
    EXPECT_FALSE(chooser.load(path, "toolongext", nullptr, nullptr, sizeof(path)));
    // A slash and 300 letters make 301 characters, which do not fit the 256-byte buffer.
    panel.pushAnswer("/" + std::string(300, 'a'));
    EXPECT_FALSE(chooser.load(path, "otp", nullptr, nullptr, sizeof(path)));  // too long: refused
    EXPECT_STREQ(path, "/keep");
    panel.pushCancel();
    EXPECT_FALSE(chooser.load(path, "otp", nullptr, nullptr, sizeof(path)));
    EXPECT_STREQ(path, "/keep");
}

TEST_F(KitTest, StringSaveRepairsTheNameAndRemembersTheFolder)
{
    OTFileChooser chooser(nullptr, "Bank", "otpg");
    std::string path;
    panel.pushAnswer("/presets/Bass 1.2");
    ASSERT_TRUE(chooser.save(path, "presetsavepath0", "Save File", nullptr));
    // What follows the last dot counts as the extension, so ".2" is replaced by ".otpg" and "Bass
    // 1" remains.
    EXPECT_EQ(path, "/presets/Bass 1.otpg");
    // The panel offers the file's whole name, once with its extension.
    EXPECT_EQ(panel.lastRequest().defaultSaveName, "new file.otpg");
    EXPECT_EQ(panel.lastRequest().style, VSTGUI::kSelectSaveFileStyle);
    panel.pushAnswer("/presets/Bass 1.otpg");
    ASSERT_TRUE(chooser.save(path, "presetsavepath0", "Save File", "Lead.otpg"));
    EXPECT_EQ(panel.lastRequest().defaultSaveName, "Lead.otpg");
    char stored[OTRegistry::kTextCapacity] = {};
    ASSERT_TRUE(getkeyvalue("presetsavepath0", stored));
    // The folder is kept up to and including its last slash, without the file name.
    EXPECT_STREQ(stored, "/presets/");

    // Without a type name the chooser has no file types, so the same answer as above comes back
    // unrepaired, ".2" included.
    OTFileChooser untyped(nullptr, nullptr, "otp");
    EXPECT_TRUE(untyped.getFileTypes().empty());
    panel.pushAnswer("/presets/Bass 1.2");
    ASSERT_TRUE(untyped.save(path, "notset", "Save File", "x"));
    EXPECT_EQ(path, "/presets/Bass 1.2");
    EXPECT_TRUE(panel.lastRequest().extensions.empty());
}

TEST_F(KitTest, StringLoadAndDirRememberFolders)
{
    OTFileChooser chooser(nullptr, "Plexima CC Map", "otm");
    std::string path;
    panel.pushAnswer("/home/u/Maps/x.otm");
    ASSERT_TRUE(chooser.load(path, "cc savepath"));
    char stored[OTRegistry::kTextCapacity] = {};
    ASSERT_TRUE(getkeyvalue("cc savepath", stored));
    EXPECT_STREQ(stored, "/home/u/Maps/");
    panel.pushCancel();
    std::string kept = "kept";
    EXPECT_FALSE(chooser.load(kept, "cc savepath"));
    EXPECT_EQ(kept, "kept");
    // The remembered folder wins over the text in the caller's string, "kept", and the cancel
    // leaves both alone.
    EXPECT_EQ(panel.lastRequest().initialDirectory, "/home/u/Maps/");

    panel.pushAnswer("/samples/drums");
    ASSERT_TRUE(chooser.dir(path, "samplefolder", "Pick"));
    EXPECT_EQ(path, "/samples/drums");
    ASSERT_TRUE(getkeyvalue("samplefolder", stored));
    // The caller gets the folder as the panel gave it, while the stored copy ends in a slash.
    EXPECT_STREQ(stored, "/samples/drums/");
    EXPECT_EQ(panel.lastRequest().style, VSTGUI::kSelectDirectoryStyle);

    // "notset" reads and writes nothing.
    panel.pushAnswer("/elsewhere/y.otm");
    std::string start = "/from/here";
    ASSERT_TRUE(chooser.load(start, "notset"));
    // With no key to read, the start folder comes from the caller's string, with a slash added.
    EXPECT_EQ(panel.lastRequest().initialDirectory, "/from/here/");
    EXPECT_FALSE(getkeyvalue("notset", stored));
}

// A stored object of one number and the name it was given.
struct NumberObject : OTChunkableClass {
    int read(OTChunk& chunk, bool) override
    {
        number = chunk.getInt();
        return 1;
    }
    void write(OTChunk& chunk) override { chunk.addInt(number); }
    void setPresetName(const char* text) override { name = text; }
    int number = 0;
    std::string name;
};

TEST_F(KitTest, ChunkFilesThroughTheChooserRememberTheirFolder)
{
    // The slash at the end is needed: this string is later compared with the stored folder, which
    // ends in one.
    const std::string folder = temp.folder + "/objects/";
    std::filesystem::create_directories(folder);
    NumberObject saved;
    saved.number = 4242;
    panel.pushAnswer(folder + "Lead");
    ASSERT_TRUE(saveClass(&saved, nullptr, "Plexima Thing", "otx", "thingpath"));
    EXPECT_EQ(panel.lastRequest().style, VSTGUI::kSelectSaveFileStyle);
    EXPECT_EQ(panel.lastRequest().title, "Save File");
    // The object is given the bare file name, without folder or extension; loading "Lead.otx"
    // below gives the same name.
    EXPECT_EQ(saved.name, "Lead");
    EXPECT_TRUE(std::filesystem::exists(folder + "Lead.otx"));
    char stored[OTRegistry::kTextCapacity] = {};
    ASSERT_TRUE(getkeyvalue("thingpath", stored));
    EXPECT_EQ(std::string(stored), folder);

    NumberObject loaded;
    panel.pushAnswer(folder + "Lead.otx");
    ASSERT_TRUE(loadClass(&loaded, nullptr, "Plexima Thing", "otx", "thingpath"));
    EXPECT_EQ(panel.lastRequest().initialDirectory, folder);
    EXPECT_EQ(loaded.number, 4242);
    EXPECT_EQ(loaded.name, "Lead");

    panel.pushCancel();
    EXPECT_FALSE(loadClass(&loaded, nullptr, "Plexima Thing", "otx", "thingpath"));
    panel.pushCancel();
    EXPECT_FALSE(saveClass(&saved, nullptr, "Plexima Thing", "otx", "thingpath"));
}

TEST_F(KitTest, SaveGrabsTheKeyboardWhileThePanelIsUp)
{
    // The panel seam of the plug-in object sees the same request and the grab.
    bool grabbedDuringPanel = false;
    // The smallest plug-in object that can be built; the chooser reaches the editor, and so the
    // keyboard grab, through it.
    struct Effect : AudioEffectX {
        Effect() : AudioEffectX(nullptr, 1, 1) {}
        void processReplacing(float**, float**, VstInt32) override {}
    } effect;
    effect.setEditor(&editor);
    // This function runs in place of the panel, during save, which is the one moment when the grab
    // can be seen.
    OTFileChooser::setPanel([&](const OTFilePanelRequest& r, std::string& chosen) {
        grabbedDuringPanel = editor.getKeyGrab();
        chosen = "/a/b.otp";
        // Agrees to a save request only, so the successful save below also shows which command was
        // sent.
        return r.command == OTFilePanelRequest::kSave;
    });
    OTFileChooser chooser(&effect, "Preset", "otp");
    std::string path;
    EXPECT_TRUE(chooser.save(path, "notset", "Save File", nullptr));
    // The function captures locals by reference and must not outlive this test.
    OTFileChooser::setPanel({});
    // The editor belongs to the fixture, so the effect is detached from it before the effect is
    // destroyed.
    effect.setEditor(nullptr);
    EXPECT_TRUE(grabbedDuringPanel);
    EXPECT_FALSE(editor.getKeyGrab());
}

TEST_F(KitTest, FolderHelpers)
{
    const std::string made = temp.folder + "/made";
    EXPECT_FALSE(OT_folderExists(made.c_str()));
    EXPECT_TRUE(OT_createFolder(made.c_str()));
    EXPECT_TRUE(OT_createFolder(made.c_str()));  // exists already
    EXPECT_EQ(std::filesystem::status(made).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // Only the last level is created; a missing parent makes the call fail.
    EXPECT_FALSE(OT_createFolder((temp.folder + "/missing/deeper").c_str()));
    // The folder exists and is empty, yet both delete calls report false and leave it in place.
    EXPECT_FALSE(OT_deleteFolder(made.c_str()));
    EXPECT_FALSE(OT_deleteFile(made.c_str()));
    EXPECT_TRUE(OT_folderExists(made.c_str()));
    temp.writeBytes("made/file.txt", {1});
    std::filesystem::create_directory(made + "/sub");
    std::vector<std::string> names;
    OT_ScanFolderForFiles(made.c_str(), names, 1);
    // The folder is listed ahead of the file, although alphabetical order would put "file.txt"
    // first.
    EXPECT_EQ(names, (std::vector<std::string>{"sub", "file.txt"}));
}

}  // namespace
