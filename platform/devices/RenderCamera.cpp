/*
 * Holds a view and a projection matrix as counted references and answers questions about the
 * camera by reading them. Constructors, copy and destructor all go through the two matrix setters,
 * which keeps the reference counting in one place. View and Projection put the identity in place
 * of a null matrix, and the position, direction, clip and perspective queries read through them.
 */
#include "platform/devices/RenderCamera.h"

#include "platform/devices/DrawContext.h"
#include "platform/devices/TransformHelper.h"
#include "platform/objects/SharedMatrix.h"
#include "platform/objects/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* IRenderCamera::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.IRenderCamera");
    return id;
}

void* IRenderCamera::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

ARenderCamera::ARenderCamera()
{
    ViewMatrix(Vyx::Objects::SharedMatrix::Identity());
    ProjectionMatrix(Vyx::Objects::SharedMatrix::Identity());
}

ARenderCamera::ARenderCamera(Vyx::Objects::SharedMatrix* view, Vyx::Objects::SharedMatrix* projection)
{
    ViewMatrix(view);
    ProjectionMatrix(projection);
}

// The copy shares the matrix objects; setting another matrix on one camera leaves the other
// camera's unchanged.
ARenderCamera::ARenderCamera(const ARenderCamera& other) : IRenderCamera(), Vyx::Objects::IClone()
{
    ViewMatrix(other.mView);
    ProjectionMatrix(other.mProj);
}

ARenderCamera::~ARenderCamera()
{
    ViewMatrix(nullptr);
    ProjectionMatrix(nullptr);
}

Vyx::Objects::UString* ARenderCamera::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ARenderCamera");
    return id;
}

void* ARenderCamera::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return IRenderCamera::GetInterface(id);
}

Vyx::Objects::UString* ARenderCamera::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* ARenderCamera::Clone()
{
    return new ARenderCamera(*this);
}

void ARenderCamera::ViewMatrix(Vyx::Objects::SharedMatrix* view)
{
    // The new reference is taken before the old one is released, or setting the matrix already
    // held could destroy it when this camera has the last reference.
    if (view)
        view->AddRef();
    Vyx::Objects::SharedMatrix* old = mView;
    mView = view;
    if (old)
        old->ReleaseRef();
}

void ARenderCamera::ProjectionMatrix(Vyx::Objects::SharedMatrix* projection)
{
    if (projection)
        projection->AddRef();
    Vyx::Objects::SharedMatrix* old = mProj;
    mProj = projection;
    if (old)
        old->ReleaseRef();
}

const Vyx::Objects::ADevMatrix& ARenderCamera::View() const
{
    return (mView ? mView : Vyx::Objects::SharedMatrix::Identity())->Matrix();
}

const Vyx::Objects::ADevMatrix& ARenderCamera::Projection() const
{
    return (mProj ? mProj : Vyx::Objects::SharedMatrix::Identity())->Matrix();
}

void ARenderCamera::Activate(ADrawContext& context) const
{
    context.ViewMatrix(mView);
    context.ProjMatrix(mProj);
}

bool ARenderCamera::IsPerspective() const
{
    // With row vectors this element carries view z into w: nonzero makes the divide depend on
    // depth, while an orthographic projection has 0 here.
    return Projection()(2, 3) != 0.0f;
}

vec3<float> ARenderCamera::Position() const
{
    // The inverted view maps camera space to the world, so its last row is the camera's place: a
    // view that only shifts by (0, 0, 5) gives (0, 0, -5).
    const Vyx::Objects::ADevMatrix inv = Vyx::Objects::ADevMatrix::Invert(View());
    return {inv(3, 0), inv(3, 1), inv(3, 2)};
}

vec3<float> ARenderCamera::Direction() const
{
    // Row 2 is the camera's +z axis in the world; it is not normalized here.
    const Vyx::Objects::ADevMatrix inv = Vyx::Objects::ADevMatrix::Invert(View());
    return {inv(2, 0), inv(2, 1), inv(2, 2)};
}

float ARenderCamera::NearClip() const
{
    return Vyx::Utilities::TransformHelper::GetNearFarFromProjection(Projection()).x;
}

float ARenderCamera::FarClip() const
{
    return Vyx::Utilities::TransformHelper::GetNearFarFromProjection(Projection()).y;
}

} // namespace Vyx::Devices
