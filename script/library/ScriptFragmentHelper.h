#pragma once

#include "foundation/Export.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/os/OS.h"
#include "script/library/graphs/GraphBuildEnums.h"

namespace Vyx
{
namespace Objects
{
class UString;
}
namespace Devices
{
class AFragment;
class AVirtualDevice;
class InParameter;
class OutParameter;
} // namespace Devices
namespace Graphics
{
class FragmentManager;
}
namespace Utilities
{
class GraphBuildState;

// The library-wide way to obtain a new fragment by name, and the builders of
// rendering graphs: a host fills a GraphBuildState, MakeRenderingGraph gives
// a frame graph of named effect fragments (background, beauty pass, ambient
// occlusion, fill, line, stroke and image post-processing), and
// SetStyleParameters tunes its passes to a rendering style.
//
// Every fragment a builder acquires is new (no reference held yet); what a
// builder returns is the head of the chain it built, through which the
// caller reaches the rest, and a graph holds a reference to each fragment it
// takes in. Stages are chained by connecting the previous head's output 0 to
// the new stage's input "final"; finished stages are wrapped into graphs
// named "VYX_SFH_...". A stage whose fragment cannot be acquired, or lacks a
// port the builder sets or connects, is left out (with a Sys::Warning naming
// the fragment and the port); the builders that give a fragment of their own
// then give null.
//
// The builders may run on several threads at once when each uses its own
// build state (they write its internalState.colorSpace).
class VYX_GRAPHICS_API ScriptFragmentHelper
{
public:
    ScriptFragmentHelper() = delete;

    // The eleven rendering styles of SetStyleParameters, by number.
    enum ERenderingStyle : int
    {
        eFirstRenderingStyle = 0,
        eLastRenderingStyle = 10,
    };

    // A clone of the class factory's prototype of that name when there is
    // one (the library is then not opened); otherwise the fragment of that
    // name from the default fragment library, through the process-wide
    // manager made on first use. New, with no reference held yet; null when
    // neither has it.
    static Devices::AFragment* AcquireFragment(Objects::UString* name);
    // Destroys the process-wide fragment-library manager, if there is one (a
    // later AcquireFragment makes a new one). Library shut-down calls it.
    static void Shutdown();

    // The whole graph of a build state (its colour space reset to 0 first):
    // background and beauty wrapped as "VYX_SFH_Beauty", ambient occlusion,
    // then the non-photorealistic chain. Null when the state asks for
    // nothing to draw.
    static Devices::AFragment* MakeRenderingGraph(GraphBuildState* state);
    // The ambient-occlusion stage and the non-photorealistic chain behind a
    // head of the caller's, with the caller's normal-pass slot.
    static Devices::AFragment* AppendEffectsGraph(GraphBuildState* state, Devices::AFragment* head,
                                                  Devices::AFragment** normalPass);

    // The clear fragment and the background of the state's bit field, or null.
    static Devices::AFragment* CreateBackgroundGraph(GraphBuildState* state);
    // The beauty fragment of the state's fill mode chained behind the head,
    // or the head unchanged.
    static Devices::AFragment* AppendBeautyGraph(GraphBuildState* state, Devices::AFragment* head);
    // The ambient-occlusion stage of the state behind the head, or the head.
    static Devices::AFragment* AppendSSAOGraph(GraphBuildState* state, Devices::AFragment* head);
    // A standalone ambient-occlusion graph that the device can run (one
    // reference held by the result), or null.
    static Objects::ReturnPtr<Devices::AFragment> BuildAmbientOcclusionGraph(Devices::AVirtualDevice& device,
                                                                             EAmbientOcclusionType type,
                                                                             ENormalDepthAutoBuildMethod method,
                                                                             Objects::EFormat depthFormat);

    // The non-photorealistic chain: fill post-processing, lines, strokes and
    // image processing, wrapped as "VYX_SFH_BeautyAndNPR" with the keyword
    // "SceneDraw". The passes that need normals, depth or ids share the one
    // normal pass held in the slot (made there on first need).
    static Devices::AFragment* AppendNPRGraph(GraphBuildState* state, Devices::AFragment* beauty,
                                              Devices::AFragment** normalPass);
    static Devices::AFragment* AppendBeautyPostProcessGraph(GraphBuildState* state, Devices::AFragment* head,
                                                            Devices::AFragment** normalPass);
    static Devices::AFragment* MakeImageLineAndMergeGraph(GraphBuildState* state, Devices::AFragment* fill,
                                                          Devices::AFragment** normalPass);
    static Devices::AFragment* AppendStrokeGraph(GraphBuildState* state, Devices::AFragment* head);
    static Devices::AFragment* AppendImageProcessGraph(GraphBuildState* state, Devices::AFragment* head);

    // Sets the style's values on the fragment's inputs of the style table's
    // names; the number of counted inputs the fragment lacks, or -1 (nothing
    // touched) for a style outside 0 to 10.
    static int SetStyleParameters(Devices::AFragment* fragment, ERenderingStyle style);

    // The fragment's input of that name, or null (the flag is not used).
    static Devices::InParameter* SetInParameter(Devices::AFragment* fragment, Objects::UString* name, bool);
    static Devices::InParameter* SetInParameter(Devices::AFragment* fragment, const wchar* name, bool);
    // Marks the fragment's input "final" not sharable and detaches its
    // target; nothing for a fragment without one.
    static void SetFinalToNULL(Devices::AFragment* fragment);
    // A new graph named `name` over the fragment's output 0 and, where the
    // fragment has them, "outnormal", "outdepth" and "outid"; null for no
    // fragment.
    static Devices::AFragment* FragmentToFragmentGraph(Devices::AFragment* fragment, Objects::UString* name);

protected:
    // Makes the process-wide fragment-library manager when there is none.
    static void InitializeFragmentManager();
    // The shared "NPR_NormalDepthIDPass": a new one for a null slot, else the
    // slot's (acquired into it on first use).
    static Devices::AFragment* GetNormalPass(Devices::AFragment** slot);

    // The process-wide fragment-library manager (null until the first name
    // the class factory does not know).
    static Objects::Atomic<Graphics::FragmentManager*> mFragmentMgr;

private:
    static Devices::AFragment* BuildSSAODynamicGraph(Objects::UString* passName, bool doubleSided);
    static Devices::AFragment* MakeAntiAliasingGraph(EAntiAliasingAlgorithm algorithm,
                                                     Devices::OutParameter* source);
};
} // namespace Utilities
} // namespace Vyx
