#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/Deflate.h"

namespace quorvan::platform::package
{

// One entry of a zip file: its name (folders joined with '/'), its comment
// and its bytes, or its content deflated (as read, not yet checked; or, for
// writing, already deflated).
struct ZipEntry
{
    std::string name;
    std::string comment;
    std::shared_ptr<std::vector<uint8_t>> bytes;
    std::shared_ptr<const core::io::DeflatedContent> deflated = nullptr;
};

// Reading and writing whole zip files. Zip files come from outside: reading
// refuses entry names that could reach outside a folder (empty, "." or ".."
// components, backslashes, drive letters, absolute paths) and more content
// than the limit, and every failure leaves a description in `error`.
class ZipFile
{
public:
    static constexpr uint64_t kMaxTotalBytes = uint64_t(4) << 30;
    // Deflate holds at most about 1,032 bytes in one: an entry that says it
    // inflates to more than this many times its deflated bytes is damaged.
    static constexpr uint64_t kMostInflated = 1032;

    // Reads every entry; with `keepDeflated`, deflated entries are kept as
    // they are (ZipEntry::deflated, checked when they are inflated).
    static bool Read(const std::u16string& path, std::vector<ZipEntry>& entries, std::string& error,
                     bool keepDeflated = false);
    // Writes the entries to a new file beside `path` and then puts it in
    // place, so that an existing file is replaced whole or not at all.
    static bool Write(const std::u16string& path, const std::vector<ZipEntry>& entries, std::string& error);
    static bool SafeEntryName(const std::string& name);
};

} // namespace quorvan::platform::package
