// Every dialog over the home page in a real window: its colours where its frame says, and, when
// VELMOR_SHOTS_DIR names a folder, a screenshot of each for a person to look at.

#include "dialog_fixture.h"

#include "tools/dialogs/dialogs.h"
#include "views/update_dialog_view_windows.h"

#include <QDir>

using fixture::DialogApp;

// Opens one dialog at a time on the shared application, grabs the root widget through shot() and
// compares single pixels of that picture with fixed colours. The sample points come from the live
// layout: contentRect() for the alert panels, or the panel and box the login prompt and the update
// dialog report about themselves. The comparisons are mostly exact, so a point has to lie on a
// flat area, away from text, rounded corners and edges. A dialog stays open when its case returns,
// and reset() in init() clears it before the next one.
class DialogScreensTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DialogApp> app;
    // A member and not a local of alertPanels(), so it outlives the number keyboard, which is
    // still open when its case returns.
    kit::Rx<QString> phone{QStringLiteral("13800138000")};

    QImage shot(const QString& name) {
        // Two frames before the grab let what a dialog does after its first frame, such as taking
        // the focus, get into the picture.
        app->frame();
        app->frame();
        const QImage image = app->root->grab().toImage();
        const QString folder = qEnvironmentVariable("VELMOR_SHOTS_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(folder + "/" + name + ".png");
        }
        return image;
    }
    // Rounds to the nearest pixel and forces the alpha to opaque, so the result compares directly
    // with constants written as 0xFFrrggbb. The point is used as a pixel index without scaling,
    // which needs a picture with a device pixel ratio of 1.
    static QRgb at(const QImage& image, QPointF p) { return image.pixel(p.toPoint()) | 0xFF000000; }
    // The top route's content in window coordinates. They match the pixels of shot() because the
    // root widget that is grabbed is itself the window.
    static QRectF contentRect() {
        QWidget* content = DialogApp::top()->content();
        return QRectF(content->mapTo(content->window(), QPoint(0, 0)), content->size());
    }

  private slots:
    void initTestCase() { app = std::make_unique<DialogApp>(QSize(1280, 720)); }
    void cleanupTestCase() { app.reset(); }
    void init() { app->reset(); }

    void alertPanels_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("colour");
        QTest::newRow("error") << 0 << "error" << 0xFFCD0024u;
        QTest::newRow("success") << 1 << "success" << 0xFF151515u;
        QTest::newRow("waiting") << 2 << "waiting" << 0xFF151515u;
        QTest::newRow("number keyboard") << 3 << "number_keyboard" << 0xFF222222u;
    }
    void alertPanels() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(uint, colour);
        switch (kind) {
            case 0:
                ShowErrorDialog(kit::tr("خاتالىق كۆرۈلدى") + "  HTTP 500");
                break;
            case 1:
                ShowSuccessDialog(kit::tr("ئىشلىتىۋاتقىنىڭىز ئەڭ يېڭى نەشىرىكەن!"));
                break;
            case 2:
                ShowWaitingDialog();
                break;
            case 3:
                ShowNumberKeyboard(QStringLiteral("phone"),
                                   QStringLiteral("يانفۇن نۇمۇرىڭىزنى كىرگۈزۈڭ"), phone);
                // The two arrow keys are sent before the grab, so the picture shows the keyboard
                // after key input and not as it first opened.
                app->key(Qt::Key_Down);
                app->key(Qt::Key_Right);
                break;
        }
        const QImage image = shot(name);
        // Read after shot(), when the frames have run and the panel has its final place.
        const QRectF panel = contentRect();
        // Inside the panel, near its top edge, between the rounded corners.
        QCOMPARE(at(image, QPointF(panel.left() + panel.width() / 4, panel.top() + 3)),
                 QRgb(colour));
        // Outside: the home page, darkened by the backdrop.
        const QRgb backdrop = at(image, QPointF(2, 2));
        // Only red and green are held below half brightness; the blue part of the backdrop is left
        // open.
        QVERIFY(qRed(backdrop) < 128 && qGreen(backdrop) < 128);
    }

    void sheets_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("login prompt") << 0 << "login_prompt";
        QTest::newRow("language chooser") << 1 << "language";
        QTest::newRow("description") << 2 << "description";
    }
    void sheets() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        switch (kind) {
            case 0:
                ShowLoginDialog([] {});
                break;
            case 1:
                ShowLangDialog();
                break;
            case 2:
                ShowMovieDetailDescriptionDialog(
                    QStringLiteral("قەشقەر ھېكايىسى"),
                    QString(
                        QStringLiteral(
                            "بۇ فىلىم بىر ئائىلىنىڭ ھېكايىسى.&nbsp;ئۇلار يىراق يۇرتتىن كەلگەن. "))
                        .repeated(8),
                    QStringLiteral("كىنو.قەشقەر"));
                break;
        }
        const QImage image = shot(name);
        // The login prompt is a panel within its sheet, so it is sampled 4 pixels below the middle
        // of the panel's top edge. The other two sheets cover the window, so a point 2 pixels from
        // the corner already shows their own colour. panel() is used unmapped, which holds while
        // the sheet starts at the window's top left corner.
        if (kind == 0) {
            auto* sheet = qobject_cast<LoginPromptSheet*>(DialogApp::top()->content());
            QCOMPARE(at(image, sheet->panel().topLeft() + QPointF(sheet->panel().width() / 2, 4)),
                     QRgb(0xFF151515));
        } else {
            QCOMPARE(at(image, QPointF(2, 2)), QRgb(0xFF01040F));
        }
    }

    void updateDialog() {
        AppUpdateEntity reply;
        AppUpdateData entry;
        entry.vCode = QStringLiteral("1.2.0");
        entry.title = QStringLiteral(
            "يېڭى نەشىردە قويۇش تېخىمۇ راۋان، خاتالىقلار تۈزىتىلدى.\nيېڭى بەت ئۇسلۇبى.");
        entry.param.push_back(
            Param{QStringLiteral("1"), QStringLiteral("https://127.0.0.1:1/velmor.exe")});
        reply.data.push_back(entry);
        showUpdateDialogWindows(reply);
        app->key(Qt::Key_Right);
        QImage image = shot("update");
        auto* dialog = qobject_cast<UpdateDialogViewWindows*>(DialogApp::top()->content());
        // Read once and used again for the second picture, so the box has to keep its size and
        // place when the dialog changes to its downloading look.
        const QRectF box = dialog->box();
        QCOMPARE(at(image, QPointF(box.center().x(), box.bottom() - ui::w(150))), QRgb(0xFFFFFFFF));
        dialog->setDownloading(true);
        dialog->setProgress(0.4);
        image = shot("update_downloading");
        // The bar: filled at its start, track towards its end.
        const double barY = box.bottom() - ui::w(20 + 30 + 15);
        // At 0.4 the filled part covers the left 40 % of the bar. A point 60 design units in from
        // the box's left edge lies within it, and one 60 units in from the right edge lies on the
        // bare track.
        QCOMPARE(at(image, QPointF(box.left() + ui::w(60), barY)), QRgb(0xFF8700F3));
        QCOMPARE(at(image, QPointF(box.right() - ui::w(60), barY)), QRgb(0xFFE7E6E7));
    }
};

QTEST_MAIN(DialogScreensTest)
#include "test_dialog_screens.moc"
