// A stand-in host with scripted dialogs and a settings file of the test's
// own, and the QR window opened on it.
#pragma once

#include "qr/Qrcode.h"

#include "host/Application.h"
#include "platform/ModulePath.h"
#include "platform/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mosvik::test {

class QrWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (window)
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TfQrcode* openWindow() {
        window = TTBaseForm::create<TfQrcode>(nullptr, host.com());
        if (window)
            window->show();
        return window.data();
    }
    QStringList messageTexts() const {
        QStringList texts;
        for (const auto& box : dialogs.messages())
            texts << box.text;
        return texts;
    }

    QTemporaryDir settingsDir;
    platform::ModulePathOverride module{settingsDir.filePath("mosvik1.cpg")};
    host::Application host;
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride useDialogs{dialogs};
    QPointer<TfQrcode> window;
};

} // namespace mosvik::test
