#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

// Widgets need one application for the whole run; it goes before Qt's own statics do.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests happens at build time, where there may be no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    // Labels and spin edits follow the default locale; tests that need another one set it.
    QLocale::setDefault(QLocale::c());
    return RUN_ALL_TESTS();
}
