// Adding and removing entries, the keys of the lists, the controls that follow the
// counts, and the preview of the entry just added.

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>

#include "app_look.h"
#include "gui_test_main.h"
#include "shape_image.h"
#include "window_harness.h"

namespace {

// Returns a copy, because a removal moves the later blocks down over the old place. The two
// pointers in braces select the vector's range constructor, so the result holds BlockSize()
// floats.
std::vector<float> Block(const formes::AnnModel& model, int k) {
    const float* b = model.NeuronBlock(k);
    return {b, b + model.BlockSize()};
}

QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// The same reading for a combo box, so that a test can hold both widgets against one expected
// list.
QStringList Texts(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
}

}  // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row with a fresh window.
class ListsTest : public QObject {
    Q_OBJECT
  private slots:
    // The open dialog starts in the samples beside the program (the build tree's),
    // else where the installed program finds them, else in the home folder.
    void theOpenDialogStartsInTheSamplesOfTheProgram() {
        WindowHarness h;
        const QDir root(h.folder.path());
        root.mkpath("bin");
        h.window->setProgramFolder(root.filePath("bin"));
        // Opens the dialog with no file to return, which counts as cancelled, and reads the folder
        // the window asked for. Calling it again after each new folder shows that the choice is
        // made anew at each opening.
        const auto startFolder = [&h] {
            h.addClasses({});
            return h.platform.openRequests.last().initialFolder;
        };
        QCOMPARE(startFolder(), QDir::homePath());
        root.mkpath("share/formes/samples");
        QCOMPARE(startFolder(), root.absoluteFilePath("share/formes/samples"));
        root.mkpath("bin/samples");
        // The other samples folder still exists here, so this also fixes the order: the one beside
        // the program wins.
        QCOMPARE(startFolder(), root.absoluteFilePath("bin/samples"));
    }

    void addingClassesFollowsTheDialogsOrder() {
        WindowHarness h;
        std::vector<std::uint8_t> carre(64, 255);
        // One black pixel in the top left corner, so the preview below can be checked for both
        // position and scale.
        carre[0] = 0;
        const QStringList files{h.writeGrey("carre.bmp", 8, 8, carre),
                                h.writePlain("rond.bmp", 8, 8, 128),
                                h.writePlain("x.jpeg", 8, 8, 60), h.writePlain("abc", 8, 8, 90)};
        h.addClasses(files);

        QCOMPARE(h.platform.openRequests.size(), 1);
        const OpenFilesRequest& request = h.platform.openRequests.first();
        // The first filter, bitmaps, is the one preselected.
        QCOMPARE(request.selectedFilter, 0);
        QCOMPARE(request.filters.size(), 3);
        QCOMPARE(request.filters[0].description, QString("formes (*.bmp)"));
        QCOMPARE(request.filters[0].pattern, QString("*.bmp"));
        QCOMPARE(request.filters[1].description, QString("formes (*.png)"));
        QCOMPARE(request.filters[1].pattern, QString("*.png"));
        QCOMPARE(request.filters[2].description, QString("Artificial Neuron Network (*.ann)"));
        QCOMPARE(request.filters[2].pattern, QString("*.ann"));

        // An entry is the file name without its last four characters, whatever they are:
        // "carre.bmp" gives "carre", "x.jpeg" gives "x." and "abc", shorter than four, gives an
        // empty entry. Such an entry still counts as a class.
        const QStringList entries{"carre", "rond", "x.", ""};
        QCOMPARE(Texts(h.list("lsbLearn")), entries);
        QCOMPARE(Texts(h.control<QComboBox>("cmbLearn")), entries);
        QCOMPARE(h.model.ClassCount, 4);
        QCOMPARE(h.control<QLabel>("lbSize")->text(), QString("dimensions formes : 8 x 8 pixels"));

        // The first new entry is shown and selected, silently: nothing recognised.
        QCOMPARE(h.list("lsbLearn")->selectedItems().size(), 1);
        QCOMPARE(h.list("lsbLearn")->currentRow(), 0);
        // -1 stands for no list clicked yet. The selection made by the add must not look like a
        // click, which would have started a recognition.
        QCOMPARE(h.window->lastListClicked(), -1);
        QCOMPARE(h.list("lsbResults")->count(), 0);
        QVERIFY(!h.button("btnLearn")->isEnabled());
        const QImage& surface = h.control<ShapeImage>("imgShape")->surface();
        // 8 pixels at 20 screen pixels each fill 160. The black pixel covers x from 0 to 19, so x
        // = 20 is the first column of its white neighbour.
        QCOMPARE(surface.size(), QSize(160, 160));
        QCOMPARE(surface.pixelColor(0, 0), QColor(0, 0, 0));
        QCOMPARE(surface.pixelColor(20, 0), QColor(255, 255, 255));

        for (const char* name : {"btnZapL", "btnInitialize", "btnLoadANN", "btnSaveANN", "plAA"})
            QVERIFY2(h.control(name)->isEnabled(), name);
        // No shape has been added, so removing one stays unavailable although classes exist.
        QVERIFY(!h.button("btnZapT")->isEnabled());
        QVERIFY(h.platform.messages.isEmpty() && h.platform.errors.isEmpty());
    }

    void aCancelledDialogChangesNothing() {
        WindowHarness h;
        h.addClasses({});
        QCOMPARE(h.model.ClassCount, 0);
        QVERIFY(!h.button("btnZapL")->isEnabled());
    }

    void rejectedFilesAreSkippedAndTheRestKeepTheirOrder() {
        WindowHarness h;
        // The first image sets 8 x 8, the second is refused, and the third is still read: a wrong
        // size skips one file and does not end the add.
        h.addClasses({h.writePlain("a.bmp", 8, 8, 0), h.writePlain("b.bmp", 10, 10, 0),
                      h.writePlain("c.bmp", 8, 8, 200)});
        // Of several files, the one rejected is named.
        QCOMPARE(h.platform.messages, QStringList{"b.bmp : images must have the same size"});
        QCOMPARE(Texts(h.list("lsbLearn")), (QStringList{"a", "c"}));
        // Shapes must match the size the classes set; one file alone gets the
        // plain message.
        h.addShapes({h.writePlain("s.bmp", 9, 8, 0)});
        // 9 x 8 differs in width alone, and that is enough for a refusal.
        QCOMPARE(h.platform.messages.last(), QString("images must have the same size"));
        QCOMPARE(h.platform.messages.size(), 2);
        QCOMPARE(h.list("lsbTest")->count(), 0);
        QVERIFY(!h.button("btnZapT")->isEnabled());
    }

    void aTooBigFirstImageLeavesItsSizeShown() {
        WindowHarness h;
        h.addShapes({h.writePlain("large.bmp", 161, 10, 0)});
        QCOMPARE(h.platform.messages, QStringList{"image too big"});
        QCOMPARE(h.list("lsbTest")->count(), 0);
        // The size is taken from the image before the limit of 160 is tested, so the model and the
        // caption keep 161 x 10 although nothing was added.
        QCOMPARE(h.model.ShapeWidth, 161);
        QCOMPARE(h.control<QLabel>("lbSize")->text(),
                 QString("dimensions formes : 161 x 10 pixels"));
        // The largest side accepted.
        h.addShapes({h.writePlain("max.bmp", 160, 160, 0)});
        // The size left behind by the refused image does not bind the next one, since both lists
        // are still empty.
        QCOMPARE(h.list("lsbTest")->count(), 1);
        // 160 screen pixels for 160 image pixels leave a cell of 1.
        QCOMPARE(h.window->previewCell(), 1);
    }

    // A 54-byte header may claim any size: the import shows it and rejects the
    // image, and the preview's control takes the size the latest preview's cells
    // give it, as far as a widget can be.
    void aHugeClaimedSizeAfterAPreviewOverflowsNothing_data() {
        // The expected control size is the claimed size times the cell of 20 left by the 8 x 8
        // preview, each side capped at QWIDGETSIZE_MAX.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("control");
        QTest::newRow("2147483647 x 2147483647")
            << 2147483647 << 2147483647 << QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QTest::newRow("2147483647 x 1") << 2147483647 << 1 << QSize(QWIDGETSIZE_MAX, 20);
        // 107374183 times 20 is 2147483660, just past the largest 32-bit int, 2147483647; computed
        // in int it would wrap instead of reaching the cap. The other side, 161 times 20, is 3220
        // and fits.
        QTest::newRow("107374183 x 161") << 107374183 << 161 << QSize(QWIDGETSIZE_MAX, 3220);
    }
    void aHugeClaimedSizeAfterAPreviewOverflowsNothing() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, control);
        WindowHarness h;
        h.addClasses({h.writePlain("a.bmp", 8, 8, 0)});
        QCOMPARE(h.window->previewCell(), 20);
        // The class has to go first: while one is listed, its size is binding and the claimed size
        // would not be taken over.
        QTest::keyClick(h.list("lsbLearn"), Qt::Key_Delete);
        QCOMPARE(h.model.ClassCount, 0);
        const QString file = h.writeHeaderOnly("huge.bmp", width, height);
        QCOMPARE(QFileInfo(file).size(), 54);
        h.addShapes({file});
        QCOMPARE(h.platform.messages, QStringList{"image too big"});
        QCOMPARE(h.control<QLabel>("lbSize")->text(),
                 QString("dimensions formes : %1 x %2 pixels").arg(width).arg(height));
        QCOMPARE(h.control("imgShape")->size(), control);
        // The refused image gets no preview, so the cell is still the one of the 8 x 8 image.
        QCOMPARE(h.window->previewCell(), 20);
    }

    // The caption of the size is read whole: at the largest accepted size and at any
    // size a header claims it stays within the form, above the buttons below it.
    void theSizeCaptionStaysWholeWithinTheForm_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("8 x 8") << 8 << 8;
        QTest::newRow("160 x 160") << 160 << 160;
        QTest::newRow("161 x 10, rejected") << 161 << 10;
        // Two numbers of ten digits each make the longest caption an int can produce.
        QTest::newRow("2147483647 x 2147483647, claimed") << 2147483647 << 2147483647;
    }
    // The product that decides between a full file and a header is formed in 64 bits, because
    // 2147483647 squared does not fit an int. 161 x 10 gives 1610, below the bound of 25921, so
    // that row still writes its pixels.
    void theSizeCaptionStaysWholeWithinTheForm() {
        QFETCH(int, width);
        QFETCH(int, height);
        WindowHarness h;
        // Past any size a file could hold, the header alone (it is all that is read).
        h.addShapes({std::int64_t(width) * height > 161 * 161
                         ? h.writeHeaderOnly("size.bmp", width, height)
                         : h.writePlain("size.bmp", width, height, 0)});
        const QLabel* caption = h.control<QLabel>("lbSize");
        QCOMPARE(caption->text(),
                 QString("dimensions formes : %1 x %2 pixels").arg(width).arg(height));
        const QRect place = caption->geometry();
        // QRect::right() is the last column inside the rectangle, so it has to be strictly less
        // than the width of the form.
        QVERIFY2(place.right() < TF::kFormWidth, qPrintable(QString::number(place.right())));
        QVERIFY(place.bottom() < h.button("btnInitialize")->y());
        // Lays the text out again at the label's width with 1000 pixels of height to spare, so the
        // result is the room the wrapped text really needs and not what the label happens to give
        // it.
        const QRect needed = caption->fontMetrics().boundingRect(QRect(0, 0, place.width(), 1000),
                                                                 Qt::TextWordWrap, caption->text());
        QVERIFY(needed.width() <= place.width());
        QVERIFY(needed.height() <= place.height());
    }

    void anUnreadableFileEndsTheAddThere() {
        WindowHarness h;
        h.addClasses({h.writePlain("bon.bmp", 8, 8, 0), h.writeBytes("faux.bmp", "not a bitmap"),
                      h.writePlain("apres.bmp", 8, 8, 0)});
        // An unreadable file is an error and ends the loop, unlike a wrong size, which is a
        // message and skips one file. "apres" is therefore missing although it is a good image.
        QCOMPARE(h.platform.errors.size(), 1);
        QCOMPARE(Texts(h.list("lsbLearn")), QStringList{"bon"});
        // The class read before the error stays, and the controls that depend on the count follow
        // it.
        QVERIFY(h.button("btnZapL")->isEnabled());
        // The add stopped before its preview and selection.
        QCOMPARE(h.window->previewCell(), 0);
        QCOMPARE(h.list("lsbLearn")->selectedItems().size(), 0);
    }

    // A batch reports its progress between its files; a cancel keeps the files read
    // so far, shown and selected as after a whole add, as one change that one undo
    // takes back. A single file has no progress to show.
    void aCancelledBatchKeepsTheFilesReadSoFarAsOneChange() {
        WindowHarness h;
        h.addClasses({h.writePlain("seul.bmp", 8, 8, 0)});
        QVERIFY(h.platform.progresses.isEmpty());
        QStringList files;
        for (int i = 0; i < 5; ++i) files << h.writePlain(QString("f%1.bmp").arg(i), 8, 8, 40 * i);
        QStringList listedDuringTheBatch;
        // Called at each step, it keeps the list as of the last one. That shows the entries appear
        // while the batch runs, not at its end.
        h.platform.onProgress = [&](qint64) { listedDuringTheBatch = Texts(h.list("lsbLearn")); };
        // A step is reported after a file has been read. So f0 is step 1, f1 is step 2 and then
        // the cancel takes effect: two of the five files are kept and f2 is not added.
        h.platform.cancelAtStep = 2;
        h.addClasses(files);

        QCOMPARE(h.platform.progresses.size(), 1);
        const FakePlatform::Progress& progress = h.platform.progresses.first();
        QCOMPARE(progress.total, qint64(5));
        QCOMPARE(progress.steps, (QList<qint64>{1, 2}));
        QVERIFY(!progress.open);
        QCOMPARE(listedDuringTheBatch, (QStringList{"seul", "f0", "f1"}));
        QCOMPARE(Texts(h.list("lsbLearn")), (QStringList{"seul", "f0", "f1"}));
        QCOMPARE(Texts(h.control<QComboBox>("cmbLearn")), (QStringList{"seul", "f0", "f1"}));
        QCOMPARE(h.model.ClassCount, 3);
        // Row 0 is the class from before the batch, so row 1 is the first new entry, f0.
        QCOMPARE(h.list("lsbLearn")->currentRow(), 1);
        QVERIFY(h.platform.messages.isEmpty());

        // Undo moves the current position back but keeps the later points for redo, so the number
        // of points must be the same afterwards.
        const std::size_t points = h.window->history().size();
        QVERIFY(h.window->undoChange());
        QCOMPARE(h.model.ClassCount, 1);
        QCOMPARE(Texts(h.list("lsbLearn")), QStringList{"seul"});
        QCOMPARE(h.window->history().size(), points);
    }

    void anAddEndedByAnErrorLeavesIncludeShapesAsItWas() {
        WindowHarness h;
        h.addClasses({h.writePlain("a.bmp", 8, 8, 0), h.writePlain("b.bmp", 8, 8, 0)});
        // isEnabledTo asks whether the box would be enabled if the panel around it were, so the
        // answer concerns the box's own state and not that of "plAA".
        QVERIFY(h.control("cbIncludeF")->isEnabledTo(h.control("plAA")));
        // One shape for two classes is no whole group, but the add ends before the
        // availability is set again.
        h.addShapes({h.writePlain("s.bmp", 8, 8, 0), h.writeBytes("faux.bmp", "not a bitmap")});
        QCOMPARE(h.model.ShapeCount, 1);
        // The shape read before the error counts, so its removal is possible even though the add
        // did not finish.
        QVERIFY(h.button("btnZapT")->isEnabled());
        QVERIFY(h.control("cbIncludeF")->isEnabledTo(h.control("plAA")));
    }

    void theInitIntervalIsReadForClassesOnly() {
        WindowHarness h;
        // The interval is converted when the first class is added. With this text the conversion
        // fails, so no class gets weights and none is listed.
        h.edit("edIntInit")->setText("abc");
        h.addClasses({h.writePlain("a.bmp", 8, 8, 0)});
        QCOMPARE(h.platform.errors.size(), 1);
        QCOMPARE(h.model.ClassCount, 0);
        QCOMPARE(h.list("lsbLearn")->count(), 0);
        // The first image had set the size before the interval was read.
        QCOMPARE(h.control<QLabel>("lbSize")->text(), QString("dimensions formes : 8 x 8 pixels"));
        h.addShapes({h.writePlain("s.bmp", 8, 8, 0)});
        // Still the one error from the classes: the shape went in with the same bad text in the
        // field.
        QCOMPARE(h.platform.errors.size(), 1);
        QCOMPARE(h.list("lsbTest")->count(), 1);
    }

    void removingAClassMovesTheLaterNeuronsDown() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        h.clickRow("lsbLearn", 1);
        // Copied after the click, since the recognition writes the outputs that are part of the
        // block. Copied earlier, the blocks would differ from those found after the removal.
        const auto first = Block(h.model, 0);  // weights and outputs move together
        const auto third = Block(h.model, 2);
        QVERIFY(h.button("btnLearn")->isEnabled());
        QCOMPARE(h.list("lsbResults")->count(), 3);

        QTest::mouseClick(h.button("btnZapL"), Qt::LeftButton);
        QCOMPARE(h.model.ClassCount, 2);
        QCOMPARE(Block(h.model, 0), first);
        // The neuron of "damier" moves from index 2 to 1 with its values unchanged; each neuron
        // has to stay at the index of its class in the list.
        QCOMPARE(Block(h.model, 1), third);
        QCOMPARE(Texts(h.list("lsbLearn")), (QStringList{"gauche", "damier"}));
        QCOMPARE(Texts(h.control<QComboBox>("cmbLearn")), (QStringList{"gauche", "damier"}));
        // The row number stays and now points at "damier", but the selection does not count as
        // recognised, so results and learning are off until the next click.
        QCOMPARE(h.list("lsbLearn")->currentRow(), 1);
        QCOMPARE(h.list("lsbResults")->count(), 0);
        QVERIFY(!h.button("btnLearn")->isEnabled());
        QVERIFY(!h.control("cmbLearn")->isEnabled());
        // The button had been clicked, yet the focus goes back to the list, so that Delete can be
        // used next.
        QCOMPARE(QApplication::focusWidget(), h.list("lsbLearn"));
        QCOMPARE(h.window->lastListClicked(), 0);
    }

    void deleteRemovesTheLastClassesUntilNoneIsLeft() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        h.clickRow("lsbLearn", 2);
        QTest::keyClick(h.list("lsbLearn"), Qt::Key_Delete);
        QCOMPARE(h.list("lsbLearn")->currentRow(), 1);  // the entry above the removed last one
        QTest::keyClick(h.list("lsbLearn"), Qt::Key_Delete);
        QTest::keyClick(h.list("lsbLearn"), Qt::Key_Delete);
        QCOMPARE(h.model.ClassCount, 0);
        QCOMPARE(h.list("lsbLearn")->count(), 0);
        QCOMPARE(h.control<QComboBox>("cmbLearn")->count(), 0);
        // The reverse of what the first add switched on.
        for (const char* name : {"btnZapL", "btnInitialize", "btnLoadANN", "btnSaveANN", "plAA"})
            QVERIFY2(!h.control(name)->isEnabled(), name);
        QTest::keyClick(h.list("lsbLearn"), Qt::Key_Delete);  // nothing left: nothing happens
        QVERIFY(h.platform.errors.isEmpty());
        // With both lists empty the next image sets a new size, and the preview
        // shows it whole.
        h.addShapes({h.writePlain("large.bmp", 10, 5, 0)});
        // The longer side sets the cell: 160 / 10 is 16, so the image covers 160 by 80. It would
        // have been refused had the 8 x 8 of the removed classes still been binding.
        QCOMPARE(h.control("imgShape")->size(), QSize(160, 80));
    }

    void aRemovedShapeLeavesNoSelection() {
        WindowHarness h;
        // The grey levels 0, 1 and 2 mark the images, so the one left at index 0 can be recognised
        // by its first pixel.
        h.addShapes({h.writePlain("s0.bmp", 8, 8, 0), h.writePlain("s1.bmp", 8, 8, 1),
                     h.writePlain("s2.bmp", 8, 8, 2)});
        h.clickRow("lsbTest", 0);
        QTest::mouseClick(h.button("btnZapT"), Qt::LeftButton);
        QCOMPARE(h.model.ShapeCount, 2);
        // Unlike the class list, the shape list selects nothing after a removal. The button and
        // the Delete key below therefore have nothing to act on and the count stays 2.
        QCOMPARE(h.list("lsbTest")->selectedItems().size(), 0);
        QCOMPARE(QApplication::focusWidget(), h.list("lsbTest"));
        QTest::mouseClick(h.button("btnZapT"), Qt::LeftButton);
        QTest::keyClick(h.list("lsbTest"), Qt::Key_Delete);
        QCOMPARE(h.model.ShapeCount, 2);
        QCOMPARE(Texts(h.list("lsbTest")), (QStringList{"s1", "s2"}));
        // Grey level 1 is s1, so the images moved down together with their entries.
        QCOMPARE(h.model.Image(formes::ListKind::Shapes, 0)[0], 1);
    }

    void includeShapesNeedsWholeGroups_data() {
        // The box is available when the number of shapes is a multiple of the number of classes.
        // Zero shapes count as a multiple.
        QTest::addColumn<int>("classes");
        QTest::addColumn<int>("shapes");
        QTest::addColumn<bool>("available");
        QTest::newRow("2 classes, 3 shapes") << 2 << 3 << false;
        QTest::newRow("2 classes, 4 shapes") << 2 << 4 << true;
        QTest::newRow("2 classes, no shape") << 2 << 0 << true;
        QTest::newRow("3 classes, 6 shapes") << 3 << 6 << true;
    }
    void includeShapesNeedsWholeGroups() {
        QFETCH(int, classes);
        QFETCH(int, shapes);
        QFETCH(bool, available);
        WindowHarness h;
        QStringList classFiles, shapeFiles;
        for (int i = 0; i < classes; ++i)
            classFiles << h.writePlain(QString("c%1.bmp").arg(i), 4, 4, i);
        for (int i = 0; i < shapes; ++i)
            shapeFiles << h.writePlain(QString("s%1.bmp").arg(i), 4, 4, i);
        h.addClasses(classFiles);
        // An empty list would be taken for a cancelled dialog, so the row without shapes opens
        // none.
        if (shapes) h.addShapes(shapeFiles);
        QCOMPARE(h.control("cbIncludeF")->isEnabledTo(h.control("plAA")), available);
        // A removal sets it again.
        if (shapes) {
            h.clickRow("lsbTest", 0);
            QTest::keyClick(h.list("lsbTest"), Qt::Key_Delete);
            // One shape fewer turns the answer round in the rows shown: 3 shapes for 2 classes
            // become 2 and fit, 4 become 3 and do not, 6 for 3 classes become 5 and do not.
            QCOMPARE(h.control("cbIncludeF")->isEnabledTo(h.control("plAA")),
                     (shapes - 1) % classes == 0);
        }
    }

    void arrowKeysMoveBetweenTheLists() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        h.clickRow("lsbLearn", 0);
        // The shape list is empty: only the focus moves.
        QTest::keyClick(h.list("lsbLearn"), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), h.list("lsbTest"));
        // The last list clicked remains the class list, 0, because the shape list had no entry to
        // show.
        QCOMPARE(h.window->lastListClicked(), 0);

        h.addShapes({h.writePlain("s0.bmp", 8, 8, 0), h.writePlain("s1.bmp", 8, 8, 255)});
        h.clickRow("lsbTest", 1);
        QCOMPARE(h.window->lastListClicked(), 1);
        QTest::keyClick(h.list("lsbTest"), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), h.list("lsbLearn"));
        QCOMPARE(h.window->lastListClicked(), 0);
        QTest::keyClick(h.list("lsbLearn"), Qt::Key_Right);
        // Now that the shape list has a selected entry, moving to it counts like a click on it.
        QCOMPARE(h.window->lastListClicked(), 1);
        QCOMPARE(h.list("lsbTest")->currentRow(), 1);  // the arrows never move a selection
    }

    void previewGeometry_data() {
        // The cell is 160 divided by the longer side, rounded down, and the shown size is the
        // image size times the cell. For 7 x 7 the cell is 22 and the preview 154 wide; for 3 x
        // 100 the cell is 1.
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("8 x 8") << 8 << 8 << 20 << QSize(160, 160);
        QTest::newRow("7 x 7") << 7 << 7 << 22 << QSize(154, 154);
        QTest::newRow("10 x 5") << 10 << 5 << 16 << QSize(160, 80);
        QTest::newRow("5 x 10") << 5 << 10 << 16 << QSize(80, 160);
        QTest::newRow("3 x 100") << 3 << 100 << 1 << QSize(3, 100);
        QTest::newRow("1 x 1") << 1 << 1 << 160 << QSize(160, 160);
    }
    void previewGeometry() {
        QFETCH(int, w);
        // QFETCH declares a variable named like its column, so h is the height here and the window
        // is called harness.
        QFETCH(int, h);
        QFETCH(int, cell);
        QFETCH(QSize, shown);
        WindowHarness harness;
        // Grey levels 0, 128, 255 repeating along the pixels.
        std::vector<std::uint8_t> grey(std::size_t(w) * h);
        // Neighbouring pixels in a row differ, so a cell that is shifted or too wide would show
        // the wrong grey.
        for (std::size_t i = 0; i < grey.size(); ++i)
            grey[i] = std::uint8_t(i % 3 == 0 ? 0 : i % 3 == 1 ? 128 : 255);
        harness.addShapes({harness.writeGrey("s.bmp", w, h, grey)});
        QCOMPARE(harness.window->previewCell(), cell);
        auto* image = harness.control<ShapeImage>("imgShape");
        QCOMPARE(image->geometry(), QRect(QPoint(465, 8), shown));
        QCOMPARE(image->surface().size(), shown);
        for (int i = 0; i < w * h; ++i) {
            // Tests the top right corner of each cell, where a wrong cell width shows first. For 7
            // x 7, pixel 8 is x = 1, y = 1 and is read at 1 * 22 + 21 = 43 across and 22 down.
            const int x = i % w, y = i / w;
            QCOMPARE(image->surface().pixelColor(x * cell + cell - 1, y * cell),
                     QColor(grey[i], grey[i], grey[i]));
        }
        // What the image leaves of the frame shows the workspace grey.
        const QImage screen = harness.window->grab().toImage();
        // The frame's inside is 160 wide from x = 465, so 465 + 159 is its last column. It is bare
        // only when the preview is narrower than the frame; the next check does the same for the
        // height.
        if (shown.width() < 160) QCOMPARE(screen.pixelColor(465 + 159, 8 + 0), kWorkspaceColour);
        if (shown.height() < 160) QCOMPARE(screen.pixelColor(465, 8 + 159), kWorkspaceColour);
        // One pixel up and to the left of the preview's corner lies the black border.
        QCOMPARE(screen.pixelColor(464, 7), QColor(Qt::black));
    }
};

FORMES_GUI_TEST_MAIN(ListsTest)
#include "tst_lists.moc"
