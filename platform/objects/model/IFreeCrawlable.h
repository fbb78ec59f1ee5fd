#pragma once

namespace Vyx::Objects
{

// An owner of memory that can give some back: the memory scheduler calls
// FreeCrawl with the share (0 to 100) of what it holds to look through.
class IFreeCrawlable
{
public:
    virtual ~IFreeCrawlable() = default;
    virtual void FreeCrawl(float percent) = 0;
};

} // namespace Vyx::Objects
