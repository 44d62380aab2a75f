#include "RenderModel/PlaneStitchingRenderModel.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "RenderObject/DoubleFishEyeStitchObject.h"
#include "RenderObject/DynamicVertexDoubleFisheyeStitchObject.h"
#include "RenderObject/DynamicVertexSingleFisheyeStitchObject.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/PlaneRenderObject.h"
#include "RenderObject/SingleFisheyeStitchObject.h"
#include "RenderObject/StickerRenderObject.h"
#include "llog/llog.h"

namespace kelrender {

namespace {

const char* const kLogoName = "LogoObject";

std::string StickerName(int id) { return "sticker" + std::to_string(id); }

StabilizerObjectFeature* StabilizerOf(const std::shared_ptr<TextureRenderObject>& object) {
    return dynamic_cast<StabilizerObjectFeature*>(object.get());
}

template <class Object>
std::shared_ptr<TextureRenderObject> WithLayout(std::shared_ptr<Object> object, ImageLayout layout) {
    object->SetImageLayout(uint8_t(layout));
    return object;
}

}  // namespace

PlaneStitchingRenderModel::PlaneStitchingRenderModel(const RenderModelType& type)
    : RenderModel(type), orientationKind_(type.GetCameraOrientationKind()) {
    // The picture lies at z = 0; one unit back keeps it inside the camera's depth range.
    camera_.SetPosition(glm::vec3(0.0f, 0.0f, 1.0f));
    LLOG_CHECK(SupportModel(type));
}

PlaneStitchingRenderModel::~PlaneStitchingRenderModel() {
    if (object_) scene_.RemoveChild(object_);
}

bool PlaneStitchingRenderModel::SupportModel(const RenderModelType& type) {
    const int32_t t = type.GetType();
    return t == RenderModelType::PLANE_STITCHING || t == RenderModelType::PLANE_FISHEYE_DEWARP ||
           t == RenderModelType::PLANE_EQUIRECTANGULAR;
}

void PlaneStitchingRenderModel::UpdateModel(const RenderModelType& type) {
    LLOG_CHECK(IsInited());
    LLOG_CHECK(SupportModel(type));
    LLOG(INFO) << "UpdateModel";
    if (type == renderModelType_) return;
    RebuildObject(type);
}

int PlaneStitchingRenderModel::GetTextureCount() {
    if (object_) return object_->GetTextureCount();
    return renderModelType_.GetImageLayout() == ImageLayout::RESPECTIVE_2_IMAGES &&
                   renderModelType_.GetType() == RenderModelType::PLANE_STITCHING
               ? 2
               : 1;
}

float PlaneStitchingRenderModel::GetAspectRatio() {
    const int32_t half = renderModelType_.GetType() == RenderModelType::PLANE_EQUIRECTANGULAR
                             ? renderModelType_.GetPanorama180()
                             : renderModelType_.GetStitch180();
    return half == 1 ? 1.0f : 2.0f;
}

std::shared_ptr<TextureRenderObject> PlaneStitchingRenderModel::CreateObject(const RenderModelType& type) {
    const bool dynamic = type.GetDynamicVertex() && stabilizerSetting_.enabled;
    const std::shared_ptr<FisheyeModel> model = type.GetFisheyeModel();
    const auto unstitched = [&type](const char* why) -> std::shared_ptr<TextureRenderObject> {
        // Shown unstitched rather than ending the render thread.
        LLOG(ERROR) << "render model " << type.ToString() << ": " << why << "; showing the picture unstitched";
        return std::make_shared<PlaneRenderObject>(1.0f, 1.0f, uint8_t(type.GetImageLayout()), "PlaneRenderObject");
    };
    switch (type.GetType()) {
        case RenderModelType::PLANE_EQUIRECTANGULAR:
            return std::make_shared<PlaneRenderObject>(1.0f, 1.0f, uint8_t(type.GetImageLayout()),
                                                       "PlaneRenderObject");
        case RenderModelType::PLANE_FISHEYE_DEWARP: {
            const int32_t index = type.GetLensIndex();
            if (!model || index < 0 || size_t(index) >= model->lenses.size()) {
                return unstitched("the lens model has no such lens");
            }
            FisheyeImageModel lens = model->lenses[size_t(index)];
            const glm::mat4 input = index == 1 ? HalfTurnY() : glm::mat4(1.0f);
            if (model->lenses.size() >= 2 && type.GetImageLayout() == ImageLayout::HORIZONTAL_MERGED) {
                lens.width = lens.width / int32_t(model->lenses.size());
                lens.centerX = lens.centerX - float(index * lens.width);
            }
            const bool half = type.GetStitch180() == 1;
            const float span = half ? 3.14159265f : 6.28318531f;
            const int columns = half ? 50 : 100;
            if (dynamic) {
                return std::make_shared<DynamicVertexSingleFisheyeStitchObject>(
                    span, columns, 50, lens, input, "DynamicVertexSingleFisheyeStitchObject");
            }
            return std::make_shared<SingleFisheyeStitchObject>(span, columns, 50, lens, input,
                                                               "SingleFisheyeStitchObject");
        }
        default:
            if (!model || model->lenses.size() < 2) return unstitched("the lens model has fewer than two lenses");
            if (dynamic) {
                return WithLayout(std::make_shared<DynamicVertexDoubleFisheyeStitchObject>(
                                      100, 50, model, "DynamicVertexDoubleFisheyeStitchObject"),
                                  type.GetImageLayout());
            }
            return WithLayout(std::make_shared<DoubleFishEyeStitchObject>(100, 50, model, "DoubleFishEyeStitchObject"),
                              type.GetImageLayout());
    }
}

void PlaneStitchingRenderModel::OnInit() {
    vel::PerformanceTrackingObj timer("Init");
    // On a later Init the scene has already set the existing object up in the new context.
    if (object_) return;
    object_ = CreateObject(renderModelType_);
    scene_.AddChild(object_);
    ApplyFeatures();
}

void PlaneStitchingRenderModel::RebuildObject(const RenderModelType& type) {
    vel::PerformanceTrackingObj timer("RebuildObject");
    renderModelType_ = type;
    glm::mat4 matrix(1.0f);
    if (object_) {
        matrix = object_->GetLocalMatrix();
        scene_.RemoveChild(object_);
    }
    object_ = CreateObject(type);
    object_->SetMatrix(matrix);
    scene_.AddChild(object_);
    ApplyFeatures();
}

void PlaneStitchingRenderModel::ApplyFeatures() {
    if (StabilizerObjectFeature* s = StabilizerOf(object_)) {
        s->SetStabilizer(stabilizerSetting_.stabilizer);
        s->SetStabilizationEnabled(stabilizerSetting_.enabled ? 1 : 0);
    }
    SetLogoEnabled(logo_.enabled);
    // Stickers belong to the picture, so a new object shows the listed ones too.
    for (const Sticker& sticker : stickers_.stickers) AddStickerObject(sticker);
    if (lastFrames_) object_->UpdateFrame(*lastFrames_, lastTime_.value_or(0.0));
}

glm::mat4 PlaneStitchingRenderModel::OrientLogo(const glm::mat4& matrix) const {
    if (orientationKind_ != 1) return matrix;
    return glm::rotate(glm::mat4(1.0f), 3.14159274f, glm::vec3(0.0f, 1.0f, 0.0f)) * matrix;
}

glm::mat4 PlaneStitchingRenderModel::LogoMatrix() const {
    glm::mat4 m(1.0f);
    const std::shared_ptr<Stabilizer>& s = stabilizerSetting_.stabilizer;
    if (stabilizerSetting_.enabled && s && lastTime_) m = s->GetRotationMatrix(s->MapTime(*lastTime_));
    return OrientLogo(m);
}

std::shared_ptr<StickerRenderObject> PlaneStitchingRenderModel::FindSticker(const std::string& name) const {
    if (!object_) return nullptr;
    return std::dynamic_pointer_cast<StickerRenderObject>(object_->FindChild(name));
}

void PlaneStitchingRenderModel::MakeLogo() {
    if (!object_) return;
    if (std::shared_ptr<StickerRenderObject> old = FindSticker(kLogoName)) object_->RemoveChild(old);
    if (!logo_.enabled) return;
    Sticker record;
    record.size = logo_.size;
    record.position = logo_.position;
    record.image = logo_.image;
    record.angle = orientationKind_ == 1 ? 3.14159274f : 0.0f;
    record.mode = 1;
    record.id = -1;
    auto logo = std::make_shared<StickerRenderObject>(1.0f, record, false, kLogoName);
    object_->AddChild(logo);
    logo->SetMatrix(LogoMatrix());
}

void PlaneStitchingRenderModel::SetLogoEnabled(bool enabled) {
    logo_.enabled = enabled;
    if (IsInited()) MakeLogo();
}

void PlaneStitchingRenderModel::SetLogoSize(float size) {
    logo_.size = size;
    if (IsInited()) MakeLogo();
}

void PlaneStitchingRenderModel::SetLogoPosition(const glm::vec3& position) {
    logo_.position = position;
    if (!IsInited()) return;
    if (std::shared_ptr<StickerRenderObject> logo = FindSticker(kLogoName)) logo->SetPlacement(position);
}

void PlaneStitchingRenderModel::SetLogoImage(const std::shared_ptr<ImageAsset>& image) {
    logo_.image = image;
    if (!IsInited()) return;
    if (std::shared_ptr<StickerRenderObject> logo = FindSticker(kLogoName)) logo->SetImage(image);
}

void PlaneStitchingRenderModel::SetStabilizationEnabled(bool enabled) {
    stabilizerSetting_.enabled = enabled;
    if (!IsInited()) return;
    if (renderModelType_.GetType() == RenderModelType::PLANE_STITCHING && renderModelType_.GetDynamicVertex()) {
        RebuildObject(renderModelType_);
    } else if (StabilizerObjectFeature* s = StabilizerOf(object_)) {
        s->SetStabilizationEnabled(enabled ? 1 : 0);
    }
    if (std::shared_ptr<StickerRenderObject> logo = FindSticker(kLogoName)) logo->SetMatrix(LogoMatrix());
}

void PlaneStitchingRenderModel::SetStabilizer(const std::shared_ptr<Stabilizer>& stabilizer) {
    stabilizerSetting_.stabilizer = stabilizer;
    if (!IsInited()) return;
    if (StabilizerObjectFeature* s = StabilizerOf(object_)) s->SetStabilizer(stabilizer);
}

bool PlaneStitchingRenderModel::UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames,
                                            double time) {
    lastFrames_ = frames;
    lastTime_ = time;
    if (!object_) return false;
    object_->UpdateFrame(frames, time);
    const std::shared_ptr<Stabilizer>& s = stabilizerSetting_.stabilizer;
    if (stabilizerSetting_.enabled && s) {
        if (std::shared_ptr<StickerRenderObject> logo = FindSticker(kLogoName)) {
            logo->SetMatrix(OrientLogo(s->GetRotationMatrix(s->MapTime(time))));
        }
    }
    return false;
}

void PlaneStitchingRenderModel::AddStickerObject(const Sticker& sticker) {
    if (!object_) return;
    object_->AddChild(std::make_shared<StickerRenderObject>(1.0f, sticker, false, StickerName(sticker.id)));
}

int PlaneStitchingRenderModel::AddSticker(const Sticker& sticker) {
    Sticker added = sticker;
    added.id = stickers_.nextId++;
    stickers_.stickers.push_back(added);
    // Before OnInit the object does not exist yet; OnInit makes the listed stickers' objects.
    AddStickerObject(added);
    return added.id;
}

void PlaneStitchingRenderModel::UpdateSticker(const Sticker& sticker) {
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
            object = std::make_shared<StickerRenderObject>(1.0f, sticker, false, name);
            object_->AddChild(object);
        }
    }
    if (!object) return;
    if (sticker.image != old.image) object->SetImage(sticker.image);
    if (sticker.position != old.position) object->SetPlacement(sticker.position);
    if (sticker.angle != old.angle) object->SetAngle(sticker.angle);
}

void PlaneStitchingRenderModel::RemoveSticker(int id) {
    auto it = std::find_if(stickers_.stickers.begin(), stickers_.stickers.end(),
                           [&](const Sticker& s) { return s.id == id; });
    if (it == stickers_.stickers.end()) return;
    stickers_.stickers.erase(it);
    if (std::shared_ptr<StickerRenderObject> object = FindSticker(StickerName(id))) object_->RemoveChild(object);
}

}  // namespace kelrender
