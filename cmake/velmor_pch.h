// The heavy third-party headers that most of our sources include, compiled once for the whole
// build (cmake/velmor.cmake applies this header to every C++ target). Only library headers
// belong here: a header of ours would rebuild everything whenever it changes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QVariantAnimation>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <QApplication>
#include <QWidget>

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>
