// Answers given after a delay: the box waits while the program goes on
// handling events, as it would under a box on the screen.
#include "BatchFixture.h"

#include "platform/Dialogs.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace mosvik::app {
namespace {

using namespace platform;
using BatchAnswerTest = BatchFixture;

TEST_F(BatchAnswerTest, ADelayedAnswerComesNoSoonerWhileEventsGoOn) {
    ASSERT_EQ(run(QStringLiteral("answer no after 0.3\n"
                                 "answer 名字 after 0\n")),
              0)
        << errText.toStdString();

    QElapsedTimer clock;
    clock.start();
    qint64 timerFiredAt = -1;
    bool queuedCallRan = false;
    QTimer::singleShot(100, [&] { timerFiredAt = clock.elapsed(); });
    QMetaObject::invokeMethod(
        qApp, [&] { queuedCallRan = true; }, Qt::QueuedConnection);

    EXPECT_EQ(messageBox(nullptr, "保存了吗？", "确认", MsgIcon::Question, BtnYes | BtnNo), BtnNo);
    const qint64 answeredAt = clock.elapsed();
    EXPECT_GE(answeredAt, 300);
    EXPECT_TRUE(queuedCallRan);
    EXPECT_GE(timerFiredAt, 100);
    EXPECT_LT(timerFiredAt, answeredAt);

    // The delay was that answer's own: the next ones come at once.
    clock.restart();
    EXPECT_EQ(inputBox("名称", "输入名称", "默认"), QStringLiteral("名字"));
    EXPECT_EQ(messageBox(nullptr, "完成", "提示", MsgIcon::Information), BtnOk);
    EXPECT_LT(clock.elapsed(), 200);
    EXPECT_EQ(outText, "[确认] 保存了吗？\n[名称] 输入名称\n[提示] 完成\n");
}

} // namespace
} // namespace mosvik::app
