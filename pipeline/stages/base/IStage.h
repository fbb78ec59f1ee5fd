#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/devices/SharedParameterSet.h"
#include "platform/objects/containers/Lists.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// One named, parameterised unit of rendering work on a virtual device. A host
// builds a tree of stages, initializes it, sets argument values and runs the
// root once per frame. The arguments are inputs set by the host or a parent;
// the properties are outputs and descriptive values ("Stage Name", the targets
// used, result lists).
class VYX_GRAPHICS_API IStage : public Objects::ARefCounted
{
public:
    // A null device means the first device of Sys::VirtualDevices().
    explicit IStage(Devices::AVirtualDevice* device = nullptr);
    ~IStage() override;
    // Stages own resources (pipelines, children, contexts) that must stay with
    // one owner: they are not copied.
    IStage(const IStage&) = delete;
    IStage& operator=(const IStage&) = delete;

    VYX_CLASS_IDENTITY(IStage, u"Vyx.Gfx.IStage", Objects::ARefCounted)

    // The number of live objects of the stage's counted class.
    virtual int CurObjectCount() = 0;
    // The stage's work; false tells a parent series to stop. With `run` false a
    // drawing stage binds its targets and reads its arguments without drawing.
    virtual bool RunInternal(double time, void* data, bool run) = 0;
    // Declares the parameters and creates the resources; with `attach` true it
    // ends with Attach(null, null, null, null).
    virtual bool Initialize(bool attach) = 0;
    virtual void Attach(Devices::AParameterSet* arguments, Objects::ListOfPUStrings* argumentExclusions,
                        Devices::AParameterSet* properties, Objects::ListOfPUStrings* propertyExclusions);
    // Adopts from `given` every parameter this stage declares under the same
    // name (except the excluded names): the stage then reads the given object.
    virtual void AttachParameters(bool arguments, Devices::AParameterSet* given,
                                  Objects::ListOfPUStrings* exclusions);
    virtual Devices::ASharedParameterSet& Arguments() { return mArguments; }
    virtual Devices::ASharedParameterSet& Properties() { return mProperties; }
    // Drops the objects the two parameter sets hold.
    virtual void DisposeResource();
    virtual void MultiThreaded(bool on) { mMultiThreaded = on; }
    virtual bool MultiThreaded() { return mMultiThreaded; }
    virtual void EnableOccurrencePath(bool on) { mEnableOccurrencePath = on; }
    virtual bool EnableOccurrencePath() { return mEnableOccurrencePath; }
    // Writes the stage's name, its argument and property names and its agent
    // pipeline to the debug output, each line prefixed by `indent` × 4 spaces.
    virtual void Dump(bool flag, int indent);
    virtual vec2<int> MarginSize(const vec2<int>& size);
    virtual bool GetIsAborted() const { return mAborted; }
    virtual void SetIsAborted(bool b) { mAborted = b; }

    // RunInternal(time, data, true); afterwards no argument is dirty, whatever
    // the result.
    bool Run(double time, void* data);
    bool IsAborted() const { return mAborted || GetIsAborted(); }
    void IsAborted(bool b)
    {
        mAborted = b;
        SetIsAborted(b);
    }
    // The text of the property "Stage Name", or null.
    const wchar* GetStageName();
    // The argument of that name; null, with an error naming the name and the
    // stage, when the stage declares none (a misspelt name, say).
    Devices::AParameter* Argument(const wchar* name);
    // Reports an error about the stage's argument `name`: the context names
    // the argument and the stage.
    void ArgumentError(const wchar* message, const wchar* name);
    Devices::AVirtualDevice* Device() const { return mDevice.Get(); }

    static int RequiredFeatureLevel() { return 5; }

    // Dump lines are built in buffers of this many characters; longer lines
    // are cut and still end with a line break.
    static constexpr int kDumpLineCapacity = 1000;

protected:
    void ClearDirtyFlags() { mArguments.ClearDirtyFlags(); }
    // The own abort flag of another stage, for parents that reach their children.
    static bool OwnAborted(const IStage& stage) { return stage.mAborted; }
    static void OwnAborted(IStage& stage, bool b) { stage.mAborted = b; }
    // Writes one dump line: the indent, then `format` with one text argument.
    static void DumpLine(int indent, const wchar* format, const wchar* text = nullptr);
    // Adds a new parameter of `type` named `name` to `set`; null when out of memory.
    static Devices::AParameter* Declare(Devices::AParameterSet& set, Objects::UString* name, int type);

private:
    Devices::ASharedParameterSet mArguments;
    Devices::ASharedParameterSet mProperties;
    bool mMultiThreaded = false;
    bool mAborted = false;
    bool mEnableOccurrencePath = true;
    Objects::AutoPtr<Devices::AVirtualDevice> mDevice;
};
} // namespace Graphics
} // namespace Vyx
