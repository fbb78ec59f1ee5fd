#pragma once

#include <vector>

#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"

namespace Vyx
{
namespace Devices
{
class AFragment;
class AParameter;
class InParameter;
class OutParameter;
} // namespace Devices
namespace Utilities
{
// An interned name, made once per place of use.
#define VYX_GRAPH_NAME(text)                                                                                 \
    ([]() -> ::Vyx::Objects::UString* {                                                                     \
        static ::Vyx::Objects::UString* const interned = ::Vyx::Objects::Intern(text);                      \
        return interned;                                                                                     \
    }())

// One step of a graph builder, checked before it changes anything: the step
// acquires its fragments and looks up every port it will set or connect
// through the stage; each one missing is reported (a Sys::Warning naming the
// fragment and the port, with the builder as context) and makes the stage
// fail. A stage that is not kept discards the fragments it acquired that
// nothing references, so a step left out leaves nothing behind.
class GraphStage
{
public:
    explicit GraphStage(const wchar* builder) : mBuilder(builder) {}
    GraphStage(const GraphStage&) = delete;
    GraphStage& operator=(const GraphStage&) = delete;
    ~GraphStage();

    // A new fragment of that name, or null (reported; the stage fails).
    Devices::AFragment* Acquire(Objects::UString* name);
    // A fragment the stage did not acquire but is to check (null: the stage fails).
    void Require(Devices::AFragment* fragment, Objects::UString* name);
    // The fragment's input or output of that name; null (reported; the stage
    // fails) when the fragment lacks it. A null fragment fails silently: its
    // acquisition was reported already.
    Devices::InParameter* In(Devices::AFragment* fragment, Objects::UString* port);
    Devices::OutParameter* Out(Devices::AFragment* fragment, Objects::UString* port);
    Devices::OutParameter* Out0(Devices::AFragment* fragment);

    bool Ok() const { return mOk; }
    // The stage went through: its fragments belong to the graph now.
    void Keep() { mKept = true; }

private:
    void Missing(Devices::AFragment* fragment, Objects::UString* port, const char* kind);

    const wchar* mBuilder;
    std::vector<Devices::AFragment*> mAcquired;
    bool mOk = true;
    bool mKept = false;
};

// A fragment's input or output of that name, or null.
Devices::InParameter* InputOf(Devices::AFragment* fragment, Objects::UString* name);
Devices::OutParameter* OutputOf(Devices::AFragment* fragment, Objects::UString* name);
Devices::OutParameter* OutputOf(Devices::AFragment* fragment, int index);
// Destroys a new fragment that nothing references (nothing for others).
void DiscardFragment(Devices::AFragment* fragment);
} // namespace Utilities
} // namespace Vyx
