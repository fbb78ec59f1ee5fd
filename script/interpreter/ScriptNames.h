#pragma once

namespace Vyx
{
namespace Objects
{
class UString;
}
namespace Graphics
{
// The interned names scripts and the interpreter share, each made once per
// process (thread-safe function-local statics).
class ScriptNames
{
public:
    static Objects::UString* Final();
    static Objects::UString* FinalDesc();
    static Objects::UString* World();
    static Objects::UString* Camera();
    static Objects::UString* Viewport();
    static Objects::UString* Output();
    static Objects::UString* StdDrawAgents();
    static Objects::UString* CurrentDepthStencil();
    static Objects::UString* LODStrategyGlobal();
    static Objects::UString* LODStrategy();
    static Objects::UString* MultiThreaded();
    static Objects::UString* True();
    static Objects::UString* StringType();
    static Objects::UString* Null();
};
} // namespace Graphics
} // namespace Vyx
