#pragma once

#include <new>

#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/strings/UString.h"
#include "platform/objects/model/IClone.h"

// The members that every class made by name (and every class asked for by
// interface) repeats, written once. In a public part of the class body:
//
//   VYX_CLASS_IDENTITY(FrustumAgent, u"FrustumAgent", AAgent)
//       static InterfaceID(): the class's id, interned once on first use;
//       ClassName() answers the same id; GetInterface() answers the class for
//       its own id and asks AAgent::GetInterface for any other.
//   VYX_CLASS_IDENTITY(ALODStrategy, u"Vyx.Gfx.ALODStrategy", ARefCounted, ILODStrategy)
//       as above, and answers the ILODStrategy part for ILODStrategy's id.
//   VYX_CLONE_NEW(FrustumAgent)   Clone() makes a new default object.
//   VYX_CLONE_COPY(LODAgent)      Clone() makes a copy (settings included).
//
// Clones are made without throwing: null when memory is short.

namespace Vyx
{
namespace Objects
{
// GetInterface of a class T: T for its own id, the Also part named for the id
// of each of Also (in the order given), else what Asked::GetInterface answers.
template <class T, class Asked, class... Also> void* AnswerInterface(T* self, UString* id)
{
    if (id == T::InterfaceID())
        return self;
    // The part of the first of Also whose id it is (the fold stops there).
    void* part = nullptr;
    (void)((part = id == Also::InterfaceID() ? static_cast<Also*>(self) : nullptr) || ...);
    return part ? part : self->Asked::GetInterface(id);
}
} // namespace Objects
} // namespace Vyx

#define VYX_CLASS_IDENTITY(Class, idText, Asked, ...)                                                        \
    static ::Vyx::Objects::UString* InterfaceID()                                                            \
    {                                                                                                        \
        static ::Vyx::Objects::UString* const id = ::Vyx::Objects::Intern(idText);                           \
        return id;                                                                                           \
    }                                                                                                        \
    ::Vyx::Objects::UString* ClassName() override                                                            \
    {                                                                                                        \
        return InterfaceID();                                                                                \
    }                                                                                                        \
    void* GetInterface(::Vyx::Objects::UString* id) override                                                 \
    {                                                                                                        \
        return ::Vyx::Objects::AnswerInterface<Class, Asked __VA_OPT__(, ) __VA_ARGS__>(this, id);           \
    }

#define VYX_CLONE_NEW(Class)                                                                                 \
    ::Vyx::Objects::IClone* Clone() override                                                                 \
    {                                                                                                        \
        return new (std::nothrow) Class();                                                                   \
    }

#define VYX_CLONE_COPY(Class)                                                                                \
    ::Vyx::Objects::IClone* Clone() override                                                                 \
    {                                                                                                        \
        return new (std::nothrow) Class(*this);                                                              \
    }
