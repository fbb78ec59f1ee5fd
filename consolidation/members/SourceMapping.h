#pragma once

#include <vector>

#include "consolidation/members/MultiDrawSource.h"
#include "consolidation/world/ConsolidationSource.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/model/IBaseInterface.h"

namespace Vyx
{
namespace Devices
{
class EffectInstance;
}

namespace Graphics
{
class ARenderNode;

// What was merged into one merged node: per source, where its indices and
// vertices lie in the merged buffers, and for multi-draw one draw per effect
// instance. The node holds it as its entity. Hosts may install a prototype
// whose GenerateMapping() makes every new mapping; the virtual hooks let such
// a class keep the sources a node had before a rebuild.
class VYX_GRAPHICS_API SourceMapping : public Objects::IBaseInterface,
                                       public Objects::NetObjectCountImpl<SourceMapping>
{
public:
    // Bits of the flag byte.
    static constexpr unsigned char kValid = 0x1;
    static constexpr unsigned char kVertexBufferDirty = 0x2;
    static constexpr unsigned char kUpdated = 0x4;

    SourceMapping() = default;
    SourceMapping(const SourceMapping& other) = default;
    SourceMapping(SourceMapping&& other) noexcept;
    SourceMapping& operator=(const SourceMapping& other);
    SourceMapping& operator=(SourceMapping&& other) noexcept;
    ~SourceMapping() override = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    // Hooks of host mapping classes; the base does nothing with them.
    virtual void Backup(ARenderNode*) {}
    virtual void Restore(ARenderNode*, ARenderNode*, bool) {}
    virtual ConsolidationSources& OriginalSources() { return mSources; }
    // Above 0, the node's present primitive count as the bins take it.
    virtual int OriginalPrimitiveCount() { return 0; }
    virtual bool HasBackupSources() { return false; }
    virtual void IsConsolidationUpdated(bool) {}
    virtual bool IsConsolidationUpdated() { return (mFlags & kUpdated) != 0; }
    // A new mapping of the class, owned by the caller (null when memory is short).
    virtual SourceMapping* GenerateMapping();

    ConsolidationSources& Sources() { return mSources; }
    int TotalIndexCount() const { return mTotalIndexCount; }
    // Appends a copy of the record and counts its indices; a record that
    // cannot be appended is not counted either.
    bool Add(const ConsolidationSource& source);
    // As Add, taking the record's references over.
    bool Add(ConsolidationSource&& source);
    // The total index count again from the records, after they were rewritten.
    void RecountIndices();
    // Drops every record and multi-draw piece of the node; true when anything went.
    bool Remove(ARenderNode* node);

    bool IsConsolidationValid() const { return (mFlags & kValid) != 0; }
    void IsConsolidationValid(bool on) { SetFlag(kValid, on); }
    bool IsVertexBufferDirty() const { return (mFlags & kVertexBufferDirty) != 0; }
    void IsVertexBufferDirty(bool on) { SetFlag(kVertexBufferDirty, on); }
    unsigned char Flags() const { return mFlags; }

    // Multi-draw draws, one per effect instance.
    std::vector<MultiDrawSource>& MultiDrawSources() { return mMultiDrawSources; }
    int SourceCount() const { return static_cast<int>(mMultiDrawSources.size()); }
    MultiDrawSource* Get(Devices::EffectInstance* effect);
    // No bounds check: i must be below SourceCount().
    MultiDrawSource& GetAt(int i) { return mMultiDrawSources[static_cast<size_t>(i)]; }
    int GetPos(Devices::EffectInstance* effect) const;
    bool Add(const MultiDrawSource& source);
    // Every draw of the effect receives the values of source.
    void Set(Devices::EffectInstance* effect, const MultiDrawSource& source);
    // For the first draw of the effect: its end vertex, its end index and its
    // vertex count; -1, -1 and the third untouched when there is none.
    void FindInsertionPos(Devices::EffectInstance* effect, int& vertexEnd, int& indexEnd,
                          int& vertexCount) const;
    void OffsetMultiDrawSource(int i, int vertices, unsigned indices);

    // The node's mapping (its entity); made and stored when asked and the
    // node has no entity yet.
    static SourceMapping* Get(ARenderNode* node, bool create);
    // Installs the prototype of new mappings (null removes it); the previous
    // one is deleted.
    static void CustomSourceMapping(SourceMapping* prototype);

private:
    void SetFlag(unsigned char bit, bool on)
    {
        mFlags = static_cast<unsigned char>(on ? (mFlags | bit) : (mFlags & ~bit));
    }

    ConsolidationSources mSources;
    std::vector<MultiDrawSource> mMultiDrawSources;
    unsigned char mFlags = kValid;
    int mTotalIndexCount = 0;

    VYX_NET_OBJECT_COUNT(SourceMapping);
};
} // namespace Graphics
} // namespace Vyx
