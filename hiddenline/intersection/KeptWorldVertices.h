#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "hiddenline/intersection/OccurrenceNode.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Graphics::IntersectionEdges
{
// World vertices (with their triangle hierarchy) kept from one computation
// to the next. An entry is known by what it was made from: each mesh with
// its vertex and index buffers (held, so that no address is reused while
// the entry lives) and their revisions, its primitive type and count, its
// item matrix and the weld tolerance. An occurrence made from exactly that
// takes the entry over instead of building its own; one whose mesh or
// matrix changed builds anew. A computation's cache asks for entries,
// records the ones it builds and hands the built ones back at its end;
// entries that computation did not use are freed then. Thread-safe.
class KeptWorldVertices
{
public:
    using OccurrenceData = OccurrenceNode::OccurrenceData;
    using WorldVertices = OccurrenceNode::WorldVertices;

    KeptWorldVertices();
    // Frees every entry kept; no computation may be running.
    ~KeptWorldVertices();
    KeptWorldVertices(const KeptWorldVertices&) = delete;
    KeptWorldVertices& operator=(const KeptWorldVertices&) = delete;

    // An entry for the occurrence: a kept one made from the same source
    // (built, `reused` true, now owned by the occurrence) or a new unbuilt
    // one (`reused` false). Null when memory runs out.
    WorldVertices* Obtain(OccurrenceData& occurrence, float tolerance, bool& reused);
    // An obtained entry that was not attached: a kept one goes back, a new
    // one is freed.
    void Abandon(WorldVertices* entry);
    // An obtained entry the cache is about to free.
    void Forget(const WorldVertices* entry);
    // Keeps a built entry for the next computation; false, leaving it to
    // the caller, when it was not obtained here.
    bool Keep(WorldVertices* entry);
    // Ends a computation: entries it did not take are freed, the ones it
    // kept become available.
    void EndComputation();

    // Entries available to the next computation (for inspection).
    size_t KeptCount() const;

private:
    struct Piece
    {
        Objects::AutoPtr<Devices::IRenderGeom> mesh;
        Objects::AutoPtr<Devices::AVertexBuffer> vertices;
        Objects::AutoPtr<Devices::AIndexBuffer> indices;
        uint64_t vertexRevision = 0, indexRevision = 0;
        int primitiveType = 0, primitiveCount = 0;
        bool hasMatrix = false;
        float matrix[16] = {};
        bool operator==(const Piece& other) const;
    };
    struct Source
    {
        std::vector<Piece> pieces;
        float tolerance = 0.0f;
        bool operator==(const Source& other) const;
        // Equal sources hash alike (a zero of either sign hashes as zero).
        size_t Hash() const;
    };
    struct Record
    {
        Source source;
        WorldVertices* entry = nullptr;
        bool reused = false;
    };

    static Source SourceOf(const OccurrenceData& occurrence, float tolerance);

    // Kept records by the hash of their source: an occurrence finds its
    // entry without comparing against every other kept one.
    using RecordsBySource = std::unordered_multimap<size_t, Record>;
    static void Add(RecordsBySource& records, Record&& record);

    mutable std::mutex mLock;
    RecordsBySource mAvailable;                                  // from the last computation
    std::unordered_map<const WorldVertices*, Record> mObtained; // this computation's
    RecordsBySource mNext;                                       // kept for the next one
};
} // namespace Vyx::Graphics::IntersectionEdges
