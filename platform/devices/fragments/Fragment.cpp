#include "platform/devices/fragments/Fragment.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

AFragment::AFragment(const AFragment& other)
    : Vyx::Objects::ARefCounted(), Vyx::Objects::IClone(), mName(other.mName),
      mInternalName(other.mInternalName), mType(other.mType), mFeatureLevel(other.mFeatureLevel),
      mInputs(other.mInputs), mOutputs(other.mOutputs), mDescription(other.mDescription),
      mResourceFolderMode(other.mResourceFolderMode), mEffectFolder(other.mEffectFolder),
      mImageFolder(other.mImageFolder)
{
    CopyKeywords(other);
    AdoptParameters(other);
}

AFragment& AFragment::operator=(const AFragment& other)
{
    if (&other != this)
    {
        mName = other.mName;
        mInternalName = other.mInternalName;
        mType = other.mType;
        mFeatureLevel = other.mFeatureLevel;
        mInputs = other.mInputs;
        mOutputs = other.mOutputs;
        mDescription = other.mDescription;
        CopyKeywords(other);
        mResourceFolderMode = other.mResourceFolderMode;
        mEffectFolder = other.mEffectFolder;
        mImageFolder = other.mImageFolder;
        AdoptParameters(other);
    }
    return *this;
}

Vyx::Objects::UString* AFragment::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.AFragment");
    return id;
}

void* AFragment::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* AFragment::ClassName()
{
    return InterfaceID();
}

void AFragment::Name(Vyx::Objects::UString* name)
{
    mName = name;
    if (!mInternalName)
        mInternalName = name;
}

bool AFragment::Run(void*)
{
    return true;
}

} // namespace Vyx::Devices
