/*
 * Writes a symbol set as its count, its symbols by index and its catalog link, and reads them back
 * in the same order, on which a host stream depends. The presence of ctx.mWriteStream or
 * ctx.mReadStream decides whether a symbol goes without a container or gets a child node. Loading
 * judges the count first, then adds the symbols one by one, resolves the catalog and updates the
 * set.
 */
#include "serialization/styles/SymbolSetSerializer.h"

#include <string>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/meshes/SymbolSet.h"
#include "platform/devices/textures/RenderTexture.h"
#include "platform/storage/StorageInterfaces.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::ASymbol;
using Devices::ASymbolSet;

namespace
{
// Bytes of one symbol on a host stream: an int, four and three floats.
constexpr uint64_t kStreamSymbolBytes = 4 * (1 + 4 + 3);

// Saving and loading both take the child names from here, so they must agree with stored data. The
// text is plain ASCII, so widening it character by character is exact: index 12 gives
// "Symbol::12".
WideString SymbolName(int index)
{
    const std::string name = "Symbol::" + std::to_string(index);
    return WideString(name.begin(), name.end());
}

// Gives null both for a null object and for one without the symbol-set interface, so callers need
// a single test.
ASymbolSet* SetOf(Objects::IBaseInterface* object)
{
    return object ? static_cast<ASymbolSet*>(object->GetInterface(ASymbolSet::InterfaceID())) : nullptr;
}
} // namespace

Objects::UString* SymbolSetSerializer::GetDataStoreID(IDataDriver* driver)
{
    return driver ? driver->GetUString(u"symbolset") : Objects::Intern(u"symbolset");
}

Objects::IBaseInterface* SymbolSetSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                  SerializationContext& ctx)
{
    // Without a driver or a draw context the set is made with a null device.
    Devices::ADrawContext* dc = ctx.mDriver ? ctx.mDriver->DrawContext() : nullptr;
    return new ASymbolSet(dc ? dc->VirtualDevice() : nullptr);
}

ESerializerState SymbolSetSerializer::Serialize(Objects::IBaseInterface* object,
                                                SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    ASymbolSet* set = SetOf(object);
    if (!set)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = ctx.mContainer;
    GeneralSerializer::SetProperty(c.get(), u"SymbolCount", set->Count(), ctx);
    for (int i = 0; i < set->Count(); ++i)
    {
        const ASymbol& symbol = (*set)[i];
        SharedPtr<IContainer> child;
        // On a write stream child stays null and the values below go out bare. Otherwise the
        // symbol needs a node, and a missing parent container fails the save just as a refused
        // node does.
        if (!ctx.mWriteStream)
        {
            child = c ? c->create(IContainer::eNODE, SymbolName(i), static_cast<const ISchema*>(nullptr))
                      : nullptr;
            if (!child)
            {
                ctx.mDriver->SaveError("A symbol of a symbol set cannot be stored.", SymbolName(i));
                return eSerializerFailure;
            }
        }
        // The components are laid out as x, y, z, w, the order in which DeSerialize hands them
        // back to the symbol.
        const float color[4] = {symbol.Color().x, symbol.Color().y, symbol.Color().z, symbol.Color().w};
        const float position[3] = {symbol.Position().x, symbol.Position().y, symbol.Position().z};
        if (GeneralSerializer::SetProperty(child.get(), u"ID", symbol.ID(), ctx) != eSerializerSuccess ||
            GeneralSerializer::SetProperty(child.get(), u"Color", color, 4, ctx) != eSerializerSuccess ||
            GeneralSerializer::SetProperty(child.get(), u"Position", position, 3, ctx) != eSerializerSuccess)
            return eSerializerFailure;
    }
    return GeneralSerializer::SerializeLink(c, u"Catalog", set->Catalog(), ctx);
}

ESerializerState SymbolSetSerializer::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    Objects::IBaseInterface* object = ctx.mObject;
    ASymbolSet* set = SetOf(object);
    if (!set)
        return eSerializerFailure;
    ESerializerState result = eSerializerSuccess;
    {
        // The guard covers the early returns in this block too, so the context is put back on
        // those paths as well.
        SerializationContextStack guard(ctx);
        SharedPtr<IContainer> c = container;
        int count = 0;
        if (GeneralSerializer::GetProperty(c.get(), u"SymbolCount", count, ctx) != eSerializerSuccess)
            return GeneralSerializer::BadInput(ctx, "A symbol set has no symbol count.", u"SymbolCount");
        // The sign is tested first because the cast would turn -1 into a huge number. A symbol
        // takes 4 * 8 = 32 bytes, so with 320 bytes left a count of 10 passes and 11 is refused
        // before any symbol is read. A container is not measured here; its first missing child
        // ends the loop instead.
        if (count < 0 ||
            (ctx.mReadStream && uint64_t(count) * kStreamSymbolBytes > ctx.mReadStream->Remaining()))
            return GeneralSerializer::BadInput(ctx, "A symbol set counts more symbols than it holds.",
                                               u"SymbolCount");
        for (int i = 0; i < count; ++i)
        {
            SharedPtr<IContainer> child = ctx.mReadStream ? nullptr : c->find(SymbolName(i));
            if (!ctx.mReadStream && !child)
                return GeneralSerializer::BadInput(ctx, "A symbol of a symbol set is missing.",
                                                   SymbolName(i).c_str());
            // These are starting values, not fallbacks: a symbol lacking any of the three is
            // refused below.
            int id = 0;
            float color[4] = {1, 1, 1, 1};
            float position[3] = {0, 0, 0};
            if (GeneralSerializer::GetProperty(child.get(), u"ID", id, ctx) != eSerializerSuccess ||
                GeneralSerializer::GetProperty(child.get(), u"Color", color, 4, ctx) != eSerializerSuccess ||
                GeneralSerializer::GetProperty(child.get(), u"Position", position, 3, ctx) !=
                    eSerializerSuccess)
                return GeneralSerializer::BadInput(ctx, "A symbol of a symbol set lacks a value.",
                                                   SymbolName(i).c_str());
            if (!set->Add(ASymbol(id, {position[0], position[1], position[2]},
                                  {color[0], color[1], color[2], color[3]})))
                return eSerializerFailure;
        }
        Objects::IBaseInterface* catalog = nullptr;
        // A failed catalog is noted instead of returned at once, so that the update and the reset
        // of ctx.mObject below still happen. A set without a catalog is no error.
        if (DeserializeLinkContainer(catalog, c, u"Catalog", ctx) == eSerializerFailure)
            result = eSerializerFailure;
        else if (catalog)
        {
            auto* texture = static_cast<Devices::ARenderTexture*>(
                catalog->GetInterface(Devices::ARenderTexture::InterfaceID()));
            if (!texture)
                result =
                    GeneralSerializer::BadInput(ctx, "A symbol set's catalog is not a texture.", u"Catalog");
            else
                set->Catalog(texture);
        }
    }
    // The points are made whether or not a catalog came, so that the set
    // draws the symbols it holds.
    set->Update();
    ctx.mObject = object;
    return result;
}

} // namespace Serialization
} // namespace Vyx
