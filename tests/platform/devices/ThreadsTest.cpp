/*
 * Eight threads each acquire the same vertex format and build sixteen quads with their effect
 * instances, after which the test's own thread draws them all and reads back one pixel per quad. A
 * worker writes only its own slots of the shared vectors, so these need no lock, and the joins
 * come before the main thread reads them.
 */
#include <atomic>
#include <thread>

#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

// Workers realize items (formats, buffers, effects, instances) at the same time;
// only the owning thread draws them.
TEST_F(GLDeviceTest, ItemsRealizedOnManyWorkersDrawOnTheOwningThread)
{
    const int workers = 8, perWorker = 16;
    std::vector<RenderItem*> items(static_cast<size_t>(workers * perWorker), nullptr);
    std::vector<AVertexFormat*> formats(static_cast<size_t>(workers), nullptr);
    // Workers spin on this until all the threads exist, so that their first requests to the format
    // cache overlap.
    std::atomic<int> go{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back(
            [&, w]
            {
                while (go.load() == 0)
                    std::this_thread::yield();
                formats[static_cast<size_t>(w)] = FormatCache::Acquire(eVFPosition | eVFColor | eVFTexCoord0);
                for (int i = 0; i < perWorker; ++i)
                {
                    // Item k covers column k of an 8 x 16 grid of cells 8 x 4 pixels big.
                    const int k = w * perWorker + i;
                    // Item 17 lies in column 1 and row 2: x0 = -1 + 0.25 = -0.75, y0 = 1 - 2 *
                    // 0.125 = 0.75.
                    const float x0 = -1.0f + static_cast<float>(k % 8) * 0.25f,
                                y0 = 1.0f - static_cast<float>(k / 8) * 0.125f;
                    IRenderGeom* quad = MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST,
                                                 {x0, y0, 0.5f, x0 + 0.25f, y0, 0.5f, x0 + 0.25f, y0 - 0.125f,
                                                  0.5f, x0, y0 - 0.125f, 0.5f},
                                                 {0, 1, 2, 0, 2, 3});
                    SolidEffectInstance* solid = Solid(Device(), static_cast<float>(k % 2), 1.0f, 0.0f);
                    // Detach hands the reference over to the plain pointer; the last loop of the
                    // test gives it back.
                    RenderItem* item = Vyx::Objects::MakeShared<RenderItem>(solid, quad).Detach();
                    items[static_cast<size_t>(k)] = item;
                }
            });
    go = 1;
    for (std::thread& t : threads)
        t.join();
    for (AVertexFormat* f : formats)
        EXPECT_EQ(f, formats[0]) << "one canonical format per layout";

    ADrawContext dc(&Device());
    for (RenderItem* item : items)
        item->Draw(dc);
    for (int k = 0; k < workers * perWorker; ++k)
    {
        // The middle of the item's cell: item 17 is read at (12, 10).
        const int x = (k % 8) * 8 + 4, y = (k / 8) * 4 + 2;
        EXPECT_TRUE(IsColour(At(x, y), (k % 2) ? 255 : 0, 255, 0)) << "item " << k;
    }
    for (RenderItem* item : items)
        item->ReleaseRef();
}

} // namespace DeviceTests
