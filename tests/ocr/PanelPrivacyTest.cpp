// Nothing leaves the machine unasked: with the settings of a new install, a
// recognition through the real engine and the real translation clients sends
// no request; pressing "机翻" sends one.
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"
#include "ocr/AIChatClient.h"
#include "ocr/AIKeyablePanel.h"
#include "ocr/AIResultModel.h"
#include "ocr/AIResultView.h"
#include "ocr/AIResultWindowManager.h"
#include "ocr/LocalAIService.h"
#include "ocr/PanelTranslation.h"
#include "ocr/SystemTranslator.h"
#include "ocr/YoudaoTranslateClient.h"

#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::LocalHttpServer;
using testsupport::waitUntil;

namespace {

// Draws the text in black 36-px DejaVu Sans on a white 520×90 image, 16 px in from the left and
// centred vertically, so the recognition engine gets plain printed text to read.
QImage textImage(const QString &text)
{
    QImage image(520, 90, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(36);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect().adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    return image;
}

// Searches every descendant button of root and returns the first one whose accessible name equals
// name, in findChildren order, or nullptr when none matches.
QAbstractButton *buttonNamed(QWidget *root, const QString &name)
{
    for (auto *b : root->findChildren<QAbstractButton *>())
        if (b->accessibleName() == name)
            return b;
    return nullptr;
}

TEST(PanelPrivacy, ANewInstallSendsNothingUntilMachineTranslationIsPressed)
{
    // The temporary XDG dirs and an empty defaults file give the settings of a new install; the
    // assertion below confirms that those settings pick Youdao as the translation engine.
    QTemporaryDir dir;
    testsupport::isolateXdgDirs(dir);
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    auto secrets = std::make_shared<InMemorySecretStore>();
    setAppSecretStoreForTesting(secrets);
    SettingsManager settings(defaults, *secrets);
    ASSERT_EQ(settings.settings().ai.translationEngine, TranslationEngine::youdao);

    // Every origin of both clients is this loopback server.
    LocalHttpServer server;
    ASSERT_TRUE(server.start());
    // Every request gets a successful translation reply, so nothing here can fail; the test judges
    // only by which requests the server recorded.
    server.setHandler([](const LocalHttpServer::Request &) {
        return LocalHttpServer::json(R"({"errorCode":"0","translation":["你好，世界"]})");
    });
    QNetworkAccessManager network;
    PanelTranslationServices services;
    services.chat = std::make_shared<AIChatClient>(network, AIChatClient::Origins{server.origin(), server.origin()});
    services.youdao = std::make_shared<YoudaoTranslateClient>(
        network, YoudaoTranslateClient::Origins{server.origin(), server.origin(), server.origin()});
    // The system engine is unavailable, so the only machine translation that can answer goes out
    // over HTTP to this server.
    services.system = std::make_shared<SystemTranslation>(std::make_shared<UnavailableSystemTranslator>());
    installPanelTranslation(services);
    AIResultModel::setSettingsManager(&settings);
    LocalAIService recognition;
    auto &manager = AIResultWindowManager::shared();
    manager.setService(&recognition);

    auto model = AIResultModel::fromImage(textImage(QStringLiteral("Hello world again")));
    manager.present(model);
    // Recognition runs the real local engine, so up to two minutes are allowed before the model
    // must stop recognizing.
    ASSERT_TRUE(waitUntil([&] { return !model->isRecognizing(); }, 120000));
    EXPECT_TRUE(model->ocrText().contains(QStringLiteral("world"))) << model->ocrText().toStdString();
    EXPECT_TRUE(model->autoCopied());
    QTest::qWait(500); // time for a request, had one been started
    // Neither recognition nor the auto-copy may have sent a request, and no translation run may
    // have started or failed.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(model->isProcessing());
    EXPECT_FALSE(model->errorText().has_value());

    AIKeyablePanel *panel = manager.panels().value(0);
    ASSERT_TRUE(panel);
    QAbstractButton *machine = buttonNamed(panel, QStringLiteral("机翻"));
    ASSERT_TRUE(machine);
    QTest::mouseClick(machine, Qt::LeftButton);
    // The wait ends on a result or on an error line, so a failed request stops the wait at once
    // instead of running out the 10 s.
    ASSERT_TRUE(waitUntil([&] { return !model->resultText().isEmpty() || model->errorText(); }, 10000));
    EXPECT_EQ(model->resultText(), QStringLiteral("你好，世界"));
    ASSERT_EQ(server.requests().size(), 1);
    // Exactly one request was sent, to the path /trans, and its reply's translation became the
    // result text.
    EXPECT_EQ(server.requests().first().path, QByteArray("/trans"));

    // The manager, the model's settings and engines, and the app secret store are process-wide, so
    // each is reset here to keep later tests from inheriting them.
    manager.dismiss(panel);
    manager.setService(nullptr);
    AIResultModel::setTranslationEngines({});
    AIResultModel::setSettingsManager(nullptr);
    setAppSecretStoreForTesting(nullptr);
}

} // namespace
