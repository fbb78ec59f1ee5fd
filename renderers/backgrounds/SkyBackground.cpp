/*
 * Draws an environment map on a mesh around the viewer, using a camera derived from the scene's.
 * Each run copies the inputs into members, lets PrepareCamera refresh the sky camera and
 * PrepareResource choose technique, map and mesh, and then writes the outputs. The sky node links
 * runs together: the published list holds it, so a later run only swaps or edits the item on that
 * node. Inputs and outputs are addressed by index, so the order in which the constructor adds them
 * must match the numbers used in Run and in the kind table.
 */
#include "renderers/backgrounds/SkyBackground.h"

#include "pipeline/lists/ARenderList.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/objects/geometry/surfaces/Sphere.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;

namespace
{
// Ties a kind to the technique that draws it and to the index of the output that receives its map.
struct KindRow
{
    const char16_t* technique;
    int output;
};
// Indexed by EKind, so the rows must stay in the enum's order. The output numbers differ from the
// row numbers because the constructor adds the cube map output first: eCube is row 2 but output 1.
constexpr KindRow kKinds[SkyBackground::eKindCount] = {
    {u"RenderSkySphere", 2}, {u"RenderSkyLatLong", 3}, {u"RenderSkyCube", 1}};

// Maps the script's type number to a slot. Types 4, 5 and 6 share the cube slot; a number without
// a case, such as 2, gives -1, which PrepareResource takes as "change nothing".
int KindOf(int type)
{
    switch (type)
    {
    case 1:
        return SkyBackground::eSphere;
    case 3:
        return SkyBackground::eLatLong;
    case 4:
    case 5:
    case 6:
        return SkyBackground::eCube;
    default:
        return -1;
    }
}

// Appends one input, with its default set before the fragment's list receives it. A failed
// allocation adds nothing, and the inputs after it would then move down by one index.
template <class Set> void AddInput(Devices::AFragment& f, const char16_t* name, int type, const Set& setDefault)
{
    Objects::AutoPtr<Devices::InParameter> p = new (std::nothrow) Devices::InParameter(&f, Objects::Intern(name), type);
    if (!p)
        return;
    setDefault(*p);
    f.Inputs().Add(p.Get());
}

void AddOutput(Devices::AFragment& f, const char16_t* name, int type)
{
    Objects::AutoPtr<Devices::OutParameter> p = new (std::nothrow) Devices::OutParameter(&f, Objects::Intern(name), type);
    if (p)
        f.Outputs().Add(p.Get());
}

// Turns filled builders into a triangle-list mesh, or returns null when either buffer cannot be
// made. The caller has to take the new mesh into an AutoPtr.
Devices::SimpleMesh* Finish(Devices::AVirtualDevice& device, Devices::VertexBufferBuilder& vb,
                            Devices::IndexBufferBuilder& ib)
{
    Objects::AutoPtr<Devices::AVertexBuffer> v = vb.ToVertexBuffer(&device, 0, 3, 2, true);
    Objects::AutoPtr<Devices::AIndexBuffer> i = ib.ToIndexBuffer(&device, false, 0, 3, 2, true);
    if (!v || !i)
        return nullptr;
    return new (std::nothrow) Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, v.Get(), i.Get());
}

// Builds twelve triangles over eight shared corners. Each normal equals its corner's position, so
// it points away from the centre and is not of unit length; indices 0, 1, 2, for example, form
// half of the face at x = 1.
Devices::SimpleMesh* CreateCubeMesh(Devices::AVirtualDevice& device)
{
    static const float corners[8][3] = {{1, 1, 1},  {1, -1, 1},  {1, 1, -1},  {1, -1, -1},
                                        {-1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {-1, -1, -1}};
    static const uint32_t indices[36] = {0, 1, 2, 1, 3, 2, 5, 4, 7, 7, 4, 6, 4, 0, 6, 6, 0, 2,
                                         1, 5, 3, 3, 5, 7, 4, 5, 0, 0, 5, 1, 2, 3, 6, 6, 3, 7};
    Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFNormal));
    for (const auto& c : corners)
    {
        const int v = vb.AddPosition(c[0], c[1], c[2]);
        vb.SetNormal(v, c[0], c[1], c[2]);
    }
    Devices::IndexBufferBuilder ib(36);
    ib.AddIndices(36, indices, 0);
    return Finish(device, vb, ib);
}

Devices::SimpleMesh* CreateSphereMesh(Devices::AVirtualDevice& device)
{
    Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFNormal));
    Devices::IndexBufferBuilder ib(64);
    // Radius 1 around the origin: the size and orientation come later from the item's world
    // matrix, so one mesh serves every scale.
    Objects::Sphere<float> sphere(vec3<float>{0, 0, 0}, 1.0f);
    if (!sphere.GetSamplePoints(&vb, &ib, 30, 30, vec3<double>{0, 0, 0}, true))
        return nullptr;
    return Finish(device, vb, ib);
}
} // namespace

// The defaults are taken from the member initialisers, so inputs and members start out equal. The
// lambdas capture this but are called only inside AddInput, while the object is alive.
SkyBackground::SkyBackground()
{
    Name(Objects::Intern(u"VE_SkyBackground"));
    AddInput(*this, u"skyBackgroundTexturePath", AParameter::eString, [](AParameter& p) { p.AsString(u""); });
    AddInput(*this, u"skyBackgroundType", AParameter::eInt, [](AParameter& p) { p.AsInt(6); });
    AddInput(*this, u"camera", AParameter::eCamera, [](AParameter&) {});
    AddInput(*this, u"skyBackgroundSkyCameraChanges", AParameter::eBool,
             [this](AParameter& p) { p.AsBool(mSkyCameraChanges); });
    AddInput(*this, u"skyBackgroundLeftHandedSkyCamera", AParameter::eBool,
             [this](AParameter& p) { p.AsBool(mLeftHandedSkyCamera); });
    AddInput(*this, u"skyBackgroundRotationMatrix", AParameter::eMatrix,
             [this](AParameter& p) { p.AsMatrix(mRotationMatrix.Data()); });
    AddInput(*this, u"skyBackgroundScale", AParameter::eFloat, [this](AParameter& p) { p.AsFloat(mScale); });
    AddInput(*this, u"skyBackgroundCameraCentered", AParameter::eBool,
             [this](AParameter& p) { p.AsBool(mCameraCentered); });
    AddInput(*this, u"skyBackgroundCustomizedCamera", AParameter::eBool,
             [this](AParameter& p) { p.AsBool(mCustomizedCamera); });
    AddOutput(*this, u"skyBackgroundWorld", AParameter::eWorld);
    AddOutput(*this, u"skyBackgroundCubeMap", AParameter::eTextureCube);
    AddOutput(*this, u"skyBackgroundSphereMap", AParameter::eTexture);
    AddOutput(*this, u"skyBackgroundLatLongMap", AParameter::eTexture);
    AddOutput(*this, u"skyBackgroundTechnique", AParameter::eString);
    AddOutput(*this, u"skyBackgroundSkyCamera", AParameter::eCamera);
    AddOutput(*this, u"skyBackgroundWorldMatrix", AParameter::eMatrix);
}

// A copy starts with the customized-camera setting clear; the next run reads
// it from the input again.
SkyBackground::SkyBackground(const SkyBackground& other)
    : AProcFragment(other), mCubeItem(other.mCubeItem), mSphereItem(other.mSphereItem), mSkyNode(other.mSkyNode),
      mTechnique(other.mTechnique), mSkyCamera(other.mSkyCamera), mSkyCameraChanges(other.mSkyCameraChanges),
      mLeftHandedSkyCamera(other.mLeftHandedSkyCamera), mRotationMatrix(other.mRotationMatrix), mScale(other.mScale),
      mCameraCentered(other.mCameraCentered), mCustomizedCamera(false)
{
    // Map and path are copied as a pair, so a copy whose path input is unchanged does not load a
    // map again that its source already had.
    for (int k = 0; k < eKindCount; ++k)
    {
        mMaps[k] = other.mMaps[k];
        mMapPaths[k] = other.mMapPaths[k];
    }
}

SkyBackground::~SkyBackground() = default;

bool SkyBackground::Run(void* interpreter)
{
    auto* running = static_cast<ScriptInterpreter*>(interpreter);
    Devices::ADrawContext* context = running ? running->DrawContext() : nullptr;
    Devices::AVirtualDevice* device = context ? context->VirtualDevice() : nullptr;
    if (!device)
        return true;
    AParameter* pathIn = EffectiveInput(0);
    const Objects::KString path(pathIn ? pathIn->AsString() : u"");
    AParameter* typeIn = EffectiveInput(1);
    const int type = typeIn ? typeIn->AsInt() : 6;
    Devices::IRenderCamera* camera = nullptr;
    // An input holding a camera array supplies its first element; otherwise its single camera is
    // used.
    if (AParameter* cameraIn = EffectiveInput(2))
        camera = cameraIn->ArraySize() > 0 ? cameraIn->AsCameraArray(0) : cameraIn->AsCamera();
    // The callers pass the member itself as fallback, so a missing input keeps the value of the
    // last run.
    const auto flag = [this](int i, bool fallback) {
        AParameter* p = EffectiveInput(i);
        return p ? p->AsBool() : fallback;
    };
    mSkyCameraChanges = flag(3, mSkyCameraChanges);
    mLeftHandedSkyCamera = flag(4, mLeftHandedSkyCamera);
    if (AParameter* rotation = EffectiveInput(5))
        if (const float* rows = rotation->AsMatrix())
            for (int i = 0; i < 16; ++i)
                mRotationMatrix.Data()[i] = rows[i];
    if (AParameter* scale = EffectiveInput(6))
        mScale = scale->AsFloat();
    mCameraCentered = flag(7, mCameraCentered);
    mCustomizedCamera = flag(8, mCustomizedCamera);

    AParameter* worldOut = Output(0);
    // A world already in the output is published again as it stands. It needs no rebuilding,
    // because changes reach it through the sky node.
    Objects::AutoPtr<Objects::IWorld> world = worldOut ? worldOut->AsWorld() : nullptr;
    PrepareCamera(camera);
    PrepareResource(*device, type, path);
    if (!world && mSkyNode)
    {
        Objects::AutoPtr<ARenderList> list = Objects::MakeShared<ARenderList>(nullptr, false);
        if (list)
        {
            list->Add(mSkyNode.Get());
            world = list.Get();
        }
    }
    if (worldOut)
        worldOut->AsWorld(world.Get());
    // All three slots are published, not just the selected one: a map loaded for another kind in
    // an earlier run stays available, and a slot never filled gives null.
    for (int k = 0; k < eKindCount; ++k)
        if (AParameter* out = Output(kKinds[k].output))
            out->AsTexture(mMaps[k].Get());
    if (AParameter* out = Output(4))
        out->AsString(mTechnique.TextData());
    if (AParameter* out = Output(5))
        out->AsCamera(mSkyCamera.Get());
    // The camera's world matrix is the inverse of its view matrix; for an eye at (5, 0, 0) it
    // therefore carries the translation (5, 0, 0).
    if (AParameter* out = Output(6); out && mSkyCamera)
    {
        Objects::ADevMatrix worldMatrix;
        if (Objects::SharedMatrix* view = mSkyCamera->ViewMatrix())
            worldMatrix = Objects::ADevMatrix::Invert(view->Matrix());
        out->AsMatrix(worldMatrix.Data());
        out->MarkSet();
    }
    return true;
}

// Creates the sky camera once and afterwards edits it in place. The cast is needed because the
// matrices, position and direction are read through ARenderCamera.
void SkyBackground::PrepareCamera(Devices::IRenderCamera* camera)
{
    if (!mSkyCamera)
        mSkyCamera = Objects::MakeShared<Devices::ARenderCamera>();
    auto* scene = camera ? dynamic_cast<Devices::ARenderCamera*>(camera) : nullptr;
    // Without a scene camera the sky keeps the view of the last run.
    if (!mSkyCamera || !scene)
        return;
    // A customized camera follows the scene camera exactly, so the handedness, centring and
    // camera-changes settings have no effect here. The matrices are copied into new objects, which
    // keeps the two cameras from sharing one.
    if (mCustomizedCamera)
    {
        if (scene->ProjectionMatrix())
            mSkyCamera->ProjectionMatrix(new Objects::SharedMatrix(scene->ProjectionMatrix()->Matrix()));
        if (scene->ViewMatrix())
            mSkyCamera->ViewMatrix(new Objects::SharedMatrix(scene->ViewMatrix()->Matrix()));
        return;
    }
    // 0.7853982 is a quarter of pi, a field of view of 45 degrees whatever the scene camera uses;
    // only the aspect ratio is taken from the scene.
    mSkyCamera->ProjectionMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::ComputeFOVProjection(
        0.7853982f, scene->AspectRatio(), 0.01f, 100.0f, mLeftHandedSkyCamera)));
    // Stopping here freezes the view while the projection above still follows changes of aspect
    // ratio.
    if (!mSkyCameraChanges)
        return;
    // With the eye at the origin the scene camera's movement is dropped and only its turning
    // counts: at (0, 0, 0) or (50, 0, 0) the sky looks the same, as if infinitely far away.
    const vec3<float> eye = mCameraCentered ? vec3<float>{0, 0, 0} : scene->Position();
    mSkyCamera->ViewMatrix(
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeViewMatrix(eye, scene->Direction(), scene->Up())));
}

void SkyBackground::PrepareResource(Devices::AVirtualDevice& device, int type, const Objects::KString& path)
{
    if (!mSkyNode)
        mSkyNode = Objects::MakeShared<GeometryNode>();
    const int kind = KindOf(type);
    // The node is created before this test, so even an unknown type lets Run publish a world.
    // Technique, maps and the node's item stay as the last valid type left them.
    if (kind < 0 || !mSkyNode)
        return;
    mTechnique = kKinds[kind].technique;
    // Each slot keeps the path it was loaded from: a kind never shows a map
    // another kind loaded from an older path.
    if (!mMaps[kind] || !(path == mMapPaths[kind]))
    {
        // The old map is dropped before loading, so a failure cannot leave it paired with the new
        // path. The empty slot also makes the next run of this kind try again.
        mMapPaths[kind] = path;
        mMaps[kind] = nullptr;
        Devices::ARenderTexture* texture = nullptr;
        // A map that cannot be loaded is published as null, never as an
        // instance over nothing.
        if (Devices::AcquireEnvironmentMap(texture, &device, path.TextData(), type) == 0 && texture)
            mMaps[kind] = Objects::MakeShared<Devices::TextureInstance>(texture);
    }
    // Sphere and latitude-longitude maps share one sphere item; they differ only in technique and
    // map.
    Objects::AutoPtr<Devices::RenderItem>& item = kind == eCube ? mCubeItem : mSphereItem;
    if (!item)
    {
        Objects::AutoPtr<Devices::SimpleMesh> mesh = kind == eCube ? CreateCubeMesh(device) : CreateSphereMesh(device);
        if (mesh)
            item = Objects::MakeShared<Devices::RenderItem>(nullptr, mesh.Get());
    }
    if (!item)
        return;
    // Done on every run, as scale and rotation may have changed even when the item has not.
    UpdateItem(*item);
    mSkyNode->RenderItem(item.Get());
}

void SkyBackground::UpdateItem(Devices::RenderItem& item) const
{
    Objects::ADevMatrix scale;
    scale.M11(mScale);
    scale.M22(mScale);
    scale.M33(mScale);
    Objects::AutoPtr<Objects::SharedMatrix> world = Objects::MakeShared<Objects::SharedMatrix>();
    if (!world)
        return;
    // The scale is uniform, so the order of the two factors does not affect the rotation part. A
    // scale of 2 gives the unit sphere a radius of 2.
    world->SetMultiply(scale, mRotationMatrix);
    item.IgnoreParentTransform(true);
    item.WorldMatrix(world.Get());
}
} // namespace Graphics
} // namespace Vyx
