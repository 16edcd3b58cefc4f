#pragma once
// One key of the on-screen keyboards and of the dialogs' digit pad, and the pad that owns them.
//
// A key is the toolkit's raised button filling its box: a face of key grey with corners
// rounded by 10, gold while its node has the focus, with its label at 37 units in "VelMorUgFont",
// black on gold and white otherwise. The delete key shows the backspace glyph instead. A key
// without text is the toolkit's disabled button: no label, no node, no press action.
//
// The pad keeps one node per focus name, made on first use with a listener that records the
// node's focus in a flag and repaints the keys; a rebuilt key gets the same node back, so the
// focused key keeps the focus across rebuilds. The keys draw their look from that flag.

#include "ui/focus/focusable_widget.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class KeyPad;
class QPainter;

class KeyboardKey : public ui::FocusableWidget {
    Q_OBJECT
  public:
    static constexpr char kDelete[] = "delete";
    // The backspace glyph at the toolkit's icon size, which is not scaled with the window.
    static constexpr double kDefaultIconPixels = 24;

    // text: the key's label ("" for a disabled key); focusName: its node's name in the pad.
    KeyboardKey(KeyPad* pad, QString text, QString focusName, std::function<void()> onPressed,
                QWidget* parent = nullptr);

    QString text() const { return text_; }
    QString focusName() const { return focusName_; }
    bool isEnabledKey() const { return !text_.isEmpty(); }
    // The pad's flag for this key: true while its node has the focus.
    bool focusFlag() const;
    // The backspace glyph's size in design units (scaled); <= 0 gives the unscaled default.
    void setIconDesignSize(double size) { iconDesignSize_ = size; }
    // The label's ink: black while focused, white otherwise.
    QColor ink() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // The label inside the face; the default draws the text, or the glyph for "delete".
    virtual void paintLabel(QPainter& painter, const QRectF& face, const QColor& ink);

  private:
    QPointer<KeyPad> pad_;
    QString text_;
    QString focusName_;
    double iconDesignSize_ = 0;
};

class KeyPad : public QWidget {
    Q_OBJECT
  public:
    explicit KeyPad(QWidget* parent = nullptr);

    // The node of the key with this focus name, made (with its listener) on first use.
    ui::FocusNode* getTopTitleFocus(const QString& name);
    bool focusFlag(const QString& name) const { return focusFlags_.value(name, false); }
    // The key with this focus name (a disabled key: its text, ""), or nullptr.
    KeyboardKey* keyView(const QString& focusName) const;
    QList<KeyboardKey*> keys() const { return keys_; }

  protected:
    // Called once for every node that getTopTitleFocus makes.
    virtual void nodeCreated(const QString& /*name*/, ui::FocusNode* /*node*/) {}
    // Adds a key; a key with text gets the node of focusName and runs onPressed when activated.
    KeyboardKey* addKey(KeyboardKey* key);
    // Lays out one row: the keys of the given design widths spread over the pad's width, the
    // first touching the left edge and the last the right edge, at top with the given height.
    void placeRow(const QList<KeyboardKey*>& row, const QList<double>& widths, double top,
                  double height, double padWidth = 500);
    void resizeEvent(QResizeEvent* event) override;
    // Places every key for the current scale.
    virtual void layoutKeys() = 0;

  private:
    QHash<QString, ui::FocusNode*> focusNodes_;
    QHash<QString, bool> focusFlags_;
    QList<KeyboardKey*> keys_;
};
