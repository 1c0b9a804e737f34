// "history.json" through the JSON file store: load (a bad file is set aside),
// then what the app saves loads back as the same entries.
#include "FuzzSupport.h"

#include "capture/HistoryStore.h"
#include "core/JSONFileStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::startApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    // A fresh folder per input: set-aside copies must not pile up.
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    const QString path = dir.filePath(QStringLiteral("history.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(fuzzsupport::bytes(data, size));
    }
    JSONFileStore<QList<HistoryEntry>> store(path);
    const auto entries = store.load();
    if (entries) {
        FUZZ_CHECK(store.save(*entries));
        const auto again = store.load();
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(*again == *entries);
    }
    return 0;
}
