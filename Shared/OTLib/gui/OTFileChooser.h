#pragma once
// The library's road to the open, save and folder panels. A chooser lives on its caller's stack,
// is bound to the plug-in object and offers its file types; it fills a file-selector request and
// hands it to the kit's panel through NewMacFileSelector. The string forms remember the last
// folder under a settings key ("notset": nothing is remembered). A panel installed with setPanel
// replaces the kit's panel for the whole process (tests script it that way).

#include <functional>
#include <string>
#include <vector>

class AudioEffectX;

struct OTFileType {
    std::string name;       // label, e.g. "Plexima CC Map"
    std::string extension;  // without the dot, e.g. "otm"
};

// What a panel is asked to show.
struct OTFilePanelRequest {
    enum Command { kOpen = 0, kSave = 1, kFolder = 3 };
    Command command = kOpen;
    std::string title;
    std::string initialPath;  // empty: the panel's own choice
    std::string defaultName;  // save panels only
    std::vector<OTFileType> types;  // empty: every file
};

class OTFileChooser {
public:
    // Answers true and sets chosen when the user chose a path, false on cancel.
    using Panel = std::function<bool(const OTFilePanelRequest& request, std::string& chosen)>;
    // Extensions of the character-buffer forms: "." and the extension fit eight bytes.
    static constexpr size_t kMaxExtensionLength = 6;
    // Return buffers of the panels.
    static constexpr unsigned long kShortPath = 256;
    static constexpr unsigned long kLongPath = 1024;

    OTFileChooser(AudioEffectX* effect, const char* typeName = "Preset file", const char* extension = nullptr);
    virtual ~OTFileChooser();

    void addFileType(const std::string& name, const std::string& extension);
    const std::vector<OTFileType>& getFileTypes() const { return types; }

    // Save panel titled title with the chooser's types, offering defaultName with the first
    // type's extension; on success path is the chosen path, its name repaired to that extension,
    // and its folder is remembered under key. A file already there is replaced only when the
    // user answers OK to the question naming it; Cancel is a failure.
    bool save(std::string& path, const std::string& key, const std::string& title, const char* defaultName);
    // Open panel "Choose a file to load" with the chooser's types and the remembered folder.
    bool load(std::string& path, const std::string& key);
    // Folder panel titled title starting at the remembered folder of key.
    bool dir(std::string& path, const std::string& key, const std::string& title, unsigned char** data = nullptr,
             unsigned long* size = nullptr);

    // Character-buffer forms: path holds capacity bytes; it gives the start folder and receives
    // the choice. A choice that does not fit, or an extension longer than kMaxExtensionLength,
    // is a failure and leaves path as it was.
    // Open panel offering the types of extension ("wav": the audio files).
    bool load(char* path, const char* extension, unsigned char** data = nullptr, unsigned long* size = nullptr,
              unsigned long capacity = kLongPath);
    // Save panel starting at initialPath, or at path's content when initialPath is null. A file
    // already there is replaced only when the user answers OK to the question naming it.
    bool save(char* path, const char* extension, char* initialPath, const char* defaultName,
              unsigned long capacity = kShortPath);
    // Folder panel titled title ("Select Directory" when null).
    bool dir(char* path, const char* title, unsigned long capacity = kShortPath);

    // Replaces the panel of the process (null restores the kit's panel).
    static void setPanel(Panel panel);

private:
    // Runs the installed panel or the kit's; false on cancel or when the choice is longer than
    // capacity - 1 bytes. The data block, when asked for and handed back, goes to data and size.
    bool runPanel(const OTFilePanelRequest& request, std::string& chosen, unsigned long capacity, bool grabKeys,
                  unsigned char** data = nullptr, unsigned long* size = nullptr);
    bool runKitPanel(const OTFilePanelRequest& request, std::string& chosen, unsigned long capacity,
                     unsigned char** data, unsigned long* size);
    std::string startFolder(const std::string& key, const std::string& path) const;
    void rememberFolder(const std::string& key, const std::string& chosen) const;
    // True when nothing is at path, or the user answered OK to replacing the file there.
    static bool mayReplace(const std::string& path);
    static bool copyBack(const std::string& chosen, char* path, unsigned long capacity);

    AudioEffectX* effect;
    std::vector<OTFileType> types;
};

class OTChunkableClass;

// The chunk-file forms of the base library that ask the user for the file: a chooser of the
// type (typeName, extension) for effect, its save panel "Save File" or its load panel starting
// at and remembering the folder under folderKey; the chosen path goes to saveClassWithPath or
// loadClassWithPath. False when the user cancelled.
bool saveClass(OTChunkableClass* object, AudioEffectX* effect, const char* typeName, const char* extension,
               const char* folderKey);
bool loadClass(OTChunkableClass* object, AudioEffectX* effect, const char* typeName, const char* extension,
               const char* folderKey);
