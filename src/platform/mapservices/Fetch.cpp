// The map's web services: one GET at a time, waited for in a local event
// loop so a script's call returns the answer. TLS is verified (Qt's
// default); a redirect may not lower the security.

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

extern "C" __attribute__((visibility("default"))) int kestro_mapservices_fetch(const QString* url, int timeoutMs,
                                                                              QByteArray* body)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(*url)};
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs + 1000, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!reply->isFinished()) reply->abort();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (body) *body = reply->readAll();
    delete reply;
    return status;
}
