#pragma once

#include <cstdint>
#include <cstring>
#include <new>

namespace Vyx::Text
{

// A script boundary within a run: the character position and the analysis
// that only the platform's script itemization reads.
struct ScriptInfo
{
    int32_t Position = 0;
    uint32_t Analysis = 0;
};

// The platform's item data for complex scripts: an owned block of bytes.
class ComplexScriptInfo
{
public:
    ComplexScriptInfo() = default;
    ComplexScriptInfo(const ComplexScriptInfo&) = delete;
    ComplexScriptInfo& operator=(const ComplexScriptInfo&) = delete;
    virtual ~ComplexScriptInfo() { delete[] mData; }

    // Replaces the block by a copy of `bytes`; false when out of memory (the
    // block is then empty).
    bool Assign(const void* bytes, uint32_t count)
    {
        delete[] mData;
        mData = nullptr;
        mByteCount = 0;
        if (count == 0)
            return true;
        mData = new (std::nothrow) uint8_t[count];
        if (!mData)
            return false;
        std::memcpy(mData, bytes, count);
        mByteCount = count;
        return true;
    }

    // A new block of the same size and bytes, or null when out of memory.
    ComplexScriptInfo* Copy() const
    {
        ComplexScriptInfo* copy = new (std::nothrow) ComplexScriptInfo();
        if (copy && !copy->Assign(mData, mByteCount))
        {
            delete copy;
            return nullptr;
        }
        return copy;
    }

    uint32_t ByteCount() const { return mByteCount; }
    const uint8_t* Data() const { return mData; }

private:
    uint32_t mByteCount = 0;
    uint8_t* mData = nullptr;
};

} // namespace Vyx::Text
