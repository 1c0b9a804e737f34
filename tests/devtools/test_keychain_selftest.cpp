// The keychain self-test's cases over stand-in keyring stores: every case
// passing, a bus without a Secret Service (three SKIP lines), and real
// failures reaching the summary. The run over the desktop's gnome-keyring and
// over a bare private bus is in scripts/harness-check.sh.
#include "devtools/KeychainSelfTest.h"
#include "support/StderrCapture.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// A keyring store that fails every write with one status, as a bus without
// the service or a refusing keyring does.
class FailingStore : public InMemorySecretStore {
public:
    explicit FailingStore(qint32 status, bool deletesOnly = false) : m_status(status), m_deletesOnly(deletesOnly) {}
    Expected<void, SecretStoreError> setValue(const std::optional<QString> &secret, const QString &account) override
    {
        const bool isDelete = !secret || secret->isEmpty();
        if (isDelete || !m_deletesOnly)
            return unexpected(SecretStoreError{m_status});
        return InMemorySecretStore::setValue(secret, account);
    }

private:
    qint32 m_status;
    bool m_deletesOnly;
};

KeychainSelfTestStores memoryStores()
{
    return {[](const QString &) { return std::make_shared<InMemorySecretStore>(); },
            [](const QString &) { return std::make_shared<InMemorySecretStore>(); }, QStringLiteral("com.quorvel.Quorvel")};
}

struct SelfTestRun {
    QStringList failures;
    QStringList lines;
};

SelfTestRun run(const KeychainSelfTestStores &stores)
{
    // The resilient store's own fallback message goes to the log, not here.
    QLoggingCategory::setFilterRules(QStringLiteral("com.quorvel.*=false"));
    testsupport::StderrCapture capture;
    SelfTestRun r;
    r.failures = runKeychainSelfTest(stores);
    r.lines = capture.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QLoggingCategory::setFilterRules(QString());
    return r;
}

QStringList withPrefix(const QStringList &lines, const QString &prefix)
{
    return lines.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
}

const QStringList kAlwaysRun = {
    "PASS: migration report",
    "PASS: migration source wins",
    "PASS: migration empties source",
    "PASS: migration second run no-op",
    "PASS: migration keeps source on failure",
    "PASS: app secrets fallback uses the app service",
    "PASS: refusing primary keeps device-id",
    "PASS: working primary leaves fallback empty",
    "PASS: fallback wins until a protected write",
    "PASS: protected write clears fallback",
    "PASS: delete removes both copies",
    "PASS: delete succeeds when protected refuses but nothing is left",
    "PASS: migration leaves fallback item while protected refuses",
};

} // namespace

TEST(KeychainSelfTest, WorkingStoresPassEveryCaseInOrder)
{
    const SelfTestRun r = run(memoryStores());
    EXPECT_TRUE(r.failures.isEmpty()) << r.failures.join(", ").toStdString();
    QStringList expected = {
        "PASS: roundtrip read",
        "PASS: roundtrip accounts",
        "PASS: roundtrip update",
        "PASS: roundtrip delete",
        "PASS: legacy query does not see protected item",
        "PASS: legacy delete does not remove protected item",
        "PASS: real resilient read back",
        "PASS: real resilient stored in exactly one place",
        "INFO: real resilient write landed in protected keychain",
        "PASS: real resilient delete",
        "INFO: protected com.quorvel.Quorvel: []",
    };
    expected += kAlwaysRun;
    expected << "KEYCHAIN SELFTEST: ALL PASS";
    EXPECT_EQ(r.lines, expected);
}

TEST(KeychainSelfTest, NoSecretServiceSkipsTheKeyringCases)
{
    KeychainSelfTestStores stores = memoryStores();
    stores.protectedStore = [](const QString &) { return std::make_shared<FailingStore>(SecretStoreError::notAvailable); };
    stores.loginStore = stores.protectedStore;
    const SelfTestRun r = run(stores);
    EXPECT_TRUE(r.failures.isEmpty()) << r.failures.join(", ").toStdString();
    EXPECT_EQ(withPrefix(r.lines, "SKIP: "), (QStringList{"SKIP: roundtrip (no Secret Service)",
                                                          "SKIP: isolation (no Secret Service)",
                                                          "SKIP: real resilient (no Secret Service)"}));
    EXPECT_EQ(withPrefix(r.lines, "PASS: "), kAlwaysRun);
    EXPECT_EQ(r.lines.last(), "KEYCHAIN SELFTEST: ALL PASS");
}

TEST(KeychainSelfTest, RefusedDeletesFailTwoCasesWithTheErrorText)
{
    // A keyring that stores but never deletes: the round trip stops at its
    // delete, and the resilient delete leaves the protected copy behind.
    KeychainSelfTestStores stores = memoryStores();
    stores.protectedStore = [](const QString &) {
        return std::make_shared<FailingStore>(SecretStoreError::authFailed, /*deletesOnly=*/true);
    };
    const SelfTestRun r = run(stores);
    EXPECT_EQ(r.failures, (QStringList{"roundtrip (keychain(-25293))", "real resilient roundtrip (keychain(-25293))"}));
    EXPECT_EQ(withPrefix(r.lines, "FAIL: "),
              (QStringList{"FAIL: roundtrip (keychain(-25293))", "FAIL: real resilient roundtrip (keychain(-25293))"}));
    EXPECT_TRUE(withPrefix(r.lines, "SKIP: ").isEmpty());
    EXPECT_EQ(r.lines.last(), "KEYCHAIN SELFTEST: 2 FAILED");
}

TEST(KeychainSelfTest, ResultLinesNeverCarryTheStoredValues)
{
    const SelfTestRun r = run(memoryStores());
    for (const char *secret : {"pr0b3!", "keep-me", "DEVICE-R", "dev-1", "legacy-value"})
        EXPECT_FALSE(r.lines.join('\n').contains(QLatin1String(secret))) << secret;
}
