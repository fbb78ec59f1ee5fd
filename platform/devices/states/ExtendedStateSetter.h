#pragma once

#include "platform/devices/states/StateSetter.h"

namespace Vyx::Devices
{

// The state setter of scripts, for a draw context: the render states of StateSetter
// and the alpha test, which effects read as AlphaTestFunction and AlphaTestReference.
class VYX_DEVICES_API ExtendedStateSetter : public StateSetter
{
public:
    ExtendedStateSetter() = default;
    explicit ExtendedStateSetter(AVirtualDevice* device) : StateSetter(device) {}
    // Restores what it applied, the alpha test included.
    ~ExtendedStateSetter() override;

    bool AlphaTestEnabled() const { return mAlphaTest; }
    void AlphaTestEnabled(bool enabled)
    {
        Begin();
        mAlphaTest = enabled;
    }
    ECompare AlphaTestFunction() const { return mAlphaFunction; }
    void AlphaTestFunction(ECompare compare)
    {
        Begin();
        mAlphaFunction = compare;
    }
    float AlphaTestReference() const { return mAlphaReference; }
    void AlphaTestReference(float reference)
    {
        Begin();
        mAlphaReference = reference;
    }
    // Whether states were given to it already.
    bool HoldsStates() const { return HasRecordedStates(); }

    // The alpha test goes to the device with the other states and comes back with them.
    void CommitNewStates() override;
    void RestorePreviousState() override;

private:
    bool mAlphaCommitted = false;
    bool mSavedAlphaTest = false;
    ECompare mSavedAlphaFunction = eCompareAlways;
    float mSavedAlphaReference = 0.0f;
    bool mAlphaTest = false;
    ECompare mAlphaFunction = eCompareAlways;
    float mAlphaReference = 0.0f;
};

} // namespace Vyx::Devices
