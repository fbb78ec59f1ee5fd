#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/IBaseInterface.h"
#include "platform/objects/model/IDelete.h"

namespace Vyx
{
namespace Objects
{
class ALocale;
class ImageAttribute;
} // namespace Objects
namespace Devices
{
class GraphicScheme;
} // namespace Devices

namespace Graphics
{
// What image nodes drawn as one instanced quad share: a picture (image
// attributes equal by value), the graphic scheme object and the locale
// object. The key holds references on the attribute and the scheme.
class VYX_GRAPHICS_API ImageInstanceKey : public Objects::IDelete, public Objects::IBaseInterface
{
public:
    ImageInstanceKey(Objects::ImageAttribute* attribute, Devices::GraphicScheme* scheme,
                     Objects::ALocale* locale);
    ImageInstanceKey(const ImageInstanceKey&) = delete;
    ImageInstanceKey& operator=(const ImageInstanceKey&) = delete;
    ~ImageInstanceKey() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    void Delete() override { delete this; }

    // Equal keys hash alike: the picture enters through what attributes equal
    // by value share (its texture and cache names and its size), the scheme
    // and the locale by address.
    virtual uint64_t HashCode() const;
    bool Equals(const ImageInstanceKey& other) const;

    Objects::ImageAttribute* Attribute() const { return mAttribute.Get(); }
    Devices::GraphicScheme* Scheme() const { return mScheme.Get(); }
    Objects::ALocale* Locale() const { return mLocale; }

private:
    Objects::AutoPtr<Objects::ImageAttribute> mAttribute;
    Objects::AutoPtr<Devices::GraphicScheme> mScheme;
    Objects::ALocale* mLocale;
};
} // namespace Graphics
} // namespace Vyx
