/*
 * Makes hit records for selection and gathers them in a list guarded by a mutex. A list creates
 * blank records through its creator; once filled in, a record can be put to the selection callback
 * with CheckOnHitCB and stored with Add or AddIfShortestDistance. Records hold references to the
 * item and geometry they name, and the list holds one reference per stored entry. The mutex guards
 * the vector and not the fields of the records, so set a record's distance before adding it.
 */
#include "platform/devices/drawing/Selection.h"

#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
// The device's own record kinds.
class DeviceIntersectionCreator : public IIntersectionCreator
{
public:
    IIntersection* NewItemIntersection() override { return new ItemIntersection(); }
    IIntersection* NewVertexIntersection() override { return new VertexIntersection(); }
    IIntersection* NewFacetIntersection() override { return new FacetIntersection(); }
    IIntersection* NewEdgeIntersection() override { return new EdgeIntersection(); }
};

DeviceIntersectionCreator gDeviceCreator;
} // namespace

// Lists without a creator of their own fall back on this one. It is a plain address, so it is set
// before dynamic initialisers run.
IIntersectionCreator* IIntersectionList::mDefaultCreator = &gDeviceCreator;

// The base is default-constructed so that the copy starts with its own reference count instead of
// the source's; the assignment then copies the fields.
IIntersection::IIntersection(const IIntersection& other) : Vyx::Objects::ARefCounted()
{
    *this = other;
}

// The copy constructor comes through here too, so a new field has to be added to this list or both
// kinds of copy lose it. The reference count is deliberately not assigned, as it belongs to the
// object and not to the hit.
IIntersection& IIntersection::operator=(const IIntersection& o)
{
    if (&o == this)
        return *this;
    Objects::HoldIn(mItem, o.mItem);
    Objects::HoldIn(mGeometry, o.mGeometry);
    mId = o.mId;
    mType = o.mType;
    mFacet = o.mFacet;
    mIndex = o.mIndex;
    mUV = o.mUV;
    mLambda = o.mLambda;
    mPoint = o.mPoint;
    mDistance = o.mDistance;
    mFlags = o.mFlags;
    return *this;
}

IIntersection::~IIntersection()
{
    Objects::HoldIn(mItem, static_cast<IRenderItem*>(nullptr));
    Objects::HoldIn(mGeometry, static_cast<IRenderGeom*>(nullptr));
}

Vyx::Objects::UString* IIntersection::InterfaceID()
{
    // Interning gives equal text the same pointer, which is why GetInterface can compare ids by
    // address.
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.IIntersection");
    return id;
}

void* IIntersection::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

void IIntersection::HitItem(IRenderItem* item)
{
    Objects::HoldIn(mItem, item);
}

void IIntersection::HitGeom(IRenderGeom* geometry)
{
    Objects::HoldIn(mGeometry, geometry);
}

bool IIntersection::CheckOnHitCB(const SelectionContext& context)
{
    // Without a callback the hit is accepted; otherwise the callback's own answer is returned
    // unchanged. The data it receives lives on this stack frame, so a callback must not keep its
    // address.
    if (!context.callback)
        return true;
    SelectionCBData data(this, context.userData);
    return context.callback(data);
}

// Gives a record class its id, its cast and its class name. An id that does not match goes on to
// the base: a FacetIntersection asked for the IIntersection id fails the first comparison and is
// answered by IIntersection::GetInterface.
#define VYX_RECORD_IDENTITY(Class, Text)                                                                     \
    Vyx::Objects::UString* Class::InterfaceID()                                                              \
    {                                                                                                        \
        static Vyx::Objects::UString* id = Vyx::Objects::Intern(Text);                                       \
        return id;                                                                                           \
    }                                                                                                        \
    void* Class::GetInterface(Vyx::Objects::UString* id)                                                     \
    {                                                                                                        \
        if (id == InterfaceID())                                                                             \
            return this;                                                                                     \
        return IIntersection::GetInterface(id);                                                              \
    }                                                                                                        \
    Vyx::Objects::UString* Class::ClassName()                                                                \
    {                                                                                                        \
        return InterfaceID();                                                                                \
    }

VYX_RECORD_IDENTITY(ItemIntersection, u"Vyx.Devices.ItemIntersection")
VYX_RECORD_IDENTITY(VertexIntersection, u"Vyx.Devices.VertexIntersection")
VYX_RECORD_IDENTITY(FacetIntersection, u"Vyx.Devices.FacetIntersection")
VYX_RECORD_IDENTITY(EdgeIntersection, u"Vyx.Devices.EdgeIntersection")
#undef VYX_RECORD_IDENTITY

IIntersectionList::IIntersectionList(const IIntersectionList& other) : mCreator(other.mCreator)
{
    // The source stays locked until the references are added, so another thread cannot clear it
    // and release a record between the copy of the pointers and AddRef.
    std::lock_guard<std::mutex> guard(other.mLock);
    try
    {
        mRecords = other.mRecords;
    }
    catch (...)
    {
        // When memory runs out the new list is left empty, with no references taken.
        return;
    }
    for (IIntersection* r : mRecords)
        r->AddRef();
}

IIntersectionList::~IIntersectionList()
{
    Clear();
}

IIntersectionCreator* IIntersectionList::Creator() const
{
    // The list's own creator wins over the shared default. If both are null, the New methods
    // return null, which the two Add methods reject.
    return mCreator ? mCreator : mDefaultCreator;
}

IIntersection* IIntersectionList::NewItemIntersection()
{
    return Creator() ? Creator()->NewItemIntersection() : nullptr;
}

IIntersection* IIntersectionList::NewVertexIntersection()
{
    return Creator() ? Creator()->NewVertexIntersection() : nullptr;
}

IIntersection* IIntersectionList::NewFacetIntersection()
{
    return Creator() ? Creator()->NewFacetIntersection() : nullptr;
}

IIntersection* IIntersectionList::NewEdgeIntersection()
{
    return Creator() ? Creator()->NewEdgeIntersection() : nullptr;
}

bool IIntersectionList::Add(IIntersection* record)
{
    if (!record)
        return false;
    std::lock_guard<std::mutex> guard(mLock);
    try
    {
        mRecords.push_back(record);
    }
    catch (...)
    {
        return false;
    }
    // The reference is taken after the push has succeeded, so a failed Add leaves the record's
    // count as it was.
    record->AddRef();
    return true;
}

bool IIntersectionList::AddIfShortestDistance(IIntersection* record, bool)
{
    if (!record)
        return false;
    std::vector<IIntersection*> dropped;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // A tie keeps the earlier record. With 0.5 and 0.8 stored, a record at 0.5 is refused,
        // while one at 0.3 replaces both.
        for (IIntersection* r : mRecords)
            if (r->Distance() <= record->Distance())
                return false;
        try
        {
            // Storage is obtained before the list changes, so failure here leaves the old records
            // in place. An empty list still needs room for one.
            dropped.reserve(mRecords.size() > 0 ? mRecords.size() : 1);
        }
        catch (...)
        {
            return false;
        }
        dropped.swap(mRecords);
        mRecords.push_back(record); // cannot fail: the swapped-in storage has room
        record->AddRef();
    }
    // Releasing may destroy a record and what it holds, so it happens after the lock is gone; the
    // mutex is not recursive and a destructor could lead back to this list.
    for (IIntersection* r : dropped)
        r->ReleaseRef();
    return true;
}

bool IIntersectionList::TryGetMinimumDistance(float& limit, bool) const
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mRecords.empty())
        return false;
    float m = mRecords[0]->Distance();
    for (IIntersection* r : mRecords)
        if (r->Distance() < m)
            m = r->Distance();
    // Written only when there is a record, so on an empty list the caller's limit keeps its value.
    limit = m;
    return true;
}

int IIntersectionList::Count() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mRecords.size());
}

IIntersection* IIntersectionList::operator[](int index) const
{
    std::lock_guard<std::mutex> guard(mLock);
    if (index < 0 || index >= static_cast<int>(mRecords.size()))
        return nullptr;
    // No reference is added for the caller. An index from an earlier Count may be out of range by
    // now, which gives null.
    return mRecords[static_cast<size_t>(index)];
}

float IIntersectionList::FirstDistance() const
{
    std::lock_guard<std::mutex> guard(mLock);
    // This is the record at the front, which need not be the nearest after plain Add calls; use
    // TryGetMinimumDistance for that.
    return mRecords.empty() ? 1.0f : mRecords[0]->Distance();
}

void IIntersectionList::Clear()
{
    std::vector<IIntersection*> all;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // The swap empties the list in one step under the lock, and the references are then
        // dropped outside it, as in AddIfShortestDistance.
        all.swap(mRecords);
    }
    for (IIntersection* r : all)
        r->ReleaseRef();
}

} // namespace Vyx::Devices
