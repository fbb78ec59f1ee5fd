// sky_background.png: a box and a pyramid in front of a latitude-longitude
// sky: the sky background fragment, made by its registered name, loads the
// map (written first as sky_map.png), publishes its sphere, technique and
// sky camera, and the sphere is drawn after the scene where nothing else is.

#include "Example.h"

#include <cmath>
#include <vector>

namespace Example
{
namespace
{
// A sky map: blue deepening towards the zenith, a pale horizon, a sun, and
// brown ground below the horizon (v 0 at the zenith, z up).
std::vector<uint8_t> SkyMap(int width, int height)
{
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float v = (float(y) + 0.5f) / float(height), u = (float(x) + 0.5f) / float(width);
            float r, g, b;
            if (v < 0.5f)
            {
                const float t = v / 0.5f; // 0 zenith, 1 horizon
                r = 0.10f + 0.75f * t * t;
                g = 0.25f + 0.60f * t;
                b = 0.65f + 0.30f * t;
                const float du = (u - 0.62f) * 2.0f, dv = v - 0.30f;
                if (du * du + dv * dv < 0.0025f)
                    r = g = 1.0f, b = 0.85f;
            }
            else
            {
                const float t = (v - 0.5f) / 0.5f;
                r = 0.45f - 0.25f * t;
                g = 0.35f - 0.20f * t;
                b = 0.22f - 0.12f * t;
            }
            uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = uint8_t(std::lround(r * 255.0f));
            p[1] = uint8_t(std::lround(g * 255.0f));
            p[2] = uint8_t(std::lround(b * 255.0f));
            p[3] = 255;
        }
    return rgba;
}

} // namespace

Outcome DrawSkyBackground(Host& host)
{
    // The map's z axis up becomes the scene's y axis.
    static const float zUp[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    const int width = 512, height = 256;
    return DrawSkyPicture(host, {"sky_background.png", "sky_map.png", "sky map", width, height,
                                 SkyMap(width, height), 3 /* latitude-longitude */, zUp, 3, u"gLatLongMap",
                                 "a box and a pyramid in front of a latitude-longitude sky with a sun and "
                                 "brown ground"});
}
} // namespace Example
