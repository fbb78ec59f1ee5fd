/*
 * Reads and writes a library of fragments, effect blobs and images held in one package. An
 * operation calls PrepareStore, which opens the package and driver on demand, checks the open mode
 * and makes one data store current in the driver's shared context; the operation then walks that
 * context's top container or serializes into it, and most finish with Commit. Loads compare the
 * driver's input error count with its value before the store was parsed, so a reported entry turns
 * the result false. Saved data reaches the package file only through FinishSaving. The static
 * functions run a short-lived manager on the default library.
 */
#include "serialization/libraries/FragmentManager.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/os/OS.h"
#include "serialization/fragments/FragmentLibrarySerializer.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "serialization/resources/FileResourceSerializer.h"
#include "serialization/resources/ImageFileSerializer.h"

namespace Vyx
{
namespace Graphics
{
using Objects::KString;
using Objects::UString;
using Serialization::eSerializerFailure;
using Serialization::eSerializerLoad;
using Serialization::eSerializerSave;
using Serialization::GeneralSerializer;
using Serialization::IContainer;
using Serialization::SerializationContext;
using Serialization::SerializationContextStack;
using Serialization::Serializer;
using Serialization::SharedPtr;
using Serialization::WideString;

namespace
{
// Given to the driver for saving and loading alike, so both must keep using the same scene name
// for a written library to be found again.
const wchar* const kSceneName = u"DefaultScene";
const wchar* const kShaderFileContainer = u"VE_ShaderFileContainer";
// File search kind of plain files and packages.
constexpr unsigned kFindPlainFile = 3;

// Selects the serializer, and through it the data store, that PrepareStore makes current for the
// fragment records.
UString* FragmentRecordsClass()
{
    return Devices::AFragment::InterfaceID();
}
UString* BlobClass()
{
    return Serialization::EffectBlobFileDesc::InterfaceID();
}

WideString Text(const KString& text)
{
    return WideString(text.TextData(), static_cast<size_t>(text.Length()));
}

// A fragment of the class factory's prototype of that name, new, or null.
Devices::AFragment* CloneOf(UString* name)
{
    // Create gives a general clone, so the cast decides whether it is a fragment. A clone of
    // another type is deleted unless it is the registered prototype itself; a null name gives null
    // without asking the factory.
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    Objects::IClone* clone = name ? factory->Create(name) : nullptr;
    auto* fragment = dynamic_cast<Devices::AFragment*>(clone);
    // A prototype that clones as itself is not a new object: never
    // destroyed here.
    const Objects::ClassFactoryEntry* entry = clone ? factory->Find(name) : nullptr;
    if (!fragment && (!entry || entry->prototype != clone))
        delete clone;
    return fragment;
}

// The default library's path resolved by the file handler's search, or empty.
KString ResolvedDefaultLibrary()
{
    Devices::IFileHandler* files = Devices::Sys::FileHandler();
    std::unique_ptr<KString> path(files ? files->DefaultFragmentLibraryPath() : nullptr);
    if (!path || path->IsEmpty())
        return KString();
    // A non-empty path can only have come from the file handler, so files is not null here. The
    // unique_ptr frees the string that Find returns after its text is copied.
    std::unique_ptr<KString> found(files->Find(*path, kFindPlainFile));
    return found ? *found : KString();
}

std::mutex& ShaderPathLock()
{
    static std::mutex lock;
    return lock;
}
// Read without the lock on the fast path of ShaderFilePath, hence atomic; both writes to it happen
// under ShaderPathLock.
std::atomic<UString*> gShaderFilePath{nullptr};
} // namespace

FragmentManager::FragmentManager(EOperation operation, const wchar* path)
    : mOperation(operation), mPath(path ? path : u"")
{
    // The result is dropped on purpose of the contract: a failed open leaves both pointers null,
    // and PrepareStore tries again with the first operation.
    InvalidateDataDriver();
}

FragmentManager::~FragmentManager()
{
    // Members are destroyed in reverse order of declaration, which would let go of mPackage before
    // mDriver. Closing explicitly releases the driver first, while the package it was built on is
    // still held here.
    Close();
}

void FragmentManager::Close()
{
    mDriver = nullptr;
    mPackage = nullptr;
}

// Opens whatever is not open yet and is cheap to repeat. On return the package and the driver are
// either both set or both null. An open pair is kept whatever mOperation now says; PrepareStore is
// the one that compares the modes.
bool FragmentManager::InvalidateDataDriver()
{
    if (mPath.IsEmpty())
    {
        Devices::IFileHandler* files = Devices::Sys::FileHandler();
        std::unique_ptr<KString> path(files ? files->DefaultFragmentLibraryPath() : nullptr);
        if (path)
            mPath = *path;
    }
    if (mPath.IsEmpty())
        return false;
    if (!mPackage)
    {
        const bool save = mOperation == eOperationSave;
        if (save)
        {
            // The folder of a new library is made first.
            const std::filesystem::path folder =
                std::filesystem::path(OS::Utf16ToUtf8(mPath.TextData())).parent_path();
            // A bare file name such as "a.pkg" has an empty parent path, so no folder is prepared;
            // "out/a.pkg" prepares "out".
            Devices::IFileHandler* files = Devices::Sys::FileHandler();
            if (!folder.empty() && files)
                files->PrepareFolder(OS::Utf8ToUtf16(folder.string()).c_str());
        }
        // Held in a local pointer until it proves open, so a failed attempt never shows through
        // IsOpen, which looks at mPackage alone.
        Objects::AutoPtr<Serialization::DataPackage> package(Serialization::DataDriver::NewPackage(
            mPath.TextData(), save ? Serialization::ePackageCreate : Serialization::ePackageOpen));
        // A package that did not open is not used: the manager stays closed
        // and keeps its path for the next try.
        if (!package || !package->Package())
            return false;
        mPackage = package;
    }
    if (mDriver)
        return true;
    mDriver = new (std::nothrow) Serialization::DataDriver(
        mOperation == eOperationSave ? eSerializerSave : eSerializerLoad, mPackage.Get(), kSceneName);
    if (!mDriver)
    {
        // Without a driver the package is let go too; otherwise IsOpen would answer true for a
        // manager that cannot work.
        mPackage = nullptr;
        return false;
    }
    return true;
}

void FragmentManager::FilePath(const wchar* path)
{
    const KString next(path ? path : u"");
    // The same path keeps the open package and what has been written into it so far. A null path
    // differs from a default path already filled in, so it closes the package and the next
    // operation asks the file handler for the default again.
    if (next == mPath)
        return;
    // Recorded whether or not a package is open, so that the next library
    // never overwrites the last.
    mPath = next;
    Close();
}

Serializer* FragmentManager::PrepareStore(EOperation operation, UString* serializerClass, int* errorsBefore)
{
    // Set before opening, because InvalidateDataDriver chooses between creating and opening the
    // package, and the driver's mode, from mOperation.
    mOperation = operation;
    if (!InvalidateDataDriver())
        return nullptr;
    const Serialization::ESerializerOperation wanted =
        operation == eOperationSave ? eSerializerSave : eSerializerLoad;
    // An already open driver keeps the mode it was made with, so a load during an unfinished save
    // stops here instead of reading a half-written package.
    if (mDriver->OperationType() != wanted)
    {
        Devices::Sys::Error(wanted == eSerializerSave
                                ? u"The fragment library is open for reading; it is not written."
                                : u"The fragment library is open for writing; it is not read.",
                            mPath.TextData());
        return nullptr;
    }
    SerializationContext& ctx = Context();
    ctx.mDriver = mDriver.Get();
    // Counted before the store is parsed, so that a malformed store counts.
    const int before = mDriver->InputErrorCount();
    if (errorsBefore)
        *errorsBefore = before;
    // Looking up the serializer and its store may parse the store, so the error count is compared
    // only after both calls.
    Serializer* serializer = mDriver->GetSerializerCache()->GetSerializer(serializerClass);
    if (!serializer)
        return nullptr;
    UString* store = serializer->GetDataStoreID(mDriver.Get());
    // A store is read once per driver: the errors its reading reported
    // refuse this read and every later one.
    if (mDriver->InputErrorCount() != before && store)
        mMalformedStores.insert(store);
    // Null is never inserted, so store is not null inside this branch. If the count rose just now,
    // the parse has already reported its errors; if it did not, the store was marked by an earlier
    // read and the refusal is reported here.
    if (mMalformedStores.count(store))
    {
        if (mDriver->InputErrorCount() == before)
            Devices::Sys::Error(u"A data store of the fragment library is not well formed; it is not read.",
                                store->Text());
        return nullptr;
    }
    // One stream is set and the other cleared, so a stream left from an earlier operation of the
    // other kind does not stay in the shared context.
    ctx.mReadStream = operation == eOperationLoad ? mDriver->GetReadStream(store) : nullptr;
    ctx.mWriteStream = operation == eOperationSave ? mDriver->GetWriteStream(store) : nullptr;
    return serializer;
}

// The stored class name is interned to look up its serializer, so the entry itself decides which
// serializer reads it, not the store it lies in.
Serializer* FragmentManager::EntrySerializer(SharedPtr<IContainer>& entry)
{
    SerializationContext& ctx = Context();
    WideString className;
    if (GeneralSerializer::ReadInterfaceID(entry.get(), className, ctx) !=
            Serialization::eSerializerSuccess ||
        className.empty())
    {
        GeneralSerializer::BadInput(ctx, "A fragment library entry names no class.", entry->name().c_str());
        return nullptr;
    }
    Serializer* serializer = mDriver->GetSerializerCache()->GetSerializer(Objects::Intern(className));
    if (!serializer)
        GeneralSerializer::BadInput(ctx, "A fragment library entry names a class without a serializer.",
                                    className.c_str());
    return serializer;
}

// A "Name" that is missing, unreadable or empty falls back to the entry's own name; null comes
// back only when that is empty too.
UString* FragmentManager::EntryName(IContainer& entry)
{
    WideString name;
    if (entry.property(u"Name") &&
        GeneralSerializer::GetProperty(&entry, u"Name", name, Context()) ==
            Serialization::eSerializerSuccess &&
        !name.empty())
        return Objects::Intern(name);
    return entry.name().empty() ? nullptr : Objects::Intern(entry.name());
}

// Walks the records once and removes names from a copy of the list as they are met. With names A
// and C and records A, B, C, D, it reads A, skips B, reads C and stops before D because nothing is
// wanted any more. Unlike LoadAllFragments, it stops at the first wanted record that fails.
bool FragmentManager::LoadFragments(ListOfRawFragments& fragments, const Objects::ListOfPUStrings& names)
{
    int errorsBefore = 0;
    if (!PrepareStore(eOperationLoad, FragmentRecordsClass(), &errorsBefore))
        return false;
    Objects::ListOfPUStrings wanted(names);
    bool ok = true;
    // Held in a local pointer because the context is shared: reading entries works in the same
    // context, and the walk must not depend on what is current there.
    SharedPtr<IContainer> top = Context().mTopContainer;
    for (size_t i = 0; ok && top && wanted.Count() > 0 && i < top->childCount(); ++i)
    {
        SharedPtr<IContainer> entry = top->child(i);
        UString* name = entry ? EntryName(*entry) : nullptr;
        if (!name || !wanted.Contains(name))
            continue;
        SerializationContextStack guard(Context());
        Serializer* serializer = EntrySerializer(entry);
        if (!serializer || serializer->DeSerialize(entry, Context()) == eSerializerFailure)
        {
            ok = false;
            break;
        }
        // The record registers its fragment as the prototype of its name
        // (or finds one registered already): the result is a clone of it.
        if (Devices::AFragment* fragment = CloneOf(name))
            if (!fragments.Add(fragment))
                delete fragment;
        // Taken off even when no fragment could be cloned, so true does not promise one fragment
        // per name; LoadFragment checks the count for that reason.
        wanted.Remove(name);
    }
    // Must come after the walk, since it makes the image store current in the same context. Input
    // errors raised by the images also count in the comparison below, but only for the manager's
    // first load.
    LoadImageLibrary();
    if (mDriver && !mDriver->Commit())
        ok = false;
    return ok && mDriver && mDriver->InputErrorCount() == errorsBefore;
}

bool FragmentManager::LoadFragments(ListOfFragments& fragments, const Objects::ListOfPUStrings& names)
{
    ListOfRawFragments raw;
    const bool ok = LoadFragments(raw, names);
    for (int i = 0; i < raw.Count(); ++i)
    {
        // Holds a reference while the list adds the fragment. If the list takes its own, the
        // fragment outlives this scope; if the add fails, releasing this one frees it. Fragments
        // from a load that failed part way are passed on too.
        Objects::AutoPtr<Devices::AFragment> hold(raw[i]);
        fragments.Add(raw[i]);
    }
    return ok;
}

Devices::AFragment* FragmentManager::LoadFragment(UString* name)
{
    mOperation = eOperationLoad;
    Objects::ListOfPUStrings names;
    if (name)
        names.Add(name);
    ListOfRawFragments result;
    // With one result, a good load starts the loop at 1 and drops nothing, while a failed load
    // starts at 0, frees it and returns null. A null name leaves the list empty, so no record is
    // read and the answer is null.
    const bool loaded = LoadFragments(result, names);
    // Every fragment made beyond the first is given back, and the first too
    // when the load reported errors.
    for (int i = loaded ? 1 : 0; i < result.Count(); ++i)
        Objects::AutoPtr<Devices::AFragment> drop(result[i]);
    return loaded && result.Count() > 0 ? result[0] : nullptr;
}

bool FragmentManager::LoadAllFragments(ListOfRawFragments& fragments)
{
    int errorsBefore = 0;
    if (!PrepareStore(eOperationLoad, FragmentRecordsClass(), &errorsBefore))
        return false;
    bool ok = true;
    SharedPtr<IContainer> top = Context().mTopContainer;
    for (size_t i = 0; top && i < top->childCount(); ++i)
    {
        SharedPtr<IContainer> entry = top->child(i);
        if (!entry)
            continue;
        SerializationContextStack guard(Context());
        Serializer* serializer = EntrySerializer(entry);
        if (!serializer || serializer->DeSerialize(entry, Context()) == eSerializerFailure)
        {
            // A broken record is left out; the others still load.
            ok = false;
            continue;
        }
        // An entry without any name gives a null name, for which CloneOf returns null, so nothing
        // is added for it.
        if (Devices::AFragment* fragment = CloneOf(EntryName(*entry)))
            if (!fragments.Add(fragment))
                delete fragment;
    }
    LoadImageLibrary();
    if (mDriver && !mDriver->Commit())
        ok = false;
    return ok && mDriver && mDriver->InputErrorCount() == errorsBefore;
}

bool FragmentManager::LoadAllFragments(ListOfFragments& fragments)
{
    ListOfRawFragments raw;
    const bool ok = LoadAllFragments(raw);
    for (int i = 0; i < raw.Count(); ++i)
    {
        Objects::AutoPtr<Devices::AFragment> hold(raw[i]);
        fragments.Add(raw[i]);
    }
    return ok;
}

// Reads only the entries' names and makes no fragments. Entries without a usable name are passed
// over silently, and names already added stay in the list when the result is false.
bool FragmentManager::LoadMainTable(Objects::ListOfPUStrings& names)
{
    int errorsBefore = 0;
    if (!PrepareStore(eOperationLoad, Serialization::FragmentLibrarySerializer::InterfaceID(), &errorsBefore))
        return false;
    SharedPtr<IContainer> top = Context().mTopContainer;
    for (size_t i = 0; top && i < top->childCount(); ++i)
        if (SharedPtr<IContainer> entry = top->child(i))
            if (UString* name = EntryName(*entry))
                names.Add(name);
    return mDriver->InputErrorCount() == errorsBefore;
}

bool FragmentManager::LoadSecondaryTable(Objects::ListOfPUStrings& names)
{
    int errorsBefore = 0;
    if (!PrepareStore(eOperationLoad, FragmentRecordsClass(), &errorsBefore))
        return false;
    SharedPtr<IContainer> top = Context().mTopContainer;
    for (size_t i = 0; top && i < top->childCount(); ++i)
    {
        // Asks for the "Name" property itself, without EntryName's fallback to the entry's own
        // name: a record lacking it is reported and makes the result false.
        SharedPtr<IContainer> entry = top->child(i);
        WideString name;
        if (entry &&
            GeneralSerializer::GetProperty(entry.get(), u"Name", name, Context()) ==
                Serialization::eSerializerSuccess &&
            !name.empty())
            names.Add(Objects::Intern(name));
        else if (entry)
            GeneralSerializer::BadInput(Context(), "A stored fragment has no name.", entry->name().c_str());
    }
    return mDriver->InputErrorCount() == errorsBefore;
}

// Reads properties straight from the containers without deserializing, so no prototypes are
// registered and no images extracted.
void FragmentManager::LoadFragmentInfo(const Objects::ListOfPUStrings* filter, ListOfFragmentInfo& rows)
{
    int errorsBefore = 0;
    if (!PrepareStore(eOperationLoad, FragmentRecordsClass(), &errorsBefore))
        return;
    // The rows are given only when every entry read: `rows` keeps what it
    // held otherwise.
    ListOfFragmentInfo read;
    SerializationContext& ctx = Context();
    SharedPtr<IContainer> top = ctx.mTopContainer;
    for (size_t i = 0; top && i < top->childCount(); ++i)
    {
        SharedPtr<IContainer> entry = top->child(i);
        if (!entry)
            continue;
        // Checked before the filter, so a nameless record withholds the rows even when the filter
        // would not have picked it.
        WideString name;
        if (GeneralSerializer::GetProperty(entry.get(), u"Name", name, ctx) !=
                Serialization::eSerializerSuccess ||
            name.empty())
        {
            GeneralSerializer::BadInput(ctx, "A stored fragment has no name.", entry->name().c_str());
            continue;
        }
        FragmentInfo row;
        row.name = Objects::Intern(name);
        if (filter && !filter->Contains(row.name))
            continue;
        // The type and feature level are optional: a record without one keeps the value a new row
        // starts with.
        if (entry->property(u"Fragment Type"))
            GeneralSerializer::GetProperty(entry.get(), u"Fragment Type", row.fragmentType, ctx);
        if (entry->property(u"Feature Level"))
            GeneralSerializer::GetProperty(entry.get(), u"Feature Level", row.featureLevel, ctx);
        // The keywords are the names of the child entries, not their values; empty names are
        // skipped.
        if (SharedPtr<IContainer> keywords = entry->find(u"Keywords"))
            for (size_t k = 0; k < keywords->childCount(); ++k)
                if (SharedPtr<IContainer> keyword = keywords->child(k))
                    if (!keyword->name().empty())
                        row.keywords.Add(Objects::Intern(keyword->name()));
        read.Add(row);
    }
    if (mDriver->InputErrorCount() != errorsBefore)
        return;
    for (int i = 0; i < read.Count(); ++i)
        rows.Add(read[i]);
}

void FragmentManager::LoadMainTable(ListOfFragmentInfo& rows)
{
    Objects::ListOfPUStrings names;
    // The names are complete before LoadFragmentInfo switches to the record store. Only names
    // present in both give rows: table A, B with records B, C gives B. An empty table gives no
    // rows, since an empty filter is not the same as a null one.
    if (LoadMainTable(names))
        LoadFragmentInfo(&names, rows);
}

void FragmentManager::LoadSecondaryTable(ListOfFragmentInfo& rows)
{
    LoadFragmentInfo(nullptr, rows);
}

bool FragmentManager::SaveFragments(const ListOfRawFragments& fragments)
{
    // Called first to open the library and check the mode; the serializer is fetched anew in the
    // loop.
    Serializer* library =
        PrepareStore(eOperationSave, Serialization::FragmentLibrarySerializer::InterfaceID());
    if (!library)
        return false;
    bool ok = true;
    for (int i = 0; i < fragments.Count(); ++i)
    {
        Devices::AFragment* fragment = fragments[i];
        if (!fragment)
            continue;
        // The table's pass is begun again for each fragment: writing the
        // fragment's record makes the record store current.
        library = mDriver->GetSerializerCache()->GetSerializer(
            Serialization::FragmentLibrarySerializer::InterfaceID());
        SerializationContextStack guard(Context());
        if (!library || library->Serialize(fragment, Context()) == eSerializerFailure)
        {
            Devices::Sys::Error(u"A fragment cannot be written into the fragment library.",
                                fragment->InternalName() ? fragment->InternalName()->Text() : u"");
            ok = false;
        }
    }
    // Commit comes first in the expression so that it runs even after a failed fragment, keeping
    // those that were written. The package file itself is still untouched until FinishSaving.
    return mDriver->Commit() && ok;
}

bool FragmentManager::SaveFragments(const ListOfFragments& fragments)
{
    ListOfRawFragments raw;
    // The raw list only borrows the pointers; the caller's list keeps the fragments alive during
    // the call. If the copy cannot be completed, nothing is written.
    for (int i = 0; i < fragments.Count(); ++i)
        if (!raw.Add(fragments[i]))
            return false;
    return SaveFragments(raw);
}

bool FragmentManager::SaveEffectBlobs(const ListOfEffectBlobFileDescs& blobs)
{
    if (!PrepareStore(eOperationSave, BlobClass()))
        return false;
    bool ok = true;
    for (int i = 0; i < blobs.Count(); ++i)
    {
        Serialization::EffectBlobFileDesc* blob = blobs[i];
        if (!blob)
            continue;
        // Fetched again for each blob, as SaveFragments does with its table serializer. One failed
        // blob does not stop the rest.
        Serializer* serializer = mDriver->GetSerializerCache()->GetSerializer(BlobClass());
        SerializationContextStack guard(Context());
        if (!serializer || serializer->Serialize(blob, Context()) == eSerializerFailure)
            ok = false;
    }
    return mDriver->Commit() && ok;
}

bool FragmentManager::FinishSaving()
{
    if (!mPackage)
        return true;
    const bool saved = mPackage->Save();
    // Closed whether or not Save succeeded, so a retry has to write everything again. The path is
    // kept, and another save without a new FilePath would create the package at that same path.
    Close();
    return saved;
}

bool FragmentManager::LoadAllEffectBlobs(const KString& targetFolder, const Objects::ListOfStrings* filter)
{
    int errorsBefore = 0;
    if (!PrepareStore(eOperationLoad, BlobClass(), &errorsBefore))
        return false;
    SerializationContext& ctx = Context();
    Devices::IFileHandler* files = Devices::Sys::FileHandler();
    const WideString folder = Text(targetFolder);
    // Without a file handler nothing can be placed: the loop is skipped and the result is false.
    bool ok = files != nullptr;
    SharedPtr<IContainer> top = ctx.mTopContainer;
    for (size_t i = 0; ok && top && i < top->childCount(); ++i)
    {
        SharedPtr<IContainer> entry = top->child(i);
        if (!entry)
            continue;
        // Filtering comes before the checks on the entry, so a bad record that was not asked for
        // does not fail the call. Each filter string goes through RecordKey first, because entries
        // are named by that key and not by the given string.
        if (filter)
        {
            bool listed = false;
            for (int f = 0; !listed && f < filter->Count(); ++f)
                listed = Serialization::FileResourceSerializer::RecordKey((*filter)[f]) == entry->name();
            if (!listed)
                continue;
        }
        // The blob's id names files: only plain names are taken.
        if (!GeneralSerializer::SafeFileName(entry->name()))
        {
            GeneralSerializer::BadInput(ctx, "A stored effect blob id is not a plain file name.",
                                        entry->name().c_str());
            ok = false;
            break;
        }
        SerializationContextStack guard(ctx);
        Serializer* serializer = EntrySerializer(entry);
        if (!serializer || serializer->DeSerialize(entry, ctx) == eSerializerFailure)
        {
            ok = false;
            break;
        }
        auto* made =
            ctx.mObject
                ? static_cast<Serialization::EffectBlobFileDesc*>(ctx.mObject->GetInterface(BlobClass()))
                : nullptr;
        // Takes over the deserialized object only when it really is a blob descriptor. made points
        // into that object, so it is valid only until the end of this pass of the loop.
        std::unique_ptr<Objects::IBaseInterface> owned(made ? ctx.mObject : nullptr);
        if (!made)
        {
            GeneralSerializer::BadInput(ctx, "A stored effect blob gives no blob file.",
                                        entry->name().c_str());
            ok = false;
            break;
        }
        // A descriptor without a source file has nothing to place and is not counted as a failure.
        if (made->FilePath().IsEmpty())
            continue;
        WideString target;
        if (!GeneralSerializer::PathInFolder(folder, Text(made->FileName()), target))
        {
            GeneralSerializer::BadInput(ctx, "A stored effect blob's file name is not a plain file name.",
                                        made->FileName().TextData());
            ok = false;
            break;
        }
        // A failed copy makes the result false but the loop goes on, whereas a broken record above
        // ends it. Blobs placed before a failure stay in the folder.
        if (!files->PlaceFile(made->FilePath().TextData(), target.c_str()))
        {
            Devices::Sys::Error(u"An effect blob cannot be placed into its folder.", target.c_str());
            ok = false;
        }
    }
    if (mDriver && !mDriver->Commit())
        ok = false;
    return ok && mDriver && mDriver->InputErrorCount() == errorsBefore;
}

bool FragmentManager::InitializeAllEffectBlobs(const Objects::ListOfStrings* filter)
{
    Devices::IFileHandler* files = Devices::Sys::FileHandler();
    std::unique_ptr<KString> folder(files ? files->EffectBlobFolder() : nullptr);
    if (!folder || folder->IsEmpty() || !files->CheckEffectBlobFolder(folder->TextData()))
        return false;
    const KString library = ResolvedDefaultLibrary();
    // An empty path must not reach the constructor, which would take it as a request for the
    // default path without the search that was just done.
    if (library.IsEmpty())
        return false;
    FragmentManager manager(eOperationLoad, library.TextData());
    return manager.LoadAllEffectBlobs(*folder, filter);
}

bool FragmentManager::InitializeAllEffectBlobs()
{
    return InitializeAllEffectBlobs(nullptr);
}

// The path is looked up without the lock, then again under it, because another thread may have
// stored it while this one waited. The lock is held during the whole load and std::mutex is not
// recursive, so nothing the load calls may come back to ShaderFilePath with no path kept, or to
// ForgetShaderFilePath.
UString* FragmentManager::ShaderFilePath()
{
    if (UString* found = gShaderFilePath.load())
        return found;
    std::lock_guard<std::mutex> lock(ShaderPathLock());
    if (UString* found = gShaderFilePath.load())
        return found;
    const KString library = ResolvedDefaultLibrary();
    if (library.IsEmpty())
        return nullptr;
    UString* path = nullptr;
    {
        FragmentManager manager(eOperationLoad, library.TextData());
        // LoadFragment returns a fragment that nobody references yet; the AutoPtr takes it and
        // lets it go at the end of the block, before the manager.
        Objects::AutoPtr<Devices::AFragment> container(
            manager.LoadFragment(Objects::Intern(kShaderFileContainer)));
        if (container)
            path = container->EffectFolder();
    }
    // Only a path found is kept: a library without one is asked again.
    if (path)
        gShaderFilePath.store(path);
    return path;
}

void FragmentManager::ForgetShaderFilePath()
{
    // Waits for a load in progress, which could otherwise store its path just after the reset.
    std::lock_guard<std::mutex> lock(ShaderPathLock());
    gShaderFilePath.store(nullptr);
}

void FragmentManager::LoadImageLibrary()
{
    if (mImageLibraryLoaded)
        return;
    // Set before the attempt, so a library whose images cannot be read is not tried again by later
    // loads of this manager.
    mImageLibraryLoaded = 1;
    if (PrepareStore(eOperationLoad, Serialization::ImageFileSerializer::InterfaceID()))
    {
        SerializationContext& ctx = Context();
        SharedPtr<IContainer> top = ctx.mTopContainer;
        for (size_t i = 0; top && i < top->childCount(); ++i)
        {
            SharedPtr<IContainer> entry = top->child(i);
            Serializer* images = mDriver->GetSerializerCache()->GetSerializer(
                Serialization::ImageFileSerializer::InterfaceID());
            SerializationContextStack guard(ctx);
            // A broken image is reported by its serializer; the others are
            // still extracted.
            if (images && entry)
                images->DeSerialize(entry, ctx);
        }
    }
    // Reached even when the image store could not be prepared; the texture folder is still added
    // to the search paths.
    Devices::IFileHandler* files = Devices::Sys::FileHandler();
    std::unique_ptr<KString> base(files ? files->ExtractionFolder() : nullptr);
    if (!base || base->IsEmpty())
        return;
    KString textures(*base);
    // No separator is inserted, so the extraction folder has to end with one: "cache/" becomes
    // "cache/Texture/".
    textures += u"Texture/";
    // The loaded flag belongs to one manager but the file handler is shared, so this check keeps a
    // second manager from adding the same path again.
    if (!files->ContainsSearchPath(textures.TextData()))
        files->AddSearchPath(textures.TextData());
}
} // namespace Graphics
} // namespace Vyx
