// A host built against an installed copy of the library: it starts the
// library, makes a recording device, loads a stock effect, builds a group
// node with a child, calls the data, storage and archive layers (an XML store
// text, a package and an archive written and read back), and shuts down. It
// fails when the libraries it runs are not those of the prefix given, when the
// data folder is not the one expected, or when the library reports an error.
//
//   install_host <prefix> <expected data folder>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GroupNode.h"
#include "library/GFXToolkit.h"
#include "platform/archive/ZipPackage.h"
#include "platform/data/DataStore.h"
#include "platform/data/Package.h"
#include "platform/data/XMLFrontEnd.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/UString.h"

using namespace Vyx;

namespace
{
int gErrors = 0;

// Both services hand in the same record: Sys its context text as the first
// further text, ObjModel its second text.
void OnReport(const Objects::ErrorReport& report, void*)
{
    std::fprintf(stderr, "install_host: %s: %s %s\n", report.isWarning ? "warning" : "error",
                 OS::Utf16ToUtf8(report.message).c_str(), OS::Utf16ToUtf8(report.texts[0]).c_str());
    if (!report.isWarning)
        ++gErrors;
}

std::filesystem::path Real(const std::filesystem::path& p)
{
    std::error_code ec;
    std::filesystem::path r = std::filesystem::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : r;
}

bool Under(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    const std::string p = Real(path).string(), f = Real(folder).string();
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

int Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "install_host: %s: %s\n", what, detail.c_str());
    return 1;
}

// The data layer (an XML store text and a package file), the storage layer
// and the archive (a stream in a folder of a zip package), each written and
// read back in the working folder; the first failure's description, or empty.
std::string UseTheDataLayers()
{
    using namespace quorvan::platform;
    std::unique_ptr<core::storage::datastore::IDataStore> store(
        core::storage::datastore::IDataStore::make(nullptr, 64, 0, 0));
    store->toplevel()->create(data::structure::IContainer::eNODE, u"0x1", u"vyx.base");
    const std::string xml = data::format::xml::IXMLFrontEnd::serializeText(store.get());
    std::string error;
    std::unique_ptr<core::storage::datastore::IDataStore> back(
        core::storage::datastore::IDataStore::make(nullptr, 64, 0, 0));
    if (!data::format::xml::IXMLFrontEnd::parseText(back.get(), xml, &error) || !back->toplevel()->find(u"0x1"))
        return "the XML store text does not read back: " + error;

    const std::u16string packagePath = u"install_host_package.zip";
    auto package = package::IPackage::create();
    auto part = package->createAsset(u"Vyx")->createPart(u"world", u"world.xml", u"text/xml");
    auto writer = part->writeStream();
    if (!writer->open() || !writer->write(xml.data(), xml.size()) || !writer->close() ||
        !package->save(packagePath, error))
        return "the package is not written: " + error;
    auto opened = package::IPackage::open(packagePath, error);
    auto read = opened ? opened->findAsset(u"Vyx")->findPart(u"world") : nullptr;
    if (!read || std::string(read->bytes()->begin(), read->bytes()->end()) != xml)
        return "the package does not read back: " + error;

    const std::u16string archivePath = u"install_host_archive.zip";
    Serialization::ZipPackage::EZipStatus status = Serialization::ZipPackage::eZipOk;
    Serialization::ZipPackage* archive = Serialization::ZipPackage::create(archivePath.c_str(), status);
    if (!archive)
        return "the archive is not created";
    archive->getRoot()->AddChild(u"Scene")->SetStream(u"world", {1, 2, 3});
    archive->save(status);
    const std::string archiveError = archive->errorText();
    archive->destroy();
    if (status != Serialization::ZipPackage::eZipOk)
        return "the archive is not written: " + archiveError;
    archive = Serialization::ZipPackage::open(archivePath.c_str(), status);
    if (!archive)
        return "the archive does not open";
    const Qs::MemoryStorage* folder = archive->getRoot()->Child(u"Scene");
    const auto bytes = folder ? folder->StreamBytes(u"world") : nullptr;
    const bool same = bytes && *bytes == std::vector<uint8_t>{1, 2, 3};
    archive->destroy();
    return same ? "" : "the archive's stream does not read back";
}

// The file of the shared library that holds an address.
std::string LibraryOf(const void* address)
{
    Dl_info info{};
    return dladdr(address, &info) && info.dli_fname ? info.dli_fname : "";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage", "install_host <prefix> <expected data folder>");
    const std::filesystem::path prefix = argv[1], expectedData = argv[2];

    // The libraries are those of the installed prefix, not of the build tree.
    for (const void* address : {reinterpret_cast<const void*>(&Graphics::GFXToolkit::Initialize),
                                reinterpret_cast<const void*>(&Devices::Sys::DataFolder),
                                reinterpret_cast<const void*>(&Objects::ObjModel::Factory),
                                reinterpret_cast<const void*>(&quorvan::platform::package::IPackage::open),
                                reinterpret_cast<const void*>(&Serialization::ZipPackage::open)})
        if (const std::string library = LibraryOf(address); !Under(library, prefix))
            return Fail("library not from the prefix", library);

    Devices::Sys::SetReportSink(OnReport, nullptr);
    Objects::ObjModel::SetReportSink(OnReport, nullptr);
    if (!Graphics::GFXToolkit::Initialize())
        return Fail("start-up", "GFXToolkit::Initialize failed");

    int status = 0;
    const std::string data = Devices::Sys::DataFolder();
    if (Real(data) != Real(expectedData))
        status = Fail("data folder", data + " (expected " + expectedData.string() + ")");

    // The stock effect file resolves inside the data folder and loads.
    Objects::KString* found = Devices::Sys::FileHandler()->Find(Objects::KString(u"Stock_Solid.vyxfx"), 5);
    const std::string foundPath = found ? OS::Utf16ToUtf8(found->TextData()) : "(not found)";
    delete found;
    if (!Under(foundPath, expectedData))
        status = Fail("effect file", foundPath);

    auto* device = new Devices::RecordingDevice();
    device->AddRef();
    if (!device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid")))
        status = Fail("effect", "Stock_Solid does not load on the recording device");
    device->ReleaseRef();

    // Classes of the library proper, through their installed headers: a group
    // whose children live in a BSP world of its own.
    auto* world = new Graphics::BSPWorld();
    world->AddRef();
    auto* group = new Graphics::GroupNode();
    group->AddRef();
    group->World(world);
    auto* child = new Graphics::GeometryNode();
    child->AddRef();
    if (!group->AddChild(child, true) || !group->HasChildren())
        status = Fail("group node", "the child was not added");
    child->ReleaseRef();
    group->ReleaseRef();
    world->ReleaseRef();

    if (const std::string failed = UseTheDataLayers(); !failed.empty())
        status = Fail("data layers", failed);

    if (!Graphics::GFXToolkit::Shutdown() || Graphics::GFXToolkit::UseCount() != 0)
        status = Fail("shut-down", "GFXToolkit::Shutdown failed");
    Devices::Sys::SetReportSink(nullptr, nullptr);
    Objects::ObjModel::SetReportSink(nullptr, nullptr);
    if (gErrors != 0)
        status = Fail("errors reported", std::to_string(gErrors));
    if (status == 0)
        std::printf("install_host: library and data found under %s\n", data.c_str());
    return status;
}
