/*
 * Writes one integer through nested storages into a zip file, saves and destroys the package, then
 * reopens the file by path, so the value read back must come from disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/archive/ZipPackage.h"

namespace
{
using Vyx::Serialization::ZipPackage;

TEST(ZipPackage, FoldersAndStreamsRoundTrip)
{
    const std::string path = std::string(VYX_TEST_OUTPUT_DIR) + "/archive.zip";
    // Widens char by char, which gives valid UTF-16 only while the path is ASCII.
    const std::u16string wide(path.begin(), path.end());
    std::filesystem::remove(path);
    // Starts as a failure, so the check below passes only if create sets it.
    ZipPackage::EZipStatus status = ZipPackage::eZipDamaged;
    ZipPackage* package = ZipPackage::create(wide.c_str(), status);
    ASSERT_EQ(status, ZipPackage::eZipOk);
    Qs::IStorageBase* scene =
        package->getRoot()->OpenStorage(u"Vyx", true)->OpenStorage(u"DefaultScene", true);
    const int32_t v = 42;
    scene->CreateWriteStream(u"world")->WriteInt32s(&v, 1);
    package->save(status);
    EXPECT_EQ(status, ZipPackage::eZipOk);
    package->destroy();

    package = ZipPackage::open(wide.c_str(), status);
    ASSERT_EQ(status, ZipPackage::eZipOk);
    Qs::IStorageBase* vyx = package->getRoot()->OpenStorage(u"Vyx", false);
    ASSERT_NE(vyx, nullptr);
    Qs::IReadStreamBase* world = vyx->OpenStorage(u"DefaultScene", false)->OpenReadStream(u"world");
    ASSERT_NE(world, nullptr);
    int32_t r = 0;
    EXPECT_TRUE(world->ReadInt32s(&r, 1));
    EXPECT_EQ(r, 42);
    package->destroy();

    package = ZipPackage::open(u"/nonexistent/none.zip", status);
    // The status was eZipOk after the previous open, so this open must overwrite it.
    EXPECT_NE(status, ZipPackage::eZipOk);
    package->destroy();
}
} // namespace
