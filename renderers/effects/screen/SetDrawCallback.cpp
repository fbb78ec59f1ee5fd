/*
 * Lets a script replace the draw context's draw method with one that first writes a colour made
 * from the item's object or style ID into its effect. Execute installs one of two static routines,
 * keeping the earlier override in mSaved and passing it on as the chained method, or puts it back.
 * While installed, the routine runs for a draw, picks the effect instance to write to through
 * DrawingInstance, and leaves the actual drawing to DrawItem. Install and restore have to go
 * through the same callback object, since mSaved lives there.
 */
#include "renderers/effects/screen/SetDrawCallback.h"

#include <cstdint>

#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/devices/system/Sys.h"
#include "renderers/effects/CallbackSupport.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// Guards both ends of the chain: Execute must not save one of these routines as the earlier
// method, and DrawItem must not chain to one, or a draw would call itself without end.
bool IsOwnRoutine(Devices::ADrawContext::DrawMethod method)
{
    return method == &SetDrawCallback::SetObjColorDraw || method == &SetDrawCallback::SetStyleColorDraw;
}

// The instance the context draws with for the active item: the active
// instance, or with nested effect data its local instance (made once from
// it), which becomes the context's override.
Devices::EffectInstance* DrawingInstance(Devices::ADrawContext& context)
{
    Devices::EffectInstance* instance = context.ActiveEffectInstance();
    // Without nested effect data the shared instance is written directly, and its values remain
    // there for later draws.
    if (!instance || !context.NestedEffect())
        return instance;
    Devices::EffectInstance* local = Devices::NestedEffectData::LocalInstance(instance);
    if (!local)
    {
        Objects::IClone* copy = instance->Clone();
        auto* made = copy ? dynamic_cast<Devices::EffectInstance*>(copy) : nullptr;
        // If no copy can be made, drawing goes on with the shared instance and no override is set.
        if (!made)
            return instance;
        instance->InitNestedEffectData(made); // the instance holds it from here
        local = Devices::NestedEffectData::LocalInstance(instance);
    }
    // The override, its flag bit and the active instance change together, so that the draw uses
    // the instance the ID is written to. The bit is added to the mask to keep the other overrides.
    context.OverrideEffectInstance(local);
    context.OverrideBits(context.OverrideBits() | Devices::ADrawContext::kOverrideInstance);
    context.ActiveEffectInstance(local);
    return local;
}

// Passes the draw on in a fixed order: a foreign chained method first, which then takes over
// completely, next the item's own draw callback, and last the standard draw. A missing active item
// matters only to the last two.
void DrawItem(Devices::ADrawContext& context, Devices::ADrawContext::DrawMethod self)
{
    Devices::ADrawContext::DrawMethod chained = context.ChainedDrawMethod();
    if (chained && chained != self && !IsOwnRoutine(chained))
    {
        chained(context);
        return;
    }
    Devices::IRenderItem* item = context.ActiveItem();
    if (!item)
        return;
    if (Devices::IRenderItem::DrawMethodCallback own = item->DrawMethodCB())
        own(context);
    else
        Devices::DrawManager::StdDraw(context);
}
} // namespace

SetDrawCallback::SetDrawCallback()
{
    Name(Objects::Intern(u"SetDrawCallback"));
}

// A copy saves its own method from its own first install.
SetDrawCallback::SetDrawCallback(const SetDrawCallback& other) : AScriptCallback(other) {}

// Unlike copy construction, assignment takes over the saved method as well.
SetDrawCallback& SetDrawCallback::operator=(const SetDrawCallback& other)
{
    AScriptCallback::operator=(other);
    mSaved = other.mSaved;
    return *this;
}

bool SetDrawCallback::Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString*,
                              Objects::UString*)
{
    int mode = 0;
    if (!interpreter)
        return false;
    if (!CallbackSupport::IntOperand(interpreter, arg0, mode))
    {
        Devices::Sys::Warning(u"bad int");
        return false;
    }
    Devices::ADrawContext* dc = interpreter->DrawContext();
    if (!dc)
        return false;
    if (mode == 1 || mode == 2)
    {
        Devices::ADrawContext::DrawMethod current = dc->OverrideDrawMethod();
        // Switching between the two modes keeps the method saved first.
        if (!IsOwnRoutine(current))
            mSaved = current;
        dc->ChainedDrawMethod(mSaved);
        dc->OverrideDrawMethod(mode == 1 ? &SetObjColorDraw : &SetStyleColorDraw);
        return true;
    }
    // Modes other than 1 and 2 undo the install. Since mSaved is cleared here, a second restore
    // without an install in between would set a null override.
    dc->OverrideDrawMethod(mSaved);
    dc->ChainedDrawMethod(nullptr);
    mSaved = nullptr;
    return true;
}

void SetDrawCallback::SetObjColorDraw(Devices::ADrawContext& context)
{
    static Objects::UString* const kObjectID = Objects::Intern(u"gObjectID");
    static Objects::UString* const kLineList = Objects::Intern(u"gLineList");
    Devices::EffectInstance* active = context.ActiveEffectInstance();
    Devices::IRenderItem* item = context.ActiveItem();
    // An effect without the ID parameter is left alone, and the item is still drawn below.
    if (active && item && CallbackSupport::ParameterIndex(*active, kObjectID) >= 0)
    {
        // Asked of the original instance, before DrawingInstance may make a local one active.
        const bool lines = CallbackSupport::ParameterIndex(*active, kLineList) >= 0;
        Devices::EffectInstance* drawing = DrawingInstance(context);
        // Unsigned, so the shifts bring in zeros for negative IDs too. The lowest byte goes to x:
        // ID 300 (0x12C) gives 44/255, 1/255, 0, 0.
        const uint32_t id = static_cast<uint32_t>(item->ObjectID());
        drawing->SetFloat4(kObjectID, float(id & 0xFFu) / 255.0f, float((id >> 8) & 0xFFu) / 255.0f,
                           float((id >> 16) & 0xFFu) / 255.0f, float((id >> 24) & 0xFFu) / 255.0f);
        if (lines)
        {
            // Written for line and non-line items alike, because the instance would otherwise keep
            // the value of an earlier draw; an item without geometry counts as not a line list.
            Devices::IRenderGeom* geometry = item->RenderGeometry();
            drawing->SetBool(kLineList, geometry && (geometry->PrimitiveType() & Objects::kPrimitiveTypeMask) ==
                                                        Objects::EPRIMITIVE_LINELIST);
        }
    }
    DrawItem(context, &SetObjColorDraw);
}

void SetDrawCallback::SetStyleColorDraw(Devices::ADrawContext& context)
{
    static Objects::UString* const kObjectID = Objects::Intern(u"gObjectID");
    Devices::EffectInstance* active = context.ActiveEffectInstance();
    Devices::IRenderItem* item = context.ActiveItem();
    if (active && item && CallbackSupport::ParameterIndex(*active, kObjectID) >= 0)
    {
        Devices::EffectInstance* drawing = DrawingInstance(context);
        // Styles lie 0.1 apart and the offset keeps style 0 off zero: 0 gives 0.01, 3 gives 0.31
        // and 9 gives 0.91, the last whole ID below 1.
        drawing->SetFloat4(kObjectID, float(item->StyleID()) / 10.0f + 0.01f, 0.0f, 0.0f, 0.0f);
    }
    DrawItem(context, &SetStyleColorDraw);
}
} // namespace Graphics
} // namespace Vyx
