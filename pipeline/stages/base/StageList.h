#pragma once

#include "platform/objects/containers/ListBase.h"

namespace Vyx
{
namespace Graphics
{
class IStage;

// Child stages of a parent; the list neither holds nor deletes them.
using StageList = Objects::_ArrayList<IStage*>;
} // namespace Graphics
} // namespace Vyx
