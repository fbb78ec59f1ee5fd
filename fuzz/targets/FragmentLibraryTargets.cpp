// Fragment libraries: a package file, or the seed library with one of its
// parts edited, read through a load-mode fragment manager, every read
// operation called (tables, info rows, all fragments, fragments by name,
// effect blobs, images), and its seeds written by a save-mode manager.

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"
#include "script/fragments/ScriptFragment.h"
#include "serialization/drivers/DataPackage.h"
#include "serialization/libraries/FragmentManager.h"
#include "serialization/resources/FileDesc.h"

namespace Vyx::Fuzz
{
namespace
{
namespace fs = std::filesystem;
using Graphics::FragmentManager;

// The folder of this process that one input may write into: extracted
// files go to "box/extract/", effect blobs to "box/blobs/". Made fresh for
// each input and removed after it.
fs::path WorkFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return fs::path(folder && *folder ? folder : "/tmp") / ("vyx-fuzz-" + std::to_string(getpid()) + "-library");
}

std::u16string FolderText(const fs::path& folder)
{
    return OS::Utf8ToUtf16(folder.string() + "/");
}

bool Named(const Objects::UString* name)
{
    return name && name->Length() > 0;
}

// A loaded fragment is usable: there, and named.
void CheckFragment(const Devices::AFragment* fragment, const char* operation)
{
    if (!fragment)
        Fault(std::string("fragment_library: ") + operation + " gave an empty entry");
    if (!Named(fragment->Name()))
        Fault(std::string("fragment_library: ") + operation + " gave a fragment without a name");
}

// Names registered with the class factory by loads of this input are
// forgotten, so that every operation and every input reads the records anew.
class Registrations
{
public:
    Registrations()
    {
        for (Objects::UString* name : Objects::ObjModel::Factory()->Names())
            mBefore.insert(name);
    }
    void ForgetNew() const
    {
        for (Objects::UString* name : Objects::ObjModel::Factory()->Names())
            if (!mBefore.count(name))
                Objects::ObjModel::Factory()->RemoveObject(name);
    }

private:
    std::set<Objects::UString*> mBefore;
};

// Every read operation of a load-mode manager on the library; true when
// each of them read it.
bool ReadLibrary(FragmentManager& load, const fs::path& blobs, const Registrations& registered)
{
    bool read = load.IsOpen();
    Objects::ListOfPUStrings main, secondary;
    read = load.LoadMainTable(main) && read;
    read = load.LoadSecondaryTable(secondary) && read;
    for (const Objects::ListOfPUStrings* names : {&main, &secondary})
        for (int i = 0; i < names->Count(); ++i)
            if (!Named((*names)[i]))
                Fault("fragment_library: a table lists an empty name");

    Graphics::ListOfFragmentInfo mainRows, allRows, someRows;
    load.LoadMainTable(mainRows);
    load.LoadSecondaryTable(allRows);
    Objects::ListOfPUStrings filter;
    if (secondary.Count() > 0)
        filter.Add(secondary[0]);
    load.LoadFragmentInfo(&filter, someRows);
    for (const Graphics::ListOfFragmentInfo* rows : {&mainRows, &allRows, &someRows})
        for (int i = 0; i < rows->Count(); ++i)
            if (!Named((*rows)[i].name))
                Fault("fragment_library: an info row has no name");
    for (int i = 0; i < someRows.Count(); ++i)
        if (!filter.Contains(someRows[i].name))
            Fault("fragment_library: an info row the filter leaves out");

    {
        Graphics::ListOfRawFragments all;
        read = load.LoadAllFragments(all) && read;
        std::vector<Objects::AutoPtr<Devices::AFragment>> held;
        for (int i = 0; i < all.Count(); ++i)
        {
            held.emplace_back(all[i]);
            CheckFragment(all[i], "LoadAllFragments");
        }
    }
    registered.ForgetNew();

    {
        Objects::ListOfPUStrings wanted;
        if (main.Count() > 0)
            wanted.Add(main[main.Count() - 1]);
        wanted.Add(Objects::Intern(u"NotInTheLibrary"));
        Graphics::ListOfFragments some;
        read = load.LoadFragments(some, wanted) && read;
        for (int i = 0; i < some.Count(); ++i)
        {
            CheckFragment(some[i], "LoadFragments");
            // A library names its fragments by their internal names (the
            // name shown, uiName, may differ).
            Objects::UString* internal = some[i]->InternalName();
            if (!internal || !wanted.Contains(Objects::Intern(internal->Text())))
                Fault("fragment_library: LoadFragments gave a fragment not asked for");
        }
    }
    registered.ForgetNew();

    for (int i = 0; i < std::min(secondary.Count(), 4); ++i)
    {
        Objects::AutoPtr<Devices::AFragment> one(load.LoadFragment(secondary[i]));
        if (one)
            CheckFragment(one.Get(), "LoadFragment");
        registered.ForgetNew();
    }

    const Objects::KString target(FolderText(blobs).c_str());
    Objects::ListOfStrings onlyFirst;
    onlyFirst.Add(Objects::KString(u"Blur"));
    load.LoadAllEffectBlobs(target, &onlyFirst);
    read = load.LoadAllEffectBlobs(target, nullptr) && read;
    return read;
}

// A part of a library package, named by the path of its assets under the
// scene asset and its own name, joined with '/'.
struct LibraryPart
{
    std::string name;
    std::shared_ptr<quorvan::platform::data::type::asset::v1::IPart> part;
    std::vector<uint8_t> bytes;
};

// A library package opened from its file, with the bytes of each of its
// parts as stored (empty when it holds no scene asset).
struct LibraryPackage
{
    Objects::AutoPtr<Serialization::DataPackage> package;
    std::vector<LibraryPart> parts;
};

void CollectParts(const quorvan::platform::data::type::asset::v1::IAsset& asset, const std::string& prefix,
                  std::vector<LibraryPart>& out)
{
    for (const auto& part : asset.parts())
        out.push_back({prefix + OS::Utf16ToUtf8(part->name()), part, *part->bytes()});
    for (const auto& child : asset.assets())
        CollectParts(*child, prefix + OS::Utf16ToUtf8(child->name()) + "/", out);
}

LibraryPackage OpenLibrary(const std::string& path)
{
    LibraryPackage library;
    library.package = new Serialization::DataPackage(OS::Utf8ToUtf16(path).c_str(), Serialization::ePackageOpen);
    auto scene = library.package->Package() ? library.package->Package()->findAsset(u"Vyx") : nullptr;
    scene = scene ? scene->findAsset(u"DefaultScene") : nullptr;
    if (scene)
        CollectParts(*scene, "", library.parts);
    return library;
}

// The library the part edits change: the seed of the corpus (the part
// seeds were written from it).
LibraryPackage& BaseLibrary()
{
    static LibraryPackage base = []
    {
        const std::string path = std::string(VYX_FUZZ_DIR) + "/corpus/fragment_library/seed_library.vyx";
        LibraryPackage library = OpenLibrary(path);
        if (library.parts.empty())
            Fault("fragment_library: the seed library " + path + " holds no parts");
        return library;
    }();
    return base;
}

// An input that is not a zip file is a part edit: its first line names a
// part of the seed library and the rest replaces that part's bytes. The
// edited library is written to `path` by the package writer and the part's
// bytes put back; false when the input names no part.
bool WriteEditedLibrary(const uint8_t* data, size_t size, const std::string& path, std::string& reason)
{
    LibraryPackage& base = BaseLibrary();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t line = input.find('\n');
    auto found = line == std::string::npos
                     ? base.parts.end()
                     : std::find_if(base.parts.begin(), base.parts.end(),
                                    [&](const LibraryPart& p) { return p.name == input.substr(0, line); });
    if (found == base.parts.end())
    {
        reason = "names no part of the seed library";
        return false;
    }
    found->part->bytes()->assign(input.begin() + std::ptrdiff_t(line + 1), input.end());
    const bool saved = base.package->Save(OS::Utf8ToUtf16(path).c_str());
    *found->part->bytes() = found->bytes;
    if (!saved)
        Fault("fragment_library: the edited seed library cannot be written to " + path);
    return true;
}

// What the input wrote stays in the two folders meant for it.
void CheckWrittenInside(const fs::path& root)
{
    std::error_code ec;
    for (const fs::path& folder : {root, root / "box"})
        for (const auto& entry : fs::directory_iterator(folder, ec))
        {
            const std::string name = entry.path().filename().string();
            const bool expected = folder == root ? name == "box" : (name == "extract" || name == "blobs");
            if (!expected)
                Fault("fragment_library: a file was written outside its folders: " + entry.path().string());
        }
}
} // namespace

bool ReadFragmentLibrary(const uint8_t* data, size_t size, std::string& reason)
{
    // A zip file is read as it is; anything else edits a part of the seed.
    static const uint8_t kZipSignature[4] = {'P', 'K', 3, 4};
    const bool whole = size >= sizeof kZipSignature && std::memcmp(data, kZipSignature, sizeof kZipSignature) == 0;
    const std::string path = InputFile("library.vyx", whole ? data : nullptr, whole ? size : 0);
    if (path.empty())
    {
        reason = "the input file cannot be written";
        return false;
    }
    if (!whole && !WriteEditedLibrary(data, size, path, reason))
        return false;
    const fs::path root = WorkFolder();
    std::error_code ec;
    fs::remove_all(root, ec);
    const fs::path box = root / "box";
    fs::create_directories(box / "extract", ec);
    fs::create_directories(box / "blobs", ec);
    Devices::IFileHandler* files = Devices::Sys::FileHandler();
    if (!files)
        Fault("fragment_library: the library has no file handler");
    files->ExtractionFolder(FolderText(box / "extract").c_str());
    const Registrations registered;
    bool read = false;
    {
        FragmentManager load(Graphics::eOperationLoad, OS::Utf8ToUtf16(path).c_str());
        read = ReadLibrary(load, box / "blobs", registered);
    }
    registered.ForgetNew();
    files->ExtractionFolder(nullptr);
    CheckWrittenInside(root);
    fs::remove_all(root, ec);
    return read;
}

bool WriteSeedFragmentLibrary(const std::string& corpus)
{
    const fs::path folder = fs::path(corpus) / "fragment_library";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The files the fragments name, in a folder of their own removed after.
    const fs::path source = fs::temp_directory_path(ec) / "vyx-fuzz-seed-library";
    fs::remove_all(source, ec);
    fs::create_directories(source, ec);
    std::ofstream(source / "Tint.vyxfx", std::ios::binary)
        << "@effect Tint\n// ResourceName = \"brick.png\"\n@technique Main\n@pass P0\n@vertex\nvoid main() {}\n"
           "@fragment\nvoid main() {}\n";
    std::ofstream(source / "brick.png", std::ios::binary) << "image bytes";
    std::ofstream(source / "blur.bin", std::ios::binary) << "compiled blur blob";

    auto make = [](const char16_t* name, int level, std::initializer_list<const char16_t*> keywords)
    {
        Objects::AutoPtr<Graphics::ScriptFragment> f(new Graphics::ScriptFragment());
        f->Name(Objects::Intern(name));
        f->FragmentType(Graphics::ScriptFragment::kScriptFragmentType);
        f->FeatureLevel(level);
        for (const char16_t* k : keywords)
            f->AddKeyword(Objects::Intern(k));
        return f;
    };
    Objects::AutoPtr<Graphics::ScriptFragment> tint = make(u"SeedLibraryTint", 40, {u"zeta", u"alpha"});
    tint->AddCommand(u"SetEffect", u"fx", OS::Utf8ToUtf16((source / "Tint.vyxfx").string()).c_str(), u"Main");
    tint->AddCommand(u"SetTexture", u"fx", u"Surface", nullptr,
                     OS::Utf8ToUtf16((source / "brick.png").string()).c_str());
    Objects::AutoPtr<Graphics::ScriptFragment> clear = make(u"SeedLibraryClear", 50, {u"post"});
    clear->AddCommand(u"Clear", u"0,0,0,1", u"1");

    const std::u16string path = OS::Utf8ToUtf16((folder / "seed_library.vyx").string());
    fs::remove(folder / "seed_library.vyx", ec);
    bool written = false;
    {
        FragmentManager save(Graphics::eOperationSave, path.c_str());
        Graphics::ListOfRawFragments fragments;
        fragments.Add(tint.Get());
        fragments.Add(clear.Get());
        Serialization::EffectBlobFileDesc blob(u"Blur", u"Blur.vyxo",
                                               OS::Utf8ToUtf16((source / "blur.bin").string()).c_str());
        Graphics::ListOfEffectBlobFileDescs blobs;
        blobs.Add(&blob);
        written = save.SaveFragments(fragments) && save.SaveEffectBlobs(blobs) && save.FinishSaving();
    }
    fs::remove_all(source, ec);
    if (!written)
        return false;
    // A part-edit seed per part of the library: the part's name on the
    // first line, then its bytes.
    std::vector<fs::path> old;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind("seed_part_", 0) == 0)
            old.push_back(entry.path());
    for (const fs::path& file : old)
        fs::remove(file, ec);
    const LibraryPackage library = OpenLibrary((folder / "seed_library.vyx").string());
    if (library.parts.empty())
        return false;
    for (const LibraryPart& part : library.parts)
    {
        std::string file = part.name;
        std::replace(file.begin(), file.end(), '/', '_');
        std::ofstream out(folder / ("seed_part_" + file), std::ios::binary);
        out << part.name << '\n';
        out.write(reinterpret_cast<const char*>(part.bytes.data()), std::streamsize(part.bytes.size()));
        written = written && bool(out);
    }
    return written;
}
} // namespace Vyx::Fuzz
