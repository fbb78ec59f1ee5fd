#include "symbolization/fragments/SymbolizationFragment.h"

#include <memory>

#include "core/nodes/AttributeLODList.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/stylization/LineBuffer.h"
#include "platform/stylization/SE_Symbolization.h"
#include "platform/stylization/StylizationParameter.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/lines/EditableLineBuffer.h"
#include "symbolization/engine/StylizationEngine.h"
#include "symbolization/resources/LineBufferWrapper.h"
#include "symbolization/resources/LineStyle.h"
#include "symbolization/resources/LineStroke.h"

namespace Vyx::Graphics
{
namespace
{
Objects::UString* InternedName(const char16_t* text)
{
    return Objects::Intern(text);
}

void AddInput(Devices::AFragment* fragment, Objects::UString* name, Devices::AParameter::EType type)
{
    Objects::AutoPtr<Devices::InParameter> p = new Devices::InParameter(fragment, name, type);
    fragment->Inputs().Add(p.Get());
}

std::vector<Symbols::SE_Symbolization*>* SymbolsOf(Objects::ARefCounted* object)
{
    auto* style = object ? static_cast<LineStyle*>(object->GetInterface(LineStyle::InterfaceID())) : nullptr;
    SymbolResource* resource = style ? style->SymbolRes() : nullptr;
    return resource ? &resource->Symbols() : nullptr;
}
} // namespace

Objects::UString* SymbolizationFragment::LineStyleName()
{
    static Objects::UString* const n = InternedName(u"LineStyle");
    return n;
}
Objects::UString* SymbolizationFragment::LinePatternName()
{
    static Objects::UString* const n = InternedName(u"LinePattern");
    return n;
}
Objects::UString* SymbolizationFragment::LineStrokeName()
{
    static Objects::UString* const n = InternedName(u"LineStroke");
    return n;
}
Objects::UString* SymbolizationFragment::SymbolEngineName()
{
    static Objects::UString* const n = InternedName(u"SymbolEngine");
    return n;
}
Objects::UString* SymbolizationFragment::EffectFromStrokeName()
{
    static Objects::UString* const n = InternedName(u"GetEffectInstFromStroke");
    return n;
}
Objects::UString* SymbolizationFragment::ExtraDotsName()
{
    static Objects::UString* const n = InternedName(u"GenerateExtraDots");
    return n;
}

SymbolizationFragment::SymbolizationFragment()
{
    NameAs(u"SymbolizationFragment");
    FirstInputCacheID(StylizedLineItem<float>::InterfaceID());
    FirstOutputCacheID(InterfaceID());
    OutputPersistent(true);
    AddInput(this, LineStyleName(), Devices::AParameter::eCountedObject);
    AddInput(this, LinePatternName(), Devices::AParameter::eCountedObject);
    AddInput(this, SymbolEngineName(), Devices::AParameter::ePointer);
    AddInput(this, LineStrokeName(), Devices::AParameter::eCountedObject);
    AddInput(this, EffectFromStrokeName(), Devices::AParameter::eBool);
    AddInput(this, ExtraDotsName(), Devices::AParameter::eBool);
    if (Devices::AParameter* dots = Input(ExtraDotsName()))
    {
        dots->AsBool(true);
        dots->Flags(dots->Flags() | 0x10000040);
    }
}

StylizationEngine* SymbolizationFragment::Engine() const
{
    Devices::AParameter* p = EffectiveInput(SymbolEngineName());
    auto* bound = p ? static_cast<Objects::IBaseInterface*>(p->AsPointer()) : nullptr;
    if (bound)
        return static_cast<StylizationEngine*>(bound->GetInterface(StylizationEngine::InterfaceID()));
    return StylizationEngine::FromSystem();
}

Objects::ARefCounted* SymbolizationFragment::ObjectInput(Objects::UString* name) const
{
    Devices::AParameter* p = EffectiveInput(name);
    return p ? p->AsCountedObject() : nullptr;
}

bool SymbolizationFragment::BoolInput(Objects::UString* name, bool fallback) const
{
    Devices::AParameter* p = EffectiveInput(name);
    return p ? p->AsBool() : fallback;
}

bool SymbolizationFragment::Symbolize(StyleGraphContext& context, Symbols::LineBuffer& lines,
                                      std::vector<Symbols::SE_Symbolization*>& symbols, LineStroke* strokeInput,
                                      Devices::EffectInstance* effect, Devices::RenderItem* source,
                                      CacheContainer& output)
{
    StylizationEngine* engine = Engine();
    if (!engine)
        return false;
    Symbols::StylizationParameter parameter;
    parameter.screenSpace = true;
    parameter.symbolLimit = engine->SymbolLimit();
    // The lines are in pixels and the styles were evaluated for the screen;
    // applying them reads nothing of the renderer's per-call state, so
    // traversal threads may symbolize at once.
    if (!engine->Render(&lines, &parameter, &symbols))
        return false;
    const bool fromStroke = BoolInput(EffectFromStrokeName(), false);
    while (parameter.LineBufferCount() > 0)
    {
        Objects::AutoPtr<LineStroke> stroke(strokeInput ? strokeInput
                                                        : new LineStroke(parameter.DetachLineStroke()));
        std::unique_ptr<Symbols::LineBuffer> buffer(parameter.DetachLineBuffer());
        Objects::AutoPtr<Devices::EffectInstance> own;
        Devices::EffectInstance* lineEffect = effect;
        if (fromStroke && !strokeInput && context.drawContext)
        {
            own = AcquireEffectInst(*context.drawContext, stroke->Stroke());
            if (own)
                own->ReleaseRef();
            lineEffect = own.Get();
        }
        Objects::AutoPtr<LineBufferWrapper> wrapper(
            new LineBufferWrapper(buffer.release(), stroke.Get(), lineEffect, nullptr, source));
        output.AddAttribute(wrapper.Get());
    }
    return true;
}

bool SymbolizationFragment::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* entry,
                                             CacheContainer& output)
{
    auto* item = entry ? static_cast<StylizedLineItem<float>*>(
                             entry->GetInterface(StylizedLineItem<float>::InterfaceID()))
                       : nullptr;
    if (!item || !context.isScreenSpace)
    {
        output.AddAttribute(entry);
        return true;
    }
    std::unique_ptr<Symbols::LineBuffer> lines(item->GetEditableLineBuffer().GenerateLineBuffer());
    if (!lines)
        return true;
    auto* strokeObject = ObjectInput(LineStrokeName());
    LineStroke* stroke =
        strokeObject ? static_cast<LineStroke*>(strokeObject->GetInterface(LineStroke::InterfaceID())) : nullptr;
    Devices::EffectInstance* effect = item->EffectInst();
    Objects::AutoPtr<Devices::EffectInstance> own;
    if (stroke && BoolInput(EffectFromStrokeName(), false) && context.drawContext)
    {
        own = AcquireEffectInst(*context.drawContext, stroke->Stroke());
        if (own)
            own->ReleaseRef();
        effect = own.Get();
    }
    std::vector<Symbols::SE_Symbolization*>* symbols = SymbolsOf(ObjectInput(LineStyleName()));
    if (symbols && !symbols->empty() && Symbolize(context, *lines, *symbols, stroke, effect, item, output))
        return true;
    // No style, or the engine refused: the lines as they are.
    Objects::AutoPtr<LineBufferWrapper> wrapper(new LineBufferWrapper(lines.release(), stroke, effect, nullptr, item));
    output.AddAttribute(wrapper.Get());
    return true;
}

LinePatternFragment::LinePatternFragment()
{
    NameAs(u"LinePatternFragment");
    FirstInputCacheID(SymbolizationFragment::InterfaceID());
    FirstOutputCacheID(InterfaceID());
}

bool LinePatternFragment::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* entry,
                                           CacheContainer& output)
{
    auto* wrapper =
        entry ? static_cast<LineBufferWrapper*>(entry->GetInterface(LineBufferWrapper::InterfaceID())) : nullptr;
    std::vector<Symbols::SE_Symbolization*>* symbols = SymbolsOf(ObjectInput(LinePatternName()));
    if (!wrapper || !wrapper->GetLineBuffer() || !symbols || symbols->empty() || !context.isScreenSpace ||
        !Symbolize(context, *wrapper->GetLineBuffer(), *symbols, wrapper->GetLineStroke(), wrapper->EffectInst(),
                   wrapper->GetRenderItem(), output))
        output.AddAttribute(entry);
    return true;
}
} // namespace Vyx::Graphics
