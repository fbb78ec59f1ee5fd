#pragma once

#include "platform/os/CriticalSection.h"

namespace Vyx
{
namespace Graphics
{
// A scoped hold on a critical section (or baton). It records the section when
// its owner enters it; the owner leaves it on the normal path through Leave,
// which clears the record, so that the destructor (run when an exception
// passes) leaves the section only when it is still held.
class CriticalSectionLock
{
public:
    CriticalSectionLock() = default;
    explicit CriticalSectionLock(CRITICAL_SECTION* section) { Enter(section); }
    ~CriticalSectionLock() { Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

    void Enter(CRITICAL_SECTION* section)
    {
        if (!section || mSection)
            return;
        EnterCriticalSection(section);
        mSection = section;
    }
    void Leave()
    {
        CRITICAL_SECTION* section = mSection;
        mSection = nullptr;
        if (section)
            LeaveCriticalSection(section);
    }
    // Forgets the section without leaving it (its owner has left it).
    void Clear() { mSection = nullptr; }
    CRITICAL_SECTION* Section() const { return mSection; }

private:
    CRITICAL_SECTION* mSection = nullptr;
};
} // namespace Graphics
} // namespace Vyx
