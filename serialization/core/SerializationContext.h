#pragma once

#include "serialization/core/SerializerTypes.h"

namespace Qs
{
class IReadStreamBase;
class IWriteStreamBase;
} // namespace Qs

namespace Vyx
{
namespace Serialization
{

// The state of one save or load that every serializer call receives: the
// driver, the current data store, schema and containers, the object just
// written or read and, for the host-stream driver, its two streams. A copy
// shares the containers.
class VYX_GRAPHICS_API SerializationContext
{
public:
    SerializationContext() = default;
    SerializationContext(const SerializationContext&) = default;
    SerializationContext& operator=(const SerializationContext&) = default;
    ~SerializationContext() = default;

    static unsigned int GetCurrentRevId() { return 5; }

    Qs::IReadStreamBase* mReadStream = nullptr;
    Qs::IWriteStreamBase* mWriteStream = nullptr;
    IDataDriver* mDriver = nullptr;
    EDataStoreState mDataStoreState = eDataStoreNotRequested;
    Objects::IBaseInterface* mObject = nullptr;
    // The resource id and key of the object last written; texts of this
    // driver's pass, compared by value.
    WideString mResourceID;
    WideString mKey;
    IDataStore* mDataStore = nullptr;
    SharedPtr<IContainer> mTopContainer;
    SharedPtr<IContainer> mContainer;
    const ISchema* mSchema = nullptr;
    unsigned int mRevisionID = 5;
    // A record a link has just looked for among the objects loaded, not
    // found, and read: the path it lies at, so that its serializer does not
    // look it up a second time.
    const IContainer* mUncachedRecord = nullptr;
    const WideString* mUncachedPath = nullptr;
};

// Saves a context on construction and restores it on destruction, around
// nested serialization that may re-target it.
class VYX_GRAPHICS_API SerializationContextStack
{
public:
    explicit SerializationContextStack(SerializationContext& context) : mContext(&context), mSaved(context) {}
    SerializationContextStack(const SerializationContextStack&) = default;
    SerializationContextStack& operator=(const SerializationContextStack&) = default;
    ~SerializationContextStack() { *mContext = std::move(mSaved); }

private:
    SerializationContext* mContext;
    SerializationContext mSaved;
};

} // namespace Serialization
} // namespace Vyx
