// The fixed photographic looks: each draws its input once through one program, with its look-up
// and overlay images from the filter asset folder bound as further textures (slots 1, 2, ...).
// A look has no settings. The images are made under the filter's label with its other resources.
#pragma once

#include <string>
#include <vector>

#include "Filters/FilterObject.h"

namespace kelrender {

// One look of the catalogue: names, images in slot order and program.
struct LookDescription {
    std::string className;
    std::string shortName;
    std::vector<std::string> images;
    Oryol::ShaderSetup (*program)();
};

class LookFilter : public FilterObject {
public:
    const std::string& GetClassName() const override { return look_.className; }
    const std::string& GetShortName() const override { return look_.shortName; }
    // Fragment slot 0.
    void SetInputTexture(const Oryol::Id& texture) override { drawState_.FSTexture[0] = texture; }
    // Loads the images into slots 1, 2, ..., then builds quad and pipeline.
    void Setup() override;
    Oryol::ShaderSetup GetShaderSetup() override { return look_.program(); }

protected:
    explicit LookFilter(const LookDescription& look) : look_(look) {}

private:
    const LookDescription& look_;
};

#define KELRENDER_LOOK_FILTER(Class) \
    class Class : public LookFilter { \
    public: \
        Class(); \
    }

KELRENDER_LOOK_FILTER(AmaroFilter);
KELRENDER_LOOK_FILTER(BrannanFilter);
KELRENDER_LOOK_FILTER(EarlybirdFilter);
KELRENDER_LOOK_FILTER(F1977Filter);
KELRENDER_LOOK_FILTER(HefeFilter);
KELRENDER_LOOK_FILTER(HudsonFilter);
KELRENDER_LOOK_FILTER(InkwellFilter);
KELRENDER_LOOK_FILTER(LomoFilter);
KELRENDER_LOOK_FILTER(FrostlineFilter);
KELRENDER_LOOK_FILTER(NashvilleFilter);
KELRENDER_LOOK_FILTER(RiseFilter);
KELRENDER_LOOK_FILTER(SierraFilter);
KELRENDER_LOOK_FILTER(SutroFilter);
KELRENDER_LOOK_FILTER(ToasterFilter);
KELRENDER_LOOK_FILTER(ValenciaFilter);
KELRENDER_LOOK_FILTER(WaldenFilter);
KELRENDER_LOOK_FILTER(XproIIFilter);
// Also the first pass of the sketch and Sobel edge filters.
KELRENDER_LOOK_FILTER(GrayScaleFilter);
KELRENDER_LOOK_FILTER(BeautifyLevel1Filter);
KELRENDER_LOOK_FILTER(BeautifyLevel2Filter);
KELRENDER_LOOK_FILTER(BeautifyLevel3Filter);
KELRENDER_LOOK_FILTER(BeautifyLevel4Filter);
KELRENDER_LOOK_FILTER(BeautifyLevel5Filter);

#undef KELRENDER_LOOK_FILTER

}  // namespace kelrender
