/*
 * Runs open, save and folder panels and hands back the chosen path. The public forms fill an
 * OTFilePanelRequest and pass it to runPanel, which calls the panel installed with setPanel or, if
 * there is none, runKitPanel. The string forms can start in a folder stored under a key and store
 * the new one after a choice; the buffer forms start from the caller's text instead. Saving over
 * an existing file asks first. On false the caller's path is left as it was.
 */
#include "OTLib/gui/OTFileChooser.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <sys/stat.h>

#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/gui/NewMacFileSelector.h"
#include "OTLib/gui/VstFileSelect.h"
#include "OTLib/plugin/AudioEffectX.h"
#include "OTLib/plugin/OTEditorBase.h"
#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CFrame.h"

namespace {

// Guards panelSlot, which all choosers share.
std::mutex panelMutex;
// A static inside a function is built at its first use, so a panel can be installed during
// start-up whatever the order in which files are initialised.
OTFileChooser::Panel& panelSlot()
{
    static OTFileChooser::Panel panel;
    return panel;
}

// As a key, this means that no folder is looked up or stored.
constexpr const char* kNotSet = "notset";

// Copies text into a fixed field, cut to the field's size less the terminator.
template <size_t N>
void setField(char (&field)[N], const std::string& text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

// The name a save panel offers: the file's own name, extension included, so that the panel shows
// the file that will be written.
std::string offeredName(const char* defaultName, const std::vector<OTFileType>& types)
{
    std::string name = defaultName ? defaultName : "new file";
    if (types.empty() || types.front().extension.empty())
        return name;
    const std::string tail = "." + types.front().extension;
    // Only the first type counts and case matters: with "wav", "take" becomes "take.wav" and
    // "take.wav" stays, but "take.WAV" becomes "take.WAV.wav".
    if (name.size() < tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        name += tail;
    return name;
}

// The chosen name loses everything from its first "." and gets the type's extension.
std::string repairExtension(const std::string& path, const std::string& extension)
{
    // The name is changed in place, so the buffer has room for the whole path, the extension, a
    // dot and the terminator. The zero fill ends the string, as only the path's own characters are
    // copied.
    std::vector<char> buffer(path.size() + extension.size() + 2, 0);
    std::memcpy(buffer.data(), path.c_str(), path.size());
    stripAndRepairExtension(buffer.data(), extension);
    return buffer.data();
}

}  // namespace

OTFileChooser::OTFileChooser(AudioEffectX* effect, const char* typeName, const char* extension) : effect(effect)
{
    // A type needs both strings. Without one the list stays empty, and save then leaves the chosen
    // name's extension alone.
    if (typeName && extension)
        addFileType(typeName, extension);
}

OTFileChooser::~OTFileChooser() = default;

void OTFileChooser::addFileType(const std::string& name, const std::string& extension)
{
    types.push_back({name, extension});
}

// Takes effect from the next runPanel; a panel already running goes on with its own copy. An empty
// Panel brings the kit's panel back.
void OTFileChooser::setPanel(Panel panel)
{
    std::lock_guard<std::mutex> lock(panelMutex);
    panelSlot() = std::move(panel);
}

// Translates the request into the VST file selection record and back. capacity counts the
// terminator. select only points into records, initial and returned, so these must live, and must
// not be resized, until the run is over and the result is read.
bool OTFileChooser::runKitPanel(const OTFilePanelRequest& request, std::string& chosen, unsigned long capacity,
                                unsigned char** data, unsigned long* size)
{
    std::vector<VstFileType> records(request.types.size());
    for (size_t i = 0; i < request.types.size(); ++i) {
        VstFileType& record = records[i];
        std::memset(&record, 0, sizeof(record));
        setField(record.name, request.types[i].name);
        // Only this field takes the extension with a dot: "wav" is stored as ".wav" here and as
        // "wav" in the other two.
        setField(record.macType, "." + request.types[i].extension);
        setField(record.dosType, request.types[i].extension);
        setField(record.unixType, request.types[i].extension);
    }
    std::vector<char> initial(request.initialPath.begin(), request.initialPath.end());
    initial.push_back(0);
    std::vector<char> returned(capacity, 0);

    VstFileSelect select;
    std::memset(&select, 0, sizeof(select));
    select.command = request.command;
    select.nbFileTypes = static_cast<VstInt32>(records.size());
    select.fileTypes = records.empty() ? nullptr : records.data();
    setField(select.title, request.title);
    select.initialPath = initial.data();
    select.returnPath = returned.data();
    select.sizeReturnPath = static_cast<VstInt32>(capacity);

    // The effect may be absent or its editor of another kind; the selector then gets a null frame.
    AEffEditor* editor = effect ? effect->getEditor() : nullptr;
    auto* guiEditor = dynamic_cast<AEffGUIEditor*>(editor);
    NewMacFileSelector bridge(guiEditor ? guiEditor->getFrame() : nullptr);
    const bool ok = bridge.run(&select, request.command == OTFilePanelRequest::kSave ? request.defaultName.c_str()
                                                                                      : nullptr,
                               nullptr) == 1;
    // The extra data is copied for the caller, who must release it with delete[]. The selector's
    // own block is freed here in any case, also after a cancel or when the caller passed no
    // pointers for it. Without extra data, *data and *size are not written, so callers should set
    // them beforehand.
    if (select.addedData) {
        if (ok && data && size && select.addedSize > 0) {
            *data = new unsigned char[select.addedSize];
            std::memcpy(*data, select.addedData, select.addedSize);
            *size = select.addedSize;
        }
        delete[] select.addedData;
    }
    if (!ok)
        return false;
    chosen = returned.data();
    return true;
}

bool OTFileChooser::runPanel(const OTFilePanelRequest& request, std::string& chosen, unsigned long capacity,
                             bool grabKeys, unsigned char** data, unsigned long* size)
{
    Panel panel;
    {
        // The lock covers only the copy. A panel stays open as long as the user likes, and one
        // that called setPanel while the lock was held would block on itself.
        std::lock_guard<std::mutex> lock(panelMutex);
        panel = panelSlot();
    }
    OTEditorBase* editor = effect ? dynamic_cast<OTEditorBase*>(effect->getEditor()) : nullptr;
    if (grabKeys && editor)
        editor->setKeyGrab(true);
    // An installed panel gets neither data nor size, so both stay untouched with it.
    const bool ok = panel ? panel(request, chosen) : runKitPanel(request, chosen, capacity, data, size);
    // Released whether or not a file was chosen, to match the grab above.
    if (grabKeys && editor)
        editor->setKeyGrab(false);
    // A path that does not fit the panel's return buffer counts as no choice.
    return ok && !chosen.empty() && chosen.size() + 1 <= capacity;
}

// With "notset" the start is the caller's path; with a real key it is the stored folder alone, and
// path is ignored even if nothing is stored. A text that is not empty ends in a slash: "/a/b"
// gives "/a/b/".
std::string OTFileChooser::startFolder(const std::string& key, const std::string& path) const
{
    std::string folder;
    if (key == kNotSet) {
        folder = path;
    } else {
        char stored[OTRegistry::kTextCapacity] = {};
        if (getkeyvalue(key.c_str(), stored))
            folder = stored;
    }
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

void OTFileChooser::rememberFolder(const std::string& key, const std::string& chosen) const
{
    if (key == kNotSet)
        return;
    // Keeps everything up to and including the last separator: "/music/loops/a.wav" stores
    // "/music/loops/". A name without a separator, or one directly under the root such as
    // "/a.wav", stores an empty text, and the next panel gets no start folder.
    const size_t separator = chosen.find_last_of("/\\");
    const std::string folder =
        separator == std::string::npos || separator == 0 ? std::string() : chosen.substr(0, separator + 1);
    setkeyvalue(key.c_str(), folder.c_str());
}

// True means that writing may go on. The user is asked only if stat finds something other than a
// folder; if stat fails, there is no question.
bool OTFileChooser::mayReplace(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return true;  // nothing there to lose (a folder refuses the write with its own message)
    return OTMSGBOXOKAY("%s already exists. OK replaces it; Cancel keeps it and saves nothing.",
                        quotedFileAndFolder(path).c_str());
}

bool OTFileChooser::copyBack(const std::string& chosen, char* path, unsigned long capacity)
{
    // The terminator needs a byte too: a path of 10 characters takes a capacity of 11. A path that
    // is too long leaves the buffer unchanged.
    if (chosen.size() + 1 > capacity)
        return false;
    std::memcpy(path, chosen.c_str(), chosen.size() + 1);
    return true;
}

// ---------------------------------------------------------------- string forms

bool OTFileChooser::save(std::string& path, const std::string& key, const std::string& title,
                         const char* defaultName)
{
    OTFilePanelRequest request;
    request.command = OTFilePanelRequest::kSave;
    request.title = title;
    request.initialPath = startFolder(key, path);
    request.defaultName = offeredName(defaultName, types);
    request.types = types;
    std::string chosen;
    if (!runPanel(request, chosen, kLongPath, true))
        return false;
    // The extension is settled before the question, so that mayReplace asks about the file that
    // will be written and not about the name as typed.
    const std::string target = types.empty() ? chosen : repairExtension(chosen, types.front().extension);
    if (!mayReplace(target))
        return false;
    // path and the stored folder change only now, after both the panel and the question are
    // passed.
    path = target;
    rememberFolder(key, path);
    return true;
}

bool OTFileChooser::load(std::string& path, const std::string& key)
{
    OTFilePanelRequest request;
    request.command = OTFilePanelRequest::kOpen;
    request.title = "Choose a file to load";
    request.initialPath = startFolder(key, path);
    request.types = types;
    std::string chosen;
    // Uses the kShortPath limit where save and dir use kLongPath; a longer choice counts as none.
    if (!runPanel(request, chosen, kShortPath, false))
        return false;
    path = chosen;
    rememberFolder(key, path);
    return true;
}

bool OTFileChooser::dir(std::string& path, const std::string& key, const std::string& title, unsigned char** data,
                        unsigned long* size)
{
    OTFilePanelRequest request;
    request.command = OTFilePanelRequest::kFolder;
    request.title = title;
    // Unlike load and save, the incoming path is not used as a start, so with "notset" the panel
    // gets no start folder.
    if (key != kNotSet) {
        char stored[OTRegistry::kTextCapacity] = {};
        if (getkeyvalue(key.c_str(), stored))
            request.initialPath = stored;
    }
    std::string chosen;
    if (!runPanel(request, chosen, kLongPath, false, data, size))
        return false;
    path = chosen;
    // rememberFolder is not used because it would keep the parent: "/music/loops" would be stored
    // as "/music/". Here the chosen folder itself is stored, with a slash at its end, while the
    // caller's path stays as chosen.
    if (key != kNotSet) {
        std::string folder = chosen;
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        setkeyvalue(key.c_str(), folder.c_str());
    }
    return true;
}

// ---------------------------------------------------------------- character-buffer forms

bool OTFileChooser::load(char* path, const char* extension, unsigned char** data, unsigned long* size,
                         unsigned long capacity)
{
    // Refused before a panel opens, so bad arguments leave the buffer alone.
    if (!path || !extension || capacity == 0 || std::strlen(extension) > kMaxExtensionLength)
        return false;
    OTFilePanelRequest request;
    request.command = OTFilePanelRequest::kOpen;
    request.title = "Choose a file to load";
    // strnlen stops at capacity, so a buffer without a terminator is not read past its end.
    request.initialPath = std::string(path, strnlen(path, capacity));
    // Exactly "wav" stands for audio in general, so the returned file may be of another listed
    // type and the caller has to look at its extension.
    if (std::strcmp(extension, "wav") == 0) {
        request.types = {{"Audio IFF file", "aif"}, {"Audio IFF file", "aiff"}, {"Audio file", "wav"}};
        if (VSTGUI::CFrame::AVFrameworkAvailable()) {
            request.types.push_back({"Audio file", "mp3"});
            request.types.push_back({"Audio file", "m4a"});
        }
    } else {
        request.types = {{"Preset file", extension}};
    }
    std::string chosen;
    // The smaller limit makes runPanel turn down a path that would not fit the caller's buffer.
    if (!runPanel(request, chosen, std::min(capacity, kShortPath), false, data, size))
        return false;
    return copyBack(chosen, path, capacity);
}

bool OTFileChooser::save(char* path, const char* extension, char* initialPath, const char* defaultName,
                         unsigned long capacity)
{
    if (!path || !extension || capacity == 0 || std::strlen(extension) > kMaxExtensionLength)
        return false;
    OTFilePanelRequest request;
    request.command = OTFilePanelRequest::kSave;
    request.title = "Choose a file to save";
    // Without an initialPath the text already in path is the start, so the buffer must hold a
    // valid string or be empty on entry.
    request.initialPath = initialPath ? std::string(initialPath) : std::string(path, strnlen(path, capacity));
    request.defaultName = defaultName ? defaultName : "new file";
    if (std::strcmp(extension, "wav") == 0)
        request.types = {{"Audio IFF file", "aif"}, {"Audio file", "wav"}};
    else
        request.types = {{"Valdoria", extension}};
    std::string chosen;
    // The question comes only after a choice was made. This form neither adds nor repairs an
    // extension; the path returned is the panel's own.
    if (!runPanel(request, chosen, std::min(capacity, kShortPath), true) || !mayReplace(chosen))
        return false;
    return copyBack(chosen, path, capacity);
}

bool OTFileChooser::dir(char* path, const char* title, unsigned long capacity)
{
    if (!path || capacity == 0)
        return false;
    OTFilePanelRequest request;
    request.command = OTFilePanelRequest::kFolder;
    request.title = title ? title : "Select Directory";
    // The buffer serves both ways: its text is the start folder, and the choice replaces it.
    request.initialPath = std::string(path, strnlen(path, capacity));
    request.types = {{"Kestrino file", "wav"}};
    std::string chosen;
    if (!runPanel(request, chosen, std::min(capacity, kShortPath), false))
        return false;
    return copyBack(chosen, path, capacity);
}

// Cancelling returns false before the object is used; otherwise the result is that of
// saveClassWithPath. A null folderKey means "notset", and as path is empty the panel then gets no
// start folder.
bool saveClass(OTChunkableClass* object, AudioEffectX* effect, const char* typeName, const char* extension,
               const char* folderKey)
{
    OTFileChooser chooser(effect, typeName, extension);
    std::string path;
    if (!chooser.save(path, folderKey ? folderKey : "notset", "Save File", nullptr))
        return false;
    return saveClassWithPath(object, path.c_str());
}

// Works like saveClass: the object is handed on only once a file was chosen, so a cancel leaves it
// unchanged.
bool loadClass(OTChunkableClass* object, AudioEffectX* effect, const char* typeName, const char* extension,
               const char* folderKey)
{
    OTFileChooser chooser(effect, typeName, extension);
    std::string path;
    if (!chooser.load(path, folderKey ? folderKey : "notset"))
        return false;
    return loadClassWithPath(object, path.c_str());
}
