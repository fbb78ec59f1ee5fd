#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/objects/Memory.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/objects/math/MatrixTestSupport.h"

using namespace Vyx;
using namespace Vyx::Objects;

TEST(SharedMatrix, IdentityObjectAndOrthogonality)
{
    SharedMatrix* id = SharedMatrix::Identity();
    EXPECT_EQ(id, SharedMatrix::Identity());
    EXPECT_TRUE(id->IsIdentity());
    id->AddRef();
    id->ReleaseRef();
    id->ReleaseRef(); // more releases than references never destroy it
    EXPECT_TRUE(SharedMatrix::Identity()->IsIdentity());

    Vyx::Objects::AutoPtr<SharedMatrix> m = Vyx::Objects::MakeShared<SharedMatrix>();
    EXPECT_TRUE(m->IsIdentity());
    EXPECT_TRUE(m->IsOrthogonal());
    // A rotation about z with uniform scale 2 and a translation: a similarity.
    m->Set(Rows({0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 9, 9, 9, 1}));
    EXPECT_TRUE(m->IsOrthogonal());
    EXPECT_TRUE(m->Equals(m->Matrix()));
    m->M33(3); // non-uniform scale
    EXPECT_FALSE(m->IsOrthogonal());
    m->M33(2);
    m->M21(-1.9f); // skew
    EXPECT_FALSE(m->IsOrthogonal());

    auto* copy = dynamic_cast<SharedMatrix*>(m->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Equals(m));
    EXPECT_EQ(copy->RefCount(), 0);
    delete copy;
    EXPECT_EQ(SharedMatrix(ADevMatrix::Scaling(1, 0, 1)).Inverse(), nullptr);
    m = nullptr;
}

TEST(SharedMatrix, IdentityCountsStayExactUnderConcurrentUse)
{
    // Nodes on many threads hold and drop the shared identity at once; no
    // reference may be lost or invented on the way.
    SharedMatrix* id = SharedMatrix::Identity();
    id->AddRef();
    const int before = id->RefCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [id]
            {
                for (int i = 0; i < 20000; ++i)
                {
                    id->AddRef();
                    id->ReleaseRef();
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(id->RefCount(), before);
    id->ReleaseRef();
}
