/*
 * Forwards change notices to the host through callHost, but only while an audioMaster callback
 * exists; the notice about parameter names also needs the editor timer.
 */
#include "OTLib/plugin/OTPluginBase.h"

OTPluginBase::OTPluginBase(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams,
                           bool editorTimer)
    : AudioEffectX(audioMaster, numPrograms, numParams), editorTimer(editorTimer)
{
}

void OTPluginBase::updateParameterNames()
{
    if (editorTimer && audioMaster)
        callHost(audioMasterParameterNamesChanged);
}

bool OTPluginBase::updateDisplay()
{
    return audioMaster ? callHost(audioMasterUpdateDisplay) != 0 : false;
}

void setOTConfiguration(bool, bool) {}
