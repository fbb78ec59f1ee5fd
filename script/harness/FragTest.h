#pragma once

#include "foundation/Export.h"

namespace Vyx
{
namespace Objects
{
class IWorld;
} // namespace Objects
namespace Devices
{
class AVirtualDevice;
class IRenderCamera;
} // namespace Devices

namespace Graphics
{
// Exercises the fragment machinery end to end on a device: registers the
// test fragments (CreateFragTestFragments), interprets the procedural test
// graphs "procTest" and "inOutTest", then renders "PaperGraph",
// "NormalPassFinal", "EdgePostPassTest", "Pastel1", "BeautyToMainPass",
// "Draw3D_1" and "Draw3D_2" into the device's render target 0 through script
// interpreters, presenting target 0 after each and writing the XML of some
// of them into a text that is discarded. Then the device's fragment compiler
// compiles "blinnDistantLight", "cookDistantLight" (built over "distantLight"
// and "cook" unless registered) and "ashikhminIsoDistantLight" as
// "testShader", and "compileTest" draws the world with the shader graphs
// "blinnDistantLight", "cookDistantLight", "ashikhminIsoSpecOnlyDistantLight",
// "ashikhminIsoDistantLight" and "cook2LightTest". It checks nothing: the
// result stays in target 0. A test whose fragments the class factory does
// not hold is skipped; the next test runs whatever the last one gave. The
// world and camera go to the tests that take them and may be null; the
// untyped pointer is not read. Without a device only the procedural graphs
// run.
VYX_GRAPHICS_API void RunFragTest(Devices::AVirtualDevice* device, void* unused, Objects::IWorld* world,
                                  Devices::IRenderCamera* camera);

// Registers the test objects once, after the standard script fragments and
// the device's base shader fragments: "PaperPass" with the graph
// "PaperGraph", "Draw3D_1", "Draw3D_2", "compileTest", "SimplestGraph"
// (irradiance lighting shaderGeom), the procedural fragments "appendPF" and
// "inOutPF" and the graphs "procTest" and "inOutTest". Does nothing when
// "PaperPass" is registered. With them it registers the post-process
// objects of BuildFragTestPasses.
void CreateFragTestFragments();

// Registers the harness's post-process objects: the script fragments
// "NormalPassFinal" (world, camera, final: the world's unit normals n drawn
// into final as the colours n * 0.5 + 0.5 over black), "EdgePostPassTest"
// (final: what final shows replaced by its edges, dark on white: per pixel
// 1 - the length of the Sobel gradients of its three channels, each
// divided by 4, at most 1, the border repeated) and the graph "Pastel1"
// ("PastelScene", the world drawn over a sky blue, into "PastelPostPass",
// which moves each colour of the picture a quarter of the way to its grey
// and then half way to white). False when one cannot be built.
bool BuildFragTestPasses();
} // namespace Graphics
} // namespace Vyx
