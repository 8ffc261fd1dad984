#pragma once
// Opening one of the program's own files for reading. Whether the name holds a regular file is
// decided on the descriptor the open gave, so nothing can take the file's place between the
// question and the read, and the open itself waits for nobody: a FIFO without a writer, a
// folder or a device where a preset or a map belongs is refused, not read (a read from it would
// wait forever or never end). A socket, which no open reaches, a loop of links and a link to a
// missing file are named as what they are too, not as a file that cannot be read or is missing.

#include <cstdio>
#include <string>

// Why a file was not opened: the system's reason (errno), or what the name holds instead of a
// regular file. Neither set when it was opened.
struct OTOpenFailure {
    int error = 0;
    // "a FIFO", "a folder", "a device", "a socket", "a link that leads nowhere"
    const char* notAFile = nullptr;

    bool failed() const { return error != 0 || notAFile; }
    // The reason in words after "was not loaded: ": "it is a FIFO, not a file", "it cannot be
    // read (Permission denied)"; empty when nothing failed.
    std::string reason() const;
};

// The regular file at path, open for reading as with "rb"; null otherwise, with why (when given)
// telling the reason.
std::FILE* OT_openRegularFile(const char* path, OTOpenFailure* why = nullptr);

// What the name holds when that is no regular file ("a FIFO", "a folder", ...), its links
// followed ("a link that leads nowhere" for a loop of them or a link to a missing file); null for
// a regular file or a name that cannot be asked (a missing file).
const char* OT_notAFile(const char* path);
