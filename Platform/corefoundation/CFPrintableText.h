#pragma once
// Text on its way to a person, in a terminal line or a box: a name may hold any byte but '/'
// and NUL, and a control byte in it must not reach the terminal, where it would move the cursor,
// clear the screen or begin a line the program never wrote.

#include <string>

// The text with each control byte written out as "\x" and two lower-case hex digits: 0x00-0x1f
// (line breaks and tabs too), 0x7f, every byte that belongs to no UTF-8 character (a Latin-1
// name's letters, a stray byte: a box that shows only UTF-8 would refuse the whole text), and
// the two bytes of a C1 control character (U+0080-U+009F), which terminals obey in UTF-8 as well.
// Every other UTF-8 character stays as it is, and so does a backslash.
std::string CFPrintableText(const std::string& text);
