#pragma once

#include <cstdint>

#include "core/CoreTypes.h"
#include "core/bsp/CellMember.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// The members of a BSP cell as a traversal tests them (CellMember), kept in
// 8 bytes each beside the cell's member list and in its order: each box as
// six 8-bit steps of a grid over the cell's box, rounded outwards (so that
// "outside" on the entry is "outside" on the node), and the member's flags.
// The grid's step on each axis is a power of two and its origin a multiple
// of it, so a box read back as floats is exact, the same on every path.
// One block holds the grid and the entries, sized exactly; it is made when a
// cell is iterated. Removals keep it in step; a cell that takes a member
// drops it, to be made again at its next iteration, exactly sized and on a
// grid over the cell's box as it is then.
class VYX_GRAPHICS_API CellEntries
{
public:
    // The steps per axis a box is read in: 0 to kSteps.
    static constexpr int kSteps = 255;

    CellEntries() = default;
    CellEntries(const CellEntries&) = delete;
    CellEntries& operator=(const CellEntries&) = delete;
    ~CellEntries() { Clear(); }

    // Whether entries are kept (possibly none).
    bool Kept() const { return mBlock != nullptr; }
    int Count() const { return mBlock ? mBlock->count : 0; }

    // The entries of `nodes`, on the grid over `frame` (a box that holds
    // their boxes: a member whose box it does not hold is kept without its
    // box). False, with none kept, when memory runs out.
    bool Make(ARenderNode* const* nodes, int count, const Objects::SBox3& frame);
    // A copy of `other`'s entries; false, with these unchanged, when memory
    // runs out.
    bool CopyFrom(const CellEntries& other);
    void Swap(CellEntries& other)
    {
        Block* b = mBlock;
        mBlock = other.mBlock;
        other.mBlock = b;
    }
    // Moves the last entry to `index`, as the member list removes.
    void RemoveAt(int index);
    // Keeps the first `count` entries.
    void Truncate(int count);
    // Moves entry `from` to `to` (to <= from).
    void Move(int from, int to);
    void Clear();

    // Entries [first, first + count) as floats, into `out`.
    void Unpack(int first, int count, CellMember* out) const;
    CellMember At(int index) const
    {
        CellMember m;
        Unpack(index, 1, &m);
        return m;
    }
    // The grid's step on `axis` (0 when no grid could be laid: then no entry
    // holds a box).
    float Step(int axis) const;

private:
    struct Packed
    {
        uint8_t q[6]; // min x, y, z, max x, y, z, in steps from the origin
        uint16_t flags;
    };
    struct Block
    {
        float origin[3];
        int8_t exponent[3]; // the step is 2^exponent
        uint8_t hasGrid;
        int count;
        Packed entries[1];
    };
    static_assert(sizeof(Packed) == 8 && alignof(Packed) == 2);

    static Block* Allocate(int count);
    static void Free(Block* block);
    // Lays the grid over `frame`; false when it cannot hold a finite box.
    static bool LayGrid(Block& block, const Objects::SBox3& frame);
    // The entry of `node` on the block's grid.
    static Packed Pack(const Block& block, ARenderNode* node, const Objects::SBox3& box);

    Block* mBlock = nullptr;
};
} // namespace Graphics
} // namespace Vyx
