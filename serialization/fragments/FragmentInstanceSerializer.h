#pragma once

#include "serialization/core/Serializer.h"
#include "serialization/fragments/FragmentInputValues.h"
#include "serialization/fragments/FragmentInstanceTrait.h"
#include "serialization/resources/ParameterSerializers.h"

namespace Vyx
{
namespace Serialization
{

// A fragment together with the values of its inputs, as a view keeps its
// rendering fragment: the fragment's name, its input values and a link to
// the fragment. Loading gives the loaded fragment (a clone of the prototype
// of its name) the stored input values. A host stream holds them in writing
// order, the values before the link: they are read first and given to the
// fragment once it is loaded.
class VYX_GRAPHICS_API FragmentInstanceSerializer : public Serializer
{
public:
    FragmentInstanceSerializer() = default;
    FragmentInstanceSerializer(const FragmentInstanceSerializer& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }

    void BeginPass(SerializationContext& ctx) override;
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new FragmentInstanceSerializer(); }

private:
    // Whether world-valued inputs are written (flag 1) or read (flag 2): the
    // fragment-instance trait's flag is lent to the parameter trait for the
    // operation, which gives it back when it ends.
    class WorldFlag
    {
    public:
        WorldFlag(FragmentInstanceSerializer& owner, unsigned flag);
        ~WorldFlag();
        bool On() const { return mOn; }

    private:
        ParameterTrait* mParameters = nullptr;
        unsigned mFlag;
        bool mWas = false;
        bool mOn = false;
    };

    Objects::AutoPtr<FragmentInstanceTrait> mTrait;
    Objects::AutoPtr<ParameterTrait> mParameterTrait;
    // The values read from a host stream before the fragment.
    FragmentInputValues::Stored mStreamValues;
};

} // namespace Serialization
} // namespace Vyx
