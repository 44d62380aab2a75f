#include "Filters/FilterObject.h"

#include <gtest/gtest.h>

#include "Core/AppContext.h"

namespace kelrender {
namespace {

class CountingFilter : public FilterObject {
public:
    const std::string& GetClassName() const override { return name_; }
    const std::string& GetShortName() const override { return name_; }
    void Render(const glm::vec4&, const std::vector<Oryol::Id>&) override {}
    void Draw(const glm::vec4&) override {}
    void SetInputTexture(Oryol::Id) override {}
    void SetInputTextures(const std::vector<Oryol::Id>&) override {}
    void Setup() override { ++setups; }
    void ApplyUniforms() override {}
    Oryol::ShaderSetup GetShaderSetup() override { return Oryol::ShaderSetup(); }
    int setups = 0;

private:
    std::string name_ = "Counting";
};

TEST(FilterObject, BindsToAContextOnceAndAgainToAnother) {
    Oryol::AppContext first, second;
    CountingFilter filter;
    EXPECT_FALSE(filter.IsReady());
    EXPECT_EQ(nullptr, filter.GetAppContext());
    EXPECT_EQ(1, filter.GetPassCount());
    filter.SetAppContext(&first);
    filter.SetAppContext(&first);
    EXPECT_TRUE(filter.IsReady());
    EXPECT_EQ(&first, filter.GetAppContext());
    EXPECT_EQ(1, filter.setups);
    filter.SetAppContext(&second);
    EXPECT_EQ(&second, filter.GetAppContext());
    EXPECT_EQ(2, filter.setups);
}

}  // namespace
}  // namespace kelrender
