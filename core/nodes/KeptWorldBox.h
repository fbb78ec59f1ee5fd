#pragma once

#include <atomic>
#include <cstdint>

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Graphics
{
class TraversalState;

// What realizing a geometry node's world box under a parent's matrix gave
// the traversal state (the box, its LOD radius, the combined matrix and its
// locale), kept with what it was made from: the world-box stamp, the parent
// matrix's elements and locale, the node's own matrix and locale. A visit
// that finds them all the same takes the kept results instead of making
// them again; the node forgets them whenever its own box is made again.
//
// Attached to its node (an owned attachment, so copies of the node do not
// share it). A visit holds the record while it reads or writes it; one that
// finds it held by another thread works without it.
class VYX_GRAPHICS_API KeptWorldBox : public Objects::IDelete
{
public:
    KeptWorldBox() = default;
    KeptWorldBox(const KeptWorldBox&) = delete;
    KeptWorldBox& operator=(const KeptWorldBox&) = delete;
    ~KeptWorldBox() override = default;

    static Objects::UString* AttachmentID();
    void Delete() override;

    // The node's record, or null when it has none (made with `make`; null
    // when out of memory).
    static KeptWorldBox* Of(Objects::ISpatialNode& node, bool make);
    // Drops what the node's record keeps: its own box was made again or set.
    static void Forget(Objects::ISpatialNode& node);

    // Whether the record was made from these: then it gives its results to
    // the state (box, LOD radius, matrix and locale). False, with nothing
    // done, otherwise or while another thread holds the record.
    bool Apply(uint32_t stamp, const Objects::SharedMatrix& parent, Objects::ALocale* parentLocale,
               Objects::SharedMatrix* own, Objects::ALocale* ownLocale, TraversalState& state);
    // The kept box and locale, under the same test, for a caller that only
    // looks (nothing of the state is touched).
    bool Box(uint32_t stamp, const Objects::SharedMatrix& parent, Objects::ALocale* parentLocale,
             Objects::SharedMatrix* own, Objects::ALocale* ownLocale, Objects::SBox3& box,
             Objects::ALocale*& locale);
    // Keeps what the state now holds as the results made from these
    // (nothing when another thread holds the record).
    void Keep(uint32_t stamp, const Objects::SharedMatrix& parent, Objects::ALocale* parentLocale,
              Objects::SharedMatrix* own, Objects::ALocale* ownLocale, TraversalState& state);

private:
    bool TryHold() { return !mHeld.exchange(true, std::memory_order_acquire); }
    void Let() { mHeld.store(false, std::memory_order_release); }
    bool MadeFrom(uint32_t stamp, const Objects::SharedMatrix& parent, Objects::ALocale* parentLocale,
                  Objects::SharedMatrix* own, Objects::ALocale* ownLocale) const;

    std::atomic<bool> mHeld{false};
    bool mValid = false;
    uint32_t mStamp = 0;
    float mLODRadius = 0.0f;
    Objects::ADevMatrix mParent;
    Objects::ALocale* mParentLocale = nullptr;
    // Held, so that its address names it for as long as it is kept.
    Objects::AutoPtr<Objects::SharedMatrix> mOwn;
    Objects::ALocale* mOwnLocale = nullptr;
    Objects::SBox3 mBox;
    Objects::AutoPtr<Objects::SharedMatrix> mCombined;
    Objects::ALocale* mCombinedLocale = nullptr;
};
} // namespace Graphics
} // namespace Vyx
