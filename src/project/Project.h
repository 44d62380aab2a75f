// A project being previewed or exported: the keyframe render state of an edit and the items of
// its timeline.
#pragma once

#include <memory>

#include "project/model/ProjectRender.h"
#include "project/model/ProjectSource.h"

namespace studio {

class Project {
public:
    Project() = default;
    ~Project() {
        // The items go before the keyframes that their removal would prune.
        source_.reset();
        render_.reset();
    }
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    std::shared_ptr<ProjectRender> GetRender() const { return render_; }
    std::shared_ptr<ProjectSource> GetSource() const { return source_; }
    float GetFrameRate() const { return frameRate_; }

private:
    std::shared_ptr<ProjectRender> render_ = std::make_shared<ProjectRender>();
    std::shared_ptr<ProjectSource> source_ = std::make_shared<ProjectSource>();
    float frameRate_ = 30.0f;
};

}  // namespace studio
