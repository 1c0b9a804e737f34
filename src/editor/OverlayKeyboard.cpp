#include "editor/OverlayKeyboard.h"

#include "core/Hotkey.h"
#include "decor/TemplateModel.h"
#include "decor/WatermarkModel.h"
#include "editor/KeyableOverlayWindow.h"
#include "editor/OverlayPalette.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayController.h"

#include <QApplication>
#include <QCursor>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWheelEvent>
#include <QWindow>

OverlayKeyboard::OverlayKeyboard(SelectionOverlayController *controller) : m_controller(controller)
{
    qApp->installEventFilter(this);
}

OverlayKeyboard::~OverlayKeyboard()
{
    qApp->removeEventFilter(this);
}

bool OverlayKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    // Composition is sent to the focused text widget, never to the window:
    // watch it wherever it goes, or Return and Esc would be taken from the
    // input method while it composes.
    if (event->type() == QEvent::InputMethod) {
        m_composing = !static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty();
        return false;
    }
    // Qt hands a key event to the window first and then to each widget on
    // the way up; act once, at the window.
    if (!qobject_cast<QWindow *>(watched))
        return false;
    if (!m_controller)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return handleKeyDown(static_cast<QKeyEvent *>(event));
    case QEvent::KeyRelease:
        return handleKeyUp(static_cast<QKeyEvent *>(event));
    case QEvent::Wheel:
        return handleScrollWheel(static_cast<QWheelEvent *>(event));
    default:
        return false;
    }
}

bool OverlayKeyboard::focusedTextInput() const
{
    // A closed editor keeps the focus until the window hands it on: only a
    // field the user can see takes the keys.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !focus->isVisible())
        return false;
    return qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) ||
           qobject_cast<QPlainTextEdit *>(focus);
}

bool OverlayKeyboard::handleKeyDown(QKeyEvent *event)
{
    SelectionOverlayController *controller = m_controller;
    if (!controller)
        return false;
    SelectionModel *model = controller->model();
    if (!model || controller->windows().isEmpty())
        return false;
    const int key = event->key();
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;

    if (model->editingText()) {
        if (m_composing)
            return false;   // Return and Esc belong to the input method
        if (isReturn && (event->modifiers() & Qt::ShiftModifier)) {
            auto session = *model->editingText();
            session.text += QLatin1Char('\n');
            model->setEditingText(session);
            return true;
        }
        if (isReturn) {
            model->commitTextEditing();
            return true;
        }
        if (key == Qt::Key_Escape) {
            model->cancelTextEditing();
            return true;
        }
        return false;
    }
    if (focusedTextInput())
        return false;

    KeyableOverlayWindow *active = controller->activeOverlayWindow();
    const QRectF nudgeBounds(QPointF(0, 0), active ? QSizeF(active->size()) : QSizeF());
    if (isReturn) {
        controller->finish(SelectionOverlayController::FinishKind::complete);
        return true;
    }
    switch (key) {
    case Qt::Key_Space:
        if (!event->isAutoRepeat())
            model->setSpaceDown(true);
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (!model->selectedAnnotationID())
            return false;
        model->deleteSelectedAnnotation();
        return true;
    case Qt::Key_Escape:
        if (model->isTemplatePickerVisible() || model->isWatermarkPickerVisible()) {
            model->setTemplatePickerVisible(false);
            model->setWatermarkPickerVisible(false);
        } else if (model->selectedAnnotationID()) {
            model->setSelectedAnnotationID(std::nullopt);
        } else {
            controller->complete(SelectionOutcome::cancelled());
        }
        return true;
    case Qt::Key_Left: model->nudgeSelection(-1, 0, nudgeBounds); return true;
    case Qt::Key_Right: model->nudgeSelection(1, 0, nudgeBounds); return true;
    case Qt::Key_Down: model->nudgeSelection(0, 1, nudgeBounds); return true;
    case Qt::Key_Up: model->nudgeSelection(0, -1, nudgeBounds); return true;
    default:
        return handleLetterOrDigit(event);
    }
}

bool OverlayKeyboard::handleLetterOrDigit(QKeyEvent *event)
{
    SelectionOverlayController *controller = m_controller;
    SelectionModel *model = controller->model();
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();

    if (mods & Qt::ControlModifier) {
        // Ctrl+Shift+letter is another shortcut and matches nothing here.
        if (mods & Qt::ShiftModifier)
            return false;
        if (key == Qt::Key_Z) {
            model->undo();
            return true;
        }
        if (key == Qt::Key_C) {
            controller->finish(SelectionOverlayController::FinishKind::copy);
            return true;
        }
        return false;
    }

    QString chars = event->text();
    if (chars.isEmpty() || !chars.at(0).isPrint()) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            chars = QChar(QLatin1Char(char('a' + key - Qt::Key_A)));
        else
            return false;
    }
    bool isNumber = false;
    const int n = chars.toInt(&isNumber);
    if (isNumber && n >= 1 && n <= OverlayPalette::annotationColorCount) {
        model->selectColor(n - 1);
        return true;
    }
    if (model->selectionRect()) {
        const auto it = controller->selectionBindings().constFind(chars.toUpper());
        if (it == controller->selectionBindings().constEnd())
            return false;
        switch (*it) {
        case HotkeyAction::captureWithTemplate: {
            std::optional<TemplateModel> templ = controller->defaultTemplate ? controller->defaultTemplate() : std::nullopt;
            if (templ)
                controller->applyTemplate(*templ);
            else
                controller->toast(QStringLiteral("未设置默认模板 · 可在 设置 › 模板 中选择"),
                                  QStringLiteral("rectangle.split.2x1"));
            return true;
        }
        case HotkeyAction::captureWithWatermark: {
            std::optional<WatermarkModel> mark = controller->defaultWatermark ? controller->defaultWatermark() : std::nullopt;
            if (mark)
                controller->applyWatermark(*mark);
            else
                controller->toast(QStringLiteral("未设置默认水印 · 可在 设置 › 水印 中选择"), QStringLiteral("drop"));
            return true;
        }
        case HotkeyAction::captureWithAI:
            controller->finish(SelectionOverlayController::FinishKind::ai);
            return true;
        case HotkeyAction::scrollingCapture:
            SelectionModel::call(model->onScrollCapture);
            return true;
        case HotkeyAction::pinClipboard:
            controller->finish(SelectionOverlayController::FinishKind::pin);
            return true;
        default:
            return false;
        }
    }
    const QString lower = chars.toLower();
    if (lower == QLatin1String("r") || lower == QLatin1String("h"))
        return controller->pickColor(lower == QLatin1String("h"), QCursor::pos());
    return false;
}

bool OverlayKeyboard::handleKeyUp(QKeyEvent *event)
{
    SelectionOverlayController *controller = m_controller;
    if (!controller || !controller->model())
        return false;
    if (event->key() != Qt::Key_Space)
        return false;
    if (!event->isAutoRepeat())
        controller->model()->setSpaceDown(false);
    return true;
}

bool OverlayKeyboard::handleScrollWheel(QWheelEvent *event)
{
    SelectionOverlayController *controller = m_controller;
    if (!controller || !controller->model())
        return false;
    if (!(event->modifiers() & Qt::AltModifier))
        return false;
    // Qt on X11 turns Alt+wheel into horizontal scrolling: read y, else x.
    const QPoint angle = event->angleDelta();
    const double notches = (angle.y() != 0 ? angle.y() : angle.x()) / 120.0;
    if (std::abs(notches) > 0.5)
        controller->model()->adjustThickness(notches > 0 ? 1 : -1);
    return true;
}
