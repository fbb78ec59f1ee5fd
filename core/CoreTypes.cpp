/*
 * Turns double-precision positions into float matrices paired with a locale, and offers
 * target-size and screen-space helpers for a draw context. Both matrix functions hand the locale
 * back through a reference, and the matrix is meaningful only together with it.
 */
#include "core/CoreTypes.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/TransformHelper.h"
#include "platform/devices/textures/Target.h"

namespace Vyx
{
namespace Graphics
{
using Objects::ADevMatrix;

ADevMatrix LocaleMatrixOf(Objects::ALocaleStrategy* strategy, const mat4<double>& m,
                          const vec3<double>& origin, Objects::ALocale*& locale)
{
    // The strategy is used unchecked and must not be null, whereas a null locale is a valid answer
    // and leads to the plain float matrix below.
    locale = strategy->ComputeLocale(m, origin);
    if (locale)
        return locale->ComputeMatrix(m, origin);
    ADevMatrix d;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            d(r, c) = static_cast<float>(m.at(r, c));
    SetRow4FromPoint(d, origin);
    return d;
}

Objects::SharedMatrix* OffsetInLocale(Objects::SharedMatrix* m, const vec3<double>& offset,
                                      Objects::ALocale*& locale)
{
    Objects::ALocaleStrategy* strategy = locale ? locale->Strategy() : nullptr;
    vec3<double> converted = offset;
    Objects::ALocale* offsetLocale = strategy ? strategy->OffsetLocale(offset, converted) : nullptr;
    ADevMatrix t;
    SetRow4(t, converted);
    ADevMatrix base = m ? m->Matrix() : ADevMatrix();
    const Objects::ALocale* result = nullptr;
    // The offset is the left operand and translations sit in the fourth row, so it acts before the
    // base: a base that scales by 2 turns an offset of 1 into 2.
    ADevMatrix combined = Objects::ALocaleStrategy::Multiply(&t, offsetLocale, &base, locale, result);
    locale = const_cast<Objects::ALocale*>(result);
    return NewSharedMatrix(combined);
}

// On false, width and height keep the caller's values.
bool TargetSize(const Devices::ADrawContext& dc, int& width, int& height)
{
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    if (!device)
        return false;
    Devices::ATarget* target = device->RenderTarget(0);
    if (!target)
        return false;
    width = target->Width();
    height = target->Height();
    return true;
}

void ScreenWidenBox(const Devices::ADrawContext& dc, Objects::SBox3& box, double dx, double dy)
{
    // The margins dx and dy are added in view-projection space, not in world units, hence the trip
    // there and back.
    box.TransformAndRebox(dc.ViewProjMatrix());
    box.mMin.x -= dx;
    box.mMin.y -= dy;
    box.mMax.x += dx;
    box.mMax.y += dy;
    // The corners were moved by hand, so the old radius no longer fits them and is reset before
    // the box is transformed back.
    box.ResetRadius();
    box.TransformAndRebox(dc.ViewProjInverse());
}

vec3<float> TargetToWorld(const Devices::ADrawContext& dc, const vec3<float>& p)
{
    return Utilities::TransformHelper::TargetToWorld(const_cast<Devices::ADrawContext&>(dc), p);
}
} // namespace Graphics
} // namespace Vyx
