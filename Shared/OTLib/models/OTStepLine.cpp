/*
 * Stores layers of step floats in separately allocated rows and implements the editing, clipboard
 * and chunk handling that concrete lines share. Editing goes through edited(), whose null result
 * turns an operation into a no-op. Subclasses supply the random value, the clone object, the
 * clipboards and the reaction to a stored size. The constructor allocates no rows, so init has to
 * run before the layers are used.
 */
#include "OTLib/models/OTStepLine.h"

#include <new>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTCopyHelper.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/models/OTCyclicPaste.h"

namespace {

// Rows come from aligned new, so deInit must pass this same alignment to the matching delete.
constexpr std::align_val_t kLayerAlignment{16};

}  // namespace

OTStepLine::OTStepLine(OTSystemInfo* context, bool clone, int kind) : sys(context), isClone(clone)
{
    kindNumber = kind;
    if (!isClone && sys != nullptr)
        sys->addInitInterface(this);
}

OTStepLine::~OTStepLine()
{
    deInit();
    // Mirrors the constructor's test, so a clone that was never registered is not removed either.
    if (!isClone && sys != nullptr)
        sys->removeInitInterface(this);
}

void OTStepLine::init(unsigned long stepCount, unsigned long layerTotal)
{
    // An unchanged size returns early and keeps the current values; only a real resize resets them
    // to defaultValue.
    if (layers != nullptr && stepCount == steps && layerTotal == layerCount)
        return;
    // Must run before layerCount is overwritten, because deInit frees that many rows.
    deInit();
    steps = stepCount;
    layerCount = layerTotal;
    layers = new float*[layerTotal];
    for (unsigned long l = 0; l < layerTotal; ++l)
    {
        // One float beyond the steps is allocated, so even a row of zero steps has storage. The
        // fill below leaves that extra float unset.
        layers[l] = static_cast<float*>(::operator new[](stepCount * sizeof(float) + sizeof(float), kLayerAlignment));
        for (unsigned long s = 0; s < stepCount; ++s)
            layers[l][s] = defaultValue;
    }
}

void OTStepLine::deInit()
{
    if (layers == nullptr)
        return;
    for (unsigned long l = 0; l < layerCount; ++l)
        ::operator delete[](layers[l], kLayerAlignment);
    delete[] layers;
    // The null pointer makes a second deInit harmless and forces the next init to allocate,
    // although steps and layerCount keep their old numbers.
    layers = nullptr;
}

void OTStepLine::defaultize()
{
    float* values = edited();
    for (unsigned long s = 0; values != nullptr && s < steps; ++s)
        values[s] = clearValue(s);
}

void OTStepLine::randomize()
{
    float* values = edited();
    for (unsigned long s = 0; values != nullptr && s < steps; ++s)
        values[s] = randomValue();
}

void OTStepLine::mutate()
{
    float* values = edited();
    for (unsigned long s = 0; values != nullptr && s < steps; ++s)
    {
        // Empty steps stay empty.
        if (values[s] == 0.0f)
            continue;
        const float r = OTLIB::getRandValue1_1() * 0.25f + 0.25f;  // the next state x 2^-33 + 0.25
        float v = values[s] + r * (max - 1.0f);
        // Wraps to 1, not 0, so a mutated step does not turn into an empty one: with max 5, 3 and
        // r 0.5 give 5, stored as 1.
        if (v >= max)
            v = 1.0f;
        if (v <= 0.0f)
            v = max - 1.0f;
        values[s] = v;
    }
}

void OTStepLine::leftShift(unsigned long from, unsigned long to)
{
    const unsigned long e = (to == 0 || to > steps) ? static_cast<unsigned long>(steps) : to;
    float* values = edited();
    // Rejects an empty range and a start past the end, which also keeps e - 1 from wrapping below.
    if (from + 1 > e || values == nullptr)
        return;
    // Rotates the range in place: 1 2 3 4 becomes 2 3 4 1.
    const float first = values[from];
    for (unsigned long s = from; s + 1 < e; ++s)
        values[s] = values[s + 1];
    values[e - 1] = first;
}

void OTStepLine::rightShift(unsigned long from, unsigned long to)
{
    const unsigned long e = (to == 0 || to > steps) ? static_cast<unsigned long>(steps) : to;
    float* values = edited();
    if (from + 1 > e || values == nullptr)
        return;
    const float last = values[e - 1];
    // Goes downwards so that no value is overwritten before it has moved; 1 2 3 4 becomes 4 1 2 3.
    for (unsigned long s = e - 1; s > from; --s)
        values[s] = values[s - 1];
    values[from] = last;
}

void OTStepLine::copy(unsigned long first, unsigned long end)
{
    if (copyGroup != -1)
        wholeClipboard().doCopy(this, first, end);
}

void OTStepLine::doDimensionalCopy(unsigned long first, unsigned long end)
{
    if (dimensionalCopyGroup != -1)
        dimensionalClipboard().doDimensionalCopy(this, first, end);
}

void OTStepLine::paste(unsigned long first, unsigned long end)
{
    pasteFrom(dynamic_cast<OTStepLine*>(wholeClipboard().find(copyGroup)), first, end);
}

void OTStepLine::doDimensionalPaste(unsigned long first, unsigned long end)
{
    // The cast yields null when the clipboard holds nothing or another kind of object, which
    // pasteFrom accepts.
    pasteFrom(dynamic_cast<OTStepLine*>(dimensionalClipboard().findDimensional(dimensionalCopyGroup)), first, end);
}

void OTStepLine::pasteFrom(const OTStepLine* clone, unsigned long first, unsigned long end)
{
    const float* source = clone != nullptr ? clone->edited() : nullptr;
    float* target = edited();
    if (source == nullptr || target == nullptr)
        return;
    // Gets both step counts because the held clone may come from a line of another length. In the
    // callback x is the target step and j the source step.
    const OTCyclicPaste range(first, end, static_cast<unsigned long>(steps),
                              static_cast<unsigned long>(clone->copyRangeStart),
                              static_cast<unsigned long>(clone->copyRangeEnd), static_cast<unsigned long>(clone->steps));
    range.run([&](unsigned long x, unsigned long j) { target[x] = source[j]; });
}

OTInitInterface* OTStepLine::createClone()
{
    // makeClone picks the concrete type, then init gives it the same size, so the copy loops stay
    // inside both grids.
    OTStepLine* clone = makeClone();
    clone->init(static_cast<unsigned long>(steps), static_cast<unsigned long>(layerCount));
    for (unsigned long l = 0; l < layerCount; ++l)
        for (unsigned long s = 0; s < steps; ++s)
            clone->layers[l][s] = layers[l][s];
    clone->currentLayer = currentLayer;
    clone->setInitLayer(static_cast<unsigned long>(initLayer));
    clone->copyGroup = copyGroup;
    clone->dimensionalCopyGroup = dimensionalCopyGroup;
    return clone;
}

// Each step is a single float after six header ints, so 2 layers of 16 steps give 38 entries. The
// cast drops any fraction of max.
void OTStepLine::write(OTChunk& chunk)
{
    chunk.addInt(kMagic);
    chunk.addInt(kVersion);
    chunk.addInt(static_cast<int>(layerCount));
    chunk.addInt(static_cast<int>(steps));
    chunk.addInt(static_cast<int>(currentLayer));
    chunk.addInt(static_cast<int>(max));
    for (unsigned long l = 0; l < layerCount; ++l)
        for (unsigned long s = 0; s < steps; ++s)
            chunk.addFloat(layers[l][s]);
}

int OTStepLine::read(OTChunk& chunk, bool skip)
{
    chunk.getInt();  // magic and version are not checked
    chunk.getInt();
    const long long storedLayers = chunk.getInt();
    const long long storedSteps = chunk.getInt();
    chunk.getInt();  // the edited layer stays the owner's
    const int storedMax = chunk.getInt();
    // Counts the chunk cannot hold: nothing is allocated and the line stays as it was.
    if (storedLayers < 0 || storedSteps < 0 || storedLayers > kMaxLayers ||
        static_cast<unsigned long long>(storedLayers) * static_cast<unsigned long long>(storedSteps) >
            chunk.wordsRemaining())
        return 1;
    // Runs before the values are read, since a resize here replaces the rows they go into.
    if (!skip)
        adoptStored(static_cast<unsigned long>(storedSteps), static_cast<unsigned long>(storedLayers), storedMax);
    // Loops over the stored counts, not the line's own, so the chunk ends up behind the block even
    // when skipping. If 32 stored steps meet a line kept at 16, steps 16 to 31 are read and
    // dropped.
    for (long long l = 0; l < storedLayers; ++l)
        for (long long s = 0; s < storedSteps; ++s)
        {
            const float v = chunk.getFloat();
            if (!skip && layers != nullptr && static_cast<unsigned long long>(l) < layerCount &&
                static_cast<unsigned long long>(s) < steps)
                layers[l][s] = v;
        }
    return 1;
}
