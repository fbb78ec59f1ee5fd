#include "symbolization/resources/LineStyle.h"

#include "platform/objects/strings/UString.h"
#include "symbolization/renderers/SymbolRenderer.h"

namespace Vyx::Graphics
{
LineStyle::LineStyle(SymbolResource* resource, double scaleX, double scaleY, bool screenSpace)
    : mId(static_cast<unsigned>(NetObjectCount())), mResource(resource), mScaleX(scaleX), mScaleY(scaleY),
      mScreenSpace(screenSpace)
{
}

LineStyle::~LineStyle() = default;

Objects::UString* LineStyle::InterfaceID()
{
    static Objects::UString* id = Objects::Intern(u"Vyx.Graphics.LineStyle");
    return id;
}

void* LineStyle::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Objects::UString* LineStyle::ClassName()
{
    return InterfaceID();
}

SymbolResource* LineStyle::SymbolRes()
{
    mStamp.Touch();
    return mResource.get();
}

void LineStyle::SymbolRes(SymbolResource* resource)
{
    if (resource != mResource.get())
        mResource.reset(resource);
}

void LineStyle::Evaluate(SymbolRenderer* renderer)
{
    if (!renderer || !mResource)
        return;
    Symbols::SE_EvalContext context;
    context.xform = Symbols::SE_Matrix::Scale(mScaleX, mScaleY);
    context.mm2suDevice = renderer->GetScreenUnitsPerMillimeterDevice();
    context.mm2suWorld = renderer->GetScreenUnitsPerMillimeterWorld();
    context.px2su = renderer->GetScreenUnitsPerPixel();
    context.fontEngine = renderer->GetRSFontEngine();
    for (Symbols::SE_Symbolization* s : mResource->Symbols())
    {
        if (!s)
            continue;
        context.mm2su = s->sizeContext != 0 ? context.mm2suDevice : context.mm2suWorld;
        for (Symbols::SE_Style* style : s->styles)
            if (style)
                style->Evaluate(context);
    }
    mStamp.Touch();
}

bool LineStyle::DisposeOld(int stamp, int maxAge)
{
    return RefCount() < 2 && stamp - mStamp.Frame() > maxAge;
}
} // namespace Vyx::Graphics
