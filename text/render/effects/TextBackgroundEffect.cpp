/*
 * Builds the shader effect for the rectangles behind text and picks a variant for a draw. The
 * constructor registers the program text for the OpenGL core device, the macro names and one
 * boolean parameter. On a draw, Specialize asks the instance for its key bits and passes them to
 * UpdateSpecialization, which supplies the variant; the same bits decide the vertex layout in
 * RequiredVertexFormatForKey. An atomic counter tracks how many of these effects exist.
 */
#include "text/render/effects/TextBackgroundEffect.h"

#include <atomic>
#include <new>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/objects/strings/UString.h"
#include "text/render/effects/TextBackgroundEffectInstance.h"
#include "text/render/effects/TextEffectSources.h"

namespace Vyx::Text
{

const int TextBackgroundEffect::UseDrawOrderZID = 0;

namespace
{
std::atomic<int> gBackgroundEffects{0};
}

Objects::UString* TextBackgroundEffect::TextBackground()
{
    static Objects::UString* const name = Objects::Intern(u"Text_Background");
    return name;
}

int TextBackgroundEffect::NetObjectCount() { return gBackgroundEffects.load(); }

TextBackgroundEffect::TextBackgroundEffect(Devices::AVirtualDevice& device)
    : Devices::ASpecializationEffect(TextBackground()), mDevice(&device)
{
    ++gBackgroundEffects;
    // The position of a name is its bit number in the header's enum: CLIPPING at index 1 is 0x2,
    // TARGET_16BIT at index 5 is 0x20. Reorder both together, or keys turn on the wrong macros.
    static const char* const table[6] = {"DRAW_ORDER_Z",     "CLIPPING",         "LINKED_LIST_OIT",
                                         "WEIGHTED_AVERAGE", "WEIGHTED_PRODUCT", "TARGET_16BIT"};
    Devices::ShaderSource source;
    int count = 0;
    if (device.ClassName() == Objects::Intern(u"VirtualDeviceGLCore"))
    {
        source.Text = TextEffectSources::GLSLBackground();
        source.Length = TextEffectSources::GLSLBackgroundLength();
        source.EffectName = "Background";
        source.Kind = 1;
        count = 1;
    }
    InitializeSpecializationTable(&source, count, table, 6, nullptr, 0);
    // Added first, so it takes index 0, the value of UseDrawOrderZID. The set keeps the object
    // when Add succeeds; on refusal the creation reference is released here.
    auto* p = new (std::nothrow) Devices::AParameter(Objects::Intern(u"UseDrawOrderZ"), Devices::AParameter::eBool);
    if (p && !Parameters().Add(p))
        p->ReleaseRef();
}

TextBackgroundEffect::~TextBackgroundEffect()
{
    --gBackgroundEffects;
}

Devices::EffectInstance* TextBackgroundEffect::NewInstance()
{
    return new (std::nothrow) TextBackgroundEffectInstance(this);
}

TextBackgroundEffect* TextBackgroundEffect::CloneEffect(Devices::AVirtualDevice& device) const
{
    return new (std::nothrow) TextBackgroundEffect(device);
}

Devices::EffectInstance* TextBackgroundEffect::Specialize(Devices::ADrawContext& context,
                                                          const Devices::EffectInstance& instance)
{
    auto* background = static_cast<TextBackgroundEffectInstance*>(
        const_cast<Devices::EffectInstance&>(instance).GetInterface(TextBackgroundEffectInstance::InterfaceID()));
    // Without this interface there is no key to compute, so the caller gets null instead of a
    // variant.
    if (!background)
        return nullptr;
    const uint64_t bits = background->ComputeSpecializationKey(&context);
    Devices::EffectInstance* specialized = nullptr;
    if (!UpdateSpecialization(specialized, &context, instance, bits, 5, nullptr))
        return nullptr;
    return specialized;
}

Devices::AVertexFormat* TextBackgroundEffect::RequiredVertexFormatForKey(uint64_t bits, uint64_t,
                                                                         const Devices::ShaderMacro*)
{
    // Key bit 0x1 adds draw order to position and colour; the other bits do not affect the vertex
    // layout.
    return Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFColorFloat4 |
                                         ((bits & kDrawOrderZ) ? Devices::eVFDrawOrder : 0u));
}

} // namespace Vyx::Text
