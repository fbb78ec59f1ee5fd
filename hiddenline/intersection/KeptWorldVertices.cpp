/*
 * Carries built world vertices from one computation to the next by moving records between three
 * maps under one lock. Obtain takes a matching record out of mAvailable, or makes a new entry, and
 * files it in mObtained. From there Keep moves it to mNext, Abandon puts it back or frees it, and
 * Forget drops only the record. EndComputation then frees what is left in mAvailable and puts
 * mNext in its place. While an entry is in mObtained, its reused flag tells the destructor whether
 * to free it or leave it to the cache.
 */
#include "hiddenline/intersection/KeptWorldVertices.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "hiddenline/intersection/OccurrenceData.h"
#include "hiddenline/intersection/TriangleBVH.h"
#include "hiddenline/intersection/WorldVertices.h"
#include "hiddenline/intersection/WorldVerticesCache.h"
#include "platform/devices/meshes/SimpleMesh.h"

namespace Vyx::Graphics::IntersectionEdges
{
KeptWorldVertices::KeptWorldVertices() = default;

KeptWorldVertices::~KeptWorldVertices()
{
    for (auto& [hash, r] : mAvailable)
        delete r.entry;
    for (auto& [hash, r] : mNext)
        delete r.entry;
    for (auto& [key, r] : mObtained)
        if (r.reused)
            delete r.entry; // a new entry obtained belongs to its cache
}

bool KeptWorldVertices::Piece::operator==(const Piece& other) const
{
    // Meshes and buffers compare by address, the matrix by float value. A matrix holding a NaN
    // therefore matches nothing, itself included, and its occurrence builds anew.
    return mesh.Get() == other.mesh.Get() && vertices.Get() == other.vertices.Get() &&
           indices.Get() == other.indices.Get() && vertexRevision == other.vertexRevision &&
           indexRevision == other.indexRevision && primitiveType == other.primitiveType &&
           primitiveCount == other.primitiveCount && hasMatrix == other.hasMatrix &&
           std::equal(matrix, matrix + 16, other.matrix);
}

bool KeptWorldVertices::Source::operator==(const Source& other) const
{
    return tolerance == other.tolerance && pieces == other.pieces;
}

size_t KeptWorldVertices::Source::Hash() const
{
    // Each step xors and then multiplies, so the order of the pieces counts. Every field that
    // operator== compares is mixed in; a clash of hashes only costs a comparison, since Obtain
    // checks the full source.
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    const auto mixFloat = [&mix](float v)
    {
        uint32_t bits = 0;
        if (v != 0.0f)
            std::memcpy(&bits, &v, sizeof bits);
        mix(bits);
    };
    mixFloat(tolerance);
    for (const Piece& piece : pieces)
    {
        mix(reinterpret_cast<uintptr_t>(piece.mesh.Get()));
        mix(reinterpret_cast<uintptr_t>(piece.vertices.Get()));
        mix(reinterpret_cast<uintptr_t>(piece.indices.Get()));
        mix(piece.vertexRevision);
        mix(piece.indexRevision);
        mix(static_cast<uint64_t>(piece.primitiveType) << 32 ^ static_cast<uint32_t>(piece.primitiveCount));
        mix(piece.hasMatrix ? 1u : 0u);
        for (float v : piece.matrix)
            mixFloat(v);
    }
    return static_cast<size_t>(h);
}

void KeptWorldVertices::Add(RecordsBySource& records, Record&& record)
{
    // The hash is taken before the record is moved from, as the move empties its pieces.
    const size_t hash = record.source.Hash();
    records.emplace(hash, std::move(record));
}

KeptWorldVertices::Source KeptWorldVertices::SourceOf(const OccurrenceData& occurrence, float tolerance)
{
    Source source;
    source.tolerance = tolerance;
    source.pieces.resize(occurrence.mMeshes.size());
    for (size_t i = 0; i < occurrence.mMeshes.size(); ++i)
    {
        Piece& piece = source.pieces[i];
        Devices::IRenderGeom* geom = occurrence.mMeshes[i].Get();
        piece.mesh = Objects::AutoPtr<Devices::IRenderGeom>(geom);
        auto* mesh = geom ? static_cast<Devices::SimpleMesh*>(geom->GetInterface(Devices::SimpleMesh::InterfaceID()))
                          : nullptr;
        if (mesh)
        {
            piece.vertices = Objects::AutoPtr<Devices::AVertexBuffer>(mesh->VertexBuffer());
            piece.indices = Objects::AutoPtr<Devices::AIndexBuffer>(mesh->IndexBuffer());
            piece.vertexRevision = mesh->VertexBuffer() ? mesh->VertexBuffer()->Revision() : 0;
            piece.indexRevision = mesh->IndexBuffer() ? mesh->IndexBuffer()->Revision() : 0;
            piece.primitiveType = static_cast<int>(mesh->PrimitiveType());
            piece.primitiveCount = mesh->PrimitiveCount();
        }
        // A mesh without a matrix keeps hasMatrix false, so it does not match one whose matrix is
        // all zeros.
        if (i < occurrence.mMatrices.size() && occurrence.mMatrices[i])
        {
            const Objects::ADevMatrix& m = occurrence.mMatrices[i]->Matrix();
            piece.hasMatrix = true;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    piece.matrix[4 * r + c] = m(r, c);
        }
    }
    return source;
}

OccurrenceNode::WorldVertices* KeptWorldVertices::Obtain(OccurrenceData& occurrence, float tolerance, bool& reused)
{
    reused = false;
    // The source is gathered and hashed before the lock is taken, so this work does not hold up
    // other threads.
    Source source = SourceOf(occurrence, tolerance);
    const size_t hash = source.Hash();
    std::lock_guard<std::mutex> guard(mLock);
    const auto [first, last] = mAvailable.equal_range(hash);
    const auto match = std::find_if(first, last, [&](const auto& kept) { return kept.second.source == source; });
    if (match != last)
    {
        // The record leaves mAvailable altogether: two occurrences made from equal sources cannot
        // share an entry, since it has a single mOwner. The second needs another kept record or a
        // new entry.
        Record record = std::move(match->second);
        mAvailable.erase(match);
        WorldVertices* entry = record.entry;
        entry->mOwner = &occurrence;
        record.reused = true;
        mObtained.emplace(entry, std::move(record));
        reused = true;
        return entry;
    }
    WorldVertices* entry = WorldVerticesCache::CreateEntry(occurrence);
    if (entry)
        mObtained.emplace(entry, Record{std::move(source), entry, false});
    return entry;
}

void KeptWorldVertices::Abandon(WorldVertices* entry)
{
    std::lock_guard<std::mutex> guard(mLock);
    const auto found = mObtained.find(entry);
    if (found == mObtained.end())
        return;
    if (found->second.reused)
    {
        Add(mAvailable, std::move(found->second));
        mObtained.erase(found);
        return;
    }
    mObtained.erase(found);
    delete entry;
}

void KeptWorldVertices::Forget(const WorldVertices* entry)
{
    std::lock_guard<std::mutex> guard(mLock);
    mObtained.erase(entry);
}

bool KeptWorldVertices::Keep(WorldVertices* entry)
{
    std::lock_guard<std::mutex> guard(mLock);
    const auto found = mObtained.find(entry);
    if (found == mObtained.end())
        return false;
    // From here on the entry belongs to this class, whichever way it was obtained.
    found->second.reused = false;
    Add(mNext, std::move(found->second));
    mObtained.erase(found);
    // The occurrence may be gone by the next computation; Obtain sets the next owner.
    entry->mOwner = nullptr;
    return true;
}

void KeptWorldVertices::EndComputation()
{
    RecordsBySource unused;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // The first swap empties mAvailable and the second fills it from mNext, which is left
        // empty for the next round. The entries are freed after the lock is released, so other
        // callers do not wait for that.
        unused.swap(mAvailable);
        mAvailable.swap(mNext);
    }
    for (auto& [hash, r] : unused)
        delete r.entry;
}

size_t KeptWorldVertices::KeptCount() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mAvailable.size();
}
} // namespace Vyx::Graphics::IntersectionEdges
