/*
 * Fills a host's image piece by piece, running one child repeatedly and copying each result into
 * place. On every run InterpretParameters reads the arguments and builds a new tile iterator;
 * RunInternal then takes tiles until none are left, writes the tile's camera and targets into the
 * child's arguments, runs the child and reads the colour target back. The camera argument is
 * shared with the host, so it is put back after the loop. Initialize has to run first, as it adds
 * the child and declares the arguments.
 */
#include "pipeline/stages/wrappers/TilingStage.h"

#include <new>

#include "pipeline/stages/base/StageArguments.h"
#include "pipeline/stages/base/StageNames.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/TileIterator.h"
#include "platform/devices/drawing/UniformTileIterator.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Image.h"
#include "platform/devices/textures/ImageHandler.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
namespace Names = StageNames;

namespace
{
Objects::UString* TargetImageName()
{
    static Objects::UString* const name = Objects::Intern(u"Target Image");
    return name;
}
Objects::UString* TileMarginName()
{
    static Objects::UString* const name = Objects::Intern(u"Tile Margin");
    return name;
}
Objects::UString* MultiSampleTypeName()
{
    static Objects::UString* const name = Objects::Intern(u"MultiSample Type");
    return name;
}
Objects::UString* MultiSampleQualityName()
{
    static Objects::UString* const name = Objects::Intern(u"MultiSample Quality");
    return name;
}

// The image an object-pointer argument holds, as a counted object or a plain
// pointer; null when it is not an image.
Devices::IImage* ImageOf(AParameter* p)
{
    if (!p)
        return nullptr;
    // The plain pointer is read as an ARefCounted, so the host has to store the address of that
    // base.
    Objects::ARefCounted* object = p->AsCountedObject();
    if (!object)
        object = static_cast<Objects::ARefCounted*>(p->AsPointer());
    return object ? static_cast<Devices::IImage*>(object->GetInterface(Devices::IImage::InterfaceID()))
                  : nullptr;
}
} // namespace

TilingStage::TilingStage(IStage* child, Devices::AVirtualDevice* device) : AParentStage(device), mChild(child)
{
}

TilingStage::~TilingStage() = default;

bool TilingStage::Initialize(bool attach)
{
    InitializeParameterSets();
    if (attach)
        Attach(nullptr, nullptr, nullptr, nullptr);
    return true;
}

void TilingStage::InitializeParameterSets()
{
    AParentStage::InitializeParameterSets();
    if (mChild && Children())
        Children()->Add(mChild);
    if (AParameter* p = Declare(Properties(), Names::StageName(), AParameter::eString))
        p->AsString(u"TilingStage");
    // The defaults 0, 1 and 0 are also what InterpretParameters falls back on when a parameter is
    // missing, so both places have to change together.
    Devices::AParameterSet& args = Arguments();
    Declare(args, TargetImageName(), AParameter::ePointer);
    if (AParameter* p = Declare(args, TileMarginName(), AParameter::eInt))
        p->AsInt(0);
    if (AParameter* p = Declare(args, MultiSampleTypeName(), AParameter::eIntCode))
        p->AsInt(1);
    if (AParameter* p = Declare(args, MultiSampleQualityName(), AParameter::eInt))
        p->AsInt(0);
}

// The camera is not on this list: it stays shared, which is why RunInternal has to restore it.
void TilingStage::ExcludeFromChild(bool, IStage*, Objects::ListOfPUStrings& names)
{
    names.Add(Names::Target());
    names.Add(Names::DepthStencil());
}

void TilingStage::MultiThreaded(bool on)
{
    if (mChild)
        mChild->MultiThreaded(on);
}

bool TilingStage::MultiThreaded()
{
    return mChild ? mChild->MultiThreaded() : false;
}

void TilingStage::EnableOccurrencePath(bool on)
{
    if (mChild)
        mChild->EnableOccurrencePath(on);
}

bool TilingStage::EnableOccurrencePath()
{
    return mChild ? mChild->EnableOccurrencePath() : false;
}

bool TilingStage::InterpretParameters()
{
    Devices::AParameterSet& args = Arguments();
    // Taken before anything can fail, because RunInternal tests mTargetImage after a false return
    // to tell a missing image from a missing device or iterator.
    mTargetImage = ImageOf(args[TargetImageName()]);
    AParameter* margin = args[TileMarginName()];
    AParameter* samples = args[MultiSampleTypeName()];
    AParameter* quality = args[MultiSampleQualityName()];
    mTileMargin = margin ? margin->AsInt() : 0;
    // The camera is the child's, shared with this stage.
    Devices::IRenderCamera* camera = StageArguments::ArgumentCamera(*this);
    // A new iterator per run starts again at the first tile, with the present camera, image size
    // and format.
    mTiles.reset(new (std::nothrow) Devices::UniformTileIterator(Device()));
    if (!mTargetImage || !mTiles || !Device())
        return false;
    // This has to precede the cast to unsigned below, where -1 would become 4294967295 with 32-bit
    // integers. RunInternal also uses the result as its offset into the tile image.
    if (mTileMargin < 0)
        mTileMargin = 0;
    mTiles->Initialize(camera, vec2<int>{mTargetImage->Width(), mTargetImage->Height()},
                       mTargetImage->Format(), samples ? samples->AsInt() : 1, quality ? quality->AsInt() : 0,
                       unsigned(mTileMargin), Devices::TileIterator::RecommendedTileSize(*Device()), true);
    return true;
}

bool TilingStage::RunInternal(double time, void* data, bool run)
{
    if (!InterpretParameters())
    {
        if (!mTargetImage)
            Devices::Sys::Warning(u"TilingStage: no \"Target Image\" is set; nothing is drawn.");
        return false;
    }
    // Tested after the parameters, so a missing image is reported even when there is no child.
    if (!mChild)
        return true;
    // The camera is the host's, shared with the child: each tile replaces it
    // for the child's run, and the host's comes back at the end, so that the
    // next run tiles the host's view again.
    AParameter* cameraArgument = mChild->Arguments()[Names::Camera()];
    Objects::AutoPtr<Devices::ARenderCamera> hostCamera;
    Devices::IRenderCamera* given = cameraArgument ? cameraArgument->AsCamera() : nullptr;
    if (given)
        hostCamera =
            static_cast<Devices::ARenderCamera*>(given->GetInterface(Devices::ARenderCamera::InterfaceID()));
    Devices::IImageHandler* images = Devices::Sys::ImageHandler();
    while (!mTiles->Done())
    {
        const Devices::TileContext tile = mTiles->Next();
        Devices::AParameterSet& args = mChild->Arguments();
        if (AParameter* p = args[Names::Camera()])
            p->AsCamera(tile.camera);
        if (AParameter* p = args[Names::Target()])
            p->AsTarget(tile.colour);
        if (AParameter* p = args[Names::DepthStencil()])
            p->AsTarget(tile.depthStencil);
        RunChildStage(mChild, time, data, run);
        // The child has run by now; without an image handler or a colour target its tile is not
        // copied and the loop goes on.
        if (!images || !tile.colour)
            continue;
        Objects::AutoPtr<Devices::IImage> image = images->ReadTargetImage(*Device(), tile.colour);
        // The margin is skipped on the source side. With margin 8 and a tile from left 256 to
        // right 512 and top 0 to bottom 256, a 256 by 256 block at 8, 8 goes to 256, 0 in the
        // target image. A failed read leaves that area as it was.
        if (image)
            mTargetImage->CopyRect(*image, mTileMargin, mTileMargin, tile.right - tile.left,
                                   tile.bottom - tile.top, tile.left, tile.top);
    }
    // If the argument held null before the loop, it goes back to null. The comparison spares the
    // write when the host's camera is still in place, as after a tiling without tiles.
    if (cameraArgument && cameraArgument->AsCamera() != given)
        cameraArgument->AsCamera(given);
    return true;
}
} // namespace Graphics
} // namespace Vyx
