#pragma once

#include "platform/devices/textures/Target.h"

namespace Vyx::Devices
{

// Which eye a stereo swap chain draws.
enum EStereoActiveEye : int
{
    eStereoMono = 0,
    eStereoLeft = 1,
    eStereoRight = 2,
    eStereoBoth = 3,
};

// A presentable target with stereo buffers. Our devices render off-screen in mono:
// only the mono buffer can be selected.
class VYX_DEVICES_API ASwapChain : public ATarget
{
public:
    using ATarget::ATarget;
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    // False for an eye the chain has no buffer for.
    bool StereoActiveBuffer(EStereoActiveEye eye);
    EStereoActiveEye ActiveEye() const { return mEye; }

private:
    EStereoActiveEye mEye = eStereoMono;
};

} // namespace Vyx::Devices
