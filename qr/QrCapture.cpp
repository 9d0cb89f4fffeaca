#include "QrCapture.h"

#include "CaptureImageTool.h"
#include "QrDecode.h"
#include "Qrcode.h"

#include "platform/Dialogs.h"

#include <QPointer>
#include <QSignalBlocker>

namespace mosvik {

void CaptureAndRead(TfQrcode& window) {
    // Created before anything else changes, so the window is frozen into the
    // image as the user sees it.
    const QPointer<TfQrcode> windowAlive(&window);
    const QPointer<qr::TTCaptureImageTool> tool(new qr::TTCaptureImageTool(&window));
    const int result = tool->ShowModal();
    // Host events go on during the overlay's loop; a window closed meanwhile
    // took the overlay with it and has no box to fill.
    if (!windowAlive || !tool)
        return;
    const QImage image = tool->Image();
    delete tool.data();
    if (result != qr::TTCaptureImageTool::mrOk)
        return;

    const auto code = qr::DecodeQrImage(image);
    if (!code) {
        platform::messageBox(&window, QStringLiteral("不能识别的二维码！"), QStringLiteral("错误"),
                             platform::MsgIcon::Error);
        return;
    }
    const QString text = qr::WithoutByteOrderMark(code->Text);

    // The box breaks lines itself; every CR LF, CR or LF becomes one break,
    // which its change handler turns back into CR LF for the payload.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    window.mmo_Self->setPlainText(shown);

    auto& encoder = window.QRCode();
    try {
        encoder.BeginUpdate();
        encoder.SetData(text);
        if (code->Level >= 0) {
            encoder.SetLevel(code->Level);
            // Chosen by program: the level is already set, no second encode.
            const QSignalBlocker quiet(window.cbbErrorCorrectionLevel);
            window.cbbErrorCorrectionLevel->setCurrentIndex(code->Level);
        }
        encoder.EndUpdate(true);
    } catch (...) {
        window.pbPreview->update();
        throw;
    }
    window.pbPreview->update();
}

} // namespace mosvik
