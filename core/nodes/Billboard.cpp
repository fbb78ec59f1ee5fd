/*
 * Builds a world matrix that turns a node towards the camera and can hold it at a constant size on
 * screen. For each view it first obtains scale, anchor and rotation from the node, then replaces
 * the scale if a fixed size is set, then replaces the rotation according to the alignment, and
 * finally combines the three. The steps pass their results through mWorldScale, mWorldAnchor and
 * mRotation, so their order matters and one object cannot serve two views at the same time.
 */
#include "core/nodes/Billboard.h"

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"

#include <cmath>

namespace Vyx
{
namespace Graphics
{
using Devices::ADrawContext;
using Objects::ADevMatrix;
using Objects::UString;

namespace
{
float Length(const vec3<float>& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The vector must not have zero length; the callers here test for that first.
vec3<float> Normalized(const vec3<float>& v)
{
    float length = Length(v);
    return {v.x / length, v.y / length, v.z / length};
}

vec3<float> Cross(const vec3<float>& a, const vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// With row vectors these three elements are what makes w depend on the position. If all are zero,
// w is constant and there is no perspective division by depth.
bool IsOrthographic(const ADevMatrix& p)
{
    return Element(p, 0, 3) == 0.0f && Element(p, 1, 3) == 0.0f && Element(p, 2, 3) == 0.0f;
}
} // namespace

Billboard::Billboard() = default;

Billboard::Billboard(const Billboard& other)
    : ARefCounted(other), NetObjectCountImpl<Billboard>(other), mAlignment(other.mAlignment),
      mRotationAxis(other.mRotationAxis), mAnchorPosition(other.mAnchorPosition),
      mFixedScaleFactors(other.mFixedScaleFactors), mReserveWorldScale(other.mReserveWorldScale),
      mFixedPositionFlag(other.mFixedPositionFlag), mScreenPosition(other.mScreenPosition),
      mLeftHanded(other.mLeftHanded), mWorldMatrixResult(other.mWorldMatrixResult.Get()),
      mWorldAnchor(other.mWorldAnchor), mWorldScale(other.mWorldScale), mRotation(other.mRotation)
{
}

Billboard& Billboard::operator=(const Billboard& other)
{
    if (this == &other)
        return *this;
    mAlignment = other.mAlignment;
    mRotationAxis = other.mRotationAxis;
    mAnchorPosition = other.mAnchorPosition;
    mFixedScaleFactors = other.mFixedScaleFactors;
    mReserveWorldScale = other.mReserveWorldScale;
    mFixedPositionFlag = other.mFixedPositionFlag;
    mScreenPosition = other.mScreenPosition;
    mLeftHanded = other.mLeftHanded;
    mWorldMatrixResult = other.mWorldMatrixResult.Get();
    mWorldAnchor = other.mWorldAnchor;
    mWorldScale = other.mWorldScale;
    mRotation = other.mRotation;
    return *this;
}

UString* Billboard::InterfaceID()
{
    static UString* id = Objects::Intern(u"Vyx.Graphics.Billboard");
    return id;
}

void* Billboard::GetInterface(UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

UString* Billboard::ClassName()
{
    return InterfaceID();
}

void Billboard::RotationAxis(const vec3<float>& axis)
{
    float length = Length(axis);
    // A zero axis is stored unchanged to avoid dividing by zero. An axis of (0, 0, 5) is stored as
    // (0, 0, 1), and the axis alignment relies on that unit length.
    mRotationAxis = length == 0.0f ? axis : vec3<float>{axis.x / length, axis.y / length, axis.z / length};
}

void Billboard::SetRotationRows(const vec3<float>& r1, const vec3<float>& r2, const vec3<float>& r3)
{
    const vec3<float>* rows[3] = {&r1, &r2, &r3};
    // Only the upper 3x3 part is written. Each row is the direction that the matching local axis
    // takes in the world.
    for (int r = 0; r < 3; ++r)
    {
        SetElement(mRotation, r, 0, rows[r]->x);
        SetElement(mRotation, r, 1, rows[r]->y);
        SetElement(mRotation, r, 2, rows[r]->z);
    }
}

void Billboard::ComputeBillboardMatrix(ADrawContext& dc, TraversalState& state)
{
    DecomposeWorldMatrixAndComputeWorldAnchor(dc, state);
    // Both factors must be nonzero for a fixed size. The computation needs the anchor for its
    // depth and may multiply by the node's scale, so it follows the decomposition.
    if (mFixedScaleFactors.x != 0.0f && mFixedScaleFactors.y != 0.0f)
        ComputeScalingForFixedSize(dc);
    switch (mAlignment)
    {
    case NotAligned:
        // Keeps the rotation that is already in mRotation, which the decomposition takes from the
        // node unless the position is fixed.
        break;
    case ScreenAligned:
        ComputeScreenAlignedRotationMatrix(dc);
        break;
    case ViewerAligned:
        ComputeViewerAlignedRotationMatrix(dc);
        break;
    case AxisAligned:
        ComputeAxisAlignedRotationMatrix(dc);
        break;
    default:
        Devices::Sys::Error(u"Invalid Alignment Type");
        break;
    }
    ARenderNode* node = state.RenderNode();
    ConstructNewWorldMatrix(node ? node->GeometryOrigin() : vec3<double>{0.0, 0.0, 0.0});
}

void Billboard::DecomposeWorldMatrixAndComputeWorldAnchor(ADrawContext& dc, TraversalState& state)
{
    // The scale is computed afresh on every call: a value left from an
    // earlier view never enters the matrix, and nothing compounds.
    mWorldScale = {1.0f, 1.0f, 1.0f};
    // The node's matrix is needed unless the position is fixed and the node's scale is not to be
    // kept.
    bool takeNodeScale = !mFixedPositionFlag || mReserveWorldScale;
    if (mFixedPositionFlag && mFixedScaleFactors.x != 0.0f && mFixedScaleFactors.y != 0.0f &&
        mAlignment == ScreenAligned)
        mWorldAnchor = TargetToWorld(dc, mScreenPosition);
    if (!takeNodeScale)
        return;

    ARenderNode* node = state.RenderNode();
    ADevMatrix m = node ? node->WorldMatrixWithoutOrigin() : ADevMatrix();
    if (Objects::SharedMatrix* s = state.WorldMatrix())
        m = MultiplyDev(m, DeviceMatrixOf(*s));

    float scale[3];
    for (int r = 0; r < 3; ++r)
    {
        float a = Element(m, r, 0), b = Element(m, r, 1), c = Element(m, r, 2);
        // The length of a row is the scale of that axis: (0, 3, 4) gives 5, and dividing by it
        // leaves (0, 0.6, 0.8) for the rotation. Lengths carry no sign, so a mirrored node keeps
        // its mirror in the rotation.
        scale[r] = std::sqrt(a * a + b * b + c * c);
    }
    mWorldScale = {scale[0], scale[1], scale[2]};
    // A fixed position takes only the scale from the node; its anchor and rotation are not
    // overwritten.
    if (mFixedPositionFlag)
        return;
    for (int r = 0; r < 3; ++r)
    {
        float inverse = 1.0f / scale[r];
        for (int c = 0; c < 3; ++c)
            SetElement(mRotation, r, c, Element(m, r, c) * inverse);
    }
    mWorldAnchor = TransformPoint(m, mAnchorPosition);
}

void Billboard::ComputeScalingForFixedSize(ADrawContext& dc)
{
    vec2<int> viewport = ViewportSizeOf(dc);
    float w = static_cast<float>(viewport.x);
    float h = static_cast<float>(viewport.y);
    ADevMatrix p = ProjectionOf(dc);
    float fx = mFixedScaleFactors.x;
    float fy = mFixedScaleFactors.y;
    float sx, sy;
    if (IsOrthographic(p))
    {
        // Converts pixels to world units. With an x element of 0.1, a viewport 800 wide and a
        // factor of 50, the scale is 10 * 50 * 2 / 800 = 1.25.
        sx = (1.0f / Element(p, 0, 0)) * fx * (2.0f / w);
        sy = (1.0f / Element(p, 1, 1)) * fy * (2.0f / h);
    }
    else
    {
        vec3<float> a = mWorldAnchor;
        vec3<float> e = ViewPositionOf(dc);
        vec3<float> d = ViewDirectionOf(dc);
        // Distance from the eye along the view direction, not the straight distance, because the
        // perspective division uses that depth. At depth 20, with elements 1 at (2, 3) and 2 at
        // (0, 0), a width of 800 and a factor of 50, sx is 20 / 2 * 50 * 2 / 800 = 1.25. Twice the
        // depth doubles the scale, which cancels the shrinking on screen.
        float depth = ((a.y - e.y) * d.y + (a.x - e.x) * d.x) + (a.z - e.z) * d.z;
        float k = Element(p, 2, 3) * depth;
        sx = k / Element(p, 0, 0) * fx * (2.0f / w);
        sy = k / Element(p, 1, 1) * fy * (2.0f / h);
    }
    // The node's scale multiplies the fixed size, so 1.25 with a node scale of 2 becomes 2.5, and
    // z keeps the node's value. Otherwise z is reset to 1.
    if (mReserveWorldScale)
    {
        sx *= mWorldScale.x;
        sy *= mWorldScale.y;
    }
    else
    {
        mWorldScale.z = 1.0f;
    }
    mWorldScale.x = sx;
    mWorldScale.y = sy;
}

void Billboard::ComputeScreenAlignedRotationMatrix(ADrawContext& dc)
{
    vec3<float> d = ViewDirectionOf(dc);
    // The anchor plays no part, so all billboards in a view get the same rotation.
    SetRotationRows(ViewRightOf(dc), ViewUpOf(dc), vec3<float>{-d.x, -d.y, -d.z});
}

void Billboard::ComputeViewerAlignedRotationMatrix(ADrawContext& dc)
{
    // Without perspective the lines of sight are parallel, so facing the viewer is the same as
    // facing the screen.
    if (IsOrthographic(ProjectionOf(dc)))
    {
        ComputeScreenAlignedRotationMatrix(dc);
        return;
    }
    vec3<float> e = ViewPositionOf(dc);
    vec3<float> v{mWorldAnchor.x - e.x, mWorldAnchor.y - e.y, mWorldAnchor.z - e.z};
    // With the eye on the anchor there is no direction to face, and normalizing would divide by
    // almost zero.
    if (Length(v) < 1e-12f)
    {
        mRotation = ADevMatrix();
        return;
    }
    v = Normalized(v);
    vec3<float> r = Cross(ViewUpOf(dc), v);
    // The cross product vanishes when the line of sight runs along the view's up vector; the
    // view's right vector then takes its place. In the plain case, up (0, 1, 0) and v (0, 0, 1)
    // give r (1, 0, 0).
    r = Length(r) < 1e-6f ? ViewRightOf(dc) : Normalized(r);
    SetRotationRows(r, Cross(v, r), v);
}

void Billboard::ComputeAxisAlignedRotationMatrix(ADrawContext& dc)
{
    vec3<float> v;
    if (IsOrthographic(ProjectionOf(dc)))
    {
        v = ViewDirectionOf(dc);
    }
    else
    {
        vec3<float> e = ViewPositionOf(dc);
        v = {mWorldAnchor.x - e.x, mWorldAnchor.y - e.y, mWorldAnchor.z - e.z};
        if (Length(v) < 1e-12f)
        {
            mRotation = ADevMatrix();
            return;
        }
        v = Normalized(v);
    }
    vec3<float> a = mRotationAxis;
    vec3<float> r = Cross(a, v);
    r = Length(r) < 1e-6f ? ViewRightOf(dc) : Normalized(r);
    // The second row is exactly the chosen axis, so the billboard only turns about it. With axis
    // (0, 1, 0) and v (0, 0.6, 0.8), r is (1, 0, 0) and the third row (0, 0, 1), which is v
    // without its part along the axis.
    SetRotationRows(r, a, Cross(r, a));
}

void Billboard::ConstructNewWorldMatrix(const vec3<double>& o)
{
    // The mirror of a right-handed billboard applies to this matrix only; the
    // stored scale keeps its sign.
    float sx = mLeftHanded ? mWorldScale.x : -mWorldScale.x;
    float sy = mWorldScale.y;
    float sz = mWorldScale.z;
    ADevMatrix b;
    SetElement(b, 0, 0, sx);
    SetElement(b, 1, 1, sy);
    SetElement(b, 2, 2, sz);
    // Moves the anchor to zero before rotating, so that the node turns and scales about it. With
    // sx 2, origin 10 and anchor 4, t.x is 12. The subtraction is done in double so that large
    // origins lose less precision before the result is narrowed to float.
    vec3<float> t{
        static_cast<float>(static_cast<double>(sx) * (o.x - static_cast<double>(mAnchorPosition.x))),
        static_cast<float>(static_cast<double>(sy) * (o.y - static_cast<double>(mAnchorPosition.y))),
        static_cast<float>(static_cast<double>(sz) * (o.z - static_cast<double>(mAnchorPosition.z)))};
    OffsetDev(b, t);
    b = MultiplyDev(b, mRotation);
    // Added after the rotation so that it is not rotated itself; the anchor point therefore ends
    // up exactly at mWorldAnchor.
    OffsetDev(b, mWorldAnchor);
    // Stores a new matrix object instead of writing into the old one, which a copied billboard may
    // still share.
    mWorldMatrixResult = NewSharedMatrix(b);
}
} // namespace Graphics
} // namespace Vyx
