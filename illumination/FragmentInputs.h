/*
 * Sets a named input in one call, whether it belongs to a fragment or to a parameter set. Each
 * writer is a template over its holder and leaves the lookup to the Find overload that fits, then
 * writes only if a parameter came back. Because a missing name is passed over without a message, a
 * misspelled one goes unnoticed. The writers do not compare the parameter's type with the value,
 * so the caller must choose the matching one.
 */
#pragma once

#include "platform/devices/Parameter.h"
#include "platform/devices/ParameterSet.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
// Writing the named inputs of the renderer's fragments (and the parameters
// of shadowers). A name the fragment does not declare is skipped: fragments
// declare only the inputs they use. Numbers and flags are written into the
// value with the input's flags or-ed with kWrittenFlags; everything else
// goes through the parameter's setters.
namespace FragmentInputs
{
// Bits 6 and 28. They are or-ed in, so flags already set survive: 0x1 becomes 0x10000041.
inline constexpr uint32_t kWrittenFlags = 0x10000040u;

// Accepts a null fragment and then finds nothing, so callers can write to an optional fragment
// without a test of their own. The name is interned first because inputs are looked up by interned
// string.
inline Devices::AParameter* Find(Devices::AFragment* fragment, const char16_t* name)
{
    return fragment ? fragment->Input(Objects::Intern(name)) : nullptr;
}
inline Devices::AParameter* Find(Devices::AParameterSet& set, const char16_t* name)
{
    return set[Objects::Intern(name)];
}
// The forwarding reference lets a holder be a temporary pointer, such as the result of a getter,
// as well as a named set.
template <class Holder> void Bool(Holder&& holder, const char16_t* name, bool value)
{
    if (Devices::AParameter* p = Find(holder, name))
    {
        p->AsBool(value);
        // The flags are read after the value is written, so whatever the setter leaves in them is
        // kept.
        p->Flags(p->Flags() | kWrittenFlags);
    }
}
template <class Holder> void Int(Holder&& holder, const char16_t* name, int value)
{
    if (Devices::AParameter* p = Find(holder, name))
    {
        p->AsInt(value);
        p->Flags(p->Flags() | kWrittenFlags);
    }
}
template <class Holder> void Float(Holder&& holder, const char16_t* name, float value)
{
    if (Devices::AParameter* p = Find(holder, name))
    {
        p->AsFloat(value);
        p->Flags(p->Flags() | kWrittenFlags);
    }
}
// From here on the setter does all the work and kWrittenFlags is not added.
template <class Holder> void Float2(Holder&& holder, const char16_t* name, float x, float y)
{
    if (Devices::AParameter* p = Find(holder, name))
        p->AsFloat2(x, y);
}
template <class Holder> void Float3(Holder&& holder, const char16_t* name, float x, float y, float z)
{
    if (Devices::AParameter* p = Find(holder, name))
        p->AsFloat3(x, y, z);
}
template <class Holder> void Float4(Holder&& holder, const char16_t* name, float x, float y, float z, float w)
{
    if (Devices::AParameter* p = Find(holder, name))
        p->AsFloat4(x, y, z, w);
}
template <class Holder> void Target(Holder&& holder, const char16_t* name, Devices::ATarget* target)
{
    if (Devices::AParameter* p = Find(holder, name))
        p->AsTarget(target);
}
template <class Holder> void Camera(Holder&& holder, const char16_t* name, Devices::IRenderCamera* camera)
{
    if (Devices::AParameter* p = Find(holder, name))
        p->AsCamera(camera);
}
template <class Holder> void World(Holder&& holder, const char16_t* name, Objects::IWorld* world)
{
    if (Devices::AParameter* p = Find(holder, name))
        p->AsWorld(world);
}
template <class Holder> void Texture(Holder&& holder, const char16_t* name, Devices::TextureInstance* texture)
{
    if (Devices::AParameter* p = Find(holder, name))
        p->AsTexture(texture);
}
template <class Holder> void String(Holder&& holder, const char16_t* name, const char16_t* text)
{
    if (Devices::AParameter* p = Find(holder, name))
        p->AsString(text);
}
template <class Holder> void Sampler(Holder&& holder, const char16_t* name, Devices::ASamplerState* sampler)
{
    if (Devices::AParameter* p = Find(holder, name))
        p->AsSampler(sampler);
}
// Takes any reference-counted object, for inputs that have no writer of their own type.
template <class Holder> void Object(Holder&& holder, const char16_t* name, Objects::ARefCounted* object)
{
    if (Devices::AParameter* p = Find(holder, name))
        p->AsCountedObject(object);
}
} // namespace FragmentInputs
} // namespace Graphics
} // namespace Vyx
