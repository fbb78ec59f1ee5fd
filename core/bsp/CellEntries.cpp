#include "core/bsp/CellEntries.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <algorithm>
#include <cfloat>
#include <cstring>

#include "platform/objects/Memory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vyx
{
namespace Graphics
{
namespace
{
// 2^e as a float, for the exponents a grid uses and their negations
// (-127 to 127; 2^-127 is the one subnormal).
inline float PowerOfTwo(int e)
{
    if (e < -126)
        return 0x1p-127f;
    const uint32_t bits = uint32_t(e + 127) << 23;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
} // namespace

CellEntries::Block* CellEntries::Allocate(int count)
{
    const size_t bytes = offsetof(Block, entries) + size_t(count > 0 ? count : 0) * sizeof(Packed);
    auto* block = static_cast<Block*>(Objects::HeapOperators::operator new(bytes));
    if (!block)
        return nullptr;
    for (int a = 0; a < 3; ++a)
    {
        block->origin[a] = 0.0f;
        block->exponent[a] = 0;
    }
    block->hasGrid = 0;
    block->count = 0;
    return block;
}

void CellEntries::Free(Block* block)
{
    Objects::HeapOperators::operator delete(block);
}

void CellEntries::Clear()
{
    Free(mBlock);
    mBlock = nullptr;
}

bool CellEntries::LayGrid(Block& block, const Objects::SBox3& frame)
{
    block.hasGrid = 0;
    if (!CellMember::IsBoundedBox(frame))
        return false;
    float origin[3];
    int8_t exponent[3];
    for (int a = 0; a < 3; ++a)
    {
        const double lo = CellMember::Down(frame.mMin[a]);
        const double hi = CellMember::Up(frame.mMax[a]);
        if (!std::isfinite(lo) || !std::isfinite(hi))
            return false;
        // The smallest step that spans the box in kSteps steps, from an
        // origin that is a multiple of it by less than 2^24 - kSteps (so that
        // every grid value is a float, made exactly).
        int spanExp = 0, sizeExp = 0;
        std::frexp(hi - lo, &spanExp);
        std::frexp(std::fmax(std::fabs(lo), std::fabs(hi)), &sizeExp);
        int e = std::max({spanExp - 8, sizeExp - 23, -126});
        for (;; ++e)
        {
            if (e > 127)
                return false;
            const double step = std::ldexp(1.0, e);
            const double first = std::floor(lo / step);
            const double last = std::ceil(hi / step);
            if (last - first <= kSteps && std::fabs(first) + kSteps < 16777216.0)
            {
                const double o = first * step;
                if (std::fabs(o) > FLT_MAX || std::fabs(o + kSteps * step) > FLT_MAX)
                    return false;
                origin[a] = static_cast<float>(o);
                exponent[a] = static_cast<int8_t>(e);
                break;
            }
        }
    }
    for (int a = 0; a < 3; ++a)
    {
        block.origin[a] = origin[a];
        block.exponent[a] = exponent[a];
    }
    block.hasGrid = 1;
    return true;
}

CellEntries::Packed CellEntries::Pack(const Block& block, ARenderNode* node, const Objects::SBox3& box)
{
    Packed p{};
    bool fits = block.hasGrid && CellMember::IsBoundedBox(box);
    for (int a = 0; a < 3 && fits; ++a)
    {
        // Grid values are exact in doubles as in floats, and so are the
        // step, its inverse and the steps from the origin (below 2^24).
        const double step = PowerOfTwo(block.exponent[a]);
        const double inverse = PowerOfTwo(-block.exponent[a]);
        const double o = block.origin[a];
        const double lo = box.mMin[a], hi = box.mMax[a];
        if (!(lo >= o && hi <= o + kSteps * step))
        {
            fits = false;
            break;
        }
        // The step at or below the minimum and at or above the maximum; the
        // differences to the origin may round, by far less than a step,
        // which the checks against the grid values mend.
        int qlo = static_cast<int>((lo - o) * inverse);
        if (qlo > kSteps)
            qlo = kSteps;
        if (qlo > 0 && o + qlo * step > lo)
            --qlo;
        const double up = (hi - o) * inverse;
        int qhi = static_cast<int>(up);
        if (qhi < up)
            ++qhi;
        if (qhi > kSteps)
            qhi = kSteps;
        if (qhi < kSteps && o + qhi * step < hi)
            ++qhi;
        p.q[a] = static_cast<uint8_t>(qlo);
        p.q[a + 3] = static_cast<uint8_t>(qhi);
    }
    if (!fits)
        for (uint8_t& q : p.q)
            q = 0;
    p.flags = static_cast<uint16_t>(CellMember::FlagsOf(node, box, fits) | (fits ? CellMember::eBounded : 0u));
    return p;
}

bool CellEntries::Make(ARenderNode* const* nodes, int count, const Objects::SBox3& frame)
{
    Clear();
    if (count <= 0)
        return true; // nothing to keep: no block
    Block* block = Allocate(count);
    if (!block)
    {
        Clear();
        return false;
    }
    LayGrid(*block, frame);
    for (int i = 0; i < count; ++i)
        block->entries[i] = Pack(*block, nodes[i], nodes[i] ? nodes[i]->WorldBox() : Objects::SBox3());
    block->count = count;
    mBlock = block;
    return true;
}

bool CellEntries::CopyFrom(const CellEntries& other)
{
    if (&other == this)
        return true;
    if (!other.mBlock)
    {
        Clear();
        return true;
    }
    Block* block = Allocate(other.mBlock->count);
    if (!block)
        return false;
    std::memcpy(block, other.mBlock,
                offsetof(Block, entries) + size_t(other.mBlock->count) * sizeof(Packed));
    Clear();
    mBlock = block;
    return true;
}

void CellEntries::RemoveAt(int index)
{
    assert(mBlock && index >= 0 && index < mBlock->count);
    mBlock->entries[index] = mBlock->entries[mBlock->count - 1];
    --mBlock->count;
}

void CellEntries::Truncate(int count)
{
    if (mBlock && count < mBlock->count)
        mBlock->count = count < 0 ? 0 : count;
}

void CellEntries::Move(int from, int to)
{
    assert(mBlock && to <= from && from < mBlock->count);
    mBlock->entries[to] = mBlock->entries[from];
}

float CellEntries::Step(int axis) const
{
    return mBlock && mBlock->hasGrid ? PowerOfTwo(mBlock->exponent[axis]) : 0.0f;
}

void CellEntries::Unpack(int first, int count, CellMember* out) const
{
    assert(mBlock && first >= 0 && first + count <= mBlock->count);
    const Block& b = *mBlock;
    const float sx = PowerOfTwo(b.exponent[0]), sy = PowerOfTwo(b.exponent[1]), sz = PowerOfTwo(b.exponent[2]);
    const Packed* e = b.entries + first;
#if defined(__SSE2__)
    // Each entry's six steps as two four-lane halves: (min x, y, z, max x)
    // and (max y, z, -, -), scaled and moved in place; the second half's last
    // lanes are the flags' place, written after.
    const __m128 stepLow = _mm_setr_ps(sx, sy, sz, sx);
    const __m128 originLow = _mm_setr_ps(b.origin[0], b.origin[1], b.origin[2], b.origin[0]);
    const __m128 stepHigh = _mm_setr_ps(sy, sz, 0.0f, 0.0f);
    const __m128 originHigh = _mm_setr_ps(b.origin[1], b.origin[2], 0.0f, 0.0f);
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < count; ++i)
    {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(e + i));
        const __m128i words = _mm_unpacklo_epi8(bytes, zero);
        const __m128 low = _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
        const __m128 high = _mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero));
        _mm_storeu_ps(out[i].mMin, _mm_add_ps(_mm_mul_ps(low, stepLow), originLow));
        _mm_storeu_ps(out[i].mMax + 1, _mm_add_ps(_mm_mul_ps(high, stepHigh), originHigh));
        out[i].mFlags = e[i].flags;
    }
#else
    const float step[3] = {sx, sy, sz};
    for (int i = 0; i < count; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            out[i].mMin[a] = b.origin[a] + float(e[i].q[a]) * step[a];
            out[i].mMax[a] = b.origin[a] + float(e[i].q[a + 3]) * step[a];
        }
        out[i].mFlags = e[i].flags;
        out[i].mUnused = 0;
    }
#endif
}
} // namespace Graphics
} // namespace Vyx
