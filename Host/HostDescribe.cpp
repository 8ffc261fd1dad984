// plexima-host describe: the host parameters with their display texts, the effect menu's engines,
// the effect with its components and their context fields, and with --calls the description's
// calls as recorded.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "HostArguments.h"
#include "HostCommands.h"
#include "HostSession.h"
#include "UniClient/OTUniClient.h"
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
    std::fprintf(to, "usage: plexima-host describe [--calls] [--effect SLOT=NAME]\n"
                     "  prints the host parameters with their display texts, the engines of the effect\n"
                     "  menu and the effect's components with their context fields\n"
                     "  --calls              also print the effect description's calls, in order, at the end\n"
                     "  --effect SLOT=NAME   switch slot 1..8 to the named engine first; the table names its\n"
                     "                       parameters 1 to 4 as the effect page does (repeatable)\n");
}

}  // namespace

int runDescribe(int argc, char** argv)
{
    bool calls = false;
    const std::vector<EngineEntry> menu = effectMenu();
    std::vector<std::pair<int, const EngineEntry*>> effects;
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            describeUsage(stdout);
            return 0;
        }
        if (option == "--calls") {
            calls = true;
            continue;
        }
        if (option != "--effect")
            return wrongCommandLine("describe", unknownOption("describe", option), describeUsage);
        if (i + 1 >= argc)
            return wrongCommandLine("describe", "'--effect' needs a value", describeUsage);
        const std::string split = splitEngineName(menu, argc, argv, ++i);
        if (!split.empty())
            return wrongCommandLine("describe", split, describeUsage);
        int slot = 0;
        std::string name, allowed;
        if (!parseEffectValue(argv[i], slot, name, allowed))
            return wrongValue("describe", takesNot("--effect", allowed, argv[i]));
        const EngineEntry* entry = findEngine(menu, name);
        if (!entry || !entry->available)
            return wrongValue("describe", "no engine '" + name + "' in the effect menu; valid names: " +
                                              availableEngineNames(menu));
        effects.emplace_back(slot, entry);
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
    OTUniClient* plugin = HostSession::pluginOf(*instance);
    // A slot switched names its parameters 1 to 4, and their knob amounts, beside the table's names.
    std::vector<std::string> pageNames(OTUniClient::kNumParams);
    for (const auto& [slot, entry] : effects) {
        if (!switchEffect(plugin, slot, *entry)) {
            std::fprintf(stderr, "plexima-host describe: the plug-in refused %s for slot %d\n", entry->name.c_str(), slot + 1);
            return 1;
        }
        const std::vector<std::string> names = pageParameterNames(plugin, slot);
        const int base = OTUniClient::kSlotParamBase + KnobEngine::kNumSlotParams * slot;
        for (size_t k = 0; k < names.size(); ++k) {
            pageNames[static_cast<size_t>(base + KnobEngine::kParam1) + k] = names[k];
            pageNames[static_cast<size_t>(base + KnobEngine::kParam1KnobAmt) + k] = names[k];
        }
    }
    AAX_CEffectParameters* parameters = instance->parameters();
    // The host's own order beside each parameter's id: render's --set takes the id. A name the
    // page's name follows widens its column, so that the columns stay aligned.
    std::vector<std::string> names;
    int width = 28;
    for (int32_t i = 0; i < parameters->NumberOfParameters(); ++i) {
        const AAX_IParameter* p = parameters->GetParameter(i);
        long number = -1;
        names.emplace_back(p->Name());
        if (parseInteger(p->Identifier(), 0, OTUniClient::kNumParams - 1, number) && !pageNames[static_cast<size_t>(number)].empty())
            names.back() += " (" + pageNames[static_cast<size_t>(number)] + ")";
        width = std::max(width, static_cast<int>(names.back().size()));
    }
    std::printf("%d host parameters (render --set ID=VALUE takes the id column)\n", parameters->NumberOfParameters());
    std::printf("  %5s  %-4s  %-*s %-10s %s\n", "index", "id", width, "name", "kind", "value");
    for (int32_t i = 0; i < parameters->NumberOfParameters(); ++i) {
        const AAX_IParameter* p = parameters->GetParameter(i);
        std::string text;
        p->GetValueString(&text);
        const std::string id = *p->Identifier() ? p->Identifier() : "-";
        std::printf("  %5d  %-4s  %-*s %-10s %s\n", i, id.c_str(), width, names[static_cast<size_t>(i)].c_str(),
                    p->IsBinary() ? "two-state" : "continuous", text.c_str());
    }
    std::printf("\neffect menu\n");
    for (const EngineEntry& entry : menu)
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
