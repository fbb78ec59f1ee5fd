/*
 * Identifies a group of image nodes by picture, scheme and locale, and gives the hash and the
 * equality by which such keys are matched. HashCode may only mix in what Equals also treats as
 * equal, so the two have to change together.
 */
#include "consolidation/images/ImageInstanceKey.h"

#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/objects/geometry/images/ImageAttribute.h"

namespace Vyx
{
namespace Graphics
{
ImageInstanceKey::ImageInstanceKey(Objects::ImageAttribute* attribute, Devices::GraphicScheme* scheme,
                                   Objects::ALocale* locale)
    : mAttribute(attribute), mScheme(scheme), mLocale(locale)
{
}

ImageInstanceKey::~ImageInstanceKey()
{
    mScheme = nullptr;
    mAttribute = nullptr;
}

Objects::UString* ImageInstanceKey::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"ImageInstanceKey");
    return id;
}

void* ImageInstanceKey::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return Objects::IBaseInterface::GetInterface(id);
}

Objects::UString* ImageInstanceKey::ClassName()
{
    return InterfaceID();
}

uint64_t ImageInstanceKey::HashCode() const
{
    uint64_t picture = 0;
    if (const Objects::ImageAttribute* a = mAttribute.Get())
    {
        picture = reinterpret_cast<uintptr_t>(a->TextureName());
        picture = picture * 37u + reinterpret_cast<uintptr_t>(a->CacheName());
        // Weighting the width keeps swapped sizes apart: 256 by 128 adds 16777600, while 128 by
        // 256 adds 8388992.
        picture = picture * 37u + uint64_t(uint32_t(a->Width())) * 65537u + uint64_t(uint32_t(a->Height()));
        picture = picture * 37u + uint64_t(a->PixelBytes());
    }
    uint64_t h = 23;
    h = h * 37u + picture;
    h = h * 37u + reinterpret_cast<uintptr_t>(mScheme.Get());
    h = h * 37u + reinterpret_cast<uintptr_t>(mLocale);
    return h;
}

// Scheme and locale match by address and are tested first, as the cheap part. Pictures match when
// they are the same object, both null, or equal by value; a null picture never equals a set one.
bool ImageInstanceKey::Equals(const ImageInstanceKey& other) const
{
    if (mScheme.Get() != other.mScheme.Get() || mLocale != other.mLocale)
        return false;
    const Objects::ImageAttribute* a = mAttribute.Get();
    const Objects::ImageAttribute* b = other.mAttribute.Get();
    return a == b || (a && b && *a == *b);
}
} // namespace Graphics
} // namespace Vyx
