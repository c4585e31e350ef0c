#pragma once
// PrintOptions, PreviewOptions, ReportOptions of a report as script objects:
// views on the report's "Group.Name" attributes, so they follow LoadFromFile.

#include "platform/report/Report.h"

namespace kestro::report {

class OptionGroup : public QObject {
    Q_OBJECT
public:
    OptionGroup(TfrxReport* report, const QString& prefix) : QObject(report), prefix(prefix) { setObjectName(prefix); }
    TfrxReport* report() const { return static_cast<TfrxReport*>(parent()); }
    QString prefix;
};

class TfrxPrintOptions : public OptionGroup {
    Q_OBJECT
public:
    explicit TfrxPrintOptions(TfrxReport* r) : OptionGroup(r, QStringLiteral("PrintOptions")) {}
};

class TfrxPreviewOptions : public OptionGroup {
    Q_OBJECT
public:
    explicit TfrxPreviewOptions(TfrxReport* r) : OptionGroup(r, QStringLiteral("PreviewOptions")) {}
};

class TfrxReportOptions : public OptionGroup {
    Q_OBJECT
public:
    explicit TfrxReportOptions(TfrxReport* r) : OptionGroup(r, QStringLiteral("ReportOptions")) {}
};

} // namespace kestro::report
