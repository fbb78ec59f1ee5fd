#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/VirtualDevice.h"

namespace Vyx::Devices
{

// A device that draws nothing and logs every call it is asked, one line per call.
// Its class name and its answer to "multi-threaded traversal supported" are chosen
// at construction, so tests can take the paths of any device type.
class VYX_DEVICES_API RecordingDevice : public AVirtualDevice
{
public:
    explicit RecordingDevice(const wchar* className = u"RecordingDevice", bool multiThreadedTraversal = false,
                             int width = 256, int height = 256);

    Vyx::Objects::UString* ClassName() override { return mClassName; }
    Vyx::Objects::UString* Name() override;
    // Capabilities and feature level are the test's to choose.
    ADeviceCaps& EditCaps() { return mCaps; }
    int FeatureLevel() const override { return mFeatureLevel; }
    void FeatureLevel(int level) { mFeatureLevel = level; }

    void BeginFrame(void* context = nullptr) override;
    void EndFrame() override;
    void BeginDraw() override;
    void EndDraw(bool present = false) override;
    bool BindTargets(int count, ATarget* const* targets, ATarget* depthStencil) override;
    using AVirtualDevice::BindTargets;
    void Viewport(const float* ltrb) override;
    void Viewports(int count, const Vyx::Objects::Box3* boxes) override;
    bool ClearUnorderedAccessView(Vyx::Objects::ARefCounted* resource, const int values[4]) override;
    void Scissor(const float* ltrb) override;
    void Clear(unsigned flags, const float rgba[4], float depth, int stencil) override;
    void ClearRegion(int x0, int y0, int x1, int y1, unsigned flags, const float rgba[4], float depth,
                     int stencil) override;
    void Submit(ESubmitMode mode) override;
    void PrepareThreadForDrawing() override;
    void ReleaseThread() override;
    void TraversalThreadEnded() override;
    void BeginEvent(const wchar* name) override;
    void EndEvent() override;
    void SetMarker(const wchar* name) override;
    void CommandMode(ECommandMode mode) override;
    void SetBlendState(const ABlendState& state) override;
    void SetDepthStencilState(const ADepthStencilState& state) override;
    void SetRasterizerState(const ARasterizerState& state) override;
    void PushBlendState() override;
    void PopBlendState() override;
    void PushDepthStencilState() override;
    void PopDepthStencilState() override;
    void PushRasterizerState() override;
    void PopRasterizerState() override;
    int BeginEffect(ADrawContext& context, const EffectInstance& instance) override;
    bool BeginPass(ADrawContext& context, const EffectInstance& instance, int pass) override;
    void EndEffect() override;
    // Logs "Dispatch x y z" (the counts as given) and answers true while an
    // effect is begun with positive counts.
    bool Dispatch(int x, int y, int z) override;
    void PostDispatchReset(int flags) override;
    void DrawMesh(ADrawContext& context, Vyx::Objects::EPrimitiveType primitiveType, AVertexBuffer* vertices,
                  AIndexBuffer* indices, AVertexBuffer* instances = nullptr) override;
    void DrawMeshIndirect(ADrawContext& context, Vyx::Objects::EPrimitiveType primitiveType,
                          AVertexBuffer* vertices, AIndexBuffer* indices, AVertexBuffer* instances,
                          const AMultiDrawIndirectInventory& draws) override;
    bool ReadPixels(ATarget* target, int x, int y, int width, int height, void* dst,
                    size_t rowPitch) override;

    bool CopyTarget(ATarget* source, ATarget* destination) override;
    bool CopyRegion(ATarget* source, const int min[2], const int max[2], ATarget* destination,
                    const int destinationMin[2]) override;

    // The calls logged so far, in order.
    std::vector<std::string> Log() const;
    // One mesh draw as logged, with the thread that drew it and the effect and
    // instance that thread had begun for it.
    struct DrawRecord
    {
        std::thread::id thread;
        const ARenderEffect* effect = nullptr;
        const EffectInstance* instance = nullptr;
        int primitiveType = 0;
        int vertexCount = 0;
        int indexCount = 0;
        // Instances of an instanced draw (0 when the draw has no instance buffer).
        int instanceCount = 0;
        // Indexed draws of an indirect multi-draw (0 for a direct draw).
        int indirectDrawCount = 0;
    };
    std::vector<DrawRecord> Draws() const;
    // Forgets the calls and the draws logged.
    void ClearLog();

private:
    void Record(const std::string& line);
    void RecordDraw(const DrawRecord& draw);

    Vyx::Objects::UString* mClassName;
    int mFeatureLevel = 45;
    mutable std::mutex mLogLock;
    std::vector<std::string> mLog;
    std::vector<DrawRecord> mDraws;
};

} // namespace Vyx::Devices
