/*
 * Stores property pairs in the order added and turns values into readable log text. Nothing is
 * overwritten on a repeated property; the lookup searches from the end, so the latest value wins
 * while the history stays available.
 */
#include "aax/AAXRecordingPropertyMap.h"

#include <cstdio>

std::string AAXPropertyText(AAX_CPropertyValue value)
{
    const auto word = static_cast<uint32_t>(value);
    char text[16];
    // Four printable characters need a nonzero top byte, so smaller words skip the test.
    // 0x61626364 passes and becomes 'abcd'.
    bool printable = word > 0xFFFFFF;
    for (int shift = 24; shift >= 0 && printable; shift -= 8) {
        const auto c = static_cast<unsigned char>(word >> shift);
        printable = c >= 0x20 && c < 0x7F;
    }
    // Otherwise 10 becomes 0xA, 9 stays 9 and -1 becomes 0xFFFFFFFF. At ten characters plus the
    // terminator, that is the longest text and fits the buffer.
    if (printable)
        std::snprintf(text, sizeof(text), "'%c%c%c%c'", static_cast<char>(word >> 24), static_cast<char>(word >> 16),
                      static_cast<char>(word >> 8), static_cast<char>(word));
    else if (word > 9)
        std::snprintf(text, sizeof(text), "0x%X", word);
    else
        std::snprintf(text, sizeof(text), "%u", word);
    return text;
}

AAX_Result AAXRecordingPropertyMap::AddProperty(int32_t property, AAX_CPropertyValue value)
{
    entries.emplace_back(property, value);
    if (log)
        log->push_back(owner + "AddProperty " + std::to_string(property) + " = " + AAXPropertyText(value));
    return AAX_SUCCESS;
}

bool AAXRecordingPropertyMap::GetProperty(int32_t property, AAX_CPropertyValue* value) const
{
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->first == property) {
            // Null is allowed and makes the call a mere test for presence.
            if (value)
                *value = it->second;
            return true;
        }
    }
    return false;
}
