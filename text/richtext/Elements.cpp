/*
 * Keeps the style and transform state that a text run carries. Style and transforms each pair a
 * list in force with a list of changes: the first lasts from run to run and is what a nested run
 * inherits, the second is emptied by Reset. The composed matrix is cached and rebuilt on demand.
 */
#include "text/richtext/Elements.h"

namespace Vyx::RichText::Plexa
{

Status StyleDescriptionElement::Merge(const Particle& particle)
{
    // Updating in place keeps at most one particle per kind in the description.
    if (Particle* same = mList.Find(particle.Kind()))
    {
        same->AssignFrom(particle);
        return kUpdated;
    }
    return mList.AppendClone(particle) ? kOk : kInvalidArgument;
}

Status StyleDescriptionElement::MergeAll(const IStyleDescription& other)
{
    // Merging with itself would change nothing, so the list is not walked while being its own
    // target.
    if (&other == this)
        return kOk;
    for (Particle* p = other.First(); p; p = p->Next())
        if (Failed(Merge(*p)))
            return kInvalidArgument;
    return kOk;
}

Status StyleChangeElement::Add(const Particle& particle)
{
    if (!mChanges.AppendClone(particle))
        return kInvalidArgument;
    return mDescription.Merge(particle);
}

Status StyleChangeElement::AddChangeOnly(const Particle& particle)
{
    return mChanges.AppendClone(particle) ? kOk : kInvalidArgument;
}

Status TransformElement::Append(const TransformParticle& particle)
{
    // Marked stale before any step can fail, so a half-done change still leads to a rebuild.
    mUpToDate = false;
    if (!mInForce.AppendClone(particle) || !mChanges.AppendClone(particle))
        return kInvalidArgument;
    return kOk;
}

// Unlike Append, which may leave several particles of one kind in force, this folds the new value
// into the first one found.
Status TransformElement::Set(const TransformParticle& particle)
{
    mUpToDate = false;
    if (Particle* same = mInForce.Find(particle.Kind()))
        static_cast<TransformParticle*>(same)->Combine(particle);
    else if (!mInForce.AppendClone(particle))
        return kInvalidArgument;
    return mChanges.AppendClone(particle) ? kOk : kInvalidArgument;
}

Status TransformElement::Reset(const TransformParticle& particle)
{
    mUpToDate = false;
    mInForce.Remove(particle.Kind());
    return mChanges.AppendClone(particle) ? kOk : kInvalidArgument;
}

void TransformElement::Rebuild()
{
    mMatrix = Matrix();
    mMask = 0;
    for (Particle* p = mInForce.First(); p; p = p->Next())
    {
        const auto* t = static_cast<const TransformParticle*>(p);
        // Identity particles are left out of the mask too, so KindMask names only kinds that
        // contribute to the matrix.
        if (t->IsIdentity())
            continue;
        // List order is multiplication order: A followed by B gives A times B, so reordering
        // particles changes the result.
        mMatrix = mMatrix.Multiply(t->BuildMatrix());
        mMask |= t->Kind();
    }
    mUpToDate = true;
}

const Matrix& TransformElement::Composed()
{
    if (!mUpToDate)
        Rebuild();
    return mMatrix;
}

uint32_t TransformElement::KindMask()
{
    if (!mUpToDate)
        Rebuild();
    return mMask;
}

TextRunElement::TextRunElement(TextRunElement* parent)
    : mParent(parent), mStructure(parent ? &parent->mStructure : nullptr)
{
    if (!parent)
        return;
    mStyle.Description().MergeAll(parent->mStyle.Description());
    // Append also records the inherited transforms as changes of this run, while MergeAll above
    // fills only the style description.
    for (Particle* p = parent->mTransform.First(); p; p = p->Next())
        mTransform.Append(*static_cast<const TransformParticle*>(p));
}

bool TextRunElement::SetOwnText(const wchar* text, int32_t length)
{
    if (!mOwnText.Copy(text, length))
        return false;
    // The text lives in this run's own buffer, not the markup, hence the copy flag for the sink.
    SetText(mOwnText.TextData(), length, true);
    return true;
}

void TextRunElement::Reset()
{
    mText = nullptr;
    mTextLength = 0;
    mCopy = false;
    mLocation.Reset();
    mStyle.ClearChanges();
    mTransform.ClearChanges();
}

} // namespace Vyx::RichText::Plexa
