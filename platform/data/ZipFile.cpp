#include "platform/data/ZipFile.h"

#include <zip.h>

#include <cstdio>
#include <filesystem>

#include "platform/os/OS.h"

namespace quorvan::platform::package
{

bool ZipFile::SafeEntryName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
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

bool ZipFile::Read(const std::u16string& path, std::vector<ZipEntry>& entries, std::string& error)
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
            entry.bytes = std::make_shared<std::vector<uint8_t>>();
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
    int code = 0;
    zip_t* z = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
    {
        error = "the file cannot be created: " + temporary;
        return false;
    }
    bool ok = true;
    for (const ZipEntry& e : entries)
    {
        static const uint8_t kNothing = 0;
        const void* data =
            e.bytes && !e.bytes->empty() ? static_cast<const void*>(e.bytes->data()) : &kNothing;
        const zip_uint64_t size = e.bytes ? e.bytes->size() : 0;
        zip_source_t* source = zip_source_buffer(z, data, size, 0);
        const zip_int64_t index = source ? zip_file_add(z, e.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0)
        {
            if (source)
                zip_source_free(source);
            error = "an entry cannot be added: " + e.name;
            ok = false;
            break;
        }
        if (!e.comment.empty() &&
            zip_file_set_comment(z, static_cast<zip_uint64_t>(index), e.comment.data(),
                                 static_cast<zip_uint16_t>(std::min<size_t>(e.comment.size(), 0xFFFF)),
                                 ZIP_FL_ENC_UTF_8) != 0)
        {
            error = "an entry comment cannot be set: " + e.name;
            ok = false;
            break;
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    }
    if (!ok)
    {
        zip_discard(z);
        std::remove(temporary.c_str());
        return false;
    }
    if (zip_close(z) != 0)
    {
        error = std::string("the zip file cannot be written: ") + zip_strerror(z);
        zip_discard(z);
        std::remove(temporary.c_str());
        return false;
    }
    std::error_code ec;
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
