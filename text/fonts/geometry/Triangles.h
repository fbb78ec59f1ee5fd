#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Text
{

// One glyph triangle: three points (x, y) and its kind.
struct Triangle
{
    enum EKind : int32_t
    {
        eCurveOutward = 0, // a curve bulging out of its chord (the glyph lies between chord and curve)
        eCurveInward = 1,  // a curve bulging into the glyph: the polygon runs along its legs, and the
                           // part of the triangle between the curve and the legs is the glyph's
        eInterior = 2,     // filled by the contour service
    };
    Triangle() = default;
    explicit Triangle(int) {}
    float Points[6] = {0, 0, 0, 0, 0, 0};
    int32_t Kind = eInterior;
};

// The triangles of one glyph, shared by reference.
class VYX_GRAPHICS_API Triangles : public Objects::ARefCounted, public Objects::_ArrayList<Triangle>
{
public:
    Triangles() = default;
    // Frees the triangle array; the object's memory goes with its last reference.
    ~Triangles() override;
    Triangles(const Triangles&) = delete;
    Triangles& operator=(const Triangles&) = delete;
};

} // namespace Vyx::Text
