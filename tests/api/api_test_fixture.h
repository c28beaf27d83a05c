#pragma once

#include "core/environment_values.h"
#include "core/installation_settings.h"
#include "support/stand_in_server.h"

#include <gtest/gtest.h>

// A stand-in server on 127.0.0.1 with its root as "ApiRoot" and a short
// transfer timeout, so the timeout cases end quickly.
class ApiServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.setCheckAuth(false);
        FFDevEnvironmentValues::instance().ApiRoot = server.root();
        InstallationSettings::instance().httpTimeoutSeconds = 2;
    }
    void TearDown() override { InstallationSettings::instance().httpTimeoutSeconds = 60; }

    StandInServer server;
};
