// The module's global allocation operators, routed to the foundation's
// default allocator. They are hidden: on Linux a global operator exported
// from a shared library would take over the whole process, so these serve
// this module only. The foundation's default allocator serves and frees
// through the process's own global operators, so a block allocated on one
// side of a library boundary may be freed on the other: inline code of the
// companion libraries, of the standard library or of the host frees this
// module's blocks with the global operator delete, and this module frees
// theirs through the foundation, whatever the host does with the global
// operators. Allocation failure is a null result, never an exception.

#include <cstddef>
#include <new>

#include "platform/objects/Memory.h"
#include "platform/objects/model/ObjModel.h"

// The declarations in <new> carry default visibility and a visibility
// attribute cannot override them, so the symbols are marked hidden for the
// assembler directly.
__asm__(".hidden _Znwm\n"
        ".hidden _Znam\n"
        ".hidden _ZdlPv\n"
        ".hidden _ZdaPv\n"
        ".hidden _ZdlPvm\n"
        ".hidden _ZdaPvm\n"
        ".hidden _ZnwmRKSt9nothrow_t\n"
        ".hidden _ZnamRKSt9nothrow_t\n"
        ".hidden _ZdlPvRKSt9nothrow_t\n"
        ".hidden _ZdaPvRKSt9nothrow_t\n");

void* operator new(size_t size)
{
    return ::operator new(size, Vyx::Objects::ObjModel::mDefaultAllocator);
}

void* operator new[](size_t size)
{
    return ::operator new[](size, Vyx::Objects::ObjModel::mDefaultAllocator);
}

void operator delete(void* block) noexcept
{
    Vyx::Objects::VyxDelete(block);
}

void operator delete[](void* block) noexcept
{
    Vyx::Objects::VyxDelete(block);
}

// The sized forms ignore the size.
void operator delete(void* block, size_t) noexcept
{
    ::operator delete(block);
}

void operator delete[](void* block, size_t) noexcept
{
    ::operator delete[](block);
}

// The nothrow forms take the same route, so that code asking for a null
// result explicitly still allocates from the foundation.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return ::operator new(size, Vyx::Objects::ObjModel::mDefaultAllocator);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return ::operator new[](size, Vyx::Objects::ObjModel::mDefaultAllocator);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Vyx::Objects::VyxDelete(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Vyx::Objects::VyxDelete(block);
}
