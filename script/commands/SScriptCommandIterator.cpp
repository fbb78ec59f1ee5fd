/*
 * Walks a command list by following each record's next offset. The position is kept as an offset
 * and looked up again on each use; running past the last record leaves it at -1, so one more step
 * starts over at the first command.
 */
#include "script/commands/SScriptCommandIterator.h"

#include "script/commands/SScriptCommands.h"

namespace Vyx
{
namespace Graphics
{
bool SScriptCommandIterator::MoveNext()
{
    return Next() != nullptr;
}

SScriptCommand* SScriptCommandIterator::Next()
{
    if (mList->CommandCount() == 0)
    {
        mOffset = -1;
        return nullptr;
    }
    mOffset =
        mOffset < 0 ? mList->FirstCommandOffset() : mList->GetCommandByOffset(mOffset)->NextCommandOffset();
    return mOffset < 0 ? nullptr : mList->GetCommandByOffset(mOffset);
}

SScriptCommand* SScriptCommandIterator::Current() const
{
    return mOffset < 0 ? nullptr : mList->GetCommandByOffset(mOffset);
}
} // namespace Graphics
} // namespace Vyx
