#pragma once
// The library's road to the open and save panels. A chooser lives on its caller's stack, is
// bound to the plug-in object and offers its file types; the string forms remember the last
// folder under a settings key. The panel itself is a replaceable seam: tests install a
// scripted panel, the window host a real one.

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

    OTFileChooser(AudioEffectX* effect, const char* typeName = "Preset file", const char* extension = nullptr);
    virtual ~OTFileChooser();

    void addFileType(const std::string& name, const std::string& extension);
    const std::vector<OTFileType>& getFileTypes() const { return types; }

    // Save panel with the chooser's types; on success path is the chosen path with the first
    // type's extension, and its folder is remembered under key (not for "notset").
    bool save(std::string& path, const std::string& key, const std::string& title, const char* defaultName);
    // Open panel "Choose a file to load" with the chooser's types and the remembered folder.
    bool load(std::string& path, const std::string& key);
    // Open panel for one extension starting at the buffer's path; the chosen path is written
    // into path (capacity bytes, 1024 by default). data and size are not used by this panel.
    bool load(char* path, const char* extension, unsigned char** data = nullptr, unsigned long* size = nullptr,
              unsigned long capacity = 1024);

    // Replaces the panel of the process (null restores the default, which cancels).
    static void setPanel(Panel panel);

private:
    bool runPanel(const OTFilePanelRequest& request, std::string& chosen, bool grabKeys);
    std::string startFolder(const std::string& key, const std::string& path) const;
    void rememberFolder(const std::string& key, const std::string& chosen) const;

    AudioEffectX* effect;
    std::vector<OTFileType> types;
};
