#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/data/NameHashes.h"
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
    // Children are found by a hash index once a container has more than
    // this many; fewer are compared in turn.
    static constexpr size_t kIndexedChildren = 8;

    // A container of a store's tree, below `parent` (null for the top level).
    IContainer(core::memory::SharedPtr<core::storage::datastore::StoreMemory> memory, IContainer* parent,
               int kind, std::u16string_view name, std::u16string_view schema);
    IContainer(const IContainer&) = delete;
    IContainer& operator=(const IContainer&) = delete;

    const core::string::WideString& name() const { return mName; }
    // The names from the top level down, joined by the separator; a
    // container whose parent is gone answers its own name.
    core::string::WideString path() const;
    const core::string::WideString& tag() const { return schema(); }
    const core::string::WideString& schema() const;
    const core::storage::datastore::PooledName* pooledSchema() const { return mSchema; }
    int kind() const { return mKind; }
    bool empty() const { return mChildren.empty(); }

    core::memory::SharedPtr<IContainer> find(std::u16string_view name) const;
    // A new child; null when one of that name exists or out of memory.
    core::memory::SharedPtr<IContainer> create(int kind, std::u16string_view name,
                                               const metadata::ISchema* schema);
    core::memory::SharedPtr<IContainer> create(int kind, std::u16string_view name,
                                               std::u16string_view schemaPath);
    // A new child that is a record of its own: it and what is made below it
    // take memory of their own, which goes when the record is made text.
    core::memory::SharedPtr<IContainer> createRecord(int kind, std::u16string_view name,
                                                     const metadata::ISchema* schema);
    // Moves the children of each of `from`, in turn, to the end of this
    // container's (a store read in pieces side by side); false, with nothing
    // moved, when a name would be taken twice or out of memory.
    bool adoptChildren(const std::vector<IContainer*>& from);
    size_t childCount() const { return mChildren.size(); }
    core::memory::SharedPtr<IContainer> child(size_t index) const
    {
        return index < mChildren.size() ? mChildren[index] : nullptr;
    }
    // The child without a counted handle (the writer's walk).
    const IContainer* childAt(size_t index) const
    {
        return index < mChildren.size() ? mChildren[index].get() : nullptr;
    }
    IContainer* childAt(size_t index) { return index < mChildren.size() ? mChildren[index].get() : nullptr; }

    metadata::IPrimitive* property(std::u16string_view name) const { return mProperties.find(name); }
    metadata::IPrimitive* createProperty(std::u16string_view name, int type)
    {
        return mProperties.create(name, type);
    }
    const metadata::ITable& properties() const { return mProperties; }
    metadata::ITable& properties() { return mProperties; }

    metadata::ITable* table(std::u16string_view name) const;
    // The table of that name, made when missing; null when out of memory.
    metadata::ITable* createTable(std::u16string_view name);
    size_t tableCount() const { return mTables.size(); }
    metadata::ITable* tableAt(size_t i) const { return i < mTables.size() ? mTables[i].get() : nullptr; }

    // A complete record made text (its XML form): its properties, tables
    // and children, and the memory of its own, are let go; it stays found by
    // its name and path, takes no new properties or children, and writes as
    // that text.
    void keepRendered(std::string text);
    bool rendered() const { return mRendered != nullptr; }
    const std::string* renderedText() const { return mRendered.get(); }
    // Hands the text over (the writer of a store that is let go next).
    std::string takeRendered() { return mRendered ? std::move(*mRendered) : std::string(); }
    // Hands over the texts of the children made text that come before any
    // child that is not, and lets those children go: they are written
    // (a store written as its records finish). Their names stay taken.
    std::vector<std::string> takeRenderedFront();
    // Whether a child of that name was handed over so.
    bool handedOver(std::u16string_view name) const
    {
        return mGone && mGone->contains(std::hash<std::u16string_view>()(name));
    }
    // A record whose start is written while it is still being made (its
    // children are written as they finish): it writes the children it still
    // holds, then its properties and tables, then its end; it is never made
    // text as a whole.
    void markOpened() { mOpened = true; }
    bool opened() const { return mOpened; }
    // The parent, while it is held (null for the top level).
    IContainer* parent() const { return mParent.lock().get(); }

    // Link target path (links only).
    const core::string::WideString& target() const { return mTarget; }
    void target(const core::string::WideString& path) { mTarget = path; }

private:
    void AppendPath(core::string::WideString& out) const;
    core::memory::SharedPtr<IContainer> Add(int kind, std::u16string_view name,
                                            std::u16string_view schemaPath, bool record);

    core::memory::SharedPtr<core::storage::datastore::StoreMemory> mMemory;
    // The parent's handle, so that a container held on its own never reads a
    // parent that is gone.
    std::weak_ptr<IContainer> mParent;
    bool mTop;
    bool mOpened = false;
    int mKind;
    core::string::WideString mName;
    const core::storage::datastore::PooledName* mSchema;
    core::string::WideString mTarget;
    metadata::ITable mProperties;
    std::vector<std::unique_ptr<metadata::ITable>> mTables;
    std::vector<core::memory::SharedPtr<IContainer>> mChildren;
    // Index of the children by name, made once there are many of them; the
    // keys view the children's own names.
    std::unique_ptr<std::unordered_map<std::u16string_view, size_t>> mIndex;
    std::unique_ptr<std::string> mRendered;
    // The hashes of the names of children already handed over.
    std::unique_ptr<NameHashes> mGone;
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
