/*
 * Checks the reference-counted String and the interned StringAtom, on one thread and across
 * several. Copies of a String share one block and its count, while an empty String has no block
 * and a count of 0. Atoms of equal text made on one thread share a header in that thread's
 * stringAtomTable, and an atom copied on another thread gets a header from the table there. Death
 * tests match the text of the failed assertion on stderr.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "Core/String/String.h"
#include "Core/String/StringAtom.h"
#include "Core/String/stringAtomTable.h"
#include "TestUtil.h"

using namespace Oryol;
using OryolTest::AssertRegex;
using OryolTest::reportToStderr;

TEST(StringTest, EmptyStringsAllocateNothing) {
    // A default, a null and an empty source all have to end in the same blockless state.
    for (const String& s : {String(), String(nullptr), String("")}) {
        EXPECT_STREQ(s.AsCStr(), "");
        EXPECT_EQ(s.Length(), 0);
        EXPECT_EQ(s.RefCount(), 0);
        EXPECT_TRUE(s.Empty());
        EXPECT_FALSE(s.IsValid());
        // Front and Back give 0 on an empty string instead of asserting.
        EXPECT_EQ(s.Front(), 0);
        EXPECT_EQ(s.Back(), 0);
    }
    EXPECT_TRUE(String() == String(""));
    EXPECT_FALSE(String() == String("a"));
    EXPECT_TRUE(String("a") != String());
}

TEST(StringTest, CopiesShareOneBlock) {
    String a("hello");
    {
        String b(a);
        EXPECT_EQ(a.RefCount(), 2);
        EXPECT_EQ(b.RefCount(), 2);
        // This compares the two pointers, not the text: both strings read the same memory.
        EXPECT_EQ(a.AsCStr(), b.AsCStr());
        String c;
        c = b;
        EXPECT_EQ(a.RefCount(), 3);
        // Self-assignment must neither add a reference nor release the block it is about to keep.
        c = c;
        EXPECT_EQ(a.RefCount(), 3);
    }
    EXPECT_EQ(a.RefCount(), 1);
    // The block changes hands without a new reference, and the source is left empty.
    String moved(std::move(a));
    EXPECT_EQ(moved.RefCount(), 1);
    EXPECT_TRUE(a.Empty());
    EXPECT_EQ(moved, "hello");
    EXPECT_EQ(moved.Front(), 'h');
    EXPECT_EQ(moved.Back(), 'o');
}

TEST(StringTest, Substrings) {
    // An end index of -1 means up to the end of the text.
    EXPECT_EQ(String("abc", 1, -1), "bc");
    EXPECT_EQ(String("abcdef", 2, 4), "cd");
    String s("abc");
    EXPECT_EQ(String(s, 0, 2), "ab");
    EXPECT_EQ(String(s, 1, -1), "bc");
    String t("xyz");
    t.Assign(s, 2, 3);
    EXPECT_EQ(t, "c");
    // assigning a piece of its own text
    t = "self-reference";
    // The source lies in the block that the assignment replaces, so the old block has to stay
    // alive until its characters are copied. Index 5 skips "self-".
    t.Assign(t.AsCStr(), 5, -1);
    EXPECT_EQ(t, "reference");
    // The same hazard with the String itself as source: characters 2 and 3 of "reference" are
    // "fe".
    t.Assign(t, 2, 4);
    EXPECT_EQ(t, "fe");
    // a run starting with a zero byte is empty
    const char zeroFirst[] = {0, 'a', 'b', 0};
    EXPECT_TRUE(String(zeroFirst, 0, 3).Empty());
}

TEST(StringTest, SubstringAssertions) {
    String s("abc");
    struct Case {
        std::function<void()> f;
        const char* cond;
    };
    // An empty range such as 2 to 2 is an error here, not an empty string. Null is refused by the
    // range constructor and by the comparisons, although the plain constructor takes it as empty.
    const std::vector<Case> cases = {
        {[] { String("abc", 2, 2); }, "startIndex < endIndex"},
        {[&] { String(s, 0, 10); }, "endIndex <= rhs.Length()"},
        {[&] { String(s, -1, 2); }, "(startIndex >= 0) && (startIndex < endIndex)"},
        {[] { String(nullptr, 0, 1); }, "nullptr != ptr"},
        {[&] { (void) (s == (const char*) nullptr); }, "0 != s1"},
        {[&] { (void) ((const char*) nullptr < s); }, "0 != s0"},
    };
    for (const Case& c : cases) {
        EXPECT_DEATH(
            {
                reportToStderr();
                c.f();
            },
            AssertRegex(c.cond))
            << c.cond;
    }
}

TEST(StringTest, Comparisons) {
    String a("abc"), b("abd"), hi("\xc3\xa9"), letters("z");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a <= a);
    EXPECT_TRUE(a >= String("abc"));
    EXPECT_FALSE(a < a);
    // Compared as signed characters, 0xc3 would be negative and sort before 'z'.
    EXPECT_TRUE(letters < hi); // bytes above 127 sort after ASCII
    EXPECT_TRUE("abc" == a);
    EXPECT_TRUE(a != "ab");
    // A text that is a prefix of another sorts before it.
    EXPECT_TRUE(String("ab") < "abc");
    EXPECT_TRUE("b" > a);
    EXPECT_TRUE(String() < "a");
    StringAtom atom("abc");
    EXPECT_TRUE(a == atom);
    EXPECT_TRUE(atom == a);
    EXPECT_TRUE(b > atom);
    // An empty String and an invalid atom count as equal, though neither has any text to compare.
    EXPECT_TRUE(String() == StringAtom());
    EXPECT_TRUE(StringAtom() < a);
}

TEST(StringTest, CopiesAcrossThreads) {
    String shared("shared between threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) {
        threads.emplace_back([shared] {
            for (int i = 0; i < 20000; i++) {
                String copy(shared);
                String other;
                other = copy;
                // The text has 22 characters; a block freed too early could show up here as a
                // wrong length.
                ASSERT_EQ(other.Length(), 22);
            }
        });
    }
    for (auto& t : threads) t.join();
    // Each thread's captured copy is gone after the join, so any count other than 1 means an
    // increment or decrement was lost.
    EXPECT_EQ(shared.RefCount(), 1);
}

TEST(StringAtomTest, InterningOnOneThread) {
    StringAtom a("texture0");
    StringAtom b(String("texture0"));
    StringAtom c("texture1");
    // Equal headers prove that the second atom found the entry of the first instead of storing the
    // text again.
    EXPECT_EQ(a.GetHeader(), b.GetHeader());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_STREQ(a.AsCStr(), "texture0");
    EXPECT_EQ(a.Length(), 8);
    EXPECT_EQ(a.AsString(), "texture0");
    EXPECT_EQ(String("texture0").AsStringAtom().GetHeader(), a.GetHeader());
    EXPECT_TRUE(a == "texture0");
    // Null equals no valid atom, but it does equal an invalid one.
    EXPECT_FALSE(a == (const char*) nullptr);
    EXPECT_TRUE(a < c);
}

TEST(StringAtomTest, InvalidAtom) {
    StringAtom invalid;
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_TRUE(invalid == "");
    EXPECT_TRUE(invalid == (const char*) nullptr);
    EXPECT_TRUE(invalid.AsString().Empty());
    // Empty or null text gives an invalid atom, so every "no text" case ends in the same state.
    EXPECT_FALSE(StringAtom("").IsValid());
    EXPECT_FALSE(StringAtom((const char*) nullptr).IsValid());
    EXPECT_FALSE(invalid == StringAtom("x"));
    EXPECT_TRUE(invalid == StringAtom());
}

TEST(StringAtomTest, AtomsAcrossThreads) {
    StringAtom mine("position");
    const stringAtomBuffer::Header* otherHeader = nullptr;
    const stringAtomBuffer::Header* copiedHeader = nullptr;
    const stringAtomTable* otherTable = nullptr;
    bool equalOnOther = false;
    std::thread t([&] {
        StringAtom theirs("position");
        otherHeader = theirs.GetHeader();
        // Copying on this thread looks the text up in this thread's table, so the copy shares its
        // header with theirs and not with mine.
        StringAtom copied(mine);
        copiedHeader = copied.GetHeader();
        otherTable = stringAtomTable::ThreadLocal();
        equalOnOther = (copied == theirs) && (copied.GetHeader() == theirs.GetHeader());
    });
    // The captured results may be read only after the join, which orders the other thread's writes
    // before them.
    t.join();
    EXPECT_NE(mine.GetHeader(), otherHeader);
    EXPECT_EQ(otherHeader->table, otherTable);
    EXPECT_EQ(copiedHeader->table, otherTable);
    EXPECT_TRUE(equalOnOther);
    // different tables: equality compares texts (headers stay readable)
    StringAtom fromOther;
    // The atom is made and assigned on the other thread, so it keeps a header of that thread's
    // table and still has to work here once the thread has ended.
    std::thread t2([&] { fromOther = StringAtom("position"); });
    t2.join();
    EXPECT_NE(fromOther.GetHeader()->table, mine.GetHeader()->table);
    EXPECT_TRUE(fromOther == mine);
    EXPECT_FALSE(fromOther == StringAtom("positio"));
}

TEST(StringAtomTest, ThreadsOneAfterAnotherShareOneTableAndOldAtomsStayGood) {
    // A program that starts a thread per task must not keep a table per thread it ever ran.
    StringAtom fromEnded;
    const stringAtomTable* endedTable = nullptr;
    std::thread first([&] {
        fromEnded = StringAtom("kept after the thread ends");
        endedTable = stringAtomTable::ThreadLocal();
    });
    // Joining before the next thread starts leaves the ended thread's table free to be taken over.
    first.join();
    for (int round = 0; round < 20; round++) {
        const stringAtomTable* table = nullptr;
        const stringAtomBuffer::Header* again = nullptr;
        std::thread next([&] {
            table = stringAtomTable::ThreadLocal();
            // The table is handed on with its contents: the same text must give the header that
            // the first thread created.
            again = StringAtom("kept after the thread ends").GetHeader();
            // Each round adds a new text, so the old entry has to survive a table that keeps
            // growing.
            StringAtom(("round " + std::to_string(round)).c_str());
        });
        next.join();
        EXPECT_EQ(table, endedTable) << round;
        EXPECT_EQ(again, fromEnded.GetHeader()) << round;
    }
    EXPECT_STREQ(fromEnded.AsCStr(), "kept after the thread ends");
    // The right-hand atom is made on the main thread, so this compares across two tables.
    EXPECT_TRUE(fromEnded == StringAtom("kept after the thread ends"));
}

TEST(StringAtomTest, ManyThreadsInternConcurrently) {
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 6; t++) {
        threads.emplace_back([&] {
            std::vector<StringAtom> atoms;
            for (int i = 0; i < 3000; i++) {
                // Thousands of different names make each table grow while the other threads are
                // filling theirs.
                atoms.emplace_back(("name" + std::to_string(i)).c_str());
            }
            for (int i = 0; i < 3000; i++) {
                StringAtom again(("name" + std::to_string(i)).c_str());
                // Headers must stay put as the table grows, so a second lookup has to return the
                // first one. The threads share this counter, hence the atomic.
                if (again.GetHeader() != atoms[i].GetHeader()) mismatches++;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(mismatches, 0);
}

TEST(StringAtomTest, LongestText) {
    // 16358 characters is the longest text that fits; with one more, the required size is no
    // longer below the chunk size and the assertion fires.
    const std::string ok(16358, 'x');
    StringAtom a(ok.c_str());
    EXPECT_EQ(a.Length(), 16358);
    EXPECT_EQ(a, StringAtom(ok.c_str()));
    const std::string tooLong(16359, 'y');
    EXPECT_DEATH(
        {
            reportToStderr();
            StringAtom b(tooLong.c_str());
        },
        AssertRegex("requiredSize < this->chunkSize"));
}

TEST(StringAtomTest, HashTakesHighBytesAsNegative) {
    // one-at-a-time hash of the single byte 0xFF taken as -1
    uint32_t h = 0;
    // Sign extension adds 0xFFFFFFFF here where an unsigned byte would add 255, so the hash
    // depends on this choice for bytes above 127.
    h += uint32_t(-1);
    h += (h << 10);
    h ^= (h >> 6);
    // The last three steps run once after the final byte, not per byte.
    h += (h << 3);
    h ^= (h >> 11);
    h += (h << 15);
    EXPECT_EQ(StringAtom::HashForString("\xff"), int32_t(h));
    // With no bytes the hash stays 0, and the final shifts and xors leave 0 unchanged.
    EXPECT_EQ(StringAtom::HashForString(""), 0);
    StringAtom high("\xff\x80");
    EXPECT_EQ(high.GetHeader()->hash, StringAtom::HashForString("\xff\x80"));
}
