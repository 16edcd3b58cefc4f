/*
 * Draws icons as characters of a Material icon font. A screen's own code point goes through a
 * table to the Material one, while standard icons are used directly. The font is registered on the
 * first call that needs it, and its family name, kept in a static, marks it as loaded. If no file
 * can be registered, drawing goes on with the plain "IconFont" family name.
 */
#include "views/icon_font.h"

#include "views/asset_file.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>

#include <utility>

namespace IconFont {

namespace {

// Each code point of the screens and the Material glyph that means the same.
constexpr std::pair<char32_t, char32_t> kTable[] = {
    {Glyph::AllCategories, 0xE574},  // category
    {Glyph::HotList, 0xE80E},        // whatshot
    {Glyph::Stars, 0xE03F},          // recent_actors
    {Glyph::Albums, 0xE04A},         // video_library
    {Glyph::History, 0xE889},        // history
    {Glyph::Search, 0xE8B6},         // search
    {Glyph::Vip, 0xE7AF},            // workspace_premium
    {Glyph::User, 0xE7FD},           // person
    {Glyph::NetWifi, 0xE63E},        // wifi
    {Glyph::Net4G, 0xEFD2},          // 4g_mobiledata
    {Glyph::NetEthernet, 0xE8BE},    // settings_ethernet
    {Glyph::NetNone, 0xE648},        // wifi_off
    {Glyph::StarWorks, 0xE02C},      // movie
    {Glyph::WechatPay, 0xEA81},      // wechat
    {Glyph::Help, 0xE8FD},           // help_outline
    {Glyph::ClearCache, 0xF0FF},     // cleaning_services
    {Glyph::Language, 0xE894},       // language
    {Glyph::Update, 0xE62A},         // system_update
};

constexpr char kFileName[] = "MaterialIcons-Regular.ttf";
constexpr char kSystemCopy[] =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// The family the registered face reports ("Material Icons"); empty until it is loaded.
QString& registeredFamily() {
    static QString family;
    return family;
}

QString fromCodePoint(char32_t codePoint) {
    // Zero means no glyph and becomes an empty string, which paint skips.
    if (codePoint == 0) return {};
    return QString::fromUcs4(&codePoint, 1);
}

bool registerFile(const QString& path) {
    if (path.isEmpty() || !QFile::exists(path)) return false;
    const int id = QFontDatabase::addApplicationFont(path);
    // Qt returns -1 when it cannot read the file as a font.
    if (id < 0) return false;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) return false;
    // Drawing in "IconFont" draws the registered face.
    QFont::insertSubstitution(QLatin1String(kFamily), families.first());
    // Set only after a family is known, because isLoaded tests nothing else.
    registeredFamily() = families.first();
    return true;
}

}  // namespace

// Searches the table from its start and gives 0 for a code point it does not hold, so text returns
// an empty string for it.
char32_t materialCodePoint(char32_t codePoint) {
    for (const auto& [screen, material] : kTable) {
        if (screen == codePoint) return material;
    }
    return 0;
}

QString text(char32_t codePoint) {
    return fromCodePoint(materialCodePoint(codePoint));
}

QString standard(Standard icon) {
    return fromCodePoint(static_cast<char32_t>(icon));
}

bool load(const QString& fontFile) {
    // Once a face is registered, later calls ignore fontFile, so a preferred file must be passed
    // before anything is drawn.
    if (isLoaded()) return true;
    // The caller's file is tried first, then the asset folder, then the system copy; the first
    // that registers ends the search.
    for (const QString& path :
         {fontFile, assets::assetFile(QStringLiteral("assets/fonts/") + QLatin1String(kFileName)),
          QString::fromLatin1(kSystemCopy)}) {
        if (registerFile(path)) return true;
    }
    qWarning().noquote() << "IconFont: no icon font could be loaded";
    return false;
}

bool isLoaded() {
    return !registeredFamily().isEmpty();
}

QFont font(double pixelSize) {
    // After a failed load each call tries the files again and prints the warning again.
    load();
    QFont f(isLoaded() ? registeredFamily() : QString::fromLatin1(kFamily));
    // Qt does not accept a pixel size of 0 or less, so small sizes are raised to 1.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    // Keeps Qt from taking a missing glyph from some other font.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

void paint(QPainter& painter, const QRectF& box, const QString& glyphText, const QColor& color,
           double pixelSize) {
    if (glyphText.isEmpty()) return;
    painter.save();
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, glyphText);
    painter.restore();
}

}  // namespace IconFont
