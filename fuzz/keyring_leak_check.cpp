// Not a fuzz target: forty keyring calls of each kind against the real Secret
// Service, built with the fuzz build's leak checker. A call that leaves GLib
// work behind on its private context shows up as a leak at exit.
// Run inside scripts/test-env.sh (session bus and an unlocked keyring).
#include "platform/Keyring.h"

#include <QUuid>
#include <cstdio>

int main()
{
    const QString service = QStringLiteral("com.quorvel.Quorvel.leakcheck.") + QUuid::createUuid().toString(QUuid::Id128);
    const QString account = QStringLiteral("ai.apiKey.openAI");
    const auto stored = Keyring::store(Keyring::Collection::session, service, account, QStringLiteral("secret"));
    if (!stored.value.value_or(false)) {
        std::fputs("keyring leak check: no Secret Service\n", stderr);
        return 2;
    }
    for (int i = 0; i < 40; ++i) {
        Keyring::lookup(Keyring::Collection::session, service, account);
        Keyring::listAccounts(Keyring::Collection::session, service);
        Keyring::clear(Keyring::Collection::session, service, QStringLiteral("absent"));
    }
    Keyring::clear(Keyring::Collection::session, service, account);
    std::fputs("keyring leak check: done\n", stderr);
    return 0;
}
