/*
 * Carries one integer, 0 unless given, that callers reach by interface id and can change at any
 * time.
 */
#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// The priority a node hands to the traversal state, attached under
// "Vyx.Graphics.DepthPriority".
class VYX_GRAPHICS_API DepthPriority : public Objects::IDelete, public Objects::IBaseInterface
{
public:
    DepthPriority() = default;
    explicit DepthPriority(int priority) : mPriority(priority) {}
    DepthPriority(const DepthPriority&) = default;
    DepthPriority& operator=(const DepthPriority&) = default;
    ~DepthPriority() override = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    // Ends in delete this, so the object must have been made with new and must not be touched
    // after the call.
    void Delete() override;

    int Priority() const { return mPriority; }
    void Priority(int value) { mPriority = value; }

private:
    int mPriority = 0;
};
} // namespace Graphics
} // namespace Vyx
