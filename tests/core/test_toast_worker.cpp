// A toast asked for from a worker thread, in a process where nothing has
// touched the presenter before (its own executable, so the worker is truly the
// first caller).
#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include "FakeSecretStores.h"
#include "core/SecretStore.h"
#include "core/ToastPresenter.h"
#include "support/TestSupport.h"

TEST(ToastFromWorker, AStoreKeptUntilLogoutToastsOnTheGuiThreadAndCloses)
{
    auto primary = std::make_shared<ControllableSecretStore>();
    primary->refuseWrites = true; // the default keyring refuses: only the session collection takes it
    ResilientSecretStore store(primary, std::make_shared<InMemorySecretStore>());

    bool stored = false;
    std::thread worker([&] { stored = storeSecret(store, QStringLiteral("s3cret"), QStringLiteral("youdao.appSecret")); });
    worker.join();
    ASSERT_TRUE(stored);

    ToastPresenter &toasts = ToastPresenter::shared();
    EXPECT_EQ(toasts.thread(), QCoreApplication::instance()->thread());
    QSignalSpy dismissed(&toasts, &ToastPresenter::dismissed);
    ASSERT_TRUE(testsupport::waitUntil([&] { return toasts.window() != nullptr; }, 5000));
    QPointer<QWidget> first = toasts.window();
    EXPECT_EQ(first->thread(), QCoreApplication::instance()->thread());
    EXPECT_TRUE(first->windowTitle().startsWith(QStringLiteral("密钥已保存，但仅保留到注销")));
    EXPECT_TRUE(first->isVisible());

    // It closes by itself...
    ASSERT_TRUE(testsupport::waitUntil([&] { return dismissed.count() == 1; }, 10000));
    EXPECT_EQ(toasts.window(), nullptr);

    // ...and the next toasts, from the GUI thread and from another worker, replace each other cleanly.
    toasts.show(QStringLiteral("已复制"), QStringLiteral("checkmark.circle"));
    QPointer<QWidget> second = toasts.window();
    ASSERT_TRUE(second);
    std::thread again([&] { ToastPresenter::shared().show(QStringLiteral("已保存"), QStringLiteral("checkmark.circle")); });
    again.join();
    ASSERT_TRUE(testsupport::waitUntil([&] { return toasts.window() && toasts.window() != second; }, 5000));
    EXPECT_EQ(toasts.window()->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(toasts.window()->windowTitle(), QStringLiteral("已保存"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return toasts.window() == nullptr; }, 10000));
}
