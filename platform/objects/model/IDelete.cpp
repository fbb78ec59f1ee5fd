#include "platform/objects/model/IDelete.h"

namespace Vyx::Objects
{

void IDelete::Delete()
{
    delete this;
}

} // namespace Vyx::Objects
