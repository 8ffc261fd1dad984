#pragma once
// What the two step-line models share: layers of one float per step, one layer edited at a
// time, the line block, clear, randomize, mutate, rotations and cyclic clipboard paste. The
// button line and the list line differ only in their value rules and their clipboards.

#include <cstdint>

#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/base/OTInitInterface.h"

class OTCopyHelper;
class OTSystemInfo;

class OTStepLine : public OTChunkableClass, public OTInitInterface
{
public:
    static constexpr int kMagic = 0x05798B0D;  // 91851533
    static constexpr int kVersion = 1;
    // Most layers a stored block may ask for (a block of empty layers carries no values).
    static constexpr long long kMaxLayers = 1 << 16;

    ~OTStepLine() override;
    OTStepLine(const OTStepLine&) = delete;
    OTStepLine& operator=(const OTStepLine&) = delete;

    // The line block. Always 1; values outside the line's sizes are dropped, and counts the
    // chunk cannot hold leave the line unchanged.
    int read(OTChunk& chunk, bool skip) override;
    void write(OTChunk& chunk) override;

    void doFullInit() override { defaultize(); }
    void doDimensionalInit() override { defaultize(); }
    void doDimensionalCopy(unsigned long first, unsigned long end) override;
    void doDimensionalPaste(unsigned long first, unsigned long end) override;
    void doDimensionalRandomize() override { randomize(); }
    void doDimensionalLeftShift(unsigned long from, unsigned long to) override { leftShift(from, to); }
    void doDimensionalRightShift(unsigned long from, unsigned long to) override { rightShift(from, to); }
    OTInitInterface* createClone() override;

    // layers x steps values of the default value; nothing when both sizes are unchanged.
    void init(unsigned long steps, unsigned long layers);
    // Frees the layers; the sizes stay.
    void deInit();
    virtual void defaultize();
    virtual void incValue(unsigned long step) = 0;
    virtual void deIncValue(unsigned long step) = 0;
    void randomize();
    void mutate();
    void leftShift(unsigned long from, unsigned long to);
    void rightShift(unsigned long from, unsigned long to);
    void copy(unsigned long first, unsigned long end);
    void paste(unsigned long first, unsigned long end);

    OTSystemInfo* sys;
    std::uint64_t steps = 0;
    std::uint64_t layerCount = 0;
    float max = 1.0f;
    std::uint64_t currentLayer = 0;  // the layer edited and drawn
    std::uint64_t playPosition = 0;  // the highlighted step
    float density = 0.0f;
    float defaultValue = 0.0f;
    bool keepSize = false;  // read keeps the line's sizes
    float** layers = nullptr;
    bool isClone;

protected:
    OTStepLine(OTSystemInfo* sys, bool isClone, int kind);
    // The edited layer; null while the line has no layers or the edited layer is outside them.
    float* edited() const { return layers != nullptr && currentLayer < layerCount ? layers[currentLayer] : nullptr; }
    // The value a clear gives the step.
    virtual float clearValue(unsigned long step) const { return defaultValue; }
    // A random value for one step; draws as its class's rule says.
    virtual float randomValue() = 0;
    // Takes the stored sizes and maximum as the class's read rule says.
    virtual void adoptStored(unsigned long storedSteps, unsigned long storedLayers, int storedMax) = 0;
    virtual OTStepLine* makeClone() const = 0;
    virtual OTCopyHelper& wholeClipboard() const = 0;
    virtual OTCopyHelper& dimensionalClipboard() const = 0;

private:
    void pasteFrom(const OTStepLine* clone, unsigned long first, unsigned long end);
};
