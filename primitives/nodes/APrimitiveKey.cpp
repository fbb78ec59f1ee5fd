/*
 * Builds the text that identifies one sampling of a primitive and derives the vertex and index
 * buffer names from it. The constructor does the work once, and the name methods then only read
 * the stored text, so a key does not follow later changes of the primitive or the context. Nodes
 * whose primitives give the same text arrive at the same buffer names.
 */
#include "primitives/nodes/APrimitiveKey.h"

#include "platform/objects/containers/Lists.h"
#include "platform/objects/geometry/curves/APrimitiveContext.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

APrimitiveKey::APrimitiveKey(Objects::APrimitive* primitive, Objects::APrimitiveContext* ctx,
                             Devices::ADrawContext&, TraversalState&)
    : mPrimitive(primitive)
{
    if (primitive)
    {
        // A primitive named S with counts 8 and 16 in a left-handed context gives "S.8.16.1". The
        // dots keep counts 1 and 12 apart from 11 and 2. Without a primitive only the handedness
        // part remains.
        mKey = Objects::KString(primitive->Name());
        Objects::ListOfInts counts(4);
        primitive->ActiveSamplingCount(counts, ctx);
        for (int i = 0; i < counts.Count(); ++i)
            AppendKey(counts[i]);
    }
    AppendKey(ctx && ctx->IsLeftHanded() ? 1 : 0);
}

APrimitiveKey::APrimitiveKey(const APrimitiveKey& other)
    : ARefCounted(other), NetObjectCountImpl<APrimitiveKey>(other), mKey(other.mKey),
      mPrimitive(other.mPrimitive.Get())
{
}

// Only the primitive reference is moved. The text is copied, so the source still gives the same
// buffer names.
APrimitiveKey::APrimitiveKey(APrimitiveKey&& other) noexcept
    : ARefCounted(other), NetObjectCountImpl<APrimitiveKey>(other), mKey(other.mKey),
      mPrimitive(std::move(other.mPrimitive))
{
}

APrimitiveKey& APrimitiveKey::operator=(const APrimitiveKey& other)
{
    mKey = other.mKey;
    mPrimitive = other.mPrimitive.Get();
    return *this;
}

APrimitiveKey& APrimitiveKey::operator=(APrimitiveKey&& other) noexcept
{
    mKey = other.mKey;
    mPrimitive = std::move(other.mPrimitive);
    return *this;
}

APrimitiveKey::~APrimitiveKey() = default;

UString* APrimitiveKey::InterfaceID()
{
    static UString* const id = Objects::Intern(u"APrimitiveKey");
    return id;
}

void* APrimitiveKey::GetInterface(UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

UString* APrimitiveKey::ClassName()
{
    return InterfaceID();
}

int APrimitiveKey::CurObjectCount()
{
    return NetObjectCount();
}

UString* APrimitiveKey::PrimitiveName()
{
    Objects::APrimitive* p = mPrimitive.Get();
    return p ? p->Name() : nullptr;
}

UString* APrimitiveKey::Key()
{
    return Objects::Intern(mKey);
}

UString* APrimitiveKey::VertexBuffer()
{
    // The suffix goes on a copy, because mKey must stay the common stem of both buffer names.
    Objects::KString name(mKey);
    name.Append(u".VB");
    return Objects::Intern(name);
}

UString* APrimitiveKey::IndexBuffer()
{
    Objects::KString name(mKey);
    name.Append(u".IB");
    return Objects::Intern(name);
}

void APrimitiveKey::AppendKey(const wchar* text)
{
    mKey.Append(u'.');
    mKey.Append(text);
}

void APrimitiveKey::AppendKey(int value)
{
    mKey.Append(u'.');
    mKey.Append(value);
}
} // namespace Graphics
} // namespace Vyx
