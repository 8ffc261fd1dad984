#include "corefoundation/CFPrintableText.h"

#include <cstddef>

namespace {

unsigned char byteAt(const std::string& text, std::size_t at)
{
    return static_cast<unsigned char>(text[at]);
}

// The length of the well-formed UTF-8 sequence of two to four bytes at text[at]; 0 when none
// starts there (a stray continuation byte, an overlong form, a surrogate, a cut sequence).
std::size_t sequenceAt(const std::string& text, std::size_t at)
{
    const unsigned char lead = byteAt(text, at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (text.size() - at < length || byteAt(text, at + 1) < low || byteAt(text, at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byteAt(text, at + i) < 0x80 || byteAt(text, at + i) > 0xBF)
            return 0;
    return length;
}

void appendEscaped(std::string& shown, unsigned char byte)
{
    static const char kDigits[] = "0123456789abcdef";
    shown += "\\x";
    shown += kDigits[byte >> 4];
    shown += kDigits[byte & 0x0F];
}

}  // namespace

std::string CFPrintableText(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char byte = byteAt(text, at);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F)
                appendEscaped(shown, byte);
            else
                shown += static_cast<char>(byte);
            ++at;
            continue;
        }
        const std::size_t length = sequenceAt(text, at);
        if (length == 0) {
            // A byte of no character: a terminal reading 8-bit controls obeys 0x80-0x9f, and a
            // dialog that takes only UTF-8 refuses the whole text for any of them.
            appendEscaped(shown, byte);
            ++at;
            continue;
        }
        const bool control = byte == 0xC2 && byteAt(text, at + 1) <= 0x9F;
        for (std::size_t i = 0; i < length; ++i) {
            if (control)
                appendEscaped(shown, byteAt(text, at + i));
            else
                shown += text[at + i];
        }
        at += length;
    }
    return shown;
}
