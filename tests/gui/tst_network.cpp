// "sauver ANN" and "charger ANN": the dialogs, the file, the messages of the
// refused files and the evaluation that follows a load or a cancelled dialog.

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <cstring>

#include "gui_test_main.h"
#include "window_harness.h"

namespace {

// A network file header of C classes of W x H pixels followed by `floats` zero floats.
QByteArray NetworkBytes(qint32 classes, qint32 width, qint32 height, int floats) {
    // `floats` is passed apart from the three sizes, so a header can promise more weights than
    // follow it; the short-file rows rest on that.
    const std::vector<std::uint8_t> bytes = formes::testing::AnnFileBytes(
        classes, width, height, std::vector<float>(std::size_t(floats), 0.0f));
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// An empty text here is how the tests see that no evaluation has run since the window was built.
QStringList Figures(const WindowHarness& h) {
    return {h.edit("edResEval1")->text(), h.edit("edResEval2")->text(),
            h.edit("edResEval3")->text(), h.edit("edResEval4")->text()};
}

}  // namespace

// Each test builds its own harness, queues the dialog's answer in `platform`, clicks, then reads
// back the requests and messages. The answer has to be queued before the click; where none is
// queued, the dialog counts as cancelled.
class NetworkTest : public QObject {
    Q_OBJECT
  private slots:
    // QtTest calls this after each test and each data row. The default locale belongs to the whole
    // process, so without the reset the French row would change the figures of the tests that
    // follow it.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void savingThenLoadingRestoresEveryWeight() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        const auto saved = h.model.Weights;
        const QString file = h.folder.filePath("reseau.ann");
        // These 42 bytes must be gone after the save: appending to them would give 834 bytes and
        // fail the size check below.
        h.writeBytes("reseau.ann", "an older file, replaced without a question");
        h.platform.saveAnswers << file;
        QTest::mouseClick(h.button("btnSaveANN"), Qt::LeftButton);

        QCOMPARE(h.platform.saveRequests.size(), 1);
        const SaveFileRequest& request = h.platform.saveRequests.first();
        QCOMPARE(request.defaultSuffix, QString("ann"));
        QCOMPARE(request.filters.size(), 1);
        QCOMPARE(request.filters[0].description, QString("Artificial Neuron Network (*.ann)"));
        // Three 4-byte sizes, then 65 floats for each of the 3 classes, 64 of them for the 8 x 8
        // pixels: 12 + 4 * 195 = 792.
        QCOMPARE(QFileInfo(file).size(), 12 + 4 * 3 * (8 * 8 + 1));  // 792 bytes
        QVERIFY(h.platform.messages.isEmpty());

        h.edit("edIntInit")->setText("1");
        QTest::mouseClick(h.button("btnInitialize"), Qt::LeftButton);
        // Proves that the new draw changed the first class's weights; otherwise the comparison
        // after the load would pass even if nothing had been read.
        QVERIFY(std::memcmp(saved.data(), h.model.Weights.data(), 64 * sizeof(float)) != 0);
        h.platform.openAnswers << QStringList{file};
        QTest::mouseClick(h.button("btnLoadANN"), Qt::LeftButton);

        QCOMPARE(h.platform.openRequests.last().selectedFilter, 1);
        // Blocks lie 65 floats apart in the saved copy, so class 2 starts at float 130. The
        // comparison covers the 64 pixel weights of each block and leaves out its last float.
        for (int k = 0; k < 3; ++k)
            QVERIFY(std::memcmp(saved.data() + k * 65, h.model.NeuronBlock(k),
                                64 * sizeof(float)) == 0);
        QVERIFY(!Figures(h).first().isEmpty());  // evaluated after the load
        QVERIFY(h.platform.messages.isEmpty());

        // The next add opens the dialog on the bitmaps again.
        h.addShapes({});
        QCOMPARE(h.platform.openRequests.last().selectedFilter, 0);
    }

    void refusedFilesLeaveTheModelAndTheFigures_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // The weights are complete for the sizes announced (65 = 8 * 8 + 1, 193 = 16 * 12 + 1), so
        // a refusal can come only from the sizes. The number in the message is the file's, not the
        // model's.
        QTest::newRow("four classes into three")
            << NetworkBytes(4, 8, 8, 4 * 65) << "il faut 4 classes";
        QTest::newRow("16 x 12 into 8 x 8")
            << NetworkBytes(3, 16, 12, 3 * 193) << "il faut taille 16 x 12";
        // Both sizes differ, yet a single message is expected: the class count hides the picture
        // size.
        QTest::newRow("both: the class count first")
            << NetworkBytes(2, 16, 12, 2 * 193) << "il faut 2 classes";
    }
    void refusedFilesLeaveTheModelAndTheFigures() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        const auto weights = h.model.Weights;
        h.platform.openAnswers << QStringList{h.writeBytes("autre.ann", bytes)};
        QTest::mouseClick(h.button("btnLoadANN"), Qt::LeftButton);
        QCOMPARE(h.platform.messages, QStringList{message});
        QVERIFY(h.model.Weights == weights);
        QCOMPARE(Figures(h), (QStringList{"", "", "", ""}));  // no evaluation
    }

    void aShortFileIsReportedAndChangesNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The header takes 12 bytes, so 10 bytes end in the middle of its third number.
        QTest::newRow("inside the header") << NetworkBytes(3, 8, 8, 0).left(10);
        // 195 floats are announced and 100 follow: class 0 whole and 35 floats of class 1. They
        // are zeros, so a reader that filled the model as it went would leave zeroed weights
        // behind, which the comparison with the copy would show.
        QTest::newRow("inside the weights") << NetworkBytes(3, 8, 8, 100);
    }
    void aShortFileIsReportedAndChangesNothing() {
        QFETCH(QByteArray, bytes);
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        const auto weights = h.model.Weights;
        h.platform.openAnswers << QStringList{h.writeBytes("court.ann", bytes)};
        QTest::mouseClick(h.button("btnLoadANN"), Qt::LeftButton);
        QCOMPARE(h.platform.messages.size(), 1);
        QVERIFY(h.model.Weights == weights);
        QCOMPARE(Figures(h), (QStringList{"", "", "", ""}));
    }

    void aCancelledLoadStillEvaluates() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        // No answer is queued, so the dialog returns without a file. Unlike a refused file, this
        // leaves the four figures filled.
        QTest::mouseClick(h.button("btnLoadANN"), Qt::LeftButton);
        QVERIFY(h.platform.messages.isEmpty());
        for (const QString& figure : Figures(h)) QVERIFY(!figure.isEmpty());
    }

    // One black pixel of weight 0.5: the class wins with sigmoid(0.5) = 62.24 %.
    void theFiguresAreWrittenInTheLocalesForm_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("winningMean");
        QTest::newRow("point") << QLocale(QLocale::English, QLocale::UnitedStates) << "62.2";
        QTest::newRow("comma") << QLocale(QLocale::French, QLocale::France) << "62,2";
    }
    void theFiguresAreWrittenInTheLocalesForm() {
        QFETCH(QLocale, locale);
        QFETCH(QString, winningMean);
        // Set before the window is built, since a QLocale object made earlier keeps the former
        // default.
        QLocale::setDefault(locale);
        WindowHarness h;
        h.addClasses({h.writePlain("noir.bmp", 1, 1, 0)});
        h.platform.openAnswers << QStringList{h.writeAnn("un.ann", 1, 1, 1, {0.5f, 0.0f})};
        QTest::mouseClick(h.button("btnLoadANN"), Qt::LeftButton);
        // Only the third figure has decimals, so it alone shows the locale's separator.
        QCOMPARE(Figures(h), (QStringList{"", "0", winningMean, "0"}));
    }

    void aCancelledSaveWritesNothing() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        QTest::mouseClick(h.button("btnSaveANN"), Qt::LeftButton);
        // The request shows that the dialog did open, so the missing file is due to the cancel and
        // not to a dead button.
        QCOMPARE(h.platform.saveRequests.size(), 1);
        QVERIFY(QDir(h.folder.path()).entryList({"*.ann"}).isEmpty());
    }

    void aFileThatCannotBeWrittenIsReported() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        // The folder "absent" is never created, so opening the file fails with ENOENT, the reason
        // expected in the message.
        const QString file = h.folder.filePath("absent/reseau.ann");
        h.platform.saveAnswers << file;
        QTest::mouseClick(h.button("btnSaveANN"), Qt::LeftButton);
        // The file and the system's reason, in the user's language as the rest.
        QCOMPARE(h.platform.messages,
                 QStringList{QStringLiteral("impossible d'écrire %1 (%2)")
                                 .arg(file, QString::fromLocal8Bit(std::strerror(ENOENT)))});
        // The failure goes to `messages`, like a refused file, and not to the separate `errors`
        // list.
        QVERIFY(h.platform.errors.isEmpty());
    }
};

FORMES_GUI_TEST_MAIN(NetworkTest)
#include "tst_network.moc"
