/*
 * Exercises knife::Stream as a bounded hand-over from a producer callback to the test body as
 * consumer. Put hands elements in and reports refusal, Peek and Next wait for an element, and both
 * return false once the producer has ended. The cases cover order and capacity, an empty producer,
 * destruction while the producer still has work, two chained streams, and a Put after the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "knife/Stream.h"

namespace {

TEST(StreamTest, ProducerFeedsTheConsumerUntilItEnds) {
    constexpr size_t kCapacity = 3;
    std::atomic<int> requested{0};
    std::atomic<bool> tooFarAhead{false};
    knife::Stream<int> stream(kCapacity, [&](knife::Stream<int>* s) {
        // With nothing requested yet, reaching i = 3 gives 4 > 3 and sets the flag.
        for (int i = 0; i < 20; ++i) {
            // Item i is appended only while at most kCapacity items are in the list.
            if (i + 1 > static_cast<int>(kCapacity) + requested.load()) tooFarAhead = true;
            if (!s->Put(i)) return;
        }
        s->EndPut();
    });
    for (int i = 0; i < 20; ++i) {
        // Counted before Peek and Next, so a producer released by this removal already sees the
        // higher number. Counting afterwards could raise tooFarAhead for a stream that behaves.
        ++requested;
        int* head = nullptr;
        ASSERT_TRUE(stream.Peek(&head));
        EXPECT_EQ(*head, i);
        int value = -1;
        ASSERT_TRUE(stream.Next(&value));
        EXPECT_EQ(value, i);
    }
    int value = -1;
    EXPECT_FALSE(stream.Next(&value));
    int* head = nullptr;
    EXPECT_FALSE(stream.Peek(&head));
    EXPECT_FALSE(tooFarAhead);
}

TEST(StreamTest, ProducerWithoutElements) {
    // The callback returns without EndPut; its return alone must end the stream, or Next would
    // wait forever.
    knife::Stream<std::string> stream(1, [](knife::Stream<std::string>*) {});
    std::string out = "untouched";
    EXPECT_FALSE(stream.Next(&out));
    EXPECT_EQ(out, "untouched");
}

TEST(StreamTest, DestructionReleasesABlockedProducer) {
    // Declared outside the inner scope because the callback writes it while the stream is being
    // destroyed.
    std::atomic<bool> putRefused{false};
    {
        knife::Stream<int> stream(1, [&](knife::Stream<int>* s) {
            // The loop has no bound, so a refused Put is its one way out; a destructor that did
            // not refuse would hang the test.
            for (int i = 0;; ++i) {
                if (!s->Put(i)) break;
            }
            putRefused = true;
        });
        int value = -1;
        ASSERT_TRUE(stream.Next(&value));
    }
    EXPECT_TRUE(putRefused);
}

TEST(StreamTest, TwoStagePipelineStopsFromTheOutside) {
    // The second stage's producer owns the first stage, as the transition-clip reader does.
    auto makeSecond = [] {
        auto first = std::make_shared<knife::Stream<int>>(3, [](knife::Stream<int>* s) {
            for (int i = 0; i < 1000; ++i) {
                if (!s->Put(i)) return;
            }
            s->EndPut();
        });
        return std::make_unique<knife::Stream<std::string>>(1, [first](knife::Stream<std::string>* s) {
            int value;
            while (first->Next(&value)) {
                if (!s->Put(std::to_string(value * 2))) return;
            }
            // Reached when the first stage has ended, which passes the end on to the consumer.
            s->EndPut();
        });
    };
    auto second = makeSecond();
    std::string out;
    // Taking 10 of 1000 values means reset() has to stop both stages in mid-flow.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(second->Next(&out));
        EXPECT_EQ(out, std::to_string(i * 2));
    }
    second.reset();  // joins both producers

    auto whole = makeSecond();
    int count = 0;
    while (whole->Next(&out)) ++count;
    EXPECT_EQ(count, 1000);
}

TEST(StreamDeathTest, PutAfterTheEndEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is the bracketed text LogLine::CheckFailed writes, with its brackets and
    // parentheses escaped for the regex.
    EXPECT_DEATH(
        {
            knife::Stream<int> stream(2, [](knife::Stream<int>* s) {
                s->Put(1);
                s->EndPut();
                s->Put(2);
            });
            int value;
            stream.Next(&value);
            stream.Next(&value);
        },
        "\\[Check failed \\(!endPut_\\) Stream\\.h:[0-9]+\\]");
}

}  // namespace
