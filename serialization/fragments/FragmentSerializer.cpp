/*
 * Saves a fragment as a container of properties plus an asset with its XML, effect files, headers
 * and images, and makes it again by extracting those files and registering the result as a
 * prototype. On the way out, Serialize copies each effect file and ParseShaderFile scans it line
 * by line for headers and images to take along. On the way in, DeSerialize checks the XML, then
 * ExtractEffectFile writes the files. Host streams take a separate pair of methods that handle
 * fragments without files. BeginPass must come first, as it opens mFragments, the asset the
 * container paths work on.
 */
#include "serialization/fragments/FragmentSerializer.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/Asset.h"
#include "platform/data/Part.h"
#include "platform/devices/effects/ResourceFile.h"
#include "platform/devices/effects/ResourceFileIterator.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/StringBuilder.h"
#include "script/fragments/ScriptFragment.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/effects/CompiledEffectReader.h"
#include "serialization/resources/FileDesc.h"
#include "serialization/resources/FileResourceSerializer.h"
#include "serialization/resources/ImageFileSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::AFragment;
namespace fs = std::filesystem;

namespace
{
constexpr unsigned kLocatePlain = 3;
constexpr unsigned kLocateImage = 33;

// A null string and one without text both become empty, so callers need a single empty() test.
WideString Text(const Objects::UString* s)
{
    return s && s->Text() ? WideString(s->Text()) : WideString();
}

// Numbered(u"Image", 2) gives "Image2". Digits are plain ASCII, so widening them one by one is
// correct.
WideString Numbered(const WideString& prefix, int n)
{
    const std::string digits = std::to_string(n);
    return prefix + WideString(digits.begin(), digits.end());
}

fs::path PathOf(const WideString& path)
{
    return fs::path(OS::Utf16ToUtf8(path));
}

// The folder of a file, canonical; empty when it cannot be resolved.
fs::path FolderOf(const WideString& file)
{
    // The weak form also resolves a path whose last parts do not exist. With an error code it does
    // not throw, and the empty path returned on error is one InsideTree refuses.
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(PathOf(file), ec).parent_path();
    return ec ? fs::path() : folder;
}

// True when the file exists and lies in the folder or below it (links
// resolved), so that nothing outside an effect's folder tree is copied.
bool InsideTree(const fs::path& folder, const fs::path& file)
{
    std::error_code ec;
    if (folder.empty() || !fs::is_regular_file(file, ec))
        return false;
    const fs::path real = fs::canonical(file, ec);
    if (ec)
        return false;
    const fs::path root = fs::canonical(folder, ec);
    if (ec)
        return false;
    // Compared part by part, not as text: for the folder /fx/a, the file /fx/ab/x.h differs at "a"
    // against "ab", while a text prefix would match. Reaching the end of the folder's parts means
    // that the file lies below it.
    auto r = root.begin();
    auto f = real.begin();
    for (; r != root.end(); ++r, ++f)
        if (f == real.end() || *r != *f)
            return false;
    return true;
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, as an empty pattern is found at every position.
WideString Replaced(WideString text, const WideString& from, const WideString& to)
{
    for (size_t at = text.find(from); at != WideString::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The file name of a stored path (after its last "/" or "\").
WideString FileNameOf(const WideString& path)
{
    // Both separators count, so a path stored on one platform is cut correctly on another.
    // "fx/glow.fx" gives "glow.fx", and a path that ends in a separator gives an empty name.
    const size_t slash = path.find_last_of(u"/\\");
    return slash == WideString::npos ? path : path.substr(slash + 1);
}

Devices::IFileHandler* Files()
{
    return Devices::Sys::FileHandler();
}

// The path the file handler finds for a file, or empty.
WideString Locate(const WideString& path, unsigned mode)
{
    Devices::IFileHandler* files = Files();
    if (!files || path.empty())
        return {};
    // The string returned by Find belongs to the caller and is deleted here; a null result becomes
    // an empty path.
    std::unique_ptr<Objects::KString> found(files->Find(Objects::KString(path.c_str()), mode));
    return found ? WideString(found->TextData(), static_cast<size_t>(found->Length())) : WideString();
}

// Whether a fragment read from a record's XML has the record's name as its
// internal name: the record is written under it, and the fragment is
// registered and looked for by it, so an XML naming another fragment would
// hand out a fragment of another name than asked for.
bool NamesItsRecord(const Devices::AFragment& fragment, Objects::UString* record)
{
    const Objects::UString* internal = fragment.InternalName();
    // Interned strings of equal text are one object, so comparing pointers is enough. `record`
    // must therefore come from Intern as well.
    return internal && Objects::Intern(internal->Text()) == record;
}

ESerializerState WriteTextPart(SharedPtr<GeneralSerializer::IAsset>& asset, const WideString& name,
                               const Objects::StringBuilderA& text)
{
    // A part left under this name goes first, so that the new XML replaces it.
    asset->removePart(name);
    auto part = asset->createPart(name, name + u".xml", u"application/octet-stream");
    if (!part)
        return eSerializerFailure;
    std::unique_ptr<Data::core::io::IDataWriteStream> out = part->writeStream();
    if (!out || !out->open())
        return eSerializerFailure;
    const bool written = out->write(text.Text(), static_cast<size_t>(text.Length()));
    // close() stands first in the condition so that the stream is closed even when the write has
    // failed.
    return out->close() && written ? eSerializerSuccess : eSerializerFailure;
}
} // namespace

Objects::UString* FragmentSerializer::GetDataStoreID(IDataDriver* driver)
{
    return driver ? driver->GetUString(u"fragments") : Objects::Intern(u"fragments");
}

// The container is ignored here: the new fragment is empty and gets its content from the XML
// later. A derived class may override this and return nothing, which is why both load paths test
// the result.
Objects::IBaseInterface* FragmentSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                 SerializationContext&)
{
    return new Graphics::ScriptFragment(Devices::AProcFragment::eLoaded);
}

// One of the two members is set per pass, depending on whether the driver has a KSL driver.
// Without mFragments, Serialize refuses to write to a container and DeSerialize finds no stored
// files; the stream methods do without it.
void FragmentSerializer::BeginPass(SerializationContext& ctx)
{
    Serializer::BeginPass(ctx);
    mFragments = nullptr;
    mFragmentStorage = nullptr;
    if (!ctx.mDriver)
        return;
    if (ctx.mDriver->KSLDriver())
        ctx.mDriver->CreateSceneGraphAssetIfReqd(mFragments, u"Fragments");
    else
        ctx.mDriver->CreateSceneGraphAssetIfReqd(mFragmentStorage, u"Fragments");
}

void FragmentSerializer::EndPass(SerializationContext& ctx)
{
    // Finished before the reference is dropped and before the base class ends its pass.
    if (mFragments)
        mFragments->finish();
    mFragments = nullptr;
    mFragmentStorage = nullptr;
    Serializer::EndPass(ctx);
}

// Hands the image to the image serializer and returns in `key` the name its record is looked up by
// in DeSerializeImage. The key is made from the located path, so one file used by several
// fragments gives one key, and an image that is already stored counts as success.
ESerializerState FragmentSerializer::SerializeImage(const WideString& located, const WideString& name,
                                                    WideString& key, SerializationContext& ctx)
{
    key = FileResourceSerializer::RecordKey(Objects::KString(located.c_str()));
    Serializer* images = ctx.mDriver->GetSerializerCache()->GetSerializer(ImageFileSerializer::InterfaceID());
    if (!images)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    FileDesc desc(located.c_str(), name.c_str(), located.c_str());
    return images->Serialize(&desc, ctx) == eSerializerFailure ? eSerializerFailure : eSerializerSuccess;
}

// Writes a fragment once per pass and leaves its container and path in ctx, also when an earlier
// call wrote it. The stream case is split off first because it needs neither a parent nor
// mFragments. In the container case a file that cannot be read makes the whole call fail, while a
// header or image outside the effect's folder only gives a warning.
ESerializerState FragmentSerializer::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                               SerializationContext& ctx)
{
    IDataDriver* driver = ctx.mDriver;
    auto* fragment =
        object ? static_cast<AFragment*>(object->GetInterface(AFragment::InterfaceID())) : nullptr;
    const WideString name = fragment ? Text(fragment->InternalName()) : WideString();
    if (ctx.mWriteStream && driver && fragment && !name.empty())
        return SerializeToStream(fragment, name, ctx);
    if (ctx.mWriteStream || !driver || !fragment || name.empty() || !parent || !mFragments)
        return eSerializerFailure;
    const WideString key = driver->GetUString(name.c_str())->Text();
    // Already written in this pass: the path kept for the name leads back to the container.
    // ctx.mContainer is null when there is no data store or the path is not found in it.
    if (const std::optional<WideString> written = driver->CacheStringResource(key))
    {
        ctx.mResourceID = *written;
        IContainer* found = ctx.mDataStore ? ctx.mDataStore->findPath(*written) : nullptr;
        ctx.mContainer = found ? found->shared_from_this() : nullptr;
        return eSerializerAlreadyDone;
    }
    const WideString containerName = GeneralSerializer::UniqueName(name);
    SharedPtr<IContainer> c = parent->create(IContainer::eNODE, containerName, ctx.mSchema);
    // create() gives nothing when the name is taken, so the container present is used as it stands
    // and remembered for the rest of the pass.
    if (!c)
    {
        SharedPtr<IContainer> existing = parent->find(containerName);
        if (!existing)
            return eSerializerFailure;
        ctx.mContainer = existing;
        ctx.mResourceID = existing->path();
        driver->CacheStringResource(key, existing->path());
        return eSerializerAlreadyDone;
    }
    ctx.mResourceID = c->path();
    const WideString resourceID = c->path();
    ESerializerState result = eSerializerSuccess;
    {
        SerializationContextStack guard(ctx);
        ctx.mContainer = c;
        // Remembered before the content is written, so that meeting the same fragment again during
        // its own writing returns at once instead of recursing.
        driver->CacheStringResource(key, resourceID);
        GeneralSerializer::WriteInterfaceID(fragment, c.get(), ctx);
        // The asset bears the same unique name as the container. DeSerialize forms that name again
        // from the stored "Name", so both must go through UniqueName.
        SharedPtr<IAsset> asset = mFragments->createAsset(containerName);
        if (!asset)
            return eSerializerFailure;
        GeneralSerializer::SetProperty(c.get(), u"Name", name.c_str(), ctx);
        GeneralSerializer::SetProperty(c.get(), u"Feature Level", fragment->FeatureLevel(), ctx);
        GeneralSerializer::SetProperty(c.get(), u"Fragment Type", fragment->FragmentType(), ctx);
        if (fragment->KeywordCount() >= 1)
            if (SharedPtr<IContainer> keywords =
                    c->create(IContainer::eNODE, u"Keywords", static_cast<const ISchema*>(nullptr)))
                for (int i = 0; i < fragment->KeywordCount(); ++i)
                    keywords->create(IContainer::eNODE, Text(fragment->Keyword(i)),
                                     static_cast<const ISchema*>(nullptr));

        // "XML" holds the name of the part and not the text; "XMLSize" is the length in bytes,
        // which the load compares with the part.
        GeneralSerializer::SetProperty(c.get(), u"XML", containerName.c_str(), ctx);
        Objects::StringBuilderA xml;
        fragment->ToXML(xml);
        GeneralSerializer::SetProperty(c.get(), u"XMLSize", xml.Length(), ctx);
        if (WriteTextPart(asset, containerName, xml) != eSerializerSuccess)
            return eSerializerFailure;

        const ISchema* none = nullptr;
        SharedPtr<IContainer> resources = c->create(IContainer::eNODE, u"Resources", none);
        // Two assets below the fragment's own: "Effect" takes the effect files together with their
        // headers and is opened by that name on loading. The lists in "Resources" describe what
        // the assets hold.
        SharedPtr<IAsset> images = asset->createAsset(u"Image");
        SharedPtr<IAsset> effects = asset->createAsset(u"Effect");
        SharedPtr<IContainer> effectList =
            resources ? resources->create(IContainer::eNODE, u"Effects", none) : nullptr;
        SharedPtr<IContainer> imageList =
            resources ? resources->create(IContainer::eNODE, u"Images", none) : nullptr;
        if (!images || !effects || !effectList || !imageList)
            return eSerializerFailure;

        std::unique_ptr<Devices::ResourceFileIterator> records(fragment->GetResourceFiles());
        // From the record the iterator stands on (the first when it stands
        // before the first).
        void* first = records ? records->Current() : nullptr;
        if (records && !first)
            first = records->Next();
        for (auto* record = static_cast<Devices::AResourceFile*>(first); record;
             record = static_cast<Devices::AResourceFile*>(records->Next()))
        {
            // The breaks further down leave only the loop over one record's files. This test ends
            // the walk over the records, after which the assets are still finished.
            if (result != eSerializerSuccess)
                break;
            const WideString entry = GeneralSerializer::UniqueName(Text(record->Name()));
            if (record->Type() == Devices::eResourceImage)
            {
                SharedPtr<IContainer> image = imageList->create(IContainer::eNODE, entry, none);
                for (int i = 0; image && i < record->Count(); ++i)
                {
                    const WideString file = Text(record->File(i));
                    WideString imageKey;
                    if (SerializeImage(file, FileNameOf(file), imageKey, ctx) != eSerializerSuccess)
                    {
                        result = eSerializerFailure;
                        break;
                    }
                    GeneralSerializer::SetProperty(image.get(), u"ResourceID", imageKey.c_str(), ctx);
                }
                continue;
            }
            // Records of other types carry nothing that is stored here.
            if (record->Type() != Devices::eResourceEffect &&
                record->Type() != Devices::eResourceEffectSource)
                continue;
            SharedPtr<IContainer> effect = effectList->create(IContainer::eNODE, entry, none);
            if (!effect)
                continue;
            // A record without files gets no "List", and DeSerialize then passes over its entry.
            SharedPtr<IContainer> list =
                record->Count() > 0 ? effect->create(IContainer::eNODE, u"List", none) : nullptr;
            for (int i = 0; list && i < record->Count(); ++i)
            {
                const WideString path = Text(record->File(i));
                const WideString folder = Text(record->DeviceName(i));
                // The whole path is made into one key that names both the container entry and the
                // part. ExtractEffectFile depends on this: it looks up the part by the entry's
                // name.
                const WideString fileKey = GeneralSerializer::UniqueName(path);
                SharedPtr<IContainer> file = list->create(IContainer::eNODE, fileKey, none);
                if (!file)
                    continue;
                GeneralSerializer::SetProperty(file.get(), u"Folder", folder.c_str(), ctx);
                GeneralSerializer::SetProperty(file.get(), u"Path", path.c_str(), ctx);
                SharedPtr<GeneralSerializer::IResource> part;
                if (GeneralSerializer::CreateResourceFromBinaryFile(
                        part, effects, fileKey.c_str(), fileKey.c_str(), path.c_str()) != eSerializerSuccess)
                {
                    driver->SaveError(
                        "An effect file of a fragment cannot be read; the fragment is not saved.",
                        path.c_str());
                    result = eSerializerFailure;
                    break;
                }
                // The effect is copied first and then scanned, so that the headers and images it
                // names are noted as children of its file entry.
                if (ParseShaderFile(folder, path, file, effects, images, ctx) != eSerializerSuccess)
                {
                    result = eSerializerFailure;
                    break;
                }
            }
        }
        images->finish();
        effects->finish();
        asset->finish();
    }
    // The guard has put back the values ctx had before, so the results are set once more for the
    // caller.
    ctx.mContainer = c;
    ctx.mResourceID = resourceID;
    return result;
}

// Finds the text to scan and feeds it to ParseLine one line at a time. The text is that of a
// compiled effect file, or that of a plain source file. A file that cannot be opened or read gives
// no lines and counts as success; only a header or image that fails to be stored makes the scan
// fail.
ESerializerState FragmentSerializer::ParseShaderFile(const WideString& folder, const WideString& path,
                                                     SharedPtr<IContainer>& fileContainer,
                                                     SharedPtr<IAsset>& effects, SharedPtr<IAsset>& images,
                                                     SerializationContext& ctx)
{
    // Shared by all lines of one file, so that the header and image entries in its container get
    // different numbers.
    int counter = 0;
    bool skipIncludes = false;
    WideString source = path;
    // For a file such as "/fx/glow.fxo" that is not recognised as a compiled effect, "/fx/glow.fx"
    // is looked for and takes its place when it lies in the same folder tree. Otherwise the file
    // itself is scanned, headers included.
    if (!CompiledEffectReader::IsCompiledEffectFile(source.c_str()) && !source.empty() &&
        source.back() == u'o')
    {
        // A compiled name: its source beside it is scanned for images only.
        const WideString plain = Locate(source.substr(0, source.size() - 1), kLocatePlain);
        if (!plain.empty() && InsideTree(FolderOf(path), PathOf(plain)))
        {
            source = plain;
            skipIncludes = true;
        }
    }
    // Captures by reference, so it sees the `source` and `skipIncludes` chosen above and advances
    // the one counter.
    auto scan = [&](const WideString& line)
    { return ParseLine(folder, source, fileContainer, effects, images, line, counter, skipIncludes, ctx); };
    if (CompiledEffectReader::IsCompiledEffectFile(source.c_str()))
    {
        char* text = nullptr;
        size_t length = 0;
        if (!CompiledEffectReader::ReadCompiledEffectFile(source.c_str(), text, length))
            return eSerializerSuccess; // unreadable: no resources
        const std::string all(text, length);
        // The reader allocated the text with this allocator, so it is freed the same way, once it
        // has been copied.
        Objects::ObjModel::mDefaultAllocator->Free(text);
        // Splits at line feeds. For "a\nb" the lines start at 0 and 2, and the second has no line
        // feed, which ends the loop. A text ending in a line feed gives one more, empty line:
        // start then equals the size, which substr still accepts.
        for (size_t start = 0; start <= all.size();)
        {
            const size_t end = all.find('\n', start);
            const std::string line =
                all.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (scan(OS::Utf8ToUtf16(line)) != eSerializerSuccess)
                return eSerializerFailure;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return eSerializerSuccess;
    }
    // Binary mode leaves a carriage return at the end of each line of a Windows file. It does no
    // harm, as the names are cut out between quotes or brackets.
    std::ifstream in(PathOf(source), std::ios::binary);
    std::string line;
    while (in && std::getline(in, line))
    {
        // A line longer than kMaxLine ends the scan, and what was found before it stays stored.
        if (line.size() > kMaxLine)
            break;
        if (scan(OS::Utf8ToUtf16(line)) != eSerializerSuccess)
            return eSerializerFailure;
    }
    return eSerializerSuccess;
}

// A line is treated as a header line or an image line, not both: "#include" is tested first and
// wins. With `skipIncludes` such a line goes on to the "ResourceName" test instead.
ESerializerState FragmentSerializer::ParseLine(const WideString& folder, const WideString& path,
                                               SharedPtr<IContainer>& fileContainer,
                                               SharedPtr<IAsset>& effects, SharedPtr<IAsset>& images,
                                               const WideString& line, int& counter, bool skipIncludes,
                                               SerializationContext& ctx)
{
    const size_t include = line.find(u"#include");
    if (!skipIncludes && include != WideString::npos)
        return SearchHeadFile(folder, path, fileContainer, effects, line, counter, include, ctx);
    const size_t resource = line.find(u"ResourceName");
    if (resource != WideString::npos)
        return SearchImageFile(folder, path, fileContainer, images, line, counter, resource, ctx);
    return eSerializerSuccess;
}

// Cuts the header's name out of the line, checks that the file lies beside the effect, copies it
// into the effects asset and notes it as a child of the effect's entry. A line without a complete
// name is passed over; a header that passes the checks but cannot be read makes the save fail.
ESerializerState FragmentSerializer::SearchHeadFile(const WideString& folder, const WideString& path,
                                                    SharedPtr<IContainer>& fileContainer,
                                                    SharedPtr<IAsset>& effects, const WideString& line,
                                                    int& counter, size_t position, SerializationContext& ctx)
{
    // Eight is the length of "#include". For #include "common.fxh" the rest begins with a blank,
    // so the quotes are found at 1 and 12 and the name is the 10 characters between them.
    const WideString rest = line.substr(position + 8);
    size_t open = rest.find(u'"');
    size_t close = open == WideString::npos ? WideString::npos : rest.find(u'"', open + 1);
    // Angle brackets are tried only when there is no quote at all; a quote that is not closed ends
    // the search below.
    if (open == WideString::npos)
    {
        open = rest.find(u'<');
        close = open == WideString::npos ? WideString::npos : rest.find(u'>', open + 1);
    }
    if (open == WideString::npos || close == WideString::npos)
        return eSerializerSuccess;
    const WideString name = rest.substr(open + 1, close - open - 1);
    // Only headers beside the effect file are taken: a name with a folder
    // in it, or one that leads out of the effect's folder, is not copied.
    const fs::path effectFolder = FolderOf(path);
    const fs::path header = effectFolder / OS::Utf16ToUtf8(name);
    // A refused header is not an error: the fragment is saved without it, and no number is used
    // up.
    if (!GeneralSerializer::SafeFileName(name) || !InsideTree(effectFolder, header))
    {
        Devices::Sys::Warning(
            (u"Cannot file the header file " + name + u" in the effect file " + path).c_str(), nullptr);
        return eSerializerSuccess;
    }
    const int n = counter++;
    // The dots are replaced for storing, and ExtractEffectFile turns them back; both sides must
    // use the same token.
    const WideString stored = Replaced(name, u".", HeaderDotToken());
    // The part is keyed by the effect's folder and the header's name, so
    // that headers of one name in two device folders stay apart.
    const WideString partKey = GeneralSerializer::UniqueName(folder + u"/" + name);
    // With the folder "dx" the first entry is "dx0" and the second "dx1". The number is counted
    // together with that of the images.
    SharedPtr<IContainer> entry =
        fileContainer->create(IContainer::eNODE, Numbered(folder, n), static_cast<const ISchema*>(nullptr));
    GeneralSerializer::SetProperty(entry.get(), u"Type", u"Header", ctx);
    GeneralSerializer::SetProperty(entry.get(), u"Resource", stored.c_str(), ctx);
    GeneralSerializer::SetProperty(entry.get(), u"Part", partKey.c_str(), ctx);
    SharedPtr<GeneralSerializer::IResource> part;
    // The resolved path is read, not the name from the line, so the file copied is the one
    // InsideTree has checked.
    const WideString located = OS::Utf8ToUtf16(header.string());
    if (GeneralSerializer::CreateResourceFromBinaryFile(part, effects, partKey.c_str(), partKey.c_str(),
                                                        located.c_str()) != eSerializerSuccess)
    {
        ctx.mDriver->SaveError("A header of an effect file cannot be read; the fragment is not saved.",
                               located.c_str());
        return eSerializerFailure;
    }
    return eSerializerSuccess;
}

// Does for images what SearchHeadFile does for headers, but the file goes to the image serializer
// and the entry keeps only its key. Unlike a header, an image may be named with a folder in front,
// as long as the file found lies in the effect's folder tree.
ESerializerState FragmentSerializer::SearchImageFile(const WideString&, const WideString& path,
                                                     SharedPtr<IContainer>& fileContainer, SharedPtr<IAsset>&,
                                                     const WideString& line, int& counter, size_t position,
                                                     SerializationContext& ctx)
{
    // Twelve is the length of "ResourceName". The name is the first quoted text after it, so
    // anything between the word and the quote is skipped.
    const WideString rest = line.substr(position + 12);
    const size_t open = rest.find(u'"');
    const size_t close = open == WideString::npos ? WideString::npos : rest.find(u'"', open + 1);
    // `close` has no position in both cases, with no quote at all and with only one.
    if (close == WideString::npos)
        return eSerializerSuccess;
    const WideString name = rest.substr(open + 1, close - open - 1);
    // The image is looked for in the effect's folder tree, and taken only
    // when the file found lies there.
    const fs::path effectFolder = FolderOf(path);
    WideString located;
    if (!name.empty() && !PathOf(name).is_absolute())
    {
        // An absolute name would replace the effect's folder when joined to it, so it is not
        // looked for at all and ends in the warning below.
        const WideString beside = OS::Utf8ToUtf16((effectFolder / OS::Utf16ToUtf8(name)).string());
        located = Locate(beside, kLocateImage);
    }
    // The file handler may find a file at another path than the one asked for, so it is the found
    // path that is checked.
    if (located.empty() || !InsideTree(effectFolder, PathOf(located)))
    {
        Devices::Sys::Warning(
            (u"Cannot file the referenced image file " + name + u" in the effect file " + path).c_str(),
            nullptr);
        return eSerializerSuccess;
    }
    const int n = counter++;
    SharedPtr<IContainer> entry =
        fileContainer->create(IContainer::eNODE, Numbered(u"Image", n), static_cast<const ISchema*>(nullptr));
    WideString key;
    // The properties are set even when the image failed; the state returned then makes the whole
    // save fail.
    const ESerializerState s = SerializeImage(located, FileNameOf(located), key, ctx);
    GeneralSerializer::SetProperty(entry.get(), u"Type", u"Image", ctx);
    GeneralSerializer::SetProperty(entry.get(), u"Resource", key.c_str(), ctx);
    return s;
}

// Gives the caller a clone, so the prototype in the factory is not handed out itself. The name has
// to be registered before the call. An object that is not a fragment is deleted; when nothing was
// made, the cast gives null and deleting null does nothing.
ESerializerState FragmentSerializer::CloneRegistered(Objects::UString* name, SerializationContext& ctx)
{
    Objects::IClone* clone = Objects::ObjModel::Factory()->Create(name);
    auto* fragment = dynamic_cast<AFragment*>(clone);
    if (!fragment)
    {
        delete clone;
        return eSerializerFailure;
    }
    Hold(fragment);
    ctx.mObject = fragment;
    return eSerializerSuccess;
}

// Writes the interface ID, "Name", "Stored", the parts of a derived class and the XML, in an order
// DeSerializeFromStream depends on. The first time a fragment comes up in a pass, "Stored" is true
// and all of it follows; after that the record ends at "Stored" with false.
ESerializerState FragmentSerializer::SerializeToStream(AFragment* fragment, const WideString& name,
                                                       SerializationContext& ctx)
{
    IDataDriver* driver = ctx.mDriver;
    // The stream has no place for files: a fragment that needs any is
    // refused before anything of it is written.
    std::unique_ptr<Devices::ResourceFileIterator> records(fragment->GetResourceFiles());
    // Only records that name at least one file count. An empty record does not keep the fragment
    // off the stream.
    for (int i = 0; records && i < records->Count(); ++i)
    {
        const Devices::AResourceFile* record = records->At(i);
        if (record && record->Count() > 0 &&
            (record->Type() == Devices::eResourceImage || record->Type() == Devices::eResourceEffect ||
             record->Type() == Devices::eResourceEffectSource))
        {
            driver->SaveError("A fragment with effect or image files cannot be saved on a host stream.",
                              name);
            return eSerializerFailure;
        }
    }
    GeneralSerializer::WriteInterfaceID(fragment, nullptr, ctx);
    GeneralSerializer::SetProperty(nullptr, u"Name", name.c_str(), ctx);
    // Later references of the pass name the fragment only: the reader has
    // registered it by then.
    const WideString key = driver->GetUString(name.c_str())->Text();
    const bool stored = !driver->CacheStringResource(key).has_value();
    GeneralSerializer::SetProperty(nullptr, u"Stored", stored, ctx);
    if (!stored)
        return eSerializerAlreadyDone;
    // Marked before the parts are written, so a part that leads back to this fragment writes the
    // short form and the recursion ends.
    driver->CacheStringResource(key, key);
    const ESerializerState parts = SerializeStreamParts(fragment, ctx);
    if (parts == eSerializerFailure)
        return eSerializerFailure;
    Objects::StringBuilderA xml;
    fragment->ToXML(xml);
    return GeneralSerializer::SetArray(nullptr, u"XML", xml.Text(), Data::data::metadata::eValueUInt8,
                                       static_cast<uint32_t>(xml.Length()), ctx);
}

// Reads what SerializeToStream wrote after the interface ID, and ends in each successful case with
// a clone of the registered prototype. A short record needs the prototype to be there already; a
// full one registers it when the name is still free.
ESerializerState FragmentSerializer::DeSerializeFromStream(SerializationContext& ctx)
{
    WideString name;
    bool stored = false;
    if (GeneralSerializer::GetProperty(nullptr, u"Name", name, ctx) != eSerializerSuccess ||
        GeneralSerializer::GetProperty(nullptr, u"Stored", stored, ctx) != eSerializerSuccess)
        return eSerializerFailure;
    if (name.empty())
        return GeneralSerializer::BadInput(ctx, "A stored fragment has no name.", u"Name");
    Objects::UString* interned = Objects::Intern(name);
    if (!stored)
    {
        // A short record carries no content, so without a prototype there is nothing to make the
        // fragment from.
        if (!Objects::ObjModel::Factory()->Contains(interned))
            return GeneralSerializer::BadInput(ctx, "A fragment is referred to before it is stored.",
                                               name.c_str());
        return CloneRegistered(interned, ctx);
    }
    // The whole record is read, also when a registered fragment of that name
    // wins, so that the stream stays aligned.
    if (DeSerializeStreamParts(ctx) == eSerializerFailure)
        return eSerializerFailure;
    std::vector<uint8_t> bytes;
    uint32_t length = 0;
    if (GeneralSerializer::GetArray(nullptr, u"XML", bytes, Data::data::metadata::eValueUInt8, length, ctx) !=
        eSerializerSuccess)
        return eSerializerFailure;
    if (Objects::ObjModel::Factory()->Contains(interned))
        return CloneRegistered(interned, ctx);

    SharedPtr<IContainer> none;
    Objects::IBaseInterface* made = NewResourceInstance(none, ctx);
    auto* fragment = made ? static_cast<AFragment*>(made->GetInterface(AFragment::InterfaceID())) : nullptr;
    if (!fragment)
    {
        // NewResourceInstance may have reported the cause already. The general message is added
        // only when the driver has counted no input error.
        if (!ctx.mDriver->InputErrorCount())
            GeneralSerializer::BadInput(ctx, "A stored fragment cannot be made again.", name.c_str());
        return eSerializerFailure;
    }
    // Holds the new fragment, so that the returns below do not leave it behind.
    Objects::AutoPtr<AFragment> hold(fragment);
    fragment->Name(interned);
    Objects::StringBuilderA xml;
    // The length is stored as 32 bits unsigned but passed on as int, so a value above INT32_MAX
    // would turn negative. It is tested before the text is touched.
    if (length > static_cast<uint32_t>(INT32_MAX) ||
        !xml.Append(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(length)) ||
        !fragment->FromXML(xml))
        return GeneralSerializer::BadInput(ctx, "The XML of a stored fragment cannot be read.", name.c_str());
    if (!NamesItsRecord(*fragment, interned))
        return GeneralSerializer::BadInput(ctx, "The XML of a stored fragment names another fragment.",
                                           name.c_str());
    // The first load registers the fragment and then clones it, just as a later reference does, so
    // both give the caller the same kind of object.
    Objects::ObjModel::Factory()->AddObject(interned, fragment);
    return CloneRegistered(interned, ctx);
}

// Looks through the top-level records for the one named by the key and has the image serializer
// load it. The first match is used. No match, or no top container, is bad input, because the
// fragment relies on that image.
ESerializerState FragmentSerializer::DeSerializeImage(const WideString& key, SerializationContext& ctx)
{
    Serializer* images = ctx.mDriver->GetSerializerCache()->GetSerializer(ImageFileSerializer::InterfaceID());
    if (!images)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> top = ctx.mTopContainer;
    for (size_t i = 0; top && i < top->childCount(); ++i)
    {
        SharedPtr<IContainer> record = top->child(i);
        if (record && record->name() == key)
            return images->DeSerialize(record, ctx);
    }
    return GeneralSerializer::BadInput(ctx, "A fragment names an image file the package does not hold.",
                                       key.c_str());
}

// Writes one stored effect file below the shader folder, then the headers beside it, and loads the
// images it names. Folder, file and header names come from the package, so each is checked before
// a path is built from it. An error ends the extraction, but files written before it stay on disk.
ESerializerState FragmentSerializer::ExtractEffectFile(SharedPtr<IContainer>& file,
                                                       SharedPtr<IAsset>& effects,
                                                       const WideString& shaderFolder,
                                                       SerializationContext& ctx)
{
    WideString folder, path;
    if (GeneralSerializer::GetProperty(file.get(), u"Folder", folder, ctx) == eSerializerFailure ||
        GeneralSerializer::GetProperty(file.get(), u"Path", path, ctx) == eSerializerFailure)
        return GeneralSerializer::BadInput(ctx, "A stored effect file has no folder or path.",
                                           file->name().c_str());
    // Stored names become plain names inside the shader folder, or nothing.
    if (!folder.empty() && !GeneralSerializer::SafeFileName(folder))
        return GeneralSerializer::BadInput(ctx, "A stored effect folder is not a plain folder name.",
                                           folder.c_str());
    // Serialize gave the part and this entry the same name. Without a part the entry is skipped as
    // a success, along with its headers and images.
    auto part = effects ? effects->findPart(file->name()) : nullptr;
    if (!part)
        return eSerializerSuccess;
    WideString target = shaderFolder;
    if (!folder.empty())
    {
        WideString sub;
        if (!GeneralSerializer::PathInFolder(shaderFolder, folder, sub))
            return GeneralSerializer::BadInput(ctx, "A stored effect folder leads out of the shader folder.",
                                               folder.c_str());
        // The slash is added because `shaderFolder` ends in one as well, so `target` has the same
        // form in both cases.
        target = sub + u"/";
    }
    Devices::IFileHandler* files = Files();
    // The folder must exist before the first file is written into it.
    if (!files || !files->PrepareFolder(target.c_str()))
        return GeneralSerializer::BadInput(ctx, "The shader folder cannot be made.", target.c_str());
    WideString destination;
    // Only the last piece of the stored path is used: "C:/work/glow.fx" is written as "glow.fx",
    // wherever it was when saved.
    if (!GeneralSerializer::PathInFolder(target, FileNameOf(path), destination))
        return GeneralSerializer::BadInput(ctx, "A stored effect file name is not a plain file name.",
                                           path.c_str());
    if (GeneralSerializer::CreateBinaryFileFromResource(destination.c_str(), part->readStream().get()) !=
        eSerializerSuccess)
        return GeneralSerializer::BadInput(ctx, "An effect file cannot be written.", destination.c_str());

    // The children are the entries made by SearchHeadFile and SearchImageFile. "Type" tells them
    // apart, and an entry of another type is ignored.
    for (size_t i = 0; i < file->childCount(); ++i)
    {
        SharedPtr<IContainer> entry = file->child(i);
        WideString type, resource, partKey;
        GeneralSerializer::GetProperty(entry.get(), u"Type", type, ctx);
        GeneralSerializer::GetProperty(entry.get(), u"Resource", resource, ctx);
        if (type == u"Header")
        {
            if (entry->property(u"Part"))
                GeneralSerializer::GetProperty(entry.get(), u"Part", partKey, ctx);
            // An entry without "Part" has its header stored under the "Resource" name itself. A
            // header the asset does not hold is skipped.
            auto header = effects->findPart(partKey.empty() ? resource : partKey);
            if (!header)
                continue;
            // Turns the token back into dots, which restores the name the effect uses in its
            // #include line.
            const WideString name = Replaced(resource, HeaderDotToken(), u".");
            WideString headerPath;
            if (!GeneralSerializer::PathInFolder(target, name, headerPath))
                return GeneralSerializer::BadInput(ctx, "A stored header name is not a plain file name.",
                                                   name.c_str());
            if (GeneralSerializer::CreateBinaryFileFromResource(
                    headerPath.c_str(), header->readStream().get()) != eSerializerSuccess)
                return GeneralSerializer::BadInput(ctx, "A header file cannot be written.",
                                                   headerPath.c_str());
        }
        else if (type == u"Image")
        {
            if (DeSerializeImage(resource, ctx) == eSerializerFailure)
                return eSerializerFailure;
        }
    }
    return eSerializerSuccess;
}

// Loads a fragment in a fixed order: what the process holds first, then the XML, then the files,
// and the registration last. Each step that fails returns before the factory is touched, so a
// half-loaded fragment is not registered. The caller receives a clone in ctx.mObject.
ESerializerState FragmentSerializer::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    IDataDriver* driver = ctx.mDriver;
    if (ctx.mReadStream && driver)
        return DeSerializeFromStream(ctx);
    if (ctx.mReadStream || !driver || !container)
        return eSerializerFailure;
    WideString name;
    if (GeneralSerializer::GetProperty(container.get(), u"Name", name, ctx) != eSerializerSuccess ||
        name.empty())
        return GeneralSerializer::BadInput(ctx, "A stored fragment has no name.", container->name().c_str());
    Objects::UString* interned = Objects::Intern(name);
    // What the process holds wins: a registered fragment is cloned and the
    // stored one is not read.
    if (Objects::ObjModel::Factory()->Contains(interned))
        return CloneRegistered(interned, ctx);
    // The cache goes by the container's path, unlike the factory, which goes by name.
    const WideString key = container->path();
    if (Objects::IBaseInterface* loaded = driver->CacheResource(key))
    {
        ctx.mObject = loaded;
        return eSerializerAlreadyDone;
    }

    Objects::IBaseInterface* made = NewResourceInstance(container, ctx);
    auto* fragment = made ? static_cast<AFragment*>(made->GetInterface(AFragment::InterfaceID())) : nullptr;
    if (!fragment)
    {
        if (!driver->InputErrorCount())
            GeneralSerializer::BadInput(ctx, "A stored fragment cannot be made again.", name.c_str());
        return eSerializerFailure;
    }
    Objects::AutoPtr<AFragment> hold(fragment);
    // Set before the XML is read. FromXML may change the name, which is why it is compared with
    // the record afterwards.
    fragment->Name(interned);

    const WideString assetName = GeneralSerializer::UniqueName(name);
    SharedPtr<IAsset> asset = mFragments ? mFragments->findAsset(assetName) : nullptr;
    if (!asset)
        return GeneralSerializer::BadInput(ctx, "The package holds no files of a stored fragment.",
                                           name.c_str());
    WideString xmlName;
    int xmlSize = 0;
    GeneralSerializer::GetProperty(container.get(), u"XML", xmlName, ctx);
    GeneralSerializer::GetProperty(container.get(), u"XMLSize", xmlSize, ctx);
    // Without a stored part name the asset's name is used, which is the one Serialize gives the
    // part.
    auto xmlPart = asset->findPart(xmlName.empty() ? assetName : xmlName);
    // The stored size may be smaller than the part but not larger: with 100 bytes in the part, a
    // size of 120 is refused and a size of 80 takes the first 80. The negative case is tested
    // before the cast, which would turn it into a huge number.
    if (!xmlPart || !xmlPart->bytes() || xmlSize < 0 ||
        static_cast<size_t>(xmlSize) > xmlPart->bytes()->size())
        return GeneralSerializer::BadInput(
            ctx, "The XML of a stored fragment is missing or shorter than stored.", name.c_str());
    Objects::StringBuilderA xml;
    if (!xml.Append(reinterpret_cast<const char*>(xmlPart->bytes()->data()), xmlSize) ||
        !fragment->FromXML(xml))
        return GeneralSerializer::BadInput(ctx, "The XML of a stored fragment cannot be read.", name.c_str());
    if (!NamesItsRecord(*fragment, interned))
        return GeneralSerializer::BadInput(ctx, "The XML of a stored fragment names another fragment.",
                                           name.c_str());

    // Files are touched only from here on, so a record with bad XML has written none.
    SharedPtr<IAsset> effects = asset->findAsset(u"Effect");
    SharedPtr<IContainer> resources = container->find(u"Resources");
    SharedPtr<IContainer> effectList = resources ? resources->find(u"Effects") : nullptr;
    SharedPtr<IContainer> imageList = resources ? resources->find(u"Images") : nullptr;
    Devices::IFileHandler* files = Files();
    std::unique_ptr<Objects::KString> base(files ? files->ExtractionFolder() : nullptr);
    // Also reached when there is no file handler, since `base` is null then.
    if (!base)
        return GeneralSerializer::BadInput(ctx, "The device library has no folder for extracted files.",
                                           name.c_str());
    const WideString baseFolder(base->TextData(), static_cast<size_t>(base->Length()));
    // The names are appended without a separator, so the extraction folder has to end in one.
    const WideString shaderFolder = baseFolder + u"Shader/";
    {
        SerializationContextStack guard(ctx);
        // Follows the layout Serialize made: "Effects", one entry per record, its "List", then one
        // entry per file. A missing level is passed over, so a fragment without effect files loads
        // as well.
        for (size_t e = 0; effectList && e < effectList->childCount(); ++e)
        {
            SharedPtr<IContainer> list = effectList->child(e)->find(u"List");
            for (size_t f = 0; list && f < list->childCount(); ++f)
            {
                SharedPtr<IContainer> file = list->child(f);
                if (ExtractEffectFile(file, effects, shaderFolder, ctx) == eSerializerFailure)
                    return eSerializerFailure;
            }
        }
        for (size_t i = 0; imageList && i < imageList->childCount(); ++i)
        {
            WideString id;
            SharedPtr<IContainer> record = imageList->child(i);
            // An image entry without "ResourceID" is passed over, but an ID that cannot be loaded
            // fails the fragment.
            if (GeneralSerializer::GetProperty(record.get(), u"ResourceID", id, ctx) == eSerializerSuccess &&
                DeSerializeImage(id, ctx) == eSerializerFailure)
                return eSerializerFailure;
        }
    }
    // Both folders are set before the fragment is registered, because from then on callers get
    // clones of it.
    fragment->EffectFolder(Objects::Intern(shaderFolder));
    fragment->ImageFolder(Objects::Intern(baseFolder + u"Texture/"));

    // Registered under its name unless a prototype of that name came first.
    Objects::ObjModel::Factory()->AddObject(interned, fragment);
    const ESerializerState cloned = CloneRegistered(interned, ctx);
    // Only a successful clone is kept, under the path that was looked up at the start.
    if (cloned == eSerializerSuccess)
        driver->CacheResource(key, ctx.mObject);
    return cloned;
}

} // namespace Serialization
} // namespace Vyx
