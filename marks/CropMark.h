// TfCropMark: the printer's marks window ("裁切标记"). Two pages of options
// (crop and bleed marks, centre and gripper lines; gray ramp, colour bar
// and registration marks) and "应用", which draws the marks around the
// selection as one undo step "制作裁切标记" and closes the window.
//
// Life: TTBaseForm::create<TfCropMark>(owner, app), then show(). The
// creation handler refuses without a document or without a shape on the
// active page.
//
// Runs: "应用" checks the selection on the user-interface thread, takes the
// options, and draws on a worker thread, so the window stays responsive.
// The worker calls the host and the window's bracket directly (the host
// serialises calls); its error box is shown on the user-interface thread;
// its end reaches the window as a queued call, which closes the window
// after a successful run. While it runs "应用" is disabled and closing
// waits for its end.
//
// Threads: user-interface thread.
#pragma once

#include "MarkRun.h"

#include "framework/BaseForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <atomic>
#include <memory>

namespace mosvik {

class TfCropMark : public TTBaseForm {
    Q_OBJECT

public:
    TfCropMark(QWidget* AOwner, com::IVGApplication* App);
    ~TfCropMark() override;

    void btn_OKClick();
    void btnCloseClick();
    void cbbRegTypeChange();
    // The run, with the options taken from the controls (any thread).
    void DrawMarks(const marks::TMarkOptions& options);

    // The options the controls give now.
    marks::TMarkOptions TakeOptions() const;
    bool Running() const { return running_; }

    QTabWidget* pgc1;
    QSpinBox* nudLen;
    QSpinBox* nudOffset;
    QCheckBox* chk_Chu;
    QSpinBox* nudCu;
    QCheckBox* chkZxSP;
    QCheckBox* chkZxCZ;
    QCheckBox* chkJdSP;
    QCheckBox* chkJdCZ;
    QCheckBox* chkDensitometer;
    QCheckBox* chkCalibrationBar;
    QCheckBox* chkUseOutline;
    QCheckBox* chkDrawMarks;
    QComboBox* cbbRegType;
    QComboBox* cbbRegPlacement;
    QLabel* img1;
    QPushButton* btn_OK;
    QPushButton* btnClose;
    // The previews of the five designs, in list order.
    QList<QPixmap> il1;

protected:
    void FormCreate() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void RunFinished(bool succeeded);

    bool running_ = false;
    // Set by the run when it is over (the window may be gone by then).
    std::shared_ptr<std::atomic<bool>> workerDone_;
};

} // namespace mosvik
