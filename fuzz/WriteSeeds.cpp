// fuzz_write_seeds <corpus folder>: writes the seeds the library makes itself
// (its registered fragments' XML, a texture file, a PNG image, saved worlds)
// into the folders of their targets. The folder is fuzz/corpus of this tree:
// the part seeds must be the parts of the seed package stored there.

#include <cstdio>

#include "fuzz/FuzzTarget.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_write_seeds <corpus folder>\n");
        return 2;
    }
    Vyx::Fuzz::Start();
    return Vyx::Fuzz::WriteSeeds(argv[1]) ? 0 : 1;
}
