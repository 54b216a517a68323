#include <QCoreApplication>

#include <gtest/gtest.h>

// Qt SQL finds its SQLite driver through the application.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
