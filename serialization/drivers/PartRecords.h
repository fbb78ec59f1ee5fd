#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/Part.h"
#include "platform/data/StoreMemory.h"
#include "platform/data/StoreOutline.h"
#include "serialization/core/SerializerTypes.h"

namespace Vyx
{
namespace Serialization
{

// The records of one data store's part, read when they are wanted. The
// part's text is checked once without a tree (where each record lies is
// noted); then each record is read from its place when it is asked for,
// into memory of its own that goes when the last handle to it goes. A
// deflated part is read back piece by piece (each piece the writer deflated
// inflates on its own), so that its whole text is not held.
class PartRecords
{
public:
    using IPart = Data::data::type::asset::v1::IPart;
    using StoreOutline = Data::data::format::xml::StoreOutline;

    // The part checked; null, with why in `error`, when its content is
    // damaged or is not a well-formed store.
    static std::unique_ptr<PartRecords> Check(const IPart& part, std::string& error);

    size_t RecordCount() const { return mOutline.records.size(); }
    // The store's own properties and tables read into `top` (the store's
    // top-level container), as a whole read holds them; false, with why in
    // `error`, when they cannot be read.
    bool ReadValues(IContainer& top, std::string& error);
    // Record `i` of the store's own, in the order of the text. A record with
    // many records of its own comes as its head: its start, properties and
    // tables without those records (Split and Child give them). Null, with
    // why in `error`, when it cannot be read.
    SharedPtr<IContainer> Record(size_t i, std::string& error);
    // The container at a path of the store ("content.<record>..."), read with
    // the record it lies in (a record of a head's, alone); null when the
    // store has none (`error` empty) or it cannot be read (`error` set).
    SharedPtr<IContainer> Find(std::u16string_view path, std::string& error);
    // Whether `record` is a head Record gave (and still held), and which
    // split it is.
    bool Split(const IContainer& record, uint32_t& split) const;
    uint32_t ChildCount(uint32_t split) const { return mOutline.splits[split].childCount; }
    // Record `i` of a head's own, in the order of the text.
    SharedPtr<IContainer> Child(uint32_t split, size_t i, std::string& error);

private:
    PartRecords() = default;
    // Checks deflated content piece by piece side by side, no piece's text
    // kept; false (nothing noted) when that does not decide: the content
    // is then inflated whole and checked in turn.
    bool CheckPieces(const SharedPtr<const Data::core::io::DeflatedContent>& deflated);
    // Orders the records by name once the outline is made.
    void Index();
    // The text of [start, start + length); null when the content does not
    // hold it.
    const char* Text(uint64_t start, uint32_t length);
    // A new top-level container (path "content") with memory of its own.
    SharedPtr<IContainer> NewTop() const;
    // Appends the text of a span to `out`; false, with why in `error`, when
    // the content does not hold it.
    bool Append(const StoreOutline::Span& span, std::string& out, std::string& error);
    // Reads the record of a span below `under`; false, with why in `error`.
    bool ReadSpan(IContainer& under, const StoreOutline::Span& span, std::string& error);
    // Reads `text` below `under` (of `top`); false, with why in `error`.
    bool Read(IContainer& under, std::string_view text, std::string& error) const;
    // The head of split `split`: its pieces read as one record, below `top`.
    SharedPtr<IContainer> Head(uint32_t split, const SharedPtr<IContainer>& top, std::string& error);
    // Whether record `i` is split, and which split.
    bool SplitOf(uint32_t record, uint32_t& split) const;
    // Entries of `spans` whose names hash so, through `sorted` (indices
    // ordered by hash).
    static std::pair<const uint32_t*, const uint32_t*>
    Named(const std::vector<StoreOutline::Span>& spans, const std::vector<uint32_t>& sorted, uint64_t hash);
    static std::vector<uint32_t> SortedByHash(const StoreOutline::Span* spans, uint32_t count);

    StoreOutline mOutline;
    // The records of the store's own by the hash of their name, and the
    // records of each split, once one is looked for by name.
    std::vector<uint32_t> mByHash;
    std::vector<std::vector<uint32_t>> mChildrenByHash;
    // The start tag of each split's head, read once (below a top of its
    // own, which its handle holds).
    std::vector<SharedPtr<IContainer>> mHeadStarts;
    // The heads given (Record) with the top that holds each.
    struct HeadGiven
    {
        const IContainer* head;
        std::weak_ptr<IContainer> top;
        uint32_t split;
    };
    std::vector<HeadGiven> mHeads;
    // The record after the one last found by path.
    uint32_t mNext = 0;
    // The text held as it is, or deflated with where its pieces start.
    SharedPtr<const std::vector<uint8_t>> mPlain;
    SharedPtr<const Data::core::io::DeflatedContent> mDeflated;
    std::vector<Data::core::io::Deflate::Start> mStarts;
    // The text last inflated: [mWindowStart, mWindowStart + mWindowSize),
    // at the front of mWindow (whole pieces, or the end of one that a span
    // ran past followed by whole pieces).
    std::vector<uint8_t> mWindow;
    uint64_t mWindowStart = 0;
    size_t mWindowSize = 0;
    // The names of every record's memory, pooled once for the part.
    SharedPtr<Data::core::storage::datastore::StoreMemory> mNames;
    std::string mScratch;
};

} // namespace Serialization
} // namespace Vyx
