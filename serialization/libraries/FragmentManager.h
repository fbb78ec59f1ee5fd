#pragma once

#include <set>

#include "foundation/Export.h"
#include "platform/objects/containers/Lists.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"
#include "platform/objects/model/IBaseInterface.h"
#include "platform/objects/strings/KString.h"
#include "script/lists/FragmentInfo.h"
#include "script/lists/ListOfFragments.h"
#include "script/lists/ListOfRawFragments.h"
#include "serialization/drivers/DataDriver.h"
#include "serialization/resources/FileDesc.h"

namespace Vyx
{
namespace Graphics
{
// What a fragment manager does with its library.
enum EOperation : int
{
    eOperationSave = 1,
    eOperationLoad = 2,
};

// Effect-blob descriptors handed to SaveEffectBlobs; the list owns none.
using ListOfEffectBlobFileDescs = Objects::_ArrayList<Serialization::EffectBlobFileDesc*>;

// Access to one fragment library: a scene package of the scene
// "DefaultScene" whose data stores hold the fragments ("fragments"), their
// table ("fragment_library"), compiled effect blobs ("EffectBlobs") and the
// images of the fragments' effects ("image_file").
//
// A library is read by a manager in load mode (the operations below in any
// order) and written by one in save mode on a new path: SaveFragments and
// SaveEffectBlobs as often as needed, then FinishSaving. The package is
// opened at construction, or by the first operation when that failed; a
// package that cannot be opened leaves the manager closed (its path kept)
// and every operation answers false or nothing. A manager opened for one
// kind of work refuses the other until FinishSaving or FilePath closes it.
//
// Input from the package is checked: malformed stores, entries of classes
// without a serializer and blob ids or file names that are not plain file
// names are reported through Sys::Error and make the operation answer false
// (or add nothing); no file is written outside the folders it is meant for.
//
// One thread uses a manager at a time.
class VYX_GRAPHICS_API FragmentManager : public Objects::IBaseInterface, public Objects::IClone
{
public:
    // Operation and library path (null or empty: the device file handler's
    // default library); the package is opened at once.
    FragmentManager(EOperation operation, const wchar* path);
    FragmentManager(const FragmentManager&) = delete;
    FragmentManager& operator=(const FragmentManager&) = delete;
    ~FragmentManager() override;

    VYX_CLASS_IDENTITY(FragmentManager, u"Vyx.Graphics.FragmentManager", IBaseInterface)
    // A manager is not copied: null.
    Objects::IClone* Clone() override { return nullptr; }

    // A new library path: when it differs from the current one, the open
    // package (if any) is closed without being written, and the next
    // operation opens the package at the new path.
    void FilePath(const wchar* path);
    Objects::KString LibraryPath() const { return mPath; }
    EOperation Operation() const { return mOperation; }
    // True while a package is open.
    bool IsOpen() const { return mPackage.Get() != nullptr; }

    // The fragment of that name, new (no reference held yet), or null when
    // the library holds none.
    Devices::AFragment* LoadFragment(Objects::UString* name);
    // Appends the fragments of the names that the library holds, in the
    // order of the library's records; names it lacks are left out. False
    // when the library cannot be read or a wanted record is broken. Raw
    // lists receive new fragments that the caller takes over.
    bool LoadFragments(ListOfRawFragments& fragments, const Objects::ListOfPUStrings& names);
    bool LoadFragments(ListOfFragments& fragments, const Objects::ListOfPUStrings& names);
    // Appends every fragment of the library, in record order; false when
    // the library cannot be read or one of its records is broken (the
    // others are still appended).
    bool LoadAllFragments(ListOfRawFragments& fragments);
    bool LoadAllFragments(ListOfFragments& fragments);

    // The names of the main table and of the fragment records, in store order.
    bool LoadMainTable(Objects::ListOfPUStrings& names);
    bool LoadSecondaryTable(Objects::ListOfPUStrings& names);
    // The rows of the fragments that the main table lists (in record
    // order), or of every record.
    void LoadMainTable(ListOfFragmentInfo& rows);
    void LoadSecondaryTable(ListOfFragmentInfo& rows);
    // One row per fragment record (only those named in the filter, when
    // one is given), in record order.
    void LoadFragmentInfo(const Objects::ListOfPUStrings* filter, ListOfFragmentInfo& rows);

    // Writes fragments (null entries are passed over) and their table
    // entries; false when one of them could not be written.
    bool SaveFragments(const ListOfRawFragments& fragments);
    bool SaveFragments(const ListOfFragments& fragments);
    // Copies the descriptors' blob files into the library; false when one
    // could not be stored.
    bool SaveEffectBlobs(const ListOfEffectBlobFileDescs& blobs);
    // Writes the package to its path and closes it; nothing without an open
    // package. False when the package could not be written.
    bool FinishSaving();

    // Writes the library's effect blobs (those named in the filter, when
    // one is given) into the target folder under their file names; false
    // when one could not be placed.
    bool LoadAllEffectBlobs(const Objects::KString& targetFolder, const Objects::ListOfStrings* filter);

    // Places the default library's effect blobs into the device file
    // handler's effect-blob folder; false when there is no such folder or
    // library, or a blob could not be placed.
    static bool InitializeAllEffectBlobs(const Objects::ListOfStrings* filter);
    static bool InitializeAllEffectBlobs();
    // The shader-file path of the default library (the effect folder of its
    // fragment "VE_ShaderFileContainer"), or null. A path found is kept for
    // later calls; first calls on several threads at once load it once.
    static Objects::UString* ShaderFilePath();
    // Forgets the kept shader-file path (library shut-down).
    static void ForgetShaderFilePath();

protected:
    // Opens the package and its driver when they are not open yet; false
    // when there is no path or the package cannot be opened.
    bool InvalidateDataDriver();
    // Extracts the library's images, once per manager.
    void LoadImageLibrary();

private:
    // Sets the operation, opens the library and makes the store of the
    // serializer of that class current; null (with nothing touched) when
    // any of that fails, and for a store whose reading reported input
    // errors (once reported, every later read of it is refused, and says
    // so). `errorsBefore` receives the driver's count of input errors
    // before the store was read.
    Serialization::Serializer* PrepareStore(EOperation operation, Objects::UString* serializerClass,
                                            int* errorsBefore = nullptr);
    Serialization::SerializationContext& Context() { return mDriver->GetSerializationContext(); }
    // The serializer of an entry's class; null, reported, when the entry
    // names no class or one without a serializer.
    Serialization::Serializer* EntrySerializer(Serialization::SharedPtr<Serialization::IContainer>& entry);
    // The interned name of a fragment record or table entry: its "Name"
    // property, else the entry's own name.
    Objects::UString* EntryName(Serialization::IContainer& entry);
    // Closes the package without writing it.
    void Close();

    int mImageLibraryLoaded = 0;
    // The stores whose reading reported input errors.
    std::set<Objects::UString*> mMalformedStores;
    EOperation mOperation;
    Objects::AutoPtr<Serialization::DataDriver> mDriver;
    Objects::AutoPtr<Serialization::DataPackage> mPackage;
    Objects::KString mPath;
};
} // namespace Graphics
} // namespace Vyx
