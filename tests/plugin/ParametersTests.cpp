#include <gtest/gtest.h>

#include "common/TestHelpers.h"
#include "plugin/Parameters.h"

TEST (Parameters, placeholder)
{
    EXPECT_EQ (Parameters::sourceNames().size(), 6);
}
