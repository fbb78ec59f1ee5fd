#pragma once

#include <atomic>

#include "foundation/Export.h"
#include "platform/devices/voxels/ClipRegionManager.h"
#include "platform/devices/voxels/VoxelConeTracingSetting.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Devices
{
class AParameter;
class EffectInstance;
} // namespace Devices
namespace Graphics
{
// `Call "VoxelConeTracingCallback" "<command>" "<setting variable>" "<operand>"`:
// the global-illumination scripts' voxel cone tracing. Commands without a
// setting: "Declare", "DeclareClipRegionManager", "FineDiffuseConeTracing",
// "RestorePrevious", "CheckMSAA", "ReleaseMSAAGBuffer", "CheckGroundShadow",
// "Debug". The others edit the VoxelConeTracingSetting the second operand
// names ("SetVoxelConeTracingMode", "SetVoxelBoundingBoxCenter",
// "SetVoxelBoundingBoxSize", "SetVoxels", "SetSkyColor", "SetSkyMap",
// "SetQuality", "CalculateVoxelMultiplier", "Commit", "SetEnableProgressive",
// "CalcuProgressiveThreshold", "RestoreViewport") or run the clip-map passes
// ("UpdateClipRegionManager", "VerifyRegion", "SetRegionParam",
// "ClearClipMap", "ExchangeBuffer", "DownsampleClipMap",
// "CopyBufferToTextureClipMap"). Refusals warn with the texts a script
// author sees and answer false.
//
// The prototype and every clone share one clip region manager, held by
// reference: it lives until the last callback and the last setting
// committed with it are gone. "Commit" saves the scheme's setting in this
// object (the clone a script holds) and "RestorePrevious" puts it back.
class VYX_GRAPHICS_API VoxelConeTracingCallback : public AScriptCallback
{
public:
    VoxelConeTracingCallback();
    // A copy shares the manager and starts with no saved setting.
    VoxelConeTracingCallback(const VoxelConeTracingCallback& other);
    // An assignment shares the source's saved setting and manager.
    VoxelConeTracingCallback& operator=(const VoxelConeTracingCallback& other);
    ~VoxelConeTracingCallback() override;

    VYX_CLASS_IDENTITY(VoxelConeTracingCallback, u"Vyx.Gfx.VoxelConeTracingCallback", AScriptCallback)
    VYX_CLONE_COPY(VoxelConeTracingCallback)

    bool Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                 Objects::UString* arg2) override;

    Utilities::ClipRegionManager* ClipRegionManager() const { return mManager.Get(); }
    Devices::VoxelConeTracingSetting* SavedSetting() const { return mSaved.Get(); }
    // The live callbacks of this class.
    static int LiveCount() { return sLive.load(); }

    // The element count of each voxel buffer (six levels of 130^3 voxels)
    // and its size in 32-bit words (two per voxel).
    static constexpr int kVoxelBufferCount = 13182000;
    static constexpr int kVoxelBufferWords = 26364000;

private:
    using Setting = Devices::VoxelConeTracingSetting;
    using Manager = Utilities::ClipRegionManager;

    bool Declare(ScriptInterpreter* interpreter, Objects::UString* name);
    bool DeclareClipRegionManager(ScriptInterpreter* interpreter);
    bool RestorePrevious(ScriptInterpreter* interpreter);
    bool CheckMSAA(ScriptInterpreter* interpreter, Objects::UString* flag, Objects::UString* target);
    bool ReleaseMSAAGBuffer(ScriptInterpreter* interpreter);
    bool CheckGroundShadow(ScriptInterpreter* interpreter);
    bool SetMode(ScriptInterpreter* interpreter, Setting& setting, Objects::UString* operand);
    bool SetBoxCenter(ScriptInterpreter* interpreter, Setting& setting, Objects::UString* operand);
    bool SetBoxSize(ScriptInterpreter* interpreter, Setting& setting, Objects::UString* operand);
    bool SetVoxels(ScriptInterpreter* interpreter, Setting& setting, Objects::UString* operand);
    bool CalculateVoxelMultiplier(ScriptInterpreter* interpreter, Setting& setting);
    bool Commit(ScriptInterpreter* interpreter, Setting& setting, Manager* manager);
    bool CalcuProgressiveThreshold(ScriptInterpreter* interpreter, Setting& setting);

    // The clip-map passes (VoxelClipMapPasses.cpp).
    bool UpdateClipRegionManager(ScriptInterpreter* interpreter, Setting& setting, Manager* manager,
                                 Objects::UString* camera);
    bool VerifyRegion(ScriptInterpreter* interpreter, Manager* manager);
    bool SetRegionParam(ScriptInterpreter* interpreter, Setting& setting, Manager* manager);
    bool ClearClipMap(ScriptInterpreter* interpreter, Setting& setting, Manager* manager);
    bool ExchangeBuffer(ScriptInterpreter* interpreter);
    bool DownsampleClipMap(ScriptInterpreter* interpreter, Setting& setting, Manager* manager,
                           Objects::UString* pass);
    bool CopyBufferToTextureClipMap(ScriptInterpreter* interpreter);
    bool FineDiffuseConeTracing(ScriptInterpreter* interpreter);

    // The manager the variable "ClipRegionManager" names: ours, or none
    // when the variable is missing, empty or holds another pointer.
    Manager* ManagerOf(ScriptInterpreter* interpreter) const;

    Objects::AutoPtr<Setting> mSaved;
    Objects::AutoPtr<Manager> mManager;

    static std::atomic<int> sLive;
};
} // namespace Graphics
} // namespace Vyx
