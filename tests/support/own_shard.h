#pragma once

#include <QtGlobal>
#include <gtest/gtest.h>

// CTest runs a folder's tests as shards, each told its shard through the
// environment. gtest has read it by the time the environments are set up;
// from then on it is taken away, so a process a test starts (the same
// executable with a filter of its own) runs what its command line names.
class OwnShard : public ::testing::Environment
{
public:
    void SetUp() override
    {
        qunsetenv("GTEST_TOTAL_SHARDS");
        qunsetenv("GTEST_SHARD_INDEX");
    }
};
