/*
 * Builds four key panels and turns their key presses into calls on the shared search controller: a
 * key for the query, or a change of keyboard. Each constructor fills its rows first and then calls
 * initState, which sizes the panel, places the rows through layoutKeys and arranges the first
 * focus. A key's text serves as its label, its focus name and the key it sends, except on the
 * group keys, whose names come from their index. A group key hands its letters to the controller,
 * and the cross reads them from there when constructed.
 */
#include "views/search_keyboards.h"

#include "views/raised_button_look.h"

#include "kit/console.h"
#include "kit/frame_scheduler.h"
#include "kit/registry.h"
#include "ui/screen_scale.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cstdio>

namespace {

using kit::print;

const QString kSwitchKey = QStringLiteral("123");
const QString kDeleteKey = QString::fromLatin1(KeyboardKey::kDelete);
// The letter on the digit pad that leads back to the Uyghur keyboards.
const QString kBackToLetters = QStringLiteral("\u0626\u06C7");

// Rows from the top: a top margin of 10 above each.
double rowTop(const QList<double>& heightsAbove) {
    // Each row above adds its height and its margin: two rows of 100 give 110 + 110 + 10, so the
    // third starts at 230. With no rows above the result is 10.
    double top = 0;
    for (double h : heightsAbove) top += 10 + h;
    return top + 10;
}

// A group key of the nine-key keyboard: its digit over its letters, both black while focused.
class Ug9GroupKey : public KeyboardKey {
  public:
    // The digit goes to the base class as the key's text; the letters are kept apart for the
    // second line.
    Ug9GroupKey(KeyPad* pad, const Ug9KeyGroup& group, QString focusName,
                std::function<void()> onPressed)
        : KeyboardKey(pad, QString::number(group.number), std::move(focusName),
                      std::move(onPressed)),
          letters_(Ug9Keyboard::lettersText(group)) {}

  protected:
    void paintLabel(QPainter& painter, const QRectF& face, const QColor& ink) override {
        QFont digitFont;  // the toolkit's default face
        digitFont.setPixelSize(ui::fontPixelSize(44));
        const QFont lettersFont = button_look::uiFont(33);
        const QFontMetricsF dm(digitFont), lm(lettersFont);
        // The two lines are centred as one stack: heights of 50 and 40 on a face 140 high leave 50
        // over, so the digit starts 25 below the face's top and the letters follow directly under
        // it.
        const double total = dm.height() + lm.height();
        const double top = face.top() + (face.height() - total) / 2;
        painter.setPen(ink);
        painter.setFont(digitFont);
        painter.drawText(QRectF(face.left(), top, face.width(), dm.height()), Qt::AlignCenter,
                         text());
        painter.setFont(lettersFont);
        QTextOption option(Qt::AlignHCenter | Qt::AlignAbsolute);
        // The string is ordered for reading from right to left, so the direction is set here and
        // not left to the painter; without wrapping the letters stay on one line.
        option.setTextDirection(Qt::RightToLeft);
        option.setWrapMode(QTextOption::NoWrap);
        painter.drawText(QRectF(face.left(), top + dm.height(), face.width(), lm.height()),
                         letters_, option);
    }

  private:
    QString letters_;
};

}  // namespace

// --- SearchKeyboard ---------------------------------------------------------------------------

SearchKeyboard::SearchKeyboard(QWidget* parent)
    : KeyPad(parent), controller_(kit::find<SearchScreenController>()) {}

QSize SearchKeyboard::sizeHint() const {
    return {ui::Screen::edge(ui::w(kWidth)), ui::Screen::edge(ui::w(kHeight))};
}

// Must be called at the end of a derived constructor: layoutKeys is virtual and reads the rows
// filled there. From this class's own constructor the call would not reach the derived version.
void SearchKeyboard::initState() {
    resize(sizeHint());
    layoutKeys();
    // The keyboard is the context: a keyboard replaced before its first frame focuses nothing.
    kit::FrameScheduler::instance().addPostFrameCallback(
        [this] { getTopTitleFocus(firstFocusName())->requestFocus(); }, this);
}

// --- Ug32Btn ----------------------------------------------------------------------------------

const std::array<QStringList, 5>& Ug32Btn::letterRows() {
    static const std::array<QStringList, 5> rows = {{
        {"ج", "ت", "پ", "ب", "ئە", "ئا"},
        {"ژ", "ز", "ر", "د", "خ", "چ"},
        {"ك", "ق", "ف", "غ", "ش", "س"},
        {"ھ", "ن", "م", "ل", "ڭ", "گ"},
        {"ئى", "ئې", "ئۈ", "ئۆ", "ئۇ", "ئو"},
    }};
    return rows;
}

// Five rows of six letters and the two added here make 32. Those two are written out again in
// buildLastUgItem, so the two places must change together.
QStringList Ug32Btn::letters() {
    QStringList out;
    for (const QStringList& row : letterRows()) out += row;
    out << QStringLiteral("ي") << QStringLiteral("ۋ");
    return out;
}

Ug32Btn::Ug32Btn(QWidget* parent) : SearchKeyboard(parent) {
    // Rows are appended from the top down, because layoutKeys takes a row's place from its index
    // and gives the last one its own widths.
    for (const QStringList& row : letterRows()) rows_.append(buildItems(row));
    rows_.append(buildLastUgItem());
    initState();
}

QString Ug32Btn::firstFocusName() const {
    // The last entry of the top row is its rightmost key, where reading from right to left begins.
    return letterRows()[0].last();
}

void Ug32Btn::nodeCreated(const QString& name, ui::FocusNode* node) {
    // firstFocus_ stays null until a node with this name is created.
    if (name == firstFocusName()) {
        firstFocus_ = node;
        print(QStringLiteral("zhengchang"));
    }
}

KeyboardKey* Ug32Btn::buildSmallUgButton(const QString& text) {
    auto* key = new KeyboardKey(this, text, text, [this, text] { processKeyEvent(text); });
    key->setIconDesignSize(50);
    return addKey(key);
}

QList<KeyboardKey*> Ug32Btn::buildItems(const QStringList& texts) {
    QList<KeyboardKey*> row;
    for (const QString& text : texts) row.append(buildSmallUgButton(text));
    return row;
}

QList<KeyboardKey*> Ug32Btn::buildLastUgItem() {
    return buildItems({kSwitchKey, SearchScreenController::spaceKey(), kDeleteKey,
                       QStringLiteral("ي"), QStringLiteral("ۋ")});
}

void Ug32Btn::processKeyEvent(const QString& key) {
    // The switch key is caught first, so its label is not passed on as input for the query.
    if (key == kSwitchKey) {
        controller_->updateKeyboardType(QStringLiteral("number"));
    } else {
        controller_->processKeyEvent(key);
    }
}

void Ug32Btn::layoutKeys() {
    QList<double> above;
    for (int i = 0; i < rows_.size(); ++i) {
        const bool last = i == rows_.size() - 1;
        // The last row's five widths match its five keys in order, the wide ones for "123" and the
        // space key. That row starts at 5 * 110 + 10 = 560 and ends at 660, inside the panel's
        // 680.
        const QList<double> widths =
            last ? QList<double>{117, 117, 75, 75, 75} : QList<double>(rows_[i].size(), 75);
        placeRow(rows_[i], widths, rowTop(above), 100);
        above.append(100);
    }
}

// --- Ug9Keyboard ------------------------------------------------------------------------------

const std::array<Ug9KeyGroup, 9>& Ug9Keyboard::keyGroups() {
    // A letter's place in its group decides its place in the cross: 0 is the middle, 1 the left, 2
    // the right and 3 the top. Groups 8 and 9 fill their unused places with empty strings.
    static const std::array<Ug9KeyGroup, 9> groups = {{
        {1, {"پ", "ب", "ئە", "ئا"}},
        {2, {"خ", "چ", "ج", "ت"}},
        {3, {"ژ", "ز", "ر", "د"}},
        {4, {"ف", "غ", "ش", "س"}},
        {5, {"ڭ", "گ", "ك", "ق"}},
        {6, {"ھ", "ن", "م", "ل"}},
        {7, {"ئۇ", "ئۆ", "ئۈ", "ئو"}},
        {8, {"ئى", "ئې", "", ""}},
        {9, {"ي", "ۋ", "", ""}},
    }};
    return groups;
}

QString Ug9Keyboard::lettersText(const Ug9KeyGroup& group) {
    QString text;
    // Blank places add just a space, which the trim removes because they stand last in the group
    // and so come first here: places a, b, blank, blank give "   b a", trimmed to "b a".
    for (auto it = group.c.crbegin(); it != group.c.crend(); ++it) text += QLatin1Char(' ') + *it;
    return text.trimmed();
}

// A group outside 0 to 8 falls back to 0, so the first focus name belongs to a key that exists.
Ug9Keyboard::Ug9Keyboard(QWidget* parent, int firstGroup)
    : SearchKeyboard(parent), firstGroup_(firstGroup >= 0 && firstGroup < 9 ? firstGroup : 0) {
    rows_.append(buildItems({0, 1, 2}));
    rows_.append(buildItems({3, 4, 5}));
    rows_.append(buildItems({6, 7, 8}));
    QList<KeyboardKey*> last;
    for (const QString& text :
         {kSwitchKey, SearchScreenController::spaceKey(), QStringLiteral("0"), kDeleteKey})
        last.append(buildSmallUgButtonBig(text));
    rows_.append(last);
    initState();
}

KeyboardKey* Ug9Keyboard::buildSmallUgButton(int groupIndex) {
    // The key keeps its index and looks the group up when pressed. Its focus name comes from the
    // same index, "s0" to "s8", which is how firstGroup_ finds the key to focus.
    return addKey(new Ug9GroupKey(
        this, keyGroups()[groupIndex], focusNameOf(groupIndex),
        [this, groupIndex] { controller_->updateDetailKeyboard(keyGroups()[groupIndex]); }));
}

QList<KeyboardKey*> Ug9Keyboard::buildItems(const QList<int>& groupIndexes) {
    QList<KeyboardKey*> row;
    for (int index : groupIndexes) row.append(buildSmallUgButton(index));
    return row;
}

KeyboardKey* Ug9Keyboard::buildSmallUgButtonBig(const QString& text) {
    return addKey(new KeyboardKey(this, text, text, [this, text] { processKeyEvent(text); }));
}

// Reached from the last row's keys; a group key calls the controller directly with its letters.
void Ug9Keyboard::processKeyEvent(const QString& key) {
    if (key == kSwitchKey) {
        controller_->updateKeyboardType(QStringLiteral("number"));
    } else if (key == kDeleteKey || key == QLatin1String("0") ||
               key == SearchScreenController::spaceKey()) {
        controller_->processKeyEvent(key);
    }
}

void Ug9Keyboard::layoutKeys() {
    QList<double> above;
    // The group rows start at 10, 160 and 310; the lower last row then starts at 460 and ends at
    // 560.
    for (int i = 0; i < 3; ++i) {
        placeRow(rows_[i], {160, 160, 160}, rowTop(above), 140);
        above.append(140);
    }
    placeRow(rows_[3], {118, 118, 118, 118}, rowTop(above), 100);
}

// --- Ug9KeyboardSelected5Btn ------------------------------------------------------------------

Ug9KeyboardSelected5Btn::Ug9KeyboardSelected5Btn(QWidget* parent)
    : SearchKeyboard(parent), group_(controller_->detailKeyboard) {
    print(QStringLiteral("--this is init state----"));
    // group_ is this keyboard's own copy, so the group must be set in the controller before the
    // cross is constructed. value() gives an empty text for a missing place, and a group number of
    // 0 leaves the digit's key blank.
    const QStringList& c = group_.c;
    rows_.append(buildItems({QString(), c.value(3), QString()}));
    rows_.append(buildItems({c.value(1), c.value(0), c.value(2)}));
    rows_.append(buildItems(
        {QString(), group_.number ? QString::number(group_.number) : QString(), QString()}));
    initState();
}

QString Ug9KeyboardSelected5Btn::firstFocusName() const {
    // Place 0 is the key in the middle of the cross, one step from the other letters.
    return group_.c.value(0);
}

KeyboardKey* Ug9KeyboardSelected5Btn::buildSmallUgButton(const QString& text) {
    return addKey(new KeyboardKey(this, text, text, [this, text] {
        // The controller outlives this cross, which the type change replaces.
        auto controller = controller_;
        // The text is sent before the nine keys are asked back, so a cross serves a single press,
        // be it a letter or the digit.
        controller->processKeyEvent(text);
        controller->updateKeyboardType(QStringLiteral("ug_9"));
    }));
}

QList<KeyboardKey*> Ug9KeyboardSelected5Btn::buildItems(const QStringList& texts) {
    QList<KeyboardKey*> row;
    for (const QString& text : texts) row.append(buildSmallUgButton(text));
    return row;
}

void Ug9KeyboardSelected5Btn::layoutKeys() {
    // Same spacing as rowTop gives for rows of 100: tops at 10, 120 and 230.
    for (int i = 0; i < rows_.size(); ++i) placeRow(rows_[i], {160, 160, 160}, 10 + i * 110.0, 100);
}

// --- NumberKeyboard ---------------------------------------------------------------------------

NumberKeyboard::NumberKeyboard(QWidget* parent) : SearchKeyboard(parent) {
    rows_.append(buildItems({"1", "2", "3"}));
    rows_.append(buildItems({"4", "5", "6"}));
    rows_.append(buildItems({"7", "8", "9"}));
    rows_.append(buildLastUgItem());
    initState();
}

KeyboardKey* NumberKeyboard::buildSmallUgButton(const QString& text) {
    return addKey(new KeyboardKey(this, text, text, [this, text] { processKeyEvent(text); }));
}

QList<KeyboardKey*> NumberKeyboard::buildItems(const QStringList& texts) {
    QList<KeyboardKey*> row;
    for (const QString& text : texts) row.append(buildSmallUgButton(text));
    return row;
}

QList<KeyboardKey*> NumberKeyboard::buildLastUgItem() {
    return buildItems({kBackToLetters, QStringLiteral("0"), kDeleteKey});
}

void NumberKeyboard::processKeyEvent(const QString& key) {
    print(key);
    // The key back to the letters is recognised by its label and sends nothing to the query;
    // isT9() decides between the nine group keys and the full keyboard.
    if (key == kBackToLetters) {
        controller_->updateKeyboardType(controller_->isT9() ? QStringLiteral("ug_9")
                                                            : QStringLiteral("ug_32"));
    } else {
        controller_->processKeyEvent(key);
    }
}

void NumberKeyboard::layoutKeys() {
    // Four rows at 10, 120, 230 and 340; the last ends at 440.
    for (int i = 0; i < rows_.size(); ++i) placeRow(rows_[i], {160, 160, 160}, 10 + i * 110.0, 100);
}
