#pragma once
// The report's chart object: a TfrxChartView drawn through the chart view.
// It reads the series the report file's object holds (their kinds from the
// stored chart, their values from the series items' fixed lists); what it
// cannot read it shows as a framed box with the object's name.

#include "platform/chart/ChartModel.h"
#include "platform/report/Report.h"

#include <memory>
#include <vector>

namespace kestro::chart {

class TfrxChartView : public report::TfrxView {
    Q_OBJECT
public:
    explicit TfrxChartView(QObject* parent = nullptr);
    void readObject(const report::Node& o) override;
    void Draw(QPainter& painter, double scaleX, double scaleY, double offsetX, double offsetY) override;
    ChartModel& model() { return model_; }

private:
    ChartModel model_;
    std::vector<std::unique_ptr<Series>> series_;
};

// Puts the chart object on the report engine's object list. Idempotent.
void installReportChart();

} // namespace kestro::chart
