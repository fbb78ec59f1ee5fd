/*
 * Loads a whole zip file into memory and writes one by way of a temporary file beside the target.
 * Reading checks each entry name, counts content against one overall limit and hands back either
 * all entries or none. Writing deflates the contents in parallel pieces, joins the pieces of each
 * entry and registers a callback through which libzip fetches the finished bytes. libzip fetches
 * them only when the archive is closed, so the deflated contents must stay in place until then.
 */
#include "platform/data/ZipFile.h"

#include <tbb/parallel_for.h>
#include <zip.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/data/Deflate.h"
#include "platform/os/OS.h"

namespace quorvan::platform::package
{

namespace
{
using core::io::Deflate;
using core::io::DeflatedContent;

// An entry's content deflated, as libzip reads it.
struct Deflated
{
    // Either the entry's own deflated content, shared rather than copied, or the content
    // DeflateEntries joined; this reference keeps the bytes alive while libzip reads them.
    std::shared_ptr<const DeflatedContent> content;
    // The next byte to hand out; set back to 0 on every open, as libzip may open a source more
    // than once.
    size_t position = 0;
    zip_error_t error;
};

// Deflates the content of every entry not held deflated already, in pieces
// on the scheduler's threads; false when out of memory.
bool DeflateEntries(const std::vector<ZipEntry>& entries, std::vector<Deflated>& out)
{
    // One slice of an entry's content. Each task writes only to its own piece and the list does
    // not grow while tasks run, so the results need no lock.
    struct Piece
    {
        size_t entry;
        size_t offset;
        size_t size;
        std::vector<uint8_t> deflated;
        uint32_t crc = 0;
    };
    std::vector<Piece> pieces;
    // For each entry, the indices of its pieces by rising offset, so that Join gets them in
    // content order whatever order the tasks finish in.
    std::vector<std::vector<size_t>> ofEntry(entries.size());
    out.resize(entries.size());
    for (size_t e = 0; e < entries.size(); ++e)
    {
        // Content that is already deflated makes no pieces and is passed on without being inflated
        // or compressed again.
        if (entries[e].deflated)
        {
            out[e].content = entries[e].deflated;
            continue;
        }
        const size_t size = entries[e].bytes ? entries[e].bytes->size() : 0;
        // Content two and a half pieces long gives the offsets 0, kPiece and 2 * kPiece, the last
        // piece being half as long. Null or empty bytes give no piece, and Join then gets empty
        // lists.
        for (size_t at = 0; at < size; at += Deflate::kPiece)
        {
            ofEntry[e].push_back(pieces.size());
            pieces.push_back({e, at, std::min(Deflate::kPiece, size - at), {}, 0});
        }
    }
    // Tasks only ever set this to false, so their order does not matter; it is atomic because
    // several may do so at once.
    std::atomic<bool> ok{true};
    tbb::parallel_for(size_t(0), pieces.size(), [&](size_t i) {
        Piece& piece = pieces[i];
        if (!Deflate::Piece(entries[piece.entry].bytes->data() + piece.offset, piece.size, piece.deflated,
                            piece.crc))
            ok = false;
    });
    if (!ok)
        return false;
    for (size_t e = 0; e < entries.size(); ++e)
    {
        if (out[e].content)
            continue;
        std::vector<std::vector<uint8_t>> deflated;
        std::vector<uint32_t> crcs;
        std::vector<size_t> sizes;
        for (size_t i : ofEntry[e])
        {
            deflated.push_back(std::move(pieces[i].deflated));
            crcs.push_back(pieces[i].crc);
            sizes.push_back(pieces[i].size);
        }
        auto content = std::make_shared<DeflatedContent>();
        Deflate::Join(deflated, crcs, sizes, *content);
        out[e].content = std::move(content);
    }
    return true;
}

// The source of an entry that is already deflated: libzip copies it as it is.
zip_int64_t DeflatedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    // The state is the address of an element of Write's vector, which must not be resized once a
    // source points into it.
    Deflated& d = *static_cast<Deflated*>(state);
    const DeflatedContent& c = *d.content;
    switch (command)
    {
    case ZIP_SOURCE_OPEN:
        d.position = 0;
        return 0;
    case ZIP_SOURCE_READ:
    {
        // With 100 bytes held and reads of 64, successive calls return 64, 36 and 0; the 0 tells
        // libzip that the content has ended.
        const size_t n = static_cast<size_t>(std::min<zip_uint64_t>(length, c.bytes.size() - d.position));
        std::memcpy(data, c.bytes.data() + d.position, n);
        d.position += n;
        return static_cast<zip_int64_t>(n);
    }
    // Nothing is released here, since Write's vector owns the state.
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT:
    {
        zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &d.error);
        if (!st)
            return -1;
        zip_stat_init(st);
        // The sizes, method and CRC are declared as known, so that libzip stores the bytes
        // unchanged instead of deflating them a second time.
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                    ZIP_STAT_ENCRYPTION_METHOD;
        st->size = c.size;
        st->comp_size = c.bytes.size();
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = c.crc;
        st->encryption_method = ZIP_EM_NONE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&d.error, data, length);
    // The list of commands ends with -1. Seeking is not offered, so content is read from start to
    // end after each open.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&d.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}
} // namespace

// Judges a name by its form alone, without looking at the file system. A doubled or trailing slash
// makes an empty part, so a folder entry such as "a/" is refused as well.
bool ZipFile::SafeEntryName(const std::string& name)
{
    // A colon is refused anywhere, not just after a drive letter. A NUL would cut the name short
    // wherever it is used as a C string.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // The comparison includes size() so that an empty last part is seen: "a/" has size 2, and the
    // second round starts at 2 and finds "". For "a/b" the start goes 0, 2, 4 and the loop ends.
    while (start <= name.size())
    {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

namespace
{
// The bytes of an entry as libzip gives them with `flags` (raw deflated
// data with ZIP_FL_COMPRESSED), bounded by the compressed-size limit.
bool ReadEntry(zip_t* z, zip_int64_t index, zip_flags_t flags, std::vector<uint8_t>& out, std::string& error,
               const std::string& name)
{
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(index), flags);
    if (!f)
    {
        error = "an entry that cannot be read: " + name;
        return false;
    }
    bool ok = true;
    uint8_t block[65536];
    for (;;)
    {
        const zip_int64_t got = zip_fread(f, block, sizeof block);
        // The error test comes first, so a negative count is never converted to unsigned. The
        // limit here is for this entry alone; Read keeps the total over entries.
        if (got < 0 || out.size() + static_cast<uint64_t>(got) > ZipFile::kMaxTotalBytes)
        {
            error = "a damaged or truncated entry: " + name;
            ok = false;
            break;
        }
        if (got == 0)
            break;
        out.insert(out.end(), block, block + got);
    }
    zip_fclose(f);
    return ok;
}
} // namespace

bool ZipFile::Read(const std::u16string& path, std::vector<ZipEntry>& entries, std::string& error,
                   bool keepDeflated)
{
    entries.clear();
    int code = 0;
    const std::string narrow = Vyx::OS::Utf16ToUtf8(path);
    zip_t* z = zip_open(narrow.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z)
    {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        error = std::string("not a readable zip file: ") + zip_error_strerror(&e);
        zip_error_fini(&e);
        return false;
    }
    bool ok = true;
    uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(z, 0);
    // Growing the buffers can throw; catching it here lets the archive still be discarded below.
    try
    {
        for (zip_int64_t i = 0; ok && i < count; ++i)
        {
            const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
            if (!name || !SafeEntryName(name))
            {
                error = std::string("an entry name that leaves its folder: ") + (name ? name : "(none)");
                ok = false;
                break;
            }
            ZipEntry entry;
            entry.name = name;
            zip_uint32_t commentLength = 0;
            const char* comment = zip_file_get_comment(z, static_cast<zip_uint64_t>(i), &commentLength, 0);
            if (comment)
                entry.comment.assign(comment, commentLength);
            // Set for kept deflated entries too, where it stays empty, so bytes is not null in any
            // entry returned.
            entry.bytes = std::make_shared<std::vector<uint8_t>>();
            // Deflated content is kept as it is, to be inflated (and its size
            // and CRC checked) when its part is read, side by side with the
            // other parts.
            zip_stat_t st;
            zip_stat_init(&st);
            const zip_uint64_t kDeflatedFields =
                ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
            // Stored, encrypted and empty entries, and those whose header fields are not all
            // known, take the ordinary path below even with keepDeflated.
            const bool deflated = keepDeflated && zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) == 0 &&
                                      (st.valid & kDeflatedFields) == kDeflatedFields &&
                                      st.comp_method == ZIP_CM_DEFLATE && st.encryption_method == ZIP_EM_NONE &&
                                      st.size > 0;
            if (deflated)
            {
                // A size deflate cannot reach from the bytes stored is damage
                // (and would otherwise be room made for nothing).
                if (st.size > st.comp_size * kMostInflated + 1024 || st.size > kMaxTotalBytes - total)
                {
                    // Ten deflated bytes may declare at most 10 * 1032 + 1024 = 11344 bytes. The
                    // total has not passed the limit at this point, so the subtraction cannot
                    // wrap.
                    error = "a damaged or truncated entry: " + entry.name;
                    ok = false;
                    break;
                }
                // The declared inflated size is counted, so kept and inflated entries draw on the
                // same limit.
                total += st.size;
                auto content = std::make_shared<core::io::DeflatedContent>();
                content->size = st.size;
                content->crc = st.crc;
                if (!ReadEntry(z, i, ZIP_FL_COMPRESSED, content->bytes, error, entry.name) ||
                    content->bytes.size() != st.comp_size)
                {
                    if (error.empty())
                        error = "a damaged or truncated entry: " + entry.name;
                    ok = false;
                    break;
                }
                entry.deflated = std::move(content);
                entries.push_back(std::move(entry));
                continue;
            }
            zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
            if (!f)
            {
                error = "an entry that cannot be read: " + entry.name;
                ok = false;
                break;
            }
            // The declared size is not trusted: the content grows as it is read.
            uint8_t block[65536];
            for (;;)
            {
                // Reading goes on until 0 is returned, because libzip compares the CRC only at the
                // end of the content and reports a mismatch as a negative count.
                const zip_int64_t got = zip_fread(f, block, sizeof block);
                if (got < 0)
                {
                    error = "a damaged or truncated entry: " + entry.name;
                    ok = false;
                    break;
                }
                if (got == 0)
                    break;
                total += static_cast<uint64_t>(got);
                if (total > kMaxTotalBytes)
                {
                    error = "the zip file holds more than its limit";
                    ok = false;
                    break;
                }
                entry.bytes->insert(entry.bytes->end(), block, block + got);
            }
            // The breaks above leave only the inner loop, so the entry is closed on failure too;
            // ok then keeps it out of the list and ends the outer loop.
            zip_fclose(f);
            if (ok)
                entries.push_back(std::move(entry));
        }
    }
    catch (...)
    {
        error = "out of memory";
        ok = false;
    }
    zip_discard(z);
    if (!ok)
        entries.clear();
    return ok;
}

bool ZipFile::Write(const std::u16string& path, const std::vector<ZipEntry>& entries, std::string& error)
{
    const std::string narrow = Vyx::OS::Utf16ToUtf8(path);
    if (narrow.empty())
    {
        error = "no path";
        return false;
    }
    // Being in the same folder as the target keeps the final rename within one file system.
    const std::string temporary = narrow + ".partial";
    std::remove(temporary.c_str());
    if (entries.empty())
    {
        // libzip writes no file for an empty archive: the end record alone is one.
        static const unsigned char kEmpty[22] = {0x50, 0x4b, 0x05, 0x06};
        std::FILE* f = std::fopen(temporary.c_str(), "wb");
        const bool wrote = f && std::fwrite(kEmpty, 1, sizeof kEmpty, f) == sizeof kEmpty;
        if (f)
            std::fclose(f);
        std::error_code ec;
        // Runs only after a complete write, so a failed one leaves an existing target untouched.
        if (wrote)
            std::filesystem::rename(temporary, narrow, ec);
        if (!wrote || ec)
        {
            std::remove(temporary.c_str());
            error = "the zip file cannot be written: " + narrow;
            return false;
        }
        return true;
    }
    // The entries are deflated on every thread first; libzip then only
    // copies them.
    std::vector<Deflated> deflated;
    bool made = false;
    try
    {
        made = DeflateEntries(entries, deflated);
    }
    catch (...)
    {
        // An exception from a task or from growing a vector is treated like a false result. No
        // temporary file exists yet, so there is none to remove.
        made = false;
    }
    if (!made)
    {
        error = "out of memory";
        return false;
    }
    for (Deflated& d : deflated)
        zip_error_init(&d.error);
    // Frees the error states on every return below. Each of those returns comes after the archive
    // is closed or discarded, or was never opened, so libzip no longer uses them.
    struct ErrorsFreed
    {
        std::vector<Deflated>& list;
        ~ErrorsFreed()
        {
            for (Deflated& d : list)
                zip_error_fini(&d.error);
        }
    } errorsFreed{deflated};
    int code = 0;
    zip_t* z = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
    {
        error = "the file cannot be created: " + temporary;
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const ZipEntry& e = entries[i];
        zip_source_t* source = zip_source_function(z, DeflatedSource, &deflated[i]);
        const zip_int64_t index = source ? zip_file_add(z, e.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0)
        {
            // zip_file_add takes over the source only when it succeeds; after a failure it still
            // has to be freed here.
            if (source)
                zip_source_free(source);
            error = "an entry cannot be added: " + e.name;
            ok = false;
            break;
        }
        // The zip format holds a comment's length in 16 bits, so one of 70000 bytes is cut to
        // 65535.
        if (!e.comment.empty() &&
            zip_file_set_comment(z, static_cast<zip_uint64_t>(index), e.comment.data(),
                                 static_cast<zip_uint16_t>(std::min<size_t>(e.comment.size(), 0xFFFF)),
                                 ZIP_FL_ENC_UTF_8) != 0)
        {
            error = "an entry comment cannot be set: " + e.name;
            ok = false;
            break;
        }
    }
    if (!ok)
    {
        zip_discard(z);
        std::remove(temporary.c_str());
        return false;
    }
    // The contents are read through DeflatedSource and written here. A failed close leaves the
    // archive open, so its message is fetched first and it is then discarded.
    if (zip_close(z) != 0)
    {
        error = std::string("the zip file cannot be written: ") + zip_strerror(z);
        zip_discard(z);
        std::remove(temporary.c_str());
        return false;
    }
    std::error_code ec;
    // The target is replaced only now, when the temporary file is complete and closed.
    std::filesystem::rename(temporary, narrow, ec);
    if (ec)
    {
        error = "the zip file cannot be put in place: " + ec.message();
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace quorvan::platform::package
