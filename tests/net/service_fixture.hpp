#pragma once
// The fixture of the net tests: a fixture service on 127.0.0.1 with every origin of the program
// pointed at it for the test.

#include <gtest/gtest.h>

#include "net/endpoints.hpp"
#include "support/fixture_service.hpp"

namespace pellaro::net {

class ServiceTest : public ::testing::Test {
  protected:
    void SetUp() override { net::testing::override_endpoints(fixture.endpoints()); }

    pellaro::testing::FixtureService fixture;
};

}  // namespace pellaro::net
