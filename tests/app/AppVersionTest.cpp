/*
 * Pins the version text: a missing or empty build value yields "0.0.0", and "1.2.3" comes back
 * unchanged.
 */
#include "Foundation/AppVersion.h"

#include <gtest/gtest.h>

using namespace zevrin;

TEST(AppVersion, FallsBackWhenTheBuildCarriesNone)
{
    EXPECT_EQ(AppVersion::fromBuildValue(std::nullopt), "0.0.0");
    EXPECT_EQ(AppVersion::fromBuildValue(std::string()), "0.0.0");
    EXPECT_EQ(AppVersion::fromBuildValue(std::string("1.2.3")), "1.2.3");
    EXPECT_EQ(AppVersion::current(), "0.1.0");
}
