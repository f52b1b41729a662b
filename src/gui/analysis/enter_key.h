#pragma once
// Enter (or Return) on a widget does what a click on its current item does, for the
// lists whose click selects an entry in the main window: the keyboard reaches them
// too.

#include <QObject>
#include <functional>

class QWidget;

// Runs `action` on Enter or Return pressed on `widget`; the key goes no further.
void OnEnterKey(QWidget* widget, std::function<void()> action);
