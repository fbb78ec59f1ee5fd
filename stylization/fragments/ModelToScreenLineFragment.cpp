#include "stylization/fragments/ModelToScreenLineFragment.h"

#include "core/style/IStyleEngine.h"

#include <cstring>

#include "core/nodes/AttributeLODList.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "stylization/fragments/HomogeneousClipping.h"
#include "stylization/fragments/ScreenSpace.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/lines/EditableLineBuffer.h"

namespace Vyx::Graphics
{
namespace
{
// (x, y, z, w) x m for every vertex of a three-float position channel.
void Transform(EditableLineBuffer& b, const Objects::ADevMatrix& m)
{
    ChannelDesc* position = b.VertexChannelOfUsage(Devices::eUsagePosition);
    if (!position || position->Field().type != Devices::eFieldFloat3 || b.WChannel().Count() != b.VertexCount())
        return;
    float* p = reinterpret_cast<float*>(position->Stream());
    for (int i = 0; i < b.VertexCount(); ++i, p += 3)
    {
        const float x = p[0], y = p[1], z = p[2], w = b.WChannel()[i];
        p[0] = x * m.M11() + y * m.M21() + z * m.M31() + w * m.M41();
        p[1] = x * m.M12() + y * m.M22() + z * m.M32() + w * m.M42();
        p[2] = x * m.M13() + y * m.M23() + z * m.M33() + w * m.M43();
        b.WChannel().SetAt(i, x * m.M14() + y * m.M24() + z * m.M34() + w * m.M44());
    }
}
} // namespace

ModelToScreenLineFragment::ModelToScreenLineFragment()
{
    NameAs(u"ModelToScreenLineFragment");
    FirstInputCacheID(StylizedLineItem<float>::InterfaceID());
    FirstOutputCacheID(InterfaceID());
    Objects::AutoPtr<Devices::InParameter> engine =
        new Devices::InParameter(this, SymbolEngineName(), Devices::AParameter::ePointer);
    Inputs().Add(engine.Get());
}

Objects::UString* ModelToScreenLineFragment::SymbolEngineName()
{
    static Objects::UString* const id = Objects::Intern(u"SymbolEngine");
    return id;
}

bool ModelToScreenLineFragment::ForceRegenerate()
{
    Devices::AParameter* p = EffectiveInput(SymbolEngineName());
    auto* bound = p ? static_cast<Objects::IBaseInterface*>(p->AsPointer()) : nullptr;
    auto* engine = bound ? static_cast<IStyleEngine*>(bound->GetInterface(IStyleEngine::InterfaceID())) : nullptr;
    return engine && engine->RegeneratesStylization();
}

void ModelToScreenLineFragment::ProjectToScreen(const Objects::ADevMatrix& model, bool perspective, float width,
                                                float height, const EditableLineBuffer& source,
                                                EditableLineBuffer& target)
{
    // A scratch copy takes the projection: the source may be read by others.
    EditableLineBuffer projected(source);
    Transform(projected, model);
    ClipLineBuffer(perspective, projected, target);
    ChannelDesc* position = target.VertexChannelOfUsage(Devices::eUsagePosition);
    if (position && position->Field().type == Devices::eFieldFloat3)
    {
        float* p = reinterpret_cast<float*>(position->Stream());
        for (int i = 0; i < target.VertexCount(); ++i, p += 3)
        {
            const float w = target.WChannel()[i];
            const float d = w == 0.0f ? 1.0f : w;
            const float x = p[0] * width * 0.5f + w * width * 0.5f;
            const float y = p[1] * -height * 0.5f + w * height * 0.5f;
            p[0] = x / d;
            p[1] = y / d;
            p[2] = p[2] / d;
            target.WChannel().SetAt(i, 1.0f);
        }
    }
    target.PositionInScreenSpace(true);
}

bool ModelToScreenLineFragment::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* entry,
                                                 CacheContainer& output)
{
    auto* item = entry ? static_cast<StylizedLineItem<float>*>(
                             entry->GetInterface(StylizedLineItem<float>::InterfaceID()))
                       : nullptr;
    float width = 0.0f, height = 0.0f;
    if (!item || !context.drawContext || !ScreenSizeOf(*context.drawContext, width, height))
    {
        output.AddAttribute(entry);
        return true;
    }
    const EditableLineBuffer& source = item->GetEditableLineBuffer();
    if (!source.GetVertexFormat().Contains(Devices::eUsagePosition) || source.VertexCount() == 0)
    {
        output.AddAttribute(entry);
        return true;
    }
    bool perspective = true;
    if (Objects::SharedMatrix* projection = context.drawContext->ProjMatrix())
        perspective = !(projection->M14() == 0.0f && projection->M24() == 0.0f && projection->M34() == 0.0f);

    Devices::RenderItem copy;
    copy.Copy(*item);
    copy.RenderGeometry(nullptr);
    Objects::AutoPtr<StylizedLineItem<float>> result(
        new StylizedLineItem<float>(copy, nullptr, context.drawContext->VirtualDevice()));
    Objects::AutoPtr<EditableLineBuffer> lines(new EditableLineBuffer(&source.GetVertexFormat()));
    ProjectToScreen(ModelToClipMatrix(context, *item), perspective, width, height, source, *lines);
    result->SetLines(lines.Get());
    output.AddAttribute(result.Get());
    context.isScreenSpace = true;
    return true;
}
} // namespace Vyx::Graphics
