#pragma once
// The small records of the home feeds, and the rows of six that the feeds keep.

#include "kit/json.h"
#include "models/common_item_video.h"

#include <QString>

#include <optional>
#include <vector>

// The recommended-for-you items cut into rows of at most six, for the grouped grid rows.
using RecommandRows = std::vector<std::vector<CommonItemVideo>>;

// Appends `items` to `rows` in new rows of six; the last new row holds what is left (1 to 5), and
// an empty list adds nothing. A partial row from an earlier call is left as it is.
void appendRecommandRows(RecommandRows& rows, const std::vector<CommonItemVideo>& items);

// A banner item of a feed's slider.
struct MySliderDate {
    std::optional<QString> id{};
    std::optional<QString> title{};
    std::optional<QString> url{};  // id of the target (or of the star) as text
    std::optional<QString> content{};
    std::optional<QString> thumb{};
    std::optional<QString> actionType{};     // "startmp" star, "specialtmp" album, else a title
    std::optional<kit::json::Json> param{};  // kept as received; may be missing

    static MySliderDate fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

// A star of the main feed; the same keys as a banner item.
struct HomeRecommendStar {
    std::optional<QString> id{};
    std::optional<QString> title{};
    std::optional<QString> url{};  // id of the target (or of the star) as text
    std::optional<QString> content{};
    std::optional<QString> thumb{};
    std::optional<QString> actionType{};     // "startmp" star, "specialtmp" album, else a title
    std::optional<kit::json::Json> param{};  // kept as received; may be missing

    static HomeRecommendStar fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

// A category button of the film and series feeds.
struct Cattur {
    std::optional<QString> title{};
    std::optional<QString> type{};
    std::optional<qint64> catId{};  // from "cat" when "cat_id" is missing or null

    static Cattur fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
