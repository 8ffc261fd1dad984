#pragma once
// Message boxes of the library: system notices titled with the application name, the way
// every part of the program reports to the user. The audio thread never calls these.

// Formats a printf-style text (at most 8191 characters) and shows it with MBREAKT. A call
// made while an earlier one has not returned, from any thread, is dropped.
void OTMSGBOX(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shows the text as a note-level notice with the single button "OK".
void MBREAKT(const char* text);

// Shows the text as an alert with "OK" (default) and "Cancel"; true when "OK" was chosen,
// and true when there is nothing to show.
bool MBREAKABORT(const char* text);

// Formats a printf-style text (at most 8191 characters) and returns MBREAKABORT's answer.
bool OTMSGBOXOKAY(const char* format, ...) __attribute__((format(printf, 1, 2)));
