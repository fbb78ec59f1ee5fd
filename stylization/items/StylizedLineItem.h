#pragma once

#include <atomic>

#include "foundation/Export.h"
#include "platform/devices/drawing/RenderItem.h"

namespace Vyx::Devices
{
class AVirtualDevice;
}

namespace Vyx::Graphics
{
class EditableLineBuffer;
class LineConnectivity;

// A render item that carries an editable line buffer through a style graph:
// fragments find it by its interface id, edit a copy of its buffer and hand
// on a new item. When asked for its geometry after the buffer changed, it
// turns the buffer into a line-list mesh once and keeps it.
//
// The two instantiations (float and double) differ only in their id.
template <class T> class VYX_GRAPHICS_API StylizedLineItem : public Devices::RenderItem
{
public:
    // Takes the whole state of `source` and a buffer of its lines. The item
    // regenerates its geometry only when `source` has an effect instance and
    // a device is given (the device of the run's draw context).
    StylizedLineItem(Devices::RenderItem& source, LineConnectivity* connectivity,
                     Devices::AVirtualDevice* device = nullptr);
    // A deep copy: its own copy of the buffer.
    StylizedLineItem(const StylizedLineItem& other);
    // Shares the other item's buffer.
    StylizedLineItem& operator=(const StylizedLineItem& other);
    ~StylizedLineItem() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    Objects::IClone* Clone() override;

    // A buffer built from the source's geometry (empty without one); the
    // geometry is then clean.
    void SetLines(Devices::RenderItem& source, LineConnectivity* connectivity);
    // Holds `lines` in place of the buffer; the geometry is then dirty.
    // Nothing for null.
    void SetLines(EditableLineBuffer* lines);
    EditableLineBuffer& GetEditableLineBuffer() const { return *mLines.load(); }
    // Marks the geometry dirty after an edit of the held buffer in place.
    void EditableLineBufferChanged() { mDirty = true; }
    bool GeometryDirty() const { return mDirty; }
    Devices::AVirtualDevice* Device() const { return mDevice; }

    // A buffer of `geometry` (no connectivity); the item's geometry stays.
    void RenderGeometry(Devices::IRenderGeom* geometry) override;
    // Regenerates the mesh first when the buffer changed and a device is known.
    Devices::IRenderGeom* RenderGeometry() const override;
    // Draws the current geometry, regenerated first when the buffer changed.
    void Draw(Devices::ADrawContext& context, bool flag = false) override;
    // The geometry clean, the buffer emptied, then the item's own reset.
    void Reset();

private:
    void Hold(EditableLineBuffer* lines);

    std::atomic<EditableLineBuffer*> mLines{nullptr};
    mutable std::atomic<bool> mDirty{false};
    Devices::AVirtualDevice* mDevice = nullptr;
};

template <> VYX_GRAPHICS_API Objects::UString* StylizedLineItem<float>::InterfaceID();
template <> VYX_GRAPHICS_API Objects::UString* StylizedLineItem<double>::InterfaceID();
extern template class StylizedLineItem<float>;
extern template class StylizedLineItem<double>;
} // namespace Vyx::Graphics
