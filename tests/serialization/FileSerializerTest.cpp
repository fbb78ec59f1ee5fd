/*
 * Checks that effect files, effect blobs and images put into a package come back out as files with
 * the same bytes. Source writes an input file, Save stores its descriptor and reopens the package
 * from disk, Loader makes the load driver, and Record finds the container that a test gives to
 * DeSerialize. These steps hand over through the package and load members, so they have to run in
 * that order. Further tests use names that lead out of the folder, broken records and an
 * unreadable source, and the last one works on a host storage.
 */
#include <fstream>
#include <iterator>

#include "platform/devices/system/FileHandler.h"
#include "platform/storage/MemoryStorage.h"
#include "serialization/drivers/DataDriver.h"
#include "serialization/drivers/QuilletDataDriver.h"
#include "serialization/resources/EffectFileSerializers.h"
#include "serialization/resources/ImageFileSerializer.h"
#include "tests/serialization/SerializationTestSupport.h"

namespace SerializationTests
{
using namespace Vyx::Serialization;
namespace fs = std::filesystem;

// Files copied into a package and written back into an extraction folder of
// the test's own.
class FileSerializers : public PersistenceFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because both the manager and the output paths are taken
        // from the base fixture.
        PersistenceFixture::SetUp();
        manager = std::make_unique<PersistentObjectManager>(device.Get());
        // Joining an empty name leaves a separator at the end. For out/extracted/ the first
        // parent_path() therefore gives out/extracted and the second gives out, which the tests
        // and FilesNamed rely on.
        extraction = fs::path(OutputPath("extracted")) / "";
        // Files left by an earlier run would upset the tests that list the folder or count what is
        // in it.
        fs::remove_all(extraction);
        Devices::Sys::FileHandler()->ExtractionFolder(Wide(extraction.string()).c_str());
    }
    void TearDown() override
    {
        // The file handler is not part of this fixture, so the folder set in SetUp is taken back
        // here and does not leak into later tests.
        Devices::Sys::FileHandler()->ExtractionFolder(nullptr);
        load = nullptr;
        manager = nullptr;
        PersistenceFixture::TearDown();
    }

    // Replaces a file of the same name, so a name can be used again once its content has been
    // saved. The temporary stream is closed at the end of its statement, and the bytes are on file
    // before the path is returned.
    std::string Source(const std::string& name, const std::string& content)
    {
        const std::string path = OutputPath(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Gives an empty text for a file that cannot be opened, so a comparison with the expected
    // content fails without a separate check for existence.
    static std::string Content(const std::u16string& path)
    {
        std::ifstream in(OS::Utf16ToUtf8(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Works on whatever the package member holds at the time of the call, so a load driver has to
    // be made after Save has replaced it.
    AutoPtr<DataDriver> Driver(ESerializerOperation operation)
    {
        return AutoPtr<DataDriver>(new DataDriver(operation, package.Get(), manager.get(),
                                                  manager->DrawContext(), nullptr, u"DefaultScene"));
    }
    // Saves the descriptors through the serializer registered under the id
    // and saves the package to disk and opens it again.
    void Save(Objects::UString* id, std::vector<FileDesc*> descs,
              ESerializerState expected = eSerializerSuccess)
    {
        AutoPtr<DataDriver> save = Driver(eSerializerSave);
        Serializer* s = save->GetSerializerCache()->GetSerializer(id);
        // A fatal failure leaves Save but not the test that called it.
        ASSERT_NE(s, nullptr);
        for (FileDesc* d : descs)
            EXPECT_EQ(s->Serialize(d, save->GetSerializationContext()), expected);
        // Commit must answer in line with the serializers: once a descriptor has failed, the
        // commit reports failure too.
        EXPECT_EQ(save->Commit(), expected == eSerializerSuccess);
        const std::u16string path = Wide(OutputPath("files.vyxpkg"));
        // The package is written and then opened again from the file, so a later load sees stored
        // bytes and not the containers built in memory.
        ASSERT_TRUE(package->Save(path.c_str()));
        package = new DataPackage(path.c_str(), ePackageOpen);
    }
    // Replaces the load driver, so contexts and records taken from the one before should not be
    // used afterwards. The id that finds the serializer comes from S itself, which is what makes
    // the cast fit. Null means that no serializer was found.
    template <class S> S* Loader()
    {
        load = Driver(eSerializerLoad);
        return static_cast<S*>(load->GetSerializerCache()->GetSerializer(S::InterfaceID()));
    }
    // Needs a load driver, so Loader or an assignment to load comes first. Null stands for a
    // missing top container as well as for an unknown key.
    SharedPtr<IContainer> Record(const std::u16string& key)
    {
        SerializationContext& ctx = load->GetSerializationContext();
        return ctx.mTopContainer ? ctx.mTopContainer->find(key) : nullptr;
    }
    // The files below the test's output folder whose names hold the text.
    std::vector<std::string> FilesNamed(const std::string& text) const
    {
        std::vector<std::string> out;
        // The search starts one level above the extraction folder, so a file that slipped out by a
        // single ".." is found as well.
        for (const auto& e : fs::recursive_directory_iterator(extraction.parent_path().parent_path()))
            if (e.path().filename().string().find(text) != std::string::npos)
                out.push_back(e.path().string());
        return out;
    }
    // The weak form also accepts a path whose last parts do not exist yet, where fs::canonical
    // would throw.
    fs::path Canonical(const fs::path& p) const { return fs::weakly_canonical(p); }

    // Ends in a separator, see SetUp.
    fs::path extraction;
    std::unique_ptr<PersistentObjectManager> manager;
    // Starts out empty and in memory. Save puts the reopened package here, and a test that wants a
    // second, independent save assigns a new one first.
    AutoPtr<DataPackage> package{new DataPackage(u"", ePackageCreate)};
    AutoPtr<DataDriver> load;
};

TEST_F(FileSerializers, EffectFilesKeepTheirIdAndComeBackIntoNewFiles)
{
    FileDesc lit(u"shaders/lit.fx", Wide(Source("lit.src", "lit effect text")).c_str());
    // If the dot were merely replaced by an underscore, this id and the one above would end up
    // under the same record name.
    FileDesc other(u"shaders/lit_fx", Wide(Source("other.src", "another text")).c_str());
    Save(EffectFileSerializer::InterfaceID(), {&lit, &other});
    auto* s = Loader<EffectFileSerializer>();
    ASSERT_NE(s, nullptr);
    SerializationContext& ctx = load->GetSerializationContext();
    // Ids that differ only in characters that names cannot hold keep records of their own.
    const std::u16string key = FileResourceSerializer::RecordKey(lit.FileID());
    EXPECT_NE(key, FileResourceSerializer::RecordKey(other.FileID()));
    SharedPtr<IContainer> record = Record(key);
    ASSERT_TRUE(record);
    ASSERT_EQ(s->DeSerialize(record, ctx), eSerializerSuccess);
    // The context hands the descriptor out as a raw pointer, and the test takes over deleting it.
    std::unique_ptr<FileDesc> loaded(static_cast<FileDesc*>(ctx.mObject));
    EXPECT_EQ(std::u16string(loaded->FileID().TextData()), u"shaders/lit.fx");
    // An effect descriptor made from an id and a path has no file name, and the load must not
    // invent one.
    EXPECT_TRUE(loaded->FileName().IsEmpty());
    EXPECT_EQ(fs::path(OS::Utf16ToUtf8(loaded->FilePath().TextData())).parent_path(),
              Canonical(extraction.parent_path()));
    EXPECT_EQ(Content(loaded->FilePath().TextData()), "lit effect text");

    // Resource starts from a descriptor with an id and no path, finds the record by the id, writes
    // the file and fills in the path.
    FileDesc asked(u"shaders/lit_fx", u"");
    ASSERT_EQ(s->Resource(&asked), eSerializerSuccess);
    EXPECT_EQ(Content(asked.FilePath().TextData()), "another text");
    FileDesc withExtension(u"shaders/lit.fx", u"");
    ASSERT_EQ(s->Resource(&withExtension), eSerializerSuccess);
    // The extension comes from the id, so code that goes by the extension can still use the
    // extracted file.
    EXPECT_EQ(fs::path(OS::Utf16ToUtf8(withExtension.FilePath().TextData())).extension(), ".fx");
    // The same record has now been extracted twice, and the second file must not replace the
    // first, whose path was already handed out.
    EXPECT_NE(withExtension.FilePath(), loaded->FilePath());
    EXPECT_EQ(Content(withExtension.FilePath().TextData()), "lit effect text");
}

TEST_F(FileSerializers, BlobsComeBackIntoTheBlobFolder)
{
    // The length is given because the text starts with a zero byte, at which a plain literal would
    // end. Three control bytes and four letters make 7, and a copy that treats the content as text
    // would lose them.
    EffectBlobFileDesc blob(u"shader.fx", Wide(Source("blob.src", std::string("\0\1\2blob", 7))).c_str());
    Save(EffectBlobFileDesc::InterfaceID(), {&blob});
    // The stored record finds its serializer through its class id.
    load = Driver(eSerializerLoad);
    auto* s = static_cast<EffectBlobSerializer*>(
        load->GetSerializerCache()->GetSerializer(EffectBlobFileDesc::InterfaceID()));
    ASSERT_NE(s, nullptr);
    SerializationContext& ctx = load->GetSerializationContext();
    const std::u16string key = FileResourceSerializer::RecordKey(blob.FileID());
    SharedPtr<IContainer> record = Record(key);
    ASSERT_TRUE(record);
    WideString className;
    // Reads the class name from the container, the counterpart of reading it from a stream on a
    // host storage.
    ASSERT_EQ(GeneralSerializer::ReadInterfaceID(record.get(), className, ctx), eSerializerSuccess);
    EXPECT_EQ(className, u"Vyx.Serialization.EffectBlobFileDesc");
    ASSERT_EQ(s->DeSerialize(record, ctx), eSerializerSuccess);
    std::unique_ptr<FileDesc> loaded(static_cast<FileDesc*>(ctx.mObject));
    // The loaded descriptor must be of the blob kind and not just a plain file descriptor.
    ASSERT_NE(loaded->GetInterface(EffectBlobFileDesc::InterfaceID()), nullptr);
    // A record loaded by itself is known by its key, so the key and not the original id becomes
    // the file id and the stem of the file name.
    EXPECT_EQ(std::u16string(loaded->FileID().TextData()), key);
    EXPECT_EQ(std::u16string(loaded->FileName().TextData()), key + u".vyxo");
    const fs::path path(OS::Utf16ToUtf8(loaded->FilePath().TextData()));
    EXPECT_EQ(path, Canonical(extraction / "EffectBlobs" / OS::Utf16ToUtf8(key + u".vyxo")));
    EXPECT_EQ(Content(loaded->FilePath().TextData()), std::string("\0\1\2blob", 7));

    EffectBlobFileDesc asked(u"shader.fx", u"");
    ASSERT_EQ(s->Resource(&asked), eSerializerSuccess);
    // Here the file is named after the id that was asked for, so shader.fx becomes shader.fx.vyxo,
    // while DeSerialize above named it after the key.
    EXPECT_EQ(fs::path(OS::Utf16ToUtf8(asked.FilePath().TextData())),
              Canonical(extraction / "EffectBlobs" / "shader.fx.vyxo"));
    EXPECT_EQ(Content(asked.FilePath().TextData()), std::string("\0\1\2blob", 7));
}

TEST_F(FileSerializers, ImagesComeBackIntoTheTextureFolderUnderTheirName)
{
    FileDesc named(u"C:/images/wood.png", u"wood.png", Wide(Source("wood.src", "wood")).c_str());
    FileDesc unnamed(u"C:/images/stone.png", u"", Wide(Source("stone.src", "stone")).c_str());
    // The named image is passed twice, and saving it again has to succeed without disturbing the
    // first record.
    Save(ImageFileSerializer::InterfaceID(), {&named, &unnamed, &named});
    auto* s = Loader<ImageFileSerializer>();
    ASSERT_NE(s, nullptr);
    SerializationContext& ctx = load->GetSerializationContext();
    SharedPtr<IContainer> record = Record(FileResourceSerializer::RecordKey(named.FileID()));
    ASSERT_TRUE(record);
    ASSERT_EQ(s->DeSerialize(record, ctx), eSerializerSuccess);
    EXPECT_EQ(Content(Wide((extraction / "Texture" / "wood.png").string())), "wood");
    record = Record(FileResourceSerializer::RecordKey(unnamed.FileID()));
    ASSERT_TRUE(record);
    ASSERT_EQ(s->DeSerialize(record, ctx), eSerializerSuccess);
    std::vector<std::string> textures;
    // Joins name and content into one text, so a single search can test both.
    for (const auto& e : fs::directory_iterator(extraction / "Texture"))
        textures.push_back(e.path().filename().string() + "=" + Content(Wide(e.path().string())));
    EXPECT_EQ(textures.size(), 2u);
    // The image without a name gets one chosen by the serializer. The test does not fix that name
    // and just asks that its content is there and did not end up in wood.png.
    EXPECT_NE(std::find_if(textures.begin(), textures.end(),
                           [](const std::string& t)
                           { return t != "wood.png=wood" && t.ends_with("=stone"); }),
              textures.end());

    FileDesc asked(u"C:/images/wood.png", u"");
    ASSERT_EQ(s->Resource(&asked), eSerializerSuccess);
    EXPECT_EQ(fs::path(OS::Utf16ToUtf8(asked.FilePath().TextData())).extension(), ".png");
    EXPECT_EQ(Content(asked.FilePath().TextData()), "wood");
}

// Names that come from the package or the host and would lead out of the
// folder are refused with an error, and nothing is written for them.
TEST_F(FileSerializers, NamesThatLeaveTheFolderAreRefused)
{
    // Covers both kinds of separator, a drive prefix, an absolute path, and the two names that
    // stand for the parent folder and the folder itself.
    const std::u16string hostile[] = {u"../escaped.png",
                                      u"sub/escaped.png",
                                      u"..\\escaped.png",
                                      u"C:escaped.png",
                                      u"/tmp/escaped.png",
                                      u"..",
                                      u"."};
    std::vector<FileDesc> images;
    images.reserve(std::size(hostile));
    // The ids img0, img1 and so on are harmless and distinct, so each image gets a record of its
    // own and the file name alone is at fault.
    for (const std::u16string& name : hostile)
        images.emplace_back(Wide("img" + std::to_string(images.size())).c_str(), name.c_str(),
                            Wide(Source("image.src", "pixels")).c_str());
    // The addresses are taken once the vector has its final size, since growing it would move the
    // descriptors and leave the pointers dangling.
    std::vector<FileDesc*> all;
    for (FileDesc& d : images)
        all.push_back(&d);
    // Saving accepts these names, and the refusal is expected when the record is loaded.
    Save(ImageFileSerializer::InterfaceID(), all);
    auto* s = Loader<ImageFileSerializer>();
    ASSERT_NE(s, nullptr);
    for (FileDesc& d : images)
    {
        // A new capture for each image, so an error reported for one name cannot satisfy the check
        // for the next.
        ErrorCapture errors;
        SharedPtr<IContainer> record = Record(FileResourceSerializer::RecordKey(d.FileID()));
        ASSERT_TRUE(record);
        EXPECT_EQ(s->DeSerialize(record, load->GetSerializationContext()), eSerializerFailure)
            << OS::Utf16ToUtf8(d.FileName().TextData());
        EXPECT_TRUE(errors.Mentions(u"ImageFiles")) << errors.Text();
    }
    EXPECT_TRUE(FilesNamed("escaped").empty());
    EXPECT_FALSE(fs::exists("/tmp/escaped.png"));
    // The texture folder may have been created before the name was looked at, but it has to be
    // empty.
    EXPECT_TRUE(!fs::exists(extraction / "Texture") || fs::is_empty(extraction / "Texture"));

    // A blob asked for under an id that is not a plain file name.
    EffectBlobFileDesc blob(u"../blob", Wide(Source("blob.src", "blob")).c_str());
    package = new DataPackage(u"", ePackageCreate);
    // The new package keeps the image records out of this part of the test.
    Save(EffectBlobFileDesc::InterfaceID(), {&blob});
    load = Driver(eSerializerLoad);
    auto* blobs = static_cast<EffectBlobSerializer*>(
        load->GetSerializerCache()->GetSerializer(EffectBlobFileDesc::InterfaceID()));
    ASSERT_NE(blobs, nullptr);
    ErrorCapture errors;
    // For a blob the id becomes the file name, so here it is the id that would lead out of the
    // folder.
    EXPECT_EQ(blobs->Resource(&blob), eSerializerFailure);
    EXPECT_TRUE(errors.Mentions(u"EffectBlobs")) << errors.Text();
    EXPECT_TRUE(FilesNamed("blob.vyxo").empty());
}

// Records a package from outside may hold: a record without its file, a
// record whose name leads out of the folder, an id longer than is read.
TEST_F(FileSerializers, HostileRecordsAreRefused)
{
    {
        // The records are built by hand through the driver's containers, since the serializer
        // would not write them in this form.
        AutoPtr<DataDriver> save = Driver(eSerializerSave);
        SerializationContext& ctx = save->GetSerializationContext();
        ASSERT_NE(save->GetSerializerCache()->GetSerializer(EffectFileSerializer::InterfaceID()), nullptr);
        auto effects = save->SceneGraphAsset()->createAsset(u"EffectFiles");
        for (const char16_t* name : {u"../../escaped", u"long"})
        {
            // The part and the record carry the same name, which is how the record finds its
            // content.
            auto part = effects->createPart(name, name, u"application/octet-stream");
            auto w = part->writeStream();
            ASSERT_TRUE(w->open() && w->write("x", 1) && w->close());
            SharedPtr<IContainer> c = ctx.mTopContainer->create(IContainer::eNODE, name, nullptr);
            ASSERT_TRUE(c);
            // The name is compared as a u16string, so the texts count and not the pointers. The
            // record "long" gets an ID of 136 letters and the other one an ID of 3.
            GeneralSerializer::SetProperty(
                c.get(), u"ID", std::u16string(name == std::u16string(u"long") ? 136 : 3, u'a').c_str(), ctx);
        }
        // No part is created for this record, so its file content cannot be found.
        SharedPtr<IContainer> orphan = ctx.mTopContainer->create(IContainer::eNODE, u"orphan", nullptr);
        GeneralSerializer::SetProperty(orphan.get(), u"ID", u"orphan.fx", ctx);
        EXPECT_TRUE(save->Commit());
    }
    // This package is not written to disk first. The load driver works on the same package object
    // that the block above filled.
    auto* s = Loader<EffectFileSerializer>();
    ASSERT_NE(s, nullptr);
    for (const char16_t* name : {u"long", u"orphan"})
    {
        ErrorCapture errors;
        SharedPtr<IContainer> record = Record(name);
        ASSERT_TRUE(record) << OS::Utf16ToUtf8(name);
        EXPECT_EQ(s->DeSerialize(record, load->GetSerializationContext()), eSerializerFailure);
        // The error has to name the record, so that a user can tell which one was turned down.
        EXPECT_TRUE(errors.Mentions(name)) << errors.Text();
    }
    // A record named with separators is written into a new file of the
    // extraction folder, never by its name.
    SharedPtr<IContainer> escaping = Record(u"../../escaped");
    ASSERT_TRUE(escaping);
    SerializationContext& ctx = load->GetSerializationContext();
    ASSERT_EQ(s->DeSerialize(escaping, ctx), eSerializerSuccess);
    std::unique_ptr<FileDesc> loaded(static_cast<FileDesc*>(ctx.mObject));
    EXPECT_EQ(fs::path(OS::Utf16ToUtf8(loaded->FilePath().TextData())).parent_path(),
              Canonical(extraction.parent_path()));
    EXPECT_TRUE(FilesNamed("escaped").empty());
}

TEST_F(FileSerializers, AFileThatCannotBeReadFailsTheSave)
{
    FileDesc missing(u"missing.fx", Wide(OutputPath("no such file")).c_str());
    ErrorCapture errors;
    // Save expects both the serializer and the commit to fail, but still writes and reopens the
    // package, so the next lines can look for leftovers.
    Save(EffectFileSerializer::InterfaceID(), {&missing}, eSerializerFailure);
    EXPECT_TRUE(errors.Mentions(u"no such file")) << errors.Text();
    // Called for the load driver it installs, which Record needs.
    Loader<EffectFileSerializer>();
    EXPECT_FALSE(Record(FileResourceSerializer::RecordKey(missing.FileID())));
}

// On a host storage the file is a binary stream of the child storage named
// by the key, and the record's values follow one another on the stream.
TEST_F(FileSerializers, OnAHostStorageTheFileIsABinaryStream)
{
    Qs::MemoryStorage host;
    FileDesc lit(u"lit.fx", Wide(Source("lit.src", "lit effect text")).c_str());
    {
        // No draw context is passed here, as copying a file does not draw on one.
        AutoPtr<QuilletDataDriver> save(
            new QuilletDataDriver(eSerializerSave, &host, manager.get(), nullptr, nullptr, u"DefaultScene"));
        Serializer* s = save->GetSerializerCache()->GetSerializer(EffectFileSerializer::InterfaceID());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Serialize(&lit, save->GetSerializationContext()), eSerializerSuccess);
        EXPECT_TRUE(save->Commit());
    }
    // The driver puts a scene into a storage named after it, inside the storage "Vyx".
    Qs::MemoryStorage* scene = host.Child(u"Vyx")->Child(u"DefaultScene");
    ASSERT_NE(scene->Child(u"EffectFiles"), nullptr);
    auto bytes = scene->Child(u"EffectFiles")->StreamBytes(FileResourceSerializer::RecordKey(lit.FileID()));
    ASSERT_NE(bytes, nullptr);
    // The stream must hold the bytes of the file and nothing else, neither a length nor a header.
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "lit effect text");
    Qs::MemoryStream world(scene->StreamBytes(u"world"));
    // The class name comes first on the stream and the file id second, so they have to be read in
    // that order.
    WideString text;
    ASSERT_TRUE(read(&world, text));
    EXPECT_EQ(text, u"Vyx.Serialization.FileDesc");
    ASSERT_TRUE(read(&world, text));
    EXPECT_EQ(text, u"lit.fx");
}

} // namespace SerializationTests
