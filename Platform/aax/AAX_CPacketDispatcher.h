#pragma once
// Turns parameter changes into packets for the algorithm's data ports: each registration ties a
// parameter identifier and a port to a handler (or to the parameter's own value); a dirty
// registration is posted through the controller at the next dispatch. Registrations start dirty.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "aax/AAX.h"
#include "aax/AAX_CPacket.h"

class AAX_IController;
class AAX_CParameterManager;

class AAX_CPacketDispatcher {
public:
    using Handler = std::function<AAX_Result(AAX_CPacket&)>;

    void Initialize(AAX_IController* controller, AAX_CParameterManager* parameters);
    // A handler fills the packet. Registering the same identifier and port again replaces it.
    AAX_Result RegisterPacket(AAX_CParamID identifier, AAX_CFieldIndex port, Handler handler);
    // The parameter's value as a single-value packet.
    AAX_Result RegisterPacket(AAX_CParamID identifier, AAX_CFieldIndex port);
    // Marks every registration of the identifier.
    AAX_Result SetDirty(AAX_CParamID identifier, bool dirty = true);
    // Posts every dirty registration and clears its mark.
    AAX_Result Dispatch();

private:
    struct Entry {
        std::string identifier;
        AAX_CFieldIndex port;
        Handler handler;  // empty: single value
        bool dirty;
    };
    AAX_Result add(AAX_CParamID identifier, AAX_CFieldIndex port, Handler handler);

    std::mutex mutex;
    std::vector<Entry> entries;
    AAX_IController* controller = nullptr;
    AAX_CParameterManager* parameters = nullptr;
};
