#include "link/DeviceLock.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <thread>

// The lock that makes an adapter ours alone, as two programs see it: a second take fails as "in
// use" until the first is given back, also from another thread. A temporary file stands in for
// the device node.
TEST(DeviceLock, IsExclusiveUntilGivenBack)
{
    QTemporaryFile node;
    ASSERT_TRUE(node.open());
    const QByteArray path = node.fileName().toLocal8Bit();

    EXPECT_TRUE(DeviceLock::isFree(path));
    QString error;
    bool heldElsewhere = false;
    std::unique_ptr<DeviceLock> first = DeviceLock::take(path, error, heldElsewhere);
    ASSERT_NE(first, nullptr) << error.toStdString();
    EXPECT_FALSE(heldElsewhere);
    EXPECT_FALSE(DeviceLock::isFree(path));

    std::unique_ptr<DeviceLock> second;
    std::thread([&] { second = DeviceLock::take(path, error, heldElsewhere); }).join();
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(heldElsewhere);
    EXPECT_EQ(error, DeviceLock::inUseText(path));
    EXPECT_EQ(DeviceLock::take(path, error, heldElsewhere), nullptr);

    // Given back on another thread than the one that took it.
    std::thread([&] { first.reset(); }).join();
    EXPECT_TRUE(DeviceLock::isFree(path));
    std::unique_ptr<DeviceLock> again = DeviceLock::take(path, error, heldElsewhere);
    EXPECT_NE(again, nullptr) << error.toStdString();
}
