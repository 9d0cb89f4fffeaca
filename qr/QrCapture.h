// Reading a QR code from a region of the screen into the QR window's free
// text ("截图识别文本").
//
// Threads: user-interface thread.
#pragma once

namespace mosvik {

class TfQrcode;

// Lets the user pick a region of the screen, reads the QR code in it and
// puts its text into the window's free-text box.
void CaptureAndRead(TfQrcode& window);

} // namespace mosvik
