#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/data/Crc32.h"
#include "platform/data/DataStore.h"
#include "platform/data/Deflate.h"
#include "platform/data/Package.h"
#include "platform/data/PieceOutline.h"
#include "platform/data/XMLFrontEnd.h"
#include "platform/data/ZipFile.h"

namespace
{
using namespace quorvan::platform;
using core::storage::datastore::IDataStore;
using data::format::xml::IXMLFrontEnd;
using data::structure::IContainer;

std::string TestPath(const char* name)
{
    return std::string(VYX_TEST_OUTPUT_DIR) + "/" + name;
}

TEST(DataStore, ContainersHavePathsAndRoundTripThroughXML)
{
    std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
    auto top = store->toplevel();
    auto node = top->create(IContainer::eNODE, u"0x1", u"vyx.base");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->path(), u"content.0x1");
    EXPECT_FALSE(top->create(IContainer::eNODE, u"0x1", u""));
    auto inner = node->create(IContainer::eNODE, u"0x2", u"");
    EXPECT_EQ(inner->path(), u"content.0x1.0x2");
    EXPECT_EQ(store->findPath(u"content.0x1.0x2"), inner.get());
    auto link = node->create(IContainer::eLINK, u"RenderGeom", u"");
    link->target(u"content.0x9");
    const float values[3] = {1.5f, -2.0f, 3.25f};
    ASSERT_TRUE(node->createProperty(u"Radius", data::metadata::eValueFloat)->set(values, 3));
    const char16_t text[] = u"GeometryNode";
    node->createProperty(u"interface_id", data::metadata::eValueText)->set(text, 13);
    auto* row = node->createTable(u"VertexFormatTable")->create(u"vf0", data::metadata::eValueInt32);
    const int32_t six[6] = {2, 0, 0, 0, 0, 0};
    row->set(six, 6);

    const std::string xml = IXMLFrontEnd::serializeText(store.get());
    std::unique_ptr<IDataStore> back(IDataStore::make(nullptr, 64, 0, 0));
    std::string error;
    ASSERT_TRUE(IXMLFrontEnd::parseText(back.get(), xml, &error)) << error;
    auto n = back->toplevel()->find(u"0x1");
    ASSERT_TRUE(n);
    float read[3] = {};
    ASSERT_TRUE(n->property(u"Radius")->get(read, 3));
    EXPECT_EQ(read[2], 3.25f);
    EXPECT_FALSE(n->property(u"Radius")->get(read, 4)) << "a read never goes past the stored values";
    EXPECT_EQ(n->find(u"RenderGeom")->kind(), IContainer::eLINK);
    EXPECT_EQ(n->find(u"RenderGeom")->target(), u"content.0x9");
    EXPECT_EQ(n->table(u"VertexFormatTable")->find(u"vf0")->count(), 6u);
    EXPECT_EQ(IXMLFrontEnd::serializeText(back.get()), xml);
}

// A part held in memory with no bytes at all (a null view) is text without
// a root, not a walk from a null pointer.
TEST(DataStore, AnEmptyPartHeldAsNoBytesIsRefusedAsMalformed)
{
    struct NoBytes : core::io::IDataReadStream
    {
        bool open() override { return true; }
        void close() override {}
        bool available() const override { return true; }
        size_t read(void*, size_t) override { return 0; }
        uint64_t seek(int64_t, int) override { return 0; }
        uint64_t remaining() const override { return 0; }
        bool view(const uint8_t*& bytes, size_t& size) const override
        {
            bytes = nullptr;
            size = 0;
            return true;
        }
    } part;
    std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
    std::string error;
    EXPECT_FALSE(IXMLFrontEnd::parse(store.get(), part, nullptr, nullptr, nullptr, &error));
    EXPECT_EQ(error, "malformed XML: no root element");
}

// Texts that are not well-formed stores, short ones each with one fault.
const char* const kMalformedStores[] = {
    "",
    "<store>",
    "<store><c n=\"a\" k=\"0\"></store>",
    "<other/>",
    "<store><c n=\"a\" k=\"7\"/></store>",
    "<store><c n=\"a\" k=\"0\"/><c n=\"a\" k=\"0\"/></store>",
    "<store><p n=\"x\" t=\"12\">0102</p></store>",
    "<store><p n=\"x\" t=\"99\">00</p></store>",
    "<store><p n=\"x\" t=\"12\">zz00zz00</p></store>",
    "<store><p n=\"x\" t=\"12\">010</p></store>",
    "<store><!-- x --></store>",
    "<store><q/></store>",
    "<store>text</store>",
    "<store><c n=\"a\" k=\"0\"><p n=\"x\" t=\"12\">01020304</p><p n=\"x\" t=\"12\">01020304</p></c></store>",
    "<store><c n=\"a\" k=\"0\"><t n=\"v\"/><t n=\"v\"/></c></store>",
    "<store><c n=\"a\" k=\"0\"><t n=\"v\"><c n=\"b\" k=\"0\"/></t></c></store>",
    "<store><c n=\"a\" k=\"0\"><c n=\"b\" k=\"0\"><c n=\"d\" k=\"0\"/><c n=\"d\" k=\"1\"/></c></c></store>",
    "<store><c n=\"a\" k=\"0\"><c n=\"b\" k=\"0\"/><c n=\"b\" k=\"1\"/></c></store>",
    "<store><c n=\"a\" k=\"0\"><p n=\"x&bad;\" t=\"12\">01020304</p></c></store>",
    "<store><c n=\"a\" k=\"0\"></t></c></store>",
    "<store><c n=\"a\" k=\"0\" x=\"1\" y=\"2\" z=\"3\" w=\"4\"/></store>",
    "<store/>trailing",
    "<store><c n=\"a\" k=\"0\" s=\"vyx.base\"><p t=\"12\">01020304</p></c></store>",
};

TEST(DataStore, MalformedTextIsRefusedAndLeavesTheStoreEmpty)
{
    const std::string deep = std::string(5000, '<') + "";
    std::string nested = "<store>";
    for (int i = 0; i < 1000; ++i)
        nested += "<c n=\"" + std::to_string(i) + "\" k=\"0\">";
    for (const char* text : kMalformedStores)
    {
        std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
        store->toplevel()->create(IContainer::eNODE, u"kept", u"");
        std::string error;
        EXPECT_FALSE(IXMLFrontEnd::parseText(store.get(), text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_TRUE(store->toplevel()->empty()) << text;
    }
    std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
    std::string error;
    EXPECT_FALSE(IXMLFrontEnd::parseText(store.get(), nested, &error));
    EXPECT_NE(error.find("deeply"), std::string::npos);
    EXPECT_FALSE(IXMLFrontEnd::parseText(store.get(), deep, &error));
}

// A store of many records, long enough to be read in pieces side by side:
// records of its own, and one record holding many records (as a world's
// record holds its nodes), each with a property, a link and a record inside.
std::string LongStoreText(std::u16string* lastName = nullptr)
{
    std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
    auto top = store->toplevel();
    std::vector<uint8_t> value(1500);
    auto fill = [&](const core::memory::SharedPtr<IContainer>& c, int i)
    {
        for (size_t b = 0; b < value.size(); ++b)
            value[b] = static_cast<uint8_t>(b * 7 + size_t(i));
        c->createProperty(u"bytes", data::metadata::eValueUInt8)->set(value.data(), value.size());
        auto link = c->create(IContainer::eLINK, u"Geom", u"");
        link->target(u"content.0x" + std::u16string(1, char16_t(u'a' + i % 26)));
        c->create(IContainer::eNODE, u"inner", u"vyx.base")
            ->createProperty(u"n", data::metadata::eValueInt32)
            ->set(&i, 1);
    };
    auto world = top->create(IContainer::eNODE, u"world", u"vyx.world");
    const int32_t revision = 3;
    world->createProperty(u"RevisionId", data::metadata::eValueInt32)->set(&revision, 1);
    for (int i = 0; i < 6000; ++i)
    {
        const std::string name = "0x" + std::to_string(i);
        const std::u16string wide(name.begin(), name.end());
        fill(top->create(IContainer::eNODE, wide, u"vyx.base"), i);
        fill(world->create(IContainer::eNODE, u"w" + wide, u"vyx.node"), i);
        if (lastName)
            *lastName = wide;
    }
    return IXMLFrontEnd::serializeText(store.get());
}

// A long store reads in pieces to the same tree as read in turn: it writes
// back to the same text, paths and parents hold, and faults anywhere in it
// are refused as they are in a short one.
TEST(DataStore, LongStoresReadInPiecesAsInTurn)
{
    std::u16string last;
    const std::string text = LongStoreText(&last);
    ASSERT_GT(text.size(), size_t(20) << 20);
    std::unique_ptr<IDataStore> back(IDataStore::make(nullptr, 64, 0, 0));
    std::string error;
    ASSERT_TRUE(IXMLFrontEnd::parseText(back.get(), text, &error)) << error;
    EXPECT_EQ(back->toplevel()->childCount(), 6001u);
    IContainer* inner = back->findPath(u"content.world.w" + last + u".inner");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->path(), u"content.world.w" + last + u".inner");
    ASSERT_TRUE(back->findPath(u"content.world")->property(u"RevisionId"));
    EXPECT_EQ(back->findPath(u"content." + last)->parent(), back->toplevel().get());
    EXPECT_EQ(IXMLFrontEnd::serializeText(back.get()), text);

    // A '>' inside a name is the strict reader's to accept, whatever the
    // pieces guessed.
    std::string odd = text;
    const size_t at = odd.find("n=\"0x3000\"");
    ASSERT_NE(at, std::string::npos);
    odd.replace(at, 10, "n=\"0x/>3000\"");
    ASSERT_TRUE(IXMLFrontEnd::parseText(back.get(), odd, &error)) << error;
    EXPECT_TRUE(back->findPath(u"content.0x/>3000"));
    EXPECT_EQ(back->toplevel()->childCount(), 6001u);

    const std::string middle = "n=\"0x3001\"";
    struct Fault
    {
        std::string from, to, why;
    } faults[] = {
        {middle, "n=\"0x5\"", "named twice"},
        {"n=\"w0x5000\"", "n=\"w0x10\"", "named twice"},
        {middle, middle + " k=\"9\"", ""},
        {"n=\"inner\" k=\"0\" s=\"vyx.base\">", "n=\"inner\" k=\"0\" s=\"vyx.base\"><c", ""},
    };
    for (const Fault& f : faults)
    {
        std::string bad = text;
        // The first after a third of the text: inside the world's record
        // or among the store's own records, never at the start.
        const size_t where = bad.find(f.from, bad.size() / 3);
        ASSERT_NE(where, std::string::npos) << f.from;
        bad.replace(where, f.from.size(), f.to);
        std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
        EXPECT_FALSE(IXMLFrontEnd::parseText(store.get(), bad, &error)) << f.to;
        EXPECT_NE(error.find(f.why), std::string::npos) << error;
        EXPECT_TRUE(store->toplevel()->empty()) << f.to;
    }
}

// Checking a text without a tree refuses what reading it refuses, with the
// same description (in short texts and far into a long one), and accepts
// what reading it accepts.
TEST(DataStore, CheckingWithoutATreeRefusesWhatReadingRefuses)
{
    std::vector<std::string> texts(std::begin(kMalformedStores), std::end(kMalformedStores));
    std::string nested = "<store>";
    for (int i = 0; i < 1000; ++i)
        nested += "<c n=\"" + std::to_string(i) + "\" k=\"0\">";
    texts.push_back(nested);
    texts.push_back(std::string(5000, '<'));
    const std::string text = LongStoreText();
    texts.push_back(text);
    texts.push_back("<?xml version=\"1.0\"?>\n<store><c n=\"a&amp;b\" k=\"2\" to=\"content.x\"/></store>");
    // A zero byte anywhere: in an attribute value, a property value, between
    // elements, at the end.
    for (const char* zeroed : {"<store><c n=\"a\1b\" k=\"0\"/></store>", "<store><p n=\"v\" t=\"9\">0\1</p></store>",
                               "<store><c n=\"a\" k=\"0\"/>\1</store>", "<store/>\1"})
    {
        std::string t = zeroed;
        std::replace(t.begin(), t.end(), '\1', '\0');
        texts.push_back(t);
    }
    const std::pair<std::string, std::string> faults[] = {
        {"n=\"0x3001\"", "n=\"0x5\""},
        {"n=\"w0x5000\"", "n=\"w0x10\""},
        {"n=\"inner\" k=\"0\" s=\"vyx.base\">", "n=\"inner\" k=\"0\" s=\"vyx.base\"><c"},
        {"t=\"12\">", "t=\"12\">0"},
    };
    for (const auto& [from, to] : faults)
    {
        std::string bad = text;
        const size_t where = bad.find(from, bad.size() / 3);
        ASSERT_NE(where, std::string::npos) << from;
        bad.replace(where, from.size(), to);
        texts.push_back(bad);
    }
    for (const std::string& t : texts)
    {
        std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
        std::string read, checked;
        const bool parsed = IXMLFrontEnd::parseText(store.get(), t, &read);
        data::format::xml::StoreOutline outline;
        EXPECT_EQ(IXMLFrontEnd::outline(t.data(), t.size(), outline, &checked), parsed) << t.substr(0, 300);
        EXPECT_EQ(checked, read) << t.substr(0, 300);
        if (!parsed)
        {
            EXPECT_TRUE(outline.records.empty());
        }
    }
}

// Whitespace is stepped over eight bytes at a time while it repeats one
// byte: gaps of every length around those steps, of one byte or mixed, read
// (and check) as the text without them, and a byte that is not whitespace
// after any of them is found where it stands.
TEST(DataStore, GapsOfEveryLengthAndMixReadAsTheTextWithoutThem)
{
    // The places a gap may stand, marked '|'.
    const std::string marked = "<store>|<c| n|=|\"a\"| k=\"0\"|>|<p n=\"x\" t=\"1\">12</p>|<c n=\"b\" k=\"0\"|/>|"
                               "</c>|</store>";
    auto filled = [&](const std::string& gap)
    {
        std::string text;
        for (char ch : marked)
            if (ch == '|')
                text += gap;
            else
                text += ch;
        return text;
    };
    auto read = [](const std::string& text, std::string& error)
    {
        std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
        std::string checked;
        error.clear();
        const bool parsed = IXMLFrontEnd::parseText(store.get(), text, &error);
        data::format::xml::StoreOutline outline;
        EXPECT_EQ(IXMLFrontEnd::outline(text.data(), text.size(), outline, &checked), parsed) << text;
        EXPECT_EQ(checked, error) << text;
        return parsed ? IXMLFrontEnd::serializeText(store.get()) : std::string();
    };
    std::string error;
    const std::string expected = read(filled(""), error);
    ASSERT_FALSE(expected.empty()) << error;
    for (size_t length = 1; length <= 40; ++length)
    {
        const std::string gaps[] = {
            std::string(length, ' '),
            std::string(length, '\n'),
            "\n" + std::string(length - 1, ' '),
            std::string(length - 1, ' ') + "\t",
            std::string(length / 2, ' ') + "\r" + std::string(length - 1 - length / 2, ' '),
        };
        for (const std::string& gap : gaps)
        {
            EXPECT_EQ(read(filled(gap), error), expected) << length << ": " << error;
            // Text where only records may stand, after the gap.
            std::string bad = filled(gap);
            bad.insert(bad.find("<p "), "x");
            EXPECT_EQ(read(bad, error), "") << length;
            EXPECT_FALSE(error.empty()) << length;
        }
    }
}

// Property values are read sixteen digits at a time and the rest one by
// one, and attribute values are scanned the same way: every length around
// those steps reads the bytes written, in either case of digit, and a bad
// byte anywhere in a value is refused by reading and checking alike.
TEST(DataStore, ValuesAndAttributesReadTheSameAtEveryLengthAndPlace)
{
    auto check = [](const std::string& text, std::string& error)
    {
        std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
        std::string read, checked;
        const bool parsed = IXMLFrontEnd::parseText(store.get(), text, &read);
        data::format::xml::StoreOutline outline;
        EXPECT_EQ(IXMLFrontEnd::outline(text.data(), text.size(), outline, &checked), parsed) << text;
        EXPECT_EQ(checked, read) << text;
        error = read;
        return store;
    };
    auto property = [](const std::string& name, const std::string& digits)
    { return "<store><c n=\"" + name + "\" k=\"0\"><p n=\"x\" t=\"1\">" + digits + "</p></c></store>"; };
    const char kDigits[] = "0123456789abcdef0123456789ABCDEF";
    for (size_t bytes = 0; bytes <= 40; ++bytes)
    {
        std::string digits;
        std::vector<uint8_t> expected;
        for (size_t i = 0; i < bytes; ++i)
        {
            const size_t hi = (i * 5 + bytes) % 32, lo = (i * 11 + 3) % 32;
            digits += kDigits[hi];
            digits += kDigits[lo];
            expected.push_back(static_cast<uint8_t>((hi % 16) * 16 + lo % 16));
        }
        std::string error;
        auto store = check(property("a", digits), error);
        ASSERT_TRUE(error.empty()) << digits << ": " << error;
        const data::metadata::IPrimitive* p = store->toplevel()->child(0)->properties().find(u"x");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(p->data(), p->data() + p->size()), expected) << digits;
        // A byte next to each range of digits, and bytes from 0x80 on, at
        // every place of the value.
        for (const char bad : {'/', ':', '@', 'G', '`', 'g', ' ', '\x80', '\xff'})
            for (size_t at = 0; at < digits.size(); ++at)
            {
                std::string wrong = digits;
                wrong[at] = bad;
                check(property("a", wrong), error);
                EXPECT_EQ(error, "a property value that is not hexadecimal: x") << wrong;
            }
    }
    // Attribute values of every length around sixteen bytes, ended by their
    // quote or cut by a "<".
    for (size_t length = 1; length <= 40; ++length)
    {
        std::string name(length, 'n');
        name[length - 1] = 'e';
        std::string error;
        auto store = check(property(name, "00"), error);
        ASSERT_TRUE(error.empty()) << name << ": " << error;
        EXPECT_EQ(store->toplevel()->child(0)->name(), std::u16string(name.begin(), name.end()));
        for (size_t at = 0; at < length; ++at)
        {
            std::string cut = name;
            cut[at] = '<';
            check(property(cut, "00"), error);
            EXPECT_EQ(error, "an unterminated attribute value") << cut;
        }
    }
    std::string error;
    auto store = check("<store><c n='say \"" + std::string(20, 'q') + "\"' k=\"0\"/></store>", error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(store->toplevel()->child(0)->name(), u"say \"" + std::u16string(20, u'q') + u"\"");
}

// The records a check finds, read from where it found them (a record with
// many records of its own as its pieces, then those records one by one),
// make the store again: it writes the same text.
TEST(DataStore, RecordsReadFromWhereTheCheckFoundThemMakeTheStoreAgain)
{
    const std::string text = LongStoreText();
    data::format::xml::StoreOutline o;
    std::string error;
    ASSERT_TRUE(IXMLFrontEnd::outline(text.data(), text.size(), o, &error)) << error;
    ASSERT_EQ(o.records.size(), 6001u);
    ASSERT_EQ(o.splits.size(), 1u);
    const auto& split = o.splits[0];
    EXPECT_EQ(split.childCount, 6000u);
    std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
    IContainer& top = *store->toplevel();
    for (uint32_t i = 0; i < o.records.size(); ++i)
    {
        const auto& span = o.records[i];
        if (i != split.record)
        {
            ASSERT_TRUE(IXMLFrontEnd::parseRecords(top, text.data() + span.start, span.length, &error))
                << error;
            EXPECT_EQ(span.hash, std::hash<std::u16string_view>()(top.childAt(i)->name()));
            continue;
        }
        std::string head;
        for (uint32_t p = 0; p < split.pieceCount; ++p)
            head.append(text, o.pieces[split.firstPiece + p].start, o.pieces[split.firstPiece + p].length);
        head += "</c>";
        ASSERT_TRUE(IXMLFrontEnd::parseRecords(top, head.data(), head.size(), &error)) << error;
        IContainer* world = top.childAt(i);
        EXPECT_TRUE(world->empty());
        EXPECT_TRUE(world->property(u"RevisionId"));
        for (uint32_t c = 0; c < split.childCount; ++c)
        {
            const auto& child = o.children[split.firstChild + c];
            ASSERT_TRUE(IXMLFrontEnd::parseRecords(*world, text.data() + child.start, child.length, &error))
                << error;
        }
    }
    EXPECT_EQ(IXMLFrontEnd::serializeText(store.get()), text);
}

// The store's own properties and tables are noted where they lie, and read
// with the records make the store a whole read makes; a check in pieces
// leaves such a text to the check in turn.
TEST(DataStore, TheStoresOwnValuesAreNotedAndReadAsAWholeReadHoldsThem)
{
    const std::string values[] = {"<p n=\"first\" t=\"9\">0102</p>",
                                  "<t n=\"tab\"><p n=\"x\" t=\"12\">01020304</p></t>", "<t n=\"empty\"/>",
                                  "<p n=\"last\" t=\"9\"/>"};
    std::string text = "<store>\n" + values[0] + "\n<c n=\"a\" k=\"0\"><p n=\"in\" t=\"9\">05</p></c>\n" +
                       values[1] + values[2] + "<c n=\"b\" k=\"1\"/>" + values[3] + "\n</store>\n";
    std::unique_ptr<IDataStore> whole(IDataStore::make(nullptr, 64, 0, 0));
    std::string error;
    ASSERT_TRUE(IXMLFrontEnd::parseText(whole.get(), text, &error)) << error;
    data::format::xml::StoreOutline o;
    ASSERT_TRUE(IXMLFrontEnd::outline(text.data(), text.size(), o, &error)) << error;
    ASSERT_EQ(o.records.size(), 2u);
    ASSERT_EQ(o.values.size(), std::size(values));
    std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
    IContainer& top = *store->toplevel();
    for (const auto& span : o.records)
        ASSERT_TRUE(IXMLFrontEnd::parseRecords(top, text.data() + span.start, span.length, &error)) << error;
    std::string own;
    for (size_t i = 0; i < o.values.size(); ++i)
    {
        EXPECT_EQ(text.substr(o.values[i].start, o.values[i].length), values[i]);
        own += text.substr(o.values[i].start, o.values[i].length);
    }
    ASSERT_TRUE(IXMLFrontEnd::parseRecords(top, own.data(), own.size(), &error)) << error;
    EXPECT_EQ(IXMLFrontEnd::serializeText(store.get()), IXMLFrontEnd::serializeText(whole.get()));
    for (size_t piece : {size_t(7), size_t(40), text.size()})
    {
        data::format::xml::StoreOutline inPieces;
        EXPECT_FALSE(data::format::xml::PieceOutline::Check(
            (text.size() + piece - 1) / piece, piece,
            [&](size_t i, std::vector<uint8_t>& out)
            {
                out.assign(text.begin() + std::ptrdiff_t(i * piece),
                           text.begin() + std::ptrdiff_t(std::min(text.size(), (i + 1) * piece)));
                return true;
            },
            inPieces))
            << piece;
    }
}

// A store's text of every form the grammar allows, in a few kilobytes:
// a declaration, a record of more records of its own than are split with
// properties between and after them, tables, self-closed elements,
// references and non-ASCII text in names, quotes of both kinds, a '>' in an
// attribute value, CR LF and tabs between elements and a value of several
// kilobytes.
std::string EveryFormStoreText()
{
    std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<store>\n";
    text += "<c n=\"world\" k=\"0\" s=\"vyx.world\"><p n=\"RevisionId\" t=\"12\">03000000</p>\n";
    for (int i = 0; i < 70; ++i)
    {
        const std::string n = std::to_string(i);
        text += "\t<c n=\"w" + n + "\" k=\"" + std::to_string(i % 3) + "\" s='a&amp;b&gt;" + n + "'>";
        text += "<p n=\"bytes\" t=\"9\">" + std::string(size_t(2 * (i % 5)), 'a') + "</p>";
        if (i % 7 == 0)
            text += "<t n=\"tab\"><p n=\"x\" t=\"12\">01020304</p><p n=\"y\" t=\"12\"/></t>";
        text += "<c n=\"inner\" k=\"0\"/><c n=\"\xC3\xA9l&#x41;n\" k=\"2\" to=\"content.x>y\"></c></c>\r\n";
        if (i == 30)
            text += "<p n=\"between\" t=\"9\">0F</p>\n";
    }
    text += "<p n=\"after\" t=\"12\">" + std::string(4000, 'b') + "</p></c>\n";
    text +=
        "<c n=\"0x1\" k=\"0\"><c n=\"deep\" k=\"0\"><c n=\"deeper\" k=\"0\"><p n=\"v\" t=\"16\">0000803f</p>";
    text += "</c></c></c>\n<c n=\"lone\" k=\"1\"/>\n</store>\r\n";
    return text;
}

// The longest tag of a text.
size_t LongestTag(const std::string& text)
{
    size_t longest = 0;
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
        longest = std::max(longest, text.find('>', at) - at + 1);
    return longest;
}

// A text checked in pieces of `size` bytes.
bool CheckInPieces(const std::string& text, size_t size, data::format::xml::StoreOutline& out)
{
    return data::format::xml::PieceOutline::Check(
        (text.size() + size - 1) / size, size,
        [&](size_t i, std::vector<uint8_t>& piece)
        {
            const size_t from = i * size;
            piece.assign(text.begin() + std::ptrdiff_t(from),
                         text.begin() + std::ptrdiff_t(std::min(text.size(), from + size)));
            return true;
        },
        out);
}

// Pieces of every size from the one that holds the text's start to the
// whole text cut it at every place (inside tags, names, attribute values,
// references, property values, whitespace): each checks to the outline the
// check in turn notes; a tag longer than a piece or a start cut declines,
// and the long text, in pieces of many sizes, checks the same way.
TEST(DataStore, TextsCheckedInPiecesSideBySideGiveTheOutlineOfTheCheckInTurn)
{
    const std::string text = EveryFormStoreText();
    data::format::xml::StoreOutline whole, pieces;
    std::string error;
    ASSERT_TRUE(IXMLFrontEnd::outline(text.data(), text.size(), whole, &error)) << error;
    ASSERT_EQ(whole.splits.size(), 1u);
    ASSERT_EQ(whole.records.size(), 3u);
    const size_t start = text.find("<store>") + 7;
    const size_t longest = LongestTag(text);
    for (size_t size = 1; size <= text.size(); ++size)
    {
        const bool checked = CheckInPieces(text, size, pieces);
        if (size >= start && size >= longest)
        {
            ASSERT_TRUE(checked) << "pieces of " << size;
        }
        if (checked)
        {
            ASSERT_TRUE(pieces == whole) << "pieces of " << size;
        }
        else
        {
            ASSERT_TRUE(pieces.records.empty()) << "pieces of " << size;
        }
    }
    const std::string longText = LongStoreText();
    ASSERT_TRUE(IXMLFrontEnd::outline(longText.data(), longText.size(), whole, &error)) << error;
    for (size_t size : {size_t(4093), size_t(65536), size_t(1) << 20})
    {
        ASSERT_TRUE(CheckInPieces(longText, size, pieces)) << "pieces of " << size;
        EXPECT_TRUE(pieces == whole) << "pieces of " << size;
    }
}

// The records a check finds, read from where it found them, make the store
// the whole text's reading makes, whatever form their tags take: the
// writer's own, the forms a tag of another writer may take (more or other
// whitespace, spaces around "=", single quotes, attributes the store does
// not know), and every form of the text of every form.
TEST(DataStore, RecordsOfEveryTagFormReadFromTheirSpansMakeTheStoreOfTheWholeText)
{
    std::vector<std::string> texts = {EveryFormStoreText(), LongStoreText()};
    for (const char* record :
         {"<p n=\"x\" t=\"12\">01020304</p>", "<p  n=\"x\" t=\"12\">01020304</p>",
          "<p n=\"x\"\tt=\"12\">01020304</p>", "<p n = \"x\" t=\"12\">01020304</p>",
          "<p n='x' t=\"12\">01020304</p>", "<p n=\"x\" t=\"12\" >01020304</p>", "<p n=\"x\" t=\"12\"/>",
          "<p n=\"x\" t=\"12\" z1=\"q\">01020304</p>", "<p\nn=\"x\" t=\"12\">01020304</p>",
          "<c n=\"a>b\" k=\"0\"/><c n=\"b\" k=\"2\" to=\"content.a\" />", "<c n=\"a\" k=\"0\"></c >",
          "<t n=\"tab\"><p n=\"x\" t=\"12\">01020304</p></t><c n=\"a\" k='1'><p n=\"y\" t=\"9\">0a</p></c>"})
        texts.push_back(std::string("<store><c n=\"r\" k=\"0\" s=\"vyx.base\">") + record +
                        "</c><c n=\"s\" k=\"0\"/></store>");
    for (const std::string& text : texts)
    {
        data::format::xml::StoreOutline o;
        std::string error;
        ASSERT_TRUE(IXMLFrontEnd::outline(text.data(), text.size(), o, &error)) << error << "\n" << text;
        std::unique_ptr<IDataStore> whole(IDataStore::make(nullptr, 64, 0, 0));
        ASSERT_TRUE(IXMLFrontEnd::parseText(whole.get(), text, &error)) << error;
        std::unique_ptr<IDataStore> records(IDataStore::make(nullptr, 64, 0, 0));
        IContainer& top = *records->toplevel();
        size_t split = 0;
        for (uint32_t i = 0; i < o.records.size(); ++i)
        {
            if (split < o.splits.size() && o.splits[split].record == i)
            {
                const auto& s = o.splits[split++];
                std::string head;
                for (uint32_t p = 0; p < s.pieceCount; ++p)
                    head.append(text, o.pieces[s.firstPiece + p].start, o.pieces[s.firstPiece + p].length);
                head += "</c>";
                ASSERT_TRUE(IXMLFrontEnd::parseRecords(top, head.data(), head.size(), &error)) << error;
                for (uint32_t c = 0; c < s.childCount; ++c)
                {
                    const auto& child = o.children[s.firstChild + c];
                    ASSERT_TRUE(IXMLFrontEnd::parseRecords(*top.childAt(i), text.data() + child.start,
                                                           child.length, &error))
                        << error;
                }
                continue;
            }
            ASSERT_TRUE(IXMLFrontEnd::parseRecords(top, text.data() + o.records[i].start, o.records[i].length,
                                                   &error))
                << error;
        }
        EXPECT_EQ(IXMLFrontEnd::serializeText(records.get()), IXMLFrontEnd::serializeText(whole.get()))
            << text.substr(0, 300);
    }
}

// Checked in pieces, a text is never taken that the check in turn refuses:
// the refused texts, faults far into a long text, comments and sections cut
// anywhere, and a few thousand texts changed at random places (bytes
// dropped, doubled or replaced) either decline or give the outline of the
// check in turn.
TEST(DataStore, TextsCheckedInPiecesNeverTakeWhatTheCheckInTurnRefuses)
{
    std::vector<std::string> texts(std::begin(kMalformedStores), std::end(kMalformedStores));
    const std::string every = EveryFormStoreText();
    for (const char* inserted :
         {"<!-- a <c> -->", "<![CDATA[<p n=\"q\" t=\"9\">00</p>]]>", "<?pi x?>", "<!DOCTYPE store>"})
    {
        const size_t at = every.find("<c n=\"w40\"");
        texts.push_back(every.substr(0, at) + inserted + every.substr(at));
    }
    // Values of one byte that is not a hexadecimal digit, at each place of
    // eight-byte runs and of the rest.
    for (const char bad : {'g', 'G', '/', ':', '@', '`', ' ', 'z', '\x7f', '\x80', '\xc3', '\xe6'})
        for (size_t at = 0; at < 42; ++at)
        {
            std::string value = "0123456789abcdefABCDEF0123456789abcdefABCDEF";
            value.resize(42);
            value[at] = bad;
            texts.push_back("<store><c n=\"a\" k=\"0\"><p n=\"x\" t=\"9\">" + value + "</p></c></store>");
        }
    const std::string longText = LongStoreText();
    const std::pair<std::string, std::string> faults[] = {
        {"n=\"w0x5000\"", "n=\"w0x10\""},
        {"n=\"inner\" k=\"0\" s=\"vyx.base\">", "n=\"inner\" k=\"0\" s=\"vyx.base\"><c"},
        {"t=\"12\">", "t=\"12\">0"},
        {"</c>", "</t>"},
        {"</store>", "</store><c n=\"x\" k=\"0\"/>"},
    };
    for (const auto& [from, to] : faults)
    {
        std::string bad = longText;
        const size_t where = bad.find(from, from == "</store>" ? 0 : bad.size() / 3);
        ASSERT_NE(where, std::string::npos) << from;
        bad.replace(where, from.size(), to);
        texts.push_back(bad);
    }
    uint32_t x = 2463534242u;
    auto next = [&x]()
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    const char bytes[] = "<>/=\"' \n&#;pct0aZ";
    for (int i = 0; i < 3000; ++i)
    {
        std::string changed = every;
        for (int edits = 1 + int(next() % 3); edits > 0; --edits)
        {
            const size_t at = next() % changed.size();
            switch (next() % 3)
            {
            case 0:
                changed.erase(at, 1 + next() % 4);
                break;
            case 1:
                changed.insert(at, changed.substr(at, 1 + next() % 8));
                break;
            default:
                changed[at] = bytes[next() % (sizeof bytes - 1)];
            }
        }
        texts.push_back(changed);
    }
    size_t refused = 0;
    for (const std::string& t : texts)
    {
        data::format::xml::StoreOutline whole, pieces;
        std::string error;
        const bool ok = IXMLFrontEnd::outline(t.data(), t.size(), whole, &error);
        refused += !ok;
        if (t.empty())
            continue;
        const bool small = t.size() < (size_t(1) << 20);
        for (size_t size : {small ? size_t(61) : size_t(4093), small ? size_t(256) : size_t(65536),
                            small ? size_t(1031) : size_t(1) << 20})
        {
            const bool checked = CheckInPieces(t, size, pieces);
            if (!ok)
            {
                ASSERT_FALSE(checked)
                    << "pieces of " << size << " take what is refused (" << error << "): " << t;
            }
            else if (checked)
            {
                ASSERT_TRUE(pieces == whole) << "pieces of " << size << ": " << t;
            }
        }
    }
    EXPECT_GT(refused, texts.size() / 2);
}

// Tags next to the forms the writer puts (which the check in pieces reads
// on a short path) are read as the general reader reads them: each text is
// taken or refused as the check in turn takes it, with its outline, in
// pieces of every size around its tags; names that share a slot of the
// reader's name memory, met in turn, keep their own hashes (a repeated one
// is still refused).
TEST(DataStore, TagsNextToTheWritersFormsAreCheckedInPiecesAsInTurn)
{
    const std::string forms[] = {
        "<p n=\"x\" t=\"12\">01020304</p>",
        "<p n=\"x\" t=\"12\" >01020304</p>",
        "<p n=\"x\"  t=\"12\">01020304</p>",
        "<p n=\"x\" t='12'>01020304</p>",
        "<p n=\"x\" t=\"+12\">01020304</p>",
        "<p n=\"x\" t=\"012\">01020304</p>",
        "<p n=\"x\" t=\"12\"/>",
        "<p n=\"x\" t=\"12\" />",
        "<p n=\"x\" t=\"12\"/ >",
        "<p n=\"x\" t=\"12\">01020304</p >",
        "<p n=\"x\" t=\"12\">01020304</p\n>",
        "<p n=\"x\" t=\"12\">01020304</px>",
        "<p n=\"x\" t=\"12\">01020304</c>",
        "<p n=\"x\" t=\"12\">0102030</p>",
        "<p n=\"x\" t=\"12\">0102030g</p>",
        "<p n=\"x\" t=\"12\">01020304<p n=\"y\" t=\"9\">00</p></p>",
        "<p n=\"x\" t=\"12\"x>01020304</p>",
        "<p n=\"x\" t=\"12\" t=\"12\">01020304</p>",
        "<p n=\"x\" t=\"1x\">01020304</p>",
        "<p n=\"x\" t=\"\">01020304</p>",
        "<p n=\"x<\" t=\"12\">01020304</p>",
        "<p n=\"a&amp;b\" t=\"12\">01020304</p><p n=\"a&amp;b\" t=\"12\">01020304</p>",
        "<p n=\"a&#x26;b\" t=\"12\">01020304</p><p n=\"a&amp;b\" t=\"12\">01020304</p>",
        "<p n=\"ResourceID\" t=\"9\">00</p><p n=\"HasWorldMatrix\" t=\"9\">00</p>"
        "<p n=\"ResourceID\" t=\"9\">01</p>",
        "<p n=\"n\" t=\"9\">00</p><p  n=\"n\" t=\"9\">00</p>",
        "<t n=\"v\"><p n=\"x\" t=\"12\">01020304</p></t ><t n=\"w\"/>",
        "<c n=\"b\" k=\"0\"></c ><c n=\"d\" k=\"0\"/>",
        "<c n=\"b\" k=\"0\" s=\"x\" to=\"y\"></c><c n=\"d\" k=\"2\" to=\"y\"/><c n=\"e\" k=\"1\" s=\"x\"/>",
        "<c n=\"b\" k=\"0\" to=\"y\" s=\"x\"></c>",
        "<c n=\"b\" k=\"0\" s=\"x\" s=\"y\"></c>",
        "<c n=\"b\" k=\"0\" s=\"x\" to=\"y\" to=\"z\"></c>",
        "<c n=\"b\" k=\"0\" s=\"x\" to=\"y\" x=\"z\"></c>",
        "<c n=\"b\" k=\"0\" x=\"1\"></c>",
        "<c n=\"b\" k=\"0\" s=\"x\"to=\"y\"></c>",
        "<c n=\"b\" k=\"0\" ></c>",
        "<c n=\"b\" k=\"00\"></c>",
        "<c n=\"b\" k=\"9\"></c>",
        "<c n=\"b\" k=\"-1\"></c>",
        "<c n=\"b\" k=\"0\" s=\"a&bad;\"></c>",
        "<c n=\"b\" k=\"0\" to=\"a&amp;b\"></c><c n=\"b&amp;\" k=\"0\"/><c n=\"b&#38;\" k=\"0\"/>",
        "<c n=\"b\" k=\"0\"><c n=\"b\" k=\"0\"/></c><c n=\"b\" k=\"1\"/>",
        "<c n=\"b\" k=\"0\" s=\"x\"/ >",
        "<c n=\"L\" k=\"2\" to=\"x\"/><c n=\"M\" k=\"2\" to=\"x\"/><c n=\"L\" k=\"2\" to=\"y\"/>",
        "<c n=\"a&amp;b\" k=\"2\" to=\"x\"/><c n=\"a&#38;b\" k=\"2\" to=\"y\"/>",
        "<c n=\"ResourceID\" k=\"2\" to=\"x\"><p n=\"ResourceID\" t=\"9\">00</p></c>",
    };
    for (const std::string& form : forms)
    {
        std::string text = "<store>\n";
        for (int r = 0; r < 3; ++r)
            text += "<c n=\"r" + std::to_string(r) + "\" k=\"0\"><p n=\"ResourceID\" t=\"9\">0a</p>" + form +
                    "<p n=\"HasWorldMatrix\" t=\"9\">01</p></c>\n";
        text += "</store>\n";
        std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
        std::string read, checked;
        const bool parsed = IXMLFrontEnd::parseText(store.get(), text, &read);
        data::format::xml::StoreOutline whole, pieces;
        ASSERT_EQ(IXMLFrontEnd::outline(text.data(), text.size(), whole, &checked), parsed) << form;
        EXPECT_EQ(checked, read) << form;
        const size_t longest = LongestTag(text);
        for (size_t size = 8; size <= text.size(); ++size)
        {
            const bool inPieces = CheckInPieces(text, size, pieces);
            if (!parsed)
            {
                ASSERT_FALSE(inPieces) << form << " in pieces of " << size << " (" << read << ")";
            }
            else
            {
                ASSERT_TRUE(inPieces || size < longest) << form << " in pieces of " << size;
                if (inPieces)
                {
                    ASSERT_TRUE(pieces == whole) << form << " in pieces of " << size;
                }
            }
        }
    }
}

// Values of every length around the steps the check in pieces takes over
// them (sixteen and thirty-two bytes), with a byte that is not a
// hexadecimal digit at every place, are refused in pieces as in turn, and
// taken whole otherwise.
TEST(DataStore, ValuesOfEveryLengthAreCheckedInPiecesAsInTurn)
{
    data::format::xml::StoreOutline whole, pieces;
    for (size_t length = 0; length <= 70; length += 2)
    {
        std::string digits;
        for (size_t i = 0; i < length; ++i)
            digits += "0123456789abcdefABCDEF"[(i * 7 + length) % 22];
        std::vector<std::string> values{digits};
        for (const char bad : {'g', '/', ' ', '\x80'})
            for (size_t at = 0; at < length; ++at)
            {
                values.push_back(digits);
                values.back()[at] = bad;
            }
        for (const std::string& value : values)
        {
            const std::string text =
                "<store>\n<c n=\"a\" k=\"0\"><p n=\"x\" t=\"1\">" + value + "</p><p n=\"y\" t=\"1\">00</p></c>\n</store>\n";
            const bool ok = IXMLFrontEnd::outline(text.data(), text.size(), whole);
            ASSERT_EQ(ok, value == digits) << value;
            for (size_t size : {size_t(16), size_t(61), text.size()})
            {
                const bool inPieces = CheckInPieces(text, size, pieces);
                ASSERT_EQ(inPieces, ok) << value << " in pieces of " << size;
                if (ok)
                {
                    ASSERT_TRUE(pieces == whole) << value << " in pieces of " << size;
                }
            }
        }
    }
}

// A long part deflated as the writer deflates it is checked piece by piece
// from the starts of its deflated pieces, to the outline of the whole text.
TEST(DataStore, DeflatedPiecesCheckedSideBySideGiveTheOutlineOfTheWholeText)
{
    const std::string text = LongStoreText();
    auto content = std::make_shared<core::io::DeflatedContent>();
    core::io::DeflatingWriteStream writer(content);
    ASSERT_TRUE(writer.open());
    ASSERT_TRUE(writer.write(text.data(), text.size()));
    ASSERT_TRUE(writer.close());
    std::vector<core::io::Deflate::Start> starts;
    ASSERT_TRUE(core::io::Deflate::PieceStarts(*content, starts));
    ASSERT_EQ(starts.size(), (text.size() + core::io::Deflate::kPiece - 1) / core::io::Deflate::kPiece);
    std::vector<uint32_t> crcs(starts.size());
    data::format::xml::StoreOutline whole, pieces;
    ASSERT_TRUE(IXMLFrontEnd::outline(text.data(), text.size(), whole));
    ASSERT_TRUE(data::format::xml::PieceOutline::Check(
        starts.size(), core::io::Deflate::kPiece,
        [&](size_t i, std::vector<uint8_t>& piece)
        { return core::io::Deflate::InflatePiece(*content, starts, i, piece, crcs[i]); },
        pieces));
    EXPECT_TRUE(pieces == whole);
    EXPECT_EQ(core::io::Deflate::JoinCrcs(crcs, content->size), content->crc);
}

TEST(Package, PartsRoundTripThroughAZipFileAndASaveReplacesTheFileWhole)
{
    const std::string path = TestPath("data_package.zip");
    std::filesystem::remove(path);
    auto package = package::IPackage::create();
    auto scene = package->createAsset(u"Vyx")->createAsset(u"DefaultScene");
    auto part = scene->createPart(u"world", u"world.xml", u"application/octet-stream");
    ASSERT_TRUE(part);
    EXPECT_FALSE(scene->createPart(u"world", u"other.xml", u""));
    auto w = part->writeStream();
    ASSERT_TRUE(w->open());
    w->write("hello", 5);
    ASSERT_TRUE(w->close());
    std::string error;
    ASSERT_TRUE(package->save(std::u16string(path.begin(), path.end()), error)) << error;

    auto opened = package::IPackage::open(std::u16string(path.begin(), path.end()), error);
    ASSERT_TRUE(opened) << error;
    auto again = opened->findAsset(u"Vyx")->findAsset(u"DefaultScene")->findPart(u"world");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->fileName(), u"world.xml");
    EXPECT_EQ(again->contentType(), u"application/octet-stream");
    EXPECT_EQ(std::string(again->bytes()->begin(), again->bytes()->end()), "hello");
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

// Text of a few megabytes that does not repeat in short runs.
std::vector<uint8_t> PseudoText(size_t size)
{
    std::vector<uint8_t> text(size);
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i)
    {
        x = x * 1103515245u + 12345u;
        text[i] = static_cast<uint8_t>("<p n=\"0123456789abcdef\">\n"[(x >> 16) % 26]);
    }
    return text;
}

// Bytes deflated as a part is written (in pieces); null when that failed.
std::shared_ptr<core::io::DeflatedContent> DeflatedInPieces(const std::vector<uint8_t>& bytes)
{
    auto content = std::make_shared<core::io::DeflatedContent>();
    core::io::DeflatingWriteStream w(content);
    return w.open() && w.write(bytes.data(), bytes.size()) && w.close() ? content : nullptr;
}

// Content deflated in pieces, as it is written or as the zip writer makes
// it, reads back whole through a zip file; content deflated as it is written
// and then read inflates in place; damaged deflated content is refused.
TEST(Package, PartsDeflatedInPiecesRoundTripThroughAZipFile)
{
    const std::string path = TestPath("deflated_package.zip");
    std::filesystem::remove(path);
    const std::vector<uint8_t> big = PseudoText(core::io::Deflate::kPiece * 3 + 777);
    auto package = package::IPackage::create();
    auto scene = package->createAsset(u"Vyx")->createAsset(u"DefaultScene");
    struct Case
    {
        const char16_t* name;
        size_t size;
        bool deflating;
    };
    const Case cases[] = {{u"streamed", big.size(), true},
                          {u"streamedEmpty", 0, true},
                          {u"piecewise", big.size(), false},
                          {u"exactPiece", core::io::Deflate::kPiece, true},
                          {u"small", 10, false}};
    for (const Case& c : cases)
    {
        auto part = scene->createPart(c.name, std::u16string(c.name) + u".xml", u"");
        auto w = c.deflating ? part->deflatingWriteStream() : part->writeStream();
        ASSERT_TRUE(w->open());
        // Written in uneven steps, so that pieces are cut inside writes.
        for (size_t at = 0; at < c.size; at += 100003)
            ASSERT_TRUE(w->write(big.data() + at, std::min<size_t>(100003, c.size - at)));
        ASSERT_TRUE(w->close());
        EXPECT_EQ(part->deflated() != nullptr, c.deflating);
    }
    std::string error;
    ASSERT_TRUE(package->save(std::u16string(path.begin(), path.end()), error)) << error;
    // A part held deflated reads back where it is too.
    EXPECT_EQ(*scene->findPart(u"streamed")->bytes(), big);
    EXPECT_FALSE(scene->findPart(u"streamed")->deflated());

    auto opened = package::IPackage::open(std::u16string(path.begin(), path.end()), error);
    ASSERT_TRUE(opened) << error;
    for (const Case& c : cases)
    {
        auto part = opened->findAsset(u"Vyx")->findAsset(u"DefaultScene")->findPart(c.name);
        ASSERT_TRUE(part);
        EXPECT_TRUE(*part->bytes() == std::vector<uint8_t>(big.begin(), big.begin() + long(c.size)))
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    }

    const auto content = DeflatedInPieces(big);
    ASSERT_TRUE(content);
    std::vector<uint8_t> back;
    ASSERT_TRUE(core::io::Deflate::Inflate(*content, back));
    EXPECT_EQ(back, big);
    core::io::DeflatedContent wrongCrc = *content;
    wrongCrc.crc ^= 1;
    EXPECT_FALSE(core::io::Deflate::Inflate(wrongCrc, back));
    EXPECT_TRUE(back.empty());
    core::io::DeflatedContent cut = *content;
    cut.bytes.resize(cut.bytes.size() / 2);
    EXPECT_FALSE(core::io::Deflate::Inflate(cut, back));
    core::io::DeflatedContent longer = *content;
    longer.size += 1;
    EXPECT_FALSE(core::io::Deflate::Inflate(longer, back));
}

// The CRC folded sixteen bytes a step is the zip entries' CRC (checked
// bit by bit here) at every length and alignment, and when taken in parts.
TEST(Package, CrcOfEveryLengthAndAlignmentIsTheZipCrc)
{
    auto bitwise = [](uint32_t crc, const uint8_t* data, size_t size)
    {
        crc = ~crc;
        for (size_t i = 0; i < size; ++i)
        {
            crc ^= data[i];
            for (int b = 0; b < 8; ++b)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(core::io::Crc32::Update(0, check, sizeof check), 0xCBF43926u);
    std::vector<uint8_t> bytes(4096 + 16);
    uint32_t x = 777;
    for (uint8_t& b : bytes)
    {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 23);
    }
    for (size_t size = 0; size <= 600; ++size)
        for (size_t offset = 0; offset < 16; offset += 5)
            ASSERT_EQ(core::io::Crc32::Update(0, bytes.data() + offset, size),
                      bitwise(0, bytes.data() + offset, size))
                << size << " at " << offset;
    const uint32_t whole = bitwise(0, bytes.data(), 4096);
    EXPECT_EQ(core::io::Crc32::Update(0, bytes.data(), 4096), whole);
    for (size_t cut : {1, 15, 64, 100, 2000, 4031})
        EXPECT_EQ(core::io::Crc32::Update(core::io::Crc32::Update(0, bytes.data(), cut), bytes.data() + cut,
                                          4096 - cut),
                  whole)
            << cut;
}

// Content deflated in pieces inflates from where each piece starts, alone,
// and any run of its pieces into place; content deflated whole by another
// writer inflates whole, from its start only; damaged content is refused.
TEST(Package, DeflatedContentInflatesFromWhereEachOfItsPiecesStarts)
{
    using core::io::Deflate;
    const std::vector<uint8_t> big = PseudoText(Deflate::kPiece * 3 + 777);
    const auto content = DeflatedInPieces(big);
    ASSERT_TRUE(content);
    std::vector<uint8_t> back;
    std::vector<Deflate::Start> starts;
    ASSERT_TRUE(Deflate::InflateIndexed(*content, back, starts));
    EXPECT_EQ(back, big);
    ASSERT_EQ(starts.size(), 4u);
    for (size_t k = 0; k < starts.size(); ++k)
        EXPECT_EQ(starts[k].out, k * Deflate::kPiece);
    // A range across a piece's end, from each start at or before it.
    const uint64_t from = Deflate::kPiece * 2 - 100;
    for (size_t k = 0; k <= 1; ++k)
    {
        std::vector<uint8_t> range;
        ASSERT_TRUE(Deflate::InflateRange(*content, starts[k], from, 5000, range)) << k;
        EXPECT_TRUE(std::equal(range.begin(), range.end(), big.begin() + long(from))) << k;
    }
    std::vector<uint8_t> range;
    EXPECT_FALSE(Deflate::InflateRange(*content, starts[2], from, 5000, range));
    EXPECT_FALSE(Deflate::InflateRange(*content, starts[3], big.size() - 10, 11, range));
    // Every run of pieces, the last one's shorter piece among them.
    for (size_t first = 0; first < starts.size(); ++first)
        for (size_t last = first; last <= starts.size(); ++last)
        {
            const size_t end = last == starts.size() ? big.size() : size_t(starts[last].out);
            std::vector<uint8_t> run(end - size_t(starts[first].out) + 1, 0xAB);
            ASSERT_TRUE(Deflate::InflatePieces(*content, starts, first, last, run.data())) << first << " " << last;
            EXPECT_TRUE(std::equal(run.begin(), run.end() - 1, big.begin() + long(starts[first].out)))
                << first << " " << last;
            EXPECT_EQ(run.back(), 0xAB) << "written past the run " << first << " " << last;
        }
    EXPECT_FALSE(Deflate::InflatePieces(*content, starts, 0, starts.size() + 1, range.data()));
    // A piece whose deflated bytes are damaged, and the pieces read as one
    // stream deflated whole (no piece ends where the next is said to start).
    std::vector<uint8_t> run(Deflate::kPiece * 2);
    for (const size_t damaged : {size_t(1), size_t(3)})
    {
        core::io::DeflatedContent broken = *content;
        const uint64_t at = starts[damaged].in;
        std::fill(broken.bytes.begin() + long(at), broken.bytes.begin() + long(at) + 64, 0xFF);
        EXPECT_FALSE(Deflate::InflatePieces(broken, starts, damaged, damaged + 1, run.data())) << damaged;
        EXPECT_TRUE(Deflate::InflatePieces(broken, starts, damaged - 1, damaged, run.data())) << damaged;
    }

    core::io::DeflatedContent whole;
    std::vector<std::vector<uint8_t>> pieces(1);
    std::vector<uint32_t> crcs(1);
    ASSERT_TRUE(Deflate::Piece(big.data(), big.size(), pieces[0], crcs[0]));
    Deflate::Join(pieces, crcs, {big.size()}, whole);
    ASSERT_TRUE(Deflate::InflateIndexed(whole, back, starts));
    EXPECT_EQ(back, big);
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_FALSE(Deflate::InflatePieces(whole, starts, 0, 1, run.data()));

    core::io::DeflatedContent wrongCrc = *content;
    wrongCrc.crc ^= 1;
    EXPECT_FALSE(Deflate::InflateIndexed(wrongCrc, back, starts));
    EXPECT_TRUE(back.empty());
}

// A stored size is outside input: content that claims more than its stream
// holds is refused, and the room made for it is what its stored bytes can
// plausibly hold and then grows with the bytes really inflated, never to the
// claim. Content whose honest size lies far past its stored bytes (a high
// ratio) inflates whole all the same.
TEST(Package, AFalseSizeCommitsMemoryOnlyForTheBytesInflated)
{
    using core::io::Deflate;
    constexpr uint64_t kClaim = uint64_t(1) << 30;
    // Pieces of this class's form, each of a kilobyte, said to be pieces of a
    // megabyte: they are tried side by side first.
    core::io::DeflatedContent pieces;
    {
        const std::vector<uint8_t> small(1024, 'x');
        std::vector<std::vector<uint8_t>> deflated(kClaim / Deflate::kPiece);
        std::vector<uint32_t> crcs(deflated.size());
        for (size_t i = 0; i < deflated.size(); ++i)
            ASSERT_TRUE(Deflate::Piece(small.data(), small.size(), deflated[i], crcs[i]));
        Deflate::Join(deflated, crcs, std::vector<size_t>(crcs.size(), small.size()), pieces);
    }
    // A megabyte of stored blocks, read as one stream.
    core::io::DeflatedContent stored;
    for (int block = 0; block < 16; ++block)
    {
        const uint8_t header[5] = {uint8_t(block == 15 ? 1 : 0), 0xff, 0xff, 0x00, 0x00};
        stored.bytes.insert(stored.bytes.end(), header, header + 5);
        stored.bytes.insert(stored.bytes.end(), 65535, uint8_t('a' + block));
    }
    for (core::io::DeflatedContent* c : {&pieces, &stored})
    {
        c->size = kClaim;
        std::vector<uint8_t> back;
        std::vector<Deflate::Start> starts;
        EXPECT_FALSE(Deflate::InflateIndexed(*c, back, starts));
        EXPECT_TRUE(back.empty());
        EXPECT_LT(back.capacity(), kClaim / 8) << "room made for the claim";
        back = std::vector<uint8_t>();
        EXPECT_FALSE(Deflate::Inflate(*c, back));
        EXPECT_LT(back.capacity(), kClaim / 8) << "room made for the claim";
    }

    // 24 MB of a short repeated text deflates to far less than a hundredth.
    std::vector<uint8_t> repeated(24 * Deflate::kPiece + 555);
    for (size_t i = 0; i < repeated.size(); ++i)
        repeated[i] = static_cast<uint8_t>("<c n=\"a\"/>\n"[i % 11]);
    const auto content = DeflatedInPieces(repeated);
    ASSERT_TRUE(content);
    ASSERT_LT(content->bytes.size() * 100, repeated.size());
    std::vector<uint8_t> back;
    std::vector<Deflate::Start> starts;
    ASSERT_TRUE(Deflate::InflateIndexed(*content, back, starts));
    EXPECT_TRUE(back == repeated);
    EXPECT_EQ(starts.size(), 25u);
    back.clear();
    ASSERT_TRUE(Deflate::Inflate(*content, back));
    EXPECT_TRUE(back == repeated);
    // Read as one stream (the side-by-side read is refused by a false CRC,
    // then the streaming reads judge it the same).
    core::io::DeflatedContent wrongCrc = *content;
    wrongCrc.crc ^= 1;
    EXPECT_FALSE(Deflate::InflateIndexed(wrongCrc, back, starts));
}

// Records made text are handed over from the front, up to the first that is
// not; the names of those handed over stay taken, and the rest of the store
// writes after them.
TEST(DataStore, RenderedRecordsAreHandedOverFromTheFront)
{
    std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
    auto top = store->toplevel();
    std::vector<core::memory::SharedPtr<IContainer>> records;
    for (int i = 0; i < 20; ++i)
    {
        const std::string name = "0x" + std::to_string(i);
        records.push_back(
            top->createRecord(IContainer::eNODE, std::u16string(name.begin(), name.end()), nullptr));
        const int32_t v = i;
        records.back()->createProperty(u"v", data::metadata::eValueInt32)->set(&v, 1);
    }
    for (int i : {0, 1, 2, 4, 12})
        ASSERT_TRUE(IXMLFrontEnd::render(*records[size_t(i)]));
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<store>\n";
    std::vector<std::string> front = top->takeRenderedFront();
    ASSERT_EQ(front.size(), 3u);
    for (const std::string& t : front)
        text += t;
    EXPECT_EQ(top->childCount(), 17u);
    EXPECT_FALSE(top->find(u"0x1"));
    EXPECT_TRUE(top->find(u"0x12"));
    EXPECT_FALSE(top->createRecord(IContainer::eNODE, u"0x1", nullptr)) << "the name stays taken";
    EXPECT_TRUE(top->takeRenderedFront().empty()) << "0x3 is not text yet";
    ASSERT_TRUE(IXMLFrontEnd::render(*records[3]));
    EXPECT_EQ(top->takeRenderedFront().size(), 2u);
    std::string rest = IXMLFrontEnd::serializeText(store.get());
    text += rest.substr(rest.find("<store>\n") + 8);

    std::unique_ptr<IDataStore> back(IDataStore::make(nullptr, 64, 0, 0));
    std::string error;
    ASSERT_TRUE(IXMLFrontEnd::parseText(back.get(), text, &error)) << error;
    EXPECT_EQ(back->toplevel()->childCount(), 18u) << "0x3 and 0x4 were handed over and not written here";
    for (int i = 0; i < 20; ++i)
    {
        const std::string name = "0x" + std::to_string(i);
        IContainer* c = back->findPath(u"content." + std::u16string(name.begin(), name.end()));
        if (i == 3 || i == 4)
        {
            EXPECT_FALSE(c);
            continue;
        }
        ASSERT_TRUE(c) << name;
        ASSERT_TRUE(c->property(u"v"));
        EXPECT_EQ(*reinterpret_cast<const int32_t*>(c->property(u"v")->data()), i);
    }
}

// A record opened in its store's text takes its children as they finish and
// its values at its end (also those given after its first children), and
// closes before the records that follow it.
TEST(DataStore, AnOpenedRecordWritesItsChildrenAsTheyFinishAndItsValuesLast)
{
    std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
    auto top = store->toplevel();
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    core::io::MemoryDataWriteStream w(bytes);
    ASSERT_TRUE(IXMLFrontEnd::serializeStart(w));
    auto world = top->createRecord(IContainer::eNODE, u"0xw", nullptr);
    const int32_t one = 1, two = 2;
    world->createProperty(u"RevisionId", data::metadata::eValueInt32)->set(&one, 1);
    ASSERT_TRUE(IXMLFrontEnd::serializeOpen(*world, w));
    EXPECT_FALSE(IXMLFrontEnd::render(*world)) << "an opened record is written piece by piece";
    std::vector<core::memory::SharedPtr<IContainer>> nodes;
    for (const char16_t* name : {u"0xa", u"0xb", u"0xc"})
    {
        nodes.push_back(world->createRecord(IContainer::eNODE, name, nullptr));
        nodes.back()->createProperty(u"v", data::metadata::eValueInt32)->set(&two, 1);
    }
    ASSERT_TRUE(IXMLFrontEnd::render(*nodes[0]));
    ASSERT_TRUE(IXMLFrontEnd::render(*nodes[1]));
    for (const std::string& t : world->takeRenderedFront())
        ASSERT_TRUE(w.write(t.data(), t.size()));
    world->createProperty(u"Accelerate", data::metadata::eValueInt32)->set(&two, 1);
    top->createRecord(IContainer::eNODE, u"0xafter", nullptr)
        ->createProperty(u"v", data::metadata::eValueInt32)
        ->set(&one, 1);
    ASSERT_TRUE(IXMLFrontEnd::serialize(store.get(), w, nullptr,
                                        IXMLFrontEnd::kHandOverRendered | IXMLFrontEnd::kContinued));

    std::unique_ptr<IDataStore> back(IDataStore::make(nullptr, 64, 0, 0));
    std::string error;
    ASSERT_TRUE(IXMLFrontEnd::parseText(back.get(), std::string(bytes->begin(), bytes->end()), &error))
        << error;
    ASSERT_EQ(back->toplevel()->childCount(), 2u);
    IContainer* loaded = back->findPath(u"content.0xw");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->childCount(), 3u);
    for (const char16_t* name : {u"0xa", u"0xb", u"0xc"})
        EXPECT_TRUE(loaded->find(name));
    ASSERT_TRUE(loaded->property(u"RevisionId") && loaded->property(u"Accelerate"));
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(loaded->property(u"Accelerate")->data()), 2);
    EXPECT_TRUE(back->findPath(u"content.0xafter"));
}

TEST(Package, HostileZipFilesAreRefused)
{
    const std::string base = TestPath("data_hostile");
    auto write = [](const std::string& p, std::vector<package::ZipEntry> entries)
    {
        std::string error;
        // Entries are written as given, unsafe names included, to make the hostile file.
        return package::ZipFile::Write(std::u16string(p.begin(), p.end()), entries, error);
    };
    auto bytes = std::make_shared<std::vector<uint8_t>>(3, 'x');
    for (const char* name : {"../evil.xml", "Vyx/../../evil", "/abs/path", "C:/x", "Vyx\\x", "Vyx//x", "./x"})
    {
        const std::string p = base + ".zip";
        ASSERT_TRUE(write(p, {{name, "", bytes}})) << name;
        std::string error;
        EXPECT_FALSE(package::IPackage::open(std::u16string(p.begin(), p.end()), error)) << name;
        EXPECT_FALSE(error.empty());
    }
    // A truncated zip file.
    const std::string good = base + "_good.zip";
    ASSERT_TRUE(write(good, {{"Vyx/a.xml", "a\n", std::make_shared<std::vector<uint8_t>>(5000, 'y')}}));
    std::ifstream in(good, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    for (size_t cut : {all.size() / 2, all.size() - 10, size_t(30)})
    {
        const std::string p = base + "_cut.zip";
        std::ofstream(p, std::ios::binary).write(all.data(), static_cast<std::streamsize>(cut));
        std::string error;
        EXPECT_FALSE(package::IPackage::open(std::u16string(p.begin(), p.end()), error)) << cut;
    }
    std::string error;
    EXPECT_FALSE(package::IPackage::open(u"/nonexistent/none.zip", error));
}
} // namespace
