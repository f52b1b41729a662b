#pragma once
// The application's icon, for the windows' title bars, built into the program
// (":/icons/formes.png").

#include <QIcon>

// The built-in icon, read by Qt's own PNG reader alone.
QIcon ApplicationIcon();
