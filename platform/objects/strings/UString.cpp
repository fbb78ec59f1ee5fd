/*
 * Keeps one permanent object for each distinct text, in hash tables split into 64 shards. The
 * public Intern and InternA forms reduce their argument to a pointer and a length and hand it to
 * UStringTable::Intern. That hashes the text, picks a shard, probes without a lock and, on a miss,
 * probes again and inserts under the shard's lock. Readers depend on release stores: a string or
 * table is complete before its pointer is published. A null result means null input, failed
 * allocation or text that is too long.
 */
#include "platform/objects/strings/UString.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/objects/strings/KString.h"

namespace Vyx::Objects
{
namespace
{
// Wide units are mixed in as two bytes, low byte first: 'A' contributes 0x41 and then 0x00. The
// same ASCII text therefore hashes differently as wide and as narrow.
template <class C> uint32_t Fnv1a(const C* text, size_t length)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i)
    {
        uint32_t unit = static_cast<std::make_unsigned_t<C>>(text[i]);
        h ^= unit & 0xFF;
        h *= 16777619u;
        if constexpr (sizeof(C) > 1)
        {
            h ^= unit >> 8;
            h *= 16777619u;
        }
    }
    return h;
}
} // namespace

// The intern tables: a fixed number of shards, each an open-addressing table
// of published pointers. Lookups read without a lock; a miss takes the
// shard's lock, looks again and inserts. A grown table replaces the old one
// by one atomic store; old tables are kept (never freed) because a reader may
// still be walking one. Strings are never freed either.
class UStringTable
{
public:
    template <class S, class C> struct Table
    {
        // Capacity minus one. Capacities are powers of two (64, then doubled), so `& mask` wraps
        // an index.
        size_t mask;
        // Not atomic: it changes only under the shard's lock or before the table is published.
        size_t count;
        // The table this one replaced, kept for readers still walking it.
        Table* previous;
        // Declared with one element but allocated with `capacity` of them; Make adds the other
        // capacity - 1 to the block size.
        std::atomic<S*> slots[1];

        static Table* Make(size_t capacity)
        {
            size_t bytes = sizeof(Table) + (capacity - 1) * sizeof(std::atomic<S*>);
            void* place = std::calloc(1, bytes);
            if (!place)
                return nullptr;
            Table* t = static_cast<Table*>(place);
            t->mask = capacity - 1;
            t->count = 0;
            t->previous = nullptr;
            for (size_t i = 0; i < capacity; ++i)
                new (&t->slots[i]) std::atomic<S*>(nullptr);
            return t;
        }
    };

    template <class S, class C> struct Shard
    {
        std::mutex lock;
        std::atomic<Table<S, C>*> table{nullptr};
    };

    static constexpr size_t kShardBits = 6;
    static constexpr size_t kShards = size_t(1) << kShardBits;

    // The static belongs to each instantiation, so UString and UStringA have separate tables.
    template <class S, class C> static Shard<S, C>* Shards()
    {
        // Made on first use, so that interning works during the static
        // initialization of any library, and never destroyed, so that it also
        // works during static destruction.
        static Shard<S, C>* const shards = new Shard<S, C>[kShards];
        return shards;
    }

    template <class S, class C> static bool Matches(const S* s, const C* text, size_t length, uint32_t hash)
    {
        // The cheap hash and length tests come first; equal lengths also keep memcmp inside both
        // texts.
        return s->mHash == hash && size_t(s->mLength) == length &&
               std::memcmp(s->mText, text, length * sizeof(C)) == 0;
    }

    template <class S, class C> static S* Probe(Table<S, C>* t, const C* text, size_t length, uint32_t hash)
    {
        if (!t)
            return nullptr;
        // The low 6 bits chose the shard and are equal for all its strings, so the slot comes from
        // the bits above. Hash 0x12345 goes to shard 5 and, with 64 slots, starts at slot 13.
        size_t i = (hash >> kShardBits) & t->mask;
        // Ends because Intern keeps at least half of the slots empty, so a null slot is always
        // reached.
        for (;;)
        {
            // Pairs with the release store in Place, so the string's fields and characters are
            // visible once its pointer is.
            S* s = t->slots[i].load(std::memory_order_acquire);
            if (!s)
                return nullptr;
            if (Matches(s, text, length, hash))
                return s;
            i = (i + 1) & t->mask;
        }
    }

    // Does not look for duplicates. The caller must have probed first, and must hold the shard's
    // lock with a free slot in the table.
    template <class S, class C> static void Place(Table<S, C>* t, S* s)
    {
        size_t i = (s->mHash >> kShardBits) & t->mask;
        while (t->slots[i].load(std::memory_order_relaxed))
            i = (i + 1) & t->mask;
        t->slots[i].store(s, std::memory_order_release);
        ++t->count;
    }

    template <class S, class C> static S* Make(const C* text, size_t length, uint32_t hash)
    {
        if (length > size_t(INT32_MAX) - 1)
            return nullptr;
        // Object and text share one block, the text directly behind the object.
        void* block = std::malloc(sizeof(S) + (length + 1) * sizeof(C));
        if (!block)
            return nullptr;
        C* copy = reinterpret_cast<C*>(static_cast<char*>(block) + sizeof(S));
        if (length)
            std::memcpy(copy, text, length * sizeof(C));
        copy[length] = 0;
        return new (block) S(copy, int(length), hash);
    }

    template <class S, class C> static S* Intern(const C* text, size_t length)
    {
        uint32_t hash = Fnv1a(text, length);
        Shard<S, C>& shard = Shards<S, C>()[hash & (kShards - 1)];
        if (S* found = Probe(shard.table.load(std::memory_order_acquire), text, length, hash))
            return found;

        std::lock_guard<std::mutex> guard(shard.lock);
        Table<S, C>* t = shard.table.load(std::memory_order_relaxed);
        // Another thread may have inserted the text between the first probe and taking the lock;
        // without this second look one text could get two pointers.
        if (S* found = Probe(t, text, length, hash))
            return found;
        // Grows before the table would be more than half full: with 64 slots the 33rd string gives
        // 66 > 64 and moves to 128.
        if (!t || (t->count + 1) * 2 > t->mask + 1)
        {
            size_t capacity = t ? (t->mask + 1) * 2 : 64;
            Table<S, C>* grown = Table<S, C>::Make(capacity);
            if (!grown)
                return nullptr;
            // The grown table is filled before it is published, so a lock-free reader never misses
            // a string because of the move.
            if (t)
                for (size_t i = 0; i <= t->mask; ++i)
                    if (S* s = t->slots[i].load(std::memory_order_relaxed))
                        Place(grown, s);
            grown->previous = t;
            shard.table.store(grown, std::memory_order_release);
            t = grown;
        }
        S* s = Make<S, C>(text, length, hash);
        if (!s)
            return nullptr;
        Place(t, s);
        return s;
    }
};

uint32_t UString::HashOf(const wchar* text, size_t length)
{
    return Fnv1a(text, length);
}

KString UString::ToKString() const
{
    return KString(mText, mLength);
}

UString* Intern(const wchar* text, size_t length)
{
    if (!text)
        return nullptr;
    return UStringTable::Intern<UString, char16_t>(text, length);
}

UString* Intern(const wchar* text)
{
    if (!text)
        return nullptr;
    return Intern(text, OS::wcslen(text));
}

UString* Intern(std::u16string_view text)
{
    // A default-constructed view has null data but is empty text, not an absent name, so it must
    // not reach the null check.
    return Intern(text.data() ? text.data() : u"", text.size());
}

UString* Intern(const KString& text)
{
    return Intern(text.TextData(), size_t(text.Length()));
}

UString* Intern(const char* utf8)
{
    if (!utf8)
        return nullptr;
    try
    {
        std::u16string wide = OS::Utf8ToUtf16(utf8);
        return Intern(wide.c_str(), wide.size());
    }
    catch (...)
    {
        // Out of memory: nothing is interned and the caller gets null.
        return nullptr;
    }
}

UStringA* InternA(const char* text, size_t length)
{
    if (!text)
        return nullptr;
    return UStringTable::Intern<UStringA, char>(text, length);
}

UStringA* InternA(const char* text)
{
    if (!text)
        return nullptr;
    return InternA(text, std::strlen(text));
}
} // namespace Vyx::Objects
