#pragma once

#include <new>

#include "core/style/StyleFragment.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Graphics::Sketch
{
// Adds an input of the sketch fragments: not sharable; with `set`, given its
// value and flagged set and changed.
inline void AddInput(StyleFragment& fragment, const char16_t* name, int type, float value, bool set)
{
    auto* p = new (std::nothrow) Devices::InParameter(&fragment, Objects::Intern(name), type);
    if (!p)
        return;
    Objects::AutoPtr<Devices::InParameter> holder(p);
    if (set)
    {
        if (type == Devices::AParameter::eInt)
            p->AsInt(int(value));
        else
            p->AsFloat(value);
        p->Flags(p->Flags() | Devices::AParameter::kFlagSetAndChanged);
    }
    p->IsNotSharableParam(true);
    fragment.Inputs().Add(p);
}

// The input at a position after "inputCacheID" (a graph renames its
// fragments' parameters, so they are found by position), or null.
inline Devices::AParameter* InputAt(const StyleFragment& fragment, int index)
{
    const int i = 1 + index;
    return i < fragment.InputCount() ? fragment.EffectiveInput(i) : nullptr;
}
} // namespace Vyx::Graphics::Sketch
