#pragma once

#include "core/CoreTypes.h"
#include "core/nodes/ARenderNode.h"
#include "core/nodes/ItemFlags.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Graphics
{
// The world box of a node drawn from a model's box: the box moved so that
// the geometry origin is at the local origin, through the world matrix,
// then into world space by the locale; an empty box, or one without a
// matrix, is given back as it is.
inline Objects::SBox3 PlacedModelBox(Objects::SBox3 box, Objects::SharedMatrix* world,
                                     const vec3<double>& origin, Objects::ALocale* locale)
{
    if (!world || box.IsEmpty())
        return box;
    box.Translate(vec3<double>{-origin.x, -origin.y, -origin.z});
    box.TransformAndRebox(DeviceMatrixOf(*world));
    TransformBoxToWorld(box, locale);
    return box;
}

// A render node placed by a world matrix of its own, combined with its
// geometry origin, whose world box is its model's box placed by that matrix
// and its locale, cached until the matrix or the model changes. Copies share
// the matrix object.
template <class Base> class PlacedNode : public Base
{
public:
    void WorldMatrix(const mat4<double>& matrix, Objects::ALocaleStrategy* strategy) override
    {
        mWorldMatrix = this->CombineOriginAndWorld(matrix, strategy);
        this->SetFlags(ItemFlag::WorldBoxValid, false);
    }
    void WorldMatrix(Objects::SharedMatrix* matrix, bool combine) override
    {
        Objects::AutoPtr<Objects::SharedMatrix> hold(matrix);
        mWorldMatrix = combine ? this->CombineOriginAndWorld(matrix) : matrix;
        this->SetFlags(ItemFlag::WorldBoxValid, false);
    }
    // The node's matrix; a node given none gets its geometry origin's.
    Objects::SharedMatrix* WorldMatrix() override
    {
        if (!mWorldMatrix.Get())
            mWorldMatrix = this->CombineOriginAndWorld(static_cast<Objects::SharedMatrix*>(nullptr));
        return mWorldMatrix.Get();
    }
    using Base::WorldMatrix;

protected:
    PlacedNode() = default;
    PlacedNode(const PlacedNode& other)
        : Base(other), mWorldMatrix(other.mWorldMatrix.Get()), mWorldBox(other.mWorldBox)
    {
    }
    PlacedNode& operator=(const PlacedNode& other)
    {
        if (this != &other)
        {
            Base::operator=(other);
            mWorldMatrix = other.mWorldMatrix.Get();
            mWorldBox = other.mWorldBox;
        }
        return *this;
    }
    ~PlacedNode() override { mWorldMatrix = nullptr; }

    // The world box, from `modelBox()` (the model's box, or the empty box)
    // when the cached one is out of date.
    template <class ModelBox> Objects::SBox3 CachedWorldBox(ModelBox modelBox)
    {
        if (!this->Test(ItemFlag::WorldBoxValid))
        {
            mWorldBox =
                PlacedModelBox(modelBox(), mWorldMatrix.Get(), this->GeometryOrigin(), this->Locale());
            this->SetFlags(ItemFlag::WorldBoxValid, true);
        }
        return mWorldBox;
    }

    Objects::AutoPtr<Objects::SharedMatrix> mWorldMatrix;

private:
    Objects::SBox3 mWorldBox;
};
} // namespace Graphics
} // namespace Vyx
