#pragma once

#include <new>

#include "platform/devices/Parameter.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

// What the system fragments share: declaring their parameters and reading
// their inputs. Every reader answers a safe value for a missing parameter.
namespace Vyx
{
namespace Graphics
{
namespace SystemFragments
{
// Declares an input (held by the fragment); null when out of memory.
inline Devices::InParameter* AddInput(Devices::AFragment& fragment, const wchar* name, int type)
{
    Objects::AutoPtr<Devices::InParameter> in =
        new (std::nothrow) Devices::InParameter(&fragment, Objects::Intern(name), type);
    if (!in || !fragment.Inputs().Add(in.Get()))
        return nullptr;
    return in.Get();
}

inline Devices::OutParameter* AddOutput(Devices::AFragment& fragment, const wchar* name, int type)
{
    Objects::AutoPtr<Devices::OutParameter> out =
        new (std::nothrow) Devices::OutParameter(&fragment, Objects::Intern(name), type);
    if (!out || !fragment.Outputs().Add(out.Get()))
        return nullptr;
    return out.Get();
}

// The value an input is read from (its connection's, or its own).
inline Devices::AParameter* Effective(const Devices::AFragment& fragment, const wchar* name)
{
    return fragment.EffectiveInput(Objects::Intern(name));
}

inline float ReadFloat(const Devices::AFragment& fragment, const wchar* name, float fallback)
{
    Devices::AParameter* p = Effective(fragment, name);
    return p ? p->AsFloat() : fallback;
}
inline int ReadInt(const Devices::AFragment& fragment, const wchar* name, int fallback)
{
    Devices::AParameter* p = Effective(fragment, name);
    return p ? p->AsInt() : fallback;
}
inline bool ReadBool(const Devices::AFragment& fragment, const wchar* name, bool fallback)
{
    Devices::AParameter* p = Effective(fragment, name);
    return p ? p->AsBool() : fallback;
}

// The object of a counted-object input seen as T (null when there is none or
// it is of another kind).
template <class T> T* ReadObject(const Devices::AFragment& fragment, const wchar* name)
{
    Devices::AParameter* p = Effective(fragment, name);
    Objects::ARefCounted* object = p ? p->AsCountedObject() : nullptr;
    return object ? static_cast<T*>(object->GetInterface(T::InterfaceID())) : nullptr;
}

// Whether a counted-object input holds any object at all.
inline bool HoldsObject(const Devices::AFragment& fragment, const wchar* name)
{
    Devices::AParameter* p = Effective(fragment, name);
    return p && p->AsCountedObject();
}
} // namespace SystemFragments
} // namespace Graphics
} // namespace Vyx
