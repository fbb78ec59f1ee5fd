// Seeds the library writes itself: the XML of every fragment registered by
// name, a texture file, a PNG image and an OpenEXR image, beside the saved worlds, the style
// graphs and the tiny font.

#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "fuzz/FuzzTarget.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/EXRHandler.h"
#include "platform/devices/textures/ImageHandler.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/StringBuilder.h"
#include "platform/objects/strings/UString.h"
#include "script/fragments/ScriptFragment.h"

namespace Vyx::Fuzz
{
namespace
{
namespace fs = std::filesystem;

// The target a fragment's XML seeds, or null.
const char* TargetOf(Devices::AFragment& f)
{
    // A fragment that answers to more than one of these interfaces goes to the first match, so the
    // order of the tests decides which folder its XML lands in.
    if (f.GetInterface(Graphics::ScriptFragment::InterfaceID()))
        return "script_fragment";
    if (f.GetInterface(Devices::FragmentGraph::InterfaceID()))
        return "fragment_graph";
    if (f.GetInterface(Devices::ShadeFragment::InterfaceID()))
        return "shade_fragment";
    return nullptr;
}
} // namespace

bool WriteSeeds(const std::string& corpus)
{
    const fs::path root(corpus);
    // A folder that already exists is no error, so the seeds can be written again over an old
    // corpus.
    std::error_code ignored;
    for (const char* target : {"script_fragment", "fragment_graph", "shade_fragment", "texture_file", "png_image", "exr_image"})
        fs::create_directories(root / target, ignored);
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    for (Objects::UString* name : factory->Names())
    {
        // The names cover whatever the factory can make, not just fragments. A null object, or one
        // without the base interface, ends up as a null fragment below.
        Objects::IClone* made = factory->Create(name);
        auto* base = dynamic_cast<Objects::IBaseInterface*>(made);
        auto* fragment =
            base ? static_cast<Devices::AFragment*>(base->GetInterface(Devices::AFragment::InterfaceID())) : nullptr;
        if (!fragment)
        {
            // Nothing else holds the object at this point, so it is deleted by hand; deleting null
            // does nothing.
            delete made;
            continue;
        }
        // From here the holder lets go of the fragment when the pass ends, also when the continue
        // below skips a kind that has no target.
        Objects::AutoPtr<Devices::AFragment> hold(fragment);
        const char* target = TargetOf(*fragment);
        if (!target)
            continue;
        Objects::StringBuilderA xml;
        fragment->ToXML(xml);
        // The registered name keeps the file names apart. The text is copied by its length, and
        // binary mode keeps line ends as they were produced.
        std::ofstream(root / target / ("lib_" + OS::Utf16ToUtf8(name->Text()) + ".xml"), std::ios::binary)
            << std::string(xml.Text(), size_t(xml.Length()));
    }
    uint8_t texels[4 * 4 * 4];
    // The cast keeps the low eight bits: byte 7 is 259 and becomes 3. As 37 is odd, all 64 bytes
    // differ, so swapped texels or channels would show.
    for (size_t i = 0; i < sizeof texels; ++i)
        texels[i] = uint8_t(i * 37);
    Objects::AutoPtr<Devices::ASimpleTexture> texture(
        new Devices::ASimpleTexture(4, 4, Objects::EFORMAT_R8G8B8A8_UNORM, texels));
    const std::u16string texturePath = OS::Utf8ToUtf16((root / "texture_file" / "seed_4x4.vyxtex").string());
    // A cube map of three levels, in the second form of the texture file.
    Objects::AutoPtr<Devices::ASimpleTexture> cube(new Devices::ASimpleTexture(
        Devices::eRasterKindCube, 4, 4, 1, Objects::EFORMAT_R8G8B8A8_UNORM, nullptr, 3));
    // Six 4x4 faces of four-byte texels make 384 bytes, the largest level only.
    std::vector<uint8_t> faces(4 * 4 * 4 * 6);
    for (size_t i = 0; i < faces.size(); ++i)
        faces[i] = uint8_t(i * 11);
    const std::u16string cubePath = OS::Utf8ToUtf16((root / "texture_file" / "seed_cube_levels.vyxtex").string());
    const std::u16string pngPath = OS::Utf8ToUtf16((root / "png_image" / "seed_4x4.png").string());
    // Four by two pixels with four floats each, running from 0 to 15.5 in steps of 0.5, which a
    // float holds exactly. Most values lie above 1.
    float hdr[4 * 2 * 4];
    for (size_t i = 0; i < 4 * 2 * 4; ++i)
        hdr[i] = float(i) * 0.5f;
    const std::string exrPath = (root / "exr_image" / "seed_4x2.exr").string();
    // The chain stops at the first step that fails and returns false, leaving the files already
    // written in place. The cube was built without texels, so its mip chain must be generated
    // before it is written.
    return Devices::EXRHandler::WriteToFile(exrPath.c_str(), 4, 2, hdr) && WriteSeedLineStyles(corpus) && WriteSeedLineStrokes(corpus) &&
           WriteSeedLineStyleStream(corpus) && WriteSeedViews(corpus) &&
           texture->WriteToFile(texturePath.c_str()) && cube->GenerateMipChain(faces.data()) &&
           cube->WriteToFile(cubePath.c_str()) &&
           Devices::Sys::ImageHandler()->SavePNG(pngPath.c_str(), 4, 4, texels) && WriteSeedWorlds(corpus) &&
           WriteSeedStyleGraphs(corpus) && WriteSeedFont(corpus) && WriteSeedShapeFonts(corpus) &&
           WriteSeedFragmentLibrary(corpus);
}
} // namespace Vyx::Fuzz
