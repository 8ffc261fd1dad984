#pragma once
// A small holder of a character text that frees the text when it owns it.

class OTString
{
public:
    // No text; the holder owns what it is given later through assign.
    OTString();
    // A new, uninitialised array of n characters, owned (no text for n below 1).
    explicit OTString(int n);
    // Takes the text and owns it.
    explicit OTString(char* text);
    // Takes the text; owns says whether the holder frees it.
    OTString(char* text, bool owns);
    OTString(const OTString&) = delete;
    OTString& operator=(const OTString&) = delete;
    virtual ~OTString();

    // Replaces text and owner flag. A text held before is left to whoever else holds it.
    void assign(char* text, bool owns);

    char* get() const { return text; }
    bool ownsText() const { return owns; }

private:
    char* text;
    bool owns;
};
