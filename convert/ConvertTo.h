// TfConvertTo: the conversion window ("转换"). Text to curves, colours to
// CMYK, bitmaps down to 300 dpi, each on the current page or on every page
// and each one undo step; and the one-key save that converts the whole
// document and saves a copy on the desktop.
//
// Life: TTBaseForm::create<TfConvertTo>(owner, app), then show(). It opens
// without a precondition check; every button refuses with the base's
// "没有文档被打开！" box while no document is open.
//
// Runs: "文字转曲" runs on a worker thread. The worker calls the host and the
// bracket itself (the host serialises calls); its boxes are shown on the
// user-interface thread while it waits; its end reaches the window as a
// queued call. While it runs the window's conversion buttons are disabled,
// since one window holds one bracket at a time, and closing waits for its
// end. The other buttons run on the user-interface thread; their errors
// reach the default error box.
//
// Threads: user-interface thread.
#pragma once

#include "ConvertRuns.h"

#include "framework/BaseForm.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <atomic>
#include <memory>
#include <thread>

namespace mosvik {

class TfConvertTo : public TTBaseForm {
    Q_OBJECT

public:
    TfConvertTo(QWidget* AOwner, com::IVGApplication* App);
    ~TfConvertTo() override;

    void btn1Click();
    void btn_ToCMYKClick();
    void btn_CompressPicClick();
    void btn_OneKeyClick();

    // The bracketed runs over the chosen pages, each with its closing box.
    void ConvertTextRun();
    void ConvertColoursRun();
    void CompressBitmapsRun();

    // The page choice of the radio buttons.
    convert::TPageChoice ChosenPages() const;
    bool Running() const { return running_; }
    // The file name the one-key save gives an answer (the ".cdr" rule, and
    // no folder of its own).
    static QString DesktopFileName(const QString& answer);

    QTabWidget* pgc1;
    QPushButton* btn1;
    QPushButton* btn2;
    QCheckBox* chk_CFillOutLine;
    QCheckBox* chk_CBMP;
    QPushButton* btn_ToCMYK;
    QPushButton* btn_CompressPic;
    QRadioButton* rb1;
    QRadioButton* rb2;
    QPushButton* btn_OneKey;

protected:
    void FormCreate() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    bool DocumentOpen();
    void SetBusy(bool busy);
    void TextRunFinished();

    bool running_ = false;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> workerDone_;
};

} // namespace mosvik
