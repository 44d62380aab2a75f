#include "Filters/FilterObjectFactory.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kelrender {
namespace {

// A filter that answers the names it was made with.
class NamedFilter : public FilterObject {
public:
    NamedFilter(std::string className, std::string shortName)
        : className_(std::move(className)), shortName_(std::move(shortName)) {}
    const std::string& GetClassName() const override { return className_; }
    const std::string& GetShortName() const override { return shortName_; }
    void SetInputTexture(const Oryol::Id&) override {}
    Oryol::ShaderSetup GetShaderSetup() override { return Oryol::ShaderSetup(); }

private:
    std::string className_;
    std::string shortName_;
};

int zuluCreates = 0;
bool throwOnCreate = false;

// Registered against the key order, to show that the key list keeps registration order.
class ZuluFilterFactory : public FilterObjectFactory {
public:
    ZuluFilterFactory() : FilterObjectFactory("ZuluFilter") {}
    std::shared_ptr<FilterObject> Create() override {
        ++zuluCreates;
        return std::make_shared<NamedFilter>("ZuluFilter", "Zu");
    }
};

// Key and class name differ, as they may in the real table.
class AlphaFilterFactory : public FilterObjectFactory {
public:
    AlphaFilterFactory() : FilterObjectFactory("AlphaFilter") {}
    std::shared_ptr<FilterObject> Create() override {
        if (throwOnCreate) throw std::runtime_error("no filter");
        return std::make_shared<NamedFilter>("AlfaFilter", "Alfa");
    }
};

class MikeFilterFactory : public FilterObjectFactory {
public:
    MikeFilterFactory() : FilterObjectFactory("MikeFilter") {}
    std::shared_ptr<FilterObject> Create() override { return std::make_shared<NamedFilter>("MikeFilter", "Mike"); }
};

// One object each, defined here in the order the key list must show.
ZuluFilterFactory zuluFactory;
AlphaFilterFactory alphaFactory;
MikeFilterFactory mikeFactory;

TEST(FilterObjectFactory, KeysKeepRegistrationOrderAndFindMakesNewFilters) {
    // The built-in filters register too, from another file: only the order of these three is fixed.
    std::vector<std::string> ours;
    for (const std::string& key : FilterObjectFactory::GetNames()) {
        if (key == "ZuluFilter" || key == "AlphaFilter" || key == "MikeFilter") ours.push_back(key);
    }
    EXPECT_EQ((std::vector<std::string>{"ZuluFilter", "AlphaFilter", "MikeFilter"}), ours);
    const std::shared_ptr<FilterObject> alpha = FilterObjectFactory::Find("AlphaFilter");
    ASSERT_NE(nullptr, alpha);
    EXPECT_EQ("AlfaFilter", alpha->GetClassName());
    EXPECT_FALSE(alpha->IsReady());
    EXPECT_NE(alpha, FilterObjectFactory::Find("AlphaFilter"));
    for (const char* unknown : {"AlfaFilter", "Alfa", "", "alphafilter"}) {
        EXPECT_EQ(nullptr, FilterObjectFactory::Find(unknown)) << unknown;
    }
}

// The short-name index is built on the first query, once; a build that throws is retried.
TEST(FilterObjectFactory, ShortNameIndexIsBuiltOnceAndAgainAfterAThrow) {
    throwOnCreate = true;
    EXPECT_THROW(FilterObjectFactory::Create("Mike"), std::runtime_error);
    throwOnCreate = false;
    const int before = zuluCreates;
    const std::shared_ptr<FilterObject> mike = FilterObjectFactory::Create("Mike");
    ASSERT_NE(nullptr, mike);
    EXPECT_EQ("MikeFilter", mike->GetClassName());
    EXPECT_EQ(before + 1, zuluCreates);  // the build's one probe

    ASSERT_NE(nullptr, FilterObjectFactory::Create("Alfa"));
    EXPECT_EQ("AlfaFilter", FilterObjectFactory::Create("Alfa")->GetClassName());
    EXPECT_NE(nullptr, FilterObjectFactory::Create("Zu"));
    EXPECT_EQ(before + 2, zuluCreates);  // the index was not built again
    for (const char* unknown : {"AlphaFilter", "Alpha", "", "mike"}) {
        EXPECT_EQ(nullptr, FilterObjectFactory::Create(unknown)) << unknown;
    }
}

}  // namespace
}  // namespace kelrender
