#pragma once
// Self-tests of translation, started by the developer harness:
//   "QUORVEL_YOUDAO_TEST": four Youdao calls (signed with dummy credentials,
//   the retry after error 102, the keyless endpoint, a single word with its
//   dictionary entry), one reporting line each; always exits 0;
//   "QUORVEL_SELTRANS_TEST": the panel shown for a fixed sentence the way the
//   selected-text translation shows it, up and translating;
//   "QUORVEL_AIWORD_TEST" (value = text): the AI translation of the text
//   without a panel, printed with its title.
// Each prints its lines to stderr and ends the process.
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

class AIResultWindowManager;
class YoudaoTranslateClient;

QCoro::Task<void> youdaoSelfTest(std::shared_ptr<YoudaoTranslateClient> client);
QCoro::Task<void> selectionTranslateSelfTest(AIResultWindowManager &manager);
QCoro::Task<void> aiWordSelfTest(QString text);
