/*
 * Runs one step of a style graph: attributes are read from the caches of an AttributeLODList named
 * by the input ids, and ProcessAttribute is given each one together with the cache named by the
 * first output id. Caches are looked up by data type, id, level of detail and a style key that
 * travels from fragment to fragment in the traversal state. Run leads to RunInternal, which skips
 * the work when a valid cache is already there. BuildCacheDependency prepares a graph by prefixing
 * output ids with fragment names, then walks upstream from the graph's outputs so that fragments
 * collect their own ids and those of the fragments they feed.
 */
#include "core/style/StyleFragment.h"

#include <algorithm>

#include "core/nodes/AttributeLODList.h"
#include "core/states/TraversalState.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "platform/stylization/SE_LineStroke.h"

namespace Vyx::Graphics
{
namespace
{

using Objects::UString;

// Input and output start with the same ids. Entry 0 is the one RunInternal writes under and the
// one FirstInputCacheID and FirstOutputCacheID replace.
std::vector<UString*> DefaultCacheIDs()
{
    return {AttributeLODList::UnstylizedID(), AttributeLODList::AttachedDataID()};
}

// GetInterface answers with an untyped pointer, so the cast has to name the very type whose id was
// asked for. Null for a missing parameter or one that is no output.
Devices::OutParameter* AsOutput(Devices::AParameter* p)
{
    return p ? static_cast<Devices::OutParameter*>(p->GetInterface(Devices::OutParameter::InterfaceID()))
             : nullptr;
}

Devices::InParameter* AsInput(Devices::AParameter* p)
{
    return p ? static_cast<Devices::InParameter*>(p->GetInterface(Devices::InParameter::InterfaceID()))
             : nullptr;
}

// Compares pointers, not text; this works for interned ids, where equal names are one object.
void AddUnique(std::vector<UString*>& list, UString* id)
{
    if (std::find(list.begin(), list.end(), id) == list.end())
        list.push_back(id);
}

// Ids after the first stay: on the default array the unstylized id is replaced and the
// attached-data id kept. The array is edited as a copy and has to be set again to take effect.
void ReplaceFirst(Devices::AParameter* p, UString* id)
{
    if (!p)
        return;
    std::vector<UString*> ids = p->AsUStringArray();
    if (ids.empty())
        ids.push_back(id);
    else
        ids[0] = id;
    p->AsUStringArray(ids);
}
} // namespace

StyleFragment::StyleFragment() : AProcFragment(eCreatedInCode)
{
    AFragment::Name(InterfaceID());
    FragmentType(kStyleFragmentType);
    Objects::AutoPtr<Devices::InParameter> in =
        new Devices::InParameter(this, InputCacheID(), Devices::AParameter::eStringArray);
    in->AsUStringArray(DefaultCacheIDs());
    Inputs().Add(in.Get());
    Objects::AutoPtr<Devices::OutParameter> out =
        new Devices::OutParameter(this, OutputCacheID(), Devices::AParameter::eStringArray);
    out->AsUStringArray(DefaultCacheIDs());
    Outputs().Add(out.Get());
}

// Taking over mDependent makes BuildCacheDependency regard the copy of a prepared result fragment
// as prepared too, so ids are not prefixed a second time.
StyleFragment::StyleFragment(const StyleFragment& other) : AProcFragment(other), mDependent(other.mDependent)
{
    if (Devices::OutParameter* mine = CacheOutput())
        if (Devices::OutParameter* theirs = other.CacheOutput())
            mine->IsPersistent(theirs->IsPersistent());
}

StyleFragment& StyleFragment::operator=(const StyleFragment& other)
{
    if (this != &other)
    {
        AProcFragment::operator=(other);
        mDependent = other.mDependent;
    }
    return *this;
}

UString* StyleFragment::InterfaceID()
{
    static UString* const id = Objects::Intern(u"StyleFragment");
    return id;
}

UString* StyleFragment::InputCacheID()
{
    static UString* const id = Objects::Intern(u"inputCacheID");
    return id;
}

UString* StyleFragment::OutputCacheID()
{
    static UString* const id = Objects::Intern(u"outputCacheID");
    return id;
}

void* StyleFragment::GetInterface(UString* id)
{
    if (id == InterfaceID())
        return this;
    return AProcFragment::GetInterface(id);
}

StyleFragment* StyleFragment::Of(Objects::ARefCounted* object)
{
    return object ? static_cast<StyleFragment*>(object->GetInterface(InterfaceID())) : nullptr;
}

// The name is also the prefix BuildCacheDependency puts before the output ids, so it has to be set
// before that runs.
void StyleFragment::NameAs(const char16_t* className)
{
    UString* name = Objects::Intern(className);
    AFragment::Name(name);
    InternalName(name);
}

void StyleFragment::FirstInputCacheID(UString* id)
{
    ReplaceFirst(Input(InputCacheID()), id);
}

void StyleFragment::FirstOutputCacheID(UString* id)
{
    ReplaceFirst(Output(OutputCacheID()), id);
}

Devices::OutParameter* StyleFragment::CacheOutput() const
{
    return AsOutput(Output(OutputCacheID()));
}

void StyleFragment::OutputPersistent(bool persistent)
{
    if (Devices::OutParameter* out = CacheOutput())
        out->IsPersistent(persistent);
}

// Adds the flag to those already set. Does nothing without a traversal state or when no active
// selection state is attached to it.
void StyleFragment::MarkLineIndices(StyleGraphContext& context)
{
    if (context.traversalState)
        if (Devices::NodeState* selection = context.traversalState->SelectionState())
            selection->Flags(uint8_t(selection->Flags() | Devices::NodeState::kLineIndices));
}

// The pointer has to be a StyleGraphContext; only null is told apart here.
bool StyleFragment::Run(void* context)
{
    return context && RunInternal(*static_cast<StyleGraphContext*>(context));
}

// False for a missing output id, list or traversal state, for an aborted draw context and when
// ProcessAttribute fails. An input cache that is not found is passed over and does not count as a
// failure.
bool StyleFragment::RunInternal(StyleGraphContext& context)
{
    ProcessGraphicsScheme(context);
    Devices::AParameter* inputParameter = EffectiveInput(InputCacheID());
    Devices::AParameter* outputParameter = Output(OutputCacheID());
    if (!outputParameter || outputParameter->AsUStringArray().empty() || !context.attributeLODList ||
        !context.traversalState)
        return false;
    const std::vector<UString*> inputs =
        inputParameter ? inputParameter->AsUStringArray() : std::vector<UString*>();
    AttributeLODList& list = *context.attributeLODList;
    TraversalState& state = *context.traversalState;
    UString* dataType = state.InputType();
    UString* outputID = outputParameter->AsUStringArray()[0];

    // Called ahead of the validity test, so it also runs when a cached result is reused.
    LineProcessed(context);

    // Kept apart from the new key, because the inputs were filed before this fragment added its
    // bits and are looked up under the old one.
    const unsigned incoming = state.StyleLOD();
    unsigned key = incoming;
    if (const int bits = GetStyleLODbitCount(); bits != 0)
    {
        // The style level has to fit into `bits`. From an incoming key of 1 with 2 bits, level 3
        // gives (1 << 2) | 3 = 7 and level 0 gives 4, so the leading 1 keeps even level 0 distinct
        // from the incoming key. The state gets the key before the validity test, since the next
        // fragment run on it takes this as its incoming key even when this one returns early.
        key = (incoming << bits) | GetStyleLOD(context);
        state.StyleLOD(key);
    }

    // A forced run goes on to rebuild without asking whether a valid cache exists.
    if (ForceRegenerate())
        list.InvalidateStyleFragment(this);
    else if (list.IsValid(dataType, outputID, context.lod, key))
        return true;

    CacheContainer output;
    list.AddCacheContainer(output, dataType, outputID, context.lod, key);
    Devices::OutParameter* first = AsOutput(OutputCount() > 0 ? Output(0) : nullptr);
    // Temporary unless the first output is marked persistent. The inputs below can still turn it
    // temporary, but not the other way round.
    output.IsTemporary(!(first && first->IsPersistent()));
    if (inputs.empty())
        return true;

    for (UString* id : inputs)
    {
        CacheContainer input;
        if (!list.GetCacheContainer(input, dataType, id, output.LOD(), incoming))
            continue;
        // A result derived from temporary data is temporary as well: one such input is enough,
        // whatever the output's own setting.
        if (input.IsTemporary())
            output.IsTemporary(true);
        const int count = input.Count();
        for (int i = 0; i < count; ++i)
        {
            // Asked before each attribute, so that a long run stops soon after an abort.
            if (context.drawContext && context.drawContext->GetIsAborted())
                return false;
            if (!ProcessAttribute(context, input[i], output))
                return false;
        }
    }
    return true;
}

// False without a graph, or when its result fragment or one of its other fragments is not a
// StyleFragment.
bool StyleFragment::BuildCacheDependency(Devices::FragmentGraph* graph)
{
    if (!graph)
        return false;
    StyleFragment* result = Of(graph->ResultFragment());
    if (!result)
        return false;
    // A filled list marks the graph as prepared. Without this test a second call would prefix
    // again and turn "Hatch.lines" into "Hatch.Hatch.lines".
    if (!result->mDependent.empty())
        return true;
    for (int i = 0; i < graph->FragmentCount(); ++i)
    {
        StyleFragment* f = Of(graph->Fragment(i));
        if (!f)
            return false;
        Devices::AParameter* out = f->Output(OutputCacheID());
        if (!out)
            continue;
        std::vector<UString*> ids = out->AsUStringArray();
        // Fragments start out with the same default ids; the name in front keeps differently named
        // ones from writing to the same cache.
        const std::u16string prefix = std::u16string(f->Name() ? f->Name()->Text() : u"") + u".";
        for (UString*& id : ids)
            id = Objects::Intern((prefix + (id ? id->Text() : u"")).c_str());
        out->AsUStringArray(ids);
    }
    // Done after the renaming loop has finished, because the lists have to collect the final ids.
    for (int i = 0; i < graph->OutputCount(); ++i)
    {
        auto* out =
            static_cast<Devices::AFragmentParameter*>(graph->Output(i)->GetInterface(Devices::AFragmentParameter::InterfaceID()));
        if (StyleFragment* owner = out ? Of(out->Parent()) : nullptr)
            owner->AccumulateDependentOutput(nullptr);
    }
    return true;
}

// If A feeds B and B is a graph output, B first collects "B.x" and passes its list on, so that A
// ends up with "B.x" and "A.x".
void StyleFragment::AccumulateDependentOutput(const std::vector<UString*>* downstream)
{
    mAccumulating = true;
    if (downstream)
        for (UString* id : *downstream)
            AddUnique(mDependent, id);
    if (Devices::AParameter* out = Output(OutputCacheID()))
        for (UString* id : out->AsUStringArray())
            AddUnique(mDependent, id);
    for (int i = 0; i < InputCount(); ++i)
    {
        Devices::InParameter* in = AsInput(Input(i));
        Devices::OutParameter* source = in ? in->Connection() : nullptr;
        if (StyleFragment* upstream = source ? Of(source->Parent()) : nullptr)
            if (!upstream->mAccumulating)
                upstream->AccumulateDependentOutput(&mDependent);
    }
    mAccumulating = false;
}

// Null without a stroke or when the effect or its instance cannot be had; callers have to check.
Devices::EffectInstance* StyleFragment::AcquireEffectInst(Devices::ADrawContext& context,
                                                          Symbols::SE_LineStroke* stroke)
{
    if (!stroke)
        return nullptr;
    Devices::ARenderEffect* effect = Devices::AcquireEffect(context.VirtualDevice(), Objects::Intern(u"Stock_Solid"));
    if (!effect)
        return nullptr;
    Devices::EffectInstance* instance = effect->NewInstance();
    if (!instance)
        return nullptr;
    // An instance that does not answer the solid interface is returned without the stroke's
    // colour.
    if (auto* solid = static_cast<Devices::SolidEffectInstance*>(
            instance->GetInterface(Devices::SolidEffectInstance::InterfaceID())))
    {
        vec4<float> c;
        ConvertColor(stroke->color, c);
        solid->Color(vec3<float>{c.x, c.y, c.z});
        solid->Opacity(c.w);
    }
    return instance;
}

// Alpha sits in the top byte, then red, green and blue. 0x80FF4000 gives red 1.0, green 64/255 =
// 0.251, blue 0 and alpha 128/255 = 0.502, which AcquireEffectInst uses as the opacity.
void StyleFragment::ConvertColor(uint32_t color, vec4<float>& out)
{
    out = vec4<float>{float((color >> 16) & 0xff) / 255.0f, float((color >> 8) & 0xff) / 255.0f,
                      float(color & 0xff) / 255.0f, float((color >> 24) & 0xff) / 255.0f};
}
} // namespace Vyx::Graphics
