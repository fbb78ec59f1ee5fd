/*
 * Holds the values an effect draws with: an instance starts from the effect's parameters, its
 * owner changes them by name or position, and renderers read them back with flags, textures and
 * margin. The instance keeps a counted reference to its effect and to an optional nested instance,
 * both given back on destruction. Comparison and hashing work on the current values, so a hash
 * taken before a setter call may no longer match.
 */
#include "platform/devices/effects/EffectInstance.h"

#include <cstring>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/ItemChangeStamp.h"
#include "platform/devices/effects/Effect.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

EffectInstance::EffectInstance(ARenderEffect* effect) : mEffect(effect)
{
    if (mEffect)
    {
        mEffect->AddRef();
        mParameters = mEffect->Parameters();
        mName = mEffect->Name();
    }
}

// The bases are default-constructed, so the copy does not take over the source's reference count.
// The nested instance is shared with the source, not cloned. The marker is read through its
// accessor because an atomic cannot be copied.
EffectInstance::EffectInstance(const EffectInstance& other)
    : Vyx::Objects::ARefCounted(), Vyx::Objects::IClone(), Vyx::Objects::AAttachable(),
      mEffect(other.mEffect), mName(other.mName), mParameters(other.mParameters),
      mTransparent(other.mTransparent), mTranslucent(other.mTranslucent), mVoxelFlag(other.mVoxelFlag),
      mInvisible(other.mInvisible), mVoxelMarker(other.VoxelMarker()), mMargin(other.mMargin)
{
    if (mEffect)
        mEffect->AddRef();
    InitNestedEffectData(other.mNestedLocal);
}

EffectInstance::~EffectInstance()
{
    InitNestedEffectData(nullptr);
    if (mEffect)
        mEffect->ReleaseRef();
}

// An instance never nests itself: the reference it held on itself would keep it alive forever. The
// new instance is referenced before the old one is released, so passing the current one again
// cannot destroy it in between.
void EffectInstance::InitNestedEffectData(EffectInstance* local)
{
    if (local == this)
        return;
    if (local)
        local->AddRef();
    EffectInstance* old = mNestedLocal;
    mNestedLocal = local;
    if (old)
        old->ReleaseRef();
}

Vyx::Objects::UString* EffectInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.EffectInstance");
    return id;
}

// Compares pointers, not text, so callers must pass the interned string.
void* EffectInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* EffectInstance::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* EffectInstance::Completed(EffectInstance* copy)
{
    if (copy && copy->Parameters().CopyFailed())
    {
        copy->Delete();
        return nullptr;
    }
    return copy;
}

Vyx::Objects::IClone* EffectInstance::Clone()
{
    return Completed(new EffectInstance(*this));
}

bool EffectInstance::IsTransparent(const ADrawContext&, const vec4<float>* extra) const
{
    // An extra alpha of 0.5 makes even an opaque instance transparent; an alpha of 1 leaves the
    // decision to the flag.
    return mTransparent || (extra && extra->w < 1.0f);
}

AVertexFormat* EffectInstance::RequiredVertexFormat(const void*) const
{
    // What the effect's vertex stages read: a material whose shader takes
    // normals gets them.
    return FormatCache::Acquire(mEffect ? mEffect->VertexInputs() : uint32_t(eVFPosition));
}

// The stamp moves only on a real change, so repeating the same value does not invalidate the
// visibility that traversals have kept. Subclasses and owners must go through here instead of
// writing the flag directly.
void EffectInstance::IsInvisible(bool invisible)
{
    if (invisible == mInvisible)
        return;
    mInvisible = invisible;
    ItemChangeStamp::Changed();
}

// This and the other setters by name write to the instance's own parameter set; the effect's
// defaults stay as they are.
bool EffectInstance::SetFloat(Vyx::Objects::UString* name, float v)
{
    AParameter* p = mParameters[name];
    if (!p)
        return false;
    p->AsFloat(v);
    return true;
}

bool EffectInstance::SetFloat4(Vyx::Objects::UString* name, float x, float y, float z, float w)
{
    AParameter* p = mParameters[name];
    if (!p)
        return false;
    p->AsFloat4(x, y, z, w);
    return true;
}

bool EffectInstance::SetInt(Vyx::Objects::UString* name, int v)
{
    AParameter* p = mParameters[name];
    if (!p)
        return false;
    p->AsInt(v);
    return true;
}

bool EffectInstance::SetBool(Vyx::Objects::UString* name, bool v)
{
    AParameter* p = mParameters[name];
    if (!p)
        return false;
    p->AsBool(v);
    return true;
}

bool EffectInstance::SetMatrix(Vyx::Objects::UString* name, const float* rows16)
{
    AParameter* p = mParameters[name];
    if (!p)
        return false;
    p->AsMatrix(rows16);
    return true;
}

namespace
{
bool IsTextureType(int type)
{
    return AParameter::IsTextureType(type);
}
} // namespace

vec2<int> EffectInstance::MarginSize(const vec2<int>& size) const
{
    // A margin of 8 stays 8 for an extent of 100, becomes 5 for an extent of 5, and 0 for an empty
    // or negative extent. The lower bound relies on SetMarginSize having removed negative margins.
    auto within = [](int margin, int extent) { return extent > 0 ? (margin < extent ? margin : extent) : 0; };
    return vec2<int>{within(mMargin.x, size.x), within(mMargin.y, size.y)};
}

void EffectInstance::SetMarginSize(const vec2<int>& margin)
{
    mMargin = vec2<int>{margin.x > 0 ? margin.x : 0, margin.y > 0 ? margin.y : 0};
}

TextureInstance* ParameterValues::AsTexture(int index) const
{
    const AParameter* p = (*mSet)[index];
    return p ? p->AsTexture() : nullptr;
}

bool ParameterValues::AsTexture(int index, TextureInstance* texture)
{
    AParameter* p = (*mSet)[index];
    if (!p)
        return false;
    p->AsTexture(texture);
    return true;
}

int EffectInstance::TextureCount() const
{
    int n = 0;
    for (int i = 0; i < mParameters.Count(); ++i)
        n += IsTextureType(mParameters[i]->Type()) ? 1 : 0;
    return n;
}

TextureInstance* EffectInstance::Texture(int t) const
{
    // The short circuit lowers t only at texture parameters. With types float, texture, texture
    // and t = 1, the first texture takes t to 0 and the second is returned. A negative t never
    // meets 0 and ends in null.
    for (int i = 0; i < mParameters.Count(); ++i)
        if (IsTextureType(mParameters[i]->Type()) && t-- == 0)
            return mParameters[i]->AsTexture();
    return nullptr;
}

// Parameters are compared by position, and names and counted objects by pointer, so two textures
// with equal content still differ. Whatever is added here may stay out of HashValue, but HashValue
// must not mix anything this ignores.
bool EffectInstance::ValueEquals(const EffectInstance& other) const
{
    if (mEffect != other.mEffect || mTransparent != other.mTransparent ||
        mTranslucent != other.mTranslucent || mVoxelFlag != other.mVoxelFlag ||
        mInvisible != other.mInvisible || mParameters.Count() != other.mParameters.Count())
        return false;
    for (int i = 0; i < mParameters.Count(); ++i)
    {
        const AParameter* a = mParameters[i];
        const AParameter* b = other.mParameters[i];
        if (a->Name() != b->Name() || a->Type() != b->Type() || a->ValueSize() != b->ValueSize() ||
            a->AsCountedObject() != b->AsCountedObject())
            return false;
        // Sizes are known to be equal by now. The comparison is bytewise, so 0.0 and -0.0 count as
        // different, in step with the hash.
        if (a->ValueSize() && std::memcmp(a->Value(), b->Value(), a->ValueSize()) != 0)
            return false;
    }
    return true;
}

uint64_t EffectInstance::HashValue() const
{
    // FNV-1a over what ValueEquals compares, eight bytes at a time (values
    // are whole floats and matrices), the bytes of a shorter tail one by one.
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](const void* data, size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        size_t i = 0;
        for (; i + 8 <= n; i += 8)
        {
            uint64_t word;
            // Copied because the value bytes need not be aligned for a 64-bit read.
            std::memcpy(&word, p + i, sizeof word);
            h = (h ^ word) * 1099511628211ull;
            // Multiplication carries bits only upward; the shift brings the high bits of the word
            // back down into the low ones.
            h ^= h >> 29;
        }
        for (; i < n; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    const ARenderEffect* effect = mEffect;
    mix(&effect, sizeof(effect));
    mix(&mTransparent, sizeof(mTransparent));
    // The flags from here on are mixed only when set, each as the same single byte. An instance
    // that is only translucent can thus hash like one with only the voxel flag, so equal hashes
    // still need ValueEquals.
    if (mTranslucent)
        mix(&mTranslucent, sizeof(mTranslucent));
    if (mVoxelFlag)
        mix(&mVoxelFlag, sizeof(mVoxelFlag));
    if (mInvisible)
        mix(&mInvisible, sizeof(mInvisible));
    for (int i = 0; i < mParameters.Count(); ++i)
    {
        const AParameter* p = mParameters[i];
        // The object's address is mixed, not its content, so hashes hold only within one run of
        // the process.
        const void* counted = p->AsCountedObject();
        mix(&counted, sizeof(counted));
        if (p->ValueSize())
            mix(p->Value(), p->ValueSize());
    }
    return h;
}

} // namespace Vyx::Devices
