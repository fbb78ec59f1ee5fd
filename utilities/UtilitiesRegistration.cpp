#include "utilities/UtilitiesRegistration.h"

#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/devices/schemes/ShadowerFragments.h"
#include "utilities/margins/TileMarginRegistration.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The shadower fragments that ShadowHelper::UpdateShadowMap gives lights.
template <int Kind> Objects::IClone* MakeShadower()
{
    // The class factory takes its own reference on a prototype: hand it over
    // without the one the maker's holder carried (else it is never freed).
    Devices::ShadeFragment* fragment = Devices::MakeShadowerFragment(Kind).Detach();
    if (fragment)
        fragment->RefCount(0);
    return fragment;
}

const PrototypeEntry kPrototypes[] = {
    {u"shadowerOmni", &MakeShadower<Devices::eShadowerOmni>},
    {u"shadowerVar4Cube", &MakeShadower<Devices::eShadowerVariance>},
    {u"shadowerExpVar4Cube", &MakeShadower<Devices::eShadowerExponentialVariance>},
    {nullptr, nullptr},
};

void Start()
{
    Utilities::InitTileMarginFragments();
}
} // namespace

const SubsystemRegistration& UtilitiesRegistration()
{
    static const SubsystemRegistration registration{kPrototypes, &Start, nullptr};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
