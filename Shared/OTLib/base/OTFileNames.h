#pragma once
// File-name helpers: cut paths into folder, name and extension. A separator is "/" or "\\"
// unless a helper says otherwise. The character-buffer helpers change the caller's buffer in
// place; a buffer that grows must have room for the result.

#include <string>

// The text after the last separator; the whole text when there is none.
std::string getFileNameWithExtension(const std::string& path);
// getFileNameWithExtension cut before its last "."; unchanged when it has no ".".
std::string getFileNameWithoutExtension(const std::string& path);
// The text between the second-to-last and the last separator (a trailing separator counts as
// the last); the whole text when it holds fewer than two separators.
std::string getFolderName(const std::string& path);
// A file as a notice names it: its name in quotes and, when the path has one, the folder it lies
// in ("Session A.otpg" in "/home/u/Presets").
std::string quotedFileAndFolder(const std::string& path);
// The text from the last "." to the end; empty when there is no ".".
std::string getFileExtension(const std::string& path);

// Cuts the last element (after the last "/") at its first "." when it holds a "." beyond
// index 1, then appends the extension (after a "." unless it begins with one).
void stripAndRepairExtension(char* path, const std::string& extension);
// Appends "/" unless the text ends with one; true when appended (false for null or empty).
bool catseperatorifnotthere(char* path);
// Removes one trailing "/"; true when removed.
bool killseperatorifhere(char* path);
// Appends "." and the extension unless the path already ends with it (the extension's first
// character is not compared); true when appended.
bool catextensionifnotthere(char* path, const char* extension);
// True when the path ends with the extension, its first character not compared (an empty
// extension matches); false when the path is shorter than the extension.
bool compareextension(const char* path, const char* extension);
// True when the last element has a "." beyond index 1 and, for a given extension, the path
// ends with the extension (first character not compared). False for paths shorter than 2
// characters and for an empty extension; a null extension only asks for the ".".
bool hasExtension(const char* path, const char* extension);
// Cuts the text at its last separator at index 1 or above; returns that index, or 0 (text
// unchanged) when there is none.
int oneDirUp(char* path);
// Replaces the text by its last element cut at the first "." after its first character.
void getfilename(char* path);
// Replaces the text by its extension with the "." (at most 15 characters); unchanged when
// the text has no ".".
void getextension(char* path);
// Cuts the text just after its last separator at index 1 or above; the text becomes empty
// when there is none. Returns the separator's index, or 0.
int getpathfromfilepath(char* path);
