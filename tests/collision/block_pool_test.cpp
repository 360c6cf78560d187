#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "collision/block_pool.h"

TEST(BlockPoolTest, LiveSlotsNeverShareMemoryAndEmptyBlocksAreUsedAgain) {
    // Slots of 100 bytes: each live one holds its own mark, which no later
    // allocation may overwrite, while whole blocks come and go.
    BlockPool pool(100, 16);
    struct Live {
        unsigned char* p;
        unsigned char mark;
    };
    std::vector<Live> live;
    std::set<std::uintptr_t> everSeen;
    unsigned char mark = 0;
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 300; ++i) {
            auto* p = static_cast<unsigned char*>(pool.allocate());
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
            std::memset(p, ++mark, 100);
            live.push_back({p, mark});
            everSeen.insert(reinterpret_cast<std::uintptr_t>(p));
        }
        // The oldest die first, as bullets do; every seventh survives long.
        std::vector<Live> kept;
        for (std::size_t i = 0; i < live.size(); ++i) {
            if (i < 280 && i % 7 != 0) {
                pool.deallocate(live[i].p);
            } else {
                kept.push_back(live[i]);
            }
        }
        live = kept;
        for (const Live& l : live)
            for (int b = 0; b < 100; ++b) ASSERT_EQ(l.p[b], l.mark) << "round " << round;
    }
    // Memory was used again: far fewer distinct slots than allocations.
    EXPECT_LT(everSeen.size(), 50u * 300u / 2);
    for (const Live& l : live) pool.deallocate(l.p);
}

TEST(BlockPoolTest, AllocatorServesSingleObjectsAndArrays) {
    BlockPoolAllocator<double> allocator;
    double* one = allocator.allocate(1);
    double* many = allocator.allocate(1000);
    *one = 1.5;
    for (int i = 0; i < 1000; ++i) many[i] = i;
    EXPECT_EQ(*one, 1.5);
    EXPECT_EQ(many[999], 999.0);
    allocator.deallocate(many, 1000);
    allocator.deallocate(one, 1);
}
