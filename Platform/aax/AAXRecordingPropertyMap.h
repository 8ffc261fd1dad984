#pragma once
// Host side of a description: a property map that keeps its properties in the order added.

#include <string>
#include <utility>
#include <vector>

#include "aax/AAX_IPropertyMap.h"

class AAXRecordingPropertyMap : public AAX_IPropertyMap {
public:
    explicit AAXRecordingPropertyMap(std::vector<std::string>* log = nullptr, std::string owner = "") : log(log), owner(std::move(owner)) {}
    AAX_Result AddProperty(int32_t property, AAX_CPropertyValue value) override;
    bool GetProperty(int32_t property, AAX_CPropertyValue* value) const override;
    const std::vector<std::pair<int32_t, AAX_CPropertyValue>>& properties() const { return entries; }

private:
    std::vector<std::pair<int32_t, AAX_CPropertyValue>> entries;
    std::vector<std::string>* log;
    std::string owner;
};

// A property value as text: four printable characters as 'abcd', else hexadecimal.
std::string AAXPropertyText(AAX_CPropertyValue value);
