#pragma once

#include <memory>
#include <vector>

#include "serialization/core/Serializer.h"
#include "serialization/core/SerializerTrait.h"

namespace Vyx
{
namespace Devices
{
class AParameter;
class AParameterSet;
} // namespace Devices
namespace Serialization
{

// Per-driver switches of parameter serialization: flag 1 lets world-valued
// parameters be written, flag 2 lets them be read.
class VYX_GRAPHICS_API ParameterTrait : public SerializerTrait
{
public:
    static constexpr unsigned kWriteWorlds = 1;
    static constexpr unsigned kReadWorlds = 2;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }
    SerializerTrait* Clone() override { return new ParameterTrait(); }
    Objects::UString* ResourceInterfaceID() override;
};

// One device parameter as an object of its own: name, type, array size,
// flag word and value.
class VYX_GRAPHICS_API ParameterSerializer : public Serializer
{
public:
    // Largest array a stored parameter may declare.
    static constexpr int kMaxArraySize = 1 << 20;

    void BeginPass(SerializationContext& ctx) override;
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new ParameterSerializer(); }

private:
    Objects::AutoPtr<ParameterTrait> mTrait;
};

// Parameter sets: one parameter object per parameter that is set, in the
// set's order, as children of the set's container (on a host stream after a
// count). A loaded set belongs to this serializer until its pass ends;
// whoever keeps it copies it.
class VYX_GRAPHICS_API ParameterSetSerializer : public Serializer
{
public:
    ParameterSetSerializer() = default;
    // A copy starts with no loaded sets of its own.
    ParameterSetSerializer(const ParameterSetSerializer& other) : Serializer(other) {}
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    void EndPass(SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new ParameterSetSerializer(); }

protected:
    ~ParameterSetSerializer() override;

private:
    std::vector<std::unique_ptr<Devices::AParameterSet>> mSets;
};

// The values a parameter block holds for the parameters of a set, inside
// the container of the object that owns them (an effect instance).
class VYX_GRAPHICS_API ParameterValuesSerializer
{
public:
    static ParameterValuesSerializer& Instance();
    virtual ESerializerState Serialize(Serializer& owner, Devices::AParameterSet& values,
                                       SharedPtr<IContainer>& container, SerializationContext& ctx);
    virtual ESerializerState DeSerialize(Serializer& owner, Devices::AParameterSet& values,
                                         SharedPtr<IContainer>& container, SerializationContext& ctx);
    // Reads the values of a host stream before the parameters they belong to
    // exist: each stored value is read into a new parameter of its stored
    // name, type and size, appended to `values`.
    ESerializerState DeSerializeDetached(Serializer& owner, Devices::AParameterSet& values,
                                         SharedPtr<IContainer>& container, SerializationContext& ctx);
    virtual ~ParameterValuesSerializer() = default;

private:
    ESerializerState Read(Serializer& owner, Devices::AParameterSet& values, SharedPtr<IContainer>& container,
                          SerializationContext& ctx, bool detached);
};

// Writes and reads the value of one parameter under "Value" (and numbered
// keys for matrices and lists); shared by the two parameter serializers.
class ParameterValueCodec
{
public:
    // False when the type is not one that is stored.
    static bool Stored(int type);
    static ESerializerState Write(Serializer& owner, Devices::AParameter& p, SharedPtr<IContainer>& c,
                                  SerializationContext& ctx, bool writeWorlds, bool inBlock);
    // Reads into `p`, whose type and array size were written with the value;
    // a stored value of another type or size than `p` takes is refused.
    static ESerializerState Read(Serializer& owner, Devices::AParameter& p, int storedType,
                                 SharedPtr<IContainer>& c, SerializationContext& ctx, bool readWorlds,
                                 bool inBlock);
};

} // namespace Serialization
} // namespace Vyx
