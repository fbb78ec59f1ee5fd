/*
 * Maps text keys to an object pointer and a record path, packing keys and paths that name
 * addresses into integers. A lookup hashes the key and probes the slots one after another; a used
 * slot leads to its entry by index. Packed paths become text again only when asked for. Adding
 * looks the key up first, so a key has one entry, and only clear removes entries, so probe chains
 * get no holes.
 */
#include "serialization/drivers/ResourceTable.h"

#include <functional>

namespace Vyx
{
namespace Serialization
{

namespace
{
const std::u16string_view kTop = u"content.";

// The address of "0x" and its lowercase digits as "%p" writes them (no
// leading zeros); false for any other text.
bool ParseAddress(std::u16string_view text, uint64_t& address)
{
    // The longest form is "0x" and 16 digits, 18 characters. A leading zero is refused so that
    // AddressText gives back the very same text; "0x0" therefore stays a text key.
    if (text.size() < 3 || text.size() > 18 || text[0] != u'0' || text[1] != u'x' || text[2] == u'0')
        return false;
    address = 0;
    for (size_t i = 2; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        const int digit = c >= u'0' && c <= u'9' ? c - u'0' : (c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1);
        if (digit < 0)
            return false;
        address = (address << 4) | static_cast<uint64_t>(digit);
    }
    return true;
}

WideString AddressText(uint64_t address)
{
    WideString out = u"0x";
    int shift = 60;
    // Skips leading zero digits but keeps the last digit: for 0x1f the shift falls from 60 to 4,
    // and the loop below writes "1" and "f".
    while (shift > 0 && ((address >> shift) & 15) == 0)
        shift -= 4;
    for (; shift >= 0; shift -= 4)
        out.push_back(u"0123456789abcdef"[(address >> shift) & 15]);
    return out;
}
} // namespace

uint64_t ResourceTable::Hash(std::u16string_view key)
{
    return std::hash<std::u16string_view>()(key);
}

ResourceTable::EForm ResourceTable::KeyForm(std::u16string_view key, uint64_t& address)
{
    if (ParseAddress(key, address))
        return eAddress;
    if (key.substr(0, kTop.size()) == kTop && ParseAddress(key.substr(kTop.size()), address))
        return eTopRecord;
    return eText;
}

bool ResourceTable::Same(const Entry& e, std::u16string_view key)
{
    if (e.key == eText)
        return e.texts && e.texts->key == key;
    // The form must agree as well as the number: "0xab" and "content.0xab" name one address but
    // are two keys.
    uint64_t address = 0;
    return KeyForm(key, address) == e.key && address == e.address;
}

WideString ResourceTable::KeyText(const Entry& e)
{
    if (e.key == eText)
        return e.texts ? e.texts->key : WideString();
    return e.key == eTopRecord ? WideString(kTop) + AddressText(e.address) : AddressText(e.address);
}

const ResourceTable::Entry* ResourceTable::Find(std::u16string_view key, uint64_t hash) const
{
    if (mSlots.empty())
        return nullptr;
    const size_t mask = mSlots.size() - 1;
    const uint64_t tag = hash & ~0xffffffffull;
    // Ends at an empty slot at the latest; Add keeps at least half of them empty.
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask)
    {
        const uint64_t slot = mSlots[i];
        if (slot == 0)
            return nullptr;
        if ((slot & ~0xffffffffull) != tag)
            continue;
        const Entry& e = mEntries[(slot & 0xffffffffull) - 1];
        if (e.hash == hash && Same(e, key))
            return &e;
    }
}

void ResourceTable::Grow()
{
    std::vector<uint64_t> slots(mSlots.empty() ? 1024 : mSlots.size() * 2, 0);
    const size_t mask = slots.size() - 1;
    for (size_t n = 0; n < mEntries.size(); ++n)
    {
        // The entries have distinct keys, so an empty slot is all that is looked for. The entries
        // themselves stay put, and their indexes remain valid.
        size_t i = size_t(mEntries[n].hash) & mask;
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = SlotOf(n, mEntries[n].hash);
    }
    mSlots.swap(slots);
}

ResourceTable::Entry* ResourceTable::Add(std::u16string_view key, uint64_t hash)
{
    if (const Entry* found = Find(key, hash))
        return const_cast<Entry*>(found);
    // At most half the slots are taken.
    if ((mEntries.size() + 1) * 2 > mSlots.size())
        Grow();
    Entry e;
    e.hash = hash;
    e.key = KeyForm(key, e.address);
    if (e.key == eText)
        e.texts = std::make_unique<Texts>(Texts{WideString(key), {}});
    // Pushing to the end of a deque leaves pointers to the other entries valid. Grow had to run
    // before this, as it places every entry it finds in the deque.
    mEntries.push_back(std::move(e));
    const size_t mask = mSlots.size() - 1;
    size_t i = size_t(hash) & mask;
    while (mSlots[i] != 0)
        i = (i + 1) & mask;
    mSlots[i] = SlotOf(mEntries.size() - 1, hash);
    return &mEntries.back();
}

Objects::IBaseInterface* ResourceTable::Object(std::u16string_view key) const
{
    const Entry* e = Find(key, Hash(key));
    return e ? e->object : nullptr;
}

void ResourceTable::Object(std::u16string_view key, Objects::IBaseInterface* object)
{
    Entry* e = Add(key, Hash(key));
    if (!e->object)
        e->object = object;
}

void ResourceTable::ForgetObject(std::u16string_view key)
{
    // The entry and its path stay; a later store under this key can set an object again.
    if (const Entry* e = Find(key, Hash(key)))
        const_cast<Entry*>(e)->object = nullptr;
}

std::optional<WideString> ResourceTable::Path(std::u16string_view key) const
{
    const Entry* e = Find(key, Hash(key));
    if (!e || e->path == eNone)
        return std::nullopt;
    if (e->path == eKeyRecord)
        return WideString(kTop) + KeyText(*e);
    if (e->path == eChildRecord)
        return WideString(kTop) + AddressText(e->parent) + u"." + KeyText(*e);
    return e->texts ? e->texts->path : WideString();
}

void ResourceTable::Path(std::u16string_view key, const WideString& path)
{
    Entry* e = Add(key, Hash(key));
    if (e->path != eNone)
        return;
    // The path of a record named by its key at the top of its store is
    // known from the key.
    const std::u16string_view view(path);
    // The size test keeps the prefix and the key from overlapping. For key "0xab", the path
    // "content.0xab" leaves an empty holder, while "content.0x12.0xab" leaves "0x12." and so the
    // parent 0x12.
    if (e->key != eText && view.size() >= kTop.size() + key.size() && view.substr(0, kTop.size()) == kTop &&
        view.substr(view.size() - key.size()) == key)
    {
        const std::u16string_view holder = view.substr(kTop.size(), view.size() - kTop.size() - key.size());
        if (holder.empty())
        {
            e->path = eKeyRecord;
            return;
        }
        if (holder.back() == u'.' && ParseAddress(holder.substr(0, holder.size() - 1), e->parent))
        {
            e->path = eChildRecord;
            return;
        }
    }
    // A text key has its Texts already. An address key gets one here with an empty key, which is
    // not read because KeyText goes by the form.
    if (!e->texts)
        e->texts = std::make_unique<Texts>();
    e->texts->path = path;
    e->path = eText;
}

void ResourceTable::clear()
{
    // Swapping with empty containers gives the memory back as well. Pointers to entries end here,
    // and the next Add starts again with 1024 slots.
    std::deque<Entry>().swap(mEntries);
    std::vector<uint64_t>().swap(mSlots);
}

} // namespace Serialization
} // namespace Vyx
