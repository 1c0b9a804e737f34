// The OpenMP thread limit (at start and on the recognition thread) and the
// app executable's stubs that load a library on its first call.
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

// The runtime loaded later (Tesseract's) or at start (as Qt brings it in):
// either way a parallel region on a worker runs on one thread unless the
// user chose a limit.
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
