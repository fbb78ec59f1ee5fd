#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "platform/objects/Memory.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"
#include "platform/objects/strings/UString.h"

// Separate-chaining hash containers over a fixed array of bucket lists. The
// bucket count is chosen when a table is built (41 unless told) and changes
// only through SetCapacity; nothing rehashes by itself. Entries live inline in
// the bucket lists; iteration runs bucket by bucket, then in insertion order.
//
// A functor gives the hash of a key as an unsigned 64-bit value,
// `uint64_t Hash(const K&) const`, and the equality of a stored key with a
// probe, `bool Equals(const K& stored, const K& probe) const`.

namespace Vyx::Objects
{

// Integers hash to their value widened with its sign; object pointers to
// their address.
template <class K> struct _Hasher
{
    uint64_t Hash(const K& key) const
    {
        if constexpr (std::is_pointer_v<K>)
            return uint64_t(reinterpret_cast<uintptr_t>(key));
        else
            return uint64_t(int64_t(key));
    }
    bool Equals(const K& stored, const K& probe) const { return stored == probe; }
};

// Interned strings: the string's own 32-bit hash, 0 for a null key; equal
// texts are the same pointer.
template <> struct _Hasher<UString*>
{
    uint64_t Hash(UString* const& key) const { return key ? uint64_t(key->Hash()) : 0; }
    bool Equals(UString* const& stored, UString* const& probe) const { return stored == probe; }
};

// The entry of a map: the key first, then the value. Both start in their
// default state (a null or zero value, an empty holder).
template <class V, class K> struct _KeyValue
{
    K mKey;
    V mValue;

    _KeyValue() : mKey(), mValue() {}
    _KeyValue(const K& key, const V& value) : mKey(key), mValue(value) {}

    bool operator==(const _KeyValue& other) const { return mKey == other.mKey && mValue == other.mValue; }
};

// Adapts a key functor to map entries.
template <class V, class K, class Hasher> struct _KeyValueHasher
{
    Hasher mHasher;

    _KeyValueHasher() = default;
    explicit _KeyValueHasher(const Hasher& hasher) : mHasher(hasher) {}

    uint64_t Hash(const K& key) const { return mHasher.Hash(key); }
    uint64_t Hash(const _KeyValue<V, K>& entry) const { return mHasher.Hash(entry.mKey); }
    bool Equals(const _KeyValue<V, K>& entry, const K& key) const { return mHasher.Equals(entry.mKey, key); }
};

template <class KV, class K, class KVHasher> class _HashTable : public IClone
{
public:
    static constexpr int kDefaultBucketCount = 41;

    // A bucket: the entries of one hash class in the order they were added.
    class ValueList : public _ArrayList<KV, NoLifetime<KV>>
    {
    public:
        ValueList() = default;
        ~ValueList() override = default;

    private:
        friend class _HashTable;
        // While a new bucket array is sized, an empty bucket's count field
        // counts the entries headed for it; it is reset before any use.
        void AddPending() { ++this->mCount; }
        int TakePending()
        {
            const int n = this->mCount;
            this->mCount = 0;
            return n;
        }
    };

    // Iterators hold only indices: a position before the first entry, then
    // bucket by bucket and in order within a bucket.
    template <class Table, class Entry> class BasicIterator
    {
    public:
        explicit BasicIterator(Table* table) : mpTable(table), mBucket(0), mPosition(-1) {}
        bool MoveNext()
        {
            const int buckets = mpTable->mBucketCount;
            if (mBucket >= buckets)
                return false;
            ++mPosition;
            while (mBucket < buckets && mPosition >= mpTable->mBuckets[mBucket].Count())
            {
                ++mBucket;
                mPosition = 0;
            }
            return mBucket < buckets;
        }
        Entry& Current() const { return mpTable->mBuckets[mBucket][mPosition]; }
        int Bucket() const { return mBucket; }
        int Position() const { return mPosition; }

    private:
        Table* mpTable;
        int mBucket;
        int mPosition;
    };
    using Iterator = BasicIterator<_HashTable, KV>;
    using ConstIterator = BasicIterator<const _HashTable, const KV>;

    _HashTable() { SetCapacity(kDefaultBucketCount); }
    explicit _HashTable(int bucketCount) { SetCapacity(bucketCount); }
    explicit _HashTable(const KVHasher& hasher) : mHasher(hasher) { SetCapacity(kDefaultBucketCount); }
    _HashTable(int bucketCount, const KVHasher& hasher) : mHasher(hasher) { SetCapacity(bucketCount); }

    // The copy keeps the source's bucket layout and iteration order; values
    // held exclusively move to the copy.
    explicit _HashTable(_HashTable* other)
    {
        if (other)
            CopyFrom(*other);
    }
    _HashTable(const _HashTable& other) { CopyFrom(other); }
    _HashTable& operator=(const _HashTable&) = delete;

    ~_HashTable() override
    {
        DestroyBuckets(mBuckets, mBucketCount);
        mBuckets = nullptr;
        mBucketCount = 0;
        mCount = 0;
    }

    IClone* Clone() override = 0;

    // Appends without looking for an existing entry. When the bucket cannot
    // grow (or the table has no buckets) nothing is stored and a scratch
    // entry is returned; TryAdd tells the two apart.
    KV& Add(const K& key, const KV& entry)
    {
        KV* stored = TryAdd(key, entry);
        return stored ? *stored : Scratch();
    }

    // The stored entry, or null when it could not be stored.
    KV* TryAdd(const K& key, const KV& entry)
    {
        if (mBucketCount <= 0)
            return nullptr;
        ValueList& bucket = mBuckets[BucketOf(key)];
        if (!bucket.Add(entry))
            return nullptr;
        ++mCount;
        return &bucket[bucket.Count() - 1];
    }

    KV& FindOrAdd(const K& key, const KV& entry)
    {
        if (KV* found = _Find(key))
            return *found;
        return Add(key, entry);
    }

    // Removes the first entry for the key; later entries of its bucket move
    // down one place.
    bool Remove(const K& key)
    {
        if (mBucketCount <= 0)
            return false;
        ValueList& bucket = mBuckets[BucketOf(key)];
        const int n = bucket.Count();
        for (int i = 0; i < n; ++i)
            if (mHasher.Equals(bucket[i], key))
            {
                bucket.RemoveAt(i);
                --mCount;
                return true;
            }
        return false;
    }

    bool Contains(const K& key) const { return _Find(key) != nullptr; }

    int Count() const { return mCount; }
    int Count(int bucket) const { return mBuckets[bucket].Count(); }
    int Capacity() const { return mBucketCount; }

    // Changes the bucket count and re-buckets every entry, keeping the old
    // iteration order among entries that meet in one new bucket. All or
    // nothing: on allocation failure the table is left as it was.
    bool SetCapacity(int n)
    {
        if (n == mBucketCount)
            return true;
        if (n < 0 || (n == 0 && mCount > 0))
            return false;
        ValueList* fresh = nullptr;
        if (n > 0)
        {
            fresh = AllocateBuckets(n);
            if (!fresh)
                return false;
            if (mCount > 0 && !Presize(fresh, n))
            {
                DestroyBuckets(fresh, n);
                return false;
            }
            for (int b = 0; b < mBucketCount; ++b)
            {
                ValueList& old = mBuckets[b];
                for (int i = 0; i < old.Count(); ++i)
                    fresh[mHasher.Hash(old[i]) % Divisor(n)].Add(old[i]);
            }
        }
        DestroyBuckets(mBuckets, mBucketCount);
        mBuckets = fresh;
        mBucketCount = n;
        return true;
    }

    // The same operation under its other name.
    bool Rehash(int n) { return SetCapacity(n); }

    // Empties every bucket, keeping the buckets and their storage.
    void Clear()
    {
        for (int b = 0; b < mBucketCount; ++b)
            mBuckets[b].Clear();
        mCount = 0;
    }

    // The entry at a running position in iteration order, or null.
    KV* ValueAt(int index) const
    {
        if (index < 0 || index >= mCount)
            return nullptr;
        int before = 0;
        for (int b = 0; b < mBucketCount; ++b)
        {
            const int n = mBuckets[b].Count();
            if (index < before + n)
                return &mBuckets[b][index - before];
            before += n;
        }
        return nullptr;
    }

    virtual Iterator GetIterator() { return Iterator(this); }
    virtual ConstIterator GetIterator() const { return ConstIterator(this); }

protected:
    KV* _Find(const K& key) const
    {
        if (mBucketCount <= 0)
            return nullptr;
        const ValueList& bucket = mBuckets[BucketOf(key)];
        const int n = bucket.Count();
        KV* data = bucket.Data();
        for (int i = 0; i < n; ++i)
            if (mHasher.Equals(data[i], key))
                return data + i;
        return nullptr;
    }

    int BucketOf(const K& key) const { return int(mHasher.Hash(key) % Divisor(mBucketCount)); }

    // The bucket count widened with its sign, as an unsigned divisor.
    static uint64_t Divisor(int n) { return uint64_t(int64_t(n)); }

    static ValueList* AllocateBuckets(int n)
    {
        const size_t count = size_t(n);
        const size_t bytes = count > SIZE_MAX / sizeof(ValueList) ? SIZE_MAX : count * sizeof(ValueList);
        void* raw = ::operator new(bytes, ObjModel::mDefaultAllocator);
        if (!raw)
            return nullptr;
        ValueList* buckets = static_cast<ValueList*>(raw);
        for (int i = 0; i < n; ++i)
            ::new (static_cast<void*>(buckets + i)) ValueList();
        return buckets;
    }

    static void DestroyBuckets(ValueList* buckets, int n)
    {
        if (!buckets)
            return;
        for (int i = n - 1; i >= 0; --i)
            buckets[i].~ValueList();
        VyxDelete(buckets);
    }

    // The slots each new bucket reaches when its entries are appended one by
    // one under the list rule (2, 6, 14, ...), taken up front so that
    // re-bucketing cannot fail half way.
    bool Presize(ValueList* fresh, int n) const
    {
        for (int b = 0; b < mBucketCount; ++b)
        {
            const ValueList& old = mBuckets[b];
            for (int i = 0; i < old.Count(); ++i)
                fresh[mHasher.Hash(old[i]) % Divisor(n)].AddPending();
        }
        bool ok = true;
        for (int i = 0; i < n; ++i)
        {
            const int want = fresh[i].TakePending();
            if (ok && want > 0 && !fresh[i].SetCapacity(GrownCapacity(want)))
                ok = false;
        }
        return ok;
    }

    // A copy made for Clone, or null when it could not take every value.
    template <class Table> static IClone* Completed(Table* copy, const _HashTable& source)
    {
        if (copy && copy->Count() != source.Count())
        {
            // Given back to the allocator it came from a moment ago.
            copy->~Table();
            ::operator delete(copy, ObjModel::mDefaultAllocator);
            return nullptr;
        }
        return copy;
    }

    static int GrownCapacity(int count)
    {
        int64_t cap = 0;
        while (cap < count)
            cap = cap * 2 + 2;
        return cap > INT32_MAX ? INT32_MAX : int(cap);
    }

    // All or nothing: the storage of every bucket is had before the first
    // value is copied (or moved, when held exclusively), so a copy that runs
    // out of memory is empty and the source keeps every value.
    void CopyFrom(const _HashTable& other)
    {
        if (!SetCapacity(other.mBucketCount))
            return;
        mHasher = other.mHasher;
        for (int b = 0; b < other.mBucketCount; ++b)
        {
            const int n = other.mBuckets[b].Count();
            if (n > 0 && !mBuckets[b].SetCapacity(GrownCapacity(n)))
            {
                for (int e = 0; e < b; ++e)
                    mBuckets[e].SetCapacity(0);
                return;
            }
        }
        int copied = 0;
        for (int b = 0; b < other.mBucketCount; ++b)
        {
            const ValueList& source = other.mBuckets[b];
            for (int i = 0; i < source.Count(); ++i)
                mBuckets[b].Add(source[i]);
            copied += source.Count();
        }
        mCount = copied;
    }

    static KV& Scratch()
    {
        static thread_local KV scratch;
        scratch = KV();
        return scratch;
    }

    ValueList* mBuckets = nullptr;
    KVHasher mHasher;
    int mBucketCount = 0;
    int mCount = 0;
};

template <class V, class K, class Hasher = _Hasher<K>>
class _HashMap : public _HashTable<_KeyValue<V, K>, K, _KeyValueHasher<V, K, Hasher>>
{
    using Entry = _KeyValue<V, K>;
    using Table = _HashTable<Entry, K, _KeyValueHasher<V, K, Hasher>>;
    using KVHasher = _KeyValueHasher<V, K, Hasher>;
    // Maps keyed by interned strings answer Find of a null key at once.
    static constexpr bool kStringKeys = std::is_same_v<K, UString*>;

public:
    _HashMap() = default;
    explicit _HashMap(int bucketCount) : Table(bucketCount) {}
    explicit _HashMap(const Hasher& hasher) : Table(KVHasher(hasher)) {}
    _HashMap(int bucketCount, const Hasher& hasher) : Table(bucketCount, KVHasher(hasher)) {}
    explicit _HashMap(_HashMap* other) : Table(static_cast<Table*>(other)) {}
    _HashMap(const _HashMap& other) : Table(other) {}
    ~_HashMap() override = default;

    // Null when out of memory (the source then keeps every value).
    IClone* Clone() override
    {
        return Table::Completed(::new (ObjModel::mDefaultAllocator) _HashMap(this), *this);
    }

    V& Add(const K& key, const V& value) { return Table::Add(key, Entry(key, value)).mValue; }

    V* Find(const K& key) const
    {
        if constexpr (kStringKeys)
        {
            if (!key)
                return nullptr;
        }
        Entry* e = this->_Find(key);
        return e ? &e->mValue : nullptr;
    }

    V& FindOrAdd(const K& key, const V& value)
    {
        if (Entry* e = this->_Find(key))
            return e->mValue;
        return Add(key, value);
    }

    V& operator[](const K& key)
    {
        if (Entry* e = this->_Find(key))
            return e->mValue;
        return Add(key, V());
    }

    K* KeyAt(int index) const
    {
        Entry* e = Table::ValueAt(index);
        return e ? &e->mKey : nullptr;
    }

    V* ValueAt(int index) const
    {
        Entry* e = Table::ValueAt(index);
        return e ? &e->mValue : nullptr;
    }
};

template <class KV, class Hasher = _Hasher<KV>> class _HashSet : public _HashTable<KV, KV, Hasher>
{
    using Table = _HashTable<KV, KV, Hasher>;

public:
    _HashSet() = default;
    explicit _HashSet(int bucketCount) : Table(bucketCount) {}
    explicit _HashSet(const Hasher& hasher) : Table(hasher) {}
    _HashSet(int bucketCount, const Hasher& hasher) : Table(bucketCount, hasher) {}
    explicit _HashSet(_HashSet* other) : Table(static_cast<Table*>(other)) {}
    _HashSet(const _HashSet& other) : Table(other) {}
    ~_HashSet() override = default;

    // Null when out of memory (the source then keeps every value).
    IClone* Clone() override
    {
        return Table::Completed(::new (ObjModel::mDefaultAllocator) _HashSet(this), *this);
    }
};

} // namespace Vyx::Objects
