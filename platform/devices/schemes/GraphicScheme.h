#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/devices/voxels/VoxelConeTracingSetting.h"

namespace Vyx::Devices
{

// The lighting of a scene or of a node (attached to nodes under its interface id).
class VYX_DEVICES_API GraphicScheme : public Vyx::Objects::ARefCounted
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    bool ReceiveShadow() const { return mReceiveShadow; }
    void ReceiveShadow(bool receive) { mReceiveShadow = receive; }
    // Order-independent transparency mode, by number (the script interface):
    // 0 none; 4 and 5 depth peeling (they read the draw context's depth
    // texture); 1, 2, 3, 6, 7 and 8 the device's other kinds.
    int OITMode() const { return mOITMode; }
    void OITMode(int mode) { mOITMode = mode; }
    // The voxel cone tracing the scheme draws with (held by one reference; null: none).
    VoxelConeTracingSetting* VoxelConeTracing() const { return mVoxelConeTracing.Get(); }
    void VoxelConeTracing(VoxelConeTracingSetting* setting) { mVoxelConeTracing = setting; }
    // Whether ambient occlusion writes its extra targets (multiple render targets).
    bool SSAOTargets() const { return mSSAOTargets; }
    void SSAOTargets(bool on) { mSSAOTargets = on; }
    // The i-th of the lights that are on (Enabled), or null.
    LightInstance* GetActivatedLight(int index) const;
    // Whether the device that draws the scheme traverses on several threads,
    // so that the scheme is read by them at once; a pipeline tells it before
    // a multi-threaded pass. Answers the previous setting.
    bool MultiThreadedTraversal(bool on) { return mMultiThreadedTraversal.exchange(on); }
    bool MultiThreadedTraversal() const { return mMultiThreadedTraversal.load(); }

    // The scheme's lights, each held by one reference (null entries are kept
    // as given). AddLight is false when out of memory. A light is also one
    // of the scheme's instances.
    int LightCount() const { return static_cast<int>(mLights.size()); }
    LightInstance* Light(int index) const;
    bool AddLight(LightInstance* light);
    void RemoveAllLights();

    // Every fragment instance of the scheme (lights, environment instances
    // and others), in the order added, each held by one reference. An
    // instance that is a light is also counted among the lights.
    int InstanceCount() const { return static_cast<int>(mInstances.size()); }
    AFragmentInstance* Instance(int index) const;
    bool AddInstance(AFragmentInstance* instance);
    void RemoveAllInstances();
    // Whether the scheme shades with many lights, whose unneeded lights light
    // culling may switch off.
    bool ManyLightEnable() const { return mManyLight; }
    void ManyLightEnable(bool on) { mManyLight = on; }

    // A new instance of the ambient shader: a shade fragment named
    // AmbientShaderName() (its own for each instance) whose float3 input
    // "ambientIn" is the ambient light's colour (black at first) and whose
    // output "ambientOut" is the ambient term it adds. Whoever builds the
    // scheme sets the colour and adds the instance. Null when out of memory.
    Vyx::Objects::ReturnPtr<AFragmentInstance> CreateAmbientShader() const;
    static Vyx::Objects::UString* AmbientShaderName();

    // A key of how the scheme is composed: the kinds of its instances in
    // order (class, shader fragment, whether on, light type, whether the
    // light has a shadower) and its shading modes, so that what is built from
    // a scheme's composition (shaders combining its fragments) is rebuilt
    // only when that changes, not when a scheme is refilled alike.
    // UpdateCompositeKey computes it; when it changed, the frame stamp given
    // becomes the stamp of the change (-1 before the first update).
    void UpdateCompositeKey(int frameStamp);
    uint64_t CompositeKey() const { return mCompositeKey; }
    int CompositeKeyStamp() const { return mCompositeStamp; }

private:
    bool mReceiveShadow = false;
    int mOITMode = 0;
    Vyx::Objects::AutoPtr<VoxelConeTracingSetting> mVoxelConeTracing;
    bool mSSAOTargets = false;
    std::atomic<bool> mMultiThreadedTraversal{false};
    std::vector<Vyx::Objects::AutoPtr<LightInstance>> mLights;
    std::vector<Vyx::Objects::AutoPtr<AFragmentInstance>> mInstances;
    bool mManyLight = false;
    uint64_t mCompositeKey = 0;
    int mCompositeStamp = -1;
};

} // namespace Vyx::Devices
