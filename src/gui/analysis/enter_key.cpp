/*
 * Installs an event filter that runs an action when Enter or Return is pressed on a widget.
 */
#include "enter_key.h"

#include <QKeyEvent>
#include <QWidget>

namespace {

class EnterKeyFilter : public QObject {
  public:
    // The widget becomes the filter's parent and deletes it, so the pointer made in OnEnterKey
    // needs no other owner.
    EnterKeyFilter(QWidget* widget, std::function<void()> action)
        : QObject(widget), action_(std::move(action)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Key_Enter is the keypad's key.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                action_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> action_;
};

}  // namespace

void OnEnterKey(QWidget* widget, std::function<void()> action) {
    widget->installEventFilter(new EnterKeyFilter(widget, std::move(action)));
}
