#pragma once
// CFHomeDirectory: the user's home folder, from HOME or, when HOME is unset or empty, from the
// password database. Empty when neither knows it.

#include <string>

class CFHomeDirectory
{
public:
    static std::string path();
};
