#pragma once
// A picture that goes with one report in the results viewer (a battery's profile chart): it
// paints itself into any rectangle of any painter, so the viewer can show it, print it after
// the report's lines and save it as an SVG beside the report.
#include <functional>
#include <string>

class QPainter;
class QRectF;

namespace tarnwick::platform {

struct ReportPicture {
    double Width = 0, Height = 0; // natural size in points (1/72 inch)
    std::function<void(QPainter& painter, const QRectF& area)> Paint;
    std::string Title, Description; // what a file of it carries as its title and description
    explicit operator bool() const { return static_cast<bool>(Paint) && Width > 0 && Height > 0; }
};

} // namespace tarnwick::platform
