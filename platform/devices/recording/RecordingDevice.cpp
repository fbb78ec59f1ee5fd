/*
 * Stands in for a graphics device by writing the calls it receives down as text lines and draw
 * records, without drawing anything. State, viewport, target, effect and thread calls also go to
 * AVirtualDevice, so its bookkeeping goes on as usual; clears, draws, dispatches, copies and event
 * markers are only recorded. Draws and dispatches read the active effect back through
 * ActiveEffect(), so they depend on the effect calls made before them. The text log and the draw
 * list share one mutex, which lets several threads record at once; their lines then stand in the
 * order in which they took the lock.
 */
#include "platform/devices/recording/RecordingDevice.h"

#include <cstdio>

#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/MultiDrawIndirectInventory.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
std::string Num(float v)
{
    char b[32];
    std::snprintf(b, sizeof(b), "%g", static_cast<double>(v));
    return b;
}

// Reads exactly four floats, so a non-null pointer must have that many behind it. {0, 0, 640, 480}
// gives "0 0 640 480".
std::string Rect(const float* r)
{
    if (!r)
        return "null";
    return Num(r[0]) + " " + Num(r[1]) + " " + Num(r[2]) + " " + Num(r[3]);
}

std::string Colour(const float* c)
{
    return c ? Rect(c) : std::string("null");
}

// A null string becomes a fixed placeholder, so that the line keeps a word in the name's place.
std::string NameOf(Vyx::Objects::UString* s)
{
    return s ? Vyx::OS::Utf16ToUtf8(s->Text()) : std::string("(unnamed)");
}
} // namespace

RecordingDevice::RecordingDevice(const wchar* className, bool multiThreadedTraversal, int width, int height)
    : AVirtualDevice(width, height),
      mClassName(Vyx::Objects::Intern(className ? className : u"RecordingDevice"))
{
    // The capabilities are fixed numbers, since there is no hardware to ask; only the
    // multithreading flag is the caller's choice.
    mCaps.multiThreadedTraversal = multiThreadedTraversal;
    mCaps.simultaneousTargets = 8;
    mCaps.clippingPlaneLimit = 8;
    Caches().Effects().Acquire(Vyx::Objects::Intern(u"Stock_Solid"));
}

// Interned on the first call and kept in a static, so that later calls return the same pointer.
Vyx::Objects::UString* RecordingDevice::Name()
{
    static Vyx::Objects::UString* n = Vyx::Objects::Intern(u"Recording");
    return n;
}

// Takes the lock itself, and std::mutex is not recursive, so callers must not hold mLogLock. A
// failed push_back leaves the earlier lines as they were; the new line is dropped and reported
// instead of the exception reaching the caller.
void RecordingDevice::Record(const std::string& line)
{
    std::lock_guard<std::mutex> guard(mLogLock);
    try
    {
        mLog.push_back(line);
    }
    catch (...)
    {
        Sys::Error("Out of memory: a call is missing from the log.", "RecordingDevice");
    }
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording. Log() and Draws() lock separately: a draw may arrive between the two calls.
std::vector<std::string> RecordingDevice::Log() const
{
    std::lock_guard<std::mutex> guard(mLogLock);
    return mLog;
}

std::vector<RecordingDevice::DrawRecord> RecordingDevice::Draws() const
{
    std::lock_guard<std::mutex> guard(mLogLock);
    return mDraws;
}

// Both lists are emptied under one lock, so nothing can be added between the two clears.
void RecordingDevice::ClearLog()
{
    std::lock_guard<std::mutex> guard(mLogLock);
    mLog.clear();
    mDraws.clear();
}

void RecordingDevice::BeginFrame(void* context)
{
    AVirtualDevice::BeginFrame(context);
    Record("BeginFrame");
}

void RecordingDevice::EndFrame()
{
    AVirtualDevice::EndFrame();
    Record("EndFrame");
}

void RecordingDevice::BeginDraw()
{
    Record("BeginDraw");
}

void RecordingDevice::EndDraw(bool present)
{
    Record(std::string("EndDraw ") + (present ? "1" : "0"));
}

// The line is written whether or not the binding succeeds, and does not show the result. Each
// target appears as width x height:format, an empty slot as "null", for instance "BindTargets 2
// 640x480:3 null depth".
bool RecordingDevice::BindTargets(int count, ATarget* const* targets, ATarget* depthStencil)
{
    const bool ok = AVirtualDevice::BindTargets(count, targets, depthStencil);
    std::string line = "BindTargets " + std::to_string(count);
    // A null array ends the loop at once: the line then has the count but no target entries.
    for (int i = 0; i < count && targets; ++i)
        line += targets[i]
                    ? " " + std::to_string(targets[i]->Width()) + "x" + std::to_string(targets[i]->Height()) +
                          ":" + std::to_string(targets[i]->Format())
                    : " null";
    line += depthStencil ? " depth" : " nodepth";
    Record(line);
    return ok;
}

void RecordingDevice::Viewport(const float* ltrb)
{
    AVirtualDevice::Viewport(ltrb);
    Record("Viewport " + Rect(ltrb));
}

void RecordingDevice::Viewports(int count, const Vyx::Objects::Box3* boxes)
{
    // Recorded before the base call, so any line that call causes comes after this one.
    Record("Viewports " + std::to_string(count));
    AVirtualDevice::Viewports(count, boxes);
}

// Null values are logged as "-". The result goes to the caller only, not into the line.
bool RecordingDevice::ClearUnorderedAccessView(Vyx::Objects::ARefCounted* resource, const int values[4])
{
    const bool cleared = AVirtualDevice::ClearUnorderedAccessView(resource, values);
    Record("ClearUnorderedAccessView " +
           (values ? std::to_string(values[0]) + " " + std::to_string(values[1]) + " " +
                         std::to_string(values[2]) + " " + std::to_string(values[3])
                   : std::string("-")));
    return cleared;
}

void RecordingDevice::Scissor(const float* ltrb)
{
    AVirtualDevice::Scissor(ltrb);
    Record("Scissor " + Rect(ltrb));
}

// A null colour is logged as "null": flags 1, no colour, depth 1 and stencil 0 give "Clear 1 null
// 1 0".
void RecordingDevice::Clear(unsigned flags, const float rgba[4], float depth, int stencil)
{
    Record("Clear " + std::to_string(flags) + " " + Colour(rgba) + " " + Num(depth) + " " +
           std::to_string(stencil));
}

void RecordingDevice::ClearRegion(int x0, int y0, int x1, int y1, unsigned flags, const float rgba[4],
                                  float depth, int stencil)
{
    Record("ClearRegion " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
           std::to_string(y1) + " " + std::to_string(flags) + " " + Colour(rgba) + " " + Num(depth) + " " +
           std::to_string(stencil));
}

// Modes are logged by their numeric value, so renumbering the enumeration changes the log text.
void RecordingDevice::Submit(ESubmitMode mode)
{
    Record("Submit " + std::to_string(mode));
}

void RecordingDevice::PrepareThreadForDrawing()
{
    AVirtualDevice::PrepareThreadForDrawing();
    Record("PrepareThreadForDrawing");
}

void RecordingDevice::ReleaseThread()
{
    AVirtualDevice::ReleaseThread();
    Record("ReleaseThread");
}

void RecordingDevice::TraversalThreadEnded()
{
    Record("TraversalThreadEnded");
}

void RecordingDevice::BeginEvent(const wchar* name)
{
    Record("BeginEvent " + Vyx::OS::Utf16ToUtf8(name ? name : u""));
}

void RecordingDevice::EndEvent()
{
    Record("EndEvent");
}

void RecordingDevice::SetMarker(const wchar* name)
{
    Record("SetMarker " + Vyx::OS::Utf16ToUtf8(name ? name : u""));
}

void RecordingDevice::CommandMode(ECommandMode mode)
{
    Record("CommandMode " + std::to_string(mode));
}

void RecordingDevice::SetBlendState(const ABlendState& state)
{
    AVirtualDevice::SetBlendState(state);
    // Only the first target's blending is written to the line, though the base receives the whole
    // state. Two states that differ only in other targets log alike.
    const ABlendState::Target& t = state.targets[0];
    Record("SetBlendState " + std::string(t.enable ? "on " : "off ") + std::to_string(t.source) + " " +
           std::to_string(t.destination) + " " + std::to_string(t.alphaSource) + " " +
           std::to_string(t.alphaDestination));
}

void RecordingDevice::SetDepthStencilState(const ADepthStencilState& state)
{
    AVirtualDevice::SetDepthStencilState(state);
    Record("SetDepthStencilState " + std::string(state.depthEnable ? "test " : "notest ") +
           (state.depthWrite ? "write " : "nowrite ") + std::to_string(state.depthFunction));
}

void RecordingDevice::SetRasterizerState(const ARasterizerState& state)
{
    AVirtualDevice::SetRasterizerState(state);
    // The last word appears only when scissoring is on; there is no word for off.
    Record("SetRasterizerState cull " + std::to_string(state.cullMode) + " fill " +
           std::to_string(state.fillMode) + (state.scissorEnable ? " scissor" : ""));
}

void RecordingDevice::PushBlendState()
{
    AVirtualDevice::PushBlendState();
    Record("PushBlendState");
}

// The line names the call only, not the state that comes back into force.
void RecordingDevice::PopBlendState()
{
    AVirtualDevice::PopBlendState();
    Record("PopBlendState");
}

void RecordingDevice::PushDepthStencilState()
{
    AVirtualDevice::PushDepthStencilState();
    Record("PushDepthStencilState");
}

void RecordingDevice::PopDepthStencilState()
{
    AVirtualDevice::PopDepthStencilState();
    Record("PopDepthStencilState");
}

void RecordingDevice::PushRasterizerState()
{
    AVirtualDevice::PushRasterizerState();
    Record("PushRasterizerState");
}

void RecordingDevice::PopRasterizerState()
{
    AVirtualDevice::PopRasterizerState();
    Record("PopRasterizerState");
}

int RecordingDevice::BeginEffect(ADrawContext& context, const EffectInstance& instance)
{
    // The base call comes first because the line includes the pass count it returns.
    const int passes = AVirtualDevice::BeginEffect(context, instance);
    Record("BeginEffect " + NameOf(instance.Effect() ? instance.Effect()->Name() : nullptr) + " " +
           std::to_string(passes));
    return passes;
}

bool RecordingDevice::BeginPass(ADrawContext& context, const EffectInstance& instance, int pass)
{
    const bool ok = AVirtualDevice::BeginPass(context, instance, pass);
    Record("BeginPass " + std::to_string(pass));
    return ok;
}

void RecordingDevice::EndEffect()
{
    AVirtualDevice::EndEffect();
    Record("EndEffect");
}

// The call is logged even when it is refused. It succeeds only with an active effect and three
// positive sizes: 4, 0, 1 logs "Dispatch 4 0 1" and returns false.
bool RecordingDevice::Dispatch(int x, int y, int z)
{
    Record("Dispatch " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    return ActiveEffect() != nullptr && x > 0 && y > 0 && z > 0;
}

void RecordingDevice::PostDispatchReset(int flags)
{
    Record("PostDispatchReset " + std::to_string(flags));
}

// Works as Record does, but for the draw list: it takes the lock itself, and a draw that cannot be
// stored is reported and dropped.
void RecordingDevice::RecordDraw(const DrawRecord& draw)
{
    std::lock_guard<std::mutex> guard(mLogLock);
    try
    {
        mDraws.push_back(draw);
    }
    catch (...)
    {
        Sys::Error("Out of memory: a draw is missing from the record.", "RecordingDevice");
    }
}

void RecordingDevice::DrawMesh(ADrawContext&, Vyx::Objects::EPrimitiveType primitiveType,
                               AVertexBuffer* vertices, AIndexBuffer* indices, AVertexBuffer* instances)
{
    DrawRecord draw;
    draw.thread = std::this_thread::get_id();
    draw.effect = ActiveEffect();
    draw.instance = ActiveInstance();
    // Bits outside the mask are removed, so both the record and the line hold the bare primitive
    // type.
    draw.primitiveType = primitiveType & Vyx::Objects::kPrimitiveTypeMask;
    draw.vertexCount = vertices ? vertices->VertexCount() : 0;
    draw.indexCount = indices ? indices->ElementCount() : 0;
    draw.instanceCount = instances ? instances->VertexCount() : 0;
    // The record and the line are added under separate locks. With several threads drawing, the
    // n-th record need not belong to the n-th draw line; the thread id in the record tells the
    // draws apart.
    RecordDraw(draw);
    // The " x" part depends on the instance buffer, not on its count: an empty buffer logs " x0",
    // no buffer logs nothing, while the record holds 0 for both.
    Record("DrawMesh " + std::to_string(draw.primitiveType) + " " + std::to_string(draw.vertexCount) + " " +
           std::to_string(draw.indexCount) +
           (instances ? " x" + std::to_string(draw.instanceCount) : std::string()));
}

void RecordingDevice::DrawMeshIndirect(ADrawContext&, Vyx::Objects::EPrimitiveType primitiveType,
                                       AVertexBuffer* vertices, AIndexBuffer* indices,
                                       AVertexBuffer* instances, const AMultiDrawIndirectInventory& draws)
{
    DrawRecord draw;
    draw.thread = std::this_thread::get_id();
    draw.effect = ActiveEffect();
    draw.instance = ActiveInstance();
    draw.primitiveType = primitiveType & Vyx::Objects::kPrimitiveTypeMask;
    draw.vertexCount = vertices ? vertices->VertexCount() : 0;
    draw.indexCount = indices ? indices->ElementCount() : 0;
    draw.instanceCount = instances ? instances->VertexCount() : 0;
    draw.indirectDrawCount = draws.Count();
    RecordDraw(draw);
    // The instance count is kept in the record only; the number after "draws" is the inventory's
    // count of indirect draws.
    Record("DrawMeshIndirect " + std::to_string(draw.primitiveType) + " " + std::to_string(draw.vertexCount) +
           " " + std::to_string(draw.indexCount) + " draws " + std::to_string(draw.indirectDrawCount));
}

// The destination buffer is left untouched, and a null target is logged with format 0.
bool RecordingDevice::ReadPixels(ATarget* target, int x, int y, int width, int height, void*, size_t)
{
    Record("ReadPixels " + std::to_string(target ? target->Format() : 0) + " " + std::to_string(x) + " " +
           std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height));
    // Nothing is drawn, so there are no pixels to read.
    return false;
}

bool RecordingDevice::CopyTarget(ATarget* source, ATarget* destination)
{
    Record(std::string("CopyTarget ") + (source ? "target" : "null") + " " +
           (destination ? "target" : "null"));
    // No pixels are copied; the result only tells whether both targets were given.
    return source && destination;
}

bool RecordingDevice::CopyRegion(ATarget* source, const int min[2], const int max[2], ATarget* destination,
                                 const int destinationMin[2])
{
    // The three arrays are read to build the line, so a call lacking one returns before anything
    // is logged. A null source or destination is still logged, and then gives false.
    if (!min || !max || !destinationMin)
        return false;
    Record("CopyRegion " + std::to_string(min[0]) + " " + std::to_string(min[1]) + " " +
           std::to_string(max[0]) + " " + std::to_string(max[1]) + " to " +
           std::to_string(destinationMin[0]) + " " + std::to_string(destinationMin[1]));
    return source && destination;
}

} // namespace Vyx::Devices
