/*
 * Renders a fragment graph one tile at a time and assembles the result on the CPU side of the
 * image handler. Initialize builds the tile layout and the target image in locals and moves them
 * into the members only once nothing can fail any more. Run then walks the stored iterator, draws
 * each tile through the interpreter, reads it back and copies its interior into the final image.
 * Two flags carry the state between calls: mInitialized admits Run, and mDone both stops a second
 * drawing and releases the image to callers.
 */
#include "utilities/tiling/FragmentTileRender.h"

#include <cmath>
#include <new>
#include <utility>

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/TileIterator.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/ImageHandler.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace
{
Objects::UString* Named(const wchar* text)
{
    return Objects::Intern(text);
}
// The function-local static interns the text on the first call only; later calls return the same
// pointer. The other two name functions work alike.
Objects::UString* TileMarginName()
{
    static Objects::UString* const name = Named(u"TileMargin");
    return name;
}
Objects::UString* CameraFullName()
{
    static Objects::UString* const name = Named(u"cameraFull");
    return name;
}
Objects::UString* MaxTileSizeName()
{
    static Objects::UString* const name = Named(u"maxTileSize");
    return name;
}
} // namespace

// A failed allocation leaves the iterator null instead of throwing, and Initialize then refuses.
// This first iterator is never laid out: a successful Initialize puts its own in its place.
FragmentTileRender::FragmentTileRender(Devices::AVirtualDevice& device)
    : mTileIterator(new (std::nothrow) Devices::UniformTileIterator(&device)), mDevice(&device)
{
}

FragmentTileRender::~FragmentTileRender() = default;

FragmentTileRender::FragmentTileRender(FragmentTileRender&& other) noexcept
    : mTileIterator(std::move(other.mTileIterator)), mFinalImage(std::move(other.mFinalImage)),
      mDone(other.mDone), mInitialized(other.mInitialized), mGraph(std::move(other.mGraph)),
      mTileMargin(other.mTileMargin), mTileSize(other.mTileSize), mInterpreter(other.mInterpreter),
      mDevice(std::move(other.mDevice))
{
    // Moving a bool only copies it, so the flags are cleared by hand. Otherwise the source would
    // still claim a finished or runnable frame after giving up its image and iterator.
    other.mDone = other.mInitialized = false;
}

FragmentTileRender& FragmentTileRender::operator=(FragmentTileRender&& other) noexcept
{
    // Without this test a self-move would reach the flag reset at the end and lose its own frame.
    if (this != &other)
    {
        mTileIterator = std::move(other.mTileIterator);
        mFinalImage = std::move(other.mFinalImage);
        mGraph = std::move(other.mGraph);
        mDevice = std::move(other.mDevice);
        mDone = other.mDone;
        mInitialized = other.mInitialized;
        mTileMargin = other.mTileMargin;
        mTileSize = other.mTileSize;
        mInterpreter = other.mInterpreter;
        other.mDone = other.mInitialized = false;
    }
    return *this;
}

bool FragmentTileRender::Initialize(Devices::ARenderCamera& camera, const vec2<int>& size,
                                    Devices::AFragment* graph, ScriptInterpreter* interpreter,
                                    Objects::EFormat format, int multiSampleType, int multiSampleQuality)
{
    if (!mTileIterator || !mDevice)
    {
        Devices::Sys::Warning(u"FragmentTileRender: the renderer has no tile iterator (it was moved).");
        return false;
    }
    if (!graph || !interpreter || !interpreter->DrawContext())
    {
        Devices::Sys::Warning(u"FragmentTileRender: no graph or no interpreter to render with.");
        return false;
    }
    const vec2<int> tileSize = Devices::TileIterator::RecommendedTileSize(*mDevice);
    int margin = 0;
    auto* fragmentGraph =
        static_cast<Devices::FragmentGraph*>(graph->GetInterface(Devices::FragmentGraph::InterfaceID()));
    if (fragmentGraph)
    {
        Devices::AParameter* output = fragmentGraph->Output(TileMarginName());
        // A missing output or a failed evaluation is no error; the margin then stays 0.
        if (output && fragmentGraph->Interpret(output, interpreter))
        {
            // The border must serve both directions: the larger of x and y.
            const vec2<float> m = output->AsFloat2();
            const float larger = m.y > m.x ? m.y : m.x;
            // Tested before the cast, because converting a float beyond the int range is
            // undefined. An output of (2.7, 5.9) gives a margin of 5, while 4096.5 is refused.
            if (larger > static_cast<float>(kMaxTileMargin))
            {
                Devices::Sys::Warning(u"FragmentTileRender: the graph's tile margin is too large.");
                return false;
            }
            margin = larger >= 1.0f ? static_cast<int>(larger) : 0; // NaN and negative give 0
        }
        // These values are written to the graph, not to the renderer, so a failure further down
        // does not take them back.
        if (Devices::AParameter* full = fragmentGraph->Input(CameraFullName()))
            full->AsCamera(&camera);
        // The minimum is taken per axis: tiles of 512 × 512 for an image of 800 × 300 give 512 ×
        // 300.
        if (Devices::AParameter* maxTile = fragmentGraph->Input(MaxTileSizeName()))
            maxTile->AsFloat2(static_cast<float>(tileSize.x < size.x ? tileSize.x : size.x),
                              static_cast<float>(tileSize.y < size.y ? tileSize.y : size.y));
    }

    // The new layout goes into an iterator of its own, so that a failure
    // leaves the previous one (and its frame) as it was.
    std::unique_ptr<Devices::UniformTileIterator> tiles(new (std::nothrow)
                                                            Devices::UniformTileIterator(mDevice.Get()));
    if (!tiles || !tiles->Initialize(&camera, size, format, multiSampleType, multiSampleQuality,
                                     static_cast<unsigned>(margin), tileSize, true))
    {
        Devices::Sys::Warning(u"FragmentTileRender: the tiles could not be laid out.");
        return false;
    }
    Devices::IImageHandler* images = Devices::Sys::ImageHandler();
    Objects::AutoPtr<Devices::IImage> image = images ? images->CreateImage(size.x, size.y, format) : nullptr;
    if (!image || !image->IsValid())
    {
        Devices::Sys::Warning(u"FragmentTileRender: the final image could not be created.");
        return false;
    }
    // From here on nothing returns false, so the members change together. The interpreter is kept
    // as a raw pointer and must stay alive until Run has finished.
    mTileIterator = std::move(tiles);
    mFinalImage = image.Get();
    mGraph = graph;
    mInterpreter = interpreter;
    mTileMargin = margin;
    mTileSize = tileSize;
    mDone = false;
    mInitialized = true;
    return true;
}

bool FragmentTileRender::Run(Objects::IWorld* world)
{
    if (!mInitialized || !mTileIterator)
        return false;
    if (mDone)
        return true;
    Devices::IImageHandler* images = Devices::Sys::ImageHandler();
    Devices::ADrawContext* dc = mInterpreter->DrawContext();
    const float width = static_cast<float>(mFinalImage->Width());
    const float height = static_cast<float>(mFinalImage->Height());
    const float margin = static_cast<float>(mTileMargin);
    while (!mTileIterator->Done())
    {
        const Devices::TileContext tile = mTileIterator->Next();
        // Next has already moved past this tile, so a retry could not fill its place; clearing
        // mInitialized makes later calls fail until a new layout exists.
        if (!tile.colour)
        {
            Devices::Sys::Warning(u"invalid tile context");
            mInitialized = false;
            return false;
        }
        const int w = tile.right - tile.left, h = tile.bottom - tile.top;
        // Scale and offset are fractions of the whole image. With tiles of 256 × 256, an image of
        // 1024 × 512 and a margin of 8, the scale is (0.25, 0.5), and a tile at left 256, top 0
        // gets the offset (248 / 1024, -8 / 512), negative because the border reaches outside the
        // image.
        dc->TileScale(
            vec2<float>{static_cast<float>(mTileSize.x) / width, static_cast<float>(mTileSize.y) / height});
        dc->TileOffset(vec2<float>{(static_cast<float>(tile.left) - margin) / width,
                                   (static_cast<float>(tile.top) - margin) / height});
        // The tile's own camera draws here; the camera of the whole image reaches the graph only
        // through its input.
        mInterpreter->SetupRender(mGraph.Get(), tile.camera, world, tile.colour);
        mInterpreter->RenderFrame(mGraph.Get());
        Objects::AutoPtr<Devices::IImage> piece =
            images ? images->ReadTargetImage(*mDevice, tile.colour) : nullptr;
        // The source rectangle starts at (margin, margin) to skip the border. With a margin of 8,
        // pixel (8, 8) of the piece lands on (left, top) of the final image. A missing image
        // handler also ends here, as a null piece.
        if (!piece || !mFinalImage->CopyRect(*piece, mTileMargin, mTileMargin, w, h, tile.left, tile.top))
        {
            // The image would have a hole: not a complete frame.
            Devices::Sys::Warning(u"FragmentTileRender: a tile could not be read back.");
            mInitialized = false;
            return false;
        }
    }
    // Reached only when no tile failed, so GetFinalImage never hands out a partly filled image.
    mDone = true;
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
