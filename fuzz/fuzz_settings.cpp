// The settings document, as stored bytes and through the manager's load path
// (a defaults file holding the document as a string or as an object).
#include "FuzzSupport.h"

#include "core/AppSettings.h"
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::startApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzsupport::bytes(data, size);
    const auto read = AppSettings::fromJson(input);
    if (read) {
        // What the app writes reads back as the same value.
        const auto again = AppSettings::fromJson(read->settings.toJson());
        FUZZ_CHECK(again.hasValue());
        FUZZ_CHECK(again->settings == read->settings);
    }

    // The load path: the manager reads (and may set aside) what it finds.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    QFile::remove(path);
    {
        UserDefaults defaults(path);
        defaults.setValue(UserDefaults::settingsKey, QString::fromUtf8(input));
        InMemorySecretStore secrets;
        SettingsManager manager(defaults, secrets);
        const auto reread = AppSettings::fromJson(manager.settings().toJson());
        FUZZ_CHECK(reread.hasValue());
        FUZZ_CHECK(reread->settings == manager.settings());
    }
    return 0;
}
