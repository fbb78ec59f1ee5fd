#pragma once

#include <vector>

#include "foundation/Export.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{
class AIndexBuffer;
class AVertexBuffer;
class AVertexFormat;
class IRenderItem;
class SimpleMesh;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
// Who made a connectivity; eAllConnectivity only names every type to Clear.
enum ConnectivityType : int
{
    eEdgeConnectivity = 0,
    eItemBufferConnectivity = 1,
    eAllConnectivity = 2,
};

// Points of one polyline of a connectivity.
struct ConnectivityPolyline
{
    std::vector<vec3<float>> points;
    bool closed = false;
};

// Which runs of a line-list item form one polyline, and whether it closes.
// A polyline of n segments takes 2n consecutive positions of the line list
// (vertex positions, or index positions of an indexed item), segment k being
// (s + 2k, s + 2k + 1); it is stored as (s, e) with e = s + 2n - 1 when open
// and e = s + 2n - 2 when closed, so a polyline is closed exactly when e - s
// is even.
class VYX_GRAPHICS_API LineConnectivity : public Objects::ARefCounted
{
public:
    LineConnectivity(Devices::IRenderItem* item, ConnectivityType type);
    LineConnectivity(const LineConnectivity& other);
    LineConnectivity& operator=(const LineConnectivity& other);
    ~LineConnectivity() override;

    Devices::IRenderItem* RenderItem() const { return mItem; }
    void RenderItem(Devices::IRenderItem* item) { mItem = item; }
    ConnectivityType ConnectType() const { return mType; }

    int PolylineCount() const { return static_cast<int>(mPolylines.size() / 2); }
    const int* GetPolyline(int i) const { return &mPolylines[static_cast<size_t>(2 * i)]; }
    bool IsClosed(int i) const { return ((GetPolyline(i)[1] - GetPolyline(i)[0]) & 1) == 0; }
    int LineSegmentCount(int i) const;
    int PointCount(int i) const;
    // Appends a run whose last position is `end`.
    void AddPolyline(int start, int end, bool closed);
    void Connectivity(const std::vector<int>& pairs) { mPolylines = pairs; }
    const std::vector<int>& Pairs() const { return mPolylines; }

    void SetAttachment(Devices::AIndexBuffer& indices, Devices::AVertexBuffer& vertices);
    void SetAttachment(Devices::AVertexBuffer& vertices);
    void SetAttachment(Devices::SimpleMesh& mesh);
    void ClearAttachment();
    Devices::AVertexBuffer* VertexBuffer() const { return mVertices.Get(); }
    Devices::AIndexBuffer* IndexBuffer() const { return mIndices.Get(); }

    bool BeginAccess();
    void EndAccess();
    // The points of polyline i; positions or indices outside the buffers are
    // left out. False when the buffers cannot be read.
    bool GetPolyline(int i, ConnectivityPolyline& out);
    // A new index buffer (held by `out`) of only the selected polylines'
    // index runs. False, with no buffer, for an item without index buffer
    // or selected runs outside it.
    bool GetPolylinesForRender(std::vector<int> selected, Devices::AIndexBuffer*& out);
    // Concatenates two line items of one layout into new buffers (held by
    // the out pointers) and gives `out` both polyline lists. False, with
    // nothing changed, for items that do not match or indices that would not
    // fit; 16-bit indices past 65535 become 32-bit ones.
    static bool Merge(LineConnectivity& a, LineConnectivity& b, LineConnectivity& out,
                      Devices::AIndexBuffer*& outIndices, Devices::AVertexBuffer*& outVertices);

private:
    enum MapFlag : int
    {
        eMapVertices = 0,
        eMapIndices = 1,
        eMapBoth = 2,
    };
    void ParseVertexFormat();
    bool MapVBIB(MapFlag flag);
    bool GetPointIndexVB(int v, vec3<float>& out) const;
    bool GetPointIndexIB(int k, vec3<float>& out) const;

    std::vector<int> mPolylines;
    Objects::AutoPtr<Devices::AVertexBuffer> mVertices;
    Objects::AutoPtr<Devices::AIndexBuffer> mIndices;
    Objects::AutoPtr<Devices::AVertexFormat> mFormat;
    const float* mMappedVertices = nullptr;
    int mStride = 0;
    int mPositionOffset = 0;
    bool mShortIndices = false;
    const void* mMappedIndices = nullptr;
    bool mInAccess = false;
    Devices::IRenderItem* mItem;
    ConnectivityType mType;
};

// The connectivities of a node, looked up by render item; attached to the
// node under "LineConnectivityContainer".
class VYX_GRAPHICS_API LineConnectivityContainer : public Objects::ARefCounted
{
public:
    LineConnectivityContainer() = default;
    LineConnectivityContainer(const LineConnectivityContainer& other);
    LineConnectivityContainer& operator=(const LineConnectivityContainer& other);
    ~LineConnectivityContainer() override;

    static Objects::UString* LineConnectivityContainerID();

    void AddConnectivity(LineConnectivity* connectivity);
    LineConnectivity* GetConnectivity(Devices::IRenderItem* item) const;
    void RemoveConnectivity(Devices::IRenderItem* item);
    void Clear(ConnectivityType type);
    int Count() const { return static_cast<int>(mList.size()); }
    LineConnectivity* At(int i) const { return mList[static_cast<size_t>(i)]; }

private:
    std::vector<LineConnectivity*> mList;
};
} // namespace Vyx::Graphics
