// Identifiers of the sample catalogue that tests and manual runs can rely on. The catalogue is
// generated deterministically, so these stay the same from run to run.
#pragma once

#include <cstdint>

namespace service::ids {

// Title id ranges by kind (first id, count).
inline constexpr int64_t kFirstMovie = 1001;   // 200 films, "movie", type code 1
inline constexpr int64_t kFirstSeries = 1201;  // 150 series, "tv", type code 2
inline constexpr int64_t kFirstComic = 1351;   // 100 cartoons, "comic", type code 3
inline constexpr int64_t kFirstMtv = 1451;     // 100 music videos, "mtv", type code 5
inline constexpr int64_t kFirstTvshow = 1551;  // 80 programmes, "tvshow", type code 10
inline constexpr int kTitleCount = 630;

// A series of 45 episodes: episodes whose index is a multiple of 3 have item_player 2 (signed
// address); episodes 41 to 45 are previews (type 1, alternately as number and as text, with
// free_time 2); its comments run over 3 pages of 12 (12, 12, 6); it belongs to album 8011 and
// has star 5001 in its cast.
inline constexpr int64_t kSeries45 = 1201;
inline constexpr int64_t kSeries20 = 1202;  // exactly 20 episodes (one group)
inline constexpr int64_t kSeries21 = 1203;  // 21 episodes (groups 1-20 and 21-21)

inline constexpr int64_t kMovieFree = 1001;    // one free episode, plain address; 12 comments
inline constexpr int64_t kMovieSigned = 1002;  // one free episode with item_player 2; 13 comments
inline constexpr int64_t kMovieFewComments = 1003;  // 5 comments
inline constexpr int64_t kMovieNoComments = 1004;   // no comments
inline constexpr int64_t kMovieVipText =
    1005;  // members' title: type "1" (text), free_time 2, item_player 2
inline constexpr int64_t kMovieVipInt =
    1010;  // members' title: type 1 (number), free_time 2, item_player 1

// Stars 5001 to 5040 (star list pages of 12: 12, 12, 12, 4). Star 5001 has 40 titles
// (star page pages of 18: 18, 18, 4).
inline constexpr int64_t kFirstStar = 5001;
inline constexpr int kStarCount = 40;
inline constexpr int64_t kStarMany = 5001;
// Star 5001's Uyghur name, the only name of the catalogue that holds it whole, and the keys of
// the full on-screen keyboard that type it (a hamza vowel inside a word gives its bare form).
inline constexpr const char* kStarManyNameUg = "ئابدۇللا ئەلى";
inline constexpr const char* kStarManyNameKeys[] = {"ئا", "ب",      "د",  "ئۇ", "ل", "ل",
                                                    "ئا", "بوشلۇق", "ئە", "ل",  "ئى"};

// Albums 8001 to 8030 (album list pages of 12: 12, 12, 6). Album 8001 holds the films
// 1001 to 1040 (album page pages of 18: 18, 18, 4).
inline constexpr int64_t kFirstAlbum = 8001;
inline constexpr int kAlbumCount = 30;
inline constexpr int64_t kAlbumMany = 8001;

// The sample account every login signs in.
inline constexpr const char* kUid = "10001";
inline constexpr const char* kPhone = "13800138000";

// Region ids that the home rows' "more" cards preset, and the film genres 11 to 16.
inline constexpr int kRegionA = 62;
inline constexpr int kRegionB = 56;
inline constexpr int kRegionC = 50;

}  // namespace service::ids
