// Text shown to a person: every control byte and every byte of no character written out as \xHH,
// UTF-8 characters as they are.

#include "corefoundation/CFPrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    std::string given;
    std::string shown;
};

TEST(CFPrintableText, ControlBytesAreWrittenOutAndCharactersKept)
{
    const Case cases[] = {
        // The printable ends of ASCII and a backslash stay.
        {" !~ a\\b/c", " !~ a\\b/c"},
        // A screen-clearing sequence, line breaks, a tab, the ends of the C0 range, DEL, NUL.
        {"a\x1b[2Jb.wav", "a\\x1b[2Jb.wav"},
        {"one\ntwo\r\tthree", "one\\x0atwo\\x0d\\x09three"},
        {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
        {std::string("a\0b", 3), "a\\x00b"},
        // UTF-8 characters of two, three and four bytes, a no-break space among them.
        {"Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5 \xc2\xa0", "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5 \xc2\xa0"},
        // C1 controls: a lone byte 0x80-0x9f, and U+0080-U+009F in UTF-8 (CSI is U+009B).
        {"\x80x\x9bx\x9f", "\\x80x\\x9bx\\x9f"},
        {"\xc2\x80\xc2\x9b" "2J\xc2\x9f", "\\xc2\\x80\\xc2\\x9b" "2J\\xc2\\x9f"},
        // Bytes of no character are written out, whatever their value: a Latin-1 name, a stray
        // byte, a cut sequence, an overlong form, a surrogate, a code point past U+10FFFF.
        {"B\xe4ss", "B\\xe4ss"},
        {"\xa0\xff\xc3", "\\xa0\\xff\\xc3"},
        {"\xe0\x80\x9b", "\\xe0\\x80\\x9b"},
        {"\xc1\x9b", "\\xc1\\x9b"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"\xe6\x97", "\\xe6\\x97"},
        // A cut sequence's lead before a character: the character stays.
        {"\xe6\xc3\xa9", "\\xe6\xc3\xa9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFPrintableText(c.given), c.shown) << c.shown;
}

}  // namespace
