#pragma once
// Owns the settings window. The first show() builds it from makeContent; every
// show() brings it to the front. Closing the window keeps both.
#include <QPointer>
#include <QWidget>
#include <functional>

class SettingsWindowController
{
public:
    explicit SettingsWindowController(std::function<QWidget *()> makeContent)
        : makeContent(std::move(makeContent)) {}
    ~SettingsWindowController();

    void show();

    QPointer<QWidget> window; // absent until the first show()
    std::function<QWidget *()> makeContent;
};
