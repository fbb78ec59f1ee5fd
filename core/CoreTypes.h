/*
 * Gives the Graphics code a single include and a set of thin inline wrappers over matrices, boxes,
 * render items, traversal locks and the draw context. Many of them forward to one call; the others
 * do small row or corner arithmetic, with double input narrowed to float only when it is written
 * into a device matrix. Device matrices are returned by value, while shared matrices travel by
 * pointer under a reference count. The box helpers that transform or grow a box change the
 * caller's box in place. The wrappers keep no state of their own.
 */
#pragma once

// The foundation and device types the core builds on, and the few small
// conversions between the two layers' matrix and box forms.

#include "foundation/NetObjectCount.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/ListOfRenderables.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/ShaderStageSet.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/containers/DelegateSet.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/geometry/APlaneSetBase.h"
#include "platform/objects/geometry/Box3.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/geometry/XPlane.h"
#include "platform/objects/geometry/XPlaneSet.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/ALocale.h"
#include "platform/objects/math/ALocaleStrategy.h"
#include "platform/objects/math/Matrix.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AAttachable.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/spatial/ISpatialNode.h"
#include "platform/objects/spatial/ITraversalSyncObject.h"
#include "platform/objects/spatial/IWorld.h"
#include "platform/objects/strings/UString.h"
#include "platform/objects/threads/Lock.h"
#include "platform/objects/threads/Mutex.h"
#include "platform/objects/threads/MutexPool.h"
#include "platform/objects/threads/NamedLock.h"
#include "platform/objects/threads/NamedLockTable.h"
#include "platform/objects/threads/SpinLock.h"
#include "platform/objects/threads/SpinMutex.h"

namespace Vyx
{
namespace Devices
{
// The names alone are enough for pointers and references, such as the AVirtualDevice& in the
// callback signature below; code that uses their members needs the full definitions.
class AVirtualDevice;
class EffectInstance;
class IIntersectionList;
class NodeState;
class SelectionContext;
} // namespace Devices

namespace Graphics
{
class ILODMapSchema;
class ISpatialCell;

using AttachmentConsolidationCBSet = Devices::_DelegateSet<void (*)(
    Devices::AVirtualDevice&, Devices::IRenderGeom&, Devices::ListOfRenderables&)>;

inline Objects::UString* Intern(const wchar* text)
{
    return Objects::Intern(text);
}

// --- Matrices ---------------------------------------------------------------

inline float Element(const Objects::ADevMatrix& m, int r, int c)
{
    // Rows and columns count from 0, so the row that the comments below call row 4 has index 3.
    return m(r, c);
}
inline void SetElement(Objects::ADevMatrix& m, int r, int c, float v)
{
    m(r, c) = v;
}

inline Objects::ADevMatrix DeviceMatrixOf(const Objects::SharedMatrix& m)
{
    return m.Matrix();
}

// A new matrix without a reference: the receiver takes the first one.
inline Objects::SharedMatrix* NewSharedMatrix(const Objects::ADevMatrix& m)
{
    return new Objects::SharedMatrix(m);
}

// Frees a matrix that nobody took.
inline void DiscardShared(Objects::SharedMatrix* m)
{
    // Only a count of 0 is freed, which is how NewSharedMatrix hands a matrix out. Once a receiver
    // holds a reference the call does nothing, so it may follow a hand-over whether or not the
    // matrix was taken. Null is accepted.
    if (m && m->RefCount() == 0)
        m->Delete();
}

inline Objects::ADevMatrix MultiplyDev(const Objects::ADevMatrix& a, const Objects::ADevMatrix& b)
{
    // Matrix products do not commute: swapping a and b gives a different result.
    return Objects::ADevMatrix::Multiply(a, b);
}

inline Objects::ADevMatrix InverseOf(const Objects::SharedMatrix& m)
{
    return Objects::ADevMatrix::Invert(m.Matrix());
}

inline void OffsetDev(Objects::ADevMatrix& m, const vec3<float>& t)
{
    m.Offset(t);
}

// Row 4 becomes (p, 1) x M, computed in double and stored as floats.
inline void SetRow4FromPoint(Objects::ADevMatrix& m, const vec3<double>& p)
{
    // Since p is double, each float element is widened before it is multiplied, and rounding to
    // float happens once, at the store. With an identity upper part and row 4 at (10, 0, 0, 1),
    // the point (1, 2, 3) gives (11, 2, 3, 1). The old row 4 takes part in the sum, so a second
    // call moves the matrix again.
    double row[4];
    for (int c = 0; c < 4; ++c)
        row[c] = p.x * m(0, c) + p.y * m(1, c) + p.z * m(2, c) + static_cast<double>(m(3, c));
    for (int c = 0; c < 4; ++c)
        m(3, c) = static_cast<float>(row[c]);
}

// Row 4 becomes (p, 1).
inline void SetRow4(Objects::ADevMatrix& m, const vec3<double>& p)
{
    // Unlike SetRow4FromPoint this ignores what row 4 held, and rows 0 to 2 stay as they are. The
    // narrowing loses digits of large coordinates: 16777217 is stored as 16777216.
    m(3, 0) = static_cast<float>(p.x);
    m(3, 1) = static_cast<float>(p.y);
    m(3, 2) = static_cast<float>(p.z);
    m(3, 3) = 1.0f;
}

inline vec3<float> TransformPoint(const Objects::ADevMatrix& m, const vec3<float>& p)
{
    return m.TransformPoint(p);
}
inline vec3<float> TransformPoint3(const Objects::ADevMatrix& m, const vec3<float>& p)
{
    // Makes the same call as TransformPoint, so the two names give equal results.
    return m.TransformPoint(p);
}

inline bool MatrixEquals(const Objects::SharedMatrix& a, const Objects::ADevMatrix& b)
{
    return a.Equals(b);
}

// m in its locale combined with the parent in its locale.
inline Objects::ADevMatrix MultiplyInLocales(const Objects::ADevMatrix& m, Objects::ALocale* mLocale,
                                             const Objects::SharedMatrix& parent,
                                             Objects::ALocale* parentLocale, Objects::ALocale*& result)
{
    // The strategy reports the result's locale through a pointer to const, while callers here work
    // with a non-const one; hence the local variable and the cast after the call.
    const Objects::ALocale* out = nullptr;
    // A local copy gives the call below a matrix whose address it can take.
    Objects::ADevMatrix p = parent.Matrix();
    Objects::ADevMatrix combined = Objects::ALocaleStrategy::Multiply(&m, mLocale, &p, parentLocale, out);
    result = const_cast<Objects::ALocale*>(out);
    return combined;
}

inline Objects::ADevMatrix MultiplyInLocales(const Objects::SharedMatrix& m, Objects::ALocale* mLocale,
                                             const Objects::SharedMatrix& parent,
                                             Objects::ALocale* parentLocale, Objects::ALocale*& result)
{
    return MultiplyInLocales(m.Matrix(), mLocale, parent, parentLocale, result);
}

// --- Boxes ------------------------------------------------------------------

// The infinite (empty) box, tested on its x extent.
inline bool IsInfiniteBox(const Objects::SBox3& box)
{
    // An empty box is stored inside out, its minimum at plus mInfinity and its maximum at minus
    // mInfinity. Only these exact values match: a box that is merely inverted, say from 1 to 0 on
    // x, answers false.
    return box.mMin.x == Objects::SBox3::mInfinity.x && box.mMax.x == -Objects::SBox3::mInfinity.x;
}
inline bool IsEmptyBox(const Objects::SBox3& box)
{
    return IsInfiniteBox(box);
}

inline void TransformBox(Objects::SBox3& box, const Objects::ADevMatrix& m)
{
    // The box is overwritten, so a caller that still needs the untransformed one copies it first.
    box.TransformAndRebox(m);
}

inline void TransformBoxToWorld(Objects::SBox3& box, Objects::ALocale* from)
{
    // The null target locale stands for world space.
    Objects::ALocaleStrategy::TransformBox(box, from, nullptr);
}

inline double BoxRadius(const Objects::SBox3& box)
{
    return box.Radius();
}

inline double BoxMinZ(const Objects::SBox3& box)
{
    return box.mMin.z;
}

inline void GrowBox(Objects::SBox3& box, const vec3<double>& v)
{
    // Each side moves by v, so an extent grows by twice that: 0 to 10 on x with v.x of 2 becomes
    // -2 to 12. A negative component shrinks the box on that axis.
    box.mMin = vec3<double>{box.mMin.x - v.x, box.mMin.y - v.y, box.mMin.z - v.z};
    box.mMax = vec3<double>{box.mMax.x + v.x, box.mMax.y + v.y, box.mMax.z + v.z};
    // The corners were written directly, so the radius that belongs to them has to be reset for
    // BoxRadius to match the new size.
    box.ResetRadius();
}

inline bool BoxContains(const Objects::SBox3& box, const vec3<double>& p)
{
    // The faces belong to the box: a point exactly on mMax.x is inside. A box whose minimum
    // exceeds its maximum on some axis contains no point.
    return box.mMin.x <= p.x && p.x <= box.mMax.x && box.mMin.y <= p.y && p.y <= box.mMax.y &&
           box.mMin.z <= p.z && p.z <= box.mMax.z;
}

inline Objects::SBox3 BoxOfModel(const Objects::Box3& g)
{
    // An empty model box becomes a default SBox3; its float corner values are not carried over
    // into the double box as if they were an extent.
    if (g.IsEmpty())
        return Objects::SBox3();
    return Objects::SBox3(vec3<double>{g.mMin.x, g.mMin.y, g.mMin.z},
                          vec3<double>{g.mMax.x, g.mMax.y, g.mMax.z});
}

// --- Objects ----------------------------------------------------------------

inline Devices::IRenderItem* AsRenderItem(Objects::ARefCounted* entry)
{
    // The lookup's result is cast without a check of its own, so the id asked for and the type
    // cast to must name the same interface. The entry itself must not be null, since it is
    // dereferenced here.
    return static_cast<Devices::IRenderItem*>(entry->GetInterface(Devices::IRenderItem::InterfaceID()));
}

inline Objects::ARefCounted* AsRefCounted(Devices::IRenderItem* item)
{
    // A plain conversion to the base class; no reference is added, so the caller's ownership stays
    // as it was.
    return item;
}

inline Objects::APlaneSetBase* PlaneSetOf(Objects::XPlaneSet<float>* planes)
{
    return planes;
}

inline void SyncAcquire(Objects::ITraversalSyncObject* sync)
{
    // Each acquire needs a matching SyncRelease on the same object, which must not be null in
    // either call.
    sync->Acquire();
}
inline void SyncRelease(Objects::ITraversalSyncObject* sync)
{
    sync->Release();
}

// --- Draw context -----------------------------------------------------------

inline vec2<int> ViewportSizeOf(const Devices::ADrawContext& dc)
{
    return dc.ViewportSize();
}
inline Objects::ADevMatrix ProjectionOf(const Devices::ADrawContext& dc)
{
    // The matrix comes back by value, so the caller's copy does not follow later changes of the
    // context.
    return dc.Projection();
}
inline vec3<float> ViewPositionOf(const Devices::ADrawContext& dc)
{
    return dc.ViewPosition();
}
inline vec3<float> ViewDirectionOf(const Devices::ADrawContext& dc)
{
    return dc.ViewDirection();
}
inline vec3<float> ViewUpOf(const Devices::ADrawContext& dc)
{
    return dc.ViewUp();
}
inline vec3<float> ViewRightOf(const Devices::ADrawContext& dc)
{
    return dc.ViewRight();
}

// The float matrix and the locale that a strategy chooses for a double matrix
// placed at `origin`.
Objects::ADevMatrix LocaleMatrixOf(Objects::ALocaleStrategy* strategy, const mat4<double>& m,
                                   const vec3<double>& origin, Objects::ALocale*& locale);
// m (in `locale`) moved by a double offset; `locale` receives the result's locale.
Objects::SharedMatrix* OffsetInLocale(Objects::SharedMatrix* m, const vec3<double>& offset,
                                      Objects::ALocale*& locale);
// The pixel size of the draw context's render target 0; false without one.
bool TargetSize(const Devices::ADrawContext& dc, int& width, int& height);
// The box in clip space, widened by (dx, dy), and back to world space.
void ScreenWidenBox(const Devices::ADrawContext& dc, Objects::SBox3& box, double dx, double dy);
// A point of the render target (pixels, depth 0..1) in world space.
vec3<float> TargetToWorld(const Devices::ADrawContext& dc, const vec3<float>& p);
} // namespace Graphics
} // namespace Vyx
