#pragma once
// The icon font "IconFont": the screens address its glyphs by code point (0xE61B for the VIP
// crown, ...). The face is Material Icons, registered under the family "IconFont"; a table maps
// each code point the screens use to the Material glyph of the same meaning, so that
// IconFont::text(0xE61B) is what to draw in IconFont::font(size).
//
// The toolkit's own standard icons (backspace, done, back arrow ...) are Material glyphs too;
// IconFont::standard() gives their text in the same font.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace IconFont {

inline constexpr char kFamily[] = "IconFont";

// The code points the screens name, by what they stand for.
namespace Glyph {
inline constexpr char32_t AllCategories = 0xE6A9;  // entry button "all categories"
inline constexpr char32_t HotList = 0xE66E;        // entry button "hot list"
inline constexpr char32_t Stars = 0xE622;          // entry button "stars"
inline constexpr char32_t Albums = 0xE670;         // entry button "albums"
inline constexpr char32_t History = 0xE8AD;        // top bar and user centre: watch history
inline constexpr char32_t Search = 0xE62E;         // top bar: search
inline constexpr char32_t Vip = 0xE61B;            // top bar, detail page, user centre: VIP
inline constexpr char32_t User = 0xE611;           // top bar: the user
inline constexpr char32_t NetWifi = 0xE896;        // network state "wifi" (and unknown states)
inline constexpr char32_t Net4G = 0xE825;          // network state "4G"
inline constexpr char32_t NetEthernet = 0xE672;    // network state "ethernet"
inline constexpr char32_t NetNone = 0xE60E;        // network state "none"
inline constexpr char32_t StarWorks = 0xE602;      // star list: the number of a star's titles
inline constexpr char32_t WechatPay = 0xE635;      // VIP page: pay with WeChat
inline constexpr char32_t Help = 0xE8AC;           // user centre: help
inline constexpr char32_t ClearCache = 0xE8C1;     // user centre: clear the cache
inline constexpr char32_t Language = 0xE64A;       // user centre: switch the language
inline constexpr char32_t Update = 0xE9D7;         // user centre: update the application
}  // namespace Glyph

// The toolkit's standard icons, as Material code points.
enum class Standard : char32_t {
    Backspace = 0xE14A,
    ErrorOutline = 0xE001,
    Done = 0xE876,
    ArrowBack = 0xE5C4,
    ChevronLeft = 0xE5CB,
    ChevronRight = 0xE5CC,
    Star = 0xE838,
    StarBorder = 0xE83A,
    PlayCircleFilled = 0xE038,
    PlayArrow = 0xE037,
    Pause = 0xE034,
    SkipNext = 0xE044,
    SkipPrevious = 0xE045,
    Fullscreen = 0xE5D0,
    FullscreenExit = 0xE5D1,
    VolumeUp = 0xE050,
    VolumeDown = 0xE04D,
    VolumeOff = 0xE04F,
    Diamond = 0xEAD5,
    Smartphone = 0xE32C,
    QrCode = 0xEF6B,
    LocationOn = 0xE0C8,
};

// The Material code point drawn for one of the screens' code points; 0 when it has none.
char32_t materialCodePoint(char32_t codePoint);
// The text to draw in font() for one of the screens' code points; empty when it has none.
QString text(char32_t codePoint);
QString standard(Standard icon);

// Registers the face under "IconFont" (once): from fontFile when given, else from the asset
// folder's "fonts/MaterialIcons-Regular.ttf", else from the system's copy. False when no face
// could be registered. font() and paint() load it on first use.
bool load(const QString& fontFile = {});
bool isLoaded();

// The icon font at a pixel size (an icon's "size" is the font size of its glyph).
QFont font(double pixelSize);

// Draws glyphText centred in box at pixelSize.
void paint(QPainter& painter, const QRectF& box, const QString& glyphText, const QColor& color,
           double pixelSize);

}  // namespace IconFont
