#include "foundation/RetainedVisualEffects.h"

#include <mutex>

#include "platform/objects/containers/ListBase.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/factory/IPlugInObject.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"
#include "platform/objects/model/IDelete.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
std::mutex& NamesLock()
{
    static std::mutex lock;
    return lock;
}
Objects::_ListBase<Objects::UString*>& Names()
{
    static Objects::_ListBase<Objects::UString*> names;
    return names;
}

// Gives back a prototype that nobody holds.
void Discard(Objects::IClone* prototype)
{
    if (auto* counted = dynamic_cast<Objects::ARefCounted*>(prototype))
        counted->Delete();
    else if (auto* deletable = dynamic_cast<Objects::IDelete*>(prototype))
        deletable->Delete();
    else
        delete prototype;
}
} // namespace

void RegisterRetainedVisualEffect(Objects::UString* name, Objects::IClone* prototype)
{
    if (!prototype)
        return;
    if (!name)
    {
        Discard(prototype);
        return;
    }
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    auto* counted = dynamic_cast<Objects::ARefCounted*>(prototype);
    // Held while it is handed over, so that a refusal can give it back
    // whatever the factory did with its count.
    if (counted)
        counted->AddRef();
    bool added;
    if (auto* plugIn = dynamic_cast<Objects::IPlugInObject*>(prototype))
        added = factory->AddObject(name, plugIn->SuperClass(), nullptr, prototype);
    else
        added = factory->AddObject(name, prototype);
    if (counted)
        counted->ReleaseRef(); // refused, it was ours alone and is gone now
    else if (!added)
        Discard(prototype);
    if (!added)
        return;
    std::lock_guard<std::mutex> lock(NamesLock());
    if (!Names().Add(name))
        factory->RemoveObject(name); // could not remember it: do not leave it behind
}

void ClearRetainedVisualEffects()
{
    std::lock_guard<std::mutex> lock(NamesLock());
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    for (int i = 0; i < Names().Count(); ++i)
        factory->RemoveObject(Names()[i]);
    Names().Clear();
}

int RetainedVisualEffectCount()
{
    std::lock_guard<std::mutex> lock(NamesLock());
    return Names().Count();
}
} // namespace Graphics
} // namespace Vyx
