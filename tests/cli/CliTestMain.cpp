#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// One application for the whole run, with a home and a data folder of its own, so that backups
// never land in the user's folders.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("servoprog"));
    return RUN_ALL_TESTS();
}
