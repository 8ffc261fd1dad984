// plexima-host describe: the host parameters with their display texts, the effect menu's engines,
// the effect with its components and their context fields, and with --calls the description's
// calls as recorded.

#include <cstdio>
#include <cstring>
#include <string>

#include "HostArguments.h"
#include "HostCommands.h"
#include "HostSession.h"
#include "aax/AAXRecordingPropertyMap.h"
#include "aax/AAX_CEffectParameters.h"
#include "aax/AAX_IParameter.h"

namespace host {

namespace {

const char* fieldKind(AAXRecordingComponentDescriptor::FieldKind kind)
{
    switch (kind) {
    case AAXRecordingComponentDescriptor::FieldKind::AudioIn:
        return "audio input";
    case AAXRecordingComponentDescriptor::FieldKind::AudioOut:
        return "audio output";
    case AAXRecordingComponentDescriptor::FieldKind::BufferLength:
        return "buffer length";
    case AAXRecordingComponentDescriptor::FieldKind::DataInPort:
        return "data input port";
    case AAXRecordingComponentDescriptor::FieldKind::MIDINode:
        return "MIDI node";
    }
    return "?";
}

void describeUsage(std::FILE* to)
{
    std::fprintf(to, "usage: plexima-host describe [--calls]\n"
                     "  prints the host parameters with their display texts, the engines of the effect\n"
                     "  menu and the effect's components with their context fields\n"
                     "  --calls    also print the effect description's calls, in order, at the end\n");
}

}  // namespace

int runDescribe(int argc, char** argv)
{
    bool calls = false;
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            describeUsage(stdout);
            return 0;
        }
        if (option != "--calls")
            return wrongCommandLine("describe", unknownOption("describe", option), describeUsage);
        calls = true;
    }
    HostSession session;
    // A description the plug-in refused is shown as far as it got: that is where the fault is.
    auto printCalls = [&session] {
        std::printf("description calls\n");
        for (const std::string& line : session.description().log())
            std::printf("  %s\n", line.c_str());
    };
    if (!session.ok()) {
        if (calls)
            printCalls();
        std::fprintf(stderr, "plexima-host describe: %s\n", session.error().c_str());
        return 1;
    }
    auto instance = session.makeInstance(false, 44100.0f, 4096);
    if (!instance) {
        std::fprintf(stderr, "plexima-host describe: %s\n", session.error().c_str());
        return 1;
    }
    AAX_CEffectParameters* parameters = instance->parameters();
    // The host's own order beside each parameter's id: render's --set takes the id.
    std::printf("%d host parameters (render --set ID=VALUE takes the id column)\n", parameters->NumberOfParameters());
    std::printf("  %5s  %-4s  %-28s %-10s %s\n", "index", "id", "name", "kind", "value");
    for (int32_t i = 0; i < parameters->NumberOfParameters(); ++i) {
        const AAX_IParameter* p = parameters->GetParameter(i);
        std::string text;
        p->GetValueString(&text);
        const std::string id = *p->Identifier() ? p->Identifier() : "-";
        std::printf("  %5d  %-4s  %-28s %-10s %s\n", i, id.c_str(), p->Name(), p->IsBinary() ? "two-state" : "continuous",
                    text.c_str());
    }
    std::printf("\neffect menu\n");
    for (const EngineEntry& entry : effectMenu())
        std::printf("  %-16s %s\n", entry.name.c_str(), entry.available ? "" : "(not available)");

    const AAXRecordingEffectDescriptor* effect = session.effectDescriptor();
    std::printf("\neffect \"%s\" by \"%s\", package \"%s\"\n", session.description().effects().front().first.c_str(),
                session.description().manufacturer().c_str(),
                session.description().packages().empty() ? "" : session.description().packages().front().c_str());
    int c = 0;
    for (const AAXRecordingComponentDescriptor* component : effect->components()) {
        AAX_CPropertyValue id = 0, format = 0;
        component->procedureProperty(AAX_eProperty_PlugInID_Native, &id);
        component->procedureProperty(AAX_eProperty_InputStemFormat, &format);
        std::printf("\ncomponent %d: plug-in id %s, stem format %s\n", c++, AAXPropertyText(id).c_str(),
                    AAXPropertyText(format).c_str());
        for (const auto& field : component->fields()) {
            std::printf("  field %d: %s", field.index, fieldKind(field.kind));
            if (field.kind == AAXRecordingComponentDescriptor::FieldKind::DataInPort)
                std::printf(", %u bytes", field.packetSize);
            if (field.kind == AAXRecordingComponentDescriptor::FieldKind::MIDINode)
                std::printf(" %s \"%s\", channel mask 0x%X", field.type == 0 ? "local input" : "local output",
                            field.name.c_str(), field.channelMask);
            std::printf("\n");
        }
    }
    if (calls) {
        std::printf("\n");
        printCalls();
    }
    return 0;
}

}  // namespace host
