/*
 * Turns effect parameters, blocks of their values and whole parameter sets into containers or a
 * host stream, and builds them again from either. ParameterValueCodec holds the one value format:
 * both the single parameter serializer and the value block call its Write and Read, so a change
 * there affects both. A set instead hands each parameter to the serializer registered for its
 * class. On a stream the container pointers are null and data is found by order alone, so each
 * reader must ask for properties in the order its writer stored them. A pass must have begun for
 * the world flags to apply, and loaded sets live only until it ends.
 */
#include "serialization/resources/ParameterSerializers.h"

#include <cstring>
#include <string>

#include "platform/devices/Parameter.h"
#include "platform/devices/ParameterSet.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/spatial/IWorld.h"
#include "platform/storage/StorageInterfaces.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::AParameter;
using namespace Data::data::metadata;

namespace
{

// The stored code of the scalars of a value type, 0 for a type whose value
// is not a block of scalars.
int ScalarCode(int type)
{
    // The code gives the kind of scalar, not how many there are: eFloat and eBox2 both give
    // eValueFloat, and Write works out the count from the byte size. Matrices are left out on
    // purpose, since they are stored one property per matrix and a non-zero code would send them
    // down the scalar path.
    switch (type)
    {
    case AParameter::eBool:
    case AParameter::eBool2:
        return eValueBool;
    case AParameter::eInt:
    case AParameter::eIntCode:
    case AParameter::eInt2:
    case AParameter::eInt3:
    case AParameter::eInt4:
        return eValueInt32;
    case AParameter::eUint:
        return eValueUInt32;
    case AParameter::eInt64:
        return eValueInt64;
    case AParameter::eFloat:
    case AParameter::eFloat2:
    case AParameter::eFloat3:
    case AParameter::eFloat3b:
    case AParameter::eFloat4:
    case AParameter::eColor:
    case AParameter::eBox2:
        return eValueFloat;
    case AParameter::eDouble:
    case AParameter::eDouble2:
    case AParameter::eDouble3:
    case AParameter::eDouble4:
        return eValueDouble;
    default:
        return 0;
    }
}

bool IsMatrix(int type)
{
    return type == AParameter::eMatrix || type == AParameter::eMatrix2;
}

// The cast from the returned pointer is unchecked, so it is right only while GetInterface answers
// T's ID with a pointer to T itself. A null object gives null, so callers can test the result
// alone.
template <class T> T* As(Objects::IBaseInterface* o)
{
    return o ? static_cast<T*>(o->GetInterface(T::InterfaceID())) : nullptr;
}

// Must cover the same types as IsLink. A type accepted there but not here would reach the default
// and be written as a null link, losing the object without an error.
Objects::IBaseInterface* LinkedObject(AParameter& p)
{
    switch (p.Type())
    {
    case AParameter::eTexture1D:
    case AParameter::eTexture:
    case AParameter::eTextureVolume:
    case AParameter::eTextureCube:
        return p.AsTexture();
    case AParameter::eSampler:
        return p.AsSampler();
    case AParameter::eCountedObject:
        return p.AsCountedObject();
    case AParameter::eCamera:
        // The camera is reached through dynamic_cast, which gives null both for no camera and for
        // one that does not implement IBaseInterface; either way a null link is written.
        return dynamic_cast<Objects::IBaseInterface*>(p.AsCamera());
    case AParameter::eLighting:
        return p.AsLighting();
    case AParameter::eWorld:
        return p.AsWorld();
    case AParameter::eEffectInstance:
        return p.AsEffectInstance();
    case AParameter::eTarget:
        return p.AsTarget();
    default:
        return nullptr;
    }
}

bool IsLink(int type)
{
    // The first test relies on the enum order: each type from eTexture1D to eSampler must be a
    // link that LinkedObject and the switch in Read handle. A new enum value placed inside that
    // range becomes a link without any change here.
    return (type >= AParameter::eTexture1D && type <= AParameter::eSampler) ||
           type == AParameter::eCountedObject || type == AParameter::eCamera ||
           type == AParameter::eLighting || type == AParameter::eWorld ||
           type == AParameter::eEffectInstance || type == AParameter::eTarget;
}

// Whether a stored parameter's type and array size can size its storage:
// within the limit and, on a stream, within what the stream still holds.
bool StoredShapeFits(int type, unsigned size, const SerializationContext& ctx)
{
    // An array size of 0 means a single value, so it counts as one element: with 16-byte elements,
    // size 0 needs 16 bytes and size 3 needs 48. The product is taken in 64 bits so that a large
    // stored size cannot wrap to a small one.
    const uint64_t bytes = static_cast<uint64_t>(AParameter::ElementSize(type)) * (size ? size : 1u);
    // Only scalar types are held against the rest of the stream, because only their value is one
    // block of known length. A block that uses up exactly what remains is accepted.
    return type >= 0 && type <= AParameter::eBuffer4 &&
           size <= static_cast<unsigned>(ParameterSerializer::kMaxArraySize) &&
           !(ctx.mReadStream && ScalarCode(type) && bytes > ctx.mReadStream->Remaining());
}
} // namespace

bool ParameterValueCodec::Stored(int type)
{
    // eNoValue and ePointer pass although Write stores nothing for them. A lone parameter of these
    // types therefore keeps its name, type and flags without a warning, while the value block
    // filters them out itself.
    return ScalarCode(type) != 0 || IsMatrix(type) || IsLink(type) || type == AParameter::eString ||
           type == AParameter::eString2 || type == AParameter::eStringArray || type == AParameter::eNoValue ||
           type == AParameter::ePointer;
}

// Picks the stored form from the parameter's type; Read takes the same branches in the same order.
// Set inBlock when the caller has already stored the array size under "Count", and clear
// writeWorlds to store world links as null.
ESerializerState ParameterValueCodec::Write(Serializer&, AParameter& p, SharedPtr<IContainer>& c,
                                            SerializationContext& ctx, bool writeWorlds, bool inBlock)
{
    const int type = p.Type();
    if (const int code = ScalarCode(type))
    {
        // The count is in scalars, not in elements: a 48-byte value of 4-byte scalars is stored as
        // 12, whether it is an array of three four-part vectors or of four three-part ones.
        const size_t scalar = ElementSize(code);
        return GeneralSerializer::SetArray(c.get(), u"Value", p.Value(), code,
                                           static_cast<uint32_t>(p.ValueSize() / scalar), ctx);
    }
    if (IsMatrix(type))
    {
        // An array size of 0 stands for one matrix here too, and Read applies the same rule, so
        // that both sides agree on the count.
        const int n = p.ArraySize() > 0 ? p.ArraySize() : 1;
        // A parameter object stores the matrix count; a parameter block has
        // already stored the array size under "Count".
        if (!inBlock)
            GeneralSerializer::SetProperty(c.get(), u"Count", static_cast<unsigned>(n), ctx);
        // Matrices lie one after another, 16 floats each, so matrix 2 starts at float 32 and is
        // stored as "Value::2".
        const float* m = static_cast<const float*>(p.Value());
        for (int i = 0; m && i < n; ++i)
            GeneralSerializer::SetProperty(c.get(), GeneralSerializer::Numbered("Value::%u", i).c_str(),
                                           m + 16 * i, 16, ctx);
        return eSerializerSuccess;
    }
    if (type == AParameter::eString || type == AParameter::eString2)
        return GeneralSerializer::SetProperty(c.get(), u"Value", p.AsString(), ctx);
    if (type == AParameter::eStringArray)
    {
        // A null entry is stored as empty text rather than skipped, since the number of "Value::"
        // properties must match the count written before them.
        const auto& names = p.AsUStringArray();
        GeneralSerializer::SetProperty(c.get(), u"Count", static_cast<int>(names.size()), ctx);
        for (size_t i = 0; i < names.size(); ++i)
            GeneralSerializer::SetProperty(
                c.get(), GeneralSerializer::Numbered("Value::%d", static_cast<int>(i)).c_str(),
                names[i] ? names[i]->Text() : u"", ctx);
        return eSerializerSuccess;
    }
    if (IsLink(type))
    {
        // A world that is not to be written still gets its link, as null. Read asks for a link for
        // every link type, so leaving it out would shift everything after it on a stream.
        Objects::IBaseInterface* linked = LinkedObject(p);
        if (type == AParameter::eWorld && !writeWorlds)
            linked = nullptr;
        return GeneralSerializer::SerializeLink(c, u"Value", linked, ctx);
    }
    // Reached by types without a value to store, such as eNoValue and ePointer; their record
    // simply ends here.
    return eSerializerSuccess;
}

// Fills a parameter that already has its type and array size; it never resizes one. The two
// sources differ in strictness: in a container a missing value is mostly taken as "keep what the
// parameter has" and succeeds, while on a stream it is an error, because the position of what
// follows is then lost.
ESerializerState ParameterValueCodec::Read(Serializer& owner, AParameter& p, int storedType,
                                           SharedPtr<IContainer>& c, SerializationContext& ctx,
                                           bool readWorlds, bool inBlock)
{
    // This comes before any value is read, since the branches below are chosen by the parameter's
    // own type and would otherwise take the stored bytes for something else.
    if (storedType != p.Type())
        return GeneralSerializer::BadInput(ctx,
                                           "A stored parameter value is of another type than its parameter.",
                                           p.Name() ? p.Name()->Text() : u"Value");
    const int type = p.Type();
    if (const int code = ScalarCode(type))
    {
        // The value goes into a temporary buffer first, so a block of the wrong size is refused
        // before it has touched the parameter's storage.
        std::vector<uint8_t> bytes;
        uint32_t count = 0;
        const ESerializerState s = GeneralSerializer::GetArray(c.get(), u"Value", bytes, code, count, ctx);
        if (s != eSerializerSuccess)
            return ctx.mReadStream ? s : eSerializerSuccess;
        // Bounded by both sizes: the stored value must fill the parameter's
        // storage exactly.
        if (bytes.size() != p.ValueSize() || !p.Value())
            return GeneralSerializer::BadInput(ctx, "A stored parameter value has the wrong size.", u"Value");
        std::memcpy(p.Value(), bytes.data(), bytes.size());
        // The copy writes through the raw pointer and not through a setter, so the parameter has
        // to be marked by hand. Both set writers skip a parameter whose IsSet is false, and the
        // loaded value would be missing from the next save.
        p.MarkSet();
        return eSerializerSuccess;
    }
    if (IsMatrix(type))
    {
        const unsigned n = p.ArraySize() > 0 ? static_cast<unsigned>(p.ArraySize()) : 1u;
        // Starting from the parameter's own count makes the test below pass in a block, where the
        // caller has already compared the array sizes.
        unsigned count = n;
        if (!inBlock && GeneralSerializer::GetProperty(c.get(), u"Count", count, ctx) != eSerializerSuccess)
            return ctx.mReadStream ? eSerializerFailure : eSerializerSuccess;
        // One matrix takes 64 bytes, 16 floats of 4 bytes, so three matrices need at least 192
        // bytes of storage. This has to hold before the loop, which reads straight into that
        // storage.
        if (count != n || !p.Value() || p.ValueSize() < n * 64u)
            return GeneralSerializer::BadInput(ctx, "A stored matrix count differs from its parameter's.",
                                               u"Count");
        float* m = static_cast<float*>(p.Value());
        // A matrix that cannot be read ends the load only on a stream. From a container the loop
        // goes on, and the parameter is still marked as set afterwards.
        for (unsigned i = 0; i < n; ++i)
            if (GeneralSerializer::GetProperty(
                    c.get(), GeneralSerializer::Numbered("Value::%u", static_cast<int>(i)).c_str(),
                    m + 16 * i, 16, ctx) == eSerializerFailure &&
                ctx.mReadStream)
                return eSerializerFailure;
        p.MarkSet();
        return eSerializerSuccess;
    }
    if (type == AParameter::eString || type == AParameter::eString2)
    {
        // The parameter is assigned only after a successful read, so a missing string leaves the
        // old text in place.
        WideString text;
        const ESerializerState s = GeneralSerializer::GetProperty(c.get(), u"Value", text, ctx);
        if (s == eSerializerSuccess)
            p.AsString(text.c_str());
        return ctx.mReadStream ? s : eSerializerSuccess;
    }
    if (type == AParameter::eStringArray)
    {
        // The stored count is signed and bounds the loop below, so it is checked against zero and
        // the array limit before any entry is read.
        int count = 0;
        if (GeneralSerializer::GetProperty(c.get(), u"Count", count, ctx) != eSerializerSuccess)
            return ctx.mReadStream ? eSerializerFailure : eSerializerSuccess;
        if (count < 0 || count > ParameterSerializer::kMaxArraySize)
            return GeneralSerializer::BadInput(ctx, "A stored list counts more entries than it may.",
                                               u"Count");
        // Names are gathered here first and handed over in one go. A list with a missing entry is
        // refused from a container as well as from a stream, and the parameter then keeps its old
        // names.
        std::vector<Objects::UString*> names;
        for (int i = 0; i < count; ++i)
        {
            WideString text;
            if (GeneralSerializer::GetProperty(c.get(), GeneralSerializer::Numbered("Value::%d", i).c_str(),
                                               text, ctx) != eSerializerSuccess)
                return GeneralSerializer::BadInput(ctx, "A stored list has fewer entries than it counts.",
                                                   u"Value");
            names.push_back(Objects::Intern(text));
        }
        p.AsUStringArray(names);
        return eSerializerSuccess;
    }
    if (IsLink(type))
    {
        // The link is read before anything is decided about it, so the stream moves past it even
        // when the object is not used. A null link counts as success and leaves the parameter's
        // current object in place.
        Objects::IBaseInterface* loaded = nullptr;
        if (owner.DeserializeLinkContainer(loaded, c, u"Value", ctx) == eSerializerFailure)
            return eSerializerFailure;
        if (!loaded)
            return eSerializerSuccess;
        // As gives null when the loaded object lacks the wanted interface, so a link to an object
        // of another kind clears the parameter instead of storing a wrong pointer. The default
        // branch serves the four texture types, the only link types without a case.
        switch (type)
        {
        case AParameter::eSampler:
            p.AsSampler(As<Devices::ASamplerState>(loaded));
            break;
        case AParameter::eCountedObject:
            p.AsCountedObject(dynamic_cast<Objects::ARefCounted*>(loaded));
            break;
        case AParameter::eCamera:
            p.AsCamera(As<Devices::ARenderCamera>(loaded));
            break;
        case AParameter::eLighting:
            p.AsLighting(As<Devices::GraphicScheme>(loaded));
            break;
        case AParameter::eWorld:
            // With readWorlds off the world has been read from the data but is not assigned, so
            // the parameter keeps the world it had.
            if (readWorlds)
                p.AsWorld(As<Objects::IWorld>(loaded));
            break;
        case AParameter::eEffectInstance:
            p.AsEffectInstance(As<Devices::EffectInstance>(loaded));
            break;
        case AParameter::eTarget:
            p.AsTarget(As<Devices::ATarget>(loaded));
            break;
        default:
            p.AsTexture(As<Devices::TextureInstance>(loaded));
            break;
        }
        return eSerializerSuccess;
    }
    return eSerializerSuccess;
}

Objects::UString* ParameterTrait::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"ParameterTrait");
    return id;
}

void* ParameterTrait::GetInterface(Objects::UString* id)
{
    // IDs are compared by pointer, not by text, so a caller must pass an interned string. Other
    // IDs go on to the base trait.
    return id == InterfaceID() ? this : SerializerTrait::GetInterface(id);
}

Objects::UString* ParameterTrait::ResourceInterfaceID()
{
    // The same ID under which BeginPass asks the trait cache for this trait.
    return AParameter::InterfaceID();
}

Objects::UString* ParameterSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"parameter");
    return id;
}

// Looks up the trait that says whether worlds are written and read. Without a driver, a cache or a
// fitting trait mTrait is left as it was, and while it is null worlds are both written and read.
void ParameterSerializer::BeginPass(SerializationContext& ctx)
{
    if (ctx.mDriver && ctx.mDriver->GetSerializerTraitCache())
    {
        SerializerTrait* t = ctx.mDriver->GetSerializerTraitCache()->Acquire(AParameter::InterfaceID());
        // The interface test guards the static_cast, which would otherwise accept a trait of any
        // class.
        if (t && t->GetInterface(ParameterTrait::InterfaceID()))
            mTrait = static_cast<ParameterTrait*>(t);
    }
    Serializer::BeginPass(ctx);
}

// Stores the header and then the value. Any base result other than success, not just a failure, is
// returned at once and nothing more is written.
ESerializerState ParameterSerializer::Serialize(Objects::IBaseInterface* object,
                                                SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    AParameter* p = As<AParameter>(object);
    if (!p)
        return eSerializerFailure;
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    // The container to fill is the one the base call left in the context, so it must be taken
    // after that call; it is held in a local because writing a link may change the context.
    SharedPtr<IContainer> c = ctx.mContainer;
    SerializationContextStack guard(ctx);
    // NewResourceInstance reads these four properties in this same order, so change both together.
    GeneralSerializer::SetProperty(c.get(), u"Name", p->Name() ? p->Name()->Text() : u"", ctx);
    GeneralSerializer::SetProperty(c.get(), u"Type", p->Type(), ctx);
    GeneralSerializer::SetProperty(c.get(), u"Size", static_cast<unsigned>(p->ArraySize()), ctx);
    GeneralSerializer::SetProperty(c.get(), u"Flags", static_cast<unsigned>(p->Flags()), ctx);
    // The header is already stored at this point, and the parameter still counts as saved.
    // DeSerialize makes the same test and asks for no value, so the two stay in step.
    if (!ParameterValueCodec::Stored(p->Type()))
    {
        const std::string number = std::to_string(p->Type());
        Devices::Sys::Warning(u"Attempting to publish an unsupported parameter type.",
                              WideString(number.begin(), number.end()).c_str());
        return eSerializerSuccess;
    }
    // The last argument is false because the header calls the array size "Size"; a matrix value
    // therefore stores its own "Count".
    return ParameterValueCodec::Write(*this, *p, c, ctx,
                                      !mTrait || mTrait->IsValidFlag(ParameterTrait::kWriteWorlds), false);
}

// Builds the parameter from its header alone and leaves the value to DeSerialize. It returns a new
// object, or null when the name cannot be read from a stream or the shape is refused. A type, size
// or flags property that is absent leaves its zero.
Objects::IBaseInterface* ParameterSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                  SerializationContext& ctx)
{
    WideString name;
    int type = 0;
    unsigned size = 0, flags = 0;
    if (GeneralSerializer::GetProperty(container.get(), u"Name", name, ctx) == eSerializerFailure &&
        ctx.mReadStream)
        return nullptr;
    GeneralSerializer::GetProperty(container.get(), u"Type", type, ctx);
    GeneralSerializer::GetProperty(container.get(), u"Size", size, ctx);
    GeneralSerializer::GetProperty(container.get(), u"Flags", flags, ctx);
    // Checked before construction, because the type and array size decide how much storage the
    // parameter needs.
    if (!StoredShapeFits(type, size, ctx))
    {
        GeneralSerializer::BadInput(ctx, "A stored parameter declares a type or size it cannot have.",
                                    u"Size");
        return nullptr;
    }
    auto* p = new AParameter(Objects::Intern(name), type, static_cast<int>(size), 0);
    p->Flags(flags);
    return p;
}

ESerializerState ParameterSerializer::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    AParameter* p = As<AParameter>(ctx.mObject);
    if (!p)
        return eSerializerFailure;
    // Reading a linked object can put that object into the context. The parameter is kept here and
    // put back below, since the set serializer takes its result from ctx.mObject.
    Objects::IBaseInterface* object = ctx.mObject;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = container;
    ESerializerState s = eSerializerSuccess;
    // The parameter's own type serves as the stored type, as it was just built from the header, so
    // the codec's type test holds here.
    if (ParameterValueCodec::Stored(p->Type()))
        s = ParameterValueCodec::Read(*this, *p, p->Type(), c, ctx,
                                      !mTrait || mTrait->IsValidFlag(ParameterTrait::kReadWorlds), false);
    ctx.mObject = object;
    return s == eSerializerFailure ? eSerializerFailure : eSerializerSuccess;
}

ParameterValuesSerializer& ParameterValuesSerializer::Instance()
{
    static ParameterValuesSerializer instance;
    return instance;
}

// Writes one entry per parameter, including those with nothing to store, so that "ParamCount"
// always equals the number of entries. A set of 5 with 2 unset parameters gives 5 entries, two of
// them with an empty name.
ESerializerState ParameterValuesSerializer::Serialize(Serializer& owner, Devices::AParameterSet& values,
                                                      SharedPtr<IContainer>& container,
                                                      SerializationContext& ctx)
{
    SharedPtr<IContainer> list =
        container ? container->create(IContainer::eNODE, u"Parameters", static_cast<const ISchema*>(nullptr))
                  : nullptr;
    GeneralSerializer::SetProperty(list.get(), u"ParamCount", values.Count(), ctx);
    for (int i = 0; i < values.Count(); ++i)
    {
        SerializationContextStack guard(ctx);
        AParameter* p = values[i];
        SharedPtr<IContainer> entry;
        if (list)
        {
            // Entries are named by their index: parameter names need not be
            // names a container can take twice.
            entry = list->create(IContainer::eNODE, u"p" + GeneralSerializer::Numbered("%d", i),
                                 static_cast<const ISchema*>(nullptr));
            if (!entry)
                return eSerializerFailure;
        }
        // An entry with an empty name and nothing else marks a parameter without a stored value;
        // Read skips it. eNoValue and ePointer need their own test because Stored accepts them.
        if (!p || !p->IsSet() || !ParameterValueCodec::Stored(p->Type()) ||
            p->Type() == AParameter::eNoValue || p->Type() == AParameter::ePointer)
        {
            if (p && p->IsSet() && !ParameterValueCodec::Stored(p->Type()))
            {
                const std::string number = std::to_string(p->Type());
                Devices::Sys::Warning(u"Attempting to publish an unknown parameter type.",
                                      WideString(number.begin(), number.end()).c_str());
            }
            GeneralSerializer::SetProperty(entry.get(), u"ParamName", u"", ctx);
            continue;
        }
        GeneralSerializer::SetProperty(entry.get(), u"ParamName", p->Name() ? p->Name()->Text() : u"", ctx);
        GeneralSerializer::SetProperty(entry.get(), u"ParamType", p->Type(), ctx);
        GeneralSerializer::SetProperty(entry.get(), u"Count", static_cast<unsigned>(p->ArraySize()), ctx);
        // Worlds are written without asking a trait, and inBlock is true because "Count" has just
        // been stored. The first result other than success ends the block.
        const ESerializerState s = ParameterValueCodec::Write(owner, *p, entry, ctx, true, true);
        if (s != eSerializerSuccess)
            return s;
    }
    return eSerializerSuccess;
}

ESerializerState ParameterValuesSerializer::DeSerialize(Serializer& owner, Devices::AParameterSet& values,
                                                        SharedPtr<IContainer>& container,
                                                        SerializationContext& ctx)
{
    // Not detached: each named entry must match a parameter that the set already has.
    return Read(owner, values, container, ctx, false);
}

ESerializerState ParameterValuesSerializer::DeSerializeDetached(Serializer& owner, Devices::AParameterSet& values,
                                                                SharedPtr<IContainer>& container,
                                                                SerializationContext& ctx)
{
    // Detached: a named entry without a matching parameter adds one to the set, so even an empty
    // set can be filled.
    return Read(owner, values, container, ctx, true);
}

ESerializerState ParameterValuesSerializer::Read(Serializer& owner, Devices::AParameterSet& values,
                                                 SharedPtr<IContainer>& container, SerializationContext& ctx,
                                                 bool detached)
{
    // The list is null on a stream, where the calls below work without one; from a container it is
    // required.
    SharedPtr<IContainer> list = container ? container->find(u"Parameters") : nullptr;
    if (!ctx.mReadStream && !list)
        return eSerializerFailure;
    // A stream is read in the current layout whatever the revision, so this branch can rely on the
    // list being there.
    if (ctx.mRevisionID == 0 && !ctx.mReadStream)
    {
        // The first layout: one child per stored value, which names its
        // parameter by index ("ParamIndex") or by its own name; the type and
        // array size are the parameter's.
        for (size_t i = 0; i < list->childCount() && i < static_cast<size_t>(values.Count()); ++i)
        {
            SerializationContextStack guard(ctx);
            SharedPtr<IContainer> entry = list->child(i);
            int index = -1;
            // The entry's own name is tried only when it has no "ParamIndex". An entry that leads
            // to no parameter is skipped, where the current layout refuses the block.
            if (GeneralSerializer::GetProperty(entry.get(), u"ParamIndex", index, ctx) != eSerializerSuccess)
                index = values.IndexOfName(Objects::Intern(entry->name()));
            if (index < 0 || index >= values.Count() || !values[index])
                continue;
            AParameter* p = values[index];
            if (ParameterValueCodec::Stored(p->Type()) &&
                ParameterValueCodec::Read(owner, *p, p->Type(), entry, ctx, true, true) == eSerializerFailure)
                return eSerializerFailure;
        }
        return eSerializerSuccess;
    }
    int count = 0;
    if (GeneralSerializer::GetProperty(list.get(), u"ParamCount", count, ctx) != eSerializerSuccess)
        return ctx.mReadStream ? eSerializerFailure : eSerializerSuccess;
    // Each entry takes at least 4 bytes of a stream, so a count of 100 with 300 bytes left is
    // refused, as it needs 400. In a container the count may not exceed the children, because the
    // loop fetches each entry by position.
    if (count < 0 || (!ctx.mReadStream && static_cast<size_t>(count) > list->childCount()) ||
        (ctx.mReadStream && static_cast<uint64_t>(count) * 4u > ctx.mReadStream->Remaining()))
        return GeneralSerializer::BadInput(ctx, "A parameter block counts more entries than it holds.",
                                           u"ParamCount");
    for (int i = 0; i < count; ++i)
    {
        SerializationContextStack guard(ctx);
        SharedPtr<IContainer> entry = list ? list->child(static_cast<size_t>(i)) : nullptr;
        WideString name;
        if (GeneralSerializer::GetProperty(entry.get(), u"ParamName", name, ctx) != eSerializerSuccess)
        {
            if (ctx.mReadStream)
                return eSerializerFailure;
            continue;
        }
        // The writer left this parameter without a value, so the one in the set keeps its own and
        // no type or count follows.
        if (name.empty())
            continue;
        int type = 0;
        unsigned size = 0;
        if (GeneralSerializer::GetProperty(entry.get(), u"ParamType", type, ctx) != eSerializerSuccess ||
            GeneralSerializer::GetProperty(entry.get(), u"Count", size, ctx) != eSerializerSuccess)
            return GeneralSerializer::BadInput(ctx, "A parameter value has no type or count.", name.c_str());
        // The match is by name, so the set may hold its parameters in another order than when it
        // was saved.
        const int index = values.IndexOfName(Objects::Intern(name));
        AParameter* p = index >= 0 ? values[index] : nullptr;
        if (detached && !p)
        {
            if (!StoredShapeFits(type, size, ctx))
                return GeneralSerializer::BadInput(ctx, "A stored parameter declares a type or size it cannot have.",
                                                   name.c_str());
            // The smart pointer frees the new parameter if Add refuses it. Once this block ends p
            // relies on the set to keep the parameter alive.
            Objects::AutoPtr<AParameter> made(new AParameter(Objects::Intern(name), type, int(size)));
            if (!values.Add(made.Get()))
                return eSerializerFailure;
            p = made.Get();
        }
        // An array of 4 stored for a parameter of 8 is refused rather than filled in part. Only
        // the size is compared here; Read compares the types. A parameter just made above passes,
        // as it was built with this size.
        if (!p || static_cast<unsigned>(p->ArraySize()) != size)
            return GeneralSerializer::BadInput(
                ctx,
                "A stored parameter value names no parameter of its effect, or "
                "another array size.",
                name.c_str());
        if (ParameterValueCodec::Read(owner, *p, type, entry, ctx, true, true) == eSerializerFailure)
            return eSerializerFailure;
    }
    return eSerializerSuccess;
}

// --- parameter sets -------------------------------------------------------

ParameterSetSerializer::~ParameterSetSerializer() = default;

Objects::UString* ParameterSetSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"parameter_set");
    return id;
}

// The serializer owns each set it makes and hands out a plain pointer. Holding them by unique_ptr
// keeps that pointer valid when the vector grows. If memory runs out the result is null and no
// exception leaves the method.
Objects::IBaseInterface* ParameterSetSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                     SerializationContext&)
{
    try
    {
        mSets.push_back(std::make_unique<Devices::AParameterSet>());
    }
    catch (...)
    {
        return nullptr;
    }
    return mSets.back().get();
}

void ParameterSetSerializer::EndPass(SerializationContext& ctx)
{
    Serializer::EndPass(ctx);
    // Destroys the sets loaded in this pass, so whoever needs their contents must take them before
    // the pass ends. The base call comes first, while the sets still exist.
    mSets.clear();
}

// Works in two steps: it first picks the parameters that have a value and a serializer, then
// writes them as full records. With 5 parameters, one unset and one of an unknown class, the
// stored count is 3.
ESerializerState ParameterSetSerializer::Serialize(Objects::IBaseInterface* object,
                                                   SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* set = As<Devices::AParameterSet>(object);
    if (!set)
        return eSerializerFailure;
    SerializerCache* cache = ctx.mDriver->GetSerializerCache();
    // The parameters that are written, so that a host stream can say how many follow.
    std::vector<std::pair<AParameter*, Serializer*>> written;
    for (AParameter* p : set->Items())
    {
        // Unset parameters leave no trace here, unlike in a value block, so a loaded set can hold
        // fewer parameters than the saved one.
        if (!p || !p->IsSet())
            continue;
        Objects::UString* name = p->ClassName();
        if (Serializer* s = SerializerFactory::Instance()->Has(name) ? cache->GetSerializer(name) : nullptr)
            written.emplace_back(p, s);
        else
            ctx.mDriver->SaveError(
                "No serializer is registered for the class of a parameter; it is not saved.",
                WideString(name ? name->Text() : u"(no class)") + u" in " +
                    (p->Name() ? p->Name()->Text() : u""));
    }
    SharedPtr<IContainer> c = ctx.mContainer;
    // Only a stream needs the count; from a container DeSerialize goes by the number of children.
    if (ctx.mWriteStream)
        GeneralSerializer::SetProperty(nullptr, u"Count", static_cast<int>(written.size()), ctx);
    // A parameter that fails is reported to the driver and the loop carries on, so the set itself
    // still reports success.
    for (auto& [p, s] : written)
    {
        SerializationContextStack guard(ctx);
        if (s->Serialize(p, c, ctx) == eSerializerFailure)
            ctx.mDriver->SaveError("A parameter of a set cannot be saved.",
                                   p->Name() ? p->Name()->Text() : u"");
    }
    return eSerializerSuccess;
}

ESerializerState ParameterSetSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                     SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* set = As<Devices::AParameterSet>(ctx.mObject);
    if (!set)
        return eSerializerFailure;
    // Each parameter loaded below takes the set's place in ctx.mObject, so the set is kept here
    // and put back at the end for the caller.
    Objects::IBaseInterface* loaded = ctx.mObject;
    SerializerCache* cache = ctx.mDriver->GetSerializerCache();
    size_t count = container ? container->childCount() : 0;
    if (ctx.mReadStream)
    {
        // With 40 bytes left at most 10 parameters are accepted, so the loop below cannot be
        // driven by a count the stream has no room for.
        int stored = 0;
        if (GeneralSerializer::GetProperty(nullptr, u"Count", stored, ctx) != eSerializerSuccess)
            return eSerializerFailure;
        // Each parameter record takes more than four bytes of the stream.
        if (stored < 0 || static_cast<uint64_t>(stored) > ctx.mReadStream->Remaining() / 4)
            return GeneralSerializer::BadInput(ctx, "A parameter set counts more parameters than are stored.",
                                               u"Count");
        count = static_cast<size_t>(stored);
    }
    for (size_t i = 0; i < count; ++i)
    {
        SerializationContextStack guard(ctx);
        SharedPtr<IContainer> child = ctx.mReadStream ? nullptr : container->child(i);
        WideString className;
        // The class name comes first in a record and picks the serializer that reads the rest. A
        // container child without one is passed over, as the other children can still be reached
        // by index.
        if (GeneralSerializer::ReadInterfaceID(child.get(), className, ctx) != eSerializerSuccess)
        {
            if (ctx.mReadStream)
                return eSerializerFailure;
            continue;
        }
        Objects::UString* name = Objects::Intern(className);
        Serializer* s = SerializerFactory::Instance()->Has(name) ? cache->GetSerializer(name) : nullptr;
        if (!s)
        {
            // On a stream nothing after an unknown record can be found again.
            if (ctx.mReadStream)
                return GeneralSerializer::BadInput(
                    ctx, "A parameter record names a class that has no serializer.", className.c_str());
            continue;
        }
        // Loading is stricter than saving: one parameter that fails ends the whole set, from a
        // container too.
        if (s->DeSerialize(child, ctx) == eSerializerFailure)
            return eSerializerFailure;
        if (AParameter* p = As<AParameter>(ctx.mObject))
            set->Add(p);
    }
    ctx.mObject = loaded;
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
