/*
 * Implements the shared parameter storage and default behaviour of the effect engines. The
 * constructor builds the value, default and name arrays, which the object owns and the destructor
 * frees. Changes of sync mode send the stored values through the virtual setParameter again, so a
 * derived engine can recompute what depends on them.
 */
#include "OTLib/effects/OTEffect.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTNewtonSqrt.h"

namespace {

// strncpy writes no terminator when the text fills its limit, so byte 31 is set by hand; out must
// hold 32 bytes.
void copyText(char* out, const char* text) {
  std::strncpy(out, text, 31);
  out[31] = 0;
}


}  // namespace

OTEffect::OTEffect(int type, int numParams, OTSystemInfo& info, OTPowerSyncList* list)
    : type(type),
      numParams(numParams > 0 ? static_cast<unsigned int>(numParams) : 0u),
      info(&info),
      memManager(info.memoryManager),
      syncList(list) {
  copyText(name, "OTEffect unspecified");
  if (this->numParams == 0) return;
  values = new (std::nothrow) float[this->numParams]();
  defaults = new (std::nothrow) float[this->numParams];
  paramnames = new (std::nothrow) char*[this->numParams]();
  if (values == nullptr || defaults == nullptr || paramnames == nullptr) {
    // Out of memory: an engine without its arrays acts as one without parameters.
    delete[] values;
    delete[] defaults;
    delete[] paramnames;
    values = defaults = nullptr;
    paramnames = nullptr;
    this->numParams = 0;
    return;
  }
  for (unsigned int i = 0; i < this->numParams; ++i) {
    defaults[i] = 0.5f;
    // A name buffer may fail on its own; the getters check for null and return a fallback text.
    paramnames[i] = new (std::nothrow) char[32];
    if (paramnames[i] != nullptr) copyText(paramnames[i], "no name set");
  }
}

OTEffect::~OTEffect() {
  if (paramnames != nullptr) {
    for (unsigned int i = 0; i < numParams; ++i) delete[] paramnames[i];
  }
  delete[] paramnames;
  delete[] defaults;
  delete[] values;
}

void OTEffect::setParameter(unsigned int index, float value) {
  if (index < numParams) values[index] = value;
}

void OTEffect::getParameterName(unsigned int index, char* out) {
  if (index >= numParams || paramnames[index] == nullptr) {
    std::strcpy(out, "unused");
    return;
  }
  copyText(out, paramnames[index]);
}

const char* OTEffect::getParameterName(unsigned int index) {
  if (index >= numParams || paramnames[index] == nullptr) return "fail";
  return paramnames[index];
}

// Ignores both arguments and calls the virtual prepare, so an engine that overrides only prepare
// is still reached.
int OTEffect::prepareWithTotalRunTime(double totalRunTime, bool flag) { return prepare(); }

// x is clamped in place before use. The gains are square roots, so their squares add up to about
// 1: x = 0.25 gives 0.5 wet and about 0.866 dry.
void OTEffect::setdrywet(float x) {
  if (!usableUnitValue(x)) return;
  mix = x;
  wetgain = newtonSqrt(x);
  drygain = newtonSqrt(1.0f - x);
}

// The cast turns a negative index into a huge one, so a single comparison rejects both ends.
float OTEffect::getDefaultValue(int index) const {
  if (static_cast<unsigned int>(index) >= numParams) return 0.0f;
  return defaults[index];
}

void OTEffect::getParameterValueString(unsigned int index, float value, char* out) {
  std::snprintf(out, 32, "%f", value);
}

void OTEffect::setSyncMode(OTSyncFilter mode) {
  syncMode = mode;
  resetParameter();
}

void OTEffect::getParameterValueString(unsigned int index, char* out) {
  if (index >= numParams) {
    out[0] = 0;
    return;
  }
  getParameterValueString(index, values[index], out);
}

void OTEffect::resetParameter() {
  for (unsigned int i = 0; i < numParams; ++i) setParameter(i, values[i]);
}
