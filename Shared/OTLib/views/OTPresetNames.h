#pragma once
// How the browser's panels show a preset's stored name: the last path component, cut before
// the first '.' after its first character (so ".pad.otpg" stays ".pad"), at most 127 bytes.

#include <string>

inline std::string OTPresetDisplayName(const std::string& name)
{
    const std::string::size_type slash = name.find_last_of("/\\");
    std::string shown = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string::size_type dot = shown.find('.', 1);
    if (dot != std::string::npos)
        shown.resize(dot);
    if (shown.size() > 127)
        shown.resize(127);
    return shown;
}
