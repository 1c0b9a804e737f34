#pragma once
// Owns the settings window. The first show() builds it from makeContent; every
// show() brings it to the current desktop and to the front. Closing the window
// hides it; the controller keeps it.
//
// The window's geometry is kept in the user defaults under "SettingsWindow"
// (saved on move, resize and hide, restored when the window is built), unless
// QUORVEL_SETTINGS_SIZE fixes the size for this run.
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class UserDefaults;

// The content size "QUORVEL_SETTINGS_SIZE" asks for: "<width>x<height>" split at
// the first lower-case x, both halves finite decimal numbers; each side clamped
// to 780 × 520 … 32767. Nothing for any other text.
std::optional<QSize> parseSettingsSize(const QString &text);

class SettingsWindowController : public QObject
{
public:
    static inline const QString frameKey = QStringLiteral("SettingsWindow");
    static constexpr QSize defaultContentSize{920, 640};

    // `defaults` keeps the geometry; none keeps nothing (tests).
    explicit SettingsWindowController(std::function<QWidget *()> makeContent, UserDefaults *defaults = nullptr);
    ~SettingsWindowController() override;

    void show();

    QPointer<QWidget> window; // absent until the first show()
    std::function<QWidget *()> makeContent;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void saveGeometry();

    UserDefaults *m_defaults;
    bool m_autosave = false;
    QTimer m_saveTimer;
};
