/*
 * Keeps the material values as named parameters and packs them into the float record used for
 * multi-draw. The constructor adds whichever of the five parameters the effect does not declare,
 * and the accessors then read and write them by name. Writing a record goes through those same
 * getters, so it reflects the current parameters, while the default record is built from the
 * constants alone. One vertex layout is shared by all instances.
 */
#include "platform/devices/effects/UberAdvancedMaterialEffectInstance.h"

#include <algorithm>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
// The parameters are found by these names, so the text must be spelled the same in the constructor
// and in both accessors of a value; a mismatch would silently give the fallback on reading and do
// nothing on writing.
Vyx::Objects::UString* ParamName(const char16_t* text)
{
    return Vyx::Objects::Intern(text);
}

// These defaults serve three places: the parameters the constructor adds, the fallbacks of the
// getters and the default material record. Changing one here keeps all three in step.
const vec3<float> kAmbient{0.2f, 0.2f, 0.2f};
const vec3<float> kDiffuse{0.8f, 0.8f, 0.8f};
const vec3<float> kSpecular{0.0f, 0.0f, 0.0f};
constexpr float kShininess = 32.0f;
constexpr float kOpacity = 1.0f;

// Makes sure a material parameter exists, whatever the effect declares.
void Ensure(AParameterSet& set, Vyx::Objects::UString* name, int type, float x, float y, float z)
{
    // A parameter the effect already declares is left alone, with its own value and type.
    if (set[name])
        return;
    AParameter* p = new AParameter(name, type);
    if (!p)
        return;
    // A scalar takes x only and ignores y and z; any other type is written as three floats, so a
    // new kind of parameter needs its own branch here.
    if (type == AParameter::eFloat)
        p->AsFloat(x);
    else
        p->AsFloat3(x, y, z);
    p->Flags(0);
    set.Add(p);
}

// Packs the values into the first three rows of four floats, using the fourth float of a row for a
// scalar where there is one. With the defaults the rows are 0.2 0.2 0.2 0, then 0.8 0.8 0.8 1,
// then 0 0 0 32: opacity sits at index 7 and shininess at index 11.
void Fill(float (&record)[UberAdvancedMaterialEffectInstance::kMaterialRecordFloats],
          const vec3<float>& ambient, const vec3<float>& diffuse, const vec3<float>& specular,
          float shininess, float opacity)
{
    // The record has 336 / 4 = 84 floats and only 12 are set below, so clearing first keeps the
    // caller's old contents out of floats 12 to 83.
    std::fill(std::begin(record), std::end(record), 0.0f);
    const float rows[12] = {ambient.x, ambient.y, ambient.z,  0.0f,       diffuse.x,  diffuse.y,
                            diffuse.z, opacity,   specular.x, specular.y, specular.z, shininess};
    std::copy(std::begin(rows), std::end(rows), record);
}
} // namespace

UberAdvancedMaterialEffectInstance::UberAdvancedMaterialEffectInstance(ARenderEffect* effect)
    : EffectInstance(effect)
{
    Ensure(mParameters, ParamName(u"AmbientColor"), AParameter::eFloat3, kAmbient.x, kAmbient.y, kAmbient.z);
    Ensure(mParameters, ParamName(u"DiffuseColor"), AParameter::eFloat3, kDiffuse.x, kDiffuse.y, kDiffuse.z);
    Ensure(mParameters, ParamName(u"SpecularColor"), AParameter::eFloat3, kSpecular.x, kSpecular.y,
           kSpecular.z);
    Ensure(mParameters, ParamName(u"Shininess"), AParameter::eFloat, kShininess, 0.0f, 0.0f);
    Ensure(mParameters, ParamName(u"Opacity"), AParameter::eFloat, kOpacity, 0.0f, 0.0f);
}

Vyx::Objects::UString* UberAdvancedMaterialEffectInstance::InterfaceID()
{
    static Vyx::Objects::UString* id =
        Vyx::Objects::Intern(u"Vyx.Devices.UberAdvancedMaterialEffectInstance");
    return id;
}

void* UberAdvancedMaterialEffectInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return EffectInstance::GetInterface(id);
}

Vyx::Objects::UString* UberAdvancedMaterialEffectInstance::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* UberAdvancedMaterialEffectInstance::Clone()
{
    return Completed(new UberAdvancedMaterialEffectInstance(*this));
}

EffectInstance* UberAdvancedMaterialEffectInstance::Create(ARenderEffect* effect)
{
    return new UberAdvancedMaterialEffectInstance(effect);
}

vec3<float> UberAdvancedMaterialEffectInstance::Get(Vyx::Objects::UString* name,
                                                    const vec3<float>& fallback) const
{
    const AParameter* p = mParameters[name];
    return p ? p->AsFloat3() : fallback;
}

// Does nothing when the parameter is missing, so a later read gives the fallback, not the colour
// passed here.
void UberAdvancedMaterialEffectInstance::Set(Vyx::Objects::UString* name, const vec3<float>& rgb)
{
    if (AParameter* p = mParameters[name])
        p->AsFloat3(rgb.x, rgb.y, rgb.z);
}

float UberAdvancedMaterialEffectInstance::GetFloat(Vyx::Objects::UString* name, float fallback) const
{
    const AParameter* p = mParameters[name];
    return p ? p->AsFloat() : fallback;
}

vec3<float> UberAdvancedMaterialEffectInstance::AmbientColor() const
{
    return Get(ParamName(u"AmbientColor"), kAmbient);
}

void UberAdvancedMaterialEffectInstance::AmbientColor(const vec3<float>& rgb)
{
    Set(ParamName(u"AmbientColor"), rgb);
}

vec3<float> UberAdvancedMaterialEffectInstance::DiffuseColor() const
{
    return Get(ParamName(u"DiffuseColor"), kDiffuse);
}

void UberAdvancedMaterialEffectInstance::DiffuseColor(const vec3<float>& rgb)
{
    Set(ParamName(u"DiffuseColor"), rgb);
}

vec3<float> UberAdvancedMaterialEffectInstance::SpecularColor() const
{
    return Get(ParamName(u"SpecularColor"), kSpecular);
}

void UberAdvancedMaterialEffectInstance::SpecularColor(const vec3<float>& rgb)
{
    Set(ParamName(u"SpecularColor"), rgb);
}

float UberAdvancedMaterialEffectInstance::Shininess() const
{
    return GetFloat(ParamName(u"Shininess"), kShininess);
}

void UberAdvancedMaterialEffectInstance::Shininess(float exponent)
{
    if (AParameter* p = mParameters[ParamName(u"Shininess")])
        p->AsFloat(exponent);
}

float UberAdvancedMaterialEffectInstance::Opacity() const
{
    return GetFloat(ParamName(u"Opacity"), kOpacity);
}

void UberAdvancedMaterialEffectInstance::Opacity(float opacity)
{
    if (AParameter* p = mParameters[ParamName(u"Opacity")])
        p->AsFloat(opacity);
}

// Opacity can only add transparency to the base class's answer, never take it away. At exactly 1
// the base decides alone; at 0.99 the result is true whatever the base says.
bool UberAdvancedMaterialEffectInstance::IsTransparent(const ADrawContext& context,
                                                       const vec4<float>* extra) const
{
    return EffectInstance::IsTransparent(context, extra) || Opacity() < 1.0f;
}

AVertexFormat* UberAdvancedMaterialEffectInstance::VertexLayout()
{
    // Built once, on the first call, and then shared. The last argument of each field is its
    // offset counted in floats: four fields of three floats put the texture coordinates at 12, and
    // a vertex takes 14 floats. Inserting or resizing a field means moving every offset after it.
    static AVertexFormat* const layout = []
    {
        AVertexFormat f;
        f.AddField(VertexField(eFieldFloat3, eUsagePosition, 0));
        f.AddField(VertexField(eFieldFloat3, eUsageNormal, 3));
        f.AddField(VertexField(eFieldFloat3, eUsageColor, 6));
        f.AddField(VertexField(eFieldFloat3, eUsageTangent, 9));
        f.AddField(VertexField(eFieldFloat2, eUsageTexCoord, 12));
        return FormatCache::Acquire(f);
    }();
    return layout;
}

// The argument is ignored, so every instance returns the same format pointer.
AVertexFormat* UberAdvancedMaterialEffectInstance::RequiredVertexFormat(const void*) const
{
    return VertexLayout();
}

// Overwrites the whole record, so the caller need not clear it first.
void UberAdvancedMaterialEffectInstance::WriteMaterialRecord(float (&record)[kMaterialRecordFloats]) const
{
    Fill(record, AmbientColor(), DiffuseColor(), SpecularColor(), Shininess(), Opacity());
}

// Needs no instance and reads no parameter, so a different default declared by an effect does not
// show up here.
void UberAdvancedMaterialEffectInstance::DefaultMaterialRecord(float (&record)[kMaterialRecordFloats])
{
    Fill(record, kAmbient, kDiffuse, kSpecular, kShininess, kOpacity);
}

} // namespace Vyx::Devices
