#pragma once

#include <cstdint>

#include "text/richtext/Status.h"

namespace Vyx::RichText::Plexa
{

// An element of a particle list: a kind and, in the derived classes, a value.
// Lists are singly linked and owned by the element that holds them.
class Particle
{
public:
    Particle() = default;
    Particle(const Particle&) : mNext(nullptr), mSpanStart(0), mSpanLength(0) {}
    Particle& operator=(const Particle&) = delete;
    virtual ~Particle() = default;

    // A deep copy (without the successor), or null when out of memory.
    virtual Particle* Clone() const = 0;
    virtual uint32_t Kind() const = 0;
    // Takes the other particle's value when the kinds are equal.
    virtual bool AssignFrom(const Particle& other) = 0;
    // Same kind and equal values.
    virtual bool Equals(const Particle& other) const = 0;

    Particle* Next() const { return mNext; }
    void Next(Particle* next) { mNext = next; }
    // The markup span that produced the value.
    void Span(int32_t start, int32_t length)
    {
        mSpanStart = start;
        mSpanLength = length;
    }
    int32_t SpanStart() const { return mSpanStart; }
    int32_t SpanLength() const { return mSpanLength; }

private:
    Particle* mNext = nullptr;
    int32_t mSpanStart = 0;
    int32_t mSpanLength = 0;
};

// The particles of a list, owned: freed from the head by the destructor.
class ParticleList
{
public:
    ParticleList() = default;
    ParticleList(const ParticleList&) = delete;
    ParticleList& operator=(const ParticleList&) = delete;
    ~ParticleList() { Clear(); }

    Particle* First() const { return mFirst; }
    Particle* Find(uint32_t kind) const
    {
        for (Particle* p = mFirst; p; p = p->Next())
            if (p->Kind() == kind)
                return p;
        return nullptr;
    }
    // Takes `p` as the last particle.
    void Append(Particle* p)
    {
        p->Next(nullptr);
        if (!mFirst)
            mFirst = p;
        else
            mLast->Next(p);
        mLast = p;
    }
    // Appends a clone; false when out of memory.
    bool AppendClone(const Particle& p)
    {
        Particle* copy = p.Clone();
        if (!copy)
            return false;
        Append(copy);
        return true;
    }
    // Destroys the first particle of a kind; false when there is none.
    bool Remove(uint32_t kind)
    {
        Particle* prev = nullptr;
        for (Particle* p = mFirst; p; prev = p, p = p->Next())
            if (p->Kind() == kind)
            {
                if (prev)
                    prev->Next(p->Next());
                else
                    mFirst = p->Next();
                if (p == mLast)
                    mLast = prev;
                delete p;
                return true;
            }
        return false;
    }
    void Clear()
    {
        while (mFirst)
        {
            Particle* next = mFirst->Next();
            delete mFirst;
            mFirst = next;
        }
        mLast = nullptr;
    }
    int Count() const
    {
        int n = 0;
        for (Particle* p = mFirst; p; p = p->Next())
            ++n;
        return n;
    }

private:
    Particle* mFirst = nullptr;
    Particle* mLast = nullptr;
};

} // namespace Vyx::RichText::Plexa
