/*
 * Stores billboards and cameras, which are rebuilt in different ways. A billboard is made with its
 * defaults and then filled property by property in DeSerialize. A camera gets its matrices through
 * its constructor, so CameraSerializer reads everything in NewResourceInstance and has no
 * DeSerialize of its own. In both, a property that can't be read leaves the default in place and
 * does not fail the load.
 */
#include "serialization/nodes/BillboardSerializer.h"

#include <cstring>

#include "core/nodes/Billboard.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::Billboard;

Objects::UString* BillboardSerializer::GetDataStoreID(IDataDriver*)
{
    // The identifier is interned on the first call and the same pointer is returned from then on.
    static Objects::UString* const id = Objects::Intern(u"world");
    return id;
}

Objects::IBaseInterface* BillboardSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                  SerializationContext&)
{
    return new Billboard();
}

ESerializerState BillboardSerializer::Serialize(Objects::IBaseInterface* object,
                                                SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    Billboard* b = static_cast<Billboard*>(object->GetInterface(Billboard::InterfaceID()));
    if (!b)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    // The vectors are copied into locals because SetProperty is given their addresses.
    const vec3<float> axis = b->RotationAxis(), anchor = b->AnchorPosition(), screen = b->ScreenPosition();
    const vec2<float> scale = b->FixedScaleFactors();
    // The states of these writes are not collected: once the base step and the interface lookup
    // succeed, the method reports success.
    GeneralSerializer::SetProperty(c, u"Alignment", static_cast<int>(b->Alignment()), ctx);
    GeneralSerializer::SetProperty(c, u"RotationAxis", &axis, ctx);
    GeneralSerializer::SetProperty(c, u"AnchorPosition", &anchor, ctx);
    GeneralSerializer::SetProperty(c, u"FixedScaleFactors", &scale, ctx);
    GeneralSerializer::SetProperty(c, u"ReserveWorldScale", b->ReserveWorldScale(), ctx);
    GeneralSerializer::SetProperty(c, u"FixedPositionFlag", b->FixedPositionFlag(), ctx);
    GeneralSerializer::SetProperty(c, u"ScreenPosition", &screen, ctx);
    GeneralSerializer::SetProperty(c, u"LeftHanded", b->LeftHanded(), ctx);
    return eSerializerSuccess;
}

ESerializerState BillboardSerializer::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    Billboard* b =
        ctx.mObject ? static_cast<Billboard*>(ctx.mObject->GetInterface(Billboard::InterfaceID())) : nullptr;
    if (!b)
        return eSerializerFailure;
    IContainer* c = container.get();
    // Every read below follows one pattern: the local starts with the billboard's current value,
    // and the setter runs only when the read succeeds. An absent key therefore changes nothing,
    // and the order of keys matches Serialize.
    int alignment = b->Alignment();
    // The number is checked against the enum's range before the cast. A negative one, or one above
    // AxisAligned, is ignored and the current alignment stays.
    if (GeneralSerializer::GetProperty(c, u"Alignment", alignment, ctx) == eSerializerSuccess &&
        alignment >= 0 && alignment <= Billboard::AxisAligned)
        b->Alignment(static_cast<Billboard::EAlignment>(alignment));
    vec3<float> v = b->RotationAxis();
    if (GeneralSerializer::GetProperty(c, u"RotationAxis", &v, ctx) == eSerializerSuccess)
        b->RotationAxis(v);
    v = b->AnchorPosition();
    if (GeneralSerializer::GetProperty(c, u"AnchorPosition", &v, ctx) == eSerializerSuccess)
        b->AnchorPosition(v);
    float single = 0.0f;
    vec2<float> scale = b->FixedScaleFactors();
    // A single factor, when stored, takes precedence over the pair; Serialize writes only the
    // pair. If a container has both keys and the single one can be read, the pair is not looked
    // at. The key is looked for first, so data without it, or a null container, goes straight to
    // the pair.
    if (c && c->property(u"FixedScaleFactor") &&
        GeneralSerializer::GetProperty(c, u"FixedScaleFactor", single, ctx) == eSerializerSuccess)
        b->FixedScaleFactor(single);
    else if (GeneralSerializer::GetProperty(c, u"FixedScaleFactors", &scale, ctx) == eSerializerSuccess)
        b->FixedScaleFactors(scale);
    // The variable flag is reused for three properties, so it has to be loaded with the current
    // value of each before its read.
    bool flag = b->ReserveWorldScale();
    if (GeneralSerializer::GetProperty(c, u"ReserveWorldScale", flag, ctx) == eSerializerSuccess)
        b->ReserveWorldScale(flag);
    flag = b->FixedPositionFlag();
    if (GeneralSerializer::GetProperty(c, u"FixedPositionFlag", flag, ctx) == eSerializerSuccess)
        b->FixedPositionFlag(flag);
    v = b->ScreenPosition();
    if (GeneralSerializer::GetProperty(c, u"ScreenPosition", &v, ctx) == eSerializerSuccess)
        b->ScreenPosition(v);
    flag = b->LeftHanded();
    if (GeneralSerializer::GetProperty(c, u"LeftHanded", flag, ctx) == eSerializerSuccess)
        b->LeftHanded(flag);
    return eSerializerSuccess;
}

Objects::UString* CameraSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"camera");
    return id;
}

ESerializerState CameraSerializer::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                             SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* camera =
        static_cast<Devices::ARenderCamera*>(object->GetInterface(Devices::ARenderCamera::InterfaceID()));
    if (!camera)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    // A camera may lack either matrix. This default-made one is written in its place, so both keys
    // are always given 16 floats. It must stay in scope until the writes are done, since view and
    // proj may refer to it.
    const Objects::ADevMatrix identity;
    const Objects::ADevMatrix& view = camera->ViewMatrix() ? camera->ViewMatrix()->Matrix() : identity;
    const Objects::ADevMatrix& proj =
        camera->ProjectionMatrix() ? camera->ProjectionMatrix()->Matrix() : identity;
    GeneralSerializer::SetProperty(c, u"ViewMatrix", view.Data(), 16, ctx);
    GeneralSerializer::SetProperty(c, u"ProjectionMatrix", proj.Data(), 16, ctx);
    GeneralSerializer::SetProperty(c, u"TargetDistance", camera->TargetDistance(), ctx);
    return eSerializerSuccess;
}

Objects::IBaseInterface* CameraSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                               SerializationContext& ctx)
{
    // The holders keep both matrices alive while values are read into them and the camera is made.
    Objects::AutoPtr<Objects::SharedMatrix> view(new Objects::SharedMatrix());
    Objects::AutoPtr<Objects::SharedMatrix> proj(new Objects::SharedMatrix());
    float values[16];
    // The matrix is overwritten only after a full read, so a missing key leaves it as its
    // constructor made it. The copy takes the size of the whole array, 16 floats.
    if (GeneralSerializer::GetProperty(container.get(), u"ViewMatrix", values, 16, ctx) == eSerializerSuccess)
        std::memcpy(view->Matrix().Data(), values, sizeof values);
    // The array may still hold the view matrix here. That does no harm, because it is copied into
    // the projection only if this read succeeds.
    if (GeneralSerializer::GetProperty(container.get(), u"ProjectionMatrix", values, 16, ctx) ==
        eSerializerSuccess)
        std::memcpy(proj->Matrix().Data(), values, sizeof values);
    auto* camera = new Devices::ARenderCamera(view.Get(), proj.Get());
    // The distance is set only when it was read; otherwise the camera keeps the one it was
    // constructed with.
    float distance = 0.0f;
    if (GeneralSerializer::GetProperty(container.get(), u"TargetDistance", distance, ctx) ==
        eSerializerSuccess)
        camera->TargetDistance(distance);
    return camera;
}

} // namespace Serialization
} // namespace Vyx
