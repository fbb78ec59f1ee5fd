// The Graphviz dump of a LOD-consolidated world's cell tree.

#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "platform/objects/model/AMemoryMonitor.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/os/OS.h"

#include <fstream>
#include <memory>
#include <new>
#include <string>

namespace Vyx
{
namespace Graphics
{
namespace
{
constexpr int kTextSize = 0x10000000; // 256 MiB per text
// One divided by 1048576, so 3145728 bytes come out as 3.00 in the label.
constexpr float kToMiB = 9.536743e-7f;

struct TextBuffer
{
    std::unique_ptr<char[]> data;
    bool Allocate()
    {
        // The characters are left uninitialised. The zero written below makes the array an empty
        // string, which strcat_s needs before it can append.
        data.reset(new (std::nothrow) char[kTextSize]);
        if (data)
            data[0] = 0;
        return data != nullptr;
    }
};
} // namespace

// Builds the graph as three texts and writes them out in the order nodes, edges, label. They are
// kept apart because the cell walk adds to the node and edge texts in the same pass, while the
// label needs the counts that are complete only after it.
void LODConsolidatedWorld::DumpGraph(const Objects::KString& name)
{
    TextBuffer a, b, c;
    // A failed allocation returns before any member is set and before the file is opened. Buffers
    // already obtained are freed by their unique_ptr.
    if (!a.Allocate() || !b.Allocate() || !c.Allocate())
        return;
    // The members only borrow the buffers, which die with this call.
    mDumpLabelText = a.data.get();
    mDumpNodeText = b.data.get();
    mDumpEdgeText = c.data.get();
    // Starts the counts from a fresh object, so a second dump does not add to those of the first.
    mDumpStatistics = LODgraphStatistics();
    char line[300];
    OS::strcat_s(mDumpNodeText, kTextSize, "digraph LODConsolidationTree {\n");
    OS::sprintf_s(line, sizeof line, "\"%p\";\n", static_cast<const void*>(mRootCell));
    OS::strcat_s(mDumpEdgeText, kTextSize, line);
    if (mRootCell)
        mRootCell->DumpToArray(true, nullptr, mDumpNodeText, mDumpEdgeText, kTextSize, mDumpStatistics);
    // Without a memory monitor (before start-up or after shut-down) the
    // memory figures read zero.
    const Objects::AMemoryMonitor* monitor = Objects::ObjModel::mMemoryMonitor;
    const float usedDevice = monitor ? static_cast<float>(monitor->UsedDeviceMemory()) * kToMiB : 0.0f;
    const float pressure = monitor ? monitor->DeviceMemoryPressure() : 0.0f;
    const float usedSystem = monitor ? static_cast<float>(monitor->UsedSystemMemory()) * kToMiB : 0.0f;
    // The doubled backslash puts the two characters \n into the file, which Graphviz reads as a
    // line break inside a label.
    const char* sep = "\\n \t\t\t\t";
    // This piece opens the label's quote, and the last piece closes both the quote and the
    // digraph, so the three must be appended in this order.
    OS::sprintf_s(line, sizeof line, "label=\"Interior Cells:%d%sLeaf Cells:%d%sMembers (RNode):%d%s",
                  int(mDumpStatistics.mInteriorCells), sep, int(mDumpStatistics.mLeafCells), sep,
                  int(mDumpStatistics.mMembers), sep);
    OS::strcat_s(mDumpLabelText, kTextSize, line);
    OS::sprintf_s(line, sizeof line, "LOD Bins:%d%sCommon Bins(NonLOD):%d%sVertex Count:%d%s%s",
                  int(mDumpStatistics.mLODBins), sep, int(mDumpStatistics.mCommonBins), sep,
                  int(mDumpStatistics.mVertexCount), sep, sep);
    OS::strcat_s(mDumpLabelText, kTextSize, line);
    OS::sprintf_s(line, sizeof line,
                  "UsedGPUsize:%.2fMB%sGPUPressure: %f%sUsedSysMemorysize: %.2fMB\";\n}\n ",
                  double(usedDevice), sep, double(pressure), sep, double(usedSystem));
    OS::strcat_s(mDumpLabelText, kTextSize, line);
    {
        std::ofstream out(OS::Utf16ToUtf8(name.TextData()), std::ios::binary);
        if (out)
            out << mDumpNodeText << mDumpEdgeText << mDumpLabelText;
    }
    // Cleared before the buffers are freed on return, so the accessors go back to null and do not
    // dangle.
    mDumpLabelText = mDumpNodeText = mDumpEdgeText = nullptr;
}
} // namespace Graphics
} // namespace Vyx
