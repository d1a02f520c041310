/*
 * Tests ReadersWriterLock and its ReadGuard and WriteGuard: both kinds of lock nest on one thread,
 * a reader may take the write lock, and a writer waits for other threads' readers. When two
 * readers promote at once, the one let in second learns from Uninterrupted that another writer
 * held the lock in between. Cases that could deadlock run under FinishesInTime.
 */
#include "platform/rw_lock.h"

#include "support/eventually.h"
#include "support/finishes_in_time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace webrill::platform {
namespace {

using namespace std::chrono_literals;

// Runs fn on another thread and fails (instead of hanging) when it does not finish in time.
template <class Fn>
void FinishesInTime(Fn fn) {
    EXPECT_TRUE(testing::FinishesWithin(10s, std::move(fn)));
}

TEST(ReadersWriterLockTest, ReadAndWriteAreReentrantAndAWriterMayRead) {
    FinishesInTime([] {
        ReadersWriterLock lock;
        lock.LockRead();
        lock.LockRead();
        lock.UnlockRead();
        lock.UnlockRead();
        lock.LockWrite();
        // A nested LockWrite by the thread that already holds the lock answers true.
        EXPECT_TRUE(lock.LockWrite());
        lock.LockRead();
        lock.UnlockRead();
        lock.UnlockWrite();
        lock.UnlockWrite();
    });
}

TEST(ReadersWriterLockTest, AReaderPromotesWithoutWaitingOnItself) {
    FinishesInTime([] {
        ReadersWriterLock lock;
        ReadGuard reading(lock);
        ReadGuard again(lock);
        // This thread promotes while holding two reads; no other writer came in, so the guard
        // reports an uninterrupted write.
        WriteGuard writing(lock);
        EXPECT_TRUE(writing.Uninterrupted());
    });
}

TEST(ReadersWriterLockTest, TwoReadersPromotingAtOnceBothGetIn) {
    FinishesInTime([] {
        ReadersWriterLock lock;
        std::atomic<int> reading{0};
        std::atomic<int> interrupted{0};
        auto promote = [&] {
            ReadGuard read(lock);
            ++reading;
            // Each thread asks to write while the other still holds its read lock.
            while (reading < 2)
                std::this_thread::yield();  // both hold the read lock now
            WriteGuard write(lock);
            if (!write.Uninterrupted()) ++interrupted;
        };
        std::thread a(promote);
        std::thread b(promote);
        a.join();
        b.join();
        EXPECT_EQ(interrupted, 1);  // the second writer learns that the first came in between
    });
}

TEST(ReadersWriterLockTest, AWriterWaitsForOtherReaders) {
    ReadersWriterLock lock;
    std::atomic<bool> written{false};
    lock.LockRead();
    std::thread writer([&] {
        WriteGuard write(lock);
        written = true;
    });
    // WaitingWriters reaching 1 shows that the writer is blocked inside LockWrite.
    EXPECT_TRUE(testing::Eventually([&] { return lock.WaitingWriters() == 1; }));
    EXPECT_FALSE(written);  // it is blocked in LockWrite, not merely late
    lock.UnlockRead();
    writer.join();
    EXPECT_TRUE(written);
}

TEST(ReadersWriterLockTest, WritersExcludeEveryoneUnderLoad) {
    ReadersWriterLock lock;
    int shared = 0;  // plain on purpose: the thread sanitizer reports any access the lock misses
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if ((i + t) % 3 == 0) {
                    WriteGuard write(lock);
                    ++shared;
                } else if ((i + t) % 3 == 1) {
                    ReadGuard read(lock);
                    // A write is taken while a read guard is held, so promotion is tested under
                    // contention.
                    WriteGuard promoted(lock);
                    ++shared;
                } else {
                    ReadGuard read(lock);
                    ReadGuard again(lock);
                    EXPECT_GE(shared, 0);
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // The rounds where (i + t) % 3 is 0 or 1 write; across 6 threads each value of t mod 3 appears
    // twice, so 2 × 2000 rounds read and 12000 − 4000 = 8000 write.
    EXPECT_EQ(shared, 6 * 2000 * 2 / 3);
}

}  // namespace
}  // namespace webrill::platform
