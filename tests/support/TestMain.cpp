// Entry of every test program: a child mode when asked for, otherwise the tests.
#include "TestSupport.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    bool bRan = false;
    int iResult = RunChildIfAsked(argc, argv, &bRan);
    if (bRan)
        return iResult;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
