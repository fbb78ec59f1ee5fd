#pragma once

#include "consolidation/instancing/builders/AInstanceBufferBuilder.h"
#include "foundation/Export.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Graphics
{
// The instance builder of solid effects as the draw-order worlds use it: the
// builder it wraps writes each record, then the record's draw-order channel
// takes the draw-order depth of the item's traversal state. Draw-order
// start-up puts it in the process-wide builder cache in place of the solid
// builder, and shut-down puts the solid builder back.
class VYX_GRAPHICS_API DrawOrderInstanceBufferBuilder : public Instancing::AInstanceBufferBuilder
{
public:
    explicit DrawOrderInstanceBufferBuilder(Instancing::AInstanceBufferBuilder* inner);

    // The same interned id as DrawOrderLODConsolidation's.
    static Objects::UString* InterfaceID();
    // The wrapper for its own id and the builder base's, then what a
    // reference-counted object answers, then what the wrapped builder does.
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Devices::AVertexFormat* RequiredInstanceVertexFormat(Devices::EffectInstance* instancedEffect) override;
    // The wrapped builder's answer; a record it appended (index -1) gets the
    // state's draw-order depth when both the effect's vertex format and the
    // records carry the draw-order channel.
    bool ComputeInstanceData(Devices::IRenderItem* item, Devices::VertexBufferBuilder& vertices, int index,
                             Devices::EffectInstance* instancedEffect, TraversalState* state) override;

    Instancing::AInstanceBufferBuilder* Inner() const { return mInner.Get(); }

    // Wraps the cache's solid builder (once), and puts it back.
    static void Install();
    static void Uninstall();

protected:
    ~DrawOrderInstanceBufferBuilder() override = default;

private:
    Objects::AutoPtr<Instancing::AInstanceBufferBuilder> mInner;
};
} // namespace Graphics
} // namespace Vyx
