/*
 * Fills a shuffled permutation and a table of slopes from a fixed random sequence, then evaluates
 * smooth noise from them. Noise1 blends the slopes of the two lattice points around x, and
 * FractalNoise sums it at rising frequencies with weights computed once in its constructor. The
 * tables are constant after construction, so evaluation changes no shared state.
 */
#include "stylization/sketch/GradientNoise.h"

#include <cmath>
#include <cstdlib>

namespace Vyx::Graphics
{
namespace
{
struct Tables
{
    std::vector<int> permutation;
    std::vector<float> gradients;

    Tables() : permutation(514), gradients(514)
    {
        // Exactly 512 draws: 256 slopes, then 256 swaps.
        std::srand(1);
        for (int i = 0; i < 256; ++i)
        {
            permutation[size_t(i)] = i;
            // The remainder 0..511 becomes -256..255 and is scaled by 1/256, giving slopes from -1
            // to just under 1; a remainder of 384 gives 0.5.
            gradients[size_t(i)] = float((std::rand() % 512) - 256) * 0.00390625f;
        }
        for (int i = 255; i >= 0; --i)
        {
            const int j = std::rand() % 256;
            std::swap(permutation[size_t(i)], permutation[size_t(j)]);
        }
        // Must run upwards: rounds 256 and 257 read the entries that rounds 0 and 1 have just
        // written.
        for (int i = 0; i < 258; ++i)
        {
            permutation[size_t(256 + i)] = permutation[size_t(i)];
            gradients[size_t(256 + i)] = gradients[size_t(i)];
        }
    }
};

// Built during static initialisation of the library, before any caller.
const Tables gTables;
} // namespace

const std::vector<int>& NoisePermutation()
{
    return gTables.permutation;
}

const std::vector<float>& NoiseGradients()
{
    return gTables.gradients;
}

float Noise1(float x)
{
    // The shift makes truncation act as floor for x above -4096, and as a multiple of 256 it
    // leaves the lattice index alone. For x = -0.25, t is 4095.75, b0 is 255 and r0 is 0.75.
    const float t = x + 4096.0f;
    const int whole = int(t);
    const int b0 = whole & 255, b1 = (b0 + 1) & 255;
    const float r0 = t - float(whole), r1 = r0 - 1.0f;
    const float u = r0 * gTables.gradients[size_t(gTables.permutation[size_t(b0)])];
    const float v = r1 * gTables.gradients[size_t(gTables.permutation[size_t(b1)])];
    const float s = r0 * r0 * (3.0f - 2.0f * r0);
    return (v - u) * s + u;
}

FractalNoise::FractalNoise(float lacunarity, float decay) : mLacunarity(lacunarity), mWeights(4)
{
    float f = 1.0f;
    for (float& w : mWeights)
    {
        // With lacunarity 2 and decay 1 the weights are 1, 0.5, 0.25 and 0.125.
        w = std::pow(f, -decay);
        f *= lacunarity;
    }
}

float FractalNoise::Evaluate(float x, float octaves) const
{
    // Four weights serve the limit of three octaves and its fraction.
    if (!(octaves > 0.0f))
        return 0.0f;
    // The limit keeps the weight index at 3 or below, inside the four entries.
    if (octaves > mOctaveLimit)
        octaves = mOctaveLimit;
    float sum = 0.0f;
    int i = 0;
    do
    {
        sum = sum + Noise1(x) * mWeights[size_t(i)];
        x = x * mLacunarity;
        ++i;
    } while (octaves > float(i));
    const float rem = octaves - float(int(octaves));
    if (rem == 0.0f)
        return sum;
    return Noise1(x) * rem * mWeights[size_t(i)] + sum;
}
} // namespace Vyx::Graphics
