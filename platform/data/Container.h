#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/data/Schema.h"
#include "platform/data/Table.h"

namespace quorvan::platform::core::storage::datastore
{
class IDataStore;
}

namespace quorvan::platform::data::structure
{

// A node of a data store's tree: a name, a path that identifies it within its
// store, a kind, typed properties, table properties, children in the order
// they were made, and for a link the path of its target.
class IContainer : public std::enable_shared_from_this<IContainer>
{
public:
    enum EKind : int
    {
        eNODE = 0,
        eGROUP = 1,
        eLINK = 2,
    };

    // The path separator of child paths; the top-level container's path is
    // "content", so a direct child's path is "content." followed by its name.
    static constexpr char16_t kPathSeparator = u'.';

    IContainer(core::storage::datastore::IDataStore* store, int kind, core::string::WideString name,
               core::string::WideString path, core::string::WideString schema);
    IContainer(const IContainer&) = delete;
    IContainer& operator=(const IContainer&) = delete;

    const core::string::WideString& name() const { return mName; }
    const core::string::WideString& path() const { return mPath; }
    const core::string::WideString& tag() const { return mSchema; }
    const core::string::WideString& schema() const { return mSchema; }
    int kind() const { return mKind; }
    bool empty() const { return mChildren.empty(); }
    core::storage::datastore::IDataStore* store() const { return mStore; }

    core::memory::SharedPtr<IContainer> find(const core::string::WideString& name) const;
    // A new child; null when one of that name exists or out of memory.
    core::memory::SharedPtr<IContainer> create(int kind, const core::string::WideString& name,
                                               const metadata::ISchema* schema);
    core::memory::SharedPtr<IContainer> create(int kind, const core::string::WideString& name,
                                               const core::string::WideString& schemaPath);
    size_t childCount() const { return mChildren.size(); }
    core::memory::SharedPtr<IContainer> child(size_t index) const
    {
        return index < mChildren.size() ? mChildren[index] : nullptr;
    }

    metadata::IPrimitive* property(const core::string::WideString& name) const
    {
        return mProperties.find(name);
    }
    metadata::IPrimitive* createProperty(const core::string::WideString& name, int type)
    {
        return mProperties.create(name, type);
    }
    const metadata::ITable& properties() const { return mProperties; }
    metadata::ITable& properties() { return mProperties; }

    metadata::ITable* table(const core::string::WideString& name) const;
    // The table of that name, made when missing; null when out of memory.
    metadata::ITable* createTable(const core::string::WideString& name);
    size_t tableCount() const { return mTables.size(); }
    metadata::ITable* tableAt(size_t i) const { return i < mTables.size() ? mTables[i].get() : nullptr; }

    // Link target path (links only).
    const core::string::WideString& target() const { return mTarget; }
    void target(const core::string::WideString& path) { mTarget = path; }

private:
    core::storage::datastore::IDataStore* mStore;
    int mKind;
    core::string::WideString mName;
    core::string::WideString mPath;
    core::string::WideString mSchema;
    core::string::WideString mTarget;
    metadata::ITable mProperties;
    std::vector<std::unique_ptr<metadata::ITable>> mTables;
    std::vector<core::memory::SharedPtr<IContainer>> mChildren;
    std::unordered_map<core::string::WideString, size_t> mIndex;
};

// A link seen as such: its target path.
class ILink
{
public:
    static IContainer* to(const core::memory::SharedPtr<IContainer>& c)
    {
        return c && c->kind() == IContainer::eLINK ? c.get() : nullptr;
    }
};

} // namespace quorvan::platform::data::structure
