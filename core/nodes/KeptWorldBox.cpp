/*
 * Stores and hands back one world box result per node, guarded by an atomic flag used as a
 * try-lock. A visit gets the record through Of, offers its inputs to Apply or Box, and after
 * computing afresh can pass the same inputs to Keep, which replaces the record. Those three give
 * up at once when the flag is taken. Forget waits for it instead, because a skipped invalidation
 * would leave an outdated result in use.
 */
#include "core/nodes/KeptWorldBox.h"

#include <cstring>
#include <new>
#include <thread>

#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
using Objects::ALocale;
using Objects::SharedMatrix;

Objects::UString* KeptWorldBox::AttachmentID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.KeptWorldBox");
    return id;
}

void KeptWorldBox::Delete()
{
    delete this;
}

KeptWorldBox* KeptWorldBox::Of(Objects::ISpatialNode& node, bool make)
{
    auto* kept = static_cast<KeptWorldBox*>(node.GetAttachmentIDeleteData(AttachmentID()));
    if (kept || !make)
        return kept;
    auto* made = new (std::nothrow) KeptWorldBox();
    if (!made)
        return nullptr;
    if (node.AddIDeleteAttachment(AttachmentID(), made))
        return made;
    // Another thread attached one first.
    made->Delete();
    return static_cast<KeptWorldBox*>(node.GetAttachmentIDeleteData(AttachmentID()));
}

void KeptWorldBox::Forget(Objects::ISpatialNode& node)
{
    KeptWorldBox* kept = Of(node, false);
    if (!kept)
        return;
    // Holders keep it for a few loads and stores only.
    while (!kept->TryHold())
        std::this_thread::yield();
    // Clearing this is enough, since MadeFrom tests it first. The matrices stay referenced until
    // the next Keep or the record's deletion.
    kept->mValid = false;
    kept->Let();
}

bool KeptWorldBox::MadeFrom(uint32_t stamp, const SharedMatrix& parent, ALocale* parentLocale,
                            SharedMatrix* own, ALocale* ownLocale) const
{
    // The parent's elements bit for bit: equal bits give equal results, and
    // a parent made afresh for every visit (a matrix under a matrix) still
    // finds its record.
    return mValid && mStamp == stamp && mOwn.Get() == own && mOwnLocale == ownLocale &&
           mParentLocale == parentLocale && std::memcmp(&mParent, &parent.Matrix(), sizeof mParent) == 0;
}

bool KeptWorldBox::Apply(uint32_t stamp, const SharedMatrix& parent, ALocale* parentLocale, SharedMatrix* own,
                         ALocale* ownLocale, TraversalState& state)
{
    if (!TryHold())
        return false;
    // Tested while the record is held, as a Keep on another thread could otherwise replace the
    // fields between the test and the reads below.
    const bool made = MadeFrom(stamp, parent, parentLocale, own, ownLocale);
    if (made)
    {
        state.CurrentBox(mBox);
        state.CurrentLODRadius(mLODRadius);
        state.WorldMatrix(mCombined.Get());
        state.WorldLocale(mCombinedLocale);
    }
    Let();
    return made;
}

bool KeptWorldBox::Box(uint32_t stamp, const SharedMatrix& parent, ALocale* parentLocale, SharedMatrix* own,
                       ALocale* ownLocale, Objects::SBox3& box, ALocale*& locale)
{
    if (!TryHold())
        return false;
    const bool made = MadeFrom(stamp, parent, parentLocale, own, ownLocale);
    if (made)
    {
        box = mBox;
        locale = mCombinedLocale;
    }
    Let();
    return made;
}

// Call this while the state still holds the results made from exactly these inputs; nothing here
// checks that they belong together.
void KeptWorldBox::Keep(uint32_t stamp, const SharedMatrix& parent, ALocale* parentLocale, SharedMatrix* own,
                        ALocale* ownLocale, TraversalState& state)
{
    if (!TryHold())
        return;
    mValid = true;
    mStamp = stamp;
    mParent = parent.Matrix();
    mParentLocale = parentLocale;
    mOwn = own;
    mOwnLocale = ownLocale;
    mBox = state.CurrentBox();
    mLODRadius = state.CurrentLODRadius();
    mCombined = state.WorldMatrix();
    mCombinedLocale = state.WorldLocale();
    Let();
}
} // namespace Graphics
} // namespace Vyx
