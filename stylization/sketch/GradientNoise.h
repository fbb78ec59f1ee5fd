#pragma once

#include <vector>

#include "foundation/Export.h"

namespace Vyx::Graphics
{
// One-dimensional gradient noise over an integer lattice: a permutation
// table and a table of slopes, both of 514 entries (256..513 repeat 0..257),
// filled once when the library loads from the C runtime's rand() after
// srand(1), and only read afterwards. Noise1 is 0 at every lattice point.
VYX_GRAPHICS_API const std::vector<int>& NoisePermutation();
VYX_GRAPHICS_API const std::vector<float>& NoiseGradients();
VYX_GRAPHICS_API float Noise1(float x);

// A fractal sum of Noise1 over octaves of rising frequency: octave k has the
// frequency lacunarity^k and the weight (lacunarity^k)^-decay.
class VYX_GRAPHICS_API FractalNoise
{
public:
    static constexpr float kOctaveLimit = 3.0f;

    FractalNoise(float lacunarity, float decay);

    // The noise at x with a (possibly fractional) octave count; counts above
    // the octave limit are taken as the limit, negative ones as 0.
    float Evaluate(float x, float octaves) const;
    float Lacunarity() const { return mLacunarity; }
    const std::vector<float>& Weights() const { return mWeights; }

private:
    float mOctaveLimit = kOctaveLimit;
    float mLacunarity;
    std::vector<float> mWeights; // four entries
};
} // namespace Vyx::Graphics
