#pragma once
// Documents for the tests: a body written as XML inside an otherwise blank
// package, and an outside reader (python3-docx, unzip, pandoc) run on files.

#include "platform/docx/Document.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

namespace kestro::test {

inline QByteArray documentXml(const QString& body)
{
    return (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                           R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
                           R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>)")
            + body + QStringLiteral("<w:sectPr/></w:body></w:document>"))
        .toUtf8();
}

inline docx::Package packageWithBody(const QString& body)
{
    docx::Package p = docx::Package::fromBytes(docx::Document::blank()->toBytes(QStringLiteral("docx")), QStringLiteral("blank"));
    p.setPart(QStringLiteral("word/document.xml"), documentXml(body));
    return p;
}

inline std::unique_ptr<docx::Document> withBody(const QString& body)
{
    return docx::Document::fromPackage(packageWithBody(body), QStringLiteral("fixture"));
}

// The main part as written now.
inline QString mainXml(docx::Document& d)
{
    return QString::fromUtf8(docx::Package::fromBytes(d.toBytes(QStringLiteral("docx")), QStringLiteral("out")).part(QStringLiteral("word/document.xml")));
}

struct Run {
    int exitCode = -1;
    QString out, err;
};

inline Run runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(60000)) return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// python3 with the system's modules (python3-docx comes from the system packages).
inline Run python(const QString& script, const QStringList& args = {})
{
    return runTool(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
}

} // namespace kestro::test
