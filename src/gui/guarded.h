#pragma once
// The edge of every event handler: an error of the platform's kind (a field that
// is not a number, an unreadable bitmap, a floating-point fault), or as a last
// resort any other (out of memory, a fault of our own), ends the handler and is
// shown in the error box; the program then goes on with the next event.

#include <QString>
#include <exception>

#include "platform/platform.h"

template <class Body>
void guarded(QWidget* owner, Platform& platform, Body&& body) {
    try {
        body();
    } catch (const std::exception& error) {
        platform.showError(owner, QString::fromUtf8(error.what()));
    }
}
