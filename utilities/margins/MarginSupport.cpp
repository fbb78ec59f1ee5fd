/*
 * Builds and accesses the parameters of margin fragments: the Add functions run in constructors,
 * the Read and Write functions during Run. Reads go by interned name, while the output is reached
 * by position.
 */
#include "utilities/margins/MarginSupport.h"

#include <new>

#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace MarginSupport
{
using Devices::AParameter;

namespace
{
// Copies the raw bytes of a default into the parameter, so T must match the stored type: int32_t
// for eInt, one byte for eBool.
template <class T> void WriteDefault(AParameter* p, T value)
{
    // A null from AddInput ends here, so the typed Add functions can pass its result on unchecked.
    if (!p || p->ValueSize() < sizeof(T))
        return;
    std::memcpy(p->Value(), &value, sizeof(T));
    p->MarkSet();
}
} // namespace

Objects::UString* TileMarginName()
{
    static Objects::UString* const name = Objects::Intern(u"TileMargin");
    return name;
}

AParameter* AddInput(Devices::AFragment& fragment, Objects::UString* name, int type)
{
    Objects::AutoPtr<Devices::InParameter> in =
        new (std::nothrow) Devices::InParameter(&fragment, name, type, 0, 0);
    // If the list refuses the parameter, the AutoPtr drops it on return and the caller gets null.
    // On success the list keeps it alive, so the returned pointer is borrowed.
    if (!in || !fragment.Inputs().Add(in.Get()))
        return nullptr;
    return in.Get();
}

AParameter* AddMarginInput(Devices::AFragment& fragment, Objects::UString* name)
{
    // Unlike a bare AddInput, this leaves the input with a value of its own before anything is
    // connected.
    AParameter* p = AddInput(fragment, name, AParameter::eFloat2);
    if (p)
        p->AsFloat2(0.0f, 0.0f);
    return p;
}

AParameter* AddIntInput(Devices::AFragment& fragment, Objects::UString* name, int value)
{
    AParameter* p = AddInput(fragment, name, AParameter::eInt);
    WriteDefault(p, static_cast<int32_t>(value));
    return p;
}

AParameter* AddFloatInput(Devices::AFragment& fragment, Objects::UString* name, float value)
{
    AParameter* p = AddInput(fragment, name, AParameter::eFloat);
    WriteDefault(p, value);
    return p;
}

AParameter* AddBoolInput(Devices::AFragment& fragment, Objects::UString* name, bool value)
{
    AParameter* p = AddInput(fragment, name, AParameter::eBool);
    WriteDefault(p, static_cast<uint8_t>(value ? 1 : 0));
    return p;
}

void AddMarginOutput(Devices::AFragment& fragment)
{
    Objects::AutoPtr<Devices::OutParameter> out =
        new (std::nothrow) Devices::OutParameter(&fragment, TileMarginName(), AParameter::eFloat2, 0);
    if (out)
        fragment.Outputs().Add(out.Get());
}

vec2<float> ReadMargin(const Devices::AFragment& fragment, Objects::UString* name)
{
    // The effective parameter is looked up on each call, so a changed connection shows in the next
    // run.
    AParameter* p = fragment.EffectiveInput(name);
    return p ? p->AsFloat2() : vec2<float>{0.0f, 0.0f};
}

float ReadFloat(const Devices::AFragment& fragment, Objects::UString* name)
{
    AParameter* p = fragment.EffectiveInput(name);
    return p ? p->AsFloat() : 0.0f;
}

int ReadInt(const Devices::AFragment& fragment, Objects::UString* name)
{
    AParameter* p = fragment.EffectiveInput(name);
    return p ? p->AsInt() : 0;
}

bool ReadBool(const Devices::AFragment& fragment, Objects::UString* name)
{
    AParameter* p = fragment.EffectiveInput(name);
    return p ? p->AsBool() : false;
}

void WriteMargin(Devices::AFragment& fragment, float x, float y)
{
    // Index 0 requires the margin output to be the first one the fragment adds; without an output
    // the write is skipped.
    if (AParameter* out = fragment.EffectiveOutput(0))
        out->AsFloat2(x, y);
}
} // namespace MarginSupport
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
