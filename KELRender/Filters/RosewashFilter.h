// The rose-wash look: a colour table of the asset folder applied at full intensity.
#pragma once

#include "Filters/LookupFilter.h"

namespace kelrender {

// The rose-wash look: its lookup filter at full intensity with the table "lookup_rose_wash.png".
class RosewashFilter : public FilterObject {
public:
    RosewashFilter();
    const std::string& GetClassName() const override;
    const std::string& GetShortName() const override;
    void SetInputTexture(const Oryol::Id& texture) override { lookup_.SetInputTexture(texture); }
    void SetInputTextures(const std::vector<Oryol::Id>& textures) override { lookup_.SetInputTextures(textures); }
    void Draw(const glm::vec4& viewport) override { lookup_.Draw(viewport); }
    // Binds the lookup filter to this filter's context; no pipeline of its own.
    void Setup() override { lookup_.SetAppContext(GetAppContext()); }
    Oryol::ShaderSetup GetShaderSetup() override { return Oryol::ShaderSetup(); }

private:
    LookupFilter lookup_;
};

}  // namespace kelrender
