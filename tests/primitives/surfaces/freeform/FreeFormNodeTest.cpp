/*
 * Checks that free-form surface nodes decline the selection regions handed to them, and that NURBS
 * models with bad input are reported on construction and yield no vertices. A temporary report
 * sink gathers the errors, so it has to be installed before the models are made. Visiting a node
 * realizes it, after which its cached items and world box are read.
 */
#include "platform/objects/model/ObjModel.h"
#include "tests/primitives/surfaces/SurfaceTestSupport.h"

namespace SurfaceTests
{
namespace
{
// Collects the foundation's reports.
struct ModelReports
{
    std::vector<std::string> errors;
    Objects::ObjModel::ReportSink previous;
    void* previousContext = nullptr;
    // A plain function pointer carries no object, so the collector travels as the context and must
    // keep its address while installed. Narrowing each character preserves ASCII text only; the
    // check below uses just the number of reports.
    static void Sink(const Objects::ErrorReport& report, void* context)
    {
        std::string text;
        for (char16_t c : report.message)
            text.push_back(char(c));
        static_cast<ModelReports*>(context)->errors.push_back(text);
    }
    ModelReports() { previous = Objects::ObjModel::SetReportSink(&Sink, this); }
    ~ModelReports() { Objects::ObjModel::SetReportSink(previous, nullptr); }
};

int Vertices(ARenderNode* node)
{
    int n = 0;
    // An item without a mesh adds zero, and a node with no cached items totals zero.
    for (Devices::IRenderItem* item : CachedItems(node, 15))
        n += MeshOf(item) ? MeshOf(item)->VertexCount() : 0;
    return n;
}
} // namespace

TEST(FreeFormNode, FreeFormNodesLeaveEveryRegionToTheirItems)
{
    PickRig rig;
    auto nodes = EverySurfaceNode<double>();
    for (auto& [what, node] : nodes)
    {
        if (what != "NURBS" && what != "Bezier" && what != "B-spline")
            continue;
        for (Devices::ISelectionRegion* region :
             std::vector<Devices::ISelectionRegion*>{rig.PointOver({0, 0, 0}), SphereAt(0, 0, 0, 5),
                                                     CubeFrom({-5, -5, -5}, {5, 5, 5}), CylinderOf(5, 5)})
            EXPECT_EQ(rig.Test(node, region), Devices::eSelectionNotHandled) << what;
        EXPECT_EQ(node->ClassName(), Objects::Intern(what == "NURBS"    ? u"NurbsSurfaceNode<double>"
                                                     : what == "Bezier" ? u"BezierSurfaceNode<double>"
                                                                        : u"BSplineSurfaceNode<double>"));
        EXPECT_EQ(node->GetInterface(ASurfaceNode<double>::InterfaceID()), node);
    }
    ReleaseAll(nodes);
    EXPECT_EQ(rig.hits.Count(), 0);
}

TEST(FreeFormNode, SurfacesThatCannotBeEvaluatedAreReportedAndDrawNothing)
{
    CurveRig rig;
    ModelReports reports;
    using Objects::NurbsSurface;
    // Ten knots suit degree 3 with six points (6 + 3 + 1), and four repeats clamp each end. The
    // decreasing vector differs only in swapping 1 and 2, so each case below spoils a single
    // input.
    const std::vector<float> clamped = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    const std::vector<float> decreasing = {0, 0, 0, 0, 2, 1, 3, 3, 3, 3};
    std::vector<float> weights(36, 1.0f);
    std::vector<float> zeroWeight = weights;
    zeroWeight[7] = 0.0f;
    std::vector<float> negative = weights;
    negative[20] = -1.0f;
    struct Case
    {
        const char* what;
        NurbsSurface<float>* model;
    };
    const std::vector<Case> cases = {
        {"decreasing knots",
         new NurbsSurface<float>(3, 3, 6, 6, Patch<float>(6), weights, decreasing, clamped)},
        {"a zero weight", new NurbsSurface<float>(3, 3, 6, 6, Patch<float>(6), zeroWeight, clamped, clamped)},
        {"a negative weight",
         new NurbsSurface<float>(3, 3, 6, 6, Patch<float>(6), negative, clamped, clamped)},
        {"too few points", new NurbsSurface<float>(3, 3, 6, 6, Patch<float>(5), weights, clamped, clamped)},
    };
    // The models are constructed in the list above, so the reports are in before a node exists.
    EXPECT_EQ(reports.errors.size(), cases.size()) << "each is reported as it is made";
    for (const Case& c : cases)
    {
        Objects::AutoPtr<NurbsSurfaceNode<float>> node(new NurbsSurfaceNode<float>(c.model));
        rig.Visit(node.Get());
        EXPECT_EQ(Vertices(node.Get()), 0) << c.what;
        EXPECT_TRUE(node->WorldBox().IsEmpty()) << c.what;
    }
    // The sound surface draws.
    Objects::AutoPtr<NurbsSurfaceNode<float>> sound(new NurbsSurfaceNode<float>(
        new NurbsSurface<float>(3, 3, 6, 6, Patch<float>(6), weights, clamped, clamped)));
    rig.Visit(sound.Get());
    // This control uses unspoiled inputs, so the zeros above come from the defects.
    EXPECT_GT(Vertices(sound.Get()), 0);
}
} // namespace SurfaceTests
