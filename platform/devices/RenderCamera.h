#pragma once

#include "foundation/Vector.h"
#include "platform/devices/DevMatrix4.h"
#include "platform/devices/DevicesExport.h"
#include "platform/objects/ObjectModel.h"

namespace Vyx::Devices
{
class ADrawContext;

class VYX_DEVICES_API IRenderCamera : public Vyx::Objects::ARefCounted
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    // Writes the camera's view and projection into a draw context.
    virtual void Activate(ADrawContext& context) const = 0;
};

// A camera of a view matrix and a projection matrix (row vectors, left-handed view
// space looking down +z, projected depth from 0 at the near plane to 1 at the far one).
class VYX_DEVICES_API ARenderCamera : public IRenderCamera, public Vyx::Objects::IClone
{
public:
    ARenderCamera() = default;
    ARenderCamera(const DevMatrix4& view, const DevMatrix4& projection) : mView(view), mProj(projection) {}

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    Vyx::Objects::IClone* Clone() override;

    void Activate(ADrawContext& context) const override;

    const DevMatrix4& ViewMatrix() const { return mView; }
    void ViewMatrix(const DevMatrix4& view) { mView = view; }
    const DevMatrix4& ProjectionMatrix() const { return mProj; }
    void ProjectionMatrix(const DevMatrix4& projection) { mProj = projection; }
    bool IsPerspective() const { return mProj(2, 3) != 0.0f; }
    bool IsLeftHanded() const { return true; }
    vec3<float> Position() const;
    vec3<float> Direction() const;
    // Near and far clip distances recovered from the projection.
    float NearClip() const;
    float FarClip() const;

    // Matrix builders.
    static DevMatrix4 LookAt(const vec3<float>& eye, const vec3<float>& target, const vec3<float>& up);
    static DevMatrix4 Perspective(float fovY, float aspect, float nearClip, float farClip);
    static DevMatrix4 Orthographic(float width, float height, float nearClip, float farClip);

private:
    DevMatrix4 mView;
    DevMatrix4 mProj;
};

} // namespace Vyx::Devices
