/*
 * Declares a helper that is bound to one editable line buffer and, through its ProcessChannels
 * overloads, writes channel values into a vertex buffer builder. Callers choose channels as a list
 * of entries, each pairing a vertex field with a source index and an operation. The overloads
 * differ in how the mapping from output vertices to source segments arrives: as a ready list, as
 * line mappings, or as line mappings together with an index builder. Const accessors expose the
 * entries and the index state.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Export.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{
class ADrawContext;
class AVirtualDevice;
class IndexBufferBuilder;
class IRenderItem;
class LineMappings;
class VertexBufferBuilder;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
class EditableLineBuffer;
class TraversalState;

// Fills the channels other than the position of geometry made from lines
// (ribbons, tessellated symbols): each output vertex belongs to a source
// segment, the helper finds where along the segment it lies (t) and
// interpolates, copies or normalises the source channel values. Used as a
// local object by one producer on one thread.
class VYX_GRAPHICS_API StyleChannelHelper
{
public:
    // The values are written out and the underlying type is one byte, so an Entry stores its
    // operation compactly. eDefault is both the default argument of IncludeChannels and the
    // initial operation of an Entry.
    enum EFieldOperation : uint8_t
    {
        eDefault = 0,
        eInterpolate = 1,
        eNearest = 2,
        eSkip = 3,
        eInterpolateNormalized = 4,
        eFirst = 5,
        eSecond = 6,
    };
    // One record per output vertex: its own index, the two source indices of its segment and the
    // position t between them. A fresh record has t = 0.
    struct MappedVertex
    {
        uint32_t output = 0;
        uint32_t first = 0;
        uint32_t second = 0;
        float t = 0;
    };
    using MappedVertices = std::vector<MappedVertex>;
    static constexpr int kMaxChannels = 32;

    // The buffer is held by reference, not copied, so it must outlive the helper.
    explicit StyleChannelHelper(EditableLineBuffer& lines);
    ~StyleChannelHelper();
    StyleChannelHelper(const StyleChannelHelper&) = delete;
    StyleChannelHelper& operator=(const StyleChannelHelper&) = delete;

    static EFieldOperation DefaultOperation(const Devices::VertexField& field);
    bool IncludeChannels(const Devices::VertexField* fields, int count, EFieldOperation operation = eDefault);
    int ExcludeChannels(const Devices::VertexField* fields, int count);
    Devices::AVertexFormat* AcquireFormat(Devices::AVirtualDevice* device);
    bool CalculateScreenToModelTransform(Devices::ADrawContext& context, TraversalState& state,
                                         Devices::IRenderItem& item);
    // The name differs from the overload-like method above in one letter's case, so the two are
    // separate names and a call must spell the intended one exactly.
    bool CalculateScreentoModelTransform(const Objects::ADevMatrix& screenMatrix, TraversalState& state,
                                         Devices::IRenderItem& item);
    void ScreenToModel(const Objects::ADevMatrix* matrix);
    // The list is taken by non-const reference, so a caller must not count on its entries being
    // unchanged afterwards.
    void ProcessChannels(Devices::VertexBufferBuilder& output, MappedVertices& mapped);
    void ProcessChannels(Devices::VertexBufferBuilder& output, const Devices::LineMappings& mappings);
    void ProcessChannels(Devices::VertexBufferBuilder& output, Devices::IndexBufferBuilder& indices,
                         const Devices::LineMappings& mappings);

    // For inspection: the entries, the index base and whether an index table is used.
    struct Entry
    {
        Devices::VertexField field;
        // Signed so that -1 can stand for no source; a real index is zero or more.
        int16_t source = -1;
        EFieldOperation operation = eDefault;
        uint8_t kind = 0;
    };
    // Returns the live vector, so the reference is valid no longer than the helper and sees later
    // changes to the entries.
    const std::vector<Entry>& Entries() const { return mEntries; }
    uint32_t IndexBase() const { return mIndexBase; }
    bool HasIndexTable() const { return !mTable.empty(); }
    int MappedCount() const { return mMapped; }

private:
    bool InvertOriginalIndices();
    bool MapIndex(uint32_t index, uint32_t& vertex) const;
    void ParseLineMappings(const Devices::LineMappings& mappings, MappedVertices& mapped) const;
    void ParseLineMappings(const Devices::LineMappings& mappings, int vertexCount, const uint32_t* indices,
                           int indexCount, MappedVertices& mapped) const;
    // Const applies to the helper alone; the mapped list is the writable argument here, while
    // ProcessChannelsInternal takes it as const.
    void CalculateInterpolation(Devices::VertexBufferBuilder& output, MappedVertices& mapped) const;
    void ProcessChannelsInternal(Devices::VertexBufferBuilder& output, const MappedVertices& mapped) const;
    bool Ready(const Devices::VertexBufferBuilder& output) const;

    EditableLineBuffer& mLines;
    Objects::AutoPtr<Devices::AVertexFormat> mFormat;
    // An empty table is what HasIndexTable reports as no table in use.
    std::vector<uint32_t> mTable;
    const float* mSourcePositions = nullptr;
    Objects::ADevMatrix mScreenToModel;
    std::vector<Entry> mEntries;
    int mMapped = 0;
    uint32_t mIndexBase = 0;
    uint32_t mIndexRange = 0;
    bool mNeedsParameter = false;
    bool mUseScreenToModel = false;
};
} // namespace Vyx::Graphics
