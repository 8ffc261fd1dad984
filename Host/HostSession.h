#pragma once
// One run of plexima-host: the bundle's recorded description, the simulated transport and the
// instances made from the mono or stereo component.

#include <memory>
#include <string>
#include <vector>

#include "aax/AAXHostInstance.h"
#include "aax/AAXHostTransport.h"
#include "aax/AAXRecordingCollection.h"

class OTUniClient;
class OTAAXWrapperParameters;

namespace host {

class HostSession {
public:
    HostSession();
    bool ok() const { return effect && mono && stereo; }
    const std::string& error() const { return problem; }

    // A new initialised instance; null (with error()) when it cannot be made.
    std::unique_ptr<AAXHostInstance> makeInstance(bool monoTrack, float sampleRate, int32_t maxBuffer);
    AAXHostTransport& transport() { return hostTransport; }
    const AAXRecordingCollection& description() const { return collection; }
    const AAXRecordingEffectDescriptor* effectDescriptor() const { return effect; }

    static OTAAXWrapperParameters* adapterOf(AAXHostInstance& instance);
    static OTUniClient* pluginOf(AAXHostInstance& instance);

private:
    AAXRecordingCollection collection;
    AAXHostTransport hostTransport;
    const AAXRecordingEffectDescriptor* effect = nullptr;
    const AAXRecordingComponentDescriptor* mono = nullptr;
    const AAXRecordingComponentDescriptor* stereo = nullptr;
    std::string problem;
};

// The effect menu's engines: name and type in menu order, and whether the plug-in's slot
// switching can take it (the factory builds it and the switch accepts its type).
struct EngineEntry {
    std::string name;
    unsigned int type;
    bool available;
};
std::vector<EngineEntry> effectMenu();
// The menu entry of a name (case does not matter); null when none.
const EngineEntry* findEngine(const std::vector<EngineEntry>& menu, const std::string& name);

// A whole file into bytes, and bytes into a file (replaced); false when it cannot be done.
bool readBytes(const std::string& path, std::vector<char>& bytes);
bool writeBytes(const std::string& path, const std::vector<char>& bytes);

}  // namespace host
