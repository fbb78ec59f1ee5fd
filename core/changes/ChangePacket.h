#pragma once

#include "core/changes/IChangePacket.h"
#include "core/style/StyleFragment.h"
#include "core/style/StyleGraph.h"
#include "foundation/Export.h"

#include <cstddef>
#include <new>

namespace Vyx
{
namespace Graphics
{
class ARenderNode;
class Billboard;

// The standard packet of any render node.
class VYX_GRAPHICS_API ChangePacket : public IChangePacket
{
public:
    explicit ChangePacket(ARenderNode* node);

    // Blocks of the standard packet sizes (this class and ItemChangePacket)
    // are kept for reuse: a sync gives back many packets at once, and a
    // thread's own list of free blocks takes each back without an atomic
    // operation. Other sizes go to the default allocator. Allocation failure
    // answers null.
    static void* operator new(size_t size) noexcept;
    static void* operator new(size_t size, const std::nothrow_t&) noexcept { return operator new(size); }
    static void operator delete(void* block, size_t size) noexcept;
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    ARenderNode* Node() override;
    bool UpdateNode() override;
    IChangePacket& MergeChanges(IChangePacket& later) override;

    void NewMatrix(Objects::SharedMatrix* matrix);
    Objects::SharedMatrix* NewMatrix() const { return mNewMatrix.Get(); }
    void NewDoubleMatrix(const mat4<double>& matrix, Objects::ALocaleStrategy* strategy);
    const mat4<double>* NewDoubleMatrix() const { return mNewDoubleMatrix; }
    Objects::ALocaleStrategy* LocaleStrategy() const { return mLocaleStrategy; }
    void NewBoundingBox(const Objects::SBox3& box) { mNewBoundingBox = box; }
    const Objects::SBox3& NewBoundingBox() const { return mNewBoundingBox; }
    void NewClipPlanes(Objects::XPlaneSet<float>* planes);
    Objects::XPlaneSet<float>* NewClipPlanes() const { return mNewClipPlanes.Get(); }
    void NewLocalGraphicScheme(Devices::GraphicScheme* scheme) { mNewLocalGraphicScheme = scheme; }
    Devices::GraphicScheme* NewLocalGraphicScheme() const { return mNewLocalGraphicScheme.Get(); }
    // A new style graph for the node (null removes it) and, optionally, the
    // one style fragment whose stylized data is stale (null: all of it).
    void NewStyleGraph(StyleGraph* graph);
    StyleGraph* NewStyleGraph() const { return mNewStyleGraph.Get(); }
    void ChangedFragment(StyleFragment* fragment);
    StyleFragment* ChangedFragment() const { return mChangedFragment.Get(); }
    void NewBillboard(Billboard* billboard);
    Billboard* NewBillboard() const { return mNewBillboard.Get(); }
    void DrawOrderNode(ARenderNode* node);
    ARenderNode* DrawOrderNode() const { return mDrawOrderNode.Get(); }

protected:
    ~ChangePacket() override;

    Objects::AutoPtr<ARenderNode> mNode;
    Objects::AutoPtr<Objects::SharedMatrix> mNewMatrix;
    mat4<double>* mNewDoubleMatrix = nullptr;
    Objects::ALocaleStrategy* mLocaleStrategy = nullptr;
    Objects::SBox3 mNewBoundingBox;
    Objects::AutoPtr<Objects::XPlaneSet<float>> mNewClipPlanes;
    Objects::AutoPtr<Devices::GraphicScheme> mNewLocalGraphicScheme;
    Objects::AutoPtr<Billboard> mNewBillboard;
    Objects::AutoPtr<StyleGraph> mNewStyleGraph;
    Objects::AutoPtr<StyleFragment> mChangedFragment;
    Objects::AutoPtr<ARenderNode> mDrawOrderNode;
};
} // namespace Graphics
} // namespace Vyx
