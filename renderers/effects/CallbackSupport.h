#pragma once

#include "platform/devices/Parameter.h"
#include "platform/objects/math/Vector.h"

namespace Vyx
{
namespace Devices
{
class ARenderCamera;
class EffectInstance;
class GraphicScheme;
class ATarget;
} // namespace Devices
namespace Graphics
{
class ScriptInterpreter;
class TraversalStateList;

// What the retained script callbacks share: reading their operands as
// script variables or literals, and writing result variables.
namespace CallbackSupport
{
// The variable a name gives (null for a null interpreter or name).
Devices::AParameter* Variable(ScriptInterpreter* interpreter, Objects::UString* name);
// A variable of that type, or null.
Devices::AParameter* Variable(ScriptInterpreter* interpreter, Objects::UString* name, int type);
// The command word: the interned text of the string variable `word` names,
// else `word` itself.
Objects::UString* Command(ScriptInterpreter* interpreter, Objects::UString* word);
// The int value of the int variable `text` names, else `text` read as an
// int; false when neither works.
bool IntOperand(ScriptInterpreter* interpreter, Objects::UString* text, int& value);
// The traversal-state list a variable holds (or an object answering its interface).
TraversalStateList* ListOf(Devices::AParameter* variable);
// The first camera of a camera array, else the camera, as one with matrices.
Devices::ARenderCamera* CameraOf(Devices::AParameter* variable);
// The target a variable holds.
Devices::ATarget* TargetOf(Devices::AParameter* variable);
// The active graphic scheme of the interpreter's draw context.
Devices::GraphicScheme* Scheme(ScriptInterpreter* interpreter);
// Writes a bool variable in place (changed bits set); nothing for a
// variable that is missing or not a bool.
void WriteBool(Devices::AParameter* variable, bool value);
// The index of a parameter of an effect instance's list, or -1.
int ParameterIndex(const Devices::EffectInstance& instance, Objects::UString* name);
// Setters by name on an effect instance; names it does not have are skipped.
void SetInt(Devices::EffectInstance& instance, const wchar* name, int value);
void SetInt3(Devices::EffectInstance& instance, const wchar* name, const vec3<int>& value);
void SetFloat4(Devices::EffectInstance& instance, const wchar* name, const vec4<float>& value);
void SetObject(Devices::EffectInstance& instance, const wchar* name, Objects::ARefCounted* value);
} // namespace CallbackSupport
} // namespace Graphics
} // namespace Vyx
