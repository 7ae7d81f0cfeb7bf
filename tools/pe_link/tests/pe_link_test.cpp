#include <gtest/gtest.h>
TEST(PeLink, Placeholder) {}
