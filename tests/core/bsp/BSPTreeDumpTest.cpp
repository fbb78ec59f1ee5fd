/*
 * Checks the dumps of a small spatial tree in two forms: indented debug lines, and Graphviz text
 * written into buffers the caller supplies. The tests share a fixture whose single split gives an
 * interior root and two leaves, so counts and cell addresses can be predicted exactly. Debug lines
 * are read back through a capture object, graph text from the node and edge buffers, with
 * statistics filled by the same call.
 */
#include "core/bsp/BSPCell.h"
#include "core/bsp/LocaleCell.h"
#include "core/nodes/LODgraphStatistics.h"

#include "tests/core/SpatialFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

using namespace SpatialFixtures;

namespace
{
// A root split along X with two leaves of `perLeaf` members each.
struct SplitTree
{
    OpenCell root{0};
    Nodes nodes;
    explicit SplitTree(int perLeaf = 10)
    {
        for (int i = 0; i < perLeaf; ++i)
        {
            root.AddMember(nodes.Add(Box(0, 0, 0, 1, 1, 1), 4));
            root.AddMember(nodes.Add(Box(9, 0, 0, 10, 1, 1), 4));
        }
        // The default of 10 gives 20 members, the fewest at which two such clusters split; with a
        // smaller perLeaf this expectation fails. The cluster at x 0 to 1 lands in Second(), the
        // one at 9 to 10 in First().
        EXPECT_TRUE(root.SplitNow());
    }
};
} // namespace

TEST(TreeDump, TextDumpWritesOneIndentedLinePerCell)
{
    SplitTree tree;
    {
        DebugCapture capture;
        tree.root.Dump(true, false);
        EXPECT_EQ(capture.mLines,
                  (std::vector<std::string>{">Cell level 0 interior node, split axis 0 with 0 members:\n",
                                            ">  Cell level 1 with 10 members is leaf\n",
                                            ">  Cell level 1 with 10 members is leaf\n"}));
    }
    {
        DebugCapture capture;
        tree.root.First()->Dump(false, true);
        // One header, one BOX line and ten member lines make 12, so index 11 is member 9.
        ASSERT_EQ(capture.mLines.size(), 12u);
        EXPECT_EQ(capture.mLines[1], ">    BOX: 9.000000 0.000000 0.000000 to 10.000000 1.000000 1.000000\n");
        EXPECT_EQ(capture.mLines[11],
                  ">      Member box 9: 9.000000 0.000000 0.000000 to 10.000000 1.000000 1.000000\n");
    }
    {
        DebugCapture capture;
        LocaleCell empty;
        empty.Dump(true, true);
        EXPECT_EQ(capture.mLines.front(), ">LocaleCell is leaf\n");
        LocaleCell cell;
        cell.AddMember(tree.nodes[0]);
        // Drops the empty cell's lines, because the comparison below covers the whole capture.
        capture.mLines.clear();
        cell.Dump(true, false);
        EXPECT_EQ(capture.mLines, (std::vector<std::string>{"LocaleCell interior node with 1 children:\n",
                                                            ">Cell level 0 with 1 members is leaf\n"}));
    }
}

TEST(TreeDump, GraphvizRecordsCountTheTreeAndFormAValidGraph)
{
    SplitTree tree;
    std::vector<char> nodeText(4096, 0), edgeText(4096, 0);
    LODgraphStatistics stats;
    tree.root.DumpToArray(true, nullptr, nodeText.data(), edgeText.data(), 4096, stats);
    EXPECT_EQ(stats.mInteriorCells, 1u);
    EXPECT_EQ(stats.mLeafCells, 2u);
    EXPECT_EQ(stats.mMembers, 20u);
    // Each box was added with 4 vertices: 20 x 4 = 80 here, and 10 x 4 = 40 in a leaf's record.
    EXPECT_EQ(stats.mVertexCount, 80u);

    const std::string records(nodeText.data()), edges(edgeText.data());
    // Addresses print as on Windows: 16 upper-case hexadecimal digits.
    char root[64], first[64], second[64];
    std::snprintf(root, sizeof root, "%016llX", (unsigned long long)(uintptr_t)&tree.root);
    std::snprintf(first, sizeof first, "%016llX", (unsigned long long)(uintptr_t)tree.root.First());
    std::snprintf(second, sizeof second, "%016llX", (unsigned long long)(uintptr_t)tree.root.Second());
    EXPECT_EQ(edges,
              std::string("\"") + root + "\"->\"" + first + "\"; \n\"" + root + "\"->\"" + second + "\"; \n");
    // The root shows 0 members because both clusters moved to the leaves. The 2 under Split is not
    // the plane's position, which is 5 for these boxes.
    EXPECT_NE(
        records.find(std::string("\"") + root +
                     "\"[shape=record,style=filled, fillcolor=\"#4dff4d\", label=\"{Node|{Axis|RNode|Split} "
                     "| {X | 0 | 2}}\"]; \n"),
        std::string::npos);
    EXPECT_NE(
        records.find(std::string(" \"") + first +
                     "\"[shape=record,style=filled, fillcolor=\"#ff704d\", label=\"{Leaf|{RNode |Split} | { "
                     "10| 1} | {Vertex:40}}\" ]; \n"),
        std::string::npos);

    // Wrapped as the LOD consolidation dump wraps it, every line is a record
    // or an edge of one digraph.
    const std::string graph = "digraph LODConsolidationTree {\n" + records + edges + "}\n";
    // getline removes the newline but keeps the trailing space, and regex_match must cover the
    // whole line. The optional spaces admit the leaf form.
    const std::regex record(
        R"( ?"[^"]+"\[shape=record,style=filled, fillcolor="#[0-9a-f]{6}", label="[^"]*" ?\]; )");
    const std::regex edge(R"("[^"]+"->"[^"]+"; ?)");
    std::istringstream lines(records + edges);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(std::regex_match(line, record) || std::regex_match(line, edge)) << line;
    // Three records and two edges; the count also keeps an empty dump from passing the loop
    // unnoticed.
    EXPECT_EQ(count, 5);
    if (std::system("command -v dot >/dev/null 2>&1") == 0)
    {
        const std::string path = std::string(VYX_TEST_OUTPUT_DIR) + "/bsp_tree.dot";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // dot reads it.
        std::ofstream(path) << graph;
        EXPECT_EQ(std::system(("dot -Tsvg -o /dev/null " + path).c_str()), 0);
    }

    // A buffer too small for the records cuts them and stays terminated.
    std::vector<char> small(40, 'x'), smallEdges(40, 0);
    // The buffer starts as an empty string with 'x' behind it, so the terminator found after 39
    // characters must have been written by the dump.
    small[0] = 0;
    LODgraphStatistics more;
    tree.root.DumpToArray(true, nullptr, small.data(), smallEdges.data(), 40, more);
    EXPECT_EQ(std::string(small.data()).size(), 39u);
}

TEST(TreeDump, EachCallIsBoundedByItsOwnCapacity)
{
    // A small first call must not cut the records of a later, larger call
    // (nor a large first call let a later small one overrun its buffer).
    SplitTree tree;
    std::vector<char> small(40, 0), smallEdges(40, 0);
    LODgraphStatistics first;
    tree.root.DumpToArray(true, nullptr, small.data(), smallEdges.data(), 40, first);
    EXPECT_EQ(std::string(small.data()).size(), 39u);

    std::vector<char> nodeText(4096, 0), edgeText(4096, 0);
    LODgraphStatistics second;
    tree.root.DumpToArray(true, nullptr, nodeText.data(), edgeText.data(), 4096, second);
    const std::string records(nodeText.data());
    EXPECT_GT(records.size(), 300u);
    EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), 3) << "one record per cell";
    // An edge is two 16-digit addresses plus 9 characters of quotes, arrow and ending, 41 in all,
    // so two make 82.
    EXPECT_EQ(std::string(edgeText.data()).size(), 82u) << "two whole edges: " << edgeText.data();
}
