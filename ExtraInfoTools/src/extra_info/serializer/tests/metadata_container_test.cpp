#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "extra_info/serializer/cpp_pb_serializer.h"
#include "extra_info/serializer/metadata_container.h"
#include "metadata_test_util.h"

namespace extra_info {
namespace {

using vel_testing::ByteString;

TEST(MetadataValueTest, StoresEachTypeLittleEndianAtItsWidth) {
    EXPECT_EQ(MetadataValue(int32_t{0x01020304}).ToString(), ByteString({4, 3, 2, 1}));
    EXPECT_EQ(MetadataValue(uint64_t{0x0102030405060708}).ToString(), ByteString({8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(MetadataValue(int64_t{-2}).ToString(), ByteString({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(MetadataValue(1.0).ToString(), ByteString({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(MetadataValue(true).ToString(), ByteString({1}));
    EXPECT_EQ(MetadataValue(false).ToString(), ByteString({0}));
    EXPECT_EQ(MetadataValue(std::string("ab\0c", 4)).ToString(), std::string("ab\0c", 4));
    EXPECT_EQ(MetadataValue("text").ToString(), "text");  // a literal is text, not a bool
    EXPECT_TRUE(MetadataValue(std::string()).Empty());
    EXPECT_EQ(MetadataValue(std::string()).Data(), nullptr);
}

TEST(MetadataValueTest, AsCopiesTheFirstBytesIntoAZeroedValue) {
    const MetadataValue eight(int64_t{0x1122334455667788});
    EXPECT_EQ(eight.As<int32_t>(), 0x55667788);
    const MetadataValue four(int32_t{-1});
    EXPECT_EQ(four.As<int64_t>(), int64_t{0xFFFFFFFF});  // zero-extended, not sign-extended
    EXPECT_EQ(MetadataValue().As<double>(), 0.0);
    EXPECT_EQ(MetadataValue().ToString(), "");
    EXPECT_EQ(MetadataValue(ByteString({0x34, 0x12}).data(), 2).As<uint32_t>(), 0x1234u);
}

TEST(MetadataValueTest, BufferConstructorCopiesOrAdopts) {
    const char bytes[] = {1, 2, 3};
    MetadataValue copied(bytes, 3);
    EXPECT_NE(static_cast<const void*>(copied.Data()), static_cast<const void*>(bytes));
    EXPECT_EQ(copied.ToString(), ByteString({1, 2, 3}));

    void* owned = std::malloc(3);
    std::memcpy(owned, bytes, 3);
    MetadataValue adopted(owned, 3, true);
    EXPECT_EQ(static_cast<const void*>(adopted.Data()), owned);

    MetadataValue none(bytes, 0);
    EXPECT_EQ(none.Data(), nullptr);
    MetadataValue copy_of_none(none);
    EXPECT_EQ(copy_of_none.Data(), nullptr);
    EXPECT_EQ(copy_of_none.Size(), 0u);
}

TEST(MetadataValueTest, CopiesAreIndependentAndSelfAssignmentIsSafe) {
    MetadataValue a("first");
    MetadataValue b(a);
    EXPECT_NE(a.Data(), b.Data());
    b = MetadataValue("second value");
    EXPECT_EQ(a.ToString(), "first");
    EXPECT_EQ(b.ToString(), "second value");
    const MetadataValue& alias = a;
    a = alias;
    EXPECT_EQ(a.ToString(), "first");
    MetadataValue moved(std::move(b));
    EXPECT_EQ(moved.ToString(), "second value");
}

TEST(MetadataContainerTest, HasGetSetErase) {
    MetadataContainer c(nullptr);
    EXPECT_FALSE(c.Has("offset"));
    EXPECT_THROW(c.Get("offset"), std::out_of_range);
    try {
        c.Get("offset");
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
    c.Set("offset", MetadataValue("a"));
    c.Set("offset", MetadataValue("bb"));
    EXPECT_EQ(c.Get("offset").ToString(), "bb");
    c.Erase("unknown");
    EXPECT_EQ(c.Values().size(), 1u);
    c.Erase("offset");
    EXPECT_FALSE(c.Has("offset"));
}

TEST(MetadataContainerTest, WithoutSerializerNeitherDirectionSucceeds) {
    MetadataContainer c(nullptr);
    c.Set("serial_number", MetadataValue("X"));
    std::string payload = "old";
    EXPECT_FALSE(c.Serialize(&payload));
    EXPECT_EQ(payload, "");
    EXPECT_FALSE(c.Deserialize("anything"));
    EXPECT_EQ(c.Values().size(), 1u);
}

TEST(MetadataContainerTest, SecondDeserializeKeepsKeysTheSecondPayloadLacks) {
    auto pb = std::make_shared<CppPbSerializer>();
    MetadataContainer writer(pb);
    writer.Set("serial_number", MetadataValue("SN1"));
    writer.Set("offset", MetadataValue("1_2"));
    std::string first;
    ASSERT_TRUE(writer.Serialize(&first));

    MetadataContainer other(pb);
    other.Set("camera_type", MetadataValue("cam"));
    std::string second;
    ASSERT_TRUE(other.Serialize(&second));

    MetadataContainer c(pb);
    ASSERT_TRUE(c.Deserialize(first));
    ASSERT_TRUE(c.Deserialize(second));
    EXPECT_EQ(c.Get("serial_number").ToString(), "SN1");
    EXPECT_EQ(c.Get("camera_type").ToString(), "cam");
    EXPECT_FALSE(c.Deserialize("\xFF\xFF"));
    EXPECT_EQ(c.Get("serial_number").ToString(), "SN1");
}

TEST(MetadataContainerTest, MapConstructorCopiesTheMap) {
    MetadataMap values;
    values["ip"] = MetadataValue("1.2.3.4");
    MetadataContainer c(values, nullptr);
    values["ip"] = MetadataValue("changed");
    EXPECT_EQ(c.Get("ip").ToString(), "1.2.3.4");
}

}  // namespace
}  // namespace extra_info
