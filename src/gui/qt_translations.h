#pragma once
// Qt's own texts (the buttons of the message boxes, the file dialogs' labels) in
// the user's language, from the translations installed beside Qt (Debian's
// qt6-translations-l10n: qtbase_fr.qm for French).

#include <QLocale>

class QApplication;
class QTranslator;

// Installs the translator of Qt's texts for this locale on the application, which
// owns it; null when no translation of Qt's is installed for the locale.
QTranslator* InstallQtTranslations(QApplication& app, const QLocale& locale);
