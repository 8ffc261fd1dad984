#pragma once
// CFHomeDirectory: the user's home folder, from HOME or, when HOME is unset or empty, from the
// password database. Empty when neither knows it.

#include <string>

class CFHomeDirectory
{
public:
    static std::string path();
    // The effective user's home as the password database has it, whatever HOME says (root run
    // with another user's HOME gets root's own); empty when it has none.
    static std::string ofEffectiveUser();
};
