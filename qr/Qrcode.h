// TfQrcode: the QR code window ("二维码"). Three tabs compose the payload
// (business card, Wi-Fi login, free text); the version and level lists
// apply to whichever tab was edited last. Every change re-encodes the
// payload and repaints the preview; "生成矢量" places the code into the
// active layer as vector squares through the host's SVG import.
//
// Life: TTBaseForm::create<TfQrcode>(owner, app), then show(). No
// precondition at opening: the window composes codes without a document.
//
// Failures: a payload too long for version 40 throws from the change
// handler ("Trying to store too many bytes", shown by the handler guard)
// after the preview was repainted with the last symbol built.
//
// Threads: user-interface thread.
#pragma once

#include "QrEncoder.h"

#include "framework/BaseForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <memory>

class QPainter;

namespace mosvik {

// A control that only paints, through its owner's handler.
class TPaintBox : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(QPainter&)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TfQrcode : public TTBaseForm {
    Q_OBJECT

public:
    TfQrcode(QWidget* AOwner, com::IVGApplication* App);
    ~TfQrcode() override;

    void RefreshCode();
    void BuildCardText();
    void BuildWifiText();
    void edt_CardNameChange();
    void edtWIFINameChange();
    void cbb_WIFITypeChange();
    void mmo_SelfChange();
    void cbbVersionChange();
    void cbbErrorCorrectionLevelChange();
    void pbPreviewPaint(QPainter& canvas);
    void btn_GenClick();
    void btn_CapClick();

    // The payload builders, from the boxes' texts (lines joined by CR LF).
    struct TCard {
        QString Name, Number, Position, QQ, Email, Web, Company, Add;
    };
    static QString CardText(const TCard& card);
    static QString WifiText(const QString& name, const QString& password, int type);

    const qr::TQREncoder& QRCode() const { return *mQRCode; }
    qr::TQREncoder& QRCode() { return *mQRCode; }
    const QString& CodeText() const { return FCodeText; }
    // The file "生成矢量" writes and deletes.
    static QString SvgFileName();

    TPaintBox* pbPreview;
    QComboBox* cbbVersion;
    QComboBox* cbbErrorCorrectionLevel;
    QPushButton* btn_Gen;
    QTabWidget* pgc1;
    QLineEdit* edt_CardName;
    QLineEdit* edt_CardNumber;
    QLineEdit* edt_CardPosition;
    QLineEdit* edt_CardQQ;
    QLineEdit* edt_CardEmail;
    QLineEdit* edt_CardWeb;
    QLineEdit* edt_CardCompany;
    QLineEdit* edt_CardAdd;
    QPlainTextEdit* mmo_RealText;
    QLineEdit* edtWIFIName;
    QLineEdit* edtWIFIPwd;
    QComboBox* cbb_WIFIType;
    QPushButton* btn_Cap;
    QLabel* lblCapHint;
    QPlainTextEdit* mmo_Self;

protected:
    void FormCreate() override;

private:
    void BuildControls();

    std::unique_ptr<qr::TQREncoder> mQRCode;
    QString FCodeText;
};

} // namespace mosvik
