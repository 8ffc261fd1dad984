#pragma once
// OTUniEngine: base of a whole plug-in engine that owns its timing context. Every operation
// has an empty body; a rate or tempo change reaches a derived engine as init() unless it
// overrides onSRateChanged or onBPMChanged.

#include "OTLib/base/OTSystemInfo.h"

class OTChunk;

class OTUniEngine {
public:
    OTUniEngine();
    virtual ~OTUniEngine();
    OTUniEngine(const OTUniEngine&) = delete;
    OTUniEngine& operator=(const OTUniEngine&) = delete;

    virtual void blockprocess(float* left, float* right, int n) {}
    virtual void setparameter(int index, float value) {}
    virtual void init() {}
    virtual void onSRateChanged() { init(); }
    virtual void onBPMChanged() { init(); }
    virtual void clock() {}
    virtual void setParameter(int index, float value) {}
    virtual float getParameter(int index) { return 0.0f; }
    virtual void getParameterLabel(int index, char* text) {}
    virtual void getParameterDisplay(int index, char* text) {}
    virtual void getParameterName(int index, char* text) {}
    virtual void load(OTChunk& chunk, int slot) {}
    virtual void save(OTChunk& chunk, int slot) {}

    OTSystemInfo& getSysInfo() { return sysInfo; }

protected:
    OTSystemInfo sysInfo;
};
