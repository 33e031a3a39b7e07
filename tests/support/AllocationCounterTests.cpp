#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using quirkstave::test::AllocationScope;

// The hook is only useful if it sees every route to the heap and nothing else.
TEST (AllocationScope, CountsEveryRouteToTheHeapOnItsThreadOnly)
{
    AllocationScope scope;
    EXPECT_EQ (scope.count (), 0u);

    auto p = std::make_unique<int> (1);
    EXPECT_EQ (scope.count (), 1u);

    std::vector<double> v;
    v.reserve (100);
    EXPECT_EQ (scope.count (), 2u);

    if (quirkstave::test::countsMallocFamily ())
    {
        void* volatile m = std::malloc (16); // volatile: a malloc/free pair is otherwise elided
        std::free (m);
        EXPECT_EQ (scope.count (), 3u);
    }

    // Starting a thread allocates on this thread; what the other thread allocates is not ours.
    std::thread ([] {}).join ();
    auto before = scope.count ();
    std::thread ([] {}).join ();
    const auto idleThreadCost = scope.count () - before;

    before = scope.count ();
    std::thread (
        []
        {
            for (int i = 0; i < 100; ++i)
                auto q = std::make_unique<long> (2);
        })
        .join ();
    EXPECT_EQ (scope.count () - before, idleThreadCost);
}

TEST (AllocationScope, NestedScopesCountFromTheirOwnStart)
{
    AllocationScope outer;
    auto a = std::make_unique<int> (1);
    {
        AllocationScope inner;
        std::vector<int> steadyState (0);
        steadyState.clear ();
        EXPECT_EQ (inner.count (), 0u);
        auto b = std::make_unique<int> (2);
        EXPECT_EQ (inner.count (), 1u);
    }
    EXPECT_EQ (outer.count (), 2u);
}
