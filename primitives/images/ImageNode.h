#pragma once

#include "core/nodes/ARenderNode.h"
#include "foundation/Export.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class ARenderTexture;
class IRenderItem;
} // namespace Devices
namespace Graphics
{
// A device texture drawn unchanged on a unit quad that its item's matrix
// scales to the texture's content size (one world unit per texel) and moves
// to a start position; the texture's first row is at the top. Without a
// texture nothing is drawn. It keeps one render item of its own.
class VYX_GRAPHICS_API ImageNode : public ARenderNode, public Objects::NetObjectCountImpl<ImageNode>
{
    VYX_NET_OBJECT_COUNT(ImageNode);

public:
    ImageNode();
    ImageNode(const vec3<float>& start, Devices::ARenderTexture* texture);
    ImageNode(const ImageNode& other);
    ImageNode& operator=(const ImageNode& other);

    VYX_CLASS_IDENTITY(ImageNode, u"ImageNode", ARenderNode)

    const vec3<float>& StartPos() const { return mStart; }
    void StartPos(const vec3<float>& start);
    Devices::ARenderTexture* Texture() const { return mTexture.Get(); }
    void Texture(Devices::ARenderTexture* texture);

    // The placed quad's box, through the locale.
    Objects::SBox3 WorldBox() override;
    using ARenderNode::WorldBox;
    // The placement comes from the start position and the texture only.
    void WorldMatrix(const mat4<double>&, Objects::ALocaleStrategy*) override {}
    void WorldMatrix(Objects::SharedMatrix*, bool) override {}
    // The item's matrix, made on first use after a change; null without a
    // texture.
    Objects::SharedMatrix* WorldMatrix() override;
    using ARenderNode::WorldMatrix;
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& ts, Objects::IWorldIterator** it) override;

    // The node's render item.
    Devices::IRenderItem* Item();

protected:
    ~ImageNode() override;

private:
    void NewItem();

    bool mMatrixSet = false;
    Objects::AutoPtr<Devices::ARenderTexture> mTexture;
    vec3<float> mStart{0.0f, 0.0f, 0.0f};
    Objects::SBox3 mWorldBox;
};

} // namespace Graphics
} // namespace Vyx
