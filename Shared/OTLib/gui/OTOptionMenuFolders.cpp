// Option menu: folder scans, file paths of the chosen entry and stepping through preset files
// across the bank sub-menus.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTFolderScan.h"
#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/gui/OTOptionMenu.h"

namespace {
// Compressed audio is listed from this system version on; this platform always has it.
constexpr int kSystemVersion = 0x10F0;
constexpr int kCompressedAudioVersion = 0x1070;
// Applied after sorting and before the extension filter, so it bounds the names looked at, not the
// rows added.
constexpr size_t kMaxScannedNames = 128;
constexpr size_t kMaxNameLength = 255;

bool endsWith(const std::string& text, const char* tail)
{
    const size_t n = std::char_traits<char>::length(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool isAudioName(const std::string& name)
{
    static const char* const plain[] = {"wav", "WAV", "aif", "AIF", "aiff", "AIFF"};
    for (const char* tail : plain)
        if (endsWith(name, tail))
            return true;
    if (kSystemVersion >= kCompressedAudioVersion) {
        static const char* const compressed[] = {"m4a", "M4A", "mp3", "MP3"};
        for (const char* tail : compressed)
            if (endsWith(name, tail))
                return true;
    }
    return false;
}

// The last path component.
std::string lastComponent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A "." after the last "/" beyond the text's second character.
bool carriesExtension(const std::string& text)
{
    // A dot in a folder name does not count: in "v1.2/Init" the dot at 2 comes before the slash at
    // 4. A dot at position 0 or 1, as in "a.b", is ignored too.
    const size_t dot = text.find_last_of('.');
    if (dot == std::string::npos || dot < 2)
        return false;
    const size_t slash = text.find_last_of('/');
    return slash == std::string::npos || dot > slash;
}

std::string withoutExtension(const std::string& text)
{
    return text.substr(0, text.find_last_of('.'));
}

// Two names of one folder: the same text once "." and ".." steps and a closing "/" are taken
// out, or two names the file system leads to one folder (a link, a folder that folds case).
bool sameFolder(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    // A closing "/" leaves a normalised path without a file name, so the parent step drops it:
    // "/a/./b/" and "/a/b" compare equal.
    auto plain = [](const std::string& name) {
        const fs::path normal = fs::path(name).lexically_normal();
        return normal.has_filename() ? normal : normal.parent_path();
    };
    if (plain(a) == plain(b))
        return true;
    // The overload with an error code returns false for a folder that does not exist, where the
    // other one would throw.
    std::error_code error;
    return fs::equivalent(a, b, error);
}
}  // namespace

// Counts the fixed rows ScanFolder() puts ahead of the files, one per style, which makes it the
// index of the first file row: three styles set give 3. A new fixed row there has to be counted
// here.
int OTOptionMenu::getFirstValidIndex()
{
    return (hasStyle(kSelectFolderEntry) ? 1 : 0) + (hasStyle(kSavePresetEntry) ? 1 : 0) +
           (hasStyle(kTitleEntry) ? 1 : 0) + (hasStyle(kLoadPresetEntry) ? 1 : 0);
}

// Builds an empty sub-menu with this menu's listener, frame, font and sizes. The caller fills it
// and passes it to addEntry(), after which the menu owns it.
OTOptionMenu* OTOptionMenu::makeScanSubMenu(uint32_t style)
{
    const uint32_t inherited = menuStyle & (kNoHighlightFill | kOneMark | kCompact);
    auto* sub = new OTOptionMenu(size, asListener(), tag, otFrame, nullptr, static_cast<int>(style | inherited));
    sub->openOffsetX = 0;
    sub->openOffsetY = -(rowExtra + rowBase() + rowGap);
    sub->maxWidth = maxWidth;
    sub->minWidth = minWidth;
    sub->setFont(font);
    sub->setFontSize(fontSize);
    sub->setTextColor(textColor);
    sub->setFontSpacing(0);
    sub->scrollBarWidth = scrollBarWidth;
    copyGuiSetinngs(sub);
    return sub;
}

// With clear set, the menu is rebuilt: fixed rows first, then either the folder's files or one
// sub-menu per folder, filled by a recursive call. Without it, the second folder's entries join
// the present ones. A null folder keeps folderPath when clearing and ends the call otherwise.
void OTOptionMenu::ScanFolder(const char* folder, const char* ext, int customKey, bool clear)
{
    if (customKey != -1)
        customFolderKey = customKey;
    if (!hasStyle(kFolderMenu))
        return;
    std::string listed;
    if (clear) {
        if (folder) {
            folderPath = folder;
            if (!folderPath.empty() && folderPath.back() != '/')
                folderPath += '/';
        }
        // The rows' sub-menus are deleted with them, so sub-menu pointers taken before a rescan
        // are dead after it.
        removeAllEntry();
        const bool brackets = hasStyle(kBracketed);
        if (hasStyle(kSelectFolderEntry))
            addEntry(brackets ? "[Select Folder]" : "Select Folder", 0, false, nullptr, false);
        if (hasStyle(kSavePresetEntry))
            addEntry(brackets ? "[Save Preset]" : "Save Preset", 1, false, nullptr, false);
        if (hasStyle(kLoadPresetEntry)) {
            std::string text;
            if (hasStyle(kCustomFolders))
                text = brackets ? "[Load Sample]" : "Load Sample";
            else if (!loadText.empty())
                text = loadText;
            else
                text = brackets ? "[Load Preset]" : "Load Preset";
            addEntry(text.c_str(), 2, false, nullptr, false);
        }
        if (hasStyle(kTitleEntry)) {
            const char* title = !titleText.empty()          ? titleText.c_str()
                                : hasStyle(kCustomFolders) ? "--Files--"
                                                            : "--Presets--";
            addEntry(title, 3, true, nullptr, false);
        }
        listed = folderPath;
    } else {
        if (!folder)
            return;
        secondFolder = folder;
        listed = secondFolder;
    }
    // Has to be set before the rows are added: addEntries() reads it to recognise audio menus.
    // Stepping later uses it to build file paths.
    extension = ext ? ext : "";

    if (!hasStyle(kSubFolders)) {
        std::vector<std::string> names;
        OT_ScanFolder(listed.c_str(), names, kOTFolderTypeFiles);
        addEntries(names, ext, !clear);
        return;
    }

    std::vector<OTDirHelper> records;
    OT_ScanFolder(listed.c_str(), records, kOTFolderTypeFolders);
    if (hasStyle(kCustomFolders)) {
        for (int i = 1; i <= 4; ++i) {
            char key[32];
            // The keys run from presetuserpath100 to presetuserpath103, and the same number goes
            // to the sub-menu as its key. A key without a stored path still gets its row, scanned
            // with a null folder.
            std::snprintf(key, sizeof(key), "presetuserpath%d", 99 + i);
            char stored[OTRegistry::kTextCapacity] = {};
            const bool present = getkeyvalue(key, stored);
            OTOptionMenu* sub = makeScanSubMenu(0x2001119);
            sub->ScanFolder(present ? stored : nullptr, ext, 99 + i, true);
            char label[32];
            std::snprintf(label, sizeof(label), "Custom Folder %d", i);
            addEntry(sub, label, false);
        }
    }
    sortCaseInsensitiveFolders(records);
    for (const OTDirHelper& record : records) {
        if (!record.isFolder)
            continue;
        std::string path = record.folder;
        if (path.empty() || path.back() != '/')
            path += '/';
        path += record.name;
        OTOptionMenu* sub = makeScanSubMenu(0x3009);
        sub->ScanFolder(path.c_str(), ext, -1, true);
        addEntry(sub, record.name.c_str(), false);
    }
}

// Takes the names by value because it sorts and shortens its own copy. Audio mode depends on the
// extension member, not on ext, so ScanFolder() has to set that member first.
void OTOptionMenu::addEntries(std::vector<std::string> names, const char* ext, bool fromSecondFolder)
{
    if (names.empty())
        return;
    std::sort(names.begin(), names.end(), OT_basenameCompareUp);
    if (names.size() > kMaxScannedNames)
        names.resize(kMaxScannedNames);
    const bool audio = extension == "wav";
    // An empty extension asks for no filtering, as a missing one does.
    const std::string wanted = ext ? ext : "";
    for (const std::string& name : names) {
        if (name.size() > kMaxNameLength)
            continue;
        std::string text;
        if (audio) {
            if (!isAudioName(name))
                continue;
            // Audio rows keep their extension, since one list may mix types; getFilePath() relies
            // on that to know when to add one.
            text = name;
        } else if (!wanted.empty()) {
            // A name must be longer than the extension, or the cut below would wrap: "Lead.abc"
            // with "abc" leaves 8 - 3 - 1 = 4 characters, "Lead".
            if (name.size() <= wanted.size() || !endsWith(name, wanted.c_str()))
                continue;
            text = name.substr(0, name.size() - wanted.size() - 1);
        } else {
            text = name;
        }
        addEntry(text.c_str(), -1, false, nullptr, fromSecondFolder);
    }
}

// In a menu with sub-folders, the path stored by the last choice wins, unless it is still the
// marker "none"; otherwise the path is put together from the row at value. On failure outPath
// stays untouched.
bool OTOptionMenu::getFilePath(std::string& outPath, const char* ext)
{
    if (!hasStyle(kFolderMenu))
        return false;
    if (hasStyle(kSubFolders) && chosenPath != "none") {
        outPath = chosenPath;
        return true;
    }
    // Written as a negated range so that NaN fails as well; the cast to an index below depends on
    // it.
    if (!(value >= 0.0f && value < static_cast<float>(getNbEntries())))
        return false;
    const OTOptionMenuEntryInfo& record = entries[static_cast<size_t>(value)];
    std::string path = record.fromSecondFolder && !secondFolder.empty() ? secondFolder : folderPath;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += record.text;
    const std::string wanted = ext ? ext : "";
    if (!wanted.empty()) {
        // Only the last component is tested, so dots in folder names do not matter. For "wav" any
        // dot counts, because audio rows keep their extension; otherwise the exact one is needed,
        // so "v1.2" with "abc" becomes "v1.2.abc".
        const std::string last = lastComponent(path);
        const bool carries = wanted == "wav" ? last.find('.') != std::string::npos
                                             : endsWith(last, ("." + wanted).c_str());
        if (!carries)
            path += "." + wanted;
    }
    outPath = path;
    return true;
}

// outPath is left untouched on failure. The closing zero counts, so a path of 9 bytes needs a
// capacity of 10.
bool OTOptionMenu::getFilePath(char* outPath, size_t capacityBytes, const char* ext)
{
    if (!outPath || capacityBytes == 0)
        return false;
    std::string path;
    // A path that does not fit the caller's buffer is a failure, never a cut path.
    if (!getFilePath(path, ext) || path.size() + 1 > capacityBytes)
        return false;
    std::copy(path.begin(), path.end(), outPath);
    outPath[path.size()] = 0;
    return true;
}

// Chooses between the stored choice and the row at value by the same tests as getFilePath(), so
// chosenName and chosenPath must change together.
bool OTOptionMenu::getFileName(std::string& outName)
{
    if (!hasStyle(kFolderMenu))
        return false;
    if (hasStyle(kSubFolders) && chosenPath != "none") {
        outName = chosenName;
        return true;
    }
    if (!(value >= 0.0f && value < static_cast<float>(getNbEntries())))
        return false;
    outName = entries[static_cast<size_t>(value)].text;
    return true;
}

// Rebuilds the menu from the file's own folder and selects that file. Value 0 is set first and
// stays when the name is not found.
void OTOptionMenu::doPathCheck(const char* filePath, const char* ext)
{
    if (!filePath)
        return;
    const std::string path(filePath);
    const size_t separator = path.find_last_of("/\\");
    const std::string folder = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    ScanFolder(folder.c_str(), ext, -1, true);
    setValue(0);
    const std::string name = getFileNameWithoutExtension(path);
    const int index = getIndex(name.c_str());
    if (index >= 0)
        setValue(static_cast<float>(index));
}

bool OTOptionMenu::isCustom(const OTOptionMenu* menu)
{
    return menu && (menu->menuStyle & kCustomFolders);
}

// A sub-menu stepping may land in: one with files (a custom folder beyond its two fixed rows).
bool OTOptionMenu::qualifies(const OTOptionMenu* menu)
{
    if (!menu)
        return false;
    return isCustom(menu) ? menu->entries.size() > 2 : !menu->entries.empty();
}

// Finds the sub-menu holding the shown name and the row one step on from it; found is the
// sub-menu's row in this menu, or -1. next may lie just outside the sub-menu, at -1 or at its row
// count, which offerStep() takes as a move to a neighbouring sub-menu.
void OTOptionMenu::locateStep(const std::string& shown, int step, int& found, int& next)
{
    const int count = getNbEntries();
    found = -1;
    next = 0;
    // This pass compares the current row of the sub-menus. A later match replaces an earlier one,
    // and the pass ends at lastSubMenu, so that one wins when it matches.
    for (int e = 0; e < count; ++e) {
        OTOptionMenu* sub = entries[static_cast<size_t>(e)].subMenu;
        if (!sub)
            continue;
        std::string text;
        if (sub->current >= 0 && sub->current < sub->getNbEntries())
            text = sub->entries[static_cast<size_t>(sub->current)].text;
        if (carriesExtension(text) && !carriesExtension(shown))
            text = withoutExtension(text);
        if (text == shown) {
            found = e;
            next = skipFixedRows(sub, sub->current + step, step);
        }
        if (sub == lastSubMenu)
            break;
    }
    // Banks often share names ("Init"): the folder last chosen from or stepped in keeps the
    // arrows when it holds the shown name; otherwise the last folder holding it does.
    const std::string shownName = getFileNameWithoutExtension(shown);
    bool kept = false;
    for (int e = 0; e < count && !kept; ++e) {
        OTOptionMenu* sub = entries[static_cast<size_t>(e)].subMenu;
        if (!sub)
            continue;
        const int k = sub->getIndexNoExtension(shownName.c_str());
        if (k >= 0) {
            found = e;
            next = skipFixedRows(sub, k + step, step);
            kept = sub == lastSubMenu;
        }
    }
    if (found < 0 && shown != "Empty" && count > 0) {
        for (int e = 0; e < count; ++e) {
            OTOptionMenu* sub = entries[static_cast<size_t>(e)].subMenu;
            if (!sub)
                continue;
            const int k = sub->getIndex(shown.c_str());
            if (k >= 0) {
                found = e;
                next = k + step;
                break;
            }
        }
    }
    // A menu of files without sub-menus steps from the shown file's own row.
    if (found < 0 && !hasSubmenu())
        next = getIndex(shown.c_str()) + step;
}

// Makes the sub-menu of this file's folder the preferred one for locateStep(). Without a match
// lastSubMenu keeps its value.
void OTOptionMenu::keepFolderOf(const std::string& filePath)
{
    const size_t slash = filePath.find_last_of('/');
    if (slash == std::string::npos)
        return;
    const std::string folder = filePath.substr(0, slash + 1);
    for (const OTOptionMenuEntryInfo& record : entries)
        if (record.subMenu && sameFolder(record.subMenu->folderPath, folder)) {
            lastSubMenu = record.subMenu;
            return;
        }
}

// A custom folder's rows 0 and 1 hold no files. Going back from row 2 yields 1, then 0, then -1,
// which offerStep() reads as "before the first". step must not be 0, or the loop would not end.
int OTOptionMenu::skipFixedRows(const OTOptionMenu* sub, int row, int step)
{
    if (isCustom(sub))
        while (row == 0 || row == 1)
            row += step;
    return row;
}

// Gives changePreset() its upper limit of offers: a custom folder with 5 rows and a plain one with
// 4 make 3 + 4 = 7. Without files in sub-menus, a plain file menu counts its own rows after the
// fixed ones.
int OTOptionMenu::steppableFiles()
{
    int files = 0;
    for (const OTOptionMenuEntryInfo& record : entries)
        if (qualifies(record.subMenu))
            files += record.subMenu->getNbEntries() - (isCustom(record.subMenu) ? 2 : 0);
    if (files > 0 || hasStyle(kSubFolders))
        return files;
    return std::max(0, getNbEntries() - getFirstValidIndex());
}

// Selects one file, stores its path and reports it. False means there was no file to offer; row is
// the sub-menu's row in this menu, or -1 for a file of the menu itself. changePreset() reads
// stepRefused right after the call, so a refusal has to be noted before report() returns.
bool OTOptionMenu::offerStep(int found, int next, bool forward, int& row)
{
    row = -1;
    const int count = getNbEntries();
    OTOptionMenu* target = nullptr;
    int targetRow = -1;
    if (found >= 0) {
        OTOptionMenu* sub = entries[static_cast<size_t>(found)].subMenu;
        // The nearest qualifying sub-menu from row `from` on in direction `by`; rows without a
        // sub-menu end the search when stopAtPlain is set and are passed over otherwise.
        auto search = [&](int from, int by, bool stopAtPlain) {
            for (int e = from; e >= 0 && e < count && !target; e += by) {
                OTOptionMenu* candidate = entries[static_cast<size_t>(e)].subMenu;
                if (!candidate && stopAtPlain)
                    break;
                if (qualifies(candidate)) {
                    target = candidate;
                    targetRow = e;
                }
            }
        };
        // Before the first file: look upwards past plain rows, then wrap round from the bottom,
        // and land on the last row. The second search does nothing once a target is set.
        if (next == -1) {
            search(found - 1, -1, false);
            search(count - 1, -1, true);
            if (target)
                target->setValue(static_cast<float>(target->getNbEntries() - 1));
        } else if (next == sub->getNbEntries()) {
            // Past the last file: take the next sub-menu below. There is no wrap here; when none
            // is found, the fallback further down starts again from the top.
            search(found + 1, 1, true);
            if (target)
                target->setValue(isCustom(target) ? 2.0f : 0.0f);
        } else {
            target = sub;
            targetRow = found;
            sub->setValue(static_cast<float>(next));
        }
    }
    if (!target) {
        for (int e = 0; e < count && !target; ++e) {
            OTOptionMenu* candidate = entries[static_cast<size_t>(e)].subMenu;
            if (candidate && (!isCustom(candidate) || candidate->getNbEntries() >= 3)) {
                target = candidate;
                targetRow = e;
            }
        }
        if (target)
            target->setValue(isCustom(target) ? 2.0f : 0.0f);
    }

    if (target) {
        if (hasStyle(kOneMark)) {
            for (OTOptionMenuEntryInfo& record : entries)
                if (record.subMenu)
                    record.subMenu->markedRow = -1;
            markedRow = targetRow;
            target->markedRow = static_cast<int>(target->getValue());
        }
        std::string path;
        if (!target->getFilePath(path, extension.c_str()))
            return false;
        // Stored before report(), so that a listener asking for the path gets the new file.
        lastSubMenu = target;
        chosenPath = path;
        chosenName = getFileNameWithoutExtension(path);
        setValue(5);
        row = targetRow;
        report(this);
        return true;
    }
    if (hasStyle(kSubFolders))
        return false;

    // A menu of files without sub-menus.
    const int first = getFirstValidIndex();
    int n = next;
    // With the first file at 2 and 10 rows, a step to 10 wraps to 2, a forward step to 0 goes to
    // 2, and a backward step to 1 wraps to 9.
    if (n >= first) {
        if (n >= count)
            n = first;
    } else {
        n = forward ? first : count - 1;
    }
    setValue(static_cast<float>(n));
    std::string path;
    chosenPath = getFilePath(path, extension.c_str()) ? path : std::string();
    chosenName = getFileNameWithoutExtension(chosenPath);
    report(this);
    return true;
}

// Offers files one after another until one is not refused. The state touched on the way is saved
// first and restored when no file is taken, so a failed press leaves selection, marks and stored
// path as they were.
bool OTOptionMenu::changePreset(bool forward)
{
    if (!displayText)
        return false;
    const int step = forward ? 1 : -1;
    int found = -1;
    int next = 0;
    locateStep(*displayText, step, found, next);

    // What the steps change in the menu, given back when no file is taken.
    struct Place {
        OTOptionMenu* menu;
        float value;
        int current;
        int markedRow;
    };
    // Holds plain pointers to the sub-menus, so the menu must not be rescanned while files are
    // being offered.
    std::vector<Place> before{{this, value, current, markedRow}};
    for (const OTOptionMenuEntryInfo& record : entries)
        if (OTOptionMenu* sub = record.subMenu)
            before.push_back({sub, sub->value, sub->current, sub->markedRow});
    OTOptionMenu* const lastBefore = lastSubMenu;
    const std::string pathBefore = chosenPath;
    const std::string nameBefore = chosenName;

    std::vector<std::string> refused;
    bool taken = false;
    stepping = true;
    // Each file is offered at most once: a round over all of them ends the press.
    for (int offered = 0, files = steppableFiles(); offered < files; ++offered) {
        stepRefused = false;
        int row = -1;
        if (!offerStep(found, next, forward, row))
            break;
        if (!stepRefused) {
            taken = true;
            break;
        }
        refused.push_back(chosenPath);
        // On from the refused file.
        if (row >= 0) {
            // The sub-menu's current row now stands on the refused file, so the next offer goes on
            // from there; fixed rows are passed over as in locateStep().
            OTOptionMenu* sub = entries[static_cast<size_t>(row)].subMenu;
            found = row;
            next = skipFixedRows(sub, sub->current + step, step);
        } else {
            next = current + step;
        }
    }
    stepping = false;

    if (!taken) {
        // Writing the fields directly, not through setValue(), keeps the restore free of side
        // effects; setDirty() asks for the redraw.
        for (const Place& p : before) {
            p.menu->value = p.value;
            p.menu->current = p.current;
            p.menu->markedRow = p.markedRow;
            p.menu->setDirty(true);
        }
        lastSubMenu = lastBefore;
        chosenPath = pathBefore;
        chosenName = nameBefore;
    }
    tellRefusedSteps(refused, taken);
    return taken;
}

// Silent when nothing was refused, so an ordinary step shows no message. The wording depends on
// whether a later file was taken or the round ended without one.
void OTOptionMenu::tellRefusedSteps(const std::vector<std::string>& refused, bool taken)
{
    if (refused.empty())
        return;
    std::string named;
    for (const std::string& path : refused)
        named += (named.empty() ? "" : ", ") + quotedFileAndFolder(path);
    const int n = static_cast<int>(refused.size());
    if (taken)
        OTMSGBOX("The arrows passed over %d file%s that could not be loaded: %s. Choose such a file from the menu "
                 "to see why, or move it out of its folder.",
                 n, n == 1 ? "" : "s", named.c_str());
    else
        OTMSGBOX("None of the %d file%s the arrows step through could be loaded: %s. What is loaded stays as it "
                 "was; choose such a file from the menu to see why.",
                 n, n == 1 ? "" : "s", named.c_str());
}

// folderSource, when set and not negative, picks the sub-menu; otherwise one with at least two
// rows is drawn at random.
void OTOptionMenu::changePresetRandom()
{
    OTOptionMenu* sub = nullptr;
    const int count = getNbEntries();
    if (folderSource && *folderSource >= 0.0f) {
        const float source = *folderSource;
        if (source < static_cast<float>(count)) {
            sub = entries[static_cast<size_t>(source)].subMenu;
        } else {
            for (int e = count - 1; e >= 1 && !sub; --e)
                sub = entries[static_cast<size_t>(e)].subMenu;
        }
        if (!sub)
            return;
    } else {
        std::vector<OTOptionMenu*> candidates;
        for (const OTOptionMenuEntryInfo& record : entries)
            if (record.subMenu && record.subMenu->getNbEntries() >= 2)
                candidates.push_back(record.subMenu);
        if (candidates.empty())
            return;
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        sub = candidates[static_cast<size_t>(std::rand()) % candidates.size()];
    }
    // An empty sub-menu has nothing to pick (and nothing to divide by).
    if (sub->getNbEntries() == 0)
        return;
    const int pick = std::rand() % sub->getNbEntries();
    std::string path;
    if (!sub->getFilePath(path, extension.c_str()))
        return;
    setValue(static_cast<float>(pick));
    chosenName = sub->entries[static_cast<size_t>(pick)].text;
    chosenPath = sub->folderPath + chosenName;
    // addEntries() can strip the extension from rows of non-audio menus, so one is added to a name
    // without a dot.
    if (chosenName.find('.') == std::string::npos)
        chosenPath += "." + extension;
}
