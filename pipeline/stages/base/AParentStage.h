#pragma once

#include <memory>

#include "pipeline/stages/base/IStage.h"
#include "pipeline/stages/base/StageList.h"

namespace Vyx
{
namespace Graphics
{
// A stage that holds child stages ("List of Stages") and makes the children and
// itself share parameter objects: after Attach on the root of a tree every name
// declared in the tree is one object, visible in the root as a shared entry.
class VYX_GRAPHICS_API AParentStage : public IStage, public Objects::NetObjectCountImpl<AParentStage>
{
    VYX_NET_OBJECT_COUNT(AParentStage);

public:
    explicit AParentStage(Devices::AVirtualDevice* device = nullptr);
    ~AParentStage() override;

    VYX_CLASS_IDENTITY(AParentStage, u"Vyx.Gfx.AParentStage", IStage)

    int CurObjectCount() override { return NetObjectCount(); }
    void AttachParameters(bool arguments, Devices::AParameterSet* given,
                          Objects::ListOfPUStrings* exclusions) override;
    void Dump(bool flag, int indent) override;
    // True when any child has its own abort flag set or answers true.
    bool GetIsAborted() const override;
    // Sets the own abort flag of every child, then asks each to pass it on.
    void SetIsAborted(bool b) override;

    // The child list, null before InitializeParameterSets.
    StageList* Children() const { return mChildren.get(); }

protected:
    // Creates the empty child list and publishes it as "List of Stages".
    virtual void InitializeParameterSets();
    // Appends to `names` the names `child` keeps for itself when parameters are
    // shared (arguments when `arguments` is true, else properties).
    virtual void ExcludeFromChild(bool arguments, IStage* child, Objects::ListOfPUStrings& names);
    bool RunChildStage(IStage* child, double time, void* data, bool run)
    {
        return child->RunInternal(time, data, run);
    }

private:
    std::unique_ptr<StageList> mChildren;
};
} // namespace Graphics
} // namespace Vyx
