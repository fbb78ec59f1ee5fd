// Line-style records of a scene package: the bytes of the "line_style"
// data store of a package whose "LinePattern" asset holds one pattern file,
// each record loaded through the line-style serializer into the process's
// line-style cache (its symbol folder a folder of this process). Line-stroke
// records: the "line_stroke" data store of a package, or the "world" stream
// of a host storage, read through the line-stroke serializer. Line styles on
// a host stream: the "world" stream of a host storage whose "LinePattern"
// storage holds the pattern file.

#include <cmath>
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
#include "serialization/drivers/QuilletDataDriver.h"
#include "serialization/persistence/PersistentObjectManager.h"
#include "fuzz/targets/HostStorages.h"
#include "platform/storage/MemoryStorage.h"
#include "serialization/styles/LineStrokeSerializer.h"
#include "serialization/styles/LineStyleSerializer.h"
#include "symbolization/resources/LineStroke.h"
#include "symbolization/resources/LineStyle.h"
#include "symbolization/resources/LineStyleCache.h"

namespace Vyx::Fuzz
{
namespace
{
namespace fs = std::filesystem;
using namespace Vyx::Serialization;

// The symbol both seed styles draw: a line from 0 to 4 in a pattern that repeats every 6, so 4
// units of dash and 2 of gap.
const char kPattern[] = R"(<SymbolDefinition name="Dash" units="device">
  <LineStyle repeat="6" startOffset="0" endOffset="0">
    <Polyline points="0 0 4 0" weight="0.5" color="ffff0000"/>
  </LineStyle>
</SymbolDefinition>)";

// Shared by SeedPackage, which sets the path, and the exit handler, which removes the folder. It
// stays empty until a seed has been built.
fs::path& PatternFolder()
{
    static fs::path folder;
    return folder;
}

// Runs at exit, where nobody could act on an error, so errors are dropped. The empty check covers
// a path that was never set.
void RemovePatternFolder()
{
    std::error_code ignored;
    if (!PatternFolder().empty())
        fs::remove_all(PatternFolder(), ignored);
}

// One device serves the whole process; each object manager in these targets is built on it.
Devices::AVirtualDevice* Device()
{
    static Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    return device.Get();
}

// The package stays open for the life of the process. `records` is the live part inside it that
// each input overwrites, and `bytes` is the separate copy it is restored from.
struct Seed
{
    Objects::AutoPtr<DataPackage> package;
    SharedPtr<GeneralSerializer::IResource> records;
    std::vector<uint8_t> bytes;
};

// The package of two styles of one pattern, saved once per process.
Seed& SeedPackage()
{
    // Built on the first call and kept. A failure in here is a Fault and not a refused input,
    // because no input byte has been used yet. The code relies on Fault not returning: it uses the
    // checked pointers right after.
    static Seed seed = []
    {
        Seed s;
        Graphics::LineStyleCache* cache = LineStyleSerializer::ProcessCache();
        if (!cache)
            Fault("line_style_record: no line-style cache");
        // The process id keeps fuzzers running side by side from sharing, and at exit deleting,
        // one folder.
        const fs::path folder = fs::temp_directory_path() / ("vyx-fuzz-linestyle-" + std::to_string(getpid()));
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        // This assignment has to precede atexit: it constructs the static path, so the path is
        // destroyed only after the handler has used it.
        PatternFolder() = folder;
        std::atexit(&RemovePatternFolder);
        std::ofstream(folder / "dash.xml", std::ios::binary) << kPattern;
        // Acquire below names the file without a folder, so the file must be written and the
        // symbol folder set before it is called.
        cache->SymbolFolder(folder.string());
        // The two styles share the pattern file but differ in their numbers and last flag, so the
        // part holds two distinct records.
        Graphics::LineStyle* a = cache->Acquire(L"dash.xml", 1.0, 1.0, Graphics::eSymbolWrap1, false, true);
        Graphics::LineStyle* b = cache->Acquire(L"dash.xml", 2.0, 0.5, Graphics::eSymbolWrap1, false, false);
        if (!a || !b)
            Fault("line_style_record: the seed pattern does not load");
        s.package = new DataPackage(u"", ePackageCreate);
        // Declared outside the block below so that it outlives the driver, which holds its
        // address.
        Graphics::PersistentObjectManager manager(Device());
        {
            // The driver lives only in this block: it has committed and is gone before the part is
            // looked up in the package.
            Objects::AutoPtr<DataDriver> save(new DataDriver(eSerializerSave, s.package.Get(), &manager,
                                                             manager.DrawContext(), nullptr, u"DefaultScene"));
            for (Graphics::LineStyle* style : {a, b})
            {
                // The serializer is found by the class name of the object; a load finds it by the
                // interface ID instead.
                Serializer* serializer = save->GetSerializerCache()->GetSerializer(style->ClassName());
                if (!serializer || serializer->Serialize(style, save->GetSerializationContext()) == eSerializerFailure)
                    Fault("line_style_record: the seed styles do not save");
            }
            // The part is looked up only after the commit, which completes the save.
            if (!save->Commit())
                Fault("line_style_record: the seed package does not commit");
        }
        auto scene = s.package->Package()->findAsset(u"Vyx")->findAsset(u"DefaultScene");
        s.records = scene ? scene->findPart(u"line_style") : nullptr;
        if (!s.records)
            Fault("line_style_record: the seed package has no line_style part");
        // A copy of the bytes, not a pointer to them: the part's own vector is overwritten by
        // every input.
        s.bytes = *s.records->bytes();
        return s;
    }();
    return seed;
}

// The same two styles written to a host storage: the records on its
// "world" stream, the pattern file a stream of its "LinePattern" storage.
struct StreamSeed
{
    // Never changed after it is built. Inputs work on copies made by HostFor, so there is nothing
    // to restore, unlike the package seed.
    std::unique_ptr<Qs::MemoryStorage> host;
    // Needed only to write the corpus seed; reading an input goes through `host`.
    std::vector<uint8_t> bytes;
};

// Gives a private copy of the seed storage whose world stream is the input, while the other
// streams, such as the pattern file, stay as saved. The caller must keep the result alive longer
// than the driver reading it. A size of 0 leaves an empty stream, from which no record loads.
std::unique_ptr<Qs::MemoryStorage> HostFor(const Qs::MemoryStorage& seed, const uint8_t* data, size_t size)
{
    auto host = std::make_unique<Qs::MemoryStorage>();
    CopyStorage(seed, *host);
    std::vector<uint8_t>* bytes = WorldStream(*host);
    if (!bytes)
        Fault("the seed storage has no world stream");
    bytes->assign(data, data + size);
    return host;
}

StreamSeed& SeedStyleStream()
{
    static StreamSeed seed = []
    {
        StreamSeed s;
        SeedPackage(); // the pattern folder and the cache's styles
        // Not checked for null, because SeedPackage above has already faulted if there is no
        // cache.
        Graphics::LineStyleCache* cache = LineStyleSerializer::ProcessCache();
        // The same arguments as in SeedPackage, so both seeds describe the same two styles.
        Graphics::LineStyle* a = cache->Acquire(L"dash.xml", 1.0, 1.0, Graphics::eSymbolWrap1, false, true);
        Graphics::LineStyle* b = cache->Acquire(L"dash.xml", 2.0, 0.5, Graphics::eSymbolWrap1, false, false);
        if (!a || !b)
            Fault("line_style_stream: the seed pattern does not load");
        s.host = std::make_unique<Qs::MemoryStorage>();
        Graphics::PersistentObjectManager manager(Device());
        {
            // This driver saves to the storage's streams where the other one saves to package
            // parts; the serializer calls are the same for both.
            Objects::AutoPtr<QuilletDataDriver> save(new QuilletDataDriver(
                eSerializerSave, s.host.get(), &manager, manager.DrawContext(), nullptr, u"DefaultScene"));
            for (Graphics::LineStyle* style : {a, b})
            {
                Serializer* serializer = save->GetSerializerCache()->GetSerializer(style->ClassName());
                if (!serializer || serializer->Serialize(style, save->GetSerializationContext()) == eSerializerFailure)
                    Fault("line_style_stream: the seed styles do not save");
            }
            if (!save->Commit())
                Fault("line_style_stream: the seed storage does not commit");
        }
        std::vector<uint8_t>* bytes = WorldStream(*s.host);
        if (!bytes)
            Fault("line_style_stream: the seed storage has no world stream");
        s.bytes = *bytes;
        return s;
    }();
    return seed;
}

// Two strokes saved once per process, into a package and onto a host
// stream.
struct StrokeSeed
{
    // Holds the part that `records` points into, so it must live as long as the seed.
    Objects::AutoPtr<DataPackage> package;
    SharedPtr<GeneralSerializer::IResource> records;
    // What the package part is reset to after an input has overwritten it.
    std::vector<uint8_t> packageBytes;
    // Only copied from, never written to once the seed is built.
    std::unique_ptr<Qs::MemoryStorage> host;
    std::vector<uint8_t> streamBytes;
};

// Between them the strokes use both ways of giving a weight, and the second also sets cap, join
// and miter limit, so the seed records carry more than default values.
std::vector<Objects::AutoPtr<Graphics::LineStroke>> SeedStrokes()
{
    std::vector<Objects::AutoPtr<Graphics::LineStroke>> strokes;
    strokes.emplace_back(new Graphics::LineStroke());
    strokes.emplace_back(new Graphics::LineStroke());
    strokes[0]->LineColor(0xff336699u);
    strokes[0]->LineWeight(0.35);
    strokes[1]->LineWeightInDeviceUnits(4.0);
    strokes[1]->LineCap(Symbols::SE_LineCap_Square);
    strokes[1]->LineJoin(Symbols::SE_LineJoin_Miter);
    strokes[1]->MiterLimit(2.0);
    return strokes;
}

// Saves each stroke through both drivers in one pass, so the package part and the world stream
// describe the same two strokes and either form of input starts from equal content.
StrokeSeed& SeedStrokePackage()
{
    static StrokeSeed seed = []
    {
        StrokeSeed s;
        const auto strokes = SeedStrokes();
        // Shared by both drivers and declared before them, so it outlives them.
        Graphics::PersistentObjectManager manager(Device());
        s.package = new DataPackage(u"", ePackageCreate);
        s.host = std::make_unique<Qs::MemoryStorage>();
        {
            Objects::AutoPtr<DataDriver> save(new DataDriver(eSerializerSave, s.package.Get(), &manager,
                                                             manager.DrawContext(), nullptr, u"DefaultScene"));
            Objects::AutoPtr<QuilletDataDriver> stream(new QuilletDataDriver(
                eSerializerSave, s.host.get(), &manager, manager.DrawContext(), nullptr, u"DefaultScene"));
            // The casts in the inner loop are needed because a braced list must have one element
            // type, and the two drivers are of different classes.
            for (const auto& stroke : strokes)
                for (IDataDriver* driver : {static_cast<IDataDriver*>(save.Get()), static_cast<IDataDriver*>(stream.Get())})
                {
                    Serializer* serializer = driver->GetSerializerCache()->GetSerializer(stroke->ClassName());
                    if (!serializer ||
                        serializer->Serialize(stroke.Get(), driver->GetSerializationContext()) == eSerializerFailure)
                        Fault("line_stroke_record: the seed strokes do not save");
                }
            // Both must commit before the part and the stream are looked up below.
            if (!save->Commit() || !stream->Commit())
                Fault("line_stroke_record: the seed package does not commit");
        }
        auto scene = s.package->Package()->findAsset(u"Vyx")->findAsset(u"DefaultScene");
        s.records = scene ? scene->findPart(u"line_stroke") : nullptr;
        std::vector<uint8_t>* bytes = WorldStream(*s.host);
        if (!s.records || !bytes)
            Fault("line_stroke_record: the seed package has no line_stroke part or stream");
        s.packageBytes = *s.records->bytes();
        s.streamBytes = *bytes;
        return s;
    }();
    return seed;
}

// A loaded stroke must hold numbers the renderers can widen.
void CheckStroke(Objects::IBaseInterface* object)
{
    // A null object and an object of another class both end as a null stroke, so one check covers
    // the two cases.
    auto* stroke = object ? static_cast<Graphics::LineStroke*>(object->GetInterface(Graphics::LineStroke::InterfaceID()))
                          : nullptr;
    if (!stroke)
        Fault("line_stroke_record: a loaded object is no line stroke");
    // isfinite turns down infinities as well as NaN, either of which a damaged record can hold in
    // the bytes of a floating-point value. The weight is checked through both accessors that
    // expose it.
    if (!std::isfinite(stroke->LineWeight()) || !std::isfinite(stroke->MiterLimit()) ||
        !std::isfinite(stroke->Stroke()->weight))
        Fault("line_stroke_record: a loaded stroke holds a value that is no number");
}
} // namespace

// An input is accepted when at least one of its records loads. Damaged records are expected and
// skipped; a Fault is kept for a record that loads into an unusable style.
bool ReadLineStyleRecord(const uint8_t* data, size_t size, std::string& reason)
{
    Seed& seed = SeedPackage();
    // Overwrites the part inside the shared package, so it must happen before the load driver is
    // built on that package. The seed bytes go back once the driver is gone, so that the next
    // input starts from the same state.
    seed.records->bytes()->assign(data, data + size);
    bool loaded = false;
    {
        Graphics::PersistentObjectManager manager(Device());
        Objects::AutoPtr<DataDriver> load(new DataDriver(eSerializerLoad, seed.package.Get(), &manager,
                                                         manager.DrawContext(), nullptr, u"DefaultScene"));
        Serializer* serializer = load->GetSerializerCache()->GetSerializer(Graphics::LineStyle::InterfaceID());
        SerializationContext& ctx = load->GetSerializationContext();
        SharedPtr<IContainer> top = ctx.mTopContainer;
        // At most 64 records are read, which bounds the time a single input can take: of 100
        // records the last 36 are ignored. A missing serializer or container skips the loop and
        // ends as "no record loads".
        for (size_t i = 0; serializer && top && i < top->childCount() && i < 64; ++i)
        {
            SharedPtr<IContainer> record = top->child(i);
            // Each record is a container of its own, so a bad one does not affect where the next
            // begins. With the second of three damaged, the first and third are still read.
            if (serializer->DeSerialize(record, ctx) == eSerializerFailure || !ctx.mObject)
                continue;
            auto* style = static_cast<Graphics::LineStyle*>(
                ctx.mObject->GetInterface(Graphics::LineStyle::InterfaceID()));
            // The serializer has to refuse a record whose pattern cannot be found, so a style that
            // loads without one is a fault of the library and not of the input.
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

bool ReadLineStyleStream(const uint8_t* data, size_t size, std::string& reason)
{
    // Declared before the driver's block, so the storage outlives the driver reading from it.
    const std::unique_ptr<Qs::MemoryStorage> host = HostFor(*SeedStyleStream().host, data, size);
    int loaded = 0;
    {
        Graphics::PersistentObjectManager manager(Device());
        Objects::AutoPtr<QuilletDataDriver> load(new QuilletDataDriver(
            eSerializerLoad, host.get(), &manager, manager.DrawContext(), nullptr, u"DefaultScene"));
        SerializationContext& ctx = load->GetSerializationContext();
        // Records on a stream have no containers; they follow one another, and the context must be
        // given the stream to read them from.
        ctx.mReadStream = load->GetReadStream(Objects::Intern(u"world"));
        Serializer* serializer = load->GetSerializerCache()->GetSerializer(Graphics::LineStyle::InterfaceID());
        for (int i = 0; serializer && ctx.mReadStream && ctx.mReadStream->Remaining() > 0 && i < 64; ++i)
        {
            WideString className;
            // An interface ID precedes each record. Any other class ends the reading, since this
            // serializer could not tell how many bytes to pass over.
            if (GeneralSerializer::ReadInterfaceID(nullptr, className, ctx) != eSerializerSuccess ||
                Objects::Intern(className) != Graphics::LineStyle::InterfaceID())
                break;
            SharedPtr<IContainer> none;
            // Unlike the package form this stops at the first bad record: the stream is left
            // somewhere inside it, and the start of the next is unknown. Records loaded before it
            // still count, so one good record followed by a bad one is accepted.
            if (serializer->DeSerialize(none, ctx) == eSerializerFailure || !ctx.mObject)
                break;
            auto* style = static_cast<Graphics::LineStyle*>(
                ctx.mObject->GetInterface(Graphics::LineStyle::InterfaceID()));
            if (!style || !style->SymbolRes())
                Fault("line_style_stream: a loaded line style has no pattern");
            ++loaded;
        }
    }
    if (loaded == 0)
        reason = "no record loads";
    return loaded > 0;
}

bool WriteSeedLineStyleStream(const std::string& corpus)
{
    const fs::path folder = fs::path(corpus) / "line_style_stream";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    // Written without a prefix, since ReadLineStyleStream takes its whole input as the stream.
    const std::vector<uint8_t>& bytes = SeedStyleStream().bytes;
    std::ofstream out(folder / "seed_host_stream", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

bool ReadLineStrokeRecord(const uint8_t* data, size_t size, std::string& reason)
{
    // The first byte says where the rest goes: even, the package's
    // "line_stroke" part; odd, the host storage's "world" stream.
    if (size == 0)
    {
        reason = "empty input";
        return false;
    }
    StrokeSeed& seed = SeedStrokePackage();
    // Only the lowest bit counts: a first byte of 6 selects the package part and 7 the stream.
    const bool stream = (data[0] & 1) != 0;
    int loaded = 0;
    // Serves whichever branch runs, and outlives the driver made there.
    Graphics::PersistentObjectManager manager(Device());
    if (!stream)
    {
        // The selector byte is left out. An input of that byte alone empties the part, and no
        // record loads.
        seed.records->bytes()->assign(data + 1, data + size);
        {
            Objects::AutoPtr<DataDriver> load(new DataDriver(eSerializerLoad, seed.package.Get(), &manager,
                                                             manager.DrawContext(), nullptr, u"DefaultScene"));
            Serializer* serializer = load->GetSerializerCache()->GetSerializer(Graphics::LineStroke::InterfaceID());
            SerializationContext& ctx = load->GetSerializationContext();
            SharedPtr<IContainer> top = ctx.mTopContainer;
            for (size_t i = 0; serializer && top && i < top->childCount() && i < 64; ++i)
            {
                SharedPtr<IContainer> record = top->child(i);
                if (serializer->DeSerialize(record, ctx) == eSerializerFailure || !ctx.mObject)
                    continue;
                // Every stroke that loads is checked, not just the first, so a bad value in a
                // later record is found too.
                CheckStroke(ctx.mObject);
                ++loaded;
            }
        }
        *seed.records->bytes() = seed.packageBytes;
    }
    else
    {
        // A copy of the seed storage, so this branch has nothing to put back afterwards.
        const std::unique_ptr<Qs::MemoryStorage> host = HostFor(*seed.host, data + 1, size - 1);
        {
            Objects::AutoPtr<QuilletDataDriver> load(new QuilletDataDriver(
                eSerializerLoad, host.get(), &manager, manager.DrawContext(), nullptr, u"DefaultScene"));
            SerializationContext& ctx = load->GetSerializationContext();
            ctx.mReadStream = load->GetReadStream(Objects::Intern(u"world"));
            for (int i = 0; ctx.mReadStream && ctx.mReadStream->Remaining() > 0 && i < 64; ++i)
            {
                WideString className;
                // The same framing as on the line-style stream: an ID, then the record, with the
                // first mismatch or failure ending the loop.
                if (GeneralSerializer::ReadInterfaceID(nullptr, className, ctx) != eSerializerSuccess ||
                    Objects::Intern(className) != Graphics::LineStroke::InterfaceID())
                    break;
                Serializer* serializer = load->GetSerializerCache()->GetSerializer(Graphics::LineStroke::InterfaceID());
                SharedPtr<IContainer> none;
                if (!serializer || serializer->DeSerialize(none, ctx) == eSerializerFailure || !ctx.mObject)
                    break;
                CheckStroke(ctx.mObject);
                ++loaded;
            }
        }
    }
    if (loaded == 0)
        reason = "no record loads";
    return loaded > 0;
}

bool WriteSeedLineStrokes(const std::string& corpus)
{
    const fs::path folder = fs::path(corpus) / "line_stroke_record";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    StrokeSeed& seed = SeedStrokePackage();
    bool ok = true;
    // Form 0 writes the package part and form 1 the host stream. The form is also the selector
    // byte, so its lowest bit sends each seed back to the branch of ReadLineStrokeRecord that
    // reads its kind.
    for (int form = 0; form < 2; ++form)
    {
        const std::vector<uint8_t>& bytes = form ? seed.streamBytes : seed.packageBytes;
        std::ofstream out(folder / (form ? "seed_host_stream" : "seed_package_part"), std::ios::binary);
        const char selector = static_cast<char>(form);
        out.write(&selector, 1);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Keeps an earlier failure while still writing the other file.
        ok = ok && bool(out);
    }
    return ok;
}

bool WriteSeedLineStyles(const std::string& corpus)
{
    const fs::path folder = fs::path(corpus) / "line_style_record";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    // The part's bytes alone, with no selector in front, as ReadLineStyleRecord assigns its whole
    // input to the part.
    const std::vector<uint8_t>& bytes = SeedPackage().bytes;
    std::ofstream out(folder / "seed_line_style", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
} // namespace Vyx::Fuzz
