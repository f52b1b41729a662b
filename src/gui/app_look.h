#pragma once
// The look shared by the program's windows: the application title, the font that
// keeps every caption whole at the form's 96-dpi sizes, the workspace grey and
// check-box metrics like the ones the form was laid out with.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

// The application's title: the main window's caption and every message box's.
inline const QString kApplicationTitle = QStringLiteral("Reconnaissance de formes");

// The application-workspace grey behind the preview and the help/quit box.
inline constexpr QColor kWorkspaceColour{171, 171, 171};

// Captions: a condensed sans serif at 10 pixels fits the narrow controls of the
// form ("continuite min ]0,2] :" in 116 pixels) on a Debian desktop.
QFont CaptionFont();

// Lists and the class selector: the same face at a character height of 11 pixels,
// which gives the 13-pixel rows the class list and the results list share.
QFont ListFont();

// Gives the widget's colour of this role, while it is unavailable, the colour it has
// when available: a display-only control stays as readable as the others.
void KeepColourWhenDisabled(QWidget& widget, QPalette::ColorRole role);

// Fills the widget's background with the workspace grey.
void StandOnWorkspace(QWidget& widget);

// Check boxes and radio buttons with a 13-pixel indicator and 4 pixels before the
// caption, the metrics the form's sizes were chosen for; installed on the
// application before any window is created.
void InstallFormesStyle(QApplication& app);
