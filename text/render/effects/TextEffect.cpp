/*
 * Builds the glyph effect for one text type and drives it through a draw. The constructor fixes
 * the static key bits from type and device, adds the parameters and makes the blend setters. For a
 * draw, Specialize merges the instance's dynamic bits with the static ones and obtains a variant,
 * TranslateValues copies the values that variant uses, ActivatePass sets ClearType blending, and
 * PassesFinished or Terminate restores state. The alpha-test setter is shared by Specialize and
 * PassesFinished under a mutex.
 */
#include "text/render/effects/TextEffect.h"

#include <atomic>
#include <new>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/strings/UString.h"
#include "text/render/effects/TextEffectInstance.h"
#include "text/render/effects/TextEffectSources.h"

namespace Vyx::Text
{

// These indices equal the order of the AddParameter calls in the constructor. Inserting a
// parameter in the middle means renumbering here, or accessors such as the instance's Opacity
// would read another parameter.
const int TextEffect::ColorID = 0;
const int TextEffect::OpacityID = 1;
const int TextEffect::TextureID = 2;
const int TextEffect::UseDrawOrderZID = 3;
const int TextEffect::UseInstancingDraw = 4;
const int TextEffect::UseExtraColorID = 5;
const int TextEffect::UseVertexColorID = 6;

namespace
{
std::atomic<int> gTextEffects{0};

Objects::UString* const* VariantNames()
{
    // TranslateValues addresses these by position: 0 is Color, 1 Opacity and 2 Texture, so new
    // names belong at the end.
    static Objects::UString* const names[6] = {
        Objects::Intern(u"Color"),        Objects::Intern(u"Opacity"),
        Objects::Intern(u"Texture"),      Objects::Intern(u"TextureSampler"),
        Objects::Intern(u"Image_x_resolution"), Objects::Intern(u"Image_y_resolution")};
    return names;
}

Objects::UString* NameOfType(TextEffectType type)
{
    switch (type)
    {
    case eTextClearType:
        return TextEffect::TextClearType();
    case eTextShader:
        return TextEffect::TextShaderBased();
    default:
        return TextEffect::TextTextureBased();
    }
}

void AddParameter(Devices::AParameterSet& set, const char16_t* name, int type)
{
    // The set takes over the object when Add succeeds; if it refuses, the creation reference is
    // dropped here. A failed allocation leaves the parameter out, which is why later reads of the
    // set test for null.
    auto* p = new (std::nothrow) Devices::AParameter(Objects::Intern(name), type);
    if (p && !set.Add(p))
        p->ReleaseRef();
}
} // namespace

Objects::UString* TextEffect::TextClearType()
{
    static Objects::UString* const name = Objects::Intern(u"Text_ClearType");
    return name;
}

Objects::UString* TextEffect::TextTextureBased()
{
    static Objects::UString* const name = Objects::Intern(u"Text_TextureBased");
    return name;
}

Objects::UString* TextEffect::TextShaderBased()
{
    static Objects::UString* const name = Objects::Intern(u"Text_ShaderBased");
    return name;
}

const char* const* TextEffect::MacroTable()
{
    // Index i stands for bit 1 << i of the header's enum: CLEARTYPE at index 5 is 0x20,
    // VERTEX_COLORS at index 13 is 0x2000. Both lists have to change together.
    static const char* const table[14] = {"DDX_UNAVAILABLE", "SHADER",          "TEXTURED",         "DRAW_ORDER_Z",
                                          "CLIPPING",        "CLEARTYPE",       "NDCOLORBLEND",     "USE_INSTANCING",
                                          "EXTRA_COLOR",     "LINKED_LIST_OIT", "WEIGHTED_AVERAGE", "WEIGHTED_PRODUCT",
                                          "TARGET_16BIT",    "VERTEX_COLORS"};
    return table;
}

int TextEffect::NetObjectCount() { return gTextEffects.load(); }

TextEffect::TextEffect(Devices::AVirtualDevice& device, TextEffectType type)
    : Devices::ASpecializationEffect(NameOfType(type)), mDevice(&device), mType(type)
{
    // Counted ahead of the early return for types out of range, since the destructor decrements
    // for those objects too.
    ++gTextEffects;
    // One program text per device type; this library has the OpenGL core one only.
    Devices::ShaderSource source;
    int count = 0;
    Objects::UString* className = device.ClassName();
    if (className && className == Objects::Intern(u"VirtualDeviceGLCore"))
    {
        source.Text = TextEffectSources::GLSLText();
        source.Length = TextEffectSources::GLSLTextLength();
        source.EffectName = "TextEffect";
        source.Kind = 1;
        count = 1;
    }
    InitializeSpecializationTable(&source, count, MacroTable(), 14, VariantNames(), 6);
    if (type < eTextTextured || type > eTextShader)
        return;
    // ClearType glyphs are textured as well, so they carry two bits: 0x20 | 0x4 = 0x24. A device
    // without dual-source blending adds 0x40, giving 0x64 when its shader level is at least 30.
    mStaticFlags = type == eTextShader ? kShader : (type == eTextClearType ? kTextured | kClearType : kTextured);
    const Devices::ADeviceCaps& caps = device.Caps();
    if (caps.shaderLevel < 30)
        mStaticFlags |= kDDXUnavailable;
    if (!caps.dualSourceBlending)
        mStaticFlags |= kNDColorBlend;
    Devices::AParameterSet& set = Parameters();
    AddParameter(set, u"Color", Devices::AParameter::eFloat3);
    if (Devices::AParameter* color = set[0])
        color->AsFloat3(1.0f, 1.0f, 1.0f);
    AddParameter(set, u"Opacity", Devices::AParameter::eFloat);
    if (Devices::AParameter* opacity = set[1])
        opacity->AsFloat(1.0f);
    AddParameter(set, u"Texture", Devices::AParameter::eTexture);
    AddParameter(set, u"UseDrawOrderZ", Devices::AParameter::eBool);
    AddParameter(set, u"UseInstancingDraw", Devices::AParameter::eBool);
    AddParameter(set, u"UseExtraColor", Devices::AParameter::eBool);
    AddParameter(set, u"UseVertexColor", Devices::AParameter::eBool);
    InitializeTextureIndexMap();
    // The presence of mBlendB is what tells ActivatePass to blend in two passes, so it is made
    // just where dual-source blending is missing.
    mBlendA.reset(new (std::nothrow) Devices::StateSetter(&device));
    if (!caps.dualSourceBlending)
        mBlendB.reset(new (std::nothrow) Devices::StateSetter(&device));
}

TextEffect::~TextEffect()
{
    --gTextEffects;
}

Devices::EffectInstance* TextEffect::NewInstance()
{
    auto* instance = new (std::nothrow) TextEffectInstance(this);
    return instance;
}

TextEffect* TextEffect::CloneEffect(Devices::AVirtualDevice& device) const
{
    return new (std::nothrow) TextEffect(device, mType);
}

std::string TextEffect::TechniqueForKey(uint64_t bits) const
{
    // kNDColorBlend is also set for textured and shader text on a device without dual-source
    // blending, so the ClearType bit must be tested with it; other glyphs stay with the single
    // technique.
    return (bits & kClearType) && (bits & kNDColorBlend) ? "ClearTypeTwoPass" : "Main";
}

Devices::EffectInstance* TextEffect::Specialize(Devices::ADrawContext& context, const Devices::EffectInstance& instance)
{
    auto* text = static_cast<TextEffectInstance*>(
        const_cast<Devices::EffectInstance&>(instance).GetInterface(TextEffectInstance::InterfaceID()));
    if (!text)
        return nullptr;
    // The instance's key leaves out the type and device bits, though it needs them as an argument
    // to tell ClearType apart; they are merged here.
    const uint64_t bits = text->ComputeSpecializationKey(&context, mStaticFlags) | mStaticFlags;
    Devices::EffectInstance* specialized = nullptr;
    if (!UpdateSpecialization(specialized, &context, instance, bits, kKeyWord2, nullptr))
        return nullptr;
    Devices::AVirtualDevice* device = context.VirtualDevice();
    if (device && device->AlphaTestEnabled())
    {
        // Where the host tests alpha, glyphs keep only their fully covered
        // pixels; the host's test comes back when the passes finish.
        std::lock_guard<std::mutex> guard(mExtendedLock);
        if (!mExtended)
            mExtended.reset(new (std::nothrow) Devices::ExtendedStateSetter(device));
        else
            mExtended->Initialization(context);
        if (mExtended && !mExtended->CommitIfValid())
        {
            mExtended->AlphaTestEnabled(true);
            mExtended->AlphaTestFunction(Devices::eCompareGreaterEqual);
            mExtended->AlphaTestReference(1.0f);
            mExtended->CommitNewStates();
        }
    }
    return specialized;
}

void TextEffect::TranslateValues(Devices::ADrawContext&, const Devices::EffectInstance& source,
                                 Devices::EffectInstance& specialized, bool force)
{
    auto* text = static_cast<TextEffectInstance*>(
        const_cast<Devices::EffectInstance&>(source).GetInterface(TextEffectInstance::InterfaceID()));
    if (!text)
        return;
    if (!force && !text->IsTranslationDirty())
        return;
    const uint64_t k = CurrentKey();
    auto copy = [&](int from, int name)
    {
        // A negative index or a parameter absent on either side skips the copy, so a variant need
        // not contain all the names.
        const int to = NameIndex(name);
        Devices::AParameter* p = source.Parameters()[from];
        Devices::AParameter* target = to >= 0 ? specialized.Parameters()[to] : nullptr;
        if (p && target)
            target->CopyValue(*p);
    };
    // The key decides which values are copied: 0x4 takes colour, opacity and texture, 0x104 (extra
    // colour) takes opacity and texture, and 0x2004 (vertex colours) takes the texture alone.
    if (!(k & (kExtraColor | kVertexColors)))
        copy(ColorID, 0);
    if (((k & kTextured) && !(k & kVertexColors)) || (k & kShader))
        copy(OpacityID, 1);
    if (k & kTextured)
        copy(TextureID, 2);
    // The draw-order switch and the instancing switch select variants; the
    // variant's own parameters of those names follow them.
    if (Devices::AParameter* p = specialized.Parameter(Objects::Intern(u"UseDrawOrderZ")))
        p->AsBool((k & kDrawOrderZ) != 0);
    text->TranslationDone();
}

void TextEffect::ActivatePass(Devices::ADrawContext& context, unsigned pass)
{
    Devices::ASpecializationEffect::ActivatePass(context, pass);
    if (!(mStaticFlags & kClearType) || !mBlendA)
        return;
    // One-pass ClearType computes source * second + destination * (1 - second) per channel. Source
    // 1.0, destination 0.4 and second colour 0.25 give 0.25 + 0.3 = 0.55.
    if (!mBlendB)
    {
        if (!mBlendA->CommitIfValid())
        {
            mBlendA->SetBlendEnable(0, true);
            mBlendA->BlendOperation(0, Devices::eBlendOpAdd);
            mBlendA->SourceBlend(0, Devices::eBlendSrc1Color);
            mBlendA->DestinationBlend(0, Devices::eBlendInvSrc1Color);
            mBlendA->CommitNewStates();
        }
        return;
    }
    // Pass 0 scales the destination by one minus the source and pass 1 adds its source: 0.4 with
    // source 0.25 becomes 0.3, then 0.55 after adding 0.25. The order matters, because reversing
    // it would also darken the added colour. Passes beyond 1 set no blending here.
    Devices::StateSetter* setter = pass == 0 ? mBlendA.get() : (pass == 1 ? mBlendB.get() : nullptr);
    if (!setter || setter->CommitIfValid())
        return;
    setter->SetBlendEnable(0, true);
    setter->BlendOperation(0, Devices::eBlendOpAdd);
    setter->SourceBlend(0, pass == 0 ? Devices::eBlendZero : Devices::eBlendOne);
    setter->DestinationBlend(0, pass == 0 ? Devices::eBlendInvSrcColor : Devices::eBlendOne);
    setter->CommitNewStates();
}

void TextEffect::PassesFinished(Devices::ADrawContext& context)
{
    {
        Devices::AVirtualDevice* device = context.VirtualDevice();
        std::lock_guard<std::mutex> guard(mExtendedLock);
        if (mExtended && device && device->AlphaTestEnabled())
            mExtended->RestorePreviousState();
    }
    if ((mStaticFlags & kClearType) && mBlendA)
        mBlendA->RestorePreviousState();
    Devices::ASpecializationEffect::PassesFinished(context);
}

void TextEffect::Terminate()
{
    // Blend state is undone here just while a pass is still active; an index of -1 means there is
    // none to undo.
    if (ActivePassIndex() != -1 && (mStaticFlags & kClearType) && mBlendA)
        mBlendA->RestorePreviousState();
    Devices::ASpecializationEffect::Terminate();
}

Devices::AVertexFormat* TextEffect::RequiredVertexFormatForKey(uint64_t bits, uint64_t, const Devices::ShaderMacro*)
{
    uint32_t format = Devices::eVFPosition;
    if (bits & kDrawOrderZ)
        format |= Devices::eVFDrawOrder;
    // Shader glyphs need two texture coordinate sets; the flag of the second is that of the first
    // shifted left by one.
    if (bits & kShader)
        format |= Devices::eVFTexCoord0 | (Devices::eVFTexCoord0 << 1);
    else if (bits & kTextured)
    {
        format |= Devices::eVFTexCoord0;
        if (bits & kVertexColors)
            format |= Devices::eVFColorFloat4;
    }
    return Devices::FormatCache::Acquire(format);
}

Devices::AVertexFormat* TextEffect::RequiredVertexFormat(const Devices::EffectInstance* instance)
{
    auto* text = instance ? static_cast<TextEffectInstance*>(const_cast<Devices::EffectInstance*>(instance)->GetInterface(
                                TextEffectInstance::InterfaceID()))
                          : nullptr;
    // No context is needed, because clipping and transparency bits do not affect the vertex
    // layout. This call can cache a key without them; the next call with a context compares them
    // with the current state and rebuilds on a mismatch. A null instance falls back to the static
    // flags.
    const uint64_t bits = text ? text->ComputeSpecializationKey(nullptr, mStaticFlags) : 0;
    return RequiredVertexFormatForKey(bits | mStaticFlags, kKeyWord2, nullptr);
}

} // namespace Vyx::Text
