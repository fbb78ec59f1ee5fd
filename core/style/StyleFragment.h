#pragma once

#include <cstdint>
#include <vector>

#include "core/style/StyleGraphContext.h"
#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Symbols
{
struct SE_LineStroke;
}
namespace Vyx::Devices
{
class EffectInstance;
class FragmentGraph;
class OutParameter;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
class CacheContainer;

// The base of every step of line stylization. Its two ports carry lists of
// cache ids only: the data lives in the node's cache of realized data, keyed
// by (data type, cache id, LOD, style LOD). A run decides whether this
// fragment's output for the node, LOD and style variant is cached already
// and, if not, opens the output entry and hands every cached item of every
// input cache id to ProcessAttribute.
class VYX_GRAPHICS_API StyleFragment : public Devices::AProcFragment
{
public:
    static constexpr int kStyleFragmentType = 20;

    StyleFragment();
    StyleFragment(const StyleFragment& other);
    StyleFragment& operator=(const StyleFragment& other);
    ~StyleFragment() override = default;

    static Objects::UString* InterfaceID();
    static Objects::UString* InputCacheID();
    static Objects::UString* OutputCacheID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }
    Objects::UString* SuperClass() override { return InterfaceID(); }
    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // The context is a StyleGraphContext.
    bool Run(void* context) override;

    // True drops this fragment's cached output and everything downstream at
    // every run.
    virtual bool ForceRegenerate() { return false; }
    // Bits this fragment adds to the style LOD, and their value.
    virtual int GetStyleLODbitCount() { return 0; }
    virtual unsigned GetStyleLOD(StyleGraphContext&) { return 0; }
    // Called once per run before the cache test.
    virtual void LineProcessed(StyleGraphContext&) {}
    // First call of every run.
    virtual void ProcessGraphicsScheme(StyleGraphContext&) {}
    virtual bool IsViewDependent() = 0;

    // This fragment's output ids and those of every fragment downstream.
    const std::vector<Objects::UString*>& GetDependentCacheIDs() const { return mDependent; }
    // Prepares a finished graph: every fragment's output ids become
    // "<fragment name>.<id>" and the dependent lists are filled. False for a
    // graph without a style result fragment or holding another fragment;
    // true at once for a graph prepared before.
    static bool BuildCacheDependency(Devices::FragmentGraph* graph);

    // The interned "StyleFragment" answer of a fragment, or null.
    static StyleFragment* Of(Objects::ARefCounted* object);

protected:
    virtual bool RunInternal(StyleGraphContext& context);
    // One cached input item: add the result (or the item) to `output`;
    // false aborts the run.
    virtual bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item,
                                  CacheContainer& output) = 0;
    void AccumulateDependentOutput(const std::vector<Objects::UString*>* downstream);
    // Marks on the traversal's selection state, when there is one, that the
    // node's lines were stylized and carry line-index mappings (its flag
    // 0x10), for line picking.
    static void MarkLineIndices(StyleGraphContext& context);
    // A solid effect instance of the stroke's colour; null for no stroke.
    Devices::EffectInstance* AcquireEffectInst(Devices::ADrawContext& context, Symbols::SE_LineStroke* stroke);
    // (red, green, blue, alpha) of a packed ARGB colour, each / 255.
    static void ConvertColor(uint32_t color, vec4<float>& out);

    // For the constructors of concrete fragments: name and internal name,
    // element 0 of a port's list, the output's persistence.
    void NameAs(const char16_t* className);
    void FirstInputCacheID(Objects::UString* id);
    void FirstOutputCacheID(Objects::UString* id);
    void OutputPersistent(bool persistent);
    Devices::OutParameter* CacheOutput() const;

private:
    std::vector<Objects::UString*> mDependent;
    // Set while the dependency walk is upstream of this fragment, so that a
    // cycle in a stored graph ends the walk instead of recursing for ever.
    bool mAccumulating = false;
};
} // namespace Vyx::Graphics
