#pragma once
// The validation suite's frame: named cases, each in a category and at a strictness level
// (1 .. 10, like the public validators' levels), one line per case; and the audio helper the
// cases share.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HostSession.h"

class AAXHostInstance;

namespace host {

// A sample that is NaN, infinite or subnormal.
bool badSample(float v);

// Processes total samples in calls of the given lengths (cycled) of a sine pair; false at the
// first bad sample, with its position in why.
bool run(AAXHostInstance& instance, size_t total, const std::vector<int32_t>& lengths, std::string& why,
         const std::function<void(size_t)>& beforeCall = nullptr);

class ValidateSuite {
public:
    explicit ValidateSuite(int strictness) : strictness(strictness) {}
    // Runs the case when its level is within the strictness; prints "PASS|FAIL [category] name".
    void check(const char* category, int level, const std::string& name, const std::function<bool(std::string&)>& body);
    int passed = 0;
    int failed = 0;
    int skipped = 0;

private:
    int strictness;
};

struct ValidateContext {
    HostSession& session;
    const std::vector<EngineEntry>& menu;
    double seconds;  // signal length of the longer cases
    bool quick;
    // The folder made for the run that holds its home and settings store; every file a case
    // writes lies below it.
    std::string privateRoot;
};

// The categories that test the plug-in's description, programs, parameters, every engine,
// sample-accurate automation, non-releasing processing, hostile values and threads.
void addCategoryCases(ValidateSuite& suite, ValidateContext& context);
// The editor's categories; they join with the main window.
void addEditorCases(ValidateSuite& suite, ValidateContext& context);

}  // namespace host
