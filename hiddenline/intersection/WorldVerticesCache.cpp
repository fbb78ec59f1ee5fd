/*
 * Gives tasks world-space copies of the meshes of an occurrence and limits the memory these copies
 * take. Acquiring an occurrence counts it as in use, finds its entry or makes one from the meshes
 * or the store, and fills an empty entry under that entry's own mutex. The spin lock guards the
 * recency list, the use counts and each occurrence's entry pointer, while the byte count is
 * atomic. An entry can be evicted once its use count is back at zero, and KeepAll offers the built
 * ones to the store at the end.
 */
#include "hiddenline/intersection/WorldVerticesCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hiddenline/intersection/KeptWorldVertices.h"
#include "hiddenline/intersection/OccurrenceData.h"
#include "hiddenline/intersection/TriangleBVH.h"
#include "hiddenline/intersection/WorldVertices.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/threads/SpinLock.h"

namespace Vyx::Graphics::IntersectionEdges
{
using Objects::Threads::SpinLock;

namespace
{
Devices::SimpleMesh* AsSimpleMesh(Devices::IRenderGeom* geom)
{
    return geom ? static_cast<Devices::SimpleMesh*>(geom->GetInterface(Devices::SimpleMesh::InterfaceID()))
                : nullptr;
}

// Corners the mesh's data can supply: index entries when there is an index buffer, otherwise
// vertices in order.
int Available(Devices::SimpleMesh& mesh)
{
    if (Devices::AIndexBuffer* ib = mesh.IndexBuffer())
        return ib->ElementCount();
    return mesh.VertexBuffer() ? mesh.VertexBuffer()->VertexCount() : 0;
}

bool IsStrip(Devices::SimpleMesh& mesh)
{
    return (mesh.PrimitiveType() & 0xFFF) == Objects::EPRIMITIVE_TRIANGLESTRIP;
}

// Corners a mesh contributes; 0 when it contributes nothing.
int Corners(Devices::SimpleMesh& mesh, bool stripStorage)
{
    const int p = mesh.PrimitiveCount(), available = Available(mesh);
    if (p < 1 || available < 3)
        return 0;
    // A strip of p triangles has p + 2 corners, so 10 triangles take 12, or fewer when the data is
    // shorter.
    if (stripStorage)
        return std::min(available, p + 2);
    // An expanded strip is not cut to the available data: a corner beyond it makes vertexOf return
    // -1 and the build fail.
    if (IsStrip(mesh))
        return 3 * p;
    // A list is cut to whole triangles: with p = 5 and 14 corners available, min(15, 12) gives 12.
    return std::min(3 * p, 3 * (available / 3));
}

// Whether an occurrence is one triangle strip, stored as a strip.
bool StripStorage(const OccurrenceNode::OccurrenceData& occurrence)
{
    // The entry has one mStrip flag for all its corners, so strips among several meshes are
    // expanded to separate triangles instead.
    if (occurrence.mMeshes.size() != 1)
        return false;
    Devices::SimpleMesh* mesh = AsSimpleMesh(occurrence.mMeshes[0]);
    return mesh && IsStrip(*mesh);
}

// Read access to one buffer, under its lock object, for the scope.
template <class Buffer> class MappedRead
{
public:
    template <class... Args>
    MappedRead(Buffer* buffer, Args... args) : mBuffer(buffer), mGuard(buffer->Lock())
    {
        // Mapped after mGuard has taken the lock. The destructor body unmaps before the members
        // are destroyed, so the lock is still held then.
        mData = buffer->Map(args...);
    }
    ~MappedRead()
    {
        if (mData)
            mBuffer->UnMap();
    }
    MappedRead(const MappedRead&) = delete;
    MappedRead& operator=(const MappedRead&) = delete;
    const void* Data() const { return mData; }

private:
    Buffer* mBuffer;
    std::lock_guard<typename Buffer::LockType> mGuard;
    void* mData = nullptr;
};

// Names the occurrence (its node's class and address) in the warning.
void WarnNonFinite(const OccurrenceNode::OccurrenceData& occurrence, int dropped)
{
    ARenderNode* node = occurrence.mRenderNode.Get();
    char address[32];
    std::snprintf(address, sizeof(address), "%p", static_cast<const void*>(node));
    std::u16string where(address, address + std::strlen(address));
    Objects::UString* name = node ? node->ClassName() : nullptr;
    Objects::ObjModel::Warning(u"Intersection edges leave out the triangles of an occurrence that touch a vertex "
                               u"that is not finite:",
                               name ? name->Text() : u"node", reinterpret_cast<const wchar*>(where.c_str()), nullptr, dropped);
}

void Transform(const Objects::ADevMatrix& m, float* p)
{
    const float x = p[0], y = p[1], z = p[2];
    float out[4];
    // Points are row vectors, with the translation in row 3 of the matrix and w in out[3]. A
    // result of (2, 4, 6, 2) becomes (1, 2, 3); when w is zero the coordinates stay undivided.
    for (int c = 0; c < 4; ++c)
        out[c] = m(0, c) * x + m(1, c) * y + m(2, c) * z + m(3, c);
    for (int c = 0; c < 3; ++c)
        p[c] = out[3] != 0.0f ? out[c] / out[3] : out[c];
}
} // namespace

WorldVerticesCache::WorldVerticesCache(void* pairs, uint64_t budget, KeptWorldVertices* kept)
    : mPairs(pairs), mKept(kept), mBudget(budget)
{
}

WorldVerticesCache::~WorldVerticesCache()
{
    // Eviction passes over entries in use and calls Forget on the store, so a store must outlive
    // the cache.
    EvictAll();
}

WorldVerticesCache::WorldVertices* WorldVerticesCache::CreateEntry(OccurrenceData& occurrence)
{
    auto* entry = new WorldVertices;
    entry->mOwner = &occurrence;
    entry->mStrip = StripStorage(occurrence);
    int64_t vertices = 0, corners = 0;
    for (const auto& geom : occurrence.mMeshes)
    {
        Devices::SimpleMesh* mesh = AsSimpleMesh(geom);
        if (!mesh)
            continue;
        // The skipping and counting here must agree with BuildWorldVertices, which fills arrays of
        // exactly these sizes.
        const int m = Corners(*mesh, entry->mStrip);
        if (m == 0)
            continue;
        vertices += mesh->VertexBuffer() ? mesh->VertexBuffer()->VertexCount() : 0;
        corners += m;
    }
    // Counts beyond 32 bits cannot be stored: such an occurrence gives nothing.
    if (corners > INT32_MAX || vertices > INT32_MAX)
        return entry;
    // Picks the smaller layout: 12 bytes per corner, or 4 per index plus 12 per vertex. With 30
    // corners and 24 vertices, 360 < 408 stores a position per corner; with 36 corners and 8
    // vertices, 432 < 240 is false and indices are used. An mIndexCount of 0 later marks the
    // unindexed layout.
    if (corners * 12 < (corners + 3 * vertices) * 4)
    {
        entry->mVertexCount = static_cast<int32_t>(corners);
        entry->mIndexCount = 0;
    }
    else
    {
        entry->mVertexCount = static_cast<int32_t>(vertices);
        entry->mIndexCount = static_cast<int32_t>(corners);
    }
    return entry;
}

// Acquire calls this with the entry's mutex held and its size already charged. Meshes are written
// one behind the other, with written and indexWritten as running offsets. A problem in one mesh
// clears ok and fails the whole entry, so no partial result is kept.
bool WorldVerticesCache::BuildWorldVertices(WorldVertices& entry, float tolerance)
{
    const OccurrenceData& occurrence = *entry.mOwner;
    const bool indexed = entry.mIndexCount > 0;
    bool ok = true;
    entry.mPositions.reset(new (std::nothrow) float[3 * static_cast<size_t>(entry.mVertexCount)]);
    if (indexed)
        entry.mIndices.reset(new (std::nothrow) uint32_t[static_cast<size_t>(entry.mIndexCount)]);
    if (!entry.mPositions || (indexed && !entry.mIndices))
        ok = false;
    int64_t written = 0, indexWritten = 0;
    for (size_t i = 0; ok && i < occurrence.mMeshes.size(); ++i)
    {
        Devices::SimpleMesh* mesh = AsSimpleMesh(occurrence.mMeshes[i]);
        if (!mesh || mesh->PrimitiveCount() < 1)
            continue;
        Devices::AVertexBuffer* vb = mesh->VertexBuffer();
        if (!vb)
        {
            ok = false;
            break;
        }
        const int m = Corners(*mesh, entry.mStrip);
        if (m == 0)
            continue;
        const int vertexCount = vb->VertexCount();
        const int nv = indexed ? vertexCount : m;
        const int ni = indexed ? m : 0;
        // The arrays were sized earlier, in CreateEntry; a mesh that has grown since would be
        // written past their end.
        if (written + nv > entry.mVertexCount || indexWritten + ni > entry.mIndexCount)
        {
            ok = false;
            break;
        }
        Devices::AVertexFormat* format = vb->VertexFormat();
        const int element = format ? format->PositionElement() : -1;
        if (element < 0)
        {
            ok = false;
            break;
        }
        const int offset = format->OffsetOfSemantic(Devices::eUsagePosition);
        // Offset and stride count floats, StreamSize counts bytes. With offset 3, stride 8 and 100
        // vertices, the last read ends at (3 + 792 + 3) * 4 = 3192 bytes.
        const int stride = format->Stride(0);
        // Every position read must lie inside the stream.
        if (offset < 0 || stride < 3 ||
            (static_cast<size_t>(offset) +
             static_cast<size_t>(vertexCount - 1) * static_cast<size_t>(stride) + 3) *
                    4 >
                vb->StreamSize(0))
        {
            ok = false;
            break;
        }
        MappedRead<Devices::AVertexBuffer> positions(vb, 0, 1);
        if (!positions.Data())
        {
            ok = false;
            break;
        }
        Devices::AIndexBuffer* ib = mesh->IndexBuffer();
        std::unique_ptr<MappedRead<Devices::AIndexBuffer>> indices;
        if (ib)
        {
            indices = std::make_unique<MappedRead<Devices::AIndexBuffer>>(ib, 1);
            if (!indices->Data())
            {
                ok = false;
                break;
            }
        }
        const float* src = static_cast<const float*>(positions.Data());
        const int available = ib ? ib->ElementCount() : vertexCount;
        const bool convert = IsStrip(*mesh) && !entry.mStrip;
        // The vertex of corner k, or -1 when the corner or its index entry
        // lies beyond the mesh's data.
        auto vertexOf = [&](int k) -> int64_t
        {
            int corner = k;
            if (convert)
            {
                // Triangle t of a strip starts at corner t, and odd triangles swap their last two
                // corners to keep the winding. Triangle 2 reads 2, 3, 4; triangle 3 (k = 9, 10,
                // 11) reads 3, 5, 4.
                const int t = k / 3, f = t & 1, c = k % 3;
                corner = c == 0 ? t : c == 1 ? t + 1 + f : t + 2 - f;
            }
            if (corner >= available)
                return -1;
            uint32_t v = static_cast<uint32_t>(corner);
            if (ib)
                v = ib->ElementSize() == 2 ? static_cast<const uint16_t*>(indices->Data())[corner]
                                           : static_cast<const uint32_t*>(indices->Data())[corner];
            return v < static_cast<uint32_t>(vertexCount) ? static_cast<int64_t>(v) : -1;
        };
        float* out = entry.mPositions.get() + 3 * written;
        auto copy = [&](int64_t v, float* to)
        {
            const float* p = src + offset + v * stride;
            to[0] = p[0];
            to[1] = p[1];
            to[2] = p[2];
        };
        // The indexed layout copies the whole vertex buffer and shifts indices by the vertices
        // already written: behind a mesh of 24 vertices, index 5 is stored as 29. The other layout
        // copies a shared vertex once for each corner.
        if (indexed)
        {
            for (int v = 0; v < nv; ++v)
                copy(v, out + 3 * v);
            for (int k = 0; ok && k < ni; ++k)
            {
                const int64_t v = vertexOf(k);
                if (v < 0)
                    ok = false;
                else
                    entry.mIndices[static_cast<size_t>(indexWritten + k)] =
                        static_cast<uint32_t>(v + written);
            }
        }
        else
        {
            for (int k = 0; ok && k < nv; ++k)
            {
                const int64_t v = vertexOf(k);
                if (v < 0)
                    ok = false;
                else
                    copy(v, out + 3 * k);
            }
        }
        if (!ok)
            break;
        // A mesh without a matrix keeps its positions as they are. The transform changes the
        // entry's copy, not the mapped buffer.
        if (i < occurrence.mMatrices.size() && occurrence.mMatrices[i])
        {
            const Objects::ADevMatrix& matrix = occurrence.mMatrices[i]->Matrix();
            for (int v = 0; v < nv; ++v)
                Transform(matrix, out + 3 * v);
        }
        written += nv;
        indexWritten += ni;
    }
    if (ok)
    {
        // A vertex that is not finite takes out only the triangles it
        // touches; the host hears of it once per occurrence.
        int64_t bytes = 0;
        const int dropped = entry.DropNonFiniteTriangles(bytes);
        // The flag is on the occurrence, not the entry, so a rebuild after eviction does not warn
        // again.
        if (dropped > 0 && !entry.mOwner->mWarnedNonFinite)
        {
            entry.mOwner->mWarnedNonFinite = true;
            WarnNonFinite(*entry.mOwner, dropped);
        }
        // Eviction subtracts ChargedSize() as it stands at that time, so what is added here has to
        // keep mBytesInUse in step with it.
        uint64_t welded = 0;
        // The whole tree is made unless a single pair will ever read it: an
        // entry handed to a store of kept entries serves later computations.
        ok = dropped >= 0 && entry.Finish(tolerance, welded, mKept || !entry.mOwner->mSingleUse);
        // What the build added beyond the size charged on acquisition; a
        // failed build is charged nothing (the caller takes that back).
        if (ok)
            mBytesInUse += static_cast<uint64_t>(bytes) + welded;
    }
    if (!ok)
        entry.ReleaseArrays();
    entry.mFailed = !ok;
    // Stored last and with release order, because Acquire tests mBuilt without the entry's mutex;
    // its acquire load makes the array writes visible there.
    entry.mBuilt.store(true, std::memory_order_release);
    return ok;
}

// The caller holds mSpin, and the entry must be in the list: a missing neighbour is taken to mean
// an end of the list, and mHead or mTail is rewritten.
void WorldVerticesCache::Unlink(WorldVertices* entry)
{
    (entry->mPrev ? entry->mPrev->mNext : mHead) = entry->mNext;
    (entry->mNext ? entry->mNext->mPrev : mTail) = entry->mPrev;
    entry->mPrev = entry->mNext = nullptr;
}

// The tail is the most recently used end; eviction starts at mHead. The caller holds mSpin.
void WorldVerticesCache::Append(WorldVertices* entry)
{
    entry->mPrev = mTail;
    entry->mNext = nullptr;
    (mTail ? mTail->mNext : mHead) = entry;
    mTail = entry;
}

bool WorldVerticesCache::AcquireWorldVertices(OccurrenceData& occurrence, float tolerance)
{
    return Acquire(occurrence, tolerance, true) == EAcquired::eHeld;
}

WorldVerticesCache::EAcquired WorldVerticesCache::TryAcquireWorldVertices(OccurrenceData& occurrence,
                                                                          float tolerance)
{
    return Acquire(occurrence, tolerance, false);
}

// Works in three stages: look for a built entry under the spin lock, make and attach one if there
// is none, then build under the entry's mutex. Every result except eBusy leaves the use counted.
WorldVerticesCache::EAcquired WorldVerticesCache::Acquire(OccurrenceData& occurrence, float tolerance,
                                                          bool wait)
{
    WorldVertices* found = nullptr;
    {
        SpinLock lock(mSpin);
        // Counted under the same lock as the lookup, so an eviction on another thread cannot free
        // the entry between finding and using it.
        ++occurrence.mUseCount;
        found = occurrence.mWorldVertices;
        if (found && found->mBuilt.load(std::memory_order_acquire))
        {
            if (found != mTail)
            {
                Unlink(found);
                Append(found);
            }
            return EAcquired::eHeld;
        }
    }
    if (!found)
    {
        bool reused = false;
        // Made without the spin lock, so other tasks do not spin while the meshes are examined.
        // Two tasks may both get here; the check under the lock lets only the first attach.
        WorldVertices* created = mKept ? mKept->Obtain(occurrence, tolerance, reused) : CreateEntry(occurrence);
        if (!created)
            return EAcquired::eFailed; // counted as in use: the caller releases it
        bool attached = false;
        {
            SpinLock lock(mSpin);
            if (!occurrence.mWorldVertices)
            {
                occurrence.mWorldVertices = created;
                Append(created);
                attached = true;
            }
            found = occurrence.mWorldVertices;
        }
        // The entry that lost was neither listed nor charged, so mBytesInUse stays untouched.
        if (!attached)
        {
            // Another task attached one first.
            if (mKept)
                mKept->Abandon(created);
            else
                delete created;
        }
        else if (reused)
        {
            // A kept entry comes built: charge it as a build would.
            const uint64_t inUse = (mBytesInUse += created->ChargedSize());
            if (inUse > mBudget)
                EvictWorldVertices(inUse - mBudget);
        }
    }
    // In use, the entry cannot be evicted from here on.
    WorldVertices& entry = *found;
    std::unique_lock<std::mutex> guard(entry.mLock, std::defer_lock);
    if (wait)
        guard.lock();
    else if (!guard.try_lock())
    {
        ReleaseWorldVertices(occurrence);
        return EAcquired::eBusy;
    }
    if (entry.mVertexCount == 0)
        return EAcquired::eFailed;
    // Tested under the mutex, as another task may have finished the build while this one waited.
    if (entry.mPositions)
        return EAcquired::eHeld;
    // Charged before the build, so room is made before the arrays are allocated. With 16000000
    // bytes in use and a size of 1000000, the default budget is passed by 222784, which eviction
    // tries to free. If it cannot, the build still goes ahead, so the budget can be exceeded.
    const uint64_t size = entry.ChargedSize();
    const uint64_t inUse = (mBytesInUse += size);
    if (inUse > mBudget)
        EvictWorldVertices(inUse - mBudget);
    const bool ok = BuildWorldVertices(entry, tolerance);
    if (!ok)
        mBytesInUse -= size;
    return ok ? EAcquired::eHeld : EAcquired::eFailed;
}

void WorldVerticesCache::ReleaseWorldVertices(OccurrenceData& occurrence)
{
    // The entry stays attached for later acquisitions; a count of zero only opens it to eviction.
    SpinLock lock(mSpin);
    --occurrence.mUseCount;
}

void WorldVerticesCache::EvictWorldVertices(uint64_t bytes)
{
    std::vector<WorldVertices*> freed;
    uint64_t total = 0;
    {
        SpinLock lock(mSpin);
        // Whole entries are freed, so a request for 100 with unused entries of 60 and 70 at the
        // head frees 130. Entries in use are skipped, so the total may also fall short.
        for (WorldVertices* entry = mHead; entry && total < bytes;)
        {
            // Read first, because Unlink clears mNext.
            WorldVertices* next = entry->mNext;
            if (entry->mOwner->mUseCount == 0)
            {
                Unlink(entry);
                entry->mOwner->mWorldVertices = nullptr;
                total += entry->ChargedSize();
                freed.push_back(entry);
            }
            entry = next;
        }
    }
    mBytesInUse -= total;
    // Deletion needs no spin lock: these entries are unlinked, detached from their owners and
    // without users.
    for (WorldVertices* entry : freed)
    {
        if (mKept)
            mKept->Forget(entry);
        delete entry;
    }
}

void WorldVerticesCache::KeepAll()
{
    if (!mKept)
    {
        EvictAll();
        return;
    }
    std::vector<WorldVertices*> kept;
    {
        SpinLock lock(mSpin);
        for (WorldVertices* entry = mHead; entry;)
        {
            WorldVertices* next = entry->mNext;
            // Entries still in use stay listed and are not offered to the store.
            if (entry->mOwner->mUseCount == 0)
            {
                Unlink(entry);
                entry->mOwner->mWorldVertices = nullptr;
                mBytesInUse -= entry->ChargedSize();
                kept.push_back(entry);
            }
            entry = next;
        }
    }
    for (WorldVertices* entry : kept)
    {
        // An entry that Keep accepts belongs to the store from then on. One that is not fully
        // built, or that Keep refuses, has to be freed here.
        const bool built = entry->mBuilt.load(std::memory_order_acquire) && !entry->mFailed && entry->mPositions;
        if (!built || !mKept->Keep(entry))
        {
            mKept->Forget(entry);
            delete entry;
        }
    }
    mKept->EndComputation();
}
} // namespace Vyx::Graphics::IntersectionEdges
