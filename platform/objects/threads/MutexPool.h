#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <thread>

namespace Vyx::Objects::Threads
{
// A fixed set of mutexes shared by many objects; an object picks one by its
// address. The factor sets the pool's size: factor mutexes per hardware
// thread, rounded up, at least 8.
template <class M> class MutexPool
{
public:
    explicit MutexPool(float factor)
    {
        unsigned threads = std::thread::hardware_concurrency();
        if (threads == 0)
            threads = 4;
        double wanted = std::ceil(double(factor) * double(threads));
        if (!(wanted >= 8.0)) // also catches NaN
            wanted = 8.0;
        if (wanted > 4096.0)
            wanted = 4096.0;
        mSize = size_t(wanted);
        mMutexes = new (std::nothrow) M[mSize];
        if (!mMutexes)
        {
            static M fallback;
            mMutexes = &fallback;
            mSize = 1;
            mOwned = false;
        }
    }
    ~MutexPool()
    {
        if (mOwned)
            delete[] mMutexes;
    }
    MutexPool(const MutexPool&) = delete;
    MutexPool& operator=(const MutexPool&) = delete;

    size_t Size() const { return mSize; }
    M& operator[](size_t index) { return mMutexes[index % mSize]; }
    // The mutex of an object: its address rotated right by 16 bits, modulo
    // the pool's size.
    M& ForAddress(const void* address)
    {
        uint64_t a = uint64_t(reinterpret_cast<uintptr_t>(address));
        uint64_t rotated = (a >> 16) | (a << 48);
        return mMutexes[rotated % mSize];
    }

private:
    M* mMutexes = nullptr;
    size_t mSize = 0;
    bool mOwned = true;
};

} // namespace Vyx::Objects::Threads
