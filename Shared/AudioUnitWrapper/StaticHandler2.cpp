/*
 * Keeps two parallel arrays, adapters and plug-in records, in which one index stands for one
 * registered instance, beside a shared count. Each function holds the one mutex for its whole
 * body, so the arrays and the count are read and changed in step. That mutex is not recursive, so
 * a function here must not call another while holding it.
 */
#include "AudioUnitWrapper/StaticHandler2.h"

#include <new>

std::mutex StaticHandler2::mutex;
OTAAXWrapperParameters** StaticHandler2::classlist2 = nullptr;
AEffect** StaticHandler2::identlist2 = nullptr;
int64_t StaticHandler2::instancecounter2 = 0;

void StaticHandler2::add(OTAAXWrapperParameters* adapter, AEffect* record)
{
    std::lock_guard<std::mutex> lock(mutex);
    const int64_t n = instancecounter2 + 1;
    // Both new arrays are obtained before the old ones are touched; nothrow makes a failure show
    // as null, and delete[] on a null pointer does nothing.
    auto* classes = new (std::nothrow) OTAAXWrapperParameters*[static_cast<size_t>(n)];
    auto* records = new (std::nothrow) AEffect*[static_cast<size_t>(n)];
    if (!classes || !records) {
        delete[] classes;
        delete[] records;
        return;  // the instance stays unregistered; nothing that was there is lost
    }
    for (int64_t i = 0; i < instancecounter2; ++i) {
        classes[i] = classlist2[i];
        records[i] = identlist2[i];
    }
    classes[n - 1] = adapter;
    records[n - 1] = record;
    delete[] classlist2;
    delete[] identlist2;
    classlist2 = classes;
    identlist2 = records;
    instancecounter2 = n;
}

bool StaticHandler2::remove(OTAAXWrapperParameters* adapter)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (int64_t i = 0; i < instancecounter2; ++i) {
        if (classlist2[i] != adapter)
            continue;
        // Moving entries down keeps both arrays aligned and in the order of adding: removing entry
        // 1 of 4 puts entries 2 and 3 at 1 and 2.
        for (int64_t k = i + 1; k < instancecounter2; ++k) {
            classlist2[k - 1] = classlist2[k];
            identlist2[k - 1] = identlist2[k];
        }
        --instancecounter2;
        // The allocations keep their size until the last entry goes; add copies only the counted
        // entries.
        if (instancecounter2 == 0) {
            delete[] classlist2;
            delete[] identlist2;
            classlist2 = nullptr;
            identlist2 = nullptr;
        }
        return true;
    }
    return false;
}

OTAAXWrapperParameters* StaticHandler2::find(const AEffect* record)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (int64_t i = 0; i < instancecounter2; ++i)
        if (identlist2[i] == record)
            return classlist2[i];
    return nullptr;
}

int64_t StaticHandler2::count()
{
    std::lock_guard<std::mutex> lock(mutex);
    return instancecounter2;
}

OTAAXWrapperParameters* StaticHandler2::adapterAt(int64_t index)
{
    std::lock_guard<std::mutex> lock(mutex);
    return index >= 0 && index < instancecounter2 ? classlist2[index] : nullptr;
}

AEffect* StaticHandler2::recordAt(int64_t index)
{
    std::lock_guard<std::mutex> lock(mutex);
    return index >= 0 && index < instancecounter2 ? identlist2[index] : nullptr;
}

bool StaticHandler2::arraysFreed()
{
    std::lock_guard<std::mutex> lock(mutex);
    return instancecounter2 == 0 && classlist2 == nullptr && identlist2 == nullptr;
}
