#pragma once

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/objects/IMemoryAllocator.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/ObjModel.h"

namespace VyxTest
{

// Stands in for the foundation's default allocator while it is installed:
// counts allocations and refuses them on demand. Blocks come from the
// allocator it replaces and go back to it, so that blocks made before it was
// installed, or freed after it is gone, cross freely.
class CountingAllocator final : public Vyx::Objects::IMemoryAllocator
{
public:
    CountingAllocator() : mPrevious(Vyx::Objects::ObjModel::mDefaultAllocator)
    {
        Vyx::Objects::ObjModel::mDefaultAllocator = this;
    }
    ~CountingAllocator() override { Vyx::Objects::ObjModel::mDefaultAllocator = mPrevious; }

    void* Allocate(size_t size) override
    {
        if (mFail.load() || (mBudget.load() >= 0 && mBudget.fetch_sub(1) <= 0))
        {
            mRefused.fetch_add(1);
            return nullptr;
        }
        mAllocations.fetch_add(1);
        Forwarding forwarding;
        return mPrevious->Allocate(size);
    }
    void Free(void* block) override
    {
        if (block)
            mFrees.fetch_add(1);
        Forwarding forwarding;
        mPrevious->Free(block);
    }

    // Whether the calling thread is in a call that a counting allocator
    // passes on. The allocator below serves from the global operators, so a
    // test binary whose global operators route to the default allocator
    // serves these calls directly instead of counting them twice.
    static bool IsForwarding() { return tForwarding; }

    int Allocations() const { return mAllocations.load(); }
    int Frees() const { return mFrees.load(); }
    int Refused() const { return mRefused.load(); }
    void Fail(bool fail) { mFail.store(fail); }
    // Serves n more allocations, then refuses; -1 serves all again.
    void FailAfter(int n) { mBudget.store(n); }

private:
    struct Forwarding
    {
        const bool outer = !tForwarding;
        Forwarding() { tForwarding = true; }
        ~Forwarding()
        {
            if (outer)
                tForwarding = false;
        }
    };
    static inline thread_local bool tForwarding = false;

    Vyx::Objects::IMemoryAllocator* mPrevious;
    std::atomic<int> mAllocations{0};
    std::atomic<int> mFrees{0};
    std::atomic<int> mRefused{0};
    std::atomic<bool> mFail{false};
    std::atomic<int> mBudget{-1};
};

// Refuses every allocation while it lives.
class FailingScope
{
public:
    explicit FailingScope(CountingAllocator& a) : mA(a) { mA.Fail(true); }
    ~FailingScope() { mA.Fail(false); }

private:
    CountingAllocator& mA;
};

// A shared object that logs its destruction. The counted base is not the
// first base, so the holders must reach it by conversion.
struct Tag
{
    virtual ~Tag() = default;
    int tag = 7;
};

class Counted : public Tag, public Vyx::Objects::ARefCounted
{
public:
    Counted(std::string name, std::vector<std::string>* log) : mName(std::move(name)), mLog(log) {}
    ~Counted() override
    {
        if (mLog)
            mLog->push_back(mName);
    }
    int Refs() { return RefCount(); }
    const std::string& Name() const { return mName; }

private:
    std::string mName;
    std::vector<std::string>* mLog;
};

// An exclusively owned object that logs its destruction.
class Owned
{
public:
    explicit Owned(int id, std::vector<int>* log = nullptr) : mId(id), mLog(log) {}
    virtual ~Owned()
    {
        if (mLog)
            mLog->push_back(mId);
    }
    int Id() const { return mId; }

private:
    int mId;
    std::vector<int>* mLog;
};

} // namespace VyxTest
