// Line-style records of a scene package: the bytes of the "line_style"
// data store of a package whose "LinePattern" asset holds one pattern file,
// each record loaded through the line-style serializer into the process's
// line-style cache (its symbol folder a folder of this process).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "fuzz/FuzzTarget.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/os/OS.h"
#include "serialization/drivers/DataDriver.h"
#include "serialization/drivers/DataPackage.h"
#include "serialization/persistence/PersistentObjectManager.h"
#include "serialization/styles/LineStyleSerializer.h"
#include "symbolization/resources/LineStyle.h"
#include "symbolization/resources/LineStyleCache.h"

namespace Vyx::Fuzz
{
namespace
{
namespace fs = std::filesystem;
using namespace Vyx::Serialization;

const char kPattern[] = R"(<SymbolDefinition name="Dash" units="device">
  <LineStyle repeat="6" startOffset="0" endOffset="0">
    <Polyline points="0 0 4 0" weight="0.5" color="ffff0000"/>
  </LineStyle>
</SymbolDefinition>)";

fs::path& PatternFolder()
{
    static fs::path folder;
    return folder;
}

void RemovePatternFolder()
{
    std::error_code ignored;
    if (!PatternFolder().empty())
        fs::remove_all(PatternFolder(), ignored);
}

Devices::AVirtualDevice* Device()
{
    static Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    return device.Get();
}

struct Seed
{
    Objects::AutoPtr<DataPackage> package;
    SharedPtr<GeneralSerializer::IResource> records;
    std::vector<uint8_t> bytes;
};

// The package of two styles of one pattern, saved once per process.
Seed& SeedPackage()
{
    static Seed seed = []
    {
        Seed s;
        Graphics::LineStyleCache* cache = LineStyleSerializer::ProcessCache();
        if (!cache)
            Fault("line_style_record: no line-style cache");
        const fs::path folder = fs::temp_directory_path() / ("vyx-fuzz-linestyle-" + std::to_string(getpid()));
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        PatternFolder() = folder;
        std::atexit(&RemovePatternFolder);
        std::ofstream(folder / "dash.xml", std::ios::binary) << kPattern;
        cache->SymbolFolder(folder.string());
        Graphics::LineStyle* a = cache->Acquire(L"dash.xml", 1.0, 1.0, Graphics::eSymbolWrap1, false, true);
        Graphics::LineStyle* b = cache->Acquire(L"dash.xml", 2.0, 0.5, Graphics::eSymbolWrap1, false, false);
        if (!a || !b)
            Fault("line_style_record: the seed pattern does not load");
        s.package = new DataPackage(u"", ePackageCreate);
        Graphics::PersistentObjectManager manager(Device());
        {
            Objects::AutoPtr<DataDriver> save(new DataDriver(eSerializerSave, s.package.Get(), &manager,
                                                             manager.DrawContext(), nullptr, u"DefaultScene"));
            for (Graphics::LineStyle* style : {a, b})
            {
                Serializer* serializer = save->GetSerializerCache()->GetSerializer(style->ClassName());
                if (!serializer || serializer->Serialize(style, save->GetSerializationContext()) == eSerializerFailure)
                    Fault("line_style_record: the seed styles do not save");
            }
            if (!save->Commit())
                Fault("line_style_record: the seed package does not commit");
        }
        auto scene = s.package->Package()->findAsset(u"Vyx")->findAsset(u"DefaultScene");
        s.records = scene ? scene->findPart(u"line_style") : nullptr;
        if (!s.records)
            Fault("line_style_record: the seed package has no line_style part");
        s.bytes = *s.records->bytes();
        return s;
    }();
    return seed;
}
} // namespace

bool ReadLineStyleRecord(const uint8_t* data, size_t size, std::string& reason)
{
    Seed& seed = SeedPackage();
    seed.records->bytes()->assign(data, data + size);
    bool loaded = false;
    {
        Graphics::PersistentObjectManager manager(Device());
        Objects::AutoPtr<DataDriver> load(new DataDriver(eSerializerLoad, seed.package.Get(), &manager,
                                                         manager.DrawContext(), nullptr, u"DefaultScene"));
        Serializer* serializer = load->GetSerializerCache()->GetSerializer(Graphics::LineStyle::InterfaceID());
        SerializationContext& ctx = load->GetSerializationContext();
        SharedPtr<IContainer> top = ctx.mTopContainer;
        for (size_t i = 0; serializer && top && i < top->childCount() && i < 64; ++i)
        {
            SharedPtr<IContainer> record = top->child(i);
            if (serializer->DeSerialize(record, ctx) == eSerializerFailure || !ctx.mObject)
                continue;
            auto* style = static_cast<Graphics::LineStyle*>(
                ctx.mObject->GetInterface(Graphics::LineStyle::InterfaceID()));
            if (!style || !style->SymbolRes())
                Fault("line_style_record: a loaded line style has no pattern");
            loaded = true;
        }
    }
    *seed.records->bytes() = seed.bytes;
    if (!loaded)
        reason = "no record loads";
    return loaded;
}

bool WriteSeedLineStyles(const std::string& corpus)
{
    const fs::path folder = fs::path(corpus) / "line_style_record";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const std::vector<uint8_t>& bytes = SeedPackage().bytes;
    std::ofstream out(folder / "seed_line_style", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
} // namespace Vyx::Fuzz
