// Debug dumps of BSP trees: indented text lines to the debug output, and the
// Graphviz records and edges of the LOD consolidation tree dump.

#include "core/bsp/BSPCell.h"
#include "core/nodes/ARenderNode.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/OS.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// Emit joins prefix and text in one buffer of this size, so the two together, with the terminator,
// must fit in it. A prefix takes 1 + 2 * level characters of that.
constexpr size_t kLineSize = 1000;
constexpr size_t kRecordSize = 256;

// ">" followed by two spaces per level.
void LinePrefix(wchar (&prefix)[kLineSize], int level)
{
    // The copy resets the buffer, so the appends below start from a known string. Level 3 gives
    // ">" and six spaces; level 0 gives ">" alone.
    OS::wcscpy_s(prefix, kLineSize, u">");
    for (int i = 0; i < level; ++i)
        OS::wcscat_s(prefix, kLineSize, u"  ");
}

// No line break is added here: each text brings its own "\n".
void Emit(const wchar* prefix, const wchar* text)
{
    wchar line[kLineSize];
    OS::wcscpy_s(line, kLineSize, prefix);
    OS::wcscat_s(line, kLineSize, text);
    OutputDebugStringW(line);
}

// The vertex count of a node's highest level of detail that has vertices.
int HighestLODVertexCount(ARenderNode* node)
{
    // A null node, or one that does not offer the ARenderNode interface, counts as 0 vertices.
    ARenderNode* render =
        node ? static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())) : nullptr;
    if (!render)
        return 0;
    // Levels are tried from 15 down and the first positive count wins: with 500 vertices at level
    // 7 and 80 at level 3, the result is 500.
    for (int lod = 15; lod >= 0; --lod)
    {
        const int v = render->VertexCountOfLOD(lod);
        if (v > 0)
            return v;
    }
    return render->VertexCountOfLOD(0);
}
} // namespace

void BSPCell::Dump(bool recurse, bool verbose)
{
    wchar prefix[kLineSize];
    LinePrefix(prefix, mLevel);
    wchar text[kLineSize];
    if (IsLeaf())
        OS::swprintf_s(text, kLineSize, u"Cell level %d with %d members is leaf\n", int(mLevel),
                       MemberCount());
    else
        OS::swprintf_s(text, kLineSize, u"Cell level %d interior node, split axis %d with %d members:\n",
                       int(mLevel), GetSplitAxis(), MemberCount());
    Emit(prefix, text);
    if (verbose)
    {
        const Objects::SBox3 b = WorldBox();
        OS::swprintf_s(text, kLineSize, u"  BOX: %f %f %f to %f %f %f\n", b.mMin.x, b.mMin.y, b.mMin.z,
                       b.mMax.x, b.mMax.y, b.mMax.z);
        Emit(prefix, text);
        for (int i = 0; i < MemberCount(); ++i)
        {
            const Objects::SBox3 m = Member(i)->WorldBox();
            OS::swprintf_s(text, kLineSize, u"    Member box %i: %f %f %f to %f %f %f\n", i, m.mMin.x,
                           m.mMin.y, m.mMin.z, m.mMax.x, m.mMax.y, m.mMax.z);
            Emit(prefix, text);
        }
    }
    // Runs for each dumped cell, verbose or not, and before the children, so a parent's output
    // precedes that of its subtree.
    DumpImp();
    if (recurse && !IsLeaf())
    {
        mChild0->Dump(recurse, verbose);
        mChild1->Dump(recurse, verbose);
    }
}

// Appends one record per visited cell to nodeText and one edge per visited child to edgeText,
// parents first. Both buffers must hold terminated strings on entry, and the statistics are added
// to, not reset.
void BSPCell::DumpToArray(bool recurse, const BSPCell* parent, char* nodeText, char* edgeText, int bufferSize,
                          LODgraphStatistics& statistics)
{
    if (!nodeText || !edgeText || bufferSize <= 0)
        return;
    // The full size of each buffer, not the space left: the appends find the end of the text
    // themselves, so the recursion passes bufferSize on unchanged.
    const size_t capacity = size_t(bufferSize);
    char record[kRecordSize];
    if (!IsLeaf())
    {
        // Z is the fallback when neither the X nor the Y bit is set.
        const char* axis = (mFlags & eSplitX) ? "X" : (mFlags & eSplitY) ? "Y" : "Z";
        // The cell's address is its Graphviz node name, and the edges must print it the same way
        // to connect.
        OS::sprintf_s(record, kRecordSize,
                      "\"%p\"[shape=record,style=filled, fillcolor=\"#4dff4d\", "
                      "label=\"{Node|{Axis|RNode|Split} | {%s | %d | %d}}\"]; \n",
                      static_cast<const void*>(this), axis, MemberCount(), int(mSplitAttempts));
        OS::strcat_s(nodeText, capacity, record);
        statistics.mInteriorCells += 1;
        statistics.mMembers += uint64_t(MemberCount());
        // The starting cell, given a null parent, gets no edge: a root with two leaves yields
        // three records and two edges.
        if (parent)
        {
            OS::sprintf_s(record, kRecordSize, "\"%p\"->\"%p\";\n", static_cast<const void*>(parent),
                          static_cast<const void*>(this));
            OS::strcat_s(edgeText, capacity, record);
        }
        PrintInfo();
        if (recurse)
        {
            mChild0->DumpToArray(recurse, this, nodeText, edgeText, bufferSize, statistics);
            mChild1->DumpToArray(recurse, this, nodeText, edgeText, bufferSize, statistics);
        }
        return;
    }
    // Only leaves add to mVertexCount; members of interior cells add to mMembers alone.
    int vertices = 0;
    for (int i = 0; i < MemberCount(); ++i)
        vertices += HighestLODVertexCount(Member(i));
    statistics.mVertexCount += uint64_t(int64_t(vertices));
    OS::sprintf_s(record, kRecordSize,
                  " \"%p\"[shape=record,style=filled, fillcolor=\"#ff704d\", "
                  "label=\"{Leaf|{RNode |Split} | { %d| %d} | {Vertex:%d}}\" ]; \n",
                  static_cast<const void*>(this), MemberCount(), int(mSplitAttempts), vertices);
    OS::strcat_s(nodeText, capacity, record);
    statistics.mLeafCells += 1;
    statistics.mMembers += uint64_t(MemberCount());
    if (parent)
    {
        OS::sprintf_s(record, kRecordSize, "\"%p\"->\"%p\"; \n", static_cast<const void*>(parent),
                      static_cast<const void*>(this));
        OS::strcat_s(edgeText, capacity, record);
    }
    PrintInfo();
}
} // namespace Graphics
} // namespace Vyx
