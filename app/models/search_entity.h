/*
 * Holds a search reply as nested values: the entity owns its data, and the data owns the list of
 * results, so copying the entity copies the whole page.
 */
#pragma once
// A page of search results.

#include "kit/json.h"

#include <QString>

#include <optional>
#include <vector>

// One search result.
struct SearchListItem {
    std::optional<qint64> vid{};
    std::optional<QString> title{};
    std::optional<QString> describe{};
    // An integer here, unlike the bool isVip of View.
    std::optional<qint64> isVip{};
    std::optional<QString> itemType{};
    std::optional<QString> thumb{};

    static SearchListItem fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct SearchData {
    std::vector<SearchListItem> list{};

    static SearchData fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};

struct SearchEntity {
    std::optional<qint64> code{};
    std::optional<QString> msg{};
    SearchData data{};

    static SearchEntity fromJson(const kit::json::Json& json);
    kit::json::Json toJson() const;
};
