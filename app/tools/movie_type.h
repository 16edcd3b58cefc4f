#pragma once
// The kinds of title with the codes of the content service and of the history table.

#include <QString>

enum class MovieType { ALL, MOVIE, TV, CARTOON, MTV, PROGRAM, STAR, TOPLAM };

struct MovieTypeExtension {
    static int value(MovieType type) {
        switch (type) {
            case MovieType::ALL:
                return 0;
            case MovieType::MOVIE:
                return 1;
            case MovieType::TV:
                return 2;
            case MovieType::CARTOON:
                return 3;
            case MovieType::MTV:
                return 5;
            case MovieType::PROGRAM:
                return 10;
            case MovieType::STAR:
                return 7;
            case MovieType::TOPLAM:
                return 8;
        }
        return 0;
    }
    // "MovieType." followed by the member's name.
    static QString text(MovieType type) {
        static const char* const names[] = {"ALL", "MOVIE",   "TV",   "CARTOON",
                                            "MTV", "PROGRAM", "STAR", "TOPLAM"};
        return QStringLiteral("MovieType.") + QLatin1String(names[int(type)]);
    }
};
