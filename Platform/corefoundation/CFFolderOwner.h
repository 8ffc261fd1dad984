#pragma once
// CFFolderOwner: whether what the program makes in a folder is made for the folder's owner. Root
// run with another user's HOME (sudo -E, su without -) would otherwise leave that user folders
// and files of root's in their home (settings, content folders, a MIDI map, a kept state), which
// none of their programs could add to, save over or remove.

#include <string>

class CFFolderOwner
{
public:
    // Whether folder, which is there, is another user's that the effective user may add to all
    // the same (root, or a folder open to all): nothing is made there unasked. One the user may
    // not add to says so itself when a file is made there.
    static bool anotherUsers(const std::string& folder);
    // The folder that a file or folder at path would be made in first: path itself or the
    // nearest folder above it that is there (path's own text, without a trailing slash); empty
    // when none is, or path is relative.
    static std::string firstThere(const std::string& path);
};
