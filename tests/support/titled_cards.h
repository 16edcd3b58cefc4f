#pragma once
// Whether the grid cards' titles can be read whole: a card's title line must lie inside the card,
// and the card inside what holds it (a grid's row, or the grid), since each clips what it holds.

#include "views/titled_card.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace support {

inline QString text(const QRectF& r) {
    return QStringLiteral("(%1, %2 %3 x %4)")
        .arg(r.x(), 0, 'f', 1)
        .arg(r.y(), 0, 'f', 1)
        .arg(r.width(), 0, 'f', 1)
        .arg(r.height(), 0, 'f', 1);
}

// The cards under `within` that draw a title and are shown.
inline QList<QWidget*> titledCards(QWidget* within) {
    QList<QWidget*> out;
    for (QWidget* w : within->findChildren<QWidget*>())
        if (dynamic_cast<views::TitledCard*>(w) && w->isVisibleTo(within)) out << w;
    return out;
}

// Why the card's title is cut, or nothing.
inline QString cutTitle(QWidget* card) {
    const QRectF title = dynamic_cast<views::TitledCard*>(card)->titleRect();
    // The painter's boxes are fractional; a card's edges are whole pixels.
    const QRectF own = QRectF(card->rect()).adjusted(-0.5, -0.5, 0.5, 0.5);
    const QString name = QString::fromLatin1(card->metaObject()->className());
    if (!own.contains(title))
        return QStringLiteral("%1's title %2 leaves the card %3").arg(name, text(title), text(own));
    const QRect holder = card->parentWidget()->rect();
    if (!holder.contains(card->geometry()))
        return QStringLiteral("%1 %2 leaves its holder %3")
            .arg(name, text(card->geometry()), text(holder));
    return {};
}

// The cut titles among the shown cards under `within`, each after `what`; `looked` counts the
// cards looked at.
inline QStringList cutTitles(QWidget* within, const QString& what, int* looked = nullptr) {
    QStringList out;
    for (QWidget* card : titledCards(within)) {
        if (looked) ++*looked;
        if (const QString why = cutTitle(card); !why.isEmpty())
            out << QStringLiteral("%1: %2").arg(what, why);
    }
    return out;
}

}  // namespace support
