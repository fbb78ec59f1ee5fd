/*
 * Builds and searches the tree of containers, and lets finished records shrink to text and leave
 * it. Children sit in mChildren in order; past a size limit mIndex maps each name to its position
 * there, so a change to one must be matched in the other. Add and adoptChildren put children in,
 * keepRendered replaces a container's contents with text, and takeRenderedFront removes leading
 * children that are text. Names removed that way stay in mGone, which Add and adoptChildren
 * consult.
 */
#include "platform/data/Container.h"

#include "platform/data/DataStore.h"

namespace quorvan::platform::data::structure
{
using core::string::WideString;

namespace
{
const WideString& NoText()
{
    static const WideString empty;
    return empty;
}
} // namespace

// The memory argument is moved from first, so the later initialisers read mMemory, which is
// declared before them. The parent must already be held by a shared pointer, or the weak handle
// stays empty and path() gives the bare name.
IContainer::IContainer(core::memory::SharedPtr<core::storage::datastore::StoreMemory> memory,
                       IContainer* parent, int kind, std::u16string_view name, std::u16string_view schema)
    : mMemory(std::move(memory)), mTop(parent == nullptr), mKind(kind), mName(name),
      mSchema(schema.empty() || !mMemory ? nullptr : mMemory->name(schema)), mProperties({}, mMemory.get())
{
    if (parent)
        mParent = parent->weak_from_this();
}

// Also empty once the container is made text, since keepRendered clears mSchema.
const WideString& IContainer::schema() const
{
    return mSchema ? mSchema->text : NoText();
}

// Recurses to the top before adding names, so b below a below the top level gives content.a.b. The
// top level's own name is not used.
void IContainer::AppendPath(WideString& out) const
{
    if (mTop)
    {
        out += core::storage::datastore::IDataStore::TopLevelPath();
        return;
    }
    if (auto parent = mParent.lock())
    {
        parent->AppendPath(out);
        out.push_back(kPathSeparator);
    }
    out += mName;
}

WideString IContainer::path() const
{
    WideString out;
    AppendPath(out);
    return out;
}

core::memory::SharedPtr<IContainer> IContainer::find(std::u16string_view name) const
{
    if (mIndex)
    {
        auto it = mIndex->find(name);
        return it == mIndex->end() ? nullptr : mChildren[it->second];
    }
    for (const auto& c : mChildren)
        if (std::u16string_view(c->mName) == name)
            return c;
    return nullptr;
}

core::memory::SharedPtr<IContainer> IContainer::create(int kind, std::u16string_view name,
                                                       const metadata::ISchema* schema)
{
    return create(kind, name, schema ? std::u16string_view(schema->path()) : std::u16string_view());
}

core::memory::SharedPtr<IContainer> IContainer::create(int kind, std::u16string_view name,
                                                       std::u16string_view schemaPath)
{
    return Add(kind, name, schemaPath, false);
}

core::memory::SharedPtr<IContainer> IContainer::createRecord(int kind, std::u16string_view name,
                                                             const metadata::ISchema* schema)
{
    return Add(kind, name, schema ? std::u16string_view(schema->path()) : std::u16string_view(), true);
}

void IContainer::keepRendered(std::string text)
{
    // The text is kept at its size: a store holds many of them.
    text.shrink_to_fit();
    // This allocation comes before anything is released, so running out of memory here leaves the
    // container whole.
    auto kept = std::make_unique<std::string>(std::move(text));
    mProperties.release();
    mTables.clear();
    mChildren.clear();
    mIndex.reset();
    mSchema = nullptr;
    mMemory = nullptr;
    mRendered = std::move(kept);
}

core::memory::SharedPtr<IContainer> IContainer::Add(int kind, std::u16string_view name,
                                                    std::u16string_view schemaPath, bool record)
{
    // With an index, a name taken shows when the new child is filed in it.
    if (kind < eNODE || kind > eLINK || mRendered || !mMemory || (!mIndex && find(name)) ||
        (mGone && mGone->contains(std::hash<std::u16string_view>()(name))))
        return nullptr;
    // Without an index, a duplicate name has already been refused by find above.
    try
    {
        // A record gets a StoreMemory of its own, built on the names of the current one; other
        // children share their parent's.
        auto memory = record ? std::make_shared<core::storage::datastore::StoreMemory>(
                                   mMemory->names() ? mMemory->names() : mMemory)
                             : mMemory;
        auto made = std::make_shared<IContainer>(std::move(memory), this, kind, name, schemaPath);
        // With eight children present, adding the ninth indexes positions 0 to 7 and then files
        // the new one at 8.
        if (!mIndex && mChildren.size() >= kIndexedChildren)
        {
            auto index = std::make_unique<std::unordered_map<std::u16string_view, size_t>>();
            index->reserve(mChildren.size() * 2);
            for (size_t i = 0; i < mChildren.size(); ++i)
                index->emplace(mChildren[i]->mName, i);
            mIndex = std::move(index);
        }
        if (mIndex)
        {
            // The key views the child's own name, not the argument, whose characters may be gone
            // after the call.
            if (!mIndex->emplace(made->mName, mChildren.size()).second)
                return nullptr;
            try
            {
                mChildren.push_back(made);
            }
            catch (...)
            {
                // Without this the index would point past the end of mChildren, with a key viewing
                // the name of a freed child.
                mIndex->erase(made->mName);
                throw;
            }
            return made;
        }
        mChildren.push_back(made);
        return made;
    }
    catch (...)
    {
        // Out of memory: no child.
        return nullptr;
    }
}

// Works in two phases: children are first appended here while the sources still hold them, which
// can be undone, and only then change parent and leave the sources.
bool IContainer::adoptChildren(const std::vector<IContainer*>& from)
{
    if (mRendered || !mMemory)
        return false;
    const size_t before = mChildren.size();
    auto undo = [&]
    {
        if (mIndex)
            for (size_t i = before; i < mChildren.size(); ++i)
                mIndex->erase(mChildren[i]->mName);
        mChildren.resize(before);
        return false;
    };
    try
    {
        size_t total = before;
        for (const IContainer* f : from)
            total += f->mChildren.size();
        // With the room reserved, the appends below do not reallocate.
        mChildren.reserve(total);
        // Same limit as in Add: 5 children here and 4 adopted make 9, which builds the index.
        if (!mIndex && total > kIndexedChildren)
        {
            auto index = std::make_unique<std::unordered_map<std::u16string_view, size_t>>();
            index->reserve(total);
            for (size_t i = 0; i < mChildren.size(); ++i)
                index->emplace(mChildren[i]->mName, i);
            mIndex = std::move(index);
        }
        else if (mIndex)
            mIndex->reserve(total);
        for (const IContainer* f : from)
            for (const auto& child : f->mChildren)
            {
                const bool taken = mIndex ? !mIndex->emplace(child->mName, mChildren.size()).second
                                          : find(child->mName) != nullptr;
                if (taken || (mGone && mGone->contains(std::hash<std::u16string_view>()(child->mName))))
                {
                    // Only an entry just added is removed; when the name was taken, the entry
                    // belongs to another child.
                    if (!taken && mIndex)
                        mIndex->erase(child->mName);
                    return undo();
                }
                mChildren.push_back(child);
            }
    }
    catch (...)
    {
        // Out of memory: nothing moves.
        return undo();
    }
    // Nothing from here on can fail. Deeper descendants need no change, as their parents are the
    // same containers as before.
    const std::weak_ptr<IContainer> self = weak_from_this();
    for (size_t i = before; i < mChildren.size(); ++i)
        mChildren[i]->mParent = self;
    for (IContainer* f : from)
    {
        f->mChildren.clear();
        f->mIndex.reset();
    }
    return true;
}

// Stops at the first child that is not text, which keeps the texts in child order: with text,
// text, open, text, two are taken and the last waits.
std::vector<std::string> IContainer::takeRenderedFront()
{
    std::vector<std::string> texts;
    size_t n = 0;
    while (n < mChildren.size() && mChildren[n]->rendered())
        ++n;
    if (n == 0)
        return texts;
    try
    {
        if (!mGone)
            mGone = std::make_unique<NameHashes>();
        texts.reserve(n);
        // Names are recorded while the children still exist, because erasing them below may free
        // the names.
        for (size_t i = 0; i < n; ++i)
            mGone->insert(std::hash<std::u16string_view>()(mChildren[i]->mName));
        for (size_t i = 0; i < n; ++i)
            texts.push_back(mChildren[i]->takeRendered());
    }
    catch (...)
    {
        // Out of memory: the children stay, written with the store as a whole.
        for (size_t i = 0; i < texts.size(); ++i)
            *mChildren[i]->mRendered = std::move(texts[i]);
        return {};
    }
    mChildren.erase(mChildren.begin(), mChildren.begin() + static_cast<std::ptrdiff_t>(n));
    if (mIndex)
    {
        try
        {
            // Erasing shifted the positions: after two are taken, the child at 2 is at 0. Old keys
            // may also view names that are gone.
            mIndex->clear();
            for (size_t i = 0; i < mChildren.size(); ++i)
                mIndex->emplace(mChildren[i]->mName, i);
        }
        catch (...)
        {
            // Out of memory: the children are found by comparing them in turn.
            mIndex.reset();
        }
    }
    return texts;
}

metadata::ITable* IContainer::table(std::u16string_view name) const
{
    for (const auto& t : mTables)
        if (std::u16string_view(t->name()) == name)
            return t.get();
    return nullptr;
}

// The pointer stays valid as more tables are added, since each is allocated separately, but
// keepRendered frees them all.
metadata::ITable* IContainer::createTable(std::u16string_view name)
{
    if (mRendered)
        return nullptr;
    if (metadata::ITable* found = table(name))
        return found;
    try
    {
        mTables.push_back(std::make_unique<metadata::ITable>(WideString(name), mMemory.get()));
    }
    catch (...)
    {
        // Out of memory: no table.
        return nullptr;
    }
    return mTables.back().get();
}

} // namespace quorvan::platform::data::structure
