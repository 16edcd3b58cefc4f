#pragma once
// Every reply entity of the application, by index: the entity fuzz target reads the index from
// its input's first byte, and the seed maker writes it in front of each reply. A new entity joins
// at the end, so stored corpus entries keep their meaning.

#include "models/album_list_entity.h"
#include "models/album_show_entity.h"
#include "models/all_entity.h"
#include "models/app_update_entity.h"
#include "models/cartoon_home_entity.h"
#include "models/collect_list_entity.h"
#include "models/comment_list_entity.h"
#include "models/home_recommand_entity.h"
#include "models/home_recommand_load_more.h"
#include "models/home_top_title_entity.h"
#include "models/hot_entity.h"
#include "models/movie_home_entity.h"
#include "models/music_home_entity.h"
#include "models/opera_home_entity.h"
#include "models/pay_qr_code.h"
#include "models/program_home_entity.h"
#include "models/search_entity.h"
#include "models/star_list_entity.h"
#include "models/star_show_entity.h"
#include "models/user_help_entity.h"
#include "models/video_detail_entity.h"
#include "models/vip_list_entity.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// Parses json as E; for what parses, writes it, parses that and writes it again. The first
// writing may fill defaults; from then on the text must not change, or an entity written to a
// cache would read back as another one. Aborts with both texts when it does.
template <class E>
void roundTrip(const kit::json::Json& json) {
    auto first = kit::json::tryParse<E>(json);
    if (!first) return;
    const kit::json::Json written = first->toJson();
    auto second = kit::json::tryParse<E>(written);
    if (!second) {
        std::fprintf(stderr, "written entity does not parse: %s\n%s\n", second.error->what(),
                     written.dump().c_str());
        std::abort();
    }
    const std::string a = written.dump();
    const std::string b = second->toJson().dump();
    if (a != b) {
        std::fprintf(stderr, "written twice, two texts:\n%s\n%s\n", a.c_str(), b.c_str());
        std::abort();
    }
}

struct EntityKind {
    const char* name;
    void (*roundTrip)(const kit::json::Json&);
};

inline constexpr EntityKind kEntities[] = {
    {"AlbumListEntity", roundTrip<AlbumListEntity>},
    {"AlbumShowEntity", roundTrip<AlbumShowEntity>},
    {"AllEntity", roundTrip<AllEntity>},
    {"AppUpdateEntity", roundTrip<AppUpdateEntity>},
    {"CartoonHomeEntity", roundTrip<CartoonHomeEntity>},
    {"CollectListEntity", roundTrip<CollectListEntity>},
    {"CommentListEntity", roundTrip<CommentListEntity>},
    {"HomeRecommandEntity", roundTrip<HomeRecommandEntity>},
    {"HomeRecommandLoadMore", roundTrip<HomeRecommandLoadMore>},
    {"HomeTopTitleEntity", roundTrip<HomeTopTitleEntity>},
    {"HotEntity", roundTrip<HotEntity>},
    {"MovieHomeEntity", roundTrip<MovieHomeEntity>},
    {"MusicHomeEntity", roundTrip<MusicHomeEntity>},
    {"OperaHomeEntity", roundTrip<OperaHomeEntity>},
    {"PayQRCode", roundTrip<PayQRCode>},
    {"ProgramHomeEntity", roundTrip<ProgramHomeEntity>},
    {"SearchEntity", roundTrip<SearchEntity>},
    {"StarListEntity", roundTrip<StarListEntity>},
    {"StarShowEntity", roundTrip<StarShowEntity>},
    {"UserHelpEntity", roundTrip<UserHelpEntity>},
    {"VideoDetailEntity", roundTrip<VideoDetailEntity>},
    {"VipListEntity", roundTrip<VipListEntity>},
};
inline constexpr int kEntityCount = int(std::size(kEntities));

inline int entityIndex(std::string_view name) {
    for (int i = 0; i < kEntityCount; ++i)
        if (name == kEntities[i].name) return i;
    return -1;
}

}  // namespace fuzz
