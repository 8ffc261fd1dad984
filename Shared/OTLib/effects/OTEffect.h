#pragma once
// Base class of every effect engine (live engines, legacy effects, the slot's modulators):
// parameter values, names and defaults, the type number, the timing context, and the 35
// virtual operations through which the slot, the plug-in object and the editor drive an engine.

#include <cmath>
#include <string>
#include <vector>

#include "OTLib/base/OTMessageBox.h"

class OTSystemInfo;
class OTPowerSyncList;
class OTMemoryManager;
class OTChunk;

// Sync filter of the older engines; the base only stores it.
enum OTSyncFilter : int {};

// A 0..1 control value (a parameter value, a mix) as an engine takes it from any caller: false
// for a NaN or an infinity, which the engine ignores and keeps what it had; otherwise true, with
// the value held inside 0..1, so that no derived index, delay or rate leaves its range.
inline bool usableUnitValue(float& value)
{
  if (!std::isfinite(value)) return false;
  value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
  return true;
}

class OTEffect {
 public:
  // type: the FXType number; numParams: number of parameters (arrays are built only when it is
  // not 0); info: the instance's timing context; list: sync list (engines pass the default list
  // when given none).
  OTEffect(int type, int numParams, OTSystemInfo& info, OTPowerSyncList* list);

  // Slot order of the virtual operations is fixed; keep it.
  virtual ~OTEffect();                                              // 1, 2 (complete, deleting)
  virtual void onBPMChange() {}                                     // 3
  virtual void onSRATEChange() {}                                   // 4
  virtual void process(float* left, float* right) {}                // 5: one stereo sample
  virtual void blockprocess(float* left, float* right, int n) {}    // 6: dry and wet
  virtual void blockprocessWet(float* left, float* right, int n) {} // 7: wet only, in place
  virtual void setParameter(unsigned int index, float value);       // 8: value 0..1
  virtual void setAttribute(int index, int value) {}                // 9
  virtual int getAttribute(int index) const { return 0; }           // 10
  virtual void getAttributeOptions(int index, std::vector<std::string>& out) {}  // 11
  virtual bool hasAttribute(int index) const { return false; }      // 12
  virtual void setEffectAttribute(int value) {}                     // 13
  virtual int getEffectAttribute() const { return 0; }              // 14
  virtual bool hasEffectAttribute() const { return false; }         // 15
  virtual void getParameterName(unsigned int index, char* out);     // 16: out holds 32 bytes
  virtual const char* getParameterName(unsigned int index);         // 17
  virtual void reset() {}                                           // 18
  virtual void clock() {}                                           // 19: once per control tick
  virtual int prepare() { return 1; }                               // 20: slot switched on
  virtual int prepareWithTotalRunTime(double totalRunTime, bool flag);  // 21
  virtual void unprepare() {}                                       // 22: slot's fade-out ended
  virtual bool needsClock() const { return false; }                 // 23
  virtual void setNote(unsigned int note, unsigned int velocity) {} // 24
  virtual void setGate(unsigned int gate) {}                        // 25
  virtual void setdrywet(float x);                                  // 26: x 0..1 (NaN ignored)
  virtual float getDefaultValue(int index) const;                   // 27
  virtual int read(OTChunk& chunk, bool skip) { return 1; }         // 28
  virtual void write(OTChunk& chunk) {}                             // 29
  virtual void setMemReset(OTMemoryManager* manager) { memManager = manager; }  // 30
  virtual void getParameterValueString(unsigned int index, float value, char* out);  // 31: 32 bytes
  virtual bool getBipolarDisplay(unsigned int index) { return false; }  // 32
  virtual void setSyncMode(OTSyncFilter mode);                      // 33
  virtual void fillParamMenu(unsigned int index, std::vector<std::string>& out) const {}  // 34
  virtual float getNumSteps(unsigned int index) const { return 0.0f; }  // 35

  // Value text of the current value of parameter index.
  void getParameterValueString(unsigned int index, char* out);
  // Sends every current value through setParameter again, in index order.
  void resetParameter();

  OTEffect(const OTEffect&) = delete;
  OTEffect& operator=(const OTEffect&) = delete;

  // Read directly by the slot, the plug-in object and the editor.
  float* values = nullptr;        // last value given to setParameter, per parameter
  float drygain = 0.70710677f;    // set by setdrywet
  float wetgain = 0.70710677f;
  float mix = 0.5f;               // last value given to setdrywet
  int state = 0;                  // recording state of the older loop effects
  char name[32];                  // internal name, written by each engine
  char** paramnames = nullptr;    // one 32-byte buffer per parameter
  float* defaults = nullptr;      // returned by getDefaultValue
  int type;                       // FXType number
  unsigned int numParams;
  OTSystemInfo* info;             // the instance's timing context
  OTMemoryManager* memManager;    // taken from the timing context; null in the plug-in
  OTSyncFilter syncMode = OTSyncFilter(0);
  OTPowerSyncList* syncList;

 protected:
  // The engine's one notice from the audio thread (an unknown parameter index, say), shown later
  // on the user's thread.
  OTNoticePost notice;
};
