#pragma once
// The test kit's temporary folder (tests/support/test_files.h) with the paths as Qt
// strings, for the window tests.

#include <QDir>
#include <QString>

#include "test_files.h"

class QtTempFolder {
  public:
    QString path() const { return QString::fromStdString(folder_.path().string()); }
    QString filePath(const QString& name) const { return QDir(path()).filePath(name); }

  private:
    formes::testing::TempFolder folder_;
};
