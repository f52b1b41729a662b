#pragma once
// The application object as the program sets it up, shared by the program and by
// the start-up benchmark so that both time the same thing.

class QApplication;

// The application's name, the look, Qt's own texts in the user's language (LANG)
// and the windows' icon; before any window is created.
void SetUpApplication(QApplication& app);
