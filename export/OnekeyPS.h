// TfOnekeyPS: the one-key image-editor hand-off ("一键PS"). "编辑图片" writes
// the one selected bitmap, without its rotation, skew or scaling, to a
// temporary PSD file, starts the editor named in the settings ("PS路径") on
// it and waits for the user's confirmation; when the file was saved
// meanwhile, the edited picture replaces the old one in its place, with
// its transformation. The whole hand-off is one undo step "一键PS".
//
// Life: TTBaseForm::create<TfOnekeyPS>(owner, app), then show(). The
// creation handler refuses without a document or without a shape on the
// active page. The window sits at the bottom-right of the screen's work
// area and keeps the settings file open while it lives.
//
// Failures: whatever goes wrong after the bitmap's transformation was
// cleared, it is put back, the window is shown again and the command group
// is ended. An editor that cannot be started is reported in a box instead
// of asking to confirm an edit that never began.
//
// Threads: user-interface thread; the confirmation box keeps the event loop
// running while the user works in the editor.
#pragma once

#include "framework/BaseForm.h"
#include "framework/IniFile.h"

#include "core/host/ComPtr.h"

#include <QPushButton>

#include <memory>

namespace mosvik {

class TfOnekeyPS : public TTBaseForm {
    Q_OBJECT

public:
    TfOnekeyPS(QWidget* AOwner, com::IVGApplication* App);
    ~TfOnekeyPS() override;

    void btn1Click();
    // Eight random characters of the temporary name.
    static QString RandomName();
    // Brings the edited file back in place of BitmapA.
    void ReimportEdited();

    QPushButton* btn1;

protected:
    void FormCreate() override;
    void showEvent(QShowEvent* event) override;

public:
    std::unique_ptr<TIniFile> savei;
    double d11 = 1, d12 = 0, d21 = 0, d22 = 1, tx = 0, ty = 0;
    QString CPtemp;
    com::ComPtr<com::IVGShapeRange> BitmapA;

private:
    // The refusal of a selection that is not one bitmap; empty when it is.
    QString SelectionRefusal();
    void RestoreMatrix(com::IVGShape* shape);
    void Refuse(const QString& text);
    void PlaceAtWorkAreaCorner();
};

} // namespace mosvik
