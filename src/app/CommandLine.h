#pragma once
// What the command line asks for before the app starts: the usage text, the
// version, a refusal of an option we do not know, or a normal start with the
// links and files that remain. A leading "-" marks an option until "--";
// after it every argument is a link or a file, whatever it looks like.
#include <QString>
#include <QStringList>

struct CommandLineRequest {
    enum class Kind { run, help, version, badOption };
    Kind kind = Kind::run;
    QStringList items;  // links and files, in order (run)
    QString text;       // what to print: usage or version (stdout), the error (stderr)
    int exitCode = 0;   // for every kind but run
};

CommandLineRequest parseCommandLine(const QStringList &arguments, const QString &version);
