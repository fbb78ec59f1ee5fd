#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
// Where the segments of a line geometry come from: record i names the
// source line that segment i was cut from and the two source vertices of
// that line. Geometries cut from one source share its key, so that a
// selection reports each source line once over all of them.
class VYX_DEVICES_API LineMappings : public Vyx::Objects::ARefCounted
{
public:
    struct Record
    {
        int lineIndex = -1;
        int sourceVertex0 = -1;
        int sourceVertex1 = -1;
        // The output positions (vertices, or index positions) of the
        // segment, when the producer records them.
        int firstOutput = -1;
        int lastOutput = -1;
    };

    LineMappings() = default;
    explicit LineMappings(uint64_t sourceKey) : mSourceKey(sourceKey) {}

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    // The key of the source the segments were cut from; 0 for none.
    uint64_t SourceKey() const { return mSourceKey; }
    void SourceKey(uint64_t key) { mSourceKey = key; }
    void Add(const Record& record) { mRecords.push_back(record); }
    // Moves the last record's last output position (nothing when empty).
    void ExtendLast(int lastOutput)
    {
        if (!mRecords.empty())
            mRecords.back().lastOutput = lastOutput;
    }
    int Count() const { return static_cast<int>(mRecords.size()); }
    const Record& operator[](int i) const { return mRecords[static_cast<size_t>(i)]; }
    // The source line of output position k (the first record whose output
    // range holds it) and its two source vertices in a and b; -1 (a and b
    // left as they were) when no record holds k.
    int GetLineIndices(int k, int& a, int& b) const
    {
        for (const Record& r : mRecords)
            if (r.firstOutput <= k && k <= r.lastOutput && r.firstOutput >= 0)
            {
                a = r.sourceVertex0;
                b = r.sourceVertex1;
                return r.lineIndex;
            }
        return -1;
    }

private:
    uint64_t mSourceKey = 0;
    std::vector<Record> mRecords;
};

} // namespace Vyx::Devices
