/*
 * Applies the alpha test together with the base setter's states and puts the device's earlier one
 * back on restore or destruction; mAlphaCommitted tells whether saved values are held.
 */
#include "platform/devices/states/ExtendedStateSetter.h"

#include "platform/devices/VirtualDevice.h"

namespace Vyx::Devices
{

ExtendedStateSetter::~ExtendedStateSetter()
{
    // This has to happen here: once the base destructor runs, a virtual call no longer reaches
    // this override.
    if (mAlphaCommitted)
        RestorePreviousState();
}

void ExtendedStateSetter::CommitNewStates()
{
    StateSetter::CommitNewStates();
    if (!mDevice)
        return;
    // Only the first commit saves. A second one would read back this setter's own values and lose
    // the device's original ones.
    if (!mAlphaCommitted)
    {
        mSavedAlphaTest = mDevice->AlphaTestEnabled();
        mSavedAlphaFunction = mDevice->AlphaTestFunction();
        mSavedAlphaReference = mDevice->AlphaTestReference();
    }
    mDevice->AlphaTest(mAlphaTest, mAlphaFunction, mAlphaReference);
    mAlphaCommitted = true;
}

void ExtendedStateSetter::RestorePreviousState()
{
    StateSetter::RestorePreviousState();
    if (mDevice && mAlphaCommitted)
        mDevice->AlphaTest(mSavedAlphaTest, mSavedAlphaFunction, mSavedAlphaReference);
    mAlphaCommitted = false;
}

} // namespace Vyx::Devices
