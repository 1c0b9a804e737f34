// Which starts make the capture's buffers and fonts ahead: a 4K display's
// buffer is 33 MB, made for nothing on a start that opens no overlay.
#include "app/CaptureStartPreparation.h"

#include <gtest/gtest.h>

TEST(CaptureStartPreparation, OnlyCaptureLinksOfAKnownModePrepare)
{
    struct Case {
        QStringList items;
        bool prepares;
    };
    const QList<Case> cases = {
        {{QStringLiteral("quorvel://capture")}, true},
        {{QStringLiteral("quorvel://capture?mode=region&x-source=shortcut")}, true},
        {{QStringLiteral("quorvel://capture?mode=ocr")}, true},
        {{QStringLiteral("quorvel://capture?mode=delayed")}, true},
        // An image first, then a capture: the capture still comes.
        {{QStringLiteral("/tmp/shot.png"), QStringLiteral("quorvel://capture?mode=scroll")}, true},
        {{QStringLiteral("quorvel://capture?mode=nonsense")}, false},
        {{QStringLiteral("quorvel://Capture")}, false},
        {{QStringLiteral("quorvel://edit?path=/tmp/shot.png")}, false},
        {{QStringLiteral("/tmp/shot.png")}, false},
        {{QStringLiteral("otherapp://capture")}, false},
        {{}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.items.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(CaptureStartPreparation::wanted(c.items), c.prepares);
    }
}
