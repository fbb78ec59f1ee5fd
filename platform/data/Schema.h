#pragma once

#include "platform/data/DataTypes.h"

namespace quorvan::platform::data::metadata
{

// A schema found by its dotted path; containers made with it keep its path.
class ISchema
{
public:
    explicit ISchema(core::string::WideString path) : mPath(std::move(path)) {}
    const core::string::WideString& path() const { return mPath; }

private:
    core::string::WideString mPath;
};

} // namespace quorvan::platform::data::metadata
