#pragma once

#include <string>

#include "platform/data/DataStreams.h"
#include "platform/data/SchemaLocator.h"
#include "platform/data/StoreOutline.h"
#include "platform/data/StorePiece.h"

namespace quorvan::platform::data::format::xml
{

// The XML form of a data store. Containers are "c" elements (name "n", kind
// "k", schema "s", link target "to"), properties "p" elements (name "n", type
// code "t", the value's little-endian bytes in hexadecimal as text), table
// properties "t" elements holding "p" elements. The root element is "store".
class IXMLFrontEnd
{
public:
    // Limits on what a parsed text may hold, so that input from outside can
    // neither exhaust the stack nor the memory.
    static constexpr size_t kMaxDepth = 256;
    static constexpr size_t kMaxTextBytes = size_t(1) << 31;

    // Fills `store` (emptied first) from the XML text of `reader`; false, with
    // the store empty and a description in `error`, when the text is not a
    // well-formed store.
    static bool parse(core::storage::datastore::IDataStore* store, core::io::IDataReadStream& reader,
                      const metadata::ISchemaLocator* locator, void*, void*, std::string* error = nullptr);
    static bool parseText(core::storage::datastore::IDataStore* store, const std::string& text,
                          std::string* error = nullptr);
    // Checks a store's text as strictly as parse does, without building a
    // tree, and notes where its records lie; false, with a description in
    // `error` (the one parse gives), when it is not a well-formed store.
    static bool outline(const char* text, size_t size, StoreOutline& out, std::string* error = nullptr);
    // Checks one piece of a store's text, at `offset` of the whole text,
    // without the text before it (`first`: the text's start), for a check
    // of the pieces side by side (PieceOutline joins what each finds).
    // False, with nothing to say why, when the piece holds a fault or
    // cannot be judged alone: the whole text is then checked in turn.
    static bool scanPiece(const char* text, size_t size, uint64_t offset, bool first, StorePiece& out);
    // Reads the "c" elements of a text (records cut from a checked store's
    // text at their spans) as children of `into`; false, with a
    // description, when they are not well formed. What only the check
    // refuses (a property named twice) is not looked for again.
    static bool parseRecords(structure::IContainer& into, const char* text, size_t size,
                             std::string* error = nullptr);
    // With serialize: the texts of rendered records are handed to the writer
    // (the store is let go next).
    static constexpr int kHandOverRendered = 1;
    // With serialize: the writer is open and holds the start of the store
    // and the records written as they finished (serializeStart).
    static constexpr int kContinued = 2;
    // Opens the writer and writes the start of a store; false when that failed.
    static bool serializeStart(core::io::IDataWriteStream& writer);
    // Writes the start of a record of the store being written and marks it
    // opened (IContainer::markOpened), so that its children can follow as
    // they finish; false when the writer failed or the record is a link.
    static bool serializeOpen(structure::IContainer& record, core::io::IDataWriteStream& writer);

    // Writes `store` as XML to `writer`; false when the writer failed.
    static bool serialize(core::storage::datastore::IDataStore* store, core::io::IDataWriteStream& writer,
                          const metadata::ISchemaLocator* locator, int flags);
    // Makes a complete record its XML text (IContainer::keepRendered), so
    // that a store written record by record holds text, not trees; false,
    // with the record as it was, when out of memory.
    static bool render(structure::IContainer& record);
    static std::string serializeText(core::storage::datastore::IDataStore* store);
};

} // namespace quorvan::platform::data::format::xml
