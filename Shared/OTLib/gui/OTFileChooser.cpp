#include "OTLib/gui/OTFileChooser.h"

#include <cstring>
#include <mutex>

#include "OTLib/base/OTRegistry.h"
#include "OTLib/plugin/AudioEffectX.h"
#include "OTLib/plugin/OTEditorBase.h"

namespace {

std::mutex panelMutex;
OTFileChooser::Panel& panelSlot()
{
    static OTFileChooser::Panel panel;
    return panel;
}

constexpr const char* kNotSet = "notset";

// The chosen name loses everything from its first "." and gets the type's extension.
std::string repairExtension(const std::string& path, const std::string& extension)
{
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find('.', nameStart);
    std::string repaired = dot == std::string::npos ? path : path.substr(0, dot);
    return repaired + "." + extension;
}

}  // namespace

OTFileChooser::OTFileChooser(AudioEffectX* effect, const char* typeName, const char* extension) : effect(effect)
{
    if (typeName && extension)
        addFileType(typeName, extension);
}

OTFileChooser::~OTFileChooser() = default;

void OTFileChooser::addFileType(const std::string& name, const std::string& extension)
{
    types.push_back({name, extension});
}

void OTFileChooser::setPanel(Panel panel)
{
    std::lock_guard<std::mutex> lock(panelMutex);
    panelSlot() = std::move(panel);
}

bool OTFileChooser::runPanel(const OTFilePanelRequest& request, std::string& chosen, bool grabKeys)
{
    Panel panel;
    {
        std::lock_guard<std::mutex> lock(panelMutex);
        panel = panelSlot();
    }
    OTEditorBase* editor = effect ? dynamic_cast<OTEditorBase*>(effect->getEditor()) : nullptr;
    if (grabKeys && editor)
        editor->setKeyGrab(true);
    const bool ok = panel ? panel(request, chosen) : false;
    if (grabKeys && editor)
        editor->setKeyGrab(false);
    return ok && !chosen.empty();
}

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
    const size_t separator = chosen.find_last_of("/\\");
    const std::string folder =
        separator == std::string::npos || separator == 0 ? std::string() : chosen.substr(0, separator + 1);
    setkeyvalue(key.c_str(), folder.c_str());
}

bool OTFileChooser::save(std::string& path, const std::string& key, const std::string& title,
                         const char* defaultName)
{
    OTFilePanelRequest request;
    request.command = OTFilePanelRequest::kSave;
    request.title = title;
    request.initialPath = startFolder(key, path);
    request.defaultName = defaultName ? defaultName : "new file";
    request.types = types;
    std::string chosen;
    if (!runPanel(request, chosen, true))
        return false;
    path = types.empty() ? chosen : repairExtension(chosen, types.front().extension);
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
    if (!runPanel(request, chosen, false))
        return false;
    path = chosen;
    rememberFolder(key, path);
    return true;
}

bool OTFileChooser::load(char* path, const char* extension, unsigned char** data, unsigned long* size,
                         unsigned long capacity)
{
    if (!path || !extension || capacity == 0)
        return false;
    OTFilePanelRequest request;
    request.command = OTFilePanelRequest::kOpen;
    request.title = "Choose a file to load";
    request.initialPath = path;
    if (std::strcmp(extension, "wav") == 0) {
        request.types = {{"Audio IFF file", "aif"}, {"Audio IFF file", "aiff"}, {"Audio file", "wav"}};
    } else {
        request.types = {{"Preset file", extension}};
    }
    std::string chosen;
    // A path that does not fit the caller's buffer is refused rather than cut.
    if (!runPanel(request, chosen, false) || chosen.size() + 1 > capacity)
        return false;
    std::memcpy(path, chosen.c_str(), chosen.size() + 1);
    return true;
}
