/*
 * Walks a converted drawing once, gathering its texts with their bounds and the sizes of what it
 * holds, then turns the sizes into one scale. Text heights and the longer sides of other objects
 * are kept in separate lists because each has its own pixel target; the larger of the two scales
 * wins, so both targets are met.
 */
#include "tools/dgnconv/catalogue/survey.h"

#include <algorithm>
#include <cmath>

#include "toolkit/vkx/drawing_access.h"
#include "toolkit/vkx/text_codes.h"

namespace dgnconv::catalogue {

double scaleShowing(std::vector<double>& sizes, double pixels)
{
    // Written as !(size > 0) so that NaN goes too; nth_element needs values that order properly.
    std::erase_if(sizes, [](double size) { return !(size > 0) || !std::isfinite(size); });
    if (sizes.empty())
        return 0;
    // With 20 sizes this is index 2, the third smallest; if that is 4 units and `pixels` is 16,
    // the scale is 4. Below ten sizes it is the smallest.
    const auto tenth = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 10);
    std::nth_element(sizes.begin(), tenth, sizes.end());
    return pixels / *tenth;
}

std::optional<Failure> surveyDrawing(const VectorHandle* drawing, DrawingSurvey& survey)
{
    survey = {};
    VkxDrawingInfo about{};
    int32_t code = vkxGetDrawingInfo(drawing, &about);
    std::vector<double> textHeights;
    std::vector<double> objectSizes;
    for (int32_t i = 0; code == VK_SUCCESS && i < about.objectCount; ++i) {
        VkxObjectInfo object{};
        code = vkxGetObject(drawing, i, &object);
        if (code != VK_SUCCESS)
            break;
        const std::array<double, 4> bounds{object.boundsMinX, object.boundsMinY, object.boundsMaxX,
                                           object.boundsMaxY};
        if (object.kind != VK_OBJECT_TEXT) {
            objectSizes.push_back(std::max(bounds[2] - bounds[0], bounds[3] - bounds[1]));
            continue;
        }
        textHeights.push_back(object.height);
        if (object.text == nullptr || object.textLength <= 0)
            continue;
        std::string text = vk::latin1ToUtf8(
            std::string_view(object.text, static_cast<std::size_t>(object.textLength)));
        // A text of spaces alone is not listed, though its height has already been counted.
        if (text.find_first_not_of(' ') != std::string::npos)
            survey.texts.push_back({std::move(text), bounds});
    }
    survey.detailScale = std::max(scaleShowing(textHeights, kReadableTextPixels),
                                  scaleShowing(objectSizes, kVisibleObjectPixels));
    return kernelFailure(code);
}

}  // namespace dgnconv::catalogue
