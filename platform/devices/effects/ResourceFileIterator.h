#pragma once

#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/factory/IPlugInObject.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IIterator.h"

namespace Vyx::Devices
{
class AResourceFile;

// A cursor over resource records; it owns the list (one reference on each record).
class VYX_DEVICES_API ResourceFileIterator : public Vyx::Objects::IIterator,
                                             public Vyx::Objects::HeapOperators
{
public:
    ResourceFileIterator() = default;
    ~ResourceFileIterator() override;
    ResourceFileIterator(const ResourceFileIterator&) = delete;
    ResourceFileIterator& operator=(const ResourceFileIterator&) = delete;

    // Appends a record (taking a reference); false for null or when out of memory.
    bool Add(AResourceFile* file);
    int Count() const { return static_cast<int>(mFiles.size()); }
    AResourceFile* At(int i) const { return i >= 0 && i < Count() ? mFiles[size_t(i)] : nullptr; }

    void Reset() override { mIndex = -1; }
    bool MoveNext() override;
    // Steps and answers the record reached (an AResourceFile*), null at the end.
    void* Next() override;
    void* Current() override;

private:
    std::vector<AResourceFile*> mFiles;
    int mIndex = -1;
};

} // namespace Vyx::Devices
