/*
 * Holds what a parse works with and lets a second environment start from the same state. The
 * setters store bare pointers, accept null, answer kOk and take no ownership, so whatever is set
 * must outlive its use here. The two ambient updates add to lists held by the environment and
 * return the list's own status.
 */
#include "text/markup/TextEnvironment.h"

namespace Vyx::Text
{
using namespace RichText::Plexa;

TextEnvironment::TextEnvironment(const TextEnvironment& other) : IEnvironment()
{
    CopyFrom(other);
}

void TextEnvironment::CopyFrom(const TextEnvironment& other)
{
    // Particle by particle: the lists own their elements.
    mAmbientStyle.MergeAll(other.mAmbientStyle);
    for (Particle* p = other.mAmbientTransform.First(); p; p = p->Next())
        mAmbientTransform.Append(*static_cast<const TransformParticle*>(p));
    // From here on the pointers alone are copied: both environments share one table, sink,
    // resolver and set of ambient values.
    mStyleTable = other.mStyleTable;
    mSink = other.mSink;
    mResolver = other.mResolver;
    mCanvasColor = other.mCanvasColor;
    mAmbient = other.mAmbient;
    mConsumeState = other.mConsumeState;
}

Status TextEnvironment::SetSink(ISink* sink)
{
    mSink = sink;
    return kOk;
}

Status TextEnvironment::SetResolver(IReferenceResolver* resolver)
{
    mResolver = resolver;
    return kOk;
}

Status TextEnvironment::SetTextAmbient(TextAmbient* ambient)
{
    mAmbient = ambient;
    return kOk;
}

Status TextEnvironment::SetStyleTable(IStyleTable* table)
{
    mStyleTable = table;
    return kOk;
}

Status TextEnvironment::UpdateAmbientStyle(const Particle& particle)
{
    return mAmbientStyle.Merge(particle);
}

Status TextEnvironment::UpdateAmbientTransform(const TransformParticle& particle)
{
    return mAmbientTransform.Append(particle);
}

} // namespace Vyx::Text
