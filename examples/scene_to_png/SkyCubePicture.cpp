// sky_cube.png: a box and a pyramid in front of a cube-map sky: the host
// writes the six faces as one cross image (sky_cross.png: -x, +z, +x, -z
// across the middle, +y above +z, -y below), the sky background fragment,
// made by its registered name, loads it as a cube map and publishes its
// cube, technique and sky camera, and the cube is drawn after the scene
// where nothing else is. Each face is filled by direction, so the sky runs
// on across the faces' edges when they lie as they should.

#include "Example.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/devices/textures/RasterKind.h"

namespace Example
{
namespace
{
// The colour of the sky in a direction (y up): blue deepening towards the
// zenith over a pale horizon, a sun, and a grey-green ground.
void SkyColour(vec3<float> d, uint8_t* p)
{
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    d = {d.x / length, d.y / length, d.z / length};
    float r, g, b;
    if (d.y >= 0.0f)
    {
        const float t = 1.0f - d.y; // 0 zenith, 1 horizon
        r = 0.10f + 0.75f * t * t;
        g = 0.25f + 0.60f * t;
        b = 0.65f + 0.30f * t;
        // The sun, low in the view's direction (a unit vector).
        const vec3<float> sun{-0.5605f, 0.1702f, 0.8105f};
        const float facing = d.x * sun.x + d.y * sun.y + d.z * sun.z;
        if (facing > 0.9985f)
            r = g = 1.0f, b = 0.85f;
    }
    else
    {
        const float t = std::min(1.0f, -d.y * 3.0f);
        r = 0.45f - 0.20f * t;
        g = 0.50f - 0.15f * t;
        b = 0.38f - 0.18f * t;
    }
    p[0] = uint8_t(std::lround(r * 255.0f));
    p[1] = uint8_t(std::lround(g * 255.0f));
    p[2] = uint8_t(std::lround(b * 255.0f));
    p[3] = 255;
}

// The six faces, `edge` texels a side, laid out as a cross four faces wide
// and three high; the corners of the cross are black.
std::vector<uint8_t> SkyCross(int edge)
{
    const int width = 4 * edge, height = 3 * edge;
    // Where each face (in face order +x, -x, +y, -y, +z, -z) lies, in faces.
    const int places[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 0);
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    for (int f = 0; f < 6; ++f)
        for (int y = 0; y < edge; ++y)
            for (int x = 0; x < edge; ++x)
            {
                const float s = 2.0f * (float(x) + 0.5f) / float(edge) - 1.0f;
                const float t = 2.0f * (float(y) + 0.5f) / float(edge) - 1.0f;
                const size_t px = size_t(places[f][0] * edge + x), py = size_t(places[f][1] * edge + y);
                SkyColour(CubeFaceDirection(f, s, t), &rgba[(py * size_t(width) + px) * 4]);
            }
    return rgba;
}

} // namespace

Outcome DrawSkyCube(Host& host)
{
    const int edge = 256;
    return DrawSkyPicture(host, {"sky_cube.png", "sky_cross.png", "sky cross", 4 * edge, 3 * edge,
                                 SkyCross(edge), 6 /* cube map */, nullptr, 1, u"gCubeMap",
                                 "a box and a pyramid in front of a cube-map sky read from a cross, with a "
                                 "sun and green ground"});
}
} // namespace Example
