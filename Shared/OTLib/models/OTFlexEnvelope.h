#pragma once
// An editable breakpoint envelope: 3 to 63 points along a position axis, each with a level
// 0 .. 1, joined by exponential segments whose bend is set per segment, with a sustain and a
// release point. Its time axis can follow the host tempo through a grid of a chosen note
// length. Stores itself as a chunk block and as an envelope file (".ote").

#include <cstdint>

class OTChunk;
class OTSystemInfo;

struct OTFlexEnvelopePoint
{
    float offset = 0.0f;     // K of the curve of the segment ending here (derived)
    float ratio = 0.0f;      // the bend raised to 1 / segment length (derived)
    float amplitude = 0.0f;  // A of the curve of the segment ending here (derived)
    float value = 0.0f;      // level 0 .. 1
    float slope = 0.0f;      // bend of the segment ending here, > 0 and not 1
    std::int64_t position = 0;
};

class OTFlexEnvelope
{
public:
    static constexpr int kMaxRecords = 64;
    static constexpr int kMaxPoints = 63;
    static constexpr int kMinPoints = 3;
    static constexpr std::uint32_t kDefaultFlags = 0x1C4;
    static constexpr std::uint32_t kMoveFollowing = 0x010;  // "sldfix"
    static constexpr std::uint32_t kSync = 0x020;           // "Sync"
    static constexpr std::uint32_t kLastAtHalf = 0x400;

    explicit OTFlexEnvelope(OTSystemInfo& sys);
    virtual ~OTFlexEnvelope() = default;

    // The default shape: four points, sustain 1, release 2.
    void reset();
    void setBreakPoint(int index, int position, float value, float slope);
    // Recomputes the segment ending at the point (1 .. count - 1).
    void calcSlope(long index);
    void calcinc();
    long getSize() const;
    void setValueRelativ(long index, float value);
    float getValueRelativ(int index) const { return points[index].value; }
    void setSlopeRelativ(long index, float relative);
    float getSlopeRelativ(long index) const;
    // The level at a position (0 after the last point).
    float getValueByPosition(long position) const;
    long hitBP(long from, long to, float value) const;
    long hitSlope(long from, long to) const;
    void setPosition(long index, long position);
    void insertpoint(long position, float value);
    void removepoint(long index);
    void quantizeposition(int index, long position);
    void quantize();
    float checkposition(int index, float position) const;
    void resyncTo(float speed);
    void scaleposition(float factor);
    void scalevalue(float step);
    void normalize();
    void randomize();
    void randomizeSlope();
    void mirror();
    void backward();
    // The envelope block; 0.0 stands for the beat length while none is bound.
    void savetochunk(OTChunk& chunk) const;
    // Reads a block; false (and the envelope unchanged) for fewer than 3 points or a block the
    // chunk cannot hold. At most 63 points are kept.
    bool loadfromchunk(OTChunk& chunk);
    // The envelope file: chunk header and block. False when the block could not be built or a
    // write or the close failed (CFAtomicFile::failureReason says which); the file at the path
    // then stays as it was.
    bool saveToFile(const char* path) const;
    bool loadFromFile(const char* path);
    void recreset() {}
    void recinsertpoint(float, float) {}
    void debugpoints() {}
    int checkandrepair() { return 0; }

    // The slope of a relative value 0 .. 1, and back.
    static float slopeOfRelative(float relative);
    static float relativeOfSlope(float slope);

    OTFlexEnvelopePoint points[kMaxRecords];
    std::uint32_t flags = kDefaultFlags;
    float* beatLength = nullptr;  // position units per beat, owned elsewhere
    float speed = 1.0f;           // the grid note length in whole notes
    int sustainPoint = 1;
    int releasePoint = 2;
    int count = 4;
    int playPosition = 0;
    int ready = 1;  // 0 while a whole-envelope rewrite runs
    OTSystemInfo& sys;

private:
    // The grid step, or 0 while there is no usable grid.
    float gridStep() const;
    // Q: the position snapped to the grid, choosing against p.
    long snap(long stored, long p) const;
    void rescale(float factor);
};
