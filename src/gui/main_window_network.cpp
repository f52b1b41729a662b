// Saving the network to, and loading it from, a ".ann" file.

#include <QFile>

#include "main_window.h"
#include "network_file.h"
#include "platform/platform.h"
#include "ui_main_window.h"

namespace {

const FileFilter kBitmapFilter{QStringLiteral("formes (*.bmp)"), QStringLiteral("*.bmp")};
const FileFilter kNetworkFilter{QStringLiteral("Artificial Neuron Network (*.ann)"),
                                QStringLiteral("*.ann")};

}  // namespace

// Writing the file leaves the model as it is, so this handler opens no change record and calls
// neither changed() nor Evaluate().
void TF::btnSaveANNClick() {
    SaveFileRequest request;
    request.filters = {kNetworkFilter};
    request.defaultSuffix = QStringLiteral("ann");
    const QString file = platform_.saveFile(this, request);
    if (file.isEmpty()) return;
    const formes::SaveResult result =
        formes::SaveNetwork(model_, QFile::encodeName(file).toStdString());
    if (!result.saved) platform_.showMessage(this, QString::fromStdString(result.message));
}

void TF::btnLoadANNClick() {
    OpenFilesRequest request;
    request.filters = {kBitmapFilter, kNetworkFilter};
    // An index into the filters above: 0 would be the bitmaps, 1 starts the dialog on networks.
    request.selectedFilter = 1;
    request.initialFolder = openFolder();
    const QStringList files = platform_.openFiles(this, request);
    if (!files.isEmpty()) {
        // Opened before the load, so that it spans the replacement of the weights. The label's
        // lambda refers to `files`, which is declared outside this block and so outlives the
        // record.
        const Workbench::ChangeRecord record(bench_, [&] { return loadLabel(files.first()); });
        // Of several chosen files only the first is read.
        const formes::LoadResult result =
            formes::LoadNetwork(model_, QFile::encodeName(files.first()).toStdString());
        if (result.outcome != formes::LoadOutcome::Loaded) {
            // The model is unchanged: the figures keep describing it.
            platform_.showMessage(this, QString::fromStdString(result.message));
            return;
        }
        bench_.changed();
    }
    // Reached after a load and also after a cancelled dialog, where the figures are worked out
    // again for the same model; a failed load has returned above.
    Evaluate();
}
