#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IBaseInterface.h"

namespace Vyx::Objects
{
class SharedMatrix;
}

namespace Vyx::Devices
{
class IRenderItem;
class IRenderGeom;
class NodeState;

// What a hit is; bits, a record may collect several.
enum EHitType : int
{
    eHitNone = 0,
    eHitItem = 1,
    eHitVertex = 2,
    eHitFacet = 4,
    eHitEdge = 8,
};

// One hit. The device records carry the hit item, geometry, id and type, indices,
// UV, lambda, the hit point and its distance (projected depth); the scene graph's
// records derive from them and add the node, the path and the world matrix.
class VYX_DEVICES_API IIntersection : public Vyx::Objects::ARefCounted
{
public:
    IIntersection() = default;
    IIntersection(const IIntersection& other);
    IIntersection& operator=(const IIntersection& other);
    ~IIntersection() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;

    virtual ESelectionLevel SelectionLevel() const = 0;
    // Set by the scene graph's records; the device records keep none.
    virtual void HitNode(Vyx::Objects::IBaseInterface*) {}
    virtual Vyx::Objects::IBaseInterface* HitNode() const { return nullptr; }
    virtual void HitItem(IRenderItem* item);
    virtual IRenderItem* HitItem() const { return mItem; }
    virtual void HitGeom(IRenderGeom* geometry);
    virtual IRenderGeom* HitGeom() const { return mGeometry; }
    virtual void HitPath(Vyx::Objects::ARefCounted*) {}
    virtual Vyx::Objects::ARefCounted* HitPath() const { return nullptr; }
    virtual void WorldMatrix(Vyx::Objects::SharedMatrix*) {}
    virtual Vyx::Objects::SharedMatrix* WorldMatrix() const { return nullptr; }
    virtual void HitID(void* id) { mId = id; }
    virtual void* HitID() const { return mId; }
    virtual int HitType() const { return mType; }
    virtual void HitType(int type) { mType = type; }
    virtual void AddHitType(int type) { mType |= type; }
    virtual void FacetIndex(int index) { mFacet = index; }
    virtual int FacetIndex() const { return mFacet; }
    virtual void Index(int index) { mIndex = index; }
    virtual int Index() const { return mIndex; }
    virtual void UV(const vec2<float>& uv) { mUV = uv; }
    virtual vec2<float> UV() const { return mUV; }
    virtual void Lambda(float lambda) { mLambda = lambda; }
    virtual float Lambda() const { return mLambda; }
    virtual void IntersectionPoint(const vec3<float>& p) { mPoint = p; }
    virtual vec3<float> IntersectionPoint() const { return mPoint; }

    float Distance() const { return mDistance; }
    void Distance(float d) { mDistance = d; }
    // Bit 0: the record names a node.
    unsigned Flags() const { return mFlags; }
    void Flags(unsigned flags) { mFlags = flags; }
    // Asks the context's hit callback (true without one).
    bool CheckOnHitCB(const SelectionContext& context);
    // The same; a callback that answers false also sets the node state's
    // stop flag, which the traversal tests after each hit.
    bool CheckOnHitCB(const SelectionContext& context, NodeState& state);

protected:
    IRenderItem* mItem = nullptr;
    IRenderGeom* mGeometry = nullptr;
    void* mId = nullptr;
    int mType = eHitNone;
    int mFacet = -1;
    int mIndex = -1;
    vec2<float> mUV{0.0f, 0.0f};
    float mLambda = 0.0f;
    vec3<float> mPoint{0.0f, 0.0f, 0.0f};
    float mDistance = 1.0f;
    unsigned mFlags = 0;
};

class VYX_DEVICES_API ItemIntersection : public IIntersection
{
public:
    ItemIntersection() { mType = eHitItem; }
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    ESelectionLevel SelectionLevel() const override { return eLevelObject; }
    int InstanceIndex() const { return mInstance; }
    void InstanceIndex(int index) { mInstance = index; }

private:
    int mInstance = -1;
};

class VYX_DEVICES_API VertexIntersection : public IIntersection
{
public:
    VertexIntersection() { mType = eHitVertex; }
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    ESelectionLevel SelectionLevel() const override { return eLevelVertex; }
};

class VYX_DEVICES_API FacetIntersection : public IIntersection
{
public:
    FacetIntersection() { mType = eHitFacet; }
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    ESelectionLevel SelectionLevel() const override { return eLevelFace; }
    virtual void IntersectionNormal(const vec3<float>& n) { mNormal = n; }
    virtual vec3<float> IntersectionNormal() const { return mNormal; }

private:
    vec3<float> mNormal{0.0f, 0.0f, 0.0f};
};

class VYX_DEVICES_API EdgeIntersection : public IIntersection
{
public:
    EdgeIntersection() { mType = eHitEdge; }
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    ESelectionLevel SelectionLevel() const override { return eLevelEdge; }
    void EdgeVertices(int a, int b)
    {
        mA = a;
        mB = b;
    }
    int EdgeVertex(int i) const { return i == 0 ? mA : mB; }

private:
    int mA = -1, mB = -1;
};

} // namespace Vyx::Devices
