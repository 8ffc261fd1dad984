/*
 * Records the layout and process procedures of one component. Each Add method writes a log line
 * and then appends an entry, and the lookup methods read those entries back. Property maps are
 * created and owned here, so a procedure entry can point to its map for as long as this descriptor
 * lives.
 */
#include "aax/AAXRecordingComponentDescriptor.h"

AAX_IPropertyMap* AAXRecordingComponentDescriptor::NewPropertyMap()
{
    note("NewPropertyMap");
    // The map writes to the same log, with a prefix that marks its lines as belonging to a
    // component. Ownership stays here; the caller gets a plain pointer that must not be deleted.
    maps.push_back(std::make_unique<AAXRecordingPropertyMap>(log, "  component: "));
    return maps.back().get();
}

AAX_Result AAXRecordingComponentDescriptor::AddAudioIn(AAX_CFieldIndex field)
{
    note("AddAudioIn field " + std::to_string(field));
    // The unused members are filled with neutral values. Duplicate indices are not checked, so
    // describing a field twice leaves two entries.
    fieldList.push_back(Field{field, FieldKind::AudioIn, 0, 0, "", 0});
    return AAX_SUCCESS;
}

AAX_Result AAXRecordingComponentDescriptor::AddAudioOut(AAX_CFieldIndex field)
{
    note("AddAudioOut field " + std::to_string(field));
    fieldList.push_back(Field{field, FieldKind::AudioOut, 0, 0, "", 0});
    return AAX_SUCCESS;
}

AAX_Result AAXRecordingComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex field)
{
    note("AddAudioBufferLength field " + std::to_string(field));
    fieldList.push_back(Field{field, FieldKind::BufferLength, 0, 0, "", 0});
    return AAX_SUCCESS;
}

AAX_Result AAXRecordingComponentDescriptor::AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize, int32_t portType)
{
    note("AddDataInPort field " + std::to_string(field) + ", " + std::to_string(packetSize) + " bytes, port type " +
         std::to_string(portType));
    // Packet size and port type are stored as given, without a range check.
    fieldList.push_back(Field{field, FieldKind::DataInPort, packetSize, portType, "", 0});
    return AAX_SUCCESS;
}

AAX_Result AAXRecordingComponentDescriptor::AddMIDINode(AAX_CFieldIndex field, int32_t nodeType, const char* name,
                                                        uint32_t channelMask)
{
    // The mask goes through AAXPropertyText, so 1 is logged as 1 and 0xFFFF as 0xFFFF. A null name
    // is replaced before it reaches std::string, which cannot be built from null.
    note("AddMIDINode field " + std::to_string(field) + ", node type " + std::to_string(nodeType) + ", \"" +
         (name ? name : "") + "\", channel mask " + AAXPropertyText(static_cast<AAX_CPropertyValue>(channelMask)));
    fieldList.push_back(Field{field, FieldKind::MIDINode, 0, nodeType, name ? name : "", channelMask});
    return AAX_SUCCESS;
}

AAX_Result AAXRecordingComponentDescriptor::AddProcessProc_Native(AAX_CProcessProc procedure, AAX_IPropertyMap* properties,
                                                                  AAX_CInstanceInitProc instanceInit,
                                                                  AAX_CBackgroundProc background, AAX_CSelector* identifier)
{
    // The interface pointer is matched by address against the maps made here, which yields the
    // recording type without a cast. A null or foreign map leaves this null, and the procedure is
    // recorded without properties.
    const AAXRecordingPropertyMap* recorded = nullptr;
    for (const auto& map : maps)
        if (map.get() == properties)
            recorded = map.get();
    // The log names only the optional arguments that were supplied.
    note(std::string("AddProcessProc_Native") + (procedure ? "" : " (no procedure)") +
         (instanceInit ? ", instance init" : "") + (background ? ", background" : "") + (identifier ? ", identifier" : ""));
    // Recorded even when the procedure is null, so a caller can inspect the faulty description
    // although the result is an error. Of the other callbacks and the identifier only their
    // presence is kept; nothing is written through identifier.
    procedureList.push_back(Procedure{procedure, recorded, instanceInit != nullptr, background != nullptr, identifier != nullptr});
    return procedure ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

const AAXRecordingComponentDescriptor::Field* AAXRecordingComponentDescriptor::field(AAX_CFieldIndex index) const
{
    // With duplicate indices the first one described wins. The pointer refers into the vector, so
    // adding another field may invalidate it.
    for (const Field& f : fieldList)
        if (f.index == index)
            return &f;
    return nullptr;
}

bool AAXRecordingComponentDescriptor::procedureProperty(int32_t property, AAX_CPropertyValue* value) const
{
    // Later procedures are not searched, even when the first one has no map.
    if (procedureList.empty() || !procedureList.front().properties)
        return false;
    return procedureList.front().properties->GetProperty(property, value);
}

int32_t AAXRecordingComponentDescriptor::fieldCount() const
{
    // Starts at 0, which is the result without fields. Indices 0, 2 and 5 give 6, so gaps are
    // counted and the result can exceed the number of entries.
    int32_t count = 0;
    for (const Field& f : fieldList)
        if (f.index >= count)
            count = f.index + 1;
    return count;
}
