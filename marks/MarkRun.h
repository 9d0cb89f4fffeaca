// The drawing of printer's marks through the host's object model: one run
// with the options a window took, making each kind of mark as one group and
// all of them one outer group. The caller brackets it as one undo step.
//
// Failures are HostError exceptions that end the run where it stands; the
// shapes made so far stay, inside the caller's command group.
//
// Threads: any thread that may call the host (the host serialises calls).
#pragma once

#include "MarkGeometry.h"

#include "core/host/ComPtr.h"
#include "core/host/VGCore.h"

namespace mosvik::marks {

struct TMarkOptions {
    TLengths lengths;
    bool bleed = false; // 包括出血标记
    bool centreHorizontal = false;
    bool centreVertical = false;
    bool gripperHorizontal = false;
    bool gripperVertical = false;
    bool grayRamp = false;         // 灰度梯尺
    bool colourBar = false;        // 彩色色票
    bool useOutline = false;       // 计算轮廓线宽: the frame includes outline widths
    bool registration = false;     // 添加套准标记
    int registrationType = 1;      // 1..5
    int registrationPlacement = 0; // 0 居中, 1 四角
};

class TMarkRun {
public:
    TMarkRun(com::IVGApplication* app, TMarkOptions options);

    // Steps 2 to 14 of a run: the marks around the active document's
    // selection; returns the outer group.
    com::ComPtr<com::IVGShape> DrawMarks();

    // One straight line on the active layer, outline 0.1 in `colour`
    // (CMYK 0/0/0/100 when null) with `style` when given.
    com::ComPtr<com::IVGShape> CreateMarkLine(double x1, double y1, double x2, double y2,
                                              com::IVGColor* colour = nullptr,
                                              com::IVGOutlineStyle* style = nullptr);
    // One registration mark of design `type` centred on (cx, cy), grouped.
    com::ComPtr<com::IVGShape> BuildRegistrationMark(double cx, double cy, int type);
    // Outline 0.075 in the registration colour.
    void ApplyRegistrationOutline(com::IVGShape* shape);

    // The frame the run measured (after DrawMarks).
    const TFrame& Frame() const { return frame_; }

private:
    com::ComPtr<com::IVGColor> colour(const TInk& ink);
    com::ComPtr<com::IVGShapeRange> newRange();
    void add(com::IVGShapeRange* range, com::IVGShape* shape);
    // Groups the working range and puts the group on the group list.
    void closeKind();
    void lines(const TLine* begin, const TLine* end, com::IVGColor* colour = nullptr,
               com::IVGOutlineStyle* style = nullptr);
    void fill(com::IVGShape* shape, const TInk& ink);
    void grayRamp();
    void colourBar();
    void registrationMarks();

    com::ComPtr<com::IVGApplication> app_;
    TMarkOptions options_;
    TFrame frame_;
    com::ComPtr<com::IVGLayer> layer_;
    com::ComPtr<com::IVGShapeRange> working_;
    com::ComPtr<com::IVGShapeRange> groups_;
    com::ComPtr<com::IVGColor> black_;
};

} // namespace mosvik::marks
