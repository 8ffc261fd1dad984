#pragma once
// One row of an option menu: its text and flags, an optional sub-menu and optional data of the
// owner. The menu owns the sub-menu and the user data and deletes them when the row goes; the
// record itself releases only its text.

#include <cstdint>
#include <string>

class OTOptionMenu;

// Data of the owner attached to a row.
class OTOptionMenuUserEntry {
public:
    virtual ~OTOptionMenuUserEntry() = default;
};

// The common kind of row data: one integer.
class OTOptionMenuUserEntryLong : public OTOptionMenuUserEntry {
public:
    explicit OTOptionMenuUserEntryLong(int32_t value = 0) : value(value) {}
    int32_t value;
};

class OTOptionMenuEntryInfo {
public:
    virtual ~OTOptionMenuEntryInfo() = default;

    OTOptionMenu* subMenu = nullptr;
    OTOptionMenuUserEntry* userEntry = nullptr;
    std::string text;
    bool checked = false;
    bool enabled = true;
    bool isTitle = false;
    bool fromSecondFolder = false;
};
