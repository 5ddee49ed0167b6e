#pragma once

namespace Recommend {

// Registers the cross promotion's scene components (AppRecommend, UIRecommend) with
// engine::ComponentRegistry, so scene and template files can name them.
void RegisterRecommendComponents();

}  // namespace Recommend
