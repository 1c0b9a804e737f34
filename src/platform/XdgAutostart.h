#pragma once
// Starting the app at login through an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<name>.desktop), which desktop sessions run at
// login.
#include <QString>
#include <QStringList>

class XdgAutostart
{
public:
    enum class Status { notRegistered, enabled, disabled };

    // `entryName` without ".desktop"; `executable` is what the entry starts.
    XdgAutostart(QString entryName, QString executable);

    QString entryPath() const;
    Status status() const;

    // Writes the entry (atomically) or removes it. False with `error` set when
    // the file could not be written or removed.
    bool registerEntry(QString *error = nullptr) const;
    bool unregisterEntry(QString *error = nullptr) const;

    // One argument of an Exec= line, quoted by the Desktop Entry rules:
    // reserved characters force double quotes, inside which " ` $ \ are
    // backslash-escaped; "%" becomes "%%"; then the string-value escapes apply
    // (so a literal backslash ends up as four).
    static QString quoteExecArgument(const QString &argument);
    // The entry's text.
    QString entryText() const;

private:
    QString m_name;
    QString m_executable;
};
