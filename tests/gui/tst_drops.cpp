// Files and folders dropped on the two lists, PNG files, and the one message that
// sums up the rejections of a batch.

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>

#include "gui_test_main.h"
#include "window_harness.h"

namespace {

QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Drags the paths over a list and drops them there, as the desktop does; returns
// whether the list took the drag. The import runs once the drop has returned.
bool Drop(QListWidget* list, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint at = list->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    const bool taken = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    QCoreApplication::processEvents();
    return taken;
}

// A PNG written by Qt's own writer: 8-bit RGB of the given colours, row-major.
QString WritePng(WindowHarness& h, const QString& name, int w, int height,
                 const QList<QRgb>& colours) {
    QImage image(w, height, QImage::Format_RGB32);
    for (int i = 0; i < w * height; ++i) image.setPixel(i % w, i / w, colours[i % colours.size()]);
    const QString path = h.folder.filePath(name);
    if (!image.save(path, "PNG")) qFatal("cannot write %s", qPrintable(path));
    return path;
}

}  // namespace

class DropsTest : public QObject {
    Q_OBJECT
  private slots:
    // A folder of class folders dropped on the class list fills both lists, as the
    // « Données » view imports it; dropped on the shape list it is a folder like any.
    void aFolderOfClassFoldersDroppedOnTheClassesIsADataSet() {
        WindowHarness h;
        for (const char* name : {"b", "a"}) {
            QDir().mkpath(h.folder.filePath(QStringLiteral("jeu/%1").arg(name)));
            for (int e = 0; e < 3; ++e)
                h.writePlain(QStringLiteral("jeu/%1/%2.bmp").arg(name).arg(e), 4, 4,
                             std::uint8_t(40 * e + (name[0] == 'a' ? 0 : 10)));
        }
        QVERIFY(Drop(h.list("lsbLearn"), {h.folder.filePath("jeu")}));
        QCOMPARE(Texts(h.list("lsbLearn")), (QStringList{"a", "b"}));
        QCOMPARE(Texts(h.list("lsbTest")), (QStringList{"1", "1", "2", "2"}));
        QVERIFY(h.platform.questions.isEmpty());
        // Over lists that are not empty, only once confirmed.
        QVERIFY(Drop(h.list("lsbLearn"), {h.folder.filePath("jeu")}));
        QCOMPARE(h.platform.questions.size(), 1);
        QCOMPARE(h.model.ClassCount, 2);
    }

    void droppedFilesImportInTheirOrderAsAjouterDoes() {
        WindowHarness h;
        const QString b = h.writePlain("b.bmp", 8, 8, 10);
        const QString a = WritePng(h, "a.png", 8, 8, {qRgb(0, 10, 80)});
        QVERIFY(Drop(h.list("lsbLearn"), {b, a}));
        QCOMPARE(Texts(h.list("lsbLearn")), (QStringList{"b", "a"}));
        QCOMPARE(h.control<QComboBox>("cmbLearn")->count(), 2);
        QCOMPARE(h.model.ClassCount, 2);
        // (0, 10, 80) lies on the grey formula's truncation edge and gives 14.
        QCOMPARE(int(h.model.Image(formes::ListKind::Classes, 1)[63]), 14);
        // The first new entry is shown and selected without a recognition.
        QCOMPARE(h.list("lsbLearn")->currentRow(), 0);
        QCOMPARE(h.list("lsbResults")->count(), 0);
        QCOMPARE(h.window->lastListClicked(), -1);
        QVERIFY(h.button("btnZapL")->isEnabled());
        QVERIFY(h.button("btnSaveANN")->isEnabled());
        QVERIFY(h.platform.messages.isEmpty() && h.platform.errors.isEmpty());
        QVERIFY(h.platform.openRequests.isEmpty());  // no dialog
    }

    void aDroppedFolderImportsItsBmpAndPngFilesByName() {
        WindowHarness h;
        h.addClasses({h.writePlain("classe.bmp", 4, 3, 0)});
        QDir(h.folder.path()).mkpath("formes/sous.bmp");  // a folder inside is skipped
        h.writePlain("formes/c.bmp", 4, 3, 30);
        WritePng(h, "formes/B.PNG", 4, 3, {qRgb(20, 20, 20)});
        h.writePlain("formes/a.bmp", 4, 3, 10);
        h.writePlain("formes/notes.txt", 4, 3, 0);
        QVERIFY(Drop(h.list("lsbTest"), {h.folder.filePath("formes")}));
        // By file name, byte by byte: upper case first.
        QCOMPARE(Texts(h.list("lsbTest")), (QStringList{"B", "a", "c"}));
        QCOMPARE(int(h.model.Image(formes::ListKind::Shapes, 0)[0]), 20);
        QCOMPARE(int(h.model.Image(formes::ListKind::Shapes, 2)[0]), 30);
        QCOMPARE(h.model.ClassCount, 1);
        QVERIFY(h.button("btnZapT")->isEnabled());
        QVERIFY(h.platform.messages.isEmpty() && h.platform.errors.isEmpty());
    }

    // Folders with no image in them, alone or together: one message, nothing else.
    void foldersWithoutImagesSaySo() {
        WindowHarness h;
        h.addClasses({h.writePlain("classe.bmp", 4, 3, 0)});
        QDir(h.folder.path()).mkpath("vide");
        QDir(h.folder.path()).mkpath("autre/sous");
        h.writePlain("autre/sous/profond.bmp", 4, 3, 0);
        h.writeBytes("autre/notes.txt", "texte");
        const QString empty = h.folder.filePath("vide");
        for (const QStringList& dropped :
             {QStringList{empty}, QStringList{empty, h.folder.filePath("autre")}}) {
            QVERIFY(Drop(h.list("lsbTest"), dropped));
            QCOMPARE(h.platform.messages, QStringList{empty + " : aucun fichier .bmp ou .png"});
            h.platform.messages.clear();
        }
        QCOMPARE(h.model.ShapeCount, 0);
        QVERIFY(h.platform.errors.isEmpty());
    }

    void dragsWithoutLocalFilesAreRefused() {
        WindowHarness h;
        QMimeData text;
        text.setText("a.bmp");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h.list("lsbLearn")->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        QVERIFY(!Drop(h.list("lsbTest"), {}));
        QCOMPARE(h.model.ShapeCount, 0);
    }

    void rejections_data() {
        QTest::addColumn<QStringList>("sizes");  // "WxH" per file, a.bmp, b.bmp, ...
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("entries");
        QTest::addRow("one file alone")
            << QStringList{"161x10"} << QStringList{"image too big"} << QStringList{};
        QTest::addRow("one of several")
            << QStringList{"8x8", "9x8", "8x8"}
            << QStringList{"b.bmp : images must have the same size"} << QStringList{"a", "c"};
        QTest::addRow("several")
            << QStringList{"161x10", "8x8", "9x9", "8x8", "8x9"}
            << QStringList{"3 images rejetées : a.bmp (image too big), c.bmp (images must have "
                           "the same size), e.bmp (images must have the same size)"}
            << QStringList{"b", "d"};
        QStringList many{"8x8"};
        for (int i = 0; i < 10; ++i) many << "7x7";
        QTest::addRow("more than a line holds")
            << many
            << QStringList{"10 images rejetées : b.bmp (images must have the same size), c.bmp "
                           "(images must have the same size), d.bmp (images must have the same "
                           "size), e.bmp (images must have the same size), f.bmp (images must "
                           "have the same size), g.bmp (images must have the same size), h.bmp "
                           "(images must have the same size), i.bmp (images must have the same "
                           "size) et 2 autres"}
            << QStringList{"a"};
    }

    // The dialog's files and a drop are the same batch: one message for all of it.
    void rejections() {
        QFETCH(QStringList, sizes);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, entries);
        for (const bool dropped : {false, true}) {
            WindowHarness h;
            QStringList files;
            for (int i = 0; i < sizes.size(); ++i) {
                const QStringList wh = sizes[i].split('x');
                files << h.writePlain(QString(QChar('a' + i)) + ".bmp", wh[0].toInt(),
                                      wh[1].toInt(), 0);
            }
            if (dropped)
                QVERIFY(Drop(h.list("lsbTest"), files));
            else
                h.addShapes(files);
            QCOMPARE(h.platform.messages, messages);
            QCOMPARE(Texts(h.list("lsbTest")), entries);
            QVERIFY(h.platform.errors.isEmpty());
        }
    }

    void anUnreadableFileEndsTheBatchAfterItsSummary() {
        WindowHarness h;
        h.addClasses({h.writePlain("a.bmp", 8, 8, 0)});
        const QString wide = h.writePlain("large.bmp", 9, 8, 0);
        const QString bad = h.writeBytes("faux.png", "\x89PNG\r\n\x1a\nnot really");
        QVERIFY(Drop(h.list("lsbLearn"),
                     {h.writePlain("b.bmp", 8, 8, 0), wide, bad, h.writePlain("c.bmp", 8, 8, 0)}));
        QCOMPARE(h.platform.messages, QStringList{"large.bmp : images must have the same size"});
        QCOMPARE(h.platform.errors.size(), 1);
        QVERIFY2(h.platform.errors.first().startsWith(bad + " : PNG illisible"),
                 qPrintable(h.platform.errors.first()));
        QCOMPARE(Texts(h.list("lsbLearn")), (QStringList{"a", "b"}));
    }

    void dropsAreRefusedDuringAnAutomaticRun() {
        WindowHarness h;
        // One class under "ecart 2° >" with a positive threshold never passes: the run
        // goes on until it is stopped.
        h.addClasses({h.writePlain("seul.bmp", 4, 4, 0)});
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
        const QString shape = h.writePlain("s.bmp", 4, 4, 0);
        bool tried = false;
        bool taken = true;
        QTimer::singleShot(30, h.window.get(), [&] {
            taken = Drop(h.list("lsbTest"), {shape});
            tried = true;
            QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);  // stop
        });
        QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
        QVERIFY(tried);
        QVERIFY(!taken);
        QCOMPARE(h.model.ShapeCount, 0);
        QVERIFY(Drop(h.list("lsbTest"), {shape}));  // once it has ended
        QCOMPARE(h.model.ShapeCount, 1);
    }
};

FORMES_GUI_TEST_MAIN(DropsTest)
#include "tst_drops.moc"
