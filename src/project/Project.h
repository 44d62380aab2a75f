// A project being previewed or exported, with its render state.
#pragma once

#include <memory>

#include "project/model/ProjectRender.h"

namespace studio {

class Project {
public:
    std::shared_ptr<ProjectRender> GetRender() const { return render_; }

private:
    std::shared_ptr<ProjectRender> render_ = std::make_shared<ProjectRender>();
};

}  // namespace studio
