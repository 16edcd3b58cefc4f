/*
 * Reads and writes a page of the category view. AllEntity passes "data" to AllData, which collects
 * the filter rows and the titles. The filter is a list of lists, so it is read and written by
 * loops here, while the flat title list goes through the shared list helpers. Each record is built
 * in a local value, so a ParseError thrown midway leaves the caller with no half-filled page.
 */
#include "models/all_entity.h"

using namespace kit::json;

AllListItem AllListItem::fromJson(const Json& json) {
    expectObject(json);
    AllListItem out;
    out.vid = optInteger(json, "vid");
    out.title = optText(json, "title");
    out.describe = optText(json, "describe");
    out.itemType = optText(json, "item_type");
    out.thumb = optText(json, "thumb");
    out.isVip = optInteger(json, "is_vip");
    return out;
}

Json AllListItem::toJson() const {
    Json out = Json::object();
    out["vid"] = write(vid);
    out["title"] = write(title);
    out["describe"] = write(describe);
    out["item_type"] = write(itemType);
    out["thumb"] = write(thumb);
    out["is_vip"] = write(isVip);
    return out;
}

AllFilterItem AllFilterItem::fromJson(const Json& json) {
    expectObject(json);
    AllFilterItem out;
    out.title = optText(json, "title");
    out.value = optText(json, "value");
    out.name = optText(json, "name");
    out.check = optText(json, "check");
    return out;
}

Json AllFilterItem::toJson() const {
    Json out = Json::object();
    out["title"] = write(title);
    out["value"] = write(value);
    out["name"] = write(name);
    out["check"] = write(check);
    return out;
}

AllData AllData::fromJson(const Json& json) {
    expectObject(json);
    AllData out;
    // Tests for presence, not content: an empty "filter" array gives a filter with no rows, while
    // a null pointer leads to the error below.
    if (const Json* rows = field(json, "filter", Kind::Array)) {
        out.filter = readWithin("filter", [&] {
            std::vector<std::vector<AllFilterItem>> read;
            read.reserve(rows->size());
            for (std::size_t i = 0; i < rows->size(); ++i) {
                try {
                    // One pass reads a whole row. Rows are appended in array order, so row i of
                    // the JSON becomes filter[i].
                    read.push_back(readList<AllFilterItem>((*rows)[i]));
                } catch (ParseError& e) {
                    // Adds the row's position to the error on its way out. If the second row holds
                    // a bad choice, i is 1 and the error gains index 1. Catching by reference and
                    // rethrowing with a bare throw keeps that addition on the same exception
                    // object.
                    e.withinIndex(i);
                    throw;
                }
            }
            return read;
        });
    } else {
        // A page without filter rows must still send an empty array, because a missing one fails
        // the whole page.
        throw ParseError("filter", "required list is missing");
    }
    out.list1 = requiredList<AllListItem>(json, "list");
    return out;
}

Json AllData::toJson() const {
    Json out = Json::object();
    {
        // Starts as an array, not as a null value, so a page with no rows writes an empty list
        // that fromJson accepts again.
        Json rows = Json::array();
        for (const auto& row : filter) rows.push_back(writeList(row));
        out["filter"] = std::move(rows);
    }
    out["list"] = writeList(list1);
    return out;
}

AllEntity AllEntity::fromJson(const Json& json) {
    expectObject(json);
    AllEntity out;
    out.code = optInteger(json, "code");
    out.msg = optText(json, "msg");
    out.data = requiredObject<AllData>(json, "data");
    return out;
}

Json AllEntity::toJson() const {
    Json out = Json::object();
    out["code"] = write(code);
    out["msg"] = write(msg);
    out["data"] = data.toJson();
    return out;
}
