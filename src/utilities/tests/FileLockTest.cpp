/*
 * Runs one fixed sequence of lock attempts against two functions that take a descriptor and a
 * flag, true for an exclusive lock and false for a shared one. A pass opens the same path three
 * times, because separate open calls give separate descriptions, and only those can conflict.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

#include "utilities/FileLock.h"

namespace {

using studio::util::FileLock;

// Both bodies, the system's and the portable one: two descriptions of one file conflict as two
// processes do, and a lock goes with its description's last descriptor.
TEST(FileLockTest, EachBodyHoldsOffAnotherDescriptionUntilItsDescriptorCloses) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("mark"));
    using Body = FileLock::Result (*)(int, bool);
    const std::pair<const char*, Body> bodies[] = {{"system", &FileLock::tryLock},
                                                   {"portable", &FileLock::tryLockPortable}};
    for (const auto& body : bodies) {
        SCOPED_TRACE(body.first);
        const auto lock = body.second;
        const int first = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const int second = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        EXPECT_EQ(lock(first, true), FileLock::Locked);
        EXPECT_EQ(lock(second, true), FileLock::Held);
        EXPECT_EQ(lock(second, false), FileLock::Held);
        // dup adds a descriptor to the same description, so closing the first one must not free
        // the lock yet.
        const int copy = ::dup(first);
        ::close(first);
        EXPECT_EQ(lock(second, false), FileLock::Held) << "a descriptor of the description is still open";
        ::close(copy);
        EXPECT_EQ(lock(second, false), FileLock::Locked);
        const int third = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        EXPECT_EQ(lock(third, false), FileLock::Locked) << "shared with a shared one";
        // The second descriptor still has its shared lock here, which rules out an exclusive one.
        EXPECT_EQ(lock(third, true), FileLock::Held);
        ::close(second);
        ::close(third);
        // A bad descriptor gives Failed, so it stays distinct from Held.
        EXPECT_EQ(lock(-1, true), FileLock::Failed);
    }
}

}  // namespace
