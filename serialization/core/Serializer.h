#pragma once

#include <vector>

#include "serialization/core/SerializationContext.h"

namespace Vyx
{
namespace Serialization
{

// The base of every serializer: it decides under which container an object
// is written, writes the two keys every object carries ("interface_id" and
// "ResourceID"), and writes and loads an object reached twice through one
// driver only once (result 2).
class VYX_GRAPHICS_API Serializer : public Objects::ARefCounted
{
public:
    Serializer() = default;
    Serializer(const Serializer& other);
    Serializer& operator=(const Serializer& other);

    virtual int CurObjectCount() const { return 0; }
    virtual void BeginPass(SerializationContext& ctx);
    virtual void EndPass(SerializationContext& ctx);
    virtual ESerializerState Serialize(Objects::IBaseInterface* object, SerializationContext& ctx);
    virtual ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                       SerializationContext& ctx);
    virtual ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx);
    virtual const wchar* GetSchemaPath() { return u"vyx.base"; }
    virtual Objects::UString* GetDataStoreID(IDataDriver* driver) = 0;
    virtual Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                         SerializationContext& ctx);
    virtual Serializer* Clone() = 0;

    static Objects::UString* SERIALIZER_TOKEN();

    // Link readers: the object a named link (or a link container) refers to.
    ESerializerState DeserializeLinkContainer(Objects::IBaseInterface*& out, SharedPtr<IContainer>& parent,
                                              const wchar* linkName, SerializationContext& ctx);
    ESerializerState DeserializeLinkContainer(Objects::IBaseInterface*& out, SharedPtr<IContainer>& parent,
                                              SharedPtr<IContainer>& link, SerializationContext& ctx);

    // Keeps an object loaded in this pass alive until the pass ends.
    void Hold(Objects::ARefCounted* object);
    bool CachesResources() const { return mCacheResources; }

protected:
    ~Serializer() override;

    bool mCacheResources = true;
    std::vector<Objects::AutoPtr<Objects::ARefCounted>> mHeldObjects;
    SharedPtr<IContainer> mTopContainer;

private:
    // The schema found for this serializer in the pass's schemas (a
    // serializer begins its pass again each time it is asked for).
    const void* mSchemasSearched = nullptr;
    const ISchema* mSchemaFound = nullptr;
};

// The address key of an object, as written under "ResourceID".
VYX_GRAPHICS_API WideString AddressKey(const void* object);

} // namespace Serialization
} // namespace Vyx
