// What the app's executable does before and around main(): the OpenMP thread
// limit set ahead of every library's start, and the stubs that load a library
// on its first call.
#include <gtest/gtest.h>

#include <QMap>
#include <QProcess>

namespace {

QString runProbe(const QString &program, const QMap<QString, QString> &set, const QStringList &unset = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = set.cbegin(); it != set.cend(); ++it)
        env.insert(it.key(), it.value());
    for (const QString &name : unset)
        env.remove(name);
    p.setProcessEnvironment(env);
    p.start(program, {});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

} // namespace

// The runtime loaded later (the app's case) or at start (a build that links
// it eagerly, which starts again): either way it runs with one thread unless
// the user chose a limit.
TEST(AppEntry, OpenMPRuntimeGetsTheThreadLimitAndAUsersLimitIsKept)
{
    for (const char *probe : {OPENMP_LIMIT_PROBE_LATER, OPENMP_LIMIT_PROBE_AT_START}) {
        const QString program = QString::fromLocal8Bit(probe);
        EXPECT_EQ(runProbe(program, {}, {QStringLiteral("OMP_THREAD_LIMIT")}), QStringLiteral("1")) << probe;
        EXPECT_EQ(runProbe(program, {{QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("3")}}), QStringLiteral("3"))
            << probe;
    }
}

TEST(AppEntry, LazyStubsLoadTheLibraryAtTheFirstCallAndPassEveryArgumentOn)
{
    const QString out = runProbe(QStringLiteral(LAZY_LOAD_PROBE), {});
    const QString results = QStringLiteral("1000 3/4 7 2.50 x 32 16 same");
    if (LAZY_LIBRARIES)
        EXPECT_EQ(out, QStringLiteral("before=0 after=1 ") + results);
    else
        EXPECT_EQ(out, QStringLiteral("before=1 after=1 ") + results);
}
