/*
 * Turns an export request into a plan: the recipe is normalised, the time map is built from the
 * range and speeds, and both then settle the path. Nothing is opened here; the caller supplies the
 * frame rate.
 */
#include "Export/ExportPlan.h"

#include <algorithm>
#include <cmath>

namespace zevrin {

FrameRecipe ExportPlan::normalised(FrameRecipe recipe)
{
    if (recipe.crop && recipe.crop->isWhole())
        recipe.crop.reset();
    if (recipe.zoom && recipe.zoom->isEmpty())
        recipe.zoom.reset();
    return recipe;
}

int ExportPlan::cutTimescale(std::optional<double> frameRate)
{
    // The rate is a 32-bit float in the file; compare it as one so 19.99999 stays below 20.
    if (!frameRate)
        return 30000;
    const auto r = static_cast<float>(*frameRate);
    // Written as a negation so that NaN, which fails every comparison, also gets 30000.
    if (!(r >= 20.0f))
        return 30000;
    // A rate of 29.97 gives 29970, so a frame lasts 1000/29970 s; 120 is capped to 60000.
    return static_cast<int>(std::lround(static_cast<double>(std::min(r, 60.0f)) * 1000.0));
}

std::optional<ExportPlan> ExportPlan::make(const ExportRequest& request,
                                           std::optional<double> frameRate)
{
    ExportPlan plan;
    plan.recipe = normalised(request.recipe);
    plan.map = TimeMap(request.range.start, request.range.end, request.speeds);
    if (plan.map.pieces().empty())
        return std::nullopt;
    plan.src0 = plan.map.pieces().front().src0;
    plan.src1 = plan.map.pieces().back().src1;
    // Music forces the cut path even over one plain stretch.
    if (!plan.map.isPlain() || request.music) {
        plan.path = Path::cut;
        plan.frameTimescale = cutTimescale(frameRate);
        return plan;
    }
    const bool copy =
        !plan.recipe.changesPicture() && !request.hevc && plan.src0 <= passthroughStart;
    plan.path = copy ? Path::passthrough : Path::singleRange;
    return plan;
}

} // namespace zevrin
