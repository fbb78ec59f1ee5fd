/*
 * Stands in for glyphs with a flat rectangle, so the geometry of a run does not grow with its
 * length. GenerateRenderable takes the extent box from the run's metrics, builds a mesh through a
 * vertex builder kept between calls, gets an effect instance from the host's callback or the
 * device's cache, and adds one render item to the caller's list. Status 1 means done, even with
 * nothing to draw, 0 that something needed is not there, and 2 that memory or the mesh could not
 * be had.
 */
#include "text/render/generators/GreekingRenderableGenerator.h"

#include <new>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/geometry/Box3.h"
#include "platform/objects/strings/UString.h"
#include "text/model/ATextRun.h"
#include "text/model/ATextRunMetrics.h"
#include "text/render/generators/GeneratorSupport.h"
#include "text/settings/TextGlobalSetting.h"

namespace Vyx::Text
{

using namespace GeneratorSupport;
using Objects::AutoPtr;

GreekingRenderableGenerator::GreekingRenderableGenerator(Devices::ADrawContext& context) : mContext(&context)
{
    // The raw context pointer is backed by this counted reference, which the destructor gives
    // back.
    mContext->AddRef();
}

GreekingRenderableGenerator::~GreekingRenderableGenerator()
{
    mContext->ReleaseRef();
}

int GreekingRenderableGenerator::SupportsMaxResolution(const TextStyle&)
{
    // The style plays no part: the limit is one global setting.
    return int(TextGlobalSetting::GetRenderingSetting().MaximumGreekingResolution());
}

Vyx_Text_Status GreekingRenderableGenerator::GenerateRenderable(ATextNode* node, const ATextRun& run,
                                                                uint32_t styleKey, uint32_t renderFlags, float,
                                                                Devices::ListOfRenderables& out)
{
    ATextRunMetrics* m = UsableAnyMetrics(run);
    if (!m)
        return 0;
    // An empty run or one made of tabs only, such as 3 characters with 3 tabs, has nothing to
    // cover and counts as done.
    if (run.StringLength() == run.TabCount())
        return 1;
    Devices::AVirtualDevice* device = mContext->VirtualDevice();
    if (!device)
        return 0;
    Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    if (!effect)
        return 0;
    const TextStyle style = StyleOf(styleKey);
    const Objects::_Box2& e = m->ExtentBox();
    const float v0[3] = {e.mMin.x, e.mMin.y, 0}, v1[3] = {e.mMin.x, e.mMax.y, 0};
    const float v2[3] = {e.mMax.x, e.mMax.y, 0}, v3[3] = {e.mMax.x, e.mMin.y, 0};
    float vertices[12 * 3];
    float* end = AppendQuad(vertices, v0, v1, v2, v3, 3, false);
    if (renderFlags & eTwoSided)
        end = AppendQuad(end, v0, v1, v2, v3, 3, true);
    // The pointer difference counts floats, three to a vertex: 18 floats give 6 vertices, and a
    // two-sided quad doubles that.
    const int count = int(end - vertices) / 3;
    Devices::AVertexFormat* format = Devices::FormatCache::Acquire(Devices::eVFPosition);
    if (!mBuilder)
        mBuilder.reset(new (std::nothrow) Devices::VertexBufferBuilder(format));
    if (!mBuilder)
        return 2;
    // The builder still holds the previous run's vertices and format, so both are reset before
    // this run's are added.
    mBuilder->SetVertexFormat(format);
    mBuilder->Clear();
    if (mBuilder->VertexCapacity() < count && !mBuilder->SetVertexCapacity(count))
        return 2;
    mBuilder->AddVertices(count, vertices);
    AutoPtr<Devices::AVertexBuffer> vb(mBuilder->ToVertexBuffer(device, 0, 3, 2, true));
    const Objects::Box3 box(vec3<float>{e.mMin.x, e.mMin.y, 0.0f}, vec3<float>{e.mMax.x, e.mMax.y, 0.0f});
    // A failed vertex buffer leaves the mesh null too, so the one test below covers both failures.
    AutoPtr<Devices::SimpleMesh> mesh(
        vb.Get() ? new (std::nothrow) Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.Get(), nullptr, &box)
                 : nullptr);
    if (!mesh.Get())
        return 2;
    // Greeked runs share an instance by colour and draw-order flag.
    Objects::KString key(u"Solid_");
    key += int(ColorValue(style.Color));
    // The two-sided flag stays out of the key because it changes only the vertices, not the
    // instance's settings.
    if (renderFlags & eDrawOrderZ)
        key += u"_IsDrawOrder";
    auto set = [&](Devices::SolidEffectInstance& s)
    {
        s.Color(vec3<float>{style.Color.x, style.Color.y, style.Color.z});
        s.Opacity(style.Color.w);
        s.UseDrawOrderZ((renderFlags & eDrawOrderZ) != 0);
    };
    // The host's instance takes precedence over the cache and gets this run's colour on each call,
    // provided it offers the solid interface.
    AutoPtr<Devices::EffectInstance> instance = FromCallback(node, effect, key, device);
    if (instance.Get())
    {
        if (auto* s = static_cast<Devices::SolidEffectInstance*>(
                instance->GetInterface(Devices::SolidEffectInstance::InterfaceID())))
            set(*s);
    }
    else
    {
        Objects::UString* name = Objects::Intern(key.TextData());
        Devices::EffectInstanceCache& cache = device->Caches().EffectInstances();
        // A cached instance is used without setting it again, as its name already stands for its
        // colour and draw-order flag.
        instance = cache.Acquire(name);
        if (!instance.Get())
        {
            AutoPtr<Devices::EffectInstance> made(effect->NewInstance());
            auto* s = made.Get() ? static_cast<Devices::SolidEffectInstance*>(
                                       made->GetInterface(Devices::SolidEffectInstance::InterfaceID()))
                                 : nullptr;
            if (!s)
                return 0;
            set(*s);
            // The name has to be set before the cache gets the instance, because later runs look
            // it up by that name.
            made->Name(name);
            instance = cache.Acquire(made.Get());
        }
    }
    AutoPtr<Devices::RenderItem> item(new (std::nothrow) Devices::RenderItem());
    if (!item.Get())
        return 2;
    item->RenderGeometry(mesh.Get());
    item->EffectInst(instance.Get());
    out.Add(item.Get());
    return 1;
}

} // namespace Vyx::Text
