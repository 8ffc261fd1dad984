/*
 * Stubs that count nothing: arming has no effect and disarming reports zero calls.
 */
#include "HostAudioGuard.h"

namespace host {

bool audioGuardActive() { return false; }
void armAudioGuard() {}
AudioHeapCalls disarmAudioGuard() { return {}; }

}  // namespace host
