#pragma once

#include "platform/objects/strings/KString.h"

namespace Vyx
{
namespace Objects
{
class UString;
}
namespace Graphics
{
// Why a script command failed.
enum EScriptErrorID : int
{
    eScriptErrorInvalidArgument = 0, // missing or invalid argument, name or variable
    eScriptErrorTarget = 1,          // a target could not be acquired
    eScriptErrorBuffer = 2,          // a buffer could not be acquired
    eScriptErrorBinding = 3,         // a target could not be bound
    eScriptErrorEffect = 4,          // an effect could not be loaded
    eScriptErrorFragmentEffect = 5,  // a fragment effect could not be created
    eScriptErrorUnsupported = 6,     // an object could not be created, or an unsupported request
};

// The error record of the last failing command: set by the command, completed
// with the fragment's name and the location ("index:command text") by the run
// loop, and kept until the next command clears the flag.
struct ScriptError
{
    bool mErrorFlag = false;
    EScriptErrorID mID = eScriptErrorInvalidArgument;
    Objects::KString mMessage;
    Objects::UString* mFragmentName = nullptr;
    Objects::KString mLocation;

    bool IsSet() const { return mErrorFlag; }
    EScriptErrorID ID() const { return mID; }
    const Objects::KString& Message() const { return mMessage; }
    Objects::UString* FragmentName() const { return mFragmentName; }
    const Objects::KString& Location() const { return mLocation; }
};
} // namespace Graphics
} // namespace Vyx
