/*
 * Keeps values in order as a linked list whose higher levels let a search leap over many nodes.
 * Insert and Remove begin with Search, which notes for each level the last node before the value;
 * only the links of those nodes then change. A header with links at all levels stands before the
 * first element, so the front needs no special case. The set owns its nodes and frees them on
 * removal, clearing, assignment and destruction.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/objects/Memory.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx::Objects
{
// Orders pointers (and holders of pointers) by address, compared unsigned.
struct StandardSkipListCompare
{
    template <class T> static bool Less(const T& a, const T& b)
    {
        // Compared as integers, because the language gives no fixed order for < on pointers to
        // unrelated objects.
        return uintptr_t(static_cast<const void*>(Ptr(a))) < uintptr_t(static_cast<const void*>(Ptr(b)));
    }
    template <class T> static bool Equal(const T& a, const T& b) { return Ptr(a) == Ptr(b); }

private:
    template <class P> static const P* Ptr(P* p) { return p; }
    // Drops out for types without Get, so bare pointers take the overload above.
    template <class H> static auto Ptr(const H& h) -> decltype(h.Get()) { return h.Get(); }
};

// An ordered set in a skip list: expected logarithmic insertion and removal,
// iteration along level 0. Each node has a random level L (0 to the maximum
// level) drawn with probability p per step and L + 1 forward links.
template <class T, class Compare = StandardSkipListCompare> class SkipSet
{
public:
    struct Node
    {
        T value;
        int level;
        Node* forward[1]; // level + 1 links follow in the node's block
    };

    // The level limit is 31 because the update arrays in Insert, Remove and Contains have 32
    // entries.
    explicit SkipSet(double p = 0.25, int maxLevel = 10)
        : mMaxLevel(maxLevel < 0    ? 0
                    : maxLevel > 31 ? 31
                                    : maxLevel)
    {
        // Written as a negation so that NaN is caught too; the logarithm is then finite and
        // negative, as RandomLevel needs.
        if (!(p > 0.0 && p < 0.5))
            p = 0.5;
        mLogP = std::log(p);
        mHeader = NewNode(T(), mMaxLevel);
    }
    SkipSet(const SkipSet& other) : mMaxLevel(other.mMaxLevel)
    {
        mLogP = other.mLogP;
        // Set before the elements go in, because Insert heeds it.
        mUnique = other.mUnique;
        mHeader = NewNode(T(), mMaxLevel);
        InsertAllOf(other);
    }
    SkipSet& operator=(const SkipSet& other)
    {
        if (&other == this)
            return *this;
        Clear();
        // The old header has links for the old maximum level only, so a new one is made to fit.
        FreeNode(mHeader);
        mMaxLevel = other.mMaxLevel;
        mLogP = other.mLogP;
        mUnique = other.mUnique;
        mHeader = NewNode(T(), mMaxLevel);
        InsertAllOf(other);
        return *this;
    }
    ~SkipSet()
    {
        Clear();
        FreeNode(mHeader);
    }

    int Count() const { return mCount; }
    int TopLevel() const { return mTopLevel; }
    int MaxLevel() const { return mMaxLevel; }
    bool Unique() const { return mUnique; }
    void Unique(bool on) { mUnique = on; }
    // The first node; its value is empty, its level-0 successor is the first
    // element.
    Node* Header() const { return mHeader; }
    // The number of elements whose level is at least `level`.
    int CountAtLevel(int level) const
    {
        if (!mHeader || level < 0 || level > mMaxLevel)
            return 0;
        int n = 0;
        for (Node* x = mHeader->forward[level]; x; x = x->forward[level])
            ++n;
        return n;
    }

    // The level of a new node: u uniform in [0, 1) from three draws of the C
    // library's generator (whatever its range), then log(1 - u) / log(p),
    // clamped to the maximum level.
    int RandomLevel() const
    {
        const double base = double(RAND_MAX) + 1.0;
        const double r1 = std::rand(), r2 = std::rand(), r3 = std::rand();
        // One draw may be coarse: with a RAND_MAX of 32767 it gives 15 bits, and three give 45.
        double u = ((r1 / base + r2) / base + r3) / base;
        // Rounding can carry u up to 1, where the logarithm below would be infinite.
        if (!(u < 1.0))
            u = 0.0;
        // With p = 0.25 and u = 0.95 this is log(0.05) / log(0.25), about 2.16, so the level is 2.
        const double level = std::log(1.0 - u) / mLogP;
        if (!(level < double(mMaxLevel)))
            return mMaxLevel;
        return level > 0.0 ? int(level) : 0;
    }

    bool Insert(const T& value)
    {
        if (!mHeader)
            return false;
        const int level = RandomLevel();
        const int oldTop = mTopLevel;
        if (level > mTopLevel)
            mTopLevel = level;
        Node* update[32];
        Search(value, update);
        Node* next = update[0]->forward[0];
        // The node after the stopping node is the first that is not less, so an equal one can only
        // be here. Without mUnique a duplicate goes in before its equals.
        if (mUnique && next && Compare::Equal(next->value, value))
        {
            // No node came in, so the raised top is taken back.
            mTopLevel = oldTop;
            return false;
        }
        Node* node = NewNode(value, level);
        if (!node)
        {
            mTopLevel = oldTop;
            return false;
        }
        for (int i = 0; i <= level; ++i)
        {
            // The new node takes over the old link first; in the other order it would point to
            // itself.
            node->forward[i] = update[i]->forward[i];
            update[i]->forward[i] = node;
        }
        ++mCount;
        return true;
    }

    bool Remove(const T& value)
    {
        if (!mHeader)
            return false;
        Node* update[32];
        Search(value, update);
        Node* node = update[0]->forward[0];
        // Among equal elements only the first is removed.
        if (!node || !Compare::Equal(node->value, value))
            return false;
        // The top level is not lowered here, so mTopLevel is an upper bound and a later search may
        // start on empty levels.
        for (int i = 0; i <= node->level; ++i)
            if (update[i]->forward[i] == node)
                update[i]->forward[i] = node->forward[i];
        --mCount;
        FreeNode(node);
        return true;
    }

    bool Contains(const T& value) const
    {
        Node* update[32];
        // Search is not const but only reads the set.
        const_cast<SkipSet*>(this)->Search(value, update);
        Node* node = update[0]->forward[0];
        return node && Compare::Equal(node->value, value);
    }

    void Clear()
    {
        if (!mHeader)
            return;
        Node* x = mHeader->forward[0];
        while (x)
        {
            // Read before the node is freed, as the link lies in its block.
            Node* next = x->forward[0];
            FreeNode(x);
            x = next;
        }
        // The header stays for the next insertion, so its links must not point to freed nodes.
        for (int i = 0; i <= mMaxLevel; ++i)
            mHeader->forward[i] = nullptr;
        mCount = 0;
        mTopLevel = 0;
    }

private:
    // The stopping node of every level, from the top level down.
    void Search(const T& value, Node** update)
    {
        Node* x = mHeader;
        // No node reaches these levels, so the header comes before any value there.
        for (int i = mMaxLevel; i > mTopLevel; --i)
            update[i] = mHeader;
        for (int i = mTopLevel; i >= 0; --i)
        {
            // Each level goes on from where the one above stopped. Looking for 25 among 10, 20 and
            // 30, with only 20 on level 1, the search reaches 20 there and stays on it at level 0,
            // since 30 is not less.
            while (x->forward[i] && Compare::Less(x->forward[i]->value, value))
                x = x->forward[i];
            update[i] = x;
        }
    }

    void InsertAllOf(const SkipSet& other)
    {
        if (!other.mHeader)
            return;
        for (Node* x = other.mHeader->forward[0]; x; x = x->forward[0])
            Insert(x->value);
    }

    static Node* NewNode(const T& value, int level)
    {
        // Node itself holds the level-0 link, so level 3 adds three pointers and has four links.
        const size_t bytes = sizeof(Node) + sizeof(Node*) * size_t(level);
        void* block = ::operator new(bytes, ObjModel::mDefaultAllocator);
        if (!block)
            return nullptr;
        Node* node = static_cast<Node*>(block);
        new (&node->value) T(value);
        node->level = level;
        for (int i = 0; i <= level; ++i)
            node->forward[i] = nullptr;
        return node;
    }
    static void FreeNode(Node* node)
    {
        if (!node)
            return;
        // The value was built in place in a raw block, so its destructor is called by hand before
        // the block goes.
        node->value.~T();
        VyxDelete(node);
    }

    double mLogP = 0.0;
    Node* mHeader = nullptr;
    int mCount = 0;
    int mMaxLevel;
    int mTopLevel = 0;
    bool mUnique = false;
};
} // namespace Vyx::Objects
