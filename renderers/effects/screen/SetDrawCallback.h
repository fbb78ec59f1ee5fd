#pragma once

#include "foundation/Export.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Graphics
{
// `Call "SetDrawCallback" "<mode>"`: draws items in id colours. Mode 1
// installs SetObjColorDraw (each item's object id as "gObjectID"), mode 2
// SetStyleColorDraw (its style id), any other mode puts back the draw method
// the context had before (none when none was saved). The method replaced is
// kept by this callback object (the clone a script holds), never one of its
// own routines, and the routines draw through it as the context's chained
// draw method; so two interpreters, or an override nested inside another,
// keep their own. A mode that is neither an int variable nor an int text
// warns "bad int" and answers false.
class VYX_GRAPHICS_API SetDrawCallback : public AScriptCallback
{
public:
    SetDrawCallback();
    SetDrawCallback(const SetDrawCallback& other);
    SetDrawCallback& operator=(const SetDrawCallback& other);

    VYX_CLASS_IDENTITY(SetDrawCallback, u"Vyx.Gfx.SetDrawCallback", AScriptCallback)
    VYX_CLONE_COPY(SetDrawCallback)

    bool Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                 Objects::UString* arg2) override;

    // The draw routines, called by the draw context for every item while
    // installed: the active effect instance's "gObjectID" becomes the item's
    // object id bytes, lowest first, each / 255 (with "gLineList" true for a
    // line-list geometry), or (StyleID / 10 + 0.01, 0, 0, 0); with nested
    // effect data the value goes to the instance's local instance, which the
    // context then draws with. Then the item is drawn: by the chained draw
    // method, else by the item's own draw routine, else as usual.
    static void SetObjColorDraw(Devices::ADrawContext& context);
    static void SetStyleColorDraw(Devices::ADrawContext& context);

    // The draw method saved by the last mode 1 or 2 (null: none).
    Devices::ADrawContext::DrawMethod SavedDrawMethod() const { return mSaved; }

private:
    Devices::ADrawContext::DrawMethod mSaved = nullptr;
};
} // namespace Graphics
} // namespace Vyx
