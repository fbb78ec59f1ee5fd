#pragma once

#include <atomic>
#include <mutex>

#include "core/style/StyleFragment.h"
#include "platform/objects/geometry/ClipPolyline.h"
#include "platform/objects/model/AutoPtr.h"
#include "stylization/clipping/ClipPlaneBuilder.h"

namespace Vyx::Objects
{
class ADevMatrix;
class ALocale;
} // namespace Vyx::Objects

namespace Vyx::Devices
{
class IRenderGeom;
class IRenderItem;
class SimpleMesh;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{

// Clips the meshes of a node's render items by a planar clip polyline: keeps
// what lies inside the prism standing on the section polygon, or with
// "invert" what lies outside it (within a rectangle around all clipped
// geometry). Each input item gives a copy with the clipped mesh, the item
// itself when nothing was cut, or nothing when nothing remains; elements
// that are not render items pass through. The plane sets are cached on the
// polyline per locale and invert flag, rebuilt when an item reaches outside
// the bound they were made for. T is the precision of the polyline.
template <class T> class VYX_GRAPHICS_API ClippingGeometryFragment : public StyleFragment
{
public:
    ClippingGeometryFragment();
    ClippingGeometryFragment(const ClippingGeometryFragment& other);
    ClippingGeometryFragment& operator=(const ClippingGeometryFragment&) = delete;
    ~ClippingGeometryFragment() override;

    static Objects::UString* InterfaceID();
    Objects::UString* ClassName() override { return InterfaceID(); }
    void* GetInterface(Objects::UString* id) override;
    Objects::IClone* Clone() override;

    static Objects::UString* PolylineName();
    static Objects::UString* InvertName();
    static Objects::UString* BoundName();

    bool IsViewDependent() override { return false; }
    // The polyline of the last run (for tests and hosts).
    Objects::ClipPolyline<T>* Polyline() const { return mPolyline.Get(); }

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;

private:
    Devices::AParameter* EffectivePort(Objects::UString* name) const;
    using PlaneSets = typename Objects::ClipPolyline<T>::ListOfFloat4Sets;
    // Makes sure the polyline holds sets for the item's locale, bound and
    // flag, and copies them into `snapshot` under the polyline's lock.
    bool PreparePlaneSets(StyleGraphContext& context, Objects::ClipPolyline<T>& polyline, Devices::IRenderItem& item,
                          bool invert, PlaneSets& snapshot);
    // True with the item to add in `out` (the item itself when unchanged),
    // false when nothing of it remains.
    bool ClipItem(StyleGraphContext& context, const PlaneSets& sets, Devices::IRenderItem& item,
                  Objects::AutoPtr<Objects::ARefCounted>& out);
    bool ClipMesh(const Objects::ADevMatrix& inverse, const PlaneSets& sets, Devices::SimpleMesh& mesh,
                  Objects::AutoPtr<Devices::IRenderGeom>& newMesh);

    ClipPlaneBuilder mBuilder;
    Objects::AutoPtr<Objects::ClipPolyline<T>> mPolyline;
    std::mutex mMutex;
    // The last run's "invert" (runs of several nodes may overlap).
    std::atomic<bool> mInvert{false};
};

extern template class ClippingGeometryFragment<float>;
extern template class ClippingGeometryFragment<double>;

} // namespace Vyx::Graphics
