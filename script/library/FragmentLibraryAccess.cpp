/*
 * Keeps the installed library access in one process-wide atomic pointer.
 */
#include "script/library/FragmentLibraryAccess.h"

#include <atomic>

namespace Vyx
{
namespace Graphics
{
namespace
{
// Only the pointer is kept, so the table must outlive its installation.
std::atomic<const FragmentLibraryAccess*> gAccess{nullptr};
} // namespace

const FragmentLibraryAccess* FragmentLibrary()
{
    return gAccess.load();
}

void FragmentLibrary(const FragmentLibraryAccess* access)
{
    gAccess.store(access);
}
} // namespace Graphics
} // namespace Vyx
