#pragma once

#include <new>

#include "core/changes/ChangePacket.h"
#include "platform/objects/strings/UString.h"
#include "foundation/NetObjectCount.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/SymbolSet.h"

namespace Vyx::Graphics
{
class SymbolNode;

// A change of a symbol node: a new symbol (change flag 0x10000000) or a new
// effect instance (0x4; null makes the geometry again). The setters leave
// the change flags to the caller.
class VYX_GRAPHICS_API SymbolChangePacket : public ChangePacket, public Objects::NetObjectCountImpl<SymbolChangePacket>
{
public:
    static constexpr unsigned int kNewSymbol = 0x10000000u;
    static constexpr unsigned int kNewEffect = 0x4u;

    explicit SymbolChangePacket(SymbolNode* node);
    static Objects::UString* InterfaceID()
    {
        static Objects::UString* const id = Objects::Intern(u"SymbolChangePacket");
        return id;
    }
    void* GetInterface(Objects::UString* id) override
    {
        return id == InterfaceID() ? this : ChangePacket::GetInterface(id);
    }
    static void* operator new(size_t size) noexcept { return ::operator new(size, std::nothrow); }
    static void operator delete(void* block, size_t) noexcept { ::operator delete(block); }

    void NewSymbol(const Devices::ASymbol& symbol) { mSymbol = symbol; }
    Devices::ASymbol NewSymbol() const { return mSymbol; }
    void NewEffectInst(Devices::EffectInstance* effect) { mEffect = effect; }
    Devices::EffectInstance* NewEffectInst() const { return mEffect.Get(); }

    bool UpdateNode() override;
    IChangePacket& MergeChanges(IChangePacket& later) override;

protected:
    ~SymbolChangePacket() override = default;

private:
    Devices::ASymbol mSymbol;
    Objects::AutoPtr<Devices::EffectInstance> mEffect;

    VYX_NET_OBJECT_COUNT(SymbolChangePacket);
};
} // namespace Vyx::Graphics
