/*
 * Checks the text helpers against exact results, above all at the limits of their buffers. Many
 * helpers write into a buffer of the caller's, and tests fill such buffers with 'x' first to
 * expose a write past the end. Others change a std::string in place, or return a pointer to a
 * global buffer that a later call overwrites, so the order of calls matters in those tests. The
 * last test covers OTString, where a flag kept beside the pointer decides who releases the text.
 */
#include "OTLib/base/OTString.h"
#include "OTLib/base/OTStringHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(StringHelpers, OTStrCpyCutsAtCapacityAndSaysSo)
{
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    // The capacity includes the terminator: 5 leaves room for four digits and the zero at index 4,
    // so index 5 must still hold its 'x'.
    EXPECT_FALSE(OTStrCpy(buffer, "0123456789", 5));
    EXPECT_STREQ(buffer, "0123");
    EXPECT_EQ(buffer[5], 'x') << "wrote past the capacity";

    // Ten digits need 11 bytes; with 10 the last digit is dropped and the result turns false.
    EXPECT_TRUE(OTStrCpy(buffer, "0123456789", 11));
    EXPECT_STREQ(buffer, "0123456789");
    EXPECT_FALSE(OTStrCpy(buffer, "0123456789", 10));
    EXPECT_STREQ(buffer, "012345678");
}

TEST(StringHelpers, OTStrCpyNullAndZeroCapacity)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(OTStrCpy(nullptr, "abc", 4));
    // A null source counts as failure but still terminates the destination, so a caller who
    // ignores the result reads an empty text.
    EXPECT_FALSE(OTStrCpy(buffer, nullptr, 4));
    EXPECT_STREQ(buffer, "") << "the destination starts as an empty text";

    buffer[0] = 'x';
    // A zero capacity has no room for even the terminator: nothing is written, and a
    // non-empty source counts as cut.
    EXPECT_FALSE(OTStrCpy(buffer, "abc", 0));
    EXPECT_TRUE(OTStrCpy(buffer, "", 0));
    EXPECT_EQ(buffer[0], 'x');
}

TEST(StringHelpers, LimitedStrCpy)
{
    struct Case { const char* source; unsigned int n; const char* expected; };
    // n is the whole size, terminator included: 7 is just enough for the six letters of "abcdef",
    // 6 loses the f, and 1 leaves room for the terminator alone.
    const Case cases[] = {{"abcdef", 4, "abc"}, {"abcdef", 6, "abcde"}, {"abcdef", 7, "abcdef"},
                          {"ab", 4, "ab"}, {"abc", 1, ""}};
    for (const Case& c : cases)
    {
        char buffer[8];
        std::memset(buffer, 'x', sizeof buffer);
        limitedStrCpy(buffer, c.source, c.n);
        EXPECT_STREQ(buffer, c.expected) << c.source << " n=" << c.n;
        // The largest n is 7, so this index stays inside the 8 bytes of the buffer.
        EXPECT_EQ(buffer[c.n], 'x') << "wrote past n";
    }
    char untouched = 'x';
    limitedStrCpy(&untouched, "abc", 0);
    EXPECT_EQ(untouched, 'x');
}

TEST(StringHelpers, CaseConversions)
{
    // The last byte lies outside ASCII and must pass unchanged.
    char text[] = "abc-XyZ 09 \xe4";
    ot_ToUpper(text);
    EXPECT_STREQ(text, "ABC-XYZ 09 \xe4");
    EXPECT_EQ(ot_ToUpper(std::string("mixed Case 1")), "MIXED CASE 1");

    char* upper = ot_toupper("Hello World");
    // The result is the global buffer itself and not a copy, so it holds only until the next call
    // that uses the same buffer.
    EXPECT_EQ(upper, toupperstr);
    EXPECT_STREQ(upper, "HELLO WORLD");
    char* lower = ot_tolower("Hello World");
    EXPECT_EQ(lower, upper) << "ot_tolower shares ot_toupper's buffer";
    // The older pointer now shows the newer text, because both name the same memory.
    EXPECT_STREQ(upper, "hello world");
    // A second buffer lets two results live side by side: toupperstr still holds the lower-case
    // text afterwards.
    EXPECT_EQ(ot_toupper2("abc"), toupperstr2);
    EXPECT_STREQ(toupperstr2, "ABC");
    EXPECT_STREQ(toupperstr, "hello world");

    const std::string longText(2000, 'a');
    EXPECT_EQ(std::strlen(ot_toupper(longText.c_str())), 511u) << "cut to the shared buffer";
}

TEST(StringHelpers, CapitalizeAndRemoveVocals)
{
    struct Case { const char* in; const char* out; };
    // A letter is raised at the start and after a space, a tab or a bracket, but not after a
    // digit: the b in "a1b" stays small.
    for (const Case& c : {Case{"hello big world", "Hello Big World"}, Case{"(abc", "(Abc"},
                          Case{"a1b\tc", "A1b\tC"}, Case{"", ""}})
    {
        std::string s = c.in;
        capitalize(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
    // A "0" is appended to whatever is left, so even an empty text gives "0".
    EXPECT_EQ(removeVocals("Hello"), "Hll0");
    EXPECT_EQ(removeVocals("AEIOUaeiouxyz"), "xyz0");
    EXPECT_EQ(removeVocals(""), "0");
}

TEST(StringHelpers, PrefixAndContainsTests)
{
    struct Case { const char* text; const char* part; bool begins; bool contains; };
    // Both tests leave out equality: a text neither begins with nor contains itself, which also
    // makes two empty texts false, while an empty part matches a text that is not empty.
    const Case cases[] = {
        {"Preset", "Pre", true, true},   {"Preset", "Preset", false, false},
        {"Pre", "Preset", false, false}, {"Preset", "", true, true},
        {"", "", false, false},          {"Preset", "set", false, true},
        {"Preset", "x", false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(compareBegin(c.text, c.part), c.begins) << c.text << " / " << c.part;
        EXPECT_EQ(containsStr(c.text, c.part), c.contains) << c.text << " / " << c.part;
    }
    EXPECT_FALSE(compareBegin(nullptr, "a"));
    EXPECT_FALSE(containsStr("a", nullptr));
}

TEST(StringHelpers, CharacterClasses)
{
    EXPECT_TRUE(OTisalnum('0'));
    EXPECT_TRUE(OTisalnum('z'));
    EXPECT_TRUE(OTisalnum('Q'));
    // Bytes from 192 to the top of the range count as letters, and 191 is the last one below that
    // does not.
    EXPECT_TRUE(OTisalnum(192));
    EXPECT_FALSE(OTisalnum(191));
    EXPECT_FALSE(OTisalnum('_'));
    // Both ends of each range, and the characters just outside them.
    for (unsigned char c : {'0', '9', 'A', 'Z', 'a', 'z'})
        EXPECT_TRUE(OTisalnum(c)) << c;
    for (unsigned char c : {'/', ':', '@', '[', '`', '{'})
        EXPECT_FALSE(OTisalnum(c)) << c;
    EXPECT_TRUE(OTisalnum(255));
    EXPECT_TRUE(alphanum_isdigit('0'));
    EXPECT_FALSE(alphanum_isdigit('/'));
    EXPECT_FALSE(alphanum_isdigit(':'));
    EXPECT_TRUE(alphanum_isdigit('9'));
    EXPECT_FALSE(alphanum_isdigit('a'));
}

TEST(StringHelpers, TextConversions)
{
    using Convert = bool (*)(const char*, char*, std::size_t);
    struct Case { Convert f; const char* in; const char* out; };
    // insertChar13 puts a carriage return before each newline, while eraseChar13 drops even one
    // that no newline follows. For Java names letters become small and every other character but a
    // digit turns into one underscore, so ");" gives two.
    const Case cases[] = {
        {insertChar13, "a\nb\n", "a\r\nb\r\n"},
        {eraseChar13, "a\r\nb\r", "a\nb"},
        {changeChar10ToBreak, "a\nb", "a\\nb"},
        {changeChar34Add92, "say \"hi\"", "say \\\"hi\\\""},
        {changeCharToJava, "My Preset (V-2);x,y", "my_preset__v_2__x_y"},
    };
    for (const Case& c : cases)
    {
        char buffer[64];
        EXPECT_TRUE(c.f(c.in, buffer, sizeof buffer)) << c.in;
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
    EXPECT_STREQ(toupperstr, "my_preset__v_2__x_y") << "Java names pass the shared buffer";
}

TEST(StringHelpers, TextConversionsNeverOverrunTheDestination)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // Of the 6 bytes, "ab", the inserted pair and "c" take five and the terminator the last, so
    // the d and all after it are cut.
    EXPECT_FALSE(insertChar13("ab\ncd\nef", buffer, 6));
    EXPECT_STREQ(buffer, "ab\r\nc");
    EXPECT_EQ(buffer[7], 'x');

    std::memset(buffer, 'x', sizeof buffer);
    // A two-character replacement that does not fit is left out whole.
    EXPECT_FALSE(changeChar10ToBreak("abcd\n", buffer, 6));
    EXPECT_STREQ(buffer, "abcd");

    char small[4];
    // With no size given, the capacity is that of the array: 4 bytes hold "a_b" and the
    // terminator.
    EXPECT_FALSE(changeCharToJava("A B C D", small));
    EXPECT_STREQ(small, "a_b");
    // What counts is the length of the result: the dropped carriage return needs no room, so this
    // is no cut.
    EXPECT_TRUE(eraseChar13("ab\r", small));
    EXPECT_STREQ(small, "ab");
}

TEST(StringHelpers, ExchangeBracketContent)
{
    char name[16] = "Name[3]";
    EXPECT_TRUE(exchangebracketcontent(name, 7));
    EXPECT_STREQ(name, "Name[7]");
    char plain[16] = "Name";
    // A name without brackets is a success with nothing to do.
    EXPECT_TRUE(exchangebracketcontent(plain, 7));
    EXPECT_STREQ(plain, "Name");
    char cut[16] = "A[1]bc";
    // The text ends at the closing bracket, so the "bc" behind it is gone after the exchange.
    EXPECT_TRUE(exchangebracketcontent(cut, -12));
    EXPECT_STREQ(cut, "A[-12]");

    char tight[8] = "Abcd[1]";
    EXPECT_FALSE(exchangebracketcontent(tight, 123)) << "Abcd[123] needs 10 bytes";
    EXPECT_STREQ(tight, "Abcd[1]") << "unchanged when the result does not fit";
}

TEST(StringHelpers, LineCountAndLines)
{
    // Both a real newline and the two characters backslash and n are breaks. The result is one
    // more than the breaks, so an empty text has one line.
    EXPECT_EQ(getnumLineBreaks("one\ntwo\\nthree"), 3u);
    EXPECT_EQ(getnumLineBreaks(""), 1u);
    EXPECT_EQ(getnumLineBreaks("a\\b"), 1u);

    struct Case { const char* text; unsigned int n; bool exists; const char* line; };
    const Case cases[] = {
        {"one\ntwo\\nthree", 0, true, "one"},
        {"one\ntwo\\nthree", 1, true, "two"},
        {"one\ntwo\\nthree", 2, true, "three"},
        {"one\ntwo\\nthree", 3, false, ""},
        {"end\n", 1, true, ""},              // a break at the end begins an empty line
        {"a\n\nb", 1, true, "\nb"},          // the character after a break is text
        {"a\n\nb", 2, false, ""},
        {"x\\y", 0, true, "x\\y"},
    };
    for (const Case& c : cases)
    {
        char line[32];
        // A line past the end gives false and an empty text, so the destination is valid either
        // way.
        EXPECT_EQ(getLine(c.n, line, c.text), c.exists) << c.text << " line " << c.n;
        EXPECT_STREQ(line, c.line) << c.text << " line " << c.n;
    }

    char tiny[4];
    // Here true means that the line exists, not that it fitted: "longer line" is cut to three
    // characters without a sign of it.
    EXPECT_TRUE(getLine(1, tiny, "a\nlonger line"));
    EXPECT_STREQ(tiny, "lon");
}

TEST(StringHelpers, Split)
{
    using V = std::vector<std::string>;
    // Every separator gives one more field, and empty fields are kept, so even an empty text
    // yields one.
    EXPECT_EQ(OT_split("a,,b", ','), (V{"a", "", "b"}));
    EXPECT_EQ(OT_split("a,", ','), (V{"a", ""}));
    EXPECT_EQ(OT_split("", ','), (V{""}));
    EXPECT_EQ(OT_split(",", ','), (V{"", ""}));
    EXPECT_EQ(OT_split("abc", ','), (V{"abc"}));
}

TEST(StringHelpers, ReplaceAll)
{
    struct Case { const char* text; const char* from; const char* to; unsigned long start;
                  bool result; const char* after; };
    // Matches are taken from the left and do not overlap, so "aaa" gives "ba". With start 2 only
    // the part from index 2 on is in the result, and a start past the end changes nothing.
    const Case cases[] = {
        {"xaxa", "a", "bb", 0, true, "xbbxbb"},
        {"xaxa", "a", "bb", 2, true, "xbb"},
        {"xaxa", "q", "bb", 0, false, "xaxa"},
        {"xaxa", "", "bb", 0, false, "xaxa"},
        {"aaa", "aa", "b", 0, true, "ba"},
        {"xaxa", "a", "", 0, true, "xx"},
        {"xaxa", "a", "b", 99, false, "xaxa"},
    };
    for (const Case& c : cases)
    {
        std::string s = c.text;
        EXPECT_EQ(replaceAll(s, c.from, c.to, c.start), c.result) << c.text << " " << c.from;
        EXPECT_EQ(s, c.after) << c.text << " " << c.from;
    }
}

TEST(StringHelpers, StringExchange)
{
    std::string s = "aab";
    // The search goes on behind the inserted text. If it looked there again, the a in "xa" would
    // match without end.
    EXPECT_TRUE(stringexchange(s, "a", "xa"));
    EXPECT_EQ(s, "xaxab");
    s = "abc";
    EXPECT_FALSE(stringexchange(s, "q", "z"));
    EXPECT_EQ(s, "abc");
    // An empty pattern would match forever; it is refused.
    EXPECT_FALSE(stringexchange(s, "", ""));
    EXPECT_FALSE(stringexchange(s, "", "z"));
    EXPECT_EQ(s, "abc");
}

TEST(OTStringTest, OwnershipFollowsTheFlag)
{
    {
        OTString empty;
        EXPECT_EQ(empty.get(), nullptr);
        // Holding no text still counts as owning it.
        EXPECT_TRUE(empty.ownsText());
    }
    {
        OTString owned(8);
        ASSERT_NE(owned.get(), nullptr);
        std::strcpy(owned.get(), "seven");
        EXPECT_TRUE(owned.ownsText());
    }
    {
        OTString none(-3);
        // A negative size yields no buffer, not an error.
        EXPECT_EQ(none.get(), nullptr);
    }
    char borrowed[] = "borrowed";
    {
        // With false the object keeps the caller's own pointer and must not release it: this one
        // is an array on the stack.
        OTString view(borrowed, false);
        EXPECT_EQ(view.get(), borrowed);
        char* fresh = new char[4];
        // The flag belongs to the text and changes with it: the borrowed array is dropped without
        // being freed, and the new one is now the object's to release.
        view.assign(fresh, true);
        EXPECT_EQ(view.get(), fresh);
        EXPECT_TRUE(view.ownsText());
    } // frees fresh, leaves borrowed alone
    EXPECT_STREQ(borrowed, "borrowed");
    {
        // Without a flag the constructor takes ownership, so only memory from new[] may be passed
        // this way.
        OTString takes(new char[3]);
        EXPECT_TRUE(takes.ownsText());
    }
}

} // namespace
