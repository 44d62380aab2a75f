/*
 * Runs small probe functions whose checks fail in death-test children and matches the children's
 * stderr against the expected text, down to line and function name. A child's write to g_checkLine
 * never reaches the parent, so the patterns use line constants, which the first test compares with
 * what passing probes recorded. A line added above a check shifts its number, and the constant
 * must follow. The last two tests cover name trimming and single evaluation of operands.
 */
#include <gtest/gtest.h>

#include <string>

#include "LogTestUtil.h"
#include "llog/llog.h"

using vel_testing::Literal;

namespace probe {

int g_checkLine = 0;

void StreamCheckAlwaysFails() {
    g_checkLine = __LINE__ + 1;
    LLOG_CHECK(false) << "site message " << 7;
}

void StreamCheck(int value) {
    g_checkLine = __LINE__ + 1;
    LLOG_CHECK(value > 3);
}

void Eq(int a, int b) {
    g_checkLine = __LINE__ + 1;
    CHECK_EQ(a, b + 0);
}

void NeNull(const int* pointer) {
    g_checkLine = __LINE__ + 1;
    CHECK_NE(pointer, nullptr);
}

struct Box {
    void Op(int threads) {
        g_checkLine = __LINE__ + 1;
        CHECK_OP(threads, 0, >);
    }
};

void Msg(bool ok) {
    g_checkLine = __LINE__ + 1;
    CHECK_MSG(ok, "bad state");
}

}  // namespace probe

namespace {

class CheckDeathTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    static std::string Line(int line) { return std::to_string(line); }
};

// Lines of the checks in the probes above; the first test keeps them in step with the file.
constexpr int kStreamFalseLine = 16;
constexpr int kStreamCondLine = 21;
constexpr int kEqLine = 26;
constexpr int kNeLine = 31;
constexpr int kOpLine = 37;
constexpr int kMsgLine = 43;

// StreamCheckAlwaysFails has no passing input and cannot run here, so kStreamFalseLine is tested
// only by the pattern in StreamCheckLine.
TEST_F(CheckDeathTest, ProbeLinesAreWhereTheTestsExpectThem) {
    probe::StreamCheck(5);
    EXPECT_EQ(probe::g_checkLine, kStreamCondLine);
    probe::Eq(2, 2);
    EXPECT_EQ(probe::g_checkLine, kEqLine);
    int x = 0;
    probe::NeNull(&x);
    EXPECT_EQ(probe::g_checkLine, kNeLine);
    probe::Box().Op(1);
    EXPECT_EQ(probe::g_checkLine, kOpLine);
    probe::Msg(true);
    EXPECT_EQ(probe::g_checkLine, kMsgLine);
}

TEST_F(CheckDeathTest, StreamCheckLine) {
    // A death pattern may match anywhere in stderr, so it can start at the level. PrefixPattern
    // would not fit: it holds the parent's pid, not the child's.
    EXPECT_DEATH(probe::StreamCheckAlwaysFails(),
                 " E CheckTest\\.cpp:" + Line(kStreamFalseLine) + ":  " +
                     Literal("[Check failed (false) CheckTest.cpp:" + Line(kStreamFalseLine) + "]site message 7") +
                     "\n");
    EXPECT_DEATH(probe::StreamCheck(1),
                 Literal("[Check failed (value > 3) CheckTest.cpp:" + Line(kStreamCondLine) + "]") + "\n");
}

// The operands appear as source text, then as values: Eq(1, 2) reports "b + 0" and <1, 2>. The
// layout of the place differs per macro: CHECK_EQ puts the function before the line, CHECK_NE the
// line before the function.
TEST_F(CheckDeathTest, PrintfCheckLines) {
    EXPECT_DEATH(
        probe::Eq(1, 2),
        " E vel:  " + Literal("CHECK_EQ(a, b + 0) failed<1, 2>(CheckTest.cpp:probe::Eq:" + Line(kEqLine) + ")") + "\n");
    EXPECT_DEATH(probe::NeNull(nullptr), " E vel:  " +
                                             Literal("CHECK_NE(pointer, nullptr) failed<null, null>(CheckTest.cpp:" +
                                                     Line(kNeLine) + ":probe::NeNull)") +
                                             "\n");
    EXPECT_DEATH(
        probe::Box().Op(0),
        " E vel:  " +
            Literal("CHECK_OP(threads, 0, >) failed<0, 0>(CheckTest.cpp:" + Line(kOpLine) + " probe::Box::Op)") + "\n");
    EXPECT_DEATH(
        probe::Msg(false),
        " E vel:  " + Literal("CHECK_MSG(ok) failed: bad state.(CheckTest.cpp:" + Line(kMsgLine) + " probe::Msg)") +
            "\n");
}

// In the third case the return type holds a space of its own, so cutting at the first space would
// leave "int> ns::g".
TEST(QualifiedFunctionTest, DropsReturnTypeAndParameters) {
    using llog::internal::QualifiedFunction;
    EXPECT_EQ(QualifiedFunction("void ns::A::f(int)"), "ns::A::f");
    EXPECT_EQ(QualifiedFunction("ns::A::A()"), "ns::A::A");
    EXPECT_EQ(QualifiedFunction("std::map<int, int> ns::g(T) [with T = int]"), "ns::g");
    EXPECT_EQ(QualifiedFunction("int main()"), "main");
}

TEST(CheckPassTest, PassingChecksEvaluateOperandsOnce) {
    int calls = 0;
    auto next = [&calls] { return ++calls; };
    CHECK_EQ(next(), 1);
    CHECK_NE(next(), 0);
    // The counter must reach exactly 3 here, so an operand read twice by either check above makes
    // this one fail.
    CHECK_OP(next(), 3, ==);
    CHECK_MSG(next() == 4, "unused");
    LLOG_CHECK(next() == 5) << "unused";
    EXPECT_EQ(calls, 5);
}

}  // namespace
