/*
 * Gives tests a client state whose number tells which operation touched it: Reset takes the
 * source's value unchanged, CopyFrom adds 100 and Clear leaves -1.
 */
#pragma once

#include "core/states/ClientTraversalState.h"
#include "platform/objects/strings/UString.h"

namespace StateFixtures
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::UString;

// A client state that carries one number and records what happened to it.
class CountClient : public ClientTraversalState
{
public:
    explicit CountClient(UString* name) : mName(name) {}
    // The count of clears is not copied; a clone starts again at 0.
    CountClient(const CountClient& other)
        : ClientTraversalState(other), mName(other.mName), mValue(other.mValue)
    {
    }
    Objects::IClone* Clone() override { return new CountClient(*this); }
    ClientTraversalState* Acquire() override
    {
        ++mAcquired;
        // The new state shares the name but starts with the value 0, unlike a clone.
        return new CountClient(mName);
    }
    // The cast is unchecked, so the source must be a CountClient; the same holds for CopyFrom.
    void Reset(ClientTraversalState* source) override { mValue = static_cast<CountClient*>(source)->mValue; }
    void CopyFrom(ClientTraversalState* source) override
    {
        mValue = static_cast<CountClient*>(source)->mValue + 100;
    }
    void Activate(Devices::ADrawContext&) override {}
    void Clear() override
    {
        ++mCleared;
        mValue = -1;
    }
    UString* ClassName() override { return mName; }

    UString* mName;
    int mValue = 0;
    int mCleared = 0;
    // Shared by all instances and not reset here, so compare it with an earlier reading.
    static inline int mAcquired = 0;
};
} // namespace StateFixtures
