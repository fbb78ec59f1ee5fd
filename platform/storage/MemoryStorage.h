#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/MemoryStream.h"

namespace Qs
{

// A storage held in memory: child storages and streams by name. Tests use it
// as a host's storage, and the zip archive keeps its folders in this form.
class MemoryStorage : public IStorageBase
{
public:
    MemoryStorage() = default;
    MemoryStorage(const MemoryStorage&) = delete;
    MemoryStorage& operator=(const MemoryStorage&) = delete;

    IStorageBase* OpenStorage(const wchar* name, bool write) override;
    IReadStreamBase* OpenReadStream(const wchar* name) override;
    IWriteStreamBase* CreateWriteStream(const wchar* name) override;
    IBinaryReadStream* OpenBinaryReadStream(const wchar* name) override;
    IBinaryWriteStream* OpenBinaryWriteStream(const wchar* name) override;
    bool CloseStorage() override { return true; }

    // What the storage holds, for the archive and for tests.
    MemoryStorage* Child(const std::u16string& name) const;
    MemoryStorage* AddChild(const std::u16string& name);
    std::shared_ptr<MemoryStream::Bytes> StreamBytes(const std::u16string& name) const;
    void SetStream(const std::u16string& name, MemoryStream::Bytes bytes);
    const std::map<std::u16string, std::unique_ptr<MemoryStorage>>& Children() const { return mChildren; }
    const std::map<std::u16string, std::shared_ptr<MemoryStream::Bytes>>& Streams() const { return mStreams; }

private:
    MemoryStream* NewStream(const std::shared_ptr<MemoryStream::Bytes>& bytes);

    std::map<std::u16string, std::unique_ptr<MemoryStorage>> mChildren;
    std::map<std::u16string, std::shared_ptr<MemoryStream::Bytes>> mStreams;
    // Stream objects handed out, alive as long as the storage.
    std::vector<std::unique_ptr<MemoryStream>> mHandedOut;
};

} // namespace Qs
