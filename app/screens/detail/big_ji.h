#pragma once
// One episode group of the detail page: the positions of its first and last episode in the
// title's episode list, and whether its episodes are the ones shown. Groups hold 20 episodes.

#include <QString>

struct BigJi {
    int start = 0;  // 0-based position in childList
    int end = 0;    // position of the last episode, inclusive
    bool selected = false;

    // "1-20", "21-21": positions shown from 1.
    QString label() const {
        return QString::number(start + 1) + QLatin1Char('-') + QString::number(end + 1);
    }
    bool operator==(const BigJi&) const = default;
};
