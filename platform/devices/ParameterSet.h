#pragma once

#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/Parameter.h"
#include "platform/objects/model/IBaseInterface.h"

namespace Vyx::Objects
{
class UString;
} // namespace Vyx::Objects

namespace Vyx::Devices
{

// An ordered set of parameters, looked up by interned name. The set holds a
// reference on each parameter.
class VYX_DEVICES_API AParameterSet : public Vyx::Objects::IBaseInterface
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override { return InterfaceID(); }

    AParameterSet() = default;
    // A copy holds clones of the own parameters and shares those on loan.
    // Copying is all or nothing: see CopyFailed.
    AParameterSet(const AParameterSet& other);
    AParameterSet& operator=(const AParameterSet& other);
    ~AParameterSet() override;

    // Appends; false for null or when out of memory.
    bool Add(AParameter* parameter);
    bool RemoveAt(int index);
    void Clear();
    int Count() const { return static_cast<int>(mItems.size()); }
    AParameter* operator[](int index) const;
    // The parameters in order, for loops over all of them.
    const std::vector<AParameter*>& Items() const { return mItems; }
    // The parameters of texture type, in the set's order (a parameter's type
    // never changes): kept as parameters come and go, so that passes visit
    // an effect's textures without a look at every other parameter.
    const std::vector<AParameter*>& TextureParameters() const { return mTextures; }
    AParameter* operator[](Vyx::Objects::UString* name) const;
    int IndexOfName(const Vyx::Objects::UString* name) const;
    int IndexOfSemantic(const Vyx::Objects::UString* semantic) const;
    bool Contains(const AParameter* parameter) const;
    bool Contains(const Vyx::Objects::UString* name) const { return IndexOfName(name) >= 0; }
    // Makes this set a copy of `other`; false when out of memory, the set
    // then as it was.
    bool CopyFrom(const AParameterSet& other);
    // True when the last copy into this set could not be completed for want
    // of memory: a set made as a copy is then empty, an assigned one keeps
    // what it held.
    bool CopyFailed() const { return mCopyFailed; }
    // A copy, or null when out of memory.
    AParameterSet* Clone() const;
    void ClearDirtyFlags();
    // Drops the objects held by the set's own parameters (not those on loan).
    void DisposeResource();

protected:
    // Whether entry i was added on loan from another set.
    bool EntryShared(int index) const;
    bool AddEntry(AParameter* parameter, bool shared);

private:
    std::vector<AParameter*> mItems;
    std::vector<bool> mShared;
    std::vector<AParameter*> mTextures;
    bool mCopyFailed = false;
};

} // namespace Vyx::Devices
