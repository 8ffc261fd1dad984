#pragma once
// Command-line helpers of plexima-host: strict number parsing, "A=B" splitting, and the one rule
// for a wrong command line.

#include <cstdio>
#include <string>

namespace host {

// A number within [lo, hi]; false when the text is not one.
bool parseNumber(const char* text, double lo, double hi, double& out);
bool parseInteger(const char* text, long lo, long hi, long& out);
// The latest time a timed event may name, a --set automation point or a line of a MIDI list:
// a day, in seconds, itself included.
constexpr double kLatestEventSeconds = 86400.0;
// "left=right": false without '=' or with an empty side.
bool splitPair(const std::string& text, std::string& left, std::string& right);

// The exit status of every command for a wrong option or value; 1 stays with failures of the
// work itself (a file refused, the plug-in refusing, a write failing).
constexpr int kWrongCommandLine = 2;
// A wrong value of a known option: named in the one line "plexima-host COMMAND: MESSAGE".
// Returns kWrongCommandLine.
int wrongValue(const char* command, const std::string& message);
// The message for a value outside what an option takes: "--tempo takes 45 to 500, not '0'".
std::string takesNot(const std::string& option, const std::string& allowed, const std::string& value);
// The message for a word a command does not take: an unknown option, or a file or other word
// given to a command that takes none ("'extra' is not an option (describe takes no file)").
std::string unknownOption(const char* command, const std::string& word);
// The message for an unknown option of a command that takes files: a word with one leading dash
// may be a file's name, given as ./NAME.
std::string unknownOptionBesideFiles(const std::string& option);
// A command line wrong as a whole (an unknown option, an option without its value, a wrong
// count of files): the same one line, then the usage. Returns kWrongCommandLine.
int wrongCommandLine(const char* command, const std::string& message, void (*usage)(std::FILE* to));
// The text as one word of a POSIX shell command, for a command line a message suggests.
std::string shellWord(const std::string& text);
// A file beside path for what a suggested command makes of it: path without its extension, then
// ending ("song.m4a", ".wav": "song.wav"); never path itself.
std::string siblingName(const std::string& path, const std::string& ending);
// For a command that takes no options: true when none was given; otherwise false with the exit
// status to end with (0 after the usage for --help, kWrongCommandLine for anything else).
bool takesNoOptions(const char* command, int argc, char** argv, void (*usage)(std::FILE* to), int& status);

}  // namespace host
