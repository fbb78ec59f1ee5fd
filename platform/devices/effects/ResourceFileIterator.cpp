/*
 * Walks a list of records with an index that starts at -1, before the first, and ends at Count(),
 * past the last.
 */
#include "platform/devices/effects/ResourceFileIterator.h"

#include "platform/devices/effects/ResourceFile.h"

namespace Vyx::Devices
{

ResourceFileIterator::~ResourceFileIterator()
{
    for (AResourceFile* f : mFiles)
        f->ReleaseRef();
}

bool ResourceFileIterator::Add(AResourceFile* file)
{
    if (!file)
        return false;
    try
    {
        mFiles.push_back(file);
    }
    catch (...)
    {
        // Out of memory: the caller learns that the record was not added.
        return false;
    }
    // Taken only once the push has succeeded, so the destructor's releases match the references
    // exactly.
    file->AddRef();
    return true;
}

bool ResourceFileIterator::MoveNext()
{
    if (mIndex + 1 >= Count())
    {
        // Parked past the end, so Current() answers null.
        mIndex = Count();
        return false;
    }
    ++mIndex;
    return true;
}

void* ResourceFileIterator::Next()
{
    return MoveNext() ? mFiles[size_t(mIndex)] : nullptr;
}

void* ResourceFileIterator::Current()
{
    return mIndex >= 0 && mIndex < Count() ? mFiles[size_t(mIndex)] : nullptr;
}

} // namespace Vyx::Devices
