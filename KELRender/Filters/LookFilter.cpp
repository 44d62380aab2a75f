/*
 * Binds each look's images to texture slots and holds the catalogue of looks. One macro line per
 * look defines a constant description and a constructor that hands it to LookFilter. Setup and the
 * getters read everything from that description, so the looks differ in data alone. A new look
 * needs a line here and a declaration in the header.
 */
#include "Filters/LookFilter.h"

#include "Filters/FilterPrograms.h"

namespace kelrender {

void LookFilter::Setup() {
    // Slot 0 belongs to the input picture, so the images start at 1: Brannan's five fill slots 1
    // to 5. A look without images, such as GrayScaleFilter, skips the loop.
    int slot = 1;
    for (const std::string& image : look_.images) {
        drawState_.FSTexture[slot++] = LoadAssetTextureOrPlaceholder(GetAppContext(), image);
    }
    FilterObject::Setup();
}

// The description needs static storage because LookFilter keeps only a reference to it. Whatever
// follows the program becomes the image list, which is empty when nothing does.
#define KELRENDER_LOOK(Class, className, shortName, program, ...) \
    namespace { \
    const LookDescription k##Class{className, shortName, {__VA_ARGS__}, program}; \
    } \
    Class::Class() : LookFilter(k##Class) {}

// List order decides the slot, so swapping two names would feed the program the wrong picture.
// Amaro, Hudson, Rise and Sierra share one program and differ in their images, each with
// overlayMap.png in slot 2 and its own map in slot 3.
KELRENDER_LOOK(AmaroFilter, "AmaroFilter", "Amaro", BOLookupProgram, "blackboard1024.png", "overlayMap.png",
               "amaroMap.png")
KELRENDER_LOOK(BrannanFilter, "BrannanFilter", "Brannan", BrannanProgram, "brannanProcess.png", "brannanBlowout.png",
               "brannanContrast.png", "brannanLuma.png", "brannanScreen.png")
KELRENDER_LOOK(EarlybirdFilter, "EarlybirdFilter", "Earlybird", EarlyBirdProgram, "earlyBirdCurves.png",
               "earlybirdOverlayMap.png", "vignetteMap.png", "earlybirdBlowout.png", "earlybirdMap.png")
KELRENDER_LOOK(F1977Filter, "F1977Filter", "1977", ThreeChannelLookupProgram, "1977map.png")
KELRENDER_LOOK(HefeFilter, "HefeFilter", "Hefe", HefeProgram, "hefeMap.png", "hefeGradientMap.png", "hefeSoftLight.png",
               "hefeMetal.png")
KELRENDER_LOOK(HudsonFilter, "HudsonFilter", "Hudson", BOLookupProgram, "hudsonBackground.png", "overlayMap.png",
               "hudsonMap.png")
KELRENDER_LOOK(InkwellFilter, "InkwellFilter", "Inkwell", InkwellProgram, "inkwellMap.png")
KELRENDER_LOOK(LomoFilter, "LomofiFilter", "Lomofi", LookupVignetteProgram, "lomoMap.png", "vignetteMap.png")
KELRENDER_LOOK(FrostlineFilter, "FrostlineFilter", "Frostli", FrostlineProgram, "frostMap.png")
KELRENDER_LOOK(NashvilleFilter, "NashvilleFilter", "Nashville", ThreeChannelLookupProgram, "nashvilleMap.png")
KELRENDER_LOOK(RiseFilter, "RiseFilter", "Rise", BOLookupProgram, "blackboard1024.png", "overlayMap.png", "riseMap.png")
KELRENDER_LOOK(SierraFilter, "SierraFilter", "Sierra", BOLookupProgram, "sierraVignette.png", "overlayMap.png",
               "sierraMap.png")
KELRENDER_LOOK(SutroFilter, "SutroFilter", "Sutro", SutroProgram, "vignetteMap.png", "sutroMetal.png", "softLight.png",
               "sutroCurves.png")
KELRENDER_LOOK(ToasterFilter, "ToasterFilter", "Toaster", ToasterProgram, "toasterMetal.png", "toasterSoftLight.png",
               "toasterCurves.png", "toasterOverlayMapWarm.png", "toasterColorShift.png")
KELRENDER_LOOK(ValenciaFilter, "ValenciaFilter", "Valencia", ValenciaProgram, "valenciaMap.png",
               "valenciaGradientMap.png")
KELRENDER_LOOK(WaldenFilter, "WaldenFilter", "Walden", LookupVignetteProgram, "waldenMap.png", "vignetteMap.png")
KELRENDER_LOOK(XproIIFilter, "XproIIFilter", "XproII", LookupVignetteProgram, "xproMap.png", "vignetteMap.png")
KELRENDER_LOOK(GrayScaleFilter, "GrayScaleFilter", "Gray", GrayScaleProgram)
KELRENDER_LOOK(BeautifyLevel1Filter, "BeautifyLevel1Filter", "Beautify1", BeautifyLevel1Program)
KELRENDER_LOOK(BeautifyLevel2Filter, "BeautifyLevel2Filter", "Beautify2", BeautifyLevel2Program)
KELRENDER_LOOK(BeautifyLevel3Filter, "BeautifyLevel3Filter", "Beautify3", BeautifyLevel3Program)
KELRENDER_LOOK(BeautifyLevel4Filter, "BeautifyLevel4Filter", "Beautify4", BeautifyLevel4Program)
KELRENDER_LOOK(BeautifyLevel5Filter, "BeautifyLevel5Filter", "Beautify5", BeautifyLevel5Program)

#undef KELRENDER_LOOK

}  // namespace kelrender
