// plexima-host describe: the host parameters with their display texts (a slot switched with
// --effect with what the effect page shows of it), the effect menu's engines, the effect with its
// components and their context fields, and with --calls the description's calls as recorded.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "AAXWrapper/OTAAXWrapperParameters.h"
#include "HostArguments.h"
#include "HostCommands.h"
#include "HostSession.h"
#include "UniClient/OTUniClient.h"
#include "engine/KnobEngine.h"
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
                     "                       parameters 1 to 4 and gives their values as the effect page\n"
                     "                       does (repeatable)\n");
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
    std::vector<bool> switched(OTUniClient::kNumSlots, false);
    for (const auto& [slot, entry] : effects) {
        if (!switchEffect(plugin, slot, *entry)) {
            std::fprintf(stderr, "plexima-host describe: the plug-in refused %s for slot %d\n", entry->name.c_str(), slot + 1);
            return 1;
        }
        switched[static_cast<size_t>(slot)] = true;
    }
    // The switch sets the new engine's values in the plug-in, where the page reads them; the
    // host's parameters learn them when the adapter rebuilds them from the plug-in (as its view
    // does once the plug-in says its values changed), so they are rebuilt here first.
    if (!effects.empty())
        HostSession::adapterOf(*instance)->updateParameters();
    AAX_CEffectParameters* parameters = instance->parameters();
    // A switched slot's parameters 1 to 4 and their knob amounts carry the page's names beside
    // the table's, and the parameters the text the page's value display shows beside their
    // values. The host's own order beside each parameter's id: render's --set takes the id. A
    // longer name or value widens its column, so that the columns stay aligned.
    struct Row {
        std::string name, value, page;
    };
    std::vector<Row> rows;
    int width = 28, valueWidth = 5;
    for (int32_t i = 0; i < parameters->NumberOfParameters(); ++i) {
        const AAX_IParameter* p = parameters->GetParameter(i);
        Row row{p->Name(), std::string(), std::string()};
        p->GetValueString(&row.value);
        long id = -1;
        int slot = 0, k = 0;
        if (parseInteger(p->Identifier(), 0, OTUniClient::kNumParams - 1, id) && slotParameterOf(static_cast<int>(id), slot, k) &&
            switched[static_cast<size_t>(slot)]) {
            const std::string page = pageNameOfParameter(plugin, static_cast<int>(id));
            if (!page.empty())
                row.name += " (" + page + ")";
            row.page = pageValueText(plugin, slot, k - KnobEngine::kParam1);
        }
        width = std::max(width, static_cast<int>(row.name.size()));
        valueWidth = std::max(valueWidth, static_cast<int>(row.value.size()));
        rows.push_back(std::move(row));
    }
    std::printf("%d host parameters (render --set ID=VALUE takes the id column)\n", parameters->NumberOfParameters());
    std::printf("  %5s  %-4s  %-*s %-10s %s", "index", "id", width, "name", "kind", "value");
    if (!effects.empty())
        std::printf("%*s%s", valueWidth - 4, "", "on the effect page");
    std::printf("\n");
    for (int32_t i = 0; i < parameters->NumberOfParameters(); ++i) {
        const AAX_IParameter* p = parameters->GetParameter(i);
        const Row& row = rows[static_cast<size_t>(i)];
        const std::string id = *p->Identifier() ? p->Identifier() : "-";
        std::printf("  %5d  %-4s  %-*s %-10s %s", i, id.c_str(), width, row.name.c_str(), p->IsBinary() ? "two-state" : "continuous",
                    row.value.c_str());
        if (!row.page.empty())
            std::printf("%*s%s", valueWidth + 1 - static_cast<int>(row.value.size()), "", row.page.c_str());
        std::printf("\n");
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
