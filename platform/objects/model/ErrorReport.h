#pragma once

#include <array>
#include <string>

#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
// One error or warning as the error services hand it to a report sink. The
// object model's services (ObjModel::Error, ObjModel::Warning) fill every
// field; the device layer's system services (Sys::Error, Sys::Warning) give a
// message and one further text, their context text, in texts[0]. Texts that
// were not given are empty; the number is 0 unless given.
struct VYX_OBJECTS_API ErrorReport
{
    bool isWarning = false;
    std::u16string message;
    std::array<std::u16string, 3> texts;
    int number = 0;
};

// Where a service hands its reports, with the context given with the sink.
using ErrorReportSink = void (*)(const ErrorReport& report, void* context);
} // namespace Vyx::Objects
