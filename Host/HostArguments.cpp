/*
 * Turns command-line words into checked values and words the complaints about wrong ones. The
 * parsers and splitPair write their results only on success and leave the message to the caller.
 * The message builders only return text: wrongValue prints it on standard error, and
 * wrongCommandLine adds the usage after it.
 */
#include "HostArguments.h"

#include <cerrno>
#include <cstdlib>

#include "corefoundation/CFPrintableText.h"

namespace host {

bool parseNumber(const char* text, double lo, double hi, double& out)
{
    if (text == nullptr || *text == '\0')
        return false;
    // strtod sets errno on a range error but never clears it, so an older error would refuse a
    // good number.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Text without a number leaves end at its start, so *end refuses it too; NaN fails both
    // comparisons and is refused by the negation.
    if (errno != 0 || *end != '\0' || !(v >= lo && v <= hi))
        return false;
    out = v;
    return true;
}

bool parseInteger(const char* text, long lo, long hi, long& out)
{
    if (text == nullptr || *text == '\0')
        return false;
    errno = 0;
    char* end = nullptr;
    // Base 10 throughout: "010" gives 10, while "0x10" stops at the x and is refused.
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

int wrongValue(const char* command, const std::string& message)
{
    std::fprintf(stderr, "plexima-host %s: %s\n", command, CFPrintableText(message).c_str());
    return kWrongCommandLine;
}

std::string takesNot(const std::string& option, const std::string& allowed, const std::string& value)
{
    return option + " takes " + allowed + ", not '" + value + "'";
}

std::string unknownOption(const char* command, const std::string& word)
{
    if (!word.empty() && word[0] == '-')
        return "unknown option '" + word + "'";
    return "'" + word + "' is not an option (" + command + " takes no file)";
}

std::string unknownOptionBesideFiles(const std::string& option)
{
    // "-x" gets the hint; "--x" and a lone "-" do not.
    const bool mayBeAFile = option.size() > 1 && option[1] != '-';
    return "unknown option '" + option + "'" +
           (mayBeAFile ? " (a file whose name starts with '-' is given as ./" + option + ")" : std::string());
}

int wrongCommandLine(const char* command, const std::string& message, void (*usage)(std::FILE* to))
{
    wrongValue(command, message);
    usage(stderr);
    return kWrongCommandLine;
}

bool takesNoOptions(const char* command, int argc, char** argv, void (*usage)(std::FILE* to), int& status)
{
    // The caller's status is left untouched here.
    if (argc <= 0)
        return true;
    const std::string option = argv[0];
    if (option == "--help" || option == "-h") {
        usage(stdout);
        status = 0;
    } else {
        status = wrongCommandLine(command, unknownOption(command, option), usage);
    }
    return false;
}

std::string shellWord(const std::string& text)
{
    std::string word = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the word, stands escaped and
    // reopens it: it's becomes 'it'\''s'.
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string siblingName(const std::string& path, const std::string& ending)
{
    const size_t slash = path.rfind('/'), dot = path.rfind('.');
    // The dot must come after the first character of the last component: "a.b/song" and
    // "dir/.hidden" have no extension.
    const bool extension = dot != std::string::npos && dot > (slash == std::string::npos ? 0 : slash + 1);
    const std::string sibling = (extension ? path.substr(0, dot) : path) + ending;
    // A file already so named is not written over while the command reads it.
    return sibling == path ? path + ending : sibling;
}

bool splitPair(const std::string& text, std::string& left, std::string& right)
{
    // The first '=' splits, so "a=b=c" gives "a" and "b=c".
    const size_t at = text.find('=');
    if (at == std::string::npos || at == 0 || at + 1 >= text.size())
        return false;
    left = text.substr(0, at);
    right = text.substr(at + 1);
    return true;
}

}  // namespace host
