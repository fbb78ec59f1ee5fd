#pragma once

#include "serialization/core/Serializer.h"
#include "serialization/views/ViewManager.h"

namespace Vyx
{
namespace Serialization
{

// The record of a view: links to its camera, lighting and rendering
// fragment (the fragment with its input values, through the
// fragment-instance serializer). A view record carries no resource key and
// is written again on every save.
class VYX_GRAPHICS_API ViewSerializer : public Serializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    // With a host read stream the container is null and the record is read
    // from the stream in the order written.
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.view"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>&, SerializationContext&) override
    {
        return nullptr;
    }
    Serializer* Clone() override { return new ViewSerializer(); }

    // What the last load read; null for what the record did not hold.
    Devices::AFragment* GetCurrentFragment() const { return mFragment.Get(); }
    Devices::GraphicScheme* GetCurrentLighting() const { return mLighting.Get(); }
    Devices::ARenderCamera* GetCurrentCamera() const { return mCamera.Get(); }

    virtual ESerializerState SaveCamera(SerializationContext& ctx);
    virtual ESerializerState SaveLighting(SerializationContext& ctx);
    virtual ESerializerState SaveFragment(SerializationContext& ctx);
    virtual ESerializerState LoadFragment(SerializationContext& ctx);
    virtual ESerializerState LoadCamera(SerializationContext& ctx);
    virtual ESerializerState LoadLighting(SerializationContext& ctx);

private:
    ESerializerState LoadStreamFragment(SerializationContext& ctx);
    ESerializerState LoadLink(const wchar* name, Objects::UString* id, void*& out, SerializationContext& ctx);

    Graphics::ViewManager* mView = nullptr; // the view being written, not owned
    SharedPtr<IContainer> mViewContainer;
    Objects::AutoPtr<Devices::AFragment> mFragment;
    Objects::AutoPtr<Devices::GraphicScheme> mLighting;
    Objects::AutoPtr<Devices::ARenderCamera> mCamera;
};

} // namespace Serialization
} // namespace Vyx
