#pragma once
// Host side of a description: a component descriptor that records its fields, MIDI nodes,
// property maps and process procedures in the order described.

#include <memory>
#include <string>
#include <vector>

#include "aax/AAXRecordingPropertyMap.h"
#include "aax/AAX_IComponentDescriptor.h"

class AAXRecordingComponentDescriptor : public AAX_IComponentDescriptor {
public:
    enum class FieldKind { AudioIn, AudioOut, BufferLength, DataInPort, MIDINode };
    struct Field {
        AAX_CFieldIndex index;
        FieldKind kind;
        uint32_t packetSize;  // data ports
        int32_t type;         // port type or MIDI node type
        std::string name;     // MIDI nodes
        uint32_t channelMask; // MIDI nodes
    };
    struct Procedure {
        AAX_CProcessProc procedure;
        const AAXRecordingPropertyMap* properties;
        bool hasInstanceInit;
        bool hasBackground;
        bool hasIdentifierOut;
    };

    explicit AAXRecordingComponentDescriptor(std::vector<std::string>* log = nullptr) : log(log) {}

    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result AddAudioIn(AAX_CFieldIndex field) override;
    AAX_Result AddAudioOut(AAX_CFieldIndex field) override;
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override;
    AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize, int32_t portType) override;
    AAX_Result AddMIDINode(AAX_CFieldIndex field, int32_t nodeType, const char* name, uint32_t channelMask) override;
    AAX_Result AddProcessProc_Native(AAX_CProcessProc procedure, AAX_IPropertyMap* properties, AAX_CInstanceInitProc instanceInit,
                                     AAX_CBackgroundProc background, AAX_CSelector* identifier) override;

    const std::vector<Field>& fields() const { return fieldList; }
    const std::vector<Procedure>& procedures() const { return procedureList; }
    // The field of that index; null when it was never described.
    const Field* field(AAX_CFieldIndex index) const;
    // The property of the first procedure's map; false without procedure or property.
    bool procedureProperty(int32_t property, AAX_CPropertyValue* value) const;
    // One past the highest field index described.
    int32_t fieldCount() const;

private:
    void note(const std::string& line)
    {
        if (log)
            log->push_back("  component: " + line);
    }
    std::vector<std::unique_ptr<AAXRecordingPropertyMap>> maps;
    std::vector<Field> fieldList;
    std::vector<Procedure> procedureList;
    std::vector<std::string>* log;
};
