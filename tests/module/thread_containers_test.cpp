/*
 * Tests the locked containers: an object list that may own, and then delete, what it holds, and a
 * string list that splits text into lines and can keep, skip or refuse repeats. Counted adds one
 * to a caller's counter when it is destroyed, so the tests count releases exactly. The lock test
 * runs under FinishesWithin, so a reader that waits on itself fails the test instead of hanging
 * it.
 */
#include "module/thread_containers.h"

#include "support/finishes_in_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace webrill::module {
namespace {

struct Counted {
    explicit Counted(int& released) : released_(released) {}
    ~Counted() { ++released_; }
    int& released_;
};

// One thread holds the read lock and then takes the write lock; the promotion must not wait for
// that thread's own reader.
TEST(ThreadObjectListTest, AReaderCanRemoveUnderTheWriteLockWithoutWaitingOnItself) {
    EXPECT_TRUE(testing::FinishesWithin(std::chrono::seconds(10), [] {
        int released = 0;
        TThreadObjectList<Counted> list(true);
        list.Add(new Counted(released));
        list.Add(new Counted(released));
        {
            auto reading = list.LockList();
            Counted* first = (*reading)[0];
            auto writing = list.LockListForWrite();
            // Remove on an owning list deletes the object, and the counter sees it.
            writing->Remove(first);
        }
        EXPECT_EQ(released, 1);
        EXPECT_EQ(list.Count(), 1u);
    }));
}

TEST(ThreadObjectListTest, OwnershipDecidesWhetherLostObjectsAreReleased) {
    int released = 0;
    {
        TThreadObjectList<Counted> owning(true);
        owning.Add(new Counted(released));
        owning.Add(new Counted(released));
        owning.Clear();
        EXPECT_EQ(released, 2);
        owning.Add(new Counted(released));
    }
    // Ownership also covers whatever is still in the list when the list is destroyed.
    EXPECT_EQ(released, 3);  // released with the list

    Counted kept(released);
    {
        TThreadObjectList<Counted> borrowing(false);
        borrowing.Add(&kept);
        borrowing.LockListForWrite()->Extract(0);
        borrowing.Add(&kept);
    }
    EXPECT_EQ(released, 3);
}

TEST(ThreadStringListTest, SetTextReplacesEverythingQueuedBefore) {
    TThreadStringList lines;
    lines.Add("old 1");
    lines.Add("old 2");
    lines.SetText("one\r\ntwo\nthree");
    EXPECT_EQ(*lines.LockList(), (std::vector<std::string>{"one", "two", "three"}));
    // An empty text leaves no lines, not one empty line.
    lines.SetText("");
    EXPECT_TRUE(lines.LockList()->empty());
}

TEST(ThreadStringListTest, SplitLinesKeepsEmptyLinesBetweenBreaks) {
    // Both "\r\n" and a lone "\r" end a line, and a trailing break adds no empty last line.
    EXPECT_EQ(TThreadStringList::SplitLines("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(TThreadStringList::SplitLines("a\rb"), (std::vector<std::string>{"a", "b"}));
}

TEST(ThreadStringListTest, DuplicatesAreAcceptedIgnoredOrRefused) {
    TThreadStringList lines;
    lines.Add("x");
    lines.Add("x");
    lines.SetDuplicates(TDuplicates::Ignore);
    lines.Add("x");
    EXPECT_EQ(lines.LockList()->size(), 2u);
    lines.SetDuplicates(TDuplicates::Error);
    // In Error mode a repeat throws std::invalid_argument instead of being added.
    EXPECT_THROW(lines.Add("x"), std::invalid_argument);
}

}  // namespace
}  // namespace webrill::module
