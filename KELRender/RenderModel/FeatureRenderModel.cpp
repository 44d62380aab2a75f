/*
 * Holds the settings of logo, stickers and stabiliser and the last picture apart from the render
 * object that shows them, so that the object can be replaced. The setters store their value first
 * and touch the object only once there is one; CreateObjects and RebuildObject both end in
 * ApplyFeatures, which replays what is stored. The logo and the stickers are children of the
 * object and are found again by name. A picture comes as frames or as planes, and taking one kind
 * drops the other.
 */
#include "RenderModel/FeatureRenderModel.h"

#include <algorithm>

#include <glm/gtx/string_cast.hpp>

#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/StabilizerObjectFeature.h"
#include "RenderObject/StickerRenderObject.h"
#include "llog/llog.h"

namespace kelrender {

namespace {

const char* const kLogoName = "LogoObject";

// The name is the only tie between a list entry and its child object: id 3 is looked up as
// "sticker3". Adding, updating and removing must all build it here.
std::string StickerName(int id) { return "sticker" + std::to_string(id); }

StabilizerObjectFeature* StabilizerOf(const std::shared_ptr<TextureRenderObject>& object) {
    return dynamic_cast<StabilizerObjectFeature*>(object.get());
}

}  // namespace

FeatureRenderModel::FeatureRenderModel(const RenderModelType& type, bool sphere)
    : RenderModel(type), sphere_(sphere), orientationKind_(type.GetCameraOrientationKind()) {}

FeatureRenderModel::~FeatureRenderModel() {
    if (object_) scene_.RemoveChild(object_);
}

std::optional<FisheyeImageModel> FeatureRenderModel::OneLensOf(const RenderModelType& type, glm::mat4* lensInput) {
    const std::shared_ptr<FisheyeModel> model = type.GetFisheyeModel();
    const int32_t index = type.GetLensIndex();
    // On this path *lensInput is not written, so callers must test the result before using the
    // matrix.
    if (!model || index < 0 || size_t(index) >= model->lenses.size()) return std::nullopt;
    std::optional<FisheyeImageModel> lens = model->lenses[size_t(index)];
    *lensInput = index == 1 ? HalfTurnY() : glm::mat4(1.0f);
    // In a merged picture the lens record counts in pixels of the whole width. With two lenses,
    // width 3840 and centerX 2880 for lens 1, the width becomes 1920 and the centre 2880 - 1 *
    // 1920 = 960. The width must be divided first, since the shift uses the new value.
    if (model->lenses.size() >= 2 && type.GetImageLayout() == ImageLayout::HORIZONTAL_MERGED) {
        lens->width = lens->width / int32_t(model->lenses.size());
        lens->centerX = lens->centerX - float(index * lens->width);
    }
    return lens;
}

bool FeatureRenderModel::DynamicVertices(const RenderModelType& type) const {
    return type.GetDynamicVertex() && stabilizerSetting_.enabled;
}

void FeatureRenderModel::ReportFallback(const RenderModelType& type, const char* why) {
    LLOG(ERROR) << "render model " << type.ToString() << ": " << why << "; showing the picture unstitched";
}

void FeatureRenderModel::UpdateModel(const RenderModelType& type) {
    LLOG_CHECK(IsInited());
    LLOG_CHECK(SupportModel(type)) << type.ToString();
    if (type == renderModelType_) return;
    RebuildObject(type);
}

void FeatureRenderModel::CreateObjects() {
    vel::PerformanceTrackingObj timer("Init");
    // On a later Init the scene has already set the existing object up in the new context.
    if (object_) return;
    object_ = CreateObject(renderModelType_);
    scene_.AddChild(object_);
    ApplyFeatures();
}

void FeatureRenderModel::RebuildObject(const RenderModelType& type) {
    vel::PerformanceTrackingObj timer("RebuildObject for type: " + type.ToString());
    renderModelType_ = type;
    glm::mat4 matrix(1.0f);
    if (object_) {
        matrix = object_->GetLocalMatrix();
        // The old object leaves before the new one enters: the flat model's CoversViewport counts
        // the scene's children and wants exactly one.
        scene_.RemoveChild(object_);
    }
    object_ = CreateObject(type);
    object_->SetMatrix(matrix);
    scene_.AddChild(object_);
    ApplyFeatures();
}

void FeatureRenderModel::ApplyFeatures() {
    if (StabilizerObjectFeature* s = StabilizerOf(object_)) {
        s->SetStabilizer(stabilizerSetting_.stabilizer);
        s->SetStabilizationEnabled(stabilizerSetting_.enabled ? 1 : 0);
    }
    SetLogoEnabled(logo_.enabled);
    // Stickers belong to the picture, so a new object shows the listed ones too.
    for (const Sticker& sticker : stickers_.stickers) AddStickerObject(sticker);
    // UpdateFrame and UpdateYuvPlanes never leave both kinds stored, so at most one of these two
    // hand-overs runs. The object is called directly, since the model's own UpdateFrame would
    // store the same frames again.
    if (lastFrames_) object_->UpdateFrame(*lastFrames_, lastTime_.value_or(0.0));
    // An object that cannot draw the planes shows nothing until the next frame group is handed over.
    if (lastPlanes_ && object_->TakesYuvPlanes(lastPlanes_->GetFrame())) {
        object_->UpdateYuvPlanes(lastPlanes_, lastTime_.value_or(0.0));
    }
}

glm::mat4 FeatureRenderModel::GetLogoTransform() const {
    glm::mat4 m = orientationKind_ == 1 ? HalfTurnY() : glm::mat4(1.0f);
    const std::shared_ptr<Stabilizer>& s = stabilizerSetting_.stabilizer;
    // The order of the product matters: with column vectors a point is turned by the stabiliser
    // first and by the half-turn second. Before the first picture lastTime_ is empty, and the
    // half-turn or the identity stands alone.
    if (stabilizerSetting_.enabled && s && lastTime_) m = m * s->GetRotationMatrix(s->MapTime(*lastTime_));
    LLOG(VERBOSE) << "GetLogoTransform " << glm::to_string(m);
    return m;
}

std::shared_ptr<StickerRenderObject> FeatureRenderModel::FindSticker(const std::string& name) const {
    if (!object_) return nullptr;
    return std::dynamic_pointer_cast<StickerRenderObject>(object_->FindChild(name));
}

void FeatureRenderModel::MakeLogo() {
    if (!object_) return;
    // The old logo goes before the flag is looked at, so one method serves switching on, switching
    // off and resizing, and repeated calls never leave two logos.
    if (std::shared_ptr<StickerRenderObject> old = FindSticker(kLogoName)) object_->RemoveChild(old);
    if (!logo_.enabled) return;
    Sticker record;
    record.size = logo_.size;
    record.position = logo_.position;
    record.image = logo_.image;
    record.angle = orientationKind_ == 1 ? 3.14159274f : 0.0f;
    record.mode = 1;
    record.id = -1;
    auto logo = std::make_shared<StickerRenderObject>(1.0f, record, sphere_, kLogoName);
    object_->AddChild(logo);
    logo->SetMatrix(GetLogoTransform());
}

void FeatureRenderModel::SetLogoEnabled(bool enabled) {
    logo_.enabled = enabled;
    if (IsInited()) MakeLogo();
}

// A new size replaces the logo object through MakeLogo, while position and image are changed on
// the existing one. UpdateSticker divides its work the same way.
void FeatureRenderModel::SetLogoSize(float size) {
    logo_.size = size;
    if (IsInited()) MakeLogo();
}

void FeatureRenderModel::SetLogoPosition(const glm::vec3& position) {
    logo_.position = position;
    if (!IsInited()) return;
    if (std::shared_ptr<StickerRenderObject> logo = FindSticker(kLogoName)) logo->SetPlacement(position);
}

void FeatureRenderModel::SetLogoImage(const std::shared_ptr<ImageAsset>& image) {
    logo_.image = image;
    if (!IsInited()) return;
    if (std::shared_ptr<StickerRenderObject> logo = FindSticker(kLogoName)) logo->SetImage(image);
}

void FeatureRenderModel::SetStabilizationEnabled(bool enabled) {
    stabilizerSetting_.enabled = enabled;
    if (!IsInited()) return;
    const int32_t t = renderModelType_.GetType();
    // The two-lens object class depends on the flag when the type asks for per-frame vertices.
    if ((t == RenderModelType::PLANE_STITCHING || t == RenderModelType::SPHERE_STITCHING) &&
        renderModelType_.GetDynamicVertex()) {
        // The flag is already stored, and the flat model's CreateObject reads it through
        // DynamicVertices, so the unchanged type can now yield another class.
        RebuildObject(renderModelType_);
    } else if (StabilizerObjectFeature* s = StabilizerOf(object_)) {
        s->SetStabilizationEnabled(enabled ? 1 : 0);
    }
    if (std::shared_ptr<StickerRenderObject> logo = FindSticker(kLogoName)) logo->SetMatrix(GetLogoTransform());
}

void FeatureRenderModel::SetStabilizer(const std::shared_ptr<Stabilizer>& stabilizer) {
    stabilizerSetting_.stabilizer = stabilizer;
    if (!IsInited()) return;
    if (StabilizerObjectFeature* s = StabilizerOf(object_)) s->SetStabilizer(stabilizer);
}

bool FeatureRenderModel::UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) {
    // Stored before the object is tested: frames that come before Init are shown when
    // ApplyFeatures runs.
    lastFrames_ = frames;
    lastPlanes_.reset();
    lastTime_ = time;
    if (!object_) return false;
    const bool result = object_->UpdateFrame(frames, time);
    if (std::shared_ptr<StickerRenderObject> logo = FindSticker(kLogoName)) logo->SetMatrix(GetLogoTransform());
    return result;
}

bool FeatureRenderModel::TakesYuvPlanes(const TextureFrame& frame) { return object_ && object_->TakesYuvPlanes(frame); }

bool FeatureRenderModel::UpdateYuvPlanes(const std::shared_ptr<YuvPlanes>& planes, double time) {
    // Unlike in UpdateFrame, nothing is stored until the object has taken the planes. After a
    // refusal the previous picture and time still stand, and a rebuild would replay those.
    if (!object_ || !planes || !object_->UpdateYuvPlanes(planes, time)) return false;
    lastFrames_.reset();
    lastPlanes_ = planes;
    lastTime_ = time;
    if (std::shared_ptr<StickerRenderObject> logo = FindSticker(kLogoName)) logo->SetMatrix(GetLogoTransform());
    return true;
}

void FeatureRenderModel::AddStickerObject(const Sticker& sticker) {
    if (!object_) return;
    object_->AddChild(std::make_shared<StickerRenderObject>(1.0f, sticker, sphere_, StickerName(sticker.id)));
}

int FeatureRenderModel::AddSticker(const Sticker& sticker) {
    Sticker added = sticker;
    // The caller's id is ignored. With nextId at 5 the sticker gets 5 and the next one 6; removal
    // does not lower the counter, so a removed sticker's id is not handed out again.
    added.id = stickers_.nextId++;
    stickers_.stickers.push_back(added);
    // Before CreateObjects the object does not exist yet; CreateObjects makes the listed stickers' objects.
    AddStickerObject(added);
    return added.id;
}

void FeatureRenderModel::UpdateSticker(const Sticker& sticker) {
    auto it = std::find_if(stickers_.stickers.begin(), stickers_.stickers.end(),
                           [&](const Sticker& s) { return s.id == sticker.id; });
    if (it == stickers_.stickers.end()) return;
    const Sticker old = *it;
    *it = sticker;
    const std::string name = StickerName(sticker.id);
    std::shared_ptr<StickerRenderObject> object = FindSticker(name);
    if (sticker.size != old.size) {
        if (object) object_->RemoveChild(object);
        object.reset();
        if (object_) {
            object = std::make_shared<StickerRenderObject>(1.0f, sticker, sphere_, name);
            object_->AddChild(object);
        }
    }
    if (!object) return;
    if (sticker.image != old.image) object->SetImage(sticker.image);
    if (sticker.position != old.position) object->SetPlacement(sticker.position);
    if (sticker.angle != old.angle) object->SetAngle(sticker.angle);
}

void FeatureRenderModel::RemoveSticker(int id) {
    auto it = std::find_if(stickers_.stickers.begin(), stickers_.stickers.end(),
                           [&](const Sticker& s) { return s.id == id; });
    if (it == stickers_.stickers.end()) return;
    stickers_.stickers.erase(it);
    // A found sticker implies a non-null object_, as FindSticker returns null without one.
    if (std::shared_ptr<StickerRenderObject> object = FindSticker(StickerName(id))) object_->RemoveChild(object);
}

}  // namespace kelrender
