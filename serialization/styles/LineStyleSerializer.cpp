/*
 * Saves a line style as a small record plus a copy of its symbol file, and rebuilds the style from
 * both. Serialize derives the file name from the style name, makes an id from it, copies the file
 * once per pass under that id and then writes id, scale and screen-space flag. NewResourceInstance
 * goes the other way: it finds the stored file by id, writes it into a folder of the cache and
 * only then asks the cache for the style. Both directions need the process's line-style cache and
 * give up without it. mStored links the styles of one pass, and EndPass empties it.
 */
#include "serialization/styles/LineStyleSerializer.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"
#include "platform/storage/StorageInterfaces.h"
#include "serialization/drivers/IDataDriver.h"
#include "symbolization/resources/LineStyle.h"
#include "symbolization/resources/LineStyleCache.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::LineStyle;
using Graphics::LineStyleCache;

namespace
{
// Converts UTF-16 to wide text by way of UTF-8, which joins surrogate pairs into one code before
// the cast. For U+00E9 the bytes are C3 A9: the lead byte gives 3, and 3 * 64 + 0x29 is 233, or
// 0xE9.
std::wstring Wide(const WideString& text)
{
    const std::string utf8 = OS::Utf16ToUtf8(text);
    std::wstring out;
    for (size_t i = 0; i < utf8.size();)
    {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many bytes follow: none below 0x80, one below 0xE0, two below
        // 0xF0, otherwise three. The masks on the next line strip the length bits from it.
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        uint32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        // The size test stops a sequence cut off at the end of the text from being read past it.
        for (int k = 1; k <= extra && i + size_t(k) < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0x3F);
        out.push_back(static_cast<wchar_t>(code));
        i += size_t(extra) + 1;
    }
    return out;
}

// Stored patterns are written into this folder inside the cache's symbol
// folder, apart from the host's own symbol files.
constexpr char16_t kPatternFolder[] = u"LinePattern";
} // namespace

Objects::UString* LineStyleSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"line_style");
    return id;
}

// Returns the factory's prototype itself, not a clone, so saving and loading work on the same
// shared cache. An entry of another type gives null through the dynamic_cast.
LineStyleCache* LineStyleSerializer::ProcessCache()
{
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    const Objects::ClassFactoryEntry* entry = factory ? factory->Find(Objects::Intern(u"LineStyleCache")) : nullptr;
    return entry ? dynamic_cast<LineStyleCache*>(entry->prototype) : nullptr;
}

// Cuts at the first "ScaleX", so "wavesScaleX2" gives "waves" and styles that differ only in scale
// share one file. A name without the mark is returned whole.
WideString LineStyleSerializer::FileName(const WideString& styleName)
{
    const size_t at = styleName.find(u"ScaleX");
    return at == WideString::npos ? styleName : styleName.substr(0, at);
}

// UniformName changes its argument in place, hence the copy. Different file names can end up with
// one id, which Serialize checks for through mStored.
WideString LineStyleSerializer::StyleID(const WideString& fileName)
{
    WideString id = fileName;
    GeneralSerializer::UniformName(id, u'_');
    return id;
}

void LineStyleSerializer::EndPass(SerializationContext& ctx)
{
    // An entry left over from this pass would make the next one take the file as already stored
    // and write a record without copying it.
    mStored.clear();
    FileResourceSerializer::EndPass(ctx);
}

ESerializerState LineStyleSerializer::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                                SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* style = static_cast<LineStyle*>(object->GetInterface(LineStyle::InterfaceID()));
    LineStyleCache* cache = ProcessCache();
    if (!style || !style->Name() || !cache)
        return eSerializerFailure;
    const WideString file = FileName(style->Name()->Text());
    const WideString id = StyleID(file);
    const std::string path = cache->ResolveSymbolName(Wide(file).c_str());
    if (id.empty() || path.empty())
        return Refuse(&ctx, "A line style without a symbol file of the cache's folder cannot be saved.", file);
    // An id not seen in this pass has its file copied, an id seen with the same file skips the
    // copy, and an id seen with another file is refused. Two styles of one file at scales 1 and 2
    // thus give one copy and two records.
    auto stored = mStored.find(id);
    if (stored != mStored.end() && stored->second != file)
        return Refuse(&ctx, "Two line-style files of one stored name cannot both be saved.", file);
    if (stored == mStored.end())
    {
        // Starts as a failure so that having neither an asset nor a storage to copy into ends in
        // the refusal below. In an asset, a part that already has this id counts as stored.
        ESerializerState copied = eSerializerFailure;
        const WideString source = OS::Utf8ToUtf16(path);
        if (ctx.mDriver && ctx.mDriver->KSLDriver())
        {
            SharedPtr<IResource> part = mAsset ? mAsset->findPart(id) : nullptr;
            if (part)
                copied = eSerializerSuccess;
            else if (mAsset)
                copied = GeneralSerializer::CreateResourceFromBinaryFile(part, mAsset, id.c_str(), id.c_str(),
                                                                         source.c_str());
        }
        else if (mStorage)
        {
            Qs::IBinaryStreamBase* stream = nullptr;
            copied = GeneralSerializer::CreateResourceFromBinaryFile(stream, mStorage, id.c_str(), id.c_str(),
                                                                     source.c_str());
        }
        if (copied != eSerializerSuccess)
            return Refuse(&ctx, "The symbol file of a line style cannot be stored in the scene.", file);
        // Noted only after the copy has succeeded, so after a failure the next style of the same
        // file tries again.
        mStored.emplace(id, file);
    }
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = ctx.mContainer;
    GeneralSerializer::SetProperty(c.get(), u"LineStyleID", id.c_str(), ctx);
    const double scale[2] = {style->ScaleX(), style->ScaleY()};
    GeneralSerializer::SetProperty(c.get(), u"Scale", scale, 2, ctx);
    GeneralSerializer::SetProperty(c.get(), u"IsScreenSpace", style->IsScreenSpace(), ctx);
    return eSerializerSuccess;
}

Objects::IBaseInterface* LineStyleSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                  SerializationContext& ctx)
{
    // Compared again just before the cache is asked, so only errors counted while this style is
    // read can refuse it.
    const int errorsBefore = ctx.mDriver ? ctx.mDriver->InputErrorCount() : 0;
    WideString id;
    if (GeneralSerializer::GetProperty(container.get(), u"LineStyleID", id, ctx) == eSerializerFailure || id.empty())
        return nullptr;
    LineStyleCache* cache = ProcessCache();
    if (!cache)
        return nullptr;
    // The stored file: a part of the package's "LinePattern" asset, or a
    // binary stream of the host storage's "LinePattern" storage.
    SharedPtr<IResource> part;
    Qs::IBinaryReadStream* stream = nullptr;
    // The host storage is used only when there is a storage and no asset. Past this choice exactly
    // one of `part` and `stream` is set, so just one of the two write steps below runs.
    if (mAsset || !mStorage)
    {
        part = FindPart(id, &ctx);
        if (!part)
            return nullptr;
    }
    else
    {
        stream = mStorage->OpenBinaryReadStream(id.c_str());
        if (!stream)
        {
            Refuse(&ctx, "No stored file has the record's name.", id);
            return nullptr;
        }
    }
    // The stored file goes into the cache's own folder, where its name
    // resolves; the id is checked to be a plain file name on the way.
    const WideString folder =
        OS::Utf8ToUtf16((std::filesystem::path(cache->SymbolFolder()) / OS::Utf16ToUtf8(kPatternFolder)).string());
    // With an error code the call reports failure without throwing, and a folder that already
    // exists is no error.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(OS::Utf16ToUtf8(folder)), error);
    if (error)
    {
        Refuse(&ctx, "The folder for stored line patterns cannot be made.", folder);
        return nullptr;
    }
    WideString written;
    if (part && ExtractInto(*part, folder, id, written, &ctx) != eSerializerSuccess)
        return nullptr;
    if (stream)
    {
        // The id comes from the input, so the target path is built and checked here before
        // anything is written. A part gets its path from ExtractInto instead.
        if (!GeneralSerializer::PathInFolder(folder, id, written))
        {
            Refuse(&ctx, "A stored file name is not a plain file name; the file is not written.", id);
            return nullptr;
        }
        // Rewinds first, so the copy starts at the first byte wherever the stream stood.
        stream->Seek(0);
        if (GeneralSerializer::CreateBinaryFileFromResource(written.c_str(), stream) != eSerializerSuccess)
        {
            Refuse(&ctx, "A stored file cannot be written out.", written);
            return nullptr;
        }
    }
    // These values stand when a key is missing: full scale and not screen space. The results of
    // the two reads are not tested, as a value reported as bad shows up in the error count.
    double scale[2] = {1.0, 1.0};
    bool screenSpace = false;
    GeneralSerializer::GetProperty(container.get(), u"Scale", scale, 2, ctx);
    GeneralSerializer::GetProperty(container.get(), u"IsScreenSpace", screenSpace, ctx);
    // A value reported as bad input refuses the style before the cache
    // takes it: the cache keeps what it held.
    if (ctx.mDriver && ctx.mDriver->InputErrorCount() != errorsBefore)
        return nullptr;
    // The name is relative to the cache's symbol folder: id "waves" becomes "LinePattern/waves",
    // the file written above. That is why the file must be in place before Acquire is called.
    const WideString name = WideString(kPatternFolder) + u"/" + id;
    LineStyle* style = cache->Acquire(Wide(name).c_str(), scale[0], scale[1], Graphics::eSymbolWrap1, false,
                                      screenSpace);
    if (!style)
        Refuse(&ctx, "A stored line pattern cannot be read.", id);
    return style;
}

} // namespace Serialization
} // namespace Vyx
