#pragma once

#include <cstring>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IValueEquals.h"

namespace Vyx::Devices
{

// A counted wrapper that passes a plain record, or an array of them (count > 0),
// as a parameter value.
class VYX_DEVICES_API AStructWrapper : public Vyx::Objects::ARefCounted,
                                       public Vyx::Objects::IValueEquals<AStructWrapper>
{
public:
    AStructWrapper(void* data, bool own, int count);

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();

    // The number of wrappers alive in the process.
    virtual int CurObjectCount() const;
    // Bytes of the wrapped data.
    virtual size_t ByteSize() const = 0;
    virtual int GetCount() const { return mCount; }
    // Same size and same bytes.
    bool ValueEquals(const AStructWrapper& other) const override;

    void* Data() const { return mData; }
    bool Owns() const { return mOwn; }

    ~AStructWrapper() override;

protected:
    void* mData;
    bool mOwn;
    int mCount;
};

// The wrapper of records of type T. With own set it frees them: one T (count 0)
// with delete, an array (count > 0) with VyxDelete.
template <class T> class StructWrapper : public AStructWrapper
{
public:
    StructWrapper(T* data, bool own, int count) : AStructWrapper(data, own, count) {}
    size_t ByteSize() const override
    {
        return mCount == 0 ? sizeof(T) : sizeof(T) * static_cast<size_t>(mCount);
    }
    T* Value() const { return static_cast<T*>(mData); }

    ~StructWrapper() override
    {
        if (mOwn && mData)
        {
            if (mCount == 0)
                delete static_cast<T*>(mData);
            else
                Vyx::Objects::VyxDelete(mData);
        }
        mData = nullptr;
    }
};

} // namespace Vyx::Devices
