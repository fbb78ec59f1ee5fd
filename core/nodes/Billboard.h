#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class TraversalState;

// Makes a node face the viewer, the screen or an axis, and optionally keeps it
// at a fixed size in pixels or at a fixed place on the screen. Attached to a
// node under "Vyx.Graphics.Billboard" (item flag 0x8000).
class VYX_GRAPHICS_API Billboard : public Objects::ARefCounted, public Objects::NetObjectCountImpl<Billboard>
{
public:
    // A fixed underlying type: hosts may pass any number, and an unknown one
    // is reported rather than undefined.
    enum EAlignment : int
    {
        NotAligned = 0,
        ScreenAligned = 1,
        ViewerAligned = 2,
        AxisAligned = 3,
    };

    Billboard();
    Billboard(const Billboard& other);
    Billboard& operator=(const Billboard& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    EAlignment Alignment() const { return mAlignment; }
    void Alignment(EAlignment alignment) { mAlignment = alignment; }
    vec3<float> RotationAxis() const { return mRotationAxis; }
    void RotationAxis(const vec3<float>& axis);
    vec3<float> AnchorPosition() const { return mAnchorPosition; }
    void AnchorPosition(const vec3<float>& anchor) { mAnchorPosition = anchor; }
    vec2<float> FixedScaleFactors() const { return mFixedScaleFactors; }
    void FixedScaleFactors(float x, float y) { mFixedScaleFactors = {x, y}; }
    void FixedScaleFactors(vec2<float> factors) { mFixedScaleFactors = factors; }
    void FixedScaleFactor(float factor) { mFixedScaleFactors = {factor, factor}; }
    bool ReserveWorldScale() const { return mReserveWorldScale; }
    void ReserveWorldScale(bool on) { mReserveWorldScale = on; }
    bool FixedPositionFlag() const { return mFixedPositionFlag; }
    void FixedPositionFlag(bool on) { mFixedPositionFlag = on; }
    vec3<float> ScreenPosition() const { return mScreenPosition; }
    void ScreenPosition(const vec3<float>& position) { mScreenPosition = position; }
    bool LeftHanded() const { return mLeftHanded; }
    void LeftHanded(bool on) { mLeftHanded = on; }
    // The last computed matrix (no reference taken).
    Objects::SharedMatrix* WorldMatrix() const { return mWorldMatrixResult.Get(); }

    // Computed values of the last ComputeBillboardMatrix.
    vec3<float> WorldAnchor() const { return mWorldAnchor; }
    vec3<float> WorldScale() const { return mWorldScale; }
    const Objects::ADevMatrix& Rotation() const { return mRotation; }

    void ComputeBillboardMatrix(Devices::ADrawContext& dc, TraversalState& state);

protected:
    ~Billboard() override = default;

    void DecomposeWorldMatrixAndComputeWorldAnchor(Devices::ADrawContext& dc, TraversalState& state);
    void ComputeScalingForFixedSize(Devices::ADrawContext& dc);
    void ComputeScreenAlignedRotationMatrix(Devices::ADrawContext& dc);
    void ComputeViewerAlignedRotationMatrix(Devices::ADrawContext& dc);
    void ComputeAxisAlignedRotationMatrix(Devices::ADrawContext& dc);
    void ConstructNewWorldMatrix(const vec3<double>& origin);

private:
    void SetRotationRows(const vec3<float>& r1, const vec3<float>& r2, const vec3<float>& r3);

    EAlignment mAlignment = NotAligned;
    vec3<float> mRotationAxis{0.0f, 1.0f, 0.0f};
    vec3<float> mAnchorPosition{0.0f, 0.0f, 0.0f};
    vec2<float> mFixedScaleFactors{0.0f, 0.0f};
    bool mReserveWorldScale = false;
    bool mFixedPositionFlag = false;
    vec3<float> mScreenPosition{0.0f, 0.0f, 0.0f};
    bool mLeftHanded = true;
    Objects::AutoPtr<Objects::SharedMatrix> mWorldMatrixResult;
    vec3<float> mWorldAnchor{0.0f, 0.0f, 0.0f};
    vec3<float> mWorldScale{0.0f, 0.0f, 0.0f};
    Objects::ADevMatrix mRotation;

    VYX_NET_OBJECT_COUNT(Billboard);
};
} // namespace Graphics
} // namespace Vyx
