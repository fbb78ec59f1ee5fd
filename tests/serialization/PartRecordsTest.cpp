#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/data/DataStore.h"
#include "platform/data/Deflate.h"
#include "platform/data/XMLFrontEnd.h"
#include "serialization/drivers/PartRecords.h"

namespace
{
using namespace quorvan::platform;
using core::storage::datastore::IDataStore;
using data::format::xml::IXMLFrontEnd;
using data::structure::IContainer;
using Vyx::Serialization::PartRecords;

constexpr int kRecords = 3000;

std::vector<uint8_t> ValueOf(int record)
{
    std::vector<uint8_t> value(1200 + size_t(record % 5) * 97);
    for (size_t b = 0; b < value.size(); ++b)
        value[b] = static_cast<uint8_t>(b * 13 + size_t(record) * 7);
    return value;
}

std::u16string NameOf(int record)
{
    const std::string name = "0x" + std::to_string(record);
    return std::u16string(name.begin(), name.end());
}

// A part of records of a few kilobytes each, deflated in pieces as a save
// writes it, so that records run over from one piece into the next.
// The store's own values: a property and a table.
void AddStoreValues(IDataStore& store)
{
    const uint8_t bytes[3] = {1, 2, 3};
    store.toplevel()->createProperty(u"Own", data::metadata::eValueUInt8)->set(bytes, sizeof bytes);
    store.toplevel()->createTable(u"OwnTable")->create(u"x", data::metadata::eValueUInt8)->set(bytes, 1);
}

std::unique_ptr<data::type::asset::v1::IPart> DeflatedPartOfRecords(bool values = false)
{
    std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
    if (values)
        AddStoreValues(*store);
    for (int i = 0; i < kRecords; ++i)
    {
        const std::vector<uint8_t> value = ValueOf(i);
        store->toplevel()
            ->create(IContainer::eNODE, NameOf(i), u"vyx.base")
            ->createProperty(u"bytes", data::metadata::eValueUInt8)
            ->set(value.data(), value.size());
    }
    const std::string text = IXMLFrontEnd::serializeText(store.get());
    auto content = std::make_shared<core::io::DeflatedContent>();
    core::io::DeflatingWriteStream writer(content);
    EXPECT_TRUE(writer.open() && writer.write(text.data(), text.size()) && writer.close());
    EXPECT_GT(content->size, 4 * core::io::Deflate::kPiece);
    auto part = std::make_unique<data::type::asset::v1::IPart>(u"records", u"records.xml", u"text/xml");
    part->deflatedFromFile(content);
    return part;
}

// Records of a part deflated in pieces read as the store held them in any
// order they are asked for: in the order of the text (a record that runs on
// past the pieces inflated keeps those), backwards, and in strides that
// jump over pieces and come back.
TEST(PartRecords, RecordsOfAPartDeflatedInPiecesReadTheSameInAnyOrder)
{
    const auto part = DeflatedPartOfRecords();
    std::string error;
    std::unique_ptr<PartRecords> records = PartRecords::Check(*part, error);
    ASSERT_TRUE(records) << error;
    ASSERT_EQ(records->RecordCount(), size_t(kRecords));
    std::vector<int> forward, backward, strides;
    for (int i = 0; i < kRecords; ++i)
    {
        forward.push_back(i);
        backward.push_back(kRecords - 1 - i);
        strides.push_back(int((size_t(i) * 997) % kRecords));
    }
    for (const std::vector<int>* order : {&forward, &backward, &strides, &forward})
        for (int i : *order)
        {
            auto record = records->Record(size_t(i), error);
            ASSERT_TRUE(record) << i << ": " << error;
            EXPECT_EQ(record->name(), NameOf(i));
            const data::metadata::IPrimitive* value = record->properties().find(u"bytes");
            ASSERT_NE(value, nullptr) << i;
            EXPECT_EQ(std::vector<uint8_t>(value->data(), value->data() + value->size()), ValueOf(i)) << i;
        }
}

// The store's own properties and tables are read with its records as a
// whole read holds them, from a part held plain and one deflated in pieces.
TEST(PartRecords, TheStoresOwnValuesReadAsAWholeReadHoldsThem)
{
    std::unique_ptr<IDataStore> expected(IDataStore::make(nullptr, 64, 0, 0));
    AddStoreValues(*expected);
    const std::string valuesOnly = IXMLFrontEnd::serializeText(expected.get());

    auto plain = std::make_unique<data::type::asset::v1::IPart>(u"records", u"records.xml", u"text/xml");
    {
        std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
        AddStoreValues(*store);
        store->toplevel()->create(IContainer::eNODE, u"r", u"vyx.base");
        const std::string text = IXMLFrontEnd::serializeText(store.get());
        plain->bytes()->assign(text.begin(), text.end());
    }
    const auto deflated = DeflatedPartOfRecords(true);
    for (const auto* part : {plain.get(), deflated.get()})
    {
        std::string error;
        std::unique_ptr<PartRecords> records = PartRecords::Check(*part, error);
        ASSERT_TRUE(records) << error;
        ASSERT_GE(records->RecordCount(), 1u);
        EXPECT_TRUE(records->Record(0, error)) << error;
        std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
        ASSERT_TRUE(records->ReadValues(*store->toplevel(), error)) << error;
        EXPECT_EQ(IXMLFrontEnd::serializeText(store.get()), valuesOnly);
    }
}
} // namespace
