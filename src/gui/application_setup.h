#pragma once
// The application object as the program sets it up, shared by the program and by
// the start-up benchmark so that both time the same thing.

#include <iosfwd>

class QApplication;

// The application's name, the look, Qt's own texts in the user's language (LANG)
// and the windows' icon; before any window is created.
void SetUpApplication(QApplication& app);

// The threads of the program's pool: those FORMES_THREADS asks for (`setting`, null
// when it is unset or empty), or the hardware's. A setting that is not a count is
// ignored with a line on `errors` that says so.
int ProgramThreads(const char* setting, std::ostream& errors);
