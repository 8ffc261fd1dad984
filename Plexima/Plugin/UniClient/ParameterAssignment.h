#pragma once
// One entry of an NKS parameter page: which plug-in parameter a page knob controls, and the
// texts NI's hosts show for it.

#include <cstdint>
#include <string>

namespace otnks {

struct ParameterAssignment {
    int32_t id = -1;  // the parameter number, -1 for an empty entry
    std::string name;
    std::string section;
    bool autoname = false;
    bool vflag = false;
};

} // namespace otnks
