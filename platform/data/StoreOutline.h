#pragma once

#include <cstdint>
#include <vector>

namespace quorvan::platform::data::format::xml
{

// Where the records of a store's XML text lie, as a check of the text
// without a tree finds them (IXMLFrontEnd::outline): each record of the
// store's own, in the order of the text, and for a record with many
// records of its own (a world's nodes) where each of those lies and where
// the rest of its text is. A record is read from its text when it is
// wanted (IXMLFrontEnd::parseRecords), and so are the store's own values.
struct StoreOutline
{
    // A record: its element, [start, start + length) of the text, and the
    // hash of its name (std::hash of the UTF-16 name).
    struct Span
    {
        uint64_t start = 0;
        uint64_t hash = 0;
        uint32_t length = 0;
        bool operator==(const Span&) const = default;
    };
    // A record whose records of its own are listed apart: children
    // [firstChild, firstChild + childCount) of `children`, and the pieces of
    // its text that are not those records (its start tag first, then its
    // properties and tables) in [firstPiece, firstPiece + pieceCount) of
    // `pieces`.
    struct Split
    {
        uint32_t record = 0;
        uint32_t firstChild = 0;
        uint32_t childCount = 0;
        uint32_t firstPiece = 0;
        uint32_t pieceCount = 0;
        bool operator==(const Split&) const = default;
    };
    // A record with at least this many records of its own is split.
    static constexpr uint32_t kSplitChildren = 64;

    std::vector<Span> records;
    // The store's own properties and tables, each from its tag to its end,
    // in the order of the text (read into the top-level container).
    std::vector<Span> values;
    std::vector<Split> splits;
    std::vector<Span> children;
    std::vector<Span> pieces;
    bool operator==(const StoreOutline&) const = default;
};

} // namespace quorvan::platform::data::format::xml
