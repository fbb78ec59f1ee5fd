/*
 * Finds what lies under a selection region by rendering each candidate in a colour that encodes an
 * id, then reading those pixels back. SelectObjects drives one query: CheckHWPickStates fits
 * region, camera and targets to the window, RenderPickBuffer runs the agent pipeline and copies
 * the pixels, and CreateHWSelectionResults turns the colours into records and then into hits on
 * the owner's intersection list. The agents share state with the stage through pointers to its
 * members, such as the record grid and the overflow flag. When the first pass raises that flag, a
 * second pass draws record indices instead. In window mode the region is painted over in the
 * background colour, and ids still visible around it are dropped as not fully enclosed.
 */
#include "picking/hardware/HWPickBufferStage.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <set>
#include <utility>

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "picking/hardware/HWPickAgent.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/stages/base/StageArguments.h"
#include "pipeline/stages/base/StageNames.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/MeshSupplement.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/LineMappings.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/system/TargetCache.h"

namespace Vyx
{
namespace Graphics
{
using namespace Devices;
namespace Names = StageNames;

namespace
{
// Agent and parameter lookups in this stage go by interned strings, so names are built here rather
// than passed as raw text.
Objects::UString* Name(const wchar* text)
{
    return Objects::Intern(text);
}
Objects::UString* SelectionContextName()
{
    static Objects::UString* const name = Name(u"Selection Context");
    return name;
}
Objects::UString* SelectionStateName()
{
    static Objects::UString* const name = Name(u"Vyx::Graphics::SelectionState");
    return name;
}
// Bit of the context's intersectionPoint. When it is set, SelectObjects stops after the pick
// buffer is rendered and adds no hits to the list.
constexpr int kBufferOnlyBit = 0x20;
} // namespace

const wchar* HWPickBufferStage::MappableSurfaceMessage()
{
    return u"Fail to get the mappable surface.";
}

HWPickBufferStage::HWPickBufferStage(IStage* owner, AVirtualDevice* device) : BaseStage(device), mOwner(owner)
{
}

HWPickBufferStage::~HWPickBufferStage()
{
    mGrid.reset();
    mOwner = nullptr;
    ReleaseTargets();
    mPickBuffer.reset();
    ClearRegionCopy();
}

// The two targets are dropped together, because CheckHWPickStates takes an existing mPickTarget as
// proof that the pair is ready for use.
void HWPickBufferStage::ReleaseTargets()
{
    if (mPickTarget.Get())
        mPickTarget->Release();
    if (mDepthTarget.Get())
        mDepthTarget->Release();
    mPickTarget = nullptr;
    mDepthTarget = nullptr;
}

// mRegion may point at the copy this stage holds, so it is cleared first; otherwise it would
// outlive the object it refers to.
void HWPickBufferStage::ClearRegionCopy()
{
    if (mRegion == mRegionCopy.Get())
        mRegion = nullptr;
    mRegionCopy = nullptr;
}

void HWPickBufferStage::InitializeParameterSets()
{
    BaseStage::InitializeParameterSets();
    StageNameProperty(u"HWPickBufferStage");
}

// InterpretParameters later finds most of these agents by the same names to hand them their
// inputs. Without HWPickAgent it returns false and RunInternal skips the traversal.
void HWPickBufferStage::InitializePipeline()
{
    SetAgentNames({Name(u"HWSelectionFilterAgent"), Name(u"RealizeBoxAgent"), Name(u"RegionCullingAgent"),
                   Name(u"SelectionLODAgent"), Name(u"SwapAgent"), Name(u"HWLineStyleAgent"),
                   Name(u"HWPickAgent")});
    UpdatePipelineAndClear();
}

// The list belongs to the owner stage's arguments, not to this stage. The result is null without
// an owner or without the parameter, and CreateHitRecords then produces nothing.
IIntersectionList* HWPickBufferStage::IntersectionList() const
{
    if (!mOwner)
        return nullptr;
    static Objects::UString* const name = Name(u"Intersection List");
    AParameter* p = mOwner->Arguments()[name];
    return p ? static_cast<IIntersectionList*>(p->AsPointer()) : nullptr;
}

// Returns the mode that was active, so a caller restores it by passing the result back in. Without
// a device it returns its own argument, and the later restoring call does nothing either.
EFillMode HWPickBufferStage::ChangeFillMode(EFillMode mode)
{
    AVirtualDevice* device = Context() ? Context()->VirtualDevice() : nullptr;
    if (!device)
        return mode;
    ARasterizerState state = device->RasterizerState();
    const EFillMode previous = state.fillMode;
    state.fillMode = mode;
    device->SetRasterizerState(state);
    return previous;
}

// Works like ChangeFillMode: it copies the whole rasterizer state and alters one field, so the
// other settings survive.
ECull HWPickBufferStage::ChangeCullMode(ECull mode)
{
    AVirtualDevice* device = Context() ? Context()->VirtualDevice() : nullptr;
    if (!device)
        return mode;
    ARasterizerState state = device->RasterizerState();
    const ECull previous = state.cullMode;
    state.cullMode = mode;
    device->SetRasterizerState(state);
    return previous;
}

// Stores the camera and also writes it to the stage's camera argument, which the passes read. That
// argument can be an array, in which case slot 0 is replaced.
void HWPickBufferStage::SetPickCamera(IRenderCamera* camera)
{
    mPickCamera = camera;
    AParameter* p = Arguments()[Names::Camera()];
    if (!p)
        return;
    if (p->ArraySize() > 0)
        p->AsCameraArray(0, camera);
    else
        p->AsCamera(camera);
}

// Runs one complete query. The region and context are kept as plain members for the duration, so
// both must stay alive until the call returns.
void HWPickBufferStage::SelectObjects(ISelectionRegion* region, SelectionContext* context)
{
    mRegion = region;
    mContext = context;
    // ClearRegionCopy nulls mRegion when it points at the previous copy, so the caller's region
    // has to be assigned again after it.
    ClearRegionCopy();
    mRegion = region;
    // The caller's camera is given back after the query, whatever the pick
    // camera became.
    mCallerCamera = StageArguments::ArgumentCamera(*this);
    // The return value is not used, since it is also false when suitable targets already exist.
    // The targets themselves are tested instead.
    CheckHWPickStates();
    if (mPickTarget.Get() && mDepthTarget.Get() && mContext)
    {
        RenderPickBuffer();
        const bool bufferOnly = (mContext->intersectionPoint & kBufferOnlyBit) != 0;
        // An empty grid means the traversal recorded nothing, so there are no colours worth
        // decoding.
        if (!bufferOnly && mGrid && mGrid->Count() > 0)
            CreateHWSelectionResults();
    }
    // UpdateRegionBoxAndCamera may have put an adjusted clone into the camera argument. The
    // caller's camera goes back before the references are dropped.
    SetPickCamera(mCallerCamera.Get());
    mPickCamera = nullptr;
    mCallerCamera = nullptr;
    // InterpretParameters put the region, possibly this stage's own copy, on the draw context; it
    // must not stay there after the query.
    if (ADrawContext* dc = Context())
        dc->SelectionRegion(nullptr);
}

// Prepares a query: resets the per-query flags, brings the region inside the window and makes sure
// both targets match the window size. It returns true only when it has just acquired a new pair of
// targets.
bool HWPickBufferStage::CheckHWPickStates()
{
    auto* region2D =
        mRegion ? static_cast<ISelectionRegion2D*>(mRegion->GetInterface(ISelectionRegion2D::InterfaceID()))
                : nullptr;
    ADrawContext* dc = Context();
    if (!region2D || !dc || !mContext)
        return false;
    IRenderCamera* camera = mCallerCamera.Get();
    mPickCamera = camera;
    if (camera)
        camera->Activate(*dc);
    if (dc->SceneFilter() == 3)
        dc->SceneFilter(Objects::eSceneFilterOriginal);
    // The region is initialized with the caller's camera active, before any adjusted pick camera
    // replaces it. InterpretParameters initializes a moved copy again later.
    mRegion->Initialize(*dc, *mContext);
    const vec2<float> window = region2D->WindowSize();
    const int W = static_cast<int>(window.x), H = static_cast<int>(window.y);

    // These flags and the remove list carry results between the passes of one query, so leftovers
    // from the previous query must go before rendering starts.
    mOverflow = false;
    mSecondPass = false;
    mLineStyle = false;
    mRemoveList.clear();

    // The region type carries more than the kind, so it is masked before being compared.
    const int kind = mRegion->RegionType() & kRegionKindMask;
    switch (kind)
    {
    case eRegionRectangle:
    {
        auto* rectangle =
            static_cast<RectangleRegion*>(mRegion->GetInterface(RectangleRegion::InterfaceID()));
        if (!rectangle)
            break;
        vec2<float> lo, hi;
        rectangle->BoundingBox(lo, hi);
        const bool moved = UpdateRegionBoxAndCamera(lo, hi, window);
        // Later reads use the pick-target position: a copy of the caller's
        // rectangle holds the box.
        Objects::AutoPtr<RectangleRegion> copy(new (std::nothrow) RectangleRegion(*rectangle));
        if (copy.Get())
        {
            // A rectangle that already fits is copied unchanged. Otherwise the copy takes the box
            // position.
            if (moved)
            {
                // mBox ends are exclusive while a rectangle includes its last pixel, hence the
                // minus one. In a 100 pixel wide window, columns 90 to 110 become a box from 79 to
                // 100, and the copy spans 79 to 99.
                copy->Min({static_cast<float>(mBox.x0), static_cast<float>(mBox.y0)});
                copy->Max({static_cast<float>(mBox.x1 - 1), static_cast<float>(mBox.y1 - 1)});
            }
            mRegionCopy = copy.Get();
            mRegion = copy.Get();
        }
        break;
    }
    case eRegionPoint:
    {
        auto* point = static_cast<PointRegion*>(mRegion->GetInterface(PointRegion::InterfaceID()));
        if (!point)
            break;
        const vec2<float> p = point->WindowPoint();
        // Using one pixel for both corners gives a box one pixel wide and high, because the box
        // end is exclusive: the point (12.7, 5.2) yields columns 12 to 13 and rows 5 to 6.
        const vec2<float> pixel{std::floor(p.x), std::floor(p.y)};
        // A point outside the window moves the pick camera as a rectangle does,
        // so that the pixel read is the one under the point.
        UpdateRegionBoxAndCamera(pixel, pixel, window);
        break;
    }
    case eRegionPolygon:
    case eRegionPolyline:
    case eRegionCircle:
    case eRegionLasso:
    {
        vec2<float> lo, hi;
        region2D->BoundingBox(lo, hi);
        // The pixel box as it was before any move. The copy's points are shifted relative to it,
        // so it is floored in the same way as in UpdateRegionBoxAndCamera.
        const Box before{static_cast<int>(std::floor(lo.x)), static_cast<int>(std::floor(lo.y)),
                         static_cast<int>(std::floor(hi.x)), static_cast<int>(std::floor(hi.y))};
        // A region that fits the window needs no copy, and mRegion remains the caller's object.
        if (!UpdateRegionBoxAndCamera(lo, hi, window))
            break;
        // The region is read through a copy moved (and squeezed) as the pick
        // camera was.
        const int bw = before.x1 - before.x0 + 1, bh = before.y1 - before.y0 + 1;
        const bool squeezeX = bw > W, squeezeY = bh > H;
        // Applies to one point the same change the pick camera applies to the scene. With W = 100,
        // columns 90 to 110 shift left by 110 - 100 + 1 = 11, so 90 lands on 79. Columns -50 to
        // 149 are 200 wide and are halved, so 50 becomes (50 + 50) * 100 / 200 = 50.
        auto move = [&](vec2<float> v)
        {
            float x = v.x, y = v.y;
            if (squeezeX)
                x = (x - before.x0) * static_cast<float>(W) / static_cast<float>(bw);
            else if (before.x0 < 0)
                x -= before.x0;
            else if (before.x1 >= W)
                x -= before.x1 - W + 1;
            if (squeezeY)
                y = (y - before.y0) * static_cast<float>(H) / static_cast<float>(bh);
            else if (before.y0 < 0)
                y -= before.y0;
            else if (before.y1 >= H)
                y -= before.y1 - H + 1;
            // Fractional coordinates can end up slightly beyond the last pixel position after the
            // move, so they are held within 0 and the last column or row.
            return vec2<float>{std::clamp(x, 0.0f, static_cast<float>(W - 1)),
                               std::clamp(y, 0.0f, static_cast<float>(H - 1))};
        };
        Objects::AutoPtr<ISelectionRegion2D> copy;
        if (kind == eRegionCircle)
        {
            auto* circle = static_cast<CircleRegion*>(mRegion->GetInterface(CircleRegion::InterfaceID()));
            if (!circle)
                break;
            // A circle has a single radius, so unequal squeezing cannot be reproduced. The smaller
            // of the two factors is used, which keeps the radius within the tighter axis.
            const float scale = std::min(squeezeX ? static_cast<float>(W) / static_cast<float>(bw) : 1.0f,
                                         squeezeY ? static_cast<float>(H) / static_cast<float>(bh) : 1.0f);
            auto* c = new (std::nothrow) CircleRegion(move(circle->Center()), circle->Radius() * scale);
            copy = c;
        }
        else if (kind == eRegionLasso)
        {
            auto* lasso = static_cast<LassoRegion*>(mRegion->GetInterface(LassoRegion::InterfaceID()));
            auto* c = lasso ? new (std::nothrow) LassoRegion() : nullptr;
            if (c)
                for (const vec2<float>& v : lasso->Vertices())
                    c->AddVertex(move(v));
            copy = c;
        }
        else
        {
            // Polygon and polyline share one class; the constructor flag is true for the polygon
            // kind and false for the polyline.
            auto* polygon = static_cast<PolygonRegion*>(mRegion->GetInterface(PolygonRegion::InterfaceID()));
            auto* c = polygon ? new (std::nothrow) PolygonRegion(kind == eRegionPolygon) : nullptr;
            if (c)
            {
                c->OptionFlag(polygon->OptionFlag());
                for (const vec2<float>& v : polygon->Points())
                    c->AddPoint(move(v));
            }
            copy = c;
        }
        if (copy.Get())
        {
            // The copy was built from points alone, so the window size and view-projection matrix
            // are carried over separately.
            copy->WindowSize(window);
            copy->ViewProjMatrix(region2D->ViewProjMatrix());
            // mRegionCopy holds the object while mRegion merely points at it. InterpretParameters
            // compares the two to recognise a moved region.
            mRegionCopy = copy.Get();
            mRegion = copy.Get();
        }
        break;
    }
    default:
        break;
    }

    AVirtualDevice* device = dc->VirtualDevice();
    if (!device)
        return false;
    TargetCache& targets = device->Caches().Targets();
    // Targets are reused between queries as long as the window size is unchanged.
    if (mPickTarget.Get() && (mPickTarget->Width() != W || mPickTarget->Height() != H))
        ReleaseTargets();
    if (mPickTarget.Get())
        return false;
    mPickTarget = targets.AcquireTarget(W, H, Objects::EFORMAT_B8G8R8A8_UNORM, 1, 0);
    if (mDepthTarget.Get())
        mDepthTarget->Release();
    mDepthTarget = nullptr;
    if (mPickTarget.Get())
        mDepthTarget = targets.AcquireTarget(W, H, Objects::EFORMAT_D24_UNORM_S8_UINT, 1, 0);
    // Either both targets exist or neither does: if one cannot be acquired the other is released,
    // and SelectObjects then skips rendering.
    if (!mPickTarget.Get() || !mDepthTarget.Get())
    {
        ReleaseTargets();
        return false;
    }
    return true;
}

// Computes mBox, the pixel rectangle to read, for a region given by its inclusive corner pixels.
// If the region leaves the window, the box is moved or shrunk to fit and the pick camera is
// changed to show that area there. Returns whether this happened.
bool HWPickBufferStage::UpdateRegionBoxAndCamera(vec2<float> min, vec2<float> max, vec2<float> windowSize)
{
    const int W = static_cast<int>(windowSize.x), H = static_cast<int>(windowSize.y);
    int x0 = static_cast<int>(std::floor(min.x)), y0 = static_cast<int>(std::floor(min.y));
    int x1 = static_cast<int>(std::floor(max.x)), y1 = static_cast<int>(std::floor(max.y));
    // These are spans between the first and last pixel, so the pixel count is one more: columns 90
    // to 110 give w = 20 for 21 columns.
    const int w = x1 - x0, h = y1 - y0;
    bool moved = false;
    if (!(x0 >= 0 && x1 < W && y0 >= 0 && y1 < H) && W > 0 && H > 0)
    {
        moved = true;
        // Normalized device coordinates of the region's outer pixel edges: the
        // far edge of the last pixel is its position plus one.
        auto ndcX = [&](int x) { return 2.0 * x / W - 1.0; };
        auto ndcY = [&](int y) { return 1.0 - 2.0 * y / H; };
        const double nx0 = ndcX(x0), nx1 = ndcX(x1 + 1);
        const double ny0 = ndcY(y1 + 1), ny1 = ndcY(y0);
        // Centre and size, in normalized device coordinates, of the area the pick camera should
        // show. The defaults, centre 0 and size 2, are the caller's full view.
        double sx = 2.0, sy = 2.0, cx = 0.0, cy = 0.0;
        // More columns than the window holds: the whole span is squeezed into it. With W = 100,
        // columns -50 to 149 give edges -2 and 2, so sx = 4 and the scene is drawn at half width.
        if (w + 1 > W)
        {
            sx = nx1 - nx0;
            cx = nx0 + sx / 2.0;
            x0 = 0;
            x1 = W - 1;
        }
        else if (x0 < 0)
        {
            // Sticks out on the left: the view slides until the region's left edge meets the
            // window's. With W = 100, columns -10 to 20 give nx0 = -1.2 and cx = -0.2, and the box
            // becomes 0 to 30.
            cx = nx0 + 1.0;
            x1 = w;
            x0 = 0;
        }
        else if (x1 >= W)
        {
            // Sticks out on the right: the right edges are aligned. With W = 100, columns 90 to
            // 110 give nx1 = 1.22 and cx = 0.22, and the box becomes 79 to 99.
            cx = nx1 - 1.0;
            x0 = W - 1 - w;
            x1 = W - 1;
        }
        // The same three cases for rows. Pixel rows count downward while device y points up, so
        // ny1 belongs to the top row and the signs of the two shifts are swapped.
        if (h + 1 > H)
        {
            sy = ny1 - ny0;
            cy = ny0 + sy / 2.0;
            y0 = 0;
            y1 = H - 1;
        }
        else if (y0 < 0)
        {
            cy = ny1 - 1.0;
            y1 = h;
            y0 = 0;
        }
        else if (y1 >= H)
        {
            cy = ny0 + 1.0;
            y0 = H - 1 - h;
            y1 = H - 1;
        }
        IRenderCamera* camera = mCallerCamera.Get();
        auto* render = camera
                           ? static_cast<ARenderCamera*>(camera->GetInterface(ARenderCamera::InterfaceID()))
                           : nullptr;
        if (render && render->ProjectionMatrix())
        {
            // Maps the wanted area onto the full -1 to 1 range: scale by 2 / size, then shift by
            // the scaled centre. The shift sits in the fourth row, so it is multiplied by clip w
            // and survives the perspective divide. For cx = -0.2 and sx = 2 it is 0.2, which takes
            // an edge at -1.2 to -1.
            Objects::ADevMatrix fit;
            fit.M11(static_cast<float>(2.0 / sx));
            fit.M22(static_cast<float>(2.0 / sy));
            fit.M41(static_cast<float>(-2.0 * cx / sx));
            fit.M42(static_cast<float>(-2.0 * cy / sy));
            // The projection is changed on a clone, so the caller's camera keeps its own matrix
            // and can be put back after the query.
            auto* copy = static_cast<ARenderCamera*>(render->Clone());
            if (copy)
            {
                Objects::AutoPtr<IRenderCamera> held(copy);
                copy->ProjectionMatrix(new Objects::SharedMatrix(
                    Objects::ADevMatrix::Multiply(render->ProjectionMatrix()->Matrix(), fit)));
                SetPickCamera(copy);
            }
        }
    }
    // The box is half-open and clipped to the window: x1 and y1 are one past the last pixel, so
    // width and height are plain differences.
    mBox.x0 = std::max(x0, 0);
    mBox.y0 = std::max(y0, 0);
    mBox.x1 = std::min(x1, W - 1) + 1;
    mBox.y1 = std::min(y1, H - 1) + 1;
    return moved;
}

// Copies the half-open pixel rectangle of the pick target into bytes as tightly packed rows of
// four bytes per pixel. On failure, including an empty rectangle or lack of memory, bytes is left
// empty, an error is reported and rowPitch keeps its old value.
bool HWPickBufferStage::ReadBack(int x0, int y0, int x1, int y1, std::vector<unsigned char>& bytes,
                                 int& rowPitch)
{
    ADrawContext* dc = Context();
    AVirtualDevice* device = dc ? dc->VirtualDevice() : nullptr;
    const int w = x1 - x0, h = y1 - y0;
    bool ok = device && mPickTarget.Get() && w > 0 && h > 0;
    if (ok)
    {
        try
        {
            bytes.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
        }
        catch (const std::bad_alloc&)
        {
            ok = false;
        }
    }
    if (ok)
        ok = device->ReadPixels(mPickTarget.Get(), x0, y0, w, h, bytes.data(), static_cast<size_t>(w) * 4);
    if (!ok)
    {
        bytes.clear();
        Sys::Error(MappableSurfaceMessage());
        return false;
    }
    rowPitch = w * 4;
    mSlicePitch = static_cast<size_t>(rowPitch) * static_cast<size_t>(h);
    return true;
}

// Fills the targets with ids and copies the box into system memory, with a second pass when the
// first one overflowed. Read failures leave the matching byte pointer null.
void HWPickBufferStage::RenderPickBuffer()
{
    ADrawContext* dc = Context();
    AVirtualDevice* device = dc ? dc->VirtualDevice() : nullptr;
    if (!device)
        return;
    // Ids must cover the inside of faces; a wireframe fill mode left on the device would leave
    // holes that read as background.
    const EFillMode fill = ChangeFillMode(eFillSolid);
    AParameterSet& args = Arguments();
    if (AParameter* p = args[Names::Target()])
        p->AsTarget(mPickTarget.Get());
    if (AParameter* p = args[Names::DepthStencil()])
        p->AsTarget(mDepthTarget.Get());
    // White marks a pixel where nothing was drawn. The same value goes to the pick agent, to the
    // painted region and to the comparison in ExaminePixel, so they have to stay in agreement.
    mBackground = {1.0f, 1.0f, 1.0f, 1.0f};
    if (AParameter* p = args[Names::BackgroundColor()])
        p->AsFloat4(mBackground.x, mBackground.y, mBackground.z, mBackground.w);
    if (AParameter* p = args[Names::ClearDepthBuffer()])
        p->AsBool(true);
    if (AParameter* p = args[Names::ClearColorBuffer()])
        p->AsBool(true);

    device->BeginFrame();
    RunInternal(0.0, nullptr, true);
    device->EndFrame();

    // The read-backs of the previous query go, with the buffer that showed them.
    mPickBuffer.reset();
    mFirstSurface.clear();
    mOverflowSurface.clear();
    mFirstBytes = nullptr;
    mOverflowBytes = nullptr;

    int pitch = 0;
    if (ReadBack(mBox.x0, mBox.y0, mBox.x1, mBox.y1, mFirstSurface, pitch))
    {
        mFirstBytes = mFirstSurface.data();
        mRowPitch = pitch;
    }
    // The pick agent sets mOverflow through the pointer it was given during the first pass. The
    // first surface has already been copied out, so the targets can be cleared and drawn again.
    if (mOverflow)
    {
        // Has to be set before RunInternal, as the agent reads it through its pointer while
        // drawing.
        mSecondPass = true;
        device->BeginFrame();
        RunInternal(0.0, nullptr, true);
        device->EndFrame();
        if (ReadBack(mBox.x0, mBox.y0, mBox.x1, mBox.y1, mOverflowSurface, pitch))
        {
            mOverflowBytes = mOverflowSurface.data();
            mRowPitch = pitch;
        }
    }
    // Both surfaces cover the same box in the same format, so one row pitch and one slice pitch
    // describe them both.
    if (mContext && mContext->keepPickBuffer)
        mPickBuffer.reset(new (std::nothrow) HWPickBuffer(
            mFirstBytes, mRowPitch, mSlicePitch, mBox.x1 - mBox.x0, mBox.y1 - mBox.y0, mPickTarget->Format(),
            mDepthTarget.Get(), mOverflowBytes));
    ChangeFillMode(fill);
}

// Runs one pass: binds targets, reads parameters, clears, then traverses the world through the
// pipeline. With draw false it stops after the parameters. It returns true in either case, even
// when the traversal was skipped.
bool HWPickBufferStage::RunInternal(double time, void*, bool draw)
{
    SetTargets();
    const bool ok = InterpretParameters();
    if (!draw)
        return true;
    ClearTargets();
    ADrawContext* dc = Context();
    if (!dc || !dc->VirtualDevice())
        return true;
    dc->FrameTime(time);
    AVirtualDevice* device = dc->VirtualDevice();
    device->BeginDraw();
    APipeline* pipeline = Pipeline();
    if (ok && pipeline)
    {
        Objects::ListOfPUStrings clientStates;
        if (AParameter* p = Arguments()[Names::StateList()])
            for (Objects::UString* name : p->AsUStringArray())
                clientStates.Add(name);
        TraversalState* root = TraversalState::NewTraversalState(&clientStates);
        if (root)
        {
            // The selection state has to be attached before the record is requested below, as that
            // is where the level and the selectable flag are kept.
            root->Attach(SelectionStateName());
            // Nodes are selectable until a filter says otherwise.
            if (NodeState* record = root->SelectionState())
            {
                record->SelectionLevel(mContext ? mContext->level : eLevelObject);
                record->Flags(record->Flags() | NodeState::kSelectable);
            }
            // Ids are handed out in visiting order: the traversal is serial.
            pipeline->MultiThreaded(false);
            pipeline->EnableOccurrencePath(EnableOccurrencePath());
            AParameter* world = Arguments()[Names::World()];
            pipeline->Run(*dc, root, world ? world->AsWorld() : nullptr);
        }
        else
            Sys::Error(u"No root traversal state for a stage's pass.");
    }
    device->EndDraw(false);
    return true;
}

// Runs at the start of each pass and wires the agents to this query. What they get are addresses
// of this stage's members, so their findings are visible here as soon as the traversal ends.
bool HWPickBufferStage::InterpretParameters()
{
    const bool ok = BaseStage::InterpretParameters();
    ADrawContext* dc = Context();
    // A region copy moved into the pick target is seen through the pick
    // camera, now active: the culling agents test boxes in that view.
    if (dc && mContext && mRegion && mRegion == mRegionCopy.Get())
        mRegion->Initialize(*dc, *mContext);
    if (dc)
        dc->SelectionRegion(mRegion);
    // Does nothing for an absent agent or input, so callers need no checks of their own. The input
    // is marked dirty explicitly because the address is often the same as last time although the
    // contents have changed.
    auto setPointer = [](AAgent* agent, Objects::UString* name, void* value)
    {
        if (!agent)
            return;
        if (AParameter* p = agent->Inputs()[name])
        {
            p->AsPointer(value);
            p->IsDirty(true);
        }
    };
    if (AAgent* swap = FindAgent(Name(u"SwapAgent")))
        if (AParameter* p = swap->Inputs()[Name(u"EnableComputeMissingChannel")])
            p->AsBool(false);
    AAgent* lineStyle = FindAgent(Name(u"HWLineStyleAgent"));
    AAgent* pick = FindAgent(Name(u"HWPickAgent"));
    for (AAgent* agent : {FindAgent(Name(u"HWSelectionFilterAgent")), FindAgent(Name(u"RegionCullingAgent")),
                          lineStyle, pick})
        setPointer(agent, SelectionContextName(), mContext);
    if (lineStyle)
    {
        // An inverted box, minimum above maximum, stands for empty. CreateHWSelectionResults
        // ignores it unless it has become a proper box.
        mLineStyleBox = {2e30f, 2e30f, -2e30f, -2e30f};
        setPointer(lineStyle, Name(u"LineStyle Nodes 2D BBox"), &mLineStyleBox);
        setPointer(lineStyle, Name(u"Has Line Style Nodes"), &mLineStyle);
    }
    if (!pick)
        return false;
    setPointer(pick, HWPickAgent::OverflowFlagName(), &mOverflow);
    setPointer(pick, HWPickAgent::SecondPassName(), &mSecondPass);
    if (AParameter* p = pick->Inputs()[HWPickAgent::BackgroundColorName()])
        p->AsFloat4(mBackground.x, mBackground.y, mBackground.z, mBackground.w);
    AParameter* primitive = pick->Inputs()[HWPickAgent::PrimitiveLevelName()];
    // The first pass starts a new record grid and asks for primitive ids. After an overflow the
    // grid is kept, because the ids read from the first surface still refer to its records, and
    // the primitive level is switched off.
    if (!mOverflow)
    {
        mGrid.reset(new (std::nothrow) HWSelectionRecordGrid());
        if (primitive)
            primitive->AsBool(true);
    }
    else if (primitive)
        primitive->AsBool(false);
    // Handed over after the possible reset above; an earlier assignment would leave the agents
    // with the deleted grid.
    setPointer(pick, HWPickAgent::RecordsName(), mGrid.get());
    setPointer(lineStyle, HWPickAgent::RecordsName(), mGrid.get());
    return ok;
}

// Describes the copied surfaces to the reader and collects the distinct colours within the region.
// The source coordinates are those of mBox, since the bytes hold just that part of the target.
void HWPickBufferStage::GetColorsInSelectionRegion(HWColorSet& colours)
{
    HWPickRegionReader::Source s;
    s.pick = mFirstBytes;
    s.overflow = mOverflowBytes;
    s.rowPitch = mRowPitch;
    s.x0 = mBox.x0;
    s.y0 = mBox.y0;
    s.x1 = mBox.x1;
    s.y1 = mBox.y1;
    // In this format blue comes first in memory, so the decoder has to exchange red and blue to
    // get the id back.
    s.swap = mPickTarget.Get() && mPickTarget->Format() == Objects::EFORMAT_B8G8R8A8_UNORM;
    s.overflowMode = mOverflow;
    s.selectionMode = mContext ? mContext->mode : Devices::eSelectCrossing;
    mReader.SetSource(s);
    mReader.Read(mRegion, colours);
}

// Turns colours into hits in three steps: collect the ids in the region, drop those reaching
// outside it in window mode, then map each id to a record and a local id.
void HWPickBufferStage::CreateHWSelectionResults()
{
    HWColorSet colours(199);
    GetColorsInSelectionRegion(colours);
    const int kind = mRegion ? (mRegion->RegionType() & kRegionKindMask) : 0;
    // Window mode asks for items wholly inside, which needs a region with an area; points and
    // polylines are handled as plain crossing queries.
    const bool window =
        mContext && mContext->mode == Devices::eSelectWindow &&
        (kind == eRegionRectangle || kind == eRegionPolygon || kind == eRegionCircle || kind == eRegionLasso);
    if (window)
    {
        // The colours were already collected from the copied bytes, so painting over the target
        // loses nothing that is still needed.
        Objects::AutoPtr<IRenderItem> item(CreateRenderItemForSelectionRegion());
        DrawSelectionRegion(item.Get());
        ADrawContext* dc = Context();
        const int TW = mPickTarget->Width(), TH = mPickTarget->Height();
        // The ring is the box plus a margin of four pixels, clipped to the target. In a 100 pixel
        // wide target, a box from 79 to 100 gives columns 75 to 100.
        int rx0 = std::max(mBox.x0 - 4, 0), ry0 = std::max(mBox.y0 - 4, 0);
        int rx1 = std::min(mBox.x1 + 4, TW), ry1 = std::min(mBox.y1 + 4, TH);
        // Line style nodes can reach further out than the margin, so the ring is widened to the
        // extent their agent reported.
        if (mLineStyleBox.x <= mLineStyleBox.z && mLineStyleBox.y <= mLineStyleBox.w)
        {
            rx0 = std::min(rx0, static_cast<int>(mLineStyleBox.x));
            ry0 = std::min(ry0, static_cast<int>(mLineStyleBox.y));
            rx1 = std::max(rx1, static_cast<int>(mLineStyleBox.z));
            ry1 = std::max(ry1, static_cast<int>(mLineStyleBox.w));
        }
        rx0 = std::clamp(rx0, 0, TW);
        ry0 = std::clamp(ry0, 0, TH);
        rx1 = std::clamp(rx1, 0, TW);
        ry1 = std::clamp(ry1, 0, TH);
        std::vector<unsigned char> ring;
        (void)dc;
        // ExaminePixel translates target positions into offsets in the ring, and needs this origin
        // and the pitch to do so.
        mCopyX0 = rx0;
        mCopyY0 = ry0;
        mCopyX1 = rx1;
        mCopyY1 = ry1;
        if (ReadBack(rx0, ry0, rx1, ry1, ring, mCopyPitch))
            RemoveColorsForIntersectedParts(ring.data(), colours);
        else
        {
            // Without the ring no item is known to lie inside: no window hits.
            colours.Clear();
        }
    }
    // Different colours can lead to the same record and local id; collecting the pairs in a set
    // yields one hit for each.
    HWColorSet records(std::max(colours.Count(), 1));
    HWColorSet::Iterator it(&colours);
    while (it.MoveNext())
    {
        int record = -1, local = 0;
        QueryRecordInfo(it.Current().mKey, it.Current().mValue, record, local);
        if (record == -1)
            continue;
        const HWColorPair pair(record, local);
        if (!records.Contains(pair))
            records.Add(pair, pair);
    }
    CreateHitRecords(records);
}
// Handles one pixel left visible around the region: its id is not fully inside and is removed. The
// previous id is remembered so that a run of equal pixels causes one removal, and background
// pixels do not interrupt the run.
void HWPickBufferStage::ExaminePixel(const unsigned char* pixels, int x, int y, bool swap, int& previous,
                                     int backgroundId, bool lineStyleNodes, HWColorSet& colours)
{
    int id = kHWMissingID;
    if (pixels)
    {
        // The position is relative to the ring's origin. With the origin at column 75 and a pitch
        // of 100 bytes, column 80 in the third row is at 2 * 100 + 5 * 4 = 220.
        const size_t offset = static_cast<size_t>(y - mCopyY0) * static_cast<size_t>(mCopyPitch) +
                              static_cast<size_t>(x - mCopyX0) * 4;
        id = HWPickBuffer::DecodeID(pixels, offset, swap);
    }
    if (id == previous || id == backgroundId)
        return;
    previous = id;
    RemoveID(id, colours);
    // After a second pass the pixel is a record index, so it goes in as the overflow id, which
    // QueryRecordInfo then uses directly.
    if (lineStyleNodes)
        AddToRemoveListForLineStyleNodes(mOverflow ? 0 : id, mOverflow ? id : -1);
}

void HWPickBufferStage::RemoveID(int id, HWColorSet& colours)
{
    // Without overflow the set stores each colour with kHWMissingID as its second value, so the
    // exact pair can be rebuilt from the id.
    if (!mOverflow)
    {
        colours.Remove(HWColorPair(id, kHWMissingID));
        return;
    }
    // After a second pass the target holds record indices: every pair of that
    // record goes.
    std::vector<HWColorPair> doomed;
    HWColorSet::Iterator it(&colours);
    while (it.MoveNext())
        if (it.Current().mValue == id)
            doomed.push_back(it.Current());
    // Removal waits until the iteration is over, so that the set does not change beneath its
    // iterator.
    for (const HWColorPair& pair : doomed)
        colours.Remove(pair);
}

// Examines a block of full rows; both ranges are half-open and an empty row range returns at once.
// lastId seeds the run detection, and callers pass -1 to start afresh.
void HWPickBufferStage::RemoveColor(int firstColumn, int endColumn, int firstRow, int endRow, int, int,
                                    int backgroundId, int lastId, bool swap, unsigned char* pixels,
                                    HWColorSet& colours)
{
    if (firstRow >= endRow)
        return;
    const bool lineStyleNodes = mLineStyle && mContext && mContext->level == eLevelObject;
    int previous = lastId;
    for (int r = firstRow; r < endRow; ++r)
        for (int c = firstColumn; c < endColumn; ++c)
            ExaminePixel(pixels, c, r, swap, previous, backgroundId, lineStyleNodes, colours);
}

// Scans the ring in three parts: rows below the box, rows above it, and on the rows in between the
// pixels left and right of the region's outline. The outline comes from the reader, so
// GetColorsInSelectionRegion must have run first.
void HWPickBufferStage::RemoveColorsForIntersectedParts(unsigned char* pixels, HWColorSet& colours)
{
    const int background = HWPickBuffer::ColorID({mBackground.x, mBackground.y, mBackground.z});
    const bool swap = mPickTarget.Get() && mPickTarget->Format() == Objects::EFORMAT_B8G8R8A8_UNORM;
    std::vector<HWBoundaryPixel>& boundary = mReader.BoundaryList();
    const int kind = mRegion ? (mRegion->RegionType() & kRegionKindMask) : 0;
    // A rectangle's outline is computed here instead: a left and a right pixel for each row, in
    // that order.
    if (kind == eRegionRectangle)
    {
        boundary.clear();
        auto* rectangle =
            static_cast<RectangleRegion*>(mRegion->GetInterface(RectangleRegion::InterfaceID()));
        if (rectangle)
        {
            vec2<float> lo, hi;
            rectangle->BoundingBox(lo, hi);
            for (int y = static_cast<int>(lo.y); y <= static_cast<int>(hi.y); ++y)
            {
                boundary.push_back({static_cast<int>(lo.x), y, 0});
                boundary.push_back({static_cast<int>(hi.x), y, 0});
            }
        }
    }
    const int rx0 = mCopyX0, rx1 = mCopyX1, ry0 = mCopyY0, ry1 = mCopyY1;
    // With a box of rows 10 to 20 and a ring of rows 6 to 24, these two calls cover rows 20 to 23
    // and 6 to 9.
    RemoveColor(rx0, rx1, mBox.y1, ry1, ry0, mCopyPitch, background, -1, swap, pixels, colours);
    RemoveColor(rx0, rx1, ry0, mBox.y0, ry0, mCopyPitch, background, -1, swap, pixels, colours);
    int previous = -1;
    // Two neighbouring entries on the same row are the left and right side of the region there.
    // Pairs that straddle two rows, and rows outside the ring, are skipped.
    for (size_t i = 0; i + 1 < boundary.size(); ++i)
    {
        const HWBoundaryPixel a = boundary[i], b = boundary[i + 1];
        if (a.y != b.y || a.x == b.x || a.y < ry0 || a.y >= ry1)
            continue;
        // Starts next to the left side and walks outward to the ring's edge; the loop after it
        // does the same to the right. The min and max keep the start inside the ring.
        for (int x = std::min(a.x - 1, rx1 - 1); x >= rx0; --x)
            ExaminePixel(pixels, x, a.y, swap, previous, background, mLineStyle, colours);
        for (int x = std::max(b.x + 1, rx0); x < rx1; ++x)
            ExaminePixel(pixels, x, a.y, swap, previous, background, mLineStyle, colours);
    }
}

// Notes the node behind an id seen outside the region. CreateHitRecords then skips the node's
// object-level records, so one protruding piece rejects the whole line style node even if other
// pieces lie inside.
void HWPickBufferStage::AddToRemoveListForLineStyleNodes(int id, int overflowId)
{
    if (!mLineStyle || !mContext || !mGrid)
        return;
    if (!mContext->perRecordLevel && mContext->level != eLevelObject)
        return;
    int record = -1, local = 0;
    QueryRecordInfo(id, overflowId, record, local);
    if (record < 0 || record >= mGrid->Count())
        return;
    const HWSelectionRecord& r = mGrid->Record(record);
    if (r.level != eLevelObject || !r.nodeInfo.Get() || !r.nodeInfo->Node())
        return;
    ARenderNode* node = r.nodeInfo->Node();
    if (std::find(mRemoveList.begin(), mRemoveList.end(), node) == mRemoveList.end())
        mRemoveList.push_back(node);
}

// Builds a flat triangle mesh of the region in window pixels, with z at 0. Returns null when the
// outline has no area or something cannot be created. The caller takes over the new item.
IRenderItem* HWPickBufferStage::CreateRenderItemForSelectionRegion()
{
    std::vector<float> positions;
    std::vector<uint32_t> indices;
    const int kind = mRegion ? (mRegion->RegionType() & kRegionKindMask) : 0;
    Point2DList outline;
    if (kind == eRegionRectangle)
    {
        if (auto* r = static_cast<RectangleRegion*>(mRegion->GetInterface(RectangleRegion::InterfaceID())))
        {
            // The rectangle covers its last row and column: its outline runs
            // along their far edges.
            vec2<float> lo, hi;
            r->BoundingBox(lo, hi);
            const float x0 = std::floor(lo.x), y0 = std::floor(lo.y), x1 = std::floor(hi.x) + 1.0f,
                        y1 = std::floor(hi.y) + 1.0f;
            // Columns 10 to 19 give edges at 10 and 20, so the last column is painted as well.
            outline = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        }
    }
    else if (kind == eRegionPolygon)
    {
        if (auto* p = static_cast<PolygonRegion*>(mRegion->GetInterface(PolygonRegion::InterfaceID())))
        {
            outline = p->Points();
            // A polygon may repeat its first point at the end to close itself. The duplicate is
            // dropped, since the triangulation treats the outline as closed.
            if (outline.size() > 1 && outline.front().x == outline.back().x &&
                outline.front().y == outline.back().y)
                outline.pop_back();
        }
    }
    else if (kind == eRegionLasso)
    {
        if (auto* l = static_cast<LassoRegion*>(mRegion->GetInterface(LassoRegion::InterfaceID())))
            outline = l->Vertices();
    }
    else if (kind == eRegionCircle)
    {
        if (auto* c = static_cast<CircleRegion*>(mRegion->GetInterface(CircleRegion::InterfaceID())))
        {
            // A disc as a fan of 64 segments around its centre.
            const int segments = 64;
            const vec2<float> centre{std::floor(c->Center().x + 0.5f), std::floor(c->Center().y + 0.5f)};
            // The fraction of the radius is cut off, so 12.9 is drawn as 12, around a centre
            // rounded to whole pixels.
            const float radius = static_cast<float>(static_cast<int>(c->Radius()));
            positions = {centre.x, centre.y, 0.0f};
            for (int k = 0; k < segments; ++k)
            {
                const double a = 2.0 * 3.14159265358979323846 * k / segments;
                positions.insert(positions.end(),
                                 {centre.x + radius * static_cast<float>(std::cos(a)),
                                  centre.y + radius * static_cast<float>(std::sin(a)), 0.0f});
                // Vertex 0 is the centre and the rim starts at 1. The modulo closes the fan: the
                // last segment, k = 63, uses vertices 0, 64 and 1.
                indices.insert(indices.end(), {0u, static_cast<uint32_t>(1 + k),
                                               static_cast<uint32_t>(1 + (k + 1) % segments)});
            }
        }
    }
    AVirtualDevice* device = Context() ? Context()->VirtualDevice() : nullptr;
    AVertexFormat* format = FormatCache::Acquire(eVFPosition);
    if (kind != eRegionCircle)
    {
        // Fewer than three corners enclose nothing. This check also keeps n - 2 positive for the
        // index count below.
        if (outline.size() < 3)
            return nullptr;
        for (const vec2<float>& v : outline)
            positions.insert(positions.end(), {v.x, v.y, 0.0f});
    }
    const int n = static_cast<int>(positions.size() / 3);
    Objects::AutoPtr<AVertexBuffer> vertices(new (std::nothrow)
                                                 AVertexBuffer(format, n, positions.data(), 0, 3, 2, device));
    if (!vertices.Get())
        return nullptr;
    if (kind != eRegionCircle)
    {
        std::vector<uint32_t> polygon(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            polygon[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
        // A simple polygon with n corners splits into n - 2 triangles: five corners need 9
        // indices.
        indices.assign(static_cast<size_t>(n - 2) * 3, 0);
        if (!MeshSupplement::TriangulatePolygon(vertices.Get(), n, polygon.data(), indices.data(),
                                                static_cast<int>(indices.size())))
            return nullptr;
    }
    Objects::AutoPtr<AIndexBuffer> triangles(new (std::nothrow) AIndexBuffer(
        static_cast<int>(indices.size()), 4, indices.data(), 0, 3, 2, device));
    if (!triangles.Get())
        return nullptr;
    Objects::AutoPtr<SimpleMesh> mesh(
        new (std::nothrow) SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vertices.Get(), triangles.Get()));
    if (!mesh.Get())
        return nullptr;
    return new (std::nothrow) RenderItem(nullptr, mesh.Get());
}

// Paints the region over the pick target in the background colour, so that only ids outside it
// remain visible. If any part is missing it returns with the target untouched.
void HWPickBufferStage::DrawSelectionRegion(IRenderItem* item)
{
    ADrawContext* stageContext = Context();
    AVirtualDevice* device = stageContext ? stageContext->VirtualDevice() : nullptr;
    if (!item || !device || !mPickTarget.Get())
        return;
    ARenderEffect* solid = device->Caches().Effects().Acquire(Name(u"Stock_Solid"), device);
    if (!solid)
        return;
    Objects::AutoPtr<EffectInstance> instance(solid->NewInstance());
    if (!instance.Get())
        return;
    instance->SetFloat4(Name(u"Color"), mBackground.x, mBackground.y, mBackground.z, mBackground.w);
    // A separate draw context keeps the effect override and world matrix away from the one the
    // stage draws with.
    Objects::AutoPtr<ADrawContext> dc(new (std::nothrow) ADrawContext(device));
    if (!dc.Get())
        return;
    dc->OverrideEffectInstance(instance.Get());
    Objects::AutoPtr<ARenderCamera> camera(new (std::nothrow) ARenderCamera());
    if (camera.Get())
        camera->Activate(*dc);
    // Window pixels (y downward) straight to normalized device coordinates.
    const float W = static_cast<float>(mPickTarget->Width()), H = static_cast<float>(mPickTarget->Height());
    Objects::ADevMatrix toWindow;
    // Takes pixel (0, 0) to (-1, 1), the top left, and (W, H) to (1, -1), the bottom right.
    toWindow.M11(2.0f / W);
    toWindow.M22(-2.0f / H);
    toWindow.M41(-1.0f);
    toWindow.M42(1.0f);
    Objects::AutoPtr<Objects::SharedMatrix> world(new (std::nothrow) Objects::SharedMatrix(toWindow));
    item->WorldMatrix(world.Get());
    dc->WorldMatrix(world.Get());
    item->EffectInst(instance.Get());
    dc->ActiveGeometry(item->RenderGeometry());

    const EFillMode fill = ChangeFillMode(eFillSolid);
    // The flipped y axis reverses the winding, and outlines may run either way, so culling could
    // discard the region.
    const ECull cull = ChangeCullMode(eCullNone);
    device->PushDepthStencilState();
    ADepthStencilState noDepth = device->DepthStencilState();
    // The region must cover the ids at whatever depth they were drawn, so the depth test is off
    // for this draw.
    noDepth.depthEnable = false;
    noDepth.depthWrite = false;
    device->SetDepthStencilState(noDepth);
    ATarget* colour = mPickTarget.Get();
    device->BeginFrame();
    // The targets are bound without a clear, since the ids from the last pass are what the ring
    // read-back is after.
    device->BindTargets(1, &colour, mDepthTarget.Get());
    device->Viewport(nullptr);
    device->BeginDraw();
    item->Draw(*dc, true);
    device->EndDraw(false);
    device->EndFrame();
    device->PopDepthStencilState();
    ChangeCullMode(cull);
    ChangeFillMode(fill);
    // The context and the item let go of the geometry and effect before the local holders release
    // them.
    dc->ActiveGeometry(nullptr);
    item->EffectInst(nullptr);
}

// Translates a decoded colour pair into a record index and a local id. After an overflow the two
// values are already separate. At plain object level the colour is the record index itself.
// Otherwise ids run across records and the grid finds the owner; without a grid the result is -1.
void HWPickBufferStage::QueryRecordInfo(int id, int overflowId, int& recordIndex, int& localId)
{
    if (mOverflow)
    {
        recordIndex = overflowId;
        localId = id;
        return;
    }
    if (mContext && mContext->level == eLevelObject && !mContext->perRecordLevel)
    {
        recordIndex = id;
        localId = 0;
        return;
    }
    localId = id;
    recordIndex = mGrid ? mGrid->FindRecord(id) : -1;
}

// Creates one intersection for each pair of record index and local id, choosing its type from the
// record's level and the geometry's primitive type. Pairs that cannot be resolved are skipped and
// the rest still go through.
void HWPickBufferStage::CreateHitRecords(HWColorSet& records)
{
    IIntersectionList* list = IntersectionList();
    if (!list || !mGrid || !mContext)
        return;
    static Objects::UString* const textNode = Name(u"ATextNode");
    // (source key, line) of the mapped lines reported; -1 for a whole item.
    std::set<std::pair<uint64_t, int>> mappedLines;
    HWColorSet::Iterator it(&records);
    while (it.MoveNext())
    {
        const int r = it.Current().mKey, id = it.Current().mValue;
        if (r < 0 || r >= mGrid->Count())
            continue;
        const HWSelectionRecord& record = mGrid->Record(r);
        IRenderItem* item = record.item.Get();
        NodeInfo* info = record.nodeInfo.Get();
        ARenderNode* node = info ? info->Node() : nullptr;
        if (!item || !node || node->Test(ItemFlag::SelectionOff))
            continue;
        // Nodes with a part outside the window region were put on the remove list while the ring
        // was scanned.
        if (mLineStyle && record.level == eLevelObject &&
            std::find(mRemoveList.begin(), mRemoveList.end(), node) != mRemoveList.end())
            continue;
        Devices::ESelectionLevel level = record.level;
        // A level below the object needs a primitive id; without one there is nothing to report.
        if (id == kHWMissingID && level != eLevelObject)
            continue;
        // Text nodes are reported as whole objects; their individual primitives are ignored.
        if (level != eLevelObject && node->GetInterface(textNode))
            continue;
        // Ids of a primitive level count from the record's first id.
        int kept = r, k = 0;
        if (level != eLevelObject || mContext->perRecordLevel)
        {
            kept = id;
            // For a record whose first id is 40, the id 43 means primitive k = 3.
            k = id - record.firstId;
        }
        IRenderGeom* geometry = item->RenderGeometry();
        const int t = geometry ? geometry->PrimitiveType() : 0;
        // The by-primitive level becomes the concrete one the geometry offers: vertex, edge or
        // face.
        if (level == eLevelByPrimitive)
        {
            if (t == Objects::EPRIMITIVE_POINTLIST || t == Objects::EPRIMITIVE_POINTSPRITE)
                level = eLevelVertex;
            else if (t == Objects::EPRIMITIVE_LINELIST || t == Objects::EPRIMITIVE_LINESTRIP)
                level = eLevelEdge;
            else if (t == Objects::EPRIMITIVE_TRIANGLELIST || t == Objects::EPRIMITIVE_TRIANGLESTRIP)
                level = eLevelFace;
            else
                Sys::Error(u"Invalid primitive type");
        }
        // Geometry cut from source lines (stylized and symbolized lines,
        // ribbons) reports the source line once per source, whatever piece
        // of it was hit.
        LineMappings* mapping = geometry ? geometry->LineIndexMapping() : nullptr;
        IIntersection* hit = nullptr;
        if (mapping)
        {
            const uint64_t source = mapping->SourceKey();
            int line = -1, a = -1, b = -1;
            if (level != eLevelObject)
            {
                // The first index position of the hit primitive.
                int p = k;
                // Lists use two or three index positions per primitive, so edge 4 starts at
                // position 8 and face 4 at 12. In a strip, primitive k starts at position k.
                if (level == eLevelEdge && t == Objects::EPRIMITIVE_LINELIST)
                    p = k * 2;
                else if (level == eLevelFace && t == Objects::EPRIMITIVE_TRIANGLELIST)
                    p = k * 3;
                line = mapping->GetLineIndices(p, a, b);
                // Positions that belong to no source line are skipped, as are mappings without a
                // source key at these levels.
                if (line < 0 || source == 0)
                    continue;
            }
            // insert reports false for a pair already present, so further pieces of the same
            // source line add no second hit. At object level the line stays -1, which makes the
            // source as a whole the key.
            if (!mappedLines.insert({source, line}).second)
                continue;
            if (level == eLevelObject)
                hit = list->NewItemIntersection();
            else if ((hit = list->NewEdgeIntersection()))
            {
                hit->Index(line);
                // The smaller vertex index goes first, so an edge is described the same way
                // whichever direction it was drawn in.
                if (auto* edge = static_cast<EdgeIntersection*>(hit->GetInterface(EdgeIntersection::InterfaceID())))
                    edge->EdgeVertices(std::min(a, b), std::max(a, b));
            }
        }
        else if (level == eLevelObject)
            hit = list->NewItemIntersection();
        else if (level == eLevelVertex &&
                 (t == Objects::EPRIMITIVE_POINTLIST || t == Objects::EPRIMITIVE_POINTSPRITE))
        {
            hit = list->NewVertexIntersection();
            if (hit)
                hit->Index(k);
        }
        else if (level == eLevelEdge &&
                 (t == Objects::EPRIMITIVE_LINELIST || t == Objects::EPRIMITIVE_LINESTRIP))
        {
            auto* mesh = static_cast<SimpleMesh*>(geometry->GetInterface(SimpleMesh::InterfaceID()));
            if (!mesh)
                continue;
            // A line list uses two positions per segment, so k = 3 reads positions 6 and 7. A
            // strip shares its end points, so k = 3 reads 3 and 4.
            const int p = t == Objects::EPRIMITIVE_LINELIST ? k * 2 : k;
            int a = p, b = p + 1;
            if (AIndexBuffer* indices = mesh->IndexBuffer())
            {
                // Both end positions must exist in the buffer before it is read. Without an index
                // buffer the positions are the vertex numbers themselves.
                if (!indices->IsValid() || p < 0 || p + 1 >= indices->ElementCount())
                {
                    Sys::Error(u"The index buffer of a picked line cannot be read.");
                    continue;
                }
                a = static_cast<int>(indices->Index(p));
                b = static_cast<int>(indices->Index(p + 1));
            }
            hit = list->NewEdgeIntersection();
            if (hit)
            {
                hit->Index(k);
                if (auto* edge =
                        static_cast<EdgeIntersection*>(hit->GetInterface(EdgeIntersection::InterfaceID())))
                    edge->EdgeVertices(std::min(a, b), std::max(a, b));
            }
        }
        else if (level == eLevelFace &&
                 (t == Objects::EPRIMITIVE_TRIANGLELIST || t == Objects::EPRIMITIVE_TRIANGLESTRIP))
        {
            hit = list->NewFacetIntersection();
            if (hit)
                hit->FacetIndex(k);
        }
        // Reached with null when no intersection could be created or when level and primitive type
        // do not match.
        if (!hit)
            continue;
        Objects::AutoPtr<IIntersection> held(hit);
        hit->HitItem(item);
        hit->HitNode(static_cast<Objects::ARefCounted*>(node));
        hit->HitGeom(geometry);
        hit->HitPath(info->Path());
        hit->WorldMatrix(info->WorldMatrix());
        if (auto* itemHit =
                static_cast<ItemIntersection*>(hit->GetInterface(ItemIntersection::InterfaceID())))
            itemHit->InstanceIndex(record.instanceIndex);
        // Stores a number, not an address: the record index at plain object level, otherwise the
        // local id.
        hit->HitID(reinterpret_cast<void*>(static_cast<intptr_t>(kept)));
        list->Add(hit);
        // Runs last, when the hit is completely filled in and already on the list.
        hit->CheckOnHitCB(*mContext);
    }
}
} // namespace Graphics
} // namespace Vyx
