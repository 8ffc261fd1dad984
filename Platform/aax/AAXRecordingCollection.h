#pragma once
// Host side of a description: the collection a bundle's description function fills. Keeps
// every call in order (the log) and the effects, names and descriptors it was given.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "aax/AAXRecordingEffectDescriptor.h"
#include "aax/AAX_ICollection.h"

class AAXRecordingCollection : public AAX_ICollection {
public:
    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) override;
    AAX_Result SetManufacturerName(const char* name) override;
    AAX_Result AddPackageName(const char* name) override;

    // Tests: NewDescriptor gives null from now on.
    void refuseDescriptors(bool refuse) { refuse_ = refuse; }

    const std::vector<std::pair<std::string, const AAXRecordingEffectDescriptor*>>& effects() const { return effectList; }
    const std::string& manufacturer() const { return manufacturerName; }
    const std::vector<std::string>& packages() const { return packageNames; }
    // Every description call in order, one line each.
    const std::vector<std::string>& log() const { return calls; }

private:
    std::vector<std::unique_ptr<AAXRecordingEffectDescriptor>> made;
    std::vector<std::pair<std::string, const AAXRecordingEffectDescriptor*>> effectList;
    std::string manufacturerName;
    std::vector<std::string> packageNames;
    std::vector<std::string> calls;
    bool refuse_ = false;
};
