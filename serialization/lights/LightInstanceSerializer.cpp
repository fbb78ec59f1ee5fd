/*
 * Stores a light as environment data, then a shadower link, the type, and eight property values,
 * seven of them with the name of a bound parameter. The table kLightKeys drives both directions,
 * and LightValues carries the values between the light and that table. With a container the type
 * is read when the light is made; with a host stream it is read in DeSerialize, at its place in
 * the written order. A change to the order of writing therefore needs the same change in reading.
 */
#include "serialization/lights/LightInstanceSerializer.h"

#include "platform/devices/Parameter.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/devices/schemes/Shadower.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::AParameter;
using Devices::BasicLightProperties;
using Devices::ELightBinding;
using Devices::LightInstance;

namespace
{
// One stored property: its value key, its binding key (null for the ambient
// colour, which takes no binding), its binding slot and its float count.
struct LightKey
{
    const wchar* value;
    const wchar* param;
    ELightBinding binding;
    int count;
};

// From and To address these rows by fixed index: 0 to 4 are the three-float vectors, 5 is the
// cone, 6 the attenuation and 7 the range. Moving a row without changing both methods would store
// a value under another property's key. The row order is also the order on a host stream.
const LightKey kLightKeys[] = {
    {u"ColorValue", u"ColorParam", Devices::eLightBindColor, 3},
    {u"AmbientColorValue", nullptr, Devices::eLightBindingCount, 3},
    {u"SpecularColorValue", u"SpecularColorParam", Devices::eLightBindSpecularColor, 3},
    {u"PositionValue", u"PositionParam", Devices::eLightBindPosition, 3},
    {u"DirectionValue", u"DirectionParam", Devices::eLightBindDirection, 3},
    {u"SpotlightCosConeValue", u"SpotlightCosConeParam", Devices::eLightBindSpotlightCosCone, 2},
    {u"AttenuationValue", u"AttenuationParam", Devices::eLightBindAttenuation, 3},
    {u"RangeValue", u"RangeParam", Devices::eLightBindRange, 1},
};
constexpr size_t kKeyCount = sizeof(kLightKeys) / sizeof(kLightKeys[0]);

// The values of a light in the order of the keys.
struct LightValues
{
    // Each row has room for three floats, the largest count in the table. Shorter properties leave
    // the rest at zero: the cone uses v[5][0] and v[5][1], the range only v[7][0], and key.count
    // keeps the unused floats from being stored.
    float v[kKeyCount][3] = {};
    AParameter* bound[kKeyCount] = {};

    void From(const BasicLightProperties& p)
    {
        const vec3<float>* threes[] = {&p.Color(), &p.AmbientColor(), &p.SpecularColor(), &p.Position(),
                                       &p.Direction()};
        // The five vectors match the first five table rows, so i serves as the index for both.
        for (size_t i = 0; i < 5; ++i)
        {
            v[i][0] = threes[i]->x;
            v[i][1] = threes[i]->y;
            v[i][2] = threes[i]->z;
        }
        v[5][0] = p.SpotlightCone().x;
        v[5][1] = p.SpotlightCone().y;
        v[6][0] = p.Attenuation().x;
        v[6][1] = p.Attenuation().y;
        v[6][2] = p.Attenuation().z;
        v[7][0] = p.Range();
        // The ambient colour has no binding key, so its entry stays null and p.Binding is not
        // called with eLightBindingCount, which is not a binding slot. To leaves the same row out.
        for (size_t i = 0; i < kKeyCount; ++i)
            bound[i] = kLightKeys[i].param ? p.Binding(kLightKeys[i].binding) : nullptr;
    }

    void To(BasicLightProperties& p) const
    {
        auto three = [this](size_t i) { return vec3<float>{v[i][0], v[i][1], v[i][2]}; };
        p.Color(three(0));
        p.AmbientColor(three(1));
        p.SpecularColor(three(2));
        p.Position(three(3));
        p.Direction(three(4));
        p.SpotlightCone({v[5][0], v[5][1]});
        p.Attenuation(three(6));
        p.Range(v[7][0]);
        for (size_t i = 0; i < kKeyCount; ++i)
            if (kLightKeys[i].param)
                p.Binding(kLightKeys[i].binding, bound[i]);
    }
};

// The light type is stored as an int written from its signed 8-bit value:
// one outside that range is no light type and refuses the light.
bool StoredLightType(int stored, Devices::ELightType& type, SerializationContext& ctx)
{
    // The check comes before the cast, because narrowing could turn a bad number into a
    // valid-looking type. For example 127 and -128 pass, while 200 is refused; as a signed 8-bit
    // value it would become -56.
    if (stored < -128 || stored > 127)
    {
        GeneralSerializer::BadInput(ctx, "A light's type is out of range.", u"Type");
        return false;
    }
    type = static_cast<Devices::ELightType>(stored);
    return true;
}
} // namespace

Objects::IBaseInterface* LightInstanceSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                      SerializationContext& ctx)
{
    // On a host stream the type comes later, in the order written; it is
    // set when it is read.
    int type = 0;
    // The result is not checked: if the key can't be read, type normally stays 0 and the light is
    // made with type 0.
    if (!ctx.mReadStream)
        GeneralSerializer::GetProperty(container.get(), u"Type", type, ctx);
    Devices::ELightType lightType{};
    if (!StoredLightType(type, lightType, ctx))
        return nullptr;
    return new LightInstance(lightType, false);
}

ESerializerState LightInstanceSerializer::Serialize(Objects::IBaseInterface* object,
                                                    SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = EnvironmentInstanceSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* light = static_cast<LightInstance*>(object->GetInterface(LightInstance::InterfaceID()));
    if (!light)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = ctx.mContainer;
    // The link is written before the type because DeSerialize reads them from a host stream in
    // that order. A link state other than failure lets the light go on.
    if (GeneralSerializer::SerializeLink(c, u"Shadower", light->Shadower(), ctx) == eSerializerFailure ||
        GeneralSerializer::SetProperty(c.get(), u"Type", static_cast<int>(light->Type()), ctx) ==
            eSerializerFailure)
        return eSerializerFailure;
    LightValues values;
    values.From(light->LightProperties());
    for (size_t i = 0; i < kKeyCount; ++i)
    {
        const LightKey& key = kLightKeys[i];
        if (GeneralSerializer::SetProperty(c.get(), key.value, values.v[i], key.count, ctx) ==
            eSerializerFailure)
            return eSerializerFailure;
        if (!key.param)
            continue;
        const AParameter* p = values.bound[i];
        // The parameter, its name object and the text may each be null, so all three are tested
        // before the text is used. The binding key is written even for an unbound property, since
        // DeSerialize refuses the light when a key can't be read.
        const wchar* name = p && p->Name() && p->Name()->Text() ? p->Name()->Text() : u"";
        if (GeneralSerializer::SetProperty(c.get(), key.param, name, ctx) == eSerializerFailure)
            return eSerializerFailure;
    }
    return eSerializerSuccess;
}

ESerializerState LightInstanceSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                      SerializationContext& ctx)
{
    const ESerializerState base = EnvironmentInstanceSerializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    Objects::IBaseInterface* object = ctx.mObject;
    auto* light = static_cast<LightInstance*>(object->GetInterface(LightInstance::InterfaceID()));
    if (!light)
        return eSerializerFailure;
    {
        SerializationContextStack guard(ctx);
        // The link is loaded through a copy of the pointer, so container still refers to the
        // light's own data when the properties are read below.
        SharedPtr<IContainer> c = container;
        Objects::IBaseInterface* loaded = nullptr;
        if (DeserializeLinkContainer(loaded, c, u"Shadower", ctx) == eSerializerFailure)
            return eSerializerFailure;
        // A link that gives no object, or one that is not a shadower, leaves the light's current
        // shadower in place and is not an error.
        if (auto* shadower = loaded ? static_cast<Devices::AShadower*>(
                                          loaded->GetInterface(Devices::AShadower::InterfaceID()))
                                    : nullptr)
            light->Shadower(shadower);
    }
    IContainer* c = container.get();
    // On a host stream NewResourceInstance made the light with type 0, so the stored type is read
    // and set now. With a container it was already given to the constructor, and this step is left
    // out.
    if (ctx.mReadStream)
    {
        int type = 0;
        Devices::ELightType lightType{};
        if (GeneralSerializer::GetProperty(c, u"Type", type, ctx) != eSerializerSuccess ||
            !StoredLightType(type, lightType, ctx))
            return eSerializerFailure;
        light->LightProperties().Type(lightType);
    }
    // Everything is read before anything is applied.
    LightValues values;
    // The reads below go into this copy, so a failure halfway leaves the light's values and
    // bindings unchanged. The base data, the shadower and a streamed type have been set by then
    // and are not part of this.
    values.From(light->LightProperties());
    Devices::AParameterSet& parameters = light->Parameters();
    for (size_t i = 0; i < kKeyCount; ++i)
    {
        const LightKey& key = kLightKeys[i];
        if (GeneralSerializer::GetProperty(c, key.value, values.v[i], key.count, ctx) != eSerializerSuccess)
            return eSerializerFailure;
        if (!key.param)
            continue;
        WideString name;
        if (GeneralSerializer::GetProperty(c, key.param, name, ctx) != eSerializerSuccess)
            return eSerializerFailure;
        // The length is checked before the name is interned, so an overlong name never gets into
        // the string table. A name of 1023 units passes and one of 1024 is refused.
        if (name.size() > kMaxParameterName)
            return GeneralSerializer::BadInput(ctx, "A light parameter name is longer than any parameter's.",
                                               key.param);
        values.bound[i] = nullptr;
        if (!name.empty())
        {
            // Bindings are stored by name and looked up in this light's own parameters. A name
            // that matches none of them gives a negative index and leaves the property unbound,
            // without failing the load.
            const int index = parameters.IndexOfName(Objects::Intern(name));
            values.bound[i] = index >= 0 ? parameters[index] : nullptr;
        }
    }
    values.To(light->LightProperties());
    ctx.mObject = object;
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
