#pragma once
// The edge of every event handler: an error of the platform's kind (a field that
// is not a number, an unreadable bitmap, a floating-point fault) ends the handler
// and is shown in the error box; the program then goes on with the next event.

#include <QString>
#include <exception>

#include "errors.h"
#include "platform/platform.h"

template <class Body>
void guarded(QWidget* owner, Platform& platform, Body&& body) {
    try {
        body();
    } catch (const formes::PlatformError& error) {
        platform.showError(owner, QString::fromUtf8(error.what()));
    } catch (const std::exception& error) {
        // Last resort (out of memory, a fault of our own): still never past the loop.
        platform.showError(owner, QString::fromUtf8(error.what()));
    }
}
