#pragma once
// Translation of the text selected in another application: the PRIMARY
// selection, trimmed, goes to the result panel, which translates it at once.
// A blank selection (or none) shows the toast "未检测到选中文字". The
// clipboard is never read or written.
//
// The selection is read off the GUI thread (a slow owner must not freeze the
// app) and handed back to it. X11 programs often keep PRIMARY after their
// highlight is gone, so a selection whose owner and time stamp are those of
// the last one translated counts as nothing selected.
#include "platform/PrimarySelection.h"

#include <QString>
#include <functional>
#include <optional>

class SelectionTranslation
{
public:
    using Reader = std::function<PrimarySelectionRead()>;
    using Show = std::function<void(const QString &)>;
    using Toast = std::function<void(const QString &text, const QString &icon)>;

    SelectionTranslation(Reader read, Show show, Toast toast);
    // The app's: the real PRIMARY selection, the result panel, the toasts.
    static SelectionTranslation &shared();

    // Starts reading the selection on a worker thread and returns at once;
    // the outcome is handled on the GUI thread.
    void translate();
    // Handles one read (GUI thread).
    void handle(const PrimarySelectionRead &read);

private:
    // Who held the selection and since when. Owners that do not tell the
    // time are told apart by their text.
    struct Identity {
        quint32 owner = 0;
        std::optional<quint32> timestamp;
        QString text;
        bool operator==(const Identity &) const = default;
    };
    static Identity identityOf(const PrimarySelectionRead &read);

    Reader m_read;
    Show m_show;
    Toast m_toast;
    std::optional<Identity> m_lastTranslated;
};

// The app's selection translation (SelectionTranslation::shared().translate()).
void translateSelectedText();
